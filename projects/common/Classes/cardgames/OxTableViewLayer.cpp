/*
 * Draws one table of a five-card ox game and plays the user's side of each hand, with all places,
 * pictures and rule switches read from an OxTableLayout. Server data speaks of chairs while the
 * screen is arranged by seats, so chair numbers pass through SeatOf or the map m_wSeatOfChair
 * before anything is drawn. The steps of a hand set m_nGamePhase, and the clock, the touches and
 * the auto timers check it, together with the flags for answered, staked and opened, before they
 * send anything. InitView has to run before the clock is used, and BeginHand has to clear the last
 * hand before a new one is stored and dealt. Sprites are found again by tag, so redrawing usually
 * means removing a tag and adding a new child under it.
 */
#include "OxTableViewLayer.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CardViewHelpers.h"
#include "ClientSocketSink.h"
#include "CommonFunction.h"
#include "GameUILayer.h"
#include "GlobalUnits.h"
#include "OxCardRules.h"
#include "UserManager.h"

USING_NS_CC;

namespace {

const char* const kSoundButton = "buttonMusic";
// DealCardToSeat starts each card here, at the point on which the background is centred when the
// content scale factor is 1.
const CCPoint kDealOrigin(640, 384);
// In seconds. The default deal interval is also 0.2, so the last card lands at about the same time
// as the timer tick that ends the deal. Neither event can be counted on to come first, which is
// why both of them call OpenWhenDealt.
const float kDealFlight = 0.2f;

const ccColor3B kGoldColour = {252, 255, 0};
const ccColor3B kPlateColour = {252, 247, 0};
const ccColor3B kChipColour = {255, 253, 103};
const ccColor3B kStatusColour = {22, 25, 2};

struct ButtonDef {
    const char* pszName;
    // Also the index into m_pButtons, so it must lie in 0..20.
    int nTag;
    // The auto panel sprite is added at 1000, so its buttons need 1001 to be drawn above it.
    int nZ;
    // Visibility right after creation only; from then on ShowButton decides.
    bool bShown;
    bool bBanker;  // only in the banker games
};

const ButtonDef kButtons[] = {
    {"game_Start", OxTableViewLayer::BTN_START, 0, false, false},
    {"Returnback", OxTableViewLayer::BTN_RETURN, 0, true, false},
    {"OpenCard", OxTableViewLayer::BTN_OPEN, 0, false, false},
    {"seting", OxTableViewLayer::BTN_SETTINGS, 0, true, false},
    {"AutoOk", OxTableViewLayer::BTN_AUTO_ON, 0, true, false},
    {"AutoCancle", OxTableViewLayer::BTN_AUTO_OFF, 0, false, false},
    {"CallBankOk", OxTableViewLayer::BTN_CALL_OK, 0, false, true},
    {"CallBankCancel", OxTableViewLayer::BTN_CALL_CANCEL, 0, false, true},
    {"TG_Max", OxTableViewLayer::BTN_TG_MAX, 1001, false, true},
    {"TG5f4", OxTableViewLayer::BTN_TG_4_5, 1001, false, true},
    {"TG2f1", OxTableViewLayer::BTN_TG_1_2, 1001, false, true},
    {"TG5f1", OxTableViewLayer::BTN_TG_1_5, 1001, false, true},
    {"TG_Rand", OxTableViewLayer::BTN_TG_RAND, 1001, false, true},
    {"TG_Cancel", OxTableViewLayer::BTN_TG_CANCEL, 1001, false, true},
};

// The title stands at the top right, where no seat, card, plate or mark of any table comes.
const CCPoint kLogoPoint(950, 700);

CCPoint Add(const CCPoint& a, const CCPoint& b) { return CCPoint(a.x + b.x, a.y + b.y); }

}  // namespace

OxTableViewLayer::OxTableViewLayer(CCNode* pOwner, const OxTableLayout& layout)
    : CardGameView(pOwner, layout.wKindID, layout.pszSheet, layout.pszMusic, false),
      m_Layout(layout),
      m_pBackSprite(nullptr),
      m_pClockSprite(nullptr),
      m_pAutoPanel(nullptr),
      m_nOwnShownCount(0),
      m_nDealRound(0),
      m_nClockSeconds(15),
      m_bBigHand(false),
      m_bAutoMode(false),
      m_bAutoPanel(false),
      m_nAutoChoice(0),
      m_bAutoRandom(false),
      m_wDealFrom(0),
      m_lMaxStake(0),
      m_wBankerChair(0),
      m_bAsked(false),
      m_bAnswered(false),
      m_bStaked(false),
      m_bOpened(false),
      m_bDealing(false),
      m_bOpenDue(false) {
    std::fill(m_pBetChip, m_pBetChip + 4, nullptr);
    std::fill(m_lChipStakes, m_lChipStakes + 4, 0);
    // Button() checks against the same 21. A tag of 21 or more needs a larger array and a larger
    // bound there.
    std::fill(m_pButtons, m_pButtons + 21, nullptr);
    std::memset(m_cbHands, 0, sizeof(m_cbHands));
    std::memset(m_cbPlayStatus, 0, sizeof(m_cbPlayStatus));
    std::fill(m_wSeatOfChair, m_wSeatOfChair + kMaxChairs, 0);
    std::fill(m_nDealtCount, m_nDealtCount + kMaxChairs, 0);
    std::memset(m_cbOwnCards, 0, sizeof(m_cbOwnCards));
}

// The background comes first for two reasons: children of equal z are drawn in the order they were
// added, so it ends up under the rest, and InitBackground also makes the clock sprite, which
// SetClock and StopClock use without a null check.
void OxTableViewLayer::InitView() {
    InitBackground();
    InitButtons();
    UpdateSeatPanels();
    setTouchEnabled(true);
    setKeypadEnabled(true);
}

void OxTableViewLayer::InitBackground() {
    const float f = CCDirector::sharedDirector()->getContentScaleFactor();
    // A layout names either a frame from a loaded sheet or a picture file; the frame wins when
    // both are set.
    m_pBackSprite = m_Layout.pszBackFrame != nullptr ? CCSprite::createWithSpriteFrameName(m_Layout.pszBackFrame)
                                                     : CCSprite::create(m_Layout.pszBackFile);
    // The base points of background, clock and buttons are divided by the scale factor, so at
    // factor 2 this centre becomes (320, 192). Seat and card points from the layout are used
    // undivided.
    m_pBackSprite->setPosition(CCPoint(640 / f, 384 / f));
    addChild(m_pBackSprite);
    ShowLogo(m_Layout.pszLogo, kLogoPoint);
    m_pClockSprite = CCSprite::createWithSpriteFrameName("timeback.png");
    m_pClockSprite->setPosition(CCPoint(640 / f + m_Layout.ptClockOffset.x, 384 / f + m_Layout.ptClockOffset.y));
    addChild(m_pClockSprite);
    // With zero the clock sprite still exists but stays hidden until the first SetClock.
    if (m_Layout.nFirstClock > 0)
        SetClock(m_Layout.nFirstClock);
    else
        m_pClockSprite->setVisible(false);
}

