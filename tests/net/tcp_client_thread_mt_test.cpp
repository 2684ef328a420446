// The room connection's network thread and main-thread pump against a loopback server: the
// waiting messages handed over in order within a frame's budget, a handler ending the pump run,
// keep-alives answered by the network thread, the bound of the queue, the close drain and the
// close report. Runs under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "NetCommands.h"
#include "PacketServer.h"
#include "TcpClientThread.h"
#include "loopback_peer.h"
#include "net_sink_support.h"

using nettest::WaitFor;

namespace {

class ScriptServer : public hallserver::PacketServer {
public:
    ~ScriptServer() override { Stop(); }

protected:
    bool OnMessage(hallserver::ConnId, WORD, WORD, const BYTE*, WORD) override { return true; }
};

// Records what the pump hands over; refuses the message with the given number (1-based).
class RecordingSink : public TcpCallback {
public:
    bool OnSocketRead(DWORD dwCommand, void* pData, WORD wDataSize) override {
        const BYTE* p = static_cast<const BYTE*>(pData);
        subs.push_back(WORD(dwCommand >> 16));
        payloads.emplace_back(p, p + wDataSize);
        if (onRead) onRead(int(subs.size()));
        return int(subs.size()) != nRefuse;
    }
    bool OnSocketClose() override {
        ++nCloses;
        return true;
    }
    std::vector<WORD> subs;
    std::vector<std::vector<BYTE>> payloads;
    int nCloses = 0;
    int nRefuse = -1;
    std::function<void(int)> onRead;  // with the number of the message (1-based)
};

struct ThreadDeleter {
    void operator()(CTcpClientThread* p) const { delete p; }
};

// These tests count what one pump run delivers: only the queue or a handler may end a run, not
// the time budget on a loaded machine (a minute here; the budget's own test sets a spent one).
struct GenerousDispatchBudget {
    int nOld = CTcpClientThread::SetDispatchBudgetUs(60 * 1000 * 1000);
    ~GenerousDispatchBudget() { CTcpClientThread::SetDispatchBudgetUs(nOld); }
};

class ClientThreadTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        runScene();
        std::string error;
        ASSERT_TRUE(server.Start("127.0.0.1", 0, &error)) << error;
        thread.reset(new CTcpClientThread());
    }
    void TearDown() override {
        thread.reset();
        server.Stop();
        EngineTest::TearDown();
    }

    // Connects, sends the keying first packet and waits until the server has it.
    hallserver::ConnId Link() {
        const size_t nBefore = server.GetConnectionCount();
        EXPECT_TRUE(thread->Connect("127.0.0.1", server.GetPort(), &sink));
        EXPECT_TRUE(thread->SendCommand(1, 1));
        EXPECT_TRUE(server.WaitForConnectionCount(nBefore + 1, 5000));
        const hallserver::ConnId conn = server.GetConnections().back();
        EXPECT_TRUE(server.WaitForReceived(conn, 1, 1, 5000));
        return conn;
    }

    void SendMessages(hallserver::ConnId conn, WORD wFirst, WORD wCount) {
        for (WORD i = 0; i < wCount; ++i) {
            const BYTE payload[3] = {BYTE(wFirst + i), 0xAA, BYTE((wFirst + i) >> 8)};
            ASSERT_TRUE(server.SendTo(conn, 200, WORD(wFirst + i), payload, sizeof(payload)));
        }
    }

    bool QueueReaches(size_t n) {
        return WaitFor([&] { return thread->GetQueueSize() >= n; });
    }

    std::vector<WORD> Range(WORD wFirst, WORD wCount) {
        std::vector<WORD> v;
        for (WORD i = 0; i < wCount; ++i) v.push_back(WORD(wFirst + i));
        return v;
    }

    GenerousDispatchBudget budget;
    ScriptServer server;
    RecordingSink sink;
    std::unique_ptr<CTcpClientThread, ThreadDeleter> thread;
};

TEST_F(ClientThreadTest, WaitingMessagesReachTheSinkInOneFrameInArrivalOrder) {
    thread->StartDispatch();
    testsupport::tick(0, 3);  // no connection, no sink: the pump does nothing

    const hallserver::ConnId conn = Link();
    SendMessages(conn, 1, 3);
    ASSERT_TRUE(QueueReaches(3));
    testsupport::tick(0);
    EXPECT_EQ(Range(1, 3), sink.subs);
    EXPECT_EQ((std::vector<BYTE>{2, 0xAA, 0}), sink.payloads[1]);
    EXPECT_EQ(0u, thread->GetQueueSize());
    EXPECT_EQ(0, sink.nCloses);
}

