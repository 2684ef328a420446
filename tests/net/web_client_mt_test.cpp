// The web request queue: requests run in queue order on the worker, replies reach their
// callbacks on the main thread one per frame, removed callbacks hear nothing, and a callback
// may queue and remove from inside its reply.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "WebClient.h"
#include "WebHost.h"
#include "http_peer.h"

using namespace cocos2d;
using httptest::ScriptedPeer;

namespace {

// A request that the web host answers with status 0 and a body starting with "{", so the tests can
// use it wherever only a successful reply matters.
const char kOrderPath[] = "/Bill/Create.aspx?userId=7&money=6&score=600&version=0.1.0.4&infullType=1&platform=3";

struct Response {
    std::string strData;
    int nLength;
    std::string strUrl;
    int nTag;
    int nStatus;
};

// Notes each call in the order it comes: events holds the order, responses holds copies of the
// data. Recorders are locals of the tests, so the destructor removes the callback and the client
// is left with no pointer to a dead object.
class Recorder : public WebclientCallback {
public:
    ~Recorder() { GCWebClient::GetInstance()->RemoveCallback(this); }

    void OnWebRequestState(bool bPending) override { events.push_back(bPending ? "queued" : "replying"); }
    void OnWebResponse(const char* pData, int nLength, const char* pszUrl, int nTag, int nStatus) override {
        // Reads the byte just past the data, so the client must end every reply with a zero, a
        // failed one of length 0 included.
        EXPECT_EQ(pData[nLength], '\0');
        responses.push_back({std::string(pData, size_t(nLength)), nLength, pszUrl, nTag, nStatus});
        events.push_back("reply");
        // Runs last, once the reply is recorded, so anything it queues or removes comes after
        // "reply" in events.
        if (onResponse) onResponse(responses.back());
    }

    std::vector<std::string> events;
    std::vector<Response> responses;
    std::function<void(const Response&)> onResponse;
};

class WebClientTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Port 0 lets the system pick a free port; Url() then builds addresses from the base URL
        // of the running host.
        ASSERT_TRUE(m_Host.Start("127.0.0.1", 0));
        m_pWeb = GCWebClient::GetInstance();
        // The client is a singleton that outlives each test, so the limits are set again here in
        // case an earlier test left shorter ones.
        m_pWeb->SetRequestTimeouts(httptest::kWaitMs, httptest::kWaitMs);
    }
    void TearDown() override {
        // The worker must be idle before the engine is reset and before m_Host, a member of the
        // fixture, is destroyed; otherwise a request could still be running against it.
        EXPECT_TRUE(m_pWeb->WaitForWorker(httptest::kWaitMs));
        EngineTest::TearDown();
    }
    // The pump does not run: paused, or not scheduled since the scheduler was cleared.
    bool PumpPaused() {
        CCScheduler* pScheduler = CCDirector::sharedDirector()->getScheduler();
        return pScheduler->isTargetPaused(m_pWeb) ||
               !pScheduler->isScheduledForTarget(schedule_selector(GCWebClient::DispatchResults), m_pWeb);
    }
    std::string Url(const std::string& path) const { return m_Host.GetBaseUrl() + path; }
    // Performs what is queued, then turns frames until nothing more arrives.
    void Settle() {
        ASSERT_TRUE(m_pWeb->WaitForWorker(httptest::kWaitMs));
        // At least five frames are turned even when the pump rests, so a reply that should not
        // come has a chance to show. After that the loop goes on until the pump rests, and the
        // limit of 1000 frames turns an endless pump into a failure.
        for (int i = 0; i < 5 || !PumpPaused(); ++i) {
            testsupport::tick(1.0f / 33);
            ASSERT_LT(i, 1000);
            if (!PumpPaused()) {
                // A callback may have queued a new request during the tick, so the worker is
                // waited for again before the next frame.
                ASSERT_TRUE(m_pWeb->WaitForWorker(httptest::kWaitMs));
            }
        }
    }

    hallweb::WebHost m_Host;
    GCWebClient* m_pWeb = nullptr;
};

}  // namespace

