/*
 * Runs the life of a card game view and supplies the small drawing helpers around it. Construction
 * only stores settings; init loads the sheets, enters the frame, registers the view for payments
 * and lastly lets the derived game build its table. User changes then lead to RefreshSeats. On the
 * way out, LeaveTable notifies the server and detaches the view from the socket sink, OnLeaveGame
 * takes it off its owner, onExit unloads the sheets and the destructor clears the payment
 * registration.
 */
#include "CardViewHelpers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ClientSocketSink.h"
#include "CommonFunction.h"
#include "GameTable.h"
#include "GameUILayer.h"
#include "GlobalUnits.h"
#include "LobbyViewManager.h"
#include "PayManager.h"
#include "SetUILayer.h"
#include "SoundManager.h"
#include "UserManager.h"

USING_NS_CC;

namespace {
const char* const kSheetCards = "Common/CardSprite.plist";
const char* const kSoundButton = "buttonMusic";
}  // namespace

// ---- the card view ------------------------------------------------------------------------------------

CardGameView::CardGameView(CCNode* pOwner, WORD wKindID, const char* pszSheet, const char* pszMusic,
                           bool bRefreshFirst)
    : IGameView(pOwner), m_pszSheet(pszSheet), m_pszMusic(pszMusic), m_bRefreshFirst(bRefreshFirst) {
    m_nGamePhase = 0;
    SetKindID(wKindID);
}

CardGameView::~CardGameView() {
    // The pay controller must not keep a view that is gone.
    CPayManager* pPay = CPayManager::getInstance();
    // Cleared only while this view is the registered one: if another view has registered since,
    // its entry must survive this destructor.
    if (pPay->m_pCurLayer == this) pPay->SetCurLayer(nullptr);
}

bool CardGameView::init() {
    if (!CCLayer::init()) return false;
    setZOrder(3);
    LoadSpriteSheet(m_pszSheet, kCCTexture2DPixelFormat_RGBA4444);
    LoadSpriteSheet(kSheetCards, kCCTexture2DPixelFormat_RGBA4444);
    if (m_pszMusic != nullptr) PlayBackMusic(m_pszMusic, true);
    // Called by its qualified name because this class overrides onEnter with an empty body; when
    // cocos2d enters the node later, the frame is not entered a second time.
    IGameView::onEnter();
    CPayManager::getInstance()->SetCurLayer(this);
    SetGameStatus(0);
    // Comes last so that the derived game finds its sprite frames loaded and the status set. It is
    // virtual, so it cannot move to the constructor, where the derived part does not exist yet.
    InitView();
    return true;
}

void CardGameView::onExit() {
    // Undoes the two loads of init. Since onEnter loads nothing, a view that has exited cannot
    // simply be added to a parent again.
    UnloadSpriteSheet(m_pszSheet);
    UnloadSpriteSheet(kSheetCards);
    IGameView::onExit();
}

void CardGameView::OnUserStatus(tagRoomUserData* pUserData, WORD wChairID, bool bPlaying) {
    FrameGameView::OnUserStatus(pUserData, wChairID, bPlaying);
    RefreshSeats();
}

void CardGameView::OnAlertConfirm(CCObject* pSender) {
    CloseAlertMessage();
    SetTouchEnabledAll(true);
}

void CardGameView::OnAlertCancel(CCObject* pSender) {
    CloseAlertMessage();
    SetTouchEnabledAll(true);
}

void CardGameView::keyboardWillHide(CCIMEKeyboardNotificationInfo& info) {
    runAction(CCMoveTo::create(0.15f, CCPoint(0, 0)));
}

void CardGameView::OnWebResponse(const char* pData, int nLength, const char* pszUrl, int nTag, int nStatus) {
    if (nTag != 1 || nStatus != 0 || nLength <= 0 || pData == nullptr) return;
    // The string copy supplies the terminating NUL; the pointer is valid only until this call
    // returns.
    g_GlobalUnits.SetPhoneStatusDone(std::string(pData, static_cast<size_t>(nLength)).c_str());
}

void CardGameView::OnLeaveGame(CCNode* pSender, void* pData) {
    GameTable* pTable = CLobbyViewManager::getInstance()->GetGameTable();
    // removeChild may drop the last reference to the view, and m_bRefreshFirst is still read after
    // it, so an extra reference is held until the end.
    retain();
    if (m_bRefreshFirst && pTable != nullptr) pTable->SetTableRefresh(false);
    if (m_pOwner != nullptr) m_pOwner->removeChild(this, true);
    if (!m_bRefreshFirst && pTable != nullptr) pTable->SetTableRefresh(false);
    release();
}

CCMenu* CardGameView::MakeButton(const char* pszName, const CCPoint& pt, int nTag) {
    const std::string strName(pszName);
    CCMenu* pMenu = CreateMenuButton((strName + "_normal.png").c_str(), (strName + "_click.png").c_str(), pt, this,
                                     menu_selector(CardGameView::OnButton), nTag);
    // The menu carries the tag as well as its item, so once added it can be found with
    // getChildByTag.
    if (pMenu != nullptr) pMenu->setTag(nTag);
    return pMenu;
}

void CardGameView::ShowLogo(const char* pszFrame, const CCPoint& pt) {
    CCSprite* pLogo = CCSprite::createWithSpriteFrameName(pszFrame);
    pLogo->setPosition(pt);
    addChild(pLogo, 0, TAG_LOGO);
}

