// The packet server at its bounds, driven by a server whose requests say what their links are:
// which waiting links a newcomer may push out, a link closing after its last answer counted until
// it is gone, and what the server keeps of the packets it received.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ConnectionLimits.h"
#include "PacketServer.h"
#include "RawTestClient.h"
#include "../server_test_util.h"

using namespace hallserver;
using namespace servertest;

namespace {

const WORD kMain = 1;
const WORD kSubLogOn = 1;   // {u32 user}: the link logs on with the password as him
const WORD kSubWait = 2;    // the request waits, held for an hour of the server's clock
const WORD kSubEcho = 3;    // answered with itself
const WORD kSubFull = 99;   // the answer of a newcomer the server has no room for

// Every request of main kMain is answered with itself, but a wait, which is held and never
// answered in a test's time.
class ScriptedServer : public PacketServer {
public:
    ~ScriptedServer() override { Stop(); }
    // The connection closes once what is queued for it has been written.
    void CloseAfterFlush(ConnId conn) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        CloseAfterFlushLocked(conn);
    }

protected:
    bool OnMessage(ConnId conn, WORD wMainCmdID, WORD wSubCmdID, const BYTE* pData, WORD wDataSize) override {
        if (wMainCmdID != kMain) return true;
        if (wSubCmdID == kSubWait) {
            HoldRequestLocked(conn, NowLocked() + std::chrono::hours(1));
            return true;
        }
        if (wSubCmdID == kSubLogOn && wDataSize == 4) BindUserLocked(conn, ReadDwordLE(pData));
        SendLocked(conn, kMain, wSubCmdID, pData, wDataSize);
        return true;
    }
    void OnRefusedRequest(ConnId conn, WORD, WORD, const BYTE*, WORD) override {
        SendLocked(conn, kMain, kSubFull, nullptr, 0);
    }
};

class PacketServerAdmissionTest : public ::testing::Test {
protected:
    void Start(const ConnectionLimits& limits) {
        server.SetConnectionLimits(limits);
        ASSERT_TRUE(server.Start("127.0.0.1", 0));
    }
    // A new link from that address whose first request is sub, answered (or held: not waited for).
    std::unique_ptr<RawTestClient> Link(const std::string& from, WORD wSub, DWORD dwUserID = 0) {
        std::unique_ptr<RawTestClient> link(new RawTestClient());
        RecordWriter data(wSub == kSubLogOn ? 4 : 0);
        if (wSub == kSubLogOn) data.U32(0, dwUserID);
        EXPECT_TRUE(link->Connect("127.0.0.1", server.GetPort(), kWaitMs, from));
        EXPECT_TRUE(link->Send(kMain, wSub, data.Data()));
        if (wSub != kSubWait) EXPECT_TRUE(link->WaitFor(kMain, wSub, nullptr, kWaitMs)) << from << " " << wSub;
        return link;
    }
    static bool Served(RawTestClient& link) {
        return link.Send(kMain, kSubEcho) && link.WaitFor(kMain, kSubEcho, nullptr, kWaitMs);
    }
    // The first answer to a newcomer's echo: the echo when it got in, kSubFull when refused.
    WORD Newcomer(RawTestClient& link, const std::string& from) {
        ClientPacket answer;
        if (!link.Connect("127.0.0.1", server.GetPort(), kWaitMs, from) || !link.Send(kMain, kSubEcho) ||
            link.Receive(answer, kWaitMs) != RecvResult::Packet)
            return 0;
        return answer.wSubCmdID;
    }

    ScriptedServer server;
};

