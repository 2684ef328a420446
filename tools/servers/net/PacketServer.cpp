#include "PacketServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace hallserver {

namespace {

const size_t kMaxLogEntries = 10000;
const size_t kMaxQueuedOutput = 4 * 1024 * 1024;  // a client that stops reading is dropped
const int kMissedKeepAlives = 3;
// What a connection's receive buffer holds at most: two of the largest packets. It takes what
// arrives, no more, and what it keeps past being served is at most kKeptInput: a connection whose
// request waits (held, or behind another) costs about its request.
const size_t kReceiveBuffer = 2 * TCP_MAX_PACKET;
const size_t kKeptInput = 1024;
// What a connection's send queue keeps once it is written out: a burst of answers that waited for
// a slow reader does not hold its memory for the rest of the connection's life.
const size_t kKeptOutput = 64 * 1024;
// Refused connections waiting for their first request, to be told why (more close at once), and
// how long they may take.
const size_t kMaxRefused = 32;
const int kRefusalWaitMs = 2000;
// Requests of one connection served in a pass of the loop before the next connection's: a few,
// so a link that sent thousands waits its turn, yet a pass (a poll over every connection) is not
// spent on each of its requests; and no more once they took the budget (each may be a durable
// commit of a few milliseconds), at least one.
const int kServedPerPass = 16;
const std::chrono::microseconds kServeBudget(2000);

}  // namespace

PacketServer::PacketServer() { SetConnectionLimits(m_Limits); }

PacketServer::~PacketServer() { Stop(); }

bool PacketServer::Start(const std::string& address, WORD wPort, std::string* pError) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_bRunning) {
        if (pError) *pError = "already running";
        return false;
    }
    if (!m_Listener.Open(address, wPort, pError)) return false;
    m_strAddress = address;
    m_wPort = m_Listener.wPort;
    m_bRunning = true;
    m_bStopping = false;
    m_NextKeepAlive = Clock::now() + std::chrono::milliseconds(m_nKeepAliveMs);
    m_Thread = std::thread(&PacketServer::Run, this);
    return true;
}

void PacketServer::SetConnectionLimits(const ConnectionLimits& limits) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Limits = limits;
    ConnectionLimits accepting = limits;
    accepting.nMaxPerAddress = 0;  // DecideAdmission keeps it
    m_Acceptor.SetLimits(accepting);
    Wake();
}

size_t PacketServer::GetAcceptFailures() const { return m_Acceptor.GetFailures(); }

void PacketServer::SetClock(std::function<Clock::time_point()> clock) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Clock = std::move(clock);
    Wake();
}

void PacketServer::ClockMoved() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    Wake();
}

size_t PacketServer::GetHeldCount() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    size_t n = 0;
    for (const auto& entry : m_Connections)
        if (entry.second.held && !entry.second.dropping) ++n;
    return n;
}

bool PacketServer::WaitForHeldCount(size_t nCount, int nTimeoutMs) const {
    std::unique_lock<std::mutex> lock(m_Mutex);
    return m_Changed.wait_for(lock, std::chrono::milliseconds(nTimeoutMs), [&] {
        size_t n = 0;
        for (const auto& entry : m_Connections)
            if (entry.second.held && !entry.second.dropping) ++n;
        return n == nCount;
    });
}

void PacketServer::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_bRunning) return;
        m_bStopping = true;
        Wake();
    }
    m_Thread.join();

    std::lock_guard<std::mutex> lock(m_Mutex);
    for (auto& entry : m_Connections) entry.second.dropping = true;
    for (auto& entry : m_Connections) CloseLocked(entry.second);
    m_Connections.clear();
    m_Acceptor.Reset();
    m_Listener.Close();
    m_wPort = 0;
    m_bRunning = false;
    m_bStopping = false;
    m_Changed.notify_all();
}

bool PacketServer::IsRunning() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_bRunning;
}

WORD PacketServer::GetPort() const { return m_wPort; }

std::string PacketServer::GetAddress() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_strAddress;
}

