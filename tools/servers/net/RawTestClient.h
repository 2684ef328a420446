// A bare client of the packet protocol for tests: a blocking-free socket, the client codec, and
// waits bounded by poll() time-outs. Like the real client it answers keep-alives at once
// (unless told not to) and gives up on a packet it cannot accept.
#pragma once

#include <string>
#include <vector>

#include "BaseTypes.h"
#include "PacketCodec.h"

namespace hallserver {

struct ClientPacket {
    WORD wMainCmdID = 0;
    WORD wSubCmdID = 0;
    std::vector<BYTE> data;
};

enum class RecvResult {
    Packet,   // a packet was received
    Timeout,  // nothing complete within the time-out
    Closed,   // the server closed the connection (or it failed)
    Invalid,  // the server sent a packet the client must refuse; the connection is closed
};

class RawTestClient {
public:
    RawTestClient();
    ~RawTestClient();

    // Connects to an IPv4 loopback address within the time-out, from another loopback address
    // when one is given.
    bool Connect(const std::string& address, WORD wPort, int nTimeoutMs = 2000, const std::string& from = "");
    void Close();
    bool IsConnected() const { return m_nSocket >= 0; }

    // Frames and scrambles one packet (the first one carries the connection key) and writes it.
    bool Send(WORD wMainCmdID, WORD wSubCmdID, const void* pData = nullptr, size_t nDataSize = 0);
    bool Send(WORD wMainCmdID, WORD wSubCmdID, const std::vector<BYTE>& data) {
        return Send(wMainCmdID, wSubCmdID, data.data(), data.size());
    }
    // Writes bytes as they are.
    bool SendRaw(const void* pData, size_t nSize);

    // The next packet other than an answered keep-alive.
    RecvResult Receive(ClientPacket& packet, int nTimeoutMs);
    // Receives until a packet with that command comes; the ones before it are skipped (they
    // stay in GetHistory). False on time-out, close or a refused packet.
    bool WaitFor(WORD wMainCmdID, WORD wSubCmdID, ClientPacket* pPacket, int nTimeoutMs);
    // Receives until the server closes the connection; false when it stays open.
    RecvResult WaitForClose(int nTimeoutMs);

    // Answer keep-alives automatically (on by default); when off, they are delivered.
    void SetAutoKeepAlive(bool bOn) { m_bAutoKeepAlive = bOn; }
    // Every packet delivered so far (since ClearHistory).
    const std::vector<ClientPacket>& GetHistory() const { return m_History; }
    // Forgets the packets delivered so far (a long run keeps its memory bounded).
    void ClearHistory() { m_History.clear(); }
    // Keep-alives answered so far.
    size_t GetKeepAlivesAnswered() const { return m_nKeepAlivesAnswered; }

    RawTestClient(const RawTestClient&) = delete;
    RawTestClient& operator=(const RawTestClient&) = delete;

private:
    // A packet from the buffered bytes: 1 one taken, 0 none complete yet, -1 refused.
    int TakePacket(ClientPacket& packet);

    int m_nSocket;
    CClientPacketCodec m_Codec;
    std::vector<BYTE> m_Buffer;
    std::vector<BYTE> m_Wire;  // the packet being sent
    bool m_bAutoKeepAlive;
    size_t m_nKeepAlivesAnswered;
    std::vector<ClientPacket> m_History;
};

}  // namespace hallserver
