/*
 * Runs the table of a two-player hand with a banker: server messages become calls on the shared
 * table view, and the own player's choices go back as records. OnGameMessage picks a handler, and
 * each handler reads its record first and gives up with false, before touching the table, when
 * that fails. A hand passes through calling, stakes, dealing, opening and the result.
 * m_wBankerChair links these steps: the deal and the end of the hand both start from it, so the
 * banker has to be known before cards arrive. A player who joins mid-hand gets his state from
 * OnGameSceneMessage instead.
 */
#include "Ox2GameViewLayer.h"

#include <cstring>

USING_NS_CC;

namespace {

OxTableLayout MakeLayout() {
    OxTableLayout l = OxTableLayoutDefaults();
    l.wKindID = 159;
    l.bBanker = true;
    l.nJokers = 1;
    l.bPlainStake = false;
    l.nChairs = 2;
    l.nOwnSeat = 1;
    l.nTagBase = 1000;
    l.pszSheet = "Ox2/GameBack.plist";
    l.pszLogo = "Ox2Logo.png";
    l.pszMusic = "Ox2/BACK_Ox2";
    l.pszBackFile = "Ox2/Ox2_game_back.jpg";
    l.pszCardBack = "Ox2backCard.png";
    l.pszPlate = "Goldback.png";
    l.ptClockOffset = CCPoint(400, 20);
    l.ptClockDigits[0] = CCPoint(31, 76);
    l.ptClockDigits[1] = CCPoint(62, 76);
    l.nFirstClock = 15;
    l.fHeadScale = l.fOwnHeadScale = 1.0f;
    // Both seats' labels stand right of the head, the own ones below, the other's above.
    l.fOwnGoldSize = l.fGoldSize = 30, l.fGoldAnchor = 0;
    l.ptOwnGold = CCPoint(150, -70), l.ptGold = CCPoint(150, 70);
    l.fNickSize = 30, l.fNickAnchor = 0;
    l.ptOwnNick = CCPoint(150, -35), l.ptNick = CCPoint(150, 35);
    l.ownNickColour = l.nickColour = ccc3(255, 255, 255);
    // The arrays are indexed by screen seat, not by server chair: 0 is the other player at the
    // top, 1 the own player at the bottom (nOwnSeat). SeatOf translates a chair before one of
    // these places is used.
    const CCPoint head[2] = {CCPoint(440, 675), CCPoint(440, 95)};
    const CCPoint ready[2] = {CCPoint(650, 600), CCPoint(650, 200)};
    const CCPoint plate[2] = {CCPoint(650, 470), CCPoint(650, 290)};
    const CCPoint opened[2] = {CCPoint(635, 660), CCPoint(600, 150)};
    const CCPoint type[2] = {CCPoint(635, 548), CCPoint(645, 150)};
    const CCPoint noBull[2] = {CCPoint(650, 598), CCPoint(645, 150)};
    const CCPoint banker[2] = {CCPoint(320, 682), CCPoint(320, 88)};
    const CCPoint dealStart[2] = {CCPoint(595, 615), CCPoint(590, 140)};
    const CCPoint dealStep[2] = {CCPoint(25, 0), CCPoint(30, 0)};
    SetSeatPoints(l, 2, head, ready, plate, opened, type, noBull, banker);
    // No row, upper or lower arrays are passed. The points for seat 0 are set one by one below,
    // and the own row is given by the fOwnRow values.
    SetSeatCardPoints(l, 2, dealStart, dealStep, nullptr, nullptr, nullptr);
    l.ptSeatRow[0] = CCPoint(600, 615);
    l.ptSeatUpper[0] = CCPoint(525, 615);
    l.ptSeatLower[0] = CCPoint(600, 565);
    l.fOwnRowX = 590, l.fOwnRowGap = 20, l.fOwnRowY = 175;
    l.ptTitle = CCPoint(630, 380);
    l.ptTitleText = CCPoint(290, 25);
    l.ptStart = l.ptOpen = CCPoint(950, 200);
    l.ptCallOk = CCPoint(560, 242);
    l.ptCallCancel = CCPoint(728, 242);
    l.fWinScaleX = l.fWinScaleY = 1.4f;
    l.nWinScaleSeat = -1;
    l.fDealInterval = 0.1f;
    l.bDealPlayingOnly = false;
    l.nOpenClock = 10;
    l.bCallByDefault = true;  // the clock and auto mode call
    l.bAutoPanelSound = true;
    return l;
}

}  // namespace

const OxTableLayout& Ox2GameViewLayer::Layout() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for every view.
    static const OxTableLayout layout = MakeLayout();
    return layout;
}

Ox2GameViewLayer* Ox2GameViewLayer::create(CCNode* pOwner) { return CreateView<Ox2GameViewLayer>(pOwner); }

// Layout() is called before the base class exists, which works because it is static and touches no
// member.
Ox2GameViewLayer::Ox2GameViewLayer(CCNode* pOwner) : OxTableViewLayer(pOwner, Layout()) {}

// ---- messages ---------------------------------------------------------------------------------------

