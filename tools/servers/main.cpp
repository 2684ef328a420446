// hallserverd: one lobby and a number of game rooms on a loopback address, for playing the
// client by hand. Runs until SIGINT or SIGTERM.
//
//   hallserverd [--host 127.0.0.1] [--lobby-port 8300] [--web-port PORT] [--state FILE [--import JSON]]
//               [--keepalive SECONDS] [--bots SECONDS] [--room KIND[:PORT[:MINSCORE]]]...
//               [--fish-return PERCENT] [--fish-catch chance|always|never] [--clock-rate N] [--help]
//   hallserverd --audit FILE
//
// Without --room a room of every game kind is started (two of kind 165), on the ports that follow
// the lobby's (lobby port + 1, + 2, ...), so each room keeps its port across restarts and a client
// that kept the room list can go back in; with --lobby-port 0 the system chooses every port.
// Ports 0 are chosen by the system. --keepalive sets the rooms' keep-alive interval (default 10 s, 0 = none); a room
// connection silent for three intervals is dropped. The lobby sends none: the client stops reading
// its lobby link while it plays, and a dropped lobby link would swallow its next request. The
// rooms of tables with 2 to 8 chairs have bots that make a move every --bots seconds (default 3,
// 0 = no bots); a fish table where a person plays gets bots of its own. The fish rooms pay back about
// --fish-return percent of the shots (default 97); --fish-catch always or never makes every judged
// hit catch, or none (for trying the catches out). --clock-rate runs the games' clocks N times as
// fast as the wall clock (default 1), so that a test sees many hands and rounds in seconds. The turntable room pays back 98 percent of
// what is bet on each of its areas (TurntableOdds). Without --state the accounts (the demo accounts
// and new registrations) live in memory only; --state names the database, made when missing: from
// the JSON store of earlier versions that --import names, when that file exists (it is then renamed
// aside), else with the demo accounts. With --web-port the web host for pay orders and store receipts runs too, with the
// accounts as its ledger: a confirmed purchase credits the player's bank. Prints "lobby
// ADDRESS:PORT", one "room KIND ADDRESS:PORT NAME" per room, "web ADDRESS:PORT" with the web
// host, then "ready".
//
// One process serves a database: it locks the database file itself, so a second one started on it
// (with --state), by whatever path or link, says which process serves it and exits with 3, before
// it has read or changed anything; a lock held for a moment only (a script's look at it) is waited
// for, half a second at most. A lock that cannot be taken for another reason (a folder in the way,
// a place where nothing can be made) is said and exits with 1. So are (exit 1, nothing changed or
// left behind) a --state that names a file kept beside a database (its write-ahead log, shared
// memory, journals or lock file), an empty file (a new store is made only where no file is, built
// whole and then put in place), a missing database whose log or journal is still there (moved or
// removed while it was served), a database left in WAL mode by a server that did not stop whose log
// did not come with it (moved or copied without its -wal, or while it was served: a clean stop
// leaves the file needing no log), a file left by a clean stop beside a log with anything in it
// (another database's), a file beside a log that was written over another state of it (a copy made
// while it was served, put in place of a killed server's store: each log begins with the digests of
// the file's pages), a log, shared memory or journal that is not a file (a pipe, a folder, a
// link), a file where the lock file would be that is not one (a database named X.lock, a link:
// never followed nor written over), a database file with more than one name (hard links: SQLite
// names its log after the name it is opened by), and one that SQLite's integrity check finds
// damaged, or whose ledger the audit finds unsound (the file left as it is). A database of an
// earlier schema version is brought to this one's at the start; --audit reads either as it is.
//
// At start the soft limit of open descriptors is raised to the hard one, and the connection bounds
// of the lobby, the rooms and the web host are made to fit it together (ConnectionLimits). A room
// whose chairs for players are more than a quarter of its bound (persons with gold at stake, never
// pushed out, could hold it whole) is named on the standard error, with the limit that lets every
// player in.
//
// --audit checks a database: SQLite's integrity check, and its ledger (what the sources issued
// equals the sum of all other balances, every balance is what its transfers make, none that is
// limited below zero); prints the figures and exits with 0 when it is sound, 1 when it is not
// (damaged or unsound), 2 when it cannot be read.
#include <csignal>
#include <pthread.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AccountStore.h"
#include "LobbyServer.h"
#include "RoomServer.h"
#include "TurntableOdds.h"
#include "WebHost.h"