// A busy room (a full fish table, a betting phase) sends far more than one message a frame:
// a burst is handled within a few frames, in arrival order.
TEST_F(ClientThreadTest, ABurstOfFiveHundredIsHandledWithinAFewFramesInOrder) {
    const hallserver::ConnId conn = Link();
    SendMessages(conn, 0, 500);
    ASSERT_TRUE(QueueReaches(500));
    thread->StartDispatch();
    int nFrames = 0;
    while (sink.subs.size() < 500 && nFrames < 100) {
        testsupport::tick(1.0f / 33);
        ++nFrames;
    }
    EXPECT_LE(nFrames, 4);
    EXPECT_EQ(Range(0, 500), sink.subs);
    EXPECT_EQ(0, sink.nCloses);
}

// The pump's time budget ends a run: with none left after the first message, each frame hands
// over one message and the rest wait, in order, for the frames after it.
TEST_F(ClientThreadTest, ASpentBudgetLeavesTheRestForTheNextFrames) {
    const hallserver::ConnId conn = Link();
    SendMessages(conn, 0, 5);
    ASSERT_TRUE(QueueReaches(5));
    CTcpClientThread::SetDispatchBudgetUs(0);
    thread->StartDispatch();
    for (size_t n = 1; n <= 5; ++n) {
        testsupport::tick(1.0f / 33);
        EXPECT_EQ(Range(0, WORD(n)), sink.subs);
        EXPECT_EQ(5 - n, thread->GetQueueSize());
    }
}

// A handler whose message changes where the next ones go (the game view left) ends the pump
// run: the messages after it wait for the next frame, and none is lost or reordered.
TEST_F(ClientThreadTest, AHandlerEndingThePassLeavesTheRestForTheNextFrame) {
    const struct {
        const char* pszName;
        std::function<void(CTcpClientThread&)> end;
        bool bRestart;  // dispatch has to be started again
    } cases[] = {
        {"view changed", [](CTcpClientThread& t) { t.EndDispatchPass(); }, false},
        {"dispatch stopped", [](CTcpClientThread& t) { t.StopDispatch(); }, true},
    };
    const hallserver::ConnId conn = Link();
    WORD wFirst = 0;
    for (const auto& c : cases) {
        sink.subs.clear();
        sink.onRead = [&](int n) {
            if (n == 3) c.end(*thread);
        };
        SendMessages(conn, wFirst, 10);
        ASSERT_TRUE(QueueReaches(10)) << c.pszName;
        thread->StartDispatch();
        testsupport::tick(0);
        EXPECT_EQ(Range(wFirst, 3), sink.subs) << c.pszName;
        EXPECT_EQ(7u, thread->GetQueueSize()) << c.pszName;
        sink.onRead = nullptr;
        if (c.bRestart) {
            testsupport::tick(0);
            EXPECT_EQ(3u, sink.subs.size()) << c.pszName;
            thread->StartDispatch();
        }
        testsupport::tick(0);
        EXPECT_EQ(Range(wFirst, 10), sink.subs) << c.pszName;
        thread->StopDispatch();
        wFirst = WORD(wFirst + 10);
    }
}

// A peer that sends more than the queue may hold while the pump cannot keep up is a broken
// link: the network thread closes it, and the pump hands over the oldest hundred and reports
// the close, as for any dropped connection.
TEST_F(ClientThreadTest, APeerFloodingPastTheQueueBoundIsDropped) {
    const struct {
        const char* pszName;
        WORD wCount;
        size_t nSize;
        size_t nKept;  // messages queued when the link is dropped
    } cases[] = {
        {"many small", WORD(CTcpClientThread::QUEUE_LIMIT + 100), 3, CTcpClientThread::QUEUE_LIMIT},
        {"large", 600, 16000, CTcpClientThread::QUEUE_BYTE_LIMIT / 16000},
    };
    for (const auto& c : cases) {
        sink.subs.clear();
        sink.nCloses = 0;
        const hallserver::ConnId conn = Link();
        std::vector<BYTE> payload(c.nSize, 0x5A);
        for (WORD i = 0; i < c.wCount; ++i) {  // until the client drops the link
            if (!server.SendTo(conn, 200, i, payload.data(), WORD(payload.size()))) break;
        }
        ASSERT_TRUE(WaitFor([&] { return thread->IsClosePending(); })) << c.pszName;
        EXPECT_FALSE(thread->IsConnected()) << c.pszName;
        EXPECT_EQ(c.nKept, thread->GetQueueSize()) << c.pszName;
        EXPECT_TRUE(server.WaitForConnectionCount(0, 5000)) << c.pszName;
        thread->StartDispatch();
        testsupport::tick(0);
        EXPECT_EQ(Range(0, 100), sink.subs) << c.pszName;
        EXPECT_EQ(1, sink.nCloses) << c.pszName;
        EXPECT_EQ(0u, thread->GetQueueSize()) << c.pszName;
        thread->StopDispatch();
    }
}

