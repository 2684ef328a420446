/*
 * Runs a four-player hand without a banker or a choice of stake: the start is answered at once
 * with the table's stake, then cards are dealt, hands opened and results shown. OnSubGameStart
 * keeps the stake and the first chair in members, and OnSubSendCard relies on that chair, so a
 * start has to come before the cards.
 */
#include "Ox4TbGameViewLayer.h"

#include <cstring>

#include "Ox4GameViewLayer.h"

USING_NS_CC;

namespace {

OxTableLayout MakeLayout() {
    // The four-player banker table's places, but for the own head, its labels and the no-bull mark,
    // and no banker.
    OxTableLayout l = Ox4GameViewLayer::Layout();
    // The copy is by value, so the other table's layout stays unchanged. Fields not set below
    // carry over, among them wKindID 163, four chairs and own seat 2.
    l.bBanker = false;
    l.nJokers = 2;
    l.bPlainStake = true;
    l.pszSheet = "Ox4Tb/GameBack.plist";
    l.pszLogo = "Ox4TbLogo.png";
    l.pszMusic = "Ox4Tb/back_ox4Tb";
    l.pszBackFrame = nullptr;
    l.pszBackFile = "Ox4Tb/Ox4Tb_Back.jpg";
    l.pszCardBack = "Ox4TbbackCard.png";
    l.pszPlate = "goldback.png";
    l.fHeadScale = 0.73f;
    l.fOwnHeadScale = 0.73f;
    l.ptOwnGold = CCPoint(400, -30);
    l.ptOwnNick = CCPoint(145, -30);
    // Index 2 is the own seat in the copied layout.
    l.ptHead[2] = CCPoint(90, 60);
    l.ptNoBull[2] = CCPoint(630, 150);
    l.nWinScaleSeat = 3;
    l.fDealInterval = 0.2f;
    l.nOpenClock = 15;
    return l;
}

}  // namespace

const OxTableLayout& Ox4TbGameViewLayer::Layout() {
    static const OxTableLayout layout = MakeLayout();
    return layout;
}

Ox4TbGameViewLayer* Ox4TbGameViewLayer::create(CCNode* pOwner) { return CreateView<Ox4TbGameViewLayer>(pOwner); }

Ox4TbGameViewLayer::Ox4TbGameViewLayer(CCNode* pOwner)
    : OxTableViewLayer(pOwner, Layout()), m_lBaseScore(0), m_wDealFirstChair(0) {}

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
    // The table is cleared before the record is looked at: a bad start still leaves it clear.
    BeginCompareAllHand();
    const auto Start = ReadGameRecord<OX4TB_CMD_S_GameStart>(pData, wDataSize);
    if (!Start) return false;
    m_lBaseScore = Start->lBaseScore;
    // Kept because the dealing happens in a later message. If the start could not be read, the
    // chair of the previous hand remains, or 0 at first.
    m_wDealFirstChair = Start->wDealFirstChair;
    ShowPlayerStakes(m_Layout.nChairs, m_lBaseScore);
    // Every start is answered with the table's stake.
    OX4TB_CMD_C_AddScore Add;
    Add.lBetScore = m_lBaseScore;
    SendGameData(OX4TB_SUB_C_ADD_SCORE, &Add, sizeof(Add));
    return true;
}

bool Ox4TbGameViewLayer::OnSubSendCard(const void* pData, WORD wDataSize) {
    const auto Cards = ReadGameRecord<OX4TB_CMD_S_SendCard>(pData, wDataSize);
    if (!Cards) return false;
    // The record's own size sets the length, so m_cbHands must hold four hands in its order.
    std::memcpy(m_cbHands, Cards->cbCards, sizeof(Cards->cbCards));
    m_nGamePhase = PHASE_DEAL;
    StartDeal(m_wDealFirstChair);
    return true;
}

void Ox4TbGameViewLayer::SendOpenCard() {
    OpenOwnHand(m_Logic);
    OX4TB_CMD_C_OpenCard Open;
    // Filled in so that the byte sent has a fixed value.
    Open.cbReserved = 0;
    SendGameData(OX4TB_SUB_C_OPEN_CARD, &Open, sizeof(Open));
}

bool Ox4TbGameViewLayer::OnSubOpenCard(const void* pData, WORD wDataSize) {
    const auto Open = ReadGameRecord<OX4TB_CMD_S_OpenCard>(pData, wDataSize);
    if (!Open) return false;
    ShowPlayerOpened(Open->wOpenChair);
    return true;
}

bool Ox4TbGameViewLayer::OnSubGameEnd(const void* pData, WORD wDataSize) {
    const auto End = ReadGameRecord<OX4TB_CMD_S_GameEnd>(pData, wDataSize);
    if (!End) return false;
    // The copy lasts only for this call of EndHand.
    int64 lResults[4];
    std::copy(End->lResult, End->lResult + 4, lResults);
    EndHand(m_Logic, lResults, 0, true);
    return true;
}

// Nothing of a running hand is restored, so stake and first chair keep their values until the next
// start. Every scene is accepted, whatever its size.
bool Ox4TbGameViewLayer::OnGameSceneMessage(BYTE cbGameStatus, const void* pData, WORD wDataSize) {
    SetGameStatus(cbGameStatus);
    ShowStartForScene(GetGameStatus());
    return true;
}
