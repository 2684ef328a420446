// HTTP/1.0 POST over a plain TCP connection: one request at a time, blocking the calling
// thread, with the connection kept for the next request to the same host and port.
//
// Every request is a POST; "https://" URLs are sent in plain text like any other. The reply
// body is handed back as raw bytes.
#pragma once

#include <cstdint>
#include <string>

// Result codes of GCHttpClient::Request.
enum {
    HTTP_RESULT_OK = 0,             // complete, with at least one body byte
    HTTP_RESULT_NO_CONNECTION = 2,  // unresolvable host, nothing accepts, a socket option fails
    HTTP_RESULT_SEND_FAILED = 4,
    HTTP_RESULT_BAD_HEADER = 5,     // no complete, readable header (too long, cut off, bad length)
    HTTP_RESULT_BAD_STATUS = 6,     // status other than 200, 206 and 302
    HTTP_RESULT_BODY_CUT = 7,       // the connection ended or failed before the body was complete
    HTTP_RESULT_TIMEOUT = 8,        // the host did not answer within the time limit
    HTTP_RESULT_REDIRECT = 9,       // 302 (not followed)
    HTTP_RESULT_EMPTY_BODY = 10,    // complete, but the body is empty
    HTTP_RESULT_BODY_TOO_LONG = 11, // the body does not fit the caller's buffer
};

// Reads one reply from the bytes as they arrive, in chunks of any size. Knows nothing of
// sockets, so every odd split of a reply behaves the same.
//
// The header, blank line included, may take at most kMaxHeader bytes. A reply with a
// "Content-Length" ends after that many body bytes; one without ends when the peer closes.
class CHttpReplyReader {
public:
    enum { kMaxHeader = 512, kMore = -1 };

    // Starts a reply whose body goes to pOut, which takes at most nCapacity bytes.
    void Reset(char* pOut, int nCapacity);
    // Takes the next bytes. kMore while the reply goes on; else the request's result code.
    int Feed(const char* pData, int nLength);
    // The peer closed (bClean) or the connection failed: the request's result code.
    int End(bool bClean);

    bool IsHeaderComplete() const { return m_nContentLength != kUnknown || m_bReadToClose; }
    int GetBodyLength() const { return m_nBodyLength; }
    // Any byte of the reply has arrived.
    bool HasBytes() const { return m_bAnyByte; }
    // The connection can carry another request after this reply.
    bool CanKeepConnection() const { return !m_bReadToClose && !m_bCloseAfter && !m_bSurplus; }
    const std::string& GetHeader() const { return m_strHeader; }

private:
    enum { kUnknown = -1 };
    int ParseResponseHeader();
    int Finish() const;

    char* m_pOut = nullptr;
    int m_nCapacity = 0;
    std::string m_strHeader;
    int m_nContentLength = kUnknown;  // kUnknown until the header is read (and without one)
    bool m_bReadToClose = false;      // the header gave no length: the body ends at close
    int m_nBodyLength = 0;
    bool m_bCloseAfter = false;       // "Connection: close"
    bool m_bSurplus = false;          // bytes beyond the announced length arrived
    bool m_bAnyByte = false;
    int m_nDone = kMore;              // the result once decided
};

class GCHttpClient {
public:
    GCHttpClient();
    // Closes an open connection.
    virtual ~GCHttpClient();

    // Performs one POST of the body to the URL. The reply body goes to pOutBuf, which takes at
    // most nOutCapacity bytes (a longer body gives HTTP_RESULT_BODY_TOO_LONG); its length goes
    // to *pOutLen (0 unless the result is HTTP_RESULT_OK). The caller terminates the text.
    int Request(const char* pszUrl, char* pOutBuf, int* pOutLen, const void* pBody, int nBodyLen,
                int nOutCapacity);

    // How long an idle connection is reused; 0 closes an open one at once.
    void SetKeepAliveTime(int nSeconds);
    // Limits of one connect and of one request's send and receive (30 s each by default).
    void SetTimeouts(int nConnectMs, int nReceiveMs);
    // The clock that times keep-alive and the limits, in milliseconds (a steady clock by default).
    void SetClock(int64_t (*pfnNowMs)());

    std::string GetHost() const { return m_strHost; }
    int GetPort() const { return m_nPort; }
    std::string GetResponseHeader() const { return m_Reader.GetHeader(); }
    bool IsConnected() const { return m_nSocket >= 0; }

    // Splits a URL: the host follows "http://" or "https://" (or starts the URL), the path is
    // what follows the next "/" (without it), and a ":port" after the host gives the port (80
    // without one; 0 when it is not a number from 1 to 65535).
    static void ParseUrl(const char* pszUrl, std::string* pHost, int* pPort, std::string* pPath);

    GCHttpClient(const GCHttpClient&) = delete;
    GCHttpClient& operator=(const GCHttpClient&) = delete;

private:
    int Connect(const std::string& strHost, int nPort);
    int SendAndReceive(const void* pBody, int nBodyLen);
    int SendRequest(const void* pBody, int nBodyLen, int64_t nDeadline);
    // Waits for and reads one chunk: CHttpReplyReader::kMore to go on, else a result code.
    int ReceiveOnce(int64_t nDeadline);
    void CloseConnection();

    std::string m_strUrl;
    std::string m_strHost;
    int m_nPort = 0;
    std::string m_strPath;
    int m_nSocket = -1;
    char m_RecvBuffer[4096];
    CHttpReplyReader m_Reader;
    char* m_pOutBuf = nullptr;
    int* m_pOutLen = nullptr;
    int m_nOutCapacity = 0;
    std::string m_strLastHost;
    int m_nLastPort = 0;
    int64_t m_nLastUse = 0;  // clock at the start of the last request on the connection
    int m_nKeepAlive = 15;
    int m_nConnectTimeoutMs = 30000;
    int m_nReceiveTimeoutMs = 30000;
    int64_t (*m_pfnNow)();
};
