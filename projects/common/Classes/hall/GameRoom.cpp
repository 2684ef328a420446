/*
 * Lists the rooms of one game kind and starts the entry into the chosen one. ShowRoomList fills
 * m_vecRoomList through RebuildRoomList, which also makes one cell per room at the same index. The
 * enter button's tag carries that index to OnMenuClick, which stores it in m_nSelectedRoom and
 * calls EnterRoom to connect. CheckEnterGold, OnRechargeConfirm and OnWithdrawConfirm handle the
 * question of gold for the same selected room. List and index belong together: whoever refills the
 * list must reset the selection.
 */
#include "GameRoom.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "AlertMessageLayer.h"
#include "CommonFunction.h"
#include "GameKind.h"
#include "GlobalUnits.h"
#include "LoadLayer.h"
#include "LobbySocketSink.h"
#include "LobbyViewManager.h"

USING_NS_CC;
USING_NS_CC_EXT;

namespace {

// The back button (140 wide) stands at the right end of the announcement bar: the text runs
// left of it.
const float kBackButtonX = 1180;
// 1180 - 70 - 8 = 1102. With the bar's left edge at 356, init gets a text width of 746.
const float kMarqueeRight = kBackButtonX - 70 - 8;
const int kSoundOnTag = 21;
const int kSoundOffTag = 22;
const ccColor3B kRoomTextColor = {229, 254, 254};

const char* const kTextNotEnoughGold = "您的金豆数量不足,是否充值?";
// The tabs keep a gap in the first line. CheckEnterGold puts the total there as a separate red
// label.
const char* const kTextWithdrawAll = "您总共拥有金豆\t\t\t\t\n是否全部取出进入当前游戏房间!";

float ContentScale() { return CCDirector::sharedDirector()->getContentScaleFactor(); }

// Takes the array itself and not a pointer, so N is the field's real size. A field filled to its
// last byte has no terminator, and strnlen then stops at N.
template <size_t N>
std::string FieldText(const char (&szField)[N]) {
    return std::string(szField, strnlen(szField, N));
}

}  // namespace

// The room buttons' tags start at 1000, far above the other tags of this screen, so OnMenuClick
// can recognise them with a single comparison. -1 means that no room is chosen.
GameRoom::GameRoom(CCNode* pOwner)
    : HallScreen(pOwner),
      m_pBackground(nullptr),
      m_nBackgroundTag(1),
      m_nTitleTag(2),
      m_nRoomButtonTag(1000),
      m_nBackButtonTag(3),
      m_nUnusedTag(4),
      m_nSelectedRoom(-1) {
    // Both maps are keyed by kind id, and 0 is an ordinary key here. A kind without an entry is
    // shown without icon or title.
    m_mapRoomIcon[160] = "RoomIcon_Showhand.png";
    m_mapRoomIcon[159] = "RoomIcon_Ox2.png";
    m_mapRoomIcon[0] = "RoomIcon_Ox4.png";
    m_mapRoomIcon[163] = "RoomIcon_ox4tb.png";
    m_mapRoomIcon[166] = "RoomIcon_ox6.png";
    m_mapRoomIcon[165] = "RoomIcon_BRNN.png";
    m_mapRoomIcon[2010] = "RoomIcon_lkpy.png";
    m_mapRoomIcon[2011] = "RoomIcon_wknh.png";
    m_mapRoomIcon[2003] = "RoomIcon_jsys.png";
    m_mapRoomIcon[2012] = "RoomIcon_yqs.png";
    m_mapRoomIcon[9] = "RoomIcon_SG.png";
    m_mapGameImage[160] = "game_hlwz.png";
    m_mapGameImage[159] = "game_ernn.png";
    m_mapGameImage[0] = "game_snn.png";
    m_mapGameImage[163] = "game_tbnn.png";  // its own title, not the four-player game's
    m_mapGameImage[166] = "game_lrnn.png";
    m_mapGameImage[165] = "game_brnn.png";
    m_mapGameImage[2010] = "game_lkpy.png";
    m_mapGameImage[2011] = "game_wknh.png";
    m_mapGameImage[2003] = "game_jsys.png";
    m_mapGameImage[2012] = "game_yqs.png";
    m_mapGameImage[9] = "game_sg.png";
}

