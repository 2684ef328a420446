// How fast our servers let passwords be tried, and how many accounts one address may register:
// shared by the lobby and the rooms of one process (Sessions holds it).
//
// Passwords. Every check of a password (the lobby's logon, a room's logon, and the bank password
// in its check, its change, a withdrawal and a gift) that fails is counted against the account
// and against the address it came from. A key (an account or an address) with n failures is due
// Delay(n) after its last failure: at once after none or one (a player who mistypes once is not
// slowed), then after the first delay, doubling up to the key's largest. A key is checked once
// per due time, whatever the number of links, servers, services or addresses that ask: a request
// asks for its turn (AskCheck), and gets it now, or later (the server holds it until then and asks
// again), or not at all when another request has the key's next turn (it is refused at once: a
// second request held for the same due time could not be checked then anyway). So an account is
// checked at most once per due time, an address likewise, and a key has one request held at most.
//   An address from which the account logged on with its password (or registered) is known: a
// request from there does not need the address's turn (another program guessing other accounts
// from the player's own address does not slow his logon; his own account's failures still do),
// and it takes the account's next turn from a request of an unknown address, which is then
// refused when it comes due. So the player's own logon from his machine is checked at the
// account's next due time, within the account's largest delay, however many guess at it. A key's
// failures are forgotten kForgetAfter after its last; a right password forgets the account's,
// never the address's (a guesser logging on to his own account must not clear his address).
//
// Registrations: at most nRegistrationsPerHour from one address in any hour.
//
// The clock is the caller's (the server's, which a test drives). Every operation may be called
// from any thread; no other lock is taken under this one.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>

#include "BaseTypes.h"

namespace hallserver {

// Who asks for a check: a server and one of its connections (a request of it).
struct CheckAsker {
    const void* pServer = nullptr;
    unsigned int conn = 0;

    bool operator==(const CheckAsker& other) const { return pServer == other.pServer && conn == other.conn; }
    bool operator<(const CheckAsker& other) const {
        return pServer != other.pServer ? std::less<const void*>()(pServer, other.pServer) : conn < other.conn;
    }
};

// The answer to a request that asks to check a password.
enum class CheckTurn {
    Now,      // check it now, then report Failed or Passed (or EndTurn)
    Later,    // hold the request until the time given, then ask again
    Refused,  // another request has the next check of the account or the address
};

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
    // sent from that address is due to be checked, turns aside: now, or later.
    Clock::time_point CheckTime(DWORD dwUserID, uint32_t dwAddress, Clock::time_point now);
    // A request of the asker carrying a password of the user (0: an account that does not exist)
    // from that address asks for its turn (see the header); *pDue is set for Later. A request held
    // asks again when it comes due, as the same asker.
    CheckTurn AskCheck(DWORD dwUserID, uint32_t dwAddress, const CheckAsker& asker, Clock::time_point now,
                       Clock::time_point* pDue);
    // A check failed; a check passed (the account's failures are forgotten, and the address is
    // one the account logs on from). The asker's turns end.
    void Failed(DWORD dwUserID, uint32_t dwAddress, Clock::time_point now, const CheckAsker& asker = CheckAsker());
    void Passed(DWORD dwUserID, uint32_t dwAddress, Clock::time_point now, const CheckAsker& asker = CheckAsker());
    // The asker's turns end without a check (its request ended otherwise, or its connection
    // closed). Harmless when it has none.
    void EndTurn(const CheckAsker& asker);
    // Turns held now (the tests read them).
    size_t GetTurnCount() const;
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

    // The next check of a key: the request that has it, whether that request is the player's own
    // (from a known address), whether it is being checked now, and when it is due.
    struct Turn {
        CheckAsker asker;
        bool bKnown = false;
        bool bChecking = false;
        Clock::time_point due;
    };

    Clock::time_point DueLocked(std::map<uint64_t, Failures>& keys, uint64_t key, std::chrono::milliseconds largest,
                                Clock::time_point now);
    bool IsKnownLocked(DWORD dwUserID, uint32_t dwAddress, Clock::time_point now) const;
    Clock::time_point CheckTimeLocked(DWORD dwUserID, uint32_t dwAddress, bool bKnown, Clock::time_point now);
    // A turn that nobody took up long after its time (a road that never reported) is free again.
    static bool IsLapsed(const Turn& turn, Clock::time_point now);
    void EndTurnLocked(const CheckAsker& asker);
    // The asker holds the account's (or the address's) turn no more: another took it, or it lapsed.
    void ForgetKeyLocked(const CheckAsker& asker, bool bAccount);
    void CountLocked(std::map<uint64_t, Failures>& keys, uint64_t key, Clock::time_point now);
    // Forgets what is past its time; past kMaxKeys, the oldest.
    void SweepLocked(Clock::time_point now);
    static uint64_t AccountKey(DWORD dwUserID) { return dwUserID; }
    static uint64_t PairKey(DWORD dwUserID, uint32_t dwAddress) { return (uint64_t(dwUserID) << 32) | dwAddress; }

    mutable std::mutex m_Mutex;
    AccessRules m_Rules;
    std::map<uint64_t, Failures> m_Accounts;
    std::map<uint64_t, Failures> m_Addresses;
    std::map<uint64_t, Turn> m_AccountTurns;
    std::map<uint64_t, Turn> m_AddressTurns;
    std::map<CheckAsker, std::pair<uint64_t, uint64_t>> m_TurnsOf;  // an asker's keys (kNoKey: none)
    std::map<uint64_t, Clock::time_point> m_KnownPairs;  // an account and an address it logged on from: when
    std::map<uint32_t, std::deque<Clock::time_point>> m_Registrations;  // per address, within the hour
    size_t m_nChangesSinceSweep = 0;
};

}  // namespace hallserver
