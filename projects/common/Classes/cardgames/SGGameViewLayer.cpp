/*
 * Plays a San Gong table on the client: OnGameMessage hands each server record to a handler that
 * turns it into sprites, sounds, buttons and a clock, and OnButton sends the player's choices
 * back. A hand runs through grabbing for the banker, chips, the deal, opening and the results, and
 * later steps lean on what earlier ones stored: play status and view seats, then the banker, then
 * the card bytes. Chairs are the server's numbering and index the hands and the play status; view
 * seats are places on the screen and index the points, dealt cards and score digits. Widgets are
 * found again by a tag base plus the seat. The deal and the banker's result run on timers that
 * outlast the handler that started them, so clearing the table has to stop them too.
 */
#include "SGGameViewLayer.h"

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "CCResourceAudit.h"
#include "CardViewHelpers.h"
#include "ClientSocketSink.h"
#include "CommonFunction.h"
#include "GameUILayer.h"
#include "GlobalUnits.h"
#include "NetCommands.h"
#include "UserManager.h"

USING_NS_CC;

namespace {

const char* const kSheetSG = "SG/SGGameRes.plist";

const char* const kSoundButton = "buttonMusic";
const char* const kSoundStart = "SG/SG_start";
const char* const kSoundBanker = "SG/SG_qman";
const char* const kSoundAddBet = "SG/SG_addbet";
const char* const kSoundGold = "SG/SG_gold";
const char* const kSoundSendCard = "SEND_CARD";
const char* const kSoundFollow = "follow";
const char* const kSoundAdd = "add";

const char* const kTipJoined = "有新玩家加入，需要重新抢庄！";
const char* const kTipLeft = "有玩家离开，需要重新抢庄！";
const char* const kTipZeroBanker = "庄家0点，需要重新抢庄！";
const char* const kTipUserFled = "用户强行退出，游戏结束！";
const char* const kTipBankerLeft = "庄家退出游戏，游戏结束！";

const WORD KIND_ID_SG = 9;
const int kMaxClockSeconds = 99;  // the clock shows two digits
const int kTableLimit = 200;      // a table number above it: the own user sits at no table
// Pictures a result digit shows while rolling, taken in turn from the kGoldAnimFrames pictures
// numbered 0 to 17.
const int kRollFrames = 7;
const int kGoldAnimFrames = 18;
const CCPoint kTableCentre(640, 384);

const ccColor3B kWhite = {255, 255, 255};
const ccColor3B kSeatScore = {252, 255, 0};
const ccColor3B kTipColour = {255, 255, 0};
const ccColor3B kChipValue = {255, 0, 0};
const ccColor3B kChipinValue = {241, 205, 1};
const ccColor3B kRowWon = {159, 39, 10};
const ccColor3B kRowLost = {21, 72, 104};

const CCPoint kCentre(0.5f, 0.5f);

// Where the d-th card of a seat lands when dealt, and where the opened hand lies.
CCPoint DealPlace(int nSeat, int d) {
    // Seat 3 counts down: its first card lands at x 1075 and its second at 1050, so that row grows
    // towards the middle while the other rows grow to the right.
    switch (nSeat) {
        case 0: return CCPoint(634.0f + 25 * d, 680);
        case 1: return CCPoint(200.0f + 25 * d, 400);
        case 2: return CCPoint(630.0f + 30 * d, 140);
        default: return CCPoint(1075.0f - 25 * d, 400);
    }
}

// The own seat needs no case, because OnSubOpenCard lays out faces only for the other seats. Seat
// 3 runs the other way from its deal, 1025 and then 1050, so the later card lies over the right
// part of the one before it.
CCPoint OpenPlace(int nSeat, int i) {
    switch (nSeat) {
        case 0: return CCPoint(634.0f + 25 * i, 680);
        case 1: return CCPoint(200.0f + 25 * i, 400);
        default: return CCPoint(1025.0f + 25 * i, 400);
    }
}

// Seats reach the drawing methods as plain ints, some of them out of the void pointer of an action
// callback, so they are checked here before they index a per-seat array.
bool SeatOk(int nSeat) { return nSeat >= 0 && nSeat < SGGameViewLayer::SEATS; }

}  // namespace

// ---- construction ---------------------------------------------------------------------------------

SGGameViewLayer* SGGameViewLayer::create(CCNode* pOwner) { return CreateView<SGGameViewLayer>(pOwner); }

// The button and sprite pointers stay null until InitView. The start sound counts as played from
// the beginning, so a chips record that comes before any hand has ended does not sound it.
SGGameViewLayer::SGGameViewLayer(CCNode* pOwner)
    : CardGameView(pOwner, KIND_ID_SG, kSheetSG, nullptr, true),
      m_pBackground(nullptr),
      m_pClock(nullptr),
      m_pBtnStart(nullptr),
      m_pBtnBack(nullptr),
      m_pBtnSetting(nullptr),
      m_pBtnPass(nullptr),
      m_pBtnGrab(nullptr),
      m_pBtnOpenCard(nullptr),
      m_pBtnContinue(nullptr),
      m_nSendRound(0),
      m_nOwnCardShown(0),
      m_nClockSeconds(0),
      m_wBankerUser(0),
      m_bStartSoundPlayed(true) {
    std::memset(m_cbHandCardData, 0, sizeof(m_cbHandCardData));
    std::memset(m_cbSeatCardData, 0, sizeof(m_cbSeatCardData));
    // A status of 0 keeps a chair out of the deal and out of the results until OnSubBankChange
    // fills in the real one.
    std::memset(m_cbPlayStatus, 0, sizeof(m_cbPlayStatus));
    std::fill(m_pBtnChip, m_pBtnChip + 3, nullptr);
    std::fill(m_nSeatCardCount, m_nSeatCardCount + SEATS, 0);
    std::fill(m_lChipScore, m_lChipScore + 3, 0);
    std::fill(m_wViewSeat, m_wViewSeat + SG_GAME_PLAYER, NO_SEAT);
}

void SGGameViewLayer::InitView() {
    // The view is shown where it stands: the hall only makes it visible.
    setPosition(CCPoint(0, 0));
    // The table comes first: it fills the seat points at which UpdateSeats places the heads and
    // the ready marks.
    InitTable();
    InitButtons();
    UpdateSeats();
    setTouchEnabled(true);
    setKeypadEnabled(true);
}

