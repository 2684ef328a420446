// San Gong end to end: the application against our lobby and room servers on 127.0.0.1, driven
// by taps where the buttons are drawn and by the room's game clock, which only the test moves. A
// remembered account logs in, enters the room of kind 9 and sits; the dealer's bots take two of
// the other chairs. A hand with fixed cards is played by hand (grab, chips, open): every hand is
// shown, the result panel and the own result show the dealer's result, and the gold agrees with
// the ledger. A second hand (pass, the smallest chip, open) follows; then the player leaves the
// game and the room. A player who sits and does nothing is taken off the table and told why.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CommonFunction.h"
#include "SGGameViewLayer.h"
#include "SGTableGame.h"
#include "card_view_support.h"
#include "table_road_support.h"

using namespace cocos2d;
using hallserver::SGTableGame;

namespace {

typedef SGGameViewLayer V;
const WORD kTable = 0;
const WORD kChair = 1;
const int64 kStartScore = 20000;
const int kOwnSeat = 2;

class SGEndToEndTest : public tableroad::TableRoadTest<V, SGTableGame> {
protected:
    void SetUp() override {
        TableRoadTest::SetUp();
        StartRoom(9, 4, kStartScore, 10);
    }
    WORD Banker() { return WithGame([](SGTableGame& g) { return g.GetBankerChair(kTable); }); }
    int64 Chip() { return WithGame([](SGTableGame& g) { return g.GetChip(kTable, kChair); }); }
    void SetNextCards(const std::vector<BYTE>& cards) {
        room->WithGame([&](hallserver::RoomGame* p) { static_cast<SGTableGame*>(p)->SetNextCards(kTable, cards); });
    }

    static bool Shown(CCMenu* pMenu) { return pMenu != nullptr && pMenu->isVisible(); }
    void TapMenu(CCMenu* pMenu) {
        ASSERT_TRUE(Shown(pMenu));
        Tap(screentest::Centre(static_cast<CCNode*>(pMenu->getChildren()->objectAtIndex(0))));
    }
    int CountTagged(int nTag) {
        int n = 0;
        CCObject* pObject = nullptr;
        CCARRAY_FOREACH(TheView()->getChildren(), pObject) {
            n += static_cast<CCNode*>(pObject)->getTag() == nTag ? 1 : 0;
        }
        return n;
    }

    // Logs in, enters the room and sits at the chair; the view's start button shows.
    void SitDownHere() {
        m_wTable = kTable;
        m_wChair = kChair;
        StartAndLogIn();
        TapKind(m_wKind);
        TapRoomAndWaitForTables();
        SitAt(kTable, kChair, config.wChairCount);
        ASSERT_TRUE(Settle([&] { return TheView() != nullptr && Shown(TheView()->m_pBtnStart); }));
    }
    // The start or continue button, then the bots get ready: grabbing starts, with its buttons.
    void ReadyWith(CCMenu* pButton) {
        TapMenu(pButton);
        ASSERT_TRUE(Settle([&] { return OwnStatus(tableroad::kReady); }));
        BotsAct();
        ASSERT_TRUE(Settle([&] { return ServerPhase() == SGTableGame::PHASE_GRAB; }));
        ASSERT_TRUE(Settle([&] { return Shown(TheView()->m_pBtnGrab) && Shown(TheView()->m_pBtnPass); }));
    }
    // Grab or pass, then the bots answer: the banker is known and the chips start.
    void Answer(CCMenu* pButton) {
        TapMenu(pButton);
        ASSERT_TRUE(Settle([&] { return OwnActed(); }));
        BotsAct();
        ASSERT_TRUE(Settle([&] { return ServerPhase() == SGTableGame::PHASE_CHIP; }));
        // The banker mark goes to the banker; a player who does not bank gets the chip buttons.
        ASSERT_TRUE(Settle([&] {
            return TheView()->m_wBankerUser == Banker() && TheView()->getChildByTag(V::TAG_BANKER_MARK) != nullptr &&
                   (Banker() == kChair || Shown(TheView()->m_pBtnChip[0]));
        }));
    }
    // One of the chips (when not the banker), the bots' chips, the deal; then open.
    void ChipAndOpen(int nChip) {
        V* pView = TheView();
        if (Banker() != kChair) {
            const int64 lOffered = pView->m_lChipScore[nChip];
            ASSERT_GT(lOffered, 0);
            TapMenu(pView->m_pBtnChip[nChip]);
            ASSERT_TRUE(Settle([&] { return OwnActed(); }));
            EXPECT_EQ(lOffered, Chip());
        }
        BotsAct();
        ASSERT_TRUE(Settle([&] { return ServerPhase() == SGTableGame::PHASE_OPEN; }));
        ASSERT_TRUE(Settle([&] { return pView->m_nOwnCardShown == 3 && Shown(pView->m_pBtnOpenCard); }));
        TapMenu(pView->m_pBtnOpenCard);
        ASSERT_TRUE(Settle([&] { return OwnActed(); }));
        BotsFinishHand();
        ASSERT_EQ(hallserver::TableGame::PHASE_FREE, ServerPhase());
        ASSERT_TRUE(Settle([&] { return Shown(pView->m_pBtnContinue); }));
    }
    // Every player's hand is face up with its mark; the own result is the dealer's.
    void ExpectHandsAndResult() {
        V* pView = TheView();
        for (WORD c = 0; c < 4; ++c) {
            const WORD s = pView->m_wViewSeat[c];
            if (pView->m_cbPlayStatus[c] == 0) {
                EXPECT_EQ(0, CountTagged(V::TAG_CARD_FACE + s)) << c;
                continue;
            }
            EXPECT_EQ(3, CountTagged(V::TAG_CARD_FACE + s)) << c;
            EXPECT_EQ(0, CountTagged(V::TAG_CARD_BACK + s)) << c;
            EXPECT_EQ(1, CountTagged(V::TAG_HAND_MARK + s)) << c;
        }
        EXPECT_NE(nullptr, pView->getChildByTag(V::TAG_RESULT_PANEL));
        const int64 lResult = LastResult();
        std::vector<int> digits(1, lResult >= 0 ? 100 : 101);
        const std::string strAbs = std::to_string(lResult >= 0 ? lResult : -lResult);
        if (lResult != 0)
            for (char ch : strAbs) digits.push_back(ch - '0');
        EXPECT_EQ(digits, pView->m_vecScoreDigits[kOwnSeat]);
    }
    // The gold under the own head shows the ledger.
    void ExpectGoldShown() {
        char szText[40];
        FormatThousands(Ledger(), szText);
        ASSERT_TRUE(Settle([&] { return cardviewtest::Text(TheView(), V::TAG_SCORE + kOwnSeat) == szText; }));
    }
    // The return button, yes, then out of the room; the dealer's bots go with the player.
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
        EXPECT_TRUE(WithGame([](SGTableGame& g) { return g.GetTableBots(kTable).empty(); }));
        ExpectNoPlaceholder();
    }
};

