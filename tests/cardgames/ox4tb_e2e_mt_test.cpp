// The four-player compare-all bull-bull game end to end: the application against our servers on
// 127.0.0.1, driven by taps where the buttons are drawn and by the room's game clock. The player
// sits at a kind-163 table with the dealer's bots; the view answers the start with the table's
// stake, a hand is opened by hand and settled as the ledger says, a second one in auto mode;
// then the player leaves.
#include <gtest/gtest.h>

#include "Ox4TbGameViewLayer.h"
#include "table_road_support.h"

using namespace cocos2d;
using hallserver::Ox4TbTableGame;

namespace {

typedef Ox4TbGameViewLayer V;
const int64 kStartScore = 30000;

class Ox4TbEndToEndTest : public tableroad::TableRoadTest<V, Ox4TbTableGame> {
protected:
    void SetUp() override {
        TableRoadTest::SetUp();
        StartRoom(163, 4, kStartScore, 163);
    }
};

TEST_F(Ox4TbEndToEndTest, LogInSitPlayAHandByHandAnotherInAutoModeAndLeave) {
    SitDown(1, 2);
    V* pView = TheView();
    EXPECT_EQ(2u, WithGame([](Ox4TbTableGame& g) { return g.GetTableBots(1).size(); }));

    // ---- by hand: the stake goes by itself, the cards come, the player opens ----
    Ready();
    ASSERT_TRUE(Settle([&] { return ServerPhase() == Ox4TbTableGame::PHASE_OPEN; }));
    EXPECT_EQ(100, pView->m_lBaseScore);
    OpenAndFinishHand();
    ExpectSettled(kStartScore);
    const int64 lAfterFirst = Ledger();

    // ---- auto mode ----
    TapButton(V::BTN_AUTO_ON);
    ASSERT_TRUE(pView->m_bAutoMode);
    Ready();
    ASSERT_TRUE(Settle([&] { return ServerPhase() == Ox4TbTableGame::PHASE_OPEN && OwnActed(); }));
    EXPECT_FALSE(pView->IsButtonShown(V::BTN_OPEN));
    BotsFinishHand();
    ASSERT_TRUE(Settle([&] { return pView->m_nGamePhase == V::PHASE_END; }));
    ExpectSettled(lAfterFirst);
    ASSERT_TRUE(Settle([&] { return OwnStatus(tableroad::kReady); }));

    Leave();
}

}  // namespace