void SGGameViewLayer::InitTable() {
    m_pBackground = CCSprite::create("SG/game_back.jpg");
    m_pBackground->setPosition(kTableCentre);
    addChild(m_pBackground, 0);
    // The title at the top right, clear of the seats, their marks and the result digits.
    ShowLogo("SGLogo.png", CCPoint(990, 700));

    // Has to be set, and the sprite made, before StartClock below, which places the clock from
    // this point.
    m_ptClock = CCPoint(640, 430);
    m_pClock = CCSprite::createWithSpriteFrameName("timeback.png");
    m_pClock->setPosition(m_ptClock);
    addChild(m_pClock);
    StartClock(15);

    // The tables down to the scores are indexed by view seat in one order: 0 top, 1 left, 2
    // bottom, 3 right. A seat moved here usually needs DealPlace and OpenPlace moved with it,
    // since those keep their own numbers.
    const CCPoint head[SEATS] = {CCPoint(495, 694), CCPoint(76, 422), CCPoint(495, 73), CCPoint(1204, 422)};
    const CCPoint ready[SEATS] = {CCPoint(665, 560), CCPoint(330, 405), CCPoint(665, 290), CCPoint(950, 405)};
    const CCPoint grab[SEATS] = {CCPoint(665, 675), CCPoint(245, 405), CCPoint(665, 100), CCPoint(1015, 405)};
    const CCPoint banker[SEATS] = {CCPoint(400, 694), CCPoint(76, 510), CCPoint(400, 73), CCPoint(1204, 510)};
    const CCPoint chip[SEATS] = {CCPoint(660, 600), CCPoint(225, 470), CCPoint(665, 250), CCPoint(1050, 470)};
    const CCPoint type[SEATS] = {CCPoint(660, 658), CCPoint(225, 380), CCPoint(665, 75), CCPoint(1050, 380)};
    const CCPoint score[SEATS] = {CCPoint(745, 650), CCPoint(165, 330), CCPoint(765, 70), CCPoint(990, 330)};
    std::copy(head, head + SEATS, m_ptHead);
    std::copy(ready, ready + SEATS, m_ptReady);
    std::copy(grab, grab + SEATS, m_ptGrabMark);
    std::copy(banker, banker + SEATS, m_ptBankerMark);
    std::copy(chip, chip + SEATS, m_ptChip);
    std::copy(type, type + SEATS, m_ptTypeMark);
    std::copy(score, score + SEATS, m_ptScore);
}

void SGGameViewLayer::InitButtons() {
    // Each row names the member that will hold the button. The chip tags must run on without a gap
    // from BTN_CHIP_FIRST, because OnButton subtracts it to find the stake. Open and continue
    // share one place, so only one of them may be shown at a time.
    struct Def {
        CCMenu** ppMenu;
        const char* pszName;
        float x, y;
        int nTag;
        bool bShown;
    } defs[] = {
        {&m_pBtnStart, "game_Start", 650, 200, BTN_START, false},
        {&m_pBtnBack, "Returnback", 90, 720, BTN_BACK, true},
        {&m_pBtnSetting, "seting", 1190, 720, BTN_SETTINGS, true},
        {&m_pBtnGrab, "BankOk", 580, 250, BTN_GRAB, false},
        {&m_pBtnPass, "BankCancle", 720, 250, BTN_PASS, false},
        {&m_pBtnOpenCard, "SGOpenCard", 660, 200, BTN_OPEN_CARD, false},
        {&m_pBtnContinue, "gameContinue", 660, 200, BTN_CONTINUE, false},
        {&m_pBtnChip[0], "GoldBtn", 500, 220, BTN_CHIP_FIRST, false},
        {&m_pBtnChip[1], "GoldBtn", 660, 220, BTN_CHIP_FIRST + 1, false},
        {&m_pBtnChip[2], "GoldBtn", 820, 220, BTN_CHIP_FIRST + 2, false},
    };
    // The positions in the table are divided by the content scale: with a factor of 2, the start
    // button's (650, 200) becomes (325, 100).
    const float fScale = CCDirector::sharedDirector()->getContentScaleFactor();
    for (const Def& def : defs) {
        CCMenu* pMenu = MakeButton(def.pszName, CCPoint(def.x / fScale, def.y / fScale), def.nTag);
        *def.ppMenu = pMenu;
        // A button that could not be made leaves its member null. ShowButton passes over a null
        // menu, so the handlers need no checks of their own.
        if (pMenu == nullptr) continue;
        addChild(pMenu, 0, def.nTag);
        pMenu->setVisible(def.bShown);
    }
}

void SGGameViewLayer::ShowButton(CCMenu* pMenu, bool bShown) {
    if (pMenu != nullptr) pMenu->setVisible(bShown);
}

// ---- seats -----------------------------------------------------------------------------------------

WORD SGGameViewLayer::SeatOfChair(WORD wChairID) {
    // Chair numbers come straight out of server records, so they are checked before the mapping is
    // asked, and its answer is checked again. A caller that has ruled out NO_SEAT may use the
    // result as an index into the seat arrays.
    if (wChairID >= SG_GAME_PLAYER) return NO_SEAT;
    const WORD wSeat = g_GlobalUnits.ChairToViewSeat(wChairID);
    return wSeat < SEATS ? wSeat : NO_SEAT;
}

tagRoomUserData* SGGameViewLayer::SeatedSelf() {
    tagRoomUserData* pSelf = ClientSocketSink::GetInstance()->GetSelfUserItem();
    // Null stands both for a missing own user and for one who sits at no table: table 200 still
    // counts, 201 does not.
    if (pSelf == nullptr || pSelf->wTableID > kTableLimit) return nullptr;
    return pSelf;
}

