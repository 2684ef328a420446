#include "TcpClientThread.h"

#include <poll.h>

#include <atomic>
#include <chrono>
#include <utility>

USING_NS_CC;

namespace {

// True on the network thread of a CTcpClientThread.
thread_local bool t_bNetworkThread = false;

// Longest idle wait of the network thread: without a connection it is woken by Connect, with
// one by the socket; the bound only limits how late it notices a stop or a replaced socket.
const int IDLE_WAIT_MS = 100;
const int SOCKET_WAIT_MS = 10;

// Payload pointer handed to the sink for an empty message.
BYTE s_cbEmpty[1];

}  // namespace

CTcpClientThread::CTcpClientThread()
    : m_nQueuedBytes(0),
      m_bClosed(false),
      m_dwClosedSerial(0),
      m_nDeliveredSinceClose(0),
      m_bClosing(false),
      m_bConnectDone(false),
      m_bConnectFailed(false),
      m_bEndPass(false),
      m_bThreadRunning(false),
      m_bStopThread(false),
      m_bThreadDone(false),
      m_bWake(false) {
    // Sends from the main thread never wait for the socket: the network thread writes the rest.
    m_bKeepUnsent = true;
    // The mutexes exist before the thread starts.
    m_bThreadRunning = Start() == 0;
}

CTcpClientThread::~CTcpClientThread() {
    StopDispatch();
    StopThread();
    std::lock_guard<std::recursive_mutex> Lock(m_SocketMutex);
    ReleaseSocket();
}

void CTcpClientThread::StopThread() {
    std::unique_lock<std::mutex> Lock(m_RunMutex);
    if (!m_bThreadRunning) return;
    m_bStopThread = true;
    m_RunCond.notify_all();
    m_RunCond.wait(Lock, [this] { return m_bThreadDone; });
    m_bThreadRunning = false;
}

void CTcpClientThread::Run() {
    t_bNetworkThread = true;
    for (;;) {
        int nSocket;
        int nConnecting;
        bool bBacklog;
        {
            std::unique_lock<std::mutex> Lock(m_RunMutex);
            if (m_bStopThread) break;
            {
                std::lock_guard<std::recursive_mutex> SocketLock(m_SocketMutex);
                nSocket = m_nSocket;
                nConnecting = m_nConnectingSocket;
                bBacklog = HasSendBacklog();
            }
            if (nSocket < 0 && nConnecting < 0) {
                m_RunCond.wait_for(Lock, std::chrono::milliseconds(IDLE_WAIT_MS),
                                   [this] { return m_bStopThread || m_bWake; });
                m_bWake = false;
                continue;
            }
        }
        if (nSocket < 0) {
            // A connect the main thread started and left to this thread.
            pollfd Poll = {nConnecting, POLLOUT, 0};
            poll(&Poll, 1, SOCKET_WAIT_MS);
            std::lock_guard<std::recursive_mutex> SocketLock(m_SocketMutex);
            if (m_nConnectingSocket == nConnecting && PollConnect(0) == CONNECT_FAILED) {
                std::lock_guard<std::mutex> QueueLock(m_QueueMutex);
                m_bConnectFailed = true;
            }
            continue;
        }
        // The descriptor may be closed by the main thread meanwhile; its shutdown wakes the
        // poll, and the pass below works on whatever socket is current.
        pollfd Poll = {nSocket, static_cast<short>(POLLIN | (bBacklog ? POLLOUT : 0)), 0};
        if (poll(&Poll, 1, SOCKET_WAIT_MS) == 0) continue;
        if ((Poll.revents & POLLOUT) != 0) {
            std::lock_guard<std::recursive_mutex> SocketLock(m_SocketMutex);
            if (m_nSocket == nSocket) FlushSendBacklog();
        }
        if ((Poll.revents & ~POLLOUT) != 0) OnSocketRecv();
    }
    std::lock_guard<std::mutex> Lock(m_RunMutex);
    m_bThreadDone = true;
    m_RunCond.notify_all();
}

bool CTcpClientThread::Connect(const char* pszHost, WORD wPort, TcpCallback* pSink) {
    bool bConnected;
    {
        std::lock_guard<std::recursive_mutex> Lock(m_SocketMutex);
        // A handler run by a close's drain cannot replace the connection being closed.
        if (m_bClosing) return false;
        bConnected = TcpClientSocket::Connect(pszHost, wPort, pSink);
    }
    if (bConnected) {
        std::lock_guard<std::mutex> Lock(m_RunMutex);
        m_bWake = true;
        m_RunCond.notify_all();
    }
    return bConnected;
}

