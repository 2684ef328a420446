/*
 * Runs a small HTTP/1.0 site on one loop thread: web pages, pay orders and the receipts that
 * credit them. Each round polls a wake pipe, the listener and the connections; Read gathers a
 * connection's bytes, Serve cuts whole requests out of them and has Route answer, and the replies
 * wait as timed segments until Flush sends them. The connections are the loop's own while it runs,
 * so Stop joins the thread before it clears them. m_Mutex guards the logs, counters, faults and
 * limits that other callers share with the loop, and it is let go before the ledger, the sessions
 * or a receipt handler is called. A caller who needs the loop to notice a change writes to the
 * wake pipe.
 */
#include "WebHost.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <cstdio>
#include <cstring>
#include <random>

#include <json/json.h>

#include "AccountStore.h"
#include "MD5.h"
#include "LobbyServer.h"
#include "Sessions.h"

namespace hallweb {

const char kOrderSignKey[] = "m8cxo27qaz4hvde";
const char kShopSignKey[] = "Rw3mPq7ZxkV8eJf";
const char kAgentSignKey[] = "Hn2Tz6Wq9LmRb3Xv8K";

namespace {

// In bytes. Serve refuses a longer head or body with a reply; Read drops a connection once its
// buffer holds more than both together (8192 + 1048576 = 1056768).
const size_t kMaxHead = 8192;
const size_t kMaxBody = 1024 * 1024;
const size_t kKeptInput = 4096;  // what a connection's receive buffer keeps once its request is served
const size_t kOrderDigestDigits = 8;  // of an order number of the host's own
// The step between the four writes of a split reply, which fall due 0, 20, 40 and 60 ms after it
// is made.
const int kSplitDelayMs = 20;
// Negative, to stay apart from the statuses 1 and 2 that the client is sent; DeliverReceipt turns
// both negative ones into refusals.
const int kStatusNotStored = -1;  // a receipt whose credit the ledger could not store
const int kStatusNotLoggedOn = -2;  // a receipt for an order of a user not logged on from its address

// Changes ASCII letters only, whatever the locale; header names and the Connection value are
// compared in this form.
std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return text;
}

// Text of nothing but blanks gives an empty string: b runs up to e, and the second loop then has
// nothing left to cut.
std::string Trim(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
    return text.substr(b, e - b);
}

// The -1 for anything else is also FormDecode's test of whether a "%" starts an escape.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Form decoding: "+" is a space, "%XX" a byte; a "%" without two hex digits stays as it is.
std::string FormDecode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            // "%41" gives 4 * 16 + 1 = 65, the letter A.
            out.push_back(char(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            // Skips the two digits; the loop's own ++i passes the "%".
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// "a=1&b=2" into its pairs; the first of repeated keys counts. Keys are case-sensitive.
std::map<std::string, std::string> ParseForm(const std::string& text) {
    std::map<std::string, std::string> form;
    size_t start = 0;
    // The last pair sets amp to the size, so start becomes size + 1 and the loop ends. Empty text
    // makes one pass with an empty pair and gives an empty map.
    while (start <= text.size()) {
        size_t amp = text.find('&', start);
        if (amp == std::string::npos) amp = text.size();
        const std::string pair = text.substr(start, amp - start);
        if (!pair.empty()) {
            // The pair is split before it is decoded, so an encoded "%3D" or "%26" stays part of
            // its key or value. Without a "=" the whole pair is the key and its value is empty.
            const size_t eq = pair.find('=');
            const std::string key = FormDecode(pair.substr(0, eq));
            const std::string value = eq == std::string::npos ? std::string() : FormDecode(pair.substr(eq + 1));
            // emplace leaves a key that is already there alone, which is what makes the first of
            // repeated keys count.
            form.emplace(key, value);
        }
        start = amp + 1;
    }
    return form;
}

// Reads a decimal number with an optional "-" and checks it against the range. A missing key, an
// empty value, a "+", a blank or any other character gives false, and *pValue is then left as it
// was.
bool ParseInt(const std::map<std::string, std::string>& form, const char* pszKey, long long lMin, long long lMax,
              long long* pValue) {
    const auto it = form.find(pszKey);
    if (it == form.end()) return false;
    const std::string& text = it->second;
    size_t i = 0;
    const bool bNegative = !text.empty() && text[0] == '-';
    if (bNegative) i = 1;
    // Refuses "" and "-" as well as more than ten digits. Ten are enough for 4294967295 and for
    // -2147483648, and the largest value they can build, 9999999999, cannot overflow a long long.
    if (i >= text.size() || text.size() - i > 10) return false;
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    if (bNegative) value = -value;
    if (value < lMin || value > lMax) return false;
    *pValue = value;
    return true;
}

// The digest is 32 hex digits and a NUL. The text goes in as a C string, so it counts only up to
// its first NUL.
std::string Md5Hex(const std::string& text) {
    char szDigest[33];
    MD5String(text.c_str(), szDigest);
    return szDigest;
}

std::string ToJson(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

// A ret other than 0 marks a refusal. Those of orders and receipts go out with HTTP code 200, so a
// client has to look at ret and not at the code alone.
std::string Refusal(int nRet, const char* pszMsg) {
    Json::Value v(Json::objectValue);
    v["ret"] = nRet;
    v["msg"] = pszMsg;
    return ToJson(v);
}

// What a record of the log takes: the record and its texts.
size_t LogBytes(const RequestRecord& r) {
    // The amount added when a record enters a log and taken off when it leaves. Both must come
    // from the same function, and a kept record must not change, or the log's byte count drifts.
    return sizeof(r) + r.strHead.size() + r.strMethod.size() + r.strTarget.size() + r.strBody.size();
}
size_t LogBytes(const OrderRecord& o) { return sizeof(o) + o.strOrderNum.size() + o.strPath.size(); }
size_t LogBytes(const ReceiptRecord& r) { return sizeof(r) + r.strOrderNum.size() + r.strReceipt.size(); }

// Drops the oldest records of a log until it holds nMaxBytes and nMaxEntries at most; an empty
// log gives its memory back.
template <typename Record>
void TrimLog(std::deque<Record>& log, size_t& nBytes, size_t nMaxBytes, size_t nMaxEntries) {
    // Going over either bound is enough to drop a record; the byte count goes down before the
    // record is destroyed, while its size can still be taken.
    while (!log.empty() && (nBytes > nMaxBytes || log.size() > nMaxEntries)) {
        nBytes -= LogBytes(log.front());
        log.pop_front();
    }
    // pop_front need not release a deque's memory; swapping with an empty one does.
    if (log.empty()) std::deque<Record>().swap(log);
}

// Keeps a copy of the record as the log's newest, the oldest going to make room; a record larger
// than the bound (every record, when the log is off) is not kept.
template <typename Record>
void AppendToLog(std::deque<Record>& log, size_t& nBytes, size_t nMaxBytes, const Record& record) {
    const size_t n = LogBytes(record);
    if (n > nMaxBytes) return;
    // Makes the room first: with a bound of 1000 bytes and a record of 300 the log is cut to 700,
    // so the new record brings it to 1000 at most. The check above keeps the subtraction from
    // wrapping below zero.
    TrimLog(log, nBytes, nMaxBytes - n, WebHost::kMaxLogEntries - 1);
    log.push_back(record);
    nBytes += n;
}

// The store's gold packs: product identifier and gold.
struct GoldPack {
    // Compared with the product_id of a receipt, exactly and case-sensitively.
    const char* pszProductID;
    int64_t lGold;
};
const GoldPack kGoldPacks[] = {{"b.x1", 108000},   {"b.x2", 216000},   {"b.x3", 324000},  {"b.x4", 1224000},
                               {"b.x5", 2304000},  {"b.x6", 3924000},  {"b.x7", 5724000}, {"b.x8", 11124000}};

// A reply with a new code needs its case here, or its status line says "Error".
const char* Reason(int nCode) {
    switch (nCode) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Payload Too Large";
    default:
        return "Error";
    }
}

}  // namespace

WebHost::WebHost() {
    // The secret of the host's own order numbers: another host knows none of them.
    std::random_device device;
    // Four 32-bit values of eight hex digits each and the NUL make 33. The secret is drawn anew
    // for each WebHost, so order numbers made by an earlier one are not recognised as the host's
    // own.
    char szSecret[33];
    std::snprintf(szSecret, sizeof(szSecret), "%08x%08x%08x%08x", device(), device(), device(), device());
    m_strOrderSecret = szSecret;
}

// A std::thread destroyed while still joinable ends the program; Stop joins it, and does nothing
// when the host is not running.
WebHost::~WebHost() { Stop(); }

// Holds the lock throughout, so the new thread, which takes it first thing in its round, starts
// work only once all of this is set. When the listener cannot open, the host stays stopped and may
// be started again.
bool WebHost::Start(const std::string& address, uint16_t wPort, std::string* pError) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_bRunning) {
        if (pError) *pError = "already running";
        return false;
    }
    if (!m_Listener.Open(address, wPort, pError)) return false;
    m_strAddress = address;
    m_bRunning = true;
    // Must be cleared before the thread is made, as Run tests it before its first round.
    m_bStopping = false;
    m_Thread = std::thread(&WebHost::Run, this);
    return true;
}