GameRoom::~GameRoom() {
    // Clears the manager's pointer only while it still names this screen, so that a successor
    // stays registered.
    if (CLobbyViewManager::getInstance()->GetGameRoom() == this) CLobbyViewManager::getInstance()->SetGameRoom(nullptr);
}

GameRoom* GameRoom::create(CCNode* pOwner) {
    if (pOwner == nullptr) return nullptr;
    return FinishCreate(new GameRoom(pOwner));
}

// Builds the button without adding it: the horns and the back button go onto the layer, the enter
// buttons onto their room's strip. "back" stands for back_normal.png and back_click.png, and the
// design point is divided by the content scale.
CCMenu* GameRoom::MakeButton(const char* pszName, const CCPoint& pos, int nTag) {
    const std::string strNormal = std::string(pszName) + "_normal.png";
    const std::string strClick = std::string(pszName) + "_click.png";
    const float c = ContentScale();
    return CreateMenuButton(strNormal.c_str(), strClick.c_str(), CCPoint(pos.x / c, pos.y / c), this,
                            menu_selector(GameRoom::OnMenuClick), nTag);
}

bool GameRoom::init() {
    if (!CCLayer::init()) return false;
    // Starts one screen width to the right, out of sight, until it is slid in.
    setPosition(CCPoint(1280, 0));
    setZOrder(1);
    setTouchEnabled(true);

    m_pBackground = CCSprite::createWithSpriteFrameName("playgame_bg.png");
    m_pBackground->setAnchorPoint(CCPoint(0, 1));
    m_pBackground->setPosition(CCPoint(0, 768));
    addChild(m_pBackground, 0, m_nBackgroundTag);

    m_pAnnounceBack = CCSprite::createWithSpriteFrameName("playgame_announce_bg.png");
    m_pAnnounceBack->setAnchorPoint(CCPoint(0, 0));
    m_pAnnounceBack->setPosition(CCPoint(356, 696));
    addChild(m_pAnnounceBack);
    m_fMarqueeWidth = kMarqueeRight - 356;
    CCSprite* pCover = CCSprite::createWithSpriteFrameName("playgame_announce_hide_bg.png");
    pCover->setAnchorPoint(CCPoint(0, 1));
    pCover->setPosition(CCPoint(0, 768));
    addChild(pCover);

    m_pCellArray = CCArray::create();
    // Keeps the autoreleased array alive beyond this frame; onExit gives the reference back.
    m_pCellArray->retain();

    m_pSoundOnButton = MakeButton("horn", CCPoint(320, 722), kSoundOnTag);
    if (m_pSoundOnButton != nullptr) addChild(m_pSoundOnButton, 0, kSoundOnTag);
    m_pSoundOffButton = MakeButton("horn1", CCPoint(320, 722), kSoundOffTag);
    if (m_pSoundOffButton != nullptr) {
        addChild(m_pSoundOffButton, 0, kSoundOffTag);
        // The horns lie on top of each other, so one of them starts hidden.
        m_pSoundOffButton->setVisible(false);
    }
    return true;
}

void GameRoom::onExit() {
    if (m_pCellArray != nullptr) {
        m_pCellArray->removeAllObjects();
        m_pCellArray->release();
        // The null matters: RebuildRoomList and OnMenuClick test for it. A list rebuilt after this
        // point still fills m_vecRoomList but makes no cells.
        m_pCellArray = nullptr;
    }
    GameLayer::onExit();
}

// ---- the list -------------------------------------------------------------------------------------

