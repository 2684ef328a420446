/*
 * Turns the server's messages for a six-seat table into what the screen shows, and sends the
 * player's answers back. OnGameMessage passes each known sub id to its handler, which reads the
 * record through ReadGameRecord and returns false when that yields nothing. A hand runs from start
 * through cards and opened hands to the result. The start stores m_lStakeScore and m_wStartChair,
 * and the later deal begins at that stored chair, so the start has to come first. Showing and
 * dealing go through the OxTableViewLayer base, set up with the table that MakeLayout fills in.
 */
#include "Ox6GameViewLayer.h"

#include <cstring>

USING_NS_CC;

namespace {

OxTableLayout MakeLayout() {
    OxTableLayout l = OxTableLayoutDefaults();
    l.wKindID = 166;
    l.nJokers = 2;  // 0x5A and 0x6A
    l.nChairs = OX6_CHAIRS;
    l.nOwnSeat = 3;
    l.pszSheet = "Ox6/GameBack.plist";
    l.pszLogo = "Ox6Logo.png";
    l.pszMusic = "Ox6/back_ox6";
    l.pszBackFile = "Ox6/Ox6Tb_Back.jpg";
    l.pszCardBack = "Ox6backCard.png";
    l.ptOwnGold = CCPoint(410, -30);
    l.fOwnNickSize = 25, l.ptOwnNick = CCPoint(190, -30);
    l.ownNickColour = ccc3(255, 255, 255);
    // Seats: 0 top, 1 upper left, 2 lower left, 3 bottom (own), 4 lower right, 5 upper right.
    const CCPoint head[6] = {ccp(546, 670), ccp(89, 544), ccp(89, 332), ccp(89, 61), ccp(1193, 332), ccp(1193, 544)};
    const CCPoint ready[6] = {ccp(700, 669), ccp(250, 546), ccp(250, 328), ccp(250, 150), ccp(1025, 328), ccp(1025, 546)};
    const CCPoint plate[6] = {ccp(640, 498), ccp(436, 498), ccp(436, 290), ccp(640, 290), ccp(855, 290), ccp(855, 498)};
    const CCPoint opened[6] = {ccp(702, 666), ccp(236, 534), ccp(236, 326), ccp(600, 150), ccp(1040, 326), ccp(1040, 534)};
    const CCPoint type[6] = {ccp(690, 635), ccp(238, 505), ccp(238, 295), ccp(600, 150), ccp(1050, 295), ccp(1050, 505)};
    const CCPoint noBull[6] = {ccp(720, 643), ccp(268, 513), ccp(268, 303), ccp(600, 150), ccp(1030, 303), ccp(1030, 513)};
    const CCPoint dealStart[6] = {ccp(660, 655), ccp(205, 530), ccp(205, 320), ccp(540, 140), ccp(1080, 320), ccp(1080, 530)};
    // The x step is negative for seats 4 and 5, so their cards run from the right edge toward the
    // middle, while the other seats run rightward.
    const CCPoint dealStep[6] = {ccp(25, 0), ccp(25, 0), ccp(25, 0), ccp(30, 0), ccp(-25, 0), ccp(-25, 0)};
    const CCPoint row[6] = {ccp(660, 660), ccp(205, 530), ccp(205, 320), ccp(0, 0), ccp(967, 320), ccp(967, 530)};
    // Apart from seat 3, each upper point lies 70 left of and 50 above its lower point: seat 0 has
    // (590, 700) against (660, 650).
    const CCPoint upper[6] = {ccp(590, 700), ccp(135, 570), ccp(135, 360), ccp(0, 0), ccp(950, 360), ccp(950, 570)};
    const CCPoint lower[6] = {ccp(660, 650), ccp(205, 520), ccp(205, 310), ccp(0, 0), ccp(1020, 310), ccp(1020, 520)};
    // The literal 6 has to agree with nChairs and with the length of every array passed here and
    // below.
    SetSeatPoints(l, 6, head, ready, plate, opened, type, noBull, nullptr);
    SetSeatCardPoints(l, 6, dealStart, dealStep, row, upper, lower);
    // The pair stands apart above the three, which are added after it and cover it.
    l.fOxCardStep = 28;
    l.bPairFirst = true;
    l.nWinScaleSeat = 3;
    l.nKeptPopupLayer = 19;
    return l;
}

}  // namespace