// The lock is given up before the join: the loop takes it in every round, and joining with it held
// would leave both waiting for each other.
void WebHost::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_bRunning) return;
        m_bStopping = true;
        // The loop may be in a poll without a time limit and would not see m_bStopping by itself.
        Wake();
    }
    m_Thread.join();

    // The thread has ended, so the connections can be touched from here; replies not yet sent are
    // dropped.
    for (auto& entry : m_Connections) close(entry.second.fd);
    m_Connections.clear();
    m_Acceptor.Reset();
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_nInputBytes = 0;
    m_Listener.Close();
    m_bRunning = false;
    m_bStopping = false;
    m_bIdleClosed = true;  // a waiting CloseIdleConnections returns
    m_Changed.notify_all();
}

bool WebHost::IsRunning() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_bRunning;
}

uint16_t WebHost::GetPort() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Listener.wPort;
}

std::string WebHost::GetAddress() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_strAddress;
}

std::string WebHost::GetBaseUrl() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return "http://" + m_strAddress + ":" + std::to_string(m_Listener.wPort);
}

// The bound holds for each of the three logs by itself. With 0 they are emptied and nothing more
// is kept, but requests are still counted, so WaitForRequestCount works without a log.
void WebHost::SetRequestLog(size_t nMaxBytes) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_nMaxLogBytes = nMaxBytes;
    TrimLog(m_Requests, m_nRequestBytes, nMaxBytes, kMaxLogEntries);
    TrimLog(m_Orders, m_nOrderBytes, nMaxBytes, kMaxLogEntries);
    TrimLog(m_Receipts, m_nReceiptBytes, nMaxBytes, kMaxLogEntries);
}

// A copy, oldest first, so the caller can go through it without the lock while the loop adds more.
std::vector<RequestRecord> WebHost::GetRequests() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return std::vector<RequestRecord>(m_Requests.begin(), m_Requests.end());
}

std::vector<OrderRecord> WebHost::GetOrders() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return std::vector<OrderRecord>(m_Orders.begin(), m_Orders.end());
}

std::vector<ReceiptRecord> WebHost::GetReceipts() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return std::vector<ReceiptRecord>(m_Receipts.begin(), m_Receipts.end());
}

// Counts the requests since the host object was made, across a Stop and Start and whether they
// were logged or not. Serve counts a request before it answers it, so true does not mean that the
// reply has gone out; false means the time ran out.
bool WebHost::WaitForRequestCount(size_t nCount, int nTimeoutMs) const {
    std::unique_lock<std::mutex> lock(m_Mutex);
    return m_Changed.wait_for(lock, std::chrono::milliseconds(nTimeoutMs), [&] { return m_nRequests >= nCount; });
}

// The figure is taken by the loop at the start of a round and sums the capacity of the buffers,
// not the bytes waiting in them.
size_t WebHost::GetReceiveBufferBytes() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_nInputBytes;
}

