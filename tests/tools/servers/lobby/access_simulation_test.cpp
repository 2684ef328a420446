// The servers' promises on password checks, checked by a seeded simulation: the real lobby and
// rooms (their request handlers, on connections without sockets), their access guard and the
// account store (which keeps the machines each account logs on from), driven on a clock of the
// simulation's own by crowds of guessers on every road (the lobby's logon, the rooms' logons, and
// the bank password's check, change, withdrawal and gift from the player's machine), from one to
// 32 machines, with restarts of the servers, a full disk, throw-away accounts logging on from many
// machines, and the player on his own machine and on a new one. Held requests come back in any
// order across the servers. Each seed checks every promise:
//
//   1. A key is checked at most once per due time: an account's check begins no earlier than its
//      failures so far allow (the rules' delays), never while another check of it is under way;
//      the same for an address, for the checks that needed its turn.
//   2. Only a password compared passes or fails: a wrong one never passes, a right one never
//      fails, whatever the store does.
//   3. No request is refused: every request ends checked, or gone with its connection; once the
//      crowds stop, every request still waiting is checked within its place in line.
//   4. The player's right password from his own machine is checked within the account's largest
//      delay of his asking, unless requests of his own machine for his account came first (each
//      of those costs one due time); from a new machine, within one largest delay per request
//      that went before his in the guard's order when he asked.
//   5. A held request asks again a bounded number of times: no server spins on it.
//   6. Nothing is left of a request once its connection closes.
//
// A failing seed is printed; HALL_SIM_SEED=N replays it, HALL_SIM_SEEDS=N runs N seeds from
// HALL_SIM_FIRST_SEED (tools/simulation/run runs many).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "AccountStore.h"
#include "LobbyServer.h"
#include "RoomServer.h"
#include "ServerProtocol.h"
#include "../server_test_util.h"

using namespace hallserver;
using namespace servertest;

namespace {

typedef AccessGuard::Clock Clock;
typedef std::chrono::milliseconds ms;
const WORD kKind = 163;
const DWORD kPlayer = AccountStore::kFirstUserID;  // demo01
const DWORD kOtherPlayer = kPlayer + 1;            // demo02
const uint32_t kPlayersMachine = 0x7F000001;       // 127.0.0.1
const uint32_t kNewMachine = 0x7F090009;           // 127.9.0.9: never used by anyone else

std::string AddressText(uint32_t dwAddress) { return Sessions::AddressText(dwAddress); }

// A server of the simulation: its handlers reached on connections without sockets from any
// address; what it sends them goes nowhere (the guard's observer tells what came of a check).
template <class Base>
class SimServer : public Base {
public:
    template <class... Args>
    explicit SimServer(Args&&... args) : Base(std::forward<Args>(args)...) {}
    ~SimServer() override {
        std::lock_guard<std::mutex> lock(this->m_Mutex);
        for (ConnId conn : m_Open) this->OnConnectionClosed(conn);
    }
    ConnId Add(uint32_t dwAddress) {
        std::lock_guard<std::mutex> lock(this->m_Mutex);
        const ConnId conn = this->AddDetachedConnectionLocked(dwAddress);
        m_Open.insert(conn);
        return conn;
    }
    void Deliver(ConnId conn, WORD wMain, WORD wSub, const std::vector<BYTE>& data) {
        std::lock_guard<std::mutex> lock(this->m_Mutex);
        if (!m_Open.count(conn)) return;
        if (!this->OnMessage(conn, wMain, wSub, data.data(), static_cast<WORD>(data.size()))) CloseLocked(conn);
    }
    void Close(ConnId conn) {
        std::lock_guard<std::mutex> lock(this->m_Mutex);
        CloseLocked(conn);
    }
    // The connections the server itself dropped (a user's oldest beyond his bound), closed as its
    // loop would close them; returned.
    std::vector<ConnId> Reap() {
        std::lock_guard<std::mutex> lock(this->m_Mutex);
        std::vector<ConnId> dropped;
        for (ConnId conn : m_Open)
            if (!this->IsOpenLocked(conn)) dropped.push_back(conn);
        for (ConnId conn : dropped) CloseLocked(conn);
        return dropped;
    }

private:
    void CloseLocked(ConnId conn) {
        if (!m_Open.erase(conn)) return;
        this->DropLocked(conn);
        this->OnConnectionClosed(conn);
    }
    std::set<ConnId> m_Open;
};

typedef SimServer<LobbyServer> SimLobby;
typedef SimServer<RoomServer> SimRoom;

enum class Road { LobbyLogon, RoomLogon, BankCheck, BankChange, Withdrawal, Gift };
const char* RoadName(Road eRoad) {
    switch (eRoad) {
    case Road::LobbyLogon: return "lobby logon";
    case Road::RoomLogon: return "room logon";
    case Road::BankCheck: return "bank password check";
    case Road::BankChange: return "bank password change";
    case Road::Withdrawal: return "withdrawal";
    case Road::Gift: return "gift";
    }
    return "?";
}

// One request, on a connection of its own, as the client and the guessing programs send them.
struct Request {
    size_t id = 0;
    Road eRoad = Road::LobbyLogon;
    size_t nServer = 0;  // 0: the lobby; 1..: a room
    ConnId conn = 0;
    DWORD dwUserID = 0;  // 0: an account that does not exist
    uint32_t dwAddress = 0;
    bool bRight = false;
    bool bPlayer = false;  // the player's own request
    Clock::time_point asked;
    Clock::time_point due;    // when it asks again (held)
    bool bHeld = false;
    bool bChecking = false;
    bool bDone = false;
    size_t nTold = 0;         // how often it was told to ask again
    size_t nKeyChecks = 0;    // checks of its keys while it waited
    bool bKnownCheck = false;  // its check took no turn of its address
    long long nWaitBoundMs = -1;  // the promise on its wait (the player's), -1: none
    size_t nAheadAtAsk = 0;       // the player's: the requests that went before his as he asked
};

// A key's shadow of the rules: its failures, its last, and whether a check of it is under way.
struct Shadow {
    size_t n = 0;
    Clock::time_point last;
    bool bChecking = false;
};

class Simulation : public AccessGuard::Observer {
public:
    explicit Simulation(uint64_t nSeed) : m_nSeed(nSeed), m_Random(nSeed), m_Now(Clock::now()) {}