TEST_F(ClientThreadTest, KeepAliveIsAnsweredWithoutFramesAndNeverQueued) {
    const hallserver::ConnId conn = Link();
    const BYTE payload[4] = {9, 8, 7, 6};
    ASSERT_TRUE(server.SendKeepAlive(conn, payload, sizeof(payload)));
    hallserver::ReceivedMessage echo;
    ASSERT_TRUE(server.WaitForReceived(conn, 0, 1, 5000, &echo));
    EXPECT_EQ(std::vector<BYTE>(payload, payload + 4), echo.data);

    SendMessages(conn, 50, 1);  // a marker behind the keep-alive
    ASSERT_TRUE(QueueReaches(1));
    EXPECT_EQ(1u, thread->GetQueueSize());
}

TEST_F(ClientThreadTest, RefusedMessageDrainsAHundredAndReportsTheCloseInTheSameRun) {
    const hallserver::ConnId conn = Link();
    sink.nRefuse = 1;
    SendMessages(conn, 0, 151);
    ASSERT_TRUE(QueueReaches(151));
    thread->StartDispatch();
    testsupport::tick(0);
    EXPECT_EQ(Range(0, 101), sink.subs);
    EXPECT_EQ(1, sink.nCloses);
    EXPECT_EQ(0u, thread->GetQueueSize());
    EXPECT_FALSE(thread->IsConnected());
    EXPECT_TRUE(server.WaitForConnectionCount(0, 5000));
    testsupport::tick(0, 3);
    EXPECT_EQ(1, sink.nCloses);
}

TEST_F(ClientThreadTest, PeerCloseDeliversTheOldestHundredThenOneClose) {
    const hallserver::ConnId conn = Link();
    SendMessages(conn, 0, 150);
    ASSERT_TRUE(QueueReaches(150));
    ASSERT_TRUE(server.DropConnection(conn));
    ASSERT_TRUE(WaitFor([&] { return thread->IsClosePending(); }));
    EXPECT_FALSE(thread->IsConnected());
    thread->StartDispatch();
    testsupport::tick(0);
    EXPECT_EQ(Range(0, 100), sink.subs);
    EXPECT_EQ(1, sink.nCloses);
    testsupport::tick(0, 3);
    EXPECT_EQ(100u, sink.subs.size());
    EXPECT_EQ(1, sink.nCloses);
}

TEST_F(ClientThreadTest, CloseWhileDispatchIsStoppedIsReportedOnceAfterTheRestart) {
    const hallserver::ConnId conn = Link();
    ASSERT_TRUE(server.DropConnection(conn));
    ASSERT_TRUE(WaitFor([&] { return thread->IsClosePending(); }));
    testsupport::tick(0, 5);
    EXPECT_EQ(0, sink.nCloses);
    thread->StartDispatch();
    testsupport::tick(0);
    EXPECT_EQ(1, sink.nCloses);
    testsupport::tick(0, 3);
    EXPECT_EQ(1, sink.nCloses);
}

TEST_F(ClientThreadTest, MainThreadCloseDrainsAtOnceAndReportsAtTheNextPump) {
    const hallserver::ConnId conn = Link();
    SendMessages(conn, 10, 3);
    ASSERT_TRUE(QueueReaches(3));
    thread->CloseSocket();
    EXPECT_EQ(Range(10, 3), sink.subs);
    EXPECT_EQ(0, sink.nCloses);
    thread->StartDispatch();
    testsupport::tick(0);
    EXPECT_EQ(1, sink.nCloses);
}