// Adds to the queue: each entry is used up by one request, in the order the requests are served,
// on whichever connection they come.
void WebHost::SetFault(Fault eFault, int nTimes) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (int i = 0; i < nTimes; ++i) m_Faults.push_back(eFault);
}

void WebHost::ClearFaults() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Faults.clear();
}

// Hands the work to the loop and waits until it is done. It must not be called on the loop thread,
// for instance from the receipt handler, as that thread would wait for itself.
void WebHost::CloseIdleConnections() {
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (!m_bRunning) return;
    m_bIdleClosed = false;
    m_bCloseIdle = true;
    Wake();
    m_Changed.wait(lock, [&] { return m_bIdleClosed; });
}

// The wake makes a running loop work out its poll time again, which still follows the old limits;
// a stopped host takes the new ones in its first round.
void WebHost::SetConnectionLimits(const hallserver::ConnectionLimits& limits) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Limits = limits;
    if (m_bRunning) Wake();
}

size_t WebHost::GetAcceptFailures() const { return m_Acceptor.GetFailures(); }

// A handler takes the place of DecideReceipt altogether, so no gold is credited by the host
// itself; an empty function brings DecideReceipt back. It runs on the loop thread, and other
// connections wait while it does.
void WebHost::SetReceiptHandler(std::function<int(const ReceiptRecord&)> handler) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_ReceiptHandler = std::move(handler);
}

// The host only borrows both objects, so they must live as long as it may use them. With a store
// but no sessions, MayActFor refuses every user, and only orders of user 0 go through.
void WebHost::SetLedger(hallserver::AccountStore* pStore, hallserver::Sessions* pSessions) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_pLedger = pStore;
    m_pSessions = pSessions;
}

// The gold of the pack a receipt names, or 0 when the text is not JSON, not an object, or names no
// known pack: {"product_id":"b.x2"} gives 216000.
int64_t WebHost::ReceiptGold(const std::string& strReceipt) {
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string strErrors;
    // The order of the tests matters: a member may be asked for by name only once root is known to
    // be an object.
    if (!reader->parse(strReceipt.data(), strReceipt.data() + strReceipt.size(), &root, &strErrors) ||
        !root.isObject() || !root["product_id"].isString())
        return 0;
    const std::string product = root["product_id"].asString();
    for (const GoldPack& pack : kGoldPacks)
        if (product == pack.pszProductID) return pack.lGold;
    return 0;
}

// Runs Serve on a connection without a socket and returns the replies joined, their due times
// ignored. A request that is not whole gives an empty string. The requests are counted and logged
// and use up faults as those of the loop do.
std::string WebHost::ServeBytes(const std::string& received, uint32_t dwPeer) {
    Connection c;
    c.in = received;
    c.dwPeer = dwPeer;
    Serve(c);
    std::string written;
    for (const Segment& s : c.out) written += s.data;
    return written;
}

// The byte stays in the pipe until the loop reads it, so a wake sent while the loop is busy ends
// its next poll at once.
void WebHost::Wake() {
    const char b = 1;
    if (write(m_Listener.wakePipe[1], &b, 1) < 0) {
        // The pipe is full: the loop wakes anyway.
    }
}

// ---- loop thread ---------------------------------------------------------------------

void WebHost::Run() {
    // A round closes what is finished or overdue, then polls, then accepts, reads, serves and
    // flushes. Connections are mostly only marked for closing during the round and are closed at
    // the start of the next.
    while (!m_bStopping) {
        bool bCloseIdle;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // The request is taken and cleared under the lock, and the closing is done after it is
            // released.
            bCloseIdle = m_bCloseIdle;
            m_bCloseIdle = false;
            m_nInputBytes = 0;
            for (const auto& entry : m_Connections) m_nInputBytes += entry.second.in.capacity();
            m_Acceptor.SetLimits(m_Limits);
        }
        // -1 lets poll wait without limit; the deadlines found below can only shorten that.
        int nTimeoutMs = -1;
        Expire(Clock::now(), &nTimeoutMs);
        if (bCloseIdle) {
            for (auto& entry : m_Connections) {
                Connection& c = entry.second;
                // A stalled connection has empty buffers too, but is meant to stay open without an
                // answer, so it is left out here.
                if (c.in.empty() && c.out.empty() && !c.stalled) c.closeNow = true;
            }
        }
        for (auto it = m_Connections.begin(); it != m_Connections.end();) {
            Connection& c = it->second;
            // A connection that is to close after its reply is kept while part of the reply still
            // waits in out.
            if (c.closeNow || (c.closeAfterFlush && c.out.empty())) {
                close(c.fd);
                // Goes with each close of an accepted connection, so that the acceptor's count for
                // the address stays right.
                m_Acceptor.Release(c.dwPeer);
                it = m_Connections.erase(it);
            } else {
                ++it;
            }
        }
        if (bCloseIdle) {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // Set only after the connections above are closed, so whoever waits in
            // CloseIdleConnections finds them gone.
            m_bIdleClosed = true;
            m_Changed.notify_all();
        }

        const Clock::time_point now = Clock::now();
        // A second pass with a fresh time: a connection that ran out since the first one sets the
        // wait to 0, and the next round closes it without delay.
        Expire(now, &nTimeoutMs);
        const bool bListening = m_Acceptor.IsListening(now, &nTimeoutMs);
        std::vector<pollfd> fds;
        // Runs beside fds from its third entry on: ids[k] belongs to fds[k + 2]. It holds ids
        // rather than pointers because Accept may erase connections before they are looked up.
        std::vector<unsigned> ids;
        fds.push_back({m_Listener.wakePipe[0], POLLIN, 0});
        // A resting listener keeps its place in the list but is not waited on.
        fds.push_back({m_Listener.nListenFd, static_cast<short>(bListening ? POLLIN : 0), 0});
        for (auto& entry : m_Connections) {
            Connection& c = entry.second;
            short events = POLLIN;
            if (!c.out.empty()) {
                // Write readiness is asked for only when the first segment is due; a socket is
                // usually writable, so asking earlier would make poll return again and again until
                // then.
                if (c.out.front().due <= now) {
                    events |= POLLOUT;
                } else {
                    // The cast rounds down, so 1 is added to keep poll from waking before the
                    // segment is due: with 19.6 ms left it waits 20, not 19.
                    const auto wait =
                        std::chrono::duration_cast<std::chrono::milliseconds>(c.out.front().due - now).count() + 1;
                    if (nTimeoutMs < 0 || wait < nTimeoutMs) nTimeoutMs = int(wait);
                }
            }
            fds.push_back({c.fd, events, 0});
            ids.push_back(entry.first);
        }
        // An interrupted poll is no failure and only starts another round. Any other error ends
        // the loop, and Stop then joins the thread as usual.
        if (poll(fds.data(), fds.size(), nTimeoutMs) < 0 && errno != EINTR) break;

        if (fds[0].revents) {
            char buf[64];
            // Empties the pipe, so any number of wakes costs one round.
            while (read(m_Listener.wakePipe[0], buf, sizeof(buf)) > 0) {
            }
        }
        // New connections are not in ids yet; they are polled from the next round on.
        if (bListening && (fds[1].revents & POLLIN)) Accept();
        for (size_t k = 0; k < ids.size(); ++k) {
            // Accept may just have closed this connection to make room.
            auto it = m_Connections.find(ids[k]);
            if (it == m_Connections.end()) continue;
            Connection& c = it->second;
            // A hang-up or an error goes to Read as well, where recv reports it and the connection
            // is marked for closing.
            if (fds[k + 2].revents & (POLLIN | POLLHUP | POLLERR)) Read(c);
            if (!c.closeNow) Serve(c);
            // A buffer that grew for a large request is given back once the request is served.
            if (c.in.empty() && c.in.capacity() > kKeptInput) std::string().swap(c.in);
            // Sends a fresh reply in the same round, without waiting for poll to report the socket
            // writable.
            if (!c.closeNow) Flush(c);
        }
    }
}