std::vector<ConnId> PacketServer::GetConnections() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<ConnId> ids;
    for (const auto& entry : m_Connections)
        if (!entry.second.dropping && !entry.second.bRefused) ids.push_back(entry.first);
    return ids;
}

size_t PacketServer::GetReceiveBufferBytes() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    size_t n = m_ReadBuffer.capacity();
    for (const auto& entry : m_Connections) n += entry.second.in.capacity() + entry.second.heldData.capacity();
    return n;
}

size_t PacketServer::GetSendBufferBytes() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    size_t n = 0;
    for (const auto& entry : m_Connections) n += entry.second.out.capacity();
    return n;
}

size_t PacketServer::GetConnectionCount() const { return GetConnections().size(); }

ConnId PacketServer::FindUserConnection(DWORD dwUserID) const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    ConnId found = 0;
    for (const auto& entry : m_Connections)
        if (!entry.second.dropping && entry.second.dwUserID == dwUserID && dwUserID != 0) found = entry.first;
    return found;
}

bool PacketServer::WaitForConnectionCount(size_t nCount, int nTimeoutMs) const {
    std::unique_lock<std::mutex> lock(m_Mutex);
    return m_Changed.wait_for(lock, std::chrono::milliseconds(nTimeoutMs),
                              [&] { return GetConnectionCountLocked() == nCount; });
}

bool PacketServer::SendTo(ConnId conn, WORD wMainCmdID, WORD wSubCmdID, const void* pData, size_t nDataSize) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return SendLocked(conn, wMainCmdID, wSubCmdID, pData, nDataSize);
}

size_t PacketServer::SendToAll(WORD wMainCmdID, WORD wSubCmdID, const void* pData, size_t nDataSize) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    size_t n = 0;
    for (auto& entry : m_Connections)
        if (!entry.second.bRefused && SendLocked(entry.first, wMainCmdID, wSubCmdID, pData, nDataSize)) ++n;
    return n;
}

bool PacketServer::SendKeepAlive(ConnId conn, const void* pData, size_t nDataSize) {
    return SendTo(conn, MAINID_TCP_CONTROL, SUBID_TCP_KEEPALIVE, pData, nDataSize);
}

void PacketServer::SetKeepAliveInterval(int nIntervalMs) {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_nKeepAliveMs = nIntervalMs > 0 ? nIntervalMs : 0;
        m_NextKeepAlive = Clock::now() + std::chrono::milliseconds(m_nKeepAliveMs);
        for (auto& entry : m_Connections) entry.second.lastHeard = Clock::now();
        Wake();
    }
}

std::vector<ReceivedMessage> PacketServer::GetReceived() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return std::vector<ReceivedMessage>(m_Received.begin(), m_Received.end());
}

void PacketServer::SetReceivedLog(size_t nMaxBytes) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_nMaxLogBytes = nMaxBytes;
    while (!m_Received.empty() && m_nLogBytes > m_nMaxLogBytes) {
        m_nLogBytes -= sizeof(ReceivedMessage) + m_Received.front().data.size();
        m_Received.pop_front();
    }
    if (m_nMaxLogBytes == 0) std::deque<ReceivedMessage>().swap(m_Received);
}

void PacketServer::ClearReceived() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Received.clear();
    m_nLogBytes = 0;
}

bool PacketServer::WaitForReceived(const std::function<bool(const ReceivedMessage&)>& match, int nTimeoutMs,
                                   ReceivedMessage* pOut) const {
    std::unique_lock<std::mutex> lock(m_Mutex);
    const ReceivedMessage* pFound = nullptr;
    const bool bFound = m_Changed.wait_for(lock, std::chrono::milliseconds(nTimeoutMs), [&] {
        for (const ReceivedMessage& msg : m_Received)
            if (match(msg)) {
                pFound = &msg;
                return true;
            }
        return false;
    });
    if (bFound && pOut) *pOut = *pFound;
    return bFound;
}

bool PacketServer::WaitForReceived(ConnId conn, WORD wMainCmdID, WORD wSubCmdID, int nTimeoutMs,
                                   ReceivedMessage* pOut) const {
    return WaitForReceived(
        [&](const ReceivedMessage& msg) {
            return (conn == 0 || msg.conn == conn) && msg.wMainCmdID == wMainCmdID && msg.wSubCmdID == wSubCmdID;
        },
        nTimeoutMs, pOut);
}