    // The seed's run; false with what broke in Failures().
    bool Run();
    const std::vector<std::string>& Failures() const { return m_Failures; }
    std::string Summary() const {
        std::ostringstream text;
        text << m_nRequests << " requests on " << m_nMachines << " guessing machines, " << m_nChecks << " checks, "
             << m_nPlayerChecks << " of the player, " << m_nRestarts << " restarts, " << m_nFullDisks
             << " full disks";
        return text.str();
    }
    size_t GetChecks() const { return m_nChecks; }
    size_t GetRequests() const { return m_nRequests; }

    // AccessGuard::Observer
    void OnTold(DWORD, uint32_t, const CheckAsker& asker, Clock::time_point due, Clock::time_point) override {
        Request* r = Find(asker);
        if (!r) return;
        Trace(r, "told to ask again at " + std::to_string((due - m_Start) / ms(1)) + " ms");
        r->bHeld = true;
        r->due = due;
        if (++r->nTold > 4 * r->nKeyChecks + 8) Fail(r, "asked again " + std::to_string(r->nTold) + " times");
    }
    void OnCheckBegun(DWORD dwUserID, uint32_t dwAddress, bool bKnown, const CheckAsker& asker,
                      Clock::time_point now) override {
        Request* r = Find(asker);
        if (!r) return Fail(nullptr, "a check of a request the simulation did not send");
        ++m_nChecks;
        Trace(r, bKnown ? "checked (a known machine)" : "checked");
        r->bChecking = true;
        r->bHeld = false;
        if (bKnown && !m_Logged.count(std::make_pair(dwUserID, dwAddress)))
            Fail(r, "taken for the account's own machine, which never logged on with the password");
        const auto begin = [&](Shadow& key, ms largest, const char* pszKey) {
            if (key.bChecking) Fail(r, std::string("checked while another check of its ") + pszKey + " was under way");
            Forget(key);
            const Clock::time_point due = key.last + AccessGuard::Delay(key.n, m_Rules.firstDelay, largest);
            if (key.n > 0 && now < due)
                Fail(r, std::string("its ") + pszKey + " checked " + std::to_string((due - now) / ms(1)) +
                            " ms before its due time");
            key.bChecking = true;
        };
        if (dwUserID != 0) begin(m_Accounts[dwUserID], m_Rules.maxAccountDelay, "account");
        if (!bKnown) begin(m_Addresses[dwAddress], m_Rules.maxAddressDelay, "address");
        r->bKnownCheck = bKnown;
        for (Request& other : m_Requests) {
            if (other.bDone || &other == r) continue;
            if ((dwUserID != 0 && other.dwUserID == dwUserID) || other.dwAddress == dwAddress) ++other.nKeyChecks;
            // A request of a machine the account logged on from goes before the player's on a new
            // machine, also when it came later: one more due time for him.
            if (other.bPlayer && bKnown && dwUserID == other.dwUserID && other.nWaitBoundMs >= 0 &&
                !m_Logged.count(std::make_pair(other.dwUserID, other.dwAddress)))
                other.nWaitBoundMs += m_Rules.maxAccountDelay / ms(1) + 50;
        }
        if (r->bPlayer) {
            ++m_nPlayerChecks;
            const long long nWaitMs = (now - r->asked) / ms(1);
            long long& nLongest = r->dwAddress == kPlayersMachine ? (r->nAheadAtAsk == 0 ? m_nLongestHomeWaitMs
                                                                                        : m_nLongestHomeBehindWaitMs)
                                                                  : m_nLongestNewWaitMs;
            nLongest = std::max(nLongest, nWaitMs);
            if (r->nWaitBoundMs >= 0 && nWaitMs > r->nWaitBoundMs)
                Fail(r, "the player waited " + std::to_string(nWaitMs) + " ms, more than the promised " +
                            std::to_string(r->nWaitBoundMs) + " ms");
        }
    }
    void OnRequestEnded(DWORD dwUserID, uint32_t dwAddress, const CheckAsker& asker, End eEnd,
                        Clock::time_point now) override {
        if (asker.pServer == nullptr) {  // a registration
            if (eEnd == End::Passed) m_Logged.insert(std::make_pair(dwUserID, dwAddress));
            return;
        }
        Request* r = Find(asker);
        if (!r) return;
        const bool bWasChecking = r->bChecking;
        r->bChecking = false;
        r->bHeld = false;
        r->bDone = true;
        if ((eEnd == End::Failed || eEnd == End::Passed) && !bWasChecking)
            Fail(r, "a password compared without its turn");
        if (eEnd == End::Passed && !r->bRight) Fail(r, "a wrong password passed");
        if (eEnd == End::Failed && r->bRight) Fail(r, "a right password failed");
        if (bWasChecking) {
            const auto end = [&](Shadow& key, bool bCount) {
                key.bChecking = false;
                if (!bCount) return;
                Forget(key);
                ++key.n;
                key.last = std::max(key.last, now);
            };
            if (dwUserID != 0) {
                end(m_Accounts[dwUserID], eEnd == End::Failed);
                if (eEnd == End::Passed) m_Accounts[dwUserID].n = 0;
            }
            // An address counts every failure from it; its turn was taken by unknown checks alone.
            Shadow& address = m_Addresses[dwAddress];
            if (!r->bKnownCheck) address.bChecking = false;
            if (eEnd == End::Failed) {
                Forget(address);
                ++address.n;
                address.last = std::max(address.last, now);
            }
        } else if (eEnd == End::Failed) {
            Shadow& address = m_Addresses[dwAddress];
            Forget(address);
            ++address.n;
            address.last = std::max(address.last, now);
        }
        if (eEnd == End::Passed) m_Logged.insert(std::make_pair(dwUserID, dwAddress));
        m_ToClose.push_back(r->id);
    }

private:
    // The simulation's world.
    void Restart();
    void Send(Request r);
    void Deliver(Request& r);
    void Close(Request& r);
    void Step();  // the held requests due now, in a random order
    void SettleClosures();
    Request* Find(const CheckAsker& asker) {
        const auto it = m_ByAsker.find(asker);
        return it == m_ByAsker.end() ? nullptr : &m_Requests[it->second];
    }
    void Forget(Shadow& key) const {
        if (key.n > 0 && m_Now - key.last >= m_Rules.forgetAfter) key.n = 0;
    }
    // HALL_SIM_TRACE=1 (with HALL_SIM_SEED): every decision of the guard, as it comes.
    void Trace(const Request* r, const std::string& what) const {
        if (!m_bTrace) return;
        std::printf("%8lld ms  %s #%zu of user %u from %s%s: %s\n", static_cast<long long>((m_Now - m_Start) / ms(1)),
                    RoadName(r->eRoad), r->id, r->dwUserID, AddressText(r->dwAddress).c_str(),
                    r->bPlayer ? " (the player)" : "", what.c_str());
    }
    void Fail(const Request* r, const std::string& what) {
        std::ostringstream text;
        text << "seed " << m_nSeed << " at " << (m_Now - m_Start) / ms(1) << " ms: ";
        if (r)
            text << RoadName(r->eRoad) << " #" << r->id << " of user " << r->dwUserID << " from "
                 << AddressText(r->dwAddress) << (r->bPlayer ? " (the player)" : "") << ": ";
        text << what;
        if (m_Failures.size() < 20) m_Failures.push_back(text.str());
    }
    size_t Pick(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(m_Random); }
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(m_Random) < p; }
    // The player's right password, asked now from his machine or a new one, with the promise on
    // his wait computed from the guard's order as he asks.
    void PlayerAsks(bool bNewMachine);
    // The guesses of one machine (a program) and of the throw-away accounts.
    void Guess(uint32_t dwMachine);
    void ThrowAwayLogons();
    std::vector<BYTE> RequestData(const Request& r) const;