void WebHost::Accept() {
    const Clock::time_point now = Clock::now();
    // Nobody logs on here: over the cap of an address, or the bound of all, the oldest
    // connection (of that address) makes room, so connections held open lock no player out.
    const auto makeRoom = [this](uint32_t dwAddress) { return CloseOldest(&dwAddress); };
    const size_t nMaxConnections = m_Acceptor.GetLimits().nMaxConnections;
    for (const hallserver::Acceptor::Accepted& accepted : m_Acceptor.AcceptAll(m_Listener.nListenFd, now, makeRoom)) {
        const int fd = accepted.fd;
        unsigned id;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // Ids grow by one for each connection, so the first entry of the ordered map is the
            // oldest.
            id = ++m_nAccepted;
        }
        Connection c;
        c.id = id;
        c.fd = fd;
        // The time allowed for the first request runs from here, even if the client never sends a
        // byte.
        c.requestStart = c.lastHeard = now;
        c.dwPeer = accepted.dwAddress;
        m_Connections[id] = std::move(c);
        // A bound of 0 or less means none. The new connection is added first, and as it has the
        // highest id an older one goes: with a bound of 100, the 101st makes the oldest of the 101
        // leave.
        if (nMaxConnections > 0 && m_Connections.size() > nMaxConnections) CloseOldest(nullptr);
    }
}

// A null address means any. Returns false when there is nothing to close for the address.
bool WebHost::CloseOldest(const uint32_t* pAddress) {
    for (auto it = m_Connections.begin(); it != m_Connections.end(); ++it) {  // ids grow with age
        if (pAddress && it->second.dwPeer != *pAddress) continue;
        close(it->second.fd);
        m_Acceptor.Release(it->second.dwPeer);
        m_Connections.erase(it);
        return true;
    }
    return false;
}

// Marks the connections whose time is up and shortens *pWaitMs to the next deadline; the closing
// itself is left to Run.
void WebHost::Expire(Clock::time_point now, int* pWaitMs) {
    hallserver::ConnectionLimits limits;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        limits = m_Limits;
    }
    for (auto& entry : m_Connections) {
        Connection& c = entry.second;
        // A stalled connection has no deadline here, so it is the client's own time-out that gets
        // tested.
        if (c.closeNow || c.stalled) continue;
        // A request on its way (or the first one awaited) has the hand-shake's time to arrive
        // whole; between requests a kept connection may be idle.
        const bool bAwaited = !c.in.empty() || !c.served;
        const int nLimitMs = bAwaited ? limits.nHandshakeTimeoutMs : limits.nIdleTimeoutMs;
        // A limit of 0 or less switches that time-out off.
        if (nLimitMs <= 0) continue;
        // requestStart does not move while the bytes of one request come in, so sending them
        // slowly gains no time; lastHeard moves with every byte.
        const Clock::time_point due = (bAwaited ? c.requestStart : c.lastHeard) + std::chrono::milliseconds(nLimitMs);
        if (now >= due) {
            c.closeNow = true;
            *pWaitMs = 0;
        } else {
            hallserver::WakeBy(now, due, pWaitMs);
        }
    }
}

