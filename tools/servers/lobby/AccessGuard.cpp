#include "AccessGuard.h"

#include <algorithm>
#include <vector>

namespace hallserver {

namespace {
// Changes between sweeps of what is past its time.
const size_t kChangesPerSweep = 256;
const std::chrono::hours kHour(1);
// A key of an asker's turns that it does not hold.
const uint64_t kNoKey = ~uint64_t(0);
// A player's own request that meets a check of his account being made by another thread waits
// this long and asks again (a check is made within one request's serving).
const std::chrono::milliseconds kMoment(1);
// A turn held this long past its time, or checked this long, was lost by a road that never came
// back (it cannot happen on the servers' roads); the key is free again.
const std::chrono::minutes kTurnLapse(1);
}  // namespace

constexpr size_t AccessGuard::kMaxKeys;

void AccessGuard::SetRules(const AccessRules& rules) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Rules = rules;
}

AccessRules AccessGuard::GetRules() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Rules;
}

std::chrono::milliseconds AccessGuard::Delay(size_t nFailures, std::chrono::milliseconds first,
                                             std::chrono::milliseconds largest) {
    if (nFailures <= 1) return std::chrono::milliseconds(0);
    std::chrono::milliseconds delay = first;
    for (size_t i = 2; i < nFailures && delay < largest; ++i) delay *= 2;
    return std::min(delay, largest);
}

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

bool AccessGuard::IsKnownLocked(DWORD dwUserID, uint32_t dwAddress, Clock::time_point now) const {
    if (dwUserID == 0) return false;
    const auto it = m_KnownPairs.find(PairKey(dwUserID, dwAddress));
    return it != m_KnownPairs.end() && now - it->second < m_Rules.knownFor;
}

AccessGuard::Clock::time_point AccessGuard::CheckTimeLocked(DWORD dwUserID, uint32_t dwAddress, bool bKnown,
                                                          Clock::time_point now) {
    Clock::time_point due = now;
    if (dwUserID != 0) due = std::max(due, DueLocked(m_Accounts, AccountKey(dwUserID), m_Rules.maxAccountDelay, now));
    if (!bKnown) due = std::max(due, DueLocked(m_Addresses, dwAddress, m_Rules.maxAddressDelay, now));
    return due;
}

AccessGuard::Clock::time_point AccessGuard::CheckTime(DWORD dwUserID, uint32_t dwAddress, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return CheckTimeLocked(dwUserID, dwAddress, IsKnownLocked(dwUserID, dwAddress, now), now);
}

bool AccessGuard::IsLapsed(const Turn& turn, Clock::time_point now) { return now - turn.due > kTurnLapse; }

CheckTurn AccessGuard::AskCheck(DWORD dwUserID, uint32_t dwAddress, const CheckAsker& asker, Clock::time_point now,
                                Clock::time_point* pDue) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    const bool bKnown = IsKnownLocked(dwUserID, dwAddress, now);
    // The keys whose turn the request needs: the account's (an account that exists), the
    // address's (unless the account logged on from there).
    struct Need {
        std::map<uint64_t, Turn>* pTurns;
        uint64_t key;
        bool bAccount;
    };
    Need needs[2];
    size_t nNeeds = 0;
    if (dwUserID != 0) needs[nNeeds++] = {&m_AccountTurns, AccountKey(dwUserID), true};
    if (!bKnown) needs[nNeeds++] = {&m_AddressTurns, dwAddress, false};
    for (size_t i = 0; i < nNeeds; ++i) {
        const auto it = needs[i].pTurns->find(needs[i].key);
        if (it == needs[i].pTurns->end() || it->second.asker == asker || IsLapsed(it->second, now)) continue;
        const Turn& other = it->second;
        // The player's own request takes the account's next turn from one of an unknown address
        // (not while that one is being checked: his waits a moment and asks again).
        if (needs[i].bAccount && bKnown && !other.bKnown && !other.bChecking) continue;
        if (bKnown && other.bChecking) {
            *pDue = now + kMoment;
            return CheckTurn::Later;
        }
        EndTurnLocked(asker);
        return CheckTurn::Refused;
    }
    const Clock::time_point due = CheckTimeLocked(dwUserID, dwAddress, bKnown, now);
    EndTurnLocked(asker);  // what it held before (an address it no longer needs)
    if (asker.pServer != nullptr && nNeeds > 0) {
        std::pair<uint64_t, uint64_t> keys(kNoKey, kNoKey);
        for (size_t i = 0; i < nNeeds; ++i) {
            Turn& turn = (*needs[i].pTurns)[needs[i].key];
            // Taken from another request (or lapsed): that one holds the key no more.
            ForgetKeyLocked(turn.asker, needs[i].bAccount);
            turn.asker = asker;
            turn.bKnown = bKnown;
            turn.bChecking = due <= now;
            turn.due = due;
            (needs[i].bAccount ? keys.first : keys.second) = needs[i].key;
        }
        m_TurnsOf[asker] = keys;
    }
    if (due <= now) return CheckTurn::Now;
    *pDue = due;
    return CheckTurn::Later;
}

