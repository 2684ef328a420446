/*
 * Sends one HTTP POST at a time over a plain TCP socket and reads the reply into the caller's
 * buffer. A request parses its URL, reuses the kept connection or makes a new one, sends header
 * and body under one deadline, then passes each received piece to the reply reader until that
 * reports something other than kMore. The reader holds the parsing state of one reply and must be
 * reset before each exchange. The socket is non-blocking, so the waits happen in poll, measured by
 * a replaceable millisecond clock. The connection outlives a request only after a successful
 * reply.
 */
#include "HttpClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

// A monotonic clock: setting the system time neither shortens nor extends a running deadline or
// the keep-alive age.
int64_t SteadyNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Longest single wait, so that a clock set for tests is looked at again soon.
const int kWaitSliceMs = 100;

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// Text made only of blanks lets b run up to e and comes back empty.
std::string Trim(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && IsSpace(text[b])) ++b;
    while (e > b && IsSpace(text[e - 1])) --e;
    return text.substr(b, e - b);
}

// Changes ASCII letters only, so the result does not depend on the locale.
std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return text;
}

// A comma-separated header value holds the token (any case).
bool HasToken(const std::string& value, const char* pszToken) {
    // Only the value is lowered, so the token must be passed in lower case. Whole items are
    // compared: "Keep-Alive, Close" holds "close", "closed" does not.
    const std::string lower = Lower(value);
    size_t start = 0;
    for (;;) {
        const size_t comma = lower.find(',', start);
        if (Trim(lower.substr(start, comma == std::string::npos ? std::string::npos : comma - start)) == pszToken)
            return true;
        if (comma == std::string::npos) return false;
        start = comma + 1;
    }
}

// Text that cannot go into a request line or a header unchanged.
bool HasUnsafeByte(const std::string& text) {
    // The unsigned type matters: where char is signed, bytes from 0x80 up would be negative,
    // compare below the space and be refused, and UTF-8 paths with them.
    for (unsigned char c : text) {
        if (c <= ' ' || c == 0x7F) return true;
    }
    return false;
}

}  // namespace

// ---- CHttpReplyReader ----------------------------------------------------------------

void CHttpReplyReader::Reset(char* pOut, int nCapacity) {
    m_pOut = pOut;
    // Without a buffer the capacity is 0, so any reply with a body ends as too long before a copy
    // to the null pointer could happen.
    m_nCapacity = pOut != nullptr && nCapacity > 0 ? nCapacity : 0;
    m_strHeader.clear();
    m_nContentLength = kUnknown;
    m_bReadToClose = false;
    m_nBodyLength = 0;
    m_bCloseAfter = false;
    m_bSurplus = false;
    m_bAnyByte = false;
    m_nDone = kMore;
}

// Takes the reply in pieces of any size. Once a result other than kMore is reached it is stored in
// m_nDone, and later calls return the same value.
int CHttpReplyReader::Feed(const char* pData, int nLength) {
    if (pData == nullptr || nLength <= 0) return m_nDone;
    if (m_nDone != kMore) {
        m_bSurplus = true;  // bytes after the reply: the connection is out of step
        return m_nDone;
    }
    m_bAnyByte = true;

    int i = 0;
    if (!IsHeaderComplete()) {
        // The header is collected byte by byte, because its end may fall anywhere in a piece or be
        // split across two. Bytes after the blank line stay at index i for the body code below.
        while (i < nLength && !IsHeaderComplete()) {
            m_strHeader.push_back(pData[i++]);
            const size_t n = m_strHeader.size();
            if (n >= 4 && m_strHeader.compare(n - 4, 4, "\r\n\r\n") == 0) {
                const int r = ParseResponseHeader();
                if (r != kMore) return m_nDone = r;
            } else if (n >= size_t(kMaxHeader)) {
                return m_nDone = HTTP_RESULT_BAD_HEADER;
            }
        }
        if (!IsHeaderComplete()) return kMore;
    }

    const int nRest = nLength - i;
    if (!m_bReadToClose) {
        // Never copies past the announced length, which was checked against the capacity when the
        // header was parsed. With 10 announced, 8 stored and 5 arriving, 2 are copied and the
        // other 3 only set the surplus mark.
        const int nTake = std::min(nRest, m_nContentLength - m_nBodyLength);
        if (nTake > 0) std::memcpy(m_pOut + m_nBodyLength, pData + i, size_t(nTake));
        m_nBodyLength += nTake;
        if (nRest > nTake) m_bSurplus = true;
        // Also reached with an announced length of 0: the reply is then complete as soon as its
        // header is.
        if (m_nBodyLength == m_nContentLength) return m_nDone = Finish();
        return kMore;
    }
    // Without an announced length the capacity is checked per piece. A piece that does not fit is
    // refused whole, so nothing is written beyond the buffer.
    if (nRest > m_nCapacity - m_nBodyLength) return m_nDone = HTTP_RESULT_BODY_TOO_LONG;
    if (nRest > 0) std::memcpy(m_pOut + m_nBodyLength, pData + i, size_t(nRest));
    m_nBodyLength += nRest;
    return kMore;
}