// Reads until the socket has nothing more, which needs it to be non-blocking: a blocking one would
// hold up the loop and all other connections.
void WebHost::Read(Connection& c) {
    char buf[4096];
    for (;;) {
        const ssize_t n = recv(c.fd, buf, sizeof(buf), 0);
        if (n > 0) {
            // The first byte after an empty buffer begins a new request and its time limit.
            if (c.in.empty()) c.requestStart = Clock::now();
            c.lastHeard = Clock::now();
            // The input of a stalled connection is thrown away, but still read, so that the
            // client's closing is noticed.
            if (!c.stalled) c.in.append(buf, size_t(n));
            if (c.in.size() > kMaxHead + kMaxBody) c.closeNow = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        c.closeNow = true;  // the client closed or the connection failed
        return;
    }
}

// Answers every whole request the buffer holds, one after the other, and leaves an incomplete one
// for the next call. A stalled connection, or one about to close, is served nothing more.
void WebHost::Serve(Connection& c) {
    while (!c.stalled && !c.closeAfterFlush && !c.closeNow) {
        const size_t headEnd = c.in.find("\r\n\r\n");
        if (headEnd == std::string::npos) {
            // Without the blank line the head is still on its way; past the bound it is refused
            // rather than gathered further.
            if (c.in.size() > kMaxHead) QueueReply(c, {400, Refusal(1, "请求头过长")}, false);
            return;
        }
        // Keeps the CR LF of the last header line, so each search for a line end below finds one.
        const std::string head = c.in.substr(0, headEnd + 2);
        const size_t lineEnd = head.find("\r\n");
        const std::string line = head.substr(0, lineEnd);
        // The request line needs two spaces, around the target; with fewer it cannot be split and
        // is refused.
        const size_t sp1 = line.find(' ');
        const size_t sp2 = sp1 == std::string::npos ? std::string::npos : line.find(' ', sp1 + 1);
        if (sp2 == std::string::npos || headEnd > kMaxHead) {
            QueueReply(c, {400, Refusal(1, "请求无效")}, false);
            return;
        }
        size_t nLength = 0;
        bool bKeepAlive = false;
        bool bBadLength = false;
        for (size_t pos = lineEnd + 2; pos < head.size();) {
            const size_t eol = head.find("\r\n", pos);
            const std::string field = head.substr(pos, eol - pos);
            pos = eol + 2;
            const size_t colon = field.find(':');
            if (colon == std::string::npos) continue;
            const std::string name = Lower(Trim(field.substr(0, colon)));
            const std::string value = Trim(field.substr(colon + 1));
            if (name == "content-length") {
                // Digits only, and nine at most: the largest, 999999999, fits what stoul returns,
                // so the conversion cannot throw.
                bBadLength = value.empty() || value.size() > 9 ||
                             value.find_first_not_of("0123456789") != std::string::npos;
                if (!bBadLength) nLength = size_t(std::stoul(value));
            } else if (name == "connection") {
                // As usual in HTTP/1.0, the connection is kept only when the client asks for it.
                bKeepAlive = Lower(value) == "keep-alive";
            }
        }
        if (bBadLength) {
            QueueReply(c, {400, Refusal(1, "请求长度无效")}, false);
            return;
        }
        // Judged by the stated length, before the body is waited for.
        if (nLength > kMaxBody) {
            QueueReply(c, {413, Refusal(1, "请求过长")}, false);
            return;
        }
        // The 4 is the blank line's "\r\n\r\n". The buffer is left untouched, so the head is
        // simply parsed again when more has come.
        if (c.in.size() < headEnd + 4 + nLength) return;  // the body is still on its way

        RequestRecord record;
        record.nConnection = c.id;
        record.strHead = head;
        record.strMethod = line.substr(0, sp1);
        record.strTarget = line.substr(sp1 + 1, sp2 - sp1 - 1);
        record.strBody = c.in.substr(headEnd + 4, nLength);
        // Takes off this request only; bytes after it belong to the next one, which the loop goes
        // on to.
        c.in.erase(0, headEnd + 4 + nLength);
        c.served = true;
        // Gives a following request already begun in the buffer its full time, which would
        // otherwise count from the first one.
        c.requestStart = Clock::now();

        bool bFault = false;
        Fault eFault = Fault::Stall;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            ++m_nRequests;
            // Logged before any fault applies, so requests that get no reply show up too.
            AppendToLog(m_Requests, m_nRequestBytes, m_nMaxLogBytes, record);
            if (!m_Faults.empty()) {
                bFault = true;
                eFault = m_Faults.front();
                m_Faults.pop_front();
            }
            m_Changed.notify_all();
        }
        if (bFault && eFault == Fault::Stall) {
            // The connection now stays open without an answer until the client closes it, room is
            // needed for another, or the host stops.
            c.stalled = true;
            c.in.clear();
            return;
        }
        if (bFault && eFault == Fault::CloseWithoutReply) {
            c.closeNow = true;
            return;
        }

        // Called without the lock, since the methods behind it take m_Mutex themselves and a
        // std::mutex cannot be taken twice by one thread.
        const Reply reply = Route(record.strMethod, record.strTarget, record.strBody, c.dwPeer);
        if (!bFault) {
            QueueReply(c, reply, bKeepAlive);
            continue;
        }
        // The faults that still answer.
        const Clock::time_point now = Clock::now();
        std::string header = "HTTP/1.0 " + std::to_string(reply.nCode) + " " + Reason(reply.nCode) +
                             "\r\nContent-Type: " + reply.pszType + "\r\n";
        if (eFault != Fault::NoContentLength)
            header += "Content-Length: " + std::to_string(reply.strBody.size()) + "\r\n";
        if (eFault == Fault::ConnectionClose) header += "Connection: close\r\n";
        if (eFault == Fault::SplitHeader && bKeepAlive) header += "Connection: Keep-Alive\r\n";
        header += "\r\n";
        if (eFault == Fault::SplitHeader) {
            // The blank line's CR LF pairs go out in different writes.
            const size_t half = (header.size() - 2) / 2;
            c.out.push_back({header.substr(0, half), now});
            c.out.push_back(
                {header.substr(half, header.size() - 2 - half), now + std::chrono::milliseconds(kSplitDelayMs)});
            c.out.push_back({"\r\n", now + std::chrono::milliseconds(2 * kSplitDelayMs)});
            c.out.push_back({reply.strBody, now + std::chrono::milliseconds(3 * kSplitDelayMs)});
            if (!bKeepAlive) c.closeAfterFlush = true;
        } else {
            c.out.push_back({header + reply.strBody, now});
            // For the reply without Content-Length, the closing is what tells the client that the
            // body has ended.
            c.closeAfterFlush = true;
        }
    }
}

