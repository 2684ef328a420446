// The game-kind and room-list screens: icon order and taps, the room list's order, texts and
// buttons, the decision after the score collection, the shared announcement marquee, the sound
// horns and the back buttons.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../net/net_sink_support.h"
#include "GameKind.h"
#include "GameRoom.h"
#include "GameTable.h"
#include "GlobalUnits.h"
#include "LobbyViewManager.h"
#include "screens_test_support.h"

using namespace cocos2d;
using namespace cocos2d::extension;
using namespace screentest;
using testsupport::advance;
using testsupport::tick;

namespace {

// Runs the kind screen and the room list on one test scene and reads the result from their nodes,
// tags and label texts. The helpers put zeroed records into the global server list manager, and a
// screen picks them up only when asked, so records go in before ReloadKindList or ShowRoomList.
// The fixture registers both screens with the lobby view manager, which slides them and holds the
// hall or room state that decides what a tap may do. Game time moves only through tick and
// advance, so a test can look at a screen before, during or after a slide. Sounds are counted from
// the null backend's records.
tagGameServer Server(WORD wKind, WORD wRoomSort, const char* pszName, int nOnline = 0, int nMinScore = 0,
                     WORD wPort = 0) {
    tagGameServer s;
    // The zero fill must come before the copies: strncpy stops one byte short of each buffer, so
    // the last byte stays 0 and an overlong name is cut but still terminated.
    std::memset(&s, 0, sizeof(s));
    s.wKindID = wKind;
    s.wRoomSortID = wRoomSort;
    s.wServerPort = wPort;
    s.nOnLineCount = nOnline;
    s.lMinEnterScore = nMinScore;
    std::strncpy(s.szServerAddr, "127.0.0.1", sizeof(s.szServerAddr) - 1);
    std::strncpy(s.szServerName, pszName, sizeof(s.szServerName) - 1);
    return s;
}

// Sends one zeroed record per ID in a single call, in the order given. That order matters, because
// the icon test checks how the screen rearranges it.
void SetKinds(const std::vector<WORD>& kinds) {
    std::vector<tagGameKind> records(kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i) {
        std::memset(&records[i], 0, sizeof(tagGameKind));
        records[i].wKindID = kinds[i];
    }
    g_GlobalUnits.m_ServerListManager.InsertGameKind(records.data(), static_cast<WORD>(records.size()));
}

// Passes the rooms on unsorted. Tests give them out of order on purpose, so that a sorted list can
// only come from the room screen.
void SetServers(const std::vector<tagGameServer>& servers) {
    g_GlobalUnits.m_ServerListManager.InsertGameServer(servers.data(), static_cast<WORD>(servers.size()));
}

// With nShowOnce 1 the text is expected to leave the shared list after one run; with 0 it comes
// round again.
tagNoticeItem Notice(const char* pszText, int nShowOnce) {
    tagNoticeItem item;
    std::memset(&item, 0, sizeof(item));
    std::strncpy(item.szText, pszText, sizeof(item.szText) - 1);
    item.nShowOnce = nShowOnce;
    return item;
}

class KindRoomTest : public nettest::NetSinkTest {
protected:
    // The globals are set before the screens are created, so that leftovers of an earlier test
    // can't shape them, and both screens are registered so that the manager's Show calls reach
    // these instances.
    void SetUp() override {
        NetSinkTest::SetUp();
        LoadHallSheets();
        // Any volume above 0 would do: the layout test expects the "on" horn to be showing, and
        // the horn test expects its first tap to bring the volume to 0.
        g_GlobalUnits.m_fSoundVolume = 5;
        g_GlobalUnits.m_bFunctionVisible = true;
        g_GlobalUnits.m_vecNotice.clear();
        g_GlobalUnits.m_nNoticeIndex = 0;
        g_GlobalUnits.m_vecKindScore.clear();
        m_pKind = GameKind::create(m_pScene);
        m_pRoom = GameRoom::create(m_pScene);
        CLobbyViewManager::getInstance()->SetGameKind(m_pKind);
        CLobbyViewManager::getInstance()->SetGameRoom(m_pRoom);
        tick(0);
    }
    void TearDown() override {
        g_GlobalUnits.m_vecNotice.clear();
        g_GlobalUnits.m_bFunctionVisible = false;
        g_GlobalUnits.m_vecKindScore.clear();
        NetSinkTest::TearDown();
        // Checked after the base class has torn down: the manager must hold neither screen by now,
        // or the next test would begin with pointers to the old ones.
        EXPECT_EQ(CLobbyViewManager::getInstance()->GetGameKind(), nullptr);
        EXPECT_EQ(CLobbyViewManager::getInstance()->GetGameRoom(), nullptr);
    }

