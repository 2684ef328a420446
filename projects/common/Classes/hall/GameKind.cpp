/*
 * Turns the server list's kinds into a row of tappable icons and leads a tap on to the room list.
 * ReloadKindList builds finished cells into m_pCellArray, and every icon sprite carries a tag from
 * kKindIcons. A tap goes the other way: tableCellTouched reads that tag, KindOfIconTag finds the
 * kind id and the view manager shows its rooms. init has to run first, because it creates the
 * array and the table that ReloadKindList fills.
 */
#include "GameKind.h"

#include <string>
#include <vector>

#include "AlertMessageLayer.h"
#include "ClientSocketSink.h"
#include "CommonFunction.h"
#include "GameRoom.h"
#include "GlobalUnits.h"
#include "LobbyLayer.h"
#include "LobbyViewManager.h"

USING_NS_CC;
USING_NS_CC_EXT;

namespace {

const int kBackgroundTag = 1;
// Same number as the background's tag. The two do not clash in OnMenuClick, since the background
// is a plain sprite and sends no clicks.
const int kBackTag = 1;
// The back button (140 wide) stands at the right end of the announcement bar: the text runs
// left of it.
const float kBackButtonX = 1208;
// Half the button's width and a gap of 8 are taken off its centre: 1208 - 70 - 8 = 1130. init
// subtracts the bar's left edge from this, which leaves a text width of 1130 - 240 = 890.
const float kMarqueeRight = kBackButtonX - 70 - 8;
const int kSoundOnTag = 19;
const int kSoundOffTag = 20;

struct KindIcon {
    int nKindID;
    const char* pszFrame;
    int nIconTag;
    bool bFish;
};

// The icons this client shows; kinds of the server list that are missing here get none.
const KindIcon kKindIcons[] = {
    {2010, "lkpy_normal.png", 107, true},      {2011, "wknh_normal.png", 108, true},
    {2003, "jsys_normal.png", 109, true},      {2012, "yqs_normal.png", 110, true},
    {160, "showhand_normal.png", 103, false},  {159, "ox2_normal.png", 100, false},
    {0, "ox4_normal.png", 102, false},         {163, "ox4Tb_normal.png", 105, false},
    {166, "ox6_normal.png", 166, false},       {9, "SG_normal.png", 104, false},
    {165, "BRNN_normal.png", 106, false},
};

// The result points into the constant table, so it stays valid and nobody frees it. Null means
// that this client has no icon for the kind.
const KindIcon* FindIcon(int nKindID) {
    for (const KindIcon& icon : kKindIcons)
        if (icon.nKindID == nKindID) return &icon;
    return nullptr;
}

float ContentScale() { return CCDirector::sharedDirector()->getContentScaleFactor(); }

}  // namespace

// ---- the screen --------------------------------------------------------------------------------

GameKind::GameKind(CCNode* pOwner) : HallScreen(pOwner) {}

GameKind::~GameKind() {
    // By now another screen may be registered with the manager, so the pointer is cleared only
    // while it still names this one.
    if (CLobbyViewManager::getInstance()->GetGameKind() == this) CLobbyViewManager::getInstance()->SetGameKind(nullptr);
}

GameKind* GameKind::create(CCNode* pOwner) {
    if (pOwner == nullptr) return nullptr;
    return FinishCreate(new GameKind(pOwner));
}

// pszName is the stem of two frame names: "horn" gives horn_normal.png and horn_click.png. The
// position is a design point and is divided by the content scale, so at scale 2 the point (1208,
// 692) becomes (604, 346). The menu is added to the layer here, and callers must expect null.
CCMenu* GameKind::MakeButton(const char* pszName, const CCPoint& pos, int nTag) {
    const std::string strNormal = std::string(pszName) + "_normal.png";
    const std::string strClick = std::string(pszName) + "_click.png";
    const float c = ContentScale();
    CCMenu* pMenu = CreateMenuButton(strNormal.c_str(), strClick.c_str(), CCPoint(pos.x / c, pos.y / c), this,
                                     menu_selector(GameKind::OnMenuClick), nTag);
    if (pMenu != nullptr) addChild(pMenu, 0, nTag);
    return pMenu;
}