// Queues a whole reply, due at once. Serve refuses broken requests without keep-alive, because it
// cannot tell where the next request would begin.
void WebHost::QueueReply(Connection& c, const Reply& reply, bool bKeepAlive) {
    std::string text = "HTTP/1.0 " + std::to_string(reply.nCode) + " " + Reason(reply.nCode) +
                       "\r\nContent-Type: " + reply.pszType + "\r\nContent-Length: " +
                       std::to_string(reply.strBody.size()) + "\r\n";
    text += bKeepAlive ? "Connection: Keep-Alive\r\n" : "Connection: close\r\n";
    text += "\r\n";
    text += reply.strBody;
    c.out.push_back({std::move(text), Clock::now()});
    if (!bKeepAlive) {
        c.closeAfterFlush = true;
        // What is left of the input will not be served any more.
        c.in.clear();
    }
}

// Sends the segments in order and stops at the first that is not due yet. c.outSent counts the
// sent bytes of the front segment and lasts between calls, so a partly sent one goes on where it
// stopped.
void WebHost::Flush(Connection& c) {
    const Clock::time_point now = Clock::now();
    while (!c.out.empty() && c.out.front().due <= now) {
        Segment& s = c.out.front();
        if (c.outSent < s.data.size()) {
            // MSG_NOSIGNAL makes a send to a closed connection fail with an error instead of
            // raising SIGPIPE, which would end the process.
            const ssize_t n = send(c.fd, s.data.data() + c.outSent, s.data.size() - c.outSent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            // The socket's buffer is full; as the segment stays in front and is due, Run asks poll
            // for the moment it can go on.
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            if (n <= 0) {
                c.closeNow = true;
                return;
            }
            c.outSent += size_t(n);
            if (c.outSent < s.data.size()) return;
        }
        c.out.pop_front();
        c.outSent = 0;
    }
}

// ---- requests ------------------------------------------------------------------------

WebHost::Reply WebHost::Route(const std::string& strMethod, const std::string& strTarget,
                              const std::string& strBody, uint32_t dwPeer) {
    const size_t q = strTarget.find('?');
    // Without a "?" q is npos, and the whole target is the path.
    const std::string path = strTarget.substr(0, q);
    const std::string query = q == std::string::npos ? std::string() : strTarget.substr(q + 1);
    const bool bKnown =
        path == "/Bill/Create.aspx" || path == "/PayPhone/CreateApple.aspx" || path == "/PayPhone/EnditApple.aspx";
    // Unknown paths asked for with GET get an HTML page, if only the 404 one; with other methods
    // they get a JSON 404. The three pay paths take POST alone and match case-sensitively.
    if (!bKnown && strMethod == "GET") return Page(path, query);
    if (!bKnown) return {404, Refusal(1, "页面不存在")};
    if (strMethod != "POST") return {405, Refusal(1, "请求方式无效")};
    if (path == "/PayPhone/EnditApple.aspx") return DeliverReceipt(strBody, dwPeer);
    // An order's parameters come from the query; the body of the request is not looked at.
    return CreateOrder(path, query, dwPeer);
}

// ---- pages ---------------------------------------------------------------------------

namespace {

const char kHtml[] = "text/html; charset=utf-8";

// Goes over the source text once, so the "&" of an entity it has written is not escaped again.
// HtmlPage puts in its texts as they are, so text from an account has to pass through here first.
std::string HtmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

// A page of the hall's web site: a title and paragraphs of HTML (already escaped).
std::string HtmlPage(const std::string& strTitle, const std::vector<std::string>& paragraphs) {
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>" +
        strTitle +
        "</title><style>body{font-family:sans-serif;background:#0d2a4a;color:#f4ead2;margin:0;padding:2em}"
        "main{max-width:40em;margin:auto;background:#16406b;border-radius:12px;padding:1.5em 2em}"
        "h1{color:#ffd24a}a{color:#7fd8ff}</style></head><body><main><h1>" +
        strTitle + "</h1>\n";
    for (const std::string& p : paragraphs) html += "<p>" + p + "</p>\n";
    html += "</main></body></html>\n";
    return html;
}

}  // namespace

// The texts are fixed except for the agent page, which makes its whole reply itself, code
// included.
WebHost::Reply WebHost::Page(const std::string& strPath, const std::string& strQuery) {
    Reply reply;
    reply.pszType = kHtml;
    if (strPath == "/cgi/wpa.php") {
        reply.strBody = HtmlPage("客服中心", {"您好，欢迎来到游戏大厅客服中心。",
                                              "充值未到账、账号找回、银行密码等问题，请在每天 9:00 - 23:00 联系在线客服，"
                                              "我们会尽快为您处理。",
                                              "联系客服时请提供您的游戏ID，客服人员不会向您索要密码。"});
    } else if (strPath == "/gameweb/AgentCenter.aspx") {
        return AgentPage(strQuery);
    } else if (strPath == "/wx/follow.html") {
        reply.strBody = HtmlPage("分享与关注", {"把游戏大厅分享给好友，一起来玩百人牛牛、捕鱼和更多游戏！",
                                                "关注我们的公众号，第一时间获得活动消息和免费金币。"});
    } else if (strPath == "/download") {
        reply.strBody = HtmlPage("下载游戏大厅", {"请下载并安装最新版本的游戏大厅客户端。",
                                                  "安装新版本后，您的账号和金币都会保留。"});
    } else {
        reply.nCode = 404;
        reply.strBody = HtmlPage("页面不存在", {"您要找的页面不存在。"});
    }
    return reply;
}

// The agent centre of a player: the link carries his user id and the digest of the id and the
// hall's agent key, so only the hall opens a player's page.
WebHost::Reply WebHost::AgentPage(const std::string& strQuery) {
    Reply reply;
    reply.pszType = kHtml;
    const std::map<std::string, std::string> form = ParseForm(strQuery);
    long long userId = 0;
    const auto key = form.find("k");
    char szDigest[33] = {};
    const bool bParsed = ParseInt(form, "u", 0, UINT32_MAX, &userId) && key != form.end();
    // The digest is made over the parsed number, not the text of the link: "u=007" is checked as
    // 7.
    if (bParsed) MD5String((std::to_string(userId) + kAgentSignKey).c_str(), szDigest);
    // bParsed comes first because key may be form.end(), which must not be read.
    if (!bParsed || key->second != szDigest) {
        reply.nCode = 403;
        reply.strBody = HtmlPage("代理中心", {"链接无效，请从游戏大厅重新打开代理中心。"});
        return reply;
    }
    std::vector<std::string> paragraphs;
    hallserver::Account account;
    // Without a ledger, or without an account for the id, the page shows the bare number instead.
    if (m_pLedger != nullptr && m_pLedger->FindUser(static_cast<DWORD>(userId), &account)) {
        paragraphs.push_back("玩家：" + HtmlEscape(account.strNickName) + "（游戏ID " +
                             std::to_string(account.dwGameID) + "）");
    } else {
        paragraphs.push_back("玩家编号：" + std::to_string(userId));
    }
    paragraphs.push_back("成为代理后，您推荐的好友在注册时填写您的游戏ID作为推荐人，"
                         "好友每次充值您都可以获得返利。");
    paragraphs.push_back("申请成为代理或查询返利，请联系客服中心。");
    reply.strBody = HtmlPage("代理中心", paragraphs);
    return reply;
}

// Checks the parameters, then the signature, then the amounts, and last, for an order that goes
// into the ledger, the user's session. Each kind of refusal has its own ret from 1 to 6, and
// nothing is written before these checks have passed.
WebHost::Reply WebHost::CreateOrder(const std::string& strPath, const std::string& strQuery, uint32_t dwPeer) {
    const std::map<std::string, std::string> form = ParseForm(strQuery);
    long long userId = 0, money = 0, score = 0, infullType = 0, platform = 0, kindId = 0;
    // The ranges make the casts to uint32_t and int below lossless; ids may use all 32 bits.
    const bool bBase = ParseInt(form, "userId", 0, UINT32_MAX, &userId) &&
                       ParseInt(form, "money", INT_MIN, INT_MAX, &money) &&
                       ParseInt(form, "score", INT_MIN, INT_MAX, &score);
    const bool bBill = strPath == "/Bill/Create.aspx";
    bool bParams = bBase;
    std::string strExpected, strGiven;
    char szText[256];
    if (bBill) {
        bParams = bParams && form.count("version") && ParseInt(form, "infullType", INT_MIN, INT_MAX, &infullType) &&
                  ParseInt(form, "platform", INT_MIN, INT_MAX, &platform);
    } else if (form.count("sign")) {
        bParams = bParams && ParseInt(form, "infullType", INT_MIN, INT_MAX, &infullType) &&
                  ParseInt(form, "platform", INT_MIN, INT_MAX, &platform) &&
                  ParseInt(form, "kindId", INT_MIN, INT_MAX, &kindId);
        // The names, their order and their case ("kindid" here, "kindId" in the query) are part of
        // what is signed and must match the client's to the letter. %d prints an id above
        // 2147483647 as negative: 4294967295 becomes -1. Six numbers of at most 11 characters fit
        // the buffer easily.
        std::snprintf(szText, sizeof(szText), "userId=%d&money=%d&score=%d&infullType=%d&kindid=%d&platform=%d&key=%s",
                      int(uint32_t(userId)), int(money), int(score), int(infullType), int(kindId), int(platform),
                      kOrderSignKey);
        strExpected = Md5Hex(szText);
        strGiven = form.at("sign");
    } else if (form.count("Sign")) {
        // The numbers follow each other without separators: user 7, money 6 and score 60000 give
        // "7660000" and then the key. Numbers that did not parse are 0 here, and the order is
        // refused below for its parameters.
        std::snprintf(szText, sizeof(szText), "%d%d%d%s", int(uint32_t(userId)), int(money), int(score), kShopSignKey);
        strExpected = Md5Hex(szText);
        strGiven = form.at("Sign");
    } else {
        return {200, Refusal(1, "缺少签名")};
    }
    if (!bParams) return {200, Refusal(2, "订单参数错误")};
    if (strExpected != strGiven) return {200, Refusal(1, "签名错误")};
    // The range above lets negative numbers through on purpose of the signature check, which needs
    // them as sent; they are refused only here.
    if (money <= 0 || score <= 0) return {200, Refusal(3, "订单金额错误")};

    OrderRecord order;
    order.strPath = strPath;
    order.dwUserID = uint32_t(userId);
    order.nMoney = int(money);
    order.nScore = int(score);
    order.nInfullType = int(infullType);
    order.nPlatform = int(platform);
    hallserver::AccountStore* pLedger = nullptr;
    {
        // Only the pointer is read under the lock; the call to the store, which may take its time,
        // is made without it.
        std::lock_guard<std::mutex> lock(m_Mutex);
        pLedger = m_pLedger;
    }
    // User 0 (the single-player coin packs) has no account: such orders stay with the host.
    if (pLedger != nullptr && order.dwUserID != 0) {
        if (!MayActFor(order.dwUserID, dwPeer, "web order")) return {200, Refusal(6, hallserver::kTextNotLoggedOn)};
        hallserver::LedgerResult eResult = hallserver::LedgerResult::Ok;
        order.strOrderNum = pLedger->AddPayOrder(order.dwUserID, order.nScore, &eResult);
        // Has to come before the test for an empty number, which would otherwise report a failed
        // store as an unknown user.
        if (eResult == hallserver::LedgerResult::StoreFailed) return {200, Refusal(5, "下单失败，请稍后再试")};
        if (order.strOrderNum.empty()) return {200, Refusal(4, "用户不存在")};
        order.bInLedger = true;
    }
    // Reached without a number when there is no ledger or the order is user 0's.
    if (order.strOrderNum.empty()) {
        unsigned nOrder;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            nOrder = m_nNextOrder++;
        }
        order.strOrderNum = OwnOrderNumber(nOrder);
    }
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The log is only a record for callers of GetOrders; an order is valid even when it is not
        // kept there.
        AppendToLog(m_Orders, m_nOrderBytes, m_nMaxLogBytes, order);
    }
    Json::Value v(Json::objectValue);
    v["ret"] = 0;
    v["ordernum"] = order.strOrderNum;
    v["msg"] = "下单成功";
    // Bill clients get the number a second time, as XML inside the JSON.
    if (bBill) v["responseXML"] = "<order><ordernum>" + order.strOrderNum + "</ordernum></order>";
    return {200, ToJson(v)};
}

