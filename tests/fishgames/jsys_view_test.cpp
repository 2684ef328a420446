// The turntable view driven with the server's records: size rules and unknown sub ids, the
// local checks before a bet, the bookkeeping of bets and clears, the renewal, the clock, the
// history, the labels, the running light with its result and shark runs, the pulse of won areas
// and the reset at the next round.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "CCResourceAudit.h"
#include "jsys_view_support.h"

using namespace jsystest;
using namespace cocos2d;
using testsupport::advance;
using viewtest::AddRoomUser;
using viewtest::ClearRoom;
using viewtest::kOff;
using viewtest::kOn;
using viewtest::Played;
using viewtest::StateOf;

namespace {

typedef JSYSGameViewLayer V;
const DWORD kSelf = 1001;
const WORD kSelfChair = 5;
const WORD kOtherChair = 12;

class JSYSViewTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        m_pScene = runScene();
        ClearRoom();
        g_GlobalUnits.m_UserData.dwUserID = kSelf;
        m_pSelf = AddRoomUser(kSelf, "我自己", kSelfChair, 1000000);
        ClientSocketSink::GetInstance()->m_pSelfUserItem = m_pSelf;
        AddRoomUser(2002, "路人甲", kOtherChair, 300000);
        m_pView = RecordingJSYSView::create(m_pScene);
        ASSERT_NE(nullptr, m_pView);
        testsupport::nullBackend()->clearRecords();
    }
    void TearDown() override {
        ClearRoom();
        EngineTest::TearDown();
    }
    std::string Label(int nTag) {
        auto* pLabel = dynamic_cast<CCLabelBMFont*>(m_pView->m_pLabelLayer->getChildByTag(nTag));
        return pLabel != nullptr ? pLabel->getString() : "<none>";
    }
    // Betting open with the given gold and limits.
    void Betting(int64 lGold = 1000000, int64 lAreaLimit = 0, int64 lOwnLimit = 0) {
        ASSERT_TRUE(m_pView->Scene(0, FreeScene(lGold, {}, 5, lAreaLimit, lOwnLimit)));
        ASSERT_TRUE(m_pView->Feed(JSYS_SUB_S_GAME_START, GameStart(lGold, 20)));
        m_pView->sent.clear();
    }
    std::vector<int> LitSlots() {
        std::vector<int> out;
        for (int s = 0; s < JSYS_SLOT_COUNT; ++s)
            if (m_pView->m_Lamps[s].first->isVisible()) out.push_back(s);
        return out;
    }
    // Lets the light run its steps (and a little more): 0.05 s steps.
    void RunSeconds(float fSeconds) { advance(fSeconds, 0.05f); }

    CCScene* m_pScene = nullptr;
    tagRoomUserData* m_pSelf = nullptr;
    RecordingJSYSView* m_pView = nullptr;
};

TEST_F(JSYSViewTest, BuildsTheTableWithBetsClosed) {
    ASSERT_EQ(28u, m_pView->m_Lamps.size());
    JSYSGameLogic logic;
    for (int s = 0; s < JSYS_SLOT_COUNT; ++s) {
        EXPECT_FALSE(m_pView->m_Lamps[s].first->isVisible());
        EXPECT_TRUE(m_pView->m_Lamps[s].second->isVisible());
        EXPECT_TRUE(m_pView->m_Lamps[s].second->getPosition().equals(logic.SlotPosition(s))) << s;
    }
    for (int a = 0; a < JSYS_AREA_COUNT; ++a) EXPECT_TRUE(StateOf(m_pView->m_pAreaButtons[a]) == kOff) << a;
    EXPECT_TRUE(StateOf(m_pView->m_pRenewalButton) == kOff);
    EXPECT_TRUE(StateOf(m_pView->m_pCancelButton) == kOff);
    for (CCMenu* pChip : m_pView->m_pChipButtons) EXPECT_TRUE(StateOf(pChip) == kOn);
    EXPECT_EQ(1000, m_pView->m_State.nSelectedChip);
    EXPECT_TRUE(m_pView->m_pChipHighlight->getPosition().equals(m_pView->m_pChipButtons[0]->getPosition()));
    EXPECT_EQ(JSYS_PHASE_NONE, m_pView->m_State.cbPhase);
    EXPECT_FALSE(m_pView->m_pClock->isVisible());
    EXPECT_FALSE(m_pView->m_pPlateLayer->isVisible());
    ASSERT_NE(nullptr, m_pView->m_pFishScene);
    EXPECT_TRUE(m_pView->m_pFishScene->getPosition().equals(CCPoint(439.5f, 473)));
    EXPECT_EQ(0, m_pView->m_nGamePhase);

    // Chips: the four values select, anything else leaves the chip and the highlight alone.
    const struct {
        int value, selected, button;
    } chips[] = {{100000, 100000, 2}, {5000, 100000, 2}, {1000000, 1000000, 3}, {10000, 10000, 1}, {0, 10000, 1}};
    for (const auto& c : chips) {
        m_pView->SelectChip(c.value);
        EXPECT_EQ(c.selected, m_pView->m_State.nSelectedChip) << c.value;
        EXPECT_TRUE(m_pView->m_pChipHighlight->getPosition().equals(m_pView->m_pChipButtons[c.button]->getPosition()));
    }
}

