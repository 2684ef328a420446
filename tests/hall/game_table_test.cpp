// The table list: rows per chair count, the chair buttons' tags, what a table shows of its
// players and status, the table messages, the 2 s refresh, the chair and top-bar buttons, the
// hundred-player page, and a screen that has left the scene.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../net/net_sink_support.h"
#include "GameTable.h"
#include "GlobalUnits.h"
#include "LoadLayer.h"
#include "LobbyViewManager.h"
#include "LockPassWord.h"
#include "NetCommands.h"
#include "TableLock.h"
#include "screens_test_support.h"

using namespace cocos2d;
using namespace cocos2d::extension;
using namespace screentest;
using testsupport::advance;
using testsupport::tick;

namespace {

const int kBlueText = 0xADECFF;  // (173, 236, 255)

class GameTableTest : public nettest::NetSinkTest {
protected:
    void SetUp() override {
        NetSinkTest::SetUp();
        LoadHallSheets();
        g_GlobalUnits.m_fSoundVolume = 0;
        // The table list is used in a room.
        CLobbyViewManager::getInstance()->ShowGameTable();
    }
    void TearDown() override {
        CLobbyViewManager::getInstance()->BackToGameRoom();
        g_GlobalUnits.m_wChairCount = 0;
        g_GlobalUnits.m_wTableCount = 0;
        NetSinkTest::TearDown();
    }

    // The screen of a room with that many chairs and tables, moved into view.
    GameTable* MakeTable(WORD wChairs, WORD wTables, int nKindID = 163) {
        g_GlobalUnits.m_wChairCount = wChairs;
        g_GlobalUnits.m_wTableCount = wTables;
        GameTable* pTable = GameTable::create(m_pScene);
        pTable->setPosition(CCPoint(0, 0));
        pTable->SetKindID(nKindID);
        return pTable;
    }

    static CCTableViewCell* Row(GameTable* pTable, unsigned int r) {
        return static_cast<CCTableViewCell*>(pTable->m_pCellArray->objectAtIndex(r));
    }

    static int TablesShown(GameTable* pTable, const char* pszImage) {
        int n = 0;
        for (unsigned int r = 0; r < pTable->m_pCellArray->count(); ++r)
            n += static_cast<int>(SpritesOf(Row(pTable, r), pszImage).size());
        return n;
    }

    static std::vector<BYTE> TableInfo(const std::vector<std::pair<BYTE, BYTE>>& tables, size_t nCut = 0) {
        std::vector<BYTE> data = {static_cast<BYTE>(tables.size() & 0xFF), static_cast<BYTE>(tables.size() >> 8)};
        for (const auto& t : tables) {
            data.push_back(t.first);
            data.push_back(t.second);
        }
        data.resize(data.size() - nCut);
        return data;
    }
};

struct RowCase {
    WORD wChairs;
    WORD wTables;
    unsigned int nRows;
    int nDrawn;         // tables drawn by the build
    int nAfterRefresh;  // tables drawn by the first refresh
};

TEST_F(GameTableTest, RowsPerChairCountAndTheLastRow) {
    const RowCase cases[] = {
        {2, 7, 3, 7, 7},     // the last row holds table 6 alone
        {2, 8, 3, 8, 8},
        {4, 0, 0, 0, 0},     // an empty list
        {6, 31, 15, 29, 30}, // 15 rows: the last built row shows its left table only
        {8, 20, 15, 15, 15},
        {2, 60, 17, 50, 50}, // only tables with a record are drawn
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wChairs << " chairs, " << c.wTables << " tables");
        GameTable* pTable = MakeTable(c.wChairs, c.wTables);
        pTable->OnRoomLogonFinish();
        const char* pszImage = c.wChairs == 6 ? "ox6_table.png" : (c.wChairs == 8 ? "ox8_table.png" : "ox2_table.png");
        EXPECT_EQ(pTable->m_pCellArray->count(), c.nRows);
        EXPECT_EQ(pTable->numberOfCellsInTableView(pTable->m_pTableView), c.nRows);
        EXPECT_EQ(TablesShown(pTable, pszImage), c.nDrawn);
        // The hint and the top bar are always there.
        ASSERT_NE(pTable->m_pScrollHint, nullptr);
        EXPECT_STREQ(pTable->m_pScrollHint->getString(), "温馨提示：上下滑动可查找到更多桌子！");
        for (int nTag : {10, 11, 12}) EXPECT_NE(FindItem(pTable, nTag), nullptr) << nTag;
        advance(2.05f);
        EXPECT_EQ(TablesShown(pTable, pszImage), c.nAfterRefresh);
        pTable->removeFromParentAndCleanup(true);
    }
}