// Answers ret 0 with status 1 (confirmed) or 2 (refused) when the receipt is decided. When it
// can't be decided now, the answer is a ret other than 0 and no status.
WebHost::Reply WebHost::DeliverReceipt(const std::string& strBody, uint32_t dwPeer) {
    std::string body = strBody;
    while (!body.empty() && body.back() == '\0') body.pop_back();  // a re-sent receipt carries its NUL
    const std::map<std::string, std::string> form = ParseForm(body);
    const auto itOrder = form.find("ordernum");
    const auto itReceipt = form.find("json");
    if (itOrder == form.end() || itOrder->second.empty() || itReceipt == form.end())
        return {200, Refusal(1, "参数错误")};

    ReceiptRecord receipt;
    receipt.strOrderNum = itOrder->second;
    receipt.strReceipt = itReceipt->second;
    std::function<int(const ReceiptRecord&)> handler;
    hallserver::AccountStore* pLedger = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Copied under the lock and called without it, so the handler may itself use the host's
        // locked getters.
        handler = m_ReceiptHandler;
        pLedger = m_pLedger;
    }
    // The ledger knows the orders of earlier runs too; the host knows its own by their numbers.
    const uint32_t dwOrderUser = pLedger != nullptr ? pLedger->GetPayOrderUser(receipt.strOrderNum) : 0;
    receipt.bKnownOrder = dwOrderUser != 0 || IsOwnOrderNumber(receipt.strOrderNum);
    receipt.nStatus = handler ? handler(receipt) : DecideReceipt(receipt, pLedger, dwOrderUser, dwPeer);
    // The credit could not be stored: neither confirmed nor refused, the client keeps the receipt
    // and delivers it again.
    if (receipt.nStatus == kStatusNotStored) return {200, Refusal(5, "支付确认失败，请稍后再试")};
    // Kept by the client too, and delivered again once its user has logged on.
    if (receipt.nStatus == kStatusNotLoggedOn) return {200, Refusal(6, hallserver::kTextNotLoggedOn)};
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The two returns above come first, so a receipt the client is to deliver again is not
        // logged for that attempt.
        AppendToLog(m_Receipts, m_nReceiptBytes, m_nMaxLogBytes, receipt);
    }
    Json::Value v(Json::objectValue);
    v["ret"] = 0;
    v["status"] = receipt.nStatus;
    v["ordernum"] = receipt.strOrderNum;
    return {200, ToJson(v)};
}

