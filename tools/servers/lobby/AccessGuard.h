// How fast our servers let passwords be tried, and how many accounts one address may register:
// shared by the lobby and the rooms of one process (Sessions holds it).
//
// Passwords. Every check of a password (the lobby's logon, a room's logon, and the bank password
// in its check, its change, a withdrawal and a gift) asks the guard for its turn first (AskCheck),
// and reports how the comparison came out (Failed, Passed) or that there was none (EndTurn). A
// failure counts against the account and against the address it came from. A key (an account or
// an address) with n failures is due Delay(n) after its last failure: at once after none or one (a
// player who mistypes once is not slowed), then after the first delay, doubling up to the key's
// largest. The rules the guard keeps, whatever the number of links, servers, roads and addresses:
//
//   1. A key is checked at most once per due time: a check starts only when every key it needs is
//      due and no other check of them is under way.
//   2. No request is refused for want of a turn: it waits (the server holds it until the time the
//      guard gives, and asks again then) until it is the best of those that could be checked.
//   3. The best is decided by one order over all waiting requests: first those from a machine the
//      account logged on from with its password (known, from the MachineBook: they need no turn of
//      the address, so a program guessing other accounts from the player's machine does not slow
//      him), then those from machines with fewer failures, then the earlier. Only the first request
//      of an account from one machine competes; the machine's later requests for it wait behind
//      it in the order they came, and the line keeps its place (as it also does for a while after
//      its requests went without a check: a client that gave up and asks again keeps it). The one
//      order makes the best waiting request that could be checked go first, so no set of requests
//      blocks itself; a request looks at no more than the kRivalsLooked better ones of each key,
//      kept in order, so that a crowd of machines costs each request a few steps, and past them it
//      goes before better ones that are not due (machines that failed often).
//   4. So the player's right password from a known machine is checked within the account's largest
//      delay (8 s) of his asking however many machines guess at it, unless requests from his own
//      machine (a program there guessing his account) came before his: each of those costs one
//      due time. From a new machine with no failures it waits only for the requests of machines
//      without failures that came before it, one due time each: with 32 guessing machines, at most
//      33 of the account's largest delays, since a machine that has failed once comes after him.
//
// A key's failures are forgotten kForgetAfter after its last; a right password forgets the
// account's, never the address's (a guesser logging on to his own account must not clear his
// address), and tells the book that the account logs on from that machine.
//
// Registrations: at most nRegistrationsPerHour from one address in any hour.
//
// The clock is the caller's (the server's, which a test drives). Every operation may be called
// from any thread; the machine book is asked and told outside the guard's lock, and no other lock
// is taken under it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "BaseTypes.h"
#include "MachineBook.h"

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
    Now,    // compare it now, then report Failed or Passed (or EndTurn when there was no comparison)
    Later,  // hold the request until the time given, then ask again
};

struct AccessRules {
    std::chrono::milliseconds firstDelay{250};
    std::chrono::milliseconds maxAccountDelay{8000};  // under the client's 10 s wait for a room
    std::chrono::milliseconds maxAddressDelay{16000};
    std::chrono::minutes forgetAfter{15};
    size_t nRegistrationsPerHour = 5;
};

class AccessGuard {
public:
    typedef std::chrono::steady_clock Clock;

