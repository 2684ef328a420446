// Passwords tried against our servers as a guessing program would, over real sockets: each guess
// ends its link and waits longer than the one before, for the lobby's logon, a room's logon and
// every service carrying the bank password; an account is checked once per due time however many
// links, services and addresses guess at it; a player who mistypes once, a player whose address
// another program guesses from, and a player whose account a crowd guesses at are not slowed
// past the account's largest wait. The servers' clock is the test's, moved on purpose.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ConnectionLimits.h"
#include "LedgerAuditSupport.h"
#include "LobbyServer.h"
#include "RoomServer.h"
#include "../server_test_util.h"

using namespace hallserver;
using namespace servertest;

namespace {

typedef PacketServer::Clock Clock;
const DWORD kDemo01 = AccountStore::kFirstUserID;
const DWORD kDemo02 = kDemo01 + 1;

class AccessTest : public ::testing::Test {
public:
    void SetUp() override {
        store.AddDemoAccounts();
        StartServers();
        rules = sessions->GetGuard().GetRules();
    }

    // The lobby and a room, with a guard of their own that asks the store which machines each
    // account logged on from; again after a restart (what they held is gone, the store is not).
    void StartServers() {
        room.reset();
        lobby.reset();
        const auto clock = [this] { return m_Start + std::chrono::milliseconds(m_nOffsetMs.load()); };
        sessions.reset(new Sessions());
        sessions->SetClock(clock);
        sessions->GetGuard().SetMachineBook(&store);
        lobby.reset(new LobbyServer(store, sessions.get()));
        RoomConfig config;
        config.wKindID = 163;
        config.wTableCount = 2;
        config.wChairCount = 4;
        room.reset(new RoomServer(store, config, sessions.get()));
        for (PacketServer* pServer : {static_cast<PacketServer*>(lobby.get()), static_cast<PacketServer*>(room.get())}) {
            pServer->SetClock(clock);
            ASSERT_TRUE(pServer->Start("127.0.0.1", 0));
        }
    }

    // The servers' clock moves on; each has seen it once this returns (a sign of life on another
    // link was read after the move, and the pass that read it is over).
    void Advance(std::chrono::milliseconds step) {
        m_nOffsetMs += step.count();
        for (PacketServer* pServer : {static_cast<PacketServer*>(lobby.get()), static_cast<PacketServer*>(room.get())}) {
            pServer->ClockMoved();
            Sync(*pServer);
        }
    }
    void Sync(PacketServer& server) {
        RawTestClient link;
        ASSERT_TRUE(link.Connect("127.0.0.1", server.GetPort(), kWaitMs, "127.0.0.250"));
        server.ClearReceived();
        ASSERT_TRUE(link.Send(MAINID_TCP_CONTROL, SUBID_TCP_KEEPALIVE));
        ASSERT_TRUE(server.WaitForReceived(0, MAINID_TCP_CONTROL, SUBID_TCP_KEEPALIVE, kWaitMs));
        server.GetHeldCount();  // waits for the pass to end
    }

    // demo01 logs on to the lobby from his machine (127.0.0.1), which the guard then knows, and
    // his bank serves the room's kind: fresh links from there act for him.
    void LogOnDemo01() {
        RoomListing listing;
        listing.wKindID = 163;
        ASSERT_TRUE(lobby->AddRoom(listing));
        ASSERT_EQ(LedgerResult::Ok, store.EnterKind(kDemo01, 163, nullptr));
        RawTestClient logon;
        ASSERT_TRUE(logon.Connect("127.0.0.1", lobby->GetPort()));
        ASSERT_TRUE(logon.Send(MAINID_MB_LOGON, SUBID_MB_LOGON_ACCOUNTS, LogonRequest("demo01", "123456")));
        ASSERT_TRUE(logon.WaitFor(MAINID_MB_LOGON, SUBID_GP_LOGON_FINISH, nullptr, kWaitMs));
    }