bool PacketServer::DropConnection(ConnId conn) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!IsOpenLocked(conn)) return false;
    DropLocked(conn);
    return true;
}

bool PacketServer::SetConnectionStalled(ConnId conn, bool bStalled) {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        Connection* c = FindLocked(conn);
        if (!c || c->dropping) return false;
        c->stalled = bStalled;
        c->lastHeard = Clock::now();
        Wake();
    }
    return true;
}

void PacketServer::SetStalled(bool bStalled) {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_bStallAll = bStalled;
        for (auto& entry : m_Connections) {
            entry.second.stalled = bStalled;
            entry.second.lastHeard = Clock::now();
        }
        Wake();
    }
}

bool PacketServer::SendBrokenPacket(ConnId conn, BrokenPacket eKind) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    Connection* c = FindLocked(conn);
    if (!c || c->dropping) return false;
    std::vector<BYTE> wire;
    const BYTE cbPayload[4] = {1, 2, 3, 4};
    switch (eKind) {
    case BrokenPacket::BadCheckCode:
        if (!EncodeLocked(*c, 100, 200, cbPayload, sizeof(cbPayload), wire)) return false;
        wire[1] = static_cast<BYTE>(wire[1] + 1);
        break;
    case BrokenPacket::BadKind:
        if (c->codec.IsKeyed()) {
            if (!EncodeLocked(*c, 100, 200, cbPayload, sizeof(cbPayload), wire)) return false;
        } else {
            wire.assign(TCP_HEAD_SIZE, 0);
            wire[2] = static_cast<BYTE>(TCP_HEAD_SIZE);
        }
        wire[0] = TCP_DATA_KIND - 1;
        break;
    case BrokenPacket::SizeTooSmall:
    case BrokenPacket::SizeTooLarge:
        wire.assign(TCP_HEAD_SIZE, 0);
        wire[0] = TCP_DATA_KIND;
        WriteWordLE(wire.data() + 2, static_cast<WORD>(eKind == BrokenPacket::SizeTooSmall ? TCP_HEAD_SIZE - 1
                                                                                            : TCP_MAX_PACKET + 1));
        break;
    }
    return QueueLocked(*c, wire.data(), wire.size());
}

// ---- helpers for the derived servers ------------------------------------------------------

bool PacketServer::SendLocked(ConnId conn, WORD wMainCmdID, WORD wSubCmdID, const void* pData, size_t nDataSize) {
    Connection* c = FindLocked(conn);
    if (!c || c->dropping) return false;
    std::vector<BYTE> wire;
    if (!EncodeLocked(*c, wMainCmdID, wSubCmdID, pData, nDataSize, wire)) return false;
    return QueueLocked(*c, wire.data(), wire.size());
}

void PacketServer::CloseAfterFlushLocked(ConnId conn) {
    Connection* c = FindLocked(conn);
    if (!c) return;
    c->closeAfterFlush = true;
    Wake();
}

void PacketServer::DropLocked(ConnId conn) {
    Connection* c = FindLocked(conn);
    if (!c) return;
    c->dropping = true;
    c->out.clear();
    Wake();
}

void PacketServer::BindUserLocked(ConnId conn, DWORD dwUserID, Binding eBinding) {
    Connection* c = FindLocked(conn);
    if (!c) return;
    c->dwUserID = dwUserID;
    c->bByPassword = dwUserID != 0 && eBinding == Binding::Password;
    if (dwUserID == 0) return;
    // Logged on: among the user's connections, of which the oldest go when there are too many.
    const size_t nMax = m_Limits.nMaxPerUser;
    if (nMax == 0) return;
    std::vector<ConnId> byRequest, byPassword;  // ids grow with age
    for (const auto& entry : m_Connections) {
        const Connection& other = entry.second;
        if (other.id != conn && other.dwUserID == dwUserID && !other.dropping && !other.closeAfterFlush)
            (other.bByPassword ? byPassword : byRequest).push_back(other.id);
    }
    // A link bound by a request never pushes out one that logged on with the password.
    size_t nRequest = 0, nPassword = 0;
    while (byRequest.size() - nRequest + (eBinding == Binding::Password ? byPassword.size() - nPassword : 0) >= nMax) {
        if (nRequest < byRequest.size())
            DropLocked(byRequest[nRequest++]);
        else
            DropLocked(byPassword[nPassword++]);
    }
}