    // Gives the kinds in cell order. The icon is the first child of its cell and carries an icon
    // tag, not the kind itself, so the tag is translated back.
    std::vector<int> IconKinds() {
        std::vector<int> kinds;
        for (unsigned int i = 0; i < m_pKind->m_pCellArray->count(); ++i) {
            CCNode* pCell = static_cast<CCNode*>(m_pKind->m_pCellArray->objectAtIndex(i));
            CCNode* pIcon = static_cast<CCNode*>(pCell->getChildren()->objectAtIndex(0));
            kinds.push_back(GameKind::KindOfIconTag(pIcon->getTag()));
        }
        return kinds;
    }

    // Looks the cell up on each call, since showing another kind builds a new list and a cell kept
    // from the old one would be stale.
    CCNode* RoomCell(unsigned int i) { return static_cast<CCNode*>(m_pRoom->m_pCellArray->objectAtIndex(i)); }

    // Reads the screen's own room records rather than the drawn labels, so it shows filtering and
    // order even for rows that are out of view.
    std::vector<std::string> RoomNames() {
        std::vector<std::string> names;
        for (const tagGameServer& s : m_pRoom->m_vecRoomList) names.push_back(s.szServerName);
        return names;
    }

    std::vector<std::string> AlertTexts() { return nettest::AlertTexts(m_pScene); }

    // Counts the lists really attached to the screen. More than one means that an old list was
    // left behind under the new one.
    int TableViewsUnderRoom() { return static_cast<int>(All<CCTableView>(m_pRoom).size()); }

