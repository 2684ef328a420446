// The player's side of the fish view: the control bar, aiming and firing by touch, the bullet
// multiple, the exit question with its forced-exit countdown, the closed-season countdown, the
// start tip, and the view's effects and sounds (screen shake, explosions, cursor, catch and
// death sounds).
//
// Everything counts in the view's frames (1/33 s) or in one-second timers of the view; the
// cool-downs themselves step in UpdateGame.
#include "lkpy_GameManager.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "AlertMessageLayer.h"
#include "CommonFunction.h"
#include "SetUILayer.h"
#include "PathMath.h"
#include "SoundManager.h"
#include "lkpy_AnimationFactory.h"
#include "lkpy_LockFishManager.h"
#include "lkpy_UserInfo.h"

using namespace cocos2d;

namespace {

const float kFireCooldown = 2.0f;  // ten frames
const float kCatchSoundCooldown = 2.0f;
const int kButtonZOrder = 10000;
const int kButtonTouchPriority = -385;  // before the view, which takes touches at -128
const int kCursorZOrder = 20000;
const int kLockTipZOrder = 9999;
const float kAutoFireInterval = 0.5f;
// Upper bound on the exchange requests sent by one press of auto fire. It also ends the loop in
// SetAutoFire when the user score left is positive but too small to buy a single fish point.
const int kAutoFireExchanges = 100;
const float kLockDoublePress = 0.25f;
const int kExplosionZOrder = 999;
const int kStartTipZOrder = 10000;
const int kStartTipHintZOrder = 40000;
const int kExitBackdropZOrder = 20000;
const int kExitLabelZOrder = 30000;
const int kClosedSeasonZOrder = 300000;
const float kShakeStepTime = 0.033333335f;  // 1/30 s of shake clock per offset
const int kShakeSteps = 200;
// Distance, along x and along y, from the explosion's point to the centre of a quarter sprite, so
// the four centres form a square 374.6 wide.
const float kExplosionQuarter = 187.3f;
// Explosions on the screen at once: big catches are rare and an explosion lasts 0.8 s, so only a
// room flooding catches reaches this; a screen that full shows no further ones.
const size_t kMaxExplosions = 16;

const char* const kSoundFolder = "lkpy/sounds/mp3/";
const char* const kStartTipText = "温馨提示：点击屏幕任意处，即可开始捕鱼，祝您玩得愉快！";
const char* const kExitCountdownFormat = "正在退出，请稍等 %d";
const char* const kClosedSeasonFormat = "正在休渔期，请等待：%d";

// One entry of the control bar. The name is the stem of two pictures, "_normal.png" and
// "_click.png"; x and y are divided by the content scale when the button is made; the tag is what
// OnMenuButton switches on.
struct ButtonDef {
    const char* pszName;
    float x, y;
    int nTag;
};
// autoDown and autocancle share one spot on purpose: they act as a single toggle, and the code
// that changes auto fire shows one and hides the other.
const ButtonDef kButtons[] = {
    {"set_Down", 1230, 19, lkpy_GameManager::kTagSet},
    {"autoDown", 560, 21, lkpy_GameManager::kTagAutoFire},
    {"autocancle", 560, 21, lkpy_GameManager::kTagAutoCancel},
    {"lock_Down", 680, 21, lkpy_GameManager::kTagLock},
    {"sub_bullet_Down", 1120, 21, lkpy_GameManager::kTagSubBullet},
    {"add_bullet_Down", 1010, 21, lkpy_GameManager::kTagAddBullet},
    {"sub_score_Down", 900, 21, lkpy_GameManager::kTagSubScore},
    {"add_score_Down", 790, 21, lkpy_GameManager::kTagAddScore},
    {"goback", 1237, 728, lkpy_GameManager::kTagGoBack},
};

// a × b ÷ d without overflow, truncated, saturated to 64 bits; 0 for a zero divisor.
int64 MulDiv(int64 a, int64 b, int64 d) {
    if (d == 0) return 0;
    // The product is formed in 128 bits, where two 64-bit factors always fit; a 64-bit product
    // could wrap before the division brings it back into range. Truncation is toward zero: 7 × 3 ÷
    // 2 gives 10, and -7 × 3 ÷ 2 gives -10.
    const __int128 q = static_cast<__int128>(a) * b / d;
    if (q > std::numeric_limits<int64>::max()) return std::numeric_limits<int64>::max();
    if (q < std::numeric_limits<int64>::min()) return std::numeric_limits<int64>::min();
    return static_cast<int64>(q);
}

// A subtraction overflows only when the operands differ in sign, so the sign of b tells the
// direction: taking away a negative b runs past the top, taking away a positive b runs past the
// bottom. The smallest value minus 1 therefore stays the smallest value.
int64 SaturatedSub(int64 a, int64 b) {
    int64 r = 0;
    if (!__builtin_sub_overflow(a, b, &r)) return r;
    return b < 0 ? std::numeric_limits<int64>::max() : std::numeric_limits<int64>::min();
}

float ContentScale() { return CCDirector::sharedDirector()->getContentScaleFactor(); }

// A fresh draw in [0, 1).
float RandomUnit() { return static_cast<float>(std::rand() / 2147483648.0); }

// The label comes back autoreleased, so the caller has to add it to a parent at once; the members
// that point to such labels hold no reference of their own.
CCLabelTTF* RedLabel(const char* pszText, float fSize, const CCPoint& pos) {
    CCLabelTTF* pLabel = CCLabelTTF::create(pszText, "Arial", fSize);
    pLabel->setColor(ccc3(255, 0, 0));
    pLabel->setPosition(pos);
    return pLabel;
}

}  // namespace

