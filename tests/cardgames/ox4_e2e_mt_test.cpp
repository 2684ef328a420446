// The four-player banker bull-bull game end to end: the application against our lobby and room
// servers on 127.0.0.1, driven by taps where the buttons are drawn and by the room's game clock,
// which only the test moves. A remembered account logs in, enters the room of kind 0 and sits;
// the dealer's bots take the other chairs. One hand is played by hand (pass, stake, open), its
// result and the gold agree with the ledger; a second hand runs in auto mode; then the player
// leaves the game and the room. A player who does nothing after a hand sees its result for a
// while; his view then takes him off the table and the room tells him why.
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
    // A hand by hand: ready, pass, the stake of the chip (unless banker), open; to its end.
    void PlayAHandByHand(int nChip) {
        V* pView = TheView();
        Ready();
        ASSERT_TRUE(Settle([&] { return pView->m_nGamePhase == V::PHASE_CALL; }));
        TapButton(V::BTN_CALL_CANCEL);
        ASSERT_TRUE(Settle([&] { return OwnActed(); }));
        BotsAct();
        ASSERT_TRUE(Settle([&] { return pView->m_nGamePhase == V::PHASE_STAKE; }));
        EXPECT_EQ(Banker(), pView->m_wBankerChair);
        if (Banker() != kChair) {
            ASSERT_NE(nullptr, pView->getChildByTag(pView->TagChip(nChip)));
            Tap(CCPoint(320 + 220 * nChip, 250));
            ASSERT_TRUE(Settle([&] { return OwnActed(); }));
            EXPECT_EQ(OxBankerStake(100, nChip), Stake());
        }
        BotsAct();
        OpenAndFinishHand();
    }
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

    // ---- a hand by hand, the largest stake ----
    PlayAHandByHand(0);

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

TEST_F(Ox4EndToEndTest, AnIdlePersonSeesTheResultAWhileThenHisViewTakesHimOffAndHeIsToldWhy) {
    SitDown(kTable, kChair);
    V* pView = TheView();
    PlayAHandByHand(3);  // the smallest stake

    // The bots' seats show their hands; a bot getting ready would clear its seat.
    std::vector<int> botSeats;
    for (DWORD dwBot : WithGame([](Ox4TableGame& g) { return g.GetTableBots(kTable); })) {
        hallserver::RoomUser bot;
        ASSERT_TRUE(room->GetUser(dwBot, &bot));
        botSeats.push_back(pView->m_wSeatOfChair[bot.wChairID]);
    }
    ASSERT_EQ(2u, botSeats.size());
    auto handsShown = [&] {
        for (int s : botSeats)
            if (pView->getChildByTag(pView->TagShown(s)) == nullptr) return false;
        return true;
    };
    auto botsReadyOnServer = [&] {
        int n = 0;
        for (const hallserver::RoomUser& user : room->GetUsers()) n += user.bBot && user.cbUserStatus == tableroad::kReady;
        return n;
    };
    auto clientHasServersStatuses = [&] {
        for (const hallserver::RoomUser& user : room->GetUsers()) {
            tagRoomUserData* pUser = ClientSocketSink::GetInstance()->GetUserManager().FindUserByUserID(user.dwUserID);
            if (pUser == nullptr || pUser->cbUserStatus != user.cbUserStatus) return false;
        }
        return true;
    };
    ASSERT_TRUE(handsShown());
    // The player does nothing: for kResultMs nobody at the table gets ready, and the result
    // stays on the table.
    const int nStepMs = 500;
    for (int nMs = nStepMs; nMs < hallserver::TableGame::kResultMs; nMs += nStepMs) {
        room->AdvanceGameClock(nStepMs);
        EXPECT_EQ(0, botsReadyOnServer()) << nMs;
        ASSERT_TRUE(Settle(clientHasServersStatuses));
        EXPECT_TRUE(handsShown()) << nMs;
    }
    // Then the bots get ready, and their seats clear for the next hand.
    room->AdvanceGameClock(nStepMs + config.gameOptions.nBotThinkMaxMs);
    EXPECT_EQ(2, botsReadyOnServer());
    ASSERT_TRUE(Settle([&] { return clientHasServersStatuses() && !handsShown(); }));
    EXPECT_EQ(1, WithGame([](Ox4TableGame& g) { return g.GetHandCount(kTable); }));

    // Still nothing: the view's own clock, 15 s after the hand, takes him off the table (the
    // test ticks through it), well before the dealer would; the room tells him why.
    room->AdvanceGameClock(15000 - hallserver::TableGame::kResultMs - config.gameOptions.nBotThinkMaxMs);
    for (int i = 0; i < 16 && m->GetGameView() != nullptr; ++i) testsupport::tick(1.0f);
    ASSERT_EQ(nullptr, m->GetGameView());
    ASSERT_TRUE(Settle([&] { return halltest::Boxes(m_pScene).size() == 1; }));
    EXPECT_EQ(hallserver::kTextIdleLeft, halltest::Boxes(m_pScene)[0].text);
    EXPECT_TRUE(m->GetGameTable()->isVisible());
    hallserver::RoomUser self;
    ASSERT_TRUE(room->GetUser(gameroad::kDemo01, &self));
    EXPECT_EQ(0xFFFF, self.wTableID);
    EXPECT_TRUE(WithGame([](Ox4TableGame& g) { return g.GetTableBots(kTable).empty(); }));
}

}  // namespace