TEST_F(GameTableTest, ChairButtonsCarryTableAndChair) {
    GameTable* pTable = MakeTable(6, 4);
    pTable->OnRoomLogonFinish();
    EXPECT_EQ(ItemTags(Row(pTable, 0)), (std::vector<int>{1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009,
                                                          1010, 1011}));
    EXPECT_EQ(ItemTags(Row(pTable, 1)).front(), 1012);

    struct Case {
        int nTag, nChairs;
        WORD wTable, wChair;
    } cases[] = {{1013, 4, 3, 1}, {1005, 6, 0, 5}, {1011, 6, 1, 5}, {1000, 2, 0, 0},
                 {1015, 8, 1, 7}, {1013, 100, 0xFFFF, 0xFFFF}, {1013, 0, 0xFFFF, 0xFFFF}};
    for (const Case& c : cases) {
        WORD wTable = 0, wChair = 0;
        GameTable::DecodeChairTag(c.nTag, c.nChairs, &wTable, &wChair);
        EXPECT_EQ(wTable, c.wTable) << c.nTag << "/" << c.nChairs;
        EXPECT_EQ(wChair, c.wChair) << c.nTag << "/" << c.nChairs;
    }
}

TEST_F(GameTableTest, TablesShowTheirPlayersMarksAndReadyHands) {
    const int64 lScore = 150000;
    const int nLevel = g_GlobalUnits.GetUserLevel(lScore);
    AddRoomUser({1, "红名玩家", 0, 0, US_READY, lScore, 1, 6});   // table 0 plays: no hand
    AddRoomUser({2, "普通玩家", 1, 2, US_READY, lScore, 0, 0});   // table 1 locked: a hand
    AddRoomUser({3, "坐着的人", 1, 3, US_SIT, lScore, 0, 0});
    AddRoomUser({4, "站着的人", 0xFFFF, 0xFFFF, US_FREE, 0, 0, 0});  // not at a table
    GameTable* pTable = MakeTable(4, 3);
    const std::vector<BYTE> info = TableInfo({{0, 1}, {1, 0}, {1, 1}});
    pTable->OnTableInfo(info.data(), static_cast<WORD>(info.size()));
    pTable->OnRoomLogonFinish();
    CCTableViewCell* pRow = Row(pTable, 0);

    char szHead[32];
    std::snprintf(szHead, sizeof(szHead), "Dating_head%d.png", nLevel + 12);
    EXPECT_EQ(SpritesOf(pRow, szHead).size(), 1u);
    std::snprintf(szHead, sizeof(szHead), "Dating_head%d.png", nLevel);
    EXPECT_EQ(SpritesOf(pRow, szHead).size(), 2u);
    ASSERT_EQ(LabelsOf(pRow, "红名玩家").size(), 1u);
    EXPECT_EQ(Rgb(LabelsOf(pRow, "红名玩家")[0]->getColor()), 0xFF0000);
    ASSERT_EQ(LabelsOf(pRow, "普通玩家").size(), 1u);
    EXPECT_EQ(Rgb(LabelsOf(pRow, "普通玩家")[0]->getColor()), kBlueText);
    EXPECT_TRUE(LabelsOf(pRow, "站着的人").empty());
    EXPECT_EQ(SpritesOf(pRow, "handup.png").size(), 1u);
    // Playing beats locked: one lock mark (table 1), two playing marks (tables 0 and 2).
    EXPECT_EQ(SpritesOf(pRow, "gameing.png").size(), 2u);
    EXPECT_EQ(SpritesOf(pRow, "lock.png").size(), 1u);
    for (const char* pszNumber : {"1", "2", "3"}) {
        ASSERT_EQ(LabelsOf(pRow, pszNumber).size(), 1u) << pszNumber;
        EXPECT_EQ(Rgb(LabelsOf(pRow, pszNumber)[0]->getColor()), kBlueText);
    }
    // Every chair keeps its button, taken or not.
    EXPECT_EQ(ItemTags(pRow).size(), 12u);

    // Two chairs: a hand only while the other player is not ready.
    pTable->removeFromParentAndCleanup(true);
    ClientSocketSink::GetInstance()->ResetUserItems();
    AddRoomUser({1, "甲", 0, 0, US_READY, 0, 0, 0});
    AddRoomUser({2, "乙", 0, 1, US_READY, 0, 0, 0});
    AddRoomUser({3, "丙", 1, 0, US_READY, 0, 0, 0});
    AddRoomUser({4, "丁", 1, 1, US_SIT, 0, 0, 0});
    pTable = MakeTable(2, 2);
    pTable->OnRoomLogonFinish();
    EXPECT_EQ(SpritesOf(Row(pTable, 0), "handup.png").size(), 1u);
}