bool GameKind::init() {
    if (!CCLayer::init()) return false;
    setZOrder(1);
    setTouchEnabled(true);

    CCSprite* pBackground = CCSprite::create("DaTing/DaTingBack.jpg");
    pBackground->setAnchorPoint(CCPoint(0, 1));
    pBackground->setPosition(CCPoint(0, 768));
    addChild(pBackground, 0, kBackgroundTag);

    m_pAnnounceBack = CCSprite::createWithSpriteFrameName("game_announce_bg.png");
    m_pAnnounceBack->setAnchorPoint(CCPoint(0, 0));
    m_pAnnounceBack->setPosition(CCPoint(240, 662));
    addChild(m_pAnnounceBack);
    m_fMarqueeWidth = kMarqueeRight - 240;
    CCSprite* pCover = CCSprite::createWithSpriteFrameName("game_announce_hide_bg.png");
    pCover->setAnchorPoint(CCPoint(0, 0));
    pCover->setPosition(CCPoint(0, 653));
    addChild(pCover);

    MakeButton("back", CCPoint(kBackButtonX, 692), kBackTag);
    m_pSoundOnButton = MakeButton("horn", CCPoint(205, 690), kSoundOnTag);
    m_pSoundOffButton = MakeButton("horn1", CCPoint(205, 690), kSoundOffTag);
    // Both horns stand on the same spot, so one of them has to start hidden.
    if (m_pSoundOffButton != nullptr) m_pSoundOffButton->setVisible(false);

    m_pCellArray = CCArray::create();
    // create returns an autoreleased array; without this retain it would be gone before
    // ReloadKindList uses it.
    m_pCellArray->retain();

    m_pTableView = CCTableView::create(this, CCSize(1280, 500));
    m_pTableView->setDirection(kCCScrollViewDirectionHorizontal);
    m_pTableView->setVerticalFillOrder(kCCTableViewFillTopDown);
    m_pTableView->setPosition(CCPoint(0, 200));
    m_pTableView->setDelegate(this);
    addChild(m_pTableView, 100);
    m_pTableView->setVisible(true);
    return true;
}

int GameKind::KindOfIconTag(int nTag) {
    for (const KindIcon& icon : kKindIcons)
        if (icon.nIconTag == nTag) return icon.nKindID;
    // -1 and not 0, because 0 is itself a kind in the table (tag 102).
    return -1;
}

void GameKind::ReloadKindList() {
    const std::vector<tagGameKind> vecKinds = g_GlobalUnits.m_ServerListManager.m_vecGameKind;
    if (m_pCellArray == nullptr || m_pTableView == nullptr) return;
    m_pCellArray->removeAllObjects();
    // Fish games first, then card games, each group in the server's order.
    for (const bool bFish : {true, false}) {
        // The whole list is walked once per group. Kinds 160, 2010, 159, 2003 from the server come
        // out as 2010, 2003, 160, 159.
        for (const tagGameKind& kind : vecKinds) {
            const KindIcon* pIcon = FindIcon(kind.wKindID);
            if (pIcon == nullptr || pIcon->bFish != bFish) continue;
            CCTableViewCell* pCell = CCTableViewCell::create();
            CCSprite* pSprite = CCSprite::createWithSpriteFrameName(pIcon->pszFrame);
            pSprite->setPosition(CCPoint(190, 130));
            // The sprite must stay the cell's first child and keep this tag: tableCellTouched has
            // no other way to learn the kind.
            pCell->addChild(pSprite, 0, pIcon->nIconTag);
            m_pCellArray->addObject(pCell);
        }
    }
    m_pTableView->setVisible(true);
    // Comes after the array is complete, because the table asks for its cells anew here.
    m_pTableView->reloadData();
}

CCSize GameKind::tableCellSizeForIndex(CCTableView* table, unsigned int idx) { return CCSize(350, 416); }

void GameKind::tableCellTouched(CCTableView* table, CCTableViewCell* cell) {
    // The table can still report a touch while this screen is hidden, and a cell without children
    // has no icon to read.
    if (!isVisible() || cell == nullptr || cell->getChildren() == nullptr || cell->getChildrenCount() == 0) return;
    CCNode* pIcon = static_cast<CCNode*>(cell->getChildren()->objectAtIndex(0));
    const int nKindID = KindOfIconTag(pIcon->getTag());
    if (nKindID < 0) return;
    PlayEffect("buttonMusic");
    CLobbyViewManager::getInstance()->ShowGameRoom(nKindID);
}

void GameKind::OnMenuClick(CCObject* pSender) {
    CCNode* pNode = dynamic_cast<CCNode*>(pSender);
    if (pNode == nullptr) return;
    CLobbyViewManager* pManager = CLobbyViewManager::getInstance();
    switch (pNode->getTag()) {
        case kBackTag:
            PlayEffect("buttonMusic");
            // In the hall, back means leaving for the login, so the player is asked first. In any
            // other state it closes the room connection and returns to the room list without a
            // question.
            if (pManager->GetLobbyState() == LOBBY_STATE_HALL) {
                AlertMessageLayer::ShowQuestion(this, "是否返回登陆界面！",
                                                menu_selector(GameKind::OnReturnLoginConfirm), 1, true);
            } else {
                ClientSocketSink::GetInstance()->ResetUserItems();
                ClientSocketSink::GetInstance()->CloseRoom();
                pManager->BackToGameRoom();
            }
            break;
        case kSoundOnTag:
            // The horn on show tells the present state, so a tap on the "on" horn turns the sound
            // off.
            SetSoundButtons(false);
            hallsound::Switch(false);
            break;
        case kSoundOffTag:
            SetSoundButtons(true);
            hallsound::Switch(true);
            break;
        default:
            break;
    }
}

void GameKind::OnReturnLoginConfirm(CCObject* pSender) {
    // The lobby layer carries out the return. Without one there is nothing to return from, and
    // just the question is closed.
    if (LobbyLayer* pLobby = CLobbyViewManager::getInstance()->GetLobbyLayer())
        pLobby->OnReturnLoginConfirm(this);
    else
        CloseAlertMessage();
}
