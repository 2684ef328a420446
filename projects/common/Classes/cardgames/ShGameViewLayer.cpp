/*
 * Runs the client's table of a two-player Show Hand game: it turns server records into betting
 * state, chips, cards and a clock, and turns button presses into requests. OnGameMessage hands a
 * record to its handler, which reads it, stores the turn and the stakes, and then updates the
 * display. Records are indexed by chair, while pictures are indexed by seat: 0 the other player at
 * the top, 1 the own player at the bottom. Stakes sit on a round chip until the next cards come,
 * then join the table chip. Dealt cards pass through a timed queue into the card views, and
 * FinishDealing must empty that queue before the next deal or the result is set up.
 */
#include "ShGameViewLayer.h"

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "AlertMessageLayer.h"
#include "ClientSocketSink.h"
#include "CommonFunction.h"
#include "GameUILayer.h"
#include "GlobalUnits.h"
#include "NetCommands.h"
#include "UserManager.h"

USING_NS_CC;

namespace {

const char* const kSheetGame = "ShowHand/GameBack.plist";
const char* const kCardBack = "ShowhandCardBack.png";
const char* const kTextNoScore = "您的乐豆不足，不能继续游戏！";

const char* const kSoundButton = "buttonMusic";
const char* const kMusicBack = "Ox2/BACK_Ox2";
const char* const kSoundGameStart = "GAME_START";
const char* const kSoundSendCard = "SEND_CARD";
const char* const kSoundShowHand = "SHOW_HAND";
const char* const kSoundFollow = "follow";
const char* const kSoundAdd = "add";
const char* const kSoundGiveUp = "giveUp";
const char* const kSoundWin = "GAME_WIN";
const char* const kSoundLost = "GAME_LOST";

// Indexed by the nKind of ShowActionTip, so the order is fixed: 0 pass, 1 add, 2 follow, 3 show
// hand.
const char* const kTips[4] = {"Tips_Pass.png", "Tips_Add.png", "Tips_Follow.png", "Tips_ShowHand.png"};
// Indexed by the colour nibble of a card byte; CardSprite turns away colours above 3 before it
// looks here.
const char* const kColourPrefix[4] = {"fangkuai_", "meihua_", "hongtao_", "heitao_"};

const WORD KIND_ID_SH = 160;
// The handlers move the phase to 1 at the game start, 2 at an action, 3 at new cards and 5 at the
// end. OnClockTick depends on it: a clock that runs out in phase 0 or 5 leaves the table, in the
// others it may give up the hand.
const int kPhaseIdle = 0;
const int kPhaseEnded = 5;
const int64 kMinScoreToPlay = 100;
const int kTurnSeconds = 15;
const int kAfterGameSeconds = 20;

const float kChipSlide = 0.35f;
const float kCardFlight = 0.2f;
const float kCardScale = 0.7f;
const float kStartDealInterval = 0.2f;
// Shorter than the 0.2 s flight of a card, so two cards for one seat can be in the air together
// under the same tag. OnCardDealt therefore removes the sprite that called it and looks by tag
// only as a fallback.
const float kDealInterval = 0.1f;
const float kPeekMove = 0.35f;
const CCPoint kDealOrigin(640, 384);

// Two action records state the same action: the same player, the same player to act next,
// stakes and show hand.
bool SameAction(const SH_CMD_S_AddScore& a, const SH_CMD_S_AddScore& b) {
    // Only bit 0 of cbShowHand is compared, because that is the one bit OnSubAddScore reads from
    // the field.
    return a.wBetUser == b.wBetUser && a.wActingUser == b.wActingUser && a.lRoundStake == b.lRoundStake &&
           a.lFollowScore == b.lFollowScore && (a.cbShowHand & 1) == (b.cbShowHand & 1);
}

const ccColor3B kWhite = {255, 255, 255};
const ccColor3B kDisabled = {20, 70, 70};
const ccColor3B kBlack = {0, 0, 0};
const ccColor3B kScoreColour = {252, 255, 0};
const ccColor3B kAddColour = {255, 250, 120};
const ccColor3B kCaptionColour = {220, 232, 255};
const char* const kTextFollow = "跟注";
const char* const kTextCheck = "过牌";
const char* const kStakeCaptions[2] = {"对方下注", "我的下注"};
const ccColor3B kPotColour = {255, 228, 51};

// Stakes are worked out wide: a hostile server may send any 64-bit amount.
typedef __int128 Wide;

// Brings a wide result back to 64 bits by saturating instead of wrapping: INT64_MAX + 1 becomes
// INT64_MAX, so an overflowing sum cannot turn into a negative stake.
int64 Clamp(Wide v) {
    if (v > INT64_MAX) return INT64_MAX;
    if (v < INT64_MIN) return INT64_MIN;
    return static_cast<int64>(v);
}

// The longest text is INT64_MIN with 20 characters, which fits the 32 bytes with its terminator.
std::string Amount(int64 lAmount) {
    char szText[32];
    std::snprintf(szText, sizeof(szText), "%" PRId64, lAmount);
    return szText;
}

// Returns an autoreleased label, or null when cocos2d cannot create one. Callers test the result
// before adding it, and must add it at once for the parent to keep it alive.
CCLabelTTF* MakeLabel(const std::string& strText, float fSize, const ccColor3B& colour, const CCPoint& pos) {
    CCLabelTTF* pLabel = CCLabelTTF::create(strText.c_str(), "Arial", fSize);
    if (pLabel == nullptr) return nullptr;
    pLabel->setColor(colour);
    pLabel->setPosition(pos);
    return pLabel;
}

// Loops because getChildByTag gives one match at a time and several children may share a tag. The
// cleanup flag also stops the child's running actions, so the end callback of a removed chip or
// card no longer fires; the redraw methods count on that.
void RemoveTagged(CCNode* pNode, int nTag) {
    if (pNode == nullptr) return;
    while (CCNode* pChild = pNode->getChildByTag(nTag)) pNode->removeChild(pChild, true);
}

// Carries a small number through the data pointer of a cocos2d callback; OnChipArrived casts it
// back the same way. It must never be dereferenced.
void* AsData(int n) { return reinterpret_cast<void*>(static_cast<intptr_t>(n)); }

}  // namespace

// ---- chip display ---------------------------------------------------------------------------------

CShowHandChip::CShowHandChip(ShGameViewLayer* pView, int nTag)
    : m_lAmount(0), m_bShown(false), m_bCollect(false), m_nTag(nTag), m_pView(pView) {}

// Replaces the chip's sprite, so one chip has one picture at a time and a slide still under way is
// cancelled with its callback. The label is written from m_lAmount now and does not follow later
// changes, hence SetAmount has to come before this call when the new amount should show.
CCSprite* CShowHandChip::MakeSprite(const CCPoint& pos) {
    RemoveTagged(m_pView, m_nTag);
    CCSprite* pChip = CCSprite::createWithSpriteFrameName("Goldback1.png");
    if (CCLabelTTF* pLabel = MakeLabel(Amount(m_lAmount), 25, kBlack, CCPoint(70, 21))) pChip->addChild(pLabel);
    pChip->setPosition(pos);
    m_pView->addChild(pChip, 0, m_nTag);
    return pChip;
}

// Rebuilds the sprite in place, which also ends a slide that was still running.
void CShowHandChip::UpdateLabel(const CCPoint& pos) { MakeSprite(pos); }

// nType names the chip to OnChipArrived: 0 and 1 are the round chips of the seats, 2 and 3 the
// table chips. bCollect decides what happens on arrival: a collected chip disappears, a bet stays
// where it landed.
void CShowHandChip::MoveBet(const CCPoint& from, const CCPoint& to, int nType, bool bCollect) {
    CCSprite* pChip = MakeSprite(from);
    pChip->runAction(CCSequence::create(
        CCMoveTo::create(kChipSlide, to),
        CCCallFuncND::create(m_pView, callfuncND_selector(ShGameViewLayer::OnChipArrived), AsData(nType)), nullptr));
    // Setting the flags after runAction is early enough, since the callback comes only after the
    // 0.35 s slide.
    m_bShown = true;
    m_bCollect = bCollect;
}

