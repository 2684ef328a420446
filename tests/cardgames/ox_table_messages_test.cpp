// Wire records of the three table bull-bull games: the size rule of every server message, scene
// and request of each game, the fields read from byte images, and the four stakes of a hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "OxTableMessages.h"

namespace {

// Checks the wire format of the table games from both sides: which payload sizes the rules accept,
// and which bytes the record fields come from. The size rules are plain functions of a message or
// status number and a size, so tables of rows drive them with sizes at and around the right one.
// Field tests write values at fixed offsets into a byte image, read it back through ReadGameRecord
// and compare. The last test covers the arithmetic that turns a largest stake into four choices.
typedef std::vector<BYTE> Bytes;
// The message and request rules share this signature, sub id first and size second, so one table
// can hold rows for both directions.
typedef bool (*SizeRule)(WORD, WORD);
const size_t kNone = 0x20000;  // no payload has this size

struct SizeCase {
    const char* pszGame;
    SizeRule rule;
    WORD wSub;
    size_t nSize;  // the one size the rule takes (kNone: none); with bAny every size
    bool bAny;
};

TEST(OxTableMessagesTest, EveryKnownMessageTakesExactlyItsRecordsSizeUnknownOnesAnySize) {
    // Equal fields do not mean equal sizes between games. A game start is a stake of 8 bytes and a
    // chair of 2: Ox2 takes exactly these 10, Ox4 takes 16, with the tail filled up to a multiple
    // of 8.
    const SizeCase cases[] = {
        {"ox4", Ox4GameMessageSizeOk, OX4_SUB_S_GAME_START, 16, false},
        {"ox4", Ox4GameMessageSizeOk, OX4_SUB_S_ADD_SCORE, 16, false},
        {"ox4", Ox4GameMessageSizeOk, OX4_SUB_S_SEND_CARD, 20, false},
        {"ox4", Ox4GameMessageSizeOk, OX4_SUB_S_GAME_END, 72, false},
        {"ox4", Ox4GameMessageSizeOk, OX4_SUB_S_OPEN_CARD, 4, false},
        {"ox4", Ox4GameMessageSizeOk, OX4_SUB_S_CALL_BANKER, 2, false},
        {"ox4", Ox4GameMessageSizeOk, 102, 0, true},
        {"ox4", Ox4GameMessageSizeOk, 107, 0, true},
        {"ox2", Ox2GameMessageSizeOk, OX2_SUB_S_GAME_START, 10, false},
        {"ox2", Ox2GameMessageSizeOk, OX2_SUB_S_ADD_SCORE, 10, false},
        {"ox2", Ox2GameMessageSizeOk, OX2_SUB_S_SEND_CARD, 10, false},
        {"ox2", Ox2GameMessageSizeOk, OX2_SUB_S_GAME_END, 67, false},
        {"ox2", Ox2GameMessageSizeOk, OX2_SUB_S_OPEN_CARD, 3, false},
        {"ox2", Ox2GameMessageSizeOk, OX2_SUB_S_CALL_BANKER, 2, false},
        {"ox2", Ox2GameMessageSizeOk, 102, 0, true},
        {"ox4tb", Ox4TbGameMessageSizeOk, OX4TB_SUB_S_GAME_START, 10, false},
        {"ox4tb", Ox4TbGameMessageSizeOk, OX4TB_SUB_S_SEND_CARD, 24, false},
        {"ox4tb", Ox4TbGameMessageSizeOk, OX4TB_SUB_S_GAME_END, 134, false},
        {"ox4tb", Ox4TbGameMessageSizeOk, OX4TB_SUB_S_OPEN_CARD, 3, false},
        {"ox4tb", Ox4TbGameMessageSizeOk, 101, 0, true},
        {"ox4tb", Ox4TbGameMessageSizeOk, 106, 0, true},
        // Requests: an unknown one is refused.
        {"ox4 request", Ox4RequestSizeOk, OX4_SUB_C_CALL_BANKER, 1, false},
        {"ox4 request", Ox4RequestSizeOk, OX4_SUB_C_ADD_SCORE, 8, false},
        {"ox4 request", Ox4RequestSizeOk, OX4_SUB_C_OPEN_CARD, 0, false},
        {"ox4 request", Ox4RequestSizeOk, 4, kNone, false},
        {"ox2 request", Ox2RequestSizeOk, OX2_SUB_C_CALL_BANKER, 1, false},
        {"ox2 request", Ox2RequestSizeOk, OX2_SUB_C_ADD_SCORE, 8, false},
        {"ox2 request", Ox2RequestSizeOk, OX2_SUB_C_OPEN_CARD, 1, false},
        {"ox4tb request", Ox4TbRequestSizeOk, OX4TB_SUB_C_ADD_SCORE, 8, false},
        {"ox4tb request", Ox4TbRequestSizeOk, OX4TB_SUB_C_OPEN_CARD, 1, false},
        {"ox4tb request", Ox4TbRequestSizeOk, 1, kNone, false},
    };
    for (const SizeCase& c : cases) {
        for (size_t n : {size_t(0), size_t(1), c.nSize - 1, c.nSize, c.nSize + 1, size_t(134), size_t(65535)}) {
            // Sizes that do not fit a WORD must be skipped before the cast below. kNone would be
            // cut to 0 and wrongly expected to pass, and for a record of size 0 the term nSize - 1
            // wraps round to the largest size_t.
            if (n > 65535) continue;
            const bool bWanted = c.bAny || n == c.nSize;
            EXPECT_EQ(bWanted, c.rule(c.wSub, static_cast<WORD>(n))) << c.pszGame << " sub " << c.wSub << " size " << n;
        }
    }
}

TEST(OxTableMessagesTest, ScenesOfTheBankerGamesAreCheckedByStatus) {
    // A status the rule does not know, such as 5 or 103, accepts every size, as does the free
    // status; the others accept one size.
    struct Case {
        bool (*rule)(BYTE, WORD);
        BYTE cbStatus;
        size_t nSize;
        bool bAny;
    } cases[] = {
        {Ox4SceneSizeOk, OX_STATUS_FREE, 0, true},      {Ox4SceneSizeOk, OX_STATUS_CALL, 8, false},
        {Ox4SceneSizeOk, OX_STATUS_SCORE, 56, false},   {Ox4SceneSizeOk, OX_STATUS_PLAY, 80, false},
        {Ox4SceneSizeOk, 5, 0, true},                   {Ox2SceneSizeOk, OX_STATUS_FREE, 0, true},
        {Ox2SceneSizeOk, OX_STATUS_CALL, 2, false},     {Ox2SceneSizeOk, OX_STATUS_SCORE, 26, false},
        {Ox2SceneSizeOk, OX_STATUS_PLAY, 70, false},    {Ox2SceneSizeOk, 103, 0, true},
    };
    // The list contains the right size of every row, so each strict status is seen both to accept
    // its own size and to refuse those of the others.
    for (const Case& c : cases)
        for (size_t n : {size_t(0), size_t(2), size_t(8), size_t(26), size_t(56), size_t(70), size_t(80), size_t(81)})
            EXPECT_EQ(c.bAny || n == c.nSize, c.rule(c.cbStatus, static_cast<WORD>(n)))
                << "status " << int(c.cbStatus) << " size " << n;
}

// Copies bytes because an offset such as 2 is not aligned for an int64. A failed ASSERT_LE leaves
// only this helper, before anything is written past the image; the calling test goes on.
template <class T>
void Put(Bytes& b, size_t nOffset, T value) {
    ASSERT_LE(nOffset + sizeof(T), b.size());
    std::memcpy(b.data() + nOffset, &value, sizeof(T));
}

TEST(OxTableMessagesTest, FieldsAreReadFromTheirOffsets) {
    // The filler stays in bytes 10 to 15 behind the chair, so a chair read too wide or from the
    // wrong place would not come out as 3. The stake of -5000000000 needs more than 32 bits and a
    // sign.
    Bytes start(16, 0xEE);
    Put<int64>(start, 0, -5000000000LL);
    Put<WORD>(start, 8, 3);
    const auto ox4Start = ReadGameRecord<OX4_CMD_S_GameStart>(start.data(), 16);
    ASSERT_TRUE(ox4Start);
    EXPECT_EQ(-5000000000LL, static_cast<int64>(ox4Start->lMaxStake));
    EXPECT_EQ(3, ox4Start->wBankerChair);

    Bytes add(10, 0);
    Put<WORD>(add, 0, 1);
    Put<int64>(add, 2, 250);
    const auto ox2Add = ReadGameRecord<OX2_CMD_S_AddScore>(add.data(), 10);
    ASSERT_TRUE(ox2Add);
    EXPECT_EQ(1, ox2Add->wStakeChair);
    // The cast hands EXPECT_EQ a copy. The macro takes its arguments by reference, and this field
    // lies at offset 2 of its record.
    EXPECT_EQ(250, static_cast<int64>(ox2Add->lStake));

    Bytes end(134, 0);
    // The results are -2, -1, 0 and 1 at offsets 32, 40, 48 and 56, so a shifted index or a lost
    // sign shows.
    for (int c = 0; c < 4; ++c) Put<int64>(end, 32 + 8 * c, c - 2);
    const auto tbEnd = ReadGameRecord<OX4TB_CMD_S_GameEnd>(end.data(), 134);
    ASSERT_TRUE(tbEnd);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(c - 2, static_cast<int64>(tbEnd->lResult[c]));

    Bytes score(56, 0);
    score[1] = 1;
    score[4] = 1;
    Put<int64>(score, 8, 77);
    // Stakes begin at offset 16 with 8 bytes a chair, so this one belongs to chair 1.
    Put<int64>(score, 16 + 8, 500);
    Put<WORD>(score, 48, 2);
    const auto scene = ReadGameRecord<OX4_CMD_S_StatusScore>(score.data(), 56);
    ASSERT_TRUE(scene);
    EXPECT_EQ(1, scene->cbPlaying[1]);
    EXPECT_EQ(1, scene->cbWatching);
    EXPECT_EQ(77, static_cast<int64>(scene->lMaxStake));
    EXPECT_EQ(500, static_cast<int64>(scene->lStakes[1]));
    EXPECT_EQ(2, scene->wBankerChair);

    // A wrong size or no data gives no record.
    EXPECT_FALSE(ReadGameRecord<OX4_CMD_S_CallBanker>(start.data(), 1));
    // Two bytes is the right size for this record, so the null pointer alone must cause the
    // refusal.
    EXPECT_FALSE(ReadGameRecord<OX4_CMD_S_CallBanker>(nullptr, 2));
}

TEST(OxTableMessagesTest, TheFourStakesOfAHandAreAtLeastOne) {
    // The four choices are the whole, four fifths, half and a fifth, rounded towards zero. A
    // maximum of 3 gives 3, 2, 1 and 0, and the 0 is raised to 1; negative shares stay as they
    // are. For INT64_MAX, multiplying by 4 first would overflow, so the expected value takes
    // quotient and remainder apart: the remainder 2 adds 2 * 4 / 5 = 1.
    struct Case {
        int64 lMax;
        int64 stakes[4];
    } cases[] = {
        {10, {10, 8, 5, 2}},
        {3, {3, 2, 1, 1}},
        {0, {1, 1, 1, 1}},
        {1, {1, 1, 1, 1}},
        {-10, {-10, -8, -5, -2}},
        {INT64_MAX, {INT64_MAX, INT64_MAX / 5 * 4 + (INT64_MAX % 5) * 4 / 5, INT64_MAX / 2, INT64_MAX / 5}},
    };
    for (const Case& c : cases)
        for (int k = 0; k < 4; ++k) EXPECT_EQ(c.stakes[k], OxBankerStake(c.lMax, k)) << c.lMax << " " << k;
}

}  // namespace
