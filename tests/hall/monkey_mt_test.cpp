// The monkey's walks (monkey_support.h), one per group of game kinds so that they run side by
// side: the four-player banker, compare-all and six-player tables; San Gong, two-player and Show
// Hand; the hundred-player game and the turntable; the three fish themes. Every walk also goes
// through the login, the hall, its dialogs, the bank and the shop. HALL_MONKEY_SEED and
// HALL_MONKEY_EVENTS replay a walk or make it longer (tools/monkey/run). Then the monkey's own
// checks: a connection that the room drops by itself is reported, a client started anew is in no
// room, a link that the lobby closed before the monkey saw it comes to rest, the guide closes a
// dialog whose close frame another dialog unloaded, and a frozen frame is reported.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "GameRank.h"
#include "GameUserInfo.h"
#include "monkey_support.h"

namespace {

using monkey::MonkeyTest;
using monkey::Plan;

// The plan of a walk through the rooms of these kinds (and the hall's dialogs, unless not).
Plan PlanOf(const char* pszName, std::uint64_t nSeed, long nEvents, std::vector<WORD> kinds,
            bool bHallGoals = true) {
    Plan plan;
    plan.strName = pszName;
    plan.nSeed = nSeed;
    plan.nEvents = nEvents;
    plan.kinds = std::move(kinds);
    plan.bHallGoals = bHallGoals;
    return plan;
}

// A walk's plan; the environment may replay or lengthen it.
Plan Walk(const char* pszName, std::uint64_t nSeed, long nEvents, std::vector<WORD> kinds) {
    return monkey::FromEnvironment(PlanOf(pszName, nSeed, nEvents, std::move(kinds)));
}

TEST_F(MonkeyTest, BankerCompareAllAndSixPlayerTables) {
    Walk(::Walk("tables-4-6", 1, 1500, {0, 163, 166}));
}

TEST_F(MonkeyTest, SanGongTwoPlayerAndShowHand) {
    Walk(::Walk("tables-2-3", 2, 1500, {9, 159, 160}));
}

TEST_F(MonkeyTest, HundredPlayerAndTurntable) {
    Walk(::Walk("rounds", 4, 1200, {165, 2003}));
}

TEST_F(MonkeyTest, FishThemes) {
    Walk(::Walk("fish", 3, 600, {2010, 2011, 2012}));
}

// The room drops the player's connection by itself, once, as soon as he is in the room: the
// walk reports a lost connection that it did not cause, and stops there.
TEST_F(MonkeyTest, AConnectionLostByItselfIsReported) {
    const Plan plan = PlanOf("a dropped room", 7, 600, {163}, false);
    bool bDropped = false;
    m_OnEvent = [&] {
        if (bDropped || rooms.empty() || rooms[0]->GetConnectionCount() == 0 ||
            CLobbyViewManager::getInstance()->GetLobbyState() != LOBBY_STATE_ROOM)
            return;
        bDropped = rooms[0]->DropConnection(rooms[0]->GetConnections().back());
        // The client learns of it as it would: by its next read.
        ASSERT_TRUE(nettest::TickUntil([] { return !ClientSocketSink::GetClientThread()->IsConnected(); }));
    };
    ::testing::TestPartResultArray failures;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        Walk(plan);
    }
    ASSERT_TRUE(bDropped);
    ASSERT_EQ(1, failures.size());
    EXPECT_NE(std::string::npos, std::string(failures.GetTestPartResult(0).message())
                                     .find("a connection was lost that the monkey did not cut"));
    EXPECT_EQ(1u, Seen().found.size());
    EXPECT_LT(Seen().nEvents, plan.nEvents);
}

// A walk that keeps going starts the client anew while the player is in a room: the new client
// is in no room, so nothing is taken for a lost room connection, and the walk goes on.
TEST_F(MonkeyTest, AClientStartedAnewIsInNoRoom) {
    const Plan plan = PlanOf("a new start in a room", 11, 300, {2003}, false);
    bool bRestarted = false;
    m_OnEvent = [&] {
        if (bRestarted || CLobbyViewManager::getInstance()->GetLobbyState() != LOBBY_STATE_ROOM) return;
        bRestarted = true;
        RestartClient();
    };
    Walk(plan);
    ASSERT_TRUE(bRestarted);
    EXPECT_TRUE(Seen().found.empty());
    EXPECT_EQ(1, Seen().nRestarts);
}