void OxTableViewLayer::InitButtons() {
    const float f = CCDirector::sharedDirector()->getContentScaleFactor();
    for (const ButtonDef& def : kButtons) {
        // A skipped button leaves a null entry in m_pButtons. ShowButton ignores it and
        // IsButtonShown reports false, so shared code may hide or show banker buttons without
        // asking which game it is.
        if (def.bBanker && !m_Layout.bBanker) continue;
        CCPoint pt;
        switch (def.nTag) {
            case BTN_START: pt = m_Layout.ptStart; break;
            case BTN_RETURN: pt = CCPoint(90, 720); break;
            case BTN_OPEN: pt = m_Layout.ptOpen; break;
            case BTN_SETTINGS: pt = CCPoint(1190, 720); break;
            case BTN_AUTO_ON:
            // Both auto buttons lie on the same spot. The table starts with only BTN_AUTO_ON
            // visible, and SetAutoMode keeps exactly one of the two shown.
            case BTN_AUTO_OFF: pt = CCPoint(1230, 60); break;
            case BTN_CALL_OK: pt = m_Layout.ptCallOk; break;
            case BTN_CALL_CANCEL: pt = m_Layout.ptCallCancel; break;
            case BTN_TG_MAX: pt = CCPoint(395, 227); break;
            case BTN_TG_4_5: pt = CCPoint(565, 227); break;
            case BTN_TG_1_2: pt = CCPoint(735, 227); break;
            case BTN_TG_1_5: pt = CCPoint(905, 227); break;
            case BTN_TG_RAND: pt = CCPoint(505, 130); break;
            // Meant for BTN_TG_CANCEL, the one entry of kButtons without its own case. A new
            // button needs a case of its own or it lands on top of this one.
            default: pt = CCPoint(795, 130); break;
        }
        CCMenu* pMenu = MakeButton(def.pszName, CCPoint(pt.x / f, pt.y / f), def.nTag, def.nZ);
        if (pMenu != nullptr) pMenu->setVisible(def.bShown);
    }
}

// Wraps the base method: that one builds the menu, this one adds it to the layer and records it
// for Button(). The tag is not checked against the array here, so callers must pass 0..20.
CCMenu* OxTableViewLayer::MakeButton(const char* pszName, const CCPoint& pt, int nTag, int nZ) {
    CCMenu* pMenu = CardGameView::MakeButton(pszName, pt, nTag);
    if (pMenu == nullptr) return nullptr;
    addChild(pMenu, nZ, nTag);
    m_pButtons[nTag] = pMenu;
    return pMenu;
}

CCMenu* OxTableViewLayer::Button(int nTag) const { return nTag >= 0 && nTag < 21 ? m_pButtons[nTag] : nullptr; }

void OxTableViewLayer::ShowButton(int nTag, bool bShown) {
    if (CCMenu* pMenu = Button(nTag)) pMenu->setVisible(bShown);
}

bool OxTableViewLayer::IsButtonShown(int nTag) const {
    CCMenu* pMenu = Button(nTag);
    return pMenu != nullptr && pMenu->isVisible();
}

// ---- frame hooks --------------------------------------------------------------------------------------

void OxTableViewLayer::OnPopupOpen(GameUILayer* pLayer) {
    HideOtherPopups();
    IGameView::OnPopupOpen(pLayer);
}

// Single entry for the buttons of the table. Buttons of the hand act directly; whatever is left
// belongs to the auto mode, which a banker game handles through a stake panel and another game as
// a plain switch.
void OxTableViewLayer::OnButton(CCObject* pSender) {
    CCNode* pNode = dynamic_cast<CCNode*>(pSender);
    if (pNode == nullptr) return;
    const int nTag = pNode->getTag();
    // While the auto panel is open its buttons are the only ones of the hand that act.
    const bool bHandButton = nTag == BTN_START || nTag == BTN_OPEN || nTag == BTN_CALL_OK || nTag == BTN_CALL_CANCEL;
    if (bHandButton && m_bAutoPanel) return;
    // Of the buttons handled here, only those of the auto mode get this sound, and only where the
    // layout asks for it.
    if (m_Layout.bAutoPanelSound && !bHandButton && nTag != BTN_RETURN && nTag != BTN_SETTINGS) PlayEffect(kSoundButton);
    switch (nTag) {
        case BTN_RETURN: AskExit(); break;
        case BTN_SETTINGS: OpenSettings(); break;
        case BTN_START: SendReady(); break;
        case BTN_OPEN: SendOpenCard(); break;
        case BTN_CALL_OK:
        case BTN_CALL_CANCEL: AnswerCall(nTag == BTN_CALL_OK); break;
        default:
            if (m_Layout.bBanker)
                OnAutoPanelButton(nTag);
            else if (nTag == BTN_AUTO_ON || nTag == BTN_AUTO_OFF)
                SetAutoMode(nTag == BTN_AUTO_ON);
            break;
    }
}

void OxTableViewLayer::HideOtherPopups() { HideOwnerPopups(m_pOwner, m_Layout.nKeptPopupLayer); }

// ---- seats -----------------------------------------------------------------------------------------

WORD OxTableViewLayer::OwnTable() {
    tagRoomUserData* pSelf = ClientSocketSink::GetInstance()->GetSelfUserItem();
    // 0xFFFF stands for no own user. UserAt answers null for it, so callers treat the chairs as
    // empty.
    return pSelf != nullptr ? pSelf->wTableID : 0xFFFF;
}

tagRoomUserData* OxTableViewLayer::UserAt(WORD wChairID) {
    const WORD wTable = OwnTable();
    if (wTable == 0xFFFF) return nullptr;
    return ClientSocketSink::GetInstance()->GetUserManager().FindUserByTableChair(wTable, wChairID);
}

// The remainder folds the general view seat into this table: a view seat of 7 with 6 chairs
// becomes seat 1. The layout defaults leave nChairs at 0, so a layout must set it before this is
// called.
WORD OxTableViewLayer::SeatOf(WORD wChairID) const {
    return static_cast<WORD>(g_GlobalUnits.ChairToViewSeat(wChairID) % m_Layout.nChairs);
}

// DealRound reads this map instead of calling SeatOf. It must be filled before a deal starts,
// because the zeros from the constructor would send every card to seat 0.
void OxTableViewLayer::UpdateSeatMap() {
    for (int c = 0; c < m_Layout.nChairs; ++c) m_wSeatOfChair[c] = SeatOf(static_cast<WORD>(c));
}

