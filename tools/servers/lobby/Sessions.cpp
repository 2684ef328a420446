#include "Sessions.h"

#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>

#include "MD5.h"

namespace hallserver {

namespace {
// Opens between sweeps of ended sessions: the map stays within the users of the last lifetime.
const size_t kOpensPerSweep = 256;
const std::chrono::minutes kLogWindow(1);
}  // namespace

constexpr std::chrono::hours Sessions::kIdleLifetime;
constexpr size_t Sessions::kMaxLogLines;

Sessions::Sessions() {}

void Sessions::SetClock(std::function<Clock::time_point()> clock) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Clock = std::move(clock);
}

Sessions::Clock::time_point Sessions::NowLocked() const { return m_Clock ? m_Clock() : Clock::now(); }

void Sessions::Open(DWORD dwUserID, uint32_t dwAddress, Origin eOrigin, const std::string& device) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    const Clock::time_point now = NowLocked();
    // The client is another user's now: the room ticket of the one it registered before has ended
    // (the client's own copy of it, the empty password's digest, is gone with his logon).
    if (!device.empty()) {
        DWORD& dwClientUser = m_ClientUsers[std::make_pair(dwAddress, device)];
        const auto before = m_Sessions.find(dwClientUser);
        if (dwClientUser != dwUserID && before != m_Sessions.end() && before->second.dwAddress == dwAddress &&
            before->second.device == device)
            before->second.bTicketEnded = true;
        dwClientUser = dwUserID;
    }
    Session& session = m_Sessions[dwUserID];
    session = Session();
    session.dwAddress = dwAddress;
    session.device = device;
    session.eOrigin = eOrigin;
    session.lastUse = now;
    if (++m_nOpensSinceSweep >= kOpensPerSweep) SweepLocked(now);
}

bool Sessions::Use(DWORD dwUserID, uint32_t dwAddress) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    const Clock::time_point now = NowLocked();
    Session* pSession = FindLiveLocked(dwUserID, dwAddress, now);
    if (!pSession) return false;
    pSession->lastUse = now;
    return true;
}

bool Sessions::TakeRegistrationTicket(DWORD dwUserID, uint32_t dwAddress, const void* pRoom, ConnId roomLink) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    const Clock::time_point now = NowLocked();
    Session* pSession = FindLiveLocked(dwUserID, dwAddress, now);
    if (!pSession || pSession->eOrigin != Origin::Registration || pSession->bTicketEnded ||
        pSession->pTicketRoom != nullptr)
        return false;
    pSession->pTicketRoom = pRoom;
    pSession->ticketLink = roomLink;
    pSession->lastUse = now;
    return true;
}

void Sessions::GiveBackTicket(DWORD dwUserID, const void* pRoom, ConnId roomLink) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    const auto it = m_Sessions.find(dwUserID);
    if (it == m_Sessions.end() || it->second.pTicketRoom != pRoom || it->second.ticketLink != roomLink) return;
    it->second.pTicketRoom = nullptr;
    it->second.ticketLink = 0;
}

size_t Sessions::GetCount() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    const Clock::time_point now = NowLocked();
    size_t n = 0;
    for (const auto& entry : m_Sessions)
        if (now - entry.second.lastUse < kIdleLifetime) ++n;
    return n;
}

bool Sessions::IsEmptyPasswordDigest(const std::string& digest) {
    char szEmpty[33];
    MD5String("", szEmpty);
    return digest == szEmpty;
}

void Sessions::LogRefusal(const std::string& what) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    ++m_nRefusals;
    const Clock::time_point now = NowLocked();
    if (m_nLinesInWindow == 0 || now - m_LogWindowStart >= kLogWindow) {
        m_LogWindowStart = now;
        m_nLinesInWindow = 0;
    }
    if (m_nLinesInWindow >= kMaxLogLines) {
        ++m_nUnlogged;
        return;
    }
    ++m_nLinesInWindow;
    std::string line = "refused: " + what;
    if (m_nUnlogged > 0) line += " (and " + std::to_string(m_nUnlogged) + " refusals not logged before)";
    m_nUnlogged = 0;
    if (m_LogWriter)
        m_LogWriter(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

void Sessions::SetLogWriter(std::function<void(const std::string& line)> writer) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_LogWriter = std::move(writer);
}

size_t Sessions::GetRefusalCount() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_nRefusals;
}

std::string Sessions::AddressText(uint32_t dwAddress) {
    in_addr addr;
    addr.s_addr = htonl(dwAddress);
    char szText[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &addr, szText, sizeof(szText));
    return szText;
}

Sessions::Session* Sessions::FindLiveLocked(DWORD dwUserID, uint32_t dwAddress, Clock::time_point now) {
    const auto it = m_Sessions.find(dwUserID);
    if (it == m_Sessions.end()) return nullptr;
    if (now - it->second.lastUse >= kIdleLifetime) {
        m_Sessions.erase(it);
        return nullptr;
    }
    return it->second.dwAddress == dwAddress ? &it->second : nullptr;
}

void Sessions::SweepLocked(Clock::time_point now) {
    m_nOpensSinceSweep = 0;
    for (auto it = m_Sessions.begin(); it != m_Sessions.end();) {
        if (now - it->second.lastUse >= kIdleLifetime)
            it = m_Sessions.erase(it);
        else
            ++it;
    }
    // A client whose user's session has ended (or is another client's now) is forgotten.
    for (auto it = m_ClientUsers.begin(); it != m_ClientUsers.end();) {
        const auto session = m_Sessions.find(it->second);
        if (session == m_Sessions.end() || session->second.dwAddress != it->first.first ||
            session->second.device != it->first.second)
            it = m_ClientUsers.erase(it);
        else
            ++it;
    }
}

}  // namespace hallserver
