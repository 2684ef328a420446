// Wire records of San Gong: the size rule of every message, scene and request, the field
// offsets read from byte images, and the values refused before a message reaches the table
// (chairs past the fourth, card bytes that are no card).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "SGMessages.h"

namespace {

typedef std::vector<BYTE> Bytes;

template <class T>
void Put(Bytes& b, size_t nOffset, T value) {
    ASSERT_LE(nOffset + sizeof(T), b.size());
    std::memcpy(b.data() + nOffset, &value, sizeof(T));  // little-endian host
}

// A message checked from a buffer of exactly its size, so a read past it is caught.
bool Ok(WORD wSub, const Bytes& payload) {
    Bytes copy(payload);
    return SGGameMessageOk(wSub, copy.empty() ? nullptr : copy.data(), static_cast<WORD>(copy.size()));
}

struct Exact {
    WORD sub;
    size_t size;
};
const Exact kServer[] = {
    {SG_SUB_S_SCORE_INFO, 12}, {SG_SUB_S_BANKER_USER, 16}, {SG_SUB_S_CHANGE_INFO, 4}, {SG_SUB_S_GAME_BANKER, 6},
    {SG_SUB_S_USER_CHIPIN, 8}, {SG_SUB_S_SEND_CARD, 12},   {SG_SUB_S_GAME_END, 44},   {SG_SUB_S_OPEN_CARD, 4},
};

TEST(SGMessagesTest, ServerMessagesHaveExactlyTheirRecordsSize) {
    for (const Exact& e : kServer) {
        SCOPED_TRACE(e.sub);
        EXPECT_TRUE(SGGameMessageSizeOk(e.sub, static_cast<WORD>(e.size)));
        EXPECT_TRUE(Ok(e.sub, Bytes(e.size, 0)));
        for (size_t bad : {size_t(0), e.size - 1, e.size + 1, e.size * 2, size_t(81), size_t(0xFFFF)}) {
            if (bad == e.size) continue;
            EXPECT_FALSE(SGGameMessageSizeOk(e.sub, static_cast<WORD>(bad))) << bad;
            EXPECT_FALSE(Ok(e.sub, Bytes(bad, 0))) << bad;
        }
        // The right size without data is refused too.
        EXPECT_FALSE(SGGameMessageOk(e.sub, nullptr, static_cast<WORD>(e.size)));
    }
    // Sub ids the game does not know pass whatever they carry.
    for (WORD sub : {0, 1, 2, 3, 100, 105, 150, 200, 205, 0xFFFF}) {
        EXPECT_TRUE(SGGameMessageSizeOk(sub, 7)) << sub;
        EXPECT_TRUE(Ok(sub, Bytes(5, 0xFF))) << sub;
        EXPECT_TRUE(Ok(sub, Bytes())) << sub;
    }
}

TEST(SGMessagesTest, ScenesAndRequests) {
    struct Scene {
        BYTE status;
        WORD size;
        bool ok;
    } scenes[] = {{0, 0, true},     {0, 81, true},   {0, 500, true},  {100, 81, true}, {100, 80, false},
                  {100, 82, false}, {100, 0, false}, {101, 3, true},  {5, 0, true},    {255, 81, true}};
    for (const Scene& s : scenes) EXPECT_EQ(s.ok, SGSceneSizeOk(s.status, s.size)) << int(s.status) << " " << s.size;

    struct Request {
        WORD sub;
        WORD size;
        bool ok;
    } requests[] = {{SG_SUB_C_CHIPIN, 4, true},       {SG_SUB_C_CHIPIN, 8, false},     {SG_SUB_C_CHIPIN, 0, false},
                    {SG_SUB_C_OPEN_CARD, 0, true},    {SG_SUB_C_OPEN_CARD, 1, false},  {SG_SUB_C_GRAB_BANKER, 1, true},
                    {SG_SUB_C_GRAB_BANKER, 0, false}, {SG_SUB_C_GRAB_BANKER, 2, false}, {0, 0, false},
                    {4, 0, false},                    {101, 12, false}};
    for (const Request& r : requests) EXPECT_EQ(r.ok, SGRequestSizeOk(r.sub, r.size)) << r.sub << " " << r.size;
}

TEST(SGMessagesTest, FieldsSitAtTheirOffsets) {
    Bytes end(44, 0);
    for (int c = 0; c < 4; ++c) Put<std::int32_t>(end, 16 + 4 * c, -1000 * (c + 1));
    for (int c = 0; c < 4; ++c) end[32 + c] = BYTE(c + 5), end[36 + c] = BYTE(c);
    end[40] = 2;
    const auto End = ReadGameRecord<SG_CMD_S_GameEnd>(end.data(), 44);
    ASSERT_TRUE(End);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(-1000 * (c + 1), End->lResultScore[c]);
        EXPECT_EQ(c + 5, End->cbCardPoint[c]);
        EXPECT_EQ(c, End->cbCardType[c]);
    }
    EXPECT_EQ(2, End->cbEndReason);