// ---- buttons ------------------------------------------------------------------------------------

void lkpy_GameManager::InitButtons() {
    const float fScale = ContentScale();
    for (const ButtonDef& def : kButtons) {
        CCMenu* pMenu = MakeButton(def.pszName, CCPoint(def.x / fScale, def.y / fScale), def.nTag);
        // A button that cannot be made is skipped and the rest of the bar is still built, which is
        // why the users of the two auto-fire menu pointers test them for null.
        if (pMenu == nullptr) continue;
        addChild(pMenu, kButtonZOrder, def.nTag);
        if (def.nTag == kTagAutoFire) m_pAutoFireMenu = pMenu;
        if (def.nTag == kTagAutoCancel) {
            m_pAutoCancelMenu = pMenu;
            // Auto fire starts switched off, so of the two overlapping buttons the cancel one
            // begins hidden.
            pMenu->setVisible(false);
        }
    }
}

CCMenu* lkpy_GameManager::MakeButton(const char* pszName, const CCPoint& pos, int nTag) {
    // A std::string must not be built from a null pointer, so a null name becomes an empty stem.
    const std::string strName = pszName != nullptr ? pszName : "";
    CCMenu* pMenu = CreateMenuButton((strName + "_normal.png").c_str(), (strName + "_click.png").c_str(), pos, this,
                                     menu_selector(lkpy_GameManager::OnMenuButton), nTag);
    if (pMenu != nullptr) pMenu->setTouchPriority(kButtonTouchPriority);
    return pMenu;
}

// Common callback of the buttons made by MakeButton. The sender is the menu item and not its menu,
// and its tag selects the action; a sender that is no node is ignored.
void lkpy_GameManager::OnMenuButton(CCObject* pSender) {
    CCNode* pItem = dynamic_cast<CCNode*>(pSender);
    if (pItem == nullptr) return;
    switch (pItem->getTag()) {
    case kTagAddBullet:
        PlayEffect("buttonMusic");
        BulletMultipleUp();
        break;
    case kTagSubBullet: BulletMultipleDown(); break;
    // The own seat panel's exchange: its sound, then ExchangeScore.
    case kTagAddScore: lkpy_UserInfoManager::getInstance()->ExchangeScoreIn(GetSelfChairID()); break;
    case kTagSubScore: lkpy_UserInfoManager::getInstance()->ExchangeScoreOut(GetSelfChairID()); break;
    case kTagLock: OnLockButton(); break;
    case kTagAutoCancel:
        // Swap the buttons back before stopping the timer. OnAutoFire does the same swap itself
        // when the score runs out, so both ways of ending leave the bar in the same state.
        if (m_pAutoFireMenu != nullptr) m_pAutoFireMenu->setVisible(true);
        if (m_pAutoCancelMenu != nullptr) m_pAutoCancelMenu->setVisible(false);
        SetAutoFire(false);
        break;
    case kTagSet:
        PlayEffect("buttonMusic");
        if (SetUILayer* pLayer = SetUILayer::create(m_pOwner)) OnPopupEnter(pLayer);
        break;
    case kTagGoBack:
        PlayEffect("buttonMusic");
        ConfirmExit();
        break;
    case kTagAutoFire:
        if (m_pAutoFireMenu != nullptr) m_pAutoFireMenu->setVisible(false);
        if (m_pAutoCancelMenu != nullptr) m_pAutoCancelMenu->setVisible(true);
        SetAutoFire(true);
        break;
    case kTagLockTipClose: {
        // The item's menu sits in the tip; the tip goes.
        CCNode* pMenu = pItem->getParent();
        CCNode* pTip = pMenu != nullptr ? pMenu->getParent() : nullptr;
        if (pTip == nullptr) break;
        // The tracked tip carries the extra reference taken in ShowLockTip, which has to be given
        // back exactly once. Removing it with cleanup also stops its fade sequence, so
        // OnLockTipFinished does not follow and release it a second time.
        if (pTip == m_pLockTip) {
            m_pLockTip = nullptr;
            pTip->removeFromParentAndCleanup(true);
            pTip->release();
        } else {
            pTip->removeFromParentAndCleanup(true);
        }
        break;
    }
    default: break;
    }
}

