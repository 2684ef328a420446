// The guard's counts and waits on a clock the test moves: the waits after each failure, what a
// right password and time forget, the machines an account logged on from, the turns of the
// checks (one per due time of a key, none refused, the player's own first, then the machines with
// fewer failures, then the earlier), and the registrations an address may make in an hour.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "AccessGuard.h"

using namespace hallserver;

namespace {

typedef AccessGuard::Clock Clock;
typedef std::chrono::milliseconds ms;
const DWORD kUser = 10001, kOther = 10002;
const uint32_t kHere = 0x7F000001, kThere = 0x7F000002, kElsewhere = 0x7F000003;

TEST(AccessGuardTest, WaitsDoubleAfterTheFirstFailureUpToTheLargest) {
    const struct {
        size_t nFailures;
        long long nWaitMs;
    } cases[] = {{0, 0}, {1, 0}, {2, 250}, {3, 500}, {4, 1000}, {6, 4000}, {7, 8000}, {8, 8000}, {1000, 8000}};
    for (const auto& c : cases)
        EXPECT_EQ(c.nWaitMs, AccessGuard::Delay(c.nFailures, ms(250), ms(8000)).count()) << c.nFailures;
    EXPECT_EQ(16000, AccessGuard::Delay(8, ms(250), ms(16000)).count());
}

// The check waits for both keys; a right password forgets the account's failures and makes the
// address one the account logs on from, whose own failures then do not delay that account; time
// forgets both.
TEST(AccessGuardTest, ChecksWaitForTheAccountAndTheAddress) {
    AccessGuard guard;
    const AccessRules rules;
    const Clock::time_point t0 = Clock::now();
    for (int i = 0; i < 3; ++i) guard.Failed(kUser, kHere, t0);
    EXPECT_EQ(t0 + ms(500), guard.DueTime(kUser, kHere, t0));
    EXPECT_EQ(t0 + ms(500), guard.DueTime(kUser, kThere, t0));  // the account waits from anywhere
    EXPECT_EQ(t0 + ms(500), guard.DueTime(kOther, kHere, t0));  // the address for any account
    EXPECT_EQ(t0, guard.DueTime(kOther, kThere, t0));
    EXPECT_EQ(t0 + ms(500), guard.DueTime(0, kHere, t0));        // no such account: the address
    EXPECT_EQ(t0, guard.DueTime(0, kThere, t0));

    guard.Passed(kUser, kHere, t0 + ms(500));
    EXPECT_EQ(0u, guard.GetAccountFailures(kUser));
    EXPECT_EQ(3u, guard.GetAddressFailures(kHere));
    EXPECT_EQ(t0, guard.DueTime(kUser, kHere, t0));               // his machine: no wait for it
    EXPECT_EQ(t0 + ms(500), guard.DueTime(kOther, kHere, t0));    // others still wait
    for (int i = 0; i < 3; ++i) guard.Failed(kUser, kThere, t0);
    EXPECT_EQ(t0 + ms(500), guard.DueTime(kUser, kHere, t0));     // his own account's failures do count

    const Clock::time_point later = t0 + rules.forgetAfter;
    EXPECT_EQ(later, guard.DueTime(kOther, kHere, later));
    EXPECT_EQ(later, guard.DueTime(kUser, kThere, later));
    guard.Failed(kUser, kThere, later);
    EXPECT_EQ(1u, guard.GetAccountFailures(kUser));  // counted anew
}

// Requests of the servers' roads as the guard sees them: each asks, is held until the time it is
// given and asks again then, and reports a wrong password when it is its turn. The clock moves to
// the next time someone was told; the order of the checks is what the guard decided.
class Crowd {
public:
    explicit Crowd(AccessGuard& guard, Clock::time_point t0) : m_Guard(guard), m_Now(t0) {}