TEST_F(ClientThreadTest, NewConnectionKeepsItsMessagesApartFromTheClosedOne) {
    const hallserver::ConnId first = Link();
    SendMessages(first, 1, 2);
    ASSERT_TRUE(QueueReaches(2));
    ASSERT_TRUE(server.DropConnection(first));
    ASSERT_TRUE(WaitFor([&] { return thread->IsClosePending(); }));

    // Connecting again hands the old messages over first.
    const hallserver::ConnId second = Link();
    EXPECT_EQ(Range(1, 2), sink.subs);
    SendMessages(second, 7, 2);
    ASSERT_TRUE(QueueReaches(2));
    thread->StartDispatch();
    testsupport::tick(0);
    EXPECT_EQ((std::vector<WORD>{1, 2, 7, 8}), sink.subs);
    EXPECT_EQ(1, sink.nCloses);
    testsupport::tick(0);
    EXPECT_EQ((std::vector<WORD>{1, 2, 7, 8}), sink.subs);
    EXPECT_TRUE(thread->IsConnected());
    EXPECT_EQ(1, sink.nCloses);
}

TEST_F(ClientThreadTest, SendsFromBothThreadsStayWholeAndInOrder) {
    const hallserver::ConnId conn = Link();
    const int kKeepAlives = 200;
    const int kSends = 300;
    std::thread pinger([&] {
        for (int i = 0; i < kKeepAlives; ++i) {
            const BYTE payload[2] = {BYTE(i), BYTE(i >> 8)};
            server.SendKeepAlive(conn, payload, sizeof(payload));
        }
    });
    std::vector<BYTE> payload(200);
    for (int i = 0; i < kSends; ++i) {
        payload[0] = BYTE(i);
        ASSERT_TRUE(thread->SendData(200, WORD(i), payload.data(), WORD(payload.size())));
    }
    pinger.join();

    auto count = [&](WORD wMain) {
        size_t n = 0;
        for (const auto& m : server.GetReceived())
            if (m.conn == conn && m.wMainCmdID == wMain) ++n;
        return n;
    };
    ASSERT_TRUE(WaitFor([&] { return count(200) == size_t(kSends) && count(0) == size_t(kKeepAlives); })) << count(200) << " " << count(0);
    int nNext = 0, nEcho = 0;
    for (const auto& m : server.GetReceived()) {
        if (m.conn != conn) continue;
        if (m.wMainCmdID == 200) {
            EXPECT_EQ(nNext, m.wSubCmdID);
            EXPECT_EQ(BYTE(nNext), m.data[0]);
            ++nNext;
        } else if (m.wMainCmdID == 0) {
            EXPECT_EQ(BYTE(nEcho), m.data[0]);
            ++nEcho;
        }
    }
    EXPECT_TRUE(thread->IsConnected());
    EXPECT_EQ(0u, thread->GetQueueSize());
}

}  // namespace

namespace {

// A game view that leaves the game on the given game message (1-based).
class LeavingView : public nettest::TestGameView {
public:
    explicit LeavingView(cocos2d::CCNode* pOwner) : TestGameView(pOwner) {}
    static LeavingView* create(cocos2d::CCNode* pOwner) { return FinishCreate(new LeavingView(pOwner)); }
    bool OnGameMessage(WORD wSub, const void* pData, WORD wSize) override {
        const bool bResult = TestGameView::OnGameMessage(wSub, pData, wSize);
        if (int(Of("game").size()) == nLeaveAt) OnExitGame(nullptr);
        return bResult;
    }
    int nLeaveAt = -1;
};

// The room sink on the room connection: a burst of game messages reaches the view in one frame,
// until a message makes the view leave; the messages after it wait for the next frame.
class RoomBurstTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        m_pScene = runScene();
        nettest::ResetNetState();
        std::string error;
        ASSERT_TRUE(server.Start("127.0.0.1", 0, &error)) << error;
    }
    void TearDown() override {
        nettest::ResetNetState();
        server.Stop();
        EngineTest::TearDown();
    }
    cocos2d::CCScene* m_pScene = nullptr;
    ScriptServer server;
};

