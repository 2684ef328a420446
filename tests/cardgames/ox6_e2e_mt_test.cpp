// The six-player compare-all bull-bull game end to end: the application against our servers on
// 127.0.0.1, driven by taps where the buttons are drawn and by the room's game clock. The player
// sits at a kind-166 table with the dealer's bots; the view answers the start with the hand's
// stake, a hand is opened by hand, every seated player's hand and result show, and the gold is
// the ledger's; a second hand in auto mode; then the player leaves.
#include <gtest/gtest.h>

#include "Ox6GameViewLayer.h"
#include "Ox6TableGame.h"
#include "table_road_support.h"

using namespace cocos2d;
using hallserver::Ox6TableGame;

namespace {

typedef Ox6GameViewLayer V;
const int64 kStartScore = 30000;

class Ox6EndToEndTest : public tableroad::TableRoadTest<V, Ox6TableGame> {
protected:
    void SetUp() override {
        TableRoadTest::SetUp();
        StartRoom(166, 6, kStartScore, 166);
    }
    // Every other player's hand face up with its type, and a result plate on every seat taken.
    void ExpectEveryHandAndResultShown(V* pView) {
        int nOthers = 0;
        for (WORD c = 0; c < 6; ++c) {
            if (pView->UserAt(c) == nullptr) continue;
            const WORD s = pView->SeatOf(c);
            EXPECT_NE(nullptr, pView->getChildByTag(pView->TagPlate(s))) << "chair " << c;
            if (s == 3) continue;
            ++nOthers;
            EXPECT_EQ(5, pView->getChildren() == nullptr ? 0 : [&] {
                int n = 0;
                for (CCNode* p : testsupport::ChildrenOf<CCNode>(pView))
                    if (p->getTag() == pView->TagShown(s)) ++n;
                return n;
            }()) << "chair " << c;
            EXPECT_NE(nullptr, pView->getChildByTag(pView->TagType(s))) << "chair " << c;
        }
        EXPECT_EQ(4, nOthers);
    }
};

TEST_F(Ox6EndToEndTest, LogInSitPlayAHandByHandAnotherInAutoModeAndLeave) {
    SitDown(1, 2);
    V* pView = TheView();
    EXPECT_EQ(4u, WithGame([](Ox6TableGame& g) { return g.GetTableBots(1).size(); }));

    // ---- by hand: the stake goes by itself, the cards come, the player opens ----
    Ready();
    ASSERT_TRUE(Settle([&] { return ServerPhase() == Ox6TableGame::PHASE_OPEN; }));
    EXPECT_EQ(100, pView->m_lStakeScore);
    OpenAndFinishHand();
    ExpectEveryHandAndResultShown(pView);
    ExpectSettled(kStartScore);
    const int64 lAfterFirst = Ledger();

    // ---- auto mode ----
    TapButton(V::BTN_AUTO_ON);
    ASSERT_TRUE(pView->m_bAutoMode);
    Ready();
    ASSERT_TRUE(Settle([&] { return ServerPhase() == Ox6TableGame::PHASE_OPEN && OwnActed(); }));
    EXPECT_FALSE(pView->IsButtonShown(V::BTN_OPEN));
    BotsFinishHand();
    ASSERT_TRUE(Settle([&] { return pView->m_nGamePhase == V::PHASE_END; }));
    ExpectEveryHandAndResultShown(pView);
    ExpectSettled(lAfterFirst);
    ASSERT_TRUE(Settle([&] { return OwnStatus(tableroad::kReady); }));

    Leave();
}

}  // namespace
