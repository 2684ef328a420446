// TcpClientSocket against a listening socket on the loopback interface, with the bytes on the
// wire pinned by the independent model's vectors.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "TcpClientSocket.h"
#include "loopback_peer.h"
#include "vectors/packet_vectors.h"

using namespace loopback;
using namespace packet_vectors;

namespace {

// Drives the client socket and a plain peer descriptor from one thread: a test writes bytes to the
// peer, PumpUntil runs receive passes, and RecordingSink keeps what the callbacks delivered. The
// fixed random source makes the connection key, and with it the bytes on the wire, repeatable.
// ConnectAndKey has to come before the server vectors, because they fit the state left by the
// client's first two packets. Closing is checked from both ends, by the sink's counters and by
// what the peer sees.
int FixedRandom() { return 0x1234; }
int g_nCounter = 0;
// Counts up before returning, so after a reset of g_nCounter to 0 the first draw is 1 and the
// second is 2.
int CountingRandom() { return ++g_nCounter; }

// Opens the base class's descriptor, buffered byte count and codec to the tests. The constructor
// installs FixedRandom before there is a connection, so the first key is already predictable.
class TestSocket : public TcpClientSocket {
public:
    TestSocket() { m_Codec.SetRandomSource(FixedRandom); }
    void UseRandom(CClientPacketCodec::RandomFunc f) { m_Codec.SetRandomSource(f); }
    int Fd() const { return m_nSocket; }
    size_t Buffered() const { return m_dwBuffered; }
};

struct Packet {
    DWORD dwCommand;
    std::vector<BYTE> data;
};

class RecordingSink : public TcpCallback {
public:
    bool OnSocketConnect() override { ++connects; return true; }
    bool OnSocketClose() override { ++closes; return true; }
    bool OnSocketRead(DWORD dwCommand, void* pData, WORD wDataSize) override {
        const BYTE* p = static_cast<const BYTE*>(pData);
        packets.push_back({dwCommand, std::vector<BYTE>(p, p + wDataSize)});
        // Runs after the packet is recorded and before the result goes back, which lets a test act
        // on the socket in the middle of a receive pass.
        if (onRead) onRead();
        return result;
    }
    int connects = 0;
    int closes = 0;
    bool result = true;
    std::function<void()> onRead;
    std::vector<Packet> packets;
};

// Runs receive passes until pred holds, the connection is gone, or the wait runs out.
bool PumpUntil(TestSocket& sock, const std::function<bool()>& pred) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!pred()) {
        // A lost connection ends the wait early instead of running out the clock; pred is asked
        // once more so that the answer reflects the final state.
        if (!sock.IsConnected() || std::chrono::steady_clock::now() > deadline) return pred();
        pollfd p = {sock.Fd(), POLLIN, 0};
        poll(&p, 1, 20);
        sock.OnSocketRecv();
    }
    return true;
}

const BYTE kFirstPayload[] = {1, 2, 3, 4, 5};
const std::vector<BYTE> kKeepAlivePayload = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};

class TcpSocketTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(listener.Ok()); }
    void TearDown() override {
        // The value -1 stands for no peer, so a test that closes the descriptor itself must set
        // peer to -1 or replace it.
        if (peer >= 0) close(peer);
    }
    // A failed ASSERT leaves only this helper, not the test, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE. Connect can finish before Accept runs because the kernel completes
    // the handshake for a listening socket.
    void Connect() {
        ASSERT_TRUE(sock.Connect("127.0.0.1", listener.Port(), &sink));
        peer = listener.Accept();
        ASSERT_GE(peer, 0);
    }
    // Connects and sends the two packets after which the model's server packets apply.
    void ConnectAndKey() {
        ASSERT_NO_FATAL_FAILURE(Connect());
        ASSERT_TRUE(sock.SendData(100, 2, kFirstPayload, sizeof(kFirstPayload)));
        ASSERT_TRUE(sock.SendCommand(3, 14));
        // The 25 bytes are 17 + 8: the first packet is an 8-byte head, the 4-byte key and 5
        // payload bytes, the second a head alone. Reading them also empties the peer's side for
        // later checks.
        ASSERT_EQ(ReadExactly(peer, 25), Concat({kClientFirst, kClientSecond}));
    }
    // The model's first seven server packets in one write: five delivered, one echoed, one dropped.
    void ReceiveBatch() {
        ASSERT_TRUE(WriteAll(peer, Concat({kServerKeepAlive, kServerPad3, kServerPad2, kServerPad1, kServerEmpty,
                                           kServerWord, kServerControl2})));
        ASSERT_TRUE(PumpUntil(sock, [&] { return sink.packets.size() == 5; }));
        ASSERT_EQ(ReadExactly(peer, kClientKeepAliveEcho.size()), kClientKeepAliveEcho);
    }

    Listener listener;
    TestSocket sock;
    RecordingSink sink;
    int peer = -1;
};

}  // namespace