    GameKind* m_pKind = nullptr;
    GameRoom* m_pRoom = nullptr;
};

// Where the screens put their parts (menus carry the button's tag; positions are the menus').
TEST_F(KindRoomTest, ScreensAreLaidOutAsDesigned) {
    // With nobody online and a minimum score of 0, the strip must read "0准入" and "空闲", the texts
    // looked up at the end of this test.
    SetServers({Server(163, 1, "甲房")});
    m_pRoom->ShowRoomList(163);
    struct Part {
        CCNode* pNode;
        const char* pszPos;
        int nZOrder;
    } parts[] = {
        {FindItem(m_pKind, 1)->getParent(), "(1208, 692)", 0},  // back (the background has tag 1 too)
        {m_pKind->getChildByTag(19), "(205, 690)", 0},   // horns
        {m_pKind->getChildByTag(20), "(205, 690)", 0},
        {m_pKind->m_pAnnounceBack, "(240, 662)", 0},
        {m_pKind->m_pTableView, "(0, 200)", 100},
        {m_pRoom->getChildByTag(21), "(320, 722)", 0},
        {m_pRoom->getChildByTag(22), "(320, 722)", 0},
        {m_pRoom->getChildByTag(3), "(1180, 725)", 1},    // back
        {m_pRoom->getChildByTag(2), "(15, 725)", 0},      // title
        {m_pRoom->m_pAnnounceBack, "(356, 696)", 0},
        {m_pRoom->m_pBackground, "(0, 768)", 0},
        {m_pRoom->m_pTableView, "(0, 1)", 100},
    };
    for (const Part& part : parts) {
        // Stops before a missing node is dereferenced. The expected position is printed because it
        // is what tells the entries apart.
        ASSERT_NE(part.pNode, nullptr) << part.pszPos;
        EXPECT_EQ(Pos(part.pNode->getPosition()), part.pszPos);
        EXPECT_EQ(part.pNode->getZOrder(), part.nZOrder) << part.pszPos;
    }
    // The list hangs under the background, so its (0, 1) in the table above is in the background's
    // space, not the screen's.
    EXPECT_EQ(m_pRoom->m_pTableView->getParent(), m_pRoom->m_pBackground);
    EXPECT_EQ(m_pRoom->m_pTableView->getViewSize().height, 539);
    EXPECT_EQ(m_pKind->m_pTableView->getViewSize().width, 1280);
    EXPECT_EQ(m_pKind->m_pTableView->getViewSize().height, 500);
    EXPECT_EQ(m_pKind->m_pTableView->getDirection(), kCCScrollViewDirectionHorizontal);
    EXPECT_TRUE(m_pKind->m_pSoundOnButton->isVisible());
    EXPECT_FALSE(m_pKind->m_pSoundOffButton->isVisible());
    EXPECT_EQ(m_pKind->getZOrder(), 1);
    EXPECT_EQ(m_pRoom->getZOrder(), 1);
    // Parked one screen width to the right, from where it slides in.
    EXPECT_EQ(Pos(m_pRoom->getPosition()), "(1280, 0)");
    // The room's strip: icon, texts and the enter button at their places on it.
    CCNode* pStrip = static_cast<CCNode*>(RoomCell(0)->getChildren()->objectAtIndex(0));
    EXPECT_EQ(Pos(pStrip->getPosition()), "(80, 0)");
    EXPECT_EQ(Pos(LabelsOf(pStrip, "甲房")[0]->getPosition()), "(90, 45)");
    EXPECT_EQ(Pos(LabelsOf(pStrip, "0准入")[0]->getPosition()), "(500, 45)");
    EXPECT_EQ(Pos(LabelsOf(pStrip, "空闲")[0]->getPosition()), "(780, 45)");
    // The button's position is that of its menu, hence getParent. Tag 1000 is the first room's
    // enter button.
    EXPECT_EQ(Pos(FindItem(pStrip, 1000)->getParent()->getPosition()), "(1030, 50)");
}

TEST_F(KindRoomTest, IconsFishFirstThenCardsInServerOrder) {
    SetKinds({0, 2010, 165, 7777, 2003, 9});
    m_pKind->ReloadKindList();
    // Kinds 2010 and 2003 move to the front and keep their order, then 0, 165 and 9 follow in
    // theirs. 7777 has no icon and is dropped, so six records give five cells.
    EXPECT_EQ(IconKinds(), (std::vector<int>{2010, 2003, 0, 165, 9}));
    EXPECT_EQ(m_pKind->numberOfCellsInTableView(m_pKind->m_pTableView), 5u);
    const CCSize size = m_pKind->tableCellSizeForIndex(m_pKind->m_pTableView, 3);
    EXPECT_EQ(size.width, 350);
    EXPECT_EQ(size.height, 416);
    // A new list replaces the old one.
    SetKinds({163});
    m_pKind->ReloadKindList();
    EXPECT_EQ(IconKinds(), (std::vector<int>{163}));
    for (int nTag : {100, 102, 103, 104, 105, 106, 107, 108, 109, 110, 166})
        EXPECT_NE(GameKind::KindOfIconTag(nTag), -1) << nTag;
    EXPECT_EQ(GameKind::KindOfIconTag(104), 9);
    // -1 is the answer for a tag without a kind, which is why the loop above compares against it.
    EXPECT_EQ(GameKind::KindOfIconTag(101), -1);
}

TEST_F(KindRoomTest, TappedIconSlidesInTheRoomsOfItsKind) {
    SetKinds({163, 9});
    SetServers({Server(9, 2, "三公二号"), Server(163, 1, "通比房"), Server(9, 1, "三公一号")});
    m_pKind->ReloadKindList();
    tick(0);
    // The San Gong icon is the second cell.
    CCNode* pIcon = static_cast<CCNode*>(
        static_cast<CCNode*>(m_pKind->m_pCellArray->objectAtIndex(1))->getChildren()->objectAtIndex(0));
    const CCPoint p = Centre(pIcon);
    // A real tap at the icon's centre, so touch handling is covered along with the cell callback.
    testsupport::tap(p.x, p.y);
    EXPECT_EQ(EffectCount("/buttonMusic.mp3"), 1);
    // Checked before any time passes: the list is filled by the tap itself, not at the end of the
    // slide. Key 1 comes before key 2 although it was added later.
    EXPECT_EQ(RoomNames(), (std::vector<std::string>{"三公一号", "三公二号"}));
    // San Gong rooms have their own icon and title, on the table list as well.
    EXPECT_EQ(SpritesOf(RoomCell(0), "RoomIcon_SG.png").size(), 1u);
    EXPECT_EQ(SpritesOf(m_pRoom, "game_sg.png").size(), 1u);
    EXPECT_STREQ(GameTable::GetKindImage(9), "game_sg.png");
    // Slightly longer than the slide, so both screens have come to rest: the room list at 0, the
    // kind screen one width to the left.
    advance(0.55f);
    EXPECT_EQ(m_pRoom->getPositionX(), 0);
    EXPECT_EQ(m_pKind->getPositionX(), -1280);

    // Invisible, the kind screen ignores its icons.
    m_pKind->setVisible(false);
    // Calls the table callback directly, as a tap might not reach a hidden screen. Cell 0 is kind
    // 163, so if the call had any effect the names would change to "通比房".
    m_pKind->tableCellTouched(m_pKind->m_pTableView, static_cast<CCTableViewCell*>(m_pKind->m_pCellArray->objectAtIndex(0)));
    EXPECT_EQ(RoomNames(), (std::vector<std::string>{"三公一号", "三公二号"}));
}

TEST_F(KindRoomTest, RoomsSortedByTheirKeyWithTheirTextsAndButtons) {
    // The keys arrive as 3, 1, 2. The room of kind 2010 has key 0, so it would head the list if
    // rooms of other kinds were not filtered out.
    SetServers({Server(163, 3, "丙房", 81, 3000), Server(163, 1, "甲房", 10, 100), Server(2010, 0, "别的游戏"),
                Server(163, 2, "乙房", 31, 2000)});
    m_pRoom->ShowRoomList(163);
    EXPECT_EQ(RoomNames(), (std::vector<std::string>{"甲房", "乙房", "丙房"}));
    ASSERT_EQ(m_pRoom->numberOfCellsInTableView(m_pRoom->m_pTableView), 3u);
    EXPECT_EQ(m_pRoom->tableCellSizeForIndex(m_pRoom->m_pTableView, 0).height, 100);
    // Tags follow the sorted position, 1000 for the first row, and not the sort key or the order
    // of arrival.
    for (unsigned int i = 0; i < 3; ++i) EXPECT_EQ(ItemTags(RoomCell(i)), std::vector<int>{1000 + int(i)});
    EXPECT_EQ(LabelsOf(RoomCell(1), "乙房").size(), 1u);
    EXPECT_EQ(LabelsOf(RoomCell(1), "2000准入").size(), 1u);
    ASSERT_EQ(LabelsOf(RoomCell(1), "拥挤").size(), 1u);
    EXPECT_EQ(Rgb(LabelsOf(RoomCell(1), "拥挤")[0]->getColor()), 0x00DF22);
    EXPECT_EQ(SpritesOf(RoomCell(0), "RoomIcon_ox4tb.png").size(), 1u);
    EXPECT_EQ(SpritesOf(m_pRoom, "game_tbnn.png").size(), 1u);

    // Tag 1001 is the room with key 2; entering it keeps the room and the kind.
    m_pRoom->OnMenuClick(FindItem(RoomCell(1), 1001));
    // The selection is the row index, 1001 - 1000 = 1, while the room's sort key is 2.
    EXPECT_EQ(m_pRoom->m_nSelectedRoom, 1);
    EXPECT_EQ(m_pRoom->GetSelectedKindID(), 163);
    EXPECT_EQ(CLobbyViewManager::getInstance()->GetKindID(), 163);

    // Samples both sides of each step: 10/11, 20/21, 30/31 and 80/81. So 31 players read "拥挤", as
    // "乙房" does above, and the 81st turns the room to "满员".
    struct Load {
        int nOnline;
        const char* pszText;
        int nColor;
    } loads[] = {{10, "空闲", 0xFB92FF}, {11, "良好", 0xFFFA6A}, {20, "良好", 0xFFFA6A}, {21, "繁忙", 0xFB8000},
                 {30, "繁忙", 0xFB8000}, {31, "拥挤", 0x00DF22}, {80, "拥挤", 0x00DF22}, {81, "满员", 0xFF0000}};
    for (const Load& l : loads) {
        // Left unset on purpose: LoadText has to fill it for each load.
        ccColor3B color;
        EXPECT_STREQ(GameRoom::LoadText(l.nOnline, &color), l.pszText) << l.nOnline;
        EXPECT_EQ(Rgb(color), l.nColor) << l.nOnline;
    }
}

TEST_F(KindRoomTest, BackAndAnotherKindBuildAFreshList) {
    // The second room gets a port with no listener, so entering it fails and leaves an alert that
    // can be checked.
    SetServers({Server(163, 1, "甲房"), Server(163, 2, "乙房", 0, 0, ClosedPort()), Server(2010, 1, "捕鱼房")});
    m_pRoom->ShowRoomList(163);
    m_pRoom->OnMenuClick(FindItem(RoomCell(1), 1001));
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{"网络连接失败"});  // nothing listens there
    // Clears the alert and the waiting overlay, so that the empty checks further down speak only
    // of what follows.
    RemoveAlertMessageLayers(m_pScene);
    LoadLayer::Remove(m_pScene);
    // An icon tapped while the room list is still shown: one list, of the new kind, and the
    // selection of the old list is gone.
    m_pRoom->ShowRoomList(2010);
    EXPECT_EQ(TableViewsUnderRoom(), 1);
    EXPECT_EQ(RoomNames(), std::vector<std::string>{"捕鱼房"});
    EXPECT_EQ(m_pRoom->GetSelectedKindID(), 0);
    // With no room selected both calls must do nothing. The old index 1 would lie outside the new
    // list, which holds a single room.
    m_pRoom->EnterRoom();
    m_pRoom->CheckEnterGold();
    EXPECT_FALSE(nettest::HasLoadLayer(m_pScene));
    EXPECT_TRUE(AlertTexts().empty());