    const uint64_t m_nSeed;
    const bool m_bTrace = std::getenv("HALL_SIM_TRACE") != nullptr;
    std::mt19937_64 m_Random;
    Clock::time_point m_Now;
    const Clock::time_point m_Start = m_Now;
    AccessRules m_Rules;
    std::unique_ptr<AccountStore> m_pStore;
    std::unique_ptr<Sessions> m_pSessions;
    std::unique_ptr<SimLobby> m_pLobby;
    std::vector<std::unique_ptr<SimRoom>> m_Rooms;
    std::vector<Request> m_Requests;  // by id
    std::map<CheckAsker, size_t> m_ByAsker;
    std::vector<size_t> m_ToClose;
    std::map<DWORD, Shadow> m_Accounts;
    std::map<uint32_t, Shadow> m_Addresses;
    std::set<std::pair<DWORD, uint32_t>> m_Logged;  // an account's right passwords: from where
    std::vector<uint32_t> m_Guessers;                // the guessing machines
    bool m_bDiskFull = false;
    size_t m_nRequests = 0, m_nChecks = 0, m_nPlayerChecks = 0, m_nRestarts = 0, m_nFullDisks = 0;
    size_t m_nMachines = 0;
    size_t m_nNewMachines = 0;
    long long m_nLongestHomeWaitMs = 0;        // the player's from his machine, nobody before him
    long long m_nLongestHomeBehindWaitMs = 0;  // from his machine behind its programs' requests
    long long m_nLongestNewWaitMs = 0;         // from a new machine
    std::vector<std::string> m_Failures;
    std::vector<DWORD> m_ThrowAway;

public:
    // The player's longest waits: from his machine with nobody before him, behind requests of his
    // own machine, from a new machine.
    long long LongestHomeWaitMs() const { return m_nLongestHomeWaitMs; }
    long long LongestHomeBehindWaitMs() const { return m_nLongestHomeBehindWaitMs; }
    long long LongestNewWaitMs() const { return m_nLongestNewWaitMs; }
};