void SGGameViewLayer::UpdateSeats() {
    ClientSocketSink* pSink = ClientSocketSink::GetInstance();
    // Panels are removed by tag and built anew, so this may be called as often as users change
    // without stacking widgets on a seat.
    for (WORD c = 0; c < SG_GAME_PLAYER; ++c) {
        tagRoomUserData* pSelf = SeatedSelf();
        if (pSelf == nullptr) return;
        tagRoomUserData* pUser = pSink->GetUserManager().FindUserByTableChair(pSelf->wTableID, c);
        const WORD s = SeatOfChair(c);
        if (s == NO_SEAT) continue;
        if (pUser == nullptr) {
            // An empty own chair ends the update, and the panels of this chair and the later ones
            // stay as they are. Any other empty chair only has its own panel cleared.
            if (s == OWN_SEAT) return;
            for (int nTag : {TAG_HEAD, TAG_SCORE, TAG_NAME, TAG_READY}) RemoveChildrenByTag(nTag + s);
            continue;
        }
        // Labels go above the head at the own seat and below it elsewhere. The own head stands at
        // y 73, so a score 100 below it would fall off the screen at -27; above it lands at 173.
        // The top seat's score lands at 594.
        const float fShift = s == OWN_SEAT ? 1.0f : -1.0f;
        RemoveChildrenByTag(TAG_HEAD + s);
        addChild(MakeHeadPicture(pUser->wFaceID, 4, m_ptHead[s], 0.76f), 0, TAG_HEAD + s);
        char szText[64];

        RemoveChildrenByTag(TAG_SCORE + s);
        FormatThousands(pUser->lScore, szText);
        const CCPoint scorePos(m_ptHead[s].x, m_ptHead[s].y + 100 * fShift);
        if (CCLabelTTF* pScore = MakeGameLabel(szText, 20, kSeatScore, kCentre, scorePos))
            addChild(pScore, 0, TAG_SCORE + s);

        RemoveChildrenByTag(TAG_NAME + s);
        const CCPoint namePos(m_ptHead[s].x, m_ptHead[s].y + 75 * fShift);
        if (CCLabelTTF* pName = MakeGameLabel(RoomUserNickName(pUser).c_str(), 22, kWhite, kCentre, namePos))
            addChild(pName, 0, TAG_NAME + s);

        RemoveChildrenByTag(TAG_READY + s);
        CCSprite* pReady = CCSprite::createWithSpriteFrameName("game_ready.png");
        pReady->setPosition(m_ptReady[s]);
        // The mark is made for each seated user and merely hidden when the user is not ready.
        pReady->setVisible(pUser->cbUserStatus == US_READY);
        addChild(pReady, 0, TAG_READY + s);
    }
}

// ---- frame and user events ------------------------------------------------------------------------

void SGGameViewLayer::OnPopupOpen(GameUILayer* pLayer) {
    HideOtherPopups();
    IGameView::OnPopupOpen(pLayer);
}

void SGGameViewLayer::HideOtherPopups() { HideOwnerPopups(m_pOwner, 19); }

void SGGameViewLayer::OnButton(CCObject* pSender) {
    CCNode* pNode = dynamic_cast<CCNode*>(pSender);
    if (pNode == nullptr) return;
    const int nTag = pNode->getTag();
    switch (nTag) {
        case BTN_START:
        case BTN_CONTINUE:
            PlayEffect(kSoundButton);
            SendReady();
            break;
        case BTN_BACK: AskExit(); break;
        case BTN_SETTINGS: OpenSettings(); break;
        case BTN_PASS:
        case BTN_GRAB:
            PlayEffect(kSoundButton);
            SendGrab(nTag == BTN_GRAB);
            break;
        case BTN_CHIP_FIRST:
        case BTN_CHIP_FIRST + 1:
        case BTN_CHIP_FIRST + 2:
            PlayEffect(kSoundAdd);
            // The tag offset picks the stake worked out by OnSubScoreInfo: 0 the largest, 1 half
            // of it, 2 a quarter.
            SendChipin(m_lChipScore[nTag - BTN_CHIP_FIRST]);
            break;
        case BTN_OPEN_CARD:
            PlayEffect(kSoundFollow);
            SendOpenCard();
            break;
        default: break;
    }
}

// ---- player actions ----------------------------------------------------------------------------------

void SGGameViewLayer::SendReadyCommand() {
    ClientSocketSink::GetInstance()->SendCmd(MAINID_GF_FRAME, SUBID_GF_USER_READY);
}

void SGGameViewLayer::SendReady() {
    // Start and continue both lead here, so both are hidden whichever was pressed, and the clock
    // goes because the player has nothing left to decide.
    SendReadyCommand();
    ShowButton(m_pBtnStart, false);
    ShowButton(m_pBtnContinue, false);
    StopClock();
}

void SGGameViewLayer::SendGrab(bool bGrab) {
    // Both buttons go before the answer is sent, so one grabbing round cannot be answered twice.
    ShowButton(m_pBtnGrab, false);
    ShowButton(m_pBtnPass, false);
    SG_CMD_C_GrabBanker Grab;
    Grab.cbGrab = bGrab ? 1 : 0;
    SendGameData(SG_SUB_C_GRAB_BANKER, &Grab, sizeof(Grab));
}

void SGGameViewLayer::SendChipin(int64 lChip) {
    for (CCMenu* pChip : m_pBtnChip) ShowButton(pChip, false);
    // The numbers on the chips are children of the view and not of the buttons, so hiding the
    // buttons would leave them standing.
    for (int i = 0; i < 3; ++i) RemoveChildrenByTag(TAG_CHIP_LABEL + i);
    SG_CMD_C_Chipin Chipin;
    // The stake is kept in 64 bits but sent in 32: the unsigned cast and the mask take the low
    // half.
    Chipin.lChipinScore = static_cast<DWORD>(static_cast<std::uint64_t>(lChip) & 0xFFFFFFFFu);
    SendGameData(SG_SUB_C_CHIPIN, &Chipin, sizeof(Chipin));
}

void SGGameViewLayer::SendOpenCard() {
    // The command carries no cards. The type and points shown at the seat come back in the
    // server's open-card record.
    ShowButton(m_pBtnOpenCard, false);
    SendGameCmd(SG_SUB_C_OPEN_CARD);
}

// ---- clock, notices, cards -------------------------------------------------------------------------

void SGGameViewLayer::StartClock(int nSeconds, int nUnused) {
    // The tick is called once by hand at the end so that the first number shows without a second's
    // wait: StartClock(15) shows 15 at once and 14 a second later. Starting again while the clock
    // runs keeps the one timer and just sets a new count.
    m_nClockSeconds = std::min(nSeconds, kMaxClockSeconds);
    schedule(schedule_selector(SGGameViewLayer::OnClockTick), 1.0f);
    m_pClock->setPosition(m_ptClock);
    m_pClock->setVisible(true);
    OnClockTick(0);
}

void SGGameViewLayer::OnClockTick(float dt) {
    // From 3 the clock shows 3, 2, 1, and the tick after that ends the timer with the face still
    // visible. A count of 0 ends it on the first call and draws nothing. Running out sends nothing
    // for the player.
    if (m_nClockSeconds < 1) {
        unschedule(schedule_selector(SGGameViewLayer::OnClockTick));
        return;
    }
    ShowClockDigits(m_pClock, m_nClockSeconds, CCPoint(34, 57), CCPoint(50, 57));
    --m_nClockSeconds;
}