// Tells the reader that no more bytes will come. An orderly close completes only a body without an
// announced length; with one, Feed would already have finished it, so the body is short.
int CHttpReplyReader::End(bool bClean) {
    if (m_nDone != kMore) return m_nDone;
    if (!IsHeaderComplete()) return m_nDone = HTTP_RESULT_BAD_HEADER;
    if (m_bReadToClose && bClean) return m_nDone = Finish();
    return m_nDone = HTTP_RESULT_BODY_CUT;
}

int CHttpReplyReader::Finish() const { return m_nBodyLength > 0 ? HTTP_RESULT_OK : HTTP_RESULT_EMPTY_BODY; }

// The status line must read "HTTP/<version> <3 digits>[ <reason>]"; of the fields only
// "Content-Length" (decimal digits, at most 9) and "Connection" matter.
int CHttpReplyReader::ParseResponseHeader() {
    const std::string& h = m_strHeader;
    const size_t nStatusEnd = h.find("\r\n");
    const std::string status = h.substr(0, nStatusEnd);
    const size_t sp = status.find(' ');
    // For "HTTP/1.1 200" sp is 8 and the size 12, so sp + 4 just fits and no reason is needed.
    // "HTTP/1.1 2000" fails, as a digit stands where the space must be.
    if (status.compare(0, 5, "HTTP/") != 0 || sp == std::string::npos || sp + 4 > status.size() ||
        (sp + 4 < status.size() && status[sp + 4] != ' '))
        return HTTP_RESULT_BAD_STATUS;
    int nCode = 0;
    for (size_t k = sp + 1; k < sp + 4; ++k) {
        if (status[k] < '0' || status[k] > '9') return HTTP_RESULT_BAD_STATUS;
        nCode = nCode * 10 + (status[k] - '0');
    }
    // A redirect is reported to the caller under its own code and is not followed.
    if (nCode == 302) return HTTP_RESULT_REDIRECT;
    if (nCode != 200 && nCode != 206) return HTTP_RESULT_BAD_STATUS;

    int nLength = kUnknown;
    size_t pos = nStatusEnd + 2;
    while (pos < h.size()) {
        const size_t eol = h.find("\r\n", pos);
        if (eol == std::string::npos || eol == pos) break;  // the blank line
        const std::string line = h.substr(pos, eol - pos);
        pos = eol + 2;
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string name = Lower(Trim(line.substr(0, colon)));
        const std::string value = Trim(line.substr(colon + 1));
        if (name == "content-length") {
            // Nine digits give at most 999999999, which fits an int, so the sum below cannot
            // overflow.
            if (value.empty() || value.size() > 9) return HTTP_RESULT_BAD_HEADER;
            int n = 0;
            for (char c : value) {
                if (c < '0' || c > '9') return HTTP_RESULT_BAD_HEADER;
                n = n * 10 + (c - '0');
            }
            // A repeated length is accepted when it agrees; two different values leave the end of
            // the body undecided.
            if (nLength != kUnknown && nLength != n) return HTTP_RESULT_BAD_HEADER;
            nLength = n;
        } else if (name == "connection") {
            if (HasToken(value, "close")) m_bCloseAfter = true;
        }
    }
    // With no length given, the host's closing of the connection marks the end of the body.
    if (nLength == kUnknown) {
        m_bReadToClose = true;
        return kMore;
    }
    if (nLength > m_nCapacity) return HTTP_RESULT_BODY_TOO_LONG;
    m_nContentLength = nLength;
    return kMore;
}