TEST_F(GameTableTest, TableMessagesAreCheckedAndShowAtTheNextRefresh) {
    GameTable* pTable = MakeTable(4, 3);
    pTable->OnRoomLogonFinish();
    const std::vector<std::vector<BYTE>> ignored = {
        TableInfo(std::vector<std::pair<BYTE, BYTE>>(51, {1, 1})),  // more tables than records
        TableInfo({{1, 1}, {1, 1}, {1, 1}}, 1),                     // cut short
        {3},
    };
    for (const std::vector<BYTE>& data : ignored) pTable->OnTableInfo(data.data(), static_cast<WORD>(data.size()));
    const std::vector<BYTE> shortStatus = {0, 0, 1};
    pTable->OnTableStatus(shortStatus.data(), static_cast<WORD>(shortStatus.size()));
    const std::vector<BYTE> farStatus = {50, 0, 1, 1};
    pTable->OnTableStatus(farStatus.data(), static_cast<WORD>(farStatus.size()));
    pTable->OnTableInfo(nullptr, 8);
    for (const tagTableItem& item : pTable->m_vecTableItem) {
        EXPECT_FALSE(item.bLocked);
        EXPECT_EQ(item.nPlayStatus, 0);
    }

    const std::vector<BYTE> info = TableInfo({{1, 0}, {0, 200}});
    pTable->OnTableInfo(info.data(), static_cast<WORD>(info.size()));
    const std::vector<BYTE> status = {2, 0, 0, 1};
    pTable->OnTableStatus(status.data(), static_cast<WORD>(status.size()));
    EXPECT_TRUE(pTable->m_vecTableItem[0].bLocked);
    EXPECT_EQ(pTable->m_vecTableItem[1].nPlayStatus, 200);
    EXPECT_EQ(pTable->m_vecTableItem[2].nPlayStatus, 1);
    // Nothing shows before the refresh; status 200 is no game.
    EXPECT_TRUE(SpritesOf(Row(pTable, 0), "lock.png").empty());
    advance(2.05f);
    EXPECT_EQ(SpritesOf(Row(pTable, 0), "lock.png").size(), 1u);
    EXPECT_EQ(SpritesOf(Row(pTable, 0), "gameing.png").size(), 1u);
}

TEST_F(GameTableTest, RefreshKeepsTheScrollOffsetAndShowsNewPlayers) {
    GameTable* pTable = MakeTable(4, 30);
    pTable->OnRoomLogonFinish();
    CCTableView* pView = pTable->m_pTableView;
    const CCPoint middle(0, pView->minContainerOffset().y / 2);
    pView->setContentOffset(middle, false);
    AddRoomUser({7, "新来的", 14, 3, US_SIT, 0, 0, 0});
    advance(1.9f);
    EXPECT_TRUE(LabelsOf(Row(pTable, 4), "新来的").empty());
    advance(0.2f);
    EXPECT_EQ(LabelsOf(Row(pTable, 4), "新来的").size(), 1u);
    EXPECT_EQ(pView->getContentOffset().y, middle.y);
    // Stopped while a game is open, started again afterwards.
    pTable->SetTableRefresh(true);
    ClientSocketSink::GetInstance()->ResetUserItems();
    advance(4.1f);
    EXPECT_EQ(LabelsOf(Row(pTable, 4), "新来的").size(), 1u);
    pTable->SetTableRefresh(false);
    advance(2.05f);
    EXPECT_TRUE(LabelsOf(Row(pTable, 4), "新来的").empty());
    EXPECT_EQ(pView->getContentOffset().y, middle.y);
}