void SGGameViewLayer::StopClock() {
    unschedule(schedule_selector(SGGameViewLayer::OnClockTick));
    // The digits are taken off as well as the face being hidden; otherwise a clock started again
    // at 0 would come back with its last number.
    m_pClock->removeAllChildrenWithCleanup(true);
    m_pClock->setVisible(false);
}

void SGGameViewLayer::ShowTip(const char* pszText) {
    CCLabelTTF* pTip = MakeGameLabel(pszText, 22, kTipColour, kCentre, CCPoint(640, 250));
    if (pTip == nullptr) return;
    addChild(pTip, 0, TAG_TIP);
    // The text rises by 300 in a second and a half and then removes itself through OnTipDone,
    // which is why ClearTable need not know about tips.
    pTip->runAction(CCSequence::create(CCMoveTo::create(1.5f, CCPoint(640, 550)),
                                       CCCallFuncN::create(this, callfuncN_selector(SGGameViewLayer::OnTipDone)),
                                       nullptr));
}

void SGGameViewLayer::OnTipDone(CCNode* pNode) {
    if (pNode != nullptr) pNode->removeFromParentAndCleanup(true);
}

std::string SGGameViewLayer::SetCardSprite(BYTE cbCard) {
    // The server sends no other byte in this game; should one come, it is drawn face down
    // rather than as a picture that does not exist.
    if (!SGIsCard(cbCard)) return "SGCardBack.png";
    return CardFaceFrameName(cbCard);
}

void SGGameViewLayer::ClearTable() {
    // A deal still running belongs to the hand being cleared.
    unschedule(schedule_selector(SGGameViewLayer::OnDealTick));
    // Takes away what belongs to one hand. The banker mark is left out on purpose: OnSubBankerUser
    // slides the existing one on to the next banker.
    for (int s = 0; s < SEATS; ++s) {
        for (int nTag : {TAG_GRAB_MARK, TAG_CHIPIN, TAG_CARD_BACK, TAG_CARD_FACE, TAG_HAND_MARK})
            RemoveChildrenByTag(nTag + s);
    }
    // The casts give the list a single type. The bare tags are enum values and the sums are ints,
    // and a mixed list could not be deduced.
    for (int nTag : {int(TAG_CHIP_LABEL), TAG_CHIP_LABEL + 1, TAG_CHIP_LABEL + 2, int(TAG_RESULT_PANEL)})
        RemoveChildrenByTag(nTag);
    // Results of the hand cleared away that are still on their way would land on the new table.
    ClearSeatScores();
}

void SGGameViewLayer::ClearSeatScores() {
    // Drops whatever could still put a digit on the table: the timer for the banker's result,
    // digits still rolling and amounts on their way. The lists are emptied as well, and
    // ShowSeatScore and OnDigitRolled do nothing for an empty list.
    unschedule(schedule_selector(SGGameViewLayer::OnShowBankerScore));
    RemoveChildrenByTag(TAG_ROLLING);
    RemoveChildrenByTag(TAG_TRAVELLING);
    for (int s = 0; s < SEATS; ++s) {
        RemoveChildrenByTag(TAG_SEAT_RESULT + s);
        m_vecScoreDigits[s].clear();
    }
}

// ---- messages ---------------------------------------------------------------------------------------

bool SGGameViewLayer::OnGameMessage(WORD wSubCmdID, const void* pData, WORD wDataSize) {
    // Records are checked here before any handler runs. A subcommand that passes the check but has
    // no case below is accepted and ignored.
    if (!SGGameMessageOk(wSubCmdID, pData, wDataSize)) return false;
    switch (wSubCmdID) {
        case SG_SUB_S_SCORE_INFO: return OnSubScoreInfo(pData, wDataSize);
        case SG_SUB_S_BANKER_USER: return OnSubBankerUser(pData, wDataSize);
        case SG_SUB_S_CHANGE_INFO: return OnSubChangeInfo(pData, wDataSize);
        case SG_SUB_S_GAME_BANKER: return OnSubBankChange(pData, wDataSize);
        case SG_SUB_S_USER_CHIPIN: return OnSubUserChipin(pData, wDataSize);
        case SG_SUB_S_SEND_CARD: return OnSubSendCard(pData, wDataSize);
        case SG_SUB_S_GAME_END: return OnSubGameEnd(pData, wDataSize);
        case SG_SUB_S_OPEN_CARD: return OnSubOpenCard(pData, wDataSize);
        default: return true;
    }
}

bool SGGameViewLayer::OnGameSceneMessage(BYTE cbGameStatus, const void* pData, WORD wDataSize) {
    // The size is checked before the status is taken, so a refused scene changes nothing.
    if (!SGSceneSizeOk(cbGameStatus, wDataSize)) return false;
    SetGameStatus(cbGameStatus);
    const BYTE cbStatus = GetGameStatus();
    // Of the scene, only the status is used, and it decides only about the start button. Any other
    // status leaves the button as it was.
    if (cbStatus == SG_GS_FREE) {
        ShowButton(m_pBtnStart, true);
    } else if (cbStatus == SG_GS_PLAYING) {
        ShowButton(m_pBtnStart, false);
    }
    return true;
}

bool SGGameViewLayer::OnSubBankChange(const void* pData, WORD wDataSize) {
    const auto Start = ReadGameRecord<SG_CMD_S_GameBanker>(pData, wDataSize);
    if (!Start) return false;
    PlayEffect(kSoundStart);
    // Tells the chips record of this hand that the start sound has been heard. A game end resets
    // it, so a hand that goes straight to the chips with no new grabbing sounds it there.
    m_bStartSoundPlayed = true;
    ClearTable();
    for (WORD c = 0; c < SG_GAME_PLAYER; ++c) {
        // The mapping is stored for the hand: OnDealTick deals by it, while the other handlers ask
        // SeatOfChair afresh.
        m_wViewSeat[c] = SeatOfChair(c);
        m_cbPlayStatus[c] = Start->cbPlayStatus[c];
    }
    for (WORD c = 0; c < SG_GAME_PLAYER; ++c) {
        if (m_wViewSeat[c] != OWN_SEAT) continue;
        // Only the own chair controls the buttons, and a user who sits this hand out gets neither
        // of them.
        ShowButton(m_pBtnGrab, m_cbPlayStatus[c] != 0);
        ShowButton(m_pBtnPass, m_cbPlayStatus[c] != 0);
    }
    StartClock(Start->cbTimeLeave);
    // Grabbing may be called again for a reason the players should see. An ordinary start matches
    // none of the cases and shows no tip.
    switch (Start->cbReason) {
        case SG_REASON_JOINED: ShowTip(kTipJoined); break;
        case SG_REASON_LEFT: ShowTip(kTipLeft); break;
        case SG_REASON_ZERO_BANKER: ShowTip(kTipZeroBanker); break;
        default: break;
    }
    return true;
}