int CTcpClientThread::StartConnect(const char* pszHost, WORD wPort, TcpCallback* pSink, int nWaitMs,
                                   const std::function<void()>& onFailure) {
    int nResult;
    {
        std::lock_guard<std::recursive_mutex> Lock(m_SocketMutex);
        if (m_bClosing) return CONNECT_FAILED;
        // The connect closes a previous link first, which forgets an earlier connect's report.
        nResult = TcpClientSocket::StartConnect(pszHost, wPort, pSink, nWaitMs);
        if (nResult == CONNECT_PENDING) m_OnConnectFailed = onFailure;
    }
    if (nResult != CONNECT_FAILED) {
        std::lock_guard<std::mutex> Lock(m_RunMutex);
        m_bWake = true;
        m_RunCond.notify_all();
    }
    return nResult;
}

bool CTcpClientThread::IsConnecting() const {
    std::lock_guard<std::recursive_mutex> Lock(m_SocketMutex);
    return TcpClientSocket::IsConnecting();
}

void CTcpClientThread::OnConnected() {
    if (!t_bNetworkThread) {
        TcpClientSocket::OnConnected();
        return;
    }
    // The sink hears of it on the main thread.
    std::lock_guard<std::mutex> Lock(m_QueueMutex);
    m_bConnectDone = true;
}

bool CTcpClientThread::IsConnected() const {
    std::lock_guard<std::recursive_mutex> Lock(m_SocketMutex);
    return TcpClientSocket::IsConnected();
}

bool CTcpClientThread::SendCommand(WORD wMainCmdID, WORD wSubCmdID) {
    std::lock_guard<std::recursive_mutex> Lock(m_SocketMutex);
    return TcpClientSocket::SendCommand(wMainCmdID, wSubCmdID);
}

bool CTcpClientThread::SendData(WORD wMainCmdID, WORD wSubCmdID, const void* pData, WORD wDataSize) {
    std::lock_guard<std::recursive_mutex> Lock(m_SocketMutex);
    return TcpClientSocket::SendData(wMainCmdID, wSubCmdID, pData, wDataSize);
}

bool CTcpClientThread::OnSocketRecv() {
    std::lock_guard<std::recursive_mutex> Lock(m_SocketMutex);
    if (!TcpClientSocket::IsConnected()) return false;
    const int nRead = ReadSocket();
    if (nRead < 0) return false;
    if (nRead == 0) return true;
    const DWORD dwSerial = m_dwConnectSerial;
    return UnpackRecvBuffer([this, dwSerial](DWORD dwCommand, void* pData, WORD wDataSize) {
        {
            // A peer that sends faster than any room can be handled: the link is broken. The
            // false result closes it here, and the pump reports it after the waiting messages.
            std::lock_guard<std::mutex> QueueLock(m_QueueMutex);
            if (m_vecQueue.size() >= QUEUE_LIMIT || m_nQueuedBytes + wDataSize > QUEUE_BYTE_LIMIT) return false;
        }
        tagTcpQueueItem Item;
        Item.wMainCmdID = static_cast<WORD>(dwCommand & 0xFFFF);
        Item.wSubCmdID = static_cast<WORD>(dwCommand >> 16);
        const BYTE* pBytes = static_cast<const BYTE*>(pData);
        Item.cbData.assign(pBytes, pBytes + wDataSize);
        Item.wDataSize = wDataSize;
        Item.dwLinkSerial = dwSerial;
        std::lock_guard<std::mutex> QueueLock(m_QueueMutex);
        m_nQueuedBytes += wDataSize;
        m_vecQueue.push_back(std::move(Item));
        return true;
    });
}

void CTcpClientThread::MarkClosedLocked(DWORD dwLinkSerial) {
    // Messages of an earlier close are gone by now: a new connection needs a Connect on the main
    // thread, whose close discards the queue.
    m_bClosed = true;
    m_dwClosedSerial = dwLinkSerial;
    m_nDeliveredSinceClose = 0;
}