uint32_t PacketServer::GetPeerAddressLocked(ConnId conn) const {
    const Connection* c = FindLocked(conn);
    return c ? c->dwPeer : 0;
}

bool PacketServer::IsWaitingLocked(const Connection& c) const {
    if (c.dropping || c.closeAfterFlush || c.bRefused) return false;  // served no more
    return c.held || !c.bRead || HasPacketLocked(c);
}

bool PacketServer::CountsTowardBoundsLocked(const Connection& c) { return !c.dropping && !c.bRefused && c.fd >= 0; }

LinkView PacketServer::ViewLocked(const Connection& c, const std::vector<ConnId>& inPlay) const {
    LinkView view;
    view.id = c.id;
    view.dwAddress = c.dwPeer;
    view.eBinding = c.dwUserID == 0 ? LinkBinding::None : c.bByPassword ? LinkBinding::Password : LinkBinding::Request;
    view.bInPlay = std::binary_search(inPlay.begin(), inPlay.end(), c.id);
    view.bWaiting = IsWaitingLocked(c);
    view.bClosing = c.closeAfterFlush;
    view.bRead = c.bRead;
    view.opened = c.opened;
    return view;
}

bool PacketServer::FreeDescriptorLocked() {
    // A refused connection first (it is on its way out), then one closing, then the oldest that has
    // not logged on and whose request does not wait.
    for (int nPass = 0; nPass < 3; ++nPass) {
        for (auto& entry : m_Connections) {
            Connection& c = entry.second;
            if (c.dropping || c.fd < 0) continue;
            const bool bFits = nPass == 0   ? c.bRefused
                               : nPass == 1 ? c.closeAfterFlush && !c.bRefused
                                            : CountsTowardBoundsLocked(c) && c.dwUserID == 0 && !IsWaitingLocked(c);
            if (!bFits) continue;
            shutdown(c.fd, SHUT_RDWR);
            close(c.fd);
            c.fd = -1;  // the loop closes the rest of it on its next pass
            DropLocked(c.id);
            return true;
        }
    }
    return false;
}

void PacketServer::RefuseLocked(Connection& c) {
    c.bRefused = true;
    ++m_nRefused;
    if (m_nRefused > kMaxRefused) DropLocked(c.id);
}

void PacketServer::HoldRequestLocked(ConnId conn, Clock::time_point tUntil) {
    Connection* c = FindLocked(conn);
    if (!c) return;
    c->bHoldAsked = true;
    c->heldUntil = tUntil;
}

DWORD PacketServer::GetBoundUserLocked(ConnId conn) const {
    const Connection* c = FindLocked(conn);
    return c ? c->dwUserID : 0;
}

bool PacketServer::IsOpenLocked(ConnId conn) const {
    const Connection* c = FindLocked(conn);
    return c && !c->dropping;
}

ConnId PacketServer::AddDetachedConnectionLocked(uint32_t dwPeer) {
    const ConnId id = m_NextConnId++;
    Connection& c = m_Connections[id];
    c.id = id;
    c.dwPeer = dwPeer;
    c.lastHeard = Clock::now();
    return id;
}

// ---- the loop ---------------------------------------------------------------------------------

// Called with m_Mutex held, which also guards the pipe's descriptors.
void PacketServer::Wake() {
    const BYTE b = 1;
    // A full pipe already holds a wake-up; nothing else can fail here.
    if (m_Listener.wakePipe[1] >= 0) (void)!write(m_Listener.wakePipe[1], &b, 1);
}

