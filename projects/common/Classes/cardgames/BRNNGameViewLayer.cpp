/*
 * Runs the table view of a betting game in which one banker hand plays against several betting
 * areas. Server messages enter through OnGameMessage, or OnGameSceneMessage when joining, are
 * size-checked and decoded, and update the fields from which labels, piles and chip buttons are
 * redrawn. A round goes from start through bets to end, where the cards are stored and dealt by a
 * timer and chained flights, and then to the free phase, which clears the table. Bets and queue
 * entries change only on server messages, not on taps. Two flags carry an ended round to its
 * settlement panel and road entry.
 */
#include "BRNNGameViewLayer.h"

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AlertMessageLayer.h"
#include "CardViewHelpers.h"
#include "ClientSocketSink.h"
#include "CommonFunction.h"
#include "UserManager.h"

USING_NS_CC;

namespace {

const char* const kSheetBRNN = "BRNN/BRNN.plist";
const char* const kTextNoBanker = "无人坐庄";
const char* const kTextApplyRefused = "您的欢乐豆不足，无法上庄，上庄条件为：%" PRId64 "欢乐豆";

const char* const kSoundButton = "buttonMusic";
const char* const kMusicBack = "BRNN/sound/BACK_GROUND";
const char* const kSoundAddGold = "BRNN/sound/ADD_GOLD";
const char* const kSoundAddGoldEx = "BRNN/sound/ADD_GOLD_EX";
const char* const kSoundCheer1 = "BRNN/sound/CHEER1";
const char* const kSoundCheer2 = "BRNN/sound/CHEER2";
const char* const kSoundGameStart = "BRNN/sound/GAME_START";
const char* const kSoundDispatch = "BRNN/sound/DISPATCH_CARD";
const char* const kSoundEndWin = "BRNN/sound/END_WIN";
const char* const kSoundEndLost = "BRNN/sound/END_LOST";
const char* const kSoundEndDraw = "BRNN/sound/END_DRAW";

// Indexed by the nKind of StartCountdown: 0 free, 1 betting, 2 opening.
const char* const kCountdownTitles[3] = {"free time.png", "bet time.png", "opening time.png"};

const WORD KIND_ID_BRNN = 165;
const BYTE GS_FREE = 0;
// Bets are taken only in this state; GS_PLAYING_2 follows when the cards arrive and closes
// betting.
const BYTE GS_PLAYING = 100;
const BYTE GS_PLAYING_2 = 101;

const float CARD_SCALE = 0.75f;
const float CARD_SPACING = 30.0f;
const float DEAL_INTERVAL = 1.2f;
const float DEAL_FLIGHT = 0.2f;
const CCPoint DEAL_ORIGIN(640, 384);

const ccColor3B kWhite = {255, 255, 255};
const ccColor3B kBankerText = {255, 224, 148};
const ccColor3B kQueueText = {255, 241, 187};

// x and y are in the space of the parent, which is the queue panel, the road panel or, with both
// flags false, the view itself.
struct ButtonDef {
    const char* pszName;
    float x, y;
    int nTag;
    bool bOnQueuePanel;
    bool bOnRoadPanel;
};

// In creation order; m_pButtons follows it.
const ButtonDef kButtons[BRNNGameViewLayer::BUTTON_COUNT] = {
    {"BRNNReturnback", 60, 720, BRNNGameViewLayer::BTN_RETURN, false, false},
    {"BRNNseting", 1224, 720, BRNNGameViewLayer::BTN_SETTINGS, false, false},
    {"a100", 402, 65, 6, false, false},
    {"a1000", 528, 65, 7, false, false},
    {"a1w", 654, 65, 8, false, false},
    {"a10w", 780, 65, 9, false, false},
    {"a100w", 906, 65, 10, false, false},
    {"a500w", 1032, 65, 11, false, false},
    {"a1000w", 1158, 65, 12, false, false},
    {"bankBtn", 35, 175, BRNNGameViewLayer::BTN_QUEUE_SLIDE, true, false},
    {"bankup", 265, 328, BRNNGameViewLayer::BTN_QUEUE_UP, true, false},
    {"bankdown", 262, 30, BRNNGameViewLayer::BTN_QUEUE_DOWN, true, false},
    {"BtnCallBank", 1070, 720, BRNNGameViewLayer::BTN_CALL_BANKER, false, false},
    {"BtnQiangBank", 910, 720, BRNNGameViewLayer::BTN_GRAB_BANKER, false, false},
    {"BtnCancleBank", 1070, 720, BRNNGameViewLayer::BTN_CANCEL_BANKER, false, false},
    {"lzBtn", 50, 200, BRNNGameViewLayer::BTN_ROAD_SLIDE, false, false},
    {"lz_left", 40, 135, BRNNGameViewLayer::BTN_ROAD_LEFT, false, true},
    {"lz_right", 985, 135, BRNNGameViewLayer::BTN_ROAD_RIGHT, false, true},
};
// The seven chip buttons must stay together from this index on and in the order of kChipX and
// CHIP_VALUES, because the same chip index is used for all three.
const int kChipButtonFirst = 2;  // index of "a100" in kButtons

const float kChipX[BRNNGameViewLayer::CHIP_COUNT] = {402, 528, 654, 780, 906, 1032, 1158};
const float kChipY = 65;

const CCPoint kQueueShown(1060, 434);
const CCPoint kQueueHidden(1452, 434);
const CCPoint kRoadDown(640, 242);
const CCPoint kRoadUp(640, 526);

// Sums and limits are worked out wide: a hostile server may send any 64-bit amount.
typedef __int128 Wide;

int64 ClampToInt64(Wide v) {
    if (v > INT64_MAX) return INT64_MAX;
    if (v < INT64_MIN) return INT64_MIN;
    return static_cast<int64>(v);
}

// Adds without overflow (wraps like the two's-complement device would, without undefined
// behaviour).
int64 AddWrapped(int64 a, int64 b) {
    return static_cast<int64>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

}  // namespace

const int BRNNGameViewLayer::CHIP_VALUES[CHIP_COUNT] = {100, 1000, 10000, 100000, 1000000, 5000000, 10000000};
const int BRNNGameViewLayer::QUEUE_NAME_TAGS[4] = {118, 119, 120, 122};
// The last two rows share tag 125. UpdateBankerList therefore clears all rows before it adds the
// first label; clearing row by row would take the third score away again.
const int BRNNGameViewLayer::QUEUE_SCORE_TAGS[4] = {123, 124, 125, 125};

// ---- construction ---------------------------------------------------------------------------------

BRNNGameViewLayer* BRNNGameViewLayer::create(CCNode* pOwner) { return CreateView<BRNNGameViewLayer>(pOwner); }

BRNNGameViewLayer::BRNNGameViewLayer(CCNode* pOwner)
    : CardGameView(pOwner, KIND_ID_BRNN, kSheetBRNN, kMusicBack, true),
      m_pBackground(nullptr),
      m_pTimeBack(nullptr),
      m_pBankerListBack(nullptr),
      m_pRoadBack(nullptr),
      m_nCountdown(0),
      m_lSelfUsableScore(0),
      m_lSelfLimitScore(0),
      m_lApplyBankerCondition(0),
      m_lBankerScore(0),
      m_wBankerChair(BRNN_NO_CHAIR),
      m_lGrabExtraScore(0),
      m_lBankerTotalScore(0),
      m_nBankerRounds(0),
      m_bNoBanker(false),
      m_nDealIndex(0),
      m_bDealReady(false),
      m_bSettlementDue(false),
      m_bRoadEntryDue(false),
      m_nQueueScroll(0),
      m_bQueueShown(false),
      m_nSelectedChip(0),
      m_nRoadPosition(0),
      m_bRoadShown(false),
      m_bSelfIsBanker(false) {
    std::fill(m_pButtons, m_pButtons + BUTTON_COUNT, nullptr);
    std::fill(m_nTags, m_nTags + 38, 0);
    // Areas are numbered from 1, as in the messages, so these two arrays have one element more and
    // slot 0 stays unused.
    std::fill(m_lAreaTotal, m_lAreaTotal + BRNN_AREA_COUNT + 1, 0);
    std::fill(m_lSelfBet, m_lSelfBet + BRNN_AREA_COUNT + 1, 0);
    std::fill(m_lSettle, m_lSettle + 4, 0);
    std::memset(m_cbTableCards, 0, sizeof(m_cbTableCards));
}

// The order matters: the buttons need the two panels as parents, and the own panel reads the
// positions that InitBackground fills in.
void BRNNGameViewLayer::InitView() {
    InitBackground();
    InitButtons();
    UpdateSelfInfo();
    setTouchEnabled(true);
}

void BRNNGameViewLayer::InitBackground() {
    m_pBackground = CCSprite::create("BRNN/BRNN_Back.jpg");
    m_pBackground->setPosition(CCPoint(640, 384));
    addChild(m_pBackground);

    m_pTimeBack = CCSprite::createWithSpriteFrameName("BRNN_TimeBack.png");
    m_pTimeBack->setPosition(CCPoint(960, 625));
    m_pTimeBack->setVisible(false);
    addChild(m_pTimeBack);

    m_pBankerListBack = CCSprite::createWithSpriteFrameName("bank_Back.png");
    m_pBankerListBack->setPosition(kQueueHidden);
    addChild(m_pBankerListBack, 10000);

    m_pRoadBack = CCSprite::createWithSpriteFrameName("lz_Back.png");
    m_pRoadBack->setPosition(kRoadDown);
    addChild(m_pRoadBack, 100);

    const int tags[] = {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 121,
                        118, 119, 120, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134,
                        TAG_CARD_TYPE, TAG_SETTLEMENT, TAG_FLYING_CARD};
    std::copy(tags, tags + sizeof(tags) / sizeof(tags[0]), m_nTags);

    // Slot 0 is the own head picture, 1 to 3 the own labels, 4 to 7 the banker labels, 8 to 12 the
    // hands, 13 to 16 the area totals, 17 to 21 the card types and 22 to 25 the queue rows, these
    // last in the space of the queue panel.
    const CCPoint points[26] = {
        CCPoint(64, 64),    CCPoint(130, 105),  CCPoint(130, 63),   CCPoint(130, 20),   CCPoint(255, 732),
        CCPoint(255, 698),  CCPoint(255, 660),  CCPoint(255, 630),  CCPoint(545, 630),  CCPoint(131, 235),
        CCPoint(402, 194),  CCPoint(672, 194),  CCPoint(943, 235),  CCPoint(241, 569),  CCPoint(505, 528),
        CCPoint(781, 528),  CCPoint(1049, 569), CCPoint(653, 647),  CCPoint(240, 243),  CCPoint(511, 204),
        CCPoint(783, 204),  CCPoint(1058, 243), CCPoint(100, 267),  CCPoint(100, 208),  CCPoint(100, 149),
        CCPoint(100, 90)};
    std::copy(points, points + 26, m_ptPoints);

    // Slot a belongs to area a + 1; the rectangles do not overlap, so a touch hits one area at
    // most.
    m_rcAreas[0] = CCRect(125, 363, 224, 207);
    m_rcAreas[1] = CCRect(396, 321, 224, 207);
    m_rcAreas[2] = CCRect(666, 321, 224, 207);
    m_rcAreas[3] = CCRect(938, 363, 224, 207);
}

void BRNNGameViewLayer::InitButtons() {
    for (int i = 0; i < BUTTON_COUNT; ++i) {
        const ButtonDef& def = kButtons[i];
        CCMenu* pMenu = MakeButton(def.pszName, CCPoint(def.x, def.y), def.nTag);
        m_pButtons[i] = pMenu;
        if (pMenu == nullptr) continue;
        CCNode* pParent = def.bOnQueuePanel ? static_cast<CCNode*>(m_pBankerListBack)
                                            : def.bOnRoadPanel ? static_cast<CCNode*>(m_pRoadBack) : this;
        pParent->addChild(pMenu, 0, def.nTag);
        // Cancel sits on the same spot as the call button, so it starts hidden; SetBankerButtons
        // later swaps the two.
        if (def.nTag == BTN_CANCEL_BANKER) pMenu->setVisible(false);
    }
}

CCMenu* BRNNGameViewLayer::ButtonByTag(int nTag) {
    // Works because slot i of m_pButtons holds the button of row i of kButtons; the result may be
    // null.
    for (int i = 0; i < BUTTON_COUNT; ++i)
        if (kButtons[i].nTag == nTag) return m_pButtons[i];
    return nullptr;
}

// ---- own panel and touches ------------------------------------------------------------------------

void BRNNGameViewLayer::UpdateSelfInfo() {
    ClientSocketSink* pSink = ClientSocketSink::GetInstance();
    tagRoomUserData* pSelfItem = pSink->GetSelfUserItem();
    // Both lookups come before the first removal, so the old panel stays in place while the own
    // user is not known.
    if (pSelfItem == nullptr) return;
    tagRoomUserData* pSelf = pSink->GetUserManager().FindUserByUserID(pSelfItem->dwUserID);
    if (pSelf == nullptr) return;

    RemoveChildrenByTag(TAG_SELF_HEAD);
    addChild(MakeHeadPicture(pSelf->wFaceID, 10, m_ptPoints[0], 0.8f), 0, TAG_SELF_HEAD);
    char szText[64];

    const CCPoint left(0, 0.5f);
    RemoveChildrenByTag(TAG_SELF_NAME);
    if (CCLabelTTF* pName = MakeGameLabel(RoomUserNickName(pSelf).c_str(), 30, kWhite, left, m_ptPoints[1]))
        addChild(pName, 0, TAG_SELF_NAME);

    RemoveChildrenByTag(TAG_SELF_SCORE);
    FormatThousands(pSelf->lScore, szText);
    if (CCLabelTTF* pScore = MakeGameLabel(szText, 30, kWhite, left, m_ptPoints[2]))
        addChild(pScore, 0, TAG_SELF_SCORE);

    RemoveChildrenByTag(TAG_SELF_RESULT);
    FormatThousands(0, szText);
    if (CCLabelTTF* pResult = MakeGameLabel(szText, 30, kWhite, left, m_ptPoints[3]))
        addChild(pResult, 0, TAG_SELF_RESULT);
}

bool BRNNGameViewLayer::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) {
    // Without a chip, outside the betting state or from the banker's chair a touch bets nothing,
    // yet it is still claimed.
    if (GetGameStatus() != GS_PLAYING || m_nSelectedChip == 0 || GetSelfChairID() == m_wBankerChair) return true;
    const CCPoint pt = convertTouchToNodeSpace(pTouch);
    for (int a = 0; a < BRNN_AREA_COUNT; ++a) {
        if (!m_rcAreas[a].containsPoint(pt)) continue;
        PlayEffect(kSoundButton);
        // The bet is only asked for. Totals, piles and the own bet change when the server's
        // message reaches OnSubPlaceJetton, so a refused bet needs nothing undone.
        BRNN_CMD_C_PlaceJetton Request;
        Request.cbJettonArea = static_cast<BYTE>(a + 1);
        Request.lJettonScore = m_nSelectedChip;
        SendGameData(BRNN_SUB_C_PLACE_JETTON, &Request, sizeof(Request));
        break;
    }
    return true;
}

