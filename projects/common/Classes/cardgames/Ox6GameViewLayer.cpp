#include "Ox6GameViewLayer.h"

#include <cstring>

#include "ClientSocketSink.h"

USING_NS_CC;

namespace {

OxTableLayout MakeLayout() {
    OxTableLayout l{};  // every value not set below is zero or null
    l.wKindID = 166;
    l.bBanker = false;
    l.nJokers = 2;  // 0x5A and 0x6A
    l.bPlainStake = true;
    l.nChairs = OX6_CHAIRS;
    l.nOwnSeat = 3;
    l.nTagBase = 100;
    l.pszSheet = "Ox6/GameBack.plist";
    l.pszMusic = "Ox6/back_ox6";
    l.pszBackFrame = nullptr;
    l.pszBackFile = "Ox6/Ox6Tb_Back.jpg";
    l.pszCardBack = "Ox6backCard.png";
    l.pszPlate = "goldback.png";
    l.ptClockOffset = CCPoint(0, 20);
    l.ptClockDigits[0] = CCPoint(24, 30);
    l.ptClockDigits[1] = CCPoint(55, 30);
    l.nFirstClock = 0;  // started at the end of creation
    l.fHeadScale = 0.73f;
    l.fOwnHeadScale = 0.73f;
    l.fOwnGoldSize = 25, l.fOwnGoldAnchor = 0, l.ptOwnGold = CCPoint(410, -30);
    l.fGoldSize = 20, l.fGoldAnchor = 0.5f, l.ptGold = CCPoint(0, -100);
    l.fOwnNickSize = 25, l.fOwnNickAnchor = 0, l.ptOwnNick = CCPoint(190, -30);
    l.ownNickColour = ccc3(255, 255, 255);
    l.fNickSize = 18, l.fNickAnchor = 0.5f, l.ptNick = CCPoint(0, -75);
    l.nickColour = ccc3(252, 255, 0);
    // Seats: 0 top, 1 upper left, 2 lower left, 3 bottom (own), 4 lower right, 5 upper right.
    const CCPoint head[6] = {CCPoint(546, 670), CCPoint(89, 544),  CCPoint(89, 332),
                             CCPoint(89, 61),   CCPoint(1193, 332), CCPoint(1193, 544)};
    const CCPoint ready[6] = {CCPoint(700, 669), CCPoint(250, 546),  CCPoint(250, 328),
                              CCPoint(250, 150), CCPoint(1025, 328), CCPoint(1025, 546)};
    const CCPoint plate[6] = {CCPoint(640, 498), CCPoint(436, 498), CCPoint(436, 290),
                              CCPoint(640, 290), CCPoint(855, 290), CCPoint(855, 498)};
    const CCPoint opened[6] = {CCPoint(702, 666), CCPoint(236, 534),  CCPoint(236, 326),
                               CCPoint(600, 150), CCPoint(1040, 326), CCPoint(1040, 534)};
    const CCPoint type[6] = {CCPoint(690, 635), CCPoint(238, 505),  CCPoint(238, 295),
                             CCPoint(600, 150), CCPoint(1050, 295), CCPoint(1050, 505)};
    const CCPoint noBull[6] = {CCPoint(720, 643), CCPoint(268, 513),  CCPoint(268, 303),
                               CCPoint(600, 150), CCPoint(1030, 303), CCPoint(1030, 513)};
    const CCPoint dealStart[6] = {CCPoint(660, 655), CCPoint(205, 530),  CCPoint(205, 320),
                                  CCPoint(540, 140), CCPoint(1080, 320), CCPoint(1080, 530)};
    const CCPoint dealStep[6] = {CCPoint(25, 0), CCPoint(25, 0),  CCPoint(25, 0),
                                 CCPoint(30, 0), CCPoint(-25, 0), CCPoint(-25, 0)};
    const CCPoint row[6] = {CCPoint(660, 660), CCPoint(205, 530), CCPoint(205, 320),
                            CCPoint(0, 0),     CCPoint(967, 320), CCPoint(967, 530)};
    const CCPoint upper[6] = {CCPoint(590, 700), CCPoint(135, 570), CCPoint(135, 360),
                              CCPoint(0, 0),     CCPoint(950, 360), CCPoint(950, 570)};
    const CCPoint lower[6] = {CCPoint(660, 650), CCPoint(205, 520),  CCPoint(205, 310),
                              CCPoint(0, 0),     CCPoint(1020, 310), CCPoint(1020, 520)};
    for (int s = 0; s < 6; ++s) {
        l.ptHead[s] = head[s], l.ptReady[s] = ready[s], l.ptPlate[s] = plate[s], l.ptOpened[s] = opened[s];
        l.ptType[s] = type[s], l.ptNoBull[s] = noBull[s];
        l.ptDealStart[s] = dealStart[s], l.ptDealStep[s] = dealStep[s];
        l.ptSeatRow[s] = row[s], l.ptSeatUpper[s] = upper[s], l.ptSeatLower[s] = lower[s];
    }
    // The pair stands apart above the three, which are added after it and cover it.
    l.fOxCardStep = 28;
    l.bPairFirst = true;
    l.fOwnRowX = 540, l.fOwnRowGap = 30, l.fOwnRowY = 150;
    l.ptStart = CCPoint(900, 150);
    l.ptOpen = CCPoint(900, 150);
    l.fWinScaleX = 1.2f, l.fWinScaleY = 1.3f;
    l.nWinScaleSeat = 3;
    l.fDealInterval = 0.2f;
    l.bDealPlayingOnly = true;
    l.nOpenClock = 15;
    l.nKeptPopupLayer = 19;
    return l;
}

}  // namespace