// Called on arrival. A bet placed with bCollect false must stay on the table, so it returns early.
// If a new bet replaces a chip that is still being collected, the old callback is gone with its
// sprite and the new amount is not wiped.
void CShowHandChip::Clear() {
    if (!m_bCollect) return;
    RemoveTagged(m_pView, m_nTag);
    m_bShown = false;
    m_lAmount = 0;
}

// ---- hand display ---------------------------------------------------------------------------------

CShowHandCardView::CShowHandCardView(ShGameViewLayer* pView, int nBaseTag, bool bOwnSeat)
    : m_bHoleShown(false), m_bOwnSeat(bOwnSeat), m_pView(pView) {
    // Cards take the tags nBaseTag + 1 to nBaseTag + MAX_CARDS. The bases of the two seats must be
    // at least MAX_CARDS apart, or redrawing one hand would remove cards of the other.
    for (int k = 0; k < MAX_CARDS; ++k) m_nCardTag[k] = nBaseTag + 1 + k;
}

// Empties the hand but leaves m_bHoleShown as it was; a new hand needs SetHoleShown(false) as
// well, or its hole card would be drawn face up.
void CShowHandCardView::Clear() {
    m_vecCardData.clear();
    for (int k = 0; k < MAX_CARDS; ++k) RemoveTagged(m_pView, m_nCardTag[k]);
}

// Cards beyond MAX_CARDS are dropped and a null pointer adds nothing; the hand is redrawn in
// either case.
void CShowHandCardView::AddCards(const BYTE* pCards, int nCount) {
    for (int i = 0; i < nCount && pCards != nullptr; ++i) {
        if (m_vecCardData.size() >= static_cast<size_t>(MAX_CARDS)) break;
        m_vecCardData.push_back(pCards[i]);
    }
    Redraw(m_bHoleShown);
}

// The hole card is index 0. An empty hand gets it as its first card. Nothing is redrawn here, so
// the caller follows with SetHoleShown.
void CShowHandCardView::SetHoleCard(BYTE cbCard) {
    if (m_vecCardData.empty())
        m_vecCardData.push_back(cbCard);
    else
        m_vecCardData[0] = cbCard;
}

void CShowHandCardView::SetHoleShown(bool bShown) {
    m_bHoleShown = bShown;
    Redraw(m_bHoleShown);
}

// Overwrites the bytes with 0, which CardSprite draws as a back. The number of cards stays the
// same, but their values are gone from this view.
void CShowHandCardView::ShowAllBacks() {
    std::fill(m_vecCardData.begin(), m_vecCardData.end(), 0);
    Redraw(m_bHoleShown);
}

// Draws the hole card as a back for the moment without changing m_bHoleShown, which the next
// AddCards will use again.
void CShowHandCardView::RedrawHidden() { Redraw(false); }

// Cards overlap 35 units apart: index 2 of the own hand is at x = 590 + 70 = 660, y = 126.
CCPoint CShowHandCardView::CardPosition(int nIndex) const {
    return CCPoint(590.0f + 35.0f * nIndex, m_bOwnSeat ? 126.0f : 620.0f);
}

void CShowHandCardView::Redraw(bool bHoleFaceUp) {
    // Taking the old sprites away also stops a peek in progress together with its OnPeekDone
    // callback, so a hole card revealed at the end of the game is not hidden again by an earlier
    // peek.
    for (int k = 0; k < MAX_CARDS; ++k) RemoveTagged(m_pView, m_nCardTag[k]);
    for (size_t j = 0; j < m_vecCardData.size() && j < static_cast<size_t>(MAX_CARDS); ++j) {
        // Only index 0 can be forced to a back; the other cards show what their bytes say.
        const std::string strFrame = j == 0 && !bHoleFaceUp ? std::string(kCardBack) : CardSprite(m_vecCardData[j]);
        CCSprite* pCard = CCSprite::createWithSpriteFrameName(strFrame.c_str());
        pCard->setPosition(CardPosition(static_cast<int>(j)));
        pCard->setScale(kCardScale);
        m_pView->addChild(pCard, 0, m_nCardTag[j]);
    }
}

// Shows the hole card through Redraw's argument alone, so m_bHoleShown stays unchanged and the
// done callback can hide the card again. The other player's hole byte is dealt as 0 during the
// hand, so for him the lifted card still shows its back.
void CShowHandCardView::PeekHoleCard(bool bFaceUp) {
    if (m_vecCardData.empty()) return;
    Redraw(bFaceUp);
    // Looked up after Redraw, because that call has just replaced the sprite.
    CCNode* pCard = m_pView->getChildByTag(m_nCardTag[0]);
    if (pCard == nullptr) return;
    const CCPoint lifted = m_bOwnSeat ? CCPoint(480, 160) : CCPoint(490, 700);
    const SEL_CallFuncND pfnDone = m_bOwnSeat ? callfuncND_selector(ShGameViewLayer::OnPeekDone1)
                                              : callfuncND_selector(ShGameViewLayer::OnPeekDone0);
    // Up and down take 0.35 s each, so the card is out for 0.7 s before the callback for this seat
    // turns it over.
    pCard->runAction(CCSequence::create(CCMoveTo::create(kPeekMove, lifted),
                                        CCMoveTo::create(kPeekMove, CardPosition(0)),
                                        CCCallFuncND::create(m_pView, pfnDone, nullptr), nullptr));
}

// Values 14 and 15 are the jokers whatever the colour; a byte with no picture is drawn as a back.
std::string CShowHandCardView::CardSprite(BYTE cbCard) const {
    // Tested before the nibbles are taken apart: 0 is a card whose value is not known here, such
    // as the other player's hole card.
    if (cbCard == 0) return kCardBack;
    const BYTE cbValue = m_GameLogic.GetCardValue(cbCard);
    const BYTE cbColour = m_GameLogic.GetCardColor(cbCard);
    if (cbValue == 14) return "xiaowang.png";
    if (cbValue == 15) return "dawang.png";
    if (cbColour > 3 || cbValue < 1 || cbValue > 13) return kCardBack;
    char szName[32];
    // Values below 10 get a leading zero to match the frame names: 0x09 gives "fangkuai_09.png"
    // and 0x1A, colour 1 and value 10, gives "meihua_10.png".
    std::snprintf(szName, sizeof(szName), cbValue < 10 ? "%s0%d.png" : "%s%d.png", kColourPrefix[cbColour],
                  static_cast<int>(cbValue));
    return szName;
}

// ---- construction ---------------------------------------------------------------------------------

ShGameViewLayer* ShGameViewLayer::create(CCNode* pOwner) { return CreateView<ShGameViewLayer>(pOwner); }

// Leaves the chips, card views and nodes null; InitView creates them. It has to run before game
// messages arrive, because the message handlers use these objects without testing them.
ShGameViewLayer::ShGameViewLayer(CCNode* pOwner)
    : CardGameView(pOwner, KIND_ID_SH, kSheetGame, kMusicBack, true),
      m_pBackground(nullptr),
      m_pClock(nullptr),
      m_pBtnStart(nullptr),
      m_pBtnBack(nullptr),
      m_pBtnSetting(nullptr),
      m_pBtnShowHand(nullptr),
      m_pBtnFollow(nullptr),
      m_pBtnPass(nullptr),
      m_pBtnGiveUp(nullptr),
      m_pBtnLook(nullptr),
      m_nClockSeconds(0),
      m_lRoundLimit(0),
      m_lFollowScore(0),
      m_lBaseScore(0),
      m_wActingUser(SH_NO_CHAIR),
      m_lStakeLimit(0),
      m_bShowHand(false),
      m_wCardCount(0),
      m_bFirstAction(false),
      m_lLastStake(0),
      m_bHasLastAction(false),
      m_nDealCount(0),
      m_nDealStep(0) {
    std::fill(m_pBtnAdd, m_pBtnAdd + 3, nullptr);
    std::memset(m_cbPlayStatus, 0, sizeof(m_cbPlayStatus));
    std::fill(m_lUserScore, m_lUserScore + SH_CHAIR_COUNT, 0);
    std::memset(&m_GameEnd, 0, sizeof(m_GameEnd));
    std::memset(&m_SendCard, 0, sizeof(m_SendCard));
    std::memset(&m_LastAction, 0, sizeof(m_LastAction));
    std::memset(m_cbDealCard, 0, sizeof(m_cbDealCard));
    std::memset(m_cbDealQueue, 0, sizeof(m_cbDealQueue));
    for (int s = 0; s < 2; ++s) {
        m_nDealOffset[s] = m_nDealIn[s] = m_nDealOut[s] = 0;
        m_pTableChip[s] = m_pRoundChip[s] = nullptr;
        m_pCardView[s] = nullptr;
    }
}