void PacketServer::Run() {
    std::vector<pollfd> fds;
    std::vector<ConnId> ids;
    std::unique_lock<std::mutex> lock(m_Mutex);
    while (!m_bStopping) {
        // Close what was dropped or has written its last bytes. A closing hook may drop others;
        // they are closed on the next pass, which then does not wait.
        bool bPending = false;
        for (auto it = m_Connections.begin(); it != m_Connections.end();) {
            Connection& c = it->second;
            if (c.dropping || (c.closeAfterFlush && c.out.empty() && !c.stalled)) {
                CloseLocked(c);
                it = m_Connections.erase(it);
            } else {
                ++it;
            }
        }
        for (const auto& entry : m_Connections)
            if (entry.second.dropping) bPending = true;

        fds.clear();
        ids.clear();
        fds.push_back({m_Listener.wakePipe[0], POLLIN, 0});
        int nTimeout = -1;
        const bool bListening = m_Acceptor.IsListening(Clock::now(), &nTimeout);
        // A resting listener is still in the list (its index is fixed) but not waited on.
        fds.push_back({m_Listener.nListenFd, static_cast<short>(bListening ? POLLIN : 0), 0});
        const Clock::time_point now = NowLocked();
        for (const auto& entry : m_Connections) {
            const Connection& c = entry.second;
            if (c.stalled) continue;  // frozen: not even a hang-up is looked at
            // A request waiting to be served: no waiting in poll; a held one wakes the loop in time.
            if (IsDueLocked(c, now)) bPending = true;
            if (c.held && !c.dropping) WakeBy(now, c.heldUntil, &nTimeout);
            short events = c.peerClosed || InputFull(c) ? 0 : POLLIN;
            if (!c.out.empty()) events |= POLLOUT;
            fds.push_back({c.fd, events, 0});
            ids.push_back(c.id);
        }
        // Time-outs run also while requests wait (a busy link must not shelter idle ones).
        if (m_nKeepAliveMs > 0) WakeBy(Clock::now(), m_NextKeepAlive, &nTimeout);
        ExpireLocked(Clock::now(), &nTimeout);
        if (bPending) nTimeout = 0;

        lock.unlock();
        const int nReady = poll(fds.data(), fds.size(), nTimeout);
        lock.lock();
        if (m_bStopping) break;

        if (nReady > 0 && (fds[0].revents & POLLIN)) {
            BYTE drain[64];
            while (read(m_Listener.wakePipe[0], drain, sizeof(drain)) > 0) {
            }
        }
        for (size_t i = 0; i < ids.size(); ++i) {
            const short revents = nReady > 0 ? fds[i + 2].revents : 0;
            Connection* c = FindLocked(ids[i]);
            if (!c || c->dropping || c->stalled) continue;
            // A connection new to the loop is read whatever poll said: what its peer sent with it
            // (a logon) counts as its say before a newcomer may take its place.
            if ((revents & (POLLIN | POLLHUP | POLLERR)) || !c->bRead) ReadLocked(*c);
            c->bRead = true;
            if (!c->dropping && !c->stalled && (revents & POLLOUT)) FlushLocked(*c);
        }
        // A few requests of each connection per pass, in turn.
        for (ConnId id : ids) {
            Connection* c = FindLocked(id);
            if (c && !c->dropping && !c->stalled) ServeLocked(*c);
        }
        // New connections last: one accepted in the pass before has its first request (a player's
        // logon comes with his connection) served before newcomers can push it out; while guesses
        // of his address wait held, those that come again would otherwise take his place.
        if (nReady > 0 && bListening && (fds[1].revents & POLLIN)) AcceptLocked();
        if (m_nKeepAliveMs > 0 && Clock::now() >= m_NextKeepAlive) KeepAliveLocked(Clock::now());
    }
}