    m_pRoom->OnMenuClick(FindItem(m_pRoom, 3));
    // The list goes at the tap, before the slide has run, and the pointer is reset with it, so
    // nothing can use the removed view.
    EXPECT_EQ(TableViewsUnderRoom(), 0);
    EXPECT_EQ(m_pRoom->m_pTableView, nullptr);
    advance(0.55f);
    EXPECT_EQ(m_pKind->getPositionX(), 0);
    EXPECT_EQ(m_pRoom->getPositionX(), 1280);
    CLobbyViewManager::getInstance()->ShowGameRoom(163);
    EXPECT_EQ(TableViewsUnderRoom(), 1);
    EXPECT_EQ(RoomNames(), (std::vector<std::string>{"甲房", "乙房"}));
}

// Logged on to a room, the room list only slides out: its enter and back buttons, and an entry
// asked for by the hall, neither connect nor change the selection or the screens.
TEST_F(KindRoomTest, InARoomTheRoomListEntersNothing) {
    // The second room's port is closed: an entry that got through would show an alert or move the
    // selection, so the checks below would notice it.
    SetServers({Server(163, 1, "甲房"), Server(163, 2, "乙房", 0, 0, ClosedPort())});
    CLobbyViewManager* m = CLobbyViewManager::getInstance();
    m->ShowGameRoom(163);
    advance(0.55f);
    // Set by hand to a room other than the one tapped. A tap on 1001 that took effect would turn
    // it into 1.
    m_pRoom->m_nSelectedRoom = 0;
    // Switches the lobby to the room state and starts the slide. No time is advanced here, so the
    // room list is still on the screen and can be tapped.
    m->ShowGameTable();
    testsupport::nullBackend()->clearRecords();
    for (int nTag : {1001, 3}) {
        SCOPED_TRACE(nTag);
        ASSERT_TRUE(TapItem(m_pRoom, nTag));
        EXPECT_FALSE(nettest::HasLoadLayer(m_pScene));
        EXPECT_TRUE(AlertTexts().empty());
        EXPECT_EQ(m_pRoom->m_nSelectedRoom, 0);
        // The back button drops the list when it works, so a list that is still there shows that
        // the tap on tag 3 was ignored.
        EXPECT_NE(m_pRoom->m_pTableView, nullptr);
        EXPECT_EQ(EffectCount("/buttonMusic.mp3"), 0);
    }
    // Room 0 is a valid selection, so it is the room state, not a missing selection, that must
    // hold this call back.
    m_pRoom->EnterRoom();
    EXPECT_FALSE(nettest::HasLoadLayer(m_pScene));
    advance(0.55f);
    EXPECT_EQ(m_pRoom->getPositionX(), -1280);
    EXPECT_EQ(m_pKind->getPositionX(), -1280);
    EXPECT_FALSE(ClientSocketSink::GetClientThread()->IsConnected());

    // Back in the hall the same button enters its room (nothing listens there).
    m->BackToGameRoom();
    // The list has to slide back into view before its button can be tapped.
    advance(0.55f);
    ASSERT_TRUE(TapItem(m_pRoom, 1001));
    EXPECT_EQ(m_pRoom->m_nSelectedRoom, 1);
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{"网络连接失败"});
    RemoveAlertMessageLayers(m_pScene);
    LoadLayer::Remove(m_pScene);
}