// The chips and card views are plain objects owned by this layer, not nodes, so cocos2d does not
// release them. Deleting is also fine if InitTable never ran, as the pointers start null.
ShGameViewLayer::~ShGameViewLayer() {
    for (int s = 0; s < 2; ++s) {
        delete m_pTableChip[s];
        delete m_pRoundChip[s];
        delete m_pCardView[s];
    }
}

// The order matters: UpdateSeats may clear the other player's hand, so the card views made by
// InitTable must exist by then.
void ShGameViewLayer::InitView() {
    InitTable();
    InitButtons();
    UpdateSeats();
    setTouchEnabled(true);
    setKeypadEnabled(true);
}

void ShGameViewLayer::InitTable() {
    m_pBackground = CCSprite::create("ShowHand/ShowHandback.jpg");
    m_pBackground->setPosition(CCPoint(640, 384));
    addChild(m_pBackground);
    // The title at the top right, clear of the seats, the chips' ways and the action panel.
    ShowLogo("ShowHandLogo.png", CCPoint(990, 700));

    // Both seats share one place, so the seat given to StartClock does not move the clock at
    // present.
    m_ptClock[0] = m_ptClock[1] = CCPoint(900, 490);
    m_pClock = CCSprite::createWithSpriteFrameName("timeback.png");
    m_pClock->setPosition(m_ptClock[0]);
    addChild(m_pClock);
    // Waiting for a start is timed too: if the clock runs out while the phase is idle, OnClockTick
    // leaves the table. SendReady stops it.
    StartClock(kTurnSeconds, 1);

    // In these position pairs, index 0 is the top seat and index 1 the own seat at the bottom.
    m_ptHead[0] = CCPoint(480, 635), m_ptHead[1] = CCPoint(480, 133);
    m_ptReady[0] = CCPoint(650, 620), m_ptReady[1] = CCPoint(650, 200);
    m_ptTableChip[0] = CCPoint(810, 410), m_ptTableChip[1] = CCPoint(470, 410);
    m_ptRoundChip[0] = CCPoint(810, 357), m_ptRoundChip[1] = CCPoint(470, 357);
    m_ptTip[0] = CCPoint(350, 670), m_ptTip[1] = CCPoint(350, 260);
    m_ptSeat[0] = CCPoint(680, 650), m_ptSeat[1] = CCPoint(650, 200);

    for (int s = 0; s < 2; ++s) {
        m_pTableChip[s] = new CShowHandChip(this, TAG_TABLE_CHIP + s);
        m_pRoundChip[s] = new CShowHandChip(this, TAG_ROUND_CHIP + s);
        m_pCardView[s] = new CShowHandCardView(this, s == 0 ? TAG_CARDS_SEAT0 : TAG_CARDS_SEAT1, s == 1);
    }
}

void ShGameViewLayer::InitButtons() {
    m_pBtnStart = MakeButton("game_Start", CCPoint(670, 250), BTN_START);
    addChild(m_pBtnStart, 0, BTN_START);
    m_pBtnStart->setVisible(false);
    m_pBtnBack = MakeButton("Returnback", CCPoint(90, 720), BTN_BACK);
    addChild(m_pBtnBack, 0, BTN_BACK);
    m_pBtnSetting = MakeButton("seting", CCPoint(1190, 720), BTN_SETTING);
    addChild(m_pBtnSetting, 0, BTN_SETTING);
    m_pBtnLook = MakeButton("Btn_Look", CCPoint(660, 250), BTN_LOOK);
    addChild(m_pBtnLook, 0, BTN_LOOK);
    m_pBtnLook->setVisible(false);

    // The action buttons are children of one node so that ShowActionPanel shows or hides them
    // together. Their positions are relative to it: x 285 is 900 + 285 = 1185 on the layer.
    CCNode* pPanel = CCNode::create();
    pPanel->setPosition(CCPoint(900, 0));
    addChild(pPanel, 0, TAG_ACTION_PANEL);
    m_pBtnFollow = MakeButton("Btn_Follow", CCPoint(285, 226), BTN_FOLLOW);
    pPanel->addChild(m_pBtnFollow, 0, BTN_FOLLOW);
    m_pBtnPass = MakeButton("BtnNotAddScore", CCPoint(285, 162), BTN_PASS);
    pPanel->addChild(m_pBtnPass, 0, BTN_PASS);
    m_pBtnGiveUp = MakeButton("Btn_GiveUp", CCPoint(285, 98), BTN_GIVE_UP);
    pPanel->addChild(m_pBtnGiveUp, 0, BTN_GIVE_UP);
    m_pBtnShowHand = MakeButton("Btn_ShowHand", CCPoint(200, 35), BTN_SHOW_HAND);
    pPanel->addChild(m_pBtnShowHand, 0, BTN_SHOW_HAND);
    pPanel->setVisible(false);
    // SetAddLabels uses the same heights to put the amounts on these buttons, so the two lists
    // have to change together. The three tags must be consecutive, since OnButton works out the
    // raise from the tag.
    const float kAddY[3] = {226, 162, 98};
    for (int k = 0; k < 3; ++k) {
        m_pBtnAdd[k] = MakeButton("Btn_BtnBack", CCPoint(114, kAddY[k]), BTN_ADD_1 + k);
        pPanel->addChild(m_pBtnAdd[k], 0, BTN_ADD_1 + k);
    }
}

// Divides the position by the content scale factor before the base class builds the button: with a
// factor of 2, (670, 250) is passed on as (335, 125).
CCMenu* ShGameViewLayer::MakeButton(const char* pszName, const CCPoint& pos, int nTag) {
    const float fScale = CCDirector::sharedDirector()->getContentScaleFactor();
    return CardGameView::MakeButton(pszName, CCPoint(pos.x / fScale, pos.y / fScale), nTag);
}

// ---- seats, popups and leaving ----------------------------------------------------------------------

bool ShGameViewLayer::IsOwnChair(WORD wChairID) {
    const WORD wOwn = GetSelfChairID();
    return ShIsChair(wChairID) && wChairID == wOwn;
}

// The own chair at the bottom, the other at the top: the seat mapping of a two-chair table,
// worked out from the own chair so that no chair can give a seat outside the two.
int ShGameViewLayer::SeatOfChair(WORD wChairID) { return IsOwnChair(wChairID) ? 1 : 0; }

// The most the own player may stake in the whole hand, table and round chips together: the smaller
// of his score at the game start and the server's stake limit. A score of 5000 with a limit of
// 3000 gives 3000; without a valid own chair it is 0.
int64 ShGameViewLayer::OwnLimit() {
    const WORD wOwn = GetSelfChairID();
    const int64 lScore = ShIsChair(wOwn) ? m_lUserScore[wOwn] : 0;
    return std::min(lScore, m_lStakeLimit);
}

