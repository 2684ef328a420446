// The two-player banker bull-bull game end to end: the application against our servers on
// 127.0.0.1, driven by taps where the buttons are drawn and by the room's game clock. The player
// sits at a kind-159 table, the dealer's bot takes the other chair; a hand is played by hand
// (call or pass when asked, stake, open) and settled as the ledger says, a second one in auto
// mode; then the player leaves.
#include <gtest/gtest.h>

#include "Ox2GameViewLayer.h"
#include "table_road_support.h"

using namespace cocos2d;
using hallserver::Ox2TableGame;

namespace {

typedef Ox2GameViewLayer V;
const int64 kStartScore = 20000;

class Ox2EndToEndTest : public tableroad::TableRoadTest<V, Ox2TableGame> {
protected:
    void SetUp() override {
        TableRoadTest::SetUp();
        StartRoom(159, 2, kStartScore, 159);
    }
    WORD Asked() { return WithGame([](Ox2TableGame& g) { return g.GetAskedChair(0); }); }
    WORD Banker() { return WithGame([](Ox2TableGame& g) { return g.GetBankerChair(0); }); }
};

TEST_F(Ox2EndToEndTest, LogInSitPlayAHandByHandAnotherInAutoModeAndLeave) {
    SitDown(0, 1);
    V* pView = TheView();
    EXPECT_EQ(1u, WithGame([](Ox2TableGame& g) { return g.GetTableBots(0).size(); }));

    // ---- by hand ----
    Ready();
    ASSERT_TRUE(Settle([&] { return pView->m_nGamePhase == V::PHASE_CALL; }));
    if (Asked() == 1) {
        ASSERT_TRUE(pView->IsButtonShown(V::BTN_CALL_OK));
        TapButton(V::BTN_CALL_CANCEL);  // the bot banks
    } else {
        EXPECT_FALSE(pView->IsButtonShown(V::BTN_CALL_OK));
        BotsAct();
    }
    ASSERT_TRUE(Settle([&] { return pView->m_nGamePhase == V::PHASE_STAKE; }));
    EXPECT_EQ(Banker(), pView->m_wBankerChair);
    if (Banker() != 1) {
        Tap(CCPoint(320, 250));  // the largest stake
        ASSERT_TRUE(Settle([&] { return ServerPhase() == Ox2TableGame::PHASE_OPEN; }));
        EXPECT_EQ(100, WithGame([](Ox2TableGame& g) { return g.GetStake(0, 1); }));
    } else {
        BotsAct();
    }
    OpenAndFinishHand();
    ExpectSettled(kStartScore);
    const int64 lAfterFirst = Ledger();

    // ---- auto mode, a random stake ----
    TapButton(V::BTN_AUTO_ON);
    TapButton(V::BTN_TG_RAND);
    ASSERT_TRUE(pView->m_bAutoMode);
    Ready();
    if (Asked() != 1) BotsAct();  // asked, auto mode calls by itself a second later
    ASSERT_TRUE(Settle([&] { return ServerPhase() == Ox2TableGame::PHASE_STAKE; }));
    if (Banker() == 1) BotsAct();  // otherwise auto mode stakes by itself
    ASSERT_TRUE(Settle([&] { return ServerPhase() == Ox2TableGame::PHASE_OPEN; }));
    ASSERT_TRUE(Settle([&] { return OwnActed(); }));  // auto mode opens after the deal
    EXPECT_FALSE(pView->IsButtonShown(V::BTN_OPEN));
    BotsFinishHand();
    ASSERT_TRUE(Settle([&] { return pView->m_nGamePhase == V::PHASE_END; }));
    ExpectSettled(lAfterFirst);
    ASSERT_TRUE(Settle([&] { return OwnStatus(tableroad::kReady); }));

    Leave();
}

}  // namespace