void BRNNGameViewLayer::OnButton(CCObject* pSender) {
    CCNode* pNode = dynamic_cast<CCNode*>(pSender);
    if (pNode == nullptr) return;
    const int nTag = pNode->getTag();
    switch (nTag) {
        case BTN_RETURN: AskExit(); break;
        case BTN_SETTINGS: OpenSettings(); break;
        case BTN_CALL_BANKER:
            PlayEffect(kSoundButton);
            ApplyBanker(true);
            break;
        case BTN_GRAB_BANKER:
            PlayEffect(kSoundButton);
            GrabBanker();
            break;
        case BTN_CANCEL_BANKER:
            PlayEffect(kSoundButton);
            ApplyBanker(false);
            break;
        case BTN_QUEUE_UP:
            if (m_nQueueScroll - 1 >= 0) --m_nQueueScroll;
            UpdateBankerList();
            break;
        case BTN_QUEUE_DOWN:
            if (static_cast<size_t>(m_nQueueScroll) + 1 < m_vecBankerQueue.size()) ++m_nQueueScroll;
            UpdateBankerList();
            break;
        case BTN_ROAD_SLIDE:
            // Stopping the running slide first lets a quick second tap turn the panel round; two
            // moves at once would pull against each other.
            m_pRoadBack->stopAllActions();
            m_bRoadShown = !m_bRoadShown;
            m_pRoadBack->runAction(CCMoveTo::create(0.3f, m_bRoadShown ? kRoadUp : kRoadDown));
            break;
        case BTN_ROAD_LEFT:
            if (m_nRoadPosition > 0) --m_nRoadPosition;
            ShowGameRecords();
            break;
        case BTN_ROAD_RIGHT: {
            // Rounded down to a whole number of pages. Stepping right goes one column at a time
            // and stops here, and a position beyond it is pulled back.
            const int nLast = static_cast<int>(m_vecGameRecords.size() / ROAD_COLUMNS * ROAD_COLUMNS);
            if (m_nRoadPosition < nLast)
                ++m_nRoadPosition;
            else
                m_nRoadPosition = nLast;
            ShowGameRecords();
            break;
        }
        case BTN_QUEUE_SLIDE:
            if (m_bQueueShown)
                HideBankerList();
            else
                ShowBankerList();
            break;
        default:
            // Chip tags run in the order of CHIP_VALUES, so the distance from the first tag is the
            // chip's index.
            if (nTag >= BTN_CHIP_FIRST && nTag <= BTN_CHIP_LAST) SelectChip(CHIP_VALUES[nTag - BTN_CHIP_FIRST]);
            break;
    }
}

