// The client's user services against our loopback lobby and its ledger: deposits and
// withdrawals, the transfer loop, gifts with their records on both sides, free coins and tasks,
// the rank list and its cache file, and a lobby restarted over the same state file.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "CCFileUtils.h"
#include "GameBank.h"
#include "GameRank.h"
#include "LedgerAuditSupport.h"
#include "LobbyServer.h"
#include "LocalData.h"
#include "MD5.h"
#include "NetCommands.h"
#include "RawTestClient.h"
#include "ServerProtocol.h"
#include "WireReader.h"
#include "net_sink_support.h"
#include "user_service_support.h"

using namespace nettest;

namespace {

// Seconds that one TickUntil step stands for, about 33 frames a second. The sink polls its socket
// from the scheduler, so answers are handled only while frames turn.
const float kFrame = 1.0f / 33;
// The user IDs of the accounts that log on as demo01, demo02 and demo03. The tests use them to
// reach the store directly, past the client.
const DWORD kDemo01 = 10001;
const DWORD kDemo02 = 10002;
const DWORD kDemo03 = 10003;
const WORD kKind = 163;
const WORD kFishKind = 2010;

// 2026-12-05 09:08:07 local time: the ledger's clock in these tests.
std::time_t FixedNow() {
    struct tm parts = {};
    // The fields of struct tm count the year from 1900 and the month from 0, so 11 is December.
    parts.tm_year = 2026 - 1900;
    parts.tm_mon = 11;
    parts.tm_mday = 5;
    parts.tm_hour = 9;
    parts.tm_min = 8;
    parts.tm_sec = 7;
    // A negative value lets mktime find out whether daylight saving applies. The result is then
    // 09:08:07 by the local clock in whatever time zone the test runs.
    parts.tm_isdst = -1;
    return std::mktime(&parts);
}

// A file that cannot be opened reads as empty, so comparing it with a payload that has bytes fails
// without a separate check.
std::vector<BYTE> ReadFile(const std::string& path) {
    std::vector<BYTE> data;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return data;
    // Kept as an int until after the comparison: in a char, a data byte of 0xFF could look like
    // EOF and cut the file short.
    int ch;
    while ((ch = std::fgetc(f)) != EOF) data.push_back(BYTE(ch));
    std::fclose(f);
    return data;
}

// Each test runs the real client sink against a lobby and a store of its own, in a fresh
// directory. Expectations are checked twice where it matters: in g_GlobalUnits, which the answers
// fill, and in the store, which the lobby writes.
class LedgerFlowTest : public NetSinkTest {
protected:
    void SetUp() override {
        NetSinkTest::SetUp();
        ResetServiceState();
        // An array and not a pointer to a literal, because mkdtemp writes the generated name over
        // the X characters.
        char dir[] = "/tmp/hall-ledger-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(dir));
        m_strDir = dir;
        for (int i = 0; i < LobbySocketSink::LOBBY_SERVER_COUNT; ++i) {
            // The addresses belong to the sink class and outlive the test, so the old ones are
            // kept for TearDown. Whichever index the sink picks, it reaches the loopback lobby.
            m_Saved.push_back(LobbySocketSink::GetServerAddress(i));
            LobbySocketSink::SetServerAddress(i, "127.0.0.1");
        }
        StartLobby();
    }
    void TearDown() override {
        ResetNetState();
        ResetServiceState();
        // The lobby was built on a reference to the store, so it has to go first.
        lobby.reset();
        store.reset();
        // Runs over what was saved rather than over LOBBY_SERVER_COUNT: when SetUp stops early at
        // mkdtemp, there is nothing to put back.
        for (size_t i = 0; i < m_Saved.size(); ++i) LobbySocketSink::SetServerAddress(int(i), m_Saved[i].c_str());
        std::remove(StatePath().c_str());
        // rmdir removes an empty directory only, hence the state file is deleted before it.
        rmdir(m_strDir.c_str());
        NetSinkTest::TearDown();
    }

    std::string StatePath() const { return m_strDir + "/ledger.json"; }