const OxTableLayout& Ox6GameViewLayer::Layout() {
    static const OxTableLayout layout = MakeLayout();
    return layout;
}

Ox6GameViewLayer* Ox6GameViewLayer::create(CCNode* pOwner) {
    if (pOwner == nullptr) return nullptr;
    return FinishCreate(new Ox6GameViewLayer(pOwner));
}

Ox6GameViewLayer::Ox6GameViewLayer(CCNode* pOwner)
    : OxTableViewLayer(pOwner, Layout()), m_lStakeScore(0), m_wStartChair(0) {}

void Ox6GameViewLayer::FinishInit() {
    SetClock(30);
    setTouchEnabled(true);
    setKeypadEnabled(true);
    UpdateSeatPanels();
}

bool Ox6GameViewLayer::OnGameMessage(WORD wSubCmdID, const void* pData, WORD wDataSize) {
    switch (wSubCmdID) {
        case OX6_SUB_S_GAME_START: return OnSubGameStart(pData, wDataSize);
        case OX6_SUB_S_SEND_CARD: return OnSubSendCard(pData, wDataSize);
        case OX6_SUB_S_GAME_END: return OnSubGameEnd(pData, wDataSize);
        case OX6_SUB_S_OPEN_CARD: return OnSubOpenCard(pData, wDataSize);
        default: return true;
    }
}

bool Ox6GameViewLayer::OnSubGameStart(const void* pData, WORD wDataSize) {
    // The last hand is cleared before the size is checked: a bad start still leaves a clear table.
    StopDeal();
    m_nGamePhase = PHASE_DEAL;
    ClearLastHand(OX6_CHAIRS);
    ShowOwnCards(nullptr, 0);
    ClearHandState();
    m_bOpened = false;
    OX6_CMD_S_GameStart Start;
    if (!OxReadRecord(pData, wDataSize, Start)) return false;
    m_lStakeScore = Start.lStakeScore;
    // A start chair out of the table begins the passes at chair 0.
    m_wStartChair = Ox6ChairOk(Start.wStartChair) ? Start.wStartChair : 0;
    ShowPlayerStakes(OX6_CHAIRS, m_lStakeScore);
    OX6_CMD_C_AddScore Add;
    Add.lStakeScore = m_lStakeScore;
    SendGameData(OX6_SUB_C_ADD_SCORE, &Add, sizeof(Add));
    return true;
}