void PacketServer::AcceptLocked() {
    const Clock::time_point now = Clock::now();
    const auto freeDescriptor = [this] { return FreeDescriptorLocked(); };
    const std::vector<Acceptor::Accepted> accepted =
        m_Acceptor.AcceptAll(m_Listener.nListenFd, now, nullptr, freeDescriptor);
    if (accepted.empty()) return;
    // What holds a place, kept up to date as newcomers come and take places.
    std::vector<ConnId> inPlay = GetConnectionsInPlayLocked();
    std::sort(inPlay.begin(), inPlay.end());
    std::vector<LinkView> links;
    for (const auto& entry : m_Connections)
        if (CountsTowardBoundsLocked(entry.second)) links.push_back(ViewLocked(entry.second, inPlay));
    for (const Acceptor::Accepted& newcomer : accepted) {
        const int one = 1;
        setsockopt(newcomer.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        const ConnId id = m_NextConnId++;
        Connection& c = m_Connections[id];
        c.id = id;
        c.fd = newcomer.fd;
        c.stalled = m_bStallAll;
        c.opened = c.lastHeard = now;
        c.dwPeer = newcomer.dwAddress;
        const Admission admission = DecideAdmission(m_Limits, links, c.dwPeer);
        if (admission.eKind == Admission::Refuse) {
            RefuseLocked(c);
        } else {
            if (admission.eKind == Admission::Replace) {
                DropLocked(admission.replaced);
                links.erase(std::find_if(links.begin(), links.end(),
                                         [&](const LinkView& link) { return link.id == admission.replaced; }));
            }
            links.push_back(ViewLocked(c, inPlay));
            OnConnectionOpened(id);
        }
        m_Changed.notify_all();
    }
}

size_t PacketServer::GetConnectionCountLocked() const {
    size_t n = 0;
    for (const auto& entry : m_Connections)
        if (!entry.second.dropping && !entry.second.bRefused) ++n;
    return n;
}

void PacketServer::ReadLocked(Connection& c) {
    if (c.peerClosed) return;
    // What was served makes room at the front.
    if (c.inStart > 0) {
        c.in.erase(c.in.begin(), c.in.begin() + static_cast<std::ptrdiff_t>(c.inStart));
        c.inStart = 0;
    }
    if (InputFull(c)) return;  // full of requests waiting to be served
    if (m_ReadBuffer.empty()) m_ReadBuffer.resize(kReceiveBuffer);
    const ssize_t r = recv(c.fd, m_ReadBuffer.data(), kReceiveBuffer - c.in.size(), 0);
    if (r < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) c.dropping = true;
        return;
    }
    if (r == 0) {
        // The client closed; it is dropped once what it sent before has been served.
        c.peerClosed = true;
        if (!HasPacketLocked(c)) c.dropping = true;
        return;
    }
    c.in.insert(c.in.end(), m_ReadBuffer.data(), m_ReadBuffer.data() + r);
    c.lastHeard = Clock::now();
}

// Full of bytes not served yet: nothing more is read until some are. A buffer with served bytes
// at its front is not full (the next read drops them).
bool PacketServer::InputFull(const Connection& c) { return c.inStart == 0 && c.in.size() >= kReceiveBuffer; }

bool PacketServer::IsDueLocked(const Connection& c, Clock::time_point now) const {
    if (c.dropping || c.closeAfterFlush) return false;  // served no more
    return c.held ? now >= c.heldUntil : HasPacketLocked(c);
}

bool PacketServer::HasPacketLocked(const Connection& c) const {
    WORD wPacketSize = 0;
    return !c.dropping && c.in.size() - c.inStart >= TCP_HEAD_SIZE &&
           CheckFrame(c.in.data() + c.inStart, c.in.size() - c.inStart, &wPacketSize) != FRAME_INCOMPLETE;
}

void PacketServer::DispatchLocked(Connection& c, WORD wMainCmdID, WORD wSubCmdID, const BYTE* pData,
                                  WORD wDataSize) {
    const bool bKeep = OnMessage(c.id, wMainCmdID, wSubCmdID, pData, wDataSize);
    if (!bKeep) c.dropping = true;
    if (!c.bHoldAsked) return;
    c.bHoldAsked = false;
    if (!bKeep) return;
    c.held = true;
    c.wHeldMain = wMainCmdID;
    c.wHeldSub = wSubCmdID;
    if (!m_bServingHeld) c.heldData.assign(pData, pData + wDataSize);
    m_Changed.notify_all();
}

