/*
 * Shows the tables of the room the player has logged on to as a scrolling list of rows, and turns
 * a tap on a chair into a seat request. OnRoomLogonFinish picks the layout from the room's chair
 * count; BuildRows then copies the user list into the table records, draws them into cells kept in
 * m_pCellArray and starts a timer that redraws those cells. Table messages change only the
 * records, so their effect shows at the next redraw. A chair button carries its table and chair in
 * its tag, which DrawRow and DrawTableAt compose and DecodeChairTag takes apart. Rooms of 100
 * chairs hide the list and show a single enter button.
 */
#include "GameTable.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "ClientSocketSink.h"
#include "CommonFunction.h"
#include "GlobalUnits.h"
#include "LoadLayer.h"
#include "LobbyViewManager.h"
#include "LockPassWord.h"
#include "SoundManager.h"
#include "TableLock.h"
#include "UserManager.h"

USING_NS_CC;
USING_NS_CC_EXT;

namespace {

const int kRowLimit = 15;  // six- and eight-seat rooms build at most 15 rows
const float kRefreshInterval = 2.0f;
const float kRowHeight = 579.0f;
const ccColor3B kRedName = {255, 0, 0};
const char* const kScrollHintText = "温馨提示：上下滑动可查找到更多桌子！";

// Positions given to MakeButton through Scaled are divided by this factor: at a factor of 2,
// (1180, 725) becomes (590, 362.5).
float ContentScale() { return CCDirector::sharedDirector()->getContentScaleFactor(); }

CCPoint Scaled(const CCPoint& pos) {
    const float c = ContentScale();
    return CCPoint(pos.x / c, pos.y / c);
}

// In rooms of these kinds the room-set button is hidden, quick enter moves to its place, and a tap
// on an open table's chair sends no stored password.
bool IsFishKind(int nKindID) { return nKindID == 2010 || nKindID == 2011 || nKindID == 2012; }

// One chair of a table drawing, as offsets from the table's centre.
struct SeatLayout {
    // Stem of the button's two frame names; MakeButton appends "_normal.png" and "_click.png".
    const char* pszButton;
    CCPoint button;
    CCPoint head;
    CCPoint name;
    // Where the raised hand of a ready player is drawn.
    CCPoint hand;
};

// Two chairs: the name's x is given per cell position (see DrawTable2).
const SeatLayout kSeats2[2] = {
    {"chairup", CCPoint(0, 135), CCPoint(0, 135), CCPoint(0, 185), CCPoint(0, 50)},
    {"chairdown", CCPoint(0, -130), CCPoint(0, -130), CCPoint(0, -180), CCPoint(0, -30)},
};

// The index in each seat array is the chair id: SetTableUser files a player under wChairID, and
// DrawTableAt uses the same index for the drawing and for the button's tag. Reordering the entries
// would show players on wrong chairs and request wrong seats.
const SeatLayout kSeats4[4] = {
    {"chairup", CCPoint(0, 135), CCPoint(0, 135), CCPoint(0, 185), CCPoint(0, 50)},
    {"chairleft", CCPoint(-135, 20), CCPoint(-135, 20), CCPoint(-135, -25), CCPoint(-40, 20)},
    {"chairdown", CCPoint(0, -135), CCPoint(0, -135), CCPoint(0, -185), CCPoint(0, -30)},
    {"chairright", CCPoint(135, 20), CCPoint(135, 20), CCPoint(135, -25), CCPoint(40, 20)},
};

// Six chairs run counter-clockwise from the upper left, while the eight below run clockwise from
// there.
const SeatLayout kSeats6[6] = {
    {"chairleftup", CCPoint(-80, 120), CCPoint(-81, 121), CCPoint(-80, 160), CCPoint(-25, 45)},
    {"chairleft", CCPoint(-158, 5), CCPoint(-158, 5), CCPoint(-158, -57), CCPoint(-55, 0)},
    {"chairleftdown", CCPoint(-80, -120), CCPoint(-80, -120), CCPoint(-80, -180), CCPoint(-25, -40)},
    {"chairrightdown", CCPoint(80, -120), CCPoint(80, -120), CCPoint(80, -180), CCPoint(25, -40)},
    {"chairright", CCPoint(158, 5), CCPoint(158, 5), CCPoint(158, -57), CCPoint(53, 0)},
    {"chairrightup", CCPoint(80, 120), CCPoint(80, 120), CCPoint(80, 160), CCPoint(25, 45)},
};

// Eight chairs: each ready hand lies on the table towards its own chair.
const SeatLayout kSeats8[8] = {
    {"chairup", CCPoint(-180, 165), CCPoint(-180, 175), CCPoint(-180, 215), CCPoint(-54, 50)},
    {"chairup", CCPoint(0, 165), CCPoint(0, 175), CCPoint(0, 215), CCPoint(0, 50)},
    {"chairup", CCPoint(180, 165), CCPoint(180, 175), CCPoint(180, 215), CCPoint(54, 50)},
    {"chairright", CCPoint(310, 5), CCPoint(310, 5), CCPoint(315, 45), CCPoint(93, 2)},
    {"chairdown", CCPoint(180, -165), CCPoint(180, -175), CCPoint(180, -245), CCPoint(54, -50)},
    {"chairdown", CCPoint(0, -165), CCPoint(0, -175), CCPoint(0, -245), CCPoint(0, -50)},
    {"chairdown", CCPoint(-180, -165), CCPoint(-180, -175), CCPoint(-180, -245), CCPoint(-54, -50)},
    {"chairleft", CCPoint(-310, 5), CCPoint(-310, 5), CCPoint(-320, 45), CCPoint(-93, 2)},
};

CCPoint Add(const CCPoint& a, const CCPoint& b) { return CCPoint(a.x + b.x, a.y + b.y); }

// A chair's menu: it takes a touch only where the list shows its rows. A row is taller than the
// list, and a scrolled one reaches past the list's edges, where its chairs are clipped from view
// while their menus still lie over the screen; above the list lies the top bar, whose back
// button would otherwise ask for the seat of a chair nobody sees (the chairs' menus, made anew
// at every refresh, are asked before the top bar's).
class ChairMenu : public CCMenu {
public:
    // The item of a one-item menu moved into a new chair menu at the same place.
    static ChairMenu* CreateFrom(CCMenu* pMenu) {
        // MakeButton's result is passed in unchecked, so a null menu must give null here;
        // DrawTableAt then leaves that chair button out.
        if (pMenu == nullptr || pMenu->getChildrenCount() != 1) return nullptr;
        CCMenuItem* pItem = dynamic_cast<CCMenuItem*>(pMenu->getChildren()->objectAtIndex(0));
        if (pItem == nullptr) return nullptr;
        ChairMenu* pChairMenu = new ChairMenu();
        if (!pChairMenu->init()) {
            delete pChairMenu;
            return nullptr;
        }
        pChairMenu->autorelease();
        // The old menu may hold the only reference to the item, so removing it without this retain
        // could destroy it. Once the new menu has it as a child, the extra reference is given
        // back.
        pItem->retain();
        pMenu->removeChild(pItem, false);
        pChairMenu->addChild(pItem);
        pItem->release();
        // User data is a bare pointer that retains nothing; it holds good here because the chair
        // menu is now the item's parent.
        pItem->setUserData(pChairMenu);
        // CCMenu's init places a menu at the centre of the screen, so the old menu's position has
        // to be copied for the button to stand at its chair.
        pChairMenu->setPosition(pMenu->getPosition());
        return pChairMenu;
    }

