/*
 * Runs a tabbed dialog whose look follows values in g_GlobalUnits. init builds all four pages at
 * once, stacked at one position, and ShowPage makes one of them visible with its highlighted tab.
 * Clicks meet in OnMenuClick, which switches pages, calls the hall, opens a link or sends a
 * request through SendRequest. A request changes no button by itself: OnSignInSuccess and
 * OnTaskDone read the global state again and redraw, so that state must be updated before they are
 * called. Closing is a shrink animation that ends in OnCloseFinished, where the dialog is removed.
 */
#include "GameFreeGold.h"

#include <cstdio>
#include <cstring>

#include "CommonFunction.h"
#include "GlobalUnits.h"
#include "LobbyLayer.h"
#include "LobbySocketSink.h"
#include "LobbyViewManager.h"
#include "NetCommands.h"
#include "OrderNum.h"
#include "SoundManager.h"
#include "TcpClientSocket.h"

USING_NS_CC;

namespace {

const int kTouchPriority = -256;
const int kButtonPriority = -257;
const int kDialogZOrder = 10;
// Pages are added at z-order 0, so tabs and the close button stay above them, and the coin effect
// is above both.
const int kTabZOrder = 100;
const int kEffectZOrder = 1000;
const char* const kSheet = "signDate.plist";
const char* const kFollowPagePath = "/wx/follow.html";
const CCPoint kPagePos(745, 318);
const CCPoint kSignButtonPos(575, 60);
const ccColor3B kWhite = {255, 255, 255};
const ccColor3B kGrey = {150, 150, 150};
const float kPopTime = 0.2f;
const float kGoldSoundDelay = 1.0f;

// Returns the first child of the menu, so a button is expected to be a menu holding one item. A
// null or empty menu gives null, which EnableButton treats as nothing to do.
CCMenuItem* ItemOf(CCMenu* pMenu) {
    if (pMenu == nullptr || pMenu->getChildren() == nullptr || pMenu->getChildren()->count() == 0) return nullptr;
    return dynamic_cast<CCMenuItem*>(pMenu->getChildren()->objectAtIndex(0));
}

}  // namespace

GameFreeGold::GameFreeGold(CCNode* pOwner)
    : GameLayer(pOwner),
      m_pTabSign(nullptr),
      m_pTabSignOn(nullptr),
      m_pBtnSign(nullptr),
      m_pBtnSigned(nullptr),
      m_pSignPage(nullptr),
      m_pDayCell(),
      m_pTabPraise(nullptr),
      m_pTabPraiseOn(nullptr),
      m_pBtnPraise(nullptr),
      m_pBtnClaim(nullptr),
      m_pBtnClaimed(nullptr),
      m_pPraisePage(nullptr),
      m_pTabShare(nullptr),
      m_pTabShareOn(nullptr),
      m_pBtnShare1(nullptr),
      m_pBtnShare2(nullptr),
      m_pSharePage(nullptr),
      m_pTabTicket(nullptr),
      m_pTabTicketOn(nullptr),
      m_pBtnChat(nullptr),
      m_pBtnFollowPage(nullptr),
      m_pTicketPage(nullptr),
      m_nEffectTag(200),
      m_nGlowTag(199),
      m_nSignedCount(0) {}

// Covers a dialog that goes without passing through OnCloseFinished. The comparison keeps it from
// clearing a different dialog the hall may hold by then.
GameFreeGold::~GameFreeGold() {
    LobbyLayer* pHall = Hall();
    if (pHall != nullptr && pHall->m_pGameFreeGold == this) pHall->ClearFreeGold();
}

GameFreeGold* GameFreeGold::create(CCNode* pOwner) {
    if (pOwner == nullptr) return nullptr;
    return FinishCreate(new GameFreeGold(pOwner));
}

LobbyLayer* GameFreeGold::Hall() { return CLobbyViewManager::getInstance()->GetLobbyLayer(); }

// ---- building ----------------------------------------------------------------------------------

CCMenu* GameFreeGold::MakeButton(const char* pszName, const CCPoint& pos, int nTag) {
    const std::string strName = pszName;
    CCMenu* pMenu = CreateMenuButton((strName + "_normal.png").c_str(), (strName + "_click.png").c_str(), pos, this,
                                     menu_selector(GameFreeGold::OnMenuClick), nTag);
    if (pMenu != nullptr) pMenu->setTouchPriority(kButtonPriority);
    return pMenu;
}

