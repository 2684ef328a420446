#include "AccessGuard.h"

#include <algorithm>
#include <vector>

namespace hallserver {

namespace {
// Changes between sweeps of what is past its time.
const size_t kChangesPerSweep = 256;
const std::chrono::hours kHour(1);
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

AccessGuard::Clock::time_point AccessGuard::CheckTime(DWORD dwUserID, uint32_t dwAddress, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    Clock::time_point due = now;
    if (dwUserID != 0) due = std::max(due, DueLocked(m_Accounts, AccountKey(dwUserID), m_Rules.maxAccountDelay, now));
    bool bKnown = false;
    if (dwUserID != 0) {
        const auto it = m_KnownPairs.find(PairKey(dwUserID, dwAddress));
        bKnown = it != m_KnownPairs.end() && now - it->second < m_Rules.knownFor;
    }
    if (!bKnown) due = std::max(due, DueLocked(m_Addresses, dwAddress, m_Rules.maxAddressDelay, now));
    return due;
}

void AccessGuard::CountLocked(std::map<uint64_t, Failures>& keys, uint64_t key, Clock::time_point now) {
    Failures& failures = keys[key];
    if (failures.n > 0 && now - failures.last >= m_Rules.forgetAfter) failures.n = 0;
    ++failures.n;
    failures.last = std::max(failures.last, now);
}

void AccessGuard::Failed(DWORD dwUserID, uint32_t dwAddress, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (dwUserID != 0) CountLocked(m_Accounts, AccountKey(dwUserID), now);
    CountLocked(m_Addresses, dwAddress, now);
    if (++m_nChangesSinceSweep >= kChangesPerSweep) SweepLocked(now);
}

void AccessGuard::Passed(DWORD dwUserID, uint32_t dwAddress, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(m_Mutex);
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
    for (auto it = m_Registrations.begin(); it != m_Registrations.end();) {
        std::deque<Clock::time_point>& times = it->second;
        while (!times.empty() && now - times.front() >= kHour) times.pop_front();
        it = times.empty() ? m_Registrations.erase(it) : std::next(it);
    }
}

}  // namespace hallserver
