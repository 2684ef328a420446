/*
 * Paces password checks and account registrations, using failure counts kept per account and per
 * address. A request goes through AskCheck, which puts it in a line for its account and address
 * and either starts its check or gives a time to ask again. Failed, Passed or EndTurn then closes
 * it through EndLocked, which frees its keys and lets the next of its line compete. One mutex
 * guards this state, and the methods ending in Locked expect the caller to hold it. No timer runs
 * here: lapsed requests and old records are cleared in the course of later calls.
 */
#include "AccessGuard.h"

#include <algorithm>
#include <vector>

namespace hallserver {

namespace {
// Changes between sweeps of what is past its time.
const size_t kChangesPerSweep = 256;
const std::chrono::hours kHour(1);
// A request told to ask again that has not come back this long after (or whose check has not
// reported this long) was lost by a road that never came back (it cannot happen on the servers'
// roads, whose requests end with their connections): it competes no more.
const std::chrono::minutes kLapse(1);

// The machines of each account in the guard's memory, when no book of the store is given: the
// newest of each account, as the store keeps them, for the life of the process.
class MemoryMachineBook : public MachineBook {
public:
    // Looks up with find rather than operator[], so that asking about an account adds no empty
    // entry for it.
    bool IsKnownMachine(DWORD dwUserID, uint32_t dwAddress) const override {
        std::lock_guard<std::mutex> lock(m_Mutex);
        const auto it = m_Machines.find(dwUserID);
        return it != m_Machines.end() && std::find(it->second.begin(), it->second.end(), dwAddress) != it->second.end();
    }
    // The address is taken out before it is added at the back, so it appears once and counts as
    // the newest: with A, B stored, remembering A leaves B, A. The front is then the machine
    // unused for longest, and the one dropped when the list is over its limit.
    void RememberMachine(DWORD dwUserID, uint32_t dwAddress) override {
        std::lock_guard<std::mutex> lock(m_Mutex);
        std::deque<uint32_t>& machines = m_Machines[dwUserID];
        machines.erase(std::remove(machines.begin(), machines.end(), dwAddress), machines.end());
        machines.push_back(dwAddress);
        if (machines.size() > kPerAccount) machines.pop_front();
    }

private:
    mutable std::mutex m_Mutex;
    std::map<DWORD, std::deque<uint32_t>> m_Machines;  // newest last
};
}  // namespace

// Before C++17 a static constexpr member needs a definition outside its class when it is bound to
// a reference, as the chrono operators do with kFollow and kMoment.
constexpr size_t AccessGuard::kMaxKeys;
constexpr std::chrono::milliseconds AccessGuard::kFollow;
constexpr std::chrono::milliseconds AccessGuard::kMoment;
constexpr size_t AccessGuard::kRivalsLooked;
constexpr std::chrono::minutes AccessGuard::kPlaceKept;

// m_pOwnBook is declared before m_pBook in the class and so is built first; swapping the two
// declarations would make m_pBook read an unset pointer.
AccessGuard::AccessGuard() : m_pOwnBook(new MemoryMachineBook()), m_pBook(m_pOwnBook.get()) {}

AccessGuard::~AccessGuard() {}

// Takes effect at once on failures already counted, because the keys store a count and a time, and
// DueLocked works out the delay from the rules at each call.
void AccessGuard::SetRules(const AccessRules& rules) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Rules = rules;
}

AccessRules AccessGuard::GetRules() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Rules;
}

void AccessGuard::SetObserver(Observer* pObserver) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_pObserver = pObserver;
}

void AccessGuard::SetMachineBook(MachineBook* pBook) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_pBook = pBook ? pBook : m_pOwnBook.get();
}

// Takes the mutex itself, which is not recursive, so it must not be called with the lock held. The
// lock is released on return, and the caller then uses the book without it.
MachineBook& AccessGuard::Book() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return *m_pBook;
}

// With a first delay of 250 ms and a largest of 8000 ms: 0 or 1 failure gives 0, 2 give 250, 3
// give 500, 4 give 1000, and 7 or more give 8000. The loop stops once the largest is reached, so a
// huge count can neither overflow the delay nor cost time.
std::chrono::milliseconds AccessGuard::Delay(size_t nFailures, std::chrono::milliseconds first,
                                             std::chrono::milliseconds largest) {
    if (nFailures <= 1) return std::chrono::milliseconds(0);
    std::chrono::milliseconds delay = first;
    for (size_t i = 2; i < nFailures && delay < largest; ++i) delay *= 2;
    return std::min(delay, largest);
}