WORD BRNNGameViewLayer::SelfChair() {
    tagRoomUserData* pSelf = GetSelfUserData();
    return pSelf != nullptr ? pSelf->wChairID : BRNN_NO_CHAIR;
}

bool BRNNGameViewLayer::IsSelfChair(WORD wChairID) {
    const WORD wSelf = SelfChair();
    // The first test matters while the own user is unknown: SelfChair then gives BRNN_NO_CHAIR,
    // which must not match a message that names no chair.
    return wSelf != BRNN_NO_CHAIR && wChairID == wSelf;
}

// ---- messages ---------------------------------------------------------------------------------------

bool BRNNGameViewLayer::OnGameMessage(WORD wSubCmdID, const void* pData, WORD wDataSize) {
    // The size is checked before any handler sees the data. False reports a malformed message,
    // while a subcommand without a handler that passes this check counts as dealt with.
    if (!BRNNGameMessageSizeOk(wSubCmdID, wDataSize)) return false;
    switch (wSubCmdID) {
        case BRNN_SUB_S_GAME_FREE: return OnSubGameFree(pData, wDataSize);
        case BRNN_SUB_S_GAME_START: return OnSubGameStart(pData, wDataSize);
        case BRNN_SUB_S_PLACE_JETTON: return OnSubPlaceJetton(pData, wDataSize);
        case BRNN_SUB_S_GAME_END: return OnSubGameEnd(pData, wDataSize);
        case BRNN_SUB_S_APPLY_BANKER: return OnSubUserApplyBanker(pData, wDataSize);
        case BRNN_SUB_S_CHANGE_BANKER: return OnSubChangeBanker(pData, wDataSize);
        case BRNN_SUB_S_SEND_RECORD: return OnSubGameRecord(pData, wDataSize);
        case BRNN_SUB_S_CANCEL_BANKER: return OnSubUserCancelBanker(pData, wDataSize);
        case BRNN_SUB_S_GRAB_BANKER: return OnSubUserGrabBanker(pData, wDataSize);
        case BRNN_SUB_S_COMPETE_BANKER: return OnSubUserCompeteBanker(pData, wDataSize);
        default: return true;
    }
}

// Rebuilds the table for a player who enters at any point of a round: the free state needs the
// banker, limits and clock, the playing states also the bets and, once opened, the cards.
bool BRNNGameViewLayer::OnGameSceneMessage(BYTE cbGameStatus, const void* pData, WORD wDataSize) {
    if (!BRNNSceneSizeOk(cbGameStatus, wDataSize)) return false;
    if (cbGameStatus == GS_FREE) {
        const auto Scene = ReadGameRecord<BRNN_CMD_S_StatusFree>(pData, wDataSize);
        if (!Scene) return false;
        StartCountdown(Scene->cbTimeLeft, 0);
        m_lSelfUsableScore = Scene->lSelfUsableScore;
        SetBankerInfo(Scene->wBankerUser, Scene->lBankerScore);
        m_lBankerTotalScore = Scene->lBankerTotalScore;
        m_nBankerRounds = Scene->wBankerRounds;
        m_lApplyBankerCondition = Scene->lApplyBankerCondition;
        m_lSelfLimitScore = Scene->lSelfLimitScore;
        m_lGrabExtraScore = Scene->lGrabExtraScore;
        UpdateChipButtons();
        return true;
    }
    if (cbGameStatus == GS_PLAYING || cbGameStatus == GS_PLAYING_2) {
        const auto Scene = ReadGameRecord<BRNN_CMD_S_StatusPlay>(pData, wDataSize);
        if (!Scene) return false;
        for (int a = 1; a <= BRNN_AREA_COUNT; ++a) {
            const int64 lTotal = Scene->lAreaTotalScore[a - 1];
            PlaceUserJetton(static_cast<BYTE>(a), lTotal);
        }
        m_lSelfUsableScore = Scene->lSelfUsableScore;
        m_lApplyBankerCondition = Scene->lApplyBankerCondition;
        m_lSelfLimitScore = Scene->lSelfLimitScore;
        m_lGrabExtraScore = Scene->lGrabExtraScore;
        m_lBankerTotalScore = Scene->lBankerTotalScore;
        m_nBankerRounds = Scene->wBankerRounds;
        if (Scene->cbGameStatus == GS_PLAYING_2) {
            StartCountdown(Scene->cbTimeLeft, 2);
            // Cards already opened are laid out at once. The settlement and road flags are not set
            // here, so joining at this point adds neither a settlement nor a road entry for the
            // round.
            SetTableCards(&Scene->cbTableCards[0][0], true);
        } else {
            StartCountdown(Scene->cbTimeLeft, 1);
            SetTableCards(nullptr, false);
        }
        // Called after the banker's total and rounds are stored, because it draws their labels.
        SetBankerInfo(Scene->wBankerUser, Scene->lBankerScore);
        UpdateChipButtons();
        SetGameStatus(Scene->cbGameStatus);
        return true;
    }
    return true;
}

// ---- betting and chips ------------------------------------------------------------------------------

void BRNNGameViewLayer::SelectChip(int nValue) {
    int nIndex = -1;
    for (int i = 0; i < CHIP_COUNT; ++i)
        if (CHIP_VALUES[i] == nValue) nIndex = i;
    if (nIndex < 0) return;
    m_nSelectedChip = nValue;
    PlayEffect(kSoundButton);
    RemoveChildrenByTag(TAG_CHIP_MARKER);
    const CCPoint pos(kChipX[nIndex], kChipY);
    CCSprite* pMarker = CCSprite::createWithSpriteFrameName("agoldselect.png");
    pMarker->setPosition(pos);
    addChild(pMarker, 0, TAG_CHIP_MARKER);
    CCSprite* pRing = CCSprite::createWithSpriteFrameName("agoldselect1.png");
    pRing->setPosition(pos);
    addChild(pRing, 0, TAG_CHIP_MARKER);
    pRing->runAction(CCRepeatForever::create(CCRotateBy::create(1.0f, -360.0f)));
}