std::vector<BYTE> Simulation::RequestData(const Request& r) const {
    const std::string password = r.bRight ? "123456" : "guess" + std::to_string(r.id);
    const std::string digest = Digest(password);
    switch (r.eRoad) {
    case Road::LobbyLogon: {
        const std::string account = r.dwUserID == 0 ? "nobody" + std::to_string(r.id % 7)
                                                    : "demo0" + std::to_string(r.dwUserID - kPlayer + 1);
        return LogonRequest(account, password);
    }
    case Road::RoomLogon: return RoomLogonRequest(r.dwUserID == 0 ? 777 : r.dwUserID, password);
    case Road::BankCheck: {
        RecordWriter check(BANK_PASS_REQUEST_SIZE);
        check.U32(0, r.dwUserID).Text(4, 33, digest);
        return check.Data();
    }
    case Road::BankChange: {
        RecordWriter change(BANK_PASS_REQUEST_SIZE);
        change.U32(0, r.dwUserID).Text(4, 33, Digest("abcdef")).Text(37, 33, digest);
        return change.Data();
    }
    case Road::Withdrawal: {
        RecordWriter withdraw(TAKE_SCORE_REQUEST_SIZE);
        withdraw.U32(0, r.dwUserID).U16(4, kKind).I64(6, 10).Text(14, 66, digest);
        return withdraw.Data();
    }
    case Road::Gift: {
        RecordWriter gift(GIFT_REQUEST_SIZE);
        gift.U32(0, r.dwUserID).I64(5, 100000).Text(13, 33, digest).Text(46, 65, std::to_string(kOtherPlayer + 500000));
        return gift.Data();
    }
    }
    return {};
}

