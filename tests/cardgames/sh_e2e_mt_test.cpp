// Show Hand end to end: the application against our lobby and room servers on 127.0.0.1, driven
// by taps where the buttons are drawn and by the room's game clock, which only the test moves. A
// remembered account logs in, enters the room of kind 160 and sits; the dealer's bot takes the
// other chair. A hand with fixed cards is played by hand to the showdown (a look at the face-down
// card, an add or a follow every round, a show hand once): the hands are turned up, the result is
// the dealer's and the gold agrees with the ledger. A second hand ends with the player giving
// up; then he leaves the game and the room.
#include <gtest/gtest.h>

#include <vector>

#include "ShGameViewLayer.h"
#include "ShTableGame.h"
#include "table_road_support.h"

using namespace cocos2d;
using hallserver::ShTableGame;
using hallserver::TableGame;

namespace {

typedef ShGameViewLayer V;
const WORD kTable = 0;
const WORD kChair = 0;
const WORD kBotChair = 1;
const int64 kStartScore = 20000;

// Own: three queens at the end; the bot: a pair of kings, and the better face-up cards.
const std::vector<BYTE> kOwnCards = {0x3C, 0x0C, 0x2C, 0x09, 0x1A};
const std::vector<BYTE> kBotCards = {0x01, 0x1D, 0x2D, 0x05, 0x16};

class ShEndToEndTest : public tableroad::TableRoadTest<V, ShTableGame> {
protected:
    void SetUp() override {
        TableRoadTest::SetUp();
        StartRoom(160, 2, kStartScore, 11);
    }
    WORD Acting() { return WithGame([](ShTableGame& g) { return g.GetActingChair(kTable); }); }
    int Dealt() { return WithGame([](ShTableGame& g) { return g.GetDealtCount(kTable); }); }
    void SetNextCards(const std::vector<BYTE>& cards) {
        room->WithGame([&](hallserver::RoomGame* p) { static_cast<ShTableGame*>(p)->SetNextCards(kTable, cards); });
    }

    static bool Shown(CCMenu* pMenu) { return pMenu != nullptr && pMenu->isVisible(); }
    static bool Enabled(CCMenu* pMenu) { return Shown(pMenu) && pMenu->isEnabled(); }
    bool PanelShown() {
        CCNode* pPanel = TheView()->getChildByTag(V::TAG_ACTION_PANEL);
        return pPanel != nullptr && pPanel->isVisible();
    }
    void TapMenu(CCMenu* pMenu) {
        ASSERT_TRUE(Enabled(pMenu));
        Tap(screentest::Centre(static_cast<CCNode*>(pMenu->getChildren()->objectAtIndex(0))));
    }