    // Climbs to the nearest scroll view, which for a chair is the table list, and turns its
    // visible rectangle into world coordinates to compare with the touch. A refusal leaves the
    // touch to the handlers asked later. A menu outside any scroll view behaves like a plain
    // CCMenu.
    bool ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) override {
        for (CCNode* pNode = getParent(); pNode != nullptr; pNode = pNode->getParent()) {
            CCScrollView* pList = dynamic_cast<CCScrollView*>(pNode);
            if (pList == nullptr) continue;
            const CCSize size = pList->getViewSize();
            const CCRect shown =
                CCRectApplyAffineTransform(CCRect(0, 0, size.width, size.height), pList->nodeToWorldTransform());
            if (!shown.containsPoint(pTouch->getLocation())) return false;
            break;
        }
        return CCMenu::ccTouchBegan(pTouch, pEvent);
    }
};

}  // namespace

GameTable::GameTable(CCNode* pOwner)
    : GameLayer(pOwner),
      m_pCellArray(nullptr),
      m_nRowCount(0),
      m_pScrollHint(nullptr),
      m_pTableView(nullptr),
      m_nChairTagBase(0),
      m_nKindID(0),
      m_TextColor(ccc3(173, 236, 255)),
      m_pBRBackground(nullptr),
      m_pBREnterMenu(nullptr),
      m_pRoomSetMenu(nullptr),
      m_nTitleTag(0) {}

GameTable::~GameTable() {
    CC_SAFE_RELEASE(m_pCellArray);
    // The manager's pointer is cleared only while it still names this screen, so the late
    // destruction of an old screen does not wipe out a newer one that has registered itself.
    if (CLobbyViewManager::getInstance()->GetGameTable() == this)
        CLobbyViewManager::getInstance()->SetGameTable(nullptr);
}

GameTable* GameTable::create(CCNode* pOwner) {
    if (pOwner == nullptr) return nullptr;
    return FinishCreate(new GameTable(pOwner));
}

// "back" as strName loads back_normal.png and back_click.png. The result can be null, and the
// callers test it before use.
CCMenu* GameTable::MakeButton(const std::string& strName, const CCPoint& pos, int nTag) {
    return CreateMenuButton((strName + "_normal.png").c_str(), (strName + "_click.png").c_str(), pos, this,
                            menu_selector(GameTable::OnMenuClick), nTag);
}

