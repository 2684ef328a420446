// Our loopback web host: an HTTP/1.0 server for the client's pay orders and store receipts.
//
//   POST /Bill/Create.aspx?userId=&money=&score=&version=&infullType=&platform=
//        an order without a signature
//   POST /PayPhone/CreateApple.aspx?userId=&money=&score=&infullType=&platform=&kindId=&sign=
//        an order signed with MD5 of "userId=%d&money=%d&score=%d&infullType=%d&kindid=%d&platform=%d&key=..."
//   POST /PayPhone/CreateApple.aspx?userId=&money=&score=&Sign=
//        the shop's order, signed with MD5 of "%d%d%d" (user id, money, score) and the shop's key
//   POST /PayPhone/EnditApple.aspx with the body "json=<URL-encoded receipt>&ordernum=<order number>"
//        a store receipt, recorded and answered with a status (1 confirmed, 2 refused)
//
// With a ledger (the lobby server's account store) the orders of users are kept in it, and a
// receipt whose product is the order's pack credits the order's gold to the user's bank, once;
// a receipt delivered again is confirmed again without a second credit. The requests name the
// user and nothing proves who sends them, so an order for a user, and a receipt for his order,
// are served only from the address of his live lobby session (the lobby's Sessions), as the
// lobby's own user services are; the credit goes to the user the order was made for. The orders
// the host makes itself (every order without a ledger; with one, those of user 0, the
// single-player coin packs, who has no account) are kept nowhere: their numbers carry a digest
// keyed with a secret the host draws when it is made, so it confirms a receipt of any order it
// created, and of no other, however many it made.
//
// What the host keeps of what it was sent. The log of the requests, and of the orders and
// receipts they made (GetRequests, GetOrders, GetReceipts), is for the tests: it keeps the newest
// up to a bound in bytes, and a host that serves players turns it off (SetRequestLog), so that
// nothing a stranger sent stays once his connection is gone. A connection's receive buffer grows
// with the request on its way (a head of at most 8 KB and a body of at most 1 MB) and is given
// back once the request is served.
//
// Orders are answered {"ret":0,"ordernum":...,"msg":...} (plus "responseXML" for bill orders),
// refusals {"ret":<not 0>,"msg":...}, receipts {"ret":0,"status":...,"ordernum":...}.
//
// One thread runs a poll() loop over the listening socket, the connections and a wake-up pipe;
// only that thread touches the connections. Every public operation may be called from any
// thread while it runs.
#pragma once

#include "LoopbackListener.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ConnectionLimits.h"

namespace hallserver {
class AccountStore;
class Sessions;
}

namespace hallweb {

// The signing keys of the client's two order requests.
extern const char kOrderSignKey[];
extern const char kShopSignKey[];

// One request as it arrived.
struct RequestRecord {
    unsigned nConnection = 0;  // connections are numbered from 1 in the order they were accepted
    std::string strHead;       // request line and fields, each ending with CR LF, without the blank line
    std::string strMethod;
    std::string strTarget;  // path and query
    std::string strBody;
};

// An order the host created (the log's record of it).
struct OrderRecord {
    std::string strOrderNum;
    std::string strPath;  // "/Bill/Create.aspx" or "/PayPhone/CreateApple.aspx"
    uint32_t dwUserID = 0;
    int nMoney = 0;
    int nScore = 0;
    int nInfullType = 0;  // 0 for the shop's orders
    int nPlatform = 0;
    bool bInLedger = false;  // kept in the ledger (which gave its number)
};

// A receipt delivered for an order.
struct ReceiptRecord {
    std::string strOrderNum;
    std::string strReceipt;  // the decoded receipt text
    bool bKnownOrder = false;  // an order of the host's own or of the ledger's
    int nStatus = 0;  // what the host answered: 1 confirmed, 2 refused
};

// Misbehaviour for the next requests, in the order set.
enum class Fault {
    Stall,              // read the request, never answer (the connection stays open)
    CloseWithoutReply,  // read the request, close the connection
    NoContentLength,    // answer without "Content-Length" and close after the body
    SplitHeader,        // write the reply header in three parts 20 ms apart, then the body
    ConnectionClose,    // answer with "Connection: close" and close after the body
};

class WebHost {
public:
    WebHost();
    ~WebHost();