// Also drops the key when its failures are old enough to be forgotten. The time returned may lie
// in the past; KeysDueLocked raises it to now.
AccessGuard::Clock::time_point AccessGuard::DueLocked(std::map<uint64_t, Failures>& keys, uint64_t key,
                                                      std::chrono::milliseconds largest, Clock::time_point now) {
    const auto it = keys.find(key);
    if (it == keys.end()) return now;
    if (now - it->second.last >= m_Rules.forgetAfter) {
        keys.erase(it);
        return now;
    }
    return it->second.last + Delay(it->second.n, m_Rules.firstDelay, largest);
}

// A request needs all its keys at once, so the latest due time counts. User 0 has no account key,
// and a known machine does not need the address key.
AccessGuard::Clock::time_point AccessGuard::KeysDueLocked(const Waiter& w, Clock::time_point now) {
    Clock::time_point due = now;
    if (w.dwUserID != 0) due = std::max(due, DueLocked(m_Accounts, w.dwUserID, m_Rules.maxAccountDelay, now));
    if (!w.bKnown) due = std::max(due, DueLocked(m_Addresses, w.dwAddress, m_Rules.maxAddressDelay, now));
    return due;
}

AccessGuard::Clock::time_point AccessGuard::DueTime(DWORD dwUserID, uint32_t dwAddress, Clock::time_point now) {
    // The book is asked before the lock is taken, since Book() locks the same mutex.
    const bool bKnown = dwUserID != 0 && Book().IsKnownMachine(dwUserID, dwAddress);
    std::lock_guard<std::mutex> lock(m_Mutex);
    Waiter w;
    w.dwUserID = dwUserID;
    w.dwAddress = dwAddress;
    w.bKnown = bKnown;
    return KeysDueLocked(w, now);
}

bool AccessGuard::KeyBusyLocked(const CheckAsker& asker, const Waiter& w, Clock::time_point now) {
    bool bBusy = false;
    const auto busy = [&](const CheckAsker& holder) {
        // A check held by the asker itself does not make its key busy.
        if (holder == asker) return;
        const auto it = m_Waiters.find(holder);
        if (it != m_Waiters.end() && now - it->second.told > kLapse) {
            EndLocked(holder, Observer::End::NotCompared, now);  // a check that never reported: the key is free
            return;
        }
        bBusy = true;
    };
    if (w.dwUserID != 0) {
        const auto it = m_AccountChecks.find(w.dwUserID);
        if (it != m_AccountChecks.end()) busy(it->second);
    }
    if (!w.bKnown) {
        const auto it = m_AddressChecks.find(w.dwAddress);
        if (it != m_AddressChecks.end()) busy(it->second);
    }
    return bBusy;
}

// A waiter told to come back at a future time passes the lapse test, since the difference is then
// negative. It can therefore count as ready before it has returned, and BetterReadyLocked makes
// lesser requests wait for it.
bool AccessGuard::ReadyLocked(const CheckAsker& asker, const Waiter& w, Clock::time_point now) {
    if (w.bChecking || !w.bFirst || now - w.told > kLapse) return false;
    return KeysDueLocked(w, now) <= now && !KeyBusyLocked(asker, w, now);
}

// Reads an expired count as 0 but leaves the entry in place, unlike DueLocked.
size_t AccessGuard::AddressFailuresLocked(uint32_t dwAddress, Clock::time_point now) const {
    const auto it = m_Addresses.find(dwAddress);
    return it == m_Addresses.end() || now - it->second.last >= m_Rules.forgetAfter ? 0 : it->second.n;
}

// The rank is a snapshot used as a key in ordered sets. It must not change while the waiter is
// placed: UnplaceLocked finds the entry by it, so a new rank means unplacing first and placing
// again. Class is compared before failures and sequence, so a known machine with sequence 9 goes
// before an unknown one with no failures and sequence 3.
void AccessGuard::PlaceLocked(const CheckAsker& asker, Waiter& w, Clock::time_point now) {
    w.bFirst = true;
    w.rank.nClass = w.bKnown ? 0 : 1;
    w.rank.nFailures = AddressFailuresLocked(w.dwAddress, now);
    w.rank.nSeq = w.nSeq;
    w.rank.asker = asker;
    if (w.dwUserID != 0) m_AccountOrders[w.dwUserID].insert(w.rank);
    if (!w.bKnown) m_AddressOrders[w.dwAddress].insert(w.rank);
}