// ---- touch and firing ---------------------------------------------------------------------------

CCPoint lkpy_GameManager::GetTouchPoint(CCTouch* pTouch) {
    return pTouch != nullptr ? pTouch->getLocation() : CCPointZero;
}

bool lkpy_GameManager::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) {
    // The touch that dismisses the start tip is used up by it: no shot is fired and the held flag
    // is not set, so dragging on with the same finger does not fire either.
    if (RemoveStartTip()) return true;
    // A player on the way out fires no more: the server's echo of the shot would be ignored.
    if (m_bLeaving) return true;
    // Set even when the cannon is still cooling down, so that a later move of the same touch can
    // fire once the cannon is ready again.
    m_bTouchHeld = true;
    if (m_bFireReady && m_bMayFire) FireAt(GetTouchPoint(pTouch));
    return true;
}

void lkpy_GameManager::ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent) {
    if (m_bLeaving) return;
    // Dragging fires repeatedly, paced by the cool-down that FireAt starts. A finger held still
    // produces no move events and so no further shots from here.
    if (m_bFireReady && m_bMayFire && m_bTouchHeld) FireAt(GetTouchPoint(pTouch));
}

void lkpy_GameManager::ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent) { m_bTouchHeld = false; }

void lkpy_GameManager::FireAt(const CCPoint& point) {
    // The cool-down starts before the checks below, so an attempt they refuse uses it up as well.
    // This keeps a drag through a forbidden area from retrying on each move event.
    m_bFireReady = false;
    m_fFireCooldown = kFireCooldown;
    const WORD wChair = GetSelfChairID();
    // Without a seat or before the configuration there is no multiple worth a shot.
    if (!lkpy_UserInfoManager::IsValidChair(wChair) || !HasConfig()) return;
    lkpy_UserInfoManager* pSeats = lkpy_UserInfoManager::getInstance();
    lkpy_LockFishManager* pLock = lkpy_LockFishManager::getInstance();
    // A locked fish overrides the touched or random point; id 0 means that the seat has no lock.
    // From here on the angle, the area check and the cursor use this target.
    const CCPoint target = pLock->GetLockFishId(wChair) != 0 ? pLock->GetLockPoint(wChair) : point;
    const CCPoint cannon = pSeats->GetCannonPos(wChair);
    const float fAngle = CPathMath::DirectionAngle(target.x, target.y, cannon.x, cannon.y);
    // Applies to a locked fish as much as to a touch: a target behind the cannon gets no shot, and
    // the cannon keeps its old angle.
    if (!IsPointInSeatArea(wChair, target)) return;
    // DirectionAngle's result is treated as radians and turned into degrees for the seat: π/2
    // becomes 90.
    pSeats->SetCannonAngle(wChair, static_cast<float>(fAngle / M_PI * 180.0));
    pSeats->Fire(wChair);

    CCSprite* pCursor = CCSprite::create();
    pCursor->setPosition(target);
    CCAnimate* pAnimate = lkpy_AnimationFactory::getInstance()->CreateCursorAnimate("cursor", 3, false, 0.6f);
    // The cursor removes itself: when its animation ends, OnCursorFinished takes it off the view,
    // so no pointer to it has to be kept.
    pCursor->runAction(CCSequence::create(
        pAnimate, CCCallFuncN::create(this, callfuncN_selector(lkpy_GameManager::OnCursorFinished)), nullptr));
    addChild(pCursor, kCursorZOrder);
}

// Tells whether a point lies on the table side of the seat's cannon. With y growing upwards,
// chairs 0 to 2 shoot down, 4 to 6 shoot up, 3 shoots left and 7 shoots right. For chair 1 with
// its cannon at y 700, a point at y 400 passes and one at y 750 does not. A point level with the
// cannon passes.
bool lkpy_GameManager::IsPointInSeatArea(WORD wChair, const CCPoint& p) {
    const CCPoint c = lkpy_UserInfoManager::getInstance()->GetCannonPos(wChair);
    if (wChair <= 2) return p.y <= c.y;
    if (wChair == 3) return p.x <= c.x;
    if (wChair == 7) return p.x >= c.x;
    return p.y >= c.y;
}

// ---- auto fire ----------------------------------------------------------------------------------

void lkpy_GameManager::SetAutoFire(bool bOn) {
    if (!bOn) {
        unschedule(schedule_selector(lkpy_GameManager::OnAutoFire));
        return;
    }
    // Fill the seat with fish score before the first shot. Each round books one exchange and sends
    // its own request, and the loop ends early once no user score is left.
    for (int i = 0; i < kAutoFireExchanges; ++i) {
        ExchangeScore(true);
        if (GetOwnUserScoreLeft() <= 0) break;
    }
    schedule(schedule_selector(lkpy_GameManager::OnAutoFire), kAutoFireInterval);
}