bool Ox2GameViewLayer::OnGameMessage(WORD wSubCmdID, const void* pData, WORD wDataSize) {
    // A sub command without a case returns true: it is ignored, not reported as a failure. False
    // comes only from a handler that could not read its record.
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

// Also serves the calling scene in OnGameSceneMessage. Both players get the message, but
// BeginCalling receives true only where the asked chair is the own one: with chair 1 asked, the
// view at chair 0 passes false.
bool Ox2GameViewLayer::OnSubCallBanker(const void* pData, WORD wDataSize) {
    const auto Call = ReadGameRecord<OX2_CMD_S_CallBanker>(pData, wDataSize);
    if (!Call) return false;
    // A new hand: the server asks one chair to call.
    BeginHand();
    BeginCalling(Call->wAskedChair == GetSelfChairID());
    return true;
}

bool Ox2GameViewLayer::OnSubGameStart(const void* pData, WORD wDataSize) {
    const auto Start = ReadGameRecord<OX2_CMD_S_GameStart>(pData, wDataSize);
    if (!Start) return false;
    BeginStakes(Start->lMaxStake, Start->wBankerChair);
    return true;
}

bool Ox2GameViewLayer::OnSubAddScore(const void* pData, WORD wDataSize) {
    const auto Add = ReadGameRecord<OX2_CMD_S_AddScore>(pData, wDataSize);
    if (!Add) return false;
    ShowPlayerStake(Add->wStakeChair, Add->lStake);
    return true;
}

bool Ox2GameViewLayer::OnSubSendCard(const void* pData, WORD wDataSize) {
    const auto Cards = ReadGameRecord<OX2_CMD_S_SendCard>(pData, wDataSize);
    if (!Cards) return false;
    // The length comes from the record's array, so m_cbHands must be at least that large and keep
    // the hands in the same order. Hands and phase are in place before StartDeal runs.
    std::memcpy(m_cbHands, Cards->cbCards, sizeof(Cards->cbCards));
    m_nGamePhase = PHASE_DEAL;
    HideStakeChips();
    StartDeal(m_wBankerChair);  // the banker first, then the other chair
    return true;
}

// The own hand is opened first because the message carries the outcome: a result of 7 is sent as
// 1, a result of 0 as 0.
void Ox2GameViewLayer::SendOpenCard() {
    OX2_CMD_C_OpenCard Open;
    Open.cbHasBull = OpenOwnHand(m_Logic) > 0 ? 1 : 0;
    SendGameData(OX2_SUB_C_OPEN_CARD, &Open, sizeof(Open));
}

bool Ox2GameViewLayer::OnSubOpenCard(const void* pData, WORD wDataSize) {
    const auto Open = ReadGameRecord<OX2_CMD_S_OpenCard>(pData, wDataSize);
    if (!Open) return false;
    ShowPlayerOpened(Open->wOpenChair);
    return true;
}

bool Ox2GameViewLayer::OnSubGameEnd(const void* pData, WORD wDataSize) {
    const auto End = ReadGameRecord<OX2_CMD_S_GameEnd>(pData, wDataSize);
    if (!End) return false;
    // The array lives on the stack, so it is valid only while EndHand runs.
    const int64 lResults[2] = {End->lResult[0], End->lResult[1]};
    // The banker's hand first; a hand is shown whoever sits at its chair.
    EndHand(m_Logic, lResults, m_wBankerChair, false);
    return true;
}

bool Ox2GameViewLayer::OnGameSceneMessage(BYTE cbGameStatus, const void* pData, WORD wDataSize) {
    // The status is stored before the record is read, so it stays set even if a case below returns
    // false.
    SetGameStatus(cbGameStatus);
    switch (cbGameStatus) {
        case OX_STATUS_FREE: ShowButton(BTN_START, true); return true;
        // Handled as if the live message had just come, so the scene record must have the layout
        // of OX2_CMD_S_CallBanker.
        case OX_STATUS_CALL: return OnSubCallBanker(pData, wDataSize);
        case OX_STATUS_SCORE: {
            const auto Scene = ReadGameRecord<OX2_CMD_S_StatusScore>(pData, wDataSize);
            if (!Scene) return false;
            // The start message went out before this player joined, so the banker is taken from
            // the scene for the later deal and result.
            m_wBankerChair = Scene->wBankerChair;
            // Stakes come by chair, plates stand by seat. A stake of 0 means nothing to show yet,
            // so that seat gets no plate.
            for (int c = 0; c < 2; ++c)
                if (Scene->lStakes[c] > 0) ShowStakePlate(SeatOf(static_cast<WORD>(c)), Scene->lStakes[c]);
            return true;
        }
        case OX_STATUS_PLAY:
            ShowButton(BTN_START, false);
            // Only the size of the record is checked, its contents are not used. The start button
            // is hidden whatever the answer.
            return wDataSize == sizeof(OX2_CMD_S_StatusPlay);
        default: return true;
    }
}

// ---- the own player's requests ------------------------------------------------------------------------

void Ox2GameViewLayer::SendCallAnswer(bool bCall) {
    OX2_CMD_C_CallBanker Call;
    // A pass is sent as a message of its own, not left as silence.
    Call.cbCallAnswer = bCall ? OX2_ANSWER_CALL : OX2_ANSWER_PASS;
    SendGameData(OX2_SUB_C_CALL_BANKER, &Call, sizeof(Call));
}

// Sends the amount itself and draws nothing. Plates are drawn in OnSubAddScore, from what the
// server reports.
void Ox2GameViewLayer::SendStakeRequest(int64 lStake) {
    OX2_CMD_C_AddScore Add;
    Add.lBetScore = lStake;
    SendGameData(OX2_SUB_C_ADD_SCORE, &Add, sizeof(Add));
}
