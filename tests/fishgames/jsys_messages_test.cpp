// Wire records of the turntable game: size rules of every message, scene and request (unknown
// sub ids and statuses refused), field offsets read from byte images, and the slot check of the
// game end.
#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "JSYSMessages.h"

namespace {

// The turntable's records are read as the shared reader's results (ReadGameRecord): no reader
// fills one through an out-parameter (see lkpy_messages_test.cpp).
template <class Record, class = void>
struct HasOutParameterReader : std::false_type {};
// This specialization is chosen only when a call JSYSReadRecord(const void*, WORD, Record&)
// compiles. Otherwise std::void_t has no type, substitution fails silently and the primary
// template's false stands. Passing declval<Record&>() as an lvalue is what lets an out-parameter
// overload match.
template <class Record>
struct HasOutParameterReader<
    Record, std::void_t<decltype(JSYSReadRecord(static_cast<const void*>(nullptr), WORD(0), std::declval<Record&>()))>>
    : std::true_type {};
// The check runs at compile time and on the game end record alone: adding an overload that fills
// it through a reference breaks the build, not a test run.
static_assert(!HasOutParameterReader<JSYS_CMD_S_GameEnd>::value, "turntable records are read as results");

typedef std::vector<BYTE> Bytes;

// ASSERT_LE returns from Put alone: an offset past the end fails the test and skips the write, but
// the calling test goes on. The copy goes through memcpy because many offsets, such as 17 in the
// game end, are not aligned for their type.
template <class T>
void Put(Bytes& b, size_t nOffset, T value) {
    ASSERT_LE(nOffset + sizeof(T), b.size());
    std::memcpy(b.data() + nOffset, &value, sizeof(T));  // little-endian host
}

// The reader gets a null pointer for an empty payload, as the view does in Feed. The size is
// narrowed to WORD, so 65535 is the largest payload that keeps its true size here.
template <class Record>
bool Read(const Bytes& payload) {
    return ReadGameRecord<Record>(payload.empty() ? nullptr : payload.data(), static_cast<WORD>(payload.size()))
        .has_value();
}

// The rule and the record's reader (given a buffer of exactly the payload's size, so a read
// past it is caught) must agree.
bool ServerReadsOk(WORD wSub, size_t nSize) {
    const Bytes payload(nSize, 0x5A);
    const bool bRule = JSYSGameMessageSizeOk(wSub, static_cast<WORD>(nSize));
    // Stays false for a sub id that has no case below, so the rule must refuse that id as well for
    // the two to agree.
    bool bRead = false;
    switch (wSub) {
        case JSYS_SUB_S_GAME_FREE: bRead = Read<JSYS_CMD_S_GameFree>(payload); break;
        case JSYS_SUB_S_GAME_START: bRead = Read<JSYS_CMD_S_GameStart>(payload); break;
        case JSYS_SUB_S_GAME_END: bRead = Read<JSYS_CMD_S_GameEnd>(payload); break;
        case JSYS_SUB_S_PLAY_BET: bRead = Read<JSYS_CMD_S_PlayBet>(payload); break;
        case JSYS_SUB_S_BET_CLEAR: bRead = Read<JSYS_CMD_S_BetClear>(payload); break;
        default: break;
    }
    // A disagreement is reported here with its sub id and size, while the rule's answer is still
    // returned. The caller compares that answer with its own table, so rule and reader being wrong
    // in the same way is caught too.
    EXPECT_EQ(bRule, bRead) << "sub " << wSub << ", " << nSize << " bytes";
    return bRule;
}

TEST(JSYSMessagesTest, ServerMessageSizeRules) {
    // The sizes are sums of unpadded fields: 102 is 12 multipliers of 4 bytes, 8 bytes of gold and
    // 1 of time, 57 in all; 104 is 2 + 4 + 8 = 14; 106 is 2 + 12 * 8 = 98.
    const struct {
        WORD sub;
        size_t exact;
    } cases[] = {{101, 1}, {102, 57}, {103, 27}, {104, 14}, {106, 98}};
    for (const auto& c : cases) {
        EXPECT_TRUE(ServerReadsOk(c.sub, c.exact)) << c.sub;
        // Besides one byte less and one more, this tries an empty payload, two records' worth of
        // bytes, the play scene's 317 and the largest WORD. A rule that only asks for a minimum
        // size would fail on the longer ones.
        for (size_t n : {size_t(0), c.exact - 1, c.exact + 1, c.exact * 2, size_t(317), size_t(65535)})
            if (n != c.exact) {
                EXPECT_FALSE(ServerReadsOk(c.sub, n)) << c.sub << " with " << n;
            }
    }
    // Sub ids the game does not know are refused at any size, the client's own ids included.
    for (WORD wSub : {0, 1, 99, 100, 105, 107, 200, 0xFFFF})
        for (size_t n : {0, 1, 14, 57})
            EXPECT_FALSE(JSYSGameMessageSizeOk(wSub, static_cast<WORD>(n))) << wSub << " with " << n;
}

TEST(JSYSMessagesTest, SceneAndRequestSizeRules) {
    // The status picks the size: 0 needs 69 bytes (3 * 8 + 11 * 4 + 1), while 100 and 101 share
    // the 317 byte record. A size that is right for another status is refused, as in {101, 69} and
    // {0, 317}.
    const struct {
        BYTE status;
        WORD size;
        bool ok;
    } scenes[] = {{0, 69, true},    {0, 68, false},  {0, 70, false},  {0, 317, false}, {100, 317, true},
                  {100, 316, false}, {101, 317, true}, {101, 69, false}, {102, 317, false}, {1, 69, false},
                  {255, 0, false},  {99, 317, false}};
    for (const auto& c : scenes) EXPECT_EQ(c.ok, JSYSSceneSizeOk(c.status, c.size)) << int(c.status) << "/" << c.size;

    // Only two requests are accepted: 102 with exactly 12 bytes and 103 with none. Server sub ids
    // such as 104 are refused even at the size their own record has.
    const struct {
        WORD sub, size;
        bool ok;
    } requests[] = {{102, 12, true}, {102, 11, false}, {102, 13, false}, {102, 0, false}, {103, 0, true},
                    {103, 1, false}, {101, 0, false},  {104, 14, false}, {1, 9, false}};
    for (const auto& c : requests) EXPECT_EQ(c.ok, JSYSRequestSizeOk(c.sub, c.size)) << c.sub << "/" << c.size;
}

TEST(JSYSMessagesTest, FieldsReadFromByteImages) {
    Bytes start(57, 0);
    // Each area gets its own value, 2 for area 0 up to 13 for area 11, so an array read from a
    // shifted offset shows up.
    for (int a = 0; a < JSYS_AREA_COUNT; ++a) Put<int32_t>(start, 4 * a, 2 + a);
    // Negative and too large for 32 bits, so a truncated or unsigned read would give another
    // number.
    Put<int64>(start, 48, -123456789012345LL);
    Put<BYTE>(start, 56, 27);
    const auto gameStart = ReadGameRecord<JSYS_CMD_S_GameStart>(start.data(), 57);
    ASSERT_TRUE(gameStart);
    // The cast hands EXPECT_EQ a temporary copy. The macro takes its arguments by reference, which
    // does not suit a field of a packed record that may lie unaligned.
    EXPECT_EQ(2, int(gameStart->nAreaMultiple[0]));
    EXPECT_EQ(13, int(gameStart->nAreaMultiple[11]));
    EXPECT_EQ(-123456789012345LL, int64(gameStart->lUserGold));
    EXPECT_EQ(27, gameStart->cbTimeLeft);

    // The filler is not zero because byte 16 is written by none of the calls below. A field that
    // wrongly took in that byte would read 0xEE there and miss its expected value.
    Bytes end(27, 0xEE);
    Put<int64>(end, 0, 4000);
    Put<int64>(end, 8, 70000000);
    Put<int32_t>(end, 17, 1);
    Put<BYTE>(end, 21, 4);
    Put<BYTE>(end, 22, 27);
    Put<int32_t>(end, 23, 99);
    const auto gameEnd = ReadGameRecord<JSYS_CMD_S_GameEnd>(end.data(), 27);
    ASSERT_TRUE(gameEnd);
    EXPECT_EQ(4000, int64(gameEnd->lUserWin));
    EXPECT_EQ(70000000, int64(gameEnd->lRollingFigure));
    EXPECT_EQ(1, int(gameEnd->nSecondRun));
    EXPECT_EQ(4, gameEnd->cbFirstSlot);
    EXPECT_EQ(27, gameEnd->cbSecondSlot);
    EXPECT_EQ(99, int(gameEnd->nGoldPrizeMultiple));

    Bytes bet(14, 0);
    Put<WORD>(bet, 0, 7);
    Put<int32_t>(bet, 2, 10);
    Put<int64>(bet, 6, 1000000);
    const auto playBet = ReadGameRecord<JSYS_CMD_S_PlayBet>(bet.data(), 14);
    ASSERT_TRUE(playBet);
    EXPECT_EQ(7, playBet->wChairID);
    EXPECT_EQ(10, int(playBet->nArea));
    EXPECT_EQ(1000000, int64(playBet->lAmount));

    Bytes clear(98, 0);
    Put<WORD>(clear, 0, 3);
    // 2 + 8 * 11 = 90, the last eight bytes of the record; area 0 must still read zero below.
    Put<int64>(clear, 2 + 8 * 11, 55);
    const auto betClear = ReadGameRecord<JSYS_CMD_S_BetClear>(clear.data(), 98);
    ASSERT_TRUE(betClear);
    EXPECT_EQ(3, betClear->wChairID);
    EXPECT_EQ(55, int64(betClear->lAreaAmount[11]));
    EXPECT_EQ(0, int64(betClear->lAreaAmount[0]));

    Bytes play(317, 0);
    Put<int64>(play, 0, 11);
    Put<int64>(play, 8, 22);
    Put<int64>(play, 16, 33);
    Put<int64>(play, 24, 44);
    // One element inside each array is set, at 32 + 12 = 44, 80 + 40 = 120, 176 + 80 = 256 and 272
    // + 40 = 312. The last one ends right before the time byte at 316, so both the start and the
    // stride of each array are checked.
    Put<int32_t>(play, 32 + 4 * 3, 8);
    Put<int64>(play, 80 + 8 * 5, 66);
    Put<int64>(play, 176 + 8 * 10, 77);
    Put<int32_t>(play, 272 + 4 * 10, 19);
    Put<BYTE>(play, 316, 9);
    const auto scene = ReadGameRecord<JSYS_CMD_S_StatusPlay>(play.data(), 317);
    ASSERT_TRUE(scene);
    EXPECT_EQ(11, int64(scene->lUserScore));
    EXPECT_EQ(22, int64(scene->lUserGold));
    EXPECT_EQ(33, int64(scene->lAreaLimit));
    EXPECT_EQ(44, int64(scene->lUserAreaLimit));
    EXPECT_EQ(8, int(scene->nAreaMultiple[3]));
    EXPECT_EQ(66, int64(scene->lAreaTotal[5]));
    EXPECT_EQ(77, int64(scene->lUserBet[10]));
    EXPECT_EQ(19, int(scene->nHistorySlot[10]));
    EXPECT_EQ(9, scene->cbTimeLeft);

    Bytes free(69, 0);
    Put<int64>(free, 16, 500);
    // The history starts at 24, after three 8 byte fields, and its first entry must come back as
    // the empty marker rather than as a slot.
    Put<int32_t>(free, 24, JSYS_NO_SLOT);
    Put<BYTE>(free, 68, 4);
    const auto freeScene = ReadGameRecord<JSYS_CMD_S_StatusFree>(free.data(), 69);
    ASSERT_TRUE(freeScene);
    EXPECT_EQ(500, int64(freeScene->lUserAreaLimit));
    EXPECT_EQ(JSYS_NO_SLOT, int(freeScene->nHistorySlot[0]));
    EXPECT_EQ(4, freeScene->cbTimeLeft);
}

TEST(JSYSMessagesTest, GameEndSlotsMustNameTheRing) {
    // Slots run from 0 to 27. The first must always be one of them, the second only when the first
    // is a shark: {5, 200} passes, {22, 255} does not.
    const struct {
        BYTE first, second;
        bool ok;
    } cases[] = {
        {5, 0, true},      // an animal: the second slot is not used
        {5, 200, true},
        {27, 255, true},
        {4, 12, true},     // gold shark with its second run
        {0, 27, true},     // silver shark
        {4, 28, false},    // a shark whose second run names no slot
        {22, 255, false},
        {28, 0, false},
        {255, 5, false},
    };
    for (const auto& c : cases) {
        JSYS_CMD_S_GameEnd end;
        // Clears the fields the cases do not set, so they differ in nothing but the two slots.
        std::memset(&end, 0, sizeof(end));
        end.cbFirstSlot = c.first;
        end.cbSecondSlot = c.second;
        EXPECT_EQ(c.ok, JSYSGameEndSlotsOk(end)) << int(c.first) << "/" << int(c.second);
    }
}

}  // namespace