bool Ox6GameViewLayer::OnSubSendCard(const void* pData, WORD wDataSize) {
    OX6_CMD_S_SendCard Cards;
    if (!OxReadRecord(pData, wDataSize, Cards)) return false;
    std::memcpy(m_cbHands, Cards.cbCardData, sizeof(Cards.cbCardData));
    m_nGamePhase = PHASE_DEAL;
    StartDeal(m_wStartChair);
    return true;
}

void Ox6GameViewLayer::SendOpenCard() {
    m_bOpened = true;
    ShowButton(BTN_OPEN, false);
    BYTE cbCopy[OX_TABLE_CARDS];
    std::memcpy(cbCopy, m_cbOwnCards, sizeof(cbCopy));
    const BYTE cbType = m_Logic.GetCardType(cbCopy, OX_TABLE_CARDS);
    if (cbType > 0) m_Logic.GetOxCardEx(cbCopy, OX_TABLE_CARDS);
    ShowOwnOpenedHand(cbCopy, cbType);
    OX6_CMD_C_OpenCard Open;
    Open.cbReserved = 0;
    SendGameData(OX6_SUB_C_OPEN_CARD, &Open, sizeof(Open));
}

bool Ox6GameViewLayer::OnSubOpenCard(const void* pData, WORD wDataSize) {
    OX6_CMD_S_OpenCard Open;
    if (!OxReadRecord(pData, wDataSize, Open)) return false;
    if (!Ox6ChairOk(Open.wChairID)) return true;  // no such chair
    m_nGamePhase = PHASE_OPEN;
    PlayEffect("PASS_CARD");
    const WORD s = m_wSeatOfChair[Open.wChairID];
    if (s == m_Layout.nOwnSeat) return true;
    ShowOpenedMark(s);
    return true;
}

bool Ox6GameViewLayer::OnSubGameEnd(const void* pData, WORD wDataSize) {
    OX6_CMD_S_GameEnd End;
    if (!OxReadRecord(pData, wDataSize, End)) return false;
    StopDeal();
    m_nGamePhase = PHASE_END;
    StopClock();
    ShowButton(BTN_OPEN, false);
    ClearSeatMarks(OX6_CHAIRS);
    // The others' hands as dealt (the result carries none the view reads).
    for (int c = 0; c < OX6_CHAIRS; ++c) {
        const WORD s = m_wSeatOfChair[c];
        if (UserAt(static_cast<WORD>(c)) == nullptr || s == m_Layout.nOwnSeat || m_cbHands[c][0] == 0) continue;
        BYTE cbCopy[OX_TABLE_CARDS];
        std::memcpy(cbCopy, m_cbHands[c], sizeof(cbCopy));
        const BYTE cbType = m_Logic.GetCardType(cbCopy, OX_TABLE_CARDS);
        if (cbType > 0) m_Logic.GetOxCardEx(cbCopy, OX_TABLE_CARDS);
        ShowSeatEndHand(s, cbCopy, cbType);
    }
    int64 lResults[OX6_CHAIRS];
    for (int c = 0; c < OX6_CHAIRS; ++c) lResults[c] = End.lResultScore[c];
    ShowHandResults(lResults, OX6_CHAIRS);
    return true;
}

bool Ox6GameViewLayer::OnGameSceneMessage(BYTE cbGameStatus, const void* pData, WORD wDataSize) {
    SetGameStatus(cbGameStatus);
    const BYTE cbStatus = GetGameStatus();
    if (cbStatus == OX6_STATUS_FREE) ShowButton(BTN_START, true);
    else if (cbStatus >= OX6_STATUS_PLAYING && cbStatus <= OX6_STATUS_PLAYING_3) ShowButton(BTN_START, false);
    return true;
}

void Ox6GameViewLayer::OnNetworkReconnect() { ShowButton(BTN_OPEN, false); }

void Ox6GameViewLayer::OnClockTimeout(int nPhase) { CompareAllClockTimeout(nPhase, m_bOpened); }

void Ox6GameViewLayer::OnGameButton(int nTag) { CompareAllButton(nTag); }

