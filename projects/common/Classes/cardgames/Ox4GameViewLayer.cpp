/*
 * Runs the table of a four-player hand with a banker, turning server records into calls on the
 * shared table view and sending the own player's answers. A hand goes from calling through stakes,
 * dealing and opening to the result. m_cbPlayStatus tells which chairs take part and m_bWatching
 * whether the own player only looks on; both are set at the start of a hand, or from the scene
 * when joining during calling or staking. m_wBankerChair decides where dealing starts.
 */
#include "Ox4GameViewLayer.h"

#include <cstring>

USING_NS_CC;

namespace {

// Ox4TbGameViewLayer copies this layout and replaces only some of its fields, so a change here
// also moves things on that table.
OxTableLayout MakeLayout() {
    OxTableLayout l = OxTableLayoutDefaults();
    l.wKindID = 163;  // the kind this game's frame has always been told
    l.bBanker = true;
    l.nJokers = 0;
    l.bPlainStake = false;
    l.nChairs = 4;
    l.nOwnSeat = 2;
    l.pszSheet = "Ox4/GameBack.plist";
    l.pszLogo = "Ox4Logo.png";
    l.pszMusic = "back";
    l.pszBackFrame = "game_back.png";
    l.pszCardBack = "Ox4backCard.png";
    l.pszPlate = "Goldback.png";
    l.fHeadScale = 0.75f;
    l.fOwnHeadScale = 1.0f;
    // Only the own labels are placed here. Those of the other seats keep the values from
    // OxTableLayoutDefaults.
    l.ptOwnGold = CCPoint(400, -56);
    l.ptOwnNick = CCPoint(145, -56);
    // Index is the screen seat: 0 top, 1 left, 2 the own one at the bottom, 3 right.
    const CCPoint head[4] = {CCPoint(475, 680), CCPoint(90, 397), CCPoint(95, 88), CCPoint(1190, 396)};
    const CCPoint ready[4] = {CCPoint(650, 675), CCPoint(270, 400), CCPoint(270, 150), CCPoint(990, 400)};
    const CCPoint plate[4] = {CCPoint(650, 552), CCPoint(455, 414), CCPoint(650, 283), CCPoint(824, 414)};
    const CCPoint opened[4] = {CCPoint(635, 660), CCPoint(240, 382), CCPoint(600, 150), CCPoint(1030, 382)};
    const CCPoint type[4] = {CCPoint(635, 633), CCPoint(240, 362), CCPoint(600, 150), CCPoint(1040, 362)};
    const CCPoint noBull[4] = {CCPoint(650, 643), CCPoint(268, 365), CCPoint(250, 150), CCPoint(1020, 365)};
    const CCPoint banker[4] = {CCPoint(380, 682), CCPoint(90, 500), CCPoint(200, 88), CCPoint(1193, 500)};
    const CCPoint dealStart[4] = {CCPoint(595, 668), CCPoint(210, 390), CCPoint(540, 140), CCPoint(1070, 390)};
    // Seat 3 sits at the right edge, so its step is negative and runs back towards the middle.
    const CCPoint dealStep[4] = {CCPoint(25, 0), CCPoint(25, 0), CCPoint(30, 0), CCPoint(-25, 0)};
    // Index 2, the own seat, is (0, 0) in these three arrays and only keeps seat 3 at its index.
    const CCPoint row[4] = {CCPoint(600, 670), CCPoint(207, 390), CCPoint(0, 0), CCPoint(960, 390)};
    const CCPoint upper[4] = {CCPoint(525, 700), CCPoint(132, 430), CCPoint(0, 0), CCPoint(935, 430)};
    const CCPoint lower[4] = {CCPoint(600, 650), CCPoint(205, 380), CCPoint(0, 0), CCPoint(1010, 380)};
    SetSeatPoints(l, 4, head, ready, plate, opened, type, noBull, banker);
    SetSeatCardPoints(l, 4, dealStart, dealStep, row, upper, lower);
    l.ptTitle = CCPoint(630, 340);
    l.ptTitleText = CCPoint(290, 20);
    l.ptCallOk = CCPoint(600, 200);
    l.ptCallCancel = CCPoint(800, 200);
    l.nWinScaleSeat = 2;
    l.fDealInterval = 0.1f;
    l.nOpenClock = 10;
    l.bCallByDefault = false;  // the clock and auto mode pass
    return l;
}

}  // namespace