// Rebuilds head, gold, name and ready mark for each taken chair by removing the old nodes and
// adding new ones, so it can be called after any change of users. Nodes belonging to an empty
// chair are taken away.
void OxTableViewLayer::UpdateSeatPanels() {
    tagRoomUserData* pSelf = ClientSocketSink::GetInstance()->GetSelfUserItem();
    // Table numbers above 200, 0xFFFF among them, count as not seated, and the panels stay as they
    // are.
    if (pSelf == nullptr || pSelf->wTableID > 200) return;
    // The own chair is known: a hand that is already running is dealt and shown at the right seats.
    UpdateSeatMap();
    for (int c = 0; c < m_Layout.nChairs; ++c) {
        tagRoomUserData* pUser = UserAt(static_cast<WORD>(c));
        const int s = SeatOf(static_cast<WORD>(c));
        if (pUser == nullptr) {
            // No user on the own seat means the own player is no longer at the table, so the view
            // is left and the remaining chairs are not drawn.
            if (s == m_Layout.nOwnSeat) {
                OnExitGame(nullptr);
                return;
            }
            // The cards and the hand type go together with the panel. The stake plate and the
            // opened mark are not touched here; ClearSeatMarks removes those.
            for (int nTag : {TagHead(s), TagGold(s), TagNick(s), TagReady(s), TagDealt(s), TagShown(s), TagType(s)})
                RemoveChildrenByTag(nTag);
            continue;
        }
        const bool bOwn = s == m_Layout.nOwnSeat;
        char szText[64];
        RemoveChildrenByTag(TagHead(s));
        // Only four head pictures are used, so the face number wraps: face 6 gives 6 % 4 + 1 = 3
        // and Dating_head3.png.
        std::snprintf(szText, sizeof(szText), "Dating_head%d.png", pUser->wFaceID % 4 + 1);
        CCSprite* pHead = CCSprite::createWithSpriteFrameName(szText);
        pHead->setPosition(m_Layout.ptHead[s]);
        pHead->setScale(bOwn ? m_Layout.fOwnHeadScale : m_Layout.fHeadScale);
        addChild(pHead, 0, TagHead(s));

        RemoveChildrenByTag(TagGold(s));
        FormatThousands(pUser->lScore, szText);
        const float fGoldAnchor = bOwn ? m_Layout.fOwnGoldAnchor : m_Layout.fGoldAnchor;
        if (CCLabelTTF* pGold = MakeGameLabel(szText, bOwn ? m_Layout.fOwnGoldSize : m_Layout.fGoldSize, kGoldColour,
                                          CCPoint(fGoldAnchor, 0.5f),
                                          Add(m_Layout.ptHead[s], bOwn ? m_Layout.ptOwnGold : m_Layout.ptGold)))
            addChild(pGold, 0, TagGold(s));

        RemoveChildrenByTag(TagNick(s));
        const std::string strNick = RoomUserNickName(pUser);
        const float fNickAnchor = bOwn ? m_Layout.fOwnNickAnchor : m_Layout.fNickAnchor;
        if (CCLabelTTF* pNick =
                MakeGameLabel(strNick.c_str(), bOwn ? m_Layout.fOwnNickSize : m_Layout.fNickSize,
                          bOwn ? m_Layout.ownNickColour : m_Layout.nickColour, CCPoint(fNickAnchor, 0.5f),
                          Add(m_Layout.ptHead[s], bOwn ? m_Layout.ptOwnNick : m_Layout.ptNick)))
            addChild(pNick, 0, TagNick(s));

        // The mark is created for every taken seat and then hidden unless the user is ready.
        // BeginHand removes it by its tag when a hand starts.
        RemoveChildrenByTag(TagReady(s));
        CCSprite* pReady = CCSprite::createWithSpriteFrameName("game_ready.png");
        pReady->setPosition(m_Layout.ptReady[s]);
        addChild(pReady, 0, TagReady(s));
        // Status 3 is the one that shows the ready mark. For another player it also clears the
        // cards of the last hand, while the own cards stay on view until BeginHand.
        if (pUser->cbUserStatus == 3) {
            if (!bOwn)
                for (int nTag : {TagDealt(s), TagShown(s), TagType(s)}) RemoveChildrenByTag(nTag);
        } else {
            pReady->setVisible(false);
        }
    }
}

// ---- clock -----------------------------------------------------------------------------------------

void OxTableViewLayer::SetClock(int nSeconds) {
    // Starts or restarts the countdown. Scheduling a selector that already runs does not add a
    // second timer, so a new value simply replaces the old one.
    m_nClockSeconds = nSeconds;
    schedule(schedule_selector(OxTableViewLayer::OnClockTimer), 1.0f);
    m_pClockSprite->setVisible(true);
    // The first tick is made by hand so that the digits appear at once. SetClock(5) shows 5 now,
    // then 4, 3, 2, 1 at one-second steps, and the timeout comes after five seconds. A value of 0
    // would run the timeout inside this very call.
    OnClockTimer(0);
}

// A stopped clock never reaches OnClockTimeout, so whatever the timeout would have done in the
// current phase does not happen.
void OxTableViewLayer::StopClock() {
    unschedule(schedule_selector(OxTableViewLayer::OnClockTimer));
    m_pClockSprite->removeAllChildrenWithCleanup(true);
    m_pClockSprite->setVisible(false);
}

void OxTableViewLayer::OnClockTimer(float dt) {
    if (m_nClockSeconds >= 1) {
        // Two digits: the clock is only given values below 100.
        const int nShown = m_nClockSeconds > 99 ? 99 : m_nClockSeconds;
        ShowClockDigits(m_pClockSprite, nShown, m_Layout.ptClockDigits[0], m_Layout.ptClockDigits[1]);
        --m_nClockSeconds;
        return;
    }
    // The timer is removed before the timeout is handled; in the other order a clock started
    // during the handling would be stopped again.
    unschedule(schedule_selector(OxTableViewLayer::OnClockTimer));
    OnClockTimeout(m_nGamePhase);
}

// ---- cards -----------------------------------------------------------------------------------------

std::string OxTableViewLayer::SetCardSprite(BYTE cbCard) const {
    // The low four bits hold the value of the card and the rest of the byte its colour.
    const int nValue = cbCard & 0x0F;
    // Each row holds the small and the big joker of one numbering, chosen by nJokers. Row 0 is
    // matched by value alone, so 0x4E counts as the small joker because its low four bits are 14;
    // the other rows compare the whole byte.
    const BYTE jokers[3][2] = {{0x4E, 0x4F}, {OX2_SMALL_JOKER, OX2_BIG_JOKER}, {OX4TB_SMALL_JOKER, OX4TB_BIG_JOKER}};
    // A number outside 0..2 falls back to the first numbering, which keeps the index inside the
    // table.
    const int nJokers = m_Layout.nJokers >= 0 && m_Layout.nJokers < 3 ? m_Layout.nJokers : 0;
    if (nJokers == 0 ? nValue == 14 : cbCard == jokers[nJokers][0]) return "xiaowang.png";
    if (nJokers == 0 ? nValue == 15 : cbCard == jokers[nJokers][1]) return "dawang.png";
    // A byte without a picture (0, another colour, a value out of 1..13) shows the card back.
    const std::string strFace = CardFaceFrameName(cbCard);
    return strFace.empty() ? m_Layout.pszCardBack : strFace;
}