bool SGGameViewLayer::OnSubChangeInfo(const void* pData, WORD wDataSize) {
    const auto Info = ReadGameRecord<SG_CMD_S_ChangeInfo>(pData, wDataSize);
    if (!Info) return false;
    const WORD s = SeatOfChair(Info->wChairID);
    // A chair without a view seat is no error: the record was good, there is just nowhere to draw
    // it, so the message still counts as handled.
    if (s == NO_SEAT) return true;
    // Only the value 1 counts as grabbing; any other is drawn as a pass. The mark stays until
    // ClearTable.
    CCSprite* pMark = CCSprite::createWithSpriteFrameName(Info->cbGrab == 1 ? "BankYes.png" : "BankNo.png");
    pMark->setPosition(m_ptGrabMark[s]);
    addChild(pMark, 0, TAG_GRAB_MARK + s);
    return true;
}

bool SGGameViewLayer::OnSubBankerUser(const void* pData, WORD wDataSize) {
    const auto Banker = ReadGameRecord<SG_CMD_S_BankerUser>(pData, wDataSize);
    if (!Banker) return false;
    // Must be known before the chips, the deal and the results: it decides who is offered no
    // chips, which chair is dealt first and between which seats the amounts travel.
    m_wBankerUser = Banker->wBankerUser;
    PlayEffect(kSoundBanker);
    // Grabbing is over: grab buttons left unpressed go with it.
    ShowButton(m_pBtnGrab, false);
    ShowButton(m_pBtnPass, false);
    CCNode* pMark = getChildByTag(TAG_BANKER_MARK);
    // The mark is made once, in the middle of the table, and then reused, so it slides from the
    // centre the first time and from the previous banker afterwards.
    if (pMark == nullptr) {
        pMark = CCSprite::createWithSpriteFrameName("SGBank.png");
        pMark->setPosition(kTableCentre);
        addChild(pMark, 0, TAG_BANKER_MARK);
    }
    const WORD s = SeatOfChair(m_wBankerUser);
    if (s != NO_SEAT) {
        // A slide still running would pull the mark towards the old seat at the same time as the
        // new one.
        pMark->stopAllActions();
        pMark->runAction(CCMoveTo::create(0.2f, m_ptBankerMark[s]));
    }
    return true;
}

bool SGGameViewLayer::OnSubScoreInfo(const void* pData, WORD wDataSize) {
    const auto Score = ReadGameRecord<SG_CMD_S_ScoreInfo>(pData, wDataSize);
    if (!Score) return false;
    // Removes the grab marks and, when no grabbing came before, the cards and results of the last
    // hand.
    ClearTable();
    if (!m_bStartSoundPlayed) PlayEffect(kSoundStart);
    // The largest chip is the smaller of the server's limit and a seventh of the own score. With a
    // score of 70000 and a limit of 8000 the chips are 8000, 4000 and 2000; with a score of 7000
    // they are 1000, 500 and 250. The divisions drop remainders.
    const int64 lShare = g_GlobalUnits.m_UserData.lScore / 7;
    const int64 lMaxChip = Score->lMaxChip;
    m_lChipScore[0] = lMaxChip < lShare ? lMaxChip : lShare;
    m_lChipScore[1] = m_lChipScore[0] / 2;
    m_lChipScore[2] = m_lChipScore[0] / 4;
    // The banker puts in no chips. This compares with the chair stored by OnSubBankerUser, so that
    // record has to come first.
    if (GetSelfChairID() == m_wBankerUser) {
        for (CCMenu* pChip : m_pBtnChip) ShowButton(pChip, false);
        return true;
    }
    // These repeat the x values of the chip buttons in InitButtons, so a button moved there needs
    // its number moved here. The labels lie one layer above the buttons.
    const float kX[3] = {500, 660, 820};
    for (int i = 0; i < 3; ++i) {
        char szText[32];
        std::snprintf(szText, sizeof(szText), "%" PRId64, m_lChipScore[i]);
        if (CCLabelTTF* pLabel = MakeGameLabel(szText, 22, kChipValue, kCentre, CCPoint(kX[i], 220)))
            addChild(pLabel, 1, TAG_CHIP_LABEL + i);
        ShowButton(m_pBtnChip[i], true);
    }
    return true;
}

bool SGGameViewLayer::OnSubUserChipin(const void* pData, WORD wDataSize) {
    const auto Chipin = ReadGameRecord<SG_CMD_S_UserChipin>(pData, wDataSize);
    if (!Chipin) return false;
    const WORD s = SeatOfChair(Chipin->wChairID);
    PlayEffect(kSoundAddBet);
    if (s == NO_SEAT) return true;
    // A later stake of the same chair replaces the plate. The number is a child of the plate,
    // placed in the plate's own coordinates, and goes with it.
    RemoveChildrenByTag(TAG_CHIPIN + s);
    CCSprite* pBack = CCSprite::createWithSpriteFrameName("ScoreBack.png");
    pBack->setPosition(m_ptChip[s]);
    addChild(pBack, 0, TAG_CHIPIN + s);
    char szText[16];
    std::snprintf(szText, sizeof(szText), "%u", static_cast<unsigned>(Chipin->lChipinScore));
    if (CCLabelTTF* pLabel = MakeGameLabel(szText, 20, kChipinValue, kCentre, CCPoint(60, 16))) pBack->addChild(pLabel);
    return true;
}

bool SGGameViewLayer::OnSubSendCard(const void* pData, WORD wDataSize) {
    const auto Cards = ReadGameRecord<SG_CMD_S_SendCard>(pData, wDataSize);
    if (!Cards) return false;
    // The hands arrive at once, by chair; OnDealTick only plays them out round by round. The
    // counters below must start at 0 or DealCard would take the seats for full.
    std::memcpy(m_cbHandCardData, Cards->cbCardData, sizeof(m_cbHandCardData));
    std::fill(m_nSeatCardCount, m_nSeatCardCount + SEATS, 0);
    m_nOwnCardShown = 0;
    m_nSendRound = 0;
    // Putting chips in is over: chip buttons left unpressed would lie over the open-card button.
    for (CCMenu* pChip : m_pBtnChip) ShowButton(pChip, false);
    for (int i = 0; i < 3; ++i) RemoveChildrenByTag(TAG_CHIP_LABEL + i);
    schedule(schedule_selector(SGGameViewLayer::OnDealTick), 0.1f);
    return true;
}