// A machine that fills the server with waiting requests keeps its first two: its other waits go
// for newcomers from other machines, before its link that logged on with the password; once it
// holds only its kept waits, no more than a newcomer's machine but one, the next newcomer is
// refused.
TEST_F(PacketServerAdmissionTest, AMachinesFirstWaitsAreKeptAndItsOtherLinksGo) {
    ConnectionLimits limits;
    limits.nMaxConnections = 4;
    Start(limits);
    std::vector<std::unique_ptr<RawTestClient>> waits;
    for (int i = 0; i < 3; ++i) {
        waits.push_back(Link("127.0.7.1", kSubWait));
        ASSERT_TRUE(server.WaitForHeldCount(size_t(i + 1), kWaitMs)) << i;
    }
    std::unique_ptr<RawTestClient> loggedOn = Link("127.0.7.1", kSubLogOn, 7);

    RawTestClient second, third, fourth;
    EXPECT_EQ(kSubEcho, Newcomer(second, "127.0.7.2"));
    EXPECT_EQ(RecvResult::Closed, waits[2]->WaitForClose(kWaitMs)) << "the machine's third wait goes first";
    EXPECT_EQ(kSubEcho, Newcomer(third, "127.0.7.3"));
    EXPECT_EQ(RecvResult::Closed, loggedOn->WaitForClose(kWaitMs)) << "then its link logged on";
    EXPECT_EQ(kSubFull, Newcomer(fourth, "127.0.7.4"));
    EXPECT_EQ(RecvResult::Closed, fourth.WaitForClose(kWaitMs));
    EXPECT_EQ(2u, server.GetHeldCount());
    EXPECT_TRUE(Served(second));
    EXPECT_TRUE(Served(third));
    EXPECT_EQ(limits.nMaxConnections, server.GetConnectionCount());
}

// A link closing after its last answer, which its peer does not read, holds its descriptor and its
// output: it counts toward the bound until it is gone, and is the first to go for a newcomer.
TEST_F(PacketServerAdmissionTest, ALinkClosingAfterItsLastAnswerCountsUntilGoneAndGoesFirst) {
    ConnectionLimits limits;
    limits.nMaxConnections = 2;
    Start(limits);
    std::unique_ptr<RawTestClient> player = Link("127.0.7.1", kSubLogOn, 7);
    std::unique_ptr<RawTestClient> closing = Link("127.0.7.1", kSubLogOn, 8);
    const ConnId conn = server.FindUserConnection(8);
    ASSERT_NE(0u, conn);
    // Stalled, the server writes nothing more to it: its last answer waits as if unread.
    ASSERT_TRUE(server.SetConnectionStalled(conn, true));
    ASSERT_TRUE(server.SendTo(conn, kMain, kSubEcho));
    server.CloseAfterFlush(conn);

    RawTestClient newcomer;
    EXPECT_EQ(kSubEcho, Newcomer(newcomer, "127.0.7.2"));
    EXPECT_EQ(RecvResult::Closed, closing->WaitForClose(kWaitMs));
    EXPECT_TRUE(Served(*player));
    EXPECT_TRUE(Served(newcomer));
    EXPECT_LE(server.GetConnectionCount(), limits.nMaxConnections);
}

