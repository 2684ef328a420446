#include "Ox2GameViewLayer.h"

#include <cstdlib>
#include <cstring>

#include "ClientSocketSink.h"

USING_NS_CC;

namespace {

OxTableLayout MakeLayout() {
    OxTableLayout l{};  // every value not set below is zero or null
    l.wKindID = 159;
    l.bBanker = true;
    l.nJokers = 1;
    l.bPlainStake = false;
    l.nChairs = 2;
    l.nOwnSeat = 1;
    l.nTagBase = 1000;
    l.pszSheet = "Ox2/GameBack.plist";
    l.pszMusic = "Ox2/BACK_Ox2";
    l.pszBackFrame = nullptr;
    l.pszBackFile = "Ox2/Ox2_game_back.jpg";
    l.pszCardBack = "Ox2backCard.png";
    l.pszPlate = "Goldback.png";
    l.ptClockOffset = CCPoint(400, 20);
    l.ptClockDigits[0] = CCPoint(31, 76);
    l.ptClockDigits[1] = CCPoint(62, 76);
    l.nFirstClock = 15;
    l.fHeadScale = 1.0f;
    l.fOwnHeadScale = 1.0f;
    l.fOwnGoldSize = 30, l.fOwnGoldAnchor = 0, l.ptOwnGold = CCPoint(150, -70);
    l.fGoldSize = 30, l.fGoldAnchor = 0, l.ptGold = CCPoint(150, 70);
    l.fOwnNickSize = 30, l.fOwnNickAnchor = 0, l.ptOwnNick = CCPoint(150, -35);
    l.ownNickColour = ccc3(255, 255, 255);
    l.fNickSize = 30, l.fNickAnchor = 0, l.ptNick = CCPoint(150, 35);
    l.nickColour = ccc3(255, 255, 255);
    const CCPoint head[2] = {CCPoint(440, 675), CCPoint(440, 95)};
    const CCPoint ready[2] = {CCPoint(650, 600), CCPoint(650, 200)};
    const CCPoint plate[2] = {CCPoint(650, 470), CCPoint(650, 290)};
    const CCPoint opened[2] = {CCPoint(635, 660), CCPoint(600, 150)};
    const CCPoint type[2] = {CCPoint(635, 548), CCPoint(645, 150)};
    const CCPoint noBull[2] = {CCPoint(650, 598), CCPoint(645, 150)};
    const CCPoint banker[2] = {CCPoint(320, 682), CCPoint(320, 88)};
    const CCPoint dealStart[2] = {CCPoint(595, 615), CCPoint(590, 140)};
    const CCPoint dealStep[2] = {CCPoint(25, 0), CCPoint(30, 0)};
    for (int s = 0; s < 2; ++s) {
        l.ptHead[s] = head[s], l.ptReady[s] = ready[s], l.ptPlate[s] = plate[s], l.ptOpened[s] = opened[s];
        l.ptType[s] = type[s], l.ptNoBull[s] = noBull[s], l.ptBanker[s] = banker[s];
        l.ptDealStart[s] = dealStart[s], l.ptDealStep[s] = dealStep[s];
    }
    l.ptSeatRow[0] = CCPoint(600, 615);
    l.ptSeatUpper[0] = CCPoint(525, 615);
    l.ptSeatLower[0] = CCPoint(600, 565);
    l.fOwnRowX = 590, l.fOwnRowGap = 20, l.fOwnRowY = 175;
    l.ptTitle = CCPoint(630, 380);
    l.ptTitleText = CCPoint(290, 25);
    l.ptStart = CCPoint(950, 200);
    l.ptOpen = CCPoint(950, 200);
    l.ptCallOk = CCPoint(560, 242);
    l.ptCallCancel = CCPoint(728, 242);
    l.fWinScaleX = 1.4f, l.fWinScaleY = 1.4f;
    l.nWinScaleSeat = -1;
    l.fDealInterval = 0.1f;
    l.bDealPlayingOnly = false;
    l.nOpenClock = 10;
    l.nKeptPopupLayer = -1;
    return l;
}

}  // namespace

