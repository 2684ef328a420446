/*
 * Runs a client TCP link on non-blocking sockets: received bytes gather in one buffer until they
 * form packets, and outgoing packets are scrambled, then written or queued. StartConnect fills the
 * target list and PollConnect works through it, over several calls if need be, until one address
 * connects or none is left. The codec's state moves on with each packet, so bytes must leave whole
 * and in the order they were scrambled; where that cannot be kept, the link is closed.
 * m_dwConnectSerial changes on each connect and release, which tells the unpack loop that a sink
 * callback ended or replaced the link.
 */
#include "TcpClientSocket.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// How long one resolved address may take to connect: 1 s and 500 µs, rounded up.
const int CONNECT_WAIT_MS = 1001;

void AddNonBlocking(int nSocket) {
    const int nFlags = fcntl(nSocket, F_GETFL, 0);
    // F_SETFL replaces the whole flag set, so the flags read above are kept and one is added.
    if (nFlags >= 0) fcntl(nSocket, F_SETFL, nFlags | O_NONBLOCK);
}

// Waits for the descriptor to become writable (or to report an error). False on time-out.
bool WaitWritable(int nSocket, int nTimeoutMs) {
    pollfd Poll = {nSocket, POLLOUT, 0};
    int nResult;
    do {
        nResult = poll(&Poll, 1, nTimeoutMs);
    } while (nResult < 0 && errno == EINTR);
    return nResult > 0;
}

}  // namespace

TcpClientSocket::TcpClientSocket()
    : m_pSink(nullptr),
      m_dwBuffered(0),
      m_dwConnectSerial(0),
      m_nSocket(-1),
      m_nNextTarget(0),
      m_nConnectingSocket(-1),
      m_bKeepUnsent(false) {}

TcpClientSocket::~TcpClientSocket() { ReleaseSocket(); }

bool TcpClientSocket::Connect(const char* pszHost, WORD wPort, TcpCallback* pSink) {
    // A wait of -1 sets no limit on the call, so CONNECT_PENDING cannot come back and the result
    // is either done or failed.
    return StartConnect(pszHost, wPort, pSink, -1) == CONNECT_DONE;
}

int TcpClientSocket::StartConnect(const char* pszHost, WORD wPort, TcpCallback* pSink, int nWaitMs) {
    m_dwBuffered = 0;
    m_Codec.ResetKeys();
    // Must run before m_pSink is replaced: the close is reported to the sink that owned the old
    // link, not to the new one.
    CloseSocket();
    m_pSink = pSink;
    ++m_dwConnectSerial;
    if (pszHost == nullptr) return CONNECT_FAILED;

    addrinfo Hints;
    std::memset(&Hints, 0, sizeof(Hints));
    Hints.ai_family = AF_UNSPEC;
    Hints.ai_socktype = SOCK_STREAM;
    addrinfo* pList = nullptr;
    if (getaddrinfo(pszHost, nullptr, &Hints, &pList) != 0 || pList == nullptr) return CONNECT_FAILED;
    for (const addrinfo* pInfo = pList; pInfo != nullptr; pInfo = pInfo->ai_next) {
        if (pInfo->ai_addr == nullptr || pInfo->ai_addrlen > sizeof(sockaddr_storage)) continue;
        tagConnectTarget Target;
        std::memset(&Target.Address, 0, sizeof(Target.Address));
        std::memcpy(&Target.Address, pInfo->ai_addr, pInfo->ai_addrlen);
        // getaddrinfo got no service name, so the port is filled in here, in network byte order.
        // Other address families are skipped.
        if (pInfo->ai_family == AF_INET)
            reinterpret_cast<sockaddr_in*>(&Target.Address)->sin_port = htons(wPort);
        else if (pInfo->ai_family == AF_INET6)
            reinterpret_cast<sockaddr_in6*>(&Target.Address)->sin6_port = htons(wPort);
        else
            continue;
        Target.nLength = pInfo->ai_addrlen;
        Target.nFamily = pInfo->ai_family;
        Target.nType = pInfo->ai_socktype;
        Target.nProtocol = pInfo->ai_protocol;
        m_ConnectTargets.push_back(Target);
    }
    freeaddrinfo(pList);
    m_nNextTarget = 0;
    return PollConnect(nWaitMs);
}