    // Binds to an IPv4 loopback address (127.0.0.0/8) and port (0 picks a free port) and starts
    // the loop thread. False, with a reason in *pError, when the address is not loopback, the
    // bind fails or the host already runs.
    bool Start(const std::string& address = "127.0.0.1", uint16_t wPort = 0, std::string* pError = nullptr);
    // Ends the loop, joins its thread and closes every connection. Harmless when not running.
    void Stop();
    bool IsRunning() const;
    uint16_t GetPort() const;
    std::string GetAddress() const;
    // "http://ADDRESS:PORT", the base address the client puts before the paths.
    std::string GetBaseUrl() const;

    // The log of the requests, and of the orders and receipts they made, keeps the newest of each:
    // at most kMaxLogEntries whose records and texts take at most nMaxBytes; 0 turns it off and
    // empties it. On with kDefaultLogBytes until set.
    static constexpr size_t kDefaultLogBytes = size_t(8) << 20;
    static constexpr size_t kMaxLogEntries = 10000;
    void SetRequestLog(size_t nMaxBytes);
    // What the log keeps, oldest first.
    std::vector<RequestRecord> GetRequests() const;
    std::vector<OrderRecord> GetOrders() const;
    std::vector<ReceiptRecord> GetReceipts() const;
    // Waits until at least nCount requests have arrived, logged or not; false after the time-out.
    bool WaitForRequestCount(size_t nCount, int nTimeoutMs) const;
    // The bytes the connections' receive buffers take, as of the loop's last pass.
    size_t GetReceiveBufferBytes() const;

    // Fault injection: the next nTimes requests get the fault (after those set before).
    void SetFault(Fault eFault, int nTimes = 1);
    void ClearFaults();
    // Closes every connection that has no request in progress (the client's kept connections
    // go stale). Returns once they are closed.
    void CloseIdleConnections();

    // The back-off after a failed accept, the time-outs of silent connections (the hand-shake's
    // is the time a request may take to arrive whole), the cap per address and the bound of all
    // connections (one more takes the place of the oldest, of its address or of all); may be set
    // while running.
    void SetConnectionLimits(const hallserver::ConnectionLimits& limits);
    // Accept calls that failed for want of descriptors or memory.
    size_t GetAcceptFailures() const;

    // Decides a receipt in place of the ledger or the host: returns the status to answer (1
    // confirmed, anything else refused). Runs on the loop thread without the host's lock held.
    void SetReceiptHandler(std::function<int(const ReceiptRecord&)> handler);
    // The ledger of the orders and credits (null: none) and the lobby's sessions, which say from
    // where each user may order (null: from nowhere). Set before Start; both outlive the host's
    // loop.
    void SetLedger(hallserver::AccountStore* pStore, hallserver::Sessions* pSessions);
    // The gold of the pack a receipt pays for; 0 when it names no gold pack.
    static int64_t ReceiptGold(const std::string& strReceipt);
    // Answers the requests in bytes received on a connection from that address (IPv4, host
    // order) as the loop would, without a socket (the fuzz target); returns what would be
    // written, faults aside.
    std::string ServeBytes(const std::string& received, uint32_t dwPeer);

    WebHost(const WebHost&) = delete;
    WebHost& operator=(const WebHost&) = delete;

private:
    typedef std::chrono::steady_clock Clock;