void AccessGuard::UnplaceLocked(Waiter& w) {
    if (!w.bFirst) return;
    w.bFirst = false;
    // A set left empty is removed with its key, so the maps do not grow with accounts and
    // addresses that have nothing waiting.
    const auto unplace = [&](auto& orders, auto key) {
        const auto it = orders.find(key);
        if (it == orders.end()) return;
        it->second.erase(w.rank);
        if (it->second.empty()) orders.erase(it);
    };
    if (w.dwUserID != 0) unplace(m_AccountOrders, w.dwUserID);
    // Tried for known machines too, which have no entry here; the erase then finds nothing.
    unplace(m_AddressOrders, w.dwAddress);
}

// Only the front request of each line is placed in the orders, so only that one needs a new rank.
void AccessGuard::ReplaceFromLocked(uint32_t dwAddress, Clock::time_point now) {
    const auto from = m_LinesFrom.find(dwAddress);
    if (from == m_LinesFrom.end()) return;
    for (DWORD dwUserID : from->second) {
        const auto line = m_Lines.find(PairKey(dwUserID, dwAddress));
        if (line == m_Lines.end() || line->second.empty()) continue;
        const auto it = m_Waiters.find(line->second.front());
        if (it == m_Waiters.end() || !it->second.bFirst) continue;
        UnplaceLocked(it->second);
        PlaceLocked(it->first, it->second, now);
    }
}

// Walks the better ranks from the best down and stops at the waiter's own. If 70 better rivals
// exist and the first 64 are not ready, the answer is max, and the waiter may go ahead of the
// other 6 unexamined.
AccessGuard::Clock::time_point AccessGuard::BetterReadyLocked(const std::set<Rank>& order, const Waiter& w,
                                                            Clock::time_point now) {
    size_t nLooked = 0;
    for (auto it = order.begin(); it != order.end() && *it < w.rank && nLooked < kRivalsLooked; ++nLooked) {
        // A look may end a lapsed check, which changes the orders: the next one is found again.
        const Rank rival = *it;
        const auto other = m_Waiters.find(rival.asker);
        const bool bReady = other != m_Waiters.end() && ReadyLocked(rival.asker, other->second, now);
        // A rival whose told time has passed may return at any moment, so the time is never
        // earlier than now.
        if (bReady) return std::max(other->second.told, now);
        it = order.upper_bound(rival);
    }
    return Clock::time_point::max();
}

