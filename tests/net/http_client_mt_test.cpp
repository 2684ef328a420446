// GCHttpClient against our web host and against scripted loopback peers: the request text,
// kept connections, odd replies, and hosts that fail or fall silent.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "HttpClient.h"
#include "WebHost.h"
#include "http_peer.h"

using httptest::ScriptedPeer;

namespace {

// Drives GCHttpClient over real loopback sockets, first against hallweb::WebHost and then against
// peers that send scripted bytes. Requests pass through Post, which turns the raw output buffer
// and length into a Reply. The tests judge the client by its result code and body, by IsConnected,
// and by the connections and requests counted on the server's side, which reveal reuse and
// resending.
const int kCapacity = 10239;

// SetClock takes a plain function, so the fake time has to live in a global. Only the test of the
// fifteen seconds moves it.
std::atomic<int64_t> g_nFakeNowMs{1000000};
int64_t FakeNow() { return g_nFakeNowMs.load(); }

struct Reply {
    int nResult = -1;
    std::string strBody;
};

// Sends one request and collects the outcome. nLen starts at -1, so the check for 0 after a
// failure proves that the client wrote the length itself rather than leaving it alone.
Reply Post(GCHttpClient& client, const std::string& url, const std::string& body = std::string(),
           int nCapacity = kCapacity) {
    // One byte longer than the capacity told to Request, so a body of the full 10239 bytes still
    // leaves a byte to spare.
    std::vector<char> out(size_t(nCapacity) + 1);
    int nLen = -1;
    Reply r;
    r.nResult = client.Request(url.c_str(), out.data(), &nLen, body.data(), int(body.size()), nCapacity);
    r.strBody.assign(out.data(), size_t(nLen > 0 ? nLen : 0));
    if (r.nResult != HTTP_RESULT_OK) {
        EXPECT_EQ(nLen, 0) << url;
    }
    return r;
}

// Gives each test its own host on a free port and a client without a connection, so the counts of
// connections and requests start at zero.
class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(m_Host.Start("127.0.0.1", 0, &error)) << error;
        m_Client.SetTimeouts(httptest::kWaitMs, httptest::kWaitMs);
    }
    std::string Url(const std::string& path) const { return m_Host.GetBaseUrl() + path; }

    // Declared before the client and so destroyed after it: a connection the client still keeps is
    // closed while the host exists.
    hallweb::WebHost m_Host;
    GCHttpClient m_Client;
};

// A request the host answers with a JSON order, used wherever a test needs a plain success.
const char kOrderPath[] = "/Bill/Create.aspx?userId=7&money=6&score=600&version=0.1.0.4&infullType=1&platform=3";

}  // namespace

TEST_F(HttpClientTest, SendsTheRequestTextAndBodyBytes) {
    // The explicit length keeps the zero byte inside the body; without it the string would end
    // after "a". Content-Length:5 and the recorded body show that all five bytes were sent.
    const std::string body("a\0b=c", 5);
    const Reply r = Post(m_Client, Url(kOrderPath), body);
    EXPECT_EQ(r.nResult, HTTP_RESULT_OK);
    EXPECT_NE(r.strBody.find("\"ordernum\""), std::string::npos) << r.strBody;

    const std::vector<hallweb::RequestRecord> requests = m_Host.GetRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].strHead, std::string("POST ") + kOrderPath +
                                       " HTTP/1.0\r\n"
                                       "Host:127.0.0.1\r\n"
                                       "Content-Length:5\r\n"
                                       "Content-type:application/x-www-form-urlencoded\r\n"
                                       "Accept:*/*\r\n"
                                       "User-Agent:Mozilla/5.0 (compatible; MSIE 7.0; Windows NT 5.1)\r\n"
                                       "Connection:Keep-Alive\r\n"
                                       "Cache-Control:no-cache\r\n");
    EXPECT_EQ(requests[0].strBody, body);
    EXPECT_EQ(m_Client.GetHost(), "127.0.0.1");
    EXPECT_EQ(m_Client.GetPort(), m_Host.GetPort());
}

TEST_F(HttpClientTest, UrlWithoutPathPostsToTheRoot) {
    EXPECT_EQ(Post(m_Client, m_Host.GetBaseUrl()).nResult, HTTP_RESULT_BAD_STATUS);  // our host has no root page
    const auto requests = m_Host.GetRequests();
    ASSERT_EQ(requests.size(), 1u);
    // 22 characters reach just past "Host:", being 15 for the request line, 2 for the line end and
    // 5 for the name.
    EXPECT_EQ(requests[0].strHead.substr(0, 22), "POST / HTTP/1.0\r\nHost:");
    // The response header stays readable after a failed request.
    EXPECT_NE(m_Client.GetResponseHeader().find("404"), std::string::npos);
}