// ---- GCHttpClient --------------------------------------------------------------------

GCHttpClient::GCHttpClient() : m_pfnNow(&SteadyNowMs) {}

GCHttpClient::~GCHttpClient() { CloseConnection(); }

// Zero turns keep-alive off and drops a connection that is already open.
void GCHttpClient::SetKeepAliveTime(int nSeconds) {
    m_nKeepAlive = std::max(0, nSeconds);
    if (m_nKeepAlive == 0) CloseConnection();
}

void GCHttpClient::SetTimeouts(int nConnectMs, int nReceiveMs) {
    m_nConnectTimeoutMs = std::max(0, nConnectMs);
    m_nReceiveTimeoutMs = std::max(0, nReceiveMs);
}

void GCHttpClient::SetClock(int64_t (*pfnNowMs)()) { m_pfnNow = pfnNowMs ? pfnNowMs : &SteadyNowMs; }

// Splits a URL into host, port and path. "host:8080/a/b" gives "host", 8080 and "a/b"; the path
// loses its leading slash, which SendRequest puts back. Any output pointer may be null.
void GCHttpClient::ParseUrl(const char* pszUrl, std::string* pHost, int* pPort, std::string* pPath) {
    const std::string url = pszUrl ? pszUrl : "";
    size_t start = 0;
    if (url.compare(0, 7, "http://") == 0) {
        start = 7;
    } else if (url.compare(0, 8, "https://") == 0) {
        start = 8;
    }
    const size_t slash = start + 1 < url.size() ? url.find('/', start + 1) : std::string::npos;
    std::string host = url.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    std::string path = slash == std::string::npos ? std::string() : url.substr(slash + 1);
    int nPort = 80;
    const size_t colon = host.find(':');
    if (colon != std::string::npos) {
        const std::string digits = host.substr(colon + 1);
        // A colon replaces the default 80. An empty, non-numeric, too long or out-of-range port
        // becomes 0, which Connect refuses.
        nPort = 0;
        if (!digits.empty() && digits.size() <= 5) {
            for (char c : digits) {
                if (c < '0' || c > '9') {
                    nPort = -1;
                    break;
                }
                nPort = nPort * 10 + (c - '0');
            }
        }
        if (nPort < 1 || nPort > 65535) nPort = 0;
        host.erase(colon);
    }
    if (pHost) *pHost = host;
    if (pPort) *pPort = nPort;
    if (pPath) *pPath = path;
}

namespace {

// Waits until the socket is ready for the events or the deadline passes: 1 ready (or in
// error, which the next call finds out), 0 time-out, -1 failure.
int WaitFor(int fd, short events, int64_t nDeadline, int64_t (*pfnNow)()) {
    for (;;) {
        // The remaining time is computed anew each round, so slices and interrupted polls do not
        // extend the wait: 250 ms left means waits of about 100, 100 and 50.
        const int64_t nLeft = nDeadline - pfnNow();
        if (nLeft <= 0) return 0;
        pollfd p = {fd, events, 0};
        const int r = poll(&p, 1, int(std::min<int64_t>(nLeft, kWaitSliceMs)));
        if (r > 0) return 1;
        if (r < 0 && errno != EINTR) return -1;
    }
}

}  // namespace