    // What the guard decides and is told, for a test that checks its rules from outside (the
    // simulation of crowds on every road). Called with the guard's lock held: it must not call the
    // guard.
    class Observer {
    public:
        enum class End { Failed, Passed, NotCompared, Gone };  // Gone: ended while it waited
        virtual ~Observer() {}
        // A request told to ask again at that time (Later).
        virtual void OnTold(DWORD dwUserID, uint32_t dwAddress, const CheckAsker& asker, Clock::time_point due,
                            Clock::time_point now) = 0;
        // A request's check may begin (Now); bKnown: from a machine the account logged on from, so
        // that it took no turn of the address.
        virtual void OnCheckBegun(DWORD dwUserID, uint32_t dwAddress, bool bKnown, const CheckAsker& asker,
                                  Clock::time_point now) = 0;
        // A request's end (asker empty: a password passed without a request of the guard's, a
        // registration; now the epoch when EndTurn ended it, which is not told the time).
        virtual void OnRequestEnded(DWORD dwUserID, uint32_t dwAddress, const CheckAsker& asker, End eEnd,
                                    Clock::time_point now) = 0;
    };
    // Keys whose failures are remembered at most (accounts, addresses, registering addresses);
    // past that the oldest are forgotten.
    static constexpr size_t kMaxKeys = 100000;
    // A request that is not the first to be due on its keys asks again this long after the first
    // (which is then checked, and has moved the keys' next due time).
    static constexpr std::chrono::milliseconds kFollow{5};
    // A request that meets a check under way, or a better one that could go, asks again this soon
    // (after the better one came back).
    static constexpr std::chrono::milliseconds kMoment{1};
    // The better firsts of lines looked at for one that could go now: past them, a request goes
    // before better ones that are not due (machines that failed often); the player's own machine,
    // and machines without failures, are always among them.
    static constexpr size_t kRivalsLooked = 64;
    // How long a line's place is kept for a client that gave up and asks again.
    static constexpr std::chrono::minutes kPlaceKept{1};

    AccessGuard();
    ~AccessGuard();

    void SetRules(const AccessRules& rules);
    AccessRules GetRules() const;
    // Null: none.
    void SetObserver(Observer* pObserver);
    // The book of the machines the accounts logged on from (the account store's, kept across
    // restarts); null: one in memory of the guard's own. It must outlive the guard's use.
    void SetMachineBook(MachineBook* pBook);

    // The wait after n failures of an account's or an address's key.
    static std::chrono::milliseconds Delay(size_t nFailures, std::chrono::milliseconds first,
                                           std::chrono::milliseconds largest);

    // A request of the asker carrying a password of the user (0: an account that does not exist,
    // which has no key of its own) from that address asks for its turn (see the header); *pDue is
    // set for Later. A request held asks again when it comes due, as the same asker.
    CheckTurn AskCheck(DWORD dwUserID, uint32_t dwAddress, const CheckAsker& asker, Clock::time_point now,
                       Clock::time_point* pDue);
    // The password was compared and was wrong; was right (the account's failures are forgotten,
    // and the book told of the machine). The asker's request is over.
    void Failed(DWORD dwUserID, uint32_t dwAddress, Clock::time_point now, const CheckAsker& asker = CheckAsker());
    void Passed(DWORD dwUserID, uint32_t dwAddress, Clock::time_point now, const CheckAsker& asker = CheckAsker());
    // The asker's request is over without a comparison (it ended otherwise, or its connection
    // closed). Harmless when it has none.
    void EndTurn(const CheckAsker& asker);

    // Requests waiting for their check or being checked now (the tests read them).
    size_t GetWaitingCount() const;
    // Failures counted against the account, against the address (the tests read them).
    size_t GetAccountFailures(DWORD dwUserID) const;
    size_t GetAddressFailures(uint32_t dwAddress) const;
    // When a check of the account (0: none) from that address could start next, were nothing else
    // waiting: the due time of the keys it needs.
    Clock::time_point DueTime(DWORD dwUserID, uint32_t dwAddress, Clock::time_point now);

    // Whether the address may register another account now; a registration made.
    bool MayRegister(uint32_t dwAddress, Clock::time_point now);
    void Registered(uint32_t dwAddress, Clock::time_point now);

    AccessGuard(const AccessGuard&) = delete;
    AccessGuard& operator=(const AccessGuard&) = delete;

private:
    struct Failures {
        size_t n = 0;
        Clock::time_point last;
    };

    // A first request's place in the one order (see the header): known machines first, then
    // fewer failures of its address (as they were when it was last placed), then the earlier.
    struct Rank {
        int nClass = 1;  // 0: a known machine
        size_t nFailures = 0;
        uint64_t nSeq = 0;
        CheckAsker asker;
        bool operator<(const Rank& other) const {
            if (nClass != other.nClass) return nClass < other.nClass;
            if (nFailures != other.nFailures) return nFailures < other.nFailures;
            if (nSeq != other.nSeq) return nSeq < other.nSeq;
            return asker < other.asker;
        }
    };