void lkpy_GameManager::OnAutoFire(float dt) {
    const WORD wChair = GetSelfChairID();
    lkpy_UserInfoManager* pSeats = lkpy_UserInfoManager::getInstance();
    // Too little score for one more bullet ends auto fire altogether instead of skipping the tick,
    // so score won or exchanged later does not restart it; the player has to press the button
    // again.
    if (pSeats->GetScore(wChair) < pSeats->GetBulletMultiple(wChair)) {
        if (m_pAutoFireMenu != nullptr) m_pAutoFireMenu->setVisible(true);
        if (m_pAutoCancelMenu != nullptr) m_pAutoCancelMenu->setVisible(false);
        unschedule(schedule_selector(lkpy_GameManager::OnAutoFire));
        return;
    }
    // A tick that finds the cannon not ready or firing forbidden is simply dropped; the timer
    // keeps running and the next tick tries again.
    if (m_bFireReady && m_bMayFire && !m_bLeaving) FireAt(RandomTipPoint(wChair));
}

// ---- score exchange -----------------------------------------------------------------------------

int64 lkpy_GameManager::GetOwnUserScoreLeft() const {
    // User score left is the base less what the exchanged fish score cost. With a base of 1000,
    // 500 fish points exchanged and ratios of 1 user to 10 fish, the cost is 50 and 950 is left.
    // Before the ratios are known the divisor may be 0; MulDiv then yields 0 and the base is
    // returned whole.
    const int64 lExchanged = GetExchangedScore(const_cast<lkpy_GameManager*>(this)->GetSelfChairID());
    return SaturatedSub(m_lOwnScoreBase, MulDiv(lExchanged, m_nExchangeRatioUserScore, m_nExchangeRatioFishScore));
}

// Moves score between the user's account and the seat. The local books change first and the server
// is told afterwards; the message carries just the direction, so the amount worked out here is not
// part of it.
void lkpy_GameManager::ExchangeScore(bool bIn) {
    const WORD wChair = GetSelfChairID();
    if (GetSelfUserData() == nullptr || !lkpy_UserInfoManager::IsValidChair(wChair)) return;
    lkpy_UserInfoManager* pSeats = lkpy_UserInfoManager::getInstance();
    // All of it in 64 bits: the ratios and counts come from the server.
    if (bIn) {
        const int64 lLeft = GetOwnUserScoreLeft();
        if (lLeft <= 0) return;
        int64 lAmount = m_nExchangeCount;
        // Cost of a full exchange in user score. With ratios of 1 user to 10 fish and a count of
        // 1000 it is 100; if only 30 is left, the next line turns that into 300 fish points
        // instead.
        const int64 lCost = MulDiv(m_nExchangeRatioUserScore, m_nExchangeCount, m_nExchangeRatioFishScore);
        if (lCost > lLeft) lAmount = MulDiv(lLeft, m_nExchangeRatioFishScore, m_nExchangeRatioUserScore);
        if (lAmount > std::numeric_limits<int32_t>::max()) lAmount = std::numeric_limits<int32_t>::max();
        // Nothing to buy (no configuration yet, or less left than one fish point costs).
        if (lAmount <= 0) return;
        pSeats->AddScore(wChair, lAmount);
        m_lExchangedScore[wChair] = SeatScoreSum(m_lExchangedScore[wChair], lAmount);
    } else {
        // Exchanging out returns the whole seat score, not one portion of m_nExchangeCount.
        const int64 lScore = pSeats->GetScore(wChair);
        if (lScore <= 0) return;
        // The exchanged total may go negative, and that is how winnings reach the account: with
        // 500 bought and 800 handed back it becomes -300, and GetOwnUserScoreLeft then gives more
        // than the base.
        m_lExchangedScore[wChair] = SaturatedSub(m_lExchangedScore[wChair], lScore);
        pSeats->AddScore(wChair, -lScore);
    }
    // Must come after both the seat score and the exchanged total have changed, since the score
    // left is computed from that total.
    UpdateSelfScore();
    CMD_C_ExchangeFishScore request;
    request.increase = bIn ? 1 : 0;
    SendGameData(LKPY_SUB_C_EXCHANGE_FISHSCORE, &request, sizeof(request));
}

void lkpy_GameManager::OnCursorFinished(CCNode* pSender) {
    if (pSender != nullptr) removeChild(pSender, true);
}

CCPoint lkpy_GameManager::RandomTipPoint(int nChair) {
    const bool bRow = (nChair >= 0 && nChair <= 2) || (nChair >= 4 && nChair <= 6);
    const float rx = RandomUnit();
    const float ry = RandomUnit();
    return bRow ? CCPoint(1280.0f * rx, 200.0f + 200.0f * ry) : CCPoint(600.0f * rx, 768.0f * ry);
}

// ---- bullet multiple ----------------------------------------------------------------------------