void CardGameView::AskExit() {
    PlayEffect(kSoundButton);
    ConfirmExit();
}

void CardGameView::OpenSettings() {
    PlayEffect(kSoundButton);
    if (SetUILayer* pLayer = SetUILayer::create(m_pOwner)) OnPopupEnter(pLayer);
}

void CardGameView::LeaveTable() {
    CSoundManager::getInstance()->StopAllEffects();
    CSoundManager::getInstance()->StopBackMusic();
    ClientSocketSink* pSink = ClientSocketSink::GetInstance();
    pSink->SendLeaveGame();
    // The leave request is sent first, while the view is still attached. The extra reference then
    // covers both calls below, either of which could let go of the view.
    retain();
    pSink->SetFrameGameView(nullptr);
    CLobbyViewManager::getInstance()->ExitGameView();
    release();
}

// ---- drawing helpers --------------------------------------------------------------------------------

CCLabelTTF* MakeGameLabel(const char* pszText, float fSize, const ccColor3B& color, const CCPoint& anchor,
                          const CCPoint& pos) {
    CCLabelTTF* pLabel = CCLabelTTF::create(pszText, "Arial", fSize);
    if (pLabel == nullptr) return nullptr;
    pLabel->setColor(color);
    pLabel->setAnchorPoint(anchor);
    pLabel->setPosition(pos);
    return pLabel;
}

// Looks up one match at a time until none is left, so no position in the child list is held while
// the list shrinks.
void RemoveNodeChildrenByTag(CCNode* pNode, int nTag, bool bCleanup) {
    if (pNode == nullptr) return;
    while (CCNode* pChild = pNode->getChildByTag(nTag)) pNode->removeChild(pChild, bCleanup);
}

void ShowClockDigits(CCNode* pClock, int nSeconds, const CCPoint& ptTens, const CCPoint& ptUnits) {
    pClock->removeAllChildrenWithCleanup(true);
    // Only the last two decimal digits are shown: 7 gives 0 and 7, 125 gives 2 and 5.
    const int digits[2] = {nSeconds / 10 % 10, nSeconds % 10};
    const CCPoint places[2] = {ptTens, ptUnits};
    for (int i = 0; i < 2; ++i) {
        char szFrame[16];
        std::snprintf(szFrame, sizeof(szFrame), "sj_%d.png", digits[i]);
        CCSprite* pDigit = CCSprite::createWithSpriteFrameName(szFrame);
        pDigit->setPosition(places[i]);
        pClock->addChild(pDigit);
    }
}

CCSprite* MakeHeadPicture(WORD wFaceID, int nFaces, const CCPoint& pt, float fScale) {
    char szName[32];
    // Face ids wrap around and pictures count from 1: with 8 faces, id 7 gives picture 8 and id 8
    // gives picture 1 again. nFaces must not be 0.
    std::snprintf(szName, sizeof(szName), "Dating_head%d.png", wFaceID % nFaces + 1);
    CCSprite* pHead = CCSprite::createWithSpriteFrameName(szName);
    pHead->setPosition(pt);
    pHead->setScale(fScale);
    return pHead;
}

std::string RoomUserNickName(const tagRoomUserData* pUser) {
    return std::string(pUser->szNickName, strnlen(pUser->szNickName, sizeof(pUser->szNickName)));
}

std::string CardFaceFrameName(BYTE cbCard) {
    static const char* const kColours[4] = {"fangkuai_", "meihua_", "hongtao_", "heitao_"};
    const int nColour = (cbCard & 0xF0) >> 4;
    const int nValue = cbCard & 0x0F;
    // The high four bits are the colour, the low four the value: 0x05 gives "fangkuai_05.png",
    // while 0x41 has colour 4 and gives an empty name.
    if (nColour > 3 || nValue < 1 || nValue > 13) return std::string();
    char szName[32];
    std::snprintf(szName, sizeof(szName), "%s%02d.png", kColours[nColour], nValue);
    return szName;
}

std::vector<int> DecimalDigits(std::uint64_t uValue) {
    std::vector<int> digits;
    // Digits come out lowest first, hence the reversal: 305 is collected as 5, 0, 3 and returned
    // as 3, 0, 5.
    for (; uValue != 0; uValue /= 10) digits.push_back(static_cast<int>(uValue % 10));
    std::reverse(digits.begin(), digits.end());
    return digits;
}

void HideOwnerPopups(CCNode* pOwner, int nKeptLayerID) {
    if (pOwner == nullptr) return;
    if (CCArray* pChildren = pOwner->getChildren()) {
        for (unsigned int i = 0; i < pChildren->count(); ++i) {
            auto* pPopup = dynamic_cast<GameUILayer*>(static_cast<CCObject*>(pChildren->objectAtIndex(i)));
            if (pPopup == nullptr) continue;
            pPopup->HideLayer(nullptr);
            // The kept popup is hidden like the others and then shown anew. Any negative id keeps
            // none, even if a popup's own id is negative.
            if (nKeptLayerID >= 0 && pPopup->GetLayerID() == nKeptLayerID) pPopup->ShowLayer(nullptr);
        }
    }
    // Removed after the loop, so this removal cannot shift the indexes the loop walks.
    if (CCNode* pDim = pOwner->getChildByTag(10000)) pOwner->removeChild(pDim, true);
}

// The divisor is fixed, not RAND_MAX: where RAND_MAX is only 32767, results would stay below
// 0.00002.
double RandomFraction() { return std::rand() / 2147483648.0; }