void AccessGuard::EndTurn(const CheckAsker& asker) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    EndTurnLocked(asker);
}

void AccessGuard::EndTurnLocked(const CheckAsker& asker) {
    const auto it = m_TurnsOf.find(asker);
    if (it == m_TurnsOf.end()) return;
    const auto release = [&](std::map<uint64_t, Turn>& turns, uint64_t key) {
        if (key == kNoKey) return;
        const auto turn = turns.find(key);
        if (turn != turns.end() && turn->second.asker == asker) turns.erase(turn);
    };
    release(m_AccountTurns, it->second.first);
    release(m_AddressTurns, it->second.second);
    m_TurnsOf.erase(it);
}

void AccessGuard::ForgetKeyLocked(const CheckAsker& asker, bool bAccount) {
    const auto it = m_TurnsOf.find(asker);
    if (it == m_TurnsOf.end()) return;
    (bAccount ? it->second.first : it->second.second) = kNoKey;
    if (it->second.first == kNoKey && it->second.second == kNoKey) m_TurnsOf.erase(it);
}

size_t AccessGuard::GetTurnCount() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_AccountTurns.size() + m_AddressTurns.size();
}

void AccessGuard::CountLocked(std::map<uint64_t, Failures>& keys, uint64_t key, Clock::time_point now) {
    Failures& failures = keys[key];
    if (failures.n > 0 && now - failures.last >= m_Rules.forgetAfter) failures.n = 0;
    ++failures.n;
    failures.last = std::max(failures.last, now);
}

void AccessGuard::Failed(DWORD dwUserID, uint32_t dwAddress, Clock::time_point now, const CheckAsker& asker) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    EndTurnLocked(asker);
    if (dwUserID != 0) CountLocked(m_Accounts, AccountKey(dwUserID), now);
    CountLocked(m_Addresses, dwAddress, now);
    if (++m_nChangesSinceSweep >= kChangesPerSweep) SweepLocked(now);
}

void AccessGuard::Passed(DWORD dwUserID, uint32_t dwAddress, Clock::time_point now, const CheckAsker& asker) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    EndTurnLocked(asker);
    m_Accounts.erase(AccountKey(dwUserID));
    m_KnownPairs[PairKey(dwUserID, dwAddress)] = now;
    if (++m_nChangesSinceSweep >= kChangesPerSweep) SweepLocked(now);
}

size_t AccessGuard::GetAccountFailures(DWORD dwUserID) const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    const auto it = m_Accounts.find(AccountKey(dwUserID));
    return it == m_Accounts.end() ? 0 : it->second.n;
}

size_t AccessGuard::GetAddressFailures(uint32_t dwAddress) const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    const auto it = m_Addresses.find(dwAddress);
    return it == m_Addresses.end() ? 0 : it->second.n;
}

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

void AccessGuard::SweepLocked(Clock::time_point now) {
    m_nChangesSinceSweep = 0;
    for (std::map<uint64_t, Failures>* pKeys : {&m_Accounts, &m_Addresses}) {
        std::map<uint64_t, Failures>& keys = *pKeys;
        for (auto it = keys.begin(); it != keys.end();)
            it = now - it->second.last >= m_Rules.forgetAfter ? keys.erase(it) : std::next(it);
        if (keys.size() <= kMaxKeys) continue;
        std::vector<Clock::time_point> times;
        for (const auto& entry : keys) times.push_back(entry.second.last);
        std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(keys.size() / 2), times.end());
        const Clock::time_point median = times[keys.size() / 2];
        for (auto it = keys.begin(); it != keys.end();) it = it->second.last < median ? keys.erase(it) : std::next(it);
    }
    for (auto it = m_KnownPairs.begin(); it != m_KnownPairs.end();)
        it = now - it->second >= m_Rules.knownFor ? m_KnownPairs.erase(it) : std::next(it);
    if (m_KnownPairs.size() > kMaxKeys) {
        std::vector<Clock::time_point> times;
        for (const auto& entry : m_KnownPairs) times.push_back(entry.second);
        std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2), times.end());
        const Clock::time_point median = times[times.size() / 2];
        for (auto it = m_KnownPairs.begin(); it != m_KnownPairs.end();)
            it = it->second < median ? m_KnownPairs.erase(it) : std::next(it);
    }
    for (std::map<uint64_t, Turn>* pTurns : {&m_AccountTurns, &m_AddressTurns}) {
        for (auto it = pTurns->begin(); it != pTurns->end();) {
            if (!IsLapsed(it->second, now)) {
                ++it;
                continue;
            }
            ForgetKeyLocked(it->second.asker, pTurns == &m_AccountTurns);
            it = pTurns->erase(it);
        }
    }
    for (auto it = m_Registrations.begin(); it != m_Registrations.end();) {
        std::deque<Clock::time_point>& times = it->second;
        while (!times.empty() && now - times.front() >= kHour) times.pop_front();
        it = times.empty() ? m_Registrations.erase(it) : std::next(it);
    }
}

}  // namespace hallserver