TEST_F(HttpClientTest, KeepsTheConnectionForFifteenSecondsPerHost) {
    m_Client.SetClock(&FakeNow);
    hallweb::WebHost other;
    ASSERT_TRUE(other.Start("127.0.0.2", 0));

    EXPECT_EQ(Post(m_Client, Url(kOrderPath)).nResult, 0);
    // One millisecond short of the limit, so the second request still goes out on the first
    // connection.
    g_nFakeNowMs += 14999;
    EXPECT_EQ(Post(m_Client, Url(kOrderPath)).nResult, 0);
    EXPECT_EQ(httptest::ConnectionsUsed(m_Host), 1u);
    EXPECT_TRUE(m_Client.IsConnected());

    g_nFakeNowMs += 15000;  // judged from the start of the last request
    EXPECT_EQ(Post(m_Client, Url(kOrderPath)).nResult, 0);
    EXPECT_EQ(httptest::ConnectionsUsed(m_Host), 2u);

    // The client keeps a single connection. Going to the other host gives up the one to m_Host, so
    // coming back opens the third there.
    EXPECT_EQ(Post(m_Client, other.GetBaseUrl() + kOrderPath).nResult, 0);
    EXPECT_EQ(Post(m_Client, Url(kOrderPath)).nResult, 0);
    EXPECT_EQ(httptest::ConnectionsUsed(other), 1u);
    EXPECT_EQ(httptest::ConnectionsUsed(m_Host), 3u);

    // Same host, another port: another connection.
    hallweb::WebHost samehost;
    ASSERT_TRUE(samehost.Start("127.0.0.1", 0));
    EXPECT_EQ(Post(m_Client, samehost.GetBaseUrl() + kOrderPath).nResult, 0);
    EXPECT_EQ(httptest::ConnectionsUsed(samehost), 1u);
    EXPECT_EQ(samehost.GetRequests().size(), 1u);
    m_Client.SetClock(nullptr);
}

TEST_F(HttpClientTest, KeepAliveZeroClosesAtOnce) {
    EXPECT_EQ(Post(m_Client, Url(kOrderPath)).nResult, 0);
    EXPECT_TRUE(m_Client.IsConnected());
    // Setting 0 closes a connection already kept, without waiting for another request. The next
    // request then opens the second connection and closes it when done.
    m_Client.SetKeepAliveTime(0);
    EXPECT_FALSE(m_Client.IsConnected());
    EXPECT_EQ(Post(m_Client, Url(kOrderPath)).nResult, 0);
    EXPECT_FALSE(m_Client.IsConnected());
    EXPECT_EQ(httptest::ConnectionsUsed(m_Host), 2u);
}

TEST_F(HttpClientTest, AStaleKeptConnectionIsRetriedOnceOnAFreshOne) {
    EXPECT_EQ(Post(m_Client, Url(kOrderPath)).nResult, 0);
    m_Host.CloseIdleConnections();
    EXPECT_EQ(Post(m_Client, Url(kOrderPath)).nResult, 0);
    EXPECT_EQ(httptest::ConnectionsUsed(m_Host), 2u);
    // Two requests on two connections: the host never saw the attempt on the closed one.
    EXPECT_EQ(m_Host.GetRequests().size(), 2u);

    // A host that drops the request unanswered on the kept connection looks the same.
    m_Host.SetFault(hallweb::Fault::CloseWithoutReply);
    EXPECT_EQ(Post(m_Client, Url(kOrderPath)).nResult, 0);
    // The fault uses itself up on one request. The two earlier requests, the dropped one and its
    // repeat on a new connection make four.
    EXPECT_EQ(m_Host.GetRequests().size(), 4u);
}