void CTcpClientThread::CloseSocket() {
    if (t_bNetworkThread) {
        // Found by the receive pass, which holds the socket lock. The sink is not called here.
        const DWORD dwSerial = m_dwConnectSerial;
        if (!ReleaseSocket()) return;
        std::lock_guard<std::mutex> Lock(m_QueueMutex);
        MarkClosedLocked(dwSerial);
        return;
    }

    std::lock_guard<std::recursive_mutex> Lock(m_SocketMutex);
    if (m_bClosing) return;  // a handler of this close's drain closing again
    m_bClosing = true;
    for (int i = 0; i < CLOSE_DRAIN_LIMIT && DeliverOne(); ++i) {
    }
    const DWORD dwSerial = m_dwConnectSerial;
    {
        std::lock_guard<std::mutex> QueueLock(m_QueueMutex);
        m_vecQueue.clear();
        m_nQueuedBytes = 0;
        // A connect under way is given up with the link: nobody is told of its end.
        m_bConnectDone = m_bConnectFailed = false;
    }
    m_OnConnectFailed = nullptr;
    if (ReleaseSocket()) {
        std::lock_guard<std::mutex> QueueLock(m_QueueMutex);
        MarkClosedLocked(dwSerial);
    }
    m_bClosing = false;
}

bool CTcpClientThread::DeliverOne() {
    TcpCallback* pSink = m_pSink;
    if (pSink == nullptr) return false;
    tagTcpQueueItem Item;
    {
        std::lock_guard<std::mutex> Lock(m_QueueMutex);
        if (m_vecQueue.empty()) return false;
        if (m_bClosed && m_vecQueue.front().dwLinkSerial == m_dwClosedSerial) {
            if (m_nDeliveredSinceClose >= CLOSE_DRAIN_LIMIT) return false;
            ++m_nDeliveredSinceClose;
        }
        Item = std::move(m_vecQueue.front());
        m_vecQueue.pop_front();
        m_nQueuedBytes -= Item.wDataSize;
    }
    void* pData = Item.cbData.empty() ? static_cast<void*>(s_cbEmpty) : static_cast<void*>(Item.cbData.data());
    if (!pSink->OnSocketRead(MakeCommandWord(Item.wMainCmdID, Item.wSubCmdID), pData, Item.wDataSize)) CloseSocket();
    return true;
}

namespace {
std::atomic<int> s_nDispatchBudgetUs{CTcpClientThread::DISPATCH_BUDGET_US};
}  // namespace

int CTcpClientThread::SetDispatchBudgetUs(int nBudgetUs) { return s_nDispatchBudgetUs.exchange(nBudgetUs); }

void CTcpClientThread::update(float dt) {
    if (m_pSink == nullptr) return;
    bool bConnectDone, bConnectFailed;
    {
        std::lock_guard<std::mutex> Lock(m_QueueMutex);
        bConnectDone = m_bConnectDone;
        bConnectFailed = m_bConnectFailed;
        m_bConnectDone = m_bConnectFailed = false;
    }
    if (bConnectDone) m_pSink->OnSocketConnect();
    if (bConnectFailed) {
        std::function<void()> onFailure;
        onFailure.swap(m_OnConnectFailed);
        if (onFailure) onFailure();
    }
    m_bEndPass = false;
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(s_nDispatchBudgetUs);
    while (DeliverOne() && !m_bEndPass && std::chrono::steady_clock::now() < Deadline) {
    }

    // A close: the messages of the closed connection that are still waiting reach the sink
    // first (up to the limit, counting the one above), the rest are dropped, then the report.
    bool bMore = true;
    for (;;) {
        {
            std::lock_guard<std::mutex> Lock(m_QueueMutex);
            if (!m_bClosed) return;
            bMore = bMore && !m_vecQueue.empty() && m_vecQueue.front().dwLinkSerial == m_dwClosedSerial &&
                    m_nDeliveredSinceClose < CLOSE_DRAIN_LIMIT;
            if (!bMore) {
                while (!m_vecQueue.empty() && m_vecQueue.front().dwLinkSerial == m_dwClosedSerial) {
                    m_nQueuedBytes -= m_vecQueue.front().wDataSize;
                    m_vecQueue.pop_front();
                }
                m_bClosed = false;
                break;
            }
        }
        bMore = DeliverOne();
    }
    if (m_pSink != nullptr) m_pSink->OnSocketClose();
}

// The scheduler calls update() on the object itself (a per-frame update target).
void CTcpClientThread::StartDispatch() {
    CCDirector::sharedDirector()->getScheduler()->scheduleUpdateForTarget(this, 0, false);
}

void CTcpClientThread::StopDispatch() {
    m_bEndPass = true;
    CCDirector::sharedDirector()->getScheduler()->unscheduleUpdateForTarget(this);
}

size_t CTcpClientThread::GetQueueSize() const {
    std::lock_guard<std::mutex> Lock(m_QueueMutex);
    return m_vecQueue.size();
}

bool CTcpClientThread::IsClosePending() const {
    std::lock_guard<std::mutex> Lock(m_QueueMutex);
    return m_bClosed;
}