void Simulation::Restart() {
    if (m_pLobby) ++m_nRestarts;
    // What the servers held goes with them: each request ends, gone with its connection.
    m_Rooms.clear();
    m_pLobby.reset();
    for (Request& r : m_Requests)
        if (!r.bDone) {
            r.bDone = true;
            r.bHeld = false;
        }
    m_ByAsker.clear();
    m_ToClose.clear();
    // The guard of the new servers knows no failures; the store keeps the accounts' machines.
    m_Accounts.clear();
    m_Addresses.clear();
    m_pSessions.reset(new Sessions());
    m_pSessions->SetClock([this] { return m_Now; });
    m_pSessions->SetLogWriter([](const std::string&) {});
    m_pSessions->GetGuard().SetMachineBook(m_pStore.get());
    m_pSessions->GetGuard().SetObserver(this);
    m_pLobby.reset(new SimLobby(*m_pStore, m_pSessions.get()));
    m_pLobby->SetClock([this] { return m_Now; });
    RoomListing listing;
    listing.wKindID = kKind;
    m_pLobby->AddRoom(listing);
    for (int i = 0; i < 2; ++i) {
        RoomConfig config;
        config.wKindID = kKind;
        config.wTableCount = 2;
        config.wChairCount = 4;
        config.strHoldOwner = "simulated room " + std::to_string(i);
        m_Rooms.emplace_back(new SimRoom(*m_pStore, config, m_pSessions.get()));
        m_Rooms.back()->SetClock([this] { return m_Now; });
    }
}

void Simulation::Send(Request r) {
    r.id = m_Requests.size();
    r.asked = m_Now;
    PacketServer* pServer = r.nServer == 0 ? static_cast<PacketServer*>(m_pLobby.get())
                                           : static_cast<PacketServer*>(m_Rooms[r.nServer - 1].get());
    const void* pAsker = r.nServer == 0 ? static_cast<const void*>(static_cast<LobbyServer*>(m_pLobby.get()))
                                        : static_cast<const void*>(static_cast<RoomServer*>(m_Rooms[r.nServer - 1].get()));
    r.conn = r.nServer == 0 ? m_pLobby->Add(r.dwAddress) : m_Rooms[r.nServer - 1]->Add(r.dwAddress);
    (void)pServer;
    m_Requests.push_back(r);
    m_ByAsker[CheckAsker{pAsker, r.conn}] = r.id;
    ++m_nRequests;
    Deliver(m_Requests.back());
}

void Simulation::Deliver(Request& r) {
    const size_t id = r.id;
    r.bHeld = false;
    const std::vector<BYTE> data = RequestData(r);
    WORD wMain = MAINID_GP_USER_SERVICE, wSub = 0;
    switch (r.eRoad) {
    case Road::LobbyLogon: wMain = MAINID_MB_LOGON; wSub = SUBID_MB_LOGON_ACCOUNTS; break;
    case Road::RoomLogon: wMain = MAINID_GR_LOGON; wSub = SUBID_GR_LOGON_USERID; break;
    case Road::BankCheck: wSub = SUBID_GP_CHECK_BANK_PASS; break;
    case Road::BankChange: wSub = SUBID_GP_CHANGE_BANK_PASS; break;
    case Road::Withdrawal: wSub = SUBID_GP_SCORE_TO_GAME; break;
    case Road::Gift: wSub = SUBID_GP_GIFT_SCORE; break;
    }
    if (r.nServer == 0)
        m_pLobby->Deliver(r.conn, wMain, wSub, data);
    else
        m_Rooms[r.nServer - 1]->Deliver(r.conn, wMain, wSub, data);
    Request& after = m_Requests[id];
    // Neither held nor checked: the request never came to the guard (a bank request with no
    // session of its user there, after a restart): it is answered and its link ends.
    if (!after.bDone && !after.bHeld && !after.bChecking) {
        after.bDone = true;
        m_ToClose.push_back(id);
    }
    if (after.bChecking) Fail(&after, "its check never ended");
}