bool GameTable::init() {
    if (!CCLayer::init()) return false;
    // The screen starts just past the right edge of the 1280-wide layout.
    setPosition(CCPoint(1280, 0));

    CCSprite* pBackground = CCSprite::createWithSpriteFrameName("playgame_bg.png");
    pBackground->setAnchorPoint(CCPoint(0, 1));
    pBackground->setPosition(CCPoint(0, 768));
    addChild(pBackground);

    m_nTitleTag = 50;
    m_pCellArray = CCArray::createWithCapacity(kRecordCount);
    // createWithCapacity returns an autoreleased array; this reference keeps it beyond the current
    // frame and is released in the destructor.
    m_pCellArray->retain();

    m_pTableView = CCTableView::create(this, CCSize(CCDirector::sharedDirector()->getWinSize().width, 537));
    m_pTableView->setDirection(kCCScrollViewDirectionVertical);
    m_pTableView->setVerticalFillOrder(kCCTableViewFillTopDown);
    m_pTableView->setPosition(CCPoint(0, 4));
    m_pTableView->setDelegate(this);
    // The list is a child of the background, so the top buttons, added to the layer later, are
    // drawn over it.
    pBackground->addChild(m_pTableView, 100);
    m_pTableView->reloadData();
    setTouchEnabled(true);

    tagTableItem empty;
    std::memset(&empty, 0, sizeof(empty));
    // The size of this vector is the bound against which table numbers from messages, users and
    // button tags are checked. A zeroed record is an unlocked table that is not playing and whose
    // chairs are empty, since an empty nickname marks a free chair.
    m_vecTableItem.assign(kRecordCount, empty);

    struct TopButton {
        const char* pszName;
        CCPoint pos;
        int nTag;
    };
    const TopButton buttons[] = {{"back", CCPoint(1180, 725), kBackTag},
                                 {"roomseting", CCPoint(1000, 725), kRoomSetTag},
                                 {"quickEnter", CCPoint(790, 725), kQuickEnterTag}};
    for (const TopButton& b : buttons) {
        CCMenu* pMenu = MakeButton(b.pszName, Scaled(b.pos), b.nTag);
        if (pMenu == nullptr) continue;
        // The menu gets the same tag as its item: OnMenuClick reads the item's tag, while
        // OnRoomLogonFinish finds the quick-enter menu among the children by this one.
        addChild(pMenu, 0, b.nTag);
        if (b.nTag == kRoomSetTag) m_pRoomSetMenu = pMenu;
    }
    return true;
}

void GameTable::onExit() {
    GameLayer::onExit();
    // With no records left, the size checks turn away any table message, user or chair tap that
    // still arrives after the screen has gone.
    m_vecTableItem.clear();
}

// The caller reads the first character of the result without a null test, so a new case must
// return a string and not null.
const char* GameTable::GetKindImage(int nKindID) {
    switch (nKindID) {
        case 0: return "game_snn.png";
        // The compare-all game has a title of its own: the four-player title names another game.
        case 163: return "game_tbnn.png";
        case 159: return "game_ernn.png";
        case 160: return "game_hlwz.png";
        case 165: return "game_brnn.png";
        case 166: return "game_lrnn.png";
        case 2003: return "game_jsys.png";
        case 2010: return "game_lkpy.png";
        case 2011: return "game_wknh.png";
        case 2012: return "game_yqs.png";
        case 9: return "game_sg.png";
        default: return "";
    }
}

// ---- room logon and table messages ----------------------------------------------------------------

void GameTable::OnRoomLogonFinish() {
    if (g_GlobalUnits.m_fSoundVolume != 0) {
        CSoundManager::getInstance()->StopAllEffects();
        CSoundManager::getInstance()->PlayEffect("sound/room", true);
    }

    // The title of the room visited before goes first; otherwise each logon would stack another
    // one on the same spot.
    removeChildByTag(m_nTitleTag, true);
    const char* pszTitle = GetKindImage(m_nKindID);
    if (*pszTitle != '\0') {
        CCSprite* pTitle = CCSprite::createWithSpriteFrameName(pszTitle);
        pTitle->setAnchorPoint(CCPoint(0, 0.5f));
        pTitle->setPosition(CCPoint(15, 725));
        addChild(pTitle, 0, m_nTitleTag);
    }

    const float c = ContentScale();
    const bool bFish = IsFishKind(m_nKindID);
    // A scale of zero makes the button vanish for these kinds, and quick enter moves from x = 790
    // to 980, close to the freed place at 1000. Both are set back when a room of another kind
    // follows.
    if (m_pRoomSetMenu != nullptr) m_pRoomSetMenu->setScale(bFish ? 0.0f : 1.0f);
    if (CCNode* pQuick = getChildByTag(kQuickEnterTag))
        pQuick->setPosition(bFish ? CCPoint(980 / c, 725 / c) : CCPoint(790 / c, 725 / c));

    // Despite its name, this call with true stops the redraw. A timer left from a room with
    // another chair count would otherwise draw that room's layout into the new rows; BuildRows
    // starts the right one.
    SetTableRefresh(true);

    const WORD wChairs = g_GlobalUnits.m_wChairCount;
    if (wChairs == 2 || wChairs == 4 || wChairs == 6 || wChairs == 8) {
        if (m_pRoomSetMenu != nullptr) {
            m_pRoomSetMenu->setEnabled(true);
            m_pRoomSetMenu->setColor(ccc3(255, 255, 255));
        }
        // Takes away what EnterBRGame put up in an earlier room. Neither pointer is retained, so
        // each must become null with the removal, or a later call would touch a destroyed node.
        if (m_pBRBackground != nullptr) m_pBRBackground->removeFromParentAndCleanup(true);
        m_pBRBackground = nullptr;
        if (m_pBREnterMenu != nullptr) m_pBREnterMenu->removeFromParentAndCleanup(true);
        m_pBREnterMenu = nullptr;
        switch (wChairs) {
            case 2: InitTables2(); break;
            case 4: InitTables4(); break;
            case 6: InitTables6(); break;
            default: InitTables8(); break;
        }
    } else if (wChairs == 100) {
        EnterBRGame();
    }
}

