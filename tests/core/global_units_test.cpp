// The global state's own operations: levels, seats, the chair table, tasks and rank lists.
#include <gtest/gtest.h>

#include <cstring>

#include "GlobalUnits.h"

namespace {

// Checks the operations of GlobalUnits that need no engine: score levels, the turn from chair to
// view seat, the chair table, and the task, rank and account lists. Most tests work on an instance
// of their own, so nothing they store reaches another test; the level test calls the shared
// g_GlobalUnits. The expected values sit mainly at the edges of ranges, where signed and unsigned
// 16-bit arithmetic would differ or where a limit is just met.
TEST(GlobalUnits, StartsWithTheDocumentedValues) {
    GlobalUnits fresh;
    EXPECT_TRUE(fresh.m_bSingleMode);
    EXPECT_EQ(fresh.m_wMeChairID, 1);
    EXPECT_EQ(fresh.m_LoginAccount.cbSavePassword, 1);
    EXPECT_EQ(fresh.m_UserData.dwUserID, 0u);
    EXPECT_EQ(fresh.m_szTablePass[0], '\0');
    for (tagRoomUserData* p : fresh.m_pTableUserItem) EXPECT_EQ(p, nullptr);
}

TEST(GlobalUnits, LevelOfAScore) {
    // A level begins exactly at its threshold: 999 is level 1 and 1000 is level 2. Scores below
    // zero stay at level 1, and level 12 has no upper end.
    const struct {
        int64 score;
        int level;
    } cases[] = {{-5, 1},        {0, 1},         {999, 1},        {1000, 2},       {9999, 2},
                 {10000, 3},     {100000, 4},    {400000, 5},     {800000, 6},     {1600000, 7},
                 {5000000, 8},   {10000000, 9},  {20000000, 10},  {50000000, 11},  {99999999, 11},
                 {100000000, 12}, {INT64_MAX, 12}};
    for (const auto& c : cases) EXPECT_EQ(g_GlobalUnits.GetUserLevel(c.score), c.level) << c.score;
}

TEST(GlobalUnits, ChairToViewSeat) {
    GlobalUnits g;
    // For two to eight chairs the seats fit (chair - me + chairs / 2) modulo chairs: with 4
    // chairs, me 0 and chair 1 that is 1 - 0 + 2 = 3. The rows with 9 and 100 chairs add no half,
    // so the own chair lands in seat 0. With no chairs only chair - me is left, and 5 - 7 wraps to
    // 65534.
    const struct {
        WORD chairs, me, chair, seat;
    } cases[] = {
        {4, 2, 0, 0}, {4, 2, 1, 1}, {4, 2, 2, 2}, {4, 2, 3, 3},     // own chair in the middle seat
        {4, 0, 0, 2}, {4, 0, 1, 3}, {4, 0, 2, 0}, {4, 0, 3, 1},
        {2, 0, 0, 1}, {2, 0, 1, 0}, {3, 1, 1, 1}, {5, 4, 4, 2},
        {6, 5, 5, 3}, {7, 0, 0, 3}, {8, 3, 3, 4}, {8, 3, 2, 3},
        {100, 37, 37, 0}, {100, 37, 38, 1}, {1, 0, 0, 0}, {9, 2, 2, 0},
        {0, 1, 5, 4},                                                // no configuration yet: no reduction
        {0, 7, 5, 65534},                                            // and 16-bit wrapping
    };
    for (const auto& c : cases) {
        g.m_wChairCount = c.chairs;
        g.m_wMeChairID = c.me;
        EXPECT_EQ(g.ChairToViewSeat(c.chair), c.seat) << c.chairs << " chairs, me " << c.me << ", chair " << c.chair;
    }
}

TEST(GlobalUnits, ChairTableTakesChairsBelow200AndClearsWithFFFF) {
    GlobalUnits g;
    // Any non-null address will do, as the table's entries are only compared.
    tagRoomUserData* user = reinterpret_cast<tagRoomUserData*>(&g);  // never dereferenced
    EXPECT_TRUE(g.SetUserInfo(0, user));
    EXPECT_TRUE(g.SetUserInfo(199, user));
    EXPECT_FALSE(g.SetUserInfo(200, user));
    EXPECT_FALSE(g.SetUserInfo(0xFFFE, user));
    EXPECT_EQ(g.m_pTableUserItem[0], user);
    EXPECT_EQ(g.m_pTableUserItem[199], user);
    // 0xFFFF is no chair but the order to empty the whole table, while its neighbour 0xFFFE is
    // refused like any chair from 200 up.
    EXPECT_TRUE(g.SetUserInfo(0xFFFF, nullptr));
    for (tagRoomUserData* p : g.m_pTableUserItem) EXPECT_EQ(p, nullptr);
}

// Zeroes the whole struct first, so fields the test does not name hold no stray values.
EveryTaskDef Task(WORD id, BYTE status, int64 goal, int64 progress) {
    EveryTaskDef t;
    std::memset(&t, 0, sizeof(t));
    t.wTaskID = id;
    t.cbTaskStatus = status;
    t.lTaskGoal = goal;
    t.lTaskProgress = progress;
    return t;
}

TEST(GlobalUnits, TasksAreFoundDailyFirstAndFinishByStatus) {
    GlobalUnits g;
    EXPECT_EQ(g.SearchTask(1), nullptr);
    EXPECT_FALSE(g.SetTaskProgress(1, 1, 5));
    EXPECT_FALSE(g.IsTaskFinished(1));

    // Task 7 is in both lists with different goals, 10 and 99, so a search that took the grow list
    // first would show up.
    g.m_vecDailyTask = {Task(0xFFFF, 0, 10, 0), Task(7, 0, 10, 0)};
    g.m_vecGrowTask = {Task(7, 0, 99, 0), Task(3, 0, 10, 0)};
    // The result points into the vector itself, so it holds only until the list is sorted or
    // assigned again.
    EXPECT_EQ(g.SearchTask(7), &g.m_vecDailyTask[1]);
    EXPECT_EQ(g.SearchTask(3), &g.m_vecGrowTask[1]);

    EXPECT_FALSE(g.SetTaskProgress(7, 0, 4));  // in progress
    EXPECT_EQ(g.m_vecDailyTask[1].lTaskProgress, 4);
    EXPECT_TRUE(g.SetTaskProgress(7, 1, 4));   // finished: progress becomes the goal
    EXPECT_EQ(g.m_vecDailyTask[1].lTaskProgress, 10);
    // Only status 1 reports a finish by returning true. Status 2 also lifts the progress to the
    // goal, from 0 to 10 and not to the 1 passed in, but returns false.
    EXPECT_FALSE(g.SetTaskProgress(3, 2, 1));  // reward received
    EXPECT_EQ(g.m_vecGrowTask[1].lTaskProgress, 10);

    g.SortTaskList();
    EXPECT_EQ(g.m_vecDailyTask[0].wTaskID, 7);  // unsigned order: 0xFFFF last
    EXPECT_EQ(g.m_vecGrowTask[0].wTaskID, 3);
    // Read as signed 16-bit, 0x8000 would be negative and come before 1.
    EXPECT_TRUE(ComparisonID(Task(1, 0, 0, 0), Task(0x8000, 0, 0, 0)));
}

TEST(GlobalUnits, RankItemsGoToTheirListByType) {
    GlobalUnits g;
    tagRankItem item;
    std::memset(&item, 0, sizeof(item));
    // Type 0 goes to the first list; types 1 and 2 share the second, so each list ends with two
    // items.
    for (WORD type : {0, 1, 2, 0}) {
        item.wListType = type;
        g.AddRankItem(&item);
    }
    EXPECT_EQ(g.m_vecRankList[0].size(), 2u);
    EXPECT_EQ(g.m_vecRankList[1].size(), 2u);
    g.ClearRankList();
    EXPECT_TRUE(g.m_vecRankList[0].empty());
    EXPECT_TRUE(g.m_vecRankList[1].empty());
}

TEST(GlobalUnits, AddAccountKeepsOneEntryPerAccountMostRecentFirst) {
    GlobalUnits g;
    tagAccountInfo a = {"a", "1", 1}, b = {"b", "2", 1}, c = {"c", "3", 1}, B = {"B", "4", 0}, b2 = {"b", "5", 0};
    // Each new account goes to the front, which gives B, c, b, a before b is added again.
    for (const tagAccountInfo* p : {&a, &b, &c, &B}) g.AddAccount(p);
    g.AddAccount(&b2);  // in the middle: moves to the front with the new password and flag
    ASSERT_EQ(g.m_vecAccount.size(), 4u);
    const char* order[] = {"b", "B", "c", "a"};  // case matters
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(g.m_vecAccount[i].szAccount, order[i]);
    EXPECT_STREQ(g.m_vecAccount[0].szPassword, "5");
    EXPECT_EQ(g.m_vecAccount[0].cbSavePassword, 0);
}

}  // namespace