void Simulation::Close(Request& r) {
    if (r.nServer == 0)
        m_pLobby->Close(r.conn);
    else
        m_Rooms[r.nServer - 1]->Close(r.conn);
}

void Simulation::SettleClosures() {
    for (;;) {
        std::vector<size_t> toClose;
        toClose.swap(m_ToClose);
        for (size_t id : toClose) Close(m_Requests[id]);
        // What the servers dropped themselves (a user's oldest links beyond his bound).
        std::vector<std::pair<size_t, ConnId>> dropped;
        for (ConnId conn : m_pLobby->Reap()) dropped.emplace_back(0, conn);
        for (size_t i = 0; i < m_Rooms.size(); ++i)
            for (ConnId conn : m_Rooms[i]->Reap()) dropped.emplace_back(i + 1, conn);
        for (Request& r : m_Requests)
            for (const auto& entry : dropped)
                if (!r.bDone && r.nServer == entry.first && r.conn == entry.second) {
                    r.bDone = true;  // OnConnectionClosed ended it in the guard
                    r.bHeld = false;
                }
        if (m_ToClose.empty()) return;
    }
}

void Simulation::Step() {
    std::vector<size_t> due;
    for (const Request& r : m_Requests)
        if (!r.bDone && r.bHeld && r.due <= m_Now) due.push_back(r.id);
    std::shuffle(due.begin(), due.end(), m_Random);  // the servers' loops, in any order
    for (size_t id : due) {
        Request& r = m_Requests[id];
        if (!r.bDone && r.bHeld && r.due <= m_Now) Deliver(r);
    }
    SettleClosures();
}

void Simulation::PlayerAsks(bool bNewMachine) {
    Request r;
    r.bPlayer = true;
    r.bRight = true;
    r.dwUserID = kPlayer;
    r.dwAddress = bNewMachine ? kNewMachine + 256 * static_cast<uint32_t>(++m_nNewMachines) : kPlayersMachine;
    const size_t nRoad = Pick(bNewMachine ? 2 : 3);
    r.eRoad = nRoad == 0 ? Road::LobbyLogon : nRoad == 1 ? Road::RoomLogon : Road::BankCheck;
    r.nServer = r.eRoad == Road::RoomLogon ? 1 + Pick(m_Rooms.size()) : 0;
    // The promise: one largest delay for each request that goes before his in the guard's order
    // as he asks, and one for his own. His machine: the requests of his machine for his account
    // that came before (they wait in one line). A new machine: every request of a machine he logged
    // on from, and the first of each other machine without failures.
    size_t nAhead = 0;
    std::set<uint32_t> zeroFailureMachines;
    for (const Request& other : m_Requests) {
        if (other.bDone || other.dwUserID != kPlayer) continue;
        const bool bOtherKnown = m_Logged.count(std::make_pair(kPlayer, other.dwAddress)) > 0;
        if (!bNewMachine) {
            nAhead += other.dwAddress == r.dwAddress;
        } else if (bOtherKnown) {
            ++nAhead;
        } else {
            Shadow& address = m_Addresses[other.dwAddress];
            Forget(address);
            if (address.n == 0) zeroFailureMachines.insert(other.dwAddress);
        }
    }
    nAhead += zeroFailureMachines.size();
    const bool bKnown = m_Logged.count(std::make_pair(kPlayer, r.dwAddress)) > 0;
    r.nAheadAtAsk = nAhead;
    if (bKnown || bNewMachine)
        r.nWaitBoundMs = static_cast<long long>((nAhead + 1) * (m_Rules.maxAccountDelay / ms(1) + 50));
    Send(r);
}

void Simulation::Guess(uint32_t dwMachine) {
    Request r;
    r.dwAddress = dwMachine;
    const size_t nTarget = Pick(4);
    r.dwUserID = nTarget == 0 ? 0 : nTarget == 1 ? kOtherPlayer : kPlayer;
    // A program on the player's machine may use his bank's roads too (his session is there).
    const size_t nRoads = dwMachine == kPlayersMachine && r.dwUserID == kPlayer ? 6 : 2;
    r.eRoad = static_cast<Road>(Pick(nRoads));
    r.nServer = r.eRoad == Road::RoomLogon ? 1 + Pick(m_Rooms.size()) : 0;
    Send(r);
}