// Accepts null because init does not fail when a tab button is missing, and ShowPage still passes
// that tab here.
void GameFreeGold::ShowButton(CCMenu* pMenu, bool bShown) {
    if (pMenu != nullptr) pMenu->setVisible(bShown);
}

// Acts on the item inside the menu, not on the menu. Disabling without bGrey leaves the colour as
// it was, which suits the signed and claimed buttons: they only display a state.
void GameFreeGold::EnableButton(CCMenu* pMenu, bool bEnabled, bool bGrey) {
    CCMenuItem* pItem = ItemOf(pMenu);
    if (pItem == nullptr) return;
    pItem->setEnabled(bEnabled);
    if (bEnabled || bGrey) pItem->setColor(bEnabled ? kWhite : kGrey);
}

void GameFreeGold::MakeTabPair(const char* pszName, float y, int nTag, int nOnTag, CCMenu** ppTab, CCMenu** ppTabOn) {
    // The highlighted artwork has a "1" after the base name: "ShareDaySign" gives
    // "ShareDaySign1_normal.png" and "ShareDaySign1_click.png". That tab starts hidden until
    // ShowPage selects it.
    const std::string strOn = std::string(pszName) + "1";
    *ppTab = MakeButton(pszName, CCPoint(232, y), nTag);
    *ppTabOn = MakeButton(strOn.c_str(), CCPoint(240, y), nOnTag);
    if (*ppTab != nullptr) addChild(*ppTab, kTabZOrder);
    if (*ppTabOn != nullptr) {
        addChild(*ppTabOn, kTabZOrder);
        (*ppTabOn)->setVisible(false);
    }
}

// Buttons and cells are added to the returned sprite, so their positions count from its lower-left
// corner and they hide together with it.
CCSprite* GameFreeGold::MakePage(const char* pszFrame) {
    CCSprite* pPage = CCSprite::createWithSpriteFrameName(pszFrame);
    pPage->setPosition(kPagePos);
    addChild(pPage);
    return pPage;
}

CCSprite* GameFreeGold::MakeDayCell(int nIndex, const char* pszFrame) {
    CCSprite* pCell = CCSprite::createWithSpriteFrameName(pszFrame);
    // Seven cells to a row, 111 apart, with rows going down by 96. Index 8 is column 1 of row 1,
    // at (181, 352); the last index, 30, lands at (292, 64).
    pCell->setPosition(CCPoint(70 + 111 * (nIndex % 7), 448 - 96 * (nIndex / 7)));
    m_pSignPage->addChild(pCell);
    // The slot is overwritten without removing an earlier sprite, so a caller replacing a cell has
    // to remove the old one first.
    m_pDayCell[nIndex] = pCell;
    return pCell;
}

bool GameFreeGold::TodaySigned() {
    const int nToday = g_GlobalUnits.m_nSignInDayIndex;
    // The day index counts from 1 and the array from 0, so day 1 reads entry 0. The range tests
    // come first and keep an index such as 0 from reading outside the array.
    return nToday >= 1 && nToday <= kDayCount && g_GlobalUnits.m_nSignInDay[nToday - 1] == 1;
}

