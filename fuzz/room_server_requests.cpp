// Requests of any content into our room server's handlers: logon, sitting down, the frame
// messages and the game's own, in any order, from three players who logged on (and from a
// connection that did not), with bots at the tables. Every input is played against five rooms:
// the hundred-player game's, a San Gong and a Show Hand room whose tables our dealers run, a
// fish room (exchanges, fires, hit reports, sweeps and growing-fish hits, with the game's bots
// firing and every reported hit caught, so that sweeps, freezes and ion cannons happen), and a
// turntable room (bets, clears and results, with its bots betting every round).
// Nothing may crash or read past a request.
//
// Input: the message format of sink_fuzz_support.h; the selector's high bits pick which of the
// four connections sends the message. Entries of main 0xFFFF move the game's clock on by the
// payload's first two bytes in milliseconds.
#include <cstdint>
#include <cstdlib>

#include "AccountStore.h"
#include "BRNNMessages.h"
#include "RoomServer.h"
#include "ServerProtocol.h"
#include "sink_fuzz_support.h"

namespace {

const WORD kClock = 0xFFFF;

const sinkfuzz::CommandPair kRoomRequests[] = {
    {1, 2},     {3, 14},    {100, 1},   {100, 2},   {100, 4},   {100, 6},   {200, 1},
    {200, 2},   {200, 3},   {200, 4},   {200, 5},   {200, 8},   {0, 1},     {kClock, 0},
    {200, 102}, {200, 103},
};
const size_t kRoomRequestCount = sizeof(kRoomRequests) / sizeof(kRoomRequests[0]);

class FuzzRoom : public hallserver::RoomServer {
public:
    FuzzRoom(hallserver::AccountStore& store, const hallserver::RoomConfig& config, hallserver::Sessions& sessions)
        : RoomServer(store, config, &sessions) {}
    hallserver::ConnId Add() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return AddDetachedConnectionLocked();
    }
    bool Deliver(hallserver::ConnId conn, WORD wMain, WORD wSub, const std::vector<BYTE>& data) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return OnMessage(conn, wMain, wSub, data.data(), static_cast<WORD>(data.size()));
    }
};

// The hundred-player game (kind 165), which has a dealer of its own, a table game whose dealer
// seats its own bots: San Gong (kind 9, four chairs) or Show Hand (kind 160, two), a fish room
// (kind 2011, eight chairs), or the turntable game (kind 2003, one table of a hundred chairs,
// area limits on).
hallserver::RoomConfig Config(WORD wKindID) {
    hallserver::RoomConfig config;
    config.wKindID = wKindID;
    config.wTableCount = 2;
    config.wChairCount = 100;
    config.wBotCount = 4;
    if (wKindID == 2003) {
        config.wTableCount = 1;
        config.gameOptions.lAreaLimitScore = 50000000;
    } else if (wKindID == 2011) {
        config.wChairCount = 8;
        config.wBotCount = 2;
        config.gameOptions.nFishBots = 2;
        config.gameOptions.eFishCatch = hallserver::RoomGameOptions::FISH_CATCH_ALWAYS;
        config.gameOptions.nFishIonPercent = 50;
    } else if (wKindID != 165) {
        config.wChairCount = wKindID == 160 ? 2 : 4;
        config.wBotCount = 0;
        config.gameOptions.bDealTables = true;
    }
    config.gameOptions.nSeed = 7;
    config.gameOptions.bManualClock = true;  // no clock thread: the input moves the clock
    config.gameOptions.nBotCount = 3;
    return config;
}

std::vector<BYTE> Logon(DWORD dwUserID, const std::string& passwordMD5) {
    hallserver::RecordWriter r(hallserver::ROOM_LOGON_REQUEST_SIZE);
    r.U32(11, dwUserID).Text(15, 33, passwordMD5);
    return r.Data();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    static hallserver::AccountStore* s_pStore = [] {
        auto* pStore = new hallserver::AccountStore();  // in memory: nothing is written
        pStore->AddDemoAccounts();
        return pStore;
    }();
    const std::vector<sinkfuzz::Message> messages = sinkfuzz::ParseMessages(pData, nSize, kRoomRequests, kRoomRequestCount);
    for (WORD wKindID : {165, 9, 160, 2011, 2003}) {
        // Logons are checked however often they fail (a request held for a later check would
        // never be served again here: no loop runs).
        hallserver::Sessions sessions;
        hallserver::AccessRules rules;
        rules.firstDelay = std::chrono::milliseconds(0);
        sessions.GetGuard().SetRules(rules);
        FuzzRoom room(*s_pStore, Config(wKindID), sessions);
        hallserver::ConnId conns[4];
        for (int i = 0; i < 4; ++i) conns[i] = room.Add();
        for (size_t i = 0; i < hallserver::kDemoAccountCount && i < 3; ++i)
            room.Deliver(conns[i], MAINID_GR_LOGON, SUBID_GR_LOGON_USERID,
                         Logon(DWORD(hallserver::AccountStore::kFirstUserID + i),
                               hallserver::PasswordDigest(hallserver::kDemoAccounts[i].pszPassword)));
        for (const sinkfuzz::Message& m : messages) {
            if (m.data.size() > TCP_MAX_PAYLOAD) continue;  // the packet layer never delivers more
            if (m.wMain == kClock) {
                room.AdvanceGameClock(m.data.size() >= 2 ? m.data[0] | (m.data[1] << 8) : 1000);
                continue;
            }
            room.Deliver(conns[(m.cbSelector >> 6) % 4], m.wMain, m.wSub, m.data);
        }
    }
    return 0;
}