// The message is a two-byte table count, low byte first, then two bytes per table: locked flag and
// play status. The bytes 2, 0, 1, 0, 0, 1 describe two tables: table 0 is locked and idle, table 1
// is open and playing. That needs 2 + 2 * 2 = 6 bytes, and a shorter message is dropped.
void GameTable::OnTableInfo(const void* pData, WORD wDataSize) {
    if (pData == nullptr || wDataSize < 2) return;
    const BYTE* p = static_cast<const BYTE*>(pData);
    const size_t nCount = static_cast<size_t>(p[0] | (p[1] << 8));
    // A list longer than the records, or than the message, is ignored whole.
    if (nCount > m_vecTableItem.size() || 2 + 2 * nCount > wDataSize) return;
    for (size_t i = 0; i < nCount; ++i) {
        m_vecTableItem[i].bLocked = p[2 + 2 * i] != 0;
        m_vecTableItem[i].nPlayStatus = p[3 + 2 * i];
    }
}

// One table's change: its index in two bytes, low byte first, then locked flag and play status.
// The bytes 5, 0, 0, 1 mark table 5 as open and playing.
void GameTable::OnTableStatus(const void* pData, WORD wDataSize) {
    if (pData == nullptr || wDataSize < 4) return;
    const BYTE* p = static_cast<const BYTE*>(pData);
    const size_t nTable = static_cast<size_t>(p[0] | (p[1] << 8));
    if (nTable >= m_vecTableItem.size()) return;
    m_vecTableItem[nTable].bLocked = p[2] != 0;
    m_vecTableItem[nTable].nPlayStatus = p[3];
}

// All four timers are removed before one is started, so at most one redraw runs whichever chair
// count the last room had. A count without a row layout leaves none running.
void GameTable::SetTableRefresh(bool bStop) {
    unschedule(schedule_selector(GameTable::OnRefreshTables2));
    unschedule(schedule_selector(GameTable::OnRefreshTables4));
    unschedule(schedule_selector(GameTable::OnRefreshTables6));
    unschedule(schedule_selector(GameTable::OnRefreshTables8));
    if (bStop) return;
    switch (g_GlobalUnits.m_wChairCount) {
        case 2: schedule(schedule_selector(GameTable::OnRefreshTables2), kRefreshInterval); break;
        case 4: schedule(schedule_selector(GameTable::OnRefreshTables4), kRefreshInterval); break;
        case 6: schedule(schedule_selector(GameTable::OnRefreshTables6), kRefreshInterval); break;
        case 8: schedule(schedule_selector(GameTable::OnRefreshTables8), kRefreshInterval); break;
        default: break;
    }
}

// ---- records ----------------------------------------------------------------------------------------

void GameTable::SetTableUser(const tagRoomUserData* pUser) {
    // A record is drawn with at most eight chairs, so chair ids run from 0 to 7; a user with a
    // table or chair beyond the limits is skipped.
    if (pUser == nullptr || pUser->wTableID >= m_vecTableItem.size() || pUser->wChairID > 7) return;
    tagChairItem& chair = m_vecTableItem[pUser->wTableID].Chairs[pUser->wChairID];
    // The precision stops reading at the end of the source field even when the nickname fills it
    // without a terminator; snprintf cuts the copy to the target's size and terminates it.
    std::snprintf(chair.szNickName, sizeof(chair.szNickName), "%.*s", static_cast<int>(sizeof(pUser->szNickName)),
                  pUser->szNickName);
    chair.nLevel = g_GlobalUnits.GetUserLevel(pUser->lScore);
    chair.nGender = pUser->wGender;
    chair.cbUserClass = pUser->cbUserClass;
    // Status 3 is the one that counts as ready and brings up the raised hand.
    chair.bReady = pUser->cbUserStatus == 3;
}

void GameTable::FillTableItems() {
    // Only the chairs are wiped, because lock and play status come from the table messages and
    // could not be restored from the user list. Refilling from nothing is what makes players who
    // have left disappear.
    for (tagTableItem& item : m_vecTableItem) std::memset(item.Chairs, 0, sizeof(item.Chairs));
    CUserManager& users = ClientSocketSink::GetInstance()->GetUserManager();
    for (size_t i = 0; i < users.GetUserCount(); ++i) {
        const tagRoomUserData* pUser = users.EnumUserItem(static_cast<WORD>(i));
        // 0xFFFF as table or chair means that the user is not seated.
        if (pUser != nullptr && pUser->wTableID != 0xFFFF && pUser->wChairID != 0xFFFF) SetTableUser(pUser);
    }
}

// ---- building and refreshing the rows ---------------------------------------------------------------

void GameTable::InitTables2() { BuildRows(2, 3, 0); }
// The arguments are chairs per table, tables per row and the row limit, where 0 means no limit.
void GameTable::InitTables4() { BuildRows(4, 3, 0); }
// With two tables per row the limit of 15 rows shows at most 30 tables; the eight-chair list
// below, with one per row, shows at most 15.
void GameTable::InitTables6() { BuildRows(6, 2, kRowLimit); }
void GameTable::InitTables8() { BuildRows(8, 1, kRowLimit); }

// The handler passes its own selector so that RefreshRows can check and retime the very timer that
// called it.
void GameTable::OnRefreshTables2(float dt) { RefreshRows(2, 3, schedule_selector(GameTable::OnRefreshTables2)); }
void GameTable::OnRefreshTables4(float dt) { RefreshRows(4, 3, schedule_selector(GameTable::OnRefreshTables4)); }
void GameTable::OnRefreshTables6(float dt) { RefreshRows(6, 2, schedule_selector(GameTable::OnRefreshTables6)); }
void GameTable::OnRefreshTables8(float dt) { RefreshRows(8, 1, schedule_selector(GameTable::OnRefreshTables8)); }