// Sends one card flying from the middle to its place. A seat out of range or one that already has
// all its cards is ignored.
void OxTableViewLayer::DealCardToSeat(WORD wSeat, BYTE cbCard) {
    if (wSeat >= kMaxChairs || m_nDealtCount[wSeat] >= OX_TABLE_CARDS) return;
    // The count goes up when the card is launched, not when it lands. LandOwnCards relies on this
    // to know how many cards are still owed to the own row.
    const int n = m_nDealtCount[wSeat]++;
    CCSprite* pCard = CCSprite::createWithSpriteFrameName(m_Layout.pszCardBack);
    pCard->setPosition(kDealOrigin);
    addChild(pCard, 0, TagDealt(wSeat));
    // Card n lies n steps from the start point, so the third card (n = 2) is two steps away.
    const CCPoint target(m_Layout.ptDealStart[wSeat].x + n * m_Layout.ptDealStep[wSeat].x,
                         m_Layout.ptDealStart[wSeat].y + n * m_Layout.ptDealStep[wSeat].y);
    CCFiniteTimeAction* pMove = CCMoveTo::create(kDealFlight, target);
    if (wSeat == m_Layout.nOwnSeat) {
        // The value waits here until the flight is over, then TurnOwnCard takes the values in the
        // same order. For other seats the value is not kept, as only the back is shown.
        m_cbOwnCards[n] = cbCard;
        pCard->runAction(CCSequence::create(
            pMove, CCCallFuncND::create(this, callfuncND_selector(OxTableViewLayer::OnOwnCardArrived), nullptr), nullptr));
    } else {
        pCard->runAction(pMove);
    }
}

void OxTableViewLayer::OnOwnCardArrived(CCNode* pSender, void* pData) {
    const int s = m_Layout.nOwnSeat;
    if (m_Layout.bBanker) ShowStatusText("等待玩家开牌");
    // All own cards in flight share one tag, so the sender is not looked up. Each arrival removes
    // one back and turns one face, which keeps the two numbers in step.
    if (CCNode* pBack = getChildByTag(TagDealt(s))) removeChild(pBack, true);
    if (!TurnOwnCard()) return;
    if (m_nDealtCount[s] >= OX_TABLE_CARDS && m_bAutoMode)
        schedule(schedule_selector(OxTableViewLayer::OnAutoOpenTimer), 1.0f);
    // The clock may have run out while this card was in the air. If the deal timer has already
    // ended, this landing is the last chance to send the opening that was put off.
    OpenWhenDealt();
}

// Adds the next face to the own row and returns false once the row is full, which also ends the
// loop in LandOwnCards. With the default row, card 3 stands at x = 540 + 35 * 3 = 645.
bool OxTableViewLayer::TurnOwnCard() {
    const int k = m_nOwnShownCount;
    if (k >= OX_TABLE_CARDS) return false;
    CCSprite* pCard = CCSprite::createWithSpriteFrameName(SetCardSprite(m_cbOwnCards[k]).c_str());
    pCard->setPosition(CCPoint(m_Layout.fOwnRowX + 35 * k, m_Layout.fOwnRowY));
    pCard->setScale(0.9f);
    addChild(pCard, 0, TagOwnCards());
    ++m_nOwnShownCount;
    return true;
}

// The cards must already be in m_cbHands and m_nDealRound must be back at 0, which BeginHand sees
// to; with an old round count the first tick would end the deal without dealing. The first round
// goes out one interval after this call, not at once.
void OxTableViewLayer::StartDeal(WORD wFirstChair) {
    m_wDealFrom = wFirstChair;
    m_bDealing = true;
    schedule(schedule_selector(OxTableViewLayer::OnDealTimer), m_Layout.fDealInterval);
}

// Each tick deals one round, and the tick after the last round closes the deal. At an interval of
// 0.2 the five rounds leave between 0.2 and 1.0 seconds and the closing comes at 1.2.
void OxTableViewLayer::OnDealTimer(float dt) {
    if (m_nDealRound < OX_TABLE_CARDS) {
        DealRound(m_wDealFrom, m_Layout.nChairs, m_Layout.bDealPlayingOnly);
        return;
    }
    unschedule(schedule_selector(OxTableViewLayer::OnDealTimer));
    m_bDealing = false;
    // Only a chair that was dealt in has a hand to open.
    if (!OwnDealtIn()) {
        // Without a hand there is nothing to open, so a put-off opening is dropped. A banker game
        // still runs the clock for this user.
        m_bOpenDue = false;
        if (m_Layout.bBanker) SetClock(m_Layout.nOpenClock);
        return;
    }
    if (!m_bAutoMode && !Watching() && !m_bOpened) ShowButton(BTN_OPEN, true);
    SetClock(m_Layout.nOpenClock);
    OpenWhenDealt();
}

// Sends the opening that OnClockTimeout had to put off. It is called when the deal timer ends and
// at each own landing, and it does nothing until DealOver() holds.
void OxTableViewLayer::OpenWhenDealt() {
    if (!m_bOpenDue || !DealOver()) return;
    // Cleared before the checks below, so a put-off opening is used up once even if the hand has
    // ended or was opened by then.
    m_bOpenDue = false;
    const bool bHandRuns = m_nGamePhase == PHASE_DEAL || m_nGamePhase == PHASE_OPEN;
    if (bHandRuns && !Watching() && !m_bOpened && OwnDealtIn()) SendOpenCard();
}

// Ends a running deal at once, for instance when the next hand begins early. The pending opening
// and the auto opening are cancelled too, so that nothing of the old hand is sent during the new
// one.
void OxTableViewLayer::StopDeal() {
    unschedule(schedule_selector(OxTableViewLayer::OnDealTimer));
    m_bDealing = false;
    m_bOpenDue = false;
    unschedule(schedule_selector(OxTableViewLayer::OnAutoOpenTimer));
    // The own cards still flying land now (their arrival would come after the hand).
    LandOwnCards();
}

// Replaces the backs still on their way with faces. With five cards dealt and three already
// turned, the loop turns the last two.
void OxTableViewLayer::LandOwnCards() {
    RemoveChildrenByTag(TagDealt(m_Layout.nOwnSeat));
    while (m_nOwnShownCount < m_nDealtCount[m_Layout.nOwnSeat] && TurnOwnCard()) {
    }
}

void OxTableViewLayer::OnAutoOpenTimer(float dt) {
    // schedule() repeats until it is stopped. The auto timers are meant to fire once, so each of
    // them unschedules itself first.
    unschedule(schedule_selector(OxTableViewLayer::OnAutoOpenTimer));
    // A second has passed since the timer was set, so the hand may have ended or been opened in
    // the meantime.
    if (!m_bOpened && (m_nGamePhase == PHASE_DEAL || m_nGamePhase == PHASE_OPEN)) SendOpenCard();
}

// Replaces the turned cards with the laid-out hand. With no cards given it only empties the row.
void OxTableViewLayer::ShowOwnCards(const BYTE* pCards, BYTE cbCount) {
    RemoveChildrenByTag(TagOwnCards());
    for (int i = 0; i < cbCount && i < OX_TABLE_CARDS && pCards != nullptr; ++i) {
        CCSprite* pCard = CCSprite::createWithSpriteFrameName(SetCardSprite(pCards[i]).c_str());
        // The gap parts the first three cards from the last two. With the defaults the cards stand
        // at x = 540, 575, 610, 675 and 710.
        const float x = m_Layout.fOwnRowX + (i >= 3 ? m_Layout.fOwnRowGap : 0) + 35 * i;
        pCard->setPosition(CCPoint(x, m_Layout.fOwnRowY));
        pCard->setScale(0.9f);
        addChild(pCard, 0, TagOwnLaid());
    }
}