int lkpy_GameManager::StepBulletMultipleDown(int nMultiple, int nMin, int nMax) {
    // At or below the minimum the multiple wraps round to the maximum, so repeated presses cycle
    // through the range.
    if (nMultiple <= nMin) return nMax;
    int nNext = nMultiple;
    // The step follows the size of the current value: 10 goes to 9, 100 to 90, 1000 to 900 and
    // 3000 to 2000. Exact powers of ten take the smaller step here and the larger one in
    // StepBulletMultipleUp, so 9, 10, 20 is walked back as 20, 10, 9.
    if (nMultiple <= 10) nNext -= 1;
    else if (nMultiple <= 100) nNext -= 10;
    else if (nMultiple <= 1000) nNext -= 100;
    else nNext -= 1000;
    // A step may jump past the minimum: with a minimum of 5, 12 would go to 2 and is held at 5.
    // The next press then wraps to the maximum.
    return nNext < nMin ? nMin : nNext;
}

int lkpy_GameManager::StepBulletMultipleUp(int nMultiple, int nMin, int nMax) {
    if (nMultiple >= nMax) return nMin;
    int nNext = nMultiple;
    // The limits are strict here, unlike in the step down: 9 goes to 10, but 10 already goes to 20
    // and 100 to 200. The result is held at the maximum, so 900 with a maximum of 950 goes to 950
    // first and wraps to the minimum on the next press.
    if (nMultiple < 10) nNext += 1;
    else if (nMultiple < 100) nNext += 10;
    else if (nMultiple < 1000) nNext += 100;
    else nNext += 1000;
    return nNext > nMax ? nMax : nNext;
}

void lkpy_GameManager::BulletMultipleDown() {
    // Before the configuration there is no range to step in (and no multiple worth sending).
    if (m_nOwnBulletKind >= 4 || !HasConfig()) return;
    m_nOwnBulletMultiple = StepBulletMultipleDown(m_nOwnBulletMultiple, m_nMinBulletMultiple, m_nMaxBulletMultiple);
    // The kind has to follow the multiple, as its class depends on it. Kinds of 4 and above were
    // turned away above, so the group part is 0 here and the result is the class alone.
    m_nOwnBulletKind = (m_nOwnBulletKind / 4) * 4 + LkpyBulletClass(m_nOwnBulletMultiple);
    lkpy_UserInfoManager::getInstance()->SetCannon(GetSelfChairID(), m_nOwnBulletMultiple, 1);
    PlayGameEffect("cannonSwitch");
}

void lkpy_GameManager::BulletMultipleUp() {
    if (m_nOwnBulletKind >= 4 || !HasConfig()) return;
    m_nOwnBulletMultiple = StepBulletMultipleUp(m_nOwnBulletMultiple, m_nMinBulletMultiple, m_nMaxBulletMultiple);
    m_nOwnBulletKind = (m_nOwnBulletKind / 4) * 4 + LkpyBulletClass(m_nOwnBulletMultiple);
    lkpy_UserInfoManager::getInstance()->SetCannon(GetSelfChairID(), m_nOwnBulletMultiple, 1);
    PlayGameEffect("cannonSwitch");
}

// ---- lock button --------------------------------------------------------------------------------

void lkpy_GameManager::OnLockButton() {
    if (!m_bLockTipShown) {
        m_bLockTipShown = true;
        ShowLockTip();
    }
    // A second press while the first is still pending counts as a double press and unlocks. The
    // timer of the first press is left to run; OnAutoLock then finds nothing pending and does
    // nothing.
    if (m_bLockPending) {
        m_bLockPending = false;
        lkpy_UserInfoManager::getInstance()->UnlockFish(GetSelfChairID());
        return;
    }
    // A first press does nothing yet: it waits a quarter of a second to see whether a second one
    // follows, and only then does OnAutoLock take the next fish.
    m_bLockPending = true;
    schedule(schedule_selector(lkpy_GameManager::OnAutoLock), kLockDoublePress);
}

void lkpy_GameManager::OnAutoLock(float dt) {
    // Schedules repeat, so the timer is taken off at its first tick to make it a one-shot.
    unschedule(schedule_selector(lkpy_GameManager::OnAutoLock));
    if (!m_bLockPending) return;
    m_bLockPending = false;
    lkpy_UserInfoManager::getInstance()->LockNextFish(GetSelfChairID());
}

void lkpy_GameManager::ShowLockTip() {
    const float fScale = ContentScale();
    CCSprite* pTip = CCSprite::createWithSpriteFrameName("lockfish_tip.png");
    pTip->setPosition(CCPoint(700 / fScale, 116 / fScale));
    if (CCMenu* pClose = MakeButton("lockfish_close", CCPoint(376 / fScale, 119 / fScale), kTagLockTipClose))
        pTip->addChild(pClose, 1, kTagLockTipClose);
    // Starts transparent for the fade-in; the whole sequence lasts 5.7 seconds unless the close
    // button or TearDownControls ends it sooner.
    pTip->setOpacity(0);
    pTip->runAction(CCSequence::create(
        CCFadeIn::create(0.35f), CCDelayTime::create(5.0f), CCFadeOut::create(0.35f),
        CCCallFuncN::create(this, callfuncN_selector(lkpy_GameManager::OnLockTipFinished)), nullptr));
    m_pOwner->addChild(pTip, kLockTipZOrder);
    // The tip is a child of the owner and not of this view, so the view takes its own reference to
    // keep m_pLockTip valid. Whoever ends the tip, be it the close button, OnLockTipFinished or
    // TearDownControls, clears the pointer first, then removes the tip and releases this reference
    // once.
    pTip->retain();
    m_pLockTip = pTip;
}