    // A request waiting for its check, or being checked.
    struct Waiter {
        DWORD dwUserID = 0;
        uint32_t dwAddress = 0;
        bool bKnown = false;     // from a machine the account logged on from
        uint64_t nSeq = 0;       // the order it came in (or the place kept for its line)
        bool bChecking = false;  // its check is under way (since told)
        bool bFirst = false;     // the first of its line: placed in the orders of its keys
        Rank rank;               // its place there while it is the first
        Clock::time_point told;  // when it was told to ask again (or its check began)
    };

    // The requests of one account (0: accounts that do not exist) from one machine, oldest first:
    // only the first competes for the keys.
    typedef std::deque<CheckAsker> Line;
    static uint64_t PairKey(DWORD dwUserID, uint32_t dwAddress) { return (uint64_t(dwUserID) << 32) | dwAddress; }

    // A line's place, kept a while after its requests went without a check (their connections
    // closed): a client that gives up and asks again from the same machine keeps its place.
    struct KeptPlace {
        uint64_t nSeq = 0;
        Clock::time_point until;
    };

    Clock::time_point DueLocked(std::map<uint64_t, Failures>& keys, uint64_t key, std::chrono::milliseconds largest,
                                Clock::time_point now);
    // The due time of the keys the waiter needs.
    Clock::time_point KeysDueLocked(const Waiter& w, Clock::time_point now);
    // Whether a check of another request holds one of the waiter's keys (one that lapsed is ended).
    bool KeyBusyLocked(const CheckAsker& asker, const Waiter& w, Clock::time_point now);
    // Whether the waiter (a first of its line) could be checked now: keys due and free, and it has
    // not failed to come back when told.
    bool ReadyLocked(const CheckAsker& asker, const Waiter& w, Clock::time_point now);
    size_t AddressFailuresLocked(uint32_t dwAddress, Clock::time_point now) const;
    // The first of a line placed in the orders of its keys, and taken out of them.
    void PlaceLocked(const CheckAsker& asker, Waiter& w, Clock::time_point now);
    void UnplaceLocked(Waiter& w);
    // The firsts of the lines from the address placed again (its failures changed).
    void ReplaceFromLocked(uint32_t dwAddress, Clock::time_point now);
    // A better first that could be checked now, in the order of one of the waiter's keys: its
    // told time (the earliest it comes back), or max when there is none among the kRivalsLooked
    // best.
    Clock::time_point BetterReadyLocked(const std::set<Rank>& order, const Waiter& w, Clock::time_point now);
    // The asker's request is over (eEnd as the observer is told; NotCompared turns into Gone for
    // a request that was not being checked).
    void EndLocked(const CheckAsker& asker, Observer::End eEnd, Clock::time_point now);
    void CountLocked(std::map<uint64_t, Failures>& keys, uint64_t key, Clock::time_point now);
    // Forgets what is past its time; past kMaxKeys, the oldest.
    void SweepLocked(Clock::time_point now);
    MachineBook& Book() const;

    mutable std::mutex m_Mutex;
    AccessRules m_Rules;
    std::unique_ptr<MachineBook> m_pOwnBook;
    MachineBook* m_pBook = nullptr;
    Observer* m_pObserver = nullptr;
    std::map<uint64_t, Failures> m_Accounts;
    std::map<uint64_t, Failures> m_Addresses;
    std::map<CheckAsker, Waiter> m_Waiters;
    std::map<uint64_t, Line> m_Lines;                   // by PairKey
    std::map<uint32_t, std::set<DWORD>> m_LinesFrom;     // a machine's lines, by account
    std::map<DWORD, std::set<Rank>> m_AccountOrders;     // the firsts of an account's lines
    std::map<uint32_t, std::set<Rank>> m_AddressOrders;  // of a machine's lines that need its turn
    std::map<DWORD, CheckAsker> m_AccountChecks;         // the check under way of each account
    std::map<uint32_t, CheckAsker> m_AddressChecks;      // of each address
    std::map<uint64_t, KeptPlace> m_KeptPlaces;          // by PairKey
    uint64_t m_nNextSeq = 1;
    std::map<uint32_t, std::deque<Clock::time_point>> m_Registrations;  // per address, within the hour
    size_t m_nChangesSinceSweep = 0;
};

}  // namespace hallserver