    ledgertest::AuditedStore store;
    std::unique_ptr<Sessions> sessions;
    std::unique_ptr<LobbyServer> lobby;
    std::unique_ptr<RoomServer> room;
    AccessRules rules;

private:
    const Clock::time_point m_Start = Clock::now();
    std::atomic<long long> m_nOffsetMs{0};
};

// How a server is logged on to, and what it answers.
struct Door {
    const char* pszName;
    std::function<PacketServer&(AccessTest&)> server;
    std::function<std::vector<BYTE>(const std::string& password)> logon;  // for the victim
    WORD wMain, wSub, wRefused, wDone;
};

std::vector<Door> Doors() {
    return {
        {"the lobby's logon", [](AccessTest& t) -> PacketServer& { return *t.lobby; },
         [](const std::string& password) { return LogonRequest("demo01", password); }, MAINID_MB_LOGON,
         SUBID_MB_LOGON_ACCOUNTS, SUBID_GP_LOGON_ERROR, SUBID_GP_LOGON_FINISH},
        {"a room's logon", [](AccessTest& t) -> PacketServer& { return *t.room; },
         [](const std::string& password) { return RoomLogonRequest(kDemo01, password); }, MAINID_GR_LOGON,
         SUBID_GR_LOGON_USERID, SUBID_GR_LOGON_ERROR, SUBID_GR_LOGON_FINISH},
    };
}

class AccessDoorTest : public AccessTest, public ::testing::WithParamInterface<size_t> {
protected:
    const Door& door() {
        static const std::vector<Door> doors = Doors();
        return doors[GetParam()];
    }
    PacketServer& server() { return door().server(*this); }
};

// Guesses from one address: each is answered and ends its link (a second request behind it on the
// link is never served); after the first, each waits for its check longer than the one before,
// without an answer before its time. The right password then waits its turn too (the account's
// largest wait), and clears the account's count.
TEST_P(AccessDoorTest, EachGuessEndsItsLinkAndWaitsLongerThanTheOneBefore) {
    SCOPED_TRACE(door().pszName);
    const std::string from = "127.0.0.2";
    const auto waitAfter = [&](size_t nFailures) {
        return AccessGuard::Delay(nFailures, rules.firstDelay, rules.maxAccountDelay);
    };
    const size_t kGuesses = 7;  // the account's and the address's waits are the same up to here
    ASSERT_EQ(rules.maxAccountDelay, waitAfter(kGuesses));
    ASSERT_EQ(rules.maxAccountDelay, AccessGuard::Delay(kGuesses, rules.firstDelay, rules.maxAddressDelay));
    for (size_t nFailures = 0; nFailures < kGuesses; ++nFailures) {
        SCOPED_TRACE("after " + std::to_string(nFailures) + " failures");
        const std::chrono::milliseconds wait = waitAfter(nFailures);
        if (nFailures >= 2)
            EXPECT_GT(wait, waitAfter(nFailures - 1));
        else
            EXPECT_EQ(0, wait.count());  // a player who mistypes once is not slowed
        RawTestClient guess;
        ASSERT_TRUE(guess.Connect("127.0.0.1", server().GetPort(), kWaitMs, from));
        ASSERT_TRUE(guess.Send(door().wMain, door().wSub, door().logon("guess" + std::to_string(nFailures))));
        ASSERT_TRUE(guess.Send(door().wMain, door().wSub, door().logon("123456")));  // never served
        if (wait.count() > 0) {
            ASSERT_TRUE(server().WaitForHeldCount(1, kWaitMs));
            Advance(wait - std::chrono::milliseconds(1));
            EXPECT_EQ(1u, server().GetHeldCount());
            ClientPacket early;
            EXPECT_EQ(RecvResult::Timeout, guess.Receive(early, 0));
            Advance(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(Next(guess, door().wMain, door().wRefused));
        EXPECT_EQ(RecvResult::Closed, guess.WaitForClose(kWaitMs));
        EXPECT_EQ(nFailures + 1, sessions->GetGuard().GetAccountFailures(kDemo01));
    }
    EXPECT_EQ(0u, lobby->FindUserConnection(kDemo01) + room->FindUserConnection(kDemo01));

    RawTestClient player;
    ASSERT_TRUE(player.Connect("127.0.0.1", server().GetPort(), kWaitMs, from));
    ASSERT_TRUE(player.Send(door().wMain, door().wSub, door().logon("123456")));
    ASSERT_TRUE(server().WaitForHeldCount(1, kWaitMs));
    Advance(rules.maxAccountDelay - std::chrono::milliseconds(1));
    EXPECT_EQ(1u, server().GetHeldCount());
    Advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(player.WaitFor(door().wMain, door().wDone, nullptr, kWaitMs));
    EXPECT_EQ(0u, sessions->GetGuard().GetAccountFailures(kDemo01));
}

// A player who mistypes once gets in with the right password at once (the clock never moves).
TEST_P(AccessDoorTest, APlayerWhoMistypesOnceIsNotSlowed) {
    SCOPED_TRACE(door().pszName);
    RawTestClient typo, player;
    ASSERT_TRUE(typo.Connect("127.0.0.1", server().GetPort()));
    ASSERT_TRUE(typo.Send(door().wMain, door().wSub, door().logon("12345")));
    ASSERT_TRUE(Next(typo, door().wMain, door().wRefused));
    ASSERT_TRUE(player.Connect("127.0.0.1", server().GetPort()));
    ASSERT_TRUE(player.Send(door().wMain, door().wSub, door().logon("123456")));
    EXPECT_TRUE(player.WaitFor(door().wMain, door().wDone, nullptr, kWaitMs));
    EXPECT_EQ(0u, server().GetHeldCount());
}

INSTANTIATE_TEST_SUITE_P(Doors, AccessDoorTest, ::testing::Range<size_t>(0, 2));

// Guesses at other accounts from the player's own address slow the logons of that address, but
// not his: he logged on from there with his password before. A newcomer to the address waits; from
// another address nobody does.
TEST_F(AccessTest, GuessesFromThePlayersAddressDoNotSlowHisLogon) {
    RawTestClient before;
    ASSERT_TRUE(before.Connect("127.0.0.1", lobby->GetPort()));
    ASSERT_TRUE(before.Send(MAINID_MB_LOGON, SUBID_MB_LOGON_ACCOUNTS, LogonRequest("demo01", "123456")));
    ASSERT_TRUE(before.WaitFor(MAINID_MB_LOGON, SUBID_GP_LOGON_FINISH, nullptr, kWaitMs));
    // A program on his address guesses at demo02 and at names that do not exist, eight times.
    for (size_t i = 0; i < 8; ++i) {
        RawTestClient guess;
        ASSERT_TRUE(guess.Connect("127.0.0.1", lobby->GetPort()));
        ASSERT_TRUE(guess.Send(MAINID_MB_LOGON, SUBID_MB_LOGON_ACCOUNTS,
                               LogonRequest(i % 2 ? "demo02" : "nobody" + std::to_string(i), "guess")));
        const std::chrono::milliseconds wait = AccessGuard::Delay(i, rules.firstDelay, rules.maxAddressDelay);
        if (wait.count() > 0) {
            ASSERT_TRUE(lobby->WaitForHeldCount(1, kWaitMs));
            Advance(wait);
        }
        ASSERT_TRUE(guess.WaitFor(MAINID_MB_LOGON, SUBID_GP_LOGON_ERROR, nullptr, kWaitMs)) << i;
    }
    ASSERT_GE(sessions->GetGuard().GetAddressFailures(0x7F000001), 8u);

    const struct {
        const char* pszCase;
        const char* pszAccount;
        const char* pszFrom;
        bool bWaits;
    } cases[] = {
        {"the player, from his address", "demo01", "127.0.0.1", false},
        {"a player new to the address", "demo03", "127.0.0.1", true},
        {"a player of another address", "demo03", "127.0.0.3", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        RawTestClient player;
        ASSERT_TRUE(player.Connect("127.0.0.1", lobby->GetPort(), kWaitMs, c.pszFrom));
        ASSERT_TRUE(player.Send(MAINID_MB_LOGON, SUBID_MB_LOGON_ACCOUNTS, LogonRequest(c.pszAccount, "123456")));
        if (c.bWaits) {
            ASSERT_TRUE(lobby->WaitForHeldCount(1, kWaitMs));
            Advance(rules.maxAddressDelay);
        }
        EXPECT_TRUE(player.WaitFor(MAINID_MB_LOGON, SUBID_GP_LOGON_FINISH, nullptr, kWaitMs));
        EXPECT_EQ(0u, lobby->GetHeldCount());
    }
}

// Every service that carries the bank password counts a wrong one against the account, answers
// in its own form and ends the link; the next check waits for its turn like a logon's.
// The services that carry demo01's bank password, each with a wrong one (a gift to demo02), and
// how each refuses it.
struct BankService {
    const char* pszName;
    WORD wSub;
    std::vector<BYTE> request;
    WORD wRefused;
    size_t nTextAt;
    const char* pszText;
};

std::vector<BankService> BankGuesses(AccountStore& store, const std::string& wrongDigest) {
    Account demo02;
    EXPECT_TRUE(store.FindUser(kDemo02, &demo02));
    RecordWriter check(BANK_PASS_REQUEST_SIZE), change(BANK_PASS_REQUEST_SIZE);
    RecordWriter withdraw(TAKE_SCORE_REQUEST_SIZE), gift(GIFT_REQUEST_SIZE);
    check.U32(0, kDemo01).Text(4, 33, wrongDigest);
    change.U32(0, kDemo01).Text(4, 33, Digest("abcdef")).Text(37, 33, wrongDigest);
    withdraw.U32(0, kDemo01).U16(4, 163).I64(6, 1000).Text(14, 66, wrongDigest);
    gift.U32(0, kDemo01).I64(5, 100000).Text(13, 33, wrongDigest).Text(46, 65, std::to_string(demo02.dwGameID));
    return {
        {"check", SUBID_GP_CHECK_BANK_PASS, check.Data(), SUBID_GP_BANK_PASS_ERROR, 4, kTextBankPassWrong},
        {"change", SUBID_GP_CHANGE_BANK_PASS, change.Data(), SUBID_GP_CHANGE_PASS_ERROR, 4, kTextOldBankPassWrong},
        {"withdrawal", SUBID_GP_SCORE_TO_GAME, withdraw.Data(), SUBID_GP_TRANSFER_FAILURE, 4, kTextBankPassWrong},
        {"gift", SUBID_GP_GIFT_SCORE, gift.Data(), SUBID_GP_SERVICE_MESSAGE, 8, kTextBankPassWrong},
    };
}

TEST_F(AccessTest, TheBankPasswordIsGuardedAsTheLogonIs) {
    ASSERT_TRUE(store.SetBankScore(kDemo01, 500000));
    LogOnDemo01();  // the bank moves the scores of the kinds of listed rooms; fresh links act for him
    const std::vector<BankService> services = BankGuesses(store, Digest("654321"));
    RecordWriter check(BANK_PASS_REQUEST_SIZE);
    check.U32(0, kDemo01);
    size_t nFailures = 0;
    for (const auto& service : services) {
        SCOPED_TRACE(service.pszName);
        RawTestClient link;
        ASSERT_TRUE(link.Connect("127.0.0.1", lobby->GetPort()));
        ASSERT_TRUE(link.Send(MAINID_GP_USER_SERVICE, service.wSub, service.request));
        const std::chrono::milliseconds wait =
            AccessGuard::Delay(nFailures, rules.firstDelay, rules.maxAccountDelay);
        if (wait.count() > 0) {
            ASSERT_TRUE(lobby->WaitForHeldCount(1, kWaitMs));
            Advance(wait);
        }
        ClientPacket p;
        ASSERT_TRUE(link.WaitFor(MAINID_GP_USER_SERVICE, service.wRefused, &p, kWaitMs));
        EXPECT_EQ(service.pszText, Text(p.data, service.nTextAt, 256));
        EXPECT_EQ(RecvResult::Closed, link.WaitForClose(kWaitMs));
        EXPECT_EQ(++nFailures, sessions->GetGuard().GetAccountFailures(kDemo01));
    }
    Account after;
    ASSERT_TRUE(store.FindUser(kDemo01, &after));
    EXPECT_EQ(500000, after.lBankScore);
    EXPECT_EQ(Digest("123456"), after.strBankPassMD5);

    // The right password waits its turn, then opens the bank and clears the count.
    check.Text(4, 33, Digest("123456"));
    RawTestClient link;
    ASSERT_TRUE(link.Connect("127.0.0.1", lobby->GetPort()));
    ASSERT_TRUE(link.Send(MAINID_GP_USER_SERVICE, SUBID_GP_CHECK_BANK_PASS, check.Data()));
    ASSERT_TRUE(lobby->WaitForHeldCount(1, kWaitMs));
    Advance(AccessGuard::Delay(nFailures, rules.firstDelay, rules.maxAccountDelay));
    EXPECT_TRUE(link.WaitFor(MAINID_GP_USER_SERVICE, SUBID_GP_BANK_PASS_OK, nullptr, kWaitMs));
    EXPECT_EQ(0u, sessions->GetGuard().GetAccountFailures(kDemo01));
}

// The due times of an account within a span from its first guess, guesses never lacking: its
// first two checks at once, then one after each wait.
size_t DueTimesWithin(const AccessRules& rules, std::chrono::milliseconds span) {
    size_t nDue = 0;
    for (std::chrono::milliseconds at(0); at <= span;) {
        ++nDue;
        at += AccessGuard::Delay(nDue, rules.firstDelay, rules.maxAccountDelay);
    }
    return nDue;
}

// A program guesses one account's password for 25 s of the servers' clock, never short of
// guesses: many links at once on every road (the lobby's logon, the room's, and the bank
// password's check, change, withdrawal and gift from the player's own machine), or the logons
// from many addresses. Each link answered is followed by a fresh one. The account is checked once
// per due time: nine checks in 25 s; every other guess waits its turn, and none is refused.
TEST_F(AccessTest, AnAccountIsCheckedOncePerDueTimeHoweverManyGuessAtIt) {
    LogOnDemo01();
    const std::chrono::milliseconds span(25000), step(250);
    // One road of guesses: a server, a request, the address it comes from.
    struct Road {
        PacketServer* pServer;
        WORD wMain, wSub;
        std::vector<BYTE> request;
        std::string from;
    };
    std::vector<Road> oneMachine, manyAddresses;
    for (const BankService& service : BankGuesses(store, Digest("654321")))
        oneMachine.push_back({lobby.get(), MAINID_GP_USER_SERVICE, service.wSub, service.request, "127.0.0.1"});
    for (std::vector<Road>* pRoads : {&oneMachine, &manyAddresses}) {
        const bool bMany = pRoads == &manyAddresses;
        const std::string account = bMany ? "demo02" : "demo01";
        const DWORD dwUserID = bMany ? kDemo02 : kDemo01;
        for (int i = 0; i < (bMany ? 32 : 1); ++i) {
            const std::string from = bMany ? "127.0.4." + std::to_string(1 + i) : "127.0.0.1";
            pRoads->push_back({lobby.get(), MAINID_MB_LOGON, SUBID_MB_LOGON_ACCOUNTS, LogonRequest(account, "guess"), from});
            pRoads->push_back({room.get(), MAINID_GR_LOGON, SUBID_GR_LOGON_USERID, RoomLogonRequest(dwUserID, "guess"), from});
        }
    }
    const struct {
        const char* pszCase;
        DWORD dwUserID;
        const std::vector<Road>* pRoads;
        size_t nLinksPerRoad;
    } crowds[] = {
        {"one machine, eight links on each road", kDemo01, &oneMachine, 8},
        {"thirty-two addresses, two links on each road", kDemo02, &manyAddresses, 2},
    };
    for (const auto& crowd : crowds) {
        SCOPED_TRACE(crowd.pszCase);
        const std::vector<Road>& roads = *crowd.pRoads;
        std::vector<std::unique_ptr<RawTestClient>> links(roads.size() * crowd.nLinksPerRoad);
        size_t nSent = 0;
        for (std::chrono::milliseconds at(0); at <= span; at += step) {
            for (size_t i = 0; i < links.size(); ++i) {
                ClientPacket answer;
                if (links[i] && links[i]->Receive(answer, 0) == RecvResult::Timeout) continue;  // waits its turn
                const Road& road = roads[i / crowd.nLinksPerRoad];
                links[i].reset(new RawTestClient());
                ASSERT_TRUE(links[i]->Connect("127.0.0.1", road.pServer->GetPort(), kWaitMs, road.from));
                ASSERT_TRUE(links[i]->Send(road.wMain, road.wSub, road.request));
                ++nSent;
            }
            Advance(step);
        }
        const size_t nChecks = sessions->GetGuard().GetAccountFailures(crowd.dwUserID);
        std::printf("[ figures  ] %s: %zu guesses sent, %zu checked in %lld s\n", crowd.pszCase, nSent, nChecks,
                    static_cast<long long>(span.count() / 1000));
        EXPECT_EQ(DueTimesWithin(rules, span), nChecks);
        links.clear();
        ASSERT_TRUE(lobby->WaitForHeldCount(0, kWaitMs));
        ASSERT_TRUE(room->WaitForHeldCount(0, kWaitMs));
        EXPECT_EQ(0u, sessions->GetGuard().GetWaitingCount());
    }
}

// One machine guesses the player's password without pause, two links on the lobby's logon and two
// on the room's, each followed by a fresh one when answered; meanwhile the player logs on ten
// times, to the lobby and to the room in turn. Nobody refuses him for want of a turn: from his
// machine each logon is checked within the account's largest wait, also after the servers
// restarted (the store keeps the machines an account logged on from) and after other accounts
// logged on from 100,300 machines; from a new machine too, as the one guessing machine has
// failed before him.
TEST_F(AccessTest, AGuessingMachineNeverKeepsThePlayerOut) {
    const struct {
        const char* pszCase;
        const char* pszFrom;
        bool bRestart;
        size_t nOthersLogons;
    } cases[] = {
        {"from his machine", "127.0.0.1", false, 0},
        {"from his machine, after a restart", "127.0.0.1", true, 0},
        {"from his machine, after 100,300 logons of others", "127.0.0.1", false, 100300},
        {"from a new machine", "127.0.0.9", false, 0},
    };
    LogOnDemo01();
    std::vector<DWORD> others;
    for (int i = 0; i < 100; ++i) {
        Account created;
        const std::string name = "throwaway" + std::to_string(i);
        ASSERT_EQ(RegisterCheck::Ok, store.Register(name, Digest("pw1234"), Digest("pw1234"), name, 1, 1, &created));
        others.push_back(created.dwUserID);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        if (c.bRestart) StartServers();
        for (size_t i = 0; i < c.nOthersLogons; ++i)
            sessions->GetGuard().Passed(others[i % others.size()], 0x0A000000 + static_cast<uint32_t>(i), Clock::now());
        struct Guess {
            PacketServer* pServer;
            WORD wMain, wSub;
            std::vector<BYTE> request;
            std::unique_ptr<RawTestClient> link;
        };
        Guess guesses[] = {
            {lobby.get(), MAINID_MB_LOGON, SUBID_MB_LOGON_ACCOUNTS, LogonRequest("demo01", "guess"), nullptr},
            {lobby.get(), MAINID_MB_LOGON, SUBID_MB_LOGON_ACCOUNTS, LogonRequest("demo01", "guess"), nullptr},
            {room.get(), MAINID_GR_LOGON, SUBID_GR_LOGON_USERID, RoomLogonRequest(kDemo01, "guess"), nullptr},
            {room.get(), MAINID_GR_LOGON, SUBID_GR_LOGON_USERID, RoomLogonRequest(kDemo01, "guess"), nullptr},
        };
        const std::chrono::milliseconds step(250), patience = rules.maxAccountDelay + 4 * step;
        const size_t kLogons = 10;
        size_t nServed = 0, nRefused = 0;
        long long nLongestMs = 0;
        const auto guess = [&] {
            for (Guess& guess : guesses) {
                ClientPacket answer;
                if (guess.link && guess.link->Receive(answer, 0) == RecvResult::Timeout) continue;
                guess.link.reset(new RawTestClient());
                ASSERT_TRUE(guess.link->Connect("127.0.0.1", guess.pServer->GetPort(), kWaitMs, "127.0.0.2"));
                ASSERT_TRUE(guess.link->Send(guess.wMain, guess.wSub, guess.request));
            }
        };
        for (size_t n = 0; n < kLogons; ++n) {
            // The guessing goes on before he asks: its next request waits for the account's turn.
            for (int i = 0; i < 4; ++i) {
                guess();
                Advance(step);
            }
            const bool bLobby = n % 2 == 0;
            RawTestClient player;
            ASSERT_TRUE(player.Connect("127.0.0.1", (bLobby ? static_cast<PacketServer*>(lobby.get())
                                                            : static_cast<PacketServer*>(room.get()))->GetPort(),
                                       kWaitMs, c.pszFrom));
            if (bLobby)
                ASSERT_TRUE(player.Send(MAINID_MB_LOGON, SUBID_MB_LOGON_ACCOUNTS, LogonRequest("demo01", "123456")));
            else
                ASSERT_TRUE(player.Send(MAINID_GR_LOGON, SUBID_GR_LOGON_USERID, RoomLogonRequest(kDemo01, "123456")));
            bool bAnswered = false;
            for (std::chrono::milliseconds waited(0); !bAnswered && waited <= patience; waited += step) {
                guess();
                ClientPacket p;
                while (!bAnswered && player.Receive(p, 0) == RecvResult::Packet) {
                    const bool bError = p.wSubCmdID == (bLobby ? SUBID_GP_LOGON_ERROR : SUBID_GR_LOGON_ERROR);
                    const bool bIn = p.wSubCmdID == (bLobby ? SUBID_GP_LOGON_SUCCESS : SUBID_GR_LOGON_SUCCESS);
                    if (!bError && !bIn) continue;
                    bAnswered = true;
                    (bIn ? nServed : nRefused) += 1;
                    if (bIn) nLongestMs = std::max<long long>(nLongestMs, waited.count());
                }
                if (!bAnswered) Advance(step);
            }
            EXPECT_TRUE(bAnswered) << "logon " << n << " not answered in " << patience.count() << " ms";
        }
        std::printf("[ figures  ] one machine guessing, the player %s: %zu of %zu logons served, %zu refused, the "
                    "longest within %lld ms\n",
                    c.pszCase, nServed, kLogons, nRefused, static_cast<long long>(nLongestMs));
        EXPECT_EQ(kLogons, nServed);
        EXPECT_LE(nLongestMs, rules.maxAccountDelay.count());
        for (Guess& guess : guesses) guess.link.reset();
        ASSERT_TRUE(lobby->WaitForHeldCount(0, kWaitMs));
        ASSERT_TRUE(room->WaitForHeldCount(0, kWaitMs));
    }
}

// While the store cannot keep what is owed (a full disk), every bank operation fails before it
// moves anything. A bank password is compared all the same, before the store is asked, and counts
// as compared: a program on the player's machine sending withdrawals with any bank password
// between another machine's guesses at his logon password does not clear the account's failures,
// and the account is still checked once per due time over both roads.
TEST_F(AccessTest, AStoreThatFailsNeitherPassesNorFailsABankPassword) {
    LogOnDemo01();
    ASSERT_TRUE(store.SetBankScore(kDemo01, 500000));
    const HoldPlace table{163, "room 163/1", "table 0"};
    ASSERT_EQ(LedgerResult::Ok, store.GetLedger().Reserve(table, kDemo01, 100, "hand 1"));
    store.SetCommitFault([] { return true; });
    ASSERT_EQ(LedgerResult::Owed, store.GetLedger().Settle(table, {{kDemo01, 50}}, "hand 1"));

    struct Road {
        const char* pszName;
        PacketServer* pServer;
        WORD wMain, wSub;
        std::vector<BYTE> request;
        std::string from;
        size_t nAnswered;
    };
    RecordWriter withdraw(TAKE_SCORE_REQUEST_SIZE);
    withdraw.U32(0, kDemo01).U16(4, 163).I64(6, 1000).Text(14, 66, Digest("any"));
    std::vector<Road> roads = {
        {"logon guesses from another machine", lobby.get(), MAINID_MB_LOGON, SUBID_MB_LOGON_ACCOUNTS,
         LogonRequest("demo01", "guess"), "127.0.0.2", 0},
        {"withdrawals from his machine", lobby.get(), MAINID_GP_USER_SERVICE, SUBID_GP_SCORE_TO_GAME, withdraw.Data(),
         "127.0.0.1", 0},
    };
    const std::chrono::milliseconds span(10000), step(250);
    std::vector<std::unique_ptr<RawTestClient>> links(roads.size() * 2);
    for (std::chrono::milliseconds at(0); at <= span; at += step) {
        for (size_t i = 0; i < links.size(); ++i) {
            Road& road = roads[i / 2];
            ClientPacket answer;
            if (links[i]) {
                if (links[i]->Receive(answer, 0) == RecvResult::Timeout) continue;  // waits its turn
                ++road.nAnswered;
            }
            links[i].reset(new RawTestClient());
            ASSERT_TRUE(links[i]->Connect("127.0.0.1", road.pServer->GetPort(), kWaitMs, road.from));
            ASSERT_TRUE(links[i]->Send(road.wMain, road.wSub, road.request));
        }
        Advance(step);
    }
    size_t nChecks = 0;
    for (const Road& road : roads) {
        std::printf("[ figures  ] %s answered in %lld s with the store failing: %zu\n", road.pszName,
                    static_cast<long long>(span.count() / 1000), road.nAnswered);
        nChecks += road.nAnswered;
    }
    EXPECT_LE(nChecks, DueTimesWithin(rules, span));
    EXPECT_EQ(nChecks, sessions->GetGuard().GetAccountFailures(kDemo01));  // every answer a compared password
    links.clear();
    store.SetCommitFault(nullptr);
    Account after;
    ASSERT_TRUE(store.FindUser(kDemo01, &after));
    EXPECT_EQ(500000, after.lBankScore);
}

// A crowd of sixteen addresses guesses at demo01's password and at others', in bursts of new
// links around each of his own logons from his machine; the lobby's bound of connections is
// smaller than a burst. Each of his logons is served within the account's largest wait; what
// the crowd holds waiting stays within the lobby's bound, and costs about the size of its requests.
TEST_F(AccessTest, APlayersLogonsAreServedWhileACrowdGuesses) {
    LogOnDemo01();
    ConnectionLimits limits;
    limits.nMaxConnections = 48;
    lobby->SetConnectionLimits(limits);
    const size_t kAddresses = 16;
    const auto burst = [&](std::vector<std::unique_ptr<RawTestClient>>& crowd, size_t nLinks) {
        for (size_t i = 0; i < nLinks; ++i) {
            const std::string from = "127.0.5." + std::to_string(1 + i % kAddresses);
            const std::string account = i % 3 == 0 ? "demo01" : i % 3 == 1 ? "demo02" : "nobody" + std::to_string(i);
            crowd.emplace_back(new RawTestClient());
            // A link the lobby had no room for may be closed before its request is written.
            if (crowd.back()->Connect("127.0.0.1", lobby->GetPort(), kWaitMs, from))
                crowd.back()->Send(MAINID_MB_LOGON, SUBID_MB_LOGON_ACCOUNTS, LogonRequest(account, "guess"));
        }
    };
    size_t nServed = 0;
    const size_t kLogons = 10;
    for (size_t n = 0; n < kLogons; ++n) {
        SCOPED_TRACE("logon " + std::to_string(n));
        std::vector<std::unique_ptr<RawTestClient>> crowd;
        burst(crowd, 64);
        RawTestClient player;
        ASSERT_TRUE(player.Connect("127.0.0.1", lobby->GetPort()));
        ASSERT_TRUE(player.Send(MAINID_MB_LOGON, SUBID_MB_LOGON_ACCOUNTS, LogonRequest("demo01", "123456")));
        burst(crowd, 64);
        Sync(*lobby);
        EXPECT_LE(lobby->GetHeldCount(), limits.nMaxConnections);  // the guesses wait within the lobby's bound
        EXPECT_LT(lobby->GetReceiveBufferBytes(), 64 * 1024 + lobby->GetConnectionCount() * 1024);
        Advance(rules.maxAccountDelay);
        if (player.WaitFor(MAINID_MB_LOGON, SUBID_GP_LOGON_FINISH, nullptr, kWaitMs)) ++nServed;
        crowd.clear();
        ASSERT_TRUE(lobby->WaitForHeldCount(0, kWaitMs));
    }
    std::printf("[ figures  ] the player's logons served while a crowd guessed: %zu of %zu\n", nServed, kLogons);
    EXPECT_EQ(kLogons, nServed);
}

// One address registers its accounts of the hour, and no more until the hour has passed; another
// address registers meanwhile.
TEST_F(AccessTest, OneAddressRegistersItsAccountsOfTheHourAndNoMore) {
    const auto registerFrom = [&](const std::string& account, const std::string& from, ClientPacket* pAnswer) {
        RawTestClient link;
        return link.Connect("127.0.0.1", lobby->GetPort(), kWaitMs, from) &&
               link.Send(MAINID_MB_LOGON, SUBID_MB_REGISTER_ACCOUNTS,
                         RegisterRequest(account, Digest("pw1234"), Digest("pw1234"))) &&
               link.Receive(*pAnswer, kWaitMs) == RecvResult::Packet;
    };
    const size_t nAccounts = store.GetAccountCount();
    ClientPacket p;
    for (size_t i = 0; i < rules.nRegistrationsPerHour; ++i) {
        ASSERT_TRUE(registerFrom("fresh0" + std::to_string(i), "127.0.0.1", &p));
        ASSERT_EQ(SUBID_GP_REGISTER_SUCCESS, p.wSubCmdID) << i;
    }
    ASSERT_TRUE(registerFrom("onetoomany", "127.0.0.1", &p));
    ASSERT_EQ(SUBID_GP_LOGON_ERROR, p.wSubCmdID);
    EXPECT_EQ(LOGON_ERROR_REGISTRATIONS, U32(p.data, 0));
    EXPECT_EQ(kTextTooManyRegistrations, Text(p.data, 4, 256));
    EXPECT_EQ(nAccounts + rules.nRegistrationsPerHour, store.GetAccountCount());
    ASSERT_TRUE(registerFrom("elsewhere1", "127.0.0.2", &p));
    EXPECT_EQ(SUBID_GP_REGISTER_SUCCESS, p.wSubCmdID);
    Advance(std::chrono::hours(1));
    ASSERT_TRUE(registerFrom("nexthour1", "127.0.0.1", &p));
    EXPECT_EQ(SUBID_GP_REGISTER_SUCCESS, p.wSubCmdID);
}

}  // namespace