    // A store over the state file (new: the demo accounts) and a lobby on a fresh port.
    void StartLobby() {
        store.reset(new ledgertest::AuditedStore());
        std::string error;
        ASSERT_TRUE(store->Open(StatePath(), &error)) << error;
        // With a fixed clock the dates in gift records are known, and two sign-ins fall on the
        // same day, even across a restart.
        store->SetClock(FixedNow);
        lobby.reset(new hallserver::LobbyServer(*store));
        // Its rooms serve these kinds: the bank moves their scores only.
        for (const WORD wKind : {kKind, kFishKind}) {
            hallserver::RoomListing room;
            room.wKindID = wKind;
            room.strAddress = "127.0.0.1";
            // No test connects to a room, so the port is just a filler; what counts is the kind.
            room.wPort = 1;
            ASSERT_TRUE(lobby->AddRoom(room));
        }
        // Port 0 lets the system choose a free one. It is known only after the start and may
        // differ after a restart, so the sink is told the new port each time.
        ASSERT_TRUE(lobby->Start("127.0.0.1", 0, &error)) << error;
        LobbySocketSink::SetServerPort(lobby->GetPort());
    }
    // Both objects are destroyed and built again over the same path. What a test finds afterwards
    // has therefore come through the state file and not from memory.
    void RestartLobby() {
        ResetNetState();
        lobby.reset();
        store.reset();
        StartLobby();
    }

    // The login screen's road, up to the hall.
    void LogOn(const char* pszAccount) {
        // A failed ASSERT inside this helper, as in the others here, leaves the helper but not the
        // test; the caller goes on to its next check.
        ResetNetState();
        ResetServiceState();
        ASSERT_TRUE(Sink()->ConnectServer());
        CMD_MB_LogonRequest request;
        BuildLogonRequest(request, pszAccount, "123456", nullptr);
        ASSERT_TRUE(Sink()->GetTcpSocket()->SendData(MAINID_MB_LOGON, SUBID_MB_LOGON_ACCOUNTS, &request, sizeof(request)));
        // The logon answer remembers the account named in m_LoginAccount, so the name has to be in
        // place before the frames that handle the answer.
        CopyFieldText(g_GlobalUnits.m_LoginAccount.szAccount, pszAccount);
        ASSERT_TRUE(TickUntil([] { return g_GlobalUnits.m_bHallEntered; }, kFrame));
        // The hall's last answers (functions, announcements) are in too.
        ASSERT_TRUE(TickUntil([] { return !g_GlobalUnits.m_vecNotice.empty(); }, kFrame));
    }

    // As the hall and the bank send: connect, then the record on the lobby socket.
    template <class T>
    void Send(WORD wMain, WORD wSub, const T& record) {
        // Connecting again is harmless while the link is up. After an answer that ended the link,
        // such as the rank list, this opens the next one.
        ASSERT_TRUE(Sink()->ConnectServer());
        ASSERT_TRUE(Sink()->GetTcpSocket()->SendData(wMain, wSub, &record, sizeof(record)));
    }
    void SendCommand(WORD wMain, WORD wSub) {
        ASSERT_TRUE(Sink()->ConnectServer());
        ASSERT_TRUE(Sink()->GetTcpSocket()->SendCommand(wMain, wSub));
    }

    void QueryScore(WORD wKind) {
        CMD_GP_QueryGameScore query = {UserID(), wKind};
        // Right after a logon lScore is 0, so the marker is -1 and an answer of 10000 ends the
        // wait. If the score is unchanged since the last query, the marker still differs from it
        // by one.
        const int64 lBefore = User().lScore - 1;
        User().lScore = lBefore;  // a value the answer cannot bring
        Send(MAINID_GP_USER_SERVICE, SUBID_GP_GAME_SCORE_QUERY, query);
        ASSERT_TRUE(TickUntil([&] { return User().lScore != lBefore; }, kFrame));
    }