TEST_F(KindRoomTest, AfterTheScoreCollectionShopOrWithdrawQuestion) {
    SetServers({Server(163, 1, "甲房", 0, 1000)});
    m_pRoom->ShowRoomList(163);
    // Selects the room directly, because the enter button would start a connection.
    m_pRoom->m_nSelectedRoom = 0;
    g_GlobalUnits.m_UserData.lBankScore = 400;
    // The total is the bank plus the scores of all kinds: 400 + 300 + 0 + 299 = 999, one short of
    // the room's 1000, so the shop question comes.
    g_GlobalUnits.m_vecKindScore = {300, 0, 299};
    // Put up first so that the check below proves that CheckEnterGold takes the overlay away.
    LoadLayer::Show(m_pScene);
    m_pRoom->CheckEnterGold();
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{"您的金豆数量不足,是否充值?"});
    EXPECT_FALSE(nettest::HasLoadLayer(m_pScene));

    // Exactly the minimum: the withdraw question with the total in red.
    g_GlobalUnits.m_vecKindScore = {300, 0, 300};
    m_pRoom->CheckEnterGold();
    // The total is now 400 + 600 = 1000, and the minimum itself is enough. The shop question was
    // not removed by the test, so a single text here also means that the new box replaced it.
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{"您总共拥有金豆\t\t\t\t\n是否全部取出进入当前游戏房间!"});
    // The total is a label of its own, apart from the question's text, which lets it have its own
    // colour and position.
    std::vector<CCLabelTTF*> total = LabelsOf(m_pScene, "1000");
    ASSERT_EQ(total.size(), 1u);
    EXPECT_EQ(Rgb(total[0]->getColor()), 0xFF0000);
    EXPECT_EQ(Pos(total[0]->getPosition()), "(700, 427)");

    // Yes without a known bank password: the question closes, nothing more.
    std::memset(g_GlobalUnits.m_szInsurePass, 0, sizeof(g_GlobalUnits.m_szInsurePass));
    m_pRoom->OnWithdrawConfirm(nullptr);
    EXPECT_TRUE(AlertTexts().empty());
    EXPECT_FALSE(nettest::HasLoadLayer(m_pScene));
    // The question has to be asked again, since the first yes closed it.
    m_pRoom->CheckEnterGold();
    // 32 characters and a terminator, so the field must hold at least 33 bytes.
    std::strcpy(g_GlobalUnits.m_szInsurePass, "0123456789abcdef0123456789abcdef");
    m_pRoom->OnWithdrawConfirm(nullptr);
    EXPECT_TRUE(AlertTexts().empty());
    EXPECT_TRUE(nettest::HasLoadLayer(m_pScene));
    // The global outlives this test and TearDown does not clear it.
    std::memset(g_GlobalUnits.m_szInsurePass, 0, sizeof(g_GlobalUnits.m_szInsurePass));
}

