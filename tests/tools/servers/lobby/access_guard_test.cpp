// The guard's counts and waits on a clock the test moves: the waits after each failure, what a
// right password and time forget, the addresses an account logged on from, the turns of the
// checks (one per due time of a key, the player's own first), and the registrations an address
// may make in an hour.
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

// Whoever asks, by however many links, servers and addresses, a key is checked once per due time:
// the first request gets the turn (now, or held until the due time), the others are refused at
// once; a held request asks again when it comes due and is checked then; the turn is free again
// once the check is over or its asker gone.
TEST(AccessGuardTest, AKeyIsCheckedOncePerDueTime) {
    AccessGuard guard;
    const Clock::time_point t0 = Clock::now();
    const int lobby = 0, room = 0;
    const auto asker = [](const int& server, unsigned int conn) { return CheckAsker{&server, conn}; };
    for (int i = 0; i < 2; ++i) guard.Failed(kUser, kThere, t0);
    Clock::time_point due;
    ASSERT_EQ(CheckTurn::Later, guard.AskCheck(kUser, kHere, asker(lobby, 1), t0, &due));
    EXPECT_EQ(t0 + ms(250), due);
    const struct {
        const char* pszCase;
        DWORD dwUserID;
        uint32_t dwAddress;
        CheckAsker who;
    } others[] = {
        {"the account, another link", kUser, kHere, asker(lobby, 2)},
        {"the account, from a room", kUser, kHere, asker(room, 1)},
        {"the account, from another address", kUser, kThere, asker(room, 2)},
        {"another account from the address", kOther, kHere, asker(room, 3)},
        {"no such account from the address", 0, kHere, asker(room, 4)},
    };
    for (const auto& other : others)
        EXPECT_EQ(CheckTurn::Refused, guard.AskCheck(other.dwUserID, other.dwAddress, other.who, t0, &due))
            << other.pszCase;
    EXPECT_EQ(CheckTurn::Later, guard.AskCheck(kOther, kThere, asker(room, 5), t0, &due));  // its keys are free
    guard.EndTurn(asker(room, 5));

    // At the due time the held one is checked, and nobody meanwhile.
    EXPECT_EQ(CheckTurn::Refused, guard.AskCheck(kUser, kThere, asker(room, 6), t0 + ms(250), &due));
    EXPECT_EQ(CheckTurn::Now, guard.AskCheck(kUser, kHere, asker(lobby, 1), t0 + ms(250), &due));
    EXPECT_EQ(CheckTurn::Refused, guard.AskCheck(kUser, kThere, asker(room, 7), t0 + ms(250), &due));
    guard.Failed(kUser, kHere, t0 + ms(250), asker(lobby, 1));
    EXPECT_EQ(0u, guard.GetTurnCount());
    // The next turn: after the next wait.
    EXPECT_EQ(CheckTurn::Later, guard.AskCheck(kUser, kThere, asker(room, 8), t0 + ms(250), &due));
    EXPECT_EQ(t0 + ms(750), due);
    // Its link closed: the turn is free.
    guard.EndTurn(asker(room, 8));
    EXPECT_EQ(CheckTurn::Later, guard.AskCheck(kUser, kThere, asker(lobby, 9), t0 + ms(250), &due));
    EXPECT_EQ(2u, guard.GetTurnCount());  // the account's and the address's
    guard.EndTurn(asker(lobby, 9));
    EXPECT_EQ(0u, guard.GetTurnCount());
}

// The player's own request (from an address the account logged on from) takes the account's next
// turn from a guess of another address, which is refused when it comes due; never from a request
// of a known address, nor from a check being made (his waits a moment). Without failures nobody
// waits.
TEST(AccessGuardTest, ThePlayersOwnRequestTakesTheTurnFromAGuess) {
    AccessGuard guard;
    const Clock::time_point t0 = Clock::now();
    const int server = 0;
    const auto asker = [&](unsigned int conn) { return CheckAsker{&server, conn}; };
    Clock::time_point due;
    EXPECT_EQ(CheckTurn::Now, guard.AskCheck(kUser, kHere, asker(1), t0, &due));
    guard.Passed(kUser, kHere, t0, asker(1));  // his address from now on
    for (int i = 0; i < 4; ++i) guard.Failed(kUser, kThere, t0);

    ASSERT_EQ(CheckTurn::Later, guard.AskCheck(kUser, kThere, asker(2), t0, &due));  // a guess
    const Clock::time_point next = due;
    EXPECT_EQ(t0 + ms(1000), next);
    ASSERT_EQ(CheckTurn::Later, guard.AskCheck(kUser, kHere, asker(3), t0 + ms(10), &due));  // the player
    EXPECT_EQ(next, due);
    EXPECT_EQ(CheckTurn::Refused, guard.AskCheck(kUser, kHere, asker(4), t0 + ms(20), &due));  // known, too late
    EXPECT_EQ(CheckTurn::Refused, guard.AskCheck(kUser, kThere, asker(2), next, &due));       // the guess, due
    EXPECT_EQ(CheckTurn::Now, guard.AskCheck(kUser, kHere, asker(3), next, &due));
    // Another thread's check of his account is being made: he waits a moment; a guess is refused.
    EXPECT_EQ(CheckTurn::Later, guard.AskCheck(kUser, kHere, asker(5), next, &due));
    EXPECT_EQ(next + ms(1), due);
    EXPECT_EQ(CheckTurn::Refused, guard.AskCheck(kUser, kThere, asker(6), next, &due));
    guard.Passed(kUser, kHere, next, asker(3));
    EXPECT_EQ(CheckTurn::Now, guard.AskCheck(kUser, kHere, asker(5), next + ms(1), &due));
    guard.EndTurn(asker(5));
    EXPECT_EQ(0u, guard.GetTurnCount());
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