void BRNNGameViewLayer::ClearChipSelection() {
    // Zero stands for no chip; ccTouchBegan then sends no bet.
    m_nSelectedChip = 0;
    RemoveChildrenByTag(TAG_CHIP_MARKER);
}

int64 BRNNGameViewLayer::GetMaxJetton() {
    // Every bet is counted tenfold, the largest payout multiple, against both the player's and the
    // banker's funds. With 50000 usable, 1000 bet and a limit of 3000 the player's side is 40000,
    // cut to 30000; a banker holding 100000 against 5000 on the table leaves 50000. The smaller
    // side divided by ten gives 3000.
    Wide ownPart = 0, tablePart = 0;
    for (int a = 1; a <= BRNN_AREA_COUNT; ++a) {
        ownPart += static_cast<Wide>(m_lSelfBet[a]) * 10;
        tablePart += static_cast<Wide>(m_lAreaTotal[a]) * 10;
    }
    const Wide bankerRoom = (m_wBankerChair == BRNN_NO_CHAIR ? Wide(2147483647) : Wide(m_lBankerScore)) - tablePart;
    Wide userRoom = Wide(m_lSelfUsableScore) - ownPart;
    if (userRoom / 10 > Wide(m_lSelfLimitScore)) userRoom = Wide(m_lSelfLimitScore) * 10;
    const Wide result = std::min(userRoom, bankerRoom) / 10;
    // Bets beyond the cover make the result negative, which means no further bet.
    return result <= 0 ? 0 : ClampToInt64(result);
}

void BRNNGameViewLayer::SetMenuState(CCMenu* pMenu, bool bEnabled) { SetBetMenuEnabled(pMenu, bEnabled); }

void BRNNGameViewLayer::UpdateChipButtons() {
    // All three must hold: the betting state, a banker in the seat, and that banker being someone
    // else.
    const bool bOpen = GetGameStatus() == GS_PLAYING && GetSelfChairID() != m_wBankerChair && !m_bNoBanker;
    if (!bOpen) {
        RemoveChildrenByTag(TAG_CHIP_MARKER);
        for (int i = 0; i < CHIP_COUNT; ++i) SetMenuState(m_pButtons[kChipButtonFirst + i], false);
        return;
    }
    Wide available = m_lSelfUsableScore;
    for (int a = 1; a <= BRNN_AREA_COUNT; ++a) available -= m_lSelfBet[a];
    // Own bets are taken off once here, while GetMaxJetton counts them tenfold, so the stricter of
    // the two decides. In the example there, 49000 / 10 = 4900 against 3000 gives 3000.
    const Wide limit = std::min(available / 10, Wide(GetMaxJetton()));
    if (m_nSelectedChip > limit) {
        bool bSelected = false;
        // The search runs from the largest chip down and takes the first that is affordable: with
        // a limit of 3000 a chosen 10000 falls back to 1000. If even 100 is too much, the choice
        // is dropped.
        for (int i = CHIP_COUNT - 1; i >= 0 && !bSelected; --i) {
            if (CHIP_VALUES[i] <= limit) {
                SelectChip(CHIP_VALUES[i]);
                bSelected = true;
            }
        }
        if (!bSelected) ClearChipSelection();
    }
    for (int i = 0; i < CHIP_COUNT; ++i) SetMenuState(m_pButtons[kChipButtonFirst + i], CHIP_VALUES[i] <= limit);
}

const char* BRNNGameViewLayer::GetPileImage(int64 lAmount) {
    // Tested from the top down, so the first threshold reached decides: 6000000 shows TableGold5.
    // Amounts below 1000, negative ones too, get TableGold0.
    if (lAmount >= 10000000) return "TableGold6.png";
    if (lAmount >= 5000000) return "TableGold5.png";
    if (lAmount >= 1000000) return "TableGold4.png";
    if (lAmount >= 100000) return "TableGold3.png";
    if (lAmount >= 10000) return "TableGold2.png";
    if (lAmount >= 1000) return "TableGold1.png";
    return "TableGold0.png";
}

void BRNNGameViewLayer::ShowDigits(const char* pszPattern, int64 lValue, const CCPoint& pos, int nTag, int nZOrder) {
    RemoveChildrenByTag(nTag);
    if (lValue <= 0) return;  // nothing for 0 (and no amount is drawn below it)
    const std::vector<int> digits = DecimalDigits(static_cast<std::uint64_t>(lValue));
    const int n = static_cast<int>(digits.size());
    char szFrame[32];
    for (int i = 0; i < n; ++i) {
        std::snprintf(szFrame, sizeof(szFrame), pszPattern, digits[i]);
        CCSprite* pDigit = CCSprite::createWithSpriteFrameName(szFrame);
        // Digits stand 20 apart and the row starts 12 per digit left of pos: three digits land at
        // -26, -6 and +14 from pos.x.
        pDigit->setPosition(CCPoint(pos.x - 12.0f * n + 20.0f * i + 10.0f, pos.y));
        addChild(pDigit, nZOrder, nTag);
    }
}

void BRNNGameViewLayer::PlaceUserJetton(BYTE cbArea, int64 lAmount) {
    if (cbArea < 1 || cbArea > BRNN_AREA_COUNT) return;
    m_lAreaTotal[cbArea] = AddWrapped(m_lAreaTotal[cbArea], lAmount);
    if (lAmount == 0) return;

    const CCRect& rc = m_rcAreas[cbArea - 1];
    // The parity of a random number picks the side, and the pile lies up to 70 from the centre for
    // a fraction up to 1. Half an area measures 112 by 103.5, so the pile's middle stays inside.
    const int r1 = static_cast<int>(RandomFraction() * 100);
    const int r2 = static_cast<int>(RandomFraction() * 100);
    const double x = (r1 % 2 != 0) ? rc.getMidX() + RandomFraction() * 70 : rc.getMidX() - RandomFraction() * 70;
    const double y = (r2 % 2 == 0) ? rc.getMidY() + RandomFraction() * 70 : rc.getMidY() - RandomFraction() * 70;
    CCSprite* pPile = CCSprite::createWithSpriteFrameName(GetPileImage(lAmount));
    pPile->setPosition(CCPoint(static_cast<float>(static_cast<int>(x)), static_cast<float>(static_cast<int>(y))));
    // All piles of an area carry one tag, so OnSubGameFree can clear them together.
    addChild(pPile, 0, TAG_PILE + cbArea - 1);

    ShowDigits("bet_%d.png", m_lAreaTotal[cbArea], m_ptPoints[12 + cbArea], TAG_AREA_TOTAL + cbArea - 1, 0);
}

void BRNNGameViewLayer::ShowSelfJetton(BYTE cbArea, int64 lTotal) {
    if (cbArea < 1 || cbArea > BRNN_AREA_COUNT) return;
    const CCPoint& p = m_ptPoints[12 + cbArea];
    // Drawn 190 below the area's total, with a z-order above the piles at 0 and the road panel at
    // 100.
    ShowDigits("m%d.png", lTotal, CCPoint(p.x, p.y - 190), TAG_SELF_BET + cbArea - 1, 1000);
}

bool BRNNGameViewLayer::OnSubPlaceJetton(const void* pData, WORD wDataSize) {
    const auto Bet = ReadGameRecord<BRNN_CMD_S_PlaceJetton>(pData, wDataSize);
    if (!Bet) return false;
    const BYTE cbArea = Bet->cbJettonArea;
    const int64 lScore = Bet->lJettonScore;
    if (cbArea < 1 || cbArea > BRNN_AREA_COUNT) return true;  // no such area: ignored
    PlaceUserJetton(cbArea, lScore);
    if (lScore >= 10000000)
        PlayEffect(kSoundAddGoldEx);
    else if (lScore >= 5000000)
        PlayEffect(kSoundCheer1);
    else if (lScore >= 1000000)
        PlayEffect(kSoundCheer2);
    else
        PlayEffect(kSoundAddGold);
    // Bets of other players touch the area total alone; the own ones are also booked here, which
    // lowers GetMaxJetton from the player's side.
    if (IsSelfChair(Bet->wChairID)) {
        m_lSelfBet[cbArea] = AddWrapped(m_lSelfBet[cbArea], lScore);
        ShowSelfJetton(cbArea, m_lSelfBet[cbArea]);
    }
    UpdateChipButtons();
    return true;
}