// Shows a hand as one plain row. cbCount is only tested for zero; otherwise pCards must hold
// OX_TABLE_CARDS bytes, whatever the count says.
void OxTableViewLayer::ShowSeatCards(WORD wSeat, const BYTE* pCards, BYTE cbCount) {
    if (wSeat >= kMaxChairs) return;
    RemoveChildrenByTag(TagDealt(wSeat));
    if (cbCount == 0 || pCards == nullptr) return;
    for (int i = 0; i < OX_TABLE_CARDS; ++i) {
        CCSprite* pCard = CCSprite::createWithSpriteFrameName(SetCardSprite(pCards[i]).c_str());
        pCard->setPosition(CCPoint(m_Layout.ptSeatRow[wSeat].x + 28 * i, m_Layout.ptSeatRow[wSeat].y));
        pCard->setScale(0.6f);
        addChild(pCard, 0, TagShown(wSeat));
    }
}

// Shows a hand in two groups, cards 0 to 2 at the lower point and cards 3 and 4 at the upper one.
// The caller must pass the cards already in that order, and all five of them.
void OxTableViewLayer::ShowSeatOxCards(WORD wSeat, const BYTE* pCards, BYTE cbCount) {
    if (wSeat >= kMaxChairs) return;
    RemoveChildrenByTag(TagDealt(wSeat));
    if (cbCount == 0 || pCards == nullptr) return;
    // Children of equal z are drawn in the order they were added, so this order decides which
    // group overlaps the other. Pair first puts the three cards on top.
    static const int kInOrder[OX_TABLE_CARDS] = {0, 1, 2, 3, 4}, kPairFirst[OX_TABLE_CARDS] = {3, 4, 0, 1, 2};
    const float fStep = m_Layout.fOxCardStep > 0 ? m_Layout.fOxCardStep : 30;
    for (int n = 0; n < OX_TABLE_CARDS; ++n) {
        const int i = m_Layout.bPairFirst ? kPairFirst[n] : kInOrder[n];
        const CCPoint& base = i >= 3 ? m_Layout.ptSeatUpper[wSeat] : m_Layout.ptSeatLower[wSeat];
        CCSprite* pCard = CCSprite::createWithSpriteFrameName(SetCardSprite(pCards[i]).c_str());
        // The offset uses the card's index, not the drawing order, so both orders give the same
        // places. At a step of 30, card 3 stands 90 to the right of the upper point.
        pCard->setPosition(CCPoint(base.x + fStep * i, base.y));
        pCard->setScale(0.6f);
        addChild(pCard, 0, TagShown(wSeat));
    }
}

// Maps every byte to a picture, so callers need no check: 0 to 9 have their own, 10 and 11 share
// one, 12 and 13 share one, 14 stands alone, and anything higher takes the last.
const char* OxTableViewLayer::CardTypeImage(BYTE cbType) {
    static const char* const kBulls[10] = {"wuniu.png",  "niu_1.png", "niu_2.png", "niu_3.png", "niu_4.png",
                                           "niu_5.png",  "niu_6.png", "niu_7.png", "niu_8.png", "niu_9.png"};
    if (cbType < 10) return kBulls[cbType];
    if (cbType <= 11) return "niuniu.png";
    if (cbType <= 13) return "niu_j.png";
    if (cbType == 14) return "niu_5x.png";
    return "niu_zd.png";
}

void OxTableViewLayer::ShowWinFrame(WORD wSeat, const CCPoint& pt) {
    CCSpriteFrameCache* pCache = CCSpriteFrameCache::sharedSpriteFrameCache();
    pCache->addSpriteFramesWithFile("Common/kuang.plist", "Common/kuang.png");
    CCArray* pFrames = CCArray::create();
    for (int i = 0; i < 3; ++i) {
        char szName[16];
        std::snprintf(szName, sizeof(szName), "kuang%d.png", i);
        // A frame that is not in the cache is skipped; the check before runAction then keeps an
        // empty animation from being run.
        if (CCSpriteFrame* pFrame = pCache->spriteFrameByName(szName)) pFrames->addObject(pFrame);
    }
    CCAnimation* pAnimation = CCAnimation::createWithSpriteFrames(pFrames, 0.3f * 0.5f);
    CCSprite* pFrameSprite = CCSprite::create();
    pFrameSprite->setPosition(pt);
    // A negative number scales the frame at every seat, any other only at that seat. The layout
    // defaults leave it at 0, which means seat 0.
    if (m_Layout.nWinScaleSeat < 0 || wSeat == m_Layout.nWinScaleSeat) {
        pFrameSprite->setScaleX(m_Layout.fWinScaleX);
        pFrameSprite->setScaleY(m_Layout.fWinScaleY);
    }
    addChild(pFrameSprite, 4, TagWinFrame());
    if (pFrames->count() > 0) pFrameSprite->runAction(CCRepeatForever::create(CCAnimate::create(pAnimation)));
}

// Only one status line exists at a time. The label is a child of its back plate, so removing the
// tag takes both away, and null just clears the line.
void OxTableViewLayer::ShowStatusText(const char* pszText) {
    RemoveChildrenByTag(TagStatus());
    if (pszText == nullptr) return;
    CCSprite* pBack = CCSprite::createWithSpriteFrameName("titleback.png");
    pBack->setPosition(m_Layout.ptTitle);
    addChild(pBack, 0, TagStatus());
    if (CCLabelTTF* pLabel = MakeGameLabel(pszText, 28, kStatusColour, CCPoint(0.5f, 0.5f), m_Layout.ptTitleText))
        pBack->addChild(pLabel);
}

void OxTableViewLayer::ShowStakePlate(WORD wSeat, int64 lStake) {
    char szText[40];
    if (m_Layout.bPlainStake)
        std::snprintf(szText, sizeof(szText), "%" PRId64 " ", lStake);
    else
        FormatThousands(lStake, szText);
    ShowPlate(wSeat, szText);
}

void OxTableViewLayer::ShowResultPlate(WORD wSeat, int64 lResult) {
    char szText[40];
    // Only a gain needs an added sign: 500 becomes "+500", -500 brings its own minus, and 0 stays
    // "0".
    std::snprintf(szText, sizeof(szText), lResult > 0 ? "+%" PRId64 : "%" PRId64, lResult);
    ShowPlate(wSeat, szText);
}

// Stake and result share one plate per seat, so the result shown at the end takes the place of the
// stake. The label positions are inside the plate, not on the table.
void OxTableViewLayer::ShowPlate(WORD wSeat, const char* pszText) {
    if (wSeat >= kMaxChairs) return;
    RemoveChildrenByTag(TagPlate(wSeat));
    CCSprite* pPlate = CCSprite::createWithSpriteFrameName(m_Layout.pszPlate);
    pPlate->setPosition(m_Layout.ptPlate[wSeat]);
    addChild(pPlate, 0, TagPlate(wSeat));
    CCLabelTTF* pLabel = m_Layout.bPlainStake
                             ? MakeGameLabel(pszText, 28, kChipColour, CCPoint(0.5f, 0.5f), CCPoint(70, 28))
                             : MakeGameLabel(pszText, 25, kPlateColour, CCPoint(0, 0.5f), CCPoint(50, 23));
    if (pLabel != nullptr) pPlate->addChild(pLabel);
}