// A player's tap lasts a few frames. When the 2 s refresh falls inside it, the chair under the
// finger must still take the tap, and the refresh still comes, once the finger is up.
TEST_F(GameTableTest, AChairPressedAcrossTheRefreshStillAsksForTheSeat) {
    const struct {
        WORD wChairs;
        int nTag;  // a chair of the first row
    } cases[] = {{2, 1000 + 2 + 1}, {4, 1000 + 4 + 1}, {6, 1000 + 6 + 1}, {8, 1000 + 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wChairs);
        ClientSocketSink::GetInstance()->ResetUserItems();
        GameTable* pTable = MakeTable(c.wChairs, 3);
        pTable->OnRoomLogonFinish();
        advance(1.9f);
        CCMenuItem* pChair = FindItem(pTable, c.nTag);
        ASSERT_NE(pChair, nullptr);
        const CCPoint p = Centre(pChair);
        testsupport::touchDown(p.x, p.y);
        AddRoomUser({7, "新来的", 0, 0, US_SIT, 0, 0, 0});
        advance(0.2f);  // the refresh is due while the finger is down
        testsupport::touchUp(p.x, p.y);
        EXPECT_TRUE(nettest::HasLoadLayer(m_pScene));
        EXPECT_EQ(EffectCount("/buttonMusic.mp3"), 1);
        // The refresh that waited for the finger shows the player who came meanwhile.
        tick(1.0f / 33);
        EXPECT_EQ(LabelsOf(Row(pTable, 0), "新来的").size(), 1u);
        LoadLayer::Remove(m_pScene);
        pTable->removeFromParentAndCleanup(true);
        testsupport::nullBackend()->clearRecords();
    }
}

