// The four bull-bull table views behind one face for the tests that hold for all of them: each
// kind's records for the start of a hand, the deal, the end and the scene of a running hand, a
// room with the own user and others around the table, and a view made in it.
#pragma once

#include <vector>

#include "Ox2GameViewLayer.h"
#include "Ox4GameViewLayer.h"
#include "Ox4TbGameViewLayer.h"
#include "Ox6GameViewLayer.h"
#include "card_view_support.h"

namespace cardviewtest {

// Where a kind's records put what the shared steps write: each record's sub id and size, the
// chair and the stake of an added stake (size 0: the kind has none), the results of the end.
struct KindRecords {
    WORD wSubCards, wSubOpen, wSubEnd, wSubStake;
    WORD wCardsSize, wOpenSize, wEndSize, wStakeSize;
    size_t nResultsAt, nStakeAt;
};

// The steps of a hand as each kind's records carry them, for a view V of nChairs chairs.
template <class V, int nChairs, const KindRecords& R>
struct KindSteps {
    typedef V View;
    static const int kChairs = nChairs;
    static bool Deal(RecordingView<View>* v, const BYTE (*hands)[5]) {
        return v->Feed(R.wSubCards, Rec(R.wCardsSize).Raw(0, &hands[0][0], 5 * nChairs));
    }
    // A chair put its stake (the compare-all games have their stakes out from the start).
    static bool Stake(RecordingView<View>* v, WORD wChair, int64 lStake) {
        return R.wStakeSize == 0 || v->Feed(R.wSubStake, Rec(R.wStakeSize).U16(0, wChair).I64(R.nStakeAt, lStake));
    }
    static bool Open(RecordingView<View>* v, WORD wChair) { return v->Feed(R.wSubOpen, Rec(R.wOpenSize).U16(0, wChair)); }
    static bool End(RecordingView<View>* v, const int64* results) {
        Rec rec(R.wEndSize);
        for (int c = 0; c < nChairs; ++c) rec.I64(R.nResultsAt + 8 * c, results[c]);
        return v->Feed(R.wSubEnd, rec);
    }
};

inline constexpr KindRecords kOx4Records = {OX4_SUB_S_SEND_CARD, OX4_SUB_S_OPEN_CARD, OX4_SUB_S_GAME_END,
                                            OX4_SUB_S_ADD_SCORE, 20, 4, 72, 16, 32, 8};
inline constexpr KindRecords kOx2Records = {OX2_SUB_S_SEND_CARD, OX2_SUB_S_OPEN_CARD, OX2_SUB_S_GAME_END,
                                            OX2_SUB_S_ADD_SCORE, 10, 3, 67, 10, 16, 2};
inline constexpr KindRecords kOx4TbRecords = {OX4TB_SUB_S_SEND_CARD, OX4TB_SUB_S_OPEN_CARD, OX4TB_SUB_S_GAME_END, 0,
                                              24, 3, 134, 0, 32, 0};
inline constexpr KindRecords kOx6Records = {OX6_SUB_S_SEND_CARD, OX6_SUB_S_OPEN_CARD, OX6_SUB_S_GAME_END, 0,
                                            36, 3, 200, 0, 48, 0};

// Four-player banker game (kind 0).
struct Ox4Kind : KindSteps<Ox4GameViewLayer, 4, kOx4Records> {
    static constexpr const char* kName = "ox4";
    static const WORD kKind = 0;
    // Seconds from the send-card message until the open button would show, and the clock then.
    static constexpr float kDealSeconds = 0.6f;
    static const int kOpenClock = 10;
    // A hand starts: the calling, then chair wBanker banks with the largest stake 10.
    static bool Start(RecordingView<View>* v, WORD wBanker) {
        return v->Feed(OX4_SUB_S_CALL_BANKER, Rec(2).U16(0, OX4_CALL_START)) &&
               v->Feed(OX4_SUB_S_GAME_START, Rec(16).I64(0, 10).U16(8, wBanker));
    }
    // What a player who sits down while the cards are out is told: the hand is being played.
    static bool JoinScene(RecordingView<View>* v) { return v->Scene(OX_STATUS_PLAY, Bytes(80, 0)); }
};

// Two-player banker game (kind 159); the banker is asked to call.
struct Ox2Kind : KindSteps<Ox2GameViewLayer, 2, kOx2Records> {
    static constexpr const char* kName = "ox2";
    static const WORD kKind = 159;
    static constexpr float kDealSeconds = 0.6f;
    static const int kOpenClock = 10;
    static bool Start(RecordingView<View>* v, WORD wBanker) {
        return v->Feed(OX2_SUB_S_CALL_BANKER, Rec(2).U16(0, wBanker)) &&
               v->Feed(OX2_SUB_S_GAME_START, Rec(10).I64(0, 10).U16(8, wBanker));
    }
    static bool JoinScene(RecordingView<View>* v) { return v->Scene(OX_STATUS_PLAY, Bytes(70, 0)); }
};

// The compare-all games start with the stake 10 and the chair dealt first.
template <class V, int nChairs, const KindRecords& R, WORD wSubStart, BYTE cbPlaying>
struct CompareAllSteps : KindSteps<V, nChairs, R> {
    typedef V View;
    static constexpr float kDealSeconds = 1.2f;
    static const int kOpenClock = 15;
    static bool Start(RecordingView<View>* v, WORD wFirst) { return v->Feed(wSubStart, Rec(10).I64(0, 10).U16(8, wFirst)); }
    static bool JoinScene(RecordingView<View>* v) { return v->Scene(cbPlaying, Bytes(8, 0)); }
};

// Four-player compare-all game (kind 163).
struct Ox4TbKind : CompareAllSteps<Ox4TbGameViewLayer, 4, kOx4TbRecords, OX4TB_SUB_S_GAME_START, OX_STATUS_CALL> {
    static constexpr const char* kName = "ox4tb";
    static const WORD kKind = 163;
};

// Six-player compare-all game (kind 166).
struct Ox6Kind : CompareAllSteps<Ox6GameViewLayer, 6, kOx6Records, OX6_SUB_S_GAME_START, OX6_STATUS_PLAYING> {
    static constexpr const char* kName = "ox6";
    static const WORD kKind = 166;
};

// Hands for up to six chairs: every one a bull, no two alike.
const BYTE kKindHands[6][5] = {
    {0x0A, 0x1B, 0x2C, 0x3D, 0x2A}, {0x03, 0x1B, 0x15, 0x0A, 0x2C}, {0x11, 0x12, 0x17, 0x18, 0x36},
    {0x07, 0x17, 0x26, 0x39, 0x08}, {0x3A, 0x3B, 0x3C, 0x21, 0x22}, {0x0D, 0x1D, 0x2D, 0x04, 0x35},
};

// A table of the kind in a room of its own: the own user at chair 1, the others at every chair
// but those in wEmpty; the view made after the users sat down.
template <class Kind>
class TableKindTest : public testsupport::EngineTest {
protected:
    typedef typename Kind::View View;
    static const DWORD kSelf = 1001;
    static const WORD kSelfChair = 1;