// Works in stages: find or create the waiter, clear a check it left unreported, then test in turn
// its place in line, the due time of its keys, better rivals and checks under way. Passing them
// all starts the check.
CheckTurn AccessGuard::AskCheck(DWORD dwUserID, uint32_t dwAddress, const CheckAsker& asker, Clock::time_point now,
                                Clock::time_point* pDue) {
    // The book is needed only for a new request; a returning one keeps the bKnown stored with it.
    // This first short lock finds out which it is, so that the book can be asked with the lock
    // released.
    bool bNew = true;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        const auto it = m_Waiters.find(asker);
        bNew = it == m_Waiters.end() || it->second.dwUserID != dwUserID || it->second.dwAddress != dwAddress;
    }
    const bool bKnown = bNew && dwUserID != 0 && Book().IsKnownMachine(dwUserID, dwAddress);

    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Waiters.find(asker);
    if (it != m_Waiters.end() && (it->second.dwUserID != dwUserID || it->second.dwAddress != dwAddress)) {
        EndLocked(asker, Observer::End::NotCompared, now);  // another request of the asker than its last
        it = m_Waiters.end();
    }
    if (it == m_Waiters.end()) {
        // The sweep runs before the reference to the line is taken, because ending lapsed requests
        // can erase lines.
        if (++m_nChangesSinceSweep >= kChangesPerSweep) SweepLocked(now);
        Waiter w;
        w.dwUserID = dwUserID;
        w.dwAddress = dwAddress;
        w.bKnown = bKnown;
        w.nSeq = m_nNextSeq++;
        w.told = now;
        Line& line = m_Lines[PairKey(dwUserID, dwAddress)];
        if (line.empty()) {
            // The place its line had, when a request of it went without a check a moment ago.
            const auto kept = m_KeptPlaces.find(PairKey(dwUserID, dwAddress));
            if (kept != m_KeptPlaces.end()) {
                // A client that had sequence 4 and returns within the kept time gets 4 again
                // instead of, say, 19. The kept place is used up either way.
                if (now < kept->second.until) w.nSeq = kept->second.nSeq;
                m_KeptPlaces.erase(kept);
            }
        }
        line.push_back(asker);
        m_LinesFrom[dwAddress].insert(dwUserID);
        it = m_Waiters.emplace(asker, w).first;
        if (line.size() == 1) PlaceLocked(asker, it->second, now);
    }
    Waiter& w = it->second;
    if (w.bChecking) {
        // A check it had under way ended unreported (it asks again instead): its keys are free.
        w.bChecking = false;
        const auto account = m_AccountChecks.find(dwUserID);
        if (account != m_AccountChecks.end() && account->second == asker) m_AccountChecks.erase(account);
        const auto address = m_AddressChecks.find(dwAddress);
        if (address != m_AddressChecks.end() && address->second == asker) m_AddressChecks.erase(address);
    }

    const auto later = [&](Clock::time_point due) {
        // The lapse is measured from the time it should return, not from when it was told, so a
        // long delay does not make a patient request lapse.
        w.told = due;
        *pDue = due;
        if (m_pObserver) m_pObserver->OnTold(dwUserID, dwAddress, asker, due, now);
        return CheckTurn::Later;
    };
    const Clock::time_point keysDue = KeysDueLocked(w, now);
    // Behind an earlier request of the same account and machine: after that one's check.
    if (!w.bFirst) return later(std::max(keysDue, now) + kFollow);
    if (keysDue > now) {
        // The first in the orders of its keys asks again at their due time, the others just after.
        bool bBest = true;
        // This waiter is the first of its line, so PlaceLocked has put it in these sets and
        // begin() has an element. If the best is told 1000 ms, the others are told 1005 ms.
        if (dwUserID != 0) bBest = m_AccountOrders[dwUserID].begin()->asker == asker;
        if (!w.bKnown) bBest = bBest && m_AddressOrders[dwAddress].begin()->asker == asker;
        return later(bBest ? keysDue : keysDue + kFollow);
    }
    const bool bBusy = KeyBusyLocked(asker, w, now);
    // A better first that could go now is checked first, when it comes back as it was told; this
    // one asks again just after.
    Clock::time_point behindUntil = Clock::time_point::max();
    if (dwUserID != 0) {
        const auto order = m_AccountOrders.find(dwUserID);
        if (order != m_AccountOrders.end()) behindUntil = BetterReadyLocked(order->second, w, now);
    }
    // The address order is searched only when the account's gave no rival to wait for.
    if (!w.bKnown && behindUntil == Clock::time_point::max()) {
        const auto order = m_AddressOrders.find(dwAddress);
        if (order != m_AddressOrders.end()) behindUntil = BetterReadyLocked(order->second, w, now);
    }
    if (behindUntil != Clock::time_point::max()) return later(behindUntil + kMoment);
    if (bBusy) return later(now + kMoment);

    // The waiter stays in its line and orders during the check; bChecking stops ReadyLocked from
    // offering it as a rival. The keys entered below stay taken until the request ends, asks again
    // or lapses.
    w.bChecking = true;
    w.told = now;
    if (dwUserID != 0) m_AccountChecks[dwUserID] = asker;
    if (!w.bKnown) m_AddressChecks[dwAddress] = asker;
    if (m_pObserver) m_pObserver->OnCheckBegun(dwUserID, dwAddress, w.bKnown, asker, now);
    return CheckTurn::Now;
}

// The epoch stands for an unknown time; EndLocked then falls back on the told times.
void AccessGuard::EndTurn(const CheckAsker& asker) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    EndLocked(asker, Observer::End::NotCompared, Clock::time_point());
}