// The list clips its rows: a chair scrolled past the list's edge is not drawn, and a tap there
// belongs to what the player sees. Above the list lies the top bar, whose back button must lead
// out of the room even when a hidden chair lies right under it.
TEST_F(GameTableTest, ChairsScrolledOutOfTheListTakeNoTaps) {
    GameTable* pTable = MakeTable(4, 30);
    CLobbyViewManager::getInstance()->SetGameTable(pTable);
    pTable->OnRoomLogonFinish();
    advance(1.0f);
    CCTableView* pView = pTable->m_pTableView;
    const CCPoint low = pView->convertToWorldSpace(CCPoint(0, 0));
    const CCPoint high = pView->convertToWorldSpace(CCPoint(pView->getViewSize().width, pView->getViewSize().height));
    CCMenuItem* pBack = FindItem(pTable, GameTable::kBackTag);
    ASSERT_NE(pBack, nullptr);
    const CCPoint back = Centre(pBack);

    // Table 5's right chair (row 1) scrolled up under the back button.
    pView->setContentOffset(CCPoint(0, pView->minContainerOffset().y + 300), false);
    CCMenuItem* pChair = FindItem(pTable, 1000 + 5 * 4 + 3);
    ASSERT_NE(pChair, nullptr);
    pView->setContentOffset(CCPoint(0, pView->getContentOffset().y + back.y - Centre(pChair).y), false);
    pChair = FindItem(pTable, 1000 + 5 * 4 + 3);
    ASSERT_NE(pChair, nullptr);
    ASSERT_TRUE(pChair->boundingBox().containsPoint(pChair->getParent()->convertToNodeSpace(back)))
        << "the chair is at " << Pos(Centre(pChair));

    // Hidden chairs where nothing else lies, above the list (table 4's left chair, in the same
    // row) and below it (table 14's lower chair, three rows further): a tap does nothing.
    const struct {
        int nTag;
        float fScroll;
    } hidden[] = {{1000 + 4 * 4 + 1, 0}, {1000 + 14 * 4 + 2, 579 * 3 - 470}};
    for (const auto& h : hidden) {
        pView->setContentOffset(CCPoint(0, pView->getContentOffset().y + h.fScroll), false);
        CCMenuItem* pHidden = FindItem(pTable, h.nTag);
        ASSERT_NE(pHidden, nullptr) << h.nTag;
        const CCPoint p = Centre(pHidden);
        ASSERT_TRUE((p.y > high.y || p.y < low.y) && p.y > 0 && p.y < 768) << h.nTag << " at " << Pos(p);
        testsupport::tap(p.x, p.y);
        EXPECT_FALSE(nettest::HasLoadLayer(m_pScene)) << h.nTag << " at " << Pos(p);
        EXPECT_EQ(EffectCount("/buttonMusic.mp3"), 0) << h.nTag;
        LoadLayer::Remove(m_pScene);
        testsupport::nullBackend()->clearRecords();
    }

    // A chair inside the list still asks for its seat.
    CCMenuItem* pShown = FindItem(pTable, 1000 + 14 * 4 + 0);
    ASSERT_NE(pShown, nullptr);
    const CCPoint shown = Centre(pShown);
    ASSERT_TRUE(shown.y < high.y && shown.y > low.y) << Pos(shown);
    testsupport::tap(shown.x, shown.y);
    EXPECT_TRUE(nettest::HasLoadLayer(m_pScene));
    LoadLayer::Remove(m_pScene);
    testsupport::nullBackend()->clearRecords();

    // Back under the hidden chair: the back button leaves the room, no seat is asked for.
    pView->setContentOffset(CCPoint(0, pView->getContentOffset().y - (579 * 3 - 470)), false);
    ASSERT_TRUE(pChair->boundingBox().containsPoint(pChair->getParent()->convertToNodeSpace(back)));
    testsupport::tap(back.x, back.y);
    EXPECT_FALSE(nettest::HasLoadLayer(m_pScene));
    EXPECT_EQ(EffectCount("/buttonMusic.mp3"), 1);
    advance(0.6f);
    EXPECT_EQ(pTable->getPositionX(), 1280.0f);
    CLobbyViewManager::getInstance()->SetGameTable(nullptr);
}

// The list slides in from the right over 0.5 s once the room is entered, at about 2560 px/s. A
// player taps a chair where he sees it; for the few frames his finger rests there the chair moves
// on under it. The chair pressed must still take the tap, at any moment of the slide.
TEST_F(GameTableTest, AChairTappedWhileTheListSlidesInAsksForTheSeat) {
    const float fPressTimes[] = {0.15f, 0.3f, 0.45f};
    for (float fPress : fPressTimes) {
        SCOPED_TRACE(fPress);
        GameTable* pTable = MakeTable(4, 3);
        pTable->setPosition(CCPoint(1280, 0));  // parked, as the hall keeps it
        CLobbyViewManager::getInstance()->SetGameTable(pTable);
        pTable->OnRoomLogonFinish();
        CLobbyViewManager::getInstance()->ShowGameTable();
        advance(fPress);
        ASSERT_GT(pTable->getPositionX(), 0);
        CCMenuItem* pChair = FindItem(pTable, 1000);  // table 0, chair 0: the leftmost
        ASSERT_NE(pChair, nullptr);
        const CCPoint p = Centre(pChair);
        ASSERT_LT(p.x, 1280);
        testsupport::touchDown(p.x, p.y);
        advance(0.1f);  // the finger rests; the chair slides on by more than its width
        ASSERT_GT(p.x - Centre(pChair).x, pChair->getContentSize().width);
        testsupport::touchUp(p.x, p.y);
        EXPECT_TRUE(nettest::HasLoadLayer(m_pScene));
        EXPECT_EQ(EffectCount("/buttonMusic.mp3"), 1);
        LoadLayer::Remove(m_pScene);
        CLobbyViewManager::getInstance()->SetGameTable(nullptr);
        pTable->removeFromParentAndCleanup(true);
        testsupport::nullBackend()->clearRecords();
    }
}

template <class T>
T* ChildOfType(CCNode* pNode) {
    std::vector<T*> found = All<T>(pNode);
    return found.empty() ? nullptr : found.front();
}

