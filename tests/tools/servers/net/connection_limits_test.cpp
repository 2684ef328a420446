// The connection bounds of the servers of one process, made to fit its descriptors, and the
// descriptor limit raised at start.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "ConnectionLimits.h"

using namespace hallserver;

namespace {

// Each server's bound of all its connections is its share of what the process may open (less what
// the rest of the process keeps); an address's share is a 32nd of it, or a few when that is less,
// and its cap before logging on no more; a large limit keeps the defaults.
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
        // A handful of machines do not fill a server, and the players of one have room.
        if (limits.nMaxPerAddressAll > ConnectionLimits::kMinAddressShare)
            EXPECT_LE(limits.nMaxPerAddressAll * 32, limits.nMaxConnections);
        EXPECT_GE(limits.nMaxPerAddressAll, std::min(limits.nMaxConnections, ConnectionLimits::kMinAddressShare));
        EXPECT_GE(limits.nMaxPerAddress, 1u);
        EXPECT_EQ(defaults.nMaxPerUser, limits.nMaxPerUser);
    }
    const ConnectionLimits large = ConnectionLimits::FitDescriptors(size_t(1) << 20, 14);
    EXPECT_EQ(defaults.nMaxConnections, large.nMaxConnections);
    EXPECT_EQ(defaults.nMaxPerAddress, large.nMaxPerAddress);
    EXPECT_EQ(defaults.nMaxPerAddressAll, large.nMaxPerAddressAll);
}

// One connection of a view for DecideAdmission: its address (127.0.0.n), how it is bound, and
// what it does: 'p' in play, 'w' its request waits, 'c' closing, 'u' not read since accepted.
struct Link {
    int nAddress;
    LinkBinding eBinding;
    const char* pszFlags;
};
const LinkBinding kNone = LinkBinding::None, kRequest = LinkBinding::Request, kPassword = LinkBinding::Password;

uint32_t Address(int n) { return 0x7F000000u + uint32_t(n); }

// The view of the links: ids and ages follow their order, the first the oldest.
std::vector<LinkView> View(const std::vector<Link>& links) {
    std::vector<LinkView> view;
    const LimitClock::time_point start;
    for (size_t i = 0; i < links.size(); ++i) {
        LinkView link;
        const std::string flags = links[i].pszFlags;
        link.id = ConnId(100 + i);
        link.dwAddress = Address(links[i].nAddress);
        link.eBinding = links[i].eBinding;
        link.bInPlay = flags.find('p') != std::string::npos;
        link.bWaiting = flags.find('w') != std::string::npos;
        link.bClosing = flags.find('c') != std::string::npos;
        link.bRead = flags.find('u') == std::string::npos;
        link.opened = start + std::chrono::seconds(i);
        view.push_back(link);
    }
    return view;
}

std::string Text(const Admission& admission) {
    switch (admission.eKind) {
    case Admission::Admit:
        return "admit";
    case Admission::Replace:
        return "in place of link " + std::to_string(int(admission.replaced) - 100);
    case Admission::Refuse:
        break;
    }
    return "refuse";
}