const OxTableLayout& Ox2GameViewLayer::Layout() {
    static const OxTableLayout layout = MakeLayout();
    return layout;
}

Ox2GameViewLayer* Ox2GameViewLayer::create(CCNode* pOwner) {
    if (pOwner == nullptr) return nullptr;
    return FinishCreate(new Ox2GameViewLayer(pOwner));
}

Ox2GameViewLayer::Ox2GameViewLayer(CCNode* pOwner)
    : OxTableViewLayer(pOwner, Layout()), m_lMaxStake(0), m_wBankerChair(0) {}

void Ox2GameViewLayer::FinishInit() {
    UpdateSeatPanels();
    setTouchEnabled(true);
    setKeypadEnabled(true);
}

bool Ox2GameViewLayer::OnGameMessage(WORD wSubCmdID, const void* pData, WORD wDataSize) {
    switch (wSubCmdID) {
        case OX2_SUB_S_CALL_BANKER: return OnSubCallBanker(pData, wDataSize);
        case OX2_SUB_S_GAME_START: return OnSubGameStart(pData, wDataSize);
        case OX2_SUB_S_ADD_SCORE: return OnSubAddScore(pData, wDataSize);
        case OX2_SUB_S_SEND_CARD: return OnSubSendCard(pData, wDataSize);
        case OX2_SUB_S_OPEN_CARD: return OnSubOpenCard(pData, wDataSize);
        case OX2_SUB_S_GAME_END: return OnSubGameEnd(pData, wDataSize);
        default: return true;
    }
}

bool Ox2GameViewLayer::OnSubCallBanker(const void* pData, WORD wDataSize) {
    OX2_CMD_S_CallBanker Call;
    if (!OxReadRecord(pData, wDataSize, Call)) return false;
    StopDeal();
    m_bOpened = false;
    for (int c = 0; c < 2; ++c) m_wSeatOfChair[c] = SeatOf(static_cast<WORD>(c));
    SetClock(5);
    m_nGamePhase = PHASE_CALL;
    PlayEffect("GAME_START");
    RemoveChildrenByTag(TagOwnCards());
    for (int s = 0; s < 2; ++s) {
        for (int nTag : {TagReady(s), TagType(s), TagDealt(s), TagShown(s), TagPlate(s)}) RemoveChildrenByTag(nTag);
    }
    for (int k = 0; k < 4; ++k) RemoveChildrenByTag(TagChip(k));
    RemoveChildrenByTag(TagWinFrame());
    ShowStatusText("等待玩家叫庄");
    ShowButton(BTN_START, false);
    ClearHandState();
    const bool bAsked = Call.wAskedChair == GetSelfChairID();
    if (bAsked && m_bAutoMode) {
        HideCallButtons();
        schedule(schedule_selector(Ox2GameViewLayer::OnAutoCallTimer), 1.0f);
    } else {
        ShowButton(BTN_CALL_OK, bAsked);
        ShowButton(BTN_CALL_CANCEL, bAsked);
    }
    return true;
}

bool Ox2GameViewLayer::OnSubGameStart(const void* pData, WORD wDataSize) {
    OX2_CMD_S_GameStart Start;
    if (!OxReadRecord(pData, wDataSize, Start)) return false;
    m_lMaxStake = Start.lMaxStake;
    m_wBankerChair = Start.wBankerChair;
    const WORD b = SeatOf(m_wBankerChair);
    m_nGamePhase = PHASE_STAKE;
    ShowBankerMark(b);
    ShowStatusText("等待玩家下注");
    // The calling is over, answered or not.
    HideCallButtons();
    SetClock(5);
    if (b == m_Layout.nOwnSeat) return true;
    if (m_bAutoMode)
        schedule(schedule_selector(Ox2GameViewLayer::OnAutoBetTimer), 1.0f);
    else
        ShowStakeChips(m_lMaxStake);
    return true;
}