// Removes the request from every structure that names it, then either promotes the next of its
// line or closes the line. Does nothing for an asker with no request.
void AccessGuard::EndLocked(const CheckAsker& asker, Observer::End eEnd, Clock::time_point now) {
    const auto it = m_Waiters.find(asker);
    if (it == m_Waiters.end()) return;
    // A copy, because the entry is erased just below while its account, address and sequence are
    // still needed.
    Waiter w = it->second;
    UnplaceLocked(it->second);
    m_Waiters.erase(it);
    if (eEnd == Observer::End::NotCompared && !w.bChecking) eEnd = Observer::End::Gone;
    if (m_pObserver) m_pObserver->OnRequestEnded(w.dwUserID, w.dwAddress, asker, eEnd, now);
    // A key is freed only if this asker holds it; a request that was merely waiting must not
    // release another's check.
    const auto account = m_AccountChecks.find(w.dwUserID);
    if (account != m_AccountChecks.end() && account->second == asker) m_AccountChecks.erase(account);
    const auto address = m_AddressChecks.find(w.dwAddress);
    if (address != m_AddressChecks.end() && address->second == asker) m_AddressChecks.erase(address);
    const uint64_t pair = PairKey(w.dwUserID, w.dwAddress);
    const auto line = m_Lines.find(pair);
    if (line == m_Lines.end()) return;
    const bool bWasFirst = !line->second.empty() && line->second.front() == asker;
    line->second.erase(std::remove(line->second.begin(), line->second.end(), asker), line->second.end());
    if (!line->second.empty()) {
        // The next of the line comes first, in the place the line had.
        const auto next = m_Waiters.find(line->second.front());
        if (bWasFirst && next != m_Waiters.end() && !next->second.bFirst) {
            // If the first had sequence 4 and the next 9, the next now competes with 4, so a line
            // does not fall back when its front leaves.
            next->second.nSeq = std::min(next->second.nSeq, w.nSeq);
            PlaceLocked(next->first, next->second, now == Clock::time_point() ? next->second.told : now);
        }
        return;
    }
    m_Lines.erase(line);
    // Gone without a check (its connection closed): the line's place is kept for a while. EndTurn
    // is not told the time: the place lasts from the time the request was last told.
    if (eEnd == Observer::End::Gone || eEnd == Observer::End::NotCompared) {
        KeptPlace& kept = m_KeptPlaces[pair];
        // Sequences start at 1, so 0 marks an entry just created by operator[]. A line that ends
        // with Failed or Passed keeps no place.
        kept.nSeq = kept.nSeq == 0 ? w.nSeq : std::min(kept.nSeq, w.nSeq);
        kept.until = (now == Clock::time_point() ? w.told : now) + kPlaceKept;
    }
    const auto from = m_LinesFrom.find(w.dwAddress);
    if (from != m_LinesFrom.end() && from->second.erase(w.dwUserID) > 0 && from->second.empty()) m_LinesFrom.erase(from);
}

size_t AccessGuard::GetWaitingCount() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Waiters.size();
}

// Once the old failures are forgotten the count starts again at 1. The max keeps the last failure
// from moving back when a call arrives with an earlier now.
void AccessGuard::CountLocked(std::map<uint64_t, Failures>& keys, uint64_t key, Clock::time_point now) {
    Failures& failures = keys[key];
    if (failures.n > 0 && now - failures.last >= m_Rules.forgetAfter) failures.n = 0;
    ++failures.n;
    failures.last = std::max(failures.last, now);
}

// The request is ended before the failure is counted, so the next of its line is already placed
// when ReplaceFromLocked ranks the address's lines with the new count. The address is charged even
// when the machine is known, and a failure from an asker with no request counts as well.
void AccessGuard::Failed(DWORD dwUserID, uint32_t dwAddress, Clock::time_point now, const CheckAsker& asker) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Waiters.count(asker) > 0)
        EndLocked(asker, Observer::End::Failed, now);
    else if (m_pObserver)
        m_pObserver->OnRequestEnded(dwUserID, dwAddress, asker, Observer::End::Failed, now);
    if (dwUserID != 0) CountLocked(m_Accounts, dwUserID, now);
    CountLocked(m_Addresses, dwAddress, now);
    ReplaceFromLocked(dwAddress, now);  // its machine has one more failure: its lines go further back
    if (++m_nChangesSinceSweep >= kChangesPerSweep) SweepLocked(now);
}