// Tables that have a record: the room's count, at most the records kept.
static int ShownTableCount(size_t nRecords) {
    const size_t n = g_GlobalUnits.m_wTableCount;
    return static_cast<int>(n < nRecords ? n : nRecords);
}

void GameTable::BuildRows(int nChairs, int nPerRow, int nRowLimit) {
    // EnterBRGame hides the list, so it must be shown again when a room with rows follows.
    if (m_pTableView != nullptr && !m_pTableView->isVisible()) m_pTableView->setVisible(true);
    FillTableItems();
    const int n = ShownTableCount(m_vecTableItem.size());
    // Rounds up so that a partly filled last row counts: 7 tables at 3 per row give (7 + 2) / 3 =
    // 3 rows. DrawRow compares against this number, so it must be set before the first row is
    // drawn.
    m_nRowCount = (n + nPerRow - 1) / nPerRow;
    if (nRowLimit > 0 && m_nRowCount > nRowLimit) m_nRowCount = nRowLimit;

    if (m_pCellArray != nullptr) {
        m_pCellArray->removeAllObjects();
        for (int r = 0; r < m_nRowCount; ++r) {
            CCTableViewCell* pCell = CCTableViewCell::create();
            // The array owns the rows. They are drawn in full here and handed to the table view as
            // they are, so the array has to be complete before reloadData asks for them.
            m_pCellArray->addObject(pCell);
            DrawRow(pCell, r, nChairs, nPerRow);
        }
    }
    if (m_pTableView != nullptr) m_pTableView->reloadData();
    ShowScrollHint();
    SetTableRefresh(false);
}

bool GameTable::IsChairPressed() {
    if (m_pCellArray == nullptr) return false;
    for (unsigned int i = 0; i < m_pCellArray->count(); ++i) {
        // Looks only at a row's direct children, because DrawTableAt adds the chair menus straight
        // to the cell. Menus nested deeper would escape this test, and a redraw could take away
        // the button being pressed.
        CCArray* pChildren = static_cast<CCNode*>(m_pCellArray->objectAtIndex(i))->getChildren();
        for (unsigned int k = 0; pChildren != nullptr && k < pChildren->count(); ++k) {
            CCMenu* pMenu = dynamic_cast<CCMenu*>(pChildren->objectAtIndex(k));
            if (pMenu != nullptr && pMenu->isTrackingTouch()) return true;
        }
    }
    return false;
}

void GameTable::RefreshRows(int nChairs, int nPerRow, SEL_SCHEDULE pfnRefresh) {
    // Redrawing takes every chair button away, and reloading the list takes the rows off it:
    // a chair the player is pressing would lose his tap. The refresh waits for the finger.
    const bool bScheduled = isScheduled(pfnRefresh);
    if (bScheduled && IsChairPressed()) {
        // An interval of 0 runs the handler every frame, so the redraw comes right after the
        // finger lifts instead of up to two seconds later. Scheduling a selector that is already
        // scheduled only changes its interval.
        schedule(pfnRefresh, 0);
        return;
    }
    // Returns to the two-second pace after a wait. A timer that was not running is not started
    // here.
    if (bScheduled) schedule(pfnRefresh, kRefreshInterval);
    FillTableItems();
    const int n = ShownTableCount(m_vecTableItem.size());
    m_nRowCount = (n + nPerRow - 1) / nPerRow;
    if (m_pCellArray == nullptr) return;
    // The cells made by BuildRows stay in place and only their contents are replaced, so the
    // number of rows changes only with the next build.
    for (unsigned int i = 0; i < m_pCellArray->count(); ++i) {
        CCTableViewCell* pCell = static_cast<CCTableViewCell*>(m_pCellArray->objectAtIndex(i));
        pCell->removeAllChildrenWithCleanup(true);
        DrawRow(pCell, static_cast<int>(i), nChairs, nPerRow);
    }
    if (m_pTableView != nullptr) {
        // The player's scroll position survives the rebuild.
        const CCPoint offset = m_pTableView->getContentOffset();
        m_pTableView->reloadData();
        m_pTableView->setContentOffset(offset, false);
    }
}

void GameTable::DrawRow(CCTableViewCell* pCell, int r, int nChairs, int nPerRow) {
    // The number of the row's first chair, counted through the whole room. With four chairs and
    // three tables per row, row 2 starts at 2 * 3 * 4 = 24; chair 3 of its middle table adds 1 * 4
    // + 3 and gets 31. DecodeChairTag reverses this: 31 / 4 is table 7 and 31 % 4 is chair 3.
    // DrawTableAt reads the field, so it must be set before any table is drawn.
    m_nChairTagBase = r * nPerRow * nChairs;
    const int n = ShownTableCount(m_vecTableItem.size());
    // The last row stops after the tables that exist.
    int nTables = nPerRow;
    // With 8 tables at 3 per row, the last row draws 8 % 3 = 2. A remainder of zero means that the
    // last row is full.
    if (r + 1 == m_nRowCount && nPerRow > 1 && n % nPerRow != 0) nTables = n % nPerRow;
    for (int p = 0; p < nTables; ++p) {
        const int t = r * nPerRow + p;
        switch (nChairs) {
            case 2: DrawTable2(pCell, t, p); break;
            case 4: DrawTable4(pCell, t, p); break;
            case 6: DrawTable6(pCell, t, p); break;
            default: DrawTable8(pCell, t); break;
        }
    }
}

