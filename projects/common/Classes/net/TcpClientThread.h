// The room connection: a TcpClientSocket with a network thread of its own. The thread reads
// the socket, answers keep-alives at once and queues every other message; the main thread's
// pump hands the queued messages to the sink, in order, as many per frame as a time budget
// allows, and reports a close after the messages that were waiting.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "TcpClientSocket.h"
#include "Thread.h"
#include "cocos2d.h"

// One queued room message.
struct tagTcpQueueItem {
    WORD wMainCmdID;
    WORD wSubCmdID;
    std::vector<BYTE> cbData;  // the payload, exactly wDataSize bytes
    WORD wDataSize;
    DWORD dwLinkSerial;  // the connection it arrived on
};

class CTcpClientThread : public TcpClientSocket, public CThread, public cocos2d::CCObject {
public:
    // Messages of a closed connection that still reach the sink before the close report.
    static const int CLOSE_DRAIN_LIMIT = 100;
    // Time one pump run may spend handing messages over; the rest waits for the next frame.
    static constexpr int DISPATCH_BUDGET_US = 8000;
    // Replaces that time (a test that counts what one frame delivers on a loaded machine);
    // returns the one it replaced.
    static int SetDispatchBudgetUs(int nBudgetUs);
    // Messages (and payload bytes) that may wait for the pump. A peer that sends past this is
    // treated as a broken link: the network thread closes the connection.
    static constexpr size_t QUEUE_LIMIT = 4096;
    static constexpr size_t QUEUE_BYTE_LIMIT = 8 * 1024 * 1024;

    // Starts the network thread at once; it waits idle until a connection stands.
    CTcpClientThread();
    // Ends the network thread (and waits for it) before the object goes away.
    ~CTcpClientThread() override;

    // On the main thread: hands up to 100 waiting messages to the sink, discards the rest and
    // closes; the sink hears of the close at the next pump run. On the network thread (a failure
    // found by the receive pass): closes and marks the close, leaving the queue to the pump.
    void CloseSocket() override;
    // One receive pass of the network thread; messages go to the queue.
    bool OnSocketRecv() override;
    // Sends from either thread; one packet's scrambling and writing is never interleaved.
    bool SendCommand(WORD wMainCmdID, WORD wSubCmdID) override;
    bool SendData(WORD wMainCmdID, WORD wSubCmdID, const void* pData, WORD wDataSize) override;
    // The network thread: a receive pass whenever the socket has something, idle otherwise.
    void Run() override;
    // The pump (main thread): the waiting messages to the sink, oldest first, until the queue is
    // empty, the time budget is spent or a handler ends the pass; then the report of a pending
    // close.
    void update(float dt) override;
    // Called by a handler whose message changes what the following ones go to (the game view
    // went or changed): the pump run stops after it, the next message waits for the next frame.
    void EndDispatchPass() { m_bEndPass = true; }

    // As TcpClientSocket's, safe against the network thread.
    bool Connect(const char* pszHost, WORD wPort, TcpCallback* pSink);
    bool IsConnected() const;
    // A connect that waits at most nWaitMs here; when it has to wait longer, the network thread
    // goes on with it, packets sent meanwhile wait for the link, and a connect that fails in the
    // end runs onFailure on the main thread (in the pump). As TcpClientSocket's StartConnect.
    int StartConnect(const char* pszHost, WORD wPort, TcpCallback* pSink, int nWaitMs,
                     const std::function<void()>& onFailure);
    bool IsConnecting() const;

    // The pump on the director's scheduler, every frame.
    void StartDispatch();
    // Also ends the current pump run.
    void StopDispatch();

    // Messages waiting for the pump.
    size_t GetQueueSize() const;
    // A close that the sink has not been told about yet.
    bool IsClosePending() const;
    // Ends the network thread and waits until it has left Run. The room's one connection never
    // does this; other instances (tests) do it on destruction.
    void StopThread();

private:
    // Takes the oldest message and hands it to the sink; a false result closes the connection.
    // False when nothing was delivered (no sink, empty queue, or the close limit reached).
    bool DeliverOne();
    // Marks a close for the pump to report; the queue mutex must be held.
    void MarkClosedLocked(DWORD dwLinkSerial);

    std::deque<tagTcpQueueItem> m_vecQueue;  // oldest first
    size_t m_nQueuedBytes;                   // payload bytes in the queue
    mutable std::mutex m_QueueMutex;         // guards the queue and the close state below
    bool m_bClosed;                          // a close the sink has not been told about
    DWORD m_dwClosedSerial;                  // the connection that closed
    int m_nDeliveredSinceClose;

    // Held by a receive pass, a send, Connect and CloseSocket; recursive because the receive
    // pass echoes keep-alives and the close drain runs the sink, which may send.
    mutable std::recursive_mutex m_SocketMutex;
    void OnConnected() override;

    bool m_bClosing;  // a main-thread close is draining (main thread only)
    // A connect the network thread finished: to be told in the pump (under the queue mutex).
    bool m_bConnectDone;
    bool m_bConnectFailed;
    std::function<void()> m_OnConnectFailed;  // main thread only
    bool m_bEndPass;  // a handler ended the pump run (main thread only)

    std::mutex m_RunMutex;
    std::condition_variable m_RunCond;
    bool m_bThreadRunning;
    bool m_bStopThread;
    bool m_bThreadDone;
    bool m_bWake;  // a connection was made: stop idling
};