// ---- banker seat and queue --------------------------------------------------------------------------

void BRNNGameViewLayer::SetBankerInfo(WORD wChairID, int64 lScore) {
    // A chair without a user counts as an empty seat, just like BRNN_NO_CHAIR: score, total and
    // rounds drop to zero and m_bNoBanker shuts the chip buttons. The labels are drawn from the
    // fields as they stand at this call.
    m_wBankerChair = wChairID;
    tagRoomUserData* pUser = wChairID == BRNN_NO_CHAIR ? nullptr : GetTableUserData(wChairID);
    std::string strName;
    if (pUser == nullptr) {
        m_lBankerTotalScore = 0;
        m_lBankerScore = 0;
        m_nBankerRounds = 0;
        m_bNoBanker = true;
        strName = kTextNoBanker;
    } else {
        m_lBankerScore = lScore;
        m_bNoBanker = false;
        strName = RoomUserNickName(pUser);
    }

    const CCPoint left(0, 0.5f);
    char szText[32];
    RemoveChildrenByTag(TAG_BANKER_NAME);
    if (CCLabelTTF* pLabel = MakeGameLabel(strName.c_str(), 22, kBankerText, left, m_ptPoints[4]))
        addChild(pLabel, 0, TAG_BANKER_NAME);
    RemoveChildrenByTag(TAG_BANKER_SCORE);
    FormatThousands(m_lBankerScore, szText);
    if (CCLabelTTF* pLabel = MakeGameLabel(szText, 22, kBankerText, left, m_ptPoints[5]))
        addChild(pLabel, 0, TAG_BANKER_SCORE);
    RemoveChildrenByTag(TAG_BANKER_RESULT);
    FormatThousands(m_lBankerTotalScore, szText);
    if (CCLabelTTF* pLabel = MakeGameLabel(szText, 22, kBankerText, left, m_ptPoints[6]))
        addChild(pLabel, 0, TAG_BANKER_RESULT);
    RemoveChildrenByTag(TAG_BANKER_ROUNDS);
    std::snprintf(szText, sizeof(szText), "%d", m_nBankerRounds);
    if (CCLabelTTF* pLabel = MakeGameLabel(szText, 22, kBankerText, left, m_ptPoints[7]))
        addChild(pLabel, 0, TAG_BANKER_ROUNDS);

    UpdateChipButtons();
}

void BRNNGameViewLayer::UpdateBankerList() {
    for (int r = 0; r < 4; ++r) {
        RemoveNodeChildrenByTag(m_pBankerListBack, QUEUE_NAME_TAGS[r], true);
        RemoveNodeChildrenByTag(m_pBankerListBack, QUEUE_SCORE_TAGS[r], true);
    }
    const CCPoint left(0, 0.5f);
    for (int r = 0; r < 4; ++r) {
        const size_t nIndex = static_cast<size_t>(m_nQueueScroll) + r;
        if (nIndex >= m_vecBankerQueue.size()) break;
        const tagBankerQueueEntry& entry = m_vecBankerQueue[nIndex];
        const CCPoint& p = m_ptPoints[22 + r];
        if (CCLabelTTF* pName = MakeGameLabel(entry.szName, 25, kQueueText, left, p))
            m_pBankerListBack->addChild(pName, 0, QUEUE_NAME_TAGS[r]);
        char szScore[32];
        std::snprintf(szScore, sizeof(szScore), "%" PRId64, entry.lScore);
        if (CCLabelTTF* pScore = MakeGameLabel(szScore, 22, kQueueText, left, CCPoint(p.x + 180, p.y)))
            m_pBankerListBack->addChild(pScore, 0, QUEUE_SCORE_TAGS[r]);
    }
}

void BRNNGameViewLayer::ShowBankerList() {
    // The flag changes before the slide has ended, so a tap in mid-slide sends the panel back from
    // where it is.
    m_bQueueShown = true;
    m_pBankerListBack->stopAllActions();
    m_pBankerListBack->runAction(CCMoveTo::create(0.2f, kQueueShown));
}

void BRNNGameViewLayer::HideBankerList() {
    m_bQueueShown = false;
    m_pBankerListBack->stopAllActions();
    m_pBankerListBack->runAction(CCMoveTo::create(0.2f, kQueueHidden));
}