void GameTable::EnterBRGame() {
    if (m_pTableView != nullptr && m_pTableView->isVisible()) m_pTableView->setVisible(false);
    const char* pszBackground = nullptr;
    if (m_nKindID == 165) pszBackground = "DaTing/BRNN_Back.jpg";
    if (m_nKindID == 2003) pszBackground = "DaTing/jsys_Back.jpg";
    // Only kinds 165 and 2003 have a backdrop; for any other kind the list is hidden and nothing
    // more is built.
    if (pszBackground == nullptr) return;

    if (m_pRoomSetMenu != nullptr) {
        // The button is greyed out as well as disabled; OnRoomLogonFinish undoes both when a room
        // with rows is entered.
        m_pRoomSetMenu->setEnabled(false);
        m_pRoomSetMenu->setColor(ccc3(100, 100, 100));
    }
    if (m_pBRBackground != nullptr) m_pBRBackground->removeFromParentAndCleanup(true);
    m_pBRBackground = CCSprite::create(pszBackground);
    m_pBRBackground->setPosition(CCPoint(640, 410));
    addChild(m_pBRBackground);
    if (m_pBREnterMenu != nullptr) m_pBREnterMenu->removeFromParentAndCleanup(true);
    m_pBREnterMenu = MakeButton("BRGame_Enter", CCPoint(1000, 200), kBREnterTag);
    if (m_pBREnterMenu != nullptr) {
        // Lower numbers are asked first, and ordinary menus stand at -128, so this button gets a
        // touch before they do.
        m_pBREnterMenu->setTouchPriority(-266);
        addChild(m_pBREnterMenu);
    }
}

void GameTable::ShowScrollHint() {
    // The label is made once and reused, so entering further rooms does not pile up hints.
    if (m_pScrollHint == nullptr) {
        m_pScrollHint = CCLabelTTF::create(kScrollHintText, "Arial", 30);
        addChild(m_pScrollHint);
    } else {
        m_pScrollHint->setString(kScrollHintText);
    }
    m_pScrollHint->setColor(ccc3(0, 255, 255));
    const float w = m_pScrollHint->getContentSize().width;
    // The label is anchored at its centre. At a width of 540 it starts at x = 1568, with its left
    // edge at 1298 and so off the 1280-wide screen, glides to 514 + 270 - 140 = 644 and finally
    // leaves to the left.
    m_pScrollHint->setPosition(CCPoint(1028 + w, 40));
    // A hint still moving from the last build is stopped first, or two sequences would pull the
    // label at once. The second move has the same target as the first and so serves as a pause of
    // two seconds.
    m_pScrollHint->stopAllActions();
    m_pScrollHint->runAction(CCSequence::create(CCMoveTo::create(2.0f, CCPoint(514 + w / 2 - 140, 40)),
                                                CCMoveTo::create(2.0f, CCPoint(514 + w / 2 - 140, 40)),
                                                CCMoveTo::create(2.0f, CCPoint(-2000, 40)), nullptr));
}

// ---- table view ---------------------------------------------------------------------------------------

CCSize GameTable::tableCellSizeForIndex(CCTableView* table, unsigned int idx) { return CCSize(1280, kRowHeight); }

CCTableViewCell* GameTable::tableCellAtIndex(CCTableView* table, unsigned int idx) {
    // Each row has a cell of its own, so none is recycled through the table view. The row count
    // given to the view comes from the same array, which keeps the two in step.
    if (m_pCellArray == nullptr || idx >= m_pCellArray->count()) return nullptr;
    return static_cast<CCTableViewCell*>(m_pCellArray->objectAtIndex(idx));
}

unsigned int GameTable::numberOfCellsInTableView(CCTableView* table) {
    return m_pCellArray != nullptr ? m_pCellArray->count() : 0;
}

// ---- buttons ------------------------------------------------------------------------------------------

void GameTable::DecodeChairTag(int nTag, int nChairCount, WORD* pTableID, WORD* pChairID) {
    // 0xFFFF in both results means no chair; it stays when the room has no row layout or the tag
    // lies below the chair tags. Either output pointer may be null.
    WORD wTable = 0xFFFF, wChair = 0xFFFF;
    if ((nChairCount == 2 || nChairCount == 4 || nChairCount == 6 || nChairCount == 8) && nTag >= kChairTagBase) {
        wTable = static_cast<WORD>((nTag - kChairTagBase) / nChairCount);
        wChair = static_cast<WORD>((nTag - kChairTagBase) % nChairCount);
    }
    if (pTableID != nullptr) *pTableID = wTable;
    if (pChairID != nullptr) *pChairID = wChair;
}

