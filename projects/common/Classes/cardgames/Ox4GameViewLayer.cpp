#include "Ox4GameViewLayer.h"

#include <cstdlib>
#include <cstring>

#include "ClientSocketSink.h"
#include "UserManager.h"

USING_NS_CC;

namespace {

const char* const kTextCalling = "等待玩家叫庄";
const char* const kTextStaking = "等待玩家下注";
const char* const kTextWaitReady = "等待玩家准备";

OxTableLayout MakeLayout() {
    OxTableLayout l{};  // every value not set below is zero or null
    l.wKindID = 163;  // the kind this game's frame has always been told
    l.bBanker = true;
    l.nJokers = 0;
    l.bPlainStake = false;
    l.nChairs = 4;
    l.nOwnSeat = 2;
    l.nTagBase = 100;
    l.pszSheet = "Ox4/GameBack.plist";
    l.pszMusic = "back";
    l.pszBackFrame = "game_back.png";
    l.pszBackFile = nullptr;
    l.pszCardBack = "Ox4backCard.png";
    l.pszPlate = "Goldback.png";
    l.ptClockOffset = CCPoint(0, 20);
    l.ptClockDigits[0] = CCPoint(24, 30);
    l.ptClockDigits[1] = CCPoint(55, 30);
    l.nFirstClock = 30;
    l.fHeadScale = 0.75f;
    l.fOwnHeadScale = 1.0f;
    l.fOwnGoldSize = 25, l.fOwnGoldAnchor = 0, l.ptOwnGold = CCPoint(400, -56);
    l.fGoldSize = 20, l.fGoldAnchor = 0.5f, l.ptGold = CCPoint(0, -100);
    l.fOwnNickSize = 30, l.fOwnNickAnchor = 0, l.ptOwnNick = CCPoint(145, -56);
    l.ownNickColour = ccc3(0, 221, 253);
    l.fNickSize = 18, l.fNickAnchor = 0.5f, l.ptNick = CCPoint(0, -75);
    l.nickColour = ccc3(252, 255, 0);
    const CCPoint head[4] = {CCPoint(475, 680), CCPoint(90, 397), CCPoint(95, 88), CCPoint(1190, 396)};
    const CCPoint ready[4] = {CCPoint(650, 675), CCPoint(270, 400), CCPoint(270, 150), CCPoint(990, 400)};
    const CCPoint plate[4] = {CCPoint(650, 552), CCPoint(455, 414), CCPoint(650, 283), CCPoint(824, 414)};
    const CCPoint opened[4] = {CCPoint(635, 660), CCPoint(240, 382), CCPoint(600, 150), CCPoint(1030, 382)};
    const CCPoint type[4] = {CCPoint(635, 633), CCPoint(240, 362), CCPoint(600, 150), CCPoint(1040, 362)};
    const CCPoint noBull[4] = {CCPoint(650, 643), CCPoint(268, 365), CCPoint(250, 150), CCPoint(1020, 365)};
    const CCPoint banker[4] = {CCPoint(380, 682), CCPoint(90, 500), CCPoint(200, 88), CCPoint(1193, 500)};
    const CCPoint dealStart[4] = {CCPoint(595, 668), CCPoint(210, 390), CCPoint(540, 140), CCPoint(1070, 390)};
    const CCPoint dealStep[4] = {CCPoint(25, 0), CCPoint(25, 0), CCPoint(30, 0), CCPoint(-25, 0)};
    const CCPoint row[4] = {CCPoint(600, 670), CCPoint(207, 390), CCPoint(0, 0), CCPoint(960, 390)};
    const CCPoint upper[4] = {CCPoint(525, 700), CCPoint(132, 430), CCPoint(0, 0), CCPoint(935, 430)};
    const CCPoint lower[4] = {CCPoint(600, 650), CCPoint(205, 380), CCPoint(0, 0), CCPoint(1010, 380)};
    for (int s = 0; s < 4; ++s) {
        l.ptHead[s] = head[s], l.ptReady[s] = ready[s], l.ptPlate[s] = plate[s], l.ptOpened[s] = opened[s];
        l.ptType[s] = type[s], l.ptNoBull[s] = noBull[s], l.ptBanker[s] = banker[s];
        l.ptDealStart[s] = dealStart[s], l.ptDealStep[s] = dealStep[s];
        l.ptSeatRow[s] = row[s], l.ptSeatUpper[s] = upper[s], l.ptSeatLower[s] = lower[s];
    }
    l.fOwnRowX = 540, l.fOwnRowGap = 30, l.fOwnRowY = 150;
    l.ptTitle = CCPoint(630, 340);
    l.ptTitleText = CCPoint(290, 20);
    l.ptStart = CCPoint(900, 150);
    l.ptOpen = CCPoint(900, 150);
    l.ptCallOk = CCPoint(600, 200);
    l.ptCallCancel = CCPoint(800, 200);
    l.fWinScaleX = 1.2f, l.fWinScaleY = 1.3f;
    l.nWinScaleSeat = 2;
    l.fDealInterval = 0.1f;
    l.bDealPlayingOnly = true;
    l.nOpenClock = 10;
    l.nKeptPopupLayer = -1;
    return l;
}

}  // namespace

