// Server end of the framed, scrambled TCP protocol, shared by our loopback lobby and room servers.
//
// One thread per server runs a poll() loop over the listening socket, the accepted connections
// and a wake-up pipe. Each pass of the loop serves at most a few requests of each connection, so
// a link that sends thousands at once does not hold the others' requests behind its own. Every
// public operation may be called from any thread while the loop runs: all state sits behind one
// mutex, which the derived servers share for their own state. Sockets are only closed by the loop
// thread (or by Stop after the loop has ended).
//
// A request may be held (HoldRequestLocked): it is served again once the server's clock reaches
// the time given, and the connection's later requests wait behind it; the loop serves the others
// meanwhile. The port can be read without the mutex (a test's or a benchmark's thread asks for it
// while the loop is busy). A connection's receive buffer grows with what arrives and is given
// back once it is served.
//
// Who goes when there are too many: the rules of ConnectionLimits.h, which this server keeps by
// asking DecideAdmission for each newcomer with a view of its connections. Whether a connection's
// user is in a hand or round the derived server says (GetConnectionsInPlayLocked); a connection's
// request waits while it is held, or has arrived whole and is not served yet, or while the loop
// has not read the connection since it was accepted (a player's logon comes with his connection).
// A newcomer that takes another's place is admitted and the other closed at once. A refused
// newcomer has its first request answered with the derived server's refusal (OnRefusedRequest),
// and closes; a few wait for their first request at a time, the rest close at once. Each pass
// serves the connections it has before it accepts new ones. When the process has no descriptor
// left, a refused connection is closed for the accept, else one closing, else the oldest that has
// not logged on and whose request does not wait. A user's connections: past his cap, one bound by
// a request pushes out only his oldest bound by a request; one that logged on with the password
// pushes out his oldest, those bound by a request first.
//
// The log of received packets is for the tests (GetReceived, WaitForReceived): it keeps the newest
// packets up to a bound in bytes, and a server that runs for players turns it off
// (SetReceivedLog), so that nothing a peer sent stays once its connection is gone.
#pragma once

#include "LoopbackListener.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BaseTypes.h"
#include "ConnectionLimits.h"
#include "PacketCodec.h"

namespace hallserver {

// One packet a client sent, unscrambled.
struct ReceivedMessage {
    ConnId conn;
    DWORD dwUserID;  // user bound to the connection when it arrived; 0 when none
    WORD wMainCmdID;
    WORD wSubCmdID;
    std::vector<BYTE> data;
};

// Packets a test can have the server send to see how a client copes.
enum class BrokenPacket {
    BadCheckCode,  // a well-formed packet whose check code is off by one
    BadKind,       // a well-formed packet whose kind byte is 4
    SizeTooSmall,  // a header announcing 7 bytes
    SizeTooLarge,  // a header announcing 16393 bytes
};

class PacketServer {
public:
    typedef std::chrono::steady_clock Clock;

    PacketServer();
    virtual ~PacketServer();

    // Binds to an IPv4 loopback address (127.0.0.0/8) and port (0 picks a free port) and starts
    // the loop thread. False, with a reason in *pError, when the address is not loopback, the
    // bind fails or the server already runs.
    bool Start(const std::string& address, WORD wPort, std::string* pError = nullptr);
    // Ends the loop, joins its thread and closes every connection. Harmless when not running.
    void Stop();
    bool IsRunning() const;
    // The bound port (the chosen one when started with 0); 0 before Start.
    WORD GetPort() const;
    std::string GetAddress() const;

    // Open connections in the order they were accepted (those refused for want of room aside).
    std::vector<ConnId> GetConnections() const;
    size_t GetConnectionCount() const;
    // The newest connection bound to that user; 0 when none.
    ConnId FindUserConnection(DWORD dwUserID) const;
    // Waits until exactly nCount connections are open; false after the time-out.
    bool WaitForConnectionCount(size_t nCount, int nTimeoutMs) const;
    // The bytes the connections' receive buffers and held requests take.
    size_t GetReceiveBufferBytes() const;
    // The bytes the connections' send queues take.
    size_t GetSendBufferBytes() const;

    // Sends one packet to a connection that has sent its first packet. False when the
    // connection is unknown, closing, not keyed yet, or the payload exceeds 16384 bytes.
    bool SendTo(ConnId conn, WORD wMainCmdID, WORD wSubCmdID, const void* pData = nullptr, size_t nDataSize = 0);
    // Sends to every keyed connection; returns how many got it.
    size_t SendToAll(WORD wMainCmdID, WORD wSubCmdID, const void* pData = nullptr, size_t nDataSize = 0);
    // A keep-alive (main 0, sub 1) with the given payload; the client's echo is logged.
    bool SendKeepAlive(ConnId conn, const void* pData = nullptr, size_t nDataSize = 0);
    // Sends a keep-alive to every keyed connection every nIntervalMs (0 = never) and drops a
    // connection that has sent nothing for three intervals.
    void SetKeepAliveInterval(int nIntervalMs);

