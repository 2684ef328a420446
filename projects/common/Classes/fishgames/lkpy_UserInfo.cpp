/*
 * Draws and runs the eight seats of a fish table. The manager copies a constant layout into its
 * own arrays, builds one panel per chair from them and passes later calls to the panel of the
 * given chair. A panel keeps score, multiple, aim and positions as plain values and rebuilds its
 * sprites and labels from them when they change. The owner must be set before CreateSeats, because
 * panels without a game view make no pictures.
 */
#include "lkpy_UserInfo.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "CommonFunction.h"
#include "LkpyMessages.h"
#include "lkpy_AnimationFactory.h"
#include "lkpy_FishManager.h"
#include "lkpy_GameManager.h"
#include "lkpy_LockFishManager.h"

using namespace cocos2d;

namespace {

lkpy_UserInfoManager* s_pUserInfoManager = nullptr;

// One seat's places and turns in degrees, clockwise as the engine counts them. Equal directions
// may be written differently: seat 3 has its board at -90 and its cannon at 270.
struct SeatLayout {
    CCPoint board;         // kinds 2010 and 2011
    CCPoint board2012;
    float fBoardAngle;
    CCPoint cannon;
    float fCannonAngle;
    CCPoint scoreBox;
    float fScoreBoxAngle;
    CCPoint multipleLabel;
};

// The row number is the chair number. For kind 2012 just the board moves: at seat 0 it goes from y
// 700 to 728, while the cannon stays at 680.
const SeatLayout kSeatLayout[USERINFO_SEAT_COUNT] = {
    {CCPoint(240, 700), CCPoint(240, 728), 180, CCPoint(240, 680), 180, CCPoint(98, 740), 180, CCPoint(241, 740)},
    {CCPoint(640, 700), CCPoint(640, 728), 180, CCPoint(640, 680), 180, CCPoint(498, 740), 180, CCPoint(640, 740)},
    {CCPoint(1040, 700), CCPoint(1040, 728), 180, CCPoint(1040, 680), 180, CCPoint(898, 740), 180,
     CCPoint(1040, 740)},
    {CCPoint(1215, 355), CCPoint(1240, 355), -90, CCPoint(1195, 355), 270, CCPoint(1250, 520), 90,
     CCPoint(1258, 355)},
    {CCPoint(1040, 106), CCPoint(1040, 90), 0, CCPoint(1040, 126), 0, CCPoint(1180, 78), 0, CCPoint(1040, 65)},
    {CCPoint(640, 106), CCPoint(640, 90), 0, CCPoint(640, 126), 0, CCPoint(800, 78), 0, CCPoint(640, 65)},
    {CCPoint(240, 106), CCPoint(240, 90), 0, CCPoint(240, 126), 0, CCPoint(400, 78), 0, CCPoint(240, 65)},
    {CCPoint(65, 355), CCPoint(30, 355), 90, CCPoint(85, 355), 90, CCPoint(30, 195), 270, CCPoint(25, 355)},
};

// The multiple label faces the seat's player: by seat, not by a table of angles.
float MultipleLabelRotation(int nSeat) {
    if (nSeat >= 0 && nSeat <= 2) return 180.0f;
    if (nSeat == 3) return 270.0f;
    if (nSeat >= 4 && nSeat <= 6) return 0.0f;
    if (nSeat == 7) return 90.0f;
    return 0.0f;
}

// The turn that keeps a text on a box turned by fBoxAngle from reading upside down on the screen:
// half a turn for a box turned more than a quarter either way, none otherwise.
float UprightTurn(float fBoxAngle) {
    // fmod keeps the sign, so -90 stays -90 and becomes 270 by the next step. The limits are
    // excluded: 90 and 270 give no turn, 180 gives half a turn.
    float a = std::fmod(fBoxAngle, 360.0f);
    if (a < 0) a += 360.0f;
    return a > 90.0f && a < 270.0f ? 180.0f : 0.0f;
}

// Gives up both references to a node: the parent's by removing it, then the panel's own from
// retain. The pointer is taken by reference and ends null, so a second call does nothing.
template <class Node>
void Drop(Node*& pNode) {
    if (pNode == nullptr) return;
    pNode->removeFromParentAndCleanup(true);
    pNode->release();
    pNode = nullptr;
}

}  // namespace