// Rebuilds both seats from the room's user list. Old pictures are removed by tag before new ones
// are added, so it can be called repeatedly without stacking them.
void ShGameViewLayer::UpdateSeats() {
    ClientSocketSink* pSink = ClientSocketSink::GetInstance();
    tagRoomUserData* pSelf = pSink->GetSelfUserItem();
    if (pSelf == nullptr || pSelf->wTableID > 200) return;
    // A chair that is not one of the table's two leaves the own seat empty.
    if (!ShIsChair(GetSelfChairID())) {
        OnExitGame(nullptr);
        return;
    }
    const WORD wTable = pSelf->wTableID;
    for (WORD c = 0; c < SH_CHAIR_COUNT; ++c) {
        tagRoomUserData* pUser = pSink->GetUserManager().FindUserByTableChair(wTable, c);
        const int s = SeatOfChair(c);
        // An empty chair means two things: at the own seat the player is no longer at the table
        // and the view exits; at the other seat only that player's pictures are taken away.
        if (pUser == nullptr) {
            if (s == 1) {
                OnExitGame(nullptr);
                return;
            }
            RemoveChildrenByTag(TAG_HEAD + s);
            RemoveChildrenByTag(TAG_SCORE + s);
            RemoveChildrenByTag(TAG_NICKNAME + s);
            RemoveChildrenByTag(TAG_READY + s);
            continue;
        }
        char szText[64];
        RemoveChildrenByTag(TAG_HEAD + s);
        addChild(MakeHeadPicture(pUser->wFaceID, 4, m_ptHead[s], 0.62f), 0, TAG_HEAD + s);

        RemoveChildrenByTag(TAG_SCORE + s);
        FormatThousands(pUser->lScore, szText);
        // Score and name go on the outer side of the head, above it at the top and below it at the
        // bottom: y is 635 + 110 = 745 for seat 0 and 133 - 100 = 33 for seat 1.
        const CCPoint scorePos(m_ptHead[s].x, m_ptHead[s].y + (s == 0 ? 110 : -100));
        if (CCLabelTTF* pScore = MakeLabel(szText, 25, kScoreColour, scorePos)) addChild(pScore, 0, TAG_SCORE + s);

        RemoveChildrenByTag(TAG_NICKNAME + s);
        // The name is a fixed-size field, so the length is bounded by the field in case it is
        // filled without a terminator.
        const std::string strName(pUser->szNickName, strnlen(pUser->szNickName, sizeof(pUser->szNickName)));
        const CCPoint namePos(m_ptHead[s].x, m_ptHead[s].y + (s == 0 ? 80 : -70));
        if (CCLabelTTF* pName = MakeLabel(strName, 25, kWhite, namePos)) addChild(pName, 0, TAG_NICKNAME + s);

        RemoveChildrenByTag(TAG_READY + s);
        CCSprite* pReady = CCSprite::createWithSpriteFrameName("game_ready.png");
        pReady->setPosition(m_ptReady[s]);
        addChild(pReady, 0, TAG_READY + s);
        const bool bReady = pUser->cbUserStatus == 3;
        pReady->setVisible(bReady);
        // Once the other player is ready for the next game, his old cards go. The own cards stay
        // until the game start clears them.
        if (bReady && s == 0) m_pCardView[0]->Clear();
    }
}

void ShGameViewLayer::OnPopupOpen(GameUILayer* pLayer) {
    HideOtherPopups();
    IGameView::OnPopupOpen(pLayer);
}

void ShGameViewLayer::HideOtherPopups() { HideOwnerPopups(m_pOwner, 19); }

// Maps the sender's tag to its action; a sender that is no node is ignored. The betting cases
// clear m_bFirstAction once the request is sent, because the opening of the round is used up and
// the next panel must offer Follow in place of Pass.
void ShGameViewLayer::OnButton(CCObject* pSender) {
    CCNode* pNode = dynamic_cast<CCNode*>(pSender);
    if (pNode == nullptr) return;
    switch (pNode->getTag()) {
        case BTN_START:
            PlayEffect(kSoundButton);
            SendReady();
            break;
        case BTN_BACK: AskExit(); break;
        case BTN_SETTING: OpenSettings(); break;
        case BTN_SHOW_HAND:
            OnShowHandButton();
            m_bFirstAction = false;
            break;
        case BTN_FOLLOW:
            SendStake();
            m_bFirstAction = false;
            break;
        case BTN_PASS:
            SendPass();
            m_bFirstAction = false;
            break;
        case BTN_GIVE_UP:
            SendGiveUp();
            m_bFirstAction = false;
            break;
        case BTN_ADD_1:
        case BTN_ADD_2:
        case BTN_ADD_3:
            // The tags of the three raise buttons become the multiples 1, 2 and 3 of the base
            // score.
            OnAddButton(pNode->getTag() - BTN_ADD_1 + 1);
            m_bFirstAction = false;
            break;
        case BTN_LOOK:
            PlayEffect(kSoundButton);
            OnLookButton();
            break;
        default: break;
    }
}

// The senders hide the panel with each betting request, and it comes back when UpdateActionButtons
// runs, so one turn does not send two stakes by a double press.
void ShGameViewLayer::ShowActionPanel(bool bShown) {
    if (CCNode* pPanel = getChildByTag(TAG_ACTION_PANEL)) pPanel->setVisible(bShown);
}

void ShGameViewLayer::SetMenuState(CCMenu* pMenu, bool bEnabled) {
    if (pMenu == nullptr) return;
    pMenu->setEnabled(bEnabled);
    pMenu->setColor(bEnabled ? kWhite : kDisabled);
}

// ---- messages ---------------------------------------------------------------------------------------

bool ShGameViewLayer::OnGameMessage(WORD wSubCmdID, const void* pData, WORD wDataSize) {
    // A handler returns false when its record cannot be read; a sub id not listed here is accepted
    // and ignored.
    switch (wSubCmdID) {
        case SH_SUB_S_GAME_START: return OnSubGameStart(pData, wDataSize);
        case SH_SUB_S_ADD_SCORE: return OnSubAddScore(pData, wDataSize);
        case SH_SUB_S_GIVE_UP: return OnSubGiveUp(pData, wDataSize);
        case SH_SUB_S_SEND_CARD: return OnSubSendCard(pData, wDataSize);
        case SH_SUB_S_GAME_END: return OnSubGameEnd(pData, wDataSize);
        case SH_SUB_S_SHOW_CARD: return OnSubShowCard(pData, wDataSize);
        default: return true;
    }
}

// A scene that breaks its size rule is refused before it changes anything.
bool ShGameViewLayer::OnGameSceneMessage(BYTE cbGameStatus, const void* pData, WORD wDataSize) {
    if (!ShSceneSizeOk(cbGameStatus, wDataSize)) return false;
    // A scene comes with a (re)entry: what the view saw of the betting before it is history.
    m_bHasLastAction = false;
    SetGameStatus(cbGameStatus);
    const BYTE cbStatus = GetGameStatus();
    // A free table offers the start button, a hand in progress hides it, and other statuses leave
    // it as it is.
    if (cbStatus == SH_GS_FREE) {
        if (m_pBtnStart != nullptr) m_pBtnStart->setVisible(true);
        return true;
    }
    if (cbStatus == SH_GS_PLAYING) {
        if (m_pBtnStart != nullptr) m_pBtnStart->setVisible(false);
        return true;
    }
    return true;
}