// ---- exit ---------------------------------------------------------------------------------------

void lkpy_GameManager::ConfirmExit() {
    // Nothing changes while the question is up; play goes on until OnExitConfirmed is called.
    AlertMessageLayer::ShowQuestion(this, ExitQuestionText(), menu_selector(lkpy_GameManager::OnExitConfirmed), 1,
                                    true);
}

void lkpy_GameManager::OnExitConfirmed(CCObject* pSender) {
    // Already out (the room seated the player anew, or the hall took the view away, while the
    // question was up): the box only closes, as the frame's own boxes do. A countdown scheduled
    // on a view that no longer runs would never tick, and its timer would hold the view for ever.
    if (HasLeftGame()) {
        CloseAlertMessage();
        return;
    }
    if (m_bLeaving) return;  // one countdown only
    if (m_pExitBackdrop == nullptr) {
        m_pExitBackdrop = CCLayerColor::create(ccc4(0, 0, 0, 150));
        addChild(m_pExitBackdrop, kExitBackdropZOrder, kTagExitBackdrop);
    }
    m_bExiting = true;
    m_TraceWorker.RequestStop();
    CloseAlertMessage();
    // From here on touches and auto fire shoot no more, and a second confirmation returns early
    // instead of restarting the countdown.
    m_bLeaving = true;
    // The first tick comes after one second and shows 5; the sixth shows 0 and leaves, so the exit
    // takes about six seconds.
    m_nExitSeconds = 5;
    schedule(schedule_selector(lkpy_GameManager::OnExitCountdown), 1.0f);
}

void lkpy_GameManager::OnExitCountdown(float dt) {
    char szText[64];
    std::snprintf(szText, sizeof(szText), kExitCountdownFormat, m_nExitSeconds);
    if (m_pExitLabel != nullptr) m_pExitLabel->removeFromParentAndCleanup(true);
    m_pExitLabel = RedLabel(szText, 50, CCPoint(615, 384));
    addChild(m_pExitLabel, kExitLabelZOrder);
    if (m_nExitSeconds <= 0) {
        // Stop the timer before leaving, so that the exit is requested once and not again on a
        // later tick.
        unschedule(schedule_selector(lkpy_GameManager::OnExitCountdown));
        // The frame's road out: effects and music stop, the stand-up request goes, the hall
        // takes the view away.
        OnExitGame(nullptr);
    }
    --m_nExitSeconds;
}

// ---- closed season ------------------------------------------------------------------------------

void lkpy_GameManager::StartPauseCountdown() {
    // The seconds are read from m_nClosedSeasonSeconds at each tick, so that field has to be set
    // before the first one, a second from now.
    schedule(schedule_selector(lkpy_GameManager::OnPauseCountdown), 1.0f);
}

void lkpy_GameManager::OnPauseCountdown(float dt) {
    // The test is for below zero so that 0 is shown for a full second too: a start value of 3
    // shows 3, 2, 1, 0, and the fifth tick removes the label and ends the season.
    if (m_nClosedSeasonSeconds < 0) {
        unschedule(schedule_selector(lkpy_GameManager::OnPauseCountdown));
        if (m_pClosedSeasonLabel != nullptr) {
            m_pClosedSeasonLabel->removeFromParentAndCleanup(true);
            m_pClosedSeasonLabel = nullptr;
        }
        m_bClosedSeason = false;
        AllowFiringUnlessPaused();
        return;
    }
    char szText[64];
    std::snprintf(szText, sizeof(szText), kClosedSeasonFormat, m_nClosedSeasonSeconds);
    if (m_pClosedSeasonLabel != nullptr) {
        m_pClosedSeasonLabel->setString(szText);
    } else {
        m_pClosedSeasonLabel = RedLabel(szText, 45, CCPoint(640, 384));
        addChild(m_pClosedSeasonLabel, kClosedSeasonZOrder);
    }
    --m_nClosedSeasonSeconds;
}

// ---- start tip ----------------------------------------------------------------------------------

