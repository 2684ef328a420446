// The four-player banker bull-bull game end to end: the application against our lobby and room
// servers on 127.0.0.1, driven by taps where the buttons are drawn and by the room's game clock,
// which only the test moves. A remembered account logs in, enters the room of kind 0 and sits;
// the dealer's bots take the other chairs. One hand is played by hand (pass, stake, open), its
// result and the gold agree with the ledger; a second hand runs in auto mode; then the player
// leaves the game and the room.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "CommonFunction.h"
#include "Ox4GameViewLayer.h"
#include "card_view_support.h"
#include "table_road_support.h"

using namespace cocos2d;
using hallserver::Ox4TableGame;

namespace {

typedef Ox4GameViewLayer V;
const WORD kTable = 0;
const WORD kChair = 1;
const int64 kStartScore = 20000;

class Ox4EndToEndTest : public tableroad::TableRoadTest<V, Ox4TableGame> {
protected:
    void SetUp() override {
        TableRoadTest::SetUp();
        StartRoom(0, 4, kStartScore, 10);
    }
    WORD Banker() { return WithGame([](Ox4TableGame& g) { return g.GetBankerChair(kTable); }); }
    int64 Stake() { return WithGame([](Ox4TableGame& g) { return g.GetStake(kTable, kChair); }); }
};

TEST_F(Ox4EndToEndTest, LogInSitPlayAHandByHandAnotherInAutoModeAndLeave) {
    SitDown(kTable, kChair);
    V* pView = TheView();
    // The dealer's bots sit at two of the other chairs; the view shows three heads.
    ASSERT_TRUE(Settle([&] {
        int nHeads = 0;
        for (int s = 0; s < 4; ++s) nHeads += pView->getChildByTag(pView->TagHead(s)) != nullptr;
        return nHeads == 3;
    }));
    EXPECT_EQ(2u, WithGame([](Ox4TableGame& g) { return g.GetTableBots(kTable).size(); }));

    // ---- a hand by hand ----
    Ready();
    ASSERT_TRUE(Settle([&] { return pView->m_nGamePhase == V::PHASE_CALL; }));
    TapButton(V::BTN_CALL_CANCEL);
    ASSERT_TRUE(Settle([&] { return OwnActed(); }));
    BotsAct();
    ASSERT_TRUE(Settle([&] { return pView->m_nGamePhase == V::PHASE_STAKE; }));
    EXPECT_EQ(Banker(), pView->m_wBankerChair);
    if (Banker() != kChair) {
        ASSERT_NE(nullptr, pView->getChildByTag(pView->TagChip(0)));
        Tap(CCPoint(320, 250));  // the largest stake
        ASSERT_TRUE(Settle([&] { return OwnActed(); }));
        EXPECT_EQ(100, Stake());
    }
    BotsAct();
    ASSERT_TRUE(Settle([&] { return pView->m_nOwnShownCount == 5 && pView->IsButtonShown(V::BTN_OPEN); }));
    TapButton(V::BTN_OPEN);
    ASSERT_TRUE(Settle([&] { return OwnActed(); }));
    BotsFinishHand();
    ASSERT_TRUE(Settle([&] { return pView->m_nGamePhase == V::PHASE_END; }));

    // The result: the ledger, the room and the client agree; the plate and the gold show it.
    const int64 lFirst = LastResult();
    ExpectSettled(kStartScore);
    char szText[40];
    std::snprintf(szText, sizeof(szText), lFirst > 0 ? "+%lld" : "%lld", static_cast<long long>(lFirst));
    EXPECT_EQ(szText, cardviewtest::Text(pView->getChildByTag(pView->TagPlate(2)), -1));
    FormatThousands(Ledger(), szText);
    ASSERT_TRUE(Settle([&] { return cardviewtest::Text(pView, pView->TagGold(2)) == szText; }));

    // ---- a hand in auto mode, the largest stake ----
    TapButton(V::BTN_AUTO_ON);
    TapButton(V::BTN_TG_MAX);
    ASSERT_TRUE(pView->m_bAutoMode);
    Ready();
    ASSERT_TRUE(Settle([&] { return OwnActed(); }));  // auto mode passes after a second
    BotsAct();
    ASSERT_TRUE(Settle([&] { return pView->m_nGamePhase == V::PHASE_STAKE; }));
    if (Banker() != kChair) {
        ASSERT_TRUE(Settle([&] { return OwnActed(); }));
        EXPECT_EQ(100, Stake());
    }
    BotsAct();
    ASSERT_TRUE(Settle([&] { return ServerPhase() == Ox4TableGame::PHASE_OPEN && OwnActed(); }));
    EXPECT_FALSE(pView->IsButtonShown(V::BTN_OPEN));
    BotsFinishHand();
    ASSERT_TRUE(Settle([&] { return pView->m_nGamePhase == V::PHASE_END; }));
    ExpectSettled(kStartScore + lFirst);
    // Auto mode gets ready by itself.
    ASSERT_TRUE(Settle([&] { return OwnStatus(tableroad::kReady); }));
    EXPECT_EQ(2, WithGame([](Ox4TableGame& g) { return g.GetHandCount(kTable); }));

    Leave();
}

}  // namespace