bool ShGameViewLayer::OnSubGameStart(const void* pData, WORD wDataSize) {
    const auto Start = ShReadGameStart(pData, wDataSize);
    if (!Start) return false;
    m_bHasLastAction = false;
    // Cards left from the last deal must go into the old hand now, before the hands are cleared
    // below; otherwise they would land in the new one.
    FinishDealing();
    PlayEffect(kSoundGameStart);
    m_nGamePhase = 1;

    m_lRoundLimit = Start->lRoundLimit;
    m_lFollowScore = Start->lFollowScore;
    m_lBaseScore = Start->lBaseScore;
    // Zeroes both seats first, then the loop over the chairs puts the base score on the table for
    // the players present: with a base of 100 and two players the pot starts at 200.
    for (int s = 0; s < 2; ++s) {
        m_pTableChip[s]->SetAmount(0);
        m_pRoundChip[s]->SetAmount(0);
    }
    std::memset(m_cbPlayStatus, 0, sizeof(m_cbPlayStatus));
    m_wActingUser = Start->wActingUser;
    m_lStakeLimit = Start->lStakeLimit;
    m_bShowHand = false;
    m_bFirstAction = false;  // whatever the last game left
    m_nDealOffset[0] = m_nDealOffset[1] = 0;
    SetAddLabels(m_lBaseScore);
    ShowStakeCaptions(true);
    SetGameStatus(SH_GS_PLAYING);

    ClientSocketSink* pSink = ClientSocketSink::GetInstance();
    tagRoomUserData* pSelf = pSink->GetSelfUserItem();
    for (WORD c = 0; c < SH_CHAIR_COUNT; ++c) {
        const int s = SeatOfChair(c);
        tagRoomUserData* pUser =
            pSelf != nullptr ? pSink->GetUserManager().FindUserByTableChair(pSelf->wTableID, c) : nullptr;
        if (pUser != nullptr) {
            m_cbPlayStatus[c] = 1;
            // The score is taken once for the hand. OwnLimit works from this copy, so later
            // changes to the user's record do not move the limit in the middle of the betting.
            m_lUserScore[c] = pUser->lScore;
            SetSeatBet(s, true, m_lBaseScore);
        } else {
            m_cbPlayStatus[c] = 0;
            m_lUserScore[c] = 0;
        }
        m_pCardView[s]->Clear();
        m_pCardView[s]->SetHoleShown(false);
    }
    // The loop above goes by chair. If the own chair is not one of the two, both chairs map to
    // seat 0, so this loop by seat makes sure seat 1 is emptied too.
    for (int s = 0; s < 2; ++s) {
        m_pCardView[s]->SetHoleShown(false);
        m_pCardView[s]->Clear();
    }

    std::memset(m_cbDealCard, 0, sizeof(m_cbDealCard));
    for (WORD c = 0; c < SH_CHAIR_COUNT; ++c) {
        if (!InPlay(c)) continue;
        const int s = SeatOfChair(c);
        // The record goes by chair, the deal table by seat. The server's hidden card belongs to
        // the own player; the other's slot gets 0 and is therefore drawn as a back.
        m_cbDealCard[s][0] = IsOwnChair(c) ? Start->cbHiddenCard : 0;
        m_cbDealCard[s][1] = Start->cbFaceUpCard[c];
    }
    // A game opens with two cards a player, one hidden and one face up. m_wCardCount then grows
    // with each deal and unlocks show hand at three.
    m_nDealCount = 2;
    m_wCardCount = 2;
    m_nDealStep = 0;
    // Resetting the queue positions is allowed here because FinishDealing has already moved the
    // queued cards on.
    m_nDealIn[0] = m_nDealIn[1] = m_nDealOut[0] = m_nDealOut[1] = 0;
    schedule(schedule_selector(ShGameViewLayer::OnDealTick), kStartDealInterval);

    if (IsOwnChair(Start->wActingUser)) {
        // Set before UpdateActionButtons, which reads it to choose between Pass and Follow.
        m_bFirstAction = true;
        UpdateActionButtons();
        StartClock(kTurnSeconds, 1);
    } else {
        StartClock(kTurnSeconds, 0);
    }
    m_pBtnLook->setVisible(true);
    return true;
}

bool ShGameViewLayer::OnSubAddScore(const void* pData, WORD wDataSize) {
    const auto Add = ShReadAddScore(pData, wDataSize);
    if (!Add) return false;
    m_nGamePhase = 2;
    const WORD wBetUser = Add->wBetUser;
    // The player's total for this round, not an increment: SetSeatBet puts it in place of the
    // chip's amount.
    const int64 lRoundStake = Add->lRoundStake;
    const int s = SeatOfChair(wBetUser);
    // The dealer answers a stake it refuses with the turn's state again, so that the player's
    // panel comes back: the refused player named to act once more after his own round stake, or,
    // against a show hand, the other's show hand repeated. A real action always hands the turn on
    // and never repeats the one before it, so the record tells which it is (not who the view last
    // saw to act, which a reconnect may have left behind): nothing was staked, so no chip, tip or
    // sound of an action, and the next tip still compares with the last real stake.
    const bool bRestated =
        Add->wActingUser == wBetUser || (m_bHasLastAction && SameAction(m_LastAction, *Add));
    // Stored after the comparison above; stored earlier, a record would be compared with itself
    // and count as restated every time.
    m_LastAction = *Add;
    m_bHasLastAction = true;
    // The turn, follow amount and show-hand flag must be in place before UpdateActionButtons runs
    // below, as the panel is worked out from them.
    m_wActingUser = Add->wActingUser;
    m_lFollowScore = Add->lFollowScore;
    m_bShowHand = (Add->cbShowHand & 1) != 0;
    // The own player has acted in this round: he no longer opens it, even when the dealer names
    // him again because it refused his stake.
    if (IsOwnChair(wBetUser)) m_bFirstAction = false;
    const bool bShownAction = InPlay(wBetUser) && !bRestated;
    if (m_bShowHand && bShownAction) PlayEffect(kSoundShowHand);
    // A restated stake moves a chip only if the chip shows another amount: 200 repeated over a
    // chip of 200 is left alone, while 200 over a chip of 500 corrects it.
    if (lRoundStake > 0 && (!bRestated || m_pRoundChip[s]->GetAmount() != lRoundStake))
        SetSeatBet(s, false, lRoundStake);

    if (IsOwnChair(m_wActingUser)) {
        UpdateActionButtons();
        StartClock(kTurnSeconds, 1);
    } else {
        StartClock(kTurnSeconds, 0);
    }

    if (m_bShowHand && bShownAction) {
        ShowActionTip(s, 3);
    } else if (bShownAction) {
        // The tip comes from comparing with the last real stake: after 200, another 200 shows the
        // follow tip and 500 the add tip. A stake of 0 shows the pass tip.
        if (lRoundStake == 0) {
            PlayEffect(kSoundFollow);
            ShowActionTip(s, 0);
        } else if (lRoundStake == m_lLastStake) {
            PlayEffect(kSoundAdd);
            ShowActionTip(s, 2);
        } else if (lRoundStake > 0) {
            ShowActionTip(s, 1);
            PlayEffect(kSoundAdd);
        } else {
            PlayEffect(kSoundFollow);
            ShowActionTip(s, 0);
        }
    }
    if (!bRestated) m_lLastStake = lRoundStake;
    return true;
}

bool ShGameViewLayer::OnSubGiveUp(const void* pData, WORD wDataSize) {
    PlayEffect(kSoundGiveUp);
    const auto GiveUp = ShReadGiveUp(pData, wDataSize);
    if (!GiveUp) return false;
    const WORD wChair = GiveUp->wGiveUpUser;
    m_cbPlayStatus[wChair] = 0;
    // When the own player folds, his game status becomes free at once, although the game ends for
    // the table only with the end record.
    if (IsOwnChair(wChair)) SetGameStatus(SH_GS_FREE);
    CShowHandCardView* pHand = m_pCardView[SeatOfChair(wChair)];
    // The folded hand stays on the table as backs. ShowAllBacks drops its values, so a hole card
    // shown at the end has to come from the end record.
    pHand->SetHoleShown(false);
    pHand->ShowAllBacks();
    return true;
}