TEST_F(TcpSocketTest, ConnectReportsAndPacketsGoOutAsTheModelSays) {
    EXPECT_FALSE(sock.SendCommand(1, 1));  // not connected yet
    ASSERT_NO_FATAL_FAILURE(ConnectAndKey());
    EXPECT_EQ(sink.connects, 1);
    ASSERT_TRUE(sock.SendData(1, 2, "abc", 3));
    EXPECT_EQ(ReadExactly(peer, kClientThird.size()), kClientThird);
    EXPECT_EQ(sink.closes, 0);
}

TEST_F(TcpSocketTest, SeveralPacketsInOneReadAreHandledInOrder) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndKey());
    ASSERT_NO_FATAL_FAILURE(ReceiveBatch());

    // The keep-alive was answered, not delivered; (0,2) vanished; nothing else was sent.
    EXPECT_TRUE(NothingToRead(peer));
    const std::vector<Packet> expected = {
        {MakeCommandWord(2, 101), {0x7F}},
        {MakeCommandWord(3, 100), {0x80, 0x81}},
        {MakeCommandWord(3, 101), {0xFD, 0xFE, 0xFF}},
        {MakeCommandWord(200, 5), {}},
        {MakeCommandWord(200, 6), {9, 8, 7, 6}},
    };
    ASSERT_EQ(sink.packets.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(sink.packets[i].dwCommand, expected[i].dwCommand) << i;
        EXPECT_EQ(sink.packets[i].data, expected[i].data) << i;
    }
    // Sub command 101 is 0x65 and main command 2 is 0x0002, which gives 0x00650002.
    EXPECT_EQ(sink.packets[0].dwCommand, 0x00650002u);  // main low, sub high
    EXPECT_EQ(sock.Buffered(), 0u);
    EXPECT_TRUE(sock.IsConnected());
}

TEST_F(TcpSocketTest, PacketSplitOverReadsWaitsForTheRest) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndKey());
    ASSERT_NO_FATAL_FAILURE(ReceiveBatch());

    const std::vector<BYTE>& pkt = kServerSplit;
    ASSERT_TRUE(WriteAll(peer, std::vector<BYTE>(pkt.begin(), pkt.begin() + 5)));  // not even a header
    ASSERT_TRUE(PumpUntil(sock, [&] { return sock.Buffered() == 5; }));
    ASSERT_TRUE(WriteAll(peer, std::vector<BYTE>(pkt.begin() + 5, pkt.begin() + 20)));
    // These 20 bytes hold the whole 8-byte head but only part of the 23-byte text, so the packet
    // stays buffered and the sink still has just the batch's five.
    ASSERT_TRUE(PumpUntil(sock, [&] { return sock.Buffered() == 20; }));
    EXPECT_EQ(sink.packets.size(), 5u);
    ASSERT_TRUE(WriteAll(peer, std::vector<BYTE>(pkt.begin() + 20, pkt.end())));
    ASSERT_TRUE(PumpUntil(sock, [&] { return sink.packets.size() == 6; }));

    const std::string text = "split-me-over-two-reads";
    EXPECT_EQ(sink.packets[5].dwCommand, MakeCommandWord(1, 100));
    EXPECT_EQ(sink.packets[5].data, std::vector<BYTE>(text.begin(), text.end()));
    EXPECT_EQ(sock.Buffered(), 0u);
}

TEST(TcpSocketBadPackets, EachClosesTheConnection) {
    struct Case {
        const char* name;
        bool bKeyFirst;
        std::vector<BYTE> bytes;
    } cases[] = {
        {"wrong check code", true, kBadCheckCode},
        {"kind byte 4", true, kBadKind},
        {"size 7", true, kBadSizeSmall},
        {"size 16393", true, kBadSizeLarge},
        {"data before the first send", false, kServerPad3},
    };
    // Listener, socket and sink are new in each round, because a case ends with its link closed
    // and the close counter must start at 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Listener listener;
        TestSocket sock;
        RecordingSink sink;
        ASSERT_TRUE(sock.Connect("127.0.0.1", listener.Port(), &sink));
        const int peer = listener.Accept();
        ASSERT_GE(peer, 0);
        // The bad vectors follow the two usual sends, so that the bad field is what closes the
        // link. The last case skips the sends and arrives before any key was sent.
        if (c.bKeyFirst) {
            ASSERT_TRUE(sock.SendData(100, 2, kFirstPayload, sizeof(kFirstPayload)));
            ASSERT_TRUE(sock.SendCommand(3, 14));
            // Drains the client's 25 bytes, so that SeesClose below meets the end of the stream
            // and not leftover data.
            ASSERT_EQ(ReadExactly(peer, 25).size(), 25u);
        }
        ASSERT_TRUE(WriteAll(peer, c.bytes));
        EXPECT_TRUE(PumpUntil(sock, [&] { return sink.closes == 1; }));
        EXPECT_FALSE(sock.IsConnected());
        EXPECT_TRUE(sink.packets.empty());
        EXPECT_FALSE(sock.OnSocketRecv());
        EXPECT_FALSE(sock.SendCommand(1, 1));
        EXPECT_TRUE(SeesClose(peer));
        EXPECT_EQ(sink.closes, 1);
        close(peer);
    }
}