// The log of received packets (the tests' view of what came) keeps the newest, no more than its
// bound in bytes: largest packets come, then a small one. Turned off (as hallserverd runs), it is
// emptied and keeps nothing more, and once the link has closed nothing it sent is left.
TEST_F(PacketServerAdmissionTest, TheLogOfReceivedPacketsIsBoundedAndOffKeepsNothing) {
    Start(ConnectionLimits());
    std::unique_ptr<RawTestClient> link(new RawTestClient());
    ASSERT_TRUE(link->Connect("127.0.0.1", server.GetPort()));
    const std::vector<BYTE> largest(TCP_MAX_SEND_PAYLOAD, 0x5A);
    const size_t kPackets = 3 * PacketServer::kDefaultLogBytes / largest.size();
    const auto flood = [&] {
        for (size_t i = 0; i < kPackets; ++i)
            if (!link->Send(MAINID_TCP_CONTROL, SUBID_TCP_KEEPALIVE, largest)) return false;
        return Served(*link);
    };
    ASSERT_TRUE(flood());
    const std::vector<ReceivedMessage> log = server.GetReceived();
    size_t nBytes = 0;
    for (const ReceivedMessage& msg : log) nBytes += sizeof(msg) + msg.data.size();
    std::printf("[ figures  ] %zu largest packets received, the log keeps %zu of them, %zu bytes\n", kPackets,
                log.size() - 1, nBytes);
    EXPECT_LE(nBytes, PacketServer::kDefaultLogBytes);
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(kSubEcho, log.back().wSubCmdID);
    EXPECT_EQ(largest, log[log.size() - 2].data);

    server.SetReceivedLog(0);
    EXPECT_TRUE(server.GetReceived().empty());
    ASSERT_TRUE(flood());
    EXPECT_TRUE(server.GetReceived().empty());
    link.reset();
    ASSERT_TRUE(server.WaitForConnectionCount(0, kWaitMs));
    EXPECT_LE(server.GetReceiveBufferBytes(), 2 * TCP_MAX_PACKET);  // the one buffer every read goes through
}

// A burst of answers that a slow reader reads only later waits in the connection's send queue; once
// it is written out, the queue gives its memory back: the connection, which lives on, does not
// keep megabytes for the rest of its life.
TEST_F(PacketServerAdmissionTest, AnAnswerBurstWrittenOutLeavesNoMemoryBehind) {
    Start(ConnectionLimits());
    std::unique_ptr<RawTestClient> reader = Link("127.0.0.1", kSubEcho);
    const std::vector<ConnId> conns = server.GetConnections();
    ASSERT_EQ(1u, conns.size());
    // Stalled, the server writes nothing to it: the burst waits in its queue as for a slow reader.
    ASSERT_TRUE(server.SetConnectionStalled(conns[0], true));
    const std::vector<BYTE> largest(TCP_MAX_SEND_PAYLOAD, 0x3C);
    const int kBurst = 200;
    for (int i = 0; i < kBurst; ++i) ASSERT_TRUE(server.SendTo(conns[0], kMain, kSubEcho, largest.data(), largest.size()));
    const size_t nWaiting = server.GetSendBufferBytes();
    ASSERT_TRUE(server.SetConnectionStalled(conns[0], false));
    for (int i = 0; i < kBurst; ++i) ASSERT_TRUE(reader->WaitFor(kMain, kSubEcho, nullptr, kWaitMs)) << i;
    ASSERT_TRUE(Served(*reader));  // written out to its last byte
    std::printf("[ figures  ] a burst of %d largest answers: %zu bytes queued while unread, %zu once read\n", kBurst,
                nWaiting, server.GetSendBufferBytes());
    EXPECT_GE(nWaiting, kBurst * largest.size());
    EXPECT_LE(server.GetSendBufferBytes(), size_t(64 * 1024));
}

// A request held for its turn is not idle, however long it waits: the idle time-out that drops a
// link gone silent after an answer leaves it alone.
TEST_F(PacketServerAdmissionTest, ARequestHeldForItsTurnIsNotIdle) {
    ConnectionLimits limits;
    limits.nIdleTimeoutMs = 120;
    Start(limits);
    std::unique_ptr<RawTestClient> waiting = Link("127.0.7.1", kSubWait);
    ASSERT_TRUE(server.WaitForHeldCount(1, kWaitMs));
    // Connected after the held one, silent after its answer: once it is dropped, the held one
    // has been silent longer still.
    std::unique_ptr<RawTestClient> silent = Link("127.0.7.2", kSubEcho);
    EXPECT_EQ(RecvResult::Closed, silent->WaitForClose(kWaitMs));
    EXPECT_EQ(1u, server.GetHeldCount());
    EXPECT_EQ(1u, server.GetConnectionCount());
    ClientPacket nothing;
    EXPECT_EQ(RecvResult::Timeout, waiting->Receive(nothing, 0));
}

}  // namespace