TEST_F(SGEndToEndTest, LogInSitGrabChipOpenTwoHandsAndLeave) {
    SitDownHere();
    V* pView = TheView();
    // The dealer's bots sit at two of the other chairs; the view shows three heads.
    ASSERT_TRUE(Settle([&] {
        int nHeads = 0;
        for (int s = 0; s < 4; ++s) nHeads += pView->getChildByTag(V::TAG_HEAD + s) != nullptr;
        return nHeads == 3;
    }));
    EXPECT_EQ(2u, WithGame([](SGTableGame& g) { return g.GetTableBots(kTable).size(); }));

    // ---- a hand with fixed cards: grab, the largest chip, open ----
    // Chairs 0 and 2 are the bots', chair 3 is empty.
    const std::vector<BYTE> cards = {0x09, 0x1A, 0x2B, 0x0D, 0x1D, 0x2D, 0x01, 0x02, 0x13, 0, 0, 0};
    SetNextCards(cards);
    ReadyWith(pView->m_pBtnStart);
    EXPECT_EQ((std::vector<BYTE>{1, 1, 1, 0}), std::vector<BYTE>(pView->m_cbPlayStatus, pView->m_cbPlayStatus + 4));
    Answer(pView->m_pBtnGrab);
    ChipAndOpen(0);
    // The view got the hands as dealt, and the own three kings face up from the deal.
    EXPECT_EQ(0, std::memcmp(cards.data(), pView->m_cbHandCardData, cards.size()));
    EXPECT_EQ(0x0D, pView->m_cbSeatCardData[kOwnSeat][0]);
    ExpectHandsAndResult();
    // Three kings beat every other hand: the own chair wins, banker or not.
    const int64 lFirst = LastResult();
    EXPECT_GT(lFirst, 0);
    ExpectSettled(kStartScore);
    ExpectGoldShown();

    // ---- a second hand: pass, the smallest chip, open ----
    ReadyWith(pView->m_pBtnContinue);
    EXPECT_EQ(nullptr, pView->getChildByTag(V::TAG_RESULT_PANEL));
    Answer(pView->m_pBtnPass);
    ChipAndOpen(2);
    ExpectHandsAndResult();
    ExpectSettled(kStartScore + lFirst);
    ExpectGoldShown();
    EXPECT_EQ(2, WithGame([](SGTableGame& g) { return g.GetHandCount(kTable); }));

    LeaveHere();
}

TEST_F(SGEndToEndTest, AnIdlePersonIsTakenOffTheTableAndToldWhy) {
    SitDownHere();
    // The player does nothing; this view never leaves by itself: the dealer takes him off, a
    // second after the 15 s that the view's clock counted.
    const int nIdleMs = SGTableGame::kSeatClockMs + hallserver::TableGame::kLateMs;
    room->AdvanceGameClock(nIdleMs - 1);
    ASSERT_TRUE(Settle([&] { return OwnStatus(2); }));  // still seated
    room->AdvanceGameClock(1);
    ASSERT_TRUE(Settle([&] {
        const std::vector<halltest::Box> boxes = halltest::Boxes(m_pScene);
        return boxes.size() == 1 && boxes[0].text == hallserver::kTextIdleLeft && m->GetGameView() != nullptr &&
               ClientSocketSink::GetInstance()->GetSelfUserItem()->wTableID == 0xFFFF;
    }));
    EXPECT_TRUE(WithGame([](SGTableGame& g) { return g.GetTableBots(kTable).empty(); }));
    // The box's button takes him back to the table list.
    testsupport::tap(kAlertButtonPos[2].x, kAlertButtonPos[2].y);
    ASSERT_TRUE(Settle([&] { return m->GetGameView() == nullptr; }));
    EXPECT_TRUE(halltest::Boxes(m_pScene).empty());
    LeaveTableAndRoom();
}

}  // namespace
