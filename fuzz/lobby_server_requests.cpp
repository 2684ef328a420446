// Requests of any content into our lobby server's handlers: the logon and registration, the
// user services (bank, gifts, bank password, free coins, ranks) and the mobile services, in any
// order, on a few connections without sockets. Nothing may crash or read past a request; the
// ledger stays within its rules.
//
// Input: the message format of sink_fuzz_support.h; the selector's high bits also pick which of
// three connections sends the message, or (3) that it is the first request of a connection the
// lobby had no room for, which is answered with its refusal. The first connection has logged on
// as demo01 before the input, so the services act for him there and on the others (which share
// its address), and for nobody else until the input logs someone on.
#include <cstdint>
#include <cstdlib>

#include "AccountStore.h"
#include "LobbyServer.h"
#include "ServerProtocol.h"
#include "sink_fuzz_support.h"

namespace {

const sinkfuzz::CommandPair kLobbyRequests[] = {
    {100, 2},   {100, 3},   {1, 5},     {3, 304},   {3, 305},   {3, 307},   {3, 309},   {3, 311},
    {3, 404},   {3, 415},   {3, 500},   {3, 501},   {3, 502},   {3, 507},   {3, 509},   {3, 512},
    {3, 513},   {3, 514},   {5, 100},   {5, 101},   {5, 200},   {5, 502},   {5, 503},   {5, 508},
    {101, 100}, {0, 1},
};
const size_t kLobbyRequestCount = sizeof(kLobbyRequests) / sizeof(kLobbyRequests[0]);

// The lobby with its hooks reachable; never started, so no socket is opened.
class FuzzLobby : public hallserver::LobbyServer {
public:
    explicit FuzzLobby(hallserver::AccountStore& store) : LobbyServer(store) {}
    hallserver::ConnId Add() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return AddDetachedConnectionLocked();
    }
    bool Deliver(hallserver::ConnId conn, const sinkfuzz::Message& m) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return OnMessage(conn, m.wMain, m.wSub, m.data.data(), static_cast<WORD>(m.data.size()));
    }
    void Refuse(hallserver::ConnId conn, const sinkfuzz::Message& m) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        OnRefusedRequest(conn, m.wMain, m.wSub, m.data.data(), static_cast<WORD>(m.data.size()));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    hallserver::AccountStore store;  // in memory: nothing is written
    store.AddDemoAccounts();
    store.SetClock([] { return std::time_t(1765000000); });
    FuzzLobby lobby(store);
    // Passwords are checked however often they fail (a request held for a later check would never
    // be served again here: no loop runs).
    hallserver::AccessRules rules;
    rules.firstDelay = std::chrono::milliseconds(0);
    lobby.GetSessions().GetGuard().SetRules(rules);
    // A room of kind 163, which the first two players have entered: the bank moves its scores.
    hallserver::RoomListing room;
    room.wKindID = 163;
    lobby.AddRoom(room);
    for (DWORD dwUserID : {10001u, 10002u}) store.EnterKind(dwUserID, 163, nullptr);
    const hallserver::ConnId conns[3] = {lobby.Add(), lobby.Add(), lobby.Add()};
    hallserver::RecordWriter request(hallserver::LOGON_REQUEST_SIZE);
    request.Text(7, 33, hallserver::PasswordDigest(hallserver::kDemoAccounts[0].pszPassword))
        .Text(40, 32, hallserver::kDemoAccounts[0].pszAccount);
    lobby.Deliver(conns[0], {MAINID_MB_LOGON, SUBID_MB_LOGON_ACCOUNTS, request.Data(), 0});
    for (const sinkfuzz::Message& m : sinkfuzz::ParseMessages(pData, nSize, kLobbyRequests, kLobbyRequestCount)) {
        if (m.data.size() > TCP_MAX_PAYLOAD) continue;  // the packet layer never delivers more
        const unsigned nTo = m.cbSelector >> 6;
        if (nTo < 3)
            lobby.Deliver(conns[nTo], m);
        else
            lobby.Refuse(conns[2], m);
    }
    for (const hallserver::RankEntry& entry : store.GetRankEntries())
        if (entry.lBankScore < 0) std::abort();  // no operation may overdraw a bank
    // Nor make gold from nothing, nor lose any: the sources' issues are all the gold there is.
    if (!store.GetLedger().Audit().bSound) std::abort();
    return 0;
}
