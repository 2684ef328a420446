// How fast our servers let passwords be tried, and how many accounts one address may register:
// shared by the lobby and the rooms of one process (Sessions holds it).
//
// Passwords. Every check of a password (the lobby's logon, a room's logon, and the bank password
// in its check, its change, a withdrawal and a gift) that fails is counted against the account
// and against the address it came from. A key (an account or an address) with n failures waits
// Delay(n) after its last failure before its next check: nothing after the first (a player who
// mistypes once is not slowed), then the first delay, doubling up to the key's largest. A check
// is due once the waits of both keys are over; until then the request is held by the server,
// whose loop serves the others meanwhile, and then checked whatever failures have come since:
// the requests held for a key come due together, so none waits behind another and a player's
// own logon waits at most the largest delay, however many guesses come with it. Every guess
// costs its link (the server closes it after a wrong password), and an address holds only so
// many links (ConnectionLimits), so one address gets at most its links' worth of checks each
// largest delay, and all addresses together the server's bound of connections.
//   An address from which the account logged on with its password (or registered) does not wait
// for that address's failures in that account's checks: another program guessing other
// accounts from the player's own address does not slow his logon (his own account's failures
// still do). A key's failures are forgotten kForgetAfter after its last; a right password forgets
// the account's, never the address's (a guesser logging on to his own account must not clear
// his address).
//
// Registrations: at most nRegistrationsPerHour from one address in any hour.
//
// The clock is the caller's (the server's, which a test drives). Every operation may be called
// from any thread; no other lock is taken under this one.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>

#include "BaseTypes.h"

namespace hallserver {

struct AccessRules {
    std::chrono::milliseconds firstDelay{250};
    std::chrono::milliseconds maxAccountDelay{8000};  // under the client's 10 s wait for a room
    std::chrono::milliseconds maxAddressDelay{16000};
    std::chrono::minutes forgetAfter{15};
    std::chrono::hours knownFor{12};  // an address an account logged on from, after the last logon
    size_t nRegistrationsPerHour = 5;
};

class AccessGuard {
public:
    typedef std::chrono::steady_clock Clock;
    // Keys remembered at most (failures, known pairs, registering addresses); past that the
    // oldest are forgotten.
    static constexpr size_t kMaxKeys = 100000;

    void SetRules(const AccessRules& rules);
    AccessRules GetRules() const;

    // The wait after n failures of an account's or an address's key.
    static std::chrono::milliseconds Delay(size_t nFailures, std::chrono::milliseconds first,
                                           std::chrono::milliseconds largest);

    // When a password of the user (0: an account that does not exist, which has no key of its own)
    // sent from that address may be checked: now, or later.
    Clock::time_point CheckTime(DWORD dwUserID, uint32_t dwAddress, Clock::time_point now);
    // A check failed; a check passed (the account's failures are forgotten, and the address is
    // one the account logs on from).
    void Failed(DWORD dwUserID, uint32_t dwAddress, Clock::time_point now);
    void Passed(DWORD dwUserID, uint32_t dwAddress, Clock::time_point now);
    // Failures counted against the account, against the address (the tests read them).
    size_t GetAccountFailures(DWORD dwUserID) const;
    size_t GetAddressFailures(uint32_t dwAddress) const;

    // Whether the address may register another account now; a registration made.
    bool MayRegister(uint32_t dwAddress, Clock::time_point now);
    void Registered(uint32_t dwAddress, Clock::time_point now);

private:
    struct Failures {
        size_t n = 0;
        Clock::time_point last;
    };

    Clock::time_point DueLocked(std::map<uint64_t, Failures>& keys, uint64_t key, std::chrono::milliseconds largest,
                                Clock::time_point now);
    void CountLocked(std::map<uint64_t, Failures>& keys, uint64_t key, Clock::time_point now);
    // Forgets what is past its time; past kMaxKeys, the oldest.
    void SweepLocked(Clock::time_point now);
    static uint64_t AccountKey(DWORD dwUserID) { return dwUserID; }
    static uint64_t PairKey(DWORD dwUserID, uint32_t dwAddress) { return (uint64_t(dwUserID) << 32) | dwAddress; }

    mutable std::mutex m_Mutex;
    AccessRules m_Rules;
    std::map<uint64_t, Failures> m_Accounts;
    std::map<uint64_t, Failures> m_Addresses;
    std::map<uint64_t, Clock::time_point> m_KnownPairs;  // an account and an address it logged on from: when
    std::map<uint32_t, std::deque<Clock::time_point>> m_Registrations;  // per address, within the hour
    size_t m_nChangesSinceSweep = 0;
};

}  // namespace hallserver