    void SetUp() override {
        EngineTest::SetUp();
        m_pScene = runScene();
        ClearRoom();
    }
    void TearDown() override {
        ClearRoom();
        EngineTest::TearDown();
    }
    void SeatUsers(std::vector<WORD> empty = {}) {
        g_GlobalUnits.m_UserData.dwUserID = kSelf;
        g_GlobalUnits.m_wChairCount = Kind::kChairs;
        g_GlobalUnits.m_wMeChairID = kSelfChair;
        // Names and scores as long as the room gives them.
        const char* const names[6] = {"牛魔王10", "演示玩家一", "招财猫12", "好手气13", "金元宝14", "满堂红15"};
        for (WORD c = 0; c < Kind::kChairs; ++c) {
            bool bEmpty = false;
            for (WORD e : empty) bEmpty = bEmpty || e == c;
            if (bEmpty) continue;
            const int64 lScore = c == kSelfChair ? 1234567 : 200000 + 3456 * c;
            tagRoomUserData* pUser = AddRoomUser(c == kSelfChair ? kSelf : 2000 + c, names[c], c, lScore);
            pUser->wFaceID = c;
            if (c == kSelfChair) ClientSocketSink::GetInstance()->m_pSelfUserItem = pUser;
        }
    }
    void MakeView() {
        m_pView = RecordingView<View>::create(m_pScene);
        ASSERT_NE(nullptr, m_pView);
        // (the pictures of the screenshot tests come from another backend, which records nothing)
        if (auto* pBackend = dynamic_cast<cocos2d::backend::NullBackend*>(cocos2d::backend::activeBackend()))
            pBackend->clearRecords();
    }
    void Press(int nTag) { m_pView->OnButton(m_pView->Button(nTag)->getChildByTag(nTag)); }
    size_t Count(int nTag) { return ChildrenWithTag(m_pView, nTag).size(); }
    // Cards of every chair; the own chair's are left out where bOwn is false.
    void Hands(BYTE (*hands)[5], bool bOwn) {
        for (int c = 0; c < Kind::kChairs; ++c)
            for (int i = 0; i < 5; ++i) hands[c][i] = c == kSelfChair && !bOwn ? 0 : kKindHands[c][i];
    }
    bool OpenSent() {
        for (const SentRequest& r : m_pView->sent)
            if (r.wSubCmdID == 3) return true;
        return false;
    }

    cocos2d::CCScene* m_pScene = nullptr;
    RecordingView<View>* m_pView = nullptr;
};

typedef ::testing::Types<Ox4Kind, Ox2Kind, Ox4TbKind, Ox6Kind> AllTableKinds;

}  // namespace cardviewtest