bool GameFreeGold::init() {
    if (!CCLayer::init()) return false;
    setZOrder(kDialogZOrder);
    setTouchEnabled(true);
    // Loaded before the sprites below, since a lookup by frame name finds only frames already in
    // the cache. onExit unloads it.
    LoadSpriteSheet(kSheet, kCCTexture2DPixelFormat_RGBA8888);

    addChild(CCLayerColor::create(ccc4(0, 0, 0, 150)), 0, kDimTag);
    CCSprite* pBack = CCSprite::createWithSpriteFrameName("RankBack.png");
    pBack->setPosition(CCPoint(640, 400));
    addChild(pBack);
    CCSprite* pTitle = CCSprite::createWithSpriteFrameName("ShareTitle.png");
    pTitle->setPosition(CCPoint(640, 690));
    addChild(pTitle);
    m_nGlowTag = 199;
    m_nEffectTag = 200;

    // Sign-in page: today's button and the calendar.
    MakeTabPair("ShareDaySign", 550, kSignTabTag, kSignTabOnTag, &m_pTabSign, &m_pTabSignOn);
    m_pSignPage = MakePage("ShareDaySign_content.png");
    m_pBtnSign = MakeButton("Share_sign", kSignButtonPos, kSignTag);
    m_pBtnSigned = MakeButton("Share_sign1", kSignButtonPos, kSignedTag);
    // Later code uses these buttons' page and states freely, so a missing one fails the whole
    // dialog.
    if (m_pBtnSign == nullptr || m_pBtnSigned == nullptr) return false;
    m_pSignPage->addChild(m_pBtnSign);
    m_pSignPage->addChild(m_pBtnSigned);
    ShowButton(m_pBtnSigned, false);
    EnableButton(m_pBtnSigned, false, false);
    // The two buttons share one position, so exactly one is shown. The glow and the frame effect
    // are added only while signing is still possible, and OnSignInSuccess takes them away by tag.
    if (g_GlobalUnits.m_bSignedToday == 1) {
        ShowButton(m_pBtnSign, false);
        ShowButton(m_pBtnSigned, true);
    } else {
        RunButtonGlow(m_pSignPage, CCPoint(497, 22), CCSize(164, 72));
        RunButtonEffect(m_pSignPage, kSignButtonPos, m_nEffectTag);
    }

    // The calendar counts signed days: the n-th signed day fills cell n whatever its date.
    m_nSignedCount = 0;
    for (int i = 0; i < kDayCount; ++i)
        if (g_GlobalUnits.m_nSignInDay[i] == 1) ++m_nSignedCount;
    const bool bToday = g_GlobalUnits.m_nSignInDayIndex >= 1 && g_GlobalUnits.m_nSignInDayIndex <= kDayCount;
    for (int i = 0; i < kDayCount; ++i) {
        // With entries 1, 4 and 8 marked and today valid but unsigned, cells 0 to 2 show as
        // signed, cell 3 pulses and the rest are plain. Once today is marked it is part of the
        // count and no cell pulses.
        if (i < m_nSignedCount) {
            MakeDayCell(i, "ShareDaySign_get.png");
        } else if (i == m_nSignedCount && bToday && !TodaySigned()) {
            CCSprite* pCell = MakeDayCell(i, "ShareDaySign_get1.png");
            // Starting at half size matches the end of each cycle, so the one-second pulse repeats
            // without a jump.
            pCell->setScale(0.5f);
            pCell->runAction(CCRepeatForever::create(
                CCSequence::create(CCScaleTo::create(0.5f, 1.0f), CCScaleTo::create(0.5f, 0.5f), nullptr)));
        } else {
            MakeDayCell(i, "ShareDaySign_get2.png");
        }
    }

    // Praise page: to the ranking list, and the claim button by the task's state.
    MakeTabPair("ShareDayPraise", 450, kPraiseTabTag, kPraiseTabOnTag, &m_pTabPraise, &m_pTabPraiseOn);
    m_pPraisePage = MakePage("ShareDayPraise_content.png");
    m_pPraisePage->setVisible(false);
    m_pBtnPraise = MakeButton("Share_praise", CCPoint(510, 450), kPraiseTag);
    m_pBtnClaim = MakeButton("Share_get", CCPoint(690, 450), kClaimTag);
    m_pBtnClaimed = MakeButton("Share_get1", CCPoint(690, 450), kClaimedTag);
    if (m_pBtnPraise == nullptr || m_pBtnClaim == nullptr || m_pBtnClaimed == nullptr) return false;
    m_pPraisePage->addChild(m_pBtnPraise);
    m_pPraisePage->addChild(m_pBtnClaim);
    m_pPraisePage->addChild(m_pBtnClaimed);
    ShowButton(m_pBtnClaim, false);
    EnableButton(m_pBtnClaimed, false, false);
    ShowButton(m_pBtnClaimed, false);
    // State 1 means already claimed and 2 means claimable. Any other value shows the claim button
    // greyed and disabled, until OnTaskDone sees state 2 and enables it.
    switch (g_GlobalUnits.m_nPraiseTaskState) {
        case 1:
            ShowButton(m_pBtnClaim, false);
            ShowButton(m_pBtnClaimed, true);
            break;
        case 2:
            ShowButton(m_pBtnClaim, true);
            ShowButton(m_pBtnClaimed, false);
            break;
        default:
            ShowButton(m_pBtnClaim, true);
            EnableButton(m_pBtnClaim, false, true);
            ShowButton(m_pBtnClaimed, false);
            break;
    }

    // Share page: nothing to do there.
    MakeTabPair("ShareDayShare", 350, kShareTabTag, kShareTabOnTag, &m_pTabShare, &m_pTabShareOn);
    m_pSharePage = MakePage("ShareDayShare_content.png");
    m_pSharePage->setVisible(false);
    m_pBtnShare1 = MakeButton("Share_share", CCPoint(680, 450), kShare1Tag);
    m_pBtnShare2 = MakeButton("Share_share", CCPoint(680, 300), kShare2Tag);
    if (m_pBtnShare1 == nullptr || m_pBtnShare2 == nullptr) return false;
    m_pSharePage->addChild(m_pBtnShare1);
    m_pSharePage->addChild(m_pBtnShare2);
    // Both stay disabled, and OnMenuClick has no case for their tags.
    EnableButton(m_pBtnShare1, false, true);
    EnableButton(m_pBtnShare2, false, true);

    // Trial-ticket page: the two links.
    MakeTabPair("ShareTrialTicket", 250, kTicketTag, kTicketTag, &m_pTabTicket, &m_pTabTicketOn);
    m_pTicketPage = MakePage("ShareTrialTicket_content.png");
    m_pTicketPage->setVisible(false);
    m_pBtnChat = MakeButton("Share_add", CCPoint(680, 450), kChatTag);
    m_pBtnFollowPage = MakeButton("Share_follow", CCPoint(680, 300), kFollowTag);
    if (m_pBtnChat == nullptr || m_pBtnFollowPage == nullptr) return false;
    m_pTicketPage->addChild(m_pBtnChat);
    m_pTicketPage->addChild(m_pBtnFollowPage);

    CCMenu* pClose = MakeButton("bt_close", CCPoint(1150, 670), kCloseTag);
    if (pClose == nullptr) return false;
    addChild(pClose, kTabZOrder);

    // Grows from a tenth to full size in 0.2 s. The first tab is highlighted only when
    // ShowSignPage runs at the end; until then all four tabs have their normal look.
    setScale(0.1f);
    runAction(CCSequence::create(CCScaleTo::create(kPopTime, 1.0f),
                                 CCCallFunc::create(this, callfunc_selector(GameFreeGold::ShowSignPage)), nullptr));
    return true;
}