// The lobby answers a logon on a fresh link and closes that link (an unknown account) before the
// monkey looks at it: the walk still comes to rest (the client reads the answer and the close)
// and goes on.
TEST_F(MonkeyTest, ALinkTheLobbyClosedBeforeItWasSeenComesToRest) {
    const Plan plan = PlanOf("a logon refused on a fresh link", 5, 60, {163}, false);
    bool bRefused = false;
    m_OnEvent = [&] {
        if (bRefused || g_pLoginLayer == nullptr) return;
        bRefused = true;
        LobbySocketSink::GetInstance()->CloseSocket();
        LoginLayer::SendLogon("nosuchplayer", "123456");
        hallserver::ReceivedMessage logon;
        ASSERT_TRUE(lobby->WaitForReceived(0, MAINID_MB_LOGON, SUBID_MB_LOGON_ACCOUNTS, 5000, &logon));
        // Without a frame the client reads nothing of it yet.
        for (int i = 0; i < 5000; ++i) {
            const std::vector<hallserver::ConnId> conns = lobby->GetConnections();
            if (std::find(conns.begin(), conns.end(), logon.conn) == conns.end()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const std::vector<hallserver::ConnId> conns = lobby->GetConnections();
        ASSERT_EQ(conns.end(), std::find(conns.begin(), conns.end(), logon.conn));
    };
    Walk(plan);
    ASSERT_TRUE(bRefused);
    EXPECT_TRUE(Seen().found.empty());
    EXPECT_GE(Seen().nEvents, plan.nEvents);
}

// The ranking's close button shows a frame whose name the player's page also loads: the page
// opened from the ranking unloads that frame when it closes. The guide still knows the ranking's
// close button by its picture (it closes the ranking as a dialog's close, not as any button it
// happened to pick), at the latest on its fifth step on the ranking (other steps may open a
// player's page, which it closes first).
TEST_F(MonkeyTest, TheGuideClosesADialogWhoseCloseFrameAnotherDialogUnloaded) {
    const Plan plan = PlanOf("a ranking under a closed player's page", 13, 200, {163}, false);
    int nStage = 0;
    int nStepsOnRanking = 0;
    bool bHome = false;
    std::string strClosings;  // the guide's steps that closed the ranking as a dialog
    m_OnEvent = [&] {
        LobbyLayer* pHall = m->GetLobbyLayer();
        if (nStage == 2) {
            // After a step of the guide on the way home: the ranking still on top.
            if (pHall->m_pGameRank != nullptr && TopDialog() == pHall->m_pGameRank) ++nStepsOnRanking;
            return;
        }
        if (nStage != 0 || !AtHome()) return;
        nStage = 1;
        pHall->ShowRank();
        Wait(0.5f, "the ranking comes");
        GameRank* pRank = pHall->m_pGameRank;
        ASSERT_NE(pRank, nullptr);
        ASSERT_GT(pRank->numberOfCellsInTableView(pRank->m_pTableView), 0u);
        cocos2d::CCNode* pPraise = cocos2d::CCNode::create();
        pPraise->setTag(GameRank::kPraiseTagBase);
        pRank->OnMenuClick(pPraise);
        std::vector<GameUserInfo*> pages = testsupport::ChildrenOf<GameUserInfo>(m_pScene);
        ASSERT_EQ(pages.size(), 1u);
        pages[0]->removeFromParentAndCleanup(true);
        cocos2d::CCNode* pClose = screentest::FindItem(pRank, GameRank::kCloseTag);
        ASSERT_NE(pClose, nullptr);
        ASSERT_FALSE(monkey::IsCloseButton(pClose));  // its frame is no longer in the cache
        nStage = 2;
        nStepsOnRanking = 1;
        GoHome("a ranking whose close frame is unloaded");
        bHome = AtHome();
        nStage = 3;
        std::FILE* pTrail = std::tmpfile();
        ASSERT_NE(pTrail, nullptr);
        monkey::Trail::Dump(fileno(pTrail));
        std::rewind(pTrail);
        char szLine[512];
        while (std::fgets(szLine, sizeof(szLine), pTrail) != nullptr)
            strClosings += std::strstr(szLine, "+GameRank] guide: close a dialog") != nullptr ? szLine : "";
        std::fclose(pTrail);
    };
    Walk(plan);
    EXPECT_EQ(nStage, 3);
    EXPECT_TRUE(bHome);
    EXPECT_LE(nStepsOnRanking, 5);
    EXPECT_NE(strClosings, "");
    EXPECT_TRUE(Seen().found.empty());
}

// A frame that never returns ends the process with the report of a frozen frame and the trail.
TEST(MonkeyWatchTest, AFrameThatNeverReturnsIsAFrozenFrame) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_DEATH(
        {
            monkey::Trail::Start("a frozen walk");
            monkey::Trail::Note("#1 [game 163] the frame before");
            monkey::FrameWatch watch(50);
            watch.Begin();
            for (;;) pause();
        },
        "frozen frame: a frame has not returned within 50 ms(.|\n)*#1 \\[game 163\\] the frame before");
}

}  // namespace