    // The back-off after a failed accept, the time-outs of silent connections and the bounds
    // (ConnectionLimits' defaults until set); may be set while running.
    void SetConnectionLimits(const ConnectionLimits& limits);
    // Accept calls that failed for want of descriptors or memory.
    size_t GetAcceptFailures() const;

    // The clock of held requests: a test's (null restores the steady clock). After moving a test's
    // clock, ClockMoved lets the loop see it.
    void SetClock(std::function<Clock::time_point()> clock);
    void ClockMoved();
    // Connections whose request is held now; waits until exactly nCount are.
    size_t GetHeldCount() const;
    bool WaitForHeldCount(size_t nCount, int nTimeoutMs) const;

    // The log of received packets keeps the newest, at most 10000 whose records and payloads take
    // at most nMaxBytes together; 0 turns it off and empties it. On with kDefaultLogBytes until set.
    static constexpr size_t kDefaultLogBytes = size_t(8) << 20;
    void SetReceivedLog(size_t nMaxBytes);
    // Every packet received that the log keeps (oldest first).
    std::vector<ReceivedMessage> GetReceived() const;
    void ClearReceived();
    // Waits until a logged packet matches; copies the first match into *pOut.
    bool WaitForReceived(const std::function<bool(const ReceivedMessage&)>& match, int nTimeoutMs,
                         ReceivedMessage* pOut = nullptr) const;
    // Waits for a packet with that command, from conn (0 = any connection).
    bool WaitForReceived(ConnId conn, WORD wMainCmdID, WORD wSubCmdID, int nTimeoutMs,
                         ReceivedMessage* pOut = nullptr) const;

    // Fault injection.
    // Closes the connection at once; queued output is discarded.
    bool DropConnection(ConnId conn);
    // A stalled connection is neither read nor written (keep-alives included) until released;
    // what the client sends waits in the socket, what the server sends waits in its queue.
    bool SetConnectionStalled(ConnId conn, bool bStalled);
    // Stalls or releases every connection, present and future.
    void SetStalled(bool bStalled);
    // Sends a packet that the client must refuse. BadCheckCode needs a keyed connection.
    bool SendBrokenPacket(ConnId conn, BrokenPacket eKind);

    PacketServer(const PacketServer&) = delete;
    PacketServer& operator=(const PacketServer&) = delete;

protected:
    // The hooks run on the loop thread with m_Mutex held. Derived destructors must call Stop()
    // so that no hook runs on a half-destroyed object.
    virtual void OnConnectionOpened(ConnId conn) {}
    // One packet of main command other than 0; false drops the connection.
    virtual bool OnMessage(ConnId conn, WORD wMainCmdID, WORD wSubCmdID, const BYTE* pData, WORD wDataSize) = 0;
    // The first request of a connection the server had no room for (see the header): the refusal
    // to send (of any size: the request is not checked). The connection closes once it is sent.
    virtual void OnRefusedRequest(ConnId conn, WORD wMainCmdID, WORD wSubCmdID, const BYTE* pData, WORD wDataSize) {}
    // The connection is gone (also for every connection when the server stops).
    virtual void OnConnectionClosed(ConnId conn) {}
    // The connections whose user is in a hand or round (a room's persons with gold at stake, not
    // those merely seated): never pushed out for a newcomer. Asked when newcomers come.
    virtual std::vector<ConnId> GetConnectionsInPlayLocked() const { return {}; }

    // Helpers for the hooks and for derived public operations; m_Mutex must be held.
    bool SendLocked(ConnId conn, WORD wMainCmdID, WORD wSubCmdID, const void* pData, size_t nDataSize);
    // Closes the connection once its queued output has been written.
    void CloseAfterFlushLocked(ConnId conn);
    void DropLocked(ConnId conn);
    // How a connection came to act for a user: it logged on with the password, or a request of it
    // named him (the lobby's fresh links of the user's own client).
    enum class Binding { Password, Request };
    // Binds the connection to the user (0: to nobody). A bound connection no longer counts among
    // those of its address that have not logged on; past the cap per user, the user's oldest go
    // (see the header).
    void BindUserLocked(ConnId conn, DWORD dwUserID, Binding eBinding = Binding::Password);
    DWORD GetBoundUserLocked(ConnId conn) const;
    // The peer's IPv4 address in host order; 0 for a connection without a socket.
    uint32_t GetPeerAddressLocked(ConnId conn) const;
    bool IsOpenLocked(ConnId conn) const;
    // A connection without a socket, from that peer address: the hooks can be driven without a
    // network (the fuzz targets, the simulations); what is sent to it is refused as to a connection
    // not keyed yet. It holds no place toward the bounds.
    ConnId AddDetachedConnectionLocked(uint32_t dwPeer = 0);
    // From OnMessage: the request being served is held until the clock reaches tUntil, then served
    // again; the connection's later requests wait. A connection whose peer closes meanwhile goes
    // with its held request unserved.
    void HoldRequestLocked(ConnId conn, Clock::time_point tUntil);
    Clock::time_point NowLocked() const { return m_Clock ? m_Clock() : Clock::now(); }