bool PacketServer::ServeLocked(Connection& c) {
    if (c.held) {
        if (c.dropping || NowLocked() < c.heldUntil) return false;
        c.held = false;
        c.lastHeard = Clock::now();  // its idle time starts again once its request is served
        m_bServingHeld = true;
        DispatchLocked(c, c.wHeldMain, c.wHeldSub, c.heldData.data(), static_cast<WORD>(c.heldData.size()));
        m_bServingHeld = false;
        if (!c.held) c.heldData.clear();
        m_Changed.notify_all();
        if (c.held || c.dropping || c.closeAfterFlush) {
            if (c.dropping) c.out.clear();
            return true;
        }
    }
    alignas(4) BYTE work[TCP_WORK_BUFFER];
    int nServed = 0;
    const Clock::time_point start = Clock::now();
    // A connection that is to close (after a refused logon, a wrong password) is served no more.
    while (!c.dropping && !c.held && !c.closeAfterFlush && nServed < kServedPerPass &&
           (nServed == 0 || Clock::now() - start < kServeBudget) && c.in.size() - c.inStart >= TCP_HEAD_SIZE) {
        WORD wPacketSize = 0;
        const FrameStatus status = CheckFrame(c.in.data() + c.inStart, c.in.size() - c.inStart, &wPacketSize);
        if (status == FRAME_INCOMPLETE) break;
        if (status == FRAME_INVALID) {
            c.dropping = true;
            break;
        }
        std::memcpy(work, c.in.data() + c.inStart, wPacketSize);
        c.inStart += wPacketSize;
        tagPacketView packet;
        if (!c.codec.DecodePacket(work, wPacketSize, sizeof(work), packet)) {
            c.dropping = true;
            break;
        }
        LogLocked(c, packet.wMainCmdID, packet.wSubCmdID, packet.pData, packet.wDataSize);
        // Main 0: a keep-alive coming back (clients never start one, so it is not echoed) or
        // another control packet; either way only a sign of life.
        if (packet.wMainCmdID == MAINID_TCP_CONTROL) continue;
        ++nServed;
        if (c.bRefused) {
            // No room for it: its first request is told so, and nothing more is served.
            OnRefusedRequest(c.id, packet.wMainCmdID, packet.wSubCmdID, packet.pData, packet.wDataSize);
            c.closeAfterFlush = true;
            Wake();
            break;
        }
        DispatchLocked(c, packet.wMainCmdID, packet.wSubCmdID, packet.pData, packet.wDataSize);
    }
    // What was served goes; a buffer that grew for a large request is given back.
    if (c.inStart == c.in.size()) {
        c.inStart = 0;
        c.in.clear();
        if (c.in.capacity() > kKeptInput) std::vector<BYTE>().swap(c.in);
    }
    if (c.peerClosed && !HasPacketLocked(c)) c.dropping = true;
    if (c.dropping) c.out.clear();
    return nServed > 0;
}

void PacketServer::FlushLocked(Connection& c) {
    size_t sent = 0;
    while (sent < c.out.size()) {
        const ssize_t r = send(c.fd, c.out.data() + sent, c.out.size() - sent, MSG_NOSIGNAL);
        if (r > 0) {
            sent += static_cast<size_t>(r);
        } else if (r < 0 && errno == EINTR) {
            continue;
        } else if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else {
            c.dropping = true;
            c.out.clear();
            return;
        }
    }
    c.out.erase(c.out.begin(), c.out.begin() + static_cast<std::ptrdiff_t>(sent));
    if (c.out.empty() && c.out.capacity() > kKeptOutput) std::vector<BYTE>().swap(c.out);
}

void PacketServer::KeepAliveLocked(Clock::time_point now) {
    const auto limit = std::chrono::milliseconds(m_nKeepAliveMs * kMissedKeepAlives);
    for (auto& entry : m_Connections) {
        Connection& c = entry.second;
        if (c.dropping || c.stalled || c.bRefused) continue;
        if (now - c.lastHeard > limit) {
            DropLocked(c.id);
            continue;
        }
        if (!c.codec.IsKeyed()) continue;
        BYTE payload[4];
        WriteDwordLE(payload, ++c.dwKeepAliveSerial);
        SendLocked(c.id, MAINID_TCP_CONTROL, SUBID_TCP_KEEPALIVE, payload, sizeof(payload));
    }
    m_NextKeepAlive = now + std::chrono::milliseconds(m_nKeepAliveMs);
}