TEST_F(KindRoomTest, MarqueeRunsTheSharedAnnouncements) {
    g_GlobalUnits.m_vecNotice = {Notice("第一条公告", 0), Notice("充值成功", 1)};
    m_pKind->StartMarquee();
    // The pointer stays good through the checks below because the marquee reuses one label and
    // only changes its string.
    CCLabelTTF* pLabel = m_pKind->m_pMarqueeLabel;
    ASSERT_NE(pLabel, nullptr);
    // On the bar (in its space), shown only left of the back button at x 1208.
    auto* pClip = dynamic_cast<CCClippingNode*>(pLabel->getParent());
    ASSERT_NE(pClip, nullptr);
    EXPECT_EQ(pClip->getParent(), m_pKind->m_pAnnounceBack);
    EXPECT_EQ(Pos(pClip->getPosition()), "(0, 0)");
    // The stencil's edge is measured in the bar's space and the bar starts at x 240, so the edge
    // may lie at 1138 - 240 = 898 at most.
    EXPECT_LE(m_pKind->m_pAnnounceBack->getPositionX() + pClip->getStencil()->boundingBox().getMaxX(), 1208 - 70);
    EXPECT_STREQ(pLabel->getString(), "第一条公告");
    EXPECT_EQ(Pos(pLabel->getPosition()), "(1280, 30)");
    EXPECT_EQ(Rgb(pLabel->getColor()), 0x00FFFF);
    tick(0.01f);
    EXPECT_EQ(pLabel->getPositionX(), 1277);

    // Steps of 3 until the text has gone to minus half its width.
    const float fEnd = -pLabel->getContentSize().width / 2;
    int nSteps = 0;
    // The cap ends the loop if the text never changes; the checks after it then fail instead of
    // the test hanging.
    while (std::string(pLabel->getString()) == "第一条公告" && nSteps < 2000) {
        // Taken before the tick: when the text changes the label is already back at 1280, so the
        // last step can only be worked out as x - 3.
        const float x = pLabel->getPositionX();
        tick(0.01f);
        ++nSteps;
        if (std::string(pLabel->getString()) == "第一条公告") EXPECT_GT(pLabel->getPositionX(), fEnd);
        else EXPECT_LE(std::floor(x - 3), fEnd);
    }
    EXPECT_STREQ(pLabel->getString(), "充值成功");
    EXPECT_EQ(pLabel->getPositionX(), 1280);
    EXPECT_EQ(g_GlobalUnits.m_nNoticeIndex, 1);

    // The show-once text goes after its run; the first comes round again.
    for (int i = 0; i < 2000 && std::string(pLabel->getString()) == "充值成功"; ++i) tick(0.01f);
    EXPECT_STREQ(pLabel->getString(), "第一条公告");
    // The finished text is removed from the shared list itself, so the index must return to 0 to
    // stay within the one entry left.
    ASSERT_EQ(g_GlobalUnits.m_vecNotice.size(), 1u);
    EXPECT_EQ(g_GlobalUnits.m_nNoticeIndex, 0);

    // The room screen runs the same list; stopping removes the label.
    m_pRoom->StartMarquee();
    ASSERT_NE(m_pRoom->m_pMarqueeLabel, nullptr);
    // It runs on the bar, shown only left of the back button.
    auto* pRoomClip = dynamic_cast<CCClippingNode*>(m_pRoom->m_pMarqueeLabel->getParent());
    ASSERT_NE(pRoomClip, nullptr);
    EXPECT_EQ(pRoomClip->getParent(), m_pRoom->m_pAnnounceBack);
    const CCRect window = pRoomClip->getStencil()->boundingBox();
    EXPECT_EQ(window.getMinX(), 0);
    // Here the bar starts at x 356, so the window may reach 1110 - 356 = 754 at most.
    EXPECT_LE(m_pRoom->m_pAnnounceBack->getPositionX() + window.getMaxX(), 1180 - 70);
    // Stops this screen only. The room screen's label must live on, as the last steps of the test
    // move it.
    m_pKind->StopMarquee();
    EXPECT_EQ(m_pKind->m_pMarqueeLabel, nullptr);
    EXPECT_TRUE(LabelsOf(m_pKind, "第一条公告").empty());

    // Nothing to show (switch off, or a list emptied meanwhile): no label, no tick.
    g_GlobalUnits.m_bFunctionVisible = false;
    m_pKind->StartMarquee();
    EXPECT_EQ(m_pKind->m_pMarqueeLabel, nullptr);
    g_GlobalUnits.m_bFunctionVisible = true;
    g_GlobalUnits.m_vecNotice.clear();
    // An emptied list does not cut off the text in progress: the label survives this tick and the
    // next line still uses it. Only when the text has run out, forced here by the far left
    // position, does the tick find nothing to show and stop.
    m_pRoom->OnMarqueeTick(0);
    m_pRoom->m_pMarqueeLabel->setPositionX(-100000);
    m_pRoom->OnMarqueeTick(0);
    EXPECT_EQ(m_pRoom->m_pMarqueeLabel, nullptr);
    EXPECT_FALSE(CCDirector::sharedDirector()->getScheduler()->isScheduledForTarget(
        schedule_selector(GameRoom::OnMarqueeTick), m_pRoom));
}