void AccessGuard::Passed(DWORD dwUserID, uint32_t dwAddress, Clock::time_point now, const CheckAsker& asker) {
    MachineBook* pBook = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Waiters.count(asker) > 0)
            EndLocked(asker, Observer::End::Passed, now);
        else if (m_pObserver)
            m_pObserver->OnRequestEnded(dwUserID, dwAddress, asker, Observer::End::Passed, now);
        m_Accounts.erase(dwUserID);
        // The account's later requests from this machine are its own from now on.
        const auto line = m_Lines.find(PairKey(dwUserID, dwAddress));
        if (line != m_Lines.end() && dwUserID != 0) {
            for (const CheckAsker& waiting : line->second) {
                Waiter& other = m_Waiters[waiting];
                const bool bFirst = other.bFirst;
                // Becoming known changes the class from 1 to 0 and takes the request out of the
                // address's order, so a first is unplaced and placed again around the change.
                // Requests further back only get the flag.
                UnplaceLocked(other);
                other.bKnown = true;
                if (bFirst) PlaceLocked(waiting, other, now);
            }
        }
        if (++m_nChangesSinceSweep >= kChangesPerSweep) SweepLocked(now);
        // The pointer is copied under the lock and used after it is released, so the book is not
        // called with the guard locked.
        pBook = m_pBook;
    }
    if (dwUserID != 0) pBook->RememberMachine(dwUserID, dwAddress);
}

// Gives the stored count, which may include failures past forgetAfter that nothing has erased yet.
size_t AccessGuard::GetAccountFailures(DWORD dwUserID) const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    const auto it = m_Accounts.find(dwUserID);
    return it == m_Accounts.end() ? 0 : it->second.n;
}

size_t AccessGuard::GetAddressFailures(uint32_t dwAddress) const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    const auto it = m_Addresses.find(dwAddress);
    return it == m_Addresses.end() ? 0 : it->second.n;
}

// Times are kept oldest first, so expired ones leave from the front. With a limit of 5 and
// registrations at minutes 0, 10, 20, 30 and 40, a sixth is refused until minute 60, when the
// first drops out. Nothing is recorded here; Registered does that.
bool AccessGuard::MayRegister(uint32_t dwAddress, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    const auto it = m_Registrations.find(dwAddress);
    if (it == m_Registrations.end()) return m_Rules.nRegistrationsPerHour > 0;
    std::deque<Clock::time_point>& times = it->second;
    while (!times.empty() && now - times.front() >= kHour) times.pop_front();
    return times.size() < m_Rules.nRegistrationsPerHour;
}

void AccessGuard::Registered(uint32_t dwAddress, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Registrations[dwAddress].push_back(now);
    if (++m_nChangesSinceSweep >= kChangesPerSweep) SweepLocked(now);
}

// Runs once per kChangesPerSweep changes, which spreads the cost of walking the maps over many
// calls.
void AccessGuard::SweepLocked(Clock::time_point now) {
    m_nChangesSinceSweep = 0;
    for (std::map<uint64_t, Failures>* pKeys : {&m_Accounts, &m_Addresses}) {
        std::map<uint64_t, Failures>& keys = *pKeys;
        for (auto it = keys.begin(); it != keys.end();)
            it = now - it->second.last >= m_Rules.forgetAfter ? keys.erase(it) : std::next(it);
        if (keys.size() <= kMaxKeys) continue;
        std::vector<Clock::time_point> times;
        for (const auto& entry : keys) times.push_back(entry.second.last);
        // Finds the median time without a full sort, then drops the keys older than it. With
        // 100001 keys of distinct times, 50000 go and 50001 stay; keys equal to the median are
        // kept.
        std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(keys.size() / 2), times.end());
        const Clock::time_point median = times[keys.size() / 2];
        for (auto it = keys.begin(); it != keys.end();) it = it->second.last < median ? keys.erase(it) : std::next(it);
    }
    // The askers are collected first because EndLocked erases from m_Waiters, which would break
    // the loop over it. They are ended before the kept places are trimmed, since ending them can
    // add places.
    std::vector<CheckAsker> lapsed;
    for (const auto& entry : m_Waiters)
        if (now - entry.second.told > kLapse) lapsed.push_back(entry.first);
    for (const CheckAsker& asker : lapsed) EndLocked(asker, Observer::End::NotCompared, now);
    for (auto it = m_KeptPlaces.begin(); it != m_KeptPlaces.end();)
        it = now >= it->second.until ? m_KeptPlaces.erase(it) : std::next(it);
    if (m_KeptPlaces.size() > kMaxKeys) m_KeptPlaces.clear();  // a flood of lines given up: their places go
    for (auto it = m_Registrations.begin(); it != m_Registrations.end();) {
        std::deque<Clock::time_point>& times = it->second;
        while (!times.empty() && now - times.front() >= kHour) times.pop_front();
        // An address with no registration left in the hour loses its entry; MayRegister only
        // empties the list.
        it = times.empty() ? m_Registrations.erase(it) : std::next(it);
    }
}

}  // namespace hallserver