bool ShGameViewLayer::OnSubSendCard(const void* pData, WORD wDataSize) {
    const auto Send = ShReadSendCard(pData, wDataSize);
    if (!Send) return false;
    m_bHasLastAction = false;
    m_nGamePhase = 3;
    m_SendCard = *Send;
    // New cards open a new round in which nothing has been staked yet, so there is nothing to
    // follow.
    m_lFollowScore = 0;
    m_lRoundLimit = Send->lRoundLimit;
    m_wActingUser = Send->wActingUser;
    // Moves the round stakes into the table stakes, for example 100 + 200 = 300. This has to come
    // before the next loop, which sets the round amounts to 0.
    for (int s = 0; s < 2; ++s)
        SetSeatBet(s, true, Clamp(Wide(m_pTableChip[s]->GetAmount()) + m_pRoundChip[s]->GetAmount()));
    for (int s = 0; s < 2; ++s) {
        CShowHandChip* pRound = m_pRoundChip[s];
        if (!pRound->IsShown()) continue;
        // The sliding chip keeps its old amount as text, since its label was drawn before the
        // amount is reset; OnChipArrived removes it at the table chip.
        pRound->MoveBet(m_ptRoundChip[s], m_ptTableChip[s], s, true);
        // The stake has joined the table chip: the new round starts from nothing even while the
        // chip is still sliding.
        pRound->SetAmount(0);
    }
    // Comes after the chips are settled, because it may open the action panel, whose limits start
    // from the own table chip.
    UpdataSendCard();
    return true;
}

bool ShGameViewLayer::OnSubGameEnd(const void* pData, WORD wDataSize) {
    const auto End = ShReadGameEnd(pData, wDataSize);
    if (!End) return false;
    m_bHasLastAction = false;
    m_pBtnLook->setVisible(false);
    SetGameStatus(SH_GS_FREE);
    // Set before the result is shown: from here OnLookTimer keeps the look button hidden, and a
    // clock that runs out leaves the table instead of giving up.
    m_nGamePhase = kPhaseEnded;
    m_GameEnd = *End;
    // Puts the cards still in the air into the hands, so that ShowGameResult replaces the hole
    // card of a complete hand.
    FinishDealing();
    ShowGameResult();
    return true;
}

bool ShGameViewLayer::OnSubShowCard(const void* pData, WORD wDataSize) {
    const auto Look = ShReadShowCard(pData, wDataSize);
    if (!Look) return false;
    // Only the other player's look is played here; the own peek has already run from OnLookButton.
    if (SeatOfChair(Look->wLookUser) == 0) m_pCardView[0]->PeekHoleCard(true);
    return true;
}

// ---- betting ----------------------------------------------------------------------------------------

void ShGameViewLayer::UpdateActionButtons() {
    ShowActionPanel(true);
    // T is what the own player has on the table, D what the round limit leaves above it, and Limit
    // his total for the hand. The sums below are done in Wide through T, so they cannot overflow
    // 64 bits.
    const Wide T = m_pTableChip[1]->GetAmount();
    const Wide D = Wide(m_lRoundLimit) - T;
    const Wide Limit = OwnLimit();
    // Show hand from the third card on. Before it the dealer takes all he has from a player who
    // cannot follow otherwise (following would take it all or more), and a show hand is the only
    // answer to the other's, which a raise to all he has makes with two cards too.
    const bool bAllHeHas = Limit - T <= m_lFollowScore;
    // With T = 100, a limit of 300 and 200 to follow, 300 - 100 <= 200 holds: following would take
    // all he has, so show hand lights up and Follow goes dark even with two cards.
    SetMenuState(m_pBtnShowHand, (m_wCardCount >= 3 && D > 0) || m_bShowHand || bAllHeHas);
    if (m_bFirstAction) {
        SetMenuState(m_pBtnFollow, false);
        SetMenuState(m_pBtnPass, true);
    } else {
        SetMenuState(m_pBtnPass, false);
        SetMenuState(m_pBtnFollow, !m_bShowHand && (m_lFollowScore == 0 || (D > 0 && Limit > m_lFollowScore + T)));
    }
    // A raise stays within the round's limit and within what the player has: the dealer takes
    // no stake beyond the own show-hand total.
    const Wide Room = std::min(Wide(m_lRoundLimit), Limit) - m_lFollowScore - T;
    // With T = 100, a follow amount of 200, a base of 100 and a round limit of 450 below his own
    // limit, Room is 150: only the first raise is lit. A round limit of 1000 gives 700 and lights
    // all three.
    for (int k = 1; k <= 3; ++k) SetMenuState(m_pBtnAdd[k - 1], Room >= Wide(k) * m_lBaseScore);
    // Against a show hand there is nothing to follow or raise in part; the same flag has already
    // lit the show-hand button above.
    if (m_bShowHand) {
        SetMenuState(m_pBtnFollow, false);
        for (int k = 0; k < 3; ++k) SetMenuState(m_pBtnAdd[k], false);
    }
    SetMenuState(m_pBtnGiveUp, true);
    // Read back from the button after the last change to it, so the label has the same brightness
    // as the button under it.
    SetFollowLabel(m_pBtnFollow->isEnabled());
}

// The text is a separate label over the Follow button, at the same position and one z level
// higher, and is remade on each call as its word and colour can both change.
void ShGameViewLayer::SetFollowLabel(bool bEnabled) {
    CCNode* pPanel = getChildByTag(TAG_ACTION_PANEL);
    if (pPanel == nullptr) return;
    RemoveTagged(pPanel, TAG_FOLLOW_LABEL);
    // Following stakes the follow amount; with nothing above the own round stake it is a check.
    const bool bToFollow = m_lFollowScore > m_pRoundChip[1]->GetAmount();
    if (CCLabelTTF* pLabel = MakeLabel(bToFollow ? kTextFollow : kTextCheck, 28, bEnabled ? kWhite : kDisabled,
                                       CCPoint(285, 226)))
        pPanel->addChild(pLabel, 1, TAG_FOLLOW_LABEL);
}

void ShGameViewLayer::ShowStakeCaptions(bool bShown) {
    for (int s = 0; s < 2; ++s) {
        RemoveChildrenByTag(TAG_STAKE_CAPTION + s);
        if (!bShown) continue;
        const CCPoint pos(m_ptTableChip[s].x, m_ptTableChip[s].y + 42);
        if (CCLabelTTF* pLabel = MakeLabel(kStakeCaptions[s], 20, kCaptionColour, pos))
            addChild(pLabel, 0, TAG_STAKE_CAPTION + s);
    }
}

// Starts from the own stake of this round; SendRoundStake lifts it to the follow amount. With 200
// staked and 500 to follow, 500 is sent.
void ShGameViewLayer::SendStake() { SendRoundStake(m_pRoundChip[1]->GetAmount()); }

// The round chip keeps the own stake as the dealer stated it: a raise or show hand that the
// dealer refuses leaves nothing behind for the next follow to send again.
void ShGameViewLayer::SendRoundStake(int64 lStake) {
    const Wide T = m_pTableChip[1]->GetAmount();
    const Wide Limit = OwnLimit();
    Wide a = lStake;
    // A stake below the follow amount is lifted to it, unless it already takes the player to his
    // limit: with T = 100, a limit of 1000 and 500 to follow, 200 becomes 500, but 900 goes out as
    // it is.
    if (T + a < Limit && a < m_lFollowScore) a = m_lFollowScore;
    // Reaching the limit exactly is a show hand. The flag set here is provisional, since the next
    // action record from the server overwrites it.
    if (T + a == Limit) m_bShowHand = true;
    ShowActionPanel(false);
    SH_CMD_C_AddScore Request;
    Request.lRoundStake = Clamp(a);
    const std::vector<BYTE> data = ShEncode(Request);
    SendGameData(SH_SUB_C_ADD_SCORE, data.data(), static_cast<WORD>(data.size()));
}

// Sends a round stake of 0 directly. Going through SendRoundStake would lift the 0 to the follow
// amount and turn the pass into a bet.
void ShGameViewLayer::SendPass() {
    ShowActionPanel(false);
    SH_CMD_C_AddScore Request;
    Request.lRoundStake = 0;
    const std::vector<BYTE> data = ShEncode(Request);
    SendGameData(SH_SUB_C_ADD_SCORE, data.data(), static_cast<WORD>(data.size()));
}

void ShGameViewLayer::SendGiveUp() {
    ShowActionPanel(false);
    SendGameCmd(SH_SUB_C_GIVE_UP);
}