const OxTableLayout& Ox4GameViewLayer::Layout() {
    static const OxTableLayout layout = MakeLayout();
    return layout;
}

Ox4GameViewLayer* Ox4GameViewLayer::create(CCNode* pOwner) {
    if (pOwner == nullptr) return nullptr;
    return FinishCreate(new Ox4GameViewLayer(pOwner));
}

Ox4GameViewLayer::Ox4GameViewLayer(CCNode* pOwner)
    : OxTableViewLayer(pOwner, Layout()),
      m_lMaxStake(0),
      m_bWatching(false),
      m_wBankerChair(0),
      m_bAnswered(false),
      m_bStaked(false) {}

void Ox4GameViewLayer::FinishInit() {
    UpdateSeatPanels();
    setTouchEnabled(true);
    setKeypadEnabled(true);
}

bool Ox4GameViewLayer::OwnIsBanker() { return SeatOf(m_wBankerChair) == m_Layout.nOwnSeat; }

// ---- messages ---------------------------------------------------------------------------------------

bool Ox4GameViewLayer::OnGameMessage(WORD wSubCmdID, const void* pData, WORD wDataSize) {
    switch (wSubCmdID) {
        case OX4_SUB_S_CALL_BANKER: return OnSubCallBanker(pData, wDataSize);
        case OX4_SUB_S_GAME_START: return OnSubGameStart(pData, wDataSize);
        case OX4_SUB_S_ADD_SCORE: return OnSubAddScore(pData, wDataSize);
        case OX4_SUB_S_SEND_CARD: return OnSubSendCard(pData, wDataSize);
        case OX4_SUB_S_OPEN_CARD: return OnSubOpenCard(pData, wDataSize);
        case OX4_SUB_S_GAME_END: return OnSubGameEnd(pData, wDataSize);
        default: return true;
    }
}

bool Ox4GameViewLayer::OnSubCallBanker(const void* pData, WORD wDataSize) {
    OX4_CMD_S_CallBanker Call;
    if (!OxReadRecord(pData, wDataSize, Call)) return false;
    const WORD wCode = Call.wCallBankerCode;
    if (wCode != OX4_CALL_START) {
        // A player's answer: 200 + chair called, 300 + chair passed.
        const bool bYes = wCode < 251;
        const int nChair = bYes ? wCode - OX4_CALL_YES : wCode - OX4_CALL_NO;
        if (nChair < 0 || nChair >= 4) return true;
        const WORD s = SeatOf(static_cast<WORD>(nChair));
        RemoveChildrenByTag(TagCallMark(s));
        CCSprite* pMark = CCSprite::createWithSpriteFrameName(bYes ? "CallBankYes.png" : "CallBankNo.png");
        pMark->setPosition(m_Layout.ptReady[s]);
        addChild(pMark, 0, TagCallMark(s));
        return true;
    }
    // A new hand: whoever sits plays it, the own player too.
    StopDeal();
    for (int c = 0; c < 4; ++c) {
        m_wSeatOfChair[c] = SeatOf(static_cast<WORD>(c));
        if (UserAt(static_cast<WORD>(c)) != nullptr) m_cbPlayStatus[c] = 1;
    }
    m_bWatching = false;
    m_bAnswered = m_bStaked = m_bOpened = false;
    SetClock(5);
    m_nGamePhase = PHASE_CALL;
    PlayEffect("GAME_START");
    RemoveChildrenByTag(TagOwnCards());
    for (int s = 0; s < 4; ++s) {
        if (CCNode* pReady = getChildByTag(TagReady(s))) removeChild(pReady, true);
        for (int nTag : {TagType(s), TagDealt(s), TagShown(s), TagPlate(s), TagCallMark(s), TagChip(s)})
            RemoveChildrenByTag(nTag);
    }
    RemoveChildrenByTag(TagWinFrame());
    ShowStatusText(kTextCalling);
    ShowButton(BTN_START, false);
    ShowOwnCards(nullptr, 0);
    ClearHandState();
    if (!m_bAutoMode) {
        ShowButton(BTN_CALL_OK, true);
        ShowButton(BTN_CALL_CANCEL, true);
    } else {
        HideCallButtons();
        schedule(schedule_selector(Ox4GameViewLayer::OnAutoCallTimer), 1.0f);
    }
    return true;
}