void SGGameViewLayer::OnDealTick(float dt) {
    // The tick after the last round ends the deal, so the timer fires once more than there are
    // cards in a hand.
    if (m_nSendRound >= SG_HAND_CARDS) {
        ShowButton(m_pBtnOpenCard, true);
        unschedule(schedule_selector(SGGameViewLayer::OnDealTick));
        StartClock(10);
        return;
    }
    PlayEffect(kSoundSendCard);
    // The banker is dealt first, then the chairs that follow.
    for (WORD k = 0; k < SG_GAME_PLAYER; ++k) {
        // The sum wraps round the table: with four chairs and the banker in chair 2, the order is
        // 2, 3, 0, 1.
        const WORD c = static_cast<WORD>((m_wBankerUser + k) % SG_GAME_PLAYER);
        const BYTE cbCard = m_cbHandCardData[c][m_nSendRound];
        // A chair that does not play, or a card byte of 0, gets nothing in this round, and the
        // others are dealt as usual.
        if (m_cbPlayStatus[c] == 1 && cbCard != 0) DealCard(m_wViewSeat[c], cbCard);
    }
    ++m_nSendRound;
}

void SGGameViewLayer::DealCard(int nSeat, BYTE cbCard) {
    if (!SeatOk(nSeat)) return;
    const int d = m_nSeatCardCount[nSeat];
    if (d >= SG_HAND_CARDS) return;
    // The byte is kept by view seat when the card leaves the centre. The sprite in flight is only
    // a back; the face is drawn from this copy later, by OnOwnCardArrived for the own seat and by
    // OnSubOpenCard for the others.
    m_cbSeatCardData[nSeat][d] = cbCard;
    m_nSeatCardCount[nSeat] = d + 1;
    CCSprite* pCard = CCSprite::createWithSpriteFrameName("SGCardBack.png");
    pCard->setPosition(kTableCentre);
    addChild(pCard, 0, TAG_CARD_BACK + nSeat);
    CCFiniteTimeAction* pMove = CCMoveTo::create(0.2f, DealPlace(nSeat, d));
    // Only the own cards need to know when they land, because only they are turned face up without
    // waiting for an open-card record.
    if (nSeat == OWN_SEAT)
        pCard->runAction(CCSequence::create(
            pMove, CCCallFuncN::create(this, callfuncN_selector(SGGameViewLayer::OnOwnCardArrived)), nullptr));
    else
        pCard->runAction(pMove);
}

void SGGameViewLayer::OnOwnCardArrived(CCNode* pNode) {
    if (pNode != nullptr) pNode->removeFromParentAndCleanup(true);
    // The own cards fly equally long and therefore land in the order they were dealt, so the count
    // of faces shown so far is also the index of the card that has just landed.
    const int k = m_nOwnCardShown;
    if (k >= SG_HAND_CARDS) return;
    CCSprite* pFace = CCSprite::createWithSpriteFrameName(SetCardSprite(m_cbSeatCardData[OWN_SEAT][k]).c_str());
    pFace->setPosition(CCPoint(630.0f + 35 * k, 100));
    pFace->setScale(0.7f);
    addChild(pFace, 0, TAG_CARD_FACE + OWN_SEAT);
    m_nOwnCardShown = k + 1;
}

int SGGameViewLayer::HandMarkNumber(BYTE cbType, BYTE cbPoint, bool bOnlyPointType) {
    // Gives the number in the picture's name, or -1 for no picture. The two special types come
    // first, whatever the points: 11 and 10. With bOnlyPointType a hand of any other type than
    // plain points gets none; without it, its points are shown.
    if (cbType == SG_TYPE_SPECIAL_HIGH) return 11;
    if (cbType == SG_TYPE_SPECIAL) return 10;
    if (bOnlyPointType && cbType != SG_TYPE_POINT) return -1;
    // Pictures exist for the points 0..9 only.
    return cbPoint <= 9 ? cbPoint : -1;
}

bool SGGameViewLayer::OnSubOpenCard(const void* pData, WORD wDataSize) {
    const auto Open = ReadGameRecord<SG_CMD_S_OpenCard>(pData, wDataSize);
    if (!Open) return false;
    const WORD s = SeatOfChair(Open->wChairID);
    if (s == NO_SEAT) return true;
    RemoveChildrenByTag(TAG_CARD_BACK + s);
    // The own cards already lie face up from the deal, so for the own seat only the hand mark is
    // added.
    if (s != OWN_SEAT) {
        PlayEffect(kSoundFollow);
        RemoveChildrenByTag(TAG_CARD_FACE + s);
        for (int i = 0; i < SG_HAND_CARDS; ++i) {
            CCSprite* pFace = CCSprite::createWithSpriteFrameName(SetCardSprite(m_cbSeatCardData[s][i]).c_str());
            pFace->setPosition(OpenPlace(s, i));
            pFace->setScale(0.7f);
            addChild(pFace, 0, TAG_CARD_FACE + s);
        }
    }
    RemoveChildrenByTag(TAG_HAND_MARK + s);
    const int nMark = HandMarkNumber(Open->cbCardType, Open->cbCardPoint, true);
    if (nMark >= 0) {
        char szName[16];
        std::snprintf(szName, sizeof(szName), "A_L%d.png", nMark);
        CCSprite* pMark = CCSprite::createWithSpriteFrameName(szName);
        pMark->setPosition(m_ptTypeMark[s]);
        // The high layer keeps the mark above the cards, which are at 0.
        addChild(pMark, 100, TAG_HAND_MARK + s);
    }
    return true;
}

// ---- game end and results ------------------------------------------------------------------------------

const char* SGGameViewLayer::MultipleLabel(BYTE cbType, BYTE cbPoint) {
    // The type is looked at before the points, so a special hand with 9 points is labelled x5 and
    // not x4. This is only the text in the panel; the amounts come from the server.
    if (cbType == SG_TYPE_SPECIAL_HIGH) return "x6";
    if (cbType == SG_TYPE_SPECIAL) return "x5";
    switch (cbPoint) {
        case 9: return "x4";
        case 8: return "x3";
        case 7: return "x2";
        default: return "x1";
    }
}