// Pairs with the load in init. That load happens once per object, so make a new dialog rather than
// adding a removed one again.
void GameFreeGold::onExit() {
    GameLayer::onExit();
    UnloadSpriteSheet(kSheet);
}

void GameFreeGold::registerWithTouchDispatcher() {
    CCDirector::sharedDirector()->getTouchDispatcher()->addModalDelegate(this, kTouchPriority);
}

// ---- pages -------------------------------------------------------------------------------------

void GameFreeGold::ShowPage(CCSprite* pPage) {
    // Each row ties a page to its two tabs. A page without a row would never be shown or hidden by
    // the loop below.
    const struct {
        CCSprite* pPage;
        CCMenu* pTab;
        CCMenu* pTabOn;
    } pages[] = {{m_pSignPage, m_pTabSign, m_pTabSignOn},
                 {m_pPraisePage, m_pTabPraise, m_pTabPraiseOn},
                 {m_pSharePage, m_pTabShare, m_pTabShareOn},
                 {m_pTicketPage, m_pTabTicket, m_pTabTicketOn}};
    for (const auto& page : pages) {
        const bool bShown = page.pPage == pPage;
        if (page.pPage != nullptr) page.pPage->setVisible(bShown);
        ShowButton(page.pTab, !bShown);
        ShowButton(page.pTabOn, bShown);
    }
}

void GameFreeGold::ShowSignPage() {
    ShowPage(m_pSignPage);
    // Read again because the flag may have changed since init. It only moves the button forward to
    // its signed look, never back.
    if (g_GlobalUnits.m_bSignedToday == 1) {
        ShowButton(m_pBtnSign, false);
        ShowButton(m_pBtnSigned, true);
    }
}

void GameFreeGold::ShowPraisePage() {
    ShowPage(m_pPraisePage);
    // States other than 1 and 2 keep the buttons as init left them. Enabling the claim button is
    // not done here but in OnTaskDone.
    if (g_GlobalUnits.m_nPraiseTaskState == 1) {
        ShowButton(m_pBtnClaim, false);
        ShowButton(m_pBtnClaimed, true);
    } else if (g_GlobalUnits.m_nPraiseTaskState == 2) {
        ShowButton(m_pBtnClaim, true);
        ShowButton(m_pBtnClaimed, false);
    }
}

void GameFreeGold::ShowSharePage() { ShowPage(m_pSharePage); }

void GameFreeGold::ShowTicketPage() { ShowPage(m_pTicketPage); }

// ---- buttons -----------------------------------------------------------------------------------