int GCHttpClient::Request(const char* pszUrl, char* pOutBuf, int* pOutLen, const void* pBody, int nBodyLen,
                          int nOutCapacity) {
    // Cleared before anything can fail, so each failing return leaves a length of 0.
    if (pOutLen) *pOutLen = 0;
    m_pOutBuf = pOutBuf;
    m_pOutLen = pOutLen;
    m_nOutCapacity = pOutBuf != nullptr ? std::max(0, nOutCapacity) : 0;
    m_Reader.Reset(nullptr, 0);  // no header from an earlier request
    m_strUrl = pszUrl ? pszUrl : "";
    ParseUrl(m_strUrl.c_str(), &m_strHost, &m_nPort, &m_strPath);
    if (pBody == nullptr || nBodyLen < 0) nBodyLen = 0;
    if (HasUnsafeByte(m_strHost) || HasUnsafeByte(m_strPath)) return HTTP_RESULT_SEND_FAILED;

    const int64_t now = m_pfnNow();
    // A connection serves only the same host and port and only while young enough. With 30 seconds
    // set, it is reused at 29999 ms and closed at 30000, counted from the start of the last
    // request.
    if (m_nSocket >= 0 && (m_strHost != m_strLastHost || m_nPort != m_nLastPort ||
                           now - m_nLastUse >= int64_t(m_nKeepAlive) * 1000))
        CloseConnection();
    // An idle kept connection has nothing to read: what is there is the host's close or
    // bytes that belong to no request, and either way the connection is done.
    if (m_nSocket >= 0) {
        // A zero timeout makes this a look without waiting; a poll error closes the connection
        // too.
        pollfd p = {m_nSocket, POLLIN, 0};
        if (poll(&p, 1, 0) != 0) CloseConnection();
    }
    const bool bReused = m_nSocket >= 0;
    if (!bReused) {
        const int r = Connect(m_strHost, m_nPort);
        if (r != 0) return r;
    }
    m_strLastHost = m_strHost;
    m_nLastPort = m_nPort;
    m_nLastUse = now;

    int r = SendAndReceive(pBody, nBodyLen);
    // A kept connection that the host has closed meanwhile fails before any reply byte: the
    // request goes once more over a fresh connection. Other failures are final, so a request
    // the host has seen is never sent twice and a silent host is waited for only once.
    if (bReused && !m_Reader.HasBytes() &&
        (r == HTTP_RESULT_SEND_FAILED || r == HTTP_RESULT_BAD_HEADER || r == HTTP_RESULT_BODY_CUT)) {
        // Must come before Connect, which overwrites m_nSocket; the old descriptor would otherwise
        // leak.
        CloseConnection();
        const int c = Connect(m_strHost, m_nPort);
        if (c != 0) return c;
        m_nLastUse = m_pfnNow();
        r = SendAndReceive(pBody, nBodyLen);
    }
    // After any failure, including an empty body, unread bytes of this reply could be taken for
    // the next one, so the connection is not kept.
    if (m_nSocket >= 0 && (r != HTTP_RESULT_OK || m_nKeepAlive == 0 || !m_Reader.CanKeepConnection()))
        CloseConnection();
    return r;
}

// Returns 0 with m_nSocket set, or a result code with m_nSocket unchanged. The caller must have
// closed the previous socket.
int GCHttpClient::Connect(const std::string& strHost, int nPort) {
    if (strHost.empty() || nPort <= 0 || nPort > 65535) return HTTP_RESULT_NO_CONNECTION;
    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    char szPort[12];  // room for any int: the digits are never cut
    std::snprintf(szPort, sizeof(szPort), "%d", nPort);
    addrinfo* pList = nullptr;
    if (getaddrinfo(strHost.c_str(), szPort, &hints, &pList) != 0 || pList == nullptr) return HTTP_RESULT_NO_CONNECTION;

    int fd = -1;
    int result = HTTP_RESULT_NO_CONNECTION;
    // Addresses are tried in the resolver's order until one connects. Each gets the full connect
    // timeout, so two silent addresses can take twice as long.
    for (addrinfo* p = pList; p != nullptr && fd < 0; p = p->ai_next) {
        if (p->ai_family != AF_INET && p->ai_family != AF_INET6) continue;
        fd = socket(p->ai_family, p->ai_socktype | SOCK_CLOEXEC, p->ai_protocol);
        if (fd < 0) continue;
        const int on = 1;
        if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0 ||
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)) != 0) {
            close(fd);
            fd = -1;
            break;  // a socket option that cannot be set fails the request
        }
        // Non-blocking mode lets connect, send and recv return at once, so that WaitFor can
        // enforce the time limits.
        const int flags = fcntl(fd, F_GETFL, 0);
        if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
            close(fd);
            fd = -1;
            break;
        }
        bool bConnected = connect(fd, p->ai_addr, p->ai_addrlen) == 0;
        if (!bConnected && errno == EINPROGRESS &&
            WaitFor(fd, POLLOUT, m_pfnNow() + m_nConnectTimeoutMs, m_pfnNow) == 1) {
            // A socket also turns writable when its connect has failed; only SO_ERROR tells the
            // two apart.
            int err = 0;
            socklen_t len = sizeof(err);
            bConnected = getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
        }
        if (!bConnected) {
            close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(pList);
    if (fd < 0) return result;
    m_nSocket = fd;
    return 0;
}