const OxTableLayout& Ox4GameViewLayer::Layout() {
    static const OxTableLayout layout = MakeLayout();
    return layout;
}

Ox4GameViewLayer* Ox4GameViewLayer::create(CCNode* pOwner) { return CreateView<Ox4GameViewLayer>(pOwner); }

// Watching() answers false until a scene record says otherwise.
Ox4GameViewLayer::Ox4GameViewLayer(CCNode* pOwner) : OxTableViewLayer(pOwner, Layout()), m_bWatching(false) {}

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

// One message does two jobs, told apart by its code: OX4_CALL_START opens a new hand, any other
// code is one player's answer, shown as a mark beside him while the calling goes on.
bool Ox4GameViewLayer::OnSubCallBanker(const void* pData, WORD wDataSize) {
    const auto Call = ReadGameRecord<OX4_CMD_S_CallBanker>(pData, wDataSize);
    if (!Call) return false;
    const WORD wCode = Call->wCallBankerCode;
    if (wCode != OX4_CALL_START) {
        // A player's answer: 200 + chair called, 300 + chair passed.
        const bool bYes = wCode < 251;
        // Code 203 means chair 3 called, 301 that chair 1 passed. The result is a signed int so
        // that a code below the base turns negative and is caught by the next check, which ignores
        // codes naming no chair.
        const int nChair = bYes ? wCode - OX4_CALL_YES : wCode - OX4_CALL_NO;
        if (nChair < 0 || nChair >= 4) return true;
        const WORD s = SeatOf(static_cast<WORD>(nChair));
        // An earlier mark of this seat goes first, so a repeated answer replaces it instead of
        // lying on top of it.
        RemoveChildrenByTag(TagCallMark(s));
        // cocos2d looks these names up in its sprite frame cache, so the sheet holding them has to
        // be loaded by now.
        CCSprite* pMark = CCSprite::createWithSpriteFrameName(bYes ? "CallBankYes.png" : "CallBankNo.png");
        pMark->setPosition(m_Layout.ptReady[s]);
        addChild(pMark, 0, TagCallMark(s));
        return true;
    }
    // A new hand: whoever sits plays it, the own player too; every seated player may call.
    BeginHand();
    // Empty chairs are skipped and keep whatever BeginHand left there.
    for (int c = 0; c < 4; ++c)
        if (UserAt(static_cast<WORD>(c)) != nullptr) m_cbPlayStatus[c] = 1;
    // A player who joined mid-hand was marked as watching by the scene; the new hand ends that.
    m_bWatching = false;
    BeginCalling(true);
    return true;
}

bool Ox4GameViewLayer::OnSubGameStart(const void* pData, WORD wDataSize) {
    const auto Start = ReadGameRecord<OX4_CMD_S_GameStart>(pData, wDataSize);
    if (!Start) return false;
    BeginStakes(Start->lMaxStake, Start->wBankerChair);
    return true;
}

bool Ox4GameViewLayer::OnSubAddScore(const void* pData, WORD wDataSize) {
    const auto Add = ReadGameRecord<OX4_CMD_S_AddScore>(pData, wDataSize);
    if (!Add) return false;
    ShowPlayerStake(Add->wStakeChair, Add->lStake);
    return true;
}

bool Ox4GameViewLayer::OnSubSendCard(const void* pData, WORD wDataSize) {
    const auto Cards = ReadGameRecord<OX4_CMD_S_SendCard>(pData, wDataSize);
    if (!Cards) return false;
    // Copies all hands at once, so m_cbHands needs the record's order of chairs and cards and at
    // least its size.
    std::memcpy(m_cbHands, Cards->cbCards, sizeof(Cards->cbCards));
    m_nGamePhase = PHASE_DEAL;
    HideStakeChips();
    StartDeal(m_wBankerChair);  // the banker's chair is dealt first
    return true;
}