const OxTableLayout& Ox6GameViewLayer::Layout() {
    // Built once, on the first call, and kept until the program ends, so the reference handed to
    // the base constructor stays valid for every view.
    static const OxTableLayout layout = MakeLayout();
    return layout;
}

Ox6GameViewLayer* Ox6GameViewLayer::create(CCNode* pOwner) { return CreateView<Ox6GameViewLayer>(pOwner); }

Ox6GameViewLayer::Ox6GameViewLayer(CCNode* pOwner)
    : OxTableViewLayer(pOwner, Layout()), m_lStakeScore(0), m_wStartChair(0) {}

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
    // The table is cleared before the record is looked at: a bad start still leaves it clear.
    BeginCompareAllHand();
    const auto Start = ReadGameRecord<OX6_CMD_S_GameStart>(pData, wDataSize);
    // After a bad record the stake and start chair keep their earlier values, and no answer is
    // sent.
    if (!Start) return false;
    m_lStakeScore = Start->lStakeScore;
    // A start chair out of the table begins the passes at chair 0.
    m_wStartChair = Ox6ChairOk(Start->wStartChair) ? Start->wStartChair : 0;
    ShowPlayerStakes(m_Layout.nChairs, m_lStakeScore);
    // Every start is answered with the hand's stake.
    OX6_CMD_C_AddScore Add;
    Add.lStakeScore = m_lStakeScore;
    SendGameData(OX6_SUB_C_ADD_SCORE, &Add, sizeof(Add));
    return true;
}

bool Ox6GameViewLayer::OnSubSendCard(const void* pData, WORD wDataSize) {
    const auto Cards = ReadGameRecord<OX6_CMD_S_SendCard>(pData, wDataSize);
    if (!Cards) return false;
    // Copies 30 bytes, six chairs of five cards, in chair order. Hands and phase are both set
    // before StartDeal runs.
    std::memcpy(m_cbHands, Cards->cbCardData, sizeof(Cards->cbCardData));
    m_nGamePhase = PHASE_DEAL;
    StartDeal(m_wStartChair);
    return true;
}

void Ox6GameViewLayer::SendOpenCard() {
    // The own hand is opened at once, without waiting for the server to answer the request below.
    OpenOwnHand(m_Logic);
    OX6_CMD_C_OpenCard Open;
    // The record has no initialiser, so without this line an indeterminate byte would go out.
    Open.cbReserved = 0;
    SendGameData(OX6_SUB_C_OPEN_CARD, &Open, sizeof(Open));
}

bool Ox6GameViewLayer::OnSubOpenCard(const void* pData, WORD wDataSize) {
    const auto Open = ReadGameRecord<OX6_CMD_S_OpenCard>(pData, wDataSize);
    if (!Open) return false;
    ShowPlayerOpened(Open->wChairID);
    return true;
}

bool Ox6GameViewLayer::OnSubGameEnd(const void* pData, WORD wDataSize) {
    const auto End = ReadGameRecord<OX6_CMD_S_GameEnd>(pData, wDataSize);
    if (!End) return false;
    int64 lResults[OX6_CHAIRS];
    // Only the scores are taken from the record; its taxes, cards and card types stay unread.
    std::copy(End->lResultScore, End->lResultScore + OX6_CHAIRS, lResults);
    EndHand(m_Logic, lResults, 0, true);
    return true;
}

bool Ox6GameViewLayer::OnGameSceneMessage(BYTE cbGameStatus, const void* pData, WORD wDataSize) {
    // The status is stored first because the next line reads it back through GetGameStatus.
    SetGameStatus(cbGameStatus);
    ShowStartForScene(GetGameStatus());
    return true;
}

void Ox6GameViewLayer::OnNetworkReconnect() { ShowButton(BTN_OPEN, false); }
