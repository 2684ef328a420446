// The guard's counts and waits on a clock the test moves: the waits after each failure, what a
// right password and time forget, the addresses an account logged on from, and the registrations
// an address may make in an hour.
#include <gtest/gtest.h>

#include "AccessGuard.h"

using namespace hallserver;

namespace {

typedef AccessGuard::Clock Clock;
typedef std::chrono::milliseconds ms;
const DWORD kUser = 10001, kOther = 10002;
const uint32_t kHere = 0x7F000001, kThere = 0x7F000002;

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
    EXPECT_EQ(t0 + ms(500), guard.CheckTime(kUser, kHere, t0));
    EXPECT_EQ(t0 + ms(500), guard.CheckTime(kUser, kThere, t0));  // the account waits from anywhere
    EXPECT_EQ(t0 + ms(500), guard.CheckTime(kOther, kHere, t0));  // the address for any account
    EXPECT_EQ(t0, guard.CheckTime(kOther, kThere, t0));
    EXPECT_EQ(t0 + ms(500), guard.CheckTime(0, kHere, t0));        // no such account: the address
    EXPECT_EQ(t0, guard.CheckTime(0, kThere, t0));

    guard.Passed(kUser, kHere, t0 + ms(500));
    EXPECT_EQ(0u, guard.GetAccountFailures(kUser));
    EXPECT_EQ(3u, guard.GetAddressFailures(kHere));
    EXPECT_EQ(t0, guard.CheckTime(kUser, kHere, t0));               // his address: no wait for it
    EXPECT_EQ(t0 + ms(500), guard.CheckTime(kOther, kHere, t0));    // others still wait
    for (int i = 0; i < 3; ++i) guard.Failed(kUser, kThere, t0);
    EXPECT_EQ(t0 + ms(500), guard.CheckTime(kUser, kHere, t0));     // his own account's failures do count

    const Clock::time_point later = t0 + rules.forgetAfter;
    EXPECT_EQ(later, guard.CheckTime(kOther, kHere, later));
    EXPECT_EQ(later, guard.CheckTime(kUser, kThere, later));
    guard.Failed(kUser, kThere, later);
    EXPECT_EQ(1u, guard.GetAccountFailures(kUser));  // counted anew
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