int WebHost::DecideReceipt(const ReceiptRecord& receipt, hallserver::AccountStore* pLedger, uint32_t dwOrderUser,
                           uint32_t dwPeer) {
    // Without a ledger there is nothing to credit, and recognising the order's number is all that
    // decides.
    if (pLedger == nullptr) return receipt.bKnownOrder ? 1 : 2;
    // An order of user 0, the host's own: nothing to credit.
    if (dwOrderUser == 0 && receipt.bKnownOrder) return 1;
    // Only the order's own user, from where he is logged on, has its gold credited.
    if (dwOrderUser != 0 && !MayActFor(dwOrderUser, dwPeer, "web receipt")) return kStatusNotLoggedOn;
    // The receipt must pay for the order's pack.
    const hallserver::LedgerResult eResult =
        pLedger->CreditPayOrder(receipt.strOrderNum, ReceiptGold(receipt.strReceipt), nullptr, nullptr);
    if (eResult == hallserver::LedgerResult::StoreFailed) return kStatusNotStored;
    // AlreadyDone counts as confirmed: when the reply to a credited receipt was lost, the client
    // delivers it again and must hear 1, not a refusal.
    if (eResult == hallserver::LedgerResult::Ok || eResult == hallserver::LedgerResult::AlreadyDone) return 1;
    return 2;
}

// Order 7 gives "HW00000007" and the first eight digits of the digest over the secret and that
// head, 18 characters in all. szHead has room for the ten digits of the largest unsigned.
std::string WebHost::OwnOrderNumber(unsigned nOrder) const {
    char szHead[16];
    std::snprintf(szHead, sizeof(szHead), "HW%08u", nOrder);
    return szHead + Md5Hex(m_strOrderSecret + szHead).substr(0, kOrderDigestDigits);
}

// Recomputes the digest instead of looking the order up, so numbers are still known after their
// orders have left the log.
bool WebHost::IsOwnOrderNumber(const std::string& strOrderNum) const {
    // 18 to 20 characters: the number is padded to eight digits and may grow to ten. The length
    // test also keeps the subtraction below from wrapping.
    if (strOrderNum.size() < 2 + 8 + kOrderDigestDigits || strOrderNum.size() > 2 + 10 + kOrderDigestDigits ||
        strOrderNum.compare(0, 2, "HW") != 0)
        return false;
    const std::string head = strOrderNum.substr(0, strOrderNum.size() - kOrderDigestDigits);
    if (head.find_first_not_of("0123456789", 2) != std::string::npos) return false;
    return strOrderNum.compare(head.size(), kOrderDigestDigits,
                               Md5Hex(m_strOrderSecret + head).substr(0, kOrderDigestDigits)) == 0;
}

// Asks the sessions whether the user may act from this address. Without sessions the answer is
// false for everyone; a refusal by the sessions is logged with what was tried, for whom and from
// where.
bool WebHost::MayActFor(uint32_t dwUserID, uint32_t dwPeer, const char* pszWhat) {
    hallserver::Sessions* pSessions = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        pSessions = m_pSessions;
    }
    if (pSessions != nullptr && pSessions->Use(dwUserID, dwPeer)) return true;
    if (pSessions != nullptr)
        pSessions->LogRefusal(std::string(pszWhat) + " for user " + std::to_string(dwUserID) + " from " +
                              hallserver::Sessions::AddressText(dwPeer));
    return false;
}

}  // namespace hallweb