bool SGGameViewLayer::OnSubGameEnd(const void* pData, WORD wDataSize) {
    const auto End = ReadGameRecord<SG_CMD_S_GameEnd>(pData, wDataSize);
    if (!End) return false;
    if (End->cbEndReason == SG_END_USER_FLED) ShowTip(kTipUserFled);
    if (End->cbEndReason == SG_END_BANKER_LEFT) ShowTip(kTipBankerLeft);
    // The hand is over: an open-card button left unpressed would lie under the continue button.
    ShowButton(m_pBtnOpenCard, false);

    RemoveChildrenByTag(TAG_RESULT_PANEL);
    CCSprite* pPanel = CCSprite::createWithSpriteFrameName("GameOverScoreBack.png");
    pPanel->setPosition(CCPoint(640, 390));
    addChild(pPanel, 100, TAG_RESULT_PANEL);

    // Only this hand's results are shown: a seat left out of it has none.
    ClearSeatScores();
    tagRoomUserData* pSelf = SeatedSelf();
    if (pSelf == nullptr) return true;
    CUserManager& users = ClientSocketSink::GetInstance()->GetUserManager();
    const WORD wTable = pSelf->wTableID;
    // Counts rows written, not chairs, so absent players leave no gap: with chairs 0, 2 and 3
    // playing, the rows stand at y 165, 133 and 101.
    int r = 0;
    for (WORD c = 0; c < SG_GAME_PLAYER; ++c) {
        tagRoomUserData* pUser = users.FindUserByTableChair(wTable, c);
        if (pUser == nullptr || m_cbPlayStatus[c] == 0) continue;
        const std::int32_t lResult = End->lResultScore[c];
        // A result of 0 falls on the losing side for the colour and the hand picture, as it does
        // below when the direction of the amount is chosen.
        const bool bWon = lResult > 0;
        const ccColor3B& colour = bWon ? kRowWon : kRowLost;
        const float y = 165.0f - 32 * r;
        if (c == m_wBankerUser) {
            CCSprite* pBanker = CCSprite::createWithSpriteFrameName("SGBank.png");
            pBanker->setPosition(CCPoint(30, y - 1));
            pBanker->setScale(0.6f);
            pPanel->addChild(pBanker, 100);
        }
        if (CCLabelTTF* pName = MakeGameLabel(RoomUserNickName(pUser).c_str(), 18, colour, kCentre, CCPoint(100, y)))
            pPanel->addChild(pName);
        // Unlike at the opening, the points are shown for other types as well, so a row lacks a
        // picture only when its points are above 9.
        const int nMark = HandMarkNumber(End->cbCardType[c], End->cbCardPoint[c], false);
        if (nMark >= 0) {
            char szName[16];
            std::snprintf(szName, sizeof(szName), bWon ? "A_L%d.png" : "B_L%d.png", nMark);
            CCSprite* pHand = CCSprite::createWithSpriteFrameName(szName);
            pHand->setPosition(CCPoint(196, y - 3));
            pHand->setScale(0.45f);
            pPanel->addChild(pHand, 0, TAG_RESULT_PANEL);
        }
        if (CCLabelTTF* pMultiple = MakeGameLabel(MultipleLabel(End->cbCardType[c], End->cbCardPoint[c]), 18, colour,
                                                  kCentre, CCPoint(275, y)))
            pPanel->addChild(pMultiple);
        char szScore[16];
        std::snprintf(szScore, sizeof(szScore), "%d", static_cast<int>(lResult));
        if (CCLabelTTF* pScore = MakeGameLabel(szScore, 16, colour, kCentre, CCPoint(370, y))) pPanel->addChild(pScore);
        ++r;
        const WORD s = SeatOfChair(c);
        // The digits are stored, not drawn. The second pass and the banker's timer show them, so
        // this must be done for the players first.
        if (s != NO_SEAT) BuildScoreDigits(s, lResult);
    }

    // A second pass settles each player with the banker. It needs the digit lists of the first,
    // and it skips the banker, whose own result is shown once by the timer.
    const WORD b = SeatOfChair(m_wBankerUser);
    for (WORD c = 0; c < SG_GAME_PLAYER; ++c) {
        tagRoomUserData* pUser = users.FindUserByTableChair(wTable, c);
        if (pUser == nullptr || m_cbPlayStatus[c] == 0 || c == m_wBankerUser) continue;
        PlayEffect(kSoundGold);
        const WORD s = SeatOfChair(c);
        if (s == NO_SEAT || b == NO_SEAT) continue;
        // A win travels from the banker to the player; a loss or a zero travels from the player to
        // the banker.
        if (End->lResultScore[c] > 0)
            MoveScoreFromBanker(b, s);
        else
            MoveScoreToBanker(s, b);
    }
    // The amounts travel for half a second, so the banker's digits begin to roll shortly before
    // they arrive.
    schedule(schedule_selector(SGGameViewLayer::OnShowBankerScore), 0.4f);
    m_bStartSoundPlayed = false;
    ShowButton(m_pBtnContinue, true);
    return true;
}

void SGGameViewLayer::BuildScoreDigits(int nSeat, int64 lScore) {
    if (!SeatOk(nSeat)) return;
    std::vector<int>& list = m_vecScoreDigits[nSeat];
    list.clear();
    // Negating in the unsigned type stays defined even for the smallest 64-bit value. A result of
    // -350 becomes the minus sign followed by 3, 5, 0; a result of 0 gets the plus sign.
    std::uint64_t uMagnitude = static_cast<std::uint64_t>(lScore);
    if (lScore < 0) {
        uMagnitude = 0 - uMagnitude;
        list.push_back(SIGN_MINUS);
    } else {
        list.push_back(SIGN_PLUS);
    }
    const std::vector<int> digits = DecimalDigits(uMagnitude);
    list.insert(list.end(), digits.begin(), digits.end());
}

void SGGameViewLayer::ShowSeatScore(int nSeat) {
    if (!SeatOk(nSeat)) return;
    const std::vector<int>& list = m_vecScoreDigits[nSeat];
    // An empty list means that the seat has no result in this hand, or that the table was cleared
    // in the meantime.
    if (list.empty()) return;
    const bool bPositive = list[0] == SIGN_PLUS;
    CCSprite* pSign = CCSprite::createWithSpriteFrameName(bPositive ? "A_ScoreAdd.png" : "A_ScoreSub.png");
    pSign->setPosition(m_ptScore[nSeat]);
    addChild(pSign, 0, TAG_SEAT_RESULT + nSeat);
    for (size_t k = 1; k < list.size(); ++k) {
        // A random first frame for each digit keeps the digits from rolling in step.
        const int nFrame = static_cast<int>(RandomFraction() * 17);
        const CCPoint pos(m_ptScore[nSeat].x + 16.0f * k, m_ptScore[nSeat].y);
        // Seat and position are packed into one number for the callback: digit 3 of seat 2 is 203.
        // The delay grows by a hundredth per frame, so over seven frames the first digit rolls for
        // 0.7 seconds and the third for 0.84, and they settle from left to right.
        RollDigit(nSeat * 100 + static_cast<int>(k), pos, nFrame, bPositive, 0.1f + 0.01f * (k - 1));
    }
}

