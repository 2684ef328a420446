// A full send buffer must not tear packets: the peer reads slowly on its own thread while the
// client's send buffer is tiny, and every packet still arrives whole and in order.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "TcpClientSocket.h"
#include "loopback_peer.h"

using namespace loopback;

namespace {

// Connects a client over loopback, shrinks its send buffer through Fd() and sends 24 packets while
// a reader thread collects the peer's bytes. Once the thread is joined, CheckFrame cuts those
// bytes into frames and a single server codec decodes them in sending order. The codec has to
// start with the first frame, since that one carries the key.
class TestSocket : public TcpClientSocket {
public:
    int Fd() const { return m_nSocket; }
};

}  // namespace

TEST(TcpSocketSendPressure, PacketsStayWholeAndInOrderWhenTheSendBufferFills) {
    Listener listener(false, 4096);
    ASSERT_TRUE(listener.Ok());
    TestSocket sock;
    ASSERT_TRUE(sock.Connect("127.0.0.1", listener.Port(), nullptr));
    const int peer = listener.Accept();
    ASSERT_GE(peer, 0);
    const int nSendBuffer = 4096;
    setsockopt(sock.Fd(), SOL_SOCKET, SO_SNDBUF, &nSendBuffer, sizeof(nSendBuffer));

    const int kPackets = 24;
    const size_t kPayload = 16000;
    // The key is added once because only the first packet carries it: 24 * (8 + 16000) + 4 =
    // 384196 bytes.
    const size_t kTotal = kPackets * (TCP_HEAD_SIZE + kPayload) + TCP_KEY_SIZE;
    std::vector<BYTE> received;
    std::thread reader([&] { received = ReadExactly(peer, kTotal, 20000, 700); });

    std::vector<BYTE> payload(kPayload);
    for (int k = 0; k < kPackets; ++k) {
        for (size_t i = 0; i < kPayload; ++i) payload[i] = BYTE(i + k * 37);
        // A failed ASSERT here would return while the reader is still joinable, and destroying a
        // joinable std::thread ends the process, so the loop uses EXPECT.
        EXPECT_TRUE(sock.SendData(200, WORD(k), payload.data(), WORD(kPayload))) << k;
    }
    reader.join();
    close(peer);
    ASSERT_EQ(received.size(), kTotal);

    CServerPacketCodec server;
    std::vector<BYTE> work(TCP_WORK_BUFFER);
    size_t offset = 0;
    for (int k = 0; k < kPackets; ++k) {
        WORD wSize = 0;
        ASSERT_EQ(CheckFrame(&received[offset], received.size() - offset, &wSize), FRAME_COMPLETE) << k;
        std::copy(received.begin() + offset, received.begin() + offset + wSize, work.begin());
        offset += wSize;
        tagPacketView view;
        ASSERT_TRUE(server.DecodePacket(work.data(), wSize, work.size(), view)) << k;
        EXPECT_EQ(view.wSubCmdID, k);
        ASSERT_EQ(view.wDataSize, kPayload);
        for (size_t i = 0; i < kPayload; ++i) payload[i] = BYTE(i + k * 37);
        EXPECT_TRUE(std::equal(payload.begin(), payload.end(), view.pData)) << k;
    }
    EXPECT_EQ(offset, received.size());
}