TEST_F(JSYSViewTest, RecordsOfTheWrongSizeOrUnknownSubIdsAreRefusedUntouched) {
    Betting();
    const struct {
        WORD sub;
        size_t size;
    } bad[] = {{101, 2}, {101, 0}, {102, 56}, {102, 58}, {103, 26}, {104, 13}, {104, 15}, {106, 97},
               {100, 0}, {105, 14}, {107, 1}, {0, 0}, {1, 12}};
    for (const auto& c : bad) EXPECT_FALSE(m_pView->Feed(c.sub, Bytes(c.size, 0x11))) << c.sub << "/" << c.size;
    for (BYTE status : {1, 99, 102, 255}) EXPECT_FALSE(m_pView->Scene(status, Bytes(317, 0))) << int(status);
    EXPECT_FALSE(m_pView->Scene(0, Bytes(68, 0)));
    EXPECT_FALSE(m_pView->Scene(100, Bytes(69, 0)));
    EXPECT_EQ(JSYS_PHASE_BET, m_pView->m_State.cbPhase);
    EXPECT_EQ(1000000, m_pView->m_State.lOwnGold);
    EXPECT_EQ(0, m_pView->m_State.lAreaTotal[0]);
    // Slots off the ring: the first always, the second after a shark.
    EXPECT_FALSE(m_pView->Feed(JSYS_SUB_S_GAME_END, GameEnd(28, 0, 0)));
    EXPECT_FALSE(m_pView->Feed(JSYS_SUB_S_GAME_END, GameEnd(4, 200, 0, true)));
    EXPECT_EQ(JSYS_PHASE_BET, m_pView->m_State.cbPhase);
    EXPECT_EQ(JSYS_NO_SLOT, m_pView->m_State.nPendingHistorySlot);
    // An area off the table is ignored, not refused.
    EXPECT_TRUE(m_pView->Feed(JSYS_SUB_S_PLAY_BET, PlayBet(kSelfChair, 12, 1000)));
    EXPECT_TRUE(m_pView->Feed(JSYS_SUB_S_PLAY_BET, PlayBet(kSelfChair, -1, 1000)));
    EXPECT_EQ(1000000, m_pView->m_State.lOwnGold);
    EXPECT_EQ(0, m_pView->m_State.lOwnBetTotal);
    // Amounts at the ends of the range wrap as the device's arithmetic would, without a fault.
    for (int64 lAmount : {INT64_MAX, INT64_MAX, INT64_MIN}) {
        EXPECT_TRUE(m_pView->Feed(JSYS_SUB_S_PLAY_BET, PlayBet(kSelfChair, 2, lAmount)));
        EXPECT_TRUE(m_pView->Feed(JSYS_SUB_S_BET_CLEAR, BetClear(kOtherChair, {0, 0, INT64_MAX})));
    }
}