CCPoint lkpy_GameManager::StartTipHintPoint(WORD wChair, const CCPoint& cannon) {
    // Shifts the hint from the cannon towards the table, using the same seat layout as
    // IsPointInSeatArea: 50 for the rows and 120 for the sides. Chair 1 with its cannon at (640,
    // 700) gets its hint at (640, 650).
    if (wChair <= 2) return CCPoint(cannon.x, cannon.y - 50);
    if (wChair == 3) return CCPoint(cannon.x - 120, cannon.y);
    if (wChair >= 4 && wChair <= 6) return CCPoint(cannon.x, cannon.y + 50);
    return CCPoint(cannon.x + 120, cannon.y);
}

void lkpy_GameManager::ShowStartTip(WORD wChair) {
    // Clears an earlier tip first; otherwise its nodes would stay on the view with no pointer left
    // to remove them by.
    RemoveStartTip();
    m_pStartTipBackdrop = CCLayerColor::create(ccc4(200, 200, 200, 150));
    addChild(m_pStartTipBackdrop, kStartTipZOrder, kTagStartTipBackdrop);

    m_pStartTipLabel = CCLabelTTF::create(kStartTipText, "Arial", 40);
    m_pStartTipLabel->setColor(m_nGameKind == 2010 ? ccc3(0, 255, 0) : ccc3(255, 0, 0));
    m_pStartTipLabel->setPosition(CCPoint(640, 484));
    addChild(m_pStartTipLabel, kStartTipZOrder);

    const CCPoint cannon = lkpy_UserInfoManager::getInstance()->GetCannonPos(wChair);
    m_pStartTipHint = CCSprite::create();
    m_pStartTipHint->setPosition(StartTipHintPoint(wChair, cannon));
    // Without an animation the hint sprite is still added, so m_pStartTipHint is set whenever the
    // tip is up.
    if (CCAnimate* pAnimate = lkpy_AnimationFactory::getInstance()->CreatePositionAnimate("position", 2, true, 1.2f))
        m_pStartTipHint->runAction(pAnimate);
    addChild(m_pStartTipHint, kStartTipHintZOrder);
}

bool lkpy_GameManager::RemoveStartTip() {
    // Noted before the pointers are cleared: ccTouchBegan uses the result to decide whether the
    // touch went to the tip. With nothing shown the call does nothing, so it may be repeated
    // freely.
    const bool bShown = m_pStartTipHint != nullptr || m_pStartTipBackdrop != nullptr;
    if (m_pStartTipHint != nullptr) {
        m_pStartTipHint->stopAllActions();
        m_pStartTipHint->removeFromParentAndCleanup(true);
        m_pStartTipHint = nullptr;
    }
    if (m_pStartTipBackdrop != nullptr) {
        m_pStartTipBackdrop->removeFromParentAndCleanup(true);
        m_pStartTipBackdrop = nullptr;
    }
    if (m_pStartTipLabel != nullptr) {
        m_pStartTipLabel->removeFromParentAndCleanup(true);
        m_pStartTipLabel = nullptr;
    }
    return bShown;
}

// ---- screen shake -------------------------------------------------------------------------------

void lkpy_GameManager::StartShake() {
    m_fShakeX = 0.0f;
    m_fShakeY = 0.0f;
    // -1 marks a shake that has not had its first update; UpdateShake turns it into 0 without
    // adding that frame's step. Calling this during a shake starts it over from the beginning.
    m_fShakeClock = -1.0f;
    m_nShakeSteps = 0;
    m_bShaking = true;
}

void lkpy_GameManager::UpdateShake(float fStep) {
    if (!m_bShaking) return;
    if (m_fShakeClock == -1.0f) {
        m_fShakeClock = 0.0f;
    } else {
        m_fShakeClock += fStep;
    }
    // A long frame is caught up in several steps: an fStep of 0.07 makes two and carries about
    // 0.003 over. Just the last offset drawn remains to be seen.
    while (m_fShakeClock >= kShakeStepTime) {
        m_fShakeClock -= kShakeStepTime;
        // The 200th step ends the shake and puts the offset back to zero, so 199 random offsets
        // are drawn and the view is not left displaced.
        if (m_nShakeSteps + 1 >= kShakeSteps) {
            m_bShaking = false;
            m_fShakeX = 0.0f;
            m_fShakeY = 0.0f;
            return;
        }
        ++m_nShakeSteps;
        const bool bMinusX = (std::rand() & 1) != 0;
        // The size is drawn from 10 to 15 and the sign separately, so an offset is never close to
        // zero and each step moves the view visibly.
        const float fX = 10.0f + 5.0f * RandomUnit();
        const bool bPlusY = (std::rand() & 1) != 0;
        const float fY = 10.0f + 5.0f * RandomUnit();
        m_fShakeX = bMinusX ? -fX : fX;
        m_fShakeY = bPlusY ? fY : -fY;
    }
}

// ---- explosion ----------------------------------------------------------------------------------