// The chips stand at x = 320, 540, 760 and 980. SendStake works out the amount again from
// m_lMaxStake and the chip's number, so the label matches what is sent only if the same maximum is
// passed here.
void OxTableViewLayer::ShowStakeChips(int64 lMaxStake) {
    for (int k = 0; k < 4; ++k) {
        RemoveChildrenByTag(TagChip(k));
        m_lChipStakes[k] = OxBankerStake(lMaxStake, k);
        CCSprite* pChip = CCSprite::createWithSpriteFrameName("Goldback_normal.png");
        pChip->setPosition(CCPoint(320 + 220 * k, 250));
        addChild(pChip, 0, TagChip(k));
        m_pBetChip[k] = pChip;
        char szText[40];
        std::snprintf(szText, sizeof(szText), "%" PRId64 " ", m_lChipStakes[k]);
        if (CCLabelTTF* pLabel = MakeGameLabel(szText, 28, kChipColour, CCPoint(0.5f, 0.5f), CCPoint(90, 29)))
            pChip->addChild(pLabel);
    }
}

// The chips are only hidden, which is enough for StakeChipAt to pass over them; BeginHand removes
// them.
void OxTableViewLayer::HideStakeChips() {
    for (int k = 0; k < 4; ++k)
        if (CCNode* pChip = getChildByTag(TagChip(k))) pChip->setVisible(false);
}

// Returns the number of the visible chip under the point, or -1. The point must be in this layer's
// coordinates, and the box takes the plain content size, so a scaled chip would need its scale
// included here.
int OxTableViewLayer::StakeChipAt(const CCPoint& pt) {
    for (int k = 0; k < 4; ++k) {
        CCNode* pChip = getChildByTag(TagChip(k));
        if (pChip == nullptr || !pChip->isVisible() || pChip != m_pBetChip[k]) continue;
        const CCSize size = pChip->getContentSize();
        const CCPoint anchor = pChip->getAnchorPoint();
        const CCRect box(pChip->getPositionX() - anchor.x * size.width, pChip->getPositionY() - anchor.y * size.height,
                         size.width, size.height);
        if (box.containsPoint(pt)) return k;
    }
    return -1;
}

void OxTableViewLayer::SendReady() {
    ClientSocketSink::GetInstance()->SendCmd(100, 2);
    ShowButton(BTN_START, false);
    // Before a hand the clock's timeout leaves the table, so it must not go on running once the
    // user is ready.
    StopClock();
}

void OxTableViewLayer::OnAutoReadyTimer(float dt) {
    unschedule(schedule_selector(OxTableViewLayer::OnAutoReadyTimer));
    SendReady();
}

// Deals one card to each chair in turn, beginning with the first: with 5 chairs and first chair 3
// the order is 3, 4, 0, 1, 2. m_nDealRound picks the card of each hand and is not checked here;
// OnDealTimer keeps it below OX_TABLE_CARDS.
void OxTableViewLayer::DealRound(int nFirstChair, int nChairs, bool bPlayingOnly) {
    PlayEffect("SEND_CARD");
    for (int k = 0; k < nChairs; ++k) {
        const int c = (nFirstChair + k) % nChairs;
        const BYTE cbCard = m_cbHands[c][m_nDealRound];
        // A card byte of 0 means the chair has no card for this round, so nothing flies to its
        // seat.
        if ((!bPlayingOnly || m_cbPlayStatus[c] == 1) && cbCard != 0) DealCardToSeat(m_wSeatOfChair[c], cbCard);
    }
    ++m_nDealRound;
}

void OxTableViewLayer::ShowOpenedMark(WORD wSeat) {
    RemoveChildrenByTag(TagOpened(wSeat));
    CCSprite* pMark = CCSprite::createWithSpriteFrameName("opencardok.png");
    pMark->setPosition(m_Layout.ptOpened[wSeat]);
    addChild(pMark, 100, TagOpened(wSeat));
}

void OxTableViewLayer::ClearSeatMarks(int nSeats) {
    for (int s = 0; s < nSeats; ++s) {
        RemoveChildrenByTag(TagOpened(s));
        RemoveChildrenByTag(TagPlate(s));
    }
    SetGameStatus(0);
}

void OxTableViewLayer::ShowBankerMark(WORD wSeat) {
    // The mark uses the same tag as the turned own cards. BeginHand thus clears it without a step
    // of its own, but showing it after the deal would wipe the own row, so it belongs before the
    // deal.
    RemoveChildrenByTag(TagOwnCards());
    CCSprite* pMark = CCSprite::createWithSpriteFrameName("bank.png");
    pMark->setPosition(m_Layout.ptBanker[wSeat]);
    addChild(pMark, 0, TagOwnCards());
}

void OxTableViewLayer::HideCallButtons() {
    ShowButton(BTN_CALL_OK, false);
    ShowButton(BTN_CALL_CANCEL, false);
}

// pLaid must have the group of three first, since ShowOwnCards puts the gap after the third card.
// For type 0 there is no group to show and the row stays as it was dealt.
void OxTableViewLayer::ShowOwnOpenedHand(const BYTE* pLaid, BYTE cbType) {
    RemoveChildrenByTag(TagOwnType());
    if (cbType > 0) ShowOwnCards(pLaid, OX_TABLE_CARDS);
    CCSprite* pType = CCSprite::createWithSpriteFrameName(CardTypeImage(cbType));
    pType->setPosition(m_Layout.ptType[m_Layout.nOwnSeat]);
    addChild(pType, 0, TagOwnType());
}

void OxTableViewLayer::ShowPlayerStakes(int nChairs, int64 lStake) {
    for (int c = 0; c < nChairs; ++c) {
        m_wSeatOfChair[c] = SeatOf(static_cast<WORD>(c));
        if (UserAt(static_cast<WORD>(c)) == nullptr) continue;
        // DealRound looks at this status when the layout deals to playing chairs only, so for such
        // a layout the status has to be set before the deal.
        m_cbPlayStatus[c] = 1;
        ShowStakePlate(m_wSeatOfChair[c], lStake);
    }
}

// Lays out a seat's hand at the end: two groups with a type above 0, a plain row without one, each
// with its own place for the type picture.
void OxTableViewLayer::ShowSeatEndHand(WORD wSeat, const BYTE* pCards, BYTE cbType) {
    RemoveChildrenByTag(TagType(wSeat));
    CCSprite* pType = CCSprite::createWithSpriteFrameName(CardTypeImage(cbType));
    if (cbType > 0) {
        ShowSeatOxCards(wSeat, pCards, OX_TABLE_CARDS);
        pType->setPosition(m_Layout.ptType[wSeat]);
        // One strong hand at any seat is enough. ShowHandResults picks its sound from this flag,
        // so it must run after the hands of all seats were shown.
        if (cbType >= OX_VALUE_OXOX) m_bBigHand = true;
    } else {
        ShowSeatCards(wSeat, pCards, OX_TABLE_CARDS);
        pType->setPosition(m_Layout.ptNoBull[wSeat]);
    }
    addChild(pType, 0, TagType(wSeat));
}