TEST_F(WebClientTest, RepliesArriveInQueueOrderOnePerFrameAndThePumpRestsWhenIdle) {
    hallweb::WebHost other;
    ASSERT_TRUE(other.Start("127.0.0.2", 0));
    Recorder a, b;

    // The tags 5, 1 and 2 are deliberately not in rising order: replies must follow the queue, not
    // the tag.
    m_pWeb->AddRequest(Url("/nothing").c_str(), &a, 5, nullptr, 0);
    m_pWeb->AddRequest((other.GetBaseUrl() + kOrderPath).c_str(), &b, 1, nullptr, 0);
    m_pWeb->AddRequest(Url(kOrderPath).c_str(), &a, 2, nullptr, 0);
    // "queued" is reported from inside AddRequest, as no frame has been turned yet.
    EXPECT_EQ(a.events, (std::vector<std::string>{"queued", "queued"}));
    EXPECT_FALSE(PumpPaused());
    ASSERT_TRUE(m_pWeb->WaitForWorker(httptest::kWaitMs));

    // The requests ran one after the other in queue order, whatever their host.
    const auto first = m_Host.GetRequests();
    // The first and third requests went to m_Host and the second to the other host, hence two here
    // and one there.
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].strTarget, "/nothing");
    EXPECT_EQ(other.GetRequests().size(), 1u);

    testsupport::tick(1.0f / 33);
    ASSERT_EQ(a.responses.size(), 1u);
    EXPECT_EQ(a.responses[0].nStatus, HTTP_RESULT_BAD_STATUS);
    // A reply with a bad status still reaches its callback, with its tag and URL but without data.
    EXPECT_EQ(a.responses[0].nLength, 0);
    EXPECT_EQ(a.responses[0].nTag, 5);
    EXPECT_EQ(a.responses[0].strUrl, Url("/nothing"));
    EXPECT_TRUE(b.responses.empty());

    testsupport::tick(1.0f / 33);
    ASSERT_EQ(b.responses.size(), 1u);
    EXPECT_EQ(b.responses[0].nStatus, 0);
    EXPECT_EQ(b.responses[0].nTag, 1);
    EXPECT_EQ(int(b.responses[0].strData.size()), b.responses[0].nLength);
    EXPECT_EQ(b.responses[0].strData.substr(0, 1), "{");
    EXPECT_EQ(a.responses.size(), 1u);

    testsupport::tick(1.0f / 33);
    ASSERT_EQ(a.responses.size(), 2u);
    EXPECT_EQ(a.responses[1].nTag, 2);
    EXPECT_EQ(a.responses[1].nStatus, 0);
    EXPECT_EQ(a.events, (std::vector<std::string>{"queued", "queued", "replying", "reply", "replying", "reply"}));
    // The pump rests in the same frame that delivers the last reply, without needing an empty
    // frame first.
    EXPECT_TRUE(PumpPaused());

    // One more frame must add nothing: two replies for a and one for b stay three.
    testsupport::tick(1.0f / 33);
    EXPECT_EQ(a.responses.size() + b.responses.size(), 3u);
}

TEST_F(WebClientTest, OneHostAndPortKeepsOneConnection) {
    // Same address but another port, so a client that told connections apart by address alone
    // would fail here.
    hallweb::WebHost samehost;
    ASSERT_TRUE(samehost.Start("127.0.0.1", 0));
    Recorder r;
    m_pWeb->AddRequest(Url(kOrderPath).c_str(), &r, 1, nullptr, 0);
    m_pWeb->AddRequest((samehost.GetBaseUrl() + kOrderPath).c_str(), &r, 1, nullptr, 0);
    m_pWeb->AddRequest(Url(kOrderPath).c_str(), &r, 1, nullptr, 0);
    Settle();
    ASSERT_EQ(r.responses.size(), 3u);
    EXPECT_EQ(m_Host.GetRequests().size(), 2u);
    // Two requests share this connection although one to the other port ran between them, so
    // changing host must not close it.
    EXPECT_EQ(httptest::ConnectionsUsed(m_Host), 1u);
    EXPECT_EQ(httptest::ConnectionsUsed(samehost), 1u);
}