void GameTable::OnMenuClick(CCObject* pSender) {
    CCNode* pNode = dynamic_cast<CCNode*>(pSender);
    if (pNode == nullptr) return;
    ClientSocketSink* pSink = ClientSocketSink::GetInstance();
    CLobbyViewManager* pManager = CLobbyViewManager::getInstance();
    const int nTag = pNode->getTag();
    // Once the room has been left, the list slides out under the room list: a seat asked for
    // now would go to no room, and the player would wait for the time-out of a seat that never
    // comes.
    if (pManager->GetLobbyState() != LOBBY_STATE_ROOM) return;
    switch (nTag) {
        case kBackTag:
            PlayEffect("buttonMusic");
            pSink->CloseRoom();
            pManager->BackToGameRoom();
            pSink->ResetUserItems();
            return;
        case kRoomSetTag:
            PlayEffect("buttonMusic");
            TableLock::create(m_pOwner);
            return;
        case kQuickEnterTag:
        case kBREnterTag:
            PlayEffect("buttonMusic");
            LoadLayer::Show(m_pOwner);
            pManager->StartEnterGameTimer();
            // 0xFFFF for table and chair names no particular seat. Quick enter and the enter
            // button of a 100-chair room both send this request.
            pSink->SendSitDown(0xFFFF, 0xFFFF);
            return;
        default:
            break;
    }

    WORD wTable, wChair;
    DecodeChairTag(nTag, g_GlobalUnits.m_wChairCount, &wTable, &wChair);
    // Tags that belong to no chair decode to 0xFFFF and are stopped here, before the number is
    // used as an index.
    if (wTable >= m_vecTableItem.size()) return;
    if (m_vecTableItem[wTable].bLocked) {
        // The password dialog sends the request.
        if (LockPassWord* pDialog = LockPassWord::create(m_pOwner)) pDialog->SetTableChair(wTable, wChair);
        return;
    }
    PlayEffect("buttonMusic");
    LoadLayer::Show(m_pOwner);
    pManager->StartEnterGameTimer();
    // A stored table password goes along with the request for an open table. Locked tables never
    // get this far, since their dialog takes over above.
    if (g_GlobalUnits.m_szTablePass[0] != '\0' && !IsFishKind(pManager->GetKindID()))
        pSink->SendSitDownWithPassword(g_GlobalUnits.m_szTablePass, wTable, wChair);
    else
        pSink->SendSitDown(wTable, wChair);
}

// ---- drawing a table ----------------------------------------------------------------------------------

// The look of a table of one chair count.
struct GameTable::TableStyle {
    const char* pszImage;
    // Also the factor that separates the tags of neighbouring tables in a row, so it must equal
    // the count that OnMenuClick passes to DecodeChairTag.
    int nChairs;
    const SeatLayout* pSeats;
    float fHeadScale;
    float fNameSize;
    float fNameWidth;  // a longer nickname beside the table is shrunk or cut to this width (above
                       // or below it, to 1.6 times this width), clear of the table
    CCPoint nameAnchor;
    CCPoint markPos;  // in the table image's own coordinates
    bool bHeadFrame;
};

namespace {

// The names beside a table stand 135 (four chairs) or 158 (six chairs) from its centre, the
// tables' rims 85 and 120: the widths keep them off the rims.
const GameTable::TableStyle kStyle2 = {"ox2_table.png", 2, kSeats2, 0.45f, 28, 160, CCPoint(0.5f, 0.5f),
                                       CCPoint(70, 80), false};
// Shares the table image of the two-chair style and differs in seats, name size and name width.
const GameTable::TableStyle kStyle4 = {"ox2_table.png", 4, kSeats4, 0.45f, 18, 92, CCPoint(0.5f, 0.5f),
                                       CCPoint(70, 80), false};
const GameTable::TableStyle kStyle6 = {"ox6_table.png", 6, kSeats6, 0.49f, 18, 96, CCPoint(0.5f, 0), CCPoint(85, 90),
                                       false};
// The only style that puts a frame behind the heads.
const GameTable::TableStyle kStyle8 = {"ox8_table.png", 8, kSeats8, 0.49f, 24, 170, CCPoint(0.5f, 0),
                                       CCPoint(85, 90), true};

}  // namespace

void GameTable::DrawTable2(CCTableViewCell* pCell, int t, int nPos) {
    static const CCPoint kCentres[3] = {CCPoint(240, 350), CCPoint(640, 350), CCPoint(1050, 350)};
    static const float kNameDx[3] = {5, 10, 0};
    static const CCPoint kNumbers[3] = {CCPoint(225, 120), CCPoint(625, 120), CCPoint(1035, 120)};
    // nPos indexes the three arrays, so a position outside them must return before the lookup.
    if (nPos < kLeft || nPos > kRight) return;
    DrawTableAt(pCell, t, nPos, kStyle2, kCentres[nPos], kNumbers[nPos], kNameDx[nPos]);
}

void GameTable::DrawTable4(CCTableViewCell* pCell, int t, int nPos) {
    static const CCPoint kCentres[3] = {CCPoint(210, 350), CCPoint(640, 350), CCPoint(1060, 350)};
    static const CCPoint kNumbers[3] = {CCPoint(225, 120), CCPoint(625, 120), CCPoint(1035, 120)};
    if (nPos < kLeft || nPos > kRight) return;
    DrawTableAt(pCell, t, nPos, kStyle4, kCentres[nPos], kNumbers[nPos], 0);
}

void GameTable::DrawTable6(CCTableViewCell* pCell, int t, int nPos) {
    static const CCPoint kCentres[2] = {CCPoint(350, 350), CCPoint(950, 350)};
    // The second of the two tables in a row has position kMiddle, although it stands on the right:
    // DrawRow counts positions from the left without gaps.
    if (nPos < kLeft || nPos > kMiddle) return;
    DrawTableAt(pCell, t, nPos, kStyle6, kCentres[nPos], Add(kCentres[nPos], CCPoint(0, -240)), 0);
}