TEST_F(GameTableTest, ChairsOfLockedTablesAskForThePassword) {
    GameTable* pTable = MakeTable(4, 3);
    const std::vector<BYTE> info = TableInfo({{0, 0}, {1, 0}, {0, 0}});
    pTable->OnTableInfo(info.data(), static_cast<WORD>(info.size()));
    pTable->OnRoomLogonFinish();

    // Table 1, chair 2: the password dialog, no sound, no waiting.
    ASSERT_TRUE(TapItem(pTable, 1000 + 1 * 4 + 2));
    LockPassWord* pDialog = ChildOfType<LockPassWord>(m_pScene);
    ASSERT_NE(pDialog, nullptr);
    EXPECT_EQ(pDialog->m_nTableID, 1);
    EXPECT_EQ(pDialog->m_nChairID, 2);
    EXPECT_TRUE(testsupport::nullBackend()->sounds.empty());
    EXPECT_FALSE(nettest::HasLoadLayer(m_pScene));
    pDialog->removeFromParentAndCleanup(true);

    // An unlocked table: the click and the waiting overlay.
    ASSERT_TRUE(TapItem(pTable, 1000 + 2 * 4 + 0));
    EXPECT_EQ(ChildOfType<LockPassWord>(m_pScene), nullptr);
    EXPECT_TRUE(nettest::HasLoadLayer(m_pScene));
    EXPECT_EQ(EffectCount("/buttonMusic.mp3"), 1);
    LoadLayer::Remove(m_pScene);

    // Room settings open the table password dialog; quick entry waits for a seat.
    ASSERT_TRUE(TapItem(pTable, GameTable::kRoomSetTag));
    EXPECT_NE(ChildOfType<TableLock>(m_pScene), nullptr);
    ChildOfType<TableLock>(m_pScene)->removeFromParentAndCleanup(true);
    ASSERT_TRUE(TapItem(pTable, GameTable::kQuickEnterTag));
    EXPECT_TRUE(nettest::HasLoadLayer(m_pScene));
}

// Once the room is left the list only slides out: no button asks for a seat, opens a dialog or
// leaves the room again.
TEST_F(GameTableTest, OutsideARoomTheButtonsDoNothing) {
    const struct {
        WORD wChairs;
        int nKindID;
        std::vector<int> tags;
    } cases[] = {
        {4, 163, {1000 + 1, 1000 + 4 + 3, GameTable::kQuickEnterTag, GameTable::kRoomSetTag, GameTable::kBackTag}},
        {100, 165, {GameTable::kBREnterTag}},
    };
    const std::vector<BYTE> info = TableInfo({{0, 0}, {1, 0}, {0, 0}});
    for (const auto& c : cases) {
        GameTable* pTable = MakeTable(c.wChairs, 3, c.nKindID);
        pTable->OnTableInfo(info.data(), static_cast<WORD>(info.size()));
        pTable->OnRoomLogonFinish();
        AddRoomUser({5, "房间里的人", 0, 0, 2, 0, 0, 0});
        CLobbyViewManager::getInstance()->BackToGameRoom();
        for (int nTag : c.tags) {
            SCOPED_TRACE(nTag);
            ASSERT_TRUE(TapItem(pTable, nTag));
            EXPECT_FALSE(nettest::HasLoadLayer(m_pScene));
            EXPECT_EQ(ChildOfType<LockPassWord>(m_pScene), nullptr);
            EXPECT_EQ(ChildOfType<TableLock>(m_pScene), nullptr);
            EXPECT_TRUE(testsupport::nullBackend()->sounds.empty());
            EXPECT_EQ(ClientSocketSink::GetInstance()->GetUserManager().GetUserCount(), 1u);
            // Each button on its own screen: what a tap may have left goes before the next.
            LoadLayer::Remove(m_pScene);
            if (LockPassWord* pDialog = ChildOfType<LockPassWord>(m_pScene)) pDialog->removeFromParentAndCleanup(true);
            if (TableLock* pDialog = ChildOfType<TableLock>(m_pScene)) pDialog->removeFromParentAndCleanup(true);
            testsupport::nullBackend()->clearRecords();
        }
        pTable->removeFromParentAndCleanup(true);
        ClientSocketSink::GetInstance()->ResetUserItems();
        CLobbyViewManager::getInstance()->ShowGameTable();
    }
}

