// The log of refusals: one line each, at most a minute's share, and what was not logged is told
// on the next line, so a stranger's flood of requests cannot flood the log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sessions.h"

using namespace hallserver;

namespace {

TEST(SessionsLog, RefusalsAreLoggedWithinTheRateAndAllCounted) {
    Sessions sessions;
    Sessions::Clock::time_point now = Sessions::Clock::now();
    sessions.SetClock([&] { return now; });
    std::vector<std::string> lines;
    sessions.SetLogWriter([&](const std::string& line) { lines.push_back(line); });

    const size_t nBurst = Sessions::kMaxLogLines + 5;
    for (size_t i = 0; i < nBurst; ++i) {
        sessions.LogRefusal("request " + std::to_string(i));
        now += std::chrono::seconds(1);
    }
    ASSERT_EQ(Sessions::kMaxLogLines, lines.size());
    EXPECT_EQ("refused: request 0", lines.front());
    EXPECT_EQ(nBurst, sessions.GetRefusalCount());

    // A minute after the first line a new share starts, and the first line of it tells the rest.
    now += std::chrono::seconds(60 - nBurst);
    sessions.LogRefusal("late");
    ASSERT_EQ(Sessions::kMaxLogLines + 1, lines.size());
    EXPECT_EQ("refused: late (and 5 refusals not logged before)", lines.back());
    sessions.LogRefusal("later");
    EXPECT_EQ("refused: later", lines.back());
}

}  // namespace