bool Ox4GameViewLayer::OnSubGameStart(const void* pData, WORD wDataSize) {
    OX4_CMD_S_GameStart Start;
    if (!OxReadRecord(pData, wDataSize, Start)) return false;
    m_lMaxStake = Start.lMaxStake;
    m_wBankerChair = Start.wBankerChair;
    const WORD b = SeatOf(m_wBankerChair);
    m_nGamePhase = PHASE_STAKE;
    ShowBankerMark(b);
    ShowStatusText(kTextStaking);
    for (int s = 0; s < 4; ++s) RemoveChildrenByTag(TagCallMark(s));
    // The call is over, answered or not.
    HideCallButtons();
    SetClock(5);
    if (b == m_Layout.nOwnSeat || m_bWatching) return true;
    if (m_bAutoMode)
        schedule(schedule_selector(Ox4GameViewLayer::OnAutoBetTimer), 1.0f);
    else
        ShowStakeChips(m_lMaxStake);
    return true;
}

bool Ox4GameViewLayer::OnSubAddScore(const void* pData, WORD wDataSize) {
    OX4_CMD_S_AddScore Add;
    if (!OxReadRecord(pData, wDataSize, Add)) return false;
    ShowStakePlate(SeatOf(Add.wStakeChair), Add.lStake);
    PlayEffect("ADD_SCORE");
    return true;
}

bool Ox4GameViewLayer::OnSubSendCard(const void* pData, WORD wDataSize) {
    OX4_CMD_S_SendCard Cards;
    if (!OxReadRecord(pData, wDataSize, Cards)) return false;
    std::memcpy(m_cbHands, Cards.cbCards, sizeof(Cards.cbCards));
    m_nGamePhase = PHASE_DEAL;
    HideStakeChips();
    StartDeal(m_wBankerChair);  // the banker's chair is dealt first
    return true;
}

void Ox4GameViewLayer::SendOpenCard() {
    m_bOpened = true;
    SendGameData(OX4_SUB_C_OPEN_CARD, nullptr, 0);
    ShowButton(BTN_OPEN, false);
    const BYTE cbType = m_Logic.GetCardType(m_cbOwnCards, OX_TABLE_CARDS);
    BYTE cbCopy[OX_TABLE_CARDS];
    std::memcpy(cbCopy, m_cbOwnCards, sizeof(cbCopy));
    if (cbType > 0) m_Logic.GetOxCardEx(cbCopy, OX_TABLE_CARDS);
    ShowOwnOpenedHand(cbCopy, cbType);
}

bool Ox4GameViewLayer::OnSubOpenCard(const void* pData, WORD wDataSize) {
    OX4_CMD_S_OpenCard Open;
    if (!OxReadRecord(pData, wDataSize, Open)) return false;
    if (Open.wOpenChair >= 4) return true;  // no such chair
    m_nGamePhase = PHASE_OPEN;
    PlayEffect("PASS_CARD");
    const WORD s = m_wSeatOfChair[Open.wOpenChair];
    if (m_bWatching || s == m_Layout.nOwnSeat) return true;
    ShowOpenedMark(s);
    return true;
}

bool Ox4GameViewLayer::OnSubGameEnd(const void* pData, WORD wDataSize) {
    OX4_CMD_S_GameEnd End;
    if (!OxReadRecord(pData, wDataSize, End)) return false;
    StopDeal();
    m_nGamePhase = PHASE_END;
    StopClock();
    ShowStatusText(kTextWaitReady);
    ShowButton(BTN_OPEN, false);
    HideStakeChips();
    ClearSeatMarks(4);
    for (int c = 0; c < 4; ++c) {
        const WORD s = m_wSeatOfChair[c];
        if (UserAt(static_cast<WORD>(c)) == nullptr || s == m_Layout.nOwnSeat || m_cbHands[c][0] == 0) continue;
        BYTE cbCopy[OX_TABLE_CARDS];
        std::memcpy(cbCopy, m_cbHands[c], sizeof(cbCopy));
        const BYTE cbType = m_Logic.GetCardType(cbCopy, OX_TABLE_CARDS);
        if (cbType > 0) m_Logic.GetOxCardEx(cbCopy, OX_TABLE_CARDS);
        ShowSeatEndHand(s, cbCopy, cbType);
    }
    int64 lResults[4];
    for (int c = 0; c < 4; ++c) lResults[c] = End.lResult[c];
    ShowHandResults(lResults, 4);
    return true;
}

