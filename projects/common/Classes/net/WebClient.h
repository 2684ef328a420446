// Queued HTTP requests without blocking the main thread: a caller queues a request with a
// callback, a worker thread performs the requests one after the other with pooled
// GCHttpClient objects, and a pump on the director's scheduler hands each reply to its
// callback on the main thread, one reply per frame, in the order the requests were queued.
//
// AddRequest and RemoveCallback are for the main thread. A callback may queue new requests
// and remove callbacks from inside its reply operations: the queues' lock is not held while
// a callback runs.
#pragma once

#include <pthread.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "CCObject.h"
#include "HttpClient.h"
#include "Thread.h"

// Receives the replies of the requests queued with it.
class WebclientCallback {
public:
    WebclientCallback() {}

    // True when a request of this callback is queued, false just before its reply comes.
    virtual void OnWebRequestState(bool bPending) = 0;
    // The reply of one request, on the main thread. nStatus is GCHttpClient's result code
    // (0 = success). On success pData holds nLength bytes followed by a NUL; on failure
    // nLength is 0 and pData is an empty text. Both texts are valid only during the call.
    virtual void OnWebResponse(const char* pData, int nLength, const char* pszUrl, int nTag, int nStatus) = 0;

protected:
    ~WebclientCallback() {}
};

// A queued request.
struct tagWebRequest {
    std::string pszUrl;
    std::string pBody;  // empty when there is no body
    int nBodyLen = 0;
    WebclientCallback* pCallback = nullptr;  // null once removed
    int nTag = 0;
};

// A reply waiting for the main thread.
struct tagWebResult {
    std::string pszUrl;
    std::string pData;  // nLength bytes (empty on failure)
    int nLength = 0;
    int nStatus = 0;
    WebclientCallback* pCallback = nullptr;  // null once removed
    int nTag = 0;
};

// CCObject comes first: the scheduler calls the pump through a CCObject member pointer, and
// GCC's undefined-behaviour checker refuses such a call when the CCObject part sits at an
// offset inside the object.
class GCWebClient : public cocos2d::CCObject, public CThread {
public:
    enum { kReplyBufferSize = 10240 };  // the longest reply is one byte less (room for the NUL)

    // The single client; the first call creates it and starts its worker (main thread).
    static GCWebClient* GetInstance();

    // Queues a POST of the body (nBodyLen bytes; none when 0) to the URL. The callback is
    // told OnWebRequestState(true) at once. A URL without "http" is dropped: no reply comes.
    void AddRequest(const char* pszUrl, WebclientCallback* pCallback, int nTag, const void* pBody, int nBodyLen);
    // No reply reaches the callback any more, for requests queued, running or answered.
    void RemoveCallback(WebclientCallback* pCallback);

    // The pump (every frame while requests are outstanding, paused otherwise): delivers the
    // oldest waiting reply.
    void DispatchResults(float dt);
    // The worker: performs the queued requests in order, for the life of the process.
    void Run() override;

    // Connect and send/receive limits of the pooled clients (30 s each by default).
    void SetRequestTimeouts(int nConnectMs, int nReceiveMs);
    // Waits until the worker has no request queued or running; false after the time-out.
    bool WaitForWorker(int nTimeoutMs);

private:
    GCWebClient();
    ~GCWebClient() override;

    int DoHttpRequest(GCHttpClient* pClient, const char* pszUrl, char* pReply, int* pReplyLen, const void* pBody,
                      int nBodyLen);
    GCHttpClient* PooledClient(const std::string& strHost, int nPort);
    // Schedules the pump (again, when the scheduler was cleared) and lets it run.
    void StartPump();

    // Worker only.
    std::vector<std::unique_ptr<GCHttpClient>> m_Pool;
    char m_ReplyBuffer[kReplyBufferSize];
    int m_nReplyLength = 0;

    // Main thread only: the callback whose reply is being delivered (null when it is removed
    // meanwhile).
    WebclientCallback* m_pDelivering = nullptr;
};