TEST_F(WebClientTest, SendsTheBodyAsGiven) {
    Recorder r;
    // The text has 23 characters and the zero byte makes 24. The explicit length keeps that zero
    // in the string, which shows that the client goes by the size given and not by the end of the
    // text.
    const std::string body("json=a%2Bb&ordernum=HW1\0", 24);
    m_pWeb->AddRequest(Url("/PayPhone/EnditApple.aspx").c_str(), &r, 2, body.data(), int(body.size()));
    // A size of 0 wins over a pointer that is not null: the request goes out with an empty body
    // and a Content-Length of 0.
    m_pWeb->AddRequest(Url("/PayPhone/EnditApple.aspx").c_str(), &r, 2, "ignored", 0);
    Settle();
    const auto requests = m_Host.GetRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].strBody, body);
    EXPECT_NE(requests[0].strHead.find("Content-Length:24\r\n"), std::string::npos);
    EXPECT_EQ(requests[1].strBody, "");
    EXPECT_NE(requests[1].strHead.find("Content-Length:0\r\n"), std::string::npos);
    ASSERT_EQ(r.responses.size(), 2u);
    EXPECT_NE(r.responses[0].strData.find("\"status\":2"), std::string::npos) << r.responses[0].strData;
}

TEST_F(WebClientTest, AUrlWithoutHttpIsDropped) {
    Recorder r;
    m_pWeb->AddRequest("127.0.0.1/Bill/Create.aspx", &r, 1, nullptr, 0);
    m_pWeb->AddRequest(nullptr, &r, 1, nullptr, 0);
    Settle();
    // Both calls report "queued", yet neither a "replying" nor a reply follows, so a caller can't
    // count on an answer to every request it queues.
    EXPECT_EQ(r.events, (std::vector<std::string>{"queued", "queued"}));
    EXPECT_TRUE(m_Host.GetRequests().empty());
}

TEST_F(WebClientTest, RepliesUpToTheBufferAndFailuresReachTheCallback) {
    Recorder r;
    ScriptedPeer peer;
    const std::string ok = "HTTP/1.0 200 OK\r\n";
    peer.Serve({ok + "Content-Length: 100\r\n\r\n" + std::string(100, 'x')});
    m_pWeb->AddRequest(peer.Url("a").c_str(), &r, 1, nullptr, 0);
    Settle();
    // The longest body that fits: 10239 bytes plus the closing zero make 10240.
    peer.Serve({ok + "Content-Length: 10239\r\n\r\n" + std::string(10239, 'y')});
    m_pWeb->AddRequest(peer.Url("b").c_str(), &r, 1, nullptr, 0);
    Settle();
    // One byte more than fits. No Content-Length is sent, so the client can find out only while
    // reading that the body is too long.
    peer.Serve({ok + "\r\n" + std::string(10240, 'z')});
    m_pWeb->AddRequest(peer.Url("c").c_str(), &r, 1, nullptr, 0);
    Settle();
    const std::string refused = "http://127.0.0.1:" + std::to_string(httptest::ClosedPort()) + "/d";
    m_Host.SetFault(hallweb::Fault::Stall);
    // Only the second limit is cut to 100 ms, so the stalled host fails soon. It must stay in
    // force until Settle() has seen the request through, and is put back afterwards.
    m_pWeb->SetRequestTimeouts(httptest::kWaitMs, 100);
    m_pWeb->AddRequest(refused.c_str(), &r, 1, nullptr, 0);
    m_pWeb->AddRequest(Url(kOrderPath).c_str(), &r, 1, nullptr, 0);
    Settle();
    m_pWeb->SetRequestTimeouts(httptest::kWaitMs, httptest::kWaitMs);

    ASSERT_EQ(r.responses.size(), 5u);
    EXPECT_EQ(r.responses[0].nLength, 100);
    EXPECT_EQ(r.responses[0].strData, std::string(100, 'x'));
    EXPECT_EQ(r.responses[1].nLength, 10239);
    EXPECT_EQ(r.responses[2].nStatus, HTTP_RESULT_BODY_TOO_LONG);
    EXPECT_EQ(r.responses[3].nStatus, HTTP_RESULT_NO_CONNECTION);
    EXPECT_EQ(r.responses[4].nStatus, HTTP_RESULT_TIMEOUT);
    // Replies 2 to 4 are the failures; each has its own status but none hands over a part of the
    // body.
    for (size_t i = 2; i < 5; ++i) EXPECT_EQ(r.responses[i].nLength, 0) << i;
}