    Bytes banker(16, 0xEE);
    Put<WORD>(banker, 12, 3);
    const auto Banker = ReadGameRecord<SG_CMD_S_BankerUser>(banker.data(), 16);
    ASSERT_TRUE(Banker);
    EXPECT_EQ(3, Banker->wBankerUser);

    Bytes chipin(8, 0);
    Put<WORD>(chipin, 0, 1);
    Put<DWORD>(chipin, 4, 0xFFFFFFFFu);
    const auto Chipin = ReadGameRecord<SG_CMD_S_UserChipin>(chipin.data(), 8);
    ASSERT_TRUE(Chipin);
    EXPECT_EQ(1, Chipin->wChairID);
    EXPECT_EQ(4294967295u, Chipin->lChipinScore);

    const Bytes grab = {1, 0, 2, 0};
    const auto Info = ReadGameRecord<SG_CMD_S_ChangeInfo>(grab.data(), 4);
    ASSERT_TRUE(Info);
    EXPECT_EQ(1, Info->cbGrab);
    EXPECT_EQ(2, Info->wChairID);

    Bytes score(12, 0);
    Put<std::int32_t>(score, 0, 5000);
    Put<std::int32_t>(score, 4, 100);
    const auto Score = ReadGameRecord<SG_CMD_S_ScoreInfo>(score.data(), 12);
    ASSERT_TRUE(Score);
    EXPECT_EQ(5000, Score->lMaxChip);
    EXPECT_EQ(100, Score->lMinChip);

    const Bytes start = {9, 1, 0, 1, 1, 3};
    const auto Start = ReadGameRecord<SG_CMD_S_GameBanker>(start.data(), 6);
    ASSERT_TRUE(Start);
    EXPECT_EQ(9, Start->cbTimeLeave);
    EXPECT_EQ((std::vector<BYTE>{1, 0, 1, 1}), std::vector<BYTE>(Start->cbPlayStatus, Start->cbPlayStatus + 4));
    EXPECT_EQ(3, Start->cbReason);

    // Hands chair by chair.
    Bytes cards(12);
    for (int i = 0; i < 12; ++i) cards[i] = BYTE(i + 1);
    const auto Cards = ReadGameRecord<SG_CMD_S_SendCard>(cards.data(), 12);
    ASSERT_TRUE(Cards);
    EXPECT_EQ(4, Cards->cbCardData[1][0]);
    EXPECT_EQ(12, Cards->cbCardData[3][2]);
}

// A chair past the table's fourth or a card byte that is no card would index past the table's
// arrays or name a picture that does not exist: such a message is refused whole.
TEST(SGMessagesTest, HostileChairsAndCardBytesAreRefused) {
    struct ChairField {
        WORD sub;
        size_t size, offset;
    } fields[] = {{SG_SUB_S_CHANGE_INFO, 4, 2},
                  {SG_SUB_S_BANKER_USER, 16, 12},
                  {SG_SUB_S_USER_CHIPIN, 8, 0},
                  {SG_SUB_S_OPEN_CARD, 4, 0}};
    for (const ChairField& f : fields) {
        SCOPED_TRACE(f.sub);
        for (WORD chair : {0, 1, 2, 3, 4, 5, 255, 256, 0x7FFF, 0xFFFF}) {
            Bytes b(f.size, 0);
            Put<WORD>(b, f.offset, chair);
            EXPECT_EQ(chair < 4, Ok(f.sub, b)) << chair;
        }
    }

    struct CardCase {
        BYTE card;
        bool ok;
    } cards[] = {{0x00, true},  {0x01, true},  {0x0D, true},  {0x11, true},  {0x2B, true},  {0x3D, true},
                 {0x0E, false}, {0x0F, false}, {0x10, false}, {0x30, false}, {0x41, false}, {0x42, false},
                 {0x4E, false}, {0x5A, false}, {0x6A, false}, {0xFF, false}, {0x3E, false}};
    for (const CardCase& c : cards) {
        EXPECT_EQ(c.ok && c.card != 0, SGIsCard(c.card)) << int(c.card);
        for (int at : {0, 5, 11}) {  // the first, a middle and the last byte of the hands
            Bytes b(12, 0x01);
            b[at] = c.card;
            EXPECT_EQ(c.ok, Ok(SG_SUB_S_SEND_CARD, b)) << int(c.card) << " at " << at;
        }
    }

    // Values that index nothing stay the game's business: any time, flag, reason, grab byte,
    // point, type or result passes.
    EXPECT_TRUE(Ok(SG_SUB_S_GAME_BANKER, Bytes(6, 0xFF)));
    EXPECT_TRUE(Ok(SG_SUB_S_SCORE_INFO, Bytes(12, 0xFF)));
    EXPECT_TRUE(Ok(SG_SUB_S_GAME_END, Bytes(44, 0xFF)));
    Bytes open(4, 0xFF);
    Put<WORD>(open, 0, 1);
    EXPECT_TRUE(Ok(SG_SUB_S_OPEN_CARD, open));
}

}  // namespace
