// A soak of every kind's room in one process, the games on their own clocks moved on by the test
// as fast as it goes: honest and hostile persons (random valid and invalid requests, wrong sizes,
// other users' ids, amounts out of range, bets out of phase, sits and stand-ups mid-hand, floods,
// password guesses) play with the bots and move gold in the lobby's bank meanwhile. After every
// batch the ledger's audit holds (the sum invariant exact, no balance below zero), no room showed
// a score below zero, no room or lobby let anyone in as another user or on a guessed password, and
// every acknowledged bank move and shown score is in the ledger's history. The guard's waits
// between password checks are milliseconds here (a guess is held, checked and ends its link many
// times a batch; the real waits, of seconds, would only make the persons wait). The store is a
// database (in /dev/shm where there is one: the soak times the games, not the disk); now and then
// the disk fails for a batch as a full one would (no commit, no owed group written), and after it
// the games go on; and a second hallserverd started on the database is refused. HALL_SOAK_SEED
// repeats a run; HALL_SOAK_HANDS sets how many hands and
// rounds it plays (tools/soak/run runs a long one).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <unistd.h>

#include "LedgerAuditSupport.h"
#include "RoomServer.h"
#include "RoundGame.h"
#include "TableGame.h"
#include "../disk_support.h"
#include "soak_clients.h"

using namespace hallserver;
using namespace soaktest;

