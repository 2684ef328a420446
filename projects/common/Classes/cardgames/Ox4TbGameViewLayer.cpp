#include "Ox4TbGameViewLayer.h"

#include <cstring>

#include "ClientSocketSink.h"

USING_NS_CC;

namespace {

OxTableLayout MakeLayout() {
    // The four-player banker view's places, but for the own head, its labels and the no-bull mark.
    OxTableLayout l{};  // every value not set below is zero or null
    l.wKindID = 163;
    l.bBanker = false;
    l.nJokers = 2;
    l.bPlainStake = true;
    l.nChairs = 4;
    l.nOwnSeat = 2;
    l.nTagBase = 100;
    l.pszSheet = "Ox4Tb/GameBack.plist";
    l.pszMusic = "Ox4Tb/back_ox4Tb";
    l.pszBackFrame = nullptr;
    l.pszBackFile = "Ox4Tb/Ox4Tb_Back.jpg";
    l.pszCardBack = "Ox4TbbackCard.png";
    l.pszPlate = "goldback.png";
    l.ptClockOffset = CCPoint(0, 20);
    l.ptClockDigits[0] = CCPoint(24, 30);
    l.ptClockDigits[1] = CCPoint(55, 30);
    l.nFirstClock = 0;  // started at the end of creation
    l.fHeadScale = 0.73f;
    l.fOwnHeadScale = 0.73f;
    l.fOwnGoldSize = 25, l.fOwnGoldAnchor = 0, l.ptOwnGold = CCPoint(400, -30);
    l.fGoldSize = 20, l.fGoldAnchor = 0.5f, l.ptGold = CCPoint(0, -100);
    l.fOwnNickSize = 30, l.fOwnNickAnchor = 0, l.ptOwnNick = CCPoint(145, -30);
    l.ownNickColour = ccc3(0, 221, 253);
    l.fNickSize = 18, l.fNickAnchor = 0.5f, l.ptNick = CCPoint(0, -75);
    l.nickColour = ccc3(252, 255, 0);
    const CCPoint head[4] = {CCPoint(475, 680), CCPoint(90, 397), CCPoint(90, 60), CCPoint(1190, 396)};
    const CCPoint ready[4] = {CCPoint(650, 675), CCPoint(270, 400), CCPoint(270, 150), CCPoint(990, 400)};
    const CCPoint plate[4] = {CCPoint(650, 552), CCPoint(455, 414), CCPoint(650, 283), CCPoint(824, 414)};
    const CCPoint opened[4] = {CCPoint(635, 660), CCPoint(240, 382), CCPoint(600, 150), CCPoint(1030, 382)};
    const CCPoint type[4] = {CCPoint(635, 633), CCPoint(240, 362), CCPoint(600, 150), CCPoint(1040, 362)};
    const CCPoint noBull[4] = {CCPoint(650, 643), CCPoint(268, 365), CCPoint(630, 150), CCPoint(1020, 365)};
    const CCPoint dealStart[4] = {CCPoint(595, 668), CCPoint(210, 390), CCPoint(540, 140), CCPoint(1070, 390)};
    const CCPoint dealStep[4] = {CCPoint(25, 0), CCPoint(25, 0), CCPoint(30, 0), CCPoint(-25, 0)};
    const CCPoint row[4] = {CCPoint(600, 670), CCPoint(207, 390), CCPoint(0, 0), CCPoint(960, 390)};
    const CCPoint upper[4] = {CCPoint(525, 700), CCPoint(132, 430), CCPoint(0, 0), CCPoint(935, 430)};
    const CCPoint lower[4] = {CCPoint(600, 650), CCPoint(205, 380), CCPoint(0, 0), CCPoint(1010, 380)};
    for (int s = 0; s < 4; ++s) {
        l.ptHead[s] = head[s], l.ptReady[s] = ready[s], l.ptPlate[s] = plate[s], l.ptOpened[s] = opened[s];
        l.ptType[s] = type[s], l.ptNoBull[s] = noBull[s];
        l.ptDealStart[s] = dealStart[s], l.ptDealStep[s] = dealStep[s];
        l.ptSeatRow[s] = row[s], l.ptSeatUpper[s] = upper[s], l.ptSeatLower[s] = lower[s];
    }
    l.fOwnRowX = 540, l.fOwnRowGap = 30, l.fOwnRowY = 150;
    l.ptStart = CCPoint(900, 150);
    l.ptOpen = CCPoint(900, 150);
    l.fWinScaleX = 1.2f, l.fWinScaleY = 1.3f;
    l.nWinScaleSeat = 3;
    l.fDealInterval = 0.2f;
    l.bDealPlayingOnly = true;
    l.nOpenClock = 15;
    l.nKeptPopupLayer = -1;
    return l;
}

}  // namespace

const OxTableLayout& Ox4TbGameViewLayer::Layout() {
    static const OxTableLayout layout = MakeLayout();
    return layout;
}