    // The bank password typed and accepted: it becomes the stored digest.
    void UnlockBank(const char* pszPassword) {
        CMD_GP_VerifyInsurePass check;
        BuildVerifyInsurePass(check, UserID(), pszPassword);
        // The digest waits in m_szBankPass until the server accepts it, and m_szInsurePass is
        // emptied before sending. A first byte other than NUL there then proves that the answer
        // came.
        std::memcpy(g_GlobalUnits.m_szBankPass, check.szPassMD5, sizeof(check.szPassMD5));
        std::memset(g_GlobalUnits.m_szInsurePass, 0, sizeof(g_GlobalUnits.m_szInsurePass));
        Send(MAINID_GP_USER_SERVICE, SUBID_GP_CHECK_BANK_PASS, check);
        ASSERT_TRUE(TickUntil([] { return g_GlobalUnits.m_szInsurePass[0] != '\0'; }, kFrame));
    }

    // The scene must show exactly one alert with this text. A second alert beside it makes the
    // lists differ, and the wait runs out.
    bool Shows(const std::string& text) {
        return TickUntil([&] { return AlertTexts(m_pScene) == std::vector<std::string>{text}; }, kFrame);
    }

    DWORD UserID() { return g_GlobalUnits.m_UserData.dwUserID; }
    tagSelfUserData& User() { return g_GlobalUnits.m_UserData; }
    LobbySocketSink* Sink() { return LobbySocketSink::GetInstance(); }
    // Reads the store behind the lobby, so a balance that changed on the client's side alone is
    // noticed.
    int64 StoredGameScore(DWORD dwUserID, WORD wKind) {
        int64 lScore = 0;
        store->GetGameScore(dwUserID, wKind, &lScore);
        return lScore;
    }
    int64 StoredBank(DWORD dwUserID) {
        hallserver::Account account;
        store->FindUser(dwUserID, &account);
        return account.lBankScore;
    }
    DWORD GameID(DWORD dwUserID) {
        hallserver::Account account;
        store->FindUser(dwUserID, &account);
        return account.dwGameID;
    }