void Simulation::ThrowAwayLogons() {
    for (int i = 0; i < 20 && !m_ThrowAway.empty(); ++i) {
        const DWORD dwUserID = m_ThrowAway[Pick(m_ThrowAway.size())];
        const uint32_t dwMachine = 0x0A000000 + static_cast<uint32_t>(Pick(1 << 20));
        // Straight to the guard, as a right password of the account's owner: its machines grow.
        m_pSessions->GetGuard().Passed(dwUserID, dwMachine, m_Now);
    }
}

bool Simulation::Run() {
    m_pStore.reset(new AccountStore());
    m_pStore->AddDemoAccounts();
    m_pStore->SetServedKinds({kKind});
    for (DWORD dwUserID : {kPlayer, kOtherPlayer}) m_pStore->EnterKind(dwUserID, kKind, nullptr);
    m_pStore->SetBankScore(kPlayer, 1000000);
    for (int i = 0; i < 8; ++i) {
        Account created;
        const std::string name = "throwaway" + std::to_string(i);
        if (m_pStore->Register(name, Digest("pw1234"), Digest("pw1234"), name, 1, 1, &created) == RegisterCheck::Ok)
            m_ThrowAway.push_back(created.dwUserID);
    }
    const HoldPlace table{kKind, "simulated hand", "table 0"};
    Restart();
    m_Logged.insert(std::make_pair(kPlayer, kPlayersMachine));
    m_pSessions->GetGuard().Passed(kPlayer, kPlayersMachine, m_Now);  // he logged on from home before

    // The crowds of this seed.
    m_nMachines = 1 + Pick(32);
    const bool bProgramOnHisMachine = Chance(0.3);
    const size_t nLinks = 1 + Pick(3);
    for (size_t i = 0; i < m_nMachines; ++i) m_Guessers.push_back(0x7F010000 + static_cast<uint32_t>(i) * 7 + 2);
    if (bProgramOnHisMachine) m_Guessers.push_back(kPlayersMachine);
    const ms span(10000 + static_cast<long long>(Pick(20000)));
    Clock::time_point nextAction = m_Now;
    bool bHold = false;
    while (m_Now - m_Start < span && m_Failures.empty()) {
        Clock::time_point next = nextAction;
        for (const Request& r : m_Requests)
            if (!r.bDone && r.bHeld) next = std::min(next, r.due);
        m_Now = std::max(m_Now, next);
        Step();
        if (m_Now < nextAction) continue;
        nextAction = m_Now + ms(20 + static_cast<long long>(Pick(400)));
        // The guessers keep their links busy.
        for (uint32_t dwMachine : m_Guessers) {
            size_t nOpen = 0;
            for (const Request& r : m_Requests) nOpen += !r.bDone && !r.bPlayer && r.dwAddress == dwMachine;
            while (nOpen++ < nLinks && Chance(0.7)) Guess(dwMachine);
        }
        bool bPlayerWaits = false;
        for (const Request& r : m_Requests) bPlayerWaits = bPlayerWaits || (!r.bDone && r.bPlayer);
        if (!bPlayerWaits && Chance(0.05)) {
            PlayerAsks(m_nNewMachines < 3 && Chance(0.25));
        }
        if (Chance(0.03)) {  // a link given up
            std::vector<size_t> open;
            for (const Request& r : m_Requests)
                if (!r.bDone && !r.bPlayer) open.push_back(r.id);
            if (!open.empty()) {
                Request& gone = m_Requests[open[Pick(open.size())]];
                Close(gone);
                gone.bDone = true;
            }
        }
        if (Chance(0.02)) ThrowAwayLogons();
        if (Chance(0.004)) Restart();
        if (Chance(0.01)) {
            m_bDiskFull = !m_bDiskFull;
            if (m_bDiskFull) {
                ++m_nFullDisks;
                bHold = m_pStore->GetLedger().Reserve(table, kPlayer, 10, "hand") == LedgerResult::Ok;
                m_pStore->SetCommitFault([] { return true; });
                if (bHold) m_pStore->GetLedger().Settle(table, {{kPlayer, 0}}, "hand");  // owed
            } else {
                m_pStore->SetCommitFault(nullptr);
                m_pStore->GetLedger().RetryOwed();
            }
        }
        SettleClosures();
        size_t nWaiting = 0;
        for (const Request& r : m_Requests) nWaiting += !r.bDone;
        if (m_pSessions->GetGuard().GetWaitingCount() != nWaiting)
            Fail(nullptr, "the guard holds " + std::to_string(m_pSessions->GetGuard().GetWaitingCount()) +
                              " requests, the servers " + std::to_string(nWaiting));
    }
    m_pStore->SetCommitFault(nullptr);
    m_pStore->GetLedger().RetryOwed();
    // The crowds stop: every request still waiting is checked within its place in line.
    size_t nWaiting = 0;
    for (const Request& r : m_Requests) nWaiting += !r.bDone;
    const Clock::time_point deadline = m_Now + (m_Rules.maxAddressDelay + ms(100)) * static_cast<long long>(nWaiting + 1);
    for (;;) {
        Clock::time_point next = Clock::time_point::max();
        for (const Request& r : m_Requests)
            if (!r.bDone && r.bHeld) next = std::min(next, r.due);
        if (next == Clock::time_point::max() || next > deadline) break;
        m_Now = std::max(m_Now, next);
        Step();
    }
    for (const Request& r : m_Requests)
        if (!r.bDone) Fail(&r, "still waiting when the crowds had stopped long ago");
    // Nothing is left of a closed connection.
    for (Request& r : m_Requests)
        if (!r.bDone) {
            Close(r);
            r.bDone = true;
        }
    SettleClosures();
    if (m_pSessions->GetGuard().GetWaitingCount() != 0)
        Fail(nullptr, std::to_string(m_pSessions->GetGuard().GetWaitingCount()) + " requests left in the guard");
    m_Rooms.clear();
    m_pLobby.reset();
    m_pSessions.reset();
    return m_Failures.empty();
}