// pResults is indexed by chair and must hold nChairs entries. An own chair outside that range
// counts as 0, and 0 plays the same sound as a loss.
void OxTableViewLayer::ShowHandResults(const int64* pResults, int nChairs) {
    const WORD wOwnChair = GetSelfChairID();
    const int64 lOwn = wOwnChair < nChairs ? pResults[wOwnChair] : 0;
    PlayEffect(m_bBigHand ? "GAME_OXOX" : lOwn > 0 ? "GAME_WIN" : "GAME_LOST");
    for (int c = 0; c < nChairs; ++c) {
        m_wSeatOfChair[c] = SeatOf(static_cast<WORD>(c));
        const WORD s = m_wSeatOfChair[c];
        if (UserAt(static_cast<WORD>(c)) == nullptr) continue;
        ShowResultPlate(s, pResults[c]);
        if (pResults[c] > 0) ShowWinFrame(s, m_Layout.ptHead[s]);
    }
    if (m_bAutoMode) {
        // The pause leaves the results on view before the next ready is sent. Without auto mode
        // the user gets the start button and 15 seconds instead.
        schedule(schedule_selector(OxTableViewLayer::OnAutoReadyTimer), 2.0f);
    } else {
        ShowButton(BTN_START, true);
        SetClock(15);
    }
}

// ---- auto mode --------------------------------------------------------------------------------------

void OxTableViewLayer::OpenAutoPanel() {
    if (m_pAutoPanel == nullptr) {
        m_pAutoPanel = CCSprite::createWithSpriteFrameName("TG_Back.png");
        m_pAutoPanel->setPosition(CCPoint(650, 200));
        addChild(m_pAutoPanel, 1000);
    } else {
        m_pAutoPanel->setVisible(true);
    }
    // The loop needs the tags from BTN_TG_MAX to BTN_TG_CANCEL to be consecutive, with no other
    // button between them. CloseAutoPanel needs the same.
    for (int nTag = BTN_TG_MAX; nTag <= BTN_TG_CANCEL; ++nTag) ShowButton(nTag, true);
    m_bAutoPanel = true;
}

void OxTableViewLayer::CloseAutoPanel() {
    if (m_pAutoPanel != nullptr) m_pAutoPanel->setVisible(false);
    for (int nTag = BTN_TG_MAX; nTag <= BTN_TG_CANCEL; ++nTag) ShowButton(nTag, false);
    m_bAutoPanel = false;
}

void OxTableViewLayer::ChooseAutoStake(int nTag) {
    if (nTag == BTN_TG_RAND) {
        m_bAutoRandom = true;
        m_nAutoChoice = std::rand() % 4;
    } else {
        m_bAutoRandom = false;
        // Gives 0..3, the same choice number that the chips use, provided the four stake tags
        // follow each other in that order.
        m_nAutoChoice = nTag - BTN_TG_MAX;
    }
    SetAutoMode(true);
    CloseAutoPanel();
}

void OxTableViewLayer::SetAutoMode(bool bOn) {
    m_bAutoMode = bOn;
    ShowButton(BTN_AUTO_ON, !bOn);
    ShowButton(BTN_AUTO_OFF, bOn);
}

// Returns true when the tag belonged to the auto mode, false when it was not handled.
bool OxTableViewLayer::OnAutoPanelButton(int nTag) {
    switch (nTag) {
        case BTN_AUTO_ON: OpenAutoPanel(); return true;
        case BTN_AUTO_OFF:
            CloseAutoPanel();
            m_bAutoRandom = false;
            SetAutoMode(false);
            return true;
        case BTN_TG_MAX:
        case BTN_TG_4_5:
        case BTN_TG_1_2:
        case BTN_TG_1_5:
        case BTN_TG_RAND: ChooseAutoStake(nTag); return true;
        // Only closes the panel; the auto mode and the earlier stake choice stay as they were.
        case BTN_TG_CANCEL: CloseAutoPanel(); return true;
        default: return false;
    }
}

// Also empties m_cbHands, so the cards of a new hand must be stored after BeginHand, not before.
// The auto mode and its stake choice are kept from hand to hand.
void OxTableViewLayer::ClearHandState() {
    std::fill(m_nDealtCount, m_nDealtCount + kMaxChairs, 0);
    m_nOwnShownCount = 0;
    m_nDealRound = 0;
    std::memset(m_cbHands, 0, sizeof(m_cbHands));
    std::memset(m_cbOwnCards, 0, sizeof(m_cbOwnCards));
    m_bBigHand = false;
    m_bAsked = m_bAnswered = m_bStaked = m_bOpened = false;
    m_bOpenDue = false;
}

// ---- the steps of a hand ----------------------------------------------------------------------------

void OxTableViewLayer::BeginHand() {
    // Must come before the row is cleared and the counts are reset: StopDeal may still turn old
    // cards into the own row, and it needs the old counts to know how many.
    StopDeal();
    PlayEffect("GAME_START");
    RemoveChildrenByTag(TagOwnCards());
    for (int s = 0; s < m_Layout.nChairs; ++s) {
        if (CCNode* pReady = getChildByTag(TagReady(s))) removeChild(pReady, true);
        for (int nTag : {TagType(s), TagPlate(s), TagDealt(s), TagShown(s)}) RemoveChildrenByTag(nTag);
        if (m_Layout.bBanker) RemoveChildrenByTag(TagCallMark(s));
    }
    if (m_Layout.bBanker)
        for (int k = 0; k < 4; ++k) RemoveChildrenByTag(TagChip(k));
    RemoveChildrenByTag(TagWinFrame());
    ShowButton(BTN_START, false);
    ClearHandState();
}

// Goes straight to the deal, with neither a calling nor a stake phase.
void OxTableViewLayer::BeginCompareAllHand() {
    m_nGamePhase = PHASE_DEAL;
    BeginHand();
}

void OxTableViewLayer::BeginCalling(bool bAsked) {
    // The first tick only shows 5, so it does no harm that the phase is set on the next line; the
    // timeout reads it five seconds later.
    SetClock(5);
    m_nGamePhase = PHASE_CALL;
    ShowStatusText("等待玩家叫庄");
    m_bAsked = bAsked;
    // The auto mode waits a second before it answers, and the buttons stay hidden so that the user
    // does not answer as well.
    if (bAsked && m_bAutoMode) {
        HideCallButtons();
        schedule(schedule_selector(OxTableViewLayer::OnAutoCallTimer), 1.0f);
    } else {
        ShowButton(BTN_CALL_OK, bAsked);
        ShowButton(BTN_CALL_CANCEL, bAsked);
    }
}

void OxTableViewLayer::AnswerCall(bool bCall) {
    // The button, the auto timer and the clock's timeout can all lead here. The timer and the
    // timeout check this flag, so an answer already given keeps them from sending another.
    m_bAnswered = true;
    HideCallButtons();
    SendCallAnswer(bCall);
}

void OxTableViewLayer::OnAutoCallTimer(float dt) {
    unschedule(schedule_selector(OxTableViewLayer::OnAutoCallTimer));
    if (m_nGamePhase == PHASE_CALL && m_bAsked && !m_bAnswered && !Watching()) AnswerCall(m_Layout.bCallByDefault);
}