// ---- one seat ------------------------------------------------------------------------------

lkpy_UserInfo* lkpy_UserInfo::create() {
    // The new panel belongs to the autorelease pool; a caller that wants to keep it must retain
    // it, as CreateSeats does.
    lkpy_UserInfo* pInfo = new lkpy_UserInfo();
    pInfo->autorelease();
    return pInfo;
}

lkpy_UserInfo::lkpy_UserInfo()
    : m_pGameView(nullptr),
      m_lScore(0),
      m_nBulletMultiple(USERINFO_START_MULTIPLE),
      m_nCannonKind(0),
      m_nCannonState(CANNON_STATE_NORMAL),
      m_nSeat(0),
      m_nSeatState(0),
      m_pBoard(nullptr),
      m_pCannon(nullptr),
      m_pScoreBox(nullptr),
      m_pScoreLabel(nullptr),
      m_pMultipleLabel(nullptr),
      m_pFireAnimation(nullptr),
      m_fBoardAngle(0),
      m_fCannonAngle(0),
      m_fScoreBoxAngle(0) {}

lkpy_UserInfo::~lkpy_UserInfo() { RemovePictures(); }

void lkpy_UserInfo::RemovePictures() {
    Drop(m_pScoreLabel);
    Drop(m_pBoard);
    Drop(m_pCannon);
    Drop(m_pScoreBox);
    Drop(m_pMultipleLabel);
    // The animation is an action and not a node, so it has no parent to leave and only the panel's
    // reference is released.
    if (m_pFireAnimation != nullptr) m_pFireAnimation->release();
    m_pFireAnimation = nullptr;
}

// Must run before the picture setters: they add to this view, and the multiple label takes its
// turn from the seat. The view is not retained here.
void lkpy_UserInfo::SetSeat(int nSeat, lkpy_GameManager* pGameView) {
    m_nSeat = nSeat;
    m_pGameView = pGameView;
}

// pOld is a copy of the caller's pointer, so Drop clears only the copy; callers set their member
// to null first and then store the result. That result is null without a view or when the frame is
// not found, and the panel then goes on without the picture. The retain is the panel's own
// reference, later given back by Drop.
CCSprite* lkpy_UserInfo::ReplaceSprite(CCSprite* pOld, const char* pszFrame, const CCPoint& pos, float fAngle) {
    Drop(pOld);
    if (m_pGameView == nullptr) return nullptr;
    CCSprite* pSprite = CCSprite::createWithSpriteFrameName(pszFrame);
    if (pSprite == nullptr) return nullptr;
    pSprite->retain();
    pSprite->setPosition(pos);
    pSprite->setRotation(fAngle);
    m_pGameView->addChild(pSprite, USERINFO_Z_ORDER);
    return pSprite;
}

void lkpy_UserInfo::SetBoard(const CCPoint& pos, float fAngle) {
    m_ptBoard = pos;
    m_fBoardAngle = fAngle;
    CCSprite* pOld = m_pBoard;
    m_pBoard = nullptr;
    m_pBoard = ReplaceSprite(pOld, "board.png", pos, fAngle);
}

// Position and angle are stored as well as drawn, because SetCannon later builds a new sprite from
// them.
void lkpy_UserInfo::SetCannonBase(const CCPoint& pos, float fAngle) {
    m_ptCannon = pos;
    m_fCannonAngle = fAngle;
    m_nBulletMultiple = USERINFO_START_MULTIPLE;
    m_nCannonKind = 0;
    CCSprite* pOld = m_pCannon;
    m_pCannon = nullptr;
    m_pCannon = ReplaceSprite(pOld, "gun1_0.png", pos, fAngle);
}

void lkpy_UserInfo::SetScoreBox(const CCPoint& pos, float fAngle) {
    m_ptScoreBox = pos;
    m_fScoreBoxAngle = fAngle;
    Drop(m_pScoreLabel);  // it lives in the old box
    CCSprite* pOld = m_pScoreBox;
    m_pScoreBox = nullptr;
    m_pScoreBox = ReplaceSprite(pOld, "score_box.png", pos, fAngle);
    // The box's first label shows "0" whatever the stored score.
    const int64 lScore = m_lScore;
    // ShowScore prints m_lScore, so the member is zeroed for that one call and then put back
    // without a redraw. The true score appears with the next SetScore.
    m_lScore = 0;
    ShowScore();
    m_lScore = lScore;
}