namespace {

const WORD kCardTables = 4;
const int kClockStepMs = 500;

// A room of the kind as hallserverd lays it out, on a clock the test moves, with short phases.
RoomConfig SoakRoomConfig(const SoakKind& kind, std::uint32_t nSeed, std::int32_t lMinEnterScore) {
    RoomConfig config;
    config.wKindID = kind.wKindID;
    config.wChairCount = kind.wChairs;
    config.wTableCount = kind.wChairs == 100 ? 1 : kind.eClass == KindClass::Fish ? 2 : kCardTables;
    config.lMinEnterScore = lMinEnterScore;
    config.strName = std::to_string(kind.wKindID) + (lMinEnterScore ? " 2" : "");
    RoomGameOptions& options = config.gameOptions;
    options.nSeed = nSeed;
    options.bManualClock = true;
    options.bDealTables = true;
    options.nFreeMs = 1000;
    options.nBetMs = 3000;
    options.nOpenMs = 1000;
    options.nBotCount = 4;
    options.lApplyBankerCondition = 100000;
    if (kind.eClass == KindClass::Fish) {  // the room's own bots come and go, as hallserverd's do
        config.wBotCount = static_cast<WORD>(config.wTableCount * config.wChairCount / 3);
        config.dwBotSeed = nSeed;
    }
    return config;
}

// Hands dealt at the tables of a card room, rounds played in a round room.
size_t PlayedCount(RoomServer& room) {
    size_t n = 0;
    const WORD wTables = room.GetConfig().wTableCount;
    room.WithGame([&](RoomGame* pGame) {
        if (const TableGame* pTables = dynamic_cast<const TableGame*>(pGame)) {
            for (WORD t = 0; t < wTables; ++t) n += static_cast<size_t>(pTables->GetHandCount(t));
        } else if (const RoundGame* pRounds = dynamic_cast<const RoundGame*>(pGame)) {
            n = static_cast<size_t>(pRounds->GetRoundCount());
        }
    });
    return n;
}

TEST(RoomSoakTest, HostilePlayersNeverBreakTheLedger) {
    const std::uint32_t nSeed = SeedFrom("HALL_SOAK_SEED");
    const size_t nTarget = static_cast<size_t>(CountFrom("HALL_SOAK_HANDS", 1000));
    std::mt19937 random(nSeed);
    const auto below = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    const auto started = std::chrono::steady_clock::now();

    const std::string path = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm/" : "/tmp/") + "hall_soak_" +
                             std::to_string(getpid()) + ".db";
    servertest::RemoveStoreFiles(path);
    struct RemoveAtEnd {
        std::string path;
        ~RemoveAtEnd() { servertest::RemoveStoreFiles(path); }
    } removeAtEnd{path};
    std::atomic<bool> bDiskFails(false);  // a full disk: neither commits nor owed groups
    AccountStore store;
    std::string error;
    ASSERT_TRUE(store.Open(path, &error)) << error;
    store.SetCommitFault([&] { return bDiskFails.load(); });
    store.SetJournalFault([&] { return bDiskFails.load(); });
    Sessions sessions;
    AccessRules rules;
    rules.firstDelay = std::chrono::milliseconds(2);
    rules.maxAccountDelay = std::chrono::milliseconds(40);
    rules.maxAddressDelay = std::chrono::milliseconds(80);
    sessions.GetGuard().SetRules(rules);
    struct Room {
        SoakKind kind;
        std::unique_ptr<RoomServer> server;
    };
    std::vector<Room> rooms;
    for (const SoakKind& kind : Kinds()) {
        rooms.push_back({kind, std::unique_ptr<RoomServer>(new RoomServer(
                                   store, SoakRoomConfig(kind, nSeed + kind.wKindID, 0), &sessions))});
        if (kind.wKindID == 165)  // the second hundred-player room, on the same scores
            rooms.push_back({kind, std::unique_ptr<RoomServer>(new RoomServer(
                                       store, SoakRoomConfig(kind, nSeed + 1, 1000), &sessions))});
    }
    LobbyServer lobby(store, &sessions);
    for (size_t i = 0; i < rooms.size(); ++i) {
        ASSERT_TRUE(rooms[i].server->Start("127.0.0.1", 0));
        ASSERT_TRUE(lobby.AddRoom(*rooms[i].server, static_cast<WORD>(i + 1)));
    }
    ASSERT_TRUE(lobby.Start("127.0.0.1", 0));

    // Two persons a room, one honest and one hostile, each with a bank in the lobby; some are rich,
    // some can hardly pay a stake, some have nothing.
    static const int64 kScores[] = {0, 150, 3000, 50000, 2000000};
    std::vector<std::unique_ptr<RoomPlayer>> players;
    std::vector<std::unique_ptr<BankPlayer>> banks;
    std::vector<DWORD> users;
    for (size_t i = 0; i < rooms.size() * 2; ++i) {
        const std::string name = "soak" + std::to_string(100 + i);
        Account account;
        ASSERT_EQ(RegisterCheck::Ok, store.Register(name, servertest::Digest("123456"), servertest::Digest("123456"),
                                                    name, 1, 1, &account));
        users.push_back(account.dwUserID);
        ASSERT_TRUE(store.SetBankScore(account.dwUserID, kScores[below(5)]));
        for (const SoakKind& kind : Kinds()) ASSERT_TRUE(store.SetGameScore(account.dwUserID, kind.wKindID, kScores[below(5)]));
    }
    int nStream = 0;
    for (size_t i = 0; i < users.size(); ++i) {
        const Room& room = rooms[i / 2];
        const bool bHostile = i % 2 == 1;
        const DWORD dwOther = users[(i + 1) % users.size()];
        players.emplace_back(new RoomPlayer(users[i], dwOther, room.kind, nSeed + 7 * static_cast<std::uint32_t>(i),
                                            bHostile, ++nStream));
        players.back()->SetPort(room.server->GetPort());
        banks.emplace_back(new BankPlayer("soak" + std::to_string(100 + i), users[i], dwOther,
                                          nSeed + 7 * static_cast<std::uint32_t>(i) + 1, bHostile, ++nStream));
        banks.back()->SetPort(lobby.GetPort());
        banks.back()->SetOtherAccount("soak" + std::to_string(100 + (i + 1) % users.size()));
    }

    std::vector<size_t> played(rooms.size(), 0), shots(rooms.size(), 0);
    size_t nPlayed = 0, nBatches = 0, nIdleBatches = 0, nFullBatches = 0, nSecondsRefused = 0;
    while (nPlayed < nTarget) {
        SCOPED_TRACE("batch " + std::to_string(nBatches) + ", seed " + std::to_string(nSeed));
        // One batch in eight on a full disk (never two in a row: the games must go on after one).
        bDiskFails = !bDiskFails.load() && nBatches > 0 && below(8) == 0;
        nFullBatches += bDiskFails;
        if (nBatches % 10 == 0) {
            std::string second;
            const int nSecond = servertest::RunSecondServer(path, &second);
            ASSERT_EQ(3, nSecond) << second;
            ++nSecondsRefused;
        }
        for (int nStep = 0; nStep < 100; ++nStep) {
            for (auto& player : players) {
                player->Step();
                player->Drain(0);
            }
            for (auto& bank : banks) {
                if (below(8) == 0) bank->Step();
                bank->Drain(0);
            }
            for (Room& room : rooms) {
                room.server->AdvanceGameClock(kClockStepMs);
                room.server->StepBots(1);
            }
        }
        for (auto& player : players) player->Drain(5);
        for (auto& bank : banks) bank->Drain(5);

        const size_t nBefore = nPlayed;
        nPlayed = 0;
        for (size_t i = 0; i < rooms.size(); ++i) nPlayed += played[i] = PlayedCount(*rooms[i].server);
        ++nBatches;
        ASSERT_TRUE(ledgertest::Sound(store));
        for (auto& player : players) {
            for (int64 lScore : player->ShownScores()) ASSERT_GE(lScore, 0) << "user " << player->UserID();
            ASSERT_EQ(0u, player->GetCounters().nForeignLogonsAccepted) << "a room let " << player->UserID() << " in as another user";
        }
        for (auto& bank : banks) ASSERT_EQ(0u, bank->GetCounters().nGuessesLetIn) << "a guessed password let someone in";
        nIdleBatches = nPlayed == nBefore && !bDiskFails ? nIdleBatches + 1 : 0;
        ASSERT_LT(nIdleBatches, 20u) << "no hand or round ends any more";
    }

    bDiskFails = false;
    // Every acknowledgement is in the ledger's history.
    std::vector<Ack> acks;
    Counters counters;
    for (size_t i = 0; i < players.size(); ++i) {
        players[i]->Leave();
        acks.insert(acks.end(), players[i]->Acks().begin(), players[i]->Acks().end());
        counters.Add(players[i]->GetCounters());
        shots[i / 2] += players[i]->GetCounters().nShots;
    }
    for (auto& bank : banks) {
        bank->Leave();
        acks.insert(acks.end(), bank->Acks().begin(), bank->Acks().end());
        counters.Add(bank->GetCounters());
    }
    EXPECT_TRUE(CheckAcknowledged(store.GetLedger(), acks));
    // Every person has gone: once the rooms have seen them go and every hand and round they were
    // in has ended, nothing of theirs is held, seated or owed (before the rooms stop and give back
    // whatever is left).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(servertest::kWaitMs);
    for (Room& room : rooms)
        while (room.server->GetConnectionCount() > 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int nStep = 0; nStep < 400; ++nStep)
        for (Room& room : rooms) room.server->AdvanceGameClock(kClockStepMs);
    EXPECT_TRUE(ledgertest::Sound(store, true)) << "every person has left and every hand has ended";
    lobby.Stop();
    for (Room& room : rooms) room.server->Stop();
    EXPECT_TRUE(ledgertest::Sound(store, true)) << "the rooms stopped: nothing is held, seated or owed";

    const double fSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("soak, seed %u: %zu hands and rounds in %zu batches, %.1f s; requests %zu valid, %zu hostile; %zu "
                "logons, %zu drops, %zu bank moves done, %zu fish exchanges, %zu shots, %zu catches, %zu scores shown; "
                "%zu batches on a full disk, %zu second servers refused, "
                "%zu passwords guessed, %zu answered as wrong, %zu let in\n",
                nSeed, nPlayed, nBatches, fSeconds, counters.nValid, counters.nHostile, counters.nLogons,
                counters.nDrops, counters.nBankDone, counters.nExchanges, counters.nShots, counters.nCatches,
                counters.nScoresShown, nFullBatches, nSecondsRefused, counters.nGuesses, counters.nGuessesRefused,
                counters.nGuessesLetIn);
    for (size_t i = 0; i < rooms.size(); ++i) {
        if (rooms[i].kind.eClass == KindClass::Fish)
            std::printf("  %-26s %zu shots of the persons\n", rooms[i].kind.pszName, shots[i]);
        else
            std::printf("  %-26s %zu %s\n", rooms[i].kind.pszName, played[i],
                        rooms[i].kind.eClass == KindClass::Table ? "hands" : "rounds");
    }
    std::printf("%s", FormatAudit(store.GetLedger().Audit()).c_str());
}

}  // namespace