uint64_t EnvNumber(const char* pszName, uint64_t nDefault) {
    const char* psz = std::getenv(pszName);
    return psz && *psz ? std::strtoull(psz, nullptr, 10) : nDefault;
}

// A few hundred seeds in every test run (HALL_SIM_SEEDS and HALL_SIM_FIRST_SEED choose others;
// HALL_SIM_SEED replays one).
TEST(AccessSimulation, EverySeedKeepsEveryPromise) {
    const uint64_t nOne = EnvNumber("HALL_SIM_SEED", 0);
    const uint64_t nFirst = nOne ? nOne : EnvNumber("HALL_SIM_FIRST_SEED", 1);
    const uint64_t nSeeds = nOne ? 1 : EnvNumber("HALL_SIM_SEEDS", 150);
    size_t nChecks = 0, nRequests = 0, nFailed = 0;
    long long nHomeMs = 0, nHomeBehindMs = 0, nNewMs = 0;
    for (uint64_t nSeed = nFirst; nSeed < nFirst + nSeeds; ++nSeed) {
        Simulation simulation(nSeed);
        if (!simulation.Run()) {
            ++nFailed;
            if (nFailed <= 3)
                for (const std::string& failure : simulation.Failures()) ADD_FAILURE() << failure;
            ADD_FAILURE() << "replay: HALL_SIM_SEED=" << nSeed << " (" << simulation.Summary() << ")";
        }
        nChecks += simulation.GetChecks();
        nRequests += simulation.GetRequests();
        nHomeMs = std::max(nHomeMs, simulation.LongestHomeWaitMs());
        nHomeBehindMs = std::max(nHomeBehindMs, simulation.LongestHomeBehindWaitMs());
        nNewMs = std::max(nNewMs, simulation.LongestNewWaitMs());
    }
    std::printf("[ figures  ] access simulation: seeds %llu to %llu, %zu requests, %zu checks, 6 promises each, "
                "%zu seeds broke one; the player's longest wait from his machine %lld ms (%lld ms behind its "
                "programs' requests), from a new machine %lld ms\n",
                static_cast<unsigned long long>(nFirst), static_cast<unsigned long long>(nFirst + nSeeds - 1),
                nRequests, nChecks, nFailed, nHomeMs, nHomeBehindMs, nNewMs);
}

}  // namespace