bool Ox2GameViewLayer::OnSubAddScore(const void* pData, WORD wDataSize) {
    OX2_CMD_S_AddScore Add;
    if (!OxReadRecord(pData, wDataSize, Add)) return false;
    ShowStakePlate(SeatOf(Add.wStakeChair), Add.lStake);
    PlayEffect("ADD_SCORE");
    return true;
}

bool Ox2GameViewLayer::OnSubSendCard(const void* pData, WORD wDataSize) {
    OX2_CMD_S_SendCard Cards;
    if (!OxReadRecord(pData, wDataSize, Cards)) return false;
    std::memcpy(m_cbHands, Cards.cbCards, sizeof(Cards.cbCards));
    m_nGamePhase = PHASE_DEAL;
    HideStakeChips();
    StartDeal(m_wBankerChair);  // the banker first, then the other chair
    return true;
}

void Ox2GameViewLayer::SendOpenCard() {
    m_bOpened = true;
    ShowButton(BTN_OPEN, false);
    const BYTE cbType = m_Logic.GetCardType(m_cbOwnCards, OX_TABLE_CARDS);
    BYTE cbCopy[OX_TABLE_CARDS];
    std::memcpy(cbCopy, m_cbOwnCards, sizeof(cbCopy));
    if (cbType > 0) m_Logic.GetOxCardEx(cbCopy, OX_TABLE_CARDS);
    ShowOwnOpenedHand(cbCopy, cbType);
    OX2_CMD_C_OpenCard Open;
    Open.cbHasBull = cbType > 0 ? 1 : 0;
    SendGameData(OX2_SUB_C_OPEN_CARD, &Open, sizeof(Open));
}

bool Ox2GameViewLayer::OnSubOpenCard(const void* pData, WORD wDataSize) {
    OX2_CMD_S_OpenCard Open;
    if (!OxReadRecord(pData, wDataSize, Open)) return false;
    if (Open.wOpenChair >= 2) return true;  // no such chair
    m_nGamePhase = PHASE_OPEN;
    PlayEffect("PASS_CARD");
    for (int c = 0; c < 2; ++c) m_wSeatOfChair[c] = SeatOf(static_cast<WORD>(c));
    const WORD s = m_wSeatOfChair[Open.wOpenChair];
    if (s == m_Layout.nOwnSeat) return true;
    ShowOpenedMark(s);
    return true;
}

bool Ox2GameViewLayer::OnSubGameEnd(const void* pData, WORD wDataSize) {
    OX2_CMD_S_GameEnd End;
    if (!OxReadRecord(pData, wDataSize, End)) return false;
    StopDeal();
    m_nGamePhase = PHASE_END;
    StopClock();
    ShowStatusText("等待玩家准备");
    ShowButton(BTN_OPEN, false);
    ClearSeatMarks(2);
    for (int k = 0; k < 2; ++k) {
        const int c = (m_wBankerChair + k) % 2;
        const WORD s = m_wSeatOfChair[c];
        if (s == m_Layout.nOwnSeat || m_cbHands[c][0] == 0) continue;
        BYTE cbCopy[OX_TABLE_CARDS];
        std::memcpy(cbCopy, m_cbHands[c], sizeof(cbCopy));
        const BYTE cbType = m_Logic.GetCardType(cbCopy, OX_TABLE_CARDS);
        if (cbType > 0) m_Logic.GetOxCardEx(cbCopy, OX_TABLE_CARDS);
        ShowSeatEndHand(s, cbCopy, cbType);
    }
    int64 lResults[2];
    for (int c = 0; c < 2; ++c) lResults[c] = End.lResult[c];
    ShowHandResults(lResults, 2);
    return true;
}