int TcpClientSocket::PollConnect(int nWaitMs) {
    typedef std::chrono::steady_clock Clock;
    const Clock::time_point CallEnd =
        nWaitMs < 0 ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(nWaitMs);
    for (;;) {
        // A socket left pending by an earlier call is taken up again with its old deadline; a new
        // one is opened only when none is in progress.
        if (m_nConnectingSocket < 0) {
            if (m_nNextTarget >= m_ConnectTargets.size()) {
                m_ConnectTargets.clear();
                m_nNextTarget = 0;
                return CONNECT_FAILED;
            }
            // The index moves on before the attempt, so every later continue leads to the next
            // address and none is tried twice.
            const tagConnectTarget& Target = m_ConnectTargets[m_nNextTarget++];
            const int nSocket = socket(Target.nFamily, Target.nType | SOCK_CLOEXEC, Target.nProtocol);
            if (nSocket < 0) continue;
            AddNonBlocking(nSocket);
            m_nConnectingSocket = nSocket;
            m_ConnectDeadline = Clock::now() + std::chrono::milliseconds(CONNECT_WAIT_MS);
            // EINPROGRESS and EINTR both leave the connect running in the background. One that
            // succeeds at once takes the same path, as poll then finds the socket writable.
            if (connect(nSocket, reinterpret_cast<const sockaddr*>(&Target.Address), Target.nLength) != 0 &&
                errno != EINPROGRESS && errno != EINTR) {
                close(nSocket);
                m_nConnectingSocket = -1;
                continue;
            }
        }

        const Clock::time_point Now = Clock::now();
        const Clock::time_point WaitEnd = std::min(CallEnd, m_ConnectDeadline);
        // The cast cuts off fractions, so 1 is added: 0.4 ms left gives a wait of 1 ms, not a busy
        // loop of zero waits. With no time left poll still runs once with 0, so a call with
        // nWaitMs 0 does check the socket.
        const int nPollMs =
            WaitEnd > Now ? static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(WaitEnd - Now).count()) + 1
                          : 0;
        pollfd Poll = {m_nConnectingSocket, POLLOUT, 0};
        int nResult;
        do {
            nResult = poll(&Poll, 1, WaitEnd > Now ? std::min(nPollMs, CONNECT_WAIT_MS) : 0);
        } while (nResult < 0 && errno == EINTR);
        if (nResult > 0) {
            int nError = 0;
            socklen_t nLen = sizeof(nError);
            // Being writable is not enough, since a refused connect wakes poll too; SO_ERROR holds
            // the real outcome.
            const bool bConnected = (Poll.revents & POLLOUT) != 0 &&
                                    getsockopt(m_nConnectingSocket, SOL_SOCKET, SO_ERROR, &nError, &nLen) == 0 &&
                                    nError == 0;
            if (bConnected) {
                // All connect state is settled before OnConnected, because the sink may send or
                // close from inside its callback.
                const int nSocket = m_nConnectingSocket;
                m_nConnectingSocket = -1;
                m_ConnectTargets.clear();
                m_nNextTarget = 0;
                SetSocketOptions(nSocket);
                m_nSocket = nSocket;
                OnConnected();
                return CONNECT_DONE;
            }
            close(m_nConnectingSocket);
            m_nConnectingSocket = -1;
            continue;
        }
        // Tested before the call's own limit: when both have passed, the next address, if there is
        // one, is started before CONNECT_PENDING is returned.
        if (Clock::now() >= m_ConnectDeadline) {
            close(m_nConnectingSocket);
            m_nConnectingSocket = -1;
            continue;
        }
        if (Clock::now() >= CallEnd) return CONNECT_PENDING;
    }
}

void TcpClientSocket::SetSocketOptions(int nSocket) {
    // Linger on with zero seconds makes close discard unsent data instead of waiting for it.
    linger Linger = {1, 0};
    setsockopt(nSocket, SOL_SOCKET, SO_LINGER, &Linger, sizeof(Linger));
    const int nOn = 1;
    setsockopt(nSocket, SOL_SOCKET, SO_REUSEADDR, &nOn, sizeof(nOn));
    setsockopt(nSocket, IPPROTO_TCP, TCP_NODELAY, &nOn, sizeof(nOn));
    AddNonBlocking(nSocket);
}

// Also abandons a connect in progress, but returns true only for an established link. CloseSocket
// therefore stays silent about an attempt for which the sink never had OnSocketConnect.
bool TcpClientSocket::ReleaseSocket() {
    m_Codec.ResetSentPackets();
    ++m_dwConnectSerial;
    // These bytes were scrambled for the old link and would mean nothing on a new one.
    m_SendBacklog.clear();
    if (m_nConnectingSocket >= 0) close(m_nConnectingSocket);
    m_nConnectingSocket = -1;
    m_ConnectTargets.clear();
    m_nNextTarget = 0;
    if (m_nSocket < 0) return false;
    shutdown(m_nSocket, SHUT_RDWR);
    close(m_nSocket);
    m_nSocket = -1;
    return true;
}

void TcpClientSocket::CloseSocket() {
    // The descriptor is already -1 when the sink is told, so a CloseSocket from inside
    // OnSocketClose brings no second report.
    if (ReleaseSocket() && m_pSink != nullptr) m_pSink->OnSocketClose();
}

int TcpClientSocket::ReadSocket() {
    if (m_nSocket < 0) return -1;
    // After a full unpack less than one packet remains, at most 16391 bytes, which leaves at least
    // 147449 free.
    const size_t nRoom = sizeof(m_RecvBuffer) - m_dwBuffered;
    if (nRoom == 0) {
        // Cannot happen while complete packets are always consumed; refuse to spin on it.
        CloseSocket();
        return -1;
    }
    const ssize_t nRead = recv(m_nSocket, m_RecvBuffer + m_dwBuffered, nRoom, 0);
    if (nRead < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
        CloseSocket();
        return -1;
    }
    // nRoom is not 0 here, so a result of 0 can only mean that the peer ended its side.
    if (nRead == 0) {
        CloseSocket();
        return -1;
    }
    m_dwBuffered += static_cast<size_t>(nRead);
    return 1;
}