void GameRoom::ShowRoomList(int nKindID) {
    // RebuildRoomList appends to the list, so without this clear the rooms of the previous kind
    // would stay in front.
    m_vecRoomList.clear();
    // An index from the old list would point to some other room in the new one.
    m_nSelectedRoom = -1;
    RebuildRoomList(nKindID);

    // A list still shown for another kind (an icon tapped during a slide) goes first.
    if (m_pTableView != nullptr) m_pTableView->removeFromParentAndCleanup(true);
    m_pTableView = CCTableView::create(this, CCSize(1280, 539));
    m_pTableView->setDirection(kCCScrollViewDirectionVertical);
    m_pTableView->setVerticalFillOrder(kCCTableViewFillTopDown);
    m_pTableView->setPosition(CCPoint(0, 1));
    m_pTableView->setDelegate(this);
    // The table hangs on the background and not on the layer. It therefore lies beneath the bar,
    // title and buttons, which are added to the layer after the background.
    m_pBackground->addChild(m_pTableView, 100);
    // The cells are complete by now, and the new table fetches them here.
    m_pTableView->reloadData();

    // The screen is used again for other kinds, so the old title has to go, even when the new kind
    // has none.
    removeChildByTag(m_nTitleTag, true);
    // The map's [] adds an empty text for an unknown kind. The test below then skips the title, so
    // no frame is looked up by an empty name.
    const std::string& strTitle = m_mapGameImage[nKindID];
    if (!strTitle.empty()) {
        CCSprite* pTitle = CCSprite::createWithSpriteFrameName(strTitle.c_str());
        pTitle->setAnchorPoint(CCPoint(0, 0.5f));
        pTitle->setPosition(CCPoint(15, 725));
        addChild(pTitle, 0, m_nTitleTag);
    }

    StartMarquee();

    // Removed before it is made anew; otherwise every further list would add one more back button
    // on the same spot.
    removeChildByTag(m_nBackButtonTag, true);
    if (CCMenu* pBack = MakeButton("back", CCPoint(kBackButtonX, 725), m_nBackButtonTag))
        addChild(pBack, 1, m_nBackButtonTag);
}

void GameRoom::RebuildRoomList(int nKindID) {
    std::vector<tagGameServer> vecRooms;
    // The rooms are copied, so the rows and the selection stay consistent even if the server list
    // changes while this list is shown.
    for (const tagGameServer& server : g_GlobalUnits.m_ServerListManager.m_vecGameServer)
        if (server.wKindID == nKindID) vecRooms.push_back(server);
    SortRoomList(vecRooms);
    m_vecRoomList.insert(m_vecRoomList.end(), vecRooms.begin(), vecRooms.end());

    if (m_pCellArray == nullptr) return;
    m_pCellArray->removeAllObjects();
    // i is the cell's index, the room's place in m_vecRoomList and the number in the enter
    // button's tag. The three must stay equal, so the sort has to be finished before this loop.
    for (size_t i = 0; i < m_vecRoomList.size(); ++i) {
        CCTableViewCell* pCell = CCTableViewCell::create();
        MakeRoomCell(pCell, m_vecRoomList[i], static_cast<int>(i));
        m_pCellArray->addObject(pCell);
    }
}

// Selection sort on the room sort key; a later room is taken only when its key is smaller.
void GameRoom::SortRoomList(std::vector<tagGameServer>& vecRooms) {
    // Written as i + 1 < size because size() - 1 would wrap round to a huge value for an empty
    // list. Keys 30, 10, 20 become 10, 30, 20 and then 10, 20, 30. Rooms with equal keys may
    // change places: 2a, 2b, 1 becomes 1, 2b, 2a.
    for (size_t i = 0; i + 1 < vecRooms.size(); ++i) {
        size_t nMin = i;
        for (size_t j = i + 1; j < vecRooms.size(); ++j)
            if (vecRooms[j].wRoomSortID < vecRooms[nMin].wRoomSortID) nMin = j;
        if (nMin != i) std::swap(vecRooms[i], vecRooms[nMin]);
    }
}

// Returns a constant text that the caller must not free. pColor may be null if just the text is
// wanted.
const char* GameRoom::LoadText(int nOnlineCount, ccColor3B* pColor) {
    struct Load {
        int nAbove;
        const char* pszText;
        ccColor3B color;
    };
    static const Load kLoads[] = {
        {80, "满员", {255, 0, 0}},
        {30, "拥挤", {0, 223, 34}},
        {20, "繁忙", {251, 128, 0}},
        {10, "良好", {255, 250, 106}},
    };
    // The rows run from the highest limit down and the first one exceeded wins, so their order
    // matters. The limits themselves do not count: 81 players give the first row, 80 the second,
    // 11 the last, and 10 fall through to the idle text.
    for (const Load& load : kLoads) {
        if (nOnlineCount > load.nAbove) {
            if (pColor != nullptr) *pColor = load.color;
            return load.pszText;
        }
    }
    if (pColor != nullptr) *pColor = ccc3(251, 146, 255);
    return "空闲";
}