void lkpy_UserInfo::SetMultipleLabel(const CCPoint& pos, float fAngle) {
    m_ptMultipleLabel = pos;
    SetMultipleText(USERINFO_START_MULTIPLE);
}

// Draws the number only; the multiple that shots cost is m_nBulletMultiple, which SetCannon
// changes before it calls this. The label is made anew each time at the stored position, so
// SetMultipleLabel has to store that first.
void lkpy_UserInfo::SetMultipleText(int nMultiple) {
    Drop(m_pMultipleLabel);
    if (m_pGameView == nullptr) return;
    char szText[16];
    std::snprintf(szText, sizeof(szText), "%d", nMultiple);
    m_pMultipleLabel = CCLabelBMFont::create(szText, "Common/FishFont.fnt", 20, kCCTextAlignmentCenter);
    if (m_pMultipleLabel == nullptr) return;
    m_pMultipleLabel->retain();
    m_pMultipleLabel->setPosition(m_ptMultipleLabel);
    m_pMultipleLabel->setScale(0.8f);
    m_pMultipleLabel->setRotation(MultipleLabelRotation(m_nSeat));
    m_pGameView->addChild(m_pMultipleLabel, USERINFO_Z_ORDER);
}

void lkpy_UserInfo::SetScore(int64 lScore) {
    m_lScore = lScore;
    ShowScore();
}

// The label is a child of the box, so (74, 22) is a point within the box and the box's turn
// applies to the text too. For an own seat 0 the box is turned 180 and UprightTurn adds 180, which
// makes 360: upright on the screen. Without a box the score is kept but not shown.
void lkpy_UserInfo::ShowScore() {
    Drop(m_pScoreLabel);
    if (m_pScoreBox == nullptr) return;
    char szText[32] = {0};
    std::snprintf(szText, sizeof(szText), "%lld", static_cast<long long>(m_lScore));
    m_pScoreLabel = CCLabelTTF::create(szText, "Arial", 24);
    if (m_pScoreLabel == nullptr) return;
    m_pScoreLabel->retain();
    m_pScoreLabel->setColor(ccc3(252, 255, 0));
    m_pScoreLabel->setPosition(CCPoint(74, 22));
    // The score turns with its box to face the seat's player across the table; the own seat's
    // faces the one who holds the device, so a player at the top does not read it upside down.
    if (m_pGameView != nullptr && m_nSeat == m_pGameView->GetSelfChairID())
        m_pScoreLabel->setRotation(UprightTurn(m_fScoreBoxAngle));
    m_pScoreBox->addChild(m_pScoreLabel);
}

void lkpy_UserInfo::SetCannonAngle(float fDegrees) {
    m_fCannonAngle = fDegrees;
    if (m_pCannon != nullptr) m_pCannon->setRotation(fDegrees);
}

// Class, frame and kind all follow from the stored multiple and the given state, so the multiple
// is updated first. The new sprite takes the stored position and aim, which is how the cannon
// keeps its direction across a change.
void lkpy_UserInfo::SetCannon(int nMultiple, int nState) {
    if (nMultiple != 0) m_nBulletMultiple = nMultiple;
    m_nCannonState = nState;
    Drop(m_pCannon);
    const int nClass = LkpyBulletClass(m_nBulletMultiple);
    char szFrame[32];
    std::snprintf(szFrame, sizeof(szFrame), "gun%d_%d.png", nState, nClass);
    // State 2 with class 3 draws "gun2_3.png" and gives kind 7; state 1 with class 3 draws
    // "gun1_3.png" and gives kind 3.
    m_nCannonKind = nState == CANNON_STATE_NORMAL ? nClass : nClass + 4;
    SetMultipleText(m_nBulletMultiple);
    m_pCannon = ReplaceSprite(nullptr, szFrame, m_ptCannon, m_fCannonAngle);
}