void BRNNGameViewLayer::RemoveBankerQueueEntry(const char* pszName) {
    for (size_t i = 0; i < m_vecBankerQueue.size(); ++i) {
        // Entries are found by nickname, and only the first match is removed; a name not in the
        // queue changes nothing.
        if (std::strcmp(m_vecBankerQueue[i].szName, pszName) == 0) {
            m_vecBankerQueue.erase(m_vecBankerQueue.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

void BRNNGameViewLayer::ApplyBanker(bool bApply) {
    if (bApply) {
        tagRoomUserData* pSelf = GetSelfUserData();
        const int64 lScore = pSelf != nullptr ? pSelf->lScore : 0;
        if (lScore < m_lApplyBankerCondition) {
            char szText[160];
            std::snprintf(szText, sizeof(szText), kTextApplyRefused, m_lApplyBankerCondition);
            AlertMessageLayer::ShowOnRunningScene(szText, 1);
            return;
        }
        // The queue and the buttons change only when the server answers through
        // OnSubUserApplyBanker or OnSubUserCancelBanker.
        SendGameData(BRNN_SUB_C_APPLY_BANKER, nullptr, 0);
    } else {
        SendGameData(BRNN_SUB_C_CANCEL_BANKER, nullptr, 0);
    }
    UpdateChipButtons();
}

void BRNNGameViewLayer::GrabBanker() {
    tagRoomUserData* pSelf = GetSelfUserData();
    const int64 lScore = pSelf != nullptr ? pSelf->lScore : 0;
    // Grabbing asks for the extra score on top of the normal condition. Both amounts come from the
    // server, so they are added wide; a 64-bit sum could overflow and let the test pass.
    if (Wide(lScore) < Wide(m_lApplyBankerCondition) + Wide(m_lGrabExtraScore)) {
        char szText[160];
        std::snprintf(szText, sizeof(szText), kTextApplyRefused, m_lApplyBankerCondition);
        AlertMessageLayer::ShowOnRunningScene(szText, 1);
        return;
    }
    if (GetSelfChairID() == m_wBankerChair) return;
    SendGameData(BRNN_SUB_C_GRAB_BANKER, nullptr, 0);
    UpdateChipButtons();
}

void BRNNGameViewLayer::SetBankerButtons(bool bCallShown, bool bCancelShown) {
    // Call and grab go together; cancel takes the place of call and is switched separately.
    if (CCMenu* pCall = ButtonByTag(BTN_CALL_BANKER)) pCall->setVisible(bCallShown);
    if (CCMenu* pGrab = ButtonByTag(BTN_GRAB_BANKER)) pGrab->setVisible(bCallShown);
    if (CCMenu* pCancel = ButtonByTag(BTN_CANCEL_BANKER)) pCancel->setVisible(bCancelShown);
}

bool BRNNGameViewLayer::OnSubUserApplyBanker(const void* pData, WORD wDataSize) {
    const auto Apply = ReadGameRecord<BRNN_CMD_S_ApplyBanker>(pData, wDataSize);
    if (!Apply) return false;
    const WORD wChair = Apply->wApplyUser;
    // The seated banker does not join the queue, and a chair without a known user adds no entry.
    // Ordinary applicants go to the end without priority.
    if (wChair != m_wBankerChair) {
        if (tagRoomUserData* pUser = GetTableUserData(wChair)) {
            tagBankerQueueEntry entry;
            std::snprintf(entry.szName, sizeof(entry.szName), "%s", RoomUserNickName(pUser).c_str());
            entry.lScore = pUser->lScore;
            entry.bPriority = false;
            m_vecBankerQueue.push_back(entry);
        }
    }
    if (IsSelfChair(wChair)) SetBankerButtons(false, true);
    UpdateBankerList();
    UpdateChipButtons();
    return true;
}

bool BRNNGameViewLayer::OnSubUserCancelBanker(const void* pData, WORD wDataSize) {
    const auto Cancel = ReadGameRecord<BRNN_CMD_S_CancelBanker>(pData, wDataSize);
    if (!Cancel) return false;
    const WORD wChair = Cancel->wCancelUser;
    if (tagRoomUserData* pUser = GetTableUserData(wChair)) RemoveBankerQueueEntry(RoomUserNickName(pUser).c_str());
    if (IsSelfChair(wChair)) SetBankerButtons(true, false);
    UpdateChipButtons();
    UpdateBankerList();
    return true;
}

bool BRNNGameViewLayer::OnSubUserGrabBanker(const void* pData, WORD wDataSize) {
    // The content of the message is not used: a grab empties the whole queue.
    if (wDataSize != sizeof(WORD)) return false;
    m_vecBankerQueue.clear();
    return true;
}

bool BRNNGameViewLayer::OnSubUserCompeteBanker(const void* pData, WORD wDataSize) {
    const auto Compete = ReadGameRecord<BRNN_CMD_S_ApplyBanker>(pData, wDataSize);
    if (!Compete) return false;
    const WORD wChair = Compete->wApplyUser;
    if (tagRoomUserData* pUser = GetTableUserData(wChair)) {
        tagBankerQueueEntry entry;
        std::snprintf(entry.szName, sizeof(entry.szName), "%s", RoomUserNickName(pUser).c_str());
        entry.lScore = pUser->lScore;
        entry.bPriority = true;
        // An earlier entry of the same player goes first, so moving up does not leave the player
        // in the queue twice.
        RemoveBankerQueueEntry(entry.szName);
        if (wChair != m_wBankerChair) {
            size_t nAt = m_vecBankerQueue.size();
            // The search starts at 1, so the head of the queue keeps its place even without
            // priority. From A, B with priority and C, a competing D lands before C: A, B, D, C.
            // Without an ordinary entry after the head, the new one goes to the end.
            for (size_t i = 1; i < m_vecBankerQueue.size(); ++i) {
                if (!m_vecBankerQueue[i].bPriority) {
                    nAt = i;
                    break;
                }
            }
            m_vecBankerQueue.insert(m_vecBankerQueue.begin() + static_cast<std::ptrdiff_t>(nAt), entry);
        }
    }
    if (IsSelfChair(wChair)) SetBankerButtons(false, true);
    UpdateChipButtons();
    return true;
}

bool BRNNGameViewLayer::OnSubChangeBanker(const void* pData, WORD wDataSize) {
    const auto Change = ReadGameRecord<BRNN_CMD_S_ChangeBanker>(pData, wDataSize);
    if (!Change) return false;
    const WORD wChair = Change->wBankerUser;
    // Reset before SetBankerInfo draws the labels, so the new banker does not inherit the old
    // figures.
    m_lBankerTotalScore = 0;
    m_nBankerRounds = 0;
    // The departing banker gets the call and grab buttons back first; if the same player stays in
    // the seat, the next block turns them off again.
    if (m_bSelfIsBanker) {
        SetBankerButtons(true, false);
        m_bSelfIsBanker = false;
    }
    if (IsSelfChair(wChair)) {
        SetBankerButtons(false, true);
        // Cancel is shown but locked; OnSubGameFree unlocks it for the banker between rounds.
        SetMenuState(ButtonByTag(BTN_CANCEL_BANKER), false);
        m_lBankerTotalScore = 0;
        m_nBankerRounds = 0;
        m_bSelfIsBanker = true;
    }
    SetBankerInfo(wChair, Change->lBankerScore);
    if (wChair != BRNN_NO_CHAIR) {
        // The new banker leaves the waiting queue; an unknown user or an empty seat leaves it as
        // it is.
        if (tagRoomUserData* pUser = GetTableUserData(wChair)) RemoveBankerQueueEntry(RoomUserNickName(pUser).c_str());
    }
    UpdateChipButtons();
    UpdateBankerList();
    return true;
}

// ---- round flow ---------------------------------------------------------------------------------------

void BRNNGameViewLayer::StartCountdown(int nSeconds, int nKind) {
    m_nCountdown = nSeconds;
    schedule(schedule_selector(BRNNGameViewLayer::OnCountdownTick), 1.0f);
    m_pTimeBack->setVisible(true);
    // Called by hand to show the starting value at once instead of a second later; the call also
    // counts down, so 15 shows 15 now and 14 at the first timer tick.
    OnCountdownTick(0);
    RemoveChildrenByTag(TAG_COUNTDOWN_TITLE);
    if (nKind < 0 || nKind > 2) return;
    CCSprite* pTitle = CCSprite::createWithSpriteFrameName(kCountdownTitles[nKind]);
    pTitle->setPosition(CCPoint(980, 627));
    addChild(pTitle, 0, TAG_COUNTDOWN_TITLE);
}

void BRNNGameViewLayer::OnCountdownTick(float dt) {
    // Zero is still drawn; the tick after it finds -1 and ends the timer, leaving 00 on display.
    if (m_nCountdown < 0) {
        unschedule(schedule_selector(BRNNGameViewLayer::OnCountdownTick));
        return;
    }
    m_pTimeBack->removeAllChildrenWithCleanup(true);
    const ccColor3B brown = {75, 44, 7};
    char szDigit[16];
    std::snprintf(szDigit, sizeof(szDigit), "%d", m_nCountdown / 10);
    if (CCLabelTTF* pTens = MakeGameLabel(szDigit, 28, brown, CCPoint(0.5f, 0.5f), CCPoint(29, 60)))
        m_pTimeBack->addChild(pTens);
    std::snprintf(szDigit, sizeof(szDigit), "%d", m_nCountdown % 10);
    if (CCLabelTTF* pOnes = MakeGameLabel(szDigit, 28, brown, CCPoint(0.5f, 0.5f), CCPoint(48, 60)))
        m_pTimeBack->addChild(pOnes);
    --m_nCountdown;
}

void BRNNGameViewLayer::ShowSettlement() {
    RemoveChildrenByTag(TAG_SETTLEMENT);
    CCSprite* pPanel = CCSprite::createWithSpriteFrameName("jiesuan.png");
    pPanel->setPosition(CCPoint(640, 384));
    addChild(pPanel, 0, TAG_SETTLEMENT);
    const ccColor3B green = {28, 129, 0};
    const ccColor3B red = {168, 0, 0};
    // m_lSettle runs down the columns: 0 upper left, 1 lower left, 2 upper right, 3 lower right.
    // The colour belongs to the row, not to the sign of the value.
    struct Cell {
        int64 lValue;
        float x, y;
        ccColor3B color;
    } cells[4] = {{m_lSettle[0], 228, 127, green},
                  {m_lSettle[2], 441, 127, green},
                  {m_lSettle[1], 228, 50, red},
                  {m_lSettle[3], 441, 50, red}};
    for (const Cell& cell : cells) {
        char szText[32];
        std::snprintf(szText, sizeof(szText), "%" PRId64, cell.lValue);
        if (CCLabelTTF* pLabel = MakeGameLabel(szText, 40, cell.color, CCPoint(0.5f, 0.5f), CCPoint(cell.x, cell.y)))
            pPanel->addChild(pLabel);
    }
}

bool BRNNGameViewLayer::OnSubGameFree(const void* pData, WORD wDataSize) {
    const auto Free = ReadGameRecord<BRNN_CMD_S_GameFree>(pData, wDataSize);
    if (!Free) return false;
    StartCountdown(Free->cbTimeLeft, 0);
    // Between rounds the banker may give up the seat, so cancel is unlocked.
    if (m_bSelfIsBanker) {
        CCMenu* pCancel = ButtonByTag(BTN_CANCEL_BANKER);
        if (pCancel != nullptr) pCancel->setVisible(true);
        SetMenuState(pCancel, true);
    }
    for (int a = 1; a <= BRNN_AREA_COUNT; ++a) {
        RemoveChildrenByTag(TAG_PILE + a - 1);
        RemoveChildrenByTag(TAG_AREA_TOTAL + a - 1);
        RemoveChildrenByTag(TAG_SELF_BET + a - 1);
    }
    // The sums go together with the digits removed above; the betting limits of the next round are
    // worked out from them.
    std::fill(m_lAreaTotal, m_lAreaTotal + BRNN_AREA_COUNT + 1, 0);
    std::fill(m_lSelfBet, m_lSelfBet + BRNN_AREA_COUNT + 1, 0);
    // The round goes on the road even when the deal was cut short (the window was in the
    // background); the settlement is that of a round this view has seen end, never zeros.
    if (m_bRoadEntryDue) EnterRoundOnRoad();
    // Stops a deal still under way before the hands are removed; a card in flight could otherwise
    // add a card to the cleared table.
    StopDealing();
    for (int h = 0; h < BRNN_TABLE_HANDS; ++h) RemoveChildrenByTag(TAG_HAND_CARDS + h);
    RemoveChildrenByTag(TAG_CARD_TYPE);
    m_nSelectedChip = 0;
    UpdateChipButtons();
    if (m_bSettlementDue) ShowSettlement();
    m_bSettlementDue = false;
    return true;
}

bool BRNNGameViewLayer::OnSubGameStart(const void* pData, WORD wDataSize) {
    const auto Start = ReadGameRecord<BRNN_CMD_S_GameStart>(pData, wDataSize);
    if (!Start) return false;
    // Set first, because SetBankerInfo and the calls below open the chips only in this state.
    SetGameStatus(GS_PLAYING);
    RemoveChildrenByTag(TAG_SETTLEMENT);
    SetBankerInfo(Start->wBankerUser, Start->lBankerScore);
    m_lSelfUsableScore = Start->lSelfUsableScore;
    StartCountdown(Start->cbTimeLeft, 1);
    if (m_bSelfIsBanker) {
        CCMenu* pCancel = ButtonByTag(BTN_CANCEL_BANKER);
        if (pCancel != nullptr) pCancel->setVisible(true);
        SetMenuState(pCancel, false);
    }
    // Repeated after the new usable score is stored; the update inside SetBankerInfo still worked
    // with the old one.
    UpdateChipButtons();
    PlayEffect(kSoundGameStart);
    return true;
}

bool BRNNGameViewLayer::OnSubGameEnd(const void* pData, WORD wDataSize) {
    const auto End = ReadGameRecord<BRNN_CMD_S_GameEnd>(pData, wDataSize);
    if (!End) return false;
    StartCountdown(End->cbTimeLeft, 2);
    // Begins the animated deal, which reads m_cbTableCards card by card as the flights land.
    SetTableCards(&End->cbTableCards[0][0], false);
    SetGameStatus(GS_PLAYING_2);
    // Stored only; the banker labels show these figures at the next SetBankerInfo.
    m_lBankerTotalScore = End->lBankerTotalScore;
    m_nBankerRounds = End->nBankerRounds;
    m_lSettle[0] = End->lSelfScore;
    m_lSettle[1] = End->lSettleLowerLeft;
    m_lSettle[2] = End->lSettleUpperRight;
    m_lSettle[3] = End->lSettleLowerRight;
    // The round's results wait behind these flags: the panel appears in the free phase, and the
    // road entry is made when the last card lands or, if the deal is cut short, in the free phase.
    m_bSettlementDue = true;
    m_bRoadEntryDue = true;
    UpdateChipButtons();
    return true;
}

// ---- cards and dealing --------------------------------------------------------------------------------

std::string BRNNGameViewLayer::CardSpriteName(BYTE cbCard) {
    if (cbCard == BRNN_SMALL_JOKER) return "xiaowang.png";
    if (cbCard == BRNN_BIG_JOKER) return "dawang.png";
    const std::string strFace = CardFaceFrameName(cbCard);
    // A byte that names no face shows the card's back rather than a missing frame.
    return strFace.empty() ? "Ox2backCard.png" : strFace;
}

std::string BRNNGameViewLayer::CardTypeImage(BYTE cbType) {
    // Types 3 to 11 become n1 to n9 and all from 12 up share the picture for 10: a bomb is 17 - 2
    // = 15, cut to 10. Type 0 is shown like no bull.
    const int n = cbType == BRNN_VALUE_NONE ? 0 : std::min(10, std::max(0, cbType - 2));
    if (n == 0) return "wuniu.png";
    if (n == 10) return "nn.png";
    char szName[16];
    std::snprintf(szName, sizeof(szName), "n%d.png", n);
    return szName;
}

void BRNNGameViewLayer::AddHandCard(int nHand, int nIndex, BYTE cbCard, float fOffset) {
    const CCPoint& p = m_ptPoints[8 + nHand];
    CCSprite* pCard = CCSprite::createWithSpriteFrameName(CardSpriteName(cbCard).c_str());
    // Anchored at the lower left corner, so m_ptPoints and the 30 spacing give left edges and not
    // centres.
    pCard->setAnchorPoint(CCPoint(0, 0));
    pCard->setScale(CARD_SCALE);
    pCard->setPosition(CCPoint(p.x + CARD_SPACING * nIndex + fOffset, p.y));
    addChild(pCard, 0, TAG_HAND_CARDS + nHand);
}

void BRNNGameViewLayer::SetTableCards(const BYTE* pCards, bool bImmediately) {
    // A null pointer only forgets the stored cards; sprites on the table stay.
    if (pCards == nullptr) {
        std::memset(m_cbTableCards, 0, sizeof(m_cbTableCards));
        return;
    }
    std::memcpy(m_cbTableCards, pCards, sizeof(m_cbTableCards));
    if (bImmediately)
        ShowAllCards();
    else
        StartDealing();
}

void BRNNGameViewLayer::ShowAllCards() {
    // Ends a running deal first, so that no landing card adds to the full hands. The cards appear
    // in the order received, without the type picture or the rearranged layout.
    StopDealing();
    for (int h = 0; h < BRNN_TABLE_HANDS; ++h) {
        RemoveChildrenByTag(TAG_HAND_CARDS + h);
        for (int k = 0; k < BRNN_CARDS_PER_HAND; ++k) AddHandCard(h, k, m_cbTableCards[h][k], 0);
    }
}

void BRNNGameViewLayer::StopDealing() {
    unschedule(schedule_selector(BRNNGameViewLayer::OnDealTimer));
    // A card taken off the view no longer runs its landing callback, which breaks the chain of
    // flights.
    RemoveChildrenByTag(TAG_FLYING_CARD);
    m_bDealReady = true;
}

void BRNNGameViewLayer::StartDealing() {
    StopDealing();
    for (int h = 0; h < BRNN_TABLE_HANDS; ++h) RemoveChildrenByTag(TAG_HAND_CARDS + h);
    RemoveChildrenByTag(TAG_CARD_TYPE);
    m_nDealIndex = 0;
    m_bDealReady = true;
    // The first card leaves after one full interval, as the timer does not fire at once.
    schedule(schedule_selector(BRNNGameViewLayer::OnDealTimer), DEAL_INTERVAL);
}

CCSprite* BRNNGameViewLayer::LaunchFlyingCard(int nHand) {
    const CCPoint& p = m_ptPoints[8 + nHand];
    CCSprite* pCard = CCSprite::createWithSpriteFrameName("backCard.png");
    pCard->setAnchorPoint(CCPoint(0, 0));
    pCard->setScale(CARD_SCALE);
    pCard->setPosition(DEAL_ORIGIN);
    addChild(pCard, 0, TAG_FLYING_CARD);
    // The hand number travels in the pointer argument as an integer and is cast back in
    // OnDealCardArrived; nothing is pointed to.
    pCard->runAction(CCSequence::create(
        CCMoveTo::create(DEAL_FLIGHT, CCPoint(p.x + CARD_SPACING * m_nDealIndex, p.y)),
        CCCallFuncND::create(this, callfuncND_selector(BRNNGameViewLayer::OnDealCardArrived),
                             reinterpret_cast<void*>(static_cast<intptr_t>(nHand))),
        nullptr));
    return pCard;
}

void BRNNGameViewLayer::OnDealTimer(float dt) {
    if (m_nDealIndex >= BRNN_CARDS_PER_HAND) {
        unschedule(schedule_selector(BRNNGameViewLayer::OnDealTimer));
        return;
    }
    // Each tick launches just the card for hand 0; the landings launch the rest. The flag holds a
    // tick back while the previous row is still in flight.
    if (m_bDealReady) {
        PlayEffect(kSoundDispatch);
        m_bDealReady = false;
        LaunchFlyingCard(0);
    }
}

void BRNNGameViewLayer::OnDealCardArrived(CCNode* pSender, void* pData) {
    const int nHand = static_cast<int>(reinterpret_cast<intptr_t>(pData));
    if (pSender != nullptr) pSender->removeFromParentAndCleanup(true);
    if (nHand < 0 || nHand >= BRNN_TABLE_HANDS || m_nDealIndex < 0 || m_nDealIndex >= BRNN_CARDS_PER_HAND) return;

    const int nIndex = m_nDealIndex;
    AddHandCard(nHand, nIndex, m_cbTableCards[nHand][nIndex], 0);
    if (nIndex == BRNN_CARDS_PER_HAND - 1) {
        BYTE cbArranged[BRNN_CARDS_PER_HAND];
        // Starts as the dealt order, so the buffer is filled even if GetCardType writes nothing.
        std::memcpy(cbArranged, m_cbTableCards[nHand], sizeof(cbArranged));
        const BYTE cbType = m_GameLogic.GetCardType(m_cbTableCards[nHand], BRNN_CARDS_PER_HAND, cbArranged);
        // No bull and bomb keep the order in which they were dealt; hands of the other types are
        // taken off and laid out again in the returned arrangement.
        if (cbType != BRNN_VALUE_NONE && cbType != BRNN_BOMB) {
            RemoveChildrenByTag(TAG_HAND_CARDS + nHand);
            for (int k = 0; k < BRNN_CARDS_PER_HAND; ++k) {
                float fOffset;
                // Both variants open a gap of 20 extra before the fourth card: hand 0 has its
                // cards at 0, 30, 60, 110 and 140, the others at -10, 20, 50, 100 and 130.
                if (nHand == 0)
                    fOffset = k >= 3 ? 20.0f : 0.0f;
                else
                    fOffset = k < 3 ? -10.0f : 10.0f;
                AddHandCard(nHand, k, cbArranged[k], fOffset);
            }
        }
        CCSprite* pType = CCSprite::createWithSpriteFrameName(CardTypeImage(cbType).c_str());
        pType->setPosition(m_ptPoints[17 + nHand]);
        addChild(pType, 0, TAG_CARD_TYPE);
    }

    // The same card number goes to the next hand; m_nDealIndex moves on only after the last hand,
    // so LaunchFlyingCard and this method agree on it.
    if (nHand < BRNN_TABLE_HANDS - 1) {
        LaunchFlyingCard(nHand + 1);
        return;
    }
    m_bDealReady = true;
    ++m_nDealIndex;
    if (m_nDealIndex < BRNN_CARDS_PER_HAND) return;

    unschedule(schedule_selector(BRNNGameViewLayer::OnDealTimer));
    // Entered only now, so the road does not give the result away before the last card is open.
    if (m_bRoadEntryDue) EnterRoundOnRoad();
    if (m_lSettle[0] > 0)
        PlayEffect(kSoundEndWin);
    else if (m_lSettle[0] < 0)
        PlayEffect(kSoundEndLost);
    else
        PlayEffect(kSoundEndDraw);
}

void BRNNGameViewLayer::EnterRoundOnRoad() {
    m_bRoadEntryDue = false;
    bool bWin[BRNN_AREA_COUNT];
    CompareAreas(bWin);
    AddGameRecord(bWin);
    // Opens the last page: 40 records give 40 / 16 * 16 = 32, so the road starts at record 32.
    m_nRoadPosition = static_cast<int>(m_vecGameRecords.size() / 16 * 16);
    ShowGameRecords();
}

void BRNNGameViewLayer::CompareAreas(bool bWin[BRNN_AREA_COUNT]) {
    for (int a = 1; a <= BRNN_AREA_COUNT; ++a) {
        BYTE cbMultiple = 0;
        // Hand 0 is passed first, so 1 means that the area's hand beat it and a full tie counts
        // against the area. The multiple is not used here.
        bWin[a - 1] = m_GameLogic.CompareCard(m_cbTableCards[0], BRNN_CARDS_PER_HAND, m_cbTableCards[a],
                                              BRNN_CARDS_PER_HAND, &cbMultiple) == 1;
    }
}

void BRNNGameViewLayer::AddGameRecord(const bool bWin[BRNN_AREA_COUNT]) {
    tagServerGameRecord record;
    for (int a = 0; a < BRNN_AREA_COUNT; ++a) record.cbAreaWin[a] = bWin[a] ? 1 : 0;
    m_vecGameRecords.push_back(record);
    TrimGameRecords();
}

// The road keeps the newest records only, dropping whole pages of 16 from the front, so a
// server that keeps sending records cannot grow the list without bound.
void BRNNGameViewLayer::TrimGameRecords() {
    if (m_vecGameRecords.size() <= kMaxGameRecords) return;
    size_t nDrop = m_vecGameRecords.size() - kMaxGameRecords;
    // Rounds the excess up to whole pages: 1 record too many drops 16, and 17 too many drop 32.
    // The result stays within the list as long as kMaxGameRecords is at least 15.
    nDrop = (nDrop + 15) / 16 * 16;
    m_vecGameRecords.erase(m_vecGameRecords.begin(), m_vecGameRecords.begin() + static_cast<long>(nDrop));
}

bool BRNNGameViewLayer::OnSubGameRecord(const void* pData, WORD wDataSize) {
    if (!BRNNReadGameRecords(pData, wDataSize, m_vecGameRecords)) return false;
    TrimGameRecords();
    // The road jumps to its last page, since the old position may no longer fit the list.
    m_nRoadPosition = static_cast<int>(m_vecGameRecords.size() / 16 * 16);
    ShowGameRecords();
    return true;
}

void BRNNGameViewLayer::ShowGameRecords() {
    // All columns are cleared first, because the drawing loop stops at the end of the records and
    // would leave old marks in the columns after it.
    for (int c = 0; c < ROAD_COLUMNS; ++c)
        for (int r = 0; r < BRNN_AREA_COUNT; ++r) RemoveNodeChildrenByTag(m_pRoadBack, TAG_ROAD_MARK + 4 * c + r, false);
    for (int c = 0; c < ROAD_COLUMNS; ++c) {
        const size_t nRecord = static_cast<size_t>(m_nRoadPosition) + c;
        if (m_nRoadPosition < 0 || nRecord >= m_vecGameRecords.size()) break;
        const tagServerGameRecord& record = m_vecGameRecords[nRecord];
        for (int r = 0; r < BRNN_AREA_COUNT; ++r) {
            CCSprite* pMark = CCSprite::createWithSpriteFrameName(record.cbAreaWin[r] != 0 ? "gou.png" : "cha.png");
            // Columns run right and rows run down: column 2, row 3 stands at x 332, y 40, and its
            // tag offset of 4 * 2 + 3 = 11 is shared with no other mark.
            pMark->setPosition(CCPoint(184.0f + 74.0f * c, 235.0f - 65.0f * r));
            m_pRoadBack->addChild(pMark, 0, TAG_ROAD_MARK + 4 * c + r);
        }
    }
}