bool Ox2GameViewLayer::OnGameSceneMessage(BYTE cbGameStatus, const void* pData, WORD wDataSize) {
    SetGameStatus(cbGameStatus);
    switch (cbGameStatus) {
        case OX_STATUS_FREE: ShowButton(BTN_START, true); return true;
        case OX_STATUS_CALL: return OnSubCallBanker(pData, wDataSize);
        case OX_STATUS_SCORE: {
            OX2_CMD_S_StatusScore Scene;
            if (!OxReadRecord(pData, wDataSize, Scene)) return false;
            m_wBankerChair = Scene.wBankerChair;
            for (int c = 0; c < 2; ++c) {
                if (Scene.lStakes[c] <= 0) continue;
                ShowStakePlate(SeatOf(static_cast<WORD>(c)), Scene.lStakes[c]);
            }
            return true;
        }
        case OX_STATUS_PLAY:
            ShowButton(BTN_START, false);
            return wDataSize == sizeof(OX2_CMD_S_StatusPlay);
        default: return true;
    }
}

void Ox2GameViewLayer::SendCallAnswer(BYTE cbAnswer) {
    HideCallButtons();
    OX2_CMD_C_CallBanker Call;
    Call.cbCallAnswer = cbAnswer;
    SendGameData(OX2_SUB_C_CALL_BANKER, &Call, sizeof(Call));
}

void Ox2GameViewLayer::SendStake(int nChoice) {
    HideStakeChips();
    OX2_CMD_C_AddScore Add;
    Add.lBetScore = OxBankerStake(m_lMaxStake, nChoice);
    SendGameData(OX2_SUB_C_ADD_SCORE, &Add, sizeof(Add));
}

bool Ox2GameViewLayer::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) {
    if (m_nGamePhase != PHASE_STAKE) return true;
    const int k = StakeChipAt(convertTouchToNodeSpace(pTouch));
    if (k < 0) return true;
    SendStake(k);
    PlayEffect("ADD_SCORE");
    return true;
}

void Ox2GameViewLayer::OnClockTimeout(int nPhase) {
    switch (nPhase) {
        case PHASE_NONE:
        case PHASE_END: LeaveTable(); break;
        case PHASE_CALL:
            if (IsButtonShown(BTN_CALL_OK)) SendCallAnswer(OX2_ANSWER_CALL);
            break;
        case PHASE_STAKE: {
            CCNode* pChip = getChildByTag(TagChip(0));
            if (pChip != nullptr && pChip->isVisible()) SendStake(3);
            break;
        }
        default:
            if (IsButtonShown(BTN_OPEN)) SendOpenCard();
            break;
    }
}

void Ox2GameViewLayer::OnGameButton(int nTag) {
    if (nTag >= BTN_AUTO_ON && nTag != BTN_CALL_OK && nTag != BTN_CALL_CANCEL) PlayEffect("buttonMusic");
    switch (nTag) {
        case BTN_START:
            if (!m_bAutoPanel) SendReady();
            break;
        case BTN_OPEN:
            if (!m_bAutoPanel) SendOpenCard();
            break;
        case BTN_CALL_OK:
            if (!m_bAutoPanel) SendCallAnswer(OX2_ANSWER_CALL);
            break;
        case BTN_CALL_CANCEL:
            if (!m_bAutoPanel) SendCallAnswer(OX2_ANSWER_PASS);
            break;
        default: OnAutoPanelButton(nTag); break;
    }
}

void Ox2GameViewLayer::OnAutoCallTimer(float dt) {
    unschedule(schedule_selector(Ox2GameViewLayer::OnAutoCallTimer));
    if (m_nGamePhase == PHASE_CALL) SendCallAnswer(OX2_ANSWER_CALL);
}

void Ox2GameViewLayer::OnAutoBetTimer(float dt) {
    unschedule(schedule_selector(Ox2GameViewLayer::OnAutoBetTimer));
    if (m_nGamePhase != PHASE_STAKE) return;
    PlayEffect("ADD_SCORE");
    if (m_bAutoRandom) m_nAutoChoice = std::rand() % 4;
    SendStake(m_nAutoChoice);
}
