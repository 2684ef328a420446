// Wire records of the six-player compare-all bull-bull game: the size rule of every server
// message, scene and request, the fields read from byte images, and the chairs and card bytes
// that may be trusted as indexes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Ox6Messages.h"

namespace {

typedef std::vector<BYTE> Bytes;

TEST(Ox6MessagesTest, EveryKnownMessageTakesExactlyItsRecordsSize) {
    struct Case {
        const char* pszWhat;
        bool (*rule)(WORD, WORD);
        WORD wSub;
        int nSize;  // the one size the rule takes; -1 none; -2 every size
    } cases[] = {
        {"start", Ox6GameMessageSizeOk, OX6_SUB_S_GAME_START, 10},
        {"deal", Ox6GameMessageSizeOk, OX6_SUB_S_SEND_CARD, 36},
        {"end", Ox6GameMessageSizeOk, OX6_SUB_S_GAME_END, 200},
        {"open", Ox6GameMessageSizeOk, OX6_SUB_S_OPEN_CARD, 3},
        {"101", Ox6GameMessageSizeOk, 101, -2},
        {"102", Ox6GameMessageSizeOk, 102, -2},
        {"99", Ox6GameMessageSizeOk, 99, -2},
        {"106", Ox6GameMessageSizeOk, 106, -2},
        {"add-score request", Ox6RequestSizeOk, OX6_SUB_C_ADD_SCORE, 8},
        {"open request", Ox6RequestSizeOk, OX6_SUB_C_OPEN_CARD, 1},
        {"request 1", Ox6RequestSizeOk, 1, -1},
        {"request 4", Ox6RequestSizeOk, 4, -1},
    };
    for (const Case& c : cases) {
        // Every exact size in the table stands here between its two neighbours, such as 35, 36, 37
        // for the deal, so a rule that is off by one fails. 65535 is the largest size a WORD can
        // hold.
        for (int n : {0, 1, 2, 3, 4, 7, 8, 9, 10, 11, 35, 36, 37, 134, 199, 200, 201, 65535}) {
            // No n is negative, so -1 never matches and the request must be refused at every size;
            // -2 is caught by the first test.
            const bool bWanted = c.nSize == -2 || n == c.nSize;
            EXPECT_EQ(bWanted, c.rule(c.wSub, static_cast<WORD>(n))) << c.pszWhat << " size " << n;
        }
    }
    // The scene is never read, whatever its status and size.
    for (int nStatus : {0, 100, 101, 102, 5, 255})
        for (int n : {0, 1, 8, 65535}) EXPECT_TRUE(Ox6SceneSizeOk(static_cast<BYTE>(nStatus), static_cast<WORD>(n)));
}

template <class T>
void Put(Bytes& b, size_t nOffset, T value) {
    // A failed ASSERT returns from Put alone, before the copy can write past the buffer; the
    // calling test goes on with the field unset.
    ASSERT_LE(nOffset + sizeof(T), b.size());
    std::memcpy(b.data() + nOffset, &value, sizeof(T));
}

TEST(Ox6MessagesTest, FieldsAreReadFromTheirOffsetsAndAWrongSizeGivesNoRecord) {
    Bytes start(10, 0);
    // The value is negative and too large for 32 bits, so a truncated or unsigned read would show.
    Put<int64>(start, 0, -7000000000LL);
    Put<WORD>(start, 8, 5);
    const auto Start = ReadGameRecord<OX6_CMD_S_GameStart>(start.data(), 10);
    ASSERT_TRUE(Start);
    EXPECT_EQ(-7000000000LL, static_cast<int64>(Start->lStakeScore));
    EXPECT_EQ(5, Start->wStartChair);

    // Six chairs of five cards fill bytes 0 to 29, and the last six keep 0xEE. Each card names its
    // place: chair 5, card 4 is byte 29 with 5 * 16 + 4 + 1 = 0x55.
    Bytes deal(36, 0xEE);
    for (int c = 0; c < OX6_CHAIRS; ++c)
        for (int k = 0; k < OX_TABLE_CARDS; ++k) deal[c * 5 + k] = static_cast<BYTE>(c * 16 + k + 1);
    const auto Deal = ReadGameRecord<OX6_CMD_S_SendCard>(deal.data(), 36);
    ASSERT_TRUE(Deal);
    EXPECT_EQ(0x01, Deal->cbCardData[0][0]);
    EXPECT_EQ(0x55, Deal->cbCardData[5][4]);

    // The results start at byte 48 and run from -3000 for chair 0 to 2000 for chair 5. The 0xAB
    // around them gives a wrong value if an offset slips.
    Bytes end(200, 0xAB);
    for (int c = 0; c < OX6_CHAIRS; ++c) Put<int64>(end, 48 + 8 * c, (c - 3) * 1000LL);
    const auto End = ReadGameRecord<OX6_CMD_S_GameEnd>(end.data(), 200);
    ASSERT_TRUE(End);
    for (int c = 0; c < OX6_CHAIRS; ++c) EXPECT_EQ((c - 3) * 1000LL, static_cast<int64>(End->lResultScore[c]));

    Bytes open = {4, 0, 9};
    const auto Open = ReadGameRecord<OX6_CMD_S_OpenCard>(open.data(), 3);
    ASSERT_TRUE(Open);
    EXPECT_EQ(4, Open->wChairID);

    // Wrong sizes and no data give no record.
    struct Bad {
        // One byte short, one too many, no data with the right size, and size 0. The second buffer
        // really has 36 bytes, so only the size passed in can cause the refusal.
        const BYTE* p;
        WORD wSize;
    } bad[] = {{start.data(), 9}, {deal.data(), 11}, {nullptr, 10}, {end.data(), 0}};
    for (const Bad& b : bad) EXPECT_FALSE(ReadGameRecord<OX6_CMD_S_GameStart>(b.p, b.wSize)) << b.wSize;
}

TEST(Ox6MessagesTest, OnlyTheSixChairsAndTheGamesCardsAreTrusted) {
    for (int c = 0; c < 6; ++c) EXPECT_TRUE(Ox6ChairOk(static_cast<WORD>(c)));
    for (int c : {6, 7, 255, 0xFFFF}) EXPECT_FALSE(Ox6ChairOk(static_cast<WORD>(c))) << c;
    struct Case {
        BYTE cbCard;
        bool bOk;
    } cases[] = {
        {0x01, true},  {0x0D, true},  {0x11, true},  {0x2C, true},  {0x3D, true},  {0x5A, true},
        {0x6A, true},  {0x00, false}, {0x0E, false}, {0x0F, false}, {0x30, false}, {0x41, false},
        {0x42, false}, {0x4E, false}, {0x5B, false}, {0x6B, false}, {0x7A, false}, {0xFF, false},
    };
    // The low half of an accepted byte is 1 to 13 in the four suits 0 to 3; beyond those only 0x5A
    // and 0x6A, the jokers, pass, and their neighbours 0x5B and 0x6B do not.
    for (const Case& c : cases) EXPECT_EQ(c.bOk, Ox6CardOk(c.cbCard)) << std::hex << int(c.cbCard);
}

}  // namespace