using namespace hallserver;

namespace {

struct RoomOption {
    WORD wKindID;
    WORD wPort;
    std::int32_t lMinEnterScore;
};

void Usage(FILE* pOut = stderr) {
    std::fprintf(pOut,
                 "usage: hallserverd [--host 127.0.0.1] [--lobby-port 8300] [--web-port PORT]\n"
                 "                   [--state FILE [--import JSON]] [--keepalive SECONDS] [--bots SECONDS]\n"
                 "                   [--room KIND[:PORT[:MINSCORE]]]...\n"
                 "                   [--fish-return PERCENT] [--fish-catch chance|always|never] [--clock-rate N]\n"
                 "                   [--help]\n"
                 "       hallserverd --audit FILE\n");
}

// --help: the usage, what the house games pay back, and what one person may do.
void Help() {
    Usage(stdout);
    const AccessRules rules;
    std::printf("\nThe fish rooms pay back about --fish-return percent of the shots (default %d).\n"
                "The turntable room pays back %d percent of what is bet on each of its areas.\n",
                RoomGameOptions().nFishReturnPercent, TurntableOdds::kReturnPercent);
    std::printf("\nGrants: a new account gets %lld gold in each game kind it enters, and the sign-in,\n"
                "praise and task rewards. A gift may not take the giver's bank below all he was granted\n"
                "(what he wins or buys above it is his to give); no other rule holds granted gold back.\n"
                "One address registers at most %zu accounts an hour.\n",
                static_cast<long long>(AccountStore::kDefaultStartScore), rules.nRegistrationsPerHour);
    const ConnectionLimits limits;
    std::printf("\nPasswords (logons and the bank password): a wrong one closes the link and counts against\n"
                "the account and the address. A key is due at once after no failure or one, %lld ms after\n"
                "the second, doubling up to %lld s for an account and %lld s for an address; failures are\n"
                "forgotten %lld minutes after the last, and a right password forgets the account's. An\n"
                "account, and an address, is checked at most once per due time, however many links,\n"
                "servers and addresses ask; no request is refused for want of a turn, it waits. Turns go\n"
                "first to a machine the account logged on from (it needs no turn of its address), then\n"
                "to machines with fewer failures, then to the earlier; a machine's requests for one\n"
                "account in the order they came. So the player's right password from his machine is\n"
                "checked within %lld s, unless a program on his machine guessed his account before him\n"
                "(%lld s for each of its requests); from a new machine, %lld s for each machine without\n"
                "failures that asked before him. A machine stays known while it is among the %zu an\n"
                "account logged on from most lately (kept in the database). A bank password is compared\n"
                "before the store moves anything: a failing store neither passes nor fails it.\n"
                "\nConnections: a machine holds at most a 32nd of a server (at least %zu). At the bound a\n"
                "newcomer from a machine below its share takes the place of a connection of the machine\n"
                "holding the most, if it holds two more (a closing one first, then one not logged on, one\n"
                "bound by a request, an idle one logged on, seated or not), never of a person with gold at\n"
                "stake (a hand's stake, a round's bet, a fish seat) nor of a machine's %zu oldest waiting\n"
                "requests; else it is refused and told the server is full.\n"
                "A closed connection leaves nothing behind.\n",
                static_cast<long long>(rules.firstDelay.count()),
                static_cast<long long>(rules.maxAccountDelay.count() / 1000),
                static_cast<long long>(rules.maxAddressDelay.count() / 1000),
                static_cast<long long>(rules.forgetAfter.count()),
                static_cast<long long>(rules.maxAccountDelay.count() / 1000),
                static_cast<long long>(rules.maxAccountDelay.count() / 1000),
                static_cast<long long>(rules.maxAccountDelay.count() / 1000), MachineBook::kPerAccount,
                ConnectionLimits::kMinAddressShare, limits.nKeptWaitsPerAddress);
}

bool ParseNumber(const std::string& text, long lMin, long lMax, long* pValue) {
    if (text.empty()) return false;
    char* pEnd = nullptr;
    const long value = std::strtol(text.c_str(), &pEnd, 10);
    if (*pEnd != '\0' || value < lMin || value > lMax) return false;
    *pValue = value;
    return true;
}

bool ParseRoom(const std::string& text, RoomOption* pRoom) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t colon = text.find(':', start);
        parts.push_back(text.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    long kind = 0, port = 0, minScore = 0;
    if (parts.size() > 3 || !ParseNumber(parts[0], 0, 0xFFFF, &kind)) return false;
    if (parts.size() > 1 && !ParseNumber(parts[1], 0, 0xFFFF, &port)) return false;
    if (parts.size() > 2 && !ParseNumber(parts[2], 0, 0x7FFFFFFF, &minScore)) return false;
    *pRoom = {static_cast<WORD>(kind), static_cast<WORD>(port), static_cast<std::int32_t>(minScore)};
    return true;
}

// Our layout of a room of each kind, with a scene for the free state that the kind's view takes.
RoomConfig DefaultRoomConfig(WORD wKindID) {
    RoomConfig config;
    config.wKindID = wKindID;
    switch (wKindID) {
    case 159:
    case 160:
        config.wChairCount = 2;
        break;
    case 166:
        config.wChairCount = 6;
        break;
    case 165:
        config.wTableCount = 1;
        config.wChairCount = 100;
        config.sceneData.assign(354, 0);
        break;
    case 2003:  // the turntable game sends its own scenes
        config.wTableCount = 1;
        config.wChairCount = 100;
        break;
    case 2010:
    case 2011:
    case 2012:
        config.wChairCount = 8;  // the fish game runs the table's sea and scene
        config.sceneData.assign(144, 0);
        break;
    default:
        config.wChairCount = 4;
        break;
    }
    return config;
}

}  // namespace