void SGGameViewLayer::OnShowBankerScore(float dt) {
    // The timer would repeat; taking it off in its first call makes it a single shot.
    unschedule(schedule_selector(SGGameViewLayer::OnShowBankerScore));
    const WORD s = SeatOfChair(m_wBankerUser);
    if (s != NO_SEAT) ShowSeatScore(s);
}

void SGGameViewLayer::RollDigit(int nTag, const CCPoint& pos, int nFrame, bool bPositive, float fDelay) {
    CCSpriteFrameCache* pCache = CCSpriteFrameCache::sharedSpriteFrameCache();
    CCAnimation* pAnimation = CCAnimation::create();
    pAnimation->setDelayPerUnit(fDelay);
    for (int i = 0; i < kRollFrames; ++i, ++nFrame) {
        // The run wraps past the last picture: starting at 15 it shows 15, 16, 17, 0, 1, 2, 3.
        if (nFrame >= kGoldAnimFrames) nFrame = 0;
        char szName[32];
        std::snprintf(szName, sizeof(szName), bPositive ? "A_GoldAnim_%d.png" : "B_GoldAnim_%d.png", nFrame);
        // A picture missing from the sheet is noted and left out, which only makes the roll
        // shorter.
        if (CCSpriteFrame* pFrame = pCache->spriteFrameByName(szName))
            pAnimation->addSpriteFrame(pFrame);
        else
            noteMissingResource("frame", szName);
    }
    // Created without a picture, since the animation supplies one. When the roll is over,
    // OnDigitRolled takes this sprite away and puts the still digit in the same place.
    CCSprite* pRoll = CCSprite::create();
    pRoll->setPosition(pos);
    addChild(pRoll, 4, TAG_ROLLING);
    pRoll->runAction(CCSequence::create(
        CCAnimate::create(pAnimation),
        CCCallFuncND::create(this, callfuncND_selector(SGGameViewLayer::OnDigitRolled),
                             reinterpret_cast<void*>(static_cast<intptr_t>(nTag))),
        nullptr));
}

void SGGameViewLayer::OnDigitRolled(CCNode* pNode, void* pTag) {
    // The pointer carries the packed number itself and points at nothing, so there is nothing to
    // free.
    const int nTag = static_cast<int>(reinterpret_cast<intptr_t>(pTag));
    if (pNode != nullptr) pNode->removeFromParentAndCleanup(true);
    const int nSeat = nTag / 100, k = nTag % 100;
    if (!SeatOk(nSeat)) return;
    const std::vector<int>& list = m_vecScoreDigits[nSeat];
    const bool bPositive = !list.empty() && list[0] == SIGN_PLUS;
    // Position 0 holds the sign, which never rolls, and the list may have become shorter or empty
    // since the roll began.
    if (k < 1 || static_cast<size_t>(k) >= list.size()) return;
    char szName[32];
    std::snprintf(szName, sizeof(szName), bPositive ? "A_Score%d.png" : "B_Score%d.png", list[k]);
    CCSprite* pDigit = CCSprite::createWithSpriteFrameName(szName);
    pDigit->setPosition(CCPoint(m_ptScore[nSeat].x + 16.0f * k, m_ptScore[nSeat].y));
    addChild(pDigit, 0, TAG_SEAT_RESULT + nSeat);
}

void SGGameViewLayer::LaunchScore(int nFromSeat, int nToSeat, int nListSeat, bool bToWinner) {
    if (!SeatOk(nFromSeat) || !SeatOk(nToSeat) || !SeatOk(nListSeat)) return;
    // An empty node carries the sign and the digits, so one move action brings the whole amount
    // across.
    CCNode* pNode = CCNode::create();
    pNode->setPosition(m_ptScore[nFromSeat]);
    addChild(pNode, 0, TAG_TRAVELLING);
    const std::vector<int>& list = m_vecScoreDigits[nListSeat];
    for (size_t k = 0; k < list.size(); ++k) {
        char szName[32];
        // Always a plus sign and the winning pictures, even for a loser's list that starts with a
        // minus: the travelling amount is what the receiving seat gains.
        if (k == 0)
            std::snprintf(szName, sizeof(szName), "A_ScoreAdd.png");
        else
            std::snprintf(szName, sizeof(szName), "A_Score%d.png", list[k]);
        CCSprite* pPicture = CCSprite::createWithSpriteFrameName(szName);
        pPicture->setPosition(CCPoint(16.0f * k, 0));
        pNode->addChild(pPicture);
    }
    SEL_CallFuncND pfnDone = bToWinner ? callfuncND_selector(SGGameViewLayer::OnScoreReachedWinner)
                                       : callfuncND_selector(SGGameViewLayer::OnScoreReachedBanker);
    // The receiving seat's number goes to the callback in the pointer, and OnScoreReachedWinner
    // needs it to show the result there.
    pNode->runAction(CCSequence::create(
        CCMoveTo::create(0.5f, m_ptScore[nToSeat]),
        CCCallFuncND::create(this, pfnDone, reinterpret_cast<void*>(static_cast<intptr_t>(nToSeat))), nullptr));
}

void SGGameViewLayer::MoveScoreFromBanker(int nFromSeat, int nToSeat) {
    // The winner's digits are the ones that travel; they appear at the winner's seat only on
    // arrival.
    LaunchScore(nFromSeat, nToSeat, nToSeat, true);
}

void SGGameViewLayer::MoveScoreToBanker(int nFromSeat, int nToSeat) {
    // A loser sees the loss at once, while a copy of the same digits sets off for the banker.
    ShowSeatScore(nFromSeat);
    LaunchScore(nFromSeat, nToSeat, nFromSeat, false);
}

void SGGameViewLayer::OnScoreReachedWinner(CCNode* pNode, void* pSeat) {
    if (pNode != nullptr) pNode->removeFromParentAndCleanup(true);
    ShowSeatScore(static_cast<int>(reinterpret_cast<intptr_t>(pSeat)));
}

void SGGameViewLayer::OnScoreReachedBanker(CCNode* pNode, void* pSeat) {
    // Nothing is drawn on arrival: several losses may reach the banker, whose single total comes
    // from OnShowBankerScore.
    if (pNode != nullptr) pNode->removeFromParentAndCleanup(true);
}