    struct Segment {
        std::string data;
        Clock::time_point due;
    };
    struct Connection {
        unsigned id = 0;
        int fd = -1;
        std::string in;
        std::deque<Segment> out;
        size_t outSent = 0;      // bytes of out.front() written
        bool stalled = false;    // a request waits for an answer that never comes
        bool closeAfterFlush = false;
        bool closeNow = false;
        bool served = false;               // a whole request has arrived
        Clock::time_point requestStart;    // since when the request in progress (or the first) is awaited
        Clock::time_point lastHeard;
        uint32_t dwPeer = 0;
    };
    struct Reply {
        int nCode = 200;
        std::string strBody;
        const char* pszType = "application/json; charset=utf-8";
    };

    // The pages the client opens in the browser (GET): customer service, agent centre, the
    // share and follow page, the download page.
    Reply Page(const std::string& strPath, const std::string& strQuery);
    Reply AgentPage(const std::string& strQuery);

    void Run();
    void Wake();
    void Accept();
    // Closes the oldest connection, of that address when one is given, and gives its place back;
    // false when there is none.
    bool CloseOldest(const uint32_t* pAddress);
    // Marks the connections silent past their time-out; lowers *pWaitMs to the next one.
    void Expire(Clock::time_point now, int* pWaitMs);
    void Read(Connection& c);
    void Flush(Connection& c);
    // Answers every complete request waiting in the connection's input.
    void Serve(Connection& c);
    Reply Route(const std::string& strMethod, const std::string& strTarget, const std::string& strBody,
                uint32_t dwPeer);
    Reply CreateOrder(const std::string& strPath, const std::string& strQuery, uint32_t dwPeer);
    Reply DeliverReceipt(const std::string& strBody, uint32_t dwPeer);
    // With the ledger and the user of the order it keeps (0: it keeps none).
    int DecideReceipt(const ReceiptRecord& receipt, hallserver::AccountStore* pLedger, uint32_t dwOrderUser,
                      uint32_t dwPeer);
    // The number of the host's own nOrder-th order: "HW", nOrder in at least 8 digits, and the first
    // digits of the digest of both with the host's secret; whether a number is one of them.
    std::string OwnOrderNumber(unsigned nOrder) const;
    bool IsOwnOrderNumber(const std::string& strOrderNum) const;
    // Whether a request from that address may act for the user: he has a live lobby session
    // there. A refusal is logged.
    bool MayActFor(uint32_t dwUserID, uint32_t dwPeer, const char* pszWhat);
    void QueueReply(Connection& c, const Reply& reply, bool bKeepAlive);

    mutable std::mutex m_Mutex;
    mutable std::condition_variable m_Changed;
    std::thread m_Thread;
    bool m_bRunning = false;
    std::atomic<bool> m_bStopping{false};
    bool m_bCloseIdle = false;   // under m_Mutex
    bool m_bIdleClosed = false;  // under m_Mutex
    std::string m_strAddress;
    std::string m_strOrderSecret;  // drawn by the constructor, then only read
    hallserver::LoopbackListener m_Listener;  // the listening socket, the wake-up pipe, the port

    // Loop thread only.
    std::map<unsigned, Connection> m_Connections;
    hallserver::Acceptor m_Acceptor;  // its limits are copied from m_Limits at each pass
    hallserver::ConnectionLimits m_Limits;  // under m_Mutex

    // Under m_Mutex.
    unsigned m_nAccepted = 0;
    size_t m_nRequests = 0;    // requests arrived
    size_t m_nInputBytes = 0;  // the connections' receive buffers at the loop's last pass
    std::deque<Fault> m_Faults;
    size_t m_nMaxLogBytes = kDefaultLogBytes;
    std::deque<RequestRecord> m_Requests;
    std::deque<OrderRecord> m_Orders;
    std::deque<ReceiptRecord> m_Receipts;
    size_t m_nRequestBytes = 0, m_nOrderBytes = 0, m_nReceiptBytes = 0;  // what each log's records take
    unsigned m_nNextOrder = 1;
    std::function<int(const ReceiptRecord&)> m_ReceiptHandler;
    hallserver::AccountStore* m_pLedger = nullptr;
    hallserver::Sessions* m_pSessions = nullptr;
};

}  // namespace hallweb