void ShGameViewLayer::OnAddButton(int nTimes) {
    const Wide T = m_pTableChip[1]->GetAmount();
    // A raise counts from the follow amount, not from the own stake: 200 to follow, a base of 100
    // and the third button give 500.
    Wide b = Wide(m_lFollowScore) + Wide(nTimes) * m_lBaseScore;
    // The sum falls below the follow amount only if the base score is negative; the follow amount
    // is then used.
    if (b + T < OwnLimit() && b < m_lFollowScore) b = m_lFollowScore;
    SendRoundStake(Clamp(b));
}

// The round stake that brings the table chip up to the limit: a limit of 1000 with 300 on the
// table gives 700, which SendRoundStake recognises as a show hand.
void ShGameViewLayer::OnShowHandButton() { SendRoundStake(Clamp(Wide(OwnLimit()) - m_pTableChip[1]->GetAmount())); }

void ShGameViewLayer::OnLookButton() {
    m_pBtnLook->setVisible(false);
    m_pCardView[1]->PeekHoleCard(true);
    SendGameData(SH_SUB_C_OPEN_CARD, nullptr, 0);
    // One second is longer than the 0.7 s peek, so the button does not come back while the card is
    // still out.
    schedule(schedule_selector(ShGameViewLayer::OnLookTimer), 1.0f);
}

// A scheduled selector repeats, so it removes itself to run once. The phase test keeps the button
// hidden if the game ended within that second.
void ShGameViewLayer::OnLookTimer(float dt) {
    unschedule(schedule_selector(ShGameViewLayer::OnLookTimer));
    if (m_nGamePhase != kPhaseEnded) m_pBtnLook->setVisible(true);
}

void ShGameViewLayer::SendReady() {
    ClientSocketSink::GetInstance()->SendCmd(MAINID_GF_FRAME, SUBID_GF_USER_READY);
    m_pBtnStart->setVisible(false);
    // Without this the waiting clock would run on and take a ready player away from the table.
    StopClock();
}

void ShGameViewLayer::SetAddLabels(int64 lBase) {
    CCNode* pPanel = getChildByTag(TAG_ACTION_PANEL);
    if (pPanel == nullptr) return;
    const float kY[3] = {226, 162, 98};
    for (int k = 0; k < 3; ++k) {
        RemoveTagged(pPanel, TAG_ADD_LABEL + k);
        // The multiples are worked out wide and clamped, so a huge base score shows the largest
        // amount instead of wrapping; a base of 100 gives 100, 200 and 300.
        if (CCLabelTTF* pLabel = MakeLabel(Amount(Clamp(Wide(lBase) * (k + 1))), 25, kAddColour, CCPoint(110, kY[k])))
            pPanel->addChild(pLabel, 0, TAG_ADD_LABEL + k);
    }
}

// A table stake is put straight in its place and changes the pot, while a round stake slides from
// the seat to its place. In both ways the amount is set first, because the label is drawn from it.
void ShGameViewLayer::SetSeatBet(int nSeat, bool bToTable, int64 lAmount) {
    if (nSeat < 0 || nSeat > 1) return;
    if (bToTable) {
        CShowHandChip* pChip = m_pTableChip[nSeat];
        pChip->SetAmount(lAmount);
        pChip->SetVisibleFlag(true);
        pChip->UpdateLabel(m_ptTableChip[nSeat]);
        UpdatePotLabel();
        return;
    }
    CShowHandChip* pChip = m_pRoundChip[nSeat];
    pChip->SetAmount(lAmount);
    pChip->MoveBet(m_ptSeat[nSeat], m_ptRoundChip[nSeat], nSeat, false);
}

void ShGameViewLayer::UpdatePotLabel() {
    RemoveChildrenByTag(TAG_POT);
    // The pot counts the table chips only; stakes of the current round join it when the next cards
    // are sent.
    const int64 lPot = Clamp(Wide(m_pTableChip[0]->GetAmount()) + m_pTableChip[1]->GetAmount());
    if (CCLabelTTF* pLabel = MakeLabel(Amount(lPot), 30, kPotColour, CCPoint(640, 355))) addChild(pLabel, 0, TAG_POT);
}

void ShGameViewLayer::ShowActionTip(int nSeat, int nKind) {
    // Both seats share one tag, so a new tip replaces the last one whichever seat it stood at. A
    // seat or kind out of range just removes it.
    RemoveChildrenByTag(TAG_TIP);
    if (nSeat < 0 || nSeat > 1 || nKind < 0 || nKind > 3) return;
    CCSprite* pTip = CCSprite::createWithSpriteFrameName(kTips[nKind]);
    pTip->setPosition(m_ptTip[nSeat]);
    pTip->setScale(0.1f);
    addChild(pTip, 0, TAG_TIP);
    pTip->runAction(CCScaleTo::create(0.1f, 1.0f));
}

// ---- clock ------------------------------------------------------------------------------------------

void ShGameViewLayer::StartClock(int nSeconds, int nSeat) {
    m_nClockSeconds = nSeconds;
    schedule(schedule_selector(ShGameViewLayer::OnClockTick), 1.0f);
    m_pClock->setPosition(m_ptClock[nSeat == 0 ? 0 : 1]);
    m_pClock->setVisible(true);
    // Shows the first number at once instead of after a second: 15 appears now, 1 after 14 s, and
    // the clock runs out after 15 s.
    OnClockTick(0);
}

void ShGameViewLayer::OnClockTick(float dt) {
    if (m_nClockSeconds > 0) {
        ShowClockDigits(m_pClock, m_nClockSeconds, CCPoint(22, 31), CCPoint(52, 31));
        --m_nClockSeconds;
        return;
    }
    // Stopped before acting on the end of time, so that leaving or giving up is not repeated on
    // the next tick.
    unschedule(schedule_selector(ShGameViewLayer::OnClockTick));
    if (m_nGamePhase == kPhaseIdle || m_nGamePhase == kPhaseEnded) {
        LeaveTable();
        return;
    }
    // Only the own turn is given up: on the other's turn the dealer ends a slow turn itself, and
    // a give-up crossing the other's late action would fold the own player for his slowness.
    if (!IsOwnChair(m_wActingUser)) return;
    SendGiveUp();
    m_bFirstAction = false;
}

void ShGameViewLayer::StopClock() {
    unschedule(schedule_selector(ShGameViewLayer::OnClockTick));
    m_pClock->removeAllChildrenWithCleanup(true);
    m_pClock->setVisible(false);
}

// ---- dealing ----------------------------------------------------------------------------------------

void ShGameViewLayer::UpdataSendCard() {
    // The previous deal must be emptied first, as the steps below overwrite its cards and its
    // counters.
    FinishDealing();
    const SH_CMD_S_SendCard& Send = m_SendCard;
    const int nCount = Send.cbSendCount;  // 1..2, checked by the reader
    const WORD wFirst = Send.wLastMostUser;
    // The first send of one card brings the count from 2 to 3, from which show hand is offered.
    m_wCardCount = static_cast<WORD>(m_wCardCount + nCount);
    std::memset(m_cbDealCard, 0, sizeof(m_cbDealCard));
    for (int i = 0; i < nCount && i < SH_MAX_SEND_COUNT; ++i) {
        for (WORD j = 0; j < SH_CHAIR_COUNT; ++j) {
            const WORD c = static_cast<WORD>((wFirst + j) % SH_CHAIR_COUNT);
            const BYTE cbCard = Send.cbCardData[c][i];
            // A slot not filled stays 0 from the memset and is dealt as a back, so the two seats
            // keep the same number of steps.
            if (InPlay(c) && cbCard != 0) m_cbDealCard[SeatOfChair(c)][i] = cbCard;
        }
    }
    m_nDealCount = std::min(nCount, SH_MAX_SEND_COUNT);
    m_nDealStep = 0;
    m_nDealIn[0] = m_nDealIn[1] = m_nDealOut[0] = m_nDealOut[1] = 0;
    schedule(schedule_selector(ShGameViewLayer::OnDealTick), kDealInterval);
    if (IsOwnChair(m_wActingUser)) {
        m_bFirstAction = true;
        UpdateActionButtons();
    }
}