int main(int argc, char** argv) {
    std::string host = "127.0.0.1";
    long lobbyPort = 8300;
    long webPort = -1;  // no web host
    long keepAliveSeconds = 10;
    long botSeconds = 3;
    long clockRate = 1;
    long fishReturnPercent = RoomGameOptions().nFishReturnPercent;
    RoomGameOptions::FishCatchRule eFishCatch = RoomGameOptions::FISH_CATCH_BY_CHANCE;
    std::string statePath, importPath;
    std::vector<RoomOption> roomOptions;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool bHasValue = i + 1 < argc;
        if (arg == "--help") {
            Help();
            return 0;
        } else if (arg == "--host" && bHasValue) {
            host = argv[++i];
        } else if (arg == "--lobby-port" && bHasValue) {
            if (!ParseNumber(argv[++i], 0, 0xFFFF, &lobbyPort)) return Usage(), 2;
        } else if (arg == "--web-port" && bHasValue) {
            if (!ParseNumber(argv[++i], 0, 0xFFFF, &webPort)) return Usage(), 2;
        } else if (arg == "--state" && bHasValue) {
            statePath = argv[++i];
        } else if (arg == "--import" && bHasValue) {
            importPath = argv[++i];
        } else if (arg == "--audit" && bHasValue && argc == 3) {
            LedgerAudit audit;
            std::string error;
            if (!AccountStore::AuditFile(argv[++i], &audit, &error)) {
                std::fprintf(stderr, "hallserverd: %s\n", error.c_str());
                return 2;
            }
            std::fputs(FormatAudit(audit).c_str(), stdout);
            return audit.bSound ? 0 : 1;
        } else if (arg == "--keepalive" && bHasValue) {
            if (!ParseNumber(argv[++i], 0, 3600, &keepAliveSeconds)) return Usage(), 2;
        } else if (arg == "--bots" && bHasValue) {
            if (!ParseNumber(argv[++i], 0, 3600, &botSeconds)) return Usage(), 2;
        } else if (arg == "--clock-rate" && bHasValue) {
            if (!ParseNumber(argv[++i], 1, 1000, &clockRate)) return Usage(), 2;
        } else if (arg == "--fish-return" && bHasValue) {
            if (!ParseNumber(argv[++i], 0, 1000, &fishReturnPercent)) return Usage(), 2;
        } else if (arg == "--fish-catch" && bHasValue) {
            const std::string rule = argv[++i];
            if (rule == "chance") {
                eFishCatch = RoomGameOptions::FISH_CATCH_BY_CHANCE;
            } else if (rule == "always") {
                eFishCatch = RoomGameOptions::FISH_CATCH_ALWAYS;
            } else if (rule == "never") {
                eFishCatch = RoomGameOptions::FISH_CATCH_NEVER;
            } else {
                Usage();
                return 2;
            }
        } else if (arg == "--room" && bHasValue) {
            RoomOption room;
            if (!ParseRoom(argv[++i], &room)) return Usage(), 2;
            roomOptions.push_back(room);
        } else {
            Usage();
            return 2;
        }
    }
    if (!importPath.empty() && statePath.empty()) return Usage(), 2;
    if (roomOptions.empty()) {
        // The fish kinds lead the kind list; the second hundred-player room asks for 1000 gold.
        const struct {
            WORD wKindID;
            std::int32_t nMinScore;
        } kinds[] = {{2010, 0}, {2011, 0}, {2012, 0}, {2003, 0}, {165, 0}, {165, 1000},
                     {163, 0},  {166, 0},  {0, 0},    {9, 0},    {160, 0}, {159, 0}};
        const size_t nKinds = sizeof(kinds) / sizeof(kinds[0]);
        if (lobbyPort != 0 && lobbyPort + nKinds > 0xFFFF) {
            std::fprintf(stderr, "hallserverd: no room ports above lobby port %ld\n", lobbyPort);
            return 2;
        }
        for (size_t i = 0; i < nKinds; ++i) {
            const WORD wPort = lobbyPort == 0 ? 0 : static_cast<WORD>(lobbyPort + 1 + static_cast<long>(i));
            roomOptions.push_back({kinds[i].wKindID, wPort, kinds[i].nMinScore});
        }
    }

    // Signals are taken by sigwait below; the server threads inherit the blocked mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // Every server's bounds fit the descriptors of the process together.
    const size_t nDescriptors = RaiseDescriptorLimit();
    const size_t nServers = roomOptions.size() + 1 + (webPort >= 0 ? 1 : 0);
    const ConnectionLimits limits = ConnectionLimits::FitDescriptors(nDescriptors, nServers);

    AccountStore store;
    std::string error;
    bool bServed = false;  // the store's lock is held by another process
    if (statePath.empty()) {
        store.AddDemoAccounts();
    } else if (!store.Open(statePath, &error, importPath, &bServed)) {
        std::fprintf(stderr, "hallserverd: %s\n", error.c_str());
        return bServed ? 3 : 1;
    }

    Sessions sessions;  // the lobby opens them, the rooms read the registrations' tickets
    sessions.GetGuard().SetMachineBook(&store);  // the machines each account logs on from, kept in the store
    std::vector<std::unique_ptr<RoomServer>> rooms;
    std::vector<int> kindCounts(0x10000, 0);
    for (const RoomOption& option : roomOptions) {
        RoomConfig config = DefaultRoomConfig(option.wKindID);
        if (botSeconds > 0 && config.wChairCount <= 8 && !IsTableGameKind(option.wKindID)) {
            config.wBotCount = static_cast<WORD>(config.wTableCount * config.wChairCount / 3);
            config.dwBotSeed = option.wKindID + 1;
            config.nBotIntervalMs = static_cast<int>(botSeconds * 1000);
        }
        config.lMinEnterScore = option.lMinEnterScore;
        // Persons with gold at stake are never pushed out for a newcomer: a room whose chairs for
        // players are more than a quarter of its bound may be held whole by them, and keep a player
        // out. Said at the start, with the limit that lets every player in.
        const size_t nPlayerChairs = size_t(config.wTableCount) * config.wChairCount - config.wBotCount;
        if (nPlayerChairs > limits.nMaxConnections / 4)
            std::fprintf(stderr,
                         "hallserverd: room %u: its %zu chairs for players are more than a quarter of its bound of "
                         "%zu connections (%zu open files shared by %zu servers): players with gold at stake, who "
                         "are never pushed out, may hold it whole; a hard limit of %zu open files (ulimit -Hn) lets "
                         "every player in\n",
                         unsigned(option.wKindID), nPlayerChairs, limits.nMaxConnections, nDescriptors, nServers,
                         ConnectionLimits::kReservedDescriptors + 4 * nPlayerChairs * nServers);
        config.gameOptions.bDealTables = true;
        config.gameOptions.nFishReturnPercent = static_cast<int>(fishReturnPercent);
        config.gameOptions.eFishCatch = eFishCatch;
        config.gameOptions.bManualClock = clockRate > 1;  // the clock below moves the games then
        const int n = ++kindCounts[option.wKindID];
        config.strName = KindName(option.wKindID) + (n > 1 ? " " + std::to_string(n) + "号房" : "");
        // The n-th room of a kind keeps its name in the ledger across restarts.
        config.strHoldOwner = "room " + std::to_string(option.wKindID) + "/" + std::to_string(n);
        std::unique_ptr<RoomServer> room(new RoomServer(store, config, &sessions));
        room->SetConnectionLimits(limits);
        room->SetReceivedLog(0);  // the tests' log: nothing a peer sent stays once it is gone
        if (!room->Start(host, option.wPort, &error)) {
            std::fprintf(stderr, "hallserverd: room %u: %s\n", option.wKindID, error.c_str());
            return 1;
        }
        room->SetKeepAliveInterval(static_cast<int>(keepAliveSeconds * 1000));
        rooms.push_back(std::move(room));
    }

    GameClockThread fastClock;
    if (clockRate > 1) {
        fastClock.Start(100, [&rooms, clockRate](int nMs) {
            for (auto& room : rooms) room->AdvanceGameClock(static_cast<int>(nMs * clockRate));
        });
    }

    LobbyServer lobby(store, &sessions);
    lobby.SetConnectionLimits(limits);
    lobby.SetReceivedLog(0);
    for (size_t i = 0; i < rooms.size(); ++i) lobby.AddRoom(*rooms[i], static_cast<WORD>(i + 1));
    if (!lobby.Start(host, static_cast<WORD>(lobbyPort), &error)) {
        std::fprintf(stderr, "hallserverd: lobby: %s\n", error.c_str());
        return 1;
    }

    hallweb::WebHost web;
    if (webPort >= 0) {
        web.SetLedger(&store, &sessions);
        web.SetConnectionLimits(limits);
        web.SetRequestLog(0);  // the tests' log: nothing a stranger sent stays once he is gone
        if (!web.Start(host, static_cast<uint16_t>(webPort), &error)) {
            std::fprintf(stderr, "hallserverd: web: %s\n", error.c_str());
            lobby.Stop();
            for (auto& room : rooms) room->Stop();
            return 1;
        }
    }

    std::printf("lobby %s:%u\n", host.c_str(), lobby.GetPort());
    for (const auto& room : rooms) {
        const RoomConfig config = room->GetConfig();
        std::printf("room %u %s:%u %s\n", config.wKindID, host.c_str(), room->GetPort(), config.strName.c_str());
    }
    if (webPort >= 0) std::printf("web %s:%u\n", web.GetAddress().c_str(), unsigned(web.GetPort()));
    std::printf("accounts: %zu%s%s\nready\n", store.GetAccountCount(), statePath.empty() ? "" : " in ",
                statePath.c_str());
    std::fflush(stdout);

    int signal = 0;
    sigwait(&signals, &signal);
    web.Stop();
    lobby.Stop();
    fastClock.Stop();
    for (auto& room : rooms) room->Stop();
    return 0;
}