Ox4TbGameViewLayer* Ox4TbGameViewLayer::create(CCNode* pOwner) {
    if (pOwner == nullptr) return nullptr;
    return FinishCreate(new Ox4TbGameViewLayer(pOwner));
}

Ox4TbGameViewLayer::Ox4TbGameViewLayer(CCNode* pOwner)
    : OxTableViewLayer(pOwner, Layout()), m_lBaseScore(0), m_wDealFirstChair(0) {}

void Ox4TbGameViewLayer::FinishInit() {
    SetClock(30);
    setTouchEnabled(true);
    setKeypadEnabled(true);
    UpdateSeatPanels();
}

bool Ox4TbGameViewLayer::OnGameMessage(WORD wSubCmdID, const void* pData, WORD wDataSize) {
    switch (wSubCmdID) {
        case OX4TB_SUB_S_GAME_START: return OnSubGameStart(pData, wDataSize);
        case OX4TB_SUB_S_SEND_CARD: return OnSubSendCard(pData, wDataSize);
        case OX4TB_SUB_S_OPEN_CARD: return OnSubOpenCard(pData, wDataSize);
        case OX4TB_SUB_S_GAME_END: return OnSubGameEnd(pData, wDataSize);
        default: return true;
    }
}

bool Ox4TbGameViewLayer::OnSubGameStart(const void* pData, WORD wDataSize) {
    // The last hand is cleared before the size is checked: a bad start still leaves a clear table.
    StopDeal();
    m_nGamePhase = PHASE_DEAL;
    ClearLastHand(4);
    ClearHandState();
    m_bOpened = false;
    OX4TB_CMD_S_GameStart Start;
    if (!OxReadRecord(pData, wDataSize, Start)) return false;
    m_lBaseScore = Start.lBaseScore;
    m_wDealFirstChair = Start.wDealFirstChair;
    ShowPlayerStakes(4, m_lBaseScore);
    OX4TB_CMD_C_AddScore Add;
    Add.lBetScore = m_lBaseScore;
    SendGameData(OX4TB_SUB_C_ADD_SCORE, &Add, sizeof(Add));
    return true;
}

bool Ox4TbGameViewLayer::OnSubSendCard(const void* pData, WORD wDataSize) {
    OX4TB_CMD_S_SendCard Cards;
    if (!OxReadRecord(pData, wDataSize, Cards)) return false;
    std::memcpy(m_cbHands, Cards.cbCards, sizeof(Cards.cbCards));
    m_nGamePhase = PHASE_DEAL;
    StartDeal(m_wDealFirstChair);
    return true;
}

void Ox4TbGameViewLayer::SendOpenCard() {
    m_bOpened = true;
    ShowButton(BTN_OPEN, false);
    const BYTE cbType = m_Logic.GetCardType(m_cbOwnCards, OX_TABLE_CARDS);
    BYTE cbCopy[OX_TABLE_CARDS];
    std::memcpy(cbCopy, m_cbOwnCards, sizeof(cbCopy));
    if (cbType > 0) m_Logic.GetOxCardEx(cbCopy, OX_TABLE_CARDS);
    ShowOwnOpenedHand(cbCopy, cbType);
    OX4TB_CMD_C_OpenCard Open;
    Open.cbReserved = 0;
    SendGameData(OX4TB_SUB_C_OPEN_CARD, &Open, sizeof(Open));
}

bool Ox4TbGameViewLayer::OnSubOpenCard(const void* pData, WORD wDataSize) {
    OX4TB_CMD_S_OpenCard Open;
    if (!OxReadRecord(pData, wDataSize, Open)) return false;
    if (Open.wOpenChair >= 4) return true;  // no such chair
    m_nGamePhase = PHASE_OPEN;
    PlayEffect("PASS_CARD");
    for (int c = 0; c < 4; ++c) m_wSeatOfChair[c] = SeatOf(static_cast<WORD>(c));
    const WORD s = m_wSeatOfChair[Open.wOpenChair];
    if (s == m_Layout.nOwnSeat) return true;
    ShowOpenedMark(s);
    return true;
}

bool Ox4TbGameViewLayer::OnSubGameEnd(const void* pData, WORD wDataSize) {
    OX4TB_CMD_S_GameEnd End;
    if (!OxReadRecord(pData, wDataSize, End)) return false;
    StopDeal();
    m_nGamePhase = PHASE_END;
    StopClock();
    ShowButton(BTN_OPEN, false);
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

bool Ox4TbGameViewLayer::OnGameSceneMessage(BYTE cbGameStatus, const void* pData, WORD wDataSize) {
    SetGameStatus(cbGameStatus);
    const BYTE cbStatus = GetGameStatus();
    if (cbStatus == 0) ShowButton(BTN_START, true);
    else if (cbStatus >= 100 && cbStatus <= 102) ShowButton(BTN_START, false);
    return true;
}

void Ox4TbGameViewLayer::OnClockTimeout(int nPhase) { CompareAllClockTimeout(nPhase, m_bOpened); }

void Ox4TbGameViewLayer::OnGameButton(int nTag) { CompareAllButton(nTag); }

