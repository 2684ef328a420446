// Client end of the framed, scrambled TCP protocol of the lobby and room servers.
#pragma once

#include <sys/socket.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <vector>

#include "BaseTypes.h"
#include "PacketCodec.h"
#include "TcpCallback.h"

class TcpClientSocket {
public:
    TcpClientSocket();
    // Closes a socket that is still open without reporting to the sink.
    virtual ~TcpClientSocket();

    // Ends the connection and reports OnSocketClose when there was one.
    virtual void CloseSocket();
    // One receive pass that never waits: reads what the socket has, unpacks every complete
    // packet, answers keep-alives and hands the rest to the sink. False when the connection is
    // not (or no longer) usable.
    virtual bool OnSocketRecv();
    // A header-only packet.
    virtual bool SendCommand(WORD wMainCmdID, WORD wSubCmdID);
    // A packet with a payload of up to 16368 bytes (pData may be null when wDataSize is 0).
    virtual bool SendData(WORD wMainCmdID, WORD wSubCmdID, const void* pData, WORD wDataSize);

    // Closes any previous connection (reported to the sink it had), then connects to a host
    // name or numeric IPv4/IPv6 address with a wait of about 1 s per resolved address. True when
    // connected; the sink has then had OnSocketConnect.
    bool Connect(const char* pszHost, WORD wPort, TcpCallback* pSink);
    bool IsConnected() const { return m_nSocket >= 0; }

    // The same connect without the wait: the addresses are tried in turn, each for its 1 s, but
    // a call waits at most nWaitMs (negative: as long as the addresses take). CONNECT_DONE when
    // connected (the sink has had OnSocketConnect), CONNECT_FAILED when no address connected,
    // CONNECT_PENDING while one is still being tried: PollConnect goes on with it.
    enum { CONNECT_FAILED = -1, CONNECT_PENDING = 0, CONNECT_DONE = 1 };
    int StartConnect(const char* pszHost, WORD wPort, TcpCallback* pSink, int nWaitMs);
    int PollConnect(int nWaitMs);
    bool IsConnecting() const { return m_nConnectingSocket >= 0; }

    TcpClientSocket(const TcpClientSocket&) = delete;
    TcpClientSocket& operator=(const TcpClientSocket&) = delete;

protected:
    // Longest wait for a full send buffer to take the rest of a packet.
    static const int SEND_WAIT_MS = 5000;

    size_t ScramblePacket(BYTE* pBuffer, size_t n, size_t nCapacity) {
        return m_Codec.ScramblePacket(pBuffer, n, nCapacity);
    }
    size_t DecryptBuffer(BYTE* pBuffer, size_t n, size_t nBufferSize) {
        return m_Codec.DecryptBuffer(pBuffer, n, nBufferSize);
    }
    // Writes all bytes, waiting (bounded) while the socket's send buffer is full, so a packet
    // always reaches the peer whole and in order. A failure closes the connection. With
    // m_bKeepUnsent the bytes the socket cannot take now are kept for FlushSendBacklog instead
    // (later packets queue behind them), and a peer that leaves more than SEND_BACKLOG_LIMIT
    // bytes unread is dropped.
    bool SendBuffer(const void* pData, int nLen);
    // Writes what the backlog holds as far as the socket takes it, without waiting. False when
    // the connection failed (it is closed then).
    bool FlushSendBacklog();
    // A connect stood: tells the sink.
    virtual void OnConnected();
    // Connected, or (with m_bKeepUnsent) connecting: packets go out, or wait for the link.
    bool CanSend() const;
    bool HasSendBacklog() const { return !m_SendBacklog.empty(); }
    static void SetSocketOptions(int nSocket);

    // Shuts down and closes the descriptor without telling the sink; the next packet sent is a
    // first packet again. True when there was a socket.
    bool ReleaseSocket();
    // One recv into the free end of the receive buffer: 1 bytes were added, 0 nothing to read,
    // -1 the connection failed (it is closed then).
    int ReadSocket();
    // Cuts the buffered bytes into packets, unscrambles and checks each, echoes keep-alives,
    // drops other control packets and gives the rest to deliver(dwCommand, pData, wDataSize),
    // which returns false to close the connection. Unconsumed bytes are kept at the start of the
    // buffer. False when the connection was closed (a bad packet, a false delivery, or a close
    // from inside a delivery).
    template <class Deliver>
    bool UnpackRecvBuffer(Deliver deliver);

    CClientPacketCodec m_Codec;  // rounds, keys and the count of packets sent
    TcpCallback* m_pSink;        // not owned
    size_t m_dwBuffered;         // received bytes not yet consumed
    DWORD m_dwConnectSerial;     // changes with every Connect and CloseSocket
    int m_nSocket;

    // A connect under way: the resolved addresses, the next one to try, the socket of the one
    // being tried and the end of its wait.
    struct tagConnectTarget {
        sockaddr_storage Address;
        socklen_t nLength;
        int nFamily, nType, nProtocol;
    };
    std::vector<tagConnectTarget> m_ConnectTargets;
    size_t m_nNextTarget;
    int m_nConnectingSocket;
    std::chrono::steady_clock::time_point m_ConnectDeadline;

    static const size_t SEND_BACKLOG_LIMIT = 1024 * 1024;
    bool m_bKeepUnsent;                // keep unsent bytes rather than wait for the socket
    std::vector<BYTE> m_SendBacklog;   // bytes of whole packets not yet taken by the socket
    BYTE m_RecvBuffer[TCP_RECV_BUFFER];
};

template <class Deliver>
bool TcpClientSocket::UnpackRecvBuffer(Deliver deliver) {
    const DWORD dwSerial = m_dwConnectSerial;
    size_t nOffset = 0;
    while (m_dwBuffered - nOffset >= TCP_HEAD_SIZE) {
        WORD wPacketSize = 0;
        const FrameStatus eStatus = CheckFrame(m_RecvBuffer + nOffset, m_dwBuffered - nOffset, &wPacketSize);
        if (eStatus == FRAME_INCOMPLETE) break;
        if (eStatus == FRAME_INVALID) {
            CloseSocket();
            return false;
        }

        alignas(4) BYTE cbWork[TCP_WORK_BUFFER];
        std::memcpy(cbWork, m_RecvBuffer + nOffset, wPacketSize);
        nOffset += wPacketSize;
        tagPacketView Packet;
        if (!m_Codec.DecodePacket(cbWork, wPacketSize, sizeof(cbWork), Packet)) {
            CloseSocket();
            return false;
        }

        bool bKeep = true;
        if (Packet.wMainCmdID == MAINID_TCP_CONTROL) {
            if (Packet.wSubCmdID == SUBID_TCP_KEEPALIVE)
                SendData(MAINID_TCP_CONTROL, SUBID_TCP_KEEPALIVE, Packet.pData, Packet.wDataSize);
        } else {
            bKeep = deliver(MakeCommandWord(Packet.wMainCmdID, Packet.wSubCmdID), static_cast<void*>(Packet.pData),
                            Packet.wDataSize);
        }
        // Closed, or closed and connected again, from inside: the rest belongs to an old link.
        if (dwSerial != m_dwConnectSerial) return IsConnected();
        if (!bKeep) {
            CloseSocket();
            return false;
        }
    }
    std::memmove(m_RecvBuffer, m_RecvBuffer + nOffset, m_dwBuffered - nOffset);
    m_dwBuffered -= nOffset;
    return true;
}