void GameFreeGold::SendRequest(WORD wSubCmdID) {
    CMD_GP_FreeGoldRequest Request;
    CCApplication* pApp = CCApplication::sharedApplication();
    // Both requests carry the same body, and only the subcommand tells them apart. When the lobby
    // can't be reached, nothing is sent and the dialog stays open.
    BuildFreeGoldRequest(Request, g_GlobalUnits.GetUserID(), pApp != nullptr ? pApp->GetDeviceID() : nullptr);
    if (!LobbyLayer::ReachLobby(this)) return;
    LobbySocketSink::GetTcpSocket()->SendData(MAINID_GP_USER_SERVICE, wSubCmdID, &Request, sizeof(Request));
}

void GameFreeGold::OnMenuClick(CCObject* pSender) {
    CCNode* pNode = dynamic_cast<CCNode*>(pSender);
    if (pNode == nullptr) return;
    const int nTag = pNode->getTag();
    // The first switch only plays the click sound and the second acts. Sign-in and claim are
    // absent from the first, so their clicks are silent here.
    switch (nTag) {
        case kTicketTag:
        case kSignTabTag:
        case kPraiseTabTag:
        case kShareTabTag:
        case kChatTag:
        case kFollowTag:
        case kPraiseTag:
        case kCloseTag: PlayEffect("buttonMusic"); break;
        default: break;
    }
    switch (nTag) {
        // The highlighted ticket tab has this tag too, so tapping it shows the same page again.
        // The other highlighted tabs have tags without a case, and tapping them does nothing.
        case kTicketTag: ShowTicketPage(); break;
        case kSignTabTag: ShowSignPage(); break;
        case kPraiseTabTag: ShowPraisePage(); break;
        case kShareTabTag: ShowSharePage(); break;
        case kChatTag:
            if (LobbyLayer* pHall = Hall()) pHall->OpenServicePage();
            break;
        case kFollowTag:
            if (CCApplication* pApp = CCApplication::sharedApplication())
                pApp->OpenURL((COrderNum::GetWebHostBase() + kFollowPagePath).c_str());
            break;
        case kPraiseTag:
            if (LobbyLayer* pHall = Hall()) pHall->ShowRank();
            break;
        case kClaimTag:
            g_GlobalUnits.m_nPraiseCount = 0;
            SendRequest(SUBID_GP_FREEGOLD_TASK);
            break;
        // The button is not swapped here: it stays until the lobby's answer reaches
        // OnSignInSuccess.
        case kSignTag: SendRequest(SUBID_GP_SIGNIN); break;
        case kCloseTag:
            // Ends an opening animation still in progress, whose scaling and ShowSignPage call
            // would otherwise mix with the shrink. A second tap on close drops the first shrink
            // the same way, so OnCloseFinished runs once.
            stopAllActions();
            setScale(1.0f);
            runAction(CCSequence::create(CCScaleTo::create(kPopTime, 0.1f),
                                         CCCallFunc::create(this, callfunc_selector(GameFreeGold::OnCloseFinished)),
                                         nullptr));
            break;
        default: break;
    }
}

void GameFreeGold::OnCloseFinished() {
    LobbyLayer* pHall = Hall();
    // Done before the removal, which can destroy this object; nothing may use a member after
    // removeChild.
    if (pHall != nullptr && pHall->m_pGameFreeGold == this) pHall->ClearFreeGold();
    m_pOwner->removeChild(this, true);
}

// ---- lobby answers -----------------------------------------------------------------------------

void GameFreeGold::OnSignInSuccess(int nValue) {
    // The buttons follow the signed flag, while the calendar below follows today's entry, so
    // either part can run without the other. The loops remove one child per pass until no glow or
    // effect with that tag is left.
    if (g_GlobalUnits.m_bSignedToday == 1) {
        ShowButton(m_pBtnSign, false);
        ShowButton(m_pBtnSigned, true);
        while (m_pSignPage->getChildByTag(m_nGlowTag) != nullptr) m_pSignPage->removeChildByTag(m_nGlowTag, true);
        while (m_pSignPage->getChildByTag(m_nEffectTag) != nullptr) m_pSignPage->removeChildByTag(m_nEffectTag, true);
        ShowGoldRain();
        if (LobbyLayer* pHall = Hall()) pHall->OnUserInfoChanged();
    }
    // Today's cell (the one after the signed days counted at opening) becomes signed.
    if (TodaySigned() && m_nSignedCount >= 0 && m_nSignedCount < kDayCount) {
        // Removed before MakeDayCell replaces the pointer, otherwise the old sprite would go on
        // pulsing under the new one. The cleanup stops its endless action.
        if (CCSprite* pOld = m_pDayCell[m_nSignedCount]) pOld->removeFromParentAndCleanup(true);
        MakeDayCell(m_nSignedCount, "ShareDaySign_get.png");
    }
}