void ShGameViewLayer::OnDealTick(float dt) {
    // Three is also the bound DealCardToSeat and FinishDealing use for the queue and the deal
    // table.
    if (m_nDealStep >= m_nDealCount || m_nDealStep >= 3) {
        unschedule(schedule_selector(ShGameViewLayer::OnDealTick));
        return;
    }
    PlayEffect(kSoundSendCard);
    DealCardToSeat(0, m_cbDealCard[0][m_nDealStep]);
    DealCardToSeat(1, m_cbDealCard[1][m_nDealStep]);
    ++m_nDealStep;
    // Stops with the last card rather than waiting for one more tick; the cards still flying
    // finish through their own callbacks.
    if (m_nDealStep >= m_nDealCount) unschedule(schedule_selector(ShGameViewLayer::OnDealTick));
}

void ShGameViewLayer::DealCardToSeat(int nSeat, BYTE cbCard) {
    if (nSeat < 0 || nSeat > 1 || m_nDealIn[nSeat] >= 3) return;
    // The byte waits in the seat's queue while a back flies to the seat; OnCardDealt moves it into
    // the hand on landing.
    m_cbDealQueue[nSeat][m_nDealIn[nSeat]++] = cbCard;
    // The offset runs on through the hand, so later deals aim further right: 590, 620, 650 and so
    // on. OnSubGameStart sets it back.
    const CCPoint target(590.0f + 30.0f * m_nDealOffset[nSeat]++, nSeat == 0 ? 645.0f : 240.0f);
    CCSprite* pCard = CCSprite::createWithSpriteFrameName(kCardBack);
    pCard->setScale(kCardScale);
    pCard->setPosition(kDealOrigin);
    addChild(pCard, 0, TAG_FLYING_CARD + nSeat);
    const SEL_CallFuncND pfnDealt = nSeat == 0 ? callfuncND_selector(ShGameViewLayer::OnCardDealt0)
                                               : callfuncND_selector(ShGameViewLayer::OnCardDealt1);
    pCard->runAction(CCSequence::create(CCMoveTo::create(kCardFlight, target),
                                        CCCallFuncND::create(this, pfnDealt, nullptr), nullptr));
}

void ShGameViewLayer::OnCardDealt0(CCNode* pSender, void* pData) { OnCardDealt(0, pSender); }

void ShGameViewLayer::OnCardDealt1(CCNode* pSender, void* pData) { OnCardDealt(1, pSender); }

void ShGameViewLayer::OnCardDealt(int nSeat, CCNode* pSender) {
    if (pSender != nullptr && pSender->getParent() == this)
        removeChild(pSender, true);
    else if (CCNode* pCard = getChildByTag(TAG_FLYING_CARD + nSeat))
        removeChild(pCard, true);
    // FinishDealing may already have moved the queued cards into the hand; then there is nothing
    // to add for this landing.
    if (m_nDealOut[nSeat] >= m_nDealIn[nSeat]) return;
    // Takes the oldest queued byte, whichever sprite landed, so the hand keeps the order of the
    // deal with the hole card first.
    m_pCardView[nSeat]->AddCards(&m_cbDealQueue[nSeat][m_nDealOut[nSeat]], 1);
    ++m_nDealOut[nSeat];
}

// Ends a deal at once without losing a card: first the bytes whose sprites were flying, then those
// not yet sent off. With two cards and one in the air, queue entry 0 is added and then deal card
// 1. A second call finds nothing left to add.
void ShGameViewLayer::FinishDealing() {
    unschedule(schedule_selector(ShGameViewLayer::OnDealTick));
    for (int s = 0; s < 2; ++s) {
        RemoveChildrenByTag(TAG_FLYING_CARD + s);
        while (m_nDealOut[s] < m_nDealIn[s]) m_pCardView[s]->AddCards(&m_cbDealQueue[s][m_nDealOut[s]++], 1);
        for (int i = m_nDealStep; i < m_nDealCount && i < 3; ++i) {
            m_pCardView[s]->AddCards(&m_cbDealCard[s][i], 1);
            // Counts the cards that skipped their flight, so that the next deal still aims at the
            // right places.
            ++m_nDealOffset[s];
        }
    }
    m_nDealStep = m_nDealCount;
}

// ---- result -----------------------------------------------------------------------------------------

void ShGameViewLayer::ShowGameResult() {
    const WORD wOwn = GetSelfChairID();
    const int64 lOwnResult = ShIsChair(wOwn) ? m_GameEnd.lResultScore[wOwn] : 0;
    // Above 0 is a win and sends the chips to the own seat; any other result sends them to the top
    // seat.
    const bool bWon = lOwnResult > 0;
    const CCPoint dest = bWon ? m_ptSeat[1] : m_ptSeat[0];
    for (int s = 0; s < 2; ++s) {
        if (m_pRoundChip[s]->IsShown()) m_pRoundChip[s]->MoveBet(m_ptRoundChip[s], dest, s, true);
        // Types 2 and 3 tell OnChipArrived that a table chip has landed, apart from the round
        // chips 0 and 1.
        m_pTableChip[s]->MoveBet(m_ptTableChip[s], dest, 2 + s, true);
    }
    ShowStakeCaptions(false);  // the stakes are the winner's now
    PlayEffect(bWon ? kSoundWin : kSoundLost);

    for (WORD c = 0; c < SH_CHAIR_COUNT; ++c) {
        const int64 lResult = m_GameEnd.lResultScore[c];
        const BYTE cbHidden = m_GameEnd.cbHiddenCard[c];
        // The hole card is revealed only for a chair with a result and a known card; the others
        // keep the picture they have.
        if (lResult == 0 || cbHidden == 0) continue;
        CShowHandCardView* pHand = m_pCardView[SeatOfChair(c)];
        // Stored first, since SetHoleShown does the redraw that makes it visible.
        pHand->SetHoleCard(cbHidden);
        pHand->SetHoleShown(true);
    }

    ShowActionPanel(false);
    // With the limits at 0 and no acting chair, nothing of this hand is left for the next turn to
    // work from.
    m_lRoundLimit = m_lFollowScore = m_lStakeLimit = 0;
    std::memset(m_cbPlayStatus, 0, sizeof(m_cbPlayStatus));
    m_wActingUser = SH_NO_CHAIR;
    m_bShowHand = false;
    m_bFirstAction = false;
    RemoveChildrenByTag(TAG_TIP);
    StopClock();

    tagRoomUserData* pSelf = ClientSocketSink::GetInstance()->GetSelfUserItem();
    // A player short of the minimum gets the message that leads out of the table, and no clock.
    // Otherwise 20 s run for pressing start, after which OnClockTick leaves the table because the
    // phase is ended.
    if (pSelf != nullptr && pSelf->lScore < kMinScoreToPlay)
        AlertMessageLayer::ShowConfirm(this, kTextNoScore, menu_selector(ShGameViewLayer::OnExitGame), 1);
    else
        StartClock(kAfterGameSeconds, 1);
    m_pBtnStart->setVisible(true);
}

// ---- display callbacks --------------------------------------------------------------------------------

void ShGameViewLayer::OnChipArrived(CCNode* pSender, void* pData) {
    // The data is the nType given to MoveBet. Clear then removes the chip only if it was being
    // collected, so a bet arriving at its place stays.
    switch (static_cast<int>(reinterpret_cast<intptr_t>(pData))) {
        case 0: m_pRoundChip[0]->Clear(); break;
        case 1: m_pRoundChip[1]->Clear(); break;
        case 2: m_pTableChip[0]->Clear(); break;
        case 3: m_pTableChip[1]->Clear(); break;
        default: break;
    }
}

// One callback for each seat, as PeekHoleCard passes no data with it; the hole card is turned over
// again after the peek.
void ShGameViewLayer::OnPeekDone0(CCNode* pSender, void* pData) { m_pCardView[0]->RedrawHidden(); }

void ShGameViewLayer::OnPeekDone1(CCNode* pSender, void* pData) { m_pCardView[1]->RedrawHidden(); }