// Who a packet server admits, case by case: the caps of the newcomer's address, then the bound of
// all; which connection goes; which never do. The answer does not depend on the order of the view.
TEST(ConnectionLimitsTest, ANewcomerIsAdmittedInPlaceOfTheRightConnectionOrRefused) {
    const int A = 1, B = 2, C = 3;
    const int kAdmit = -1, kRefuse = -2;  // else the index of the link whose place it takes
    const struct {
        const char* pszCase;
        size_t nCap, nShare, nBound;  // nMaxPerAddress, nMaxPerAddressAll, nMaxConnections
        std::vector<Link> links;
        int nFrom;
        int nExpected;
    } cases[] = {
        {"under every bound", 2, 3, 4, {{A, kNone, ""}, {B, kPassword, ""}}, A, kAdmit},
        {"no bounds at all", 0, 0, 0, {{A, kNone, ""}, {A, kNone, ""}, {A, kNone, ""}}, A, kAdmit},
        {"over its address's cap of links not logged on: a closing one of them first", 2, 8, 8,
         {{A, kNone, ""}, {A, kPassword, "c"}, {A, kNone, "c"}}, A, 2},
        {"over its address's cap: its first two waits are kept, the next of them goes", 2, 8, 8,
         {{A, kNone, "w"}, {A, kNone, "u"}, {A, kNone, ""}}, A, 2},
        {"over its address's cap, those links all kept waits: refused", 2, 8, 8,
         {{A, kNone, "w"}, {A, kNone, "u"}, {A, kPassword, ""}}, A, kRefuse},
        {"at its address's share: one bound by a request before one not logged on but kept", 8, 3, 8,
         {{A, kPassword, ""}, {A, kNone, "w"}, {A, kRequest, ""}}, A, 2},
        {"at its address's share, every link logged on with the password: refused", 8, 2, 8,
         {{A, kPassword, ""}, {A, kPassword, ""}, {B, kNone, ""}}, A, kRefuse},
        {"at its address's share: a closing link logged on with the password goes", 8, 2, 8,
         {{A, kPassword, ""}, {A, kPassword, "c"}}, A, 1},
        {"at the bound: a closing link of any address first", 8, 8, 4,
         {{A, kNone, ""}, {A, kNone, ""}, {A, kNone, ""}, {B, kPassword, "c"}}, C, 3},
        {"at the bound: the address holding the most gives the oldest not logged on", 8, 8, 5,
         {{A, kNone, ""}, {B, kPassword, ""}, {B, kRequest, ""}, {B, kNone, ""}, {B, kNone, ""}}, C, 3},
        {"at the bound: then the oldest bound by a request", 8, 8, 5,
         {{A, kNone, ""}, {B, kPassword, ""}, {B, kRequest, ""}, {B, kPassword, ""}, {B, kRequest, ""}}, C, 2},
        {"at the bound: then the oldest logged on with the password", 8, 8, 4,
         {{A, kNone, ""}, {B, kPassword, ""}, {B, kPassword, ""}, {B, kPassword, ""}}, C, 1},
        {"at the bound: an address holding two more than the newcomer's gives one", 8, 8, 4,
         {{A, kPassword, ""}, {A, kPassword, ""}, {A, kPassword, ""}, {B, kPassword, ""}}, B, 0},
        {"at the bound: one more than the newcomer's gives none", 8, 8, 4,
         {{A, kPassword, ""}, {A, kPassword, ""}, {B, kPassword, ""}, {C, kNone, ""}}, B, kRefuse},
        {"at the bound: links in play never go; the next address holding the most gives one", 8, 8, 5,
         {{A, kPassword, "p"}, {A, kPassword, "p"}, {A, kPassword, "p"}, {B, kPassword, ""}, {B, kPassword, ""}}, C, 3},
        {"at the bound: an address's first two waits (one unread) are kept, its third goes", 8, 8, 4,
         {{A, kNone, "w"}, {A, kNone, "u"}, {A, kNone, "w"}, {A, kPassword, ""}}, B, 2},
        {"at the bound: a third wait goes as it is bound, after a link not logged on", 8, 8, 4,
         {{A, kNone, "w"}, {A, kNone, "w"}, {A, kPassword, "w"}, {A, kNone, ""}}, B, 3},
        {"at the bound: links in play do not count among the kept waits", 8, 8, 4,
         {{A, kPassword, "pw"}, {A, kPassword, "pw"}, {A, kNone, "w"}, {A, kNone, "w"}}, B, kRefuse},
        {"at the bound: of addresses holding the most alike, the oldest link goes", 8, 8, 4,
         {{B, kPassword, ""}, {A, kPassword, ""}, {A, kPassword, ""}, {B, kPassword, ""}}, C, 0},
    };
    std::mt19937 shuffle(7);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        ConnectionLimits limits;
        limits.nMaxPerAddress = c.nCap;
        limits.nMaxPerAddressAll = c.nShare;
        limits.nMaxConnections = c.nBound;
        std::vector<LinkView> view = View(c.links);
        const Admission admission = DecideAdmission(limits, view, Address(c.nFrom));
        const std::string expected = c.nExpected == kAdmit    ? "admit"
                                     : c.nExpected == kRefuse ? "refuse"
                                                              : "in place of link " + std::to_string(c.nExpected);
        EXPECT_EQ(expected, Text(admission));
        for (int i = 0; i < 3; ++i) {
            std::shuffle(view.begin(), view.end(), shuffle);
            EXPECT_EQ(expected, Text(DecideAdmission(limits, view, Address(c.nFrom))));
        }
    }
}

// hallserverd's bounds, every place held by 32 machines whose links all wait (for their passwords'
// turns): each machine keeps its first two, so a newcomer from another machine takes the place of
// the third of the one holding the most (the oldest of those alike), and one from a machine at its
// share that of its own machine's third.
TEST(ConnectionLimitsTest, WaitsFrom32MachinesDoNotFillTheBound) {
    const ConnectionLimits limits = ConnectionLimits::FitDescriptors(size_t(1) << 20, 14);
    ASSERT_EQ(limits.nMaxConnections, 32 * limits.nMaxPerAddressAll);
    std::vector<Link> links;
    for (int nMachine = 0; nMachine < 32; ++nMachine)
        for (size_t i = 0; i < limits.nMaxPerAddressAll; ++i) links.push_back({10 + nMachine, kNone, "w"});
    const std::vector<LinkView> view = View(links);
    EXPECT_EQ("in place of link 2", Text(DecideAdmission(limits, view, Address(1))));
    EXPECT_EQ("in place of link 34", Text(DecideAdmission(limits, view, Address(11))));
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