void GameFreeGold::OnTaskDone() {
    if (g_GlobalUnits.m_nPraiseTaskState == 1) {
        ShowButton(m_pBtnClaim, false);
        ShowButton(m_pBtnClaimed, true);
        ShowGoldRain();
    } else if (g_GlobalUnits.m_nPraiseTaskState == 2) {
        ShowButton(m_pBtnClaim, true);
        // init may have greyed and disabled this button, so showing it is not enough: it is also
        // enabled and turned white.
        EnableButton(m_pBtnClaim, true, false);
        ShowButton(m_pBtnClaimed, false);
    }
}

// ---- effects -----------------------------------------------------------------------------------

void GameFreeGold::ShowGoldRain() {
    if (CCParticleSystemQuad* pGold = CCParticleSystemQuad::create("Common/gold2.plist")) {
        // Just above the top edge, so the coins fall in.
        pGold->setPosition(CCPoint(640, 800));
        // The particle node leaves the dialog by itself when it ends, so nothing else has to track
        // or remove it.
        pGold->setAutoRemoveOnFinish(true);
        addChild(pGold, kEffectZOrder, kGoldRainTag);
    }
    // Drops a timer left from an earlier rain, so the one-second delay counts from this one. The
    // sound is scheduled even if the particle file could not be loaded.
    unschedule(schedule_selector(GameFreeGold::OnGoldRainSound));
    schedule(schedule_selector(GameFreeGold::OnGoldRainSound), kGoldSoundDelay);
}

void GameFreeGold::OnGoldRainSound(float dt) {
    // A scheduled selector repeats every interval; unscheduling it on the first call makes the
    // sound play once.
    unschedule(schedule_selector(GameFreeGold::OnGoldRainSound));
    CSoundManager::getInstance()->PlayEffect("sound/golddown", false);
}

void GameFreeGold::RunButtonGlow(CCNode* pParent, const CCPoint& origin, const CCSize& size) {
    CCParticleSystemQuad* pGlow = CCParticleSystemQuad::create("Common/button_one.plist");
    if (pGlow == nullptr) return;
    const float h = size.height;
    // For the sign button, origin (497, 22) and size 164 by 72, the glow starts at (527, 25) and
    // the action gets 46, 72 and 92. The size must be at least as wide as it is high, or the last
    // value turns negative.
    pGlow->setPosition(CCPoint(origin.x + h / 2 - 6, origin.y + 3));
    pParent->addChild(pGlow, kEffectZOrder, m_nGlowTag);
    pGlow->runAction(CLobbyViewManager::getInstance()->MakeRacetrackAction(h / 2 + 10, h, size.width - h));
}

void GameFreeGold::RunButtonEffect(CCNode* pParent, const CCPoint& pos, int nTag) {
    // Six frames of half a unit each, 0.2 s per unit: 0.1 s per frame, for ever.
    CCSpriteFrameCache* pFrameCache = CCSpriteFrameCache::sharedSpriteFrameCache();
    CCArray* pFrames = CCArray::create();
    for (int i = 0; i < 6; ++i) {
        char szName[32];
        std::snprintf(szName, sizeof(szName), "button_effect_%d.png", i);
        CCSpriteFrame* pSpriteFrame = pFrameCache->spriteFrameByName(szName);
        // A missing frame is skipped, which makes the loop shorter instead of stopping the effect.
        if (pSpriteFrame == nullptr) continue;
        CCAnimationFrame* pFrame = new CCAnimationFrame();
        pFrame->initWithSpriteFrame(pSpriteFrame, 0.5f, nullptr);
        pFrames->addObject(pFrame);
        // The array holds its own reference after addObject, so the one from new is given back
        // here; without this each frame would leak.
        pFrame->release();
    }
    CCSprite* pEffect = CCSprite::create();
    pEffect->setPosition(pos);
    // Added even when no frame was found: the sprite then shows nothing, but it can still be
    // removed by its tag.
    pParent->addChild(pEffect, kEffectZOrder, nTag);
    if (pFrames->count() > 0)
        pEffect->runAction(CCRepeatForever::create(CCAnimate::create(CCAnimation::create(pFrames, 0.2f))));
}