TEST_F(RoomBurstTest, AMessageThatRemovesTheViewEndsTheFramesMessages) {
    ClientSocketSink* pSink = ClientSocketSink::GetInstance();
    CTcpClientThread* pThread = ClientSocketSink::GetClientThread();
    LeavingView* pView = LeavingView::create(m_pScene);
    pView->nLeaveAt = 3;
    pSink->SetFrameGameView(pView);
    ASSERT_TRUE(pSink->ConnectServer("127.0.0.1", server.GetPort()));
    ASSERT_TRUE(pSink->SendCmd(MAINID_GF_FRAME, 1));  // the keying first packet
    ASSERT_TRUE(server.WaitForConnectionCount(1, 5000));
    const hallserver::ConnId conn = server.GetConnections().back();
    ASSERT_TRUE(server.WaitForReceived(conn, MAINID_GF_FRAME, 1, 5000));

    for (WORD i = 1; i <= 500; ++i) {
        const BYTE payload[2] = {BYTE(i), BYTE(i >> 8)};
        ASSERT_TRUE(server.SendTo(conn, MAINID_GF_GAME, i, payload, sizeof(payload)));
    }
    ASSERT_TRUE(WaitFor([&] { return pThread->GetQueueSize() >= 500; }));
    // Only the view's leaving may end the pass here, not the time budget of a slow machine.
    GenerousDispatchBudget budget;
    testsupport::tick(0);
    std::vector<WORD> subs;
    for (const nettest::ViewEvent& e : pView->Of("game")) subs.push_back(e.wValue);
    EXPECT_EQ((std::vector<WORD>{1, 2, 3}), subs);
    EXPECT_EQ(nullptr, pSink->GetFrameGameView());
    EXPECT_EQ(497u, pThread->GetQueueSize());

    // The next view takes the rest, all of it within a few frames and in order.
    nettest::TestGameView* pNext = nettest::TestGameView::create(m_pScene);
    pSink->SetFrameGameView(pNext);
    int nFrames = 0;
    while (pNext->Of("game").size() < 497 && nFrames < 100) {
        testsupport::tick(1.0f / 33);
        ++nFrames;
    }
    EXPECT_LE(nFrames, 4);
    subs.clear();
    for (const nettest::ViewEvent& e : pNext->Of("game")) subs.push_back(e.wValue);
    std::vector<WORD> wanted;
    for (WORD i = 4; i <= 500; ++i) wanted.push_back(i);
    EXPECT_EQ(wanted, subs);
}

}  // namespace

namespace {

// The descriptor of this process's socket whose far end is the given one (the peer's accepted
// connection); -1 when there is none.
int LocalEndOf(int nPeer) {
    sockaddr_storage far{}, local{}, peer{};
    socklen_t n = sizeof(far);
    if (getpeername(nPeer, reinterpret_cast<sockaddr*>(&far), &n) != 0) return -1;
    for (int fd = 3; fd < 4096; ++fd) {
        if (fd == nPeer) continue;
        socklen_t nl = sizeof(local), np = sizeof(peer);
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &nl) != 0 || nl != n) continue;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &np) != 0) continue;
        if (std::memcmp(&local, &far, n) == 0) return fd;
    }
    return -1;
}

// Sends from the main thread to a room that does not read never wait for it: the network thread
// writes the rest when the peer reads again, every packet whole and in order. A peer that
// leaves too much unread is a broken link.
TEST(ClientThreadSendTest, SendsToAPeerThatDoesNotReadReturnAtOnceAndArriveLater) {
    loopback::Listener listener(false, 4096);
    ASSERT_TRUE(listener.Ok());
    RecordingSink sink;
    std::unique_ptr<CTcpClientThread> thread(new CTcpClientThread());
    ASSERT_TRUE(thread->Connect("127.0.0.1", listener.Port(), &sink));
    const int peer = listener.Accept();
    ASSERT_GE(peer, 0);
    const int nClient = LocalEndOf(peer);
    ASSERT_GE(nClient, 0);
    const int nSendBuffer = 4096;
    setsockopt(nClient, SOL_SOCKET, SO_SNDBUF, &nSendBuffer, sizeof(nSendBuffer));

    const int kPackets = 40;
    const size_t kPayload = 16000;
    std::vector<BYTE> payload(kPayload);
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < kPackets; ++k) {
        for (size_t i = 0; i < kPayload; ++i) payload[i] = BYTE(i + k * 37);
        ASSERT_TRUE(thread->SendData(200, WORD(k), payload.data(), WORD(kPayload))) << k;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000)) << "the sends waited";
    EXPECT_TRUE(thread->IsConnected());

    const size_t kTotal = kPackets * (TCP_HEAD_SIZE + kPayload) + TCP_KEY_SIZE;
    const std::vector<BYTE> received = loopback::ReadExactly(peer, kTotal, 20000);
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

    // Now the peer stops reading for good: past the bound the link is dropped, and no send
    // waited for it.
    bool bDropped = false;
    const auto again = std::chrono::steady_clock::now();
    for (int k = 0; k < 200 && !bDropped; ++k) bDropped = !thread->SendData(200, 1, payload.data(), WORD(kPayload));
    EXPECT_TRUE(bDropped);
    EXPECT_FALSE(thread->IsConnected());
    EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::milliseconds(1000));
    close(peer);
    thread->StopThread();
}

}  // namespace