TEST_F(GameTableTest, HundredPlayerPageAndFishRooms) {
    GameTable* pTable = MakeTable(100, 1, 165);
    pTable->OnRoomLogonFinish();
    EXPECT_FALSE(pTable->m_pTableView->isVisible());
    ASSERT_NE(pTable->m_pBRBackground, nullptr);
    ASSERT_NE(pTable->m_pBREnterMenu, nullptr);
    EXPECT_NE(FindItem(pTable->m_pBREnterMenu, GameTable::kBREnterTag), nullptr);
    EXPECT_EQ(pTable->m_pBREnterMenu->getTouchPriority(), -266);
    EXPECT_FALSE(pTable->m_pRoomSetMenu->isEnabled());
    EXPECT_EQ(Rgb(pTable->m_pRoomSetMenu->getColor()), 0x646464);
    EXPECT_EQ(SpritesOf(pTable, "game_brnn.png").size(), 1u);
    ASSERT_TRUE(TapItem(pTable, GameTable::kBREnterTag));
    EXPECT_TRUE(nettest::HasLoadLayer(m_pScene));
    LoadLayer::Remove(m_pScene);

    // A four-seat room afterwards: the list again, the page gone, settings usable.
    g_GlobalUnits.m_wChairCount = 4;
    g_GlobalUnits.m_wTableCount = 3;
    pTable->SetKindID(163);
    pTable->OnRoomLogonFinish();
    EXPECT_TRUE(pTable->m_pTableView->isVisible());
    EXPECT_EQ(pTable->m_pBRBackground, nullptr);
    EXPECT_EQ(pTable->m_pBREnterMenu, nullptr);
    EXPECT_EQ(FindItem(pTable, GameTable::kBREnterTag), nullptr);
    EXPECT_TRUE(pTable->m_pRoomSetMenu->isEnabled());
    EXPECT_EQ(Rgb(pTable->m_pRoomSetMenu->getColor()), 0xFFFFFF);
    EXPECT_EQ(SpritesOf(pTable, "game_brnn.png").size(), 0u);
    EXPECT_EQ(SpritesOf(pTable, "game_tbnn.png").size(), 1u);

    // Fish rooms have no table password; quick entry takes its place.
    pTable->SetKindID(2010);
    pTable->OnRoomLogonFinish();
    EXPECT_EQ(pTable->m_pRoomSetMenu->getScale(), 0.0f);
    EXPECT_EQ(Pos(pTable->getChildByTag(GameTable::kQuickEnterTag)->getPosition()), "(980, 725)");
    pTable->SetKindID(163);
    pTable->OnRoomLogonFinish();
    EXPECT_EQ(pTable->m_pRoomSetMenu->getScale(), 1.0f);
    EXPECT_EQ(Pos(pTable->getChildByTag(GameTable::kQuickEnterTag)->getPosition()), "(790, 725)");
}

TEST_F(GameTableTest, AScreenThatLeftTheSceneKeepsNoRecords) {
    GameTable* pTable = MakeTable(4, 3);
    pTable->retain();
    pTable->OnRoomLogonFinish();
    pTable->removeFromParentAndCleanup(true);
    EXPECT_TRUE(pTable->m_vecTableItem.empty());
    const std::vector<BYTE> status = {0, 0, 1, 1};
    pTable->OnTableStatus(status.data(), static_cast<WORD>(status.size()));
    const std::vector<BYTE> info = TableInfo({{1, 1}});
    pTable->OnTableInfo(info.data(), static_cast<WORD>(info.size()));
    CCMenuItem* pChair = FindItem(pTable, 1001);
    ASSERT_NE(pChair, nullptr);
    pTable->OnMenuClick(pChair);
    EXPECT_FALSE(nettest::HasLoadLayer(m_pScene));
    pTable->OnRoomLogonFinish();
    EXPECT_EQ(pTable->m_pCellArray->count(), 0u);
    pTable->cleanup();
    pTable->release();
}

}  // namespace