TEST_F(JSYSViewTest, LocalChecksBeforeABetIsSent) {
    const struct {
        const char* what;
        int64 gold, areaLimit, ownLimit, selfScore;
        int chip, area;
        std::vector<std::pair<int, int64>> before;  // own bets already shown: {area, amount}
        int64 otherOnArea;
        bool sent;
    } cases[] = {
        {"plain bet", 1000000, 0, 0, 1000000, 1000, 3, {}, 0, true},
        {"gold below the chip", 500, 0, 0, 1000000, 1000, 3, {}, 0, false},
        {"area limit reached by others", 1000000, 50000, 0, 1000000, 10000, 0, {}, 45000, false},
        {"area limit just met", 1000000, 50000, 0, 1000000, 10000, 0, {}, 40000, true},
        {"own area limit", 1000000, 0, 20000, 1000000, 10000, 7, {{7, 15000}}, 0, false},
        {"own limit on another area", 1000000, 0, 20000, 1000000, 10000, 6, {{7, 15000}}, 0, true},
        {"round's bets above the user's score", 1000000, 0, 0, 50000, 10000, 1, {{2, 45000}}, 0, false},
        {"round's bets up to the score", 1000000, 0, 0, 55000, 10000, 1, {{2, 45000}}, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_pSelf->lScore = c.selfScore;
        Betting(c.gold, c.areaLimit, c.ownLimit);
        for (const auto& b : c.before) ASSERT_TRUE(m_pView->Feed(JSYS_SUB_S_PLAY_BET, PlayBet(kSelfChair, b.first, b.second)));
        if (c.otherOnArea) {
            ASSERT_TRUE(m_pView->Feed(JSYS_SUB_S_PLAY_BET, PlayBet(kOtherChair, c.area, c.otherOnArea)));
        }
        m_pView->SelectChip(c.chip);
        testsupport::nullBackend()->clearRecords();
        m_pView->OnButton(m_pView->m_pAreaButtons[c.area]->getChildren()->objectAtIndex(0));
        ASSERT_EQ(c.sent ? 1u : 0u, m_pView->sent.size());
        if (c.sent) {
            EXPECT_EQ(JSYS_SUB_C_PLACE_BET, m_pView->sent[0].wSubCmdID);
            EXPECT_EQ(Rec(12).I32(0, c.area).I64(4, c.chip).Data(), m_pView->sent[0].data);
        }
        EXPECT_TRUE(Played("add"));
        // The view shows nothing until the server reports the bet.
        int64 lBefore = 0;
        for (const auto& b : c.before) lBefore += b.second;
        EXPECT_EQ(lBefore, m_pView->m_State.lOwnBetTotal);
    }
    // Outside betting nothing is sent.
    ASSERT_TRUE(m_pView->Feed(JSYS_SUB_S_GAME_END, GameEnd(5, 0, 0)));
    m_pView->sent.clear();
    m_pView->PlaceBet(3);
    EXPECT_TRUE(m_pView->sent.empty());
}

TEST_F(JSYSViewTest, BetsAndClearsAsTheServerReportsThem) {
    Betting();
    ASSERT_TRUE(m_pView->Feed(JSYS_SUB_S_PLAY_BET, PlayBet(kOtherChair, 3, 500)));
    EXPECT_EQ(500, m_pView->m_State.lAreaTotal[3]);
    EXPECT_EQ(1000000, m_pView->m_State.lOwnGold);
    EXPECT_EQ(0, m_pView->m_State.lOwnBet[3]);
    ASSERT_TRUE(m_pView->Feed(JSYS_SUB_S_PLAY_BET, PlayBet(kSelfChair, 10, 1000)));
    ASSERT_TRUE(m_pView->Feed(JSYS_SUB_S_PLAY_BET, PlayBet(kSelfChair, 3, 10000)));
    EXPECT_EQ(999000 - 10000, m_pView->m_State.lOwnGold);
    EXPECT_EQ(11000, m_pView->m_State.lOwnBetTotal);
    EXPECT_EQ(1000, m_pView->m_State.lOwnBet[10]);
    EXPECT_EQ(1000, m_pView->m_State.lAreaTotal[10]);
    EXPECT_EQ("989000", Label(V::TAG_OWN_GOLD));
    EXPECT_EQ("10000", Label(V::TAG_OWN_BET + 3));
    EXPECT_EQ("10500", Label(V::TAG_AREA_TOTAL + 3));

    // Zero and negative amounts leave their areas alone.
    ASSERT_TRUE(m_pView->Feed(JSYS_SUB_S_BET_CLEAR, BetClear(kSelfChair, {0, 0, 0, 10000, 0, 0, 0, 0, 0, 0, -5, 0})));
    EXPECT_EQ(0, m_pView->m_State.lOwnBet[3]);
    EXPECT_EQ(1000, m_pView->m_State.lOwnBet[10]);
    EXPECT_EQ(500, m_pView->m_State.lAreaTotal[3]);
    EXPECT_EQ(999000, m_pView->m_State.lOwnGold);
    EXPECT_EQ(1000, m_pView->m_State.lOwnBetTotal);
    ASSERT_TRUE(m_pView->Feed(JSYS_SUB_S_BET_CLEAR, BetClear(kOtherChair, {0, 0, 0, 500})));
    EXPECT_EQ(0, m_pView->m_State.lAreaTotal[3]);
    EXPECT_EQ(999000, m_pView->m_State.lOwnGold);
    EXPECT_EQ("0", Label(V::TAG_AREA_TOTAL + 3));

    // The cancel button asks only while betting.
    m_pView->OnButton(m_pView->m_pCancelButton->getChildren()->objectAtIndex(0));
    ASSERT_EQ(1u, m_pView->sent.size());
    EXPECT_EQ(JSYS_SUB_C_CLEAR_BET, m_pView->sent[0].wSubCmdID);
    EXPECT_TRUE(m_pView->sent[0].data.empty());
}

TEST_F(JSYSViewTest, RenewalBetsTheLastRoundAgainWhenItIsAffordable) {
    Betting(100000);
    ASSERT_TRUE(m_pView->Feed(JSYS_SUB_S_PLAY_BET, PlayBet(kSelfChair, 0, 1000)));
    ASSERT_TRUE(m_pView->Feed(JSYS_SUB_S_GAME_END, GameEnd(16, 0, -1000)));
    // Outside betting: nothing.
    m_pView->sent.clear();
    m_pView->RenewBets();
    EXPECT_TRUE(m_pView->sent.empty());
    // The next round keeps {0: 1000} for renewal.
    ASSERT_TRUE(m_pView->Feed(JSYS_SUB_S_GAME_FREE, GameFree(5)));
    ASSERT_TRUE(m_pView->Feed(JSYS_SUB_S_GAME_START, GameStart(99000, 20)));
    m_pView->sent.clear();
    m_pView->OnButton(m_pView->m_pRenewalButton->getChildren()->objectAtIndex(0));
    ASSERT_EQ(13u, m_pView->sent.size());
    EXPECT_EQ(JSYS_SUB_C_CLEAR_BET, m_pView->sent[0].wSubCmdID);
    for (int a = 0; a < JSYS_AREA_COUNT; ++a) {
        EXPECT_EQ(JSYS_SUB_C_PLACE_BET, m_pView->sent[1 + a].wSubCmdID);
        EXPECT_EQ(Rec(12).I32(0, a).I64(4, a == 0 ? 1000 : 0).Data(), m_pView->sent[1 + a].data) << a;
    }
    EXPECT_TRUE(Played("buttonMusic"));
    // A round without own bets keeps the bets of the round before.
    ASSERT_TRUE(m_pView->Feed(JSYS_SUB_S_GAME_END, GameEnd(16, 0, 0)));
    ASSERT_TRUE(m_pView->Feed(JSYS_SUB_S_GAME_START, GameStart(500, 20)));
    EXPECT_EQ(1000, m_pView->m_State.lLastRoundBet[0]);
    // With too little gold (even counting the bets on the table) nothing at all is sent, so the
    // bets on the table stay.
    ASSERT_TRUE(m_pView->Feed(JSYS_SUB_S_PLAY_BET, PlayBet(kSelfChair, 4, 400)));
    m_pView->sent.clear();
    m_pView->RenewBets();
    EXPECT_TRUE(m_pView->sent.empty());
    ASSERT_TRUE(m_pView->Feed(JSYS_SUB_S_PLAY_BET, PlayBet(kOtherChair, 4, 1)));
    m_pView->m_State.lOwnGold = 600;  // 600 + 400 on the table covers 1000
    m_pView->RenewBets();
    EXPECT_EQ(13u, m_pView->sent.size());
}

TEST_F(JSYSViewTest, ClockCountsDownAndStops) {
    m_pView->StartCountdown(12);
    auto digits = [&] {
        auto* pTens = static_cast<CCSprite*>(m_pView->m_pClock->getChildByTag(1));
        auto* pUnits = static_cast<CCSprite*>(m_pView->m_pClock->getChildByTag(0));
        CCSpriteFrameCache* pCache = CCSpriteFrameCache::sharedSpriteFrameCache();
        std::string out;
        for (CCSprite* p : {pTens, pUnits})
            for (int d = 0; d <= 9; ++d)
                if (p->isFrameDisplayed(pCache->spriteFrameByName(("time_number_" + std::to_string(d) + ".png").c_str())))
                    out += std::to_string(d);
        return out;
    };
    EXPECT_TRUE(m_pView->m_pClock->isVisible());
    EXPECT_EQ("12", digits());
    // A one-second timer of frames of 1/33 s fires every 34 frames.
    advance(5.2f);
    EXPECT_EQ("07", digits());
    advance(7.2f);
    EXPECT_EQ("00", digits());
    advance(3.0f);
    EXPECT_EQ("00", digits());
    EXPECT_EQ(-1, m_pView->m_nCountdown);
    m_pView->StartCountdown(150);  // two digits: 99 until it comes down
    EXPECT_EQ("99", digits());
    m_pView->StopCountdown();
    EXPECT_FALSE(m_pView->m_pClock->isVisible());
}

// Entering while bets are open (status 100) or while a result is shown (status 101): the round
// as the record gives it, over what a finished round left on the table.
TEST_F(JSYSViewTest, PlayAndResultScenesRestoreTheRound) {
    for (BYTE cbStatus : {JSYS_STATUS_PLAY, JSYS_STATUS_END}) {
        SCOPED_TRACE(int(cbStatus));
        const bool bEnd = cbStatus == JSYS_STATUS_END;
        // A finished round still on the table: its result lit, plates up, chip 100000 chosen.
        Betting();
        ASSERT_TRUE(m_pView->Feed(JSYS_SUB_S_GAME_END, GameEnd(12, 0, 0)));
        RunSeconds(8.0f);
        ASSERT_EQ(std::vector<int>{12}, LitSlots());
        m_pView->SelectChip(100000);
        testsupport::nullBackend()->clearRecords();

        PlayScene scene;
        scene.lScore = 900000;
        scene.lGold = 870000;
        scene.lAreaLimit = 5000000;
        scene.lOwnLimit = 20000;
        scene.lTotals[3] = 61000;
        scene.lTotals[10] = 2000;
        scene.lOwn[3] = 20000;
        scene.lOwn[10] = 10000;
        scene.nMultiple[9] = 99;
        scene.history = {4, JSYS_NO_SLOT, 19, 27};
        scene.cbTime = 17;
        ASSERT_TRUE(m_pView->Scene(cbStatus, scene.Data()));

        const tagJSYSTurnState& st = m_pView->m_State;
        EXPECT_EQ(bEnd ? JSYS_PHASE_RESULT : JSYS_PHASE_BET, st.cbPhase);
        EXPECT_EQ(900000, st.lSceneScore);
        EXPECT_EQ(870000, st.lOwnGold);
        EXPECT_EQ(5000000, st.lAreaLimit);
        EXPECT_EQ(20000, st.lOwnAreaLimit);
        EXPECT_EQ(30000, st.lOwnBetTotal);
        EXPECT_EQ(1000, st.nSelectedChip);
        EXPECT_TRUE(m_pView->m_pChipHighlight->getPosition().equals(m_pView->m_pChipButtons[0]->getPosition()));
        EXPECT_EQ((std::deque<int>{9, 7, 5}), m_pView->m_History);
        EXPECT_TRUE(m_pView->m_pClock->isVisible());
        EXPECT_EQ(16, m_pView->m_nCountdown);  // 17 shown at once
        EXPECT_EQ("870000", Label(V::TAG_OWN_GOLD));
        EXPECT_EQ("20000", Label(V::TAG_OWN_BET + 3));
        EXPECT_EQ("61000", Label(V::TAG_AREA_TOTAL + 3));
        EXPECT_EQ("10000", Label(V::TAG_OWN_BET + 10));
        EXPECT_EQ("99", Label(V::TAG_MULTIPLE + 9));
        EXPECT_EQ("6", Label(V::TAG_MULTIPLE + 0));
        for (int a = 0; a < JSYS_AREA_COUNT; ++a)
            EXPECT_TRUE(StateOf(m_pView->m_pAreaButtons[a]) == (bEnd ? kOff : kOn)) << a;
        EXPECT_TRUE(StateOf(m_pView->m_pRenewalButton) == (bEnd ? kOff : kOn));
        EXPECT_TRUE(StateOf(m_pView->m_pCancelButton) == (bEnd ? kOff : kOn));
        const bool bRolling = CCDirector::sharedDirector()->getScheduler()->isScheduledForTarget(
            schedule_selector(V::OnRollingTick), m_pView);
        EXPECT_EQ(!bEnd, bRolling);
        // Betting resets the table and starts the round's music; the result scene leaves the
        // finished round's display and starts neither a light nor music.
        EXPECT_EQ(bEnd, m_pView->m_pPlateLayer->isVisible());
        EXPECT_EQ(bEnd ? std::vector<int>{12} : std::vector<int>{}, LitSlots());
        bool bRoundMusic = false;
        for (const auto& r : testsupport::nullBackend()->sounds)
            bRoundMusic = bRoundMusic || (r.kind == backend::SoundRecord::Music &&
                                          r.path.find("JSYS/sound/BACK_GROUND_") != std::string::npos);
        EXPECT_EQ(!bEnd, bRoundMusic);
        const std::vector<int> lit = LitSlots();
        RunSeconds(10.0f);
        EXPECT_EQ(lit, LitSlots());

        // Bets only while betting, within the restored bets: area 3 is at the own limit.
        m_pView->sent.clear();
        m_pView->PlaceBet(3);
        m_pView->PlaceBet(4);
        m_pView->OnButton(m_pView->m_pCancelButton->getChildren()->objectAtIndex(0));
        std::vector<SentRequest> expected;
        if (!bEnd) {
            expected.push_back({JSYS_SUB_C_PLACE_BET, Rec(12).I32(0, 4).I64(4, 1000).Data()});
            expected.push_back({JSYS_SUB_C_CLEAR_BET, Bytes()});
        }
        EXPECT_EQ(expected, m_pView->sent);

        // The restored bets are the last round's at the next game start.
        ASSERT_TRUE(m_pView->Feed(JSYS_SUB_S_GAME_FREE, GameFree(5)));
        ASSERT_TRUE(m_pView->Feed(JSYS_SUB_S_GAME_START, GameStart(870000, 20)));
        EXPECT_EQ(20000, st.lLastRoundBet[3]);
        EXPECT_EQ(10000, st.lLastRoundBet[10]);
        EXPECT_EQ(0, st.lOwnBetTotal);
        ASSERT_TRUE(m_pView->Feed(JSYS_SUB_S_GAME_END, GameEnd(16, 0, 0)));
        RunSeconds(8.0f);
    }
}

// The clock says what it counts, its caption on its own plate; at the table's busiest it is
// clear of the history and the lamps, and during the free time after a result (the plates still
// up) clear of every plate, label and glow, whatever the result was.
TEST_F(JSYSViewTest, ClockSaysWhatItCountsAndStaysClearOfTheResult) {
    const std::vector<std::string> captions = {"time_title_free.png", "time_title_bet.png", "time_title_result.png"};
    auto caption = [&] { return viewtest::FrameOf(m_pView->m_pClock->getChildByTag(V::TAG_CLOCK_CAPTION), captions); };
    auto inside = [](const CCRect& in, const CCRect& out) {
        return in.getMinX() >= out.getMinX() && in.getMaxX() <= out.getMaxX() && in.getMinY() >= out.getMinY() &&
               in.getMaxY() <= out.getMaxY() && in.size.width > 0 && in.size.height > 0;
    };

    BusyBetting(m_pView, kSelfChair, kOtherChair);
    EXPECT_EQ("time_title_bet.png", caption());
    const TableBoxes busy = BoxesOf(m_pView);
    EXPECT_TRUE(inside(busy.caption, busy.clock));
    EXPECT_TRUE(busy.result.empty());
    std::vector<CCNode*> others;
    for (int k = 0; k < JSYS_HISTORY_COUNT; ++k) others.push_back(m_pView->m_pHistoryLayer->getChildByTag(k));
    for (auto& lamp : m_pView->m_Lamps) others.push_back(lamp.second);
    int nShown = 0;
    for (CCNode* pNode : others) {
        if (!viewtest::Shown(pNode)) continue;
        ++nShown;
        EXPECT_FALSE(viewtest::Overlap(busy.clock, viewtest::ScreenBox(pNode))) << pNode->getTag();
    }
    EXPECT_EQ(11 + 28, nShown);

    const struct {
        int first, second;
        float seconds;  // to the last result shown
        const char* shown;
    } results[] = {{12, 0, 8.0f, "a monkey"}, {0, 4, 29.0f, "a silver shark, then a gold one"},
                   {4, 19, 38.0f, "a gold shark, its prize, then a swallow"}};
    for (const auto& r : results) {
        SCOPED_TRACE(r.shown);
        ASSERT_TRUE(m_pView->Feed(JSYS_SUB_S_GAME_END, GameEnd(r.first, r.second, 0, r.first == 0 || r.first == 4, 88)));
        EXPECT_FALSE(viewtest::Shown(m_pView->m_pClock));
        RunSeconds(r.seconds);
        ASSERT_TRUE(m_pView->Feed(JSYS_SUB_S_GAME_FREE, GameFree(9)));
        EXPECT_EQ("time_title_free.png", caption());
        EXPECT_TRUE(viewtest::Shown(m_pView->m_pClock));
        const TableBoxes after = BoxesOf(m_pView);
        EXPECT_GE(after.result.size(), 8u);  // four pictures and four labels, glows after a shark
        EXPECT_EQ(std::vector<std::string>{}, ClockAndResultOverlaps(m_pView));
        ASSERT_TRUE(m_pView->Feed(JSYS_SUB_S_GAME_START, GameStart(1000000, 20)));
    }

    // Entering while a result is shown: the clock counts the result's time.
    PlayScene scene;
    ASSERT_TRUE(m_pView->Scene(JSYS_STATUS_END, scene.Data()));
    EXPECT_EQ("time_title_result.png", caption());
    EXPECT_TRUE(viewtest::Shown(m_pView->m_pClock));
}

TEST_F(JSYSViewTest, HistoryKeepsElevenKindsFromGameStartsAndScenes) {
    for (int k = 0; k < 13; ++k) m_pView->AddHistory(k % 10);
    ASSERT_EQ(11u, m_pView->m_History.size());
    EXPECT_EQ(2, m_pView->m_History.front());
    EXPECT_EQ(2, m_pView->m_History.back());

    // A scene replaces the history (a second scene after a reconnection adds nothing twice);
    // empty entries and slots off the ring are skipped.
    ASSERT_TRUE(m_pView->Scene(0, FreeScene(1000, {11, JSYS_NO_SLOT, 27, 28, -1, 0})));
    EXPECT_EQ((std::deque<int>{9, 5, 8}), m_pView->m_History);
    ASSERT_TRUE(m_pView->Scene(0, FreeScene(1000, {11, JSYS_NO_SLOT, 27, 28, -1, 0})));
    EXPECT_EQ((std::deque<int>{9, 5, 8}), m_pView->m_History);
    ASSERT_TRUE(m_pView->Scene(0, FreeScene(1000, {})));
    EXPECT_TRUE(m_pView->m_History.empty());

    // The first slot of a game end enters at the next game start; the second never does.
    ASSERT_TRUE(m_pView->Feed(JSYS_SUB_S_GAME_START, GameStart(1000, 20)));
    ASSERT_TRUE(m_pView->Feed(JSYS_SUB_S_GAME_END, GameEnd(11, 19, 0, true)));
    EXPECT_TRUE(m_pView->m_History.empty());
    ASSERT_TRUE(m_pView->Feed(JSYS_SUB_S_GAME_START, GameStart(1000, 20)));
    EXPECT_EQ((std::deque<int>{9}), m_pView->m_History);
    int nShown = 0;
    for (int k = 0; k < 11; ++k) nShown += m_pView->m_pHistoryLayer->getChildByTag(k)->isVisible();
    EXPECT_EQ(1, nShown);
}

TEST_F(JSYSViewTest, EasingCurves) {
    const struct {
        int type;
        float a, b, t, expected;
    } cases[] = {{3, 0, 100, 0, 0},    {3, 0, 100, 0.5f, 50},  {3, 0, 100, 1, 100},  {3, 20, 173, 0.25f, 29.5625f},
                 {-2, 1, 8, 0, 1},     {-2, 1, 8, 0.5f, 8},    {-2, 1, 8, 1, 1},     {-2, 200, 255, 0.25f, 213.75f},
                 {2, 0, 10, 0.5f, 5},  {-3, 0, 10, 0.5f, 10},  {-1, 0, 10, 0.75f, 5}, {7, 0, 10, 0.3f, 3}};
    for (const auto& c : cases)
        EXPECT_NEAR(c.expected, V::Tween(c.type, c.a, c.b, c.t), 1e-4) << c.type << " at " << c.t;
}

TEST_F(JSYSViewTest, FirstRunLandsOnTheResultAndShowsTheWin) {
    Betting();
    m_pView->m_State.nTargetSlot = 20;  // the last run stopped at slot 20
    ASSERT_TRUE(m_pView->Feed(JSYS_SUB_S_GAME_END, GameEnd(12, 0, 4000, false, 0, 70000000)));
    EXPECT_EQ(JSYS_PHASE_RESULT, m_pView->m_State.cbPhase);
    for (int a = 0; a < JSYS_AREA_COUNT; ++a) EXPECT_TRUE(StateOf(m_pView->m_pAreaButtons[a]) == kOff);
    EXPECT_EQ("70000000", Label(V::TAG_ROLLING));
    EXPECT_EQ("0", Label(V::TAG_OWN_WIN));
    EXPECT_EQ(20, m_pView->m_State.nStartSlot);
    size_t nMostLit = 0;
    for (int step = 0; step < 149; ++step) {
        advance(0.05f, 0.05f);
        nMostLit = std::max(nMostLit, LitSlots().size());
    }
    EXPECT_EQ(8u, nMostLit);
    EXPECT_EQ("0", Label(V::TAG_OWN_WIN));
    RunSeconds(0.3f);
    EXPECT_EQ(6 * 28 + 12, m_pView->m_State.nLastHead);
    EXPECT_EQ(std::vector<int>{12}, LitSlots());
    EXPECT_EQ("4000", Label(V::TAG_OWN_WIN));
    EXPECT_TRUE(m_pView->m_pPlateLayer->isVisible());
    EXPECT_TRUE(Played("JSYS/sound/ANIMAL_MONKEY"));
    // Monkey, a beast: its own area and all beasts pulse.
    for (int a = 0; a < JSYS_AREA_COUNT; ++a)
        EXPECT_EQ(a == 2 || a == 11, m_pView->m_pPulsing[a] != nullptr) << "area " << a;
    // Nothing follows an animal; the next game start puts the table back.
    RunSeconds(6.0f);
    EXPECT_EQ(2, m_pView->m_State.nRunNumber);
    EXPECT_EQ(std::vector<int>{12}, LitSlots());
    ASSERT_TRUE(m_pView->Feed(JSYS_SUB_S_GAME_START, GameStart(1004000, 20)));
    EXPECT_TRUE(LitSlots().empty());
    EXPECT_FALSE(m_pView->m_pPlateLayer->isVisible());
    for (auto& lamp : m_pView->m_Lamps) {
        EXPECT_FLOAT_EQ(1.0f, lamp.second->getScale());
        EXPECT_EQ(0u, lamp.second->numberOfRunningActions());
    }
    for (int a = 0; a < JSYS_AREA_COUNT; ++a) EXPECT_EQ(nullptr, m_pView->m_pPulsing[a]);
    EXPECT_EQ("1004000", Label(V::TAG_OWN_GOLD));
}

TEST_F(JSYSViewTest, SharkRunsTwiceAndShowsTheWinAfterTheSecondRun) {
    const struct {
        int first, second;
        float secondRunStart;   // seconds after the game end
        float secondShown;
        std::vector<int> pulsing;
    } cases[] = {{0, 6, 24.0f, 28.0f, {0, 8, 11}}, {4, 19, 33.0f, 37.0f, {7, 9, 10}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        Betting();
        ASSERT_TRUE(m_pView->Feed(JSYS_SUB_S_GAME_END, GameEnd(c.first, c.second, 9000, true, 77)));
        RunSeconds(11.9f);
        EXPECT_TRUE(LitSlots().empty());  // the shark show first
        RunSeconds(7.7f);                 // the first run has stopped on the shark
        EXPECT_EQ(std::vector<int>{c.first}, LitSlots());
        EXPECT_EQ("0", Label(V::TAG_OWN_WIN));
        RunSeconds(c.secondRunStart - 19.6f + 2.0f);  // well inside the second run
        EXPECT_EQ(2, m_pView->m_State.nRunNumber);
        const std::vector<int> lit = LitSlots();
        ASSERT_EQ(2u, lit.size());  // the running lamp beside the first result's
        EXPECT_TRUE(lit[0] == c.first || lit[1] == c.first);
        RunSeconds(c.secondShown - c.secondRunStart - 2.0f + 0.2f);
        EXPECT_EQ("9000", Label(V::TAG_OWN_WIN));
        std::vector<int> lit2 = LitSlots();
        EXPECT_EQ((std::vector<int>{std::min(c.first, c.second), std::max(c.first, c.second)}), lit2);
        std::vector<int> pulsing;
        for (int a = 0; a < JSYS_AREA_COUNT; ++a)
            if (m_pView->m_pPulsing[a] != nullptr) pulsing.push_back(a);
        EXPECT_EQ(c.pulsing, pulsing);
        RunSeconds(5.0f);
        EXPECT_EQ(3, m_pView->m_State.nRunNumber);
    }
}

TEST_F(JSYSViewTest, RoundsWithEveryShowFindAllTheirPicturesAndSounds) {
    clearMissingResourceNames();
    Betting();
    for (int s = 0; s < JSYS_SLOT_COUNT; ++s) {  // every kind lands once at least
        ASSERT_TRUE(m_pView->Feed(JSYS_SUB_S_PLAY_BET, PlayBet(kSelfChair, s % JSYS_AREA_COUNT, 1000)));
        ASSERT_TRUE(m_pView->Feed(JSYS_SUB_S_GAME_END, GameEnd(s, s == 4 || s == 0 ? 12 : 0, 1000, s == 4 || s == 0, 60)));
        RunSeconds(s == 4 ? 42.0f : s == 0 ? 33.0f : 12.5f);
        ASSERT_TRUE(m_pView->Feed(JSYS_SUB_S_GAME_FREE, GameFree(5)));
        ASSERT_TRUE(m_pView->Feed(JSYS_SUB_S_GAME_START, GameStart(1000000, 20)));
        m_pView->StartCountdown(s % 10);
    }
    ASSERT_EQ(11u, m_pView->m_History.size());
    const std::set<std::string> missing = missingResourceNames();
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}

TEST_F(JSYSViewTest, TankSwimsAndFigureRollsUntilTheViewLeaves) {
    m_pView->removeFromParentAndCleanup(true);
    m_pView = nullptr;
    JSYSGameViewLayer* pView = JSYSGameViewLayer::create(m_pScene);
    ASSERT_NE(nullptr, pView);
    pView->OnGameSceneMessage(0, FreeScene(1000, {5}).data(), 69);
    advance(12.0f);  // fish swim, the rolling figure rolls
    EXPECT_NE("0", std::string(pView->m_pRollingLabel->getString()));
    pView->removeFromParentAndCleanup(true);
    advance(1.0f);
}

}  // namespace