void lkpy_GameManager::PlayExplodeEffect(const CCPoint& at, int nFishKind) {
    // The list grows by four sprites per explosion, so the limit is 64 nodes. Checking before the
    // first quarter means that an explosion appears whole or not at all.
    if (m_EffectNodes.size() >= kMaxExplosions * 4) return;
    ccColor3B colour = ccc3(255, 255, 255);
    if (nFishKind >= 17 && nFishKind <= 20) colour = ccc3(255, 255, 0);
    else if (nFishKind == 22 || nFishKind == 23) colour = ccc3(255, 0, 0);
    const float d = kExplosionQuarter;
    // One quarter picture serves for all four corners, turned clockwise by 90 degrees each time:
    // top left, top right, bottom right, bottom left.
    const struct {
        float fRotation, dx, dy;
    } kQuarters[] = {{0, -d, d}, {90, d, d}, {180, d, -d}, {270, -d, -d}};
    lkpy_AnimationFactory* pFactory = lkpy_AnimationFactory::getInstance();
    for (size_t i = 0; i < 4; ++i) {
        CCSprite* pQuarter = CCSprite::create();
        pQuarter->setColor(colour);
        pQuarter->setRotation(kQuarters[i].fRotation);
        pQuarter->setPosition(CCPoint(at.x + kQuarters[i].dx, at.y + kQuarters[i].dy));
        CCAnimate* pAnimate = pFactory->CreateEffectAnimate("explore", 10, false, 0.8f);
        if (i < 3) {
            pQuarter->runAction(pAnimate);
        } else {
            // The last quarter takes every explosion's sprites away when it has run.
            pQuarter->runAction(CCSequence::create(
                pAnimate, CCCallFunc::create(this, callfunc_selector(lkpy_GameManager::RemoveEffectNodes)), nullptr));
        }
        addChild(pQuarter, kExplosionZOrder);
        // The list holds plain pointers while the view's child list keeps the sprites alive, so a
        // sprite must not be removed without also leaving this list. RemoveEffectNodes does both,
        // and an explosion begun later than the one that just finished is cut short with it.
        m_EffectNodes.push_back(pQuarter);
    }
}

void lkpy_GameManager::RemoveEffectNodes() {
    // The list is emptied first: removing a node may end the action that called us.
    std::vector<CCNode*> nodes;
    nodes.swap(m_EffectNodes);
    for (CCNode* pNode : nodes) removeChild(pNode, true);
}

// ---- sounds -------------------------------------------------------------------------------------

void lkpy_GameManager::PlayGameEffect(const char* pszName) {
    if (pszName == nullptr) return;
    // Many fish can be caught at nearly the same time, so the catch sound is dropped while its
    // cool-down runs. Other names are played without a limit.
    if (std::strcmp(pszName, "catch") == 0) {
        if (!m_bCatchSoundReady) return;
        m_bCatchSoundReady = false;
        m_fCatchSoundCooldown = kCatchSoundCooldown;
    }
    const std::string strName = std::string(kSoundFolder) + pszName;
    PlayEffect(strName.c_str());
}

void lkpy_GameManager::PlayFishDeathSound(int nFishKind) {
    char szName[64];
    // The file number is the kind plus one, with one of two variants at random: kind 9 plays
    // fish10_1 or fish10_2. Kinds from 40 up share one sound except in game kind 2010, and the
    // remaining kinds die silently.
    if (nFishKind >= 9 && nFishKind <= 16) {
        std::snprintf(szName, sizeof(szName), "%sfish%d_%d", kSoundFolder, nFishKind + 1, std::rand() % 2 + 1);
    } else if (nFishKind >= 40 && m_nGameKind != 2010) {
        std::snprintf(szName, sizeof(szName), "%sfish41", kSoundFolder);
    } else {
        return;
    }
    CSoundManager::getInstance()->PlayEffect(szName, false);
}

// ---- lock tip and clean-up ----------------------------------------------------------------------

void lkpy_GameManager::OnLockTipFinished(CCNode* pSender) {
    if (pSender == nullptr) return;
    // The tip reached the end of its fade by itself. The reference from ShowLockTip keeps it alive
    // through the removal, so release has to come last.
    if (pSender == m_pLockTip) {
        m_pLockTip = nullptr;
        pSender->removeFromParentAndCleanup(true);
        pSender->release();
    } else {
        pSender->removeFromParentAndCleanup(true);
    }
}

// Takes down what the controls have put on screen outside the button bar. Each pointer is cleared
// as its node goes, so a second call finds nothing left to do.
void lkpy_GameManager::TearDownControls() {
    RemoveStartTip();
    // The lock tip lives on the owner, above the hall's screens: it goes with the view.
    if (m_pLockTip != nullptr) {
        CCSprite* pTip = m_pLockTip;
        m_pLockTip = nullptr;
        pTip->removeFromParentAndCleanup(true);
        pTip->release();
    }
    if (m_pClosedSeasonLabel != nullptr) {
        m_pClosedSeasonLabel->removeFromParentAndCleanup(true);
        m_pClosedSeasonLabel = nullptr;
    }
    m_bClosedSeason = false;
    RemoveEffectNodes();
}