    void Ask(const std::string& name, DWORD dwUserID, uint32_t dwAddress, bool bRight = false) {
        const unsigned int conn = static_cast<unsigned int>(m_Requests.size() + 1);
        m_Requests.push_back({name, dwUserID, dwAddress, bRight, CheckAsker{this, conn}, m_Now});
        AskLocked(m_Requests.back());
    }
    // Moves the clock to the earliest time told and lets every request due then ask again (in the
    // order given, or backwards), until nobody waits or the clock passes tEnd.
    void RunUntil(Clock::time_point tEnd, bool bBackwards = false) {
        for (;;) {
            Clock::time_point next = Clock::time_point::max();
            for (const Request& r : m_Requests)
                if (!r.bDone) next = std::min(next, r.due);
            if (next == Clock::time_point::max() || next > tEnd) return;
            m_Now = std::max(m_Now, next);
            std::vector<Request*> due;
            for (Request& r : m_Requests)
                if (!r.bDone && r.due <= m_Now) due.push_back(&r);
            if (bBackwards) std::reverse(due.begin(), due.end());
            for (Request* r : due)
                if (!r->bDone) AskLocked(*r);
        }
    }
    // The names of the requests in the order they were checked, and when.
    const std::vector<std::pair<std::string, Clock::time_point>>& Checked() const { return m_Checked; }
    Clock::time_point Now() const { return m_Now; }
    void Gone(const std::string& name) {
        for (Request& r : m_Requests)
            if (r.name == name && !r.bDone) {
                r.bDone = true;
                m_Guard.EndTurn(r.asker);
            }
    }

private:
    struct Request {
        std::string name;
        DWORD dwUserID;
        uint32_t dwAddress;
        bool bRight;
        CheckAsker asker;
        Clock::time_point due;
        bool bDone = false;
    };
    void AskLocked(Request& r) {
        Clock::time_point due;
        if (m_Guard.AskCheck(r.dwUserID, r.dwAddress, r.asker, m_Now, &due) == CheckTurn::Later) {
            if (due <= m_Now) {  // told to come back when it already is: it would never be served
                ADD_FAILURE() << r.name << " told to ask again at once";
                r.bDone = true;
            }
            r.due = due;
            return;
        }
        r.bDone = true;
        m_Checked.emplace_back(r.name, m_Now);
        if (r.bRight)
            m_Guard.Passed(r.dwUserID, r.dwAddress, m_Now, r.asker);
        else
            m_Guard.Failed(r.dwUserID, r.dwAddress, m_Now, r.asker);
    }

