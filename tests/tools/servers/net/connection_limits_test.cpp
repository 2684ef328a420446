// The connection bounds of the servers of one process, made to fit its descriptors, and the
// descriptor limit raised at start.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include "ConnectionLimits.h"

using namespace hallserver;

namespace {

// Each server's bound of all its connections is its share of what the process may open (less what
// the rest of the process keeps); an address's caps follow it; a large limit keeps the defaults.
TEST(ConnectionLimitsTest, BoundsFitTheDescriptors) {
    const ConnectionLimits defaults;
    const struct {
        size_t nDescriptors, nServers;
    } cases[] = {{1024, 14}, {1024, 1}, {256, 14}, {4096, 14}, {100, 50}, {0, 14}, {size_t(1) << 20, 14}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.nDescriptors) + " descriptors, " + std::to_string(c.nServers) + " servers");
        const ConnectionLimits limits = ConnectionLimits::FitDescriptors(c.nDescriptors, c.nServers);
        EXPECT_GE(limits.nMaxConnections, 1u);
        EXPECT_LE(limits.nMaxConnections, defaults.nMaxConnections);
        if (c.nDescriptors > ConnectionLimits::kReservedDescriptors + c.nServers)
            EXPECT_LE(limits.nMaxConnections * c.nServers + ConnectionLimits::kReservedDescriptors, c.nDescriptors);
        EXPECT_LE(limits.nMaxPerAddress, limits.nMaxPerAddressAll);
        EXPECT_LE(limits.nMaxPerAddressAll, limits.nMaxConnections);
        EXPECT_GE(limits.nMaxPerAddress, 1u);
        EXPECT_EQ(defaults.nMaxPerUser, limits.nMaxPerUser);
    }
    const ConnectionLimits large = ConnectionLimits::FitDescriptors(size_t(1) << 20, 14);
    EXPECT_EQ(defaults.nMaxConnections, large.nMaxConnections);
    EXPECT_EQ(defaults.nMaxPerAddress, large.nMaxPerAddress);
    EXPECT_EQ(defaults.nMaxPerAddressAll, large.nMaxPerAddressAll);
}

// The soft limit is raised to the hard one, and the limit in force returned.
TEST(ConnectionLimitsTest, TheDescriptorLimitIsRaisedToTheHardOne) {
    rlimit before{};
    ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &before));
    if (before.rlim_max == RLIM_INFINITY || before.rlim_max < 128) GTEST_SKIP() << "no finite hard limit to raise to";
    rlimit lowered = before;
    lowered.rlim_cur = 128;  // above what a test process holds
    ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &lowered));
    EXPECT_EQ(static_cast<size_t>(before.rlim_max), RaiseDescriptorLimit());
    rlimit after{};
    ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &after));
    EXPECT_EQ(before.rlim_max, after.rlim_cur);
    setrlimit(RLIMIT_NOFILE, &before);
}

}  // namespace