    void SitDownHere() {
        m_wTable = kTable;
        m_wChair = kChair;
        StartAndLogIn();
        TapKind(m_wKind);
        TapRoomAndWaitForTables();
        SitAt(kTable, kChair, config.wChairCount);
        ASSERT_TRUE(Settle([&] { return TheView() != nullptr && Shown(TheView()->m_pBtnStart); }));
    }
    // The start button, then the bot gets ready: the hand starts and the view has its two cards.
    void ReadyHere() {
        TapMenu(TheView()->m_pBtnStart);
        ASSERT_TRUE(Settle([&] { return OwnStatus(tableroad::kReady); }));
        BotsAct();
        ASSERT_TRUE(Settle([&] { return ServerPhase() == ShTableGame::PHASE_BET; }));
        ASSERT_TRUE(Settle([&] { return TheView()->m_nGamePhase != 0 && TheView()->m_pCardView[1]->Cards().size() == 2; }));
    }
    // Until the own chair is to act (the bot's turns taken on the game clock) and the view shows
    // the action panel; false when the hand ended first.
    bool WaitForOwnTurn() {
        for (int i = 0; i < 20; ++i) {
            if (ServerPhase() == TableGame::PHASE_FREE) return false;
            if (Acting() == kChair) {
                EXPECT_TRUE(Settle([&] { return TheView()->m_wActingUser == kChair && PanelShown(); }));
                return true;
            }
            const int nDealt = Dealt();
            BotsAct();
            EXPECT_TRUE(ServerPhase() == TableGame::PHASE_FREE || Acting() != kBotChair || Dealt() != nDealt);
        }
        ADD_FAILURE() << "the bot did not act";
        return false;
    }
    // The own action has reached the dealer.
    void ExpectActed() {
        ASSERT_TRUE(Settle([&] { return ServerPhase() == TableGame::PHASE_FREE || Acting() != kChair; }));
    }
    // The hand is over on both sides: the view shows the start button.
    void ExpectHandOver() {
        for (int i = 0; i < 10 && ServerPhase() != TableGame::PHASE_FREE; ++i) BotsAct();
        ASSERT_EQ(TableGame::PHASE_FREE, ServerPhase());
        ASSERT_TRUE(Settle([&] { return TheView()->m_nGamePhase == 5 && Shown(TheView()->m_pBtnStart); }));
    }
    void LeaveHere() {
        ASSERT_TRUE(Settle([&] {
            hallserver::RoomUser self;
            return room->GetUser(gameroad::kDemo01, &self) &&
                   ClientSocketSink::GetInstance()->GetSelfUserItem()->cbUserStatus == self.cbUserStatus;
        }));
        TapMenu(TheView()->m_pBtnBack);
        ASSERT_EQ(halltest::Boxes(m_pScene).size(), 1u);
        EXPECT_EQ(halltest::Boxes(m_pScene)[0].text, "您确定要退出游戏吗？");
        ConfirmQuestion();
        ASSERT_TRUE(Settle([&] { return m->GetGameView() == nullptr; }));
        LeaveTableAndRoom();
        EXPECT_TRUE(WithGame([](ShTableGame& g) { return g.GetTableBots(kTable).empty(); }));
        ExpectNoPlaceholder();
    }
};

TEST_F(ShEndToEndTest, LogInSitPlayToTheShowdownThenGiveUpAndLeave) {
    SitDownHere();
    V* pView = TheView();
    EXPECT_EQ(1u, WithGame([](ShTableGame& g) { return g.GetTableBots(kTable).size(); }));

    // ---- a hand with fixed cards to the showdown ----
    std::vector<BYTE> cards = kOwnCards;
    cards.insert(cards.end(), kBotCards.begin(), kBotCards.end());
    SetNextCards(cards);
    ReadyHere();
    EXPECT_EQ(kOwnCards[0], pView->m_pCardView[1]->Cards()[0]);  // the own face-down card, known to the view
    EXPECT_EQ(0, pView->m_pCardView[0]->Cards()[0]);             // the bot's, not
    TapMenu(pView->m_pBtnLook);

    bool bShownHand = false;
    int nRound = -1, nActsInRound = 0, nAdds = 0, nFollows = 0;
    while (WaitForOwnTurn()) {
        if (Dealt() != nRound) {
            nRound = Dealt();
            nActsInRound = 0;
        }
        const int64 lStakeBefore = WithGame([](ShTableGame& g) { return g.GetStake(kTable, kChair); });
        if (pView->m_bShowHand || (Dealt() >= 4 && !bShownHand)) {
            // Show hand once with four cards, or answer the bot's.
            TapMenu(pView->m_pBtnShowHand);
            bShownHand = true;
        } else if (nActsInRound == 0 && Enabled(pView->m_pBtnAdd[0])) {
            TapMenu(pView->m_pBtnAdd[0]);
            ++nAdds;
        } else if (Enabled(pView->m_pBtnFollow)) {
            TapMenu(pView->m_pBtnFollow);
            ++nFollows;
        } else {
            TapMenu(pView->m_pBtnPass);
        }
        ++nActsInRound;
        ExpectActed();
        if (ServerPhase() != TableGame::PHASE_FREE) {
            EXPECT_LE(lStakeBefore, WithGame([](ShTableGame& g) { return g.GetStake(kTable, kChair); }));
        }
    }
    EXPECT_TRUE(bShownHand);
    EXPECT_EQ(2, nAdds);  // one in each betting round before the show hand (two and three cards)
    EXPECT_GT(nFollows, 0);
    ExpectHandOver();
    // Three queens over a pair of kings: the whole show hand is won; both face-down cards show.
    const int64 lFirst = LastResult();
    EXPECT_EQ(10000, lFirst);
    EXPECT_EQ(kOwnCards, pView->m_pCardView[1]->Cards());
    EXPECT_EQ(kBotCards, pView->m_pCardView[0]->Cards());
    EXPECT_TRUE(pView->m_pCardView[0]->m_bHoleShown);
    ExpectSettled(kStartScore);

    // ---- a second hand, given up at the first turn ----
    ReadyHere();
    ASSERT_TRUE(WaitForOwnTurn());
    const int64 lStaked = WithGame([](ShTableGame& g) { return g.GetStake(kTable, kChair); });
    TapMenu(pView->m_pBtnGiveUp);
    ExpectActed();
    ExpectHandOver();
    EXPECT_EQ(-lStaked, LastResult());
    ExpectSettled(kStartScore + lFirst);
    EXPECT_EQ(2, WithGame([](ShTableGame& g) { return g.GetHandCount(kTable); }));

    LeaveHere();
}

}  // namespace