    // Declared before the lobby on purpose: members are destroyed in reverse order, so the lobby
    // that refers to the store goes first here too.
    std::unique_ptr<ledgertest::AuditedStore> store;
    std::unique_ptr<hallserver::LobbyServer> lobby;
    std::string m_strDir;
    std::vector<std::string> m_Saved;
};

TEST_F(LedgerFlowTest, DepositAndWithdrawalChangeTheBalancesTheServerReports) {
    // The player's first room logons in both kinds brought their start scores.
    ASSERT_EQ(hallserver::LedgerResult::Ok, store->EnterKind(kDemo01, kKind, nullptr));
    ASSERT_EQ(hallserver::LedgerResult::Ok, store->EnterKind(kDemo01, kFishKind, nullptr));
    LogOn("demo01");
    EXPECT_EQ(100000, User().lBankScore);
    QueryScore(kKind);
    EXPECT_EQ(hallserver::AccountStore::kDefaultStartScore, User().lScore);

    CMD_GP_SaveScore save;
    BuildSaveScore(save, UserID(), kKind, 3000);
    Send(MAINID_GP_USER_SERVICE, SUBID_GP_SCORE_TO_BANK, save);
    EXPECT_EQ(100000, User().lBankScore);  // nothing moves before the answer
    ASSERT_TRUE(TickUntil([&] { return User().lBankScore == 103000; }, kFrame));
    // The start score is 10000, so depositing 3000 leaves 7000 in the game and makes 103000 in the
    // bank.
    EXPECT_EQ(7000, User().lScore);
    EXPECT_EQ(7000, StoredGameScore(kDemo01, kKind));
    EXPECT_EQ(103000, StoredBank(kDemo01));

    // Out of the bank only with the bank password, and not more than the bank holds.
    CMD_GP_TakeScore take;
    // Entering the hall emptied m_szInsurePass, so this request carries no digest and is refused
    // with the bank password text.
    BuildTakeScore(take, UserID(), kKind, 500, g_GlobalUnits.m_szInsurePass);
    Send(MAINID_GP_USER_SERVICE, SUBID_GP_SCORE_TO_GAME, take);
    ASSERT_TRUE(Shows(hallserver::kTextBankPassWrong));
    EXPECT_EQ(103000, User().lBankScore);
    // A wrong password ends the lobby link; the polling sink sees it go before the player types
    // the password, which goes on a new link.
    ASSERT_TRUE(TickUntil([&] { return !Sink()->GetTcpSocket()->IsConnected(); }, kFrame));
    UnlockBank("123456");
    BuildTakeScore(take, UserID(), kKind, 500, g_GlobalUnits.m_szInsurePass);
    Send(MAINID_GP_USER_SERVICE, SUBID_GP_SCORE_TO_GAME, take);
    ASSERT_TRUE(TickUntil([&] { return User().lBankScore == 102500; }, kFrame));
    EXPECT_EQ(7500, User().lScore);
    // One more than the 102500 in the bank, the smallest amount that must be refused.
    BuildTakeScore(take, UserID(), kKind, 102501, g_GlobalUnits.m_szInsurePass);
    Send(MAINID_GP_USER_SERVICE, SUBID_GP_SCORE_TO_GAME, take);
    ASSERT_TRUE(Shows(hallserver::kTextBankScoreShort));
    EXPECT_EQ(102500, User().lBankScore);
    EXPECT_EQ(7500, StoredGameScore(kDemo01, kKind));

    // The bank's all-games deposit: two transfers pending; the second answer ends the wait.
    GameBank* pBank = GameBank::create(m_pScene);
    Sink()->SetBankLayer(pBank);
    g_GlobalUnits.m_bTransferring = true;
    // Flag and counter are set before the requests go out, because the answers count the number
    // down. At 0 the sink clears the flag and removes the overlay.
    g_GlobalUnits.m_nPendingTransfer = 2;
    LoadLayer::Show(m_pScene);
    BuildSaveScore(save, UserID(), kKind, 7500);
    Send(MAINID_GP_USER_SERVICE, SUBID_GP_SCORE_TO_BANK, save);
    BuildSaveScore(save, UserID(), kFishKind, hallserver::AccountStore::kDefaultStartScore);
    Send(MAINID_GP_USER_SERVICE, SUBID_GP_SCORE_TO_BANK, save);
    ASSERT_TRUE(TickUntil([] { return !g_GlobalUnits.m_bTransferring; }, kFrame));
    EXPECT_EQ(0, g_GlobalUnits.m_nPendingTransfer);
    EXPECT_FALSE(HasLoadLayer(m_pScene));
    // 102500 in the bank, plus the 7500 left in the first kind, plus the untouched 10000 of the
    // second.
    EXPECT_EQ(120000, User().lBankScore);
    EXPECT_EQ(120000, StoredBank(kDemo01));
    // The sink is a singleton and outlives this scene, so it must not keep a pointer to the
    // scene's bank layer.
    Sink()->SetBankLayer(nullptr);
}

TEST_F(LedgerFlowTest, GiftReachesTheOtherAccountWithItsRecordOnBothSides) {
    // Enough for the accepted gift: 500000 - 150000 leaves 350000. The receiver goes from 100000
    // to 250000, so the whole amount arrives and no fee is taken.
    ASSERT_TRUE(store->SetBankScore(kDemo01, 500000));
    // The receiver is in the hall on a link of his own: he hears of the gift at once.
    hallserver::RawTestClient receiver;
    ASSERT_TRUE(LogOnAtLobby(receiver, lobby->GetPort(), "demo02"));

    LogOn("demo01");
    UnlockBank("123456");
    const std::string target = std::to_string(GameID(kDemo02));
    CMD_GP_TransferScore gift;
    BuildTransferScore(gift, UserID(), 99999, g_GlobalUnits.m_szInsurePass, target.c_str());
    Send(MAINID_GP_USER_SERVICE, SUBID_GP_GIFT_SCORE, gift);
    ASSERT_TRUE(Shows(hallserver::kTextGiftTooSmall));
    EXPECT_EQ(500000, User().lBankScore);

    BuildTransferScore(gift, UserID(), 150000, g_GlobalUnits.m_szInsurePass, target.c_str());
    Send(MAINID_GP_USER_SERVICE, SUBID_GP_GIFT_SCORE, gift);
    ASSERT_TRUE(Shows("赠送成功！"));
    EXPECT_EQ(350000, User().lBankScore);
    EXPECT_EQ(350000, StoredBank(kDemo01));
    EXPECT_EQ(250000, StoredBank(kDemo02));
    hallserver::ClientPacket pushed;
    ASSERT_TRUE(receiver.WaitFor(MAINID_GP_USER_SERVICE, SUBID_GP_SCORE_CHANGED, &pushed, 5000));
    // The pushed record begins with the receiver's new balance, not with the amount of the gift.
    EXPECT_EQ(250000, CWireReader(pushed.data.data(), pushed.data.size()).I64(0));

    // The giver's records, one message each.
    g_GlobalUnits.m_vecSendRecord.clear();
    CMD_GP_UserRequest records = {UserID()};
    Send(MAINID_GP_USER_SERVICE, SUBID_GP_QUERY_GIFT_RECORDS, records);
    ASSERT_TRUE(TickUntil([] { return g_GlobalUnits.m_vecSendRecord.size() == 1; }, kFrame));
    const tagSendRecord given = g_GlobalUnits.m_vecSendRecord[0];
    // The kind tells the two sides of one gift apart: 3 in the giver's record, 4 in the
    // receiver's. The nickname is in each case that of the other player.
    EXPECT_EQ(3, int(given.wKind));
    EXPECT_STREQ("演示玩家二", given.szNickName);
    EXPECT_EQ(150000, int64(given.lAmount));
    // Day, hour, minute and second come without leading zeros, so 09:08:07 on the 5th becomes
    // "2026-12-5" and "9:8:7".
    EXPECT_STREQ("2026-12-5", given.szDate);
    EXPECT_STREQ("9:8:7", given.szTime);

    // The receiver's records, the whole list in one message.
    LogOn("demo02");
    EXPECT_EQ(250000, User().lBankScore);
    CMD_GP_QueryScore query;
    BuildQueryScore(query, UserID(), User().szServiceKey);
    ASSERT_TRUE(Sink()->SendMobileData(SUBID_GP_GIFT_RECORDS, &query, sizeof(query)));
    ASSERT_TRUE(TickUntil([] { return g_GlobalUnits.m_vecSendRecord.size() == 1; }, kFrame));
    const tagSendRecord received = g_GlobalUnits.m_vecSendRecord[0];
    EXPECT_EQ(4, int(received.wKind));
    EXPECT_STREQ("演示玩家一", received.szNickName);
    EXPECT_EQ(GameID(kDemo01), DWORD(received.dwGameID));
    EXPECT_EQ(150000, int64(received.lAmount));
    EXPECT_STREQ("2026-12-5", received.szDate);
}

TEST_F(LedgerFlowTest, RankListArrivesIsCachedAndEndsTheLink) {
    // 900000 puts demo02 ahead of the other accounts, which makes the first entry of the second
    // list predictable.
    ASSERT_TRUE(store->SetBankScore(kDemo02, 900000));
    LogOn("demo01");
    GameRank* pRank = GameRank::create(m_pScene);
    Sink()->SetRankLayer(pRank);
    const std::string path = cocos2d::CCFileUtils::sharedFileUtils()->getWritablePath() + kRankFile;
    // A cache file left by an earlier run could satisfy the comparison below, so it is removed
    // before each of the two requests.
    std::remove(path.c_str());

    SendCommand(MAINID_GP_USER_SERVICE, SUBID_GP_QUERY_RANK);
    ASSERT_TRUE(TickUntil([] { return !g_GlobalUnits.m_vecRankList[1].empty(); }, kFrame));
    EXPECT_FALSE(Sink()->GetTcpSocket()->IsConnected());
    // The cache holds the payload byte for byte as the lobby sent it, not the parsed lists.
    EXPECT_EQ(lobby->BuildRankPayload(), ReadFile(path));
    ASSERT_EQ(3u, g_GlobalUnits.m_vecRankList[0].size());
    ASSERT_EQ(3u, g_GlobalUnits.m_vecRankList[1].size());
    EXPECT_STREQ("演示玩家二", g_GlobalUnits.m_vecRankList[1][0].szNickName);
    EXPECT_EQ(int64(GameID(kDemo02)), int64(g_GlobalUnits.m_vecRankList[1][0].lRankGameID));

    // The mobile rank request connects again and brings the same lists.
    g_GlobalUnits.ClearRankList();
    std::remove(path.c_str());
    ASSERT_TRUE(Sink()->SendMobileCmd(SUBID_GP_RANK_LIST));
    ASSERT_TRUE(TickUntil([] { return !g_GlobalUnits.m_vecRankList[0].empty(); }, kFrame));
    EXPECT_EQ(lobby->BuildRankPayload(), ReadFile(path));
    Sink()->SetRankLayer(nullptr);
}

TEST_F(LedgerFlowTest, SignInAndTasksEarnTheirRewardsOnce) {
    LogOn("demo01");
    CMD_GP_UserRequest freeGold = {UserID()};
    Send(MAINID_GP_USER_SERVICE, SUBID_GP_FREEGOLD_QUERY, freeGold);
    ASSERT_TRUE(TickUntil([] { return g_GlobalUnits.m_nSignInDayIndex == 5; }, kFrame));
    // The sink asked for the free-coin state on its own.
    hallserver::ReceivedMessage infoQuery;
    ASSERT_TRUE(lobby->WaitForReceived(0, MAINID_GP_USER_SERVICE, SUBID_GP_FREEGOLD_INFO_QUERY, 5000, &infoQuery));
    // The record has a text field of 33 bytes followed by the user ID at offset 33, so 33 + 4 =
    // 37. The text has to begin at position 0.
    ASSERT_EQ(37u, infoQuery.data.size());
    EXPECT_EQ(0, std::string(reinterpret_cast<const char*>(infoQuery.data.data())).find("111111111111"));
    EXPECT_EQ(UserID(), CWireReader(infoQuery.data.data(), 37).U32(33));

    CMD_GP_FreeGoldRequest signIn;
    BuildFreeGoldRequest(signIn, UserID(), "device");
    Send(MAINID_GP_USER_SERVICE, SUBID_GP_SIGNIN, signIn);
    ASSERT_TRUE(TickUntil([&] { return g_GlobalUnits.m_bSignedToday == 1; }, kFrame));
    EXPECT_EQ(100000 + hallserver::AccountStore::kSignInReward, User().lBankScore);
    // Day index 5 belongs to slot 4: the index counts from 1, the array from 0.
    EXPECT_EQ(1, g_GlobalUnits.m_nSignInDay[4]);
    Send(MAINID_GP_USER_SERVICE, SUBID_GP_SIGNIN, signIn);
    ASSERT_TRUE(Shows(hallserver::kTextSignedAlready));
    // The first sign-in paid 5000 on top of 100000. The refused second one pays nothing.
    EXPECT_EQ(105000, User().lBankScore);

    // Today's task progress: the sign-in task is finished, the others are not.
    for (WORD id = 1; id <= 3; ++id) {
        EveryTaskDef task = {};
        task.wTaskID = id;
        // 9 is a marker that differs from the states this test sees later: 0 for not finished, 1
        // for finished and 2 once the reward was claimed. The wait below ends when the marker is
        // replaced.
        task.cbTaskStatus = 9;
        g_GlobalUnits.m_vecDailyTask.push_back(task);
    }
    ASSERT_TRUE(Sink()->SendMobileData(SUBID_GP_TASK_LIST, &freeGold, sizeof(freeGold)));
    ASSERT_TRUE(TickUntil([] { return g_GlobalUnits.m_vecDailyTask[0].cbTaskStatus != 9; }, kFrame));
    EXPECT_EQ(1, int(g_GlobalUnits.SearchTask(1)->cbTaskStatus));
    EXPECT_EQ(0, int(g_GlobalUnits.SearchTask(2)->cbTaskStatus));
    EXPECT_FALSE(Sink()->GetTcpSocket()->IsConnected());  // the progress reply ends the link

    // The claim is the user ID in bytes 0 to 3 and the task ID, here 1, in bytes 4 and 5, both
    // little-endian.
    BYTE claim[6] = {};
    WriteDwordLE(claim, UserID());
    WriteWordLE(claim + 4, 1);
    ASSERT_TRUE(Sink()->SendMobileData(SUBID_GP_TASK_PROGRESS, claim, sizeof(claim)));
    ASSERT_TRUE(TickUntil([] { return g_GlobalUnits.SearchTask(1)->cbTaskStatus == 2; }, kFrame));
    // The balance has a wait of its own, as it need not change in the same frame as the task's
    // status. The reward is 1000, on top of 105000.
    ASSERT_TRUE(TickUntil([&] { return User().lBankScore == 106000; }, kFrame));
    EXPECT_EQ(106000, StoredBank(kDemo01));
}

TEST_F(LedgerFlowTest, RestartOverTheSameStateFileKeepsTheLedger) {
    // The bank's path through this test: 300000 + 4000 deposited = 304000, - 200000 given =
    // 104000, + 5000 for the sign-in = 109000.
    ASSERT_TRUE(store->SetBankScore(kDemo01, 300000));
    ASSERT_EQ(hallserver::LedgerResult::Ok, store->EnterKind(kDemo01, kKind, nullptr));  // his first room logon
    LogOn("demo01");
    QueryScore(kKind);
    CMD_GP_SaveScore save;
    BuildSaveScore(save, UserID(), kKind, 4000);
    Send(MAINID_GP_USER_SERVICE, SUBID_GP_SCORE_TO_BANK, save);
    ASSERT_TRUE(TickUntil([&] { return User().lBankScore == 304000; }, kFrame));
    UnlockBank("123456");
    const std::string target = std::to_string(GameID(kDemo03));
    CMD_GP_TransferScore gift;
    BuildTransferScore(gift, UserID(), 200000, g_GlobalUnits.m_szInsurePass, target.c_str());
    Send(MAINID_GP_USER_SERVICE, SUBID_GP_GIFT_SCORE, gift);
    ASSERT_TRUE(TickUntil([&] { return User().lBankScore == 104000; }, kFrame));
    CMD_GP_ModifyInsurePass change;
    BuildModifyInsurePass(change, UserID(), "654321", "123456");
    // Just as in UnlockBank, the new digest is put in m_szBankPass before the request goes out.
    std::memcpy(g_GlobalUnits.m_szBankPass, change.szNewPass, sizeof(change.szNewPass));
    Send(MAINID_GP_USER_SERVICE, SUBID_GP_CHANGE_BANK_PASS, change);
    ASSERT_TRUE(Shows(hallserver::kTextBankPassChanged));
    CMD_GP_FreeGoldRequest signIn;
    BuildFreeGoldRequest(signIn, UserID(), nullptr);
    Send(MAINID_GP_USER_SERVICE, SUBID_GP_SIGNIN, signIn);
    ASSERT_TRUE(TickUntil([&] { return User().lBankScore == 109000; }, kFrame));

    RestartLobby();
    LogOn("demo01");
    EXPECT_EQ(109000, User().lBankScore);
    QueryScore(kKind);
    EXPECT_EQ(hallserver::AccountStore::kDefaultStartScore - 4000, User().lScore);
    // The receiver started with 100000, so the gift of 200000 was stored along with the giver's
    // loss.
    EXPECT_EQ(300000, StoredBank(kDemo03));
    CMD_GP_UserRequest records = {UserID()};
    Send(MAINID_GP_USER_SERVICE, SUBID_GP_QUERY_GIFT_RECORDS, records);
    ASSERT_TRUE(TickUntil([] { return g_GlobalUnits.m_vecSendRecord.size() == 1; }, kFrame));
    EXPECT_EQ(200000, int64(g_GlobalUnits.m_vecSendRecord[0].lAmount));
    // This wait ends only if the changed password was stored, since the server has to accept the
    // digest of "654321".
    UnlockBank("654321");
    // The record built before the restart is sent again. The refusal shows that the day of the
    // sign-in was stored as well.
    Send(MAINID_GP_USER_SERVICE, SUBID_GP_SIGNIN, signIn);
    ASSERT_TRUE(Shows(hallserver::kTextSignedAlready));
    EXPECT_EQ(109000, User().lBankScore);
}

}  // namespace