int GCHttpClient::SendAndReceive(const void* pBody, int nBodyLen) {
    m_Reader.Reset(m_pOutBuf, m_nOutCapacity);
    // One deadline covers sending and all receiving: with 10 seconds allowed and 3 spent sending,
    // 7 remain for the reply. A trickling host does not renew it.
    const int64_t nDeadline = m_pfnNow() + m_nReceiveTimeoutMs;
    int r = SendRequest(pBody, nBodyLen, nDeadline);
    if (r != 0) return r;
    do {
        r = ReceiveOnce(nDeadline);
    } while (r == CHttpReplyReader::kMore);
    // The length is set only on success. After a failure the buffer may hold part of a body while
    // the length still reads 0.
    if (r == HTTP_RESULT_OK && m_pOutLen) *m_pOutLen = m_Reader.GetBodyLength();
    return r;
}

int GCHttpClient::SendRequest(const void* pBody, int nBodyLen, int64_t nDeadline) {
    char szLength[32];
    std::snprintf(szLength, sizeof(szLength), "%d", nBodyLen);
    std::string text;
    text.reserve(256 + m_strPath.size() + size_t(nBodyLen));
    // Asking as HTTP/1.0 keeps a conforming host from answering in chunks, which the reader does
    // not decode.
    text += "POST /" + m_strPath + " HTTP/1.0\r\n";
    text += "Host:" + m_strHost + "\r\n";
    text += std::string("Content-Length:") + szLength + "\r\n";
    text += "Content-type:application/x-www-form-urlencoded\r\n";
    text += "Accept:*/*\r\n";
    text += "User-Agent:Mozilla/5.0 (compatible; MSIE 7.0; Windows NT 5.1)\r\n";
    text += "Connection:Keep-Alive\r\n";
    text += "Cache-Control:no-cache\r\n";
    text += "\r\n";
    // Header and body share one buffer, so with TCP_NODELAY set a short body does not travel as a
    // separate small packet.
    if (nBodyLen > 0) text.append(static_cast<const char*>(pBody), size_t(nBodyLen));

    size_t nSent = 0;
    while (nSent < text.size()) {
        // send may take only part of the text, hence the offset. MSG_NOSIGNAL turns a write to a
        // closed connection into an error return instead of a SIGPIPE, which by default ends the
        // process.
        const ssize_t n = send(m_nSocket, text.data() + nSent, text.size() - nSent, MSG_NOSIGNAL);
        if (n > 0) {
            nSent += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const int w = WaitFor(m_nSocket, POLLOUT, nDeadline, m_pfnNow);
            if (w == 0) return HTTP_RESULT_TIMEOUT;
            if (w < 0) return HTTP_RESULT_SEND_FAILED;
            continue;
        }
        return HTTP_RESULT_SEND_FAILED;
    }
    return 0;
}

// Waits for and handles one piece of the reply. kMore asks the caller to call again with the same
// deadline.
int GCHttpClient::ReceiveOnce(int64_t nDeadline) {
    const int w = WaitFor(m_nSocket, POLLIN, nDeadline, m_pfnNow);
    if (w == 0) return HTTP_RESULT_TIMEOUT;
    if (w < 0) return m_Reader.End(false);
    const ssize_t n = recv(m_nSocket, m_RecvBuffer, sizeof(m_RecvBuffer), 0);
    if (n > 0) return m_Reader.Feed(m_RecvBuffer, int(n));
    // Zero bytes mean the host closed in order, which may complete a body; a receive error below
    // counts as a cut.
    if (n == 0) return m_Reader.End(true);
    // Readiness can prove false or a signal can interrupt; neither says anything about the reply,
    // so the wait is repeated.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return CHttpReplyReader::kMore;
    return m_Reader.End(false);
}

// May be called repeatedly: -1 marks that there is no connection, and a second close could hit a
// descriptor number reused elsewhere.
void GCHttpClient::CloseConnection() {
    if (m_nSocket < 0) return;
    shutdown(m_nSocket, SHUT_RDWR);
    close(m_nSocket);
    m_nSocket = -1;
}