void lkpy_UserInfo::PlayFireAnimation(int nSeat, int nBulletId, int nLockFishId) {
    char szStem[32];
    // Animation names count from 1 while kinds count from 0: kind 0 plays "Ani_connon1", kind 7
    // "Ani_connon8".
    std::snprintf(szStem, sizeof(szStem), "Ani_connon%d", m_nCannonKind + 1);
    CCAnimate* pAnimate = lkpy_AnimationFactory::getInstance()->CreateCannonAnimate(szStem);
    // The new action is retained before the old one is released, so it stays alive even if both
    // are the same object.
    if (pAnimate != nullptr) pAnimate->retain();
    if (m_pFireAnimation != nullptr) m_pFireAnimation->release();
    m_pFireAnimation = pAnimate;
    if (m_pCannon == nullptr || pAnimate == nullptr) return;
    // A shot during a running animation cuts that one off, so two never run on the cannon
    // together.
    m_pCannon->stopAllActions();
    m_pCannon->removeAllChildrenWithCleanup(true);
    m_pCannon->runAction(pAnimate);
}

// Checks come before any change, so a refused shot leaves sound, score and server untouched. A
// score equal to the multiple is enough: 10 at multiple 10 fires and leaves 0, while 9 does
// nothing. The cost is reported to the view before the request goes out. The muzzle animation is
// not started here but by PlayFireAnimation.
void lkpy_UserInfo::Fire(int nSeat) {
    if (m_pGameView == nullptr || m_nBulletMultiple <= 0 || m_lScore < m_nBulletMultiple) return;
    if (!m_pGameView->MayPayOwnShot()) return;  // the room has not answered the shots before
    m_pGameView->PlayGameEffect("fire");
    SetScore(m_lScore - m_nBulletMultiple);
    m_pGameView->OnOwnShotPaid(m_nBulletMultiple);
    const int nLockFishId = lkpy_LockFishManager::getInstance()->GetLockFishId(nSeat);
    m_pGameView->SendUserFire(m_nCannonKind, m_fCannonAngle, m_nBulletMultiple, nLockFishId);
}

void lkpy_UserInfo::LockNextFish() {
    lkpy_LockFishManager* pLock = lkpy_LockFishManager::getInstance();
    const int nCurrentId = pLock->GetLockFishId(m_nSeat);
    const int nCurrentKind = pLock->GetLockFishKind(m_nSeat);
    // Passed by address, so FindLockFish can change it; it starts as the current kind, which
    // therefore stands if nothing is written. The mark is then set from this kind, after the lock
    // has its new id.
    int nKind = nCurrentKind;
    const int nFishId = lkpy_FishManager::getInstance()->FindLockFish(&nKind, nCurrentId, nCurrentKind);
    pLock->SetLockFishId(m_nSeat, nFishId);
    pLock->SetLockMark(m_nSeat, nKind);
    if (m_pGameView != nullptr) m_pGameView->PlayGameEffect("lock");
}

void lkpy_UserInfo::UnlockFish() {
    lkpy_LockFishManager::getInstance()->ClearLock(m_nSeat);
    if (m_pGameView != nullptr) m_pGameView->PlayGameEffect("lock");
}

void lkpy_UserInfo::ExchangeScoreIn() {
    if (m_pGameView == nullptr) return;
    m_pGameView->PlayGameEffect("insert");
    m_pGameView->ExchangeScore(true);
}

void lkpy_UserInfo::ExchangeScoreOut() {
    if (m_pGameView == nullptr) return;
    m_pGameView->PlayGameEffect("insert");
    m_pGameView->ExchangeScore(false);
}

CCMenu* lkpy_UserInfo::MakeButton(const char* pszName, const CCPoint& pos, int nTag) {
    // A std::string must not be built from a null pointer, so a null name becomes an empty one.
    // The tag given here selects the action in OnMenuButton.
    const std::string strName = pszName != nullptr ? pszName : "";
    return CreateMenuButton((strName + "_normal.png").c_str(), (strName + "_click.png").c_str(), pos, this,
                            menu_selector(lkpy_UserInfo::OnMenuButton), nTag);
}

// A sender that is not a node has no tag and is ignored. Multiple changes go straight to the view;
// the other actions use this panel's own methods, so the lock is that of its own seat.
void lkpy_UserInfo::OnMenuButton(CCObject* pSender) {
    CCNode* pItem = dynamic_cast<CCNode*>(pSender);
    if (pItem == nullptr || m_pGameView == nullptr) return;
    switch (pItem->getTag()) {
    case 10: m_pGameView->BulletMultipleDown(); break;
    case 11: m_pGameView->BulletMultipleUp(); break;
    case 12: ExchangeScoreOut(); break;
    case 13: ExchangeScoreIn(); break;
    case 14: LockNextFish(); break;
    default: break;
    }
}

