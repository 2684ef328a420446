// The lobby sink's user-service (main 3) and mobile (main 5) replies, fed directly as the socket
// hands them over: each payload is a heap copy of exactly its size, so a read past it is caught.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "CCFileUtils.h"
#include "GameBank.h"
#include "GameRank.h"
#include "LocalData.h"
#include "NetCommands.h"
#include "ServerProtocol.h"
#include "net_sink_support.h"
#include "user_service_support.h"

using hallserver::RecordWriter;
using namespace nettest;

namespace {

// The name is appended with no separator, which works because getWritablePath returns a path that
// already ends in a slash.
std::string WritablePath(const char* pszName) {
    return cocos2d::CCFileUtils::sharedFileUtils()->getWritablePath() + pszName;
}

// A file that is absent and one that is empty both give an empty vector, so a cache that was never
// written shows up as a failed comparison in the caller.
std::vector<BYTE> ReadFile(const std::string& path) {
    std::vector<BYTE> data;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return data;
    // An int, because fgetc returns EOF outside the byte range; in a narrower type a 0xFF byte
    // could be taken for the end of the file.
    int ch;
    while ((ch = std::fgetc(f)) != EOF) data.push_back(BYTE(ch));
    std::fclose(f);
    return data;
}

// Zeroed as a whole before the two fields are set, so cbTaskStatus starts at 0 and a later 7 or 2
// can only have come from a reply.
EveryTaskDef Task(WORD wTaskID) {
    EveryTaskDef task;
    std::memset(&task, 0, sizeof(task));
    task.wTaskID = wTaskID;
    task.lTaskGoal = 10;
    return task;
}

// The sink and g_GlobalUnits are shared by the tests in the process, so the service state is
// cleared on both sides of each test. SetUp runs the base first and TearDown runs it last, which
// keeps the base's setup in place while the state is reset.
class UserServiceTest : public NetSinkTest {
protected:
    void SetUp() override {
        NetSinkTest::SetUp();
        ResetServiceState();
        // The player's own identity. The gift test depends on game ID 510001: a record whose giver
        // has that ID counts as sent by the player.
        g_GlobalUnits.m_UserData.dwUserID = 10001;
        g_GlobalUnits.m_UserData.dwGameID = 510001;
    }
    void TearDown() override {
        ResetServiceState();
        NetSinkTest::TearDown();
    }
    LobbySocketSink* Sink() { return LobbySocketSink::GetInstance(); }
    tagSelfUserData& User() { return g_GlobalUnits.m_UserData; }
    void SetBalances(int64 lScore, int64 lBank) {
        User().lScore = lScore;
        User().lBankScore = lBank;
    }
    // Registers the new layer with the sink, which makes the replies take the bank's path. The
    // sink can outlast the test, so a test that opens a bank sets the layer back to null once it
    // is done with it.
    GameBank* OpenBank() {
        GameBank* pBank = GameBank::create(m_pScene);
        Sink()->SetBankLayer(pBank);
        return pBank;
    }
};

// A counted list: where its count sits and how wide it is, where its records start and their size.
struct ListCase {
    const char* pszName;
    WORD wMain, wSub;
    // In bytes: 4 writes a 32-bit count, anything else a 16-bit one. The width also decides how a
    // large claimed count is cut.
    size_t nCountWidth;
    // Kept apart from the count's width because the mobile list starts its records at
    // MOBILE_ITEMS_OFFSET; in the other lists the records follow the count directly.
    size_t nFirst;
    size_t nRecord;
    std::function<size_t()> taken;  // records the handler kept
};

// Feeds every list with every count case and expects the smaller of the claimed count and the
// whole records present. The claimed count alone must never decide how far a handler reads.
TEST_F(UserServiceTest, CountedListsTakeOnlyTheRecordsThePayloadHolds) {
    GlobalUnits& g = g_GlobalUnits;
    // The lambdas capture by reference and so read the lists as they are after each feed. Rank
    // records are spread over two lists by type, hence the sum of both sizes.
    const ListCase lists[] = {
        {"notices", 3, 510, 4, 4, NOTICE_TEXT_SIZE, [&] { return g.m_vecNotice.size(); }},
        {"rank", 3, 514, 2, 2, sizeof(tagRankItem), [&] { return g.m_vecRankList[0].size() + g.m_vecRankList[1].size(); }},
        {"rank5", 5, 200, 2, 2, sizeof(tagRankItem), [&] { return g.m_vecRankList[0].size() + g.m_vecRankList[1].size(); }},
        {"tasks", 5, 101, 2, 2, TASK_PROGRESS_RECORD_SIZE,
         [&] {
             // Progress records update tasks that already exist and do not add any, so the
             // vector's size says nothing. The tasks whose status became 7, the value written into
             // each record below, are counted instead.
             size_t n = 0;
             for (const EveryTaskDef& t : g.m_vecDailyTask) n += t.cbTaskStatus == 7;
             return n;
         }},
        {"mobile", 5, 303, 2, MOBILE_ITEMS_OFFSET, sizeof(tagMobileItem), [&] { return g.m_vecMobileItem.size(); }},
        {"gifts", 5, 503, 2, 2, sizeof(tagSendRecord), [&] { return g.m_vecSendRecord.size(); }},
    };
    // Whole records present, the count written in front of them, and whether half a record
    // follows. For {3, 0x10001, true} a 16-bit list sees a count of 1 and takes one record, while
    // the 32-bit notices see 65537 and take the three that are there.
    struct Count {
        size_t nPresent;
        DWORD dwClaimed;
        bool bTrailingPiece;
    } counts[] = {{0, 0, false}, {0, 0xFFFF, false}, {1, 0xFFFF, true}, {3, 3, false}, {3, 4, true},
                  {3, 2, false}, {2, 0xFFFFFFFF, false}, {3, 0x10001, true}};
    for (const ListCase& list : lists) {
        for (const Count& c : counts) {
            ResetServiceState();
            // Task IDs 1 to 4 cover the records, which carry IDs from 1 up to 3 at most, so each
            // progress record finds its task. The reset above is needed because records left from
            // the previous case would be counted again.
            for (WORD id = 1; id <= 4; ++id) g.m_vecDailyTask.push_back(Task(id));
            // The payload ends exactly after the records or in the middle of one. For rank with
            // one record and a piece that is 2 + 194 + 97 = 293 bytes.
            RecordWriter r(list.nFirst + c.nPresent * list.nRecord + (c.bTrailingPiece ? list.nRecord / 2 : 0));
            if (list.nCountWidth == 4)
                r.U32(0, c.dwClaimed);
            else
                r.U16(0, WORD(c.dwClaimed));
            for (size_t i = 0; i < c.nPresent; ++i) {
                const size_t at = list.nFirst + i * list.nRecord;
                // Written into the records of all lists, but the result is only looked at for the
                // tasks.
                r.U16(at, WORD(i + 1)).U8(at + 2, 7);  // task id and status of a progress record
            }
            ASSERT_TRUE(FeedLobby(list.wMain, list.wSub, r.Data())) << list.pszName;
            // Cuts the claimed count the same way as the write above, so the expectation uses the
            // number the handler finds in the payload.
            const size_t nClaimed = list.nCountWidth == 4 ? c.dwClaimed : WORD(c.dwClaimed);
            EXPECT_EQ(std::min(nClaimed, c.nPresent), list.taken())
                << list.pszName << " present " << c.nPresent << " claimed " << c.dwClaimed;
        }
        // Too short for the count: the list stays as it was.
        const size_t nBefore = list.taken();
        ASSERT_TRUE(FeedLobby(list.wMain, list.wSub, {0x05}));
        EXPECT_EQ(nBefore, list.taken()) << list.pszName;
    }
}

// The steps build on each other: a good reply, one with a count too large, an empty one, and one
// whose cache cannot be written. The cache is checked as raw bytes and the lists as parsed
// records.
TEST_F(UserServiceTest, RankReplyRewritesTheCacheFillsBothListsAndEndsTheLink) {
    GameRank* pRank = GameRank::create(m_pScene);
    Sink()->SetRankLayer(pRank);
    const std::string path = WritablePath(kRankFile);

    RecordWriter two(2 + 2 * sizeof(tagRankItem));
    // A record is 194 bytes, so the first starts at 2 and the second at 196. The 16-bit value at
    // +4 picks the list (0 the first, 7 the second), the nickname takes 32 bytes from +6, and the
    // game ID is at +46.
    two.U16(0, 2).U16(2 + 4, 0).Text(2 + 6, 32, "first").I64(2 + 46, 900001);
    two.U16(196 + 4, 7).I64(196 + 38, 123456);
    std::vector<BYTE> payload = two.Data();
    // All 32 nickname bytes are filled, so nothing in the field ends the text. The parsed name is
    // expected to hold 31 of them, the last place being kept for the terminator.
    std::fill(payload.begin() + 196 + 6, payload.begin() + 196 + 38, 'n');  // nickname without NUL
    // Started before the reply so that there is a link for it to end; the missing parent further
    // down is the sign that it did.
    Sink()->StartPoll();
    ASSERT_TRUE(FeedLobby(3, 514, payload));
    // The cache holds the payload as it came, including the nickname without a terminator, not a
    // rewritten form of the parsed records.
    EXPECT_EQ(payload, ReadFile(path));
    ASSERT_EQ(1u, g_GlobalUnits.m_vecRankList[0].size());
    ASSERT_EQ(1u, g_GlobalUnits.m_vecRankList[1].size());  // list type 7
    EXPECT_STREQ("first", g_GlobalUnits.m_vecRankList[0][0].szNickName);
    EXPECT_EQ(900001, int64(g_GlobalUnits.m_vecRankList[0][0].lRankGameID));
    EXPECT_EQ(std::string(31, 'n'), g_GlobalUnits.m_vecRankList[1][0].szNickName);
    EXPECT_EQ(nullptr, Sink()->getParent());  // the lobby link is closed

    // A count the payload cannot hold: the cache keeps what was taken, with its true count.
    payload[0] = 9;
    // 100 extra bytes are less than one 194-byte record, so of the nine claimed only two can be
    // taken. The cache is then 2 + 2 * 194 = 390 bytes long, with the count corrected to 2 and the
    // extra bytes dropped.
    payload.resize(payload.size() + 100, 0xEE);
    ASSERT_TRUE(FeedLobby(5, 200, payload));
    const std::vector<BYTE> cached = ReadFile(path);
    ASSERT_EQ(2 + 2 * sizeof(tagRankItem), cached.size());
    EXPECT_EQ(2, cached[0]);
    EXPECT_TRUE(std::equal(cached.begin() + 2, cached.end(), payload.begin() + 2));

    // Count 0 empties both lists and leaves the two count bytes.
    ASSERT_TRUE(FeedLobby(3, 514, {0, 0}));
    EXPECT_EQ(std::vector<BYTE>({0, 0}), ReadFile(path));
    EXPECT_TRUE(g_GlobalUnits.m_vecRankList[0].empty());
    EXPECT_TRUE(g_GlobalUnits.m_vecRankList[1].empty());

    // A cache that cannot be written loses nothing else.
    std::remove(path.c_str());
    // A directory under the cache's name makes opening it for writing fail. The file has to be
    // removed first, or mkdir itself would fail.
    ASSERT_EQ(0, mkdir(path.c_str(), 0700));
    ASSERT_TRUE(FeedLobby(3, 514, two.Data()));
    EXPECT_EQ(2u, g_GlobalUnits.m_vecRankList[0].size() + g_GlobalUnits.m_vecRankList[1].size());
    // Removes the directory again so that later writes to the cache can succeed.
    rmdir(path.c_str());
    Sink()->SetRankLayer(nullptr);
}

// The giver's game ID decides the direction: the player's own gives kind 3 with the receiver's
// name, any other gives kind 4 with the giver's name.
TEST_F(UserServiceTest, GiftRecordTakesTheOtherPartyAndStopsAtTwentyOne) {
    // Builds one record: giver ID at 4, giver name at 12, receiver name at 44, amount at 76, then
    // six 16-bit values from 84 on for year, month, day, hour, minute and second.
    auto wire = [](DWORD dwGiver, const std::string& giver, const std::string& receiver) {
        RecordWriter r(GIFT_RECORD_WIRE_SIZE);
        r.U32(4, dwGiver).Text(12, 32, giver).Text(44, 32, receiver).I64(76, 150000);
        r.U16(84, 2026).U16(86, 12).U16(88, 5).U16(90, 9).U16(92, 8).U16(94, 7);
        return r.Data();
    };
    ASSERT_TRUE(FeedLobby(3, 410, wire(510001, "me", "演示玩家二")));
    ASSERT_TRUE(FeedLobby(3, 410, wire(510002, "演示玩家二", "me")));
    std::vector<BYTE> unterminated = wire(510003, "", "me");
    // Bytes 12 to 75 are both name fields, leaving no terminator in either. The giver is not the
    // player, so the giver's name is taken, and it must stop after its 32 bytes and not run on
    // into the receiver's.
    std::fill(unterminated.begin() + 12, unterminated.begin() + 76, 'x');
    ASSERT_TRUE(FeedLobby(3, 410, unterminated));
    ASSERT_TRUE(FeedLobby(3, 410, std::vector<BYTE>(GIFT_RECORD_WIRE_SIZE - 1, 1)));  // too short: ignored

    // A reference to the live vector, so the loop below sees its size grow with each reply.
    const std::vector<tagSendRecord>& records = g_GlobalUnits.m_vecSendRecord;
    ASSERT_EQ(3u, records.size());
    EXPECT_EQ(3, int(records[0].wKind));
    EXPECT_STREQ("演示玩家二", records[0].szNickName);
    EXPECT_EQ(510001u, DWORD(records[0].dwGameID));
    EXPECT_EQ(150000, int64(records[0].lAmount));
    // Date and time parts are written without leading zeros.
    EXPECT_STREQ("2026-12-5", records[0].szDate);
    EXPECT_STREQ("9:8:7", records[0].szTime);
    EXPECT_EQ(4, int(records[1].wKind));
    EXPECT_STREQ("演示玩家二", records[1].szNickName);
    EXPECT_EQ(std::string(32, 'x'), records[2].szNickName);

    while (records.size() < 20) ASSERT_TRUE(FeedLobby(3, 410, wire(1, "a", "b")));
    // With 20 records held one more is still taken, which makes 21; the reply after that is
    // accepted but leaves the size alone.
    ASSERT_TRUE(FeedLobby(3, 410, wire(1, "a", "b")));
    EXPECT_EQ(21u, records.size());
    ASSERT_TRUE(FeedLobby(3, 410, wire(1, "a", "b")));
    EXPECT_EQ(21u, records.size());
}

// A false return means the sink refused the message. Only the two task replies are tied to an
// exact size; the others are accepted when short and their handlers leave the balances as they
// were.
TEST_F(UserServiceTest, OnlyTheTaskRepliesHaveSizeRulesAndShortRepliesChangeNothing) {
    g_GlobalUnits.m_vecDailyTask.push_back(Task(9));
    EXPECT_FALSE(FeedLobby(5, 102, {9}));
    EXPECT_FALSE(FeedLobby(5, 102, {9, 0, 0}));
    // The two bytes are task ID 9 in little-endian order, matching the task added above, whose
    // status becomes 2.
    EXPECT_TRUE(FeedLobby(5, 102, {9, 0}));
    EXPECT_EQ(2, int(g_GlobalUnits.m_vecDailyTask[0].cbTaskStatus));
    EXPECT_FALSE(FeedLobby(5, 103, std::vector<BYTE>(129)));
    EXPECT_FALSE(FeedLobby(5, 103, std::vector<BYTE>(131)));
    EXPECT_TRUE(FeedLobby(5, 103, std::vector<BYTE>(130)));

    // Each reply one byte short of what its handler reads: accepted, the balances untouched.
    const struct {
        // Each size is one below the end of the last field read. For 3/405 the second balance sits
        // at 12 and is 8 bytes wide, so 20 are needed and 19 are sent; for 3/310 it is 256 + 12 =
        // 268 against 267.
        WORD wMain, wSub;
        size_t nSize;
    } shorts[] = {{3, 405, 19}, {3, 416, 15}, {3, 417, 15}, {3, 902, 7},  {3, 310, 267}, {3, 312, 139},
                  {5, 500, 8},  {5, 502, 19}, {5, 504, 16}, {5, 506, 16}, {3, 306, 34},  {3, 308, 7}};
    for (const auto& s : shorts) {
        SetBalances(11, 22);
        // Filled with 0x01 so that a balance read from it would differ from 11 and 22. It also
        // sets bit 0 of the result flag in 5/504 and 5/506, so there the size alone must keep the
        // balances unchanged.
        std::vector<BYTE> data(s.nSize, 0x01);
        EXPECT_TRUE(FeedLobby(s.wMain, s.wSub, data)) << s.wMain << "/" << s.wSub;
        EXPECT_EQ(11, User().lScore) << s.wMain << "/" << s.wSub;
        EXPECT_EQ(22, User().lBankScore) << s.wMain << "/" << s.wSub;
    }
    EXPECT_EQ(0, g_GlobalUnits.m_nSignInDayIndex);
    EXPECT_TRUE(FeedLobby(3, 999, {}));
    EXPECT_TRUE(FeedLobby(5, 999, {1, 2, 3}));
}

// Each success reply brings both balances and, while m_bTransferring is set, lowers
// m_nPendingTransfer by one. What happens at the end of the count depends on whether a bank layer
// is registered.
TEST_F(UserServiceTest, TransferRepliesCountTheLoopDown) {
    auto success = [](int64 lScore, int64 lBank) {
        RecordWriter r(TRANSFER_SUCCESS_SIZE);
        r.I64(4, lScore).I64(12, lBank);
        return r.Data();
    };
    // Two transfers of the bank's loop: the first only brings the values, the second ends it.
    OpenBank();
    // The flag and the counter are set by hand to stand for a loop that has already sent two
    // transfers.
    g_GlobalUnits.m_bTransferring = true;
    g_GlobalUnits.m_nPendingTransfer = 2;
    LoadLayer::Show(m_pScene);
    ASSERT_TRUE(FeedLobby(3, 405, success(0, 5000)));
    EXPECT_EQ(0, User().lScore);
    EXPECT_EQ(5000, User().lBankScore);
    EXPECT_TRUE(g_GlobalUnits.m_bTransferring);
    EXPECT_TRUE(HasLoadLayer(m_pScene));
    ASSERT_TRUE(FeedLobby(3, 405, success(0, 9000)));
    EXPECT_EQ(9000, User().lBankScore);
    EXPECT_FALSE(g_GlobalUnits.m_bTransferring);
    EXPECT_EQ(0, g_GlobalUnits.m_nPendingTransfer);
    EXPECT_FALSE(HasLoadLayer(m_pScene));

    // The bank's single deposit leaves the loop's counters alone.
    ASSERT_TRUE(FeedLobby(3, 405, success(70, 8930)));
    EXPECT_EQ(0, g_GlobalUnits.m_nPendingTransfer);
    EXPECT_EQ(70, User().lScore);
    Sink()->SetBankLayer(nullptr);

    // The hall's loop without a bank: nothing left in the bank ends it; the answer to the move
    // into the game (-1) ends it too (and enters the room).
    for (const int nPendingBefore : {1, 0}) {
        g_GlobalUnits.m_bTransferring = true;
        g_GlobalUnits.m_nPendingTransfer = nPendingBefore;
        LoadLayer::Show(m_pScene);
        ASSERT_TRUE(FeedLobby(3, 405, success(12, 0)));
        EXPECT_FALSE(g_GlobalUnits.m_bTransferring) << nPendingBefore;
        // The counter drops in both cases: from 1 to 0, where the empty bank ends the wait, and
        // from 0 to -1, the answer to the move into the game.
        EXPECT_EQ(nPendingBefore - 1, g_GlobalUnits.m_nPendingTransfer);
        EXPECT_FALSE(HasLoadLayer(m_pScene)) << nPendingBefore;
    }
    // A bank balance left at 0 pending moves it into the game first: the wait goes on.
    g_GlobalUnits.m_bTransferring = true;
    g_GlobalUnits.m_nPendingTransfer = 1;
    LoadLayer::Show(m_pScene);
    // The counter reaches 0 here as well, but 4000 is still in the bank, so the flag and the load
    // layer stay.
    ASSERT_TRUE(FeedLobby(3, 405, success(0, 4000)));
    EXPECT_TRUE(g_GlobalUnits.m_bTransferring);
    EXPECT_TRUE(HasLoadLayer(m_pScene));

    // A failure shows the server's text and ends the wait.
    ASSERT_TRUE(FeedLobby(3, 406, {0, 0, 0, 0, 'n', 'o'}));
    // The text starts after four bytes and has no terminator, so it ends with the payload. The
    // load layer is still up from the case above, which gives the check below something to prove.
    EXPECT_EQ(std::vector<std::string>{"no"}, AlertTexts(m_pScene));
    EXPECT_FALSE(HasLoadLayer(m_pScene));
}

// A reply always updates the two balances. Its game score is collected in m_vecKindScore only
// while m_bQueryingScore is set and a layer is registered to use it.
TEST_F(UserServiceTest, ScoreRepliesFeedTheQueryLoopOfWhoeverAsked) {
    auto score = [](int64 lGame, int64 lBank) {
        RecordWriter r(GAME_SCORE_SIZE);
        r.I64(0, lGame).I64(8, lBank);
        return r.Data();
    };
    // Not querying, nobody registered: only the two values.
    ASSERT_TRUE(FeedLobby(3, 416, score(300, 400)));
    EXPECT_EQ(300, User().lScore);
    EXPECT_EQ(400, User().lBankScore);
    EXPECT_TRUE(g_GlobalUnits.m_vecKindScore.empty());
    // Querying with neither the bank nor the hall: nothing is collected.
    g_GlobalUnits.m_bQueryingScore = true;
    ASSERT_TRUE(FeedLobby(3, 416, score(301, 401)));
    EXPECT_TRUE(g_GlobalUnits.m_vecKindScore.empty());
    // Querying for the bank: the score is collected and the bank's loop goes on; with no
    // game kinds left to query it ends, so a later reply is not collected.
    OpenBank();
    ASSERT_TRUE(FeedLobby(3, 416, score(-5, 401)));
    // A negative score is collected as it is, so the values must stay signed.
    EXPECT_EQ(std::vector<int64>({-5}), g_GlobalUnits.m_vecKindScore);
    EXPECT_FALSE(g_GlobalUnits.m_bQueryingScore);
    ASSERT_TRUE(FeedLobby(3, 416, score(7000, 401)));
    EXPECT_EQ(std::vector<int64>({-5}), g_GlobalUnits.m_vecKindScore);
    Sink()->SetBankLayer(nullptr);
}

TEST_F(UserServiceTest, SignInAndPraiseRewardsMarkTheirStateOnlyOnSuccess) {
    // A fixed text field, then a 32-bit result where 0 means success, then the new bank balance:
    // nText + 12 bytes, which is 268 for sign-in and 140 for praise.
    auto result = [](size_t nText, const std::string& text, DWORD dwResult, int64 lBank) {
        RecordWriter r(nText + 12);
        r.Text(0, nText, text).U32(nText, dwResult).I64(nText + 4, lBank);
        return r.Data();
    };
    const struct {
        // Counted from 1, so day 3 marks entry 2 and day 31 the last entry, 30. For 0, 32 and -7
        // there is no entry to mark, yet the reward and the signed flag still apply.
        int nDayIndex;
        int nMarked;  // -1: no day marked
    } days[] = {{3, 2}, {1, 0}, {31, 30}, {0, -1}, {32, -1}, {-7, -1}};
    for (const auto& d : days) {
        ResetServiceState();
        g_GlobalUnits.m_nSignInDayIndex = d.nDayIndex;
        ASSERT_TRUE(FeedLobby(3, 310, result(256, "签到成功", 0, 105000)));
        EXPECT_EQ(105000, User().lBankScore);
        EXPECT_EQ(1, g_GlobalUnits.m_bSignedToday);
        for (int i = 0; i < 31; ++i) EXPECT_EQ(i == d.nMarked ? 1 : 0, g_GlobalUnits.m_nSignInDay[i]) << d.nDayIndex;
    }
    ResetServiceState();
    SetBalances(0, 77);
    // The result is 1, so the 999 in the balance field must not replace the 77.
    ASSERT_TRUE(FeedLobby(3, 310, result(256, "今天已经签到过了", 1, 999)));
    EXPECT_EQ(77, User().lBankScore);
    EXPECT_EQ(0, g_GlobalUnits.m_bSignedToday);
    EXPECT_EQ(std::vector<std::string>{"今天已经签到过了"}, AlertTexts(m_pScene));

    ASSERT_TRUE(FeedLobby(3, 312, result(128, "no", 2, 999)));
    EXPECT_EQ(0, g_GlobalUnits.m_nPraiseTaskState);
    ASSERT_TRUE(FeedLobby(3, 312, result(128, "ok", 0, 80077)));
    EXPECT_EQ(1, g_GlobalUnits.m_nPraiseTaskState);
    EXPECT_EQ(80077, User().lBankScore);

    RecordWriter info(FREEGOLD_INFO_SIZE);
    // The first value becomes m_bSignedToday and the second m_nPraiseTaskState, without any reward
    // being involved.
    info.U32(0, 1).U32(4, 2);
    ASSERT_TRUE(FeedLobby(3, 308, info.Data()));
    EXPECT_EQ(1, g_GlobalUnits.m_bSignedToday);
    EXPECT_EQ(2, g_GlobalUnits.m_nPraiseTaskState);
}

// m_szBankPass holds the digest that was typed and m_szInsurePass the accepted one. Only an
// accepting reply moves the first into the second, and it then empties the first.
TEST_F(UserServiceTest, BankPasswordBecomesTheStoredOneOnlyWhenAccepted) {
    // Accepted while nothing was typed: nothing changes.
    std::strcpy(g_GlobalUnits.m_szInsurePass, "old");
    ASSERT_TRUE(FeedLobby(3, 413, {}));
    EXPECT_STREQ("old", g_GlobalUnits.m_szInsurePass);

    std::strcpy(g_GlobalUnits.m_szBankPass, "0123456789abcdef0123456789abcdef");
    // The typed digest must survive this refusal, because the accepting reply below is fed without
    // setting it again.
    ASSERT_TRUE(FeedLobby(3, 414, {0, 0, 0, 0, 'x'}));
    EXPECT_STREQ("old", g_GlobalUnits.m_szInsurePass);
    EXPECT_EQ(std::vector<std::string>{"x"}, AlertTexts(m_pScene));
    ASSERT_TRUE(FeedLobby(3, 413, {}));
    EXPECT_STREQ("0123456789abcdef0123456789abcdef", g_GlobalUnits.m_szInsurePass);
    EXPECT_STREQ("", g_GlobalUnits.m_szBankPass);

    // A change: refused keeps both; accepted shows the text and stores the new digest.
    std::strcpy(g_GlobalUnits.m_szBankPass, "fedcba9876543210fedcba9876543210");
    // Just the four leading bytes and no text, so the refusal is also handled when the payload
    // ends where its message would start.
    ASSERT_TRUE(FeedLobby(3, 901, {0, 0, 0, 0}));
    EXPECT_STREQ("fedcba9876543210fedcba9876543210", g_GlobalUnits.m_szBankPass);
    EXPECT_STREQ("0123456789abcdef0123456789abcdef", g_GlobalUnits.m_szInsurePass);
    ASSERT_TRUE(FeedLobby(3, 900, {0, 0, 0, 0, 'o', 'k'}));
    EXPECT_EQ(std::vector<std::string>{"ok"}, AlertTexts(m_pScene));
    EXPECT_STREQ("fedcba9876543210fedcba9876543210", g_GlobalUnits.m_szInsurePass);
    EXPECT_STREQ("", g_GlobalUnits.m_szBankPass);
}

TEST_F(UserServiceTest, ResultFlagsDecideWhetherBalancesChange) {
    // The fields are packed: the flag takes one byte and the two 64-bit values follow at the odd
    // offsets 1 and 9, which makes 17 bytes.
    auto bank = [](BYTE cbFlag, int64 lScore, int64 lBank) {
        RecordWriter r(BANK_RESULT_SIZE);
        r.U8(0, cbFlag).I64(1, lScore).I64(9, lBank);
        return r.Data();
    };
    OpenBank();
    for (const WORD wSub : {WORD(504), WORD(506)}) {
        SetBalances(1, 2);
        // 0x02 is not zero, so this tells a test of bit 0 apart from a test of the whole byte.
        ASSERT_TRUE(FeedLobby(5, wSub, bank(0x02, 50, 60)));  // bit 0 clear: a failure
        EXPECT_EQ(1, User().lScore);
        EXPECT_EQ(2, User().lBankScore);
        ASSERT_TRUE(FeedLobby(5, wSub, bank(0x01, 50, 60)));
        EXPECT_EQ(50, User().lScore);
        EXPECT_EQ(60, User().lBankScore);
    }
    ASSERT_TRUE(FeedLobby(5, 500, {0, 9, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(50, User().lScore);
    // One flag byte, then the score 9 in little-endian order. It differs from the payload above
    // only in the flag, so the flag alone decides whether 50 becomes 9.
    ASSERT_TRUE(FeedLobby(5, 500, {1, 9, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(9, User().lScore);
    Sink()->SetBankLayer(nullptr);

    RecordWriter query(QUERY_SCORE_SIZE);
    query.I64(4, 321).I64(12, 654);
    // As with the rank reply, the link is started first so that the reply has one to close.
    Sink()->StartPoll();
    ASSERT_TRUE(FeedLobby(5, 502, query.Data()));
    EXPECT_EQ(321, User().lScore);
    EXPECT_EQ(654, User().lBankScore);
    EXPECT_EQ(nullptr, Sink()->getParent());

    RecordWriter changed(SCORE_CHANGED_SIZE);
    // The single value is signed and goes to the bank balance, not to the score.
    changed.I64(0, -3);
    ASSERT_TRUE(FeedLobby(3, 902, changed.Data()));
    EXPECT_EQ(-3, User().lBankScore);
    RecordWriter gift(GIFT_SUCCESS_SIZE);
    // The value at 8 is the new balance itself, not a difference: starting from -3 the result is
    // 100, not 97.
    gift.I64(8, 100);
    ASSERT_TRUE(FeedLobby(3, 417, gift.Data()));
    EXPECT_EQ(100, User().lBankScore);
    EXPECT_EQ(std::vector<std::string>{"赠送成功！"}, AlertTexts(m_pScene));
}

TEST_F(UserServiceTest, TextsStopAtTheirFieldOrThePayload) {
    ASSERT_TRUE(FeedLobby(3, 206, {1, 2, 3, 4, 5, 6, 7, 8, 'a', 'b', 'c'}));
    EXPECT_EQ(std::vector<std::string>{"abc"}, AlertTexts(m_pScene));
    ASSERT_TRUE(FeedLobby(3, 206, {1, 2, 3}));  // no room for the text: nothing shown
    // The alert of the previous reply is still there, so reading the texts does not remove them,
    // and an empty alert added by this reply would show.
    EXPECT_EQ(std::vector<std::string>{"abc"}, AlertTexts(m_pScene));

    // A count of 1 followed by a text field filled to its last byte. All NOTICE_TEXT_SIZE
    // characters are expected back, so the stored text needs one more place for its terminator.
    std::vector<BYTE> notice(4 + NOTICE_TEXT_SIZE, 'q');
    notice[0] = 1;
    notice[1] = notice[2] = notice[3] = 0;
    ASSERT_TRUE(FeedLobby(3, 510, notice));
    ASSERT_EQ(1u, g_GlobalUnits.m_vecNotice.size());
    EXPECT_EQ(std::string(NOTICE_TEXT_SIZE, 'q'), g_GlobalUnits.m_vecNotice[0].szText);
    EXPECT_EQ(0, g_GlobalUnits.m_vecNotice[0].nShowOnce);

    // The new signature waits here until the server answers. A first value of 1 refuses it and
    // keeps the old one; 0 accepts it, cut to 31 characters to fit the user's field.
    std::strcpy(g_GlobalUnits.m_szNewSignature, "a new signature longer than thirty-one bytes");
    std::strcpy(User().szSignature, "old");
    ASSERT_TRUE(FeedLobby(3, 515, {1, 0, 0, 0, 0, 0, 0, 0, 'n'}));
    EXPECT_STREQ("old", User().szSignature);
    ASSERT_TRUE(FeedLobby(3, 515, {0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(std::string("a new signature longer than thirty-one bytes").substr(0, 31), User().szSignature);

    // The room stops handing messages on after a set service flag.
    ASSERT_TRUE(FeedLobby(3, 100, {0x02}));
    EXPECT_TRUE(ClientSocketSink::GetInstance()->IsDispatchEnabled());
    LoadLayer::Show(m_pScene);
    ASSERT_TRUE(FeedLobby(3, 100, {0x01}));
    EXPECT_FALSE(ClientSocketSink::GetInstance()->IsDispatchEnabled());
    EXPECT_FALSE(HasLoadLayer(m_pScene));
}

}  // namespace