TEST_F(TcpSocketTest, SinkRefusingAPacketClosesBeforeTheNextOne) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndKey());
    sink.result = false;
    // The keep-alive never reaches the sink, so the refusal falls on kServerPad3, delivered as (2,
    // 101). kServerPad2 came in the same write and must not be delivered after it.
    ASSERT_TRUE(WriteAll(peer, Concat({kServerKeepAlive, kServerPad3, kServerPad2})));
    EXPECT_TRUE(PumpUntil(sock, [&] { return sink.closes == 1; }));
    ASSERT_EQ(sink.packets.size(), 1u);
    EXPECT_EQ(sink.packets[0].dwCommand, MakeCommandWord(2, 101));
    EXPECT_FALSE(sock.IsConnected());
}

TEST_F(TcpSocketTest, SinkClosingFromInsideStopsThePass) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndKey());
    // CloseSocket runs inside OnSocketRead, which then still returns true, so the pass has to
    // notice the closed link itself instead of relying on the result.
    sink.onRead = [&] { sock.CloseSocket(); };
    ASSERT_TRUE(WriteAll(peer, Concat({kServerKeepAlive, kServerPad3, kServerPad2})));
    EXPECT_TRUE(PumpUntil(sock, [&] { return sink.closes == 1; }));
    EXPECT_EQ(sink.packets.size(), 1u);
    EXPECT_FALSE(sock.OnSocketRecv());
    EXPECT_EQ(sink.closes, 1);
}

TEST_F(TcpSocketTest, PeerClosingIsReported) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndKey());
    close(peer);
    peer = -1;
    EXPECT_TRUE(PumpUntil(sock, [&] { return sink.closes == 1; }));
    EXPECT_FALSE(sock.IsConnected());
    EXPECT_FALSE(sock.OnSocketRecv());
}

TEST_F(TcpSocketTest, LargestPayloadIsSentAndOneMoreIsRefused) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    std::vector<BYTE> payload(TCP_MAX_SEND_PAYLOAD + 1);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = BYTE(i * 13);

    // Both refusals leave no trace: the link stays up, nothing is written, and the next packet
    // still goes out as the first one, with the key.
    EXPECT_FALSE(sock.SendData(200, 1, payload.data(), WORD(payload.size())));
    EXPECT_FALSE(sock.SendData(200, 1, payload.data(), WORD(TCP_MAX_PAYLOAD + 1)));
    EXPECT_TRUE(sock.IsConnected());
    EXPECT_TRUE(NothingToRead(peer));

    payload.pop_back();
    ASSERT_TRUE(sock.SendData(200, 1, payload.data(), WORD(payload.size())));
    // 16380 is 8 head bytes + 4 key bytes + 16368 payload bytes.
    std::vector<BYTE> wire = ReadExactly(peer, 16380);
    ASSERT_EQ(wire.size(), 16380u);
    wire.resize(TCP_WORK_BUFFER);
    CServerPacketCodec server;
    tagPacketView view;
    ASSERT_TRUE(server.DecodePacket(wire.data(), 16380, wire.size(), view));
    EXPECT_EQ(view.wMainCmdID, 200);
    EXPECT_EQ(std::vector<BYTE>(view.pData, view.pData + view.wDataSize), payload);
}