// ---- the eight seats -------------------------------------------------------------------------

lkpy_UserInfoManager* lkpy_UserInfoManager::getInstance() {
    // Created on first use with no owner and no panels; SetOwner and then CreateSeats must follow.
    // Use peekInstance where a mere query must not create it.
    if (s_pUserInfoManager == nullptr) s_pUserInfoManager = new lkpy_UserInfoManager();
    return s_pUserInfoManager;
}

lkpy_UserInfoManager* lkpy_UserInfoManager::peekInstance() { return s_pUserInfoManager; }

// Deleting null does nothing, so this may be called twice. Pointers fetched earlier are dead
// afterwards, and the next getInstance starts with a new, empty manager.
void lkpy_UserInfoManager::destroyInstance() {
    delete s_pUserInfoManager;
    s_pUserInfoManager = nullptr;
}

// The initialiser sets all eight panel pointers to null, which RemoveSeats and GetUserInfo rely on
// before CreateSeats has run.
lkpy_UserInfoManager::lkpy_UserInfoManager() : m_pOwner(nullptr), m_pUserInfo{nullptr} {
    for (int i = 0; i < USERINFO_SEAT_COUNT; ++i) {
        m_fBoardAngle[i] = 0;
        m_fCannonAngle[i] = 0;
        m_fScoreBoxAngle[i] = 0;
    }
}

lkpy_UserInfoManager::~lkpy_UserInfoManager() { RemoveSeats(); }

void lkpy_UserInfoManager::RemoveSeats() {
    // The loop variable is a reference, so setting it to null clears the array slot itself and a
    // later run skips it.
    for (lkpy_UserInfo*& pInfo : m_pUserInfo) {
        if (pInfo == nullptr) continue;
        // The pictures leave the game view now, whenever the autoreleased panel itself goes.
        pInfo->RemovePictures();
        pInfo->release();
        pInfo = nullptr;
    }
}

void lkpy_UserInfoManager::InitSeatLayout() {
    // Without an owner the board places of the other kinds are used.
    const bool b2012 = m_pOwner != nullptr && m_pOwner->GetKindID() == 2012;
    for (int i = 0; i < USERINFO_SEAT_COUNT; ++i) {
        const SeatLayout& seat = kSeatLayout[i];
        m_ptBoard[i] = b2012 ? seat.board2012 : seat.board;
        m_fBoardAngle[i] = seat.fBoardAngle;
        m_ptCannon[i] = seat.cannon;
        m_fCannonAngle[i] = seat.fCannonAngle;
        m_ptScoreBox[i] = seat.scoreBox;
        m_fScoreBoxAngle[i] = seat.fScoreBoxAngle;
        m_ptMultipleLabel[i] = seat.multipleLabel;
    }
}

void lkpy_UserInfoManager::CreateSeats() {
    // Old panels go first: overwriting their pointers would leak them and leave their pictures in
    // the view.
    RemoveSeats();
    InitSeatLayout();
    for (int i = 0; i < USERINFO_SEAT_COUNT; ++i) {
        lkpy_UserInfo* pInfo = lkpy_UserInfo::create();
        pInfo->retain();
        m_pUserInfo[i] = pInfo;
        // The seat comes before the pictures, which need the view. They share one z-order, where
        // the engine draws in the order of adding, so the board has to come before the cannon to
        // lie beneath it.
        pInfo->SetSeat(i, m_pOwner);
        pInfo->SetBoard(m_ptBoard[i], m_fBoardAngle[i]);
        pInfo->SetCannonBase(m_ptCannon[i], m_fCannonAngle[i]);
        pInfo->SetScoreBox(m_ptScoreBox[i], m_fScoreBoxAngle[i]);
        pInfo->SetMultipleLabel(m_ptMultipleLabel[i], 0);
    }
}