void PacketServer::ExpireLocked(Clock::time_point now, int* pWaitMs) {
    const ConnectionLimits& limits = m_Limits;
    for (auto& entry : m_Connections) {
        Connection& c = entry.second;
        // A request held for its turn is not idle: it goes when it is served, or with its peer.
        if (c.dropping || c.stalled || c.fd < 0 || c.held) continue;
        // Until its first packet a connection has the hand-shake's time; then it may be idle. A
        // refused one has a short time for its first request.
        const bool bFirst = !c.codec.IsKeyed() || c.bRefused;
        int nLimitMs = bFirst ? limits.nHandshakeTimeoutMs : limits.nIdleTimeoutMs;
        if (c.bRefused && (nLimitMs <= 0 || nLimitMs > kRefusalWaitMs)) nLimitMs = kRefusalWaitMs;
        if (nLimitMs <= 0) continue;
        const Clock::time_point due = (bFirst ? c.opened : c.lastHeard) + std::chrono::milliseconds(nLimitMs);
        if (now >= due) {
            DropLocked(c.id);
            *pWaitMs = 0;  // closed on the next pass
        } else {
            WakeBy(now, due, pWaitMs);
        }
    }
}

void PacketServer::CloseLocked(Connection& c) {
    if (c.fd >= 0) {
        shutdown(c.fd, SHUT_RDWR);
        close(c.fd);
        c.fd = -1;
    }
    if (c.bRefused) {
        c.bRefused = false;
        --m_nRefused;
    }
    c.dropping = true;
    c.out.clear();
    OnConnectionClosed(c.id);
    m_Changed.notify_all();
}

bool PacketServer::QueueLocked(Connection& c, const BYTE* pData, size_t n) {
    if (c.dropping || c.fd < 0) return false;
    if (c.out.size() + n > kMaxQueuedOutput) {
        DropLocked(c.id);
        return false;
    }
    c.out.insert(c.out.end(), pData, pData + n);
    if (!c.stalled) FlushLocked(c);
    if (!c.out.empty() || c.dropping) Wake();
    return true;
}

bool PacketServer::EncodeLocked(Connection& c, WORD wMainCmdID, WORD wSubCmdID, const void* pData, size_t nDataSize,
                                std::vector<BYTE>& wire) {
    if (!c.codec.IsKeyed() || nDataSize > TCP_MAX_PAYLOAD || (pData == nullptr && nDataSize > 0)) return false;
    wire.resize(TCP_WORK_BUFFER);
    const size_t n = c.codec.EncodePacket(wMainCmdID, wSubCmdID, pData, nDataSize, wire.data(), wire.size());
    wire.resize(n);
    return n > 0;
}

void PacketServer::LogLocked(const Connection& c, WORD wMainCmdID, WORD wSubCmdID, const BYTE* pData,
                             WORD wDataSize) {
    const size_t nBytes = sizeof(ReceivedMessage) + wDataSize;
    if (nBytes > m_nMaxLogBytes) return;  // off, or too large to keep
    while (!m_Received.empty() && (m_Received.size() >= kMaxLogEntries || m_nLogBytes + nBytes > m_nMaxLogBytes)) {
        m_nLogBytes -= sizeof(ReceivedMessage) + m_Received.front().data.size();
        m_Received.pop_front();
    }
    m_Received.push_back({c.id, c.dwUserID, wMainCmdID, wSubCmdID, std::vector<BYTE>(pData, pData + wDataSize)});
    m_nLogBytes += nBytes;
    m_Changed.notify_all();
}

PacketServer::Connection* PacketServer::FindLocked(ConnId conn) {
    auto it = m_Connections.find(conn);
    return it == m_Connections.end() ? nullptr : &it->second;
}

const PacketServer::Connection* PacketServer::FindLocked(ConnId conn) const {
    auto it = m_Connections.find(conn);
    return it == m_Connections.end() ? nullptr : &it->second;
}

}  // namespace hallserver
