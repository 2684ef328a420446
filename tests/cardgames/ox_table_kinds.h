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

// Four-player banker game (kind 0).
struct Ox4Kind {
    static constexpr const char* kName = "ox4";
    typedef Ox4GameViewLayer View;
    static const int kChairs = 4;
    static const WORD kKind = 0;
    // A hand starts: the calling, then chair wBanker banks with the largest stake 10.
    static bool Start(RecordingView<View>* v, WORD wBanker) {
        return v->Feed(OX4_SUB_S_CALL_BANKER, Rec(2).U16(0, OX4_CALL_START)) &&
               v->Feed(OX4_SUB_S_GAME_START, Rec(16).I64(0, 10).U16(8, wBanker));
    }
    static bool Deal(RecordingView<View>* v, const BYTE (*hands)[5]) {
        return v->Feed(OX4_SUB_S_SEND_CARD, Rec(20).Raw(0, &hands[0][0], 20));
    }
    // A chair put its stake (the compare-all games have their stakes out from the start).
    static bool Stake(RecordingView<View>* v, WORD wChair, int64 lStake) {
        return v->Feed(OX4_SUB_S_ADD_SCORE, Rec(16).U16(0, wChair).I64(8, lStake));
    }
    static bool Open(RecordingView<View>* v, WORD wChair) { return v->Feed(OX4_SUB_S_OPEN_CARD, Rec(4).U16(0, wChair)); }
    static bool End(RecordingView<View>* v, const int64* results) {
        Rec rec(72);
        for (int c = 0; c < kChairs; ++c) rec.I64(32 + 8 * c, results[c]);
        return v->Feed(OX4_SUB_S_GAME_END, rec);
    }
    // What a player who sits down while the cards are out is told: the hand is being played.
    static bool JoinScene(RecordingView<View>* v) { return v->Scene(OX_STATUS_PLAY, Bytes(80, 0)); }
    // Seconds from the send-card message until the open button would show.
    static constexpr float kDealSeconds = 0.6f;
    // The clock after the deal.
    static const int kOpenClock = 10;
};

// Two-player banker game (kind 159).
struct Ox2Kind {
    static constexpr const char* kName = "ox2";
    typedef Ox2GameViewLayer View;
    static const int kChairs = 2;
    static const WORD kKind = 159;
    static bool Start(RecordingView<View>* v, WORD wBanker) {
        return v->Feed(OX2_SUB_S_CALL_BANKER, Rec(2).U16(0, wBanker)) &&
               v->Feed(OX2_SUB_S_GAME_START, Rec(10).I64(0, 10).U16(8, wBanker));
    }
    static bool Deal(RecordingView<View>* v, const BYTE (*hands)[5]) {
        return v->Feed(OX2_SUB_S_SEND_CARD, Rec(10).Raw(0, &hands[0][0], 10));
    }
    static bool Stake(RecordingView<View>* v, WORD wChair, int64 lStake) {
        return v->Feed(OX2_SUB_S_ADD_SCORE, Rec(10).U16(0, wChair).I64(2, lStake));
    }
    static bool Open(RecordingView<View>* v, WORD wChair) { return v->Feed(OX2_SUB_S_OPEN_CARD, Rec(3).U16(0, wChair)); }
    static bool End(RecordingView<View>* v, const int64* results) {
        return v->Feed(OX2_SUB_S_GAME_END, Rec(67).I64(16, results[0]).I64(24, results[1]));
    }
    static bool JoinScene(RecordingView<View>* v) { return v->Scene(OX_STATUS_PLAY, Bytes(70, 0)); }
    static constexpr float kDealSeconds = 0.6f;
    static const int kOpenClock = 10;
};

// Four-player compare-all game (kind 163).
struct Ox4TbKind {
    static constexpr const char* kName = "ox4tb";
    typedef Ox4TbGameViewLayer View;
    static const int kChairs = 4;
    static const WORD kKind = 163;
    static bool Start(RecordingView<View>* v, WORD wFirst) {
        return v->Feed(OX4TB_SUB_S_GAME_START, Rec(10).I64(0, 10).U16(8, wFirst));
    }
    static bool Deal(RecordingView<View>* v, const BYTE (*hands)[5]) {
        return v->Feed(OX4TB_SUB_S_SEND_CARD, Rec(24).Raw(0, &hands[0][0], 20));
    }
    static bool Stake(RecordingView<View>*, WORD, int64) { return true; }
    static bool Open(RecordingView<View>* v, WORD wChair) { return v->Feed(OX4TB_SUB_S_OPEN_CARD, Rec(3).U16(0, wChair)); }
    static bool End(RecordingView<View>* v, const int64* results) {
        Rec rec(134);
        for (int c = 0; c < kChairs; ++c) rec.I64(32 + 8 * c, results[c]);
        return v->Feed(OX4TB_SUB_S_GAME_END, rec);
    }
    static bool JoinScene(RecordingView<View>* v) { return v->Scene(OX_STATUS_CALL, Bytes(8, 0)); }
    static constexpr float kDealSeconds = 1.2f;
    static const int kOpenClock = 15;
};

// Six-player compare-all game (kind 166).
struct Ox6Kind {
    static constexpr const char* kName = "ox6";
    typedef Ox6GameViewLayer View;
    static const int kChairs = 6;
    static const WORD kKind = 166;
    static bool Start(RecordingView<View>* v, WORD wFirst) {
        return v->Feed(OX6_SUB_S_GAME_START, Rec(10).I64(0, 10).U16(8, wFirst));
    }
    static bool Deal(RecordingView<View>* v, const BYTE (*hands)[5]) {
        return v->Feed(OX6_SUB_S_SEND_CARD, Rec(36).Raw(0, &hands[0][0], 30));
    }
    static bool Stake(RecordingView<View>*, WORD, int64) { return true; }
    static bool Open(RecordingView<View>* v, WORD wChair) { return v->Feed(OX6_SUB_S_OPEN_CARD, Rec(3).U16(0, wChair)); }
    static bool End(RecordingView<View>* v, const int64* results) {
        Rec rec(200);
        for (int c = 0; c < kChairs; ++c) rec.I64(48 + 8 * c, results[c]);
        return v->Feed(OX6_SUB_S_GAME_END, rec);
    }
    static bool JoinScene(RecordingView<View>* v) { return v->Scene(OX6_STATUS_PLAYING, Bytes(4, 0)); }
    static constexpr float kDealSeconds = 1.2f;
    static const int kOpenClock = 15;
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