TEST_F(HttpClientTest, AnAnsweredOrSilentRequestIsNotSentTwice) {
    EXPECT_EQ(Post(m_Client, Url(kOrderPath)).nResult, 0);
    // A 404 is an answer, even on a kept connection, so the request is not repeated. The count of
    // 2 shows it, and the connection is given up.
    EXPECT_EQ(Post(m_Client, Url("/nothing")).nResult, HTTP_RESULT_BAD_STATUS);
    EXPECT_EQ(m_Host.GetRequests().size(), 2u);
    EXPECT_FALSE(m_Client.IsConnected());

    EXPECT_EQ(Post(m_Client, Url(kOrderPath)).nResult, 0);
    // Shortens the second limit, the one a silent host runs into, so that the stall costs 100 ms.
    m_Client.SetTimeouts(httptest::kWaitMs, 100);
    m_Host.SetFault(hallweb::Fault::Stall);
    EXPECT_EQ(Post(m_Client, Url(kOrderPath)).nResult, HTTP_RESULT_TIMEOUT);
    // The stalled request adds one to the three before it. After a timeout the host may have acted
    // on the order already, so a repeat could create it twice.
    EXPECT_EQ(m_Host.GetRequests().size(), 4u);
    EXPECT_FALSE(m_Client.IsConnected());
}

TEST_F(HttpClientTest, HostFaults) {
    struct FaultCase {
        const char* name;
        hallweb::Fault eFault;
        int nExpected;
        bool bKept;
    };
    // CloseWithoutReply fails here although the previous test recovers from it: on a fresh
    // connection there is no stale link to blame, so nothing is retried.
    const FaultCase cases[] = {
        {"NoContentLength", hallweb::Fault::NoContentLength, 0, false},
        {"SplitHeader", hallweb::Fault::SplitHeader, 0, true},
        {"ConnectionClose", hallweb::Fault::ConnectionClose, 0, false},
        {"CloseWithoutReply", hallweb::Fault::CloseWithoutReply, HTTP_RESULT_BAD_HEADER, false},
    };
    for (const FaultCase& c : cases) {
        // 0 drops whatever the previous case left open, and 15 allows keeping again, without which
        // bKept could never be true.
        m_Client.SetKeepAliveTime(0);  // a fresh connection each time
        m_Client.SetKeepAliveTime(15);
        m_Host.SetFault(c.eFault);
        const Reply r = Post(m_Client, Url(kOrderPath));
        EXPECT_EQ(r.nResult, c.nExpected) << c.name;
        if (c.nExpected == 0) {
            EXPECT_EQ(r.strBody.front(), '{') << c.name;
            EXPECT_EQ(r.strBody.back(), '}') << c.name;
        }
        EXPECT_EQ(m_Client.IsConnected(), c.bKept) << c.name;
    }
}

TEST_F(HttpClientTest, ASilentHostFailsWithinTheLimit) {
    m_Client.SetTimeouts(httptest::kWaitMs, 150);
    m_Host.SetFault(hallweb::Fault::Stall);
    EXPECT_EQ(Post(m_Client, Url(kOrderPath)).nResult, HTTP_RESULT_TIMEOUT);
    EXPECT_FALSE(m_Client.IsConnected());
}

TEST(HttpClientConnect, FailsWithoutAConnection) {
    GCHttpClient client;
    client.SetTimeouts(httptest::kWaitMs, httptest::kWaitMs);
    const std::string refused = "http://127.0.0.1:" + std::to_string(httptest::ClosedPort()) + "/x";
    // The four cases are a port nobody listens on, an empty host, port 0, and 99999, which lies
    // above the highest port, 65535.
    EXPECT_EQ(Post(client, refused).nResult, HTTP_RESULT_NO_CONNECTION);
    EXPECT_EQ(Post(client, "http:///x").nResult, HTTP_RESULT_NO_CONNECTION);
    EXPECT_EQ(Post(client, "http://127.0.0.1:0/x").nResult, HTTP_RESULT_NO_CONNECTION);
    EXPECT_EQ(Post(client, "http://127.0.0.1:99999/x").nResult, HTTP_RESULT_NO_CONNECTION);
    // Text that would break the request line is never sent.
    EXPECT_EQ(Post(client, "http://127.0.0.1:1/a b").nResult, HTTP_RESULT_SEND_FAILED);
    EXPECT_EQ(Post(client, "http://127.0.0.1:1/a\r\nX: y").nResult, HTTP_RESULT_SEND_FAILED);
}