TEST_F(TcpSocketTest, KeepAliveTooLargeToEchoIsDroppedAndTheLinkStays) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndKey());
    CServerPacketCodec server;
    std::vector<BYTE> buf(TCP_WORK_BUFFER);
    std::vector<BYTE> sent = Concat({kClientFirst, kClientSecond});
    // The server codec has to decode the client's 17-byte and 8-byte packets in order before it
    // encodes, so that its key and state match the socket's.
    std::copy(sent.begin(), sent.begin() + 17, buf.begin());
    tagPacketView view;
    ASSERT_TRUE(server.DecodePacket(buf.data(), 17, buf.size(), view));
    std::copy(sent.begin() + 17, sent.end(), buf.begin());
    ASSERT_TRUE(server.DecodePacket(buf.data(), 8, buf.size(), view));

    const std::vector<BYTE> big(TCP_MAX_PAYLOAD, 0x42);
    std::vector<BYTE> out(TCP_WORK_BUFFER);
    const size_t n1 = server.EncodePacket(0, 1, big.data(), big.size(), out.data(), out.size());
    ASSERT_EQ(n1, TCP_MAX_PACKET);
    ASSERT_TRUE(WriteAll(peer, std::vector<BYTE>(out.begin(), out.begin() + n1)));
    // A deliverable packet of the same size follows, so its arrival proves that the dropped
    // keep-alive neither closed the link nor left bytes behind in the stream.
    const size_t n2 = server.EncodePacket(200, 7, big.data(), big.size(), out.data(), out.size());
    ASSERT_TRUE(WriteAll(peer, std::vector<BYTE>(out.begin(), out.begin() + n2)));

    ASSERT_TRUE(PumpUntil(sock, [&] { return sink.packets.size() == 1; }));
    EXPECT_EQ(sink.packets[0].dwCommand, MakeCommandWord(200, 7));
    EXPECT_EQ(sink.packets[0].data, big);
    EXPECT_TRUE(NothingToRead(peer));

    // The refused echo left the send state alone: the next packet decodes on the server.
    ASSERT_TRUE(sock.SendCommand(5, 6));
    std::vector<BYTE> wire = ReadExactly(peer, 8);
    ASSERT_EQ(wire.size(), 8u);
    wire.resize(16);
    ASSERT_TRUE(server.DecodePacket(wire.data(), 8, wire.size(), view));
    EXPECT_EQ(view.wMainCmdID, 5);
    EXPECT_EQ(view.wSubCmdID, 6);
}

TEST_F(TcpSocketTest, ReconnectStartsWithANewConnectionKey) {
    // Reset before connecting, so that the first key is drawn from 1 whatever ran earlier.
    g_nCounter = 0;
    sock.UseRandom(CountingRandom);
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_TRUE(sock.SendCommand(1, 2));
    const std::vector<BYTE> first = ReadExactly(peer, 12);
    ASSERT_EQ(first.size(), 12u);  // a header-only first packet carries the key
    // The head's size field sits at offset 2 and counts the whole packet, 8 + 4 = 12; the key
    // starts at offset 8.
    EXPECT_EQ(ReadWordLE(&first[2]), 12);
    EXPECT_EQ(ReadDwordLE(&first[8]), 0x3CB0E19Du);  // rand() = 1

    // Connecting again closes the old link first and tells the sink it had.
    RecordingSink sink2;
    ASSERT_TRUE(sock.Connect("127.0.0.1", listener.Port(), &sink2));
    EXPECT_EQ(sink.closes, 1);
    EXPECT_EQ(sink2.connects, 1);
    EXPECT_EQ(sink2.closes, 0);
    EXPECT_TRUE(SeesClose(peer));
    close(peer);
    peer = listener.Accept();
    ASSERT_GE(peer, 0);

    ASSERT_TRUE(sock.SendCommand(1, 2));
    const std::vector<BYTE> again = ReadExactly(peer, 12);
    ASSERT_EQ(again.size(), 12u);
    EXPECT_EQ(ReadDwordLE(&again[8]), 0x3CB0E199u);  // rand() = 2
    // The fixture's sock outlives the local sink2, so the link is closed while sink2 still exists.
    // Only the current sink hears of it.
    sock.CloseSocket();
    EXPECT_EQ(sink2.closes, 1);
    EXPECT_EQ(sink.closes, 1);
}

TEST(TcpSocketConnect, RefusedAddressFailsWithoutTellingTheSink) {
    WORD port;
    {
        Listener gone;  // take a free port, then give it back
        ASSERT_TRUE(gone.Ok());
        port = gone.Port();
    }
    TestSocket sock;
    RecordingSink sink;
    // Nothing listens on the port any more, so the connection is refused. OnSocketConnect never
    // ran, and so no close is reported either.
    EXPECT_FALSE(sock.Connect("127.0.0.1", port, &sink));
    EXPECT_FALSE(sock.IsConnected());
    EXPECT_EQ(sink.connects, 0);
    EXPECT_EQ(sink.closes, 0);
    EXPECT_FALSE(sock.Connect(nullptr, port, &sink));
}

TEST(TcpSocketConnect, NumericIPv6Loopback) {
    Listener listener(true);
    if (!listener.Ok()) GTEST_SKIP() << "no IPv6 loopback here";
    TestSocket sock;
    RecordingSink sink;
    ASSERT_TRUE(sock.Connect("::1", listener.Port(), &sink));
    const int peer = listener.Accept();
    ASSERT_GE(peer, 0);
    // The commands and payload are those sent over IPv4, so the same vector must come out: the
    // address family does not affect the packet bytes.
    ASSERT_TRUE(sock.SendData(100, 2, kFirstPayload, sizeof(kFirstPayload)));
    EXPECT_EQ(ReadExactly(peer, kClientFirst.size()), kClientFirst);
    close(peer);
}