bool TcpClientSocket::OnSocketRecv() {
    if (!IsConnected()) return false;
    const int nRead = ReadSocket();
    if (nRead < 0) return false;
    if (nRead == 0) return true;
    return UnpackRecvBuffer([this](DWORD dwCommand, void* pData, WORD wDataSize) {
        // Without a sink a packet counts as accepted and is dropped, and the link stays open.
        return m_pSink == nullptr || m_pSink->OnSocketRead(dwCommand, pData, wDataSize);
    });
}

void TcpClientSocket::OnConnected() {
    if (m_pSink != nullptr) m_pSink->OnSocketConnect();
}

bool TcpClientSocket::CanSend() const { return IsConnected() || (m_bKeepUnsent && IsConnecting()); }

bool TcpClientSocket::SendCommand(WORD wMainCmdID, WORD wSubCmdID) {
    if (!CanSend()) return false;
    // The codec refuses n + 8 above the capacity, so an 8-byte packet needs 16. A first packet
    // also grows to 12 bytes by its key.
    alignas(4) BYTE cbBuffer[TCP_HEAD_SIZE + 8];
    const size_t nSize = m_Codec.EncodePacket(wMainCmdID, wSubCmdID, nullptr, 0, cbBuffer, sizeof(cbBuffer));
    return nSize > 0 && SendBuffer(cbBuffer, static_cast<int>(nSize));
}

bool TcpClientSocket::SendData(WORD wMainCmdID, WORD wSubCmdID, const void* pData, WORD wDataSize) {
    if (!CanSend() || wDataSize > TCP_MAX_PAYLOAD) return false;
    alignas(4) BYTE cbBuffer[TCP_WORK_BUFFER];
    // The codec's limit is tighter than the test above: 8 header bytes, the payload and 8 spare
    // must fit in 16384, so 16368 is the most. A larger payload gives 0 and nothing is sent.
    const size_t nSize = m_Codec.EncodePacket(wMainCmdID, wSubCmdID, pData, wDataSize, cbBuffer, sizeof(cbBuffer));
    return nSize > 0 && SendBuffer(cbBuffer, static_cast<int>(nSize));
}

bool TcpClientSocket::SendBuffer(const void* pData, int nLen) {
    if (!CanSend() || nLen <= 0 || pData == nullptr) return false;
    const BYTE* pNext = static_cast<const BYTE*>(pData);
    size_t nLeft = static_cast<size_t>(nLen);
    // While connecting, packets wait whole for the link.
    if (m_bKeepUnsent && (!m_SendBacklog.empty() || m_nSocket < 0)) {
        // Dropping just this packet would leave a gap in the scrambled stream, so going over the
        // limit ends the link or the connect attempt.
        if (m_SendBacklog.size() + nLeft > SEND_BACKLOG_LIMIT) {
            CloseSocket();
            return false;
        }
        m_SendBacklog.insert(m_SendBacklog.end(), pNext, pNext + nLeft);
        return true;
    }
    while (nLeft > 0) {
        const ssize_t nSent = send(m_nSocket, pNext, nLeft, MSG_NOSIGNAL);
        if (nSent > 0) {
            pNext += nSent;
            nLeft -= static_cast<size_t>(nSent);
            continue;
        }
        if (nSent < 0 && errno == EINTR) continue;
        if (nSent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && m_bKeepUnsent) {
            // Only the unsent tail is kept: if 60 of 100 bytes went out, 40 are queued, and later
            // packets line up behind them.
            m_SendBacklog.insert(m_SendBacklog.end(), pNext, pNext + nLeft);
            return true;
        }
        // The scrambling state has already moved on: the rest of this packet must follow, so a
        // full send buffer is waited out; a peer that takes nothing for that long is dropped.
        if (nSent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitWritable(m_nSocket, SEND_WAIT_MS))
            continue;
        CloseSocket();
        return false;
    }
    return true;
}

bool TcpClientSocket::FlushSendBacklog() {
    size_t nSent = 0;
    while (nSent < m_SendBacklog.size()) {
        if (m_nSocket < 0) return false;
        const ssize_t nResult = send(m_nSocket, m_SendBacklog.data() + nSent, m_SendBacklog.size() - nSent, MSG_NOSIGNAL);
        if (nResult > 0) {
            nSent += static_cast<size_t>(nResult);
            continue;
        }
        if (nResult < 0 && errno == EINTR) continue;
        if (nResult < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        CloseSocket();
        return false;
    }
    // Erased once, after the loop: with 1000 bytes queued and 600 taken, 400 move to the front.
    // The failure path must return earlier, since CloseSocket empties the vector and nSent could
    // then point past its end.
    m_SendBacklog.erase(m_SendBacklog.begin(), m_SendBacklog.begin() + static_cast<std::ptrdiff_t>(nSent));
    return true;
}