TEST_F(KindRoomTest, HornsSwitchTheHallsSoundOnBothScreens) {
    // The tap lands at screen coordinates, so the screen under test has to be in view.
    m_pKind->setPosition(CCPoint(0, 0));
    ASSERT_TRUE(TapItem(m_pKind, 19));
    EXPECT_EQ(g_GlobalUnits.m_fSoundVolume, 0);
    EXPECT_FALSE(m_pKind->m_pSoundOnButton->isVisible());
    EXPECT_TRUE(m_pKind->m_pSoundOffButton->isVisible());
    // Only the kind screen's horn was tapped; the room screen's pair must follow, as both stand
    // for one volume.
    EXPECT_FALSE(m_pRoom->m_pSoundOnButton->isVisible());
    EXPECT_TRUE(m_pRoom->m_pSoundOffButton->isVisible());
    const auto& sounds = testsupport::nullBackend()->sounds;
    // Guards the back() call below, which must not be made on an empty list.
    ASSERT_FALSE(sounds.empty());
    EXPECT_EQ(sounds.back().kind, backend::SoundRecord::StopAllEffects);

    testsupport::nullBackend()->clearRecords();
    m_pRoom->setPosition(CCPoint(0, 0));
    // Moved aside so that the tap meets the room screen's horn and not the kind screen's.
    m_pKind->setPosition(CCPoint(-1280, 0));
    ASSERT_TRUE(TapItem(m_pRoom, 22));
    // Switching on sets full volume; the 5 from before the mute is not restored.
    EXPECT_EQ(g_GlobalUnits.m_fSoundVolume, 100);
    EXPECT_TRUE(m_pKind->m_pSoundOnButton->isVisible());
    EXPECT_TRUE(m_pRoom->m_pSoundOnButton->isVisible());
    EXPECT_EQ(EffectCount("sound/hello.mp3", true), 1);
}

TEST_F(KindRoomTest, KindScreensBackAsksInTheHallAndLeavesARoomAtOnce) {
    m_pKind->setPosition(CCPoint(0, 0));
    ASSERT_TRUE(TapItem(m_pKind, 1));
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{"是否返回登陆界面！"});
    // Removed so that the empty check after the second tap can't be met by this question.
    RemoveAlertMessageLayers(m_pScene);

    CLobbyViewManager::getInstance()->ShowGameTable();
    // Makes sure the second half really starts in a room; otherwise it would only repeat the hall
    // case.
    ASSERT_EQ(CLobbyViewManager::getInstance()->GetLobbyState(), unsigned(LOBBY_STATE_ROOM));
    // One known user, so that a count of 0 after the tap shows that leaving cleared the list.
    AddRoomUser({5, "房间里的人", 0, 0, 2, 0, 0, 0});
    ASSERT_TRUE(TapItem(m_pKind, 1));
    EXPECT_TRUE(AlertTexts().empty());
    EXPECT_EQ(ClientSocketSink::GetInstance()->GetUserManager().GetUserCount(), 0u);
    EXPECT_EQ(CLobbyViewManager::getInstance()->GetLobbyState(), unsigned(LOBBY_STATE_HALL));
}

}  // namespace