    mutable std::mutex m_Mutex;

private:

    struct Connection {
        ConnId id = 0;
        int fd = -1;
        CServerPacketCodec codec;
        std::vector<BYTE> in;  // received bytes; those from inStart on are not served yet
        size_t inStart = 0;
        bool peerClosed = false;    // the client closed: what it sent before is still served
        std::vector<BYTE> out;  // bytes waiting to be written
        bool stalled = false;
        bool dropping = false;      // close at the next loop pass, output discarded
        bool closeAfterFlush = false;
        DWORD dwUserID = 0;
        bool bByPassword = false;   // bound to dwUserID by a logon with the password
        bool bHoldAsked = false;    // HoldRequestLocked was called while its request was served
        bool held = false;          // a request waits until heldUntil
        Clock::time_point heldUntil;
        WORD wHeldMain = 0, wHeldSub = 0;
        std::vector<BYTE> heldData;
        Clock::time_point opened;
        Clock::time_point lastHeard;
        DWORD dwKeepAliveSerial = 0;
        uint32_t dwPeer = 0;
        bool bRead = false;     // the loop has read it since it was accepted
        bool bRefused = false;  // no room for it: its first request gets the refusal, then it closes
    };

    void Run();
    void Wake();
    void AcceptLocked();
    void ReadLocked(Connection& c);
    // Serves the connection's next few packets that have arrived whole, with the control packets
    // among them (first its held request, when its time has come); false when none has.
    bool ServeLocked(Connection& c);
    // Runs the hook on one request; a hold it asks for keeps the request (copied unless it is the
    // held one served again).
    void DispatchLocked(Connection& c, WORD wMainCmdID, WORD wSubCmdID, const BYTE* pData, WORD wDataSize);
    // Whether the connection has a request to serve now.
    bool IsDueLocked(const Connection& c, Clock::time_point now) const;
    bool HasPacketLocked(const Connection& c) const;
    static bool InputFull(const Connection& c);
    void FlushLocked(Connection& c);
    void KeepAliveLocked(Clock::time_point now);
    // Drops the connections silent past their time-out; lowers *pWaitMs to the next one.
    void ExpireLocked(Clock::time_point now, int* pWaitMs);
    void CloseLocked(Connection& c);
    // Whether a request of the connection waits (see the header).
    bool IsWaitingLocked(const Connection& c) const;
    // What counts toward the bounds: the open connections, those closing once their last answer is
    // written included, but those refused.
    static bool CountsTowardBoundsLocked(const Connection& c);
    // What DecideAdmission sees of the connection; inPlay sorted.
    LinkView ViewLocked(const Connection& c, const std::vector<ConnId>& inPlay) const;
    // Closes the socket of a refused connection, else of one closing, else of the oldest that has
    // not logged on and whose request does not wait, now (a descriptor for the accept); false when
    // there is none.
    bool FreeDescriptorLocked();
    // A newcomer without room: refused (see the header).
    void RefuseLocked(Connection& c);
    size_t GetConnectionCountLocked() const;
    bool QueueLocked(Connection& c, const BYTE* pData, size_t n);
    bool EncodeLocked(Connection& c, WORD wMainCmdID, WORD wSubCmdID, const void* pData, size_t nDataSize,
                      std::vector<BYTE>& wire);
    void LogLocked(const Connection& c, WORD wMainCmdID, WORD wSubCmdID, const BYTE* pData, WORD wDataSize);
    Connection* FindLocked(ConnId conn);
    const Connection* FindLocked(ConnId conn) const;

    std::thread m_Thread;
    bool m_bRunning = false;
    bool m_bStopping = false;
    ConnectionLimits m_Limits;
    Acceptor m_Acceptor;  // without a cap per address: newcomers are admitted by DecideAdmission
    std::string m_strAddress;
    std::atomic<WORD> m_wPort{0};  // read without the mutex
    LoopbackListener m_Listener;  // the listening socket, the wake-up pipe, the port
    std::function<Clock::time_point()> m_Clock;
    bool m_bServingHeld = false;
    ConnId m_NextConnId = 1;
    std::map<ConnId, Connection> m_Connections;
    size_t m_nRefused = 0;          // connections refused, not closed yet
    std::vector<BYTE> m_ReadBuffer;  // what one recv brings, before it joins a connection's input
    bool m_bStallAll = false;
    int m_nKeepAliveMs = 0;
    Clock::time_point m_NextKeepAlive;
    std::deque<ReceivedMessage> m_Received;
    size_t m_nLogBytes = 0;  // what m_Received's records and payloads take
    size_t m_nMaxLogBytes = kDefaultLogBytes;
    mutable std::condition_variable m_Changed;  // a packet was logged or a connection came or went
};

}  // namespace hallserver