// The range is tested before the array is read. The chair methods below go through here, so a bad
// chair or a missing panel ends in a null test and not in a stray access.
lkpy_UserInfo* lkpy_UserInfoManager::GetUserInfo(int nChair) const {
    return IsValidChair(nChair) ? m_pUserInfo[nChair] : nullptr;
}

void lkpy_UserInfoManager::SetScore(int nChair, int64 lScore) {
    if (lkpy_UserInfo* pInfo = GetUserInfo(nChair)) pInfo->SetScore(lScore);
}

// The sum stops at the ends of the 64-bit range: the largest value plus 1 stays as it is. It does
// not stop at zero: 5 plus -10 gives -5.
void lkpy_UserInfoManager::AddScore(int nChair, int64 lAmount) {
    if (lkpy_UserInfo* pInfo = GetUserInfo(nChair)) pInfo->SetScore(SeatScoreSum(pInfo->GetScore(), lAmount));
}

// 0 is also a real score, so callers cannot tell an empty seat from a missing panel by it.
int64 lkpy_UserInfoManager::GetScore(int nChair) const {
    const lkpy_UserInfo* pInfo = GetUserInfo(nChair);
    return pInfo != nullptr ? pInfo->GetScore() : 0;
}

void lkpy_UserInfoManager::SetCannon(int nChair, int nMultiple, int nState) {
    if (lkpy_UserInfo* pInfo = GetUserInfo(nChair)) pInfo->SetCannon(nMultiple, nState);
}

int lkpy_UserInfoManager::GetBulletMultiple(int nChair) const {
    const lkpy_UserInfo* pInfo = GetUserInfo(nChair);
    return pInfo != nullptr ? pInfo->GetBulletMultiple() : 0;
}

void lkpy_UserInfoManager::SetCannonAngle(int nChair, float fDegrees) {
    if (lkpy_UserInfo* pInfo = GetUserInfo(nChair)) pInfo->SetCannonAngle(fDegrees);
}

// The manager's array keeps the base angle while the panel's own angle follows the aim, so the
// base is still there after many turns. The array is read only once the chair has proved valid.
void lkpy_UserInfoManager::ResetCannonAngle(int nChair) {
    if (lkpy_UserInfo* pInfo = GetUserInfo(nChair)) pInfo->SetCannonAngle(m_fCannonAngle[nChair]);
}

// This is the stored place and not the sprite's, so it answers even when the cannon picture could
// not be made.
CCPoint lkpy_UserInfoManager::GetCannonPos(int nChair) const {
    const lkpy_UserInfo* pInfo = GetUserInfo(nChair);
    return pInfo != nullptr ? pInfo->GetCannonPos() : CCPoint(0, 0);
}

void lkpy_UserInfoManager::Fire(int nChair) {
    // The chair equals the panel's own seat, since CreateSeats gave panel i the seat i; the lock
    // looked up for the shot is thus that seat's.
    if (lkpy_UserInfo* pInfo = GetUserInfo(nChair)) pInfo->Fire(nChair);
}

void lkpy_UserInfoManager::PlayFireAnimation(int nChair, int nBulletId, int nLockFishId) {
    if (lkpy_UserInfo* pInfo = GetUserInfo(nChair)) pInfo->PlayFireAnimation(nChair, nBulletId, nLockFishId);
}

void lkpy_UserInfoManager::LockNextFish(int nChair) {
    if (lkpy_UserInfo* pInfo = GetUserInfo(nChair)) pInfo->LockNextFish();
}

void lkpy_UserInfoManager::UnlockFish(int nChair) {
    if (lkpy_UserInfo* pInfo = GetUserInfo(nChair)) pInfo->UnlockFish();
}

void lkpy_UserInfoManager::ExchangeScoreIn(int nChair) {
    if (lkpy_UserInfo* pInfo = GetUserInfo(nChair)) pInfo->ExchangeScoreIn();
}

void lkpy_UserInfoManager::ExchangeScoreOut(int nChair) {
    if (lkpy_UserInfo* pInfo = GetUserInfo(nChair)) pInfo->ExchangeScoreOut();
}

// The state is only stored for GetSeatState; no picture changes with it.
void lkpy_UserInfoManager::SetSeatState(int nChair, int nState) {
    if (lkpy_UserInfo* pInfo = GetUserInfo(nChair)) pInfo->SetSeatState(nState);
}