bool Ox4GameViewLayer::OnGameSceneMessage(BYTE cbGameStatus, const void* pData, WORD wDataSize) {
    if (!Ox4SceneSizeOk(cbGameStatus, wDataSize)) return false;
    SetGameStatus(cbGameStatus);
    switch (cbGameStatus) {
        case OX_STATUS_FREE: ShowButton(BTN_START, true); return true;
        case OX_STATUS_CALL: {
            OX4_CMD_S_StatusCall Scene;
            if (!OxReadRecord(pData, wDataSize, Scene)) return false;
            std::memcpy(m_cbPlayStatus, Scene.cbPlaying, sizeof(Scene.cbPlaying));
            m_bWatching = Scene.cbWatching != 0;
            return true;
        }
        case OX_STATUS_SCORE: {
            OX4_CMD_S_StatusScore Scene;
            if (!OxReadRecord(pData, wDataSize, Scene)) return false;
            m_lMaxStake = Scene.lMaxStake;
            m_wBankerChair = Scene.wBankerChair;
            std::memcpy(m_cbPlayStatus, Scene.cbPlaying, sizeof(Scene.cbPlaying));
            m_bWatching = Scene.cbWatching != 0;
            for (int c = 0; c < 4; ++c)
                if (Scene.lStakes[c] > 0) ShowStakePlate(SeatOf(static_cast<WORD>(c)), Scene.lStakes[c]);
            return true;
        }
        case OX_STATUS_PLAY: ShowButton(BTN_START, false); return true;
        default: return true;
    }
}

// ---- the own player's actions ---------------------------------------------------------------------

void Ox4GameViewLayer::SendCallAnswer(BYTE cbAnswer) {
    m_bAnswered = true;
    HideCallButtons();
    OX4_CMD_C_CallBanker Call;
    Call.cbCallAnswer = cbAnswer;
    SendGameData(OX4_SUB_C_CALL_BANKER, &Call, sizeof(Call));
}

void Ox4GameViewLayer::SendStake(int nChoice) {
    m_bStaked = true;
    HideStakeChips();
    OX4_CMD_C_AddScore Add;
    Add.lBetScore = OxBankerStake(m_lMaxStake, nChoice);
    SendGameData(OX4_SUB_C_ADD_SCORE, &Add, sizeof(Add));
}

bool Ox4GameViewLayer::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) {
    if (m_nGamePhase != PHASE_STAKE || m_bStaked) return true;
    const int k = StakeChipAt(convertTouchToNodeSpace(pTouch));
    if (k < 0) return true;
    SendStake(k);
    PlayEffect("ADD_SCORE");
    return true;
}

void Ox4GameViewLayer::OnClockTimeout(int nPhase) {
    switch (nPhase) {
        case PHASE_NONE:
        case PHASE_END: LeaveTable(); break;
        case PHASE_CALL:
            if (!m_bWatching && !m_bAnswered) SendCallAnswer(OX4_ANSWER_PASS);
            break;
        case PHASE_STAKE:
            if (!m_bWatching && !m_bStaked && !OwnIsBanker()) SendStake(3);
            break;
        default:
            if (!m_bWatching && !m_bOpened && OwnDealtIn()) SendOpenCard();
            break;
    }
}

void Ox4GameViewLayer::OnGameButton(int nTag) {
    switch (nTag) {
        case BTN_START:
            if (!m_bAutoPanel) SendReady();
            break;
        case BTN_OPEN:
            if (!m_bAutoPanel) SendOpenCard();
            break;
        case BTN_CALL_OK:
            if (!m_bAutoPanel) SendCallAnswer(OX4_ANSWER_CALL);
            break;
        case BTN_CALL_CANCEL:
            if (!m_bAutoPanel) SendCallAnswer(OX4_ANSWER_PASS);
            break;
        default: OnAutoPanelButton(nTag); break;
    }
}

// ---- auto mode --------------------------------------------------------------------------------------

void Ox4GameViewLayer::OnAutoCallTimer(float dt) {
    unschedule(schedule_selector(Ox4GameViewLayer::OnAutoCallTimer));
    if (m_nGamePhase == PHASE_CALL && !m_bAnswered && !m_bWatching) SendCallAnswer(OX4_ANSWER_PASS);
}

void Ox4GameViewLayer::OnAutoBetTimer(float dt) {
    unschedule(schedule_selector(Ox4GameViewLayer::OnAutoBetTimer));
    if (m_nGamePhase != PHASE_STAKE || m_bStaked) return;
    PlayEffect("ADD_SCORE");
    if (m_bAutoRandom) m_nAutoChoice = std::rand() % 4;
    SendStake(m_nAutoChoice);
}