// The message has no body, so unlike the two-player game nothing about the hand is reported and
// the result of OpenOwnHand is dropped.
void Ox4GameViewLayer::SendOpenCard() {
    SendGameData(OX4_SUB_C_OPEN_CARD, nullptr, 0);
    OpenOwnHand(m_Logic);
}

bool Ox4GameViewLayer::OnSubOpenCard(const void* pData, WORD wDataSize) {
    const auto Open = ReadGameRecord<OX4_CMD_S_OpenCard>(pData, wDataSize);
    if (!Open) return false;
    ShowPlayerOpened(Open->wOpenChair);
    return true;
}

bool Ox4GameViewLayer::OnSubGameEnd(const void* pData, WORD wDataSize) {
    const auto End = ReadGameRecord<OX4_CMD_S_GameEnd>(pData, wDataSize);
    if (!End) return false;
    int64 lResults[4];
    std::copy(End->lResult, End->lResult + 4, lResults);
    // Hands are gone through from chair 0, not from the banker as in the two-player game.
    EndHand(m_Logic, lResults, 0, true);
    return true;
}

bool Ox4GameViewLayer::OnGameSceneMessage(BYTE cbGameStatus, const void* pData, WORD wDataSize) {
    // The size is checked before anything changes, so a refused scene leaves the old status and
    // buttons as they were.
    if (!Ox4SceneSizeOk(cbGameStatus, wDataSize)) return false;
    SetGameStatus(cbGameStatus);
    switch (cbGameStatus) {
        case OX_STATUS_FREE: ShowButton(BTN_START, true); return true;
        case OX_STATUS_CALL: {
            const auto Scene = ReadGameRecord<OX4_CMD_S_StatusCall>(pData, wDataSize);
            if (!Scene) return false;
            // Restores who plays and whether the own player watches, without starting a hand:
            // neither BeginHand nor BeginCalling runs here.
            std::memcpy(m_cbPlayStatus, Scene->cbPlaying, sizeof(Scene->cbPlaying));
            m_bWatching = Scene->cbWatching != 0;
            return true;
        }
        case OX_STATUS_SCORE: {
            const auto Scene = ReadGameRecord<OX4_CMD_S_StatusScore>(pData, wDataSize);
            if (!Scene) return false;
            // Makes up for the start and stake messages this player missed: limit, banker,
            // participants and the plates already placed.
            m_lMaxStake = Scene->lMaxStake;
            m_wBankerChair = Scene->wBankerChair;
            std::memcpy(m_cbPlayStatus, Scene->cbPlaying, sizeof(Scene->cbPlaying));
            m_bWatching = Scene->cbWatching != 0;
            // Only positive stakes get a plate, so the banker, who places none, and players still
            // choosing have none.
            for (int c = 0; c < 4; ++c)
                if (Scene->lStakes[c] > 0) ShowStakePlate(SeatOf(static_cast<WORD>(c)), Scene->lStakes[c]);
            return true;
        }
        // Past the size check the record is not used, and m_bWatching keeps its value.
        case OX_STATUS_PLAY: ShowButton(BTN_START, false); return true;
        default: return true;
    }
}

// ---- the own player's requests ------------------------------------------------------------------------

void Ox4GameViewLayer::SendCallAnswer(bool bCall) {
    // Draws no mark. Marks come from the server's codes in OnSubCallBanker.
    OX4_CMD_C_CallBanker Call;
    Call.cbCallAnswer = bCall ? OX4_ANSWER_CALL : OX4_ANSWER_PASS;
    SendGameData(OX4_SUB_C_CALL_BANKER, &Call, sizeof(Call));
}

// The amount goes out as given; no limit is applied here.
void Ox4GameViewLayer::SendStakeRequest(int64 lStake) {
    OX4_CMD_C_AddScore Add;
    Add.lBetScore = lStake;
    SendGameData(OX4_SUB_C_ADD_SCORE, &Add, sizeof(Add));
}