    AccessGuard& m_Guard;
    Clock::time_point m_Now;
    std::vector<Request> m_Requests;
    std::vector<std::pair<std::string, Clock::time_point>> m_Checked;
};

std::vector<std::string> Names(const std::vector<std::pair<std::string, Clock::time_point>>& checked) {
    std::vector<std::string> names;
    for (const auto& entry : checked) names.push_back(entry.first);
    return names;
}

// However many links, servers and addresses ask for one account's check, none is refused: each
// waits, and the account is checked once per due time, whichever order the held requests come
// back in. Gone requests leave nothing.
TEST(AccessGuardTest, AnAccountIsCheckedOncePerDueTimeAndNobodyIsRefused) {
    for (const bool bBackwards : {false, true}) {
        SCOPED_TRACE(bBackwards ? "held requests come back in reverse" : "in order");
        AccessGuard guard;
        const AccessRules rules;
        const Clock::time_point t0 = Clock::now();
        Crowd crowd(guard, t0);
        for (int i = 0; i < 12; ++i)
            crowd.Ask("guess" + std::to_string(i), kUser, 0x7F000100 + static_cast<uint32_t>(i % 4));
        crowd.Ask("gone", kUser, 0x7F000200);
        crowd.Gone("gone");
        crowd.RunUntil(t0 + std::chrono::hours(1), bBackwards);
        const auto& checked = crowd.Checked();
        ASSERT_EQ(12u, checked.size());
        for (size_t i = 1; i < checked.size(); ++i) {
            // After i failures of the account, and those of the address.
            const ms wait = AccessGuard::Delay(i, rules.firstDelay, rules.maxAccountDelay);
            EXPECT_GE(checked[i].second - checked[i - 1].second, wait) << i;
        }
        EXPECT_EQ(0u, guard.GetWaitingCount());
    }
}

// The order of the checks: the player's machine first (it needs no turn of its address), then
// machines with fewer failures, then the earlier; a machine's later requests for the account wait
// behind its first. A right password makes the machine known and clears the account's failures.
TEST(AccessGuardTest, ThePlayersMachineFirstThenFewerFailuresThenTheEarlier) {
    AccessGuard guard;
    const Clock::time_point t0 = Clock::now();
    guard.Passed(kUser, kHere, t0);  // he logged on from his machine once
    for (int i = 0; i < 5; ++i) guard.Failed(kOther, kThere, t0);  // a machine that guessed before
    for (int i = 0; i < 3; ++i) guard.Failed(kUser, 0x7F0000FF, t0);  // the account waits: all ask first
    Crowd crowd(guard, t0);
    crowd.Ask("there 1", kUser, kThere);
    crowd.Ask("there 2", kUser, kThere);
    crowd.Ask("elsewhere", kUser, kElsewhere);
    crowd.Ask("new machine", kUser, 0x7F000009, true);
    crowd.Ask("his machine", kUser, kHere, true);
    crowd.RunUntil(t0 + std::chrono::hours(1));
    const std::vector<std::string> want = {"his machine", "elsewhere", "new machine", "there 1", "there 2"};
    EXPECT_EQ(want, Names(crowd.Checked()));
    EXPECT_EQ(0u, guard.GetWaitingCount());
}

// The player's right password from his machine is checked within the account's largest wait of
// his asking, however many machines guess at the account and whenever he comes; the guard of a
// restarted server (a fresh one) asks the same book of machines, which the store keeps.
TEST(AccessGuardTest, ThePlayersMachineWaitsNoLongerThanTheAccountsLargestWait) {
    class Book : public MachineBook {
    public:
        bool IsKnownMachine(DWORD dwUserID, uint32_t dwAddress) const override {
            return known.count(std::make_pair(dwUserID, dwAddress)) > 0;
        }
        void RememberMachine(DWORD dwUserID, uint32_t dwAddress) override {
            known.insert(std::make_pair(dwUserID, dwAddress));
        }
        std::set<std::pair<DWORD, uint32_t>> known;
    } book;
    book.known.insert(std::make_pair(kUser, kHere));
    const AccessRules rules;
    for (const ms arrival : {ms(0), ms(1), ms(4000), ms(7999), ms(31000)}) {
        SCOPED_TRACE("he comes at " + std::to_string(arrival.count()) + " ms");
        AccessGuard guard;  // a restart: the failures are gone, the book is not
        guard.SetMachineBook(&book);
        const Clock::time_point t0 = Clock::now();
        Crowd crowd(guard, t0);
        for (int i = 0; i < 64; ++i)
            crowd.Ask("guess" + std::to_string(i), kUser, 0x7F010000 + static_cast<uint32_t>(i % 32));
        crowd.RunUntil(t0 + arrival);
        const Clock::time_point asked = crowd.Now();
        crowd.Ask("his machine", kUser, kHere, true);
        crowd.RunUntil(asked + rules.maxAccountDelay);
        bool bChecked = false;
        for (const auto& entry : crowd.Checked())
            if (entry.first == "his machine") {
                bChecked = true;
                EXPECT_LE(entry.second - asked, rules.maxAccountDelay);
            }
        EXPECT_TRUE(bChecked);
    }
}

// A client that gives up waiting (its connection closes) and asks again from the same machine a
// moment later keeps the place its request had; one that comes back later than that has lost it.
TEST(AccessGuardTest, AClientThatGivesUpAndAsksAgainSoonKeepsItsPlace) {
    for (const bool bSoon : {true, false}) {
        SCOPED_TRACE(bSoon ? "asks again at once" : "asks again after its place has gone");
        AccessGuard guard;
        const Clock::time_point t0 = Clock::now();
        for (int i = 0; i < 4; ++i) guard.Failed(kUser, 0x7F0000FF, t0);  // the account waits a second
        Crowd crowd(guard, t0);
        crowd.Ask("new machine", kUser, kThere, true);
        crowd.Gone("new machine");  // his client's room logon gave up
        crowd.Ask("guess", kUser, kElsewhere);
        if (!bSoon) crowd.RunUntil(t0 + AccessGuard::kPlaceKept + std::chrono::seconds(1));
        crowd.Ask("new machine again", kUser, kThere, true);
        crowd.RunUntil(t0 + std::chrono::hours(1));
        const std::vector<std::string> soon = {"new machine again", "guess"};
        const std::vector<std::string> late = {"guess", "new machine again"};
        EXPECT_EQ(bSoon ? soon : late, Names(crowd.Checked()));
    }
}

// Requests that each need a key another one holds the best turn of, around a circle (two accounts
// guessed from two machines): the one order lets the first of them go, and then all in turn.
TEST(AccessGuardTest, RequestsOverTwoKeysEachNeverBlockOneAnother) {
    AccessGuard guard;
    const Clock::time_point t0 = Clock::now();
    Crowd crowd(guard, t0);
    crowd.Ask("user at here", kUser, kHere);
    crowd.Ask("other at here", kOther, kHere);
    crowd.Ask("other at there", kOther, kThere);
    crowd.Ask("user at there", kUser, kThere);
    crowd.RunUntil(t0 + std::chrono::hours(1));
    EXPECT_EQ(4u, crowd.Checked().size());
    EXPECT_EQ(0u, guard.GetWaitingCount());
}

// The guard's own book, when no store's is given: each account keeps its newest machines, however
// many other accounts log on from however many machines.
TEST(AccessGuardTest, AnAccountsMachinesAreItsOwn) {
    AccessGuard guard;
    const Clock::time_point t0 = Clock::now();
    guard.Passed(kUser, kHere, t0);
    for (uint32_t i = 0; i < 200000; ++i) guard.Passed(20000 + i % 1000, 0x0A000000 + i, t0);
    Clock::time_point due;
    const CheckAsker asker{&guard, 1};
    for (int i = 0; i < 4; ++i) guard.Failed(0, kHere, t0);  // his machine guessed at others
    EXPECT_EQ(CheckTurn::Now, guard.AskCheck(kUser, kHere, asker, t0, &due));  // still his
    guard.EndTurn(asker);
    for (uint32_t i = 0; i < MachineBook::kPerAccount; ++i) guard.Passed(kUser, kThere + 16 + i, t0);
    EXPECT_EQ(CheckTurn::Later, guard.AskCheck(kUser, kHere, asker, t0, &due));  // pushed out by his own
    guard.EndTurn(asker);
}

TEST(AccessGuardTest, AnAddressRegistersItsAccountsOfTheHour) {
    AccessGuard guard;
    const size_t nPerHour = AccessRules().nRegistrationsPerHour;
    const Clock::time_point t0 = Clock::now();
    for (size_t i = 0; i < nPerHour; ++i) {
        ASSERT_TRUE(guard.MayRegister(kHere, t0 + ms(i))) << i;
        guard.Registered(kHere, t0 + ms(i));
    }
    EXPECT_FALSE(guard.MayRegister(kHere, t0 + ms(nPerHour)));
    EXPECT_TRUE(guard.MayRegister(kThere, t0 + ms(nPerHour)));
    EXPECT_FALSE(guard.MayRegister(kHere, t0 + std::chrono::hours(1) - ms(1)));
    EXPECT_TRUE(guard.MayRegister(kHere, t0 + std::chrono::hours(1)));  // the first is an hour old
}

}  // namespace
