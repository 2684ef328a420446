/*
 * Performs HTTP requests one at a time on a worker thread and hands the replies to callbacks on
 * the main thread. AddRequest queues a request, Run carries it out and queues a result, and
 * DispatchResults, driven by the scheduler, delivers one result per call. One mutex covers both
 * queues, the running state and the timeouts, and it is not held during the network call or the
 * callbacks. The queues hold bare callback pointers, so a callback must go through RemoveCallback
 * before it is destroyed.
 */
#include "WebClient.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <deque>

#include "CCDirector.h"
#include "CCScheduler.h"

using namespace cocos2d;

namespace {

// Everything the worker and the main thread share, under one lock.
pthread_mutex_t s_Mutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t s_RequestQueued = PTHREAD_COND_INITIALIZER;  // the worker waits for requests
pthread_cond_t s_WorkerIdle = PTHREAD_COND_INITIALIZER;     // WaitForWorker waits for the worker
std::deque<tagWebRequest> s_Requests;
std::deque<tagWebResult> s_Results;
bool s_bRunning = false;                      // the worker performs a request
WebclientCallback* s_pRunningCallback = nullptr;  // its callback; null once removed
int s_nConnectTimeoutMs = 30000;
int s_nReceiveTimeoutMs = 30000;
GCWebClient* s_pInstance = nullptr;

// Holds the shared mutex for a scope. The mutex is not recursive, so code holding a Lock must not
// call a function that takes another.
class Lock {
public:
    Lock() { pthread_mutex_lock(&s_Mutex); }
    ~Lock() { pthread_mutex_unlock(&s_Mutex); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
};

}  // namespace

GCWebClient* GCWebClient::GetInstance() {
    if (s_pInstance == nullptr) {
        s_pInstance = new GCWebClient();
        // Started only after the constructor has finished, so the worker enters Run on a complete
        // object.
        s_pInstance->Start();
    }
    return s_pInstance;
}

GCWebClient::GCWebClient() {
    // Registered paused with interval 0: once AddRequest resumes it, it runs every frame.
    CCDirector::sharedDirector()->getScheduler()->scheduleSelector(schedule_selector(GCWebClient::DispatchResults),
                                                                   this, 0.0f, true);
}

GCWebClient::~GCWebClient() {}

void GCWebClient::AddRequest(const char* pszUrl, WebclientCallback* pCallback, int nTag, const void* pBody,
                             int nBodyLen) {
    if (pCallback != nullptr) pCallback->OnWebRequestState(true);
    if (pszUrl == nullptr || std::strstr(pszUrl, "http") == nullptr) return;

    tagWebRequest request;
    request.pszUrl = pszUrl;
    if (pBody != nullptr && nBodyLen > 0) {
        // The body is copied, so the caller may free its buffer as soon as this returns.
        request.pBody.assign(static_cast<const char*>(pBody), size_t(nBodyLen));
        request.nBodyLen = nBodyLen;
    }
    request.pCallback = pCallback;
    request.nTag = nTag;
    {
        Lock lock;
        s_Requests.push_back(std::move(request));
        pthread_cond_signal(&s_RequestQueued);
    }
    StartPump();
}

// Clears the callback from every stage a request passes through: queued, running, finished and
// being delivered. A queued request is dropped unsent.
void GCWebClient::RemoveCallback(WebclientCallback* pCallback) {
    if (pCallback == nullptr) return;
    // Lets a callback remove itself inside OnWebRequestState: DispatchResults then skips
    // OnWebResponse.
    if (m_pDelivering == pCallback) m_pDelivering = nullptr;
    Lock lock;
    for (auto it = s_Requests.begin(); it != s_Requests.end();) {
        it = it->pCallback == pCallback ? s_Requests.erase(it) : it + 1;
    }
    // The running request is not interrupted; Run sees the null and discards its result.
    if (s_pRunningCallback == pCallback) s_pRunningCallback = nullptr;
    for (auto it = s_Results.begin(); it != s_Results.end();) {
        it = it->pCallback == pCallback ? s_Results.erase(it) : it + 1;
    }
}

void GCWebClient::StartPump() {
    CCScheduler* pScheduler = CCDirector::sharedDirector()->getScheduler();
    // Covers the case that the selector was unscheduled since construction; a merely paused one is
    // woken by the resume below.
    if (!pScheduler->isScheduledForTarget(schedule_selector(GCWebClient::DispatchResults), this)) {
        pScheduler->scheduleSelector(schedule_selector(GCWebClient::DispatchResults), this, 0.0f, false);
    }
    pScheduler->resumeTarget(this);
}

void GCWebClient::DispatchResults(float dt) {
    tagWebResult result;
    bool bHave = false;
    bool bIdle;
    {
        Lock lock;
        if (!s_Results.empty()) {
            result = std::move(s_Results.front());
            s_Results.pop_front();
            bHave = true;
        }
        // Judged under the same lock as the pop. Run queues its result and clears s_bRunning in
        // one hold, so a finished request cannot slip between the two and be taken for idle.
        bIdle = s_Results.empty() && s_Requests.empty() && !s_bRunning;
    }
    // Nothing outstanding: rest until the next request. The worker never touches the
    // scheduler; AddRequest starts the pump again on the main thread.
    if (bIdle) CCDirector::sharedDirector()->getScheduler()->pauseTarget(this);

    if (!bHave || result.pCallback == nullptr) return;
    WebclientCallback* pCallback = result.pCallback;
    m_pDelivering = pCallback;
    // Any pause has already happened, so a request added by this callback resumes the pump;
    // pausing afterwards would leave that request's result undelivered.
    pCallback->OnWebRequestState(false);
    if (m_pDelivering == pCallback) {
        pCallback->OnWebResponse(result.pData.c_str(), result.nLength, result.pszUrl.c_str(), result.nTag,
                                 result.nStatus);
    }
    m_pDelivering = nullptr;
}

void GCWebClient::Run() {
    for (;;) {
        tagWebRequest request;
        int nConnectMs, nReceiveMs;
        {
            // The wait gives up the mutex while asleep, and the loop tests the queue again because
            // a wakeup may be spurious.
            Lock lock;
            while (s_Requests.empty()) pthread_cond_wait(&s_RequestQueued, &s_Mutex);
            request = std::move(s_Requests.front());
            s_Requests.pop_front();
            // Set in the same hold as the pop, otherwise WaitForWorker could see an empty queue
            // and no running request while one is about to start.
            s_bRunning = true;
            s_pRunningCallback = request.pCallback;
            // Copied per request, so SetRequestTimeouts affects the next request, not the one in
            // progress.
            nConnectMs = s_nConnectTimeoutMs;
            nReceiveMs = s_nReceiveTimeoutMs;
        }

        std::string strHost;
        int nPort = 0;
        GCHttpClient::ParseUrl(request.pszUrl.c_str(), &strHost, &nPort, nullptr);
        GCHttpClient* pClient = PooledClient(strHost, nPort);
        pClient->SetTimeouts(nConnectMs, nReceiveMs);
        // The blocking part: requests can be queued and callbacks removed meanwhile.
        const int nStatus = DoHttpRequest(pClient, request.pszUrl.c_str(), m_ReplyBuffer, &m_nReplyLength,
                                          request.pBody.data(), request.nBodyLen);

        Lock lock;
        // Null when the callback was removed meanwhile or the request never had one; the reply is
        // then dropped.
        if (s_pRunningCallback != nullptr) {
            tagWebResult result;
            result.pszUrl = std::move(request.pszUrl);
            result.nLength = nStatus == HTTP_RESULT_OK ? m_nReplyLength : 0;
            // Assigned by length, so zero bytes inside the reply survive.
            result.pData.assign(m_ReplyBuffer, size_t(result.nLength));
            result.nStatus = nStatus;
            result.pCallback = s_pRunningCallback;
            result.nTag = request.nTag;
            s_Results.push_back(std::move(result));
        }
        s_bRunning = false;
        s_pRunningCallback = nullptr;
        if (s_Requests.empty()) pthread_cond_broadcast(&s_WorkerIdle);
    }
}

// Finds the client by exact host and port, so requests to the same pair share one client. Run
// calls this without holding the lock.
GCHttpClient* GCWebClient::PooledClient(const std::string& strHost, int nPort) {
    for (const auto& pClient : m_Pool) {
        if (pClient->GetHost() == strHost && pClient->GetPort() == nPort) return pClient.get();
    }
    // A new client takes its host and port from its first request, which follows at once.
    m_Pool.emplace_back(new GCHttpClient());
    return m_Pool.back().get();
}

int GCWebClient::DoHttpRequest(GCHttpClient* pClient, const char* pszUrl, char* pReply, int* pReplyLen,
                               const void* pBody, int nBodyLen) {
    *pReplyLen = 0;
    // The limit is one below the buffer size, which keeps room for the terminator written after a
    // full-length reply.
    const int nStatus = pClient->Request(pszUrl, pReply, pReplyLen, pBody, nBodyLen, kReplyBufferSize - 1);
    if (nStatus == HTTP_RESULT_OK) {
        pReply[*pReplyLen] = '\0';
    } else {
        *pReplyLen = 0;
        // A failed request yields an empty string, not a partial reply.
        pReply[0] = '\0';
    }
    if (nStatus == HTTP_RESULT_BAD_STATUS) {
        CCLog("get size error url[%s]", pszUrl);
        CCLog("httpreshead [%s]", pClient->GetResponseHeader().c_str());
    }
    return nStatus;
}

void GCWebClient::SetRequestTimeouts(int nConnectMs, int nReceiveMs) {
    Lock lock;
    s_nConnectTimeoutMs = nConnectMs;
    s_nReceiveTimeoutMs = nReceiveMs;
}

// Waits until no request is queued or running. True does not mean the results were delivered: that
// takes DispatchResults on the main thread.
bool GCWebClient::WaitForWorker(int nTimeoutMs) {
    timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    // The timed wait needs an absolute time. With 2500 ms at 0.7 s past a second, this adds 2 s
    // and 500000000 ns, giving 1200000000 ns, which the carry turns into 3 s and 200000000 ns.
    deadline.tv_sec += nTimeoutMs / 1000;
    deadline.tv_nsec += long(nTimeoutMs % 1000) * 1000000L;
    // Nanoseconds of a full second or more make the timed wait fail with EINVAL, and the loop
    // below, which stops only on ETIMEDOUT, would spin.
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    Lock lock;
    while (!s_Requests.empty() || s_bRunning) {
        if (pthread_cond_timedwait(&s_WorkerIdle, &s_Mutex, &deadline) == ETIMEDOUT) {
            // The work may have ended just as the time ran out, so the state decides, not the
            // timeout.
            return s_Requests.empty() && !s_bRunning;
        }
    }
    return true;
}