// Everything but the strip is placed relative to the strip, which itself begins 80 to the right of
// the cell's edge. nIndex must be the room's place in m_vecRoomList.
void GameRoom::MakeRoomCell(CCTableViewCell* pCell, const tagGameServer& room, int nIndex) {
    CCSprite* pStrip = CCSprite::createWithSpriteFrameName("GameRoomBackLine.png");
    pStrip->setAnchorPoint(CCPoint(0, 0));
    pStrip->setPosition(CCPoint(80, 0));
    pCell->addChild(pStrip);

    // As with the titles, a kind without an entry gives an empty text and the row goes without an
    // icon.
    const std::string& strIcon = m_mapRoomIcon[room.wKindID];
    if (!strIcon.empty()) {
        CCSprite* pIcon = CCSprite::createWithSpriteFrameName(strIcon.c_str());
        pIcon->setScale(0.9f);
        pIcon->setAnchorPoint(CCPoint(0, 0));
        pIcon->setPosition(CCPoint(35, 20));
        pStrip->addChild(pIcon);
    }

    // All texts of a row share the middle line at height 45 and start at x, so the columns line up
    // from row to row.
    auto addLabel = [pStrip](const std::string& strText, float x, const ccColor3B& color) {
        CCLabelTTF* pLabel = CCLabelTTF::create(strText.c_str(), "Arial", 35);
        pLabel->setAnchorPoint(CCPoint(0, 0.5f));
        pLabel->setPosition(CCPoint(x, 45));
        pLabel->setColor(color);
        pStrip->addChild(pLabel);
    };
    addLabel(FieldText(room.szServerName), 90, kRoomTextColor);
    char szMinimum[32];
    std::snprintf(szMinimum, sizeof(szMinimum), "%d准入", static_cast<int>(room.lMinEnterScore));
    addLabel(szMinimum, 500, kRoomTextColor);
    ccColor3B loadColor;
    const char* pszLoad = LoadText(room.nOnLineCount, &loadColor);
    addLabel(pszLoad, 780, loadColor);

    // The room in row 3 gets tag 1003, and OnMenuClick takes the 1000 off again.
    if (CCMenu* pEnter = MakeButton("GameRoomEnter", CCPoint(1030, 50), m_nRoomButtonTag + nIndex))
        pStrip->addChild(pEnter);
}

CCSize GameRoom::tableCellSizeForIndex(CCTableView* table, unsigned int idx) { return CCSize(1200, 100); }

// ---- buttons --------------------------------------------------------------------------------------

void GameRoom::OnMenuClick(CCObject* pSender) {
    CCNode* pNode = dynamic_cast<CCNode*>(pSender);
    if (pNode == nullptr) return;
    const int nTag = pNode->getTag();
    CLobbyViewManager* pManager = CLobbyViewManager::getInstance();
    // Tested before IsInRoom, so the sound switch keeps working while the player is in a room.
    if (nTag == kSoundOnTag || nTag == kSoundOffTag) {
        // The horn shown is the state; tapping it switches to the other.
        const bool bOn = nTag == kSoundOffTag;
        SetSoundButtons(bOn);
        hallsound::Switch(bOn);
    } else if (IsInRoom()) {
        // The player is in a room: this list is on its way out under the tables, and its back
        // and enter buttons belong to the hall he has left.
        return;
    } else if (nTag == m_nBackButtonTag) {
        // The table and its cells go before the game kinds are shown again. m_pTableView must
        // become null, because ShowRoomList would otherwise remove a table that no longer exists.
        // m_vecRoomList keeps its rooms, but with -1 as the selection SelectedRoom returns null.
        if (m_pCellArray != nullptr) m_pCellArray->removeAllObjects();
        if (m_pTableView != nullptr) m_pTableView->removeFromParentAndCleanup(true);
        m_pTableView = nullptr;
        m_nSelectedRoom = -1;
        pManager->ShowGameKind();
        PlayEffect("buttonMusic");
    } else if (nTag >= m_nRoomButtonTag) {
        PlayEffect("buttonMusic");
        // Has to be set before EnterRoom, which finds its room through this index.
        m_nSelectedRoom = nTag - m_nRoomButtonTag;
        EnterRoom();
    }
}

