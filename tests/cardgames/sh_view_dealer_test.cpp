// The Show Hand view against our room server's dealer: a hand is played at the dealer on a fake
// room (no sockets) and every record the dealer sends the own player is fed to the view. Where
// the own player is to act, the stakes the view's enabled buttons send are exactly the stakes the
// dealer takes: each enabled button's stake is taken, and each stake the dealer takes is offered
// by an enabled button. Each button and each stake is tried on a hand replayed from the start.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "ShTableGame.h"
#include "sh_view_support.h"
#include "../tools/servers/fake_room_support.h"

using namespace shtest;
using namespace cocos2d;

namespace {

typedef ShGameViewLayer V;

const DWORD kOwn = 1001;    // chair 0, the view's player
const DWORD kOther = 2002;  // chair 1
const WORD kOwnChair = 0;

typedef std::vector<BYTE> Cards5;
// The own player's face-up cards rank higher every round (a king, then a pair of kings): he opens
// each round. Swapped, the other player opens.
const Cards5 kHigh = {0x01, 0x1D, 0x2D, 0x05, 0x16};
const Cards5 kLow = {0x3C, 0x0C, 0x2C, 0x09, 0x1A};

struct Case {
    const char* what;
    int64 lBase, lOwnScore, lOtherScore;
    bool bOwnOpens;
    std::vector<int64> stakes;  // by whoever is to act, in turn, before the own player's turn
};

// A hand dealt at a dealer on a fake room, with the view of chair 0 (made on the scene, when one
// is given) fed every game record sent to its player.
class DealtHand {
public:
    DealtHand(const Case& c, CCNode* pScene) {
        hallserver::RoomGameOptions options;
        options.nSeed = 7;
        options.bManualClock = true;
        options.lTableStake = c.lBase;
        m_pGame.reset(new hallserver::ShTableGame(1, options, m_Room));
        m_Room.game = m_pGame.get();
        m_Room.AddPlayer(kOwn, 0, c.lOwnScore);
        m_Room.AddPlayer(kOther, 1, c.lOtherScore);

        ClearRoom();
        g_GlobalUnits.m_UserData.dwUserID = kOwn;
        ClientSocketSink::GetInstance()->m_pSelfUserItem = AddRoomUser(kOwn, "own", 0, c.lOwnScore);
        AddRoomUser(kOther, "other", 1, c.lOtherScore);
        if (pScene != nullptr) {
            m_pView = RecordingShView::create(pScene);
            m_pView->retain();
            ClientSocketSink::GetInstance()->SetFrameGameView(m_pView);
        }

        for (DWORD dwUserID : {kOwn, kOther}) m_pGame->SendScene(dwUserID);
        EXPECT_TRUE(m_pGame->GetTableBots(0).empty());
        std::vector<BYTE> deck(c.bOwnOpens ? kHigh : kLow);
        const Cards5& other = c.bOwnOpens ? kLow : kHigh;
        deck.insert(deck.end(), other.begin(), other.end());
        m_pGame->SetNextCards(0, deck);
        for (DWORD dwUserID : {kOwn, kOther}) {
            m_Room.users[dwUserID].cbUserStatus = US_READY;
            m_pGame->OnUserReady(dwUserID);
        }
        FeedView();
        for (int64 lStake : c.stakes) {
            const WORD wActing = m_pGame->GetActingChair(0);
            EXPECT_TRUE(Stake(wActing, lStake)) << c.what << ": the script's stake " << lStake << " is refused";
        }
        EXPECT_EQ(kOwnChair, m_pGame->GetActingChair(0)) << c.what;
    }
    ~DealtHand() {
        if (m_pView != nullptr) {
            m_pView->removeFromParentAndCleanup(true);
            m_pView->release();
        }
        ClearRoom();
    }

    // The stake of the chair to act given to the dealer, the records it sends fed to the view;
    // true when the dealer takes it (a refused stake is answered with the same chair to act).
    bool Stake(WORD wChair, int64 lStake) {
        std::vector<BYTE> data(8);
        std::memcpy(data.data(), &lStake, 8);
        const size_t nBefore = m_Room.To(kOwn, SH_SUB_S_ADD_SCORE).size();
        EXPECT_TRUE(m_pGame->OnGameMessage(wChair == kOwnChair ? kOwn : kOther, SH_SUB_C_ADD_SCORE, data.data(), 8));
        FeedView();
        const std::vector<fakeroom::Bytes> actions = m_Room.To(kOwn, SH_SUB_S_ADD_SCORE);
        EXPECT_EQ(nBefore + 1, actions.size()) << "every stake of the chair to act is answered";
        return actions.size() > nBefore && fakeroom::Read<WORD>(actions.back(), 2) != wChair;
    }
    // The own stakes the dealer could take now: the follow amount and the three raises over it,
    // and everything up to the own limit.
    std::set<int64> Candidates(int64 lBase, int64 lOwnScore) const {
        int64 lFollow = 0, lOwnRound = 0;
        for (const fakeroom::Sent& s : m_Room.sent) {
            if (s.dwUserID != kOwn || s.wMain != MAINID_GF_GAME) continue;
            if (s.wSub == SH_SUB_S_GAME_START || s.wSub == SH_SUB_S_SEND_CARD) lFollow = lOwnRound = 0;
            if (s.wSub != SH_SUB_S_ADD_SCORE) continue;
            lFollow = fakeroom::Read<int64>(s.data, 12);
            if (fakeroom::Read<WORD>(s.data, 0) == kOwnChair) lOwnRound = fakeroom::Read<int64>(s.data, 4);
        }
        const int64 lClosed = m_pGame->GetStake(0, kOwnChair) - lOwnRound;
        const int64 lLimit = std::min(lOwnScore, lBase * hallserver::ShTableGame::kStakeLimitBases);
        std::set<int64> out = {lLimit - lClosed};
        for (int k = 0; k <= 3; ++k) out.insert(lFollow + k * lBase);
        return out;
    }
    RecordingShView* View() { return m_pView; }

private:
    void FeedView() {
        if (m_pView == nullptr) return;
        for (; m_nFed < m_Room.sent.size(); ++m_nFed) {
            const fakeroom::Sent& s = m_Room.sent[m_nFed];
            if (s.dwUserID == kOwn && s.wMain == MAINID_GF_GAME) {
                EXPECT_TRUE(m_pView->Feed(s.wSub, s.data)) << s.wSub;
            }
        }
        testsupport::advance(0.5f);  // the cards and chips land
    }