TEST(HttpClientOddReplies, ReadsWhatScriptedPeersSend) {
    const std::string ok = "HTTP/1.0 200 OK\r\n";
    // The chunks are written one after another, and bClose tells whether the peer then closes.
    // Where it stays open, the client has to find the end of the reply from the bytes alone.
    struct OddCase {
        const char* name;
        std::vector<std::string> chunks;
        bool bClose;
        int nExpected;
        std::string strBody;
        bool bKept;
    };
    // Exactly the capacity, the longest body that is accepted. The cases with one more byte,
    // announced as 10240 or found only while reading, must fail as too long.
    const std::string full(kCapacity, 'f');
    const std::vector<OddCase> cases = {
        {"HeaderSplitOverWrites", {ok + "Content-Le", "ngth: 5\r\n\r", "\nhel", "lo"}, false, 0, "hello", true},
        {"NoLengthBodyOverWritesToClose", {ok + "\r\n", "abc", std::string(5000, 'd'), "e"}, true, 0,
         "abc" + std::string(5000, 'd') + "e", false},
        {"NoLengthNoBody", {ok + "\r\n"}, true, HTTP_RESULT_EMPTY_BODY, "", false},
        {"NotFound", {"HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n"}, false, HTTP_RESULT_BAD_STATUS, "", false},
        {"Found", {"HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1/\r\n\r\n"}, false, HTTP_RESULT_REDIRECT, "",
         false},
        {"LengthZero", {ok + "Content-Length: 0\r\n\r\n"}, false, HTTP_RESULT_EMPTY_BODY, "", false},
        {"HeaderTooLong", {ok + "X-Pad: " + std::string(600, 'p')}, false, HTTP_RESULT_BAD_HEADER, "", false},
        {"ClosedBeforeReply", {}, true, HTTP_RESULT_BAD_HEADER, "", false},
        {"ClosedInBody", {ok + "Content-Length: 10\r\n\r\nhello"}, true, HTTP_RESULT_BODY_CUT, "", false},
        {"BodyFillsTheBuffer", {ok + "Content-Length: 10239\r\n\r\n", full}, false, 0, full, true},
        {"LengthBeyondTheBuffer", {ok + "Content-Length: 10240\r\n\r\n", full + "g"}, false,
         HTTP_RESULT_BODY_TOO_LONG, "", false},
        {"NoLengthBeyondTheBuffer", {ok + "\r\n", full, "g"}, true, HTTP_RESULT_BODY_TOO_LONG, "", false},
        {"ConnectionClose", {ok + "Connection: close\r\nContent-Length: 2\r\n\r\nok"}, true, 0, "ok", false},
    };
    for (const OddCase& c : cases) {
        ScriptedPeer peer;
        ASSERT_TRUE(peer.Ok());
        {
            // The client lives in an inner scope, so a connection it kept is closed before Join
            // waits for the peer.
            GCHttpClient client;
            client.SetTimeouts(httptest::kWaitMs, httptest::kWaitMs);
            peer.Serve(c.chunks, c.bClose);
            const Reply r = Post(client, peer.Url("odd"));
            EXPECT_EQ(r.nResult, c.nExpected) << c.name;
            EXPECT_EQ(r.strBody, c.strBody) << c.name;
            EXPECT_EQ(client.IsConnected(), c.bKept) << c.name;
        }
        peer.Join();
        // 21 characters cover the request line, its line end and the H of the first header: the
        // request went out whole in this part, whatever the reply was.
        EXPECT_EQ(peer.Request().substr(0, 21), "POST /odd HTTP/1.0\r\nH") << c.name;
    }
}

TEST(HttpClientOddReplies, BytesBeyondAReplySpoilTheKeptConnection) {
    loopback::Listener listener;
    ASSERT_TRUE(listener.Ok());
    std::thread server([&] {
        const int a = listener.Accept();
        httptest::ReadRequest(a);
        // Content-Length covers only "one". The rest arrives in the same write and would be taken
        // for the start of the next reply if the connection were used again.
        const std::string first = "HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\noneHTTP/1.0 200 OK\r\n\r\nJUNK";
        send(a, first.data(), first.size(), MSG_NOSIGNAL);
        // Returns only when the client dials a second time, so reuse of the first connection would
        // leave this thread waiting here.
        const int b = listener.Accept();
        httptest::ReadRequest(b);
        const std::string second = "HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\ntwo";
        send(b, second.data(), second.size(), MSG_NOSIGNAL);
        loopback::SeesClose(b);
        close(a);
        close(b);
    });
    {
        GCHttpClient client;
        client.SetTimeouts(httptest::kWaitMs, httptest::kWaitMs);
        const std::string url = "http://127.0.0.1:" + std::to_string(listener.Port()) + "/";
        EXPECT_EQ(Post(client, url + "1").strBody, "one");
        // The surplus does not spoil the first result, whose body is returned as usual; it costs
        // only the connection.
        EXPECT_FALSE(client.IsConnected());
        EXPECT_EQ(Post(client, url + "2").strBody, "two");
    }
    server.join();
}