// ---- room entry -----------------------------------------------------------------------------------

const tagGameServer* GameRoom::SelectedRoom() const {
    // The range check covers both "nothing chosen" and an index beyond the present list. The
    // pointer leads into m_vecRoomList and is valid only until that list is filled again.
    if (m_nSelectedRoom < 0 || static_cast<size_t>(m_nSelectedRoom) >= m_vecRoomList.size()) return nullptr;
    return &m_vecRoomList[static_cast<size_t>(m_nSelectedRoom)];
}

int GameRoom::GetSelectedKindID() const {
    // 0 is returned when no room is chosen. It is also a kind in the maps above, so 0 alone does
    // not prove a choice.
    const tagGameServer* pRoom = SelectedRoom();
    return pRoom != nullptr ? pRoom->wKindID : 0;
}

bool GameRoom::IsInRoom() { return CLobbyViewManager::getInstance()->GetLobbyState() == LOBBY_STATE_ROOM; }

void GameRoom::EnterRoom() {
    const tagGameServer* pRoom = SelectedRoom();
    // Logged on to a room, the room connection is the one in use: a second logon on it would
    // never be answered, and the connect time-out would then close it.
    if (pRoom == nullptr || IsInRoom()) return;
    // A copy, so that address, port and kind stay valid whatever the calls below do to the list.
    const tagGameServer room = *pRoom;
    LoadLayer::Show(m_pOwner);
    // Runs before the connect is started, so the attempt is covered by the time-out from its
    // beginning. CheckEnterGold stops the timer again.
    CLobbyViewManager::getInstance()->StartConnectRoomTimer();
    LobbySocketSink::GetInstance()->EnterGameRoom(FieldText(room.szServerAddr).c_str(), room.wServerPort,
                                                  room.wKindID);
    CLobbyViewManager::getInstance()->SetKindID(room.wKindID);
}

void GameRoom::CheckEnterGold() {
    const tagGameServer* pRoom = SelectedRoom();
    if (pRoom == nullptr) return;
    // Adds the bank's gold to the score of every kind, since all of it could be brought into the
    // room. With 500 in the bank and 200 and 300 in two kinds the total is 1000: a minimum of 1000
    // leads to the withdraw question, 1001 to the recharge question.
    int64 lTotal = g_GlobalUnits.m_UserData.lBankScore;
    for (const int64 lScore : g_GlobalUnits.m_vecKindScore) lTotal += lScore;

    if (lTotal < pRoom->lMinEnterScore) {
        AlertMessageLayer::ShowQuestion(this, kTextNotEnoughGold, menu_selector(GameRoom::OnRechargeConfirm), 3, false);
    } else {
        AlertMessageLayer* pBox = AlertMessageLayer::ShowQuestion(
            this, kTextWithdrawAll, menu_selector(GameRoom::OnWithdrawConfirm), 3, false);
        char szTotal[32];
        std::snprintf(szTotal, sizeof(szTotal), "%lld", static_cast<long long>(lTotal));
        if (pBox != nullptr) AddTextLabel(pBox, szTotal, ccc3(255, 0, 0), CCPoint(700, 427));
    }
    LoadLayer::Remove(CCDirector::sharedDirector()->getRunningScene());
    // The next step is the player's answer, which may take any time; the connect time-out must not
    // strike while the question is open.
    CLobbyViewManager::getInstance()->StopConnectRoomTimer();
}

void GameRoom::OnRechargeConfirm(CCObject* pSender) {
    GameLayer::OnAlertConfirm(pSender);
    CLobbyViewManager::getInstance()->ShowShop();
}

void GameRoom::OnWithdrawConfirm(CCObject* pSender) {
    GameLayer::OnAlertConfirm(pSender);
    // With m_szInsurePass empty the confirmation ends here, before the load layer and the wait
    // timer are started, so no wait is begun without a transfer.
    if (g_GlobalUnits.m_szInsurePass[0] == '\0') return;
    LoadLayer::Show(m_pOwner);
    // Started ahead of the transfer, so the wait for it is limited from the outset.
    CLobbyViewManager::getInstance()->StartWaitTimer();
    CLobbyViewManager::getInstance()->TransferAllGameScore();
}