    fakeroom::FakeRoom m_Room;
    std::unique_ptr<hallserver::ShTableGame> m_pGame;
    RecordingShView* m_pView = nullptr;
    size_t m_nFed = 0;
};

class ShViewDealerTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        m_pScene = runScene();
    }
    void TearDown() override {
        ClearRoom();
        EngineTest::TearDown();
    }
    CCScene* m_pScene = nullptr;
};

// The action panel's buttons that send a stake.
const struct {
    const char* name;
    int nTag;
} kStakeButtons[] = {{"pass", V::BTN_PASS},   {"follow", V::BTN_FOLLOW}, {"show hand", V::BTN_SHOW_HAND},
                     {"raise 1", V::BTN_ADD_1}, {"raise 2", V::BTN_ADD_2}, {"raise 3", V::BTN_ADD_3}};

TEST_F(ShViewDealerTest, TheEnabledButtonsOfferExactlyTheStakesTheDealerTakes) {
    // Base 100 unless said: round limits 1000, 2000, 5000 and 10000, the stake limit 10000; the
    // base is on the table from the start.
    const Case cases[] = {
        {"opening the first round", 100, 100000, 100000, true, {}},
        {"a raise to answer with two cards", 100, 100000, 100000, false, {300}},
        {"the other passed: a check", 100, 100000, 100000, false, {0}},
        {"the round limit leaves only the follow", 100, 100000, 100000, true, {300, 600, 800, 900}},
        {"too poor to raise when opening", 100, 150, 100000, true, {}},
        {"raises within the own score", 100, 650, 100000, false, {300}},
        {"a raise to exactly all he has", 100, 600, 100000, false, {300}},
        {"cannot follow: all he has with two cards", 100, 350, 100000, false, {300}},
        {"the follow takes exactly all he has with two cards", 100, 400, 100000, false, {300}},
        {"a re-raise past what he has left", 100, 550, 100000, true, {300, 600}},
        {"the third card: show hand opens", 100, 100000, 100000, true, {0, 0}},
        {"a later round within the own score", 100, 650, 100000, true, {300, 300, 0, 0}},
        {"the last round at the stake limit", 100, 100000, 100000, true, {0, 0, 0, 0, 0, 0}},
        {"after the other's show hand", 100, 100000, 100000, true, {0, 0, 0, 9900}},
        {"after the other's show hand, with less", 100, 5000, 100000, true, {0, 0, 0, 9900}},
        {"after a poorer player's show hand", 100, 100000, 3000, true, {0, 0, 0, 2900}},
        {"after the other's raise to all he has, with two cards", 100, 100000, 400, false, {300}},
        {"base 30 and a score of no whole bases", 30, 170, 100000, false, {60}},
        {"base 30, a later round", 30, 100000, 100000, false, {90, 90, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The stake each button sends, and whether it is enabled: each on a hand of its own.
        std::set<int64> offered, candidates;
        for (const auto& b : kStakeButtons) {
            DealtHand hand(c, m_pScene);
            if (candidates.empty()) candidates = hand.Candidates(c.lBase, c.lOwnScore);
            RecordingShView* v = hand.View();
            ASSERT_TRUE(v->getChildByTag(V::TAG_ACTION_PANEL)->isVisible()) << b.name;
            CCMenu* pMenu = static_cast<CCMenu*>(v->getChildByTag(V::TAG_ACTION_PANEL)->getChildByTag(b.nTag));
            const bool bEnabled = pMenu->isEnabled();
            v->sent.clear();
            v->Press(pMenu);
            ASSERT_EQ(1u, v->sent.size()) << b.name;
            ASSERT_EQ(SH_SUB_C_ADD_SCORE, v->sent[0].wSubCmdID) << b.name;
            int64 lStake = 0;
            std::memcpy(&lStake, v->sent[0].data.data(), 8);
            if (!bEnabled) continue;
            offered.insert(lStake);
            EXPECT_TRUE(hand.Stake(kOwnChair, lStake)) << b.name << " is enabled, but the dealer refuses " << lStake;
        }
        // Every stake the dealer takes is on an enabled button.
        for (int64 lStake : candidates) {
            DealtHand hand(c, nullptr);
            if (hand.Stake(kOwnChair, lStake)) {
                EXPECT_EQ(1u, offered.count(lStake)) << "the dealer takes " << lStake << ", but no button offers it";
            }
        }
    }
}

}  // namespace
