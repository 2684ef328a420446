#include "RawTestClient.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace hallserver {

namespace {

typedef std::chrono::steady_clock Clock;

int MillisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

RawTestClient::RawTestClient() : m_nSocket(-1), m_bAutoKeepAlive(true), m_nKeepAlivesAnswered(0) {}

RawTestClient::~RawTestClient() { Close(); }

bool RawTestClient::Connect(const std::string& address, WORD wPort, int nTimeoutMs, const std::string& from) {
    Close();
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof(sa));
    sa.sin_family = AF_INET;
    sa.sin_port = htons(wPort);
    if (inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1 || (ntohl(sa.sin_addr.s_addr) >> 24) != 127)
        return false;
    sockaddr_in local;
    std::memset(&local, 0, sizeof(local));
    local.sin_family = AF_INET;
    if (!from.empty() &&
        (inet_pton(AF_INET, from.c_str(), &local.sin_addr) != 1 || (ntohl(local.sin_addr.s_addr) >> 24) != 127))
        return false;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (!from.empty() && bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) {
        close(fd);
        return false;
    }
    if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0) {
        if (errno != EINPROGRESS) {
            close(fd);
            return false;
        }
        pollfd p = {fd, POLLOUT, 0};
        int nError = 0;
        socklen_t len = sizeof(nError);
        if (poll(&p, 1, nTimeoutMs) != 1 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &nError, &len) != 0 ||
            nError != 0) {
            close(fd);
            return false;
        }
    }
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    m_nSocket = fd;
    m_Codec = CClientPacketCodec();
    m_Buffer.clear();
    return true;
}

void RawTestClient::Close() {
    if (m_nSocket < 0) return;
    close(m_nSocket);
    m_nSocket = -1;
}

bool RawTestClient::Send(WORD wMainCmdID, WORD wSubCmdID, const void* pData, size_t nDataSize) {
    if (m_nSocket < 0) return false;
    m_Wire.resize(TCP_WORK_BUFFER);  // kept: a flood of small packets allocates nothing
    const size_t n = m_Codec.EncodePacket(wMainCmdID, wSubCmdID, pData, nDataSize, m_Wire.data(), m_Wire.size());
    return n > 0 && SendRaw(m_Wire.data(), n);
}

bool RawTestClient::SendRaw(const void* pData, size_t nSize) {
    if (m_nSocket < 0) return false;
    const BYTE* p = static_cast<const BYTE*>(pData);
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
    while (nSize > 0) {
        const ssize_t r = send(m_nSocket, p, nSize, MSG_NOSIGNAL);
        if (r > 0) {
            p += r;
            nSize -= static_cast<size_t>(r);
            continue;
        }
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd pfd = {m_nSocket, POLLOUT, 0};
            if (poll(&pfd, 1, MillisecondsLeft(deadline)) == 1) continue;
        }
        return false;
    }
    return true;
}

int RawTestClient::TakePacket(ClientPacket& packet) {
    WORD wPacketSize = 0;
    const FrameStatus status = CheckFrame(m_Buffer.data(), m_Buffer.size(), &wPacketSize);
    if (status == FRAME_INCOMPLETE) return 0;
    if (status == FRAME_INVALID) return -1;
    std::vector<BYTE> work(TCP_WORK_BUFFER);
    std::memcpy(work.data(), m_Buffer.data(), wPacketSize);
    m_Buffer.erase(m_Buffer.begin(), m_Buffer.begin() + wPacketSize);
    tagPacketView view;
    if (!m_Codec.DecodePacket(work.data(), wPacketSize, work.size(), view)) return -1;
    packet.wMainCmdID = view.wMainCmdID;
    packet.wSubCmdID = view.wSubCmdID;
    packet.data.assign(view.pData, view.pData + view.wDataSize);
    return 1;
}

RecvResult RawTestClient::Receive(ClientPacket& packet, int nTimeoutMs) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(nTimeoutMs);
    for (;;) {
        if (m_nSocket < 0) return RecvResult::Closed;
        const int taken = TakePacket(packet);
        if (taken < 0) {
            Close();
            return RecvResult::Invalid;
        }
        if (taken > 0) {
            if (m_bAutoKeepAlive && packet.wMainCmdID == MAINID_TCP_CONTROL) {
                if (packet.wSubCmdID == SUBID_TCP_KEEPALIVE) {
                    Send(MAINID_TCP_CONTROL, SUBID_TCP_KEEPALIVE, packet.data.data(), packet.data.size());
                    ++m_nKeepAlivesAnswered;
                }
                continue;
            }
            m_History.push_back(packet);
            return RecvResult::Packet;
        }
        pollfd p = {m_nSocket, POLLIN, 0};
        const int ready = poll(&p, 1, MillisecondsLeft(deadline));
        if (ready == 0) return RecvResult::Timeout;
        if (ready < 0) {
            if (errno == EINTR) continue;
            Close();
            return RecvResult::Closed;
        }
        BYTE chunk[16384];
        const ssize_t r = recv(m_nSocket, chunk, sizeof(chunk), 0);
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
        if (r <= 0) {
            Close();
            return RecvResult::Closed;
        }
        m_Buffer.insert(m_Buffer.end(), chunk, chunk + r);
    }
}

bool RawTestClient::WaitFor(WORD wMainCmdID, WORD wSubCmdID, ClientPacket* pPacket, int nTimeoutMs) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(nTimeoutMs);
    ClientPacket packet;
    while (Receive(packet, MillisecondsLeft(deadline)) == RecvResult::Packet) {
        if (packet.wMainCmdID == wMainCmdID && packet.wSubCmdID == wSubCmdID) {
            if (pPacket) *pPacket = packet;
            return true;
        }
    }
    return false;
}

RecvResult RawTestClient::WaitForClose(int nTimeoutMs) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(nTimeoutMs);
    ClientPacket packet;
    for (;;) {
        const RecvResult result = Receive(packet, MillisecondsLeft(deadline));
        if (result != RecvResult::Packet) return result;
    }
}

}  // namespace hallserver