// Removes callbacks at three stages: while the request runs, while it waits for the worker, and
// once its reply waits for a frame.
TEST_F(WebClientTest, RemovedCallbacksHearNothing) {
    Recorder running, queued, answered, kept;
    ScriptedPeer peer;
    peer.Serve({"HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok"}, true, true);
    m_pWeb->AddRequest(peer.Url("slow").c_str(), &running, 1, nullptr, 0);
    ASSERT_TRUE(peer.WaitReceived());  // the request is running now
    m_pWeb->AddRequest(Url(kOrderPath).c_str(), &queued, 1, nullptr, 0);
    m_pWeb->AddRequest(Url(kOrderPath).c_str(), &answered, 1, nullptr, 0);
    m_pWeb->AddRequest(Url(kOrderPath).c_str(), &kept, 1, nullptr, 0);
    // The worker is still held by the slow peer, so this request can't have started and must be
    // dropped before it reaches the host.
    m_pWeb->RemoveCallback(&queued);
    m_pWeb->RemoveCallback(&running);
    peer.Release();
    ASSERT_TRUE(m_pWeb->WaitForWorker(httptest::kWaitMs));
    m_pWeb->RemoveCallback(&answered);  // its reply waits in the queue, ahead of kept's

    testsupport::tick(1.0f / 33);
    ASSERT_EQ(kept.responses.size(), 1u);  // the removed reply took no frame
    Settle();
    EXPECT_TRUE(running.responses.empty());
    EXPECT_TRUE(queued.responses.empty());
    EXPECT_TRUE(answered.responses.empty());
    EXPECT_EQ(running.events, std::vector<std::string>{"queued"});
    // Of the three requests queued for m_Host only those of answered and kept ran.
    EXPECT_EQ(m_Host.GetRequests().size(), 2u);  // the removed queued request never ran
}

TEST_F(WebClientTest, ACallbackMayQueueAndRemoveFromItsReply) {
    Recorder first, second, victim;
    // The first reply queues a request for second, drops the waiting reply of victim and drops the
    // other waiting reply of first itself. The client must therefore cope with its queues changing
    // while it is delivering from them.
    first.onResponse = [&](const Response&) {
        m_pWeb->AddRequest(Url(kOrderPath).c_str(), &second, 7, nullptr, 0);
        m_pWeb->RemoveCallback(&victim);
        m_pWeb->RemoveCallback(&first);
    };
    m_pWeb->AddRequest(Url(kOrderPath).c_str(), &first, 1, nullptr, 0);
    m_pWeb->AddRequest(Url(kOrderPath).c_str(), &victim, 1, nullptr, 0);
    m_pWeb->AddRequest(Url(kOrderPath).c_str(), &first, 1, nullptr, 0);
    // All three replies are ready before the first frame, so the removals act on waiting replies
    // and not on requests yet to run.
    ASSERT_TRUE(m_pWeb->WaitForWorker(httptest::kWaitMs));

    testsupport::tick(1.0f / 33);
    EXPECT_EQ(first.responses.size(), 1u);
    Settle();
    EXPECT_EQ(first.responses.size(), 1u);
    EXPECT_TRUE(victim.responses.empty());
    ASSERT_EQ(second.responses.size(), 1u);
    EXPECT_EQ(second.responses[0].nTag, 7);
    EXPECT_EQ(second.responses[0].nStatus, 0);
}

TEST_F(WebClientTest, ACallbackRemovedWhileToldOfItsReplyGetsNoReply) {
    // Removes itself between the "replying" notice and the reply. The client has to look again
    // after the notice whether the callback is still wanted.
    struct SelfRemoving : Recorder {
        void OnWebRequestState(bool bPending) override {
            Recorder::OnWebRequestState(bPending);
            if (!bPending) GCWebClient::GetInstance()->RemoveCallback(this);
        }
    } r;
    m_pWeb->AddRequest(Url(kOrderPath).c_str(), &r, 1, nullptr, 0);
    Settle();
    EXPECT_EQ(r.events, (std::vector<std::string>{"queued", "replying"}));
}

TEST_F(WebClientTest, ThePumpComesBackAfterTheSchedulerWasCleared) {
    Recorder r;
    m_pWeb->AddRequest(Url(kOrderPath).c_str(), &r, 1, nullptr, 0);
    Settle();
    // This takes the pump off the scheduler altogether, so the next AddRequest has to schedule it
    // anew; resuming it would not be enough. PumpPaused() counts an unscheduled pump as resting,
    // so if it did not come back, Settle() would end and the count below would fail.
    CCDirector::sharedDirector()->getScheduler()->unscheduleAllForTarget(m_pWeb);
    m_pWeb->AddRequest(Url(kOrderPath).c_str(), &r, 1, nullptr, 0);
    Settle();
    EXPECT_EQ(r.responses.size(), 2u);
}