void GameTable::DrawTable8(CCTableViewCell* pCell, int t) {
    // A row holds a single table here, so the position is always kLeft and adds nothing to the
    // chair tags.
    const CCPoint centre(600, 335);
    DrawTableAt(pCell, t, kLeft, kStyle8, centre, Add(centre, CCPoint(-5, -265)), 0);
}

void GameTable::DrawTableAt(CCTableViewCell* pCell, int t, int nPos, const TableStyle& style, const CCPoint& centre,
                            const CCPoint& numberPos, float fNameDx) {
    // A table without a record is not drawn.
    if (t < 0 || static_cast<size_t>(t) >= m_vecTableItem.size()) return;
    const tagTableItem& item = m_vecTableItem[static_cast<size_t>(t)];
    const int n = style.nChairs;

    CCSprite* pTable = CCSprite::createWithSpriteFrameName(style.pszImage);
    pTable->setPosition(centre);
    pCell->addChild(pTable);

    for (int k = 0; k < n; ++k) {
        const SeatLayout& seat = style.pSeats[k];
        // Chairs are added before heads and names, which therefore cover them. Sprites and labels
        // take no touches, so a tap on a player's head still reaches the chair button beneath.
        CCMenu* pChair = ChairMenu::CreateFrom(MakeButton(seat.pszButton, Scaled(Add(centre, seat.button)),
                                                          kChairTagBase + m_nChairTagBase + nPos * n + k));
        if (pChair != nullptr) pCell->addChild(pChair);
    }

    // A playing table shows the playing mark even when it is locked; the lock still counts in
    // OnMenuClick.
    const char* pszMark = item.nPlayStatus == 1 ? "gameing.png" : (item.bLocked ? "lock.png" : nullptr);
    if (pszMark != nullptr) {
        CCSprite* pMark = CCSprite::createWithSpriteFrameName(pszMark);
        pMark->setPosition(style.markPos);
        pTable->addChild(pMark);
    }

    for (int k = 0; k < n; ++k) {
        const tagChairItem& chair = item.Chairs[k];
        if (chair.szNickName[0] == '\0') continue;
        const SeatLayout& seat = style.pSeats[k];
        const CCPoint headPos = Add(centre, seat.head);
        if (style.bHeadFrame) MakeHeadFrame(pCell, CCPoint(headPos.x - 2, headPos.y));

        char szFrame[32];
        // Gender 1 uses the pictures 12 further on: level 3 gives Dating_head15.png for it and
        // Dating_head3.png otherwise.
        std::snprintf(szFrame, sizeof(szFrame), "Dating_head%d.png",
                      chair.nGender == 1 ? chair.nLevel + 12 : chair.nLevel);
        CCSprite* pHead = CCSprite::createWithSpriteFrameName(szFrame);
        pHead->setScale(style.fHeadScale);
        pHead->setPosition(headPos);
        pCell->addChild(pHead);

        CCLabelTTF* pName = CCLabelTTF::create(chair.szNickName, "Arial", style.fNameSize);
        pName->setAnchorPoint(style.nameAnchor);
        pName->setPosition(CCPoint(centre.x + seat.name.x + fNameDx, centre.y + seat.name.y));
        pName->setColor(chair.cbUserClass == 6 ? kRedName : m_TextColor);
        // A name offset further sideways than up or down lies beside the table. In the six-chair
        // style (-158, -57) is beside and gets 96, while (-80, 160) is above and gets 96 * 1.6 =
        // 153.6.
        const bool bBeside = std::fabs(seat.name.x) >= std::fabs(seat.name.y);
        FitLabelWidth(pName, bBeside ? style.fNameWidth : style.fNameWidth * 1.6f);
        pCell->addChild(pName);

        // Two chairs: a hand only while the other player is not ready yet; more chairs: a hand
        // for every ready player while the table does not play.
        const bool bHand = n == 2 ? chair.bReady && !item.Chairs[1 - k].bReady : chair.bReady && item.nPlayStatus == 0;
        if (bHand) {
            CCSprite* pHand = CCSprite::createWithSpriteFrameName("handup.png");
            pHand->setPosition(Add(centre, seat.hand));
            pCell->addChild(pHand);
        }
    }

    char szNumber[16];
    // Players see table numbers from 1, while records, tags and seat requests count from 0.
    std::snprintf(szNumber, sizeof(szNumber), "%d", t + 1);
    CCLabelTTF* pNumber = CCLabelTTF::create(szNumber, "Arial", 30);
    pNumber->setAnchorPoint(CCPoint(0, 0.5f));
    pNumber->setPosition(numberPos);
    pNumber->setColor(m_TextColor);
    pCell->addChild(pNumber);
}

void GameTable::MakeHeadFrame(CCTableViewCell* pCell, const CCPoint& pos) {
    CCSprite* pFrame = CCSprite::createWithSpriteFrameName("Dating_head_bg.png");
    pFrame->setScale(1.111f);
    // Undoes the shift of 2 made by the caller, so the frame is centred on the head: a head at x =
    // 420 is passed as 418 and framed at 420. The frame is added before the head and so lies
    // behind it.
    pFrame->setPosition(CCPoint(pos.x + 2, pos.y));
    pCell->addChild(pFrame);
}