void OxTableViewLayer::BeginStakes(int64 lMaxStake, WORD wBankerChair) {
    m_lMaxStake = lMaxStake;
    m_wBankerChair = wBankerChair;
    m_nGamePhase = PHASE_STAKE;
    ShowBankerMark(SeatOf(wBankerChair));
    ShowStatusText("等待玩家下注");
    for (int s = 0; s < m_Layout.nChairs; ++s) RemoveChildrenByTag(TagCallMark(s));
    // The calling is over, answered or not.
    HideCallButtons();
    SetClock(5);
    // The banker does not stake against himself and a watcher has no stake. The clock still runs
    // for both, and its timeout sends nothing for them.
    if (OwnIsBanker() || Watching()) return;
    if (m_bAutoMode)
        schedule(schedule_selector(OxTableViewLayer::OnAutoBetTimer), 1.0f);
    else
        ShowStakeChips(m_lMaxStake);
}

void OxTableViewLayer::OnAutoBetTimer(float dt) {
    unschedule(schedule_selector(OxTableViewLayer::OnAutoBetTimer));
    if (m_nGamePhase != PHASE_STAKE || m_bStaked) return;
    PlayEffect("ADD_SCORE");
    // A random choice is drawn anew for each hand, so the number drawn when the panel was used is
    // only a first value.
    if (m_bAutoRandom) m_nAutoChoice = std::rand() % 4;
    SendStake(m_nAutoChoice);
}

void OxTableViewLayer::SendStake(int nChoice) {
    // Touch, auto timer and clock all check this flag, so whichever comes first sends the only
    // stake of the hand.
    m_bStaked = true;
    HideStakeChips();
    SendStakeRequest(OxBankerStake(m_lMaxStake, nChoice));
}

// Only looks for a stake chip. The banker and watchers need no test here: BeginStakes gave them no
// chips, so StakeChipAt answers -1. The touch is claimed in every case.
bool OxTableViewLayer::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) {
    if (!m_Layout.bBanker || m_nGamePhase != PHASE_STAKE || m_bStaked) return true;
    const int k = StakeChipAt(convertTouchToNodeSpace(pTouch));
    if (k < 0) return true;
    SendStake(k);
    PlayEffect("ADD_SCORE");
    return true;
}

void OxTableViewLayer::ShowPlayerStake(WORD wChairID, int64 lStake) {
    ShowStakePlate(SeatOf(wChairID), lStake);
    PlayEffect("ADD_SCORE");
}

void OxTableViewLayer::ShowPlayerOpened(WORD wChairID) {
    if (wChairID >= m_Layout.nChairs) return;  // no such chair
    // The first player to open moves the whole table into the opening phase, also for a watcher or
    // when the own hand is the one opened.
    m_nGamePhase = PHASE_OPEN;
    PlayEffect("PASS_CARD");
    UpdateSeatMap();
    const WORD s = m_wSeatOfChair[wChairID];
    if (Watching() || s == m_Layout.nOwnSeat) return;
    ShowOpenedMark(s);
}

// A status that is neither free nor between call and play leaves the button unchanged.
void OxTableViewLayer::ShowStartForScene(BYTE cbStatus) {
    if (cbStatus == OX_STATUS_FREE)
        ShowButton(BTN_START, true);
    else if (cbStatus >= OX_STATUS_CALL && cbStatus <= OX_STATUS_PLAY)
        ShowButton(BTN_START, false);
}

// Acts for a user who let the clock run out. Before and after a hand that means leaving the table;
// during a hand the missing step is sent by default, unless the user is watching or has already
// done it.
void OxTableViewLayer::OnClockTimeout(int nPhase) {
    switch (nPhase) {
        case PHASE_NONE:
        case PHASE_END: LeaveTable(); break;
        case PHASE_CALL:
            if (!Watching() && m_bAsked && !m_bAnswered) AnswerCall(m_Layout.bCallByDefault);
            break;
        case PHASE_STAKE:
            // Choice 3 is the last of the four chips.
            if (!Watching() && !m_bStaked && !OwnIsBanker()) SendStake(3);
            break;
        default:
            if (Watching() || m_bOpened) break;
            // A hand still being dealt is not opened before its last card has landed.
            if (!DealOver())
                m_bOpenDue = true;
            else if (OwnDealtIn())
                SendOpenCard();
            break;
    }
}

// ---- layouts ---------------------------------------------------------------------------------------

OxTableLayout OxTableLayoutDefaults() {
    OxTableLayout l{};  // every value not set below is zero or null
    // A layout still has to fill in what stays empty here, above all nChairs, the picture names
    // and the seat points. Some zeros carry a meaning: nWinScaleSeat 0 scales the win frame at
    // seat 0, and fOxCardStep 0 stands for a step of 30.
    l.bPlainStake = true;
    l.nTagBase = 100;
    l.pszPlate = "goldback.png";
    l.ptClockOffset = CCPoint(0, 20);
    l.ptClockDigits[0] = CCPoint(24, 30);
    l.ptClockDigits[1] = CCPoint(55, 30);
    l.nFirstClock = 30;
    l.fHeadScale = 0.73f;
    l.fOwnHeadScale = 0.73f;
    l.fOwnGoldSize = 25, l.fOwnGoldAnchor = 0;
    l.fGoldSize = 20, l.fGoldAnchor = 0.5f, l.ptGold = CCPoint(0, -100);
    l.fOwnNickSize = 30, l.fOwnNickAnchor = 0;
    l.ownNickColour = ccc3(0, 221, 253);
    l.fNickSize = 18, l.fNickAnchor = 0.5f, l.ptNick = CCPoint(0, -75);
    l.nickColour = ccc3(252, 255, 0);
    l.fOwnRowX = 540, l.fOwnRowGap = 30, l.fOwnRowY = 150;
    l.ptStart = CCPoint(900, 150);
    l.ptOpen = CCPoint(900, 150);
    l.fWinScaleX = 1.2f, l.fWinScaleY = 1.3f;
    l.fDealInterval = 0.2f;
    l.bDealPlayingOnly = true;
    l.nOpenClock = 15;
    l.nKeptPopupLayer = -1;
    return l;
}

// Each array must hold n points, and n must not exceed the seats of the layout, as nothing is
// checked here. banker may be null for a game without one, which leaves those points at zero.
void SetSeatPoints(OxTableLayout& l, int n, const CCPoint* head, const CCPoint* ready, const CCPoint* plate,
                   const CCPoint* opened, const CCPoint* type, const CCPoint* noBull, const CCPoint* banker) {
    for (int s = 0; s < n; ++s) {
        l.ptHead[s] = head[s], l.ptReady[s] = ready[s], l.ptPlate[s] = plate[s], l.ptOpened[s] = opened[s];
        l.ptType[s] = type[s], l.ptNoBull[s] = noBull[s];
        if (banker != nullptr) l.ptBanker[s] = banker[s];
    }
}

void SetSeatCardPoints(OxTableLayout& l, int n, const CCPoint* dealStart, const CCPoint* dealStep, const CCPoint* row,
                       const CCPoint* upper, const CCPoint* lower) {
    for (int s = 0; s < n; ++s) {
        l.ptDealStart[s] = dealStart[s], l.ptDealStep[s] = dealStep[s];
        // row decides for all three: if it is null, upper and lower are not read, and if it is
        // given, they must be given too.
        if (row != nullptr) l.ptSeatRow[s] = row[s], l.ptSeatUpper[s] = upper[s], l.ptSeatLower[s] = lower[s];
    }
}
