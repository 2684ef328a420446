// Wire records of Show Hand: the size rules of every message, scene and request, the fields read
// from their odd offsets, the chairs and counts refused, and the encoders against the readers.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "ShMessages.h"
#include "card_view_support.h"

using cardviewtest::Bytes;
using cardviewtest::Rec;

namespace {

// Reads a payload through a buffer of exactly its size (a read past it is caught).
template <class Record>
std::optional<Record> Read(std::optional<Record> (*pfnRead)(const void*, WORD), const Bytes& payload) {
    // An over-read can only be caught if the allocation ends where the payload does, so the bytes
    // go into a fresh vector and the reader never sees the caller's storage.
    Bytes copy(payload);
    // An empty payload is passed as a null pointer with size 0, so readers also have to cope with
    // that pair.
    return pfnRead(copy.empty() ? nullptr : copy.data(), static_cast<WORD>(copy.size()));
}

// A record's reader refuses every size but its own.
template <class Record>
void ExpectOnlyItsSize(std::optional<Record> (*pfnRead)(const void*, WORD), size_t nSize, const Bytes& good) {
    // For a 22-byte record the sizes tried are 0, 1, 21, 23, 44 and 255. The list only works while
    // nSize is none of 0, 1 and 255; a record of such a size would need other values here.
    for (size_t n : {size_t(0), size_t(1), nSize - 1, nSize + 1, size_t(2 * nSize), size_t(255)}) {
        Bytes payload(good);
        // Shorter sizes cut the good record and longer ones append zeros. The fields that remain
        // keep their valid values, so a refusal comes from the size and not from a bad chair or
        // count.
        payload.resize(n, 0);
        EXPECT_FALSE(Read(pfnRead, payload)) << n << " bytes";
    }
    EXPECT_TRUE(Read(pfnRead, good));
    // A matching size alone is not enough: the null pointer has to be refused before any field is
    // read.
    EXPECT_FALSE(pfnRead(nullptr, static_cast<WORD>(nSize))) << "no data";
}

TEST(ShMessagesTest, SizeRulesOfMessagesScenesAndRequests) {
    struct Case {
        WORD sub;
        WORD exact;
    };
    const Case messages[] = {{SH_SUB_S_GAME_START, 77}, {SH_SUB_S_ADD_SCORE, 22}, {SH_SUB_S_GIVE_UP, 2},
                             {SH_SUB_S_SEND_CARD, 26},  {SH_SUB_S_GAME_END, 77},  {SH_SUB_S_SHOW_CARD, 2}};
    for (const Case& c : messages) {
        EXPECT_TRUE(ShGameMessageSizeOk(c.sub, c.exact)) << c.sub;
        // 81 is the size of a running game's scene, which no message shares. 0xFFFF is the largest
        // size a WORD can state.
        for (WORD n : {WORD(0), WORD(c.exact - 1), WORD(c.exact + 1), WORD(81), WORD(0xFFFF)})
            EXPECT_FALSE(ShGameMessageSizeOk(c.sub, n)) << c.sub << ": " << n;
    }
    // Sub ids the game does not know (105 and 106 among them) are accepted at any size.
    for (WORD sub : {WORD(0), WORD(1), WORD(99), WORD(105), WORD(106), WORD(108), WORD(0xFFFF)})
        for (WORD n : {WORD(0), WORD(3), WORD(500)}) EXPECT_TRUE(ShGameMessageSizeOk(sub, n)) << sub;

    // Scenes: a running game exactly 81 bytes; free and any other status any size.
    EXPECT_TRUE(ShSceneSizeOk(SH_GS_PLAYING, 81));
    // 77 is a valid size for the game start and game end messages, but not for a scene.
    for (WORD n : {WORD(0), WORD(80), WORD(82), WORD(77)}) EXPECT_FALSE(ShSceneSizeOk(SH_GS_PLAYING, n)) << n;
    for (BYTE status : {BYTE(0), BYTE(1), BYTE(101), BYTE(255)})
        for (WORD n : {WORD(0), WORD(81), WORD(1000)}) EXPECT_TRUE(ShSceneSizeOk(status, n)) << int(status);

    // Requests: stake 8 bytes, give up and open card none, anything else refused.
    EXPECT_TRUE(ShRequestSizeOk(SH_SUB_C_ADD_SCORE, 8));
    EXPECT_TRUE(ShRequestSizeOk(SH_SUB_C_GIVE_UP, 0));
    EXPECT_TRUE(ShRequestSizeOk(SH_SUB_C_OPEN_CARD, 0));
    EXPECT_FALSE(ShRequestSizeOk(SH_SUB_C_ADD_SCORE, 7));
    EXPECT_FALSE(ShRequestSizeOk(SH_SUB_C_ADD_SCORE, 9));
    EXPECT_FALSE(ShRequestSizeOk(SH_SUB_C_GIVE_UP, 1));
    EXPECT_FALSE(ShRequestSizeOk(SH_SUB_C_OPEN_CARD, 8));
    // Requests are stricter than messages: an unknown id is refused even with size 0 or 8, which a
    // known request would be allowed.
    EXPECT_FALSE(ShRequestSizeOk(3, 0));
    EXPECT_FALSE(ShRequestSizeOk(100, 8));
}

// Byte images with every field at its offset and distinct bytes around them.
Bytes GameStartImage() {
    Rec r(77);
    // Bytes 0 to 39 become 0xA0 to 0xC7, all different, so a reserved block read one byte off
    // shows up.
    for (size_t i = 0; i < 40; ++i) r.U8(i, static_cast<BYTE>(0xA0 + i));
    // The chair takes bytes 41 and 42, so the four 64-bit amounts start at 43, 51, 59 and 67, none
    // of them a multiple of eight. The first amount has eight different bytes, which exposes a
    // wrong offset or byte order.
    return r.U8(40, 0x3D).U16(41, 1).I64(43, 0x0102030405060708LL).I64(51, -2).I64(59, 300).I64(67, 100)
        .U8(75, 0x21).U8(76, 0x0E);
}
Bytes AddScoreImage() {
    // Byte 21 is not checked as a field below; it matters in the encoder test, which compares the
    // whole image.
    return Rec(22).U16(0, 1).U16(2, 0).I64(4, 0x7FFFFFFFFFFFFFFFLL).I64(12, 250).U8(20, 3).U8(21, 0x77);
}
Bytes SendCardImage() {
    Rec r(26);
    // Cards lie chair by chair: bytes 21 and 22 belong to chair 0, bytes 23 and 24 to chair 1.
    r.I64(0, 4000).U16(16, 0xFFFF).U16(18, 1).U8(20, 2).U8(21, 0x01).U8(22, 0x12).U8(23, 0x23).U8(24, 0x34);
    for (size_t i = 8; i < 16; ++i) r.U8(i, 0x55);
    return r.U8(25, 0x66);
}
Bytes GameEndImage() {
    Rec r(77);
    // Scores stand at 40 and 48 and the face-down cards at 72 and 73. The filler around them lets
    // the encoder test notice bytes that are dropped.
    r.I64(40, 1500).I64(48, -1500).U8(72, 0x3A).U8(73, 0x0B);
    for (size_t i = 56; i < 72; ++i) r.U8(i, 0x99);
    return r.U8(74, 1).U8(75, 2).U8(76, 3);
}

TEST(ShMessagesTest, FieldsAreReadFromTheirOffsets) {
    const auto start = Read(ShReadGameStart, GameStartImage());
    // ASSERT rather than EXPECT, because the lines below dereference the optional and must not run
    // when it is empty.
    ASSERT_TRUE(start);
    // The unary plus yields a copy, so EXPECT_EQ does not bind a reference to a possibly unaligned
    // field. It also promotes a BYTE to int, which prints as a number.
    EXPECT_EQ(0xA0, +start->cbReserved[0]);
    EXPECT_EQ(0xA0 + 39, start->cbReserved[39]);
    EXPECT_EQ(0x3D, +start->cbHiddenCard);
    EXPECT_EQ(1, +start->wActingUser);
    EXPECT_EQ(0x0102030405060708LL, +start->lStakeLimit);
    EXPECT_EQ(-2, +start->lRoundLimit);
    EXPECT_EQ(300, +start->lFollowScore);
    EXPECT_EQ(100, +start->lBaseScore);
    EXPECT_EQ(0x21, +start->cbFaceUpCard[0]);
    EXPECT_EQ(0x0E, +start->cbFaceUpCard[1]);

    const auto add = Read(ShReadAddScore, AddScoreImage());
    ASSERT_TRUE(add);
    EXPECT_EQ(1, +add->wBetUser);
    EXPECT_EQ(0, +add->wActingUser);
    EXPECT_EQ(0x7FFFFFFFFFFFFFFFLL, +add->lRoundStake);
    EXPECT_EQ(250, +add->lFollowScore);
    EXPECT_EQ(3, +add->cbShowHand);

    const auto send = Read(ShReadSendCard, SendCardImage());
    ASSERT_TRUE(send);
    EXPECT_EQ(4000, +send->lRoundLimit);
    // Nobody to act is a legal value here, whereas wLastMostUser must name a real chair.
    EXPECT_EQ(SH_NO_CHAIR, +send->wActingUser);
    EXPECT_EQ(1, +send->wLastMostUser);
    EXPECT_EQ(2, +send->cbSendCount);
    EXPECT_EQ(0x01, +send->cbCardData[0][0]);
    EXPECT_EQ(0x12, +send->cbCardData[0][1]);
    EXPECT_EQ(0x23, +send->cbCardData[1][0]);
    EXPECT_EQ(0x34, +send->cbCardData[1][1]);

    const auto end = Read(ShReadGameEnd, GameEndImage());
    ASSERT_TRUE(end);
    EXPECT_EQ(1500, +end->lResultScore[0]);
    EXPECT_EQ(-1500, +end->lResultScore[1]);
    EXPECT_EQ(0x3A, +end->cbHiddenCard[0]);
    EXPECT_EQ(0x0B, +end->cbHiddenCard[1]);

    const auto give = Read(ShReadGiveUp, Rec(2).U16(0, 1).Data());
    ASSERT_TRUE(give);
    EXPECT_EQ(1, +give->wGiveUpUser);
    const auto look = Read(ShReadShowCard, Rec(2).U16(0, 0).Data());
    ASSERT_TRUE(look);
    EXPECT_EQ(0, +look->wLookUser);
    const auto stake = Read(ShReadAddScoreRequest, Rec(8).I64(0, -7).Data());
    ASSERT_TRUE(stake);
    // A negative stake comes through unchanged: the reader checks size, not amount.
    EXPECT_EQ(-7, +stake->lRoundStake);
}

TEST(ShMessagesTest, EveryReaderRefusesEveryOtherSize) {
    ExpectOnlyItsSize(ShReadGameStart, 77, GameStartImage());
    ExpectOnlyItsSize(ShReadAddScore, 22, AddScoreImage());
    ExpectOnlyItsSize(ShReadGiveUp, 2, Rec(2).U16(0, 0).Data());
    ExpectOnlyItsSize(ShReadSendCard, 26, SendCardImage());
    ExpectOnlyItsSize(ShReadGameEnd, 77, GameEndImage());
    ExpectOnlyItsSize(ShReadShowCard, 2, Rec(2).U16(0, 1).Data());
    ExpectOnlyItsSize(ShReadAddScoreRequest, 8, Rec(8).I64(0, 5).Data());
}

// Chairs and counts outside the game make a record of the right size unreadable too.
TEST(ShMessagesTest, ChairsAndCountsOutsideTheGameAreRefused) {
    struct Case {
        const char* what;
        Bytes payload;
        bool ok;
    };
    const Bytes send = SendCardImage();
    // Changes one field of a valid deal. An all-zero record would not do as a base, since its
    // count of 0 is itself refused. b16 selects the field's width: a 16-bit write of the count at
    // 20 would also overwrite the first card at 21.
    auto sendWith = [&](size_t off, WORD v, bool b16) {
        Rec r(26);
        r.Raw(0, send.data(), send.size());
        return b16 ? r.U16(off, v).Data() : r.U8(off, static_cast<BYTE>(v)).Data();
    };
    // Chair 0x100 has a low byte of 0, so a check of that byte alone would take it for chair 0.
    const Case cases[] = {
        {"start, first chair 0", Rec(77).U16(41, 0), true},
        {"start, nobody first", Rec(77).U16(41, 0xFFFF), true},
        {"start, first chair 2", Rec(77).U16(41, 2), false},
        {"start, first chair 0x100", Rec(77).U16(41, 0x100), false},
        {"action by chair 1, next nobody", Rec(22).U16(0, 1).U16(2, 0xFFFF), true},
        {"action by chair 2", Rec(22).U16(0, 2), false},
        {"action by nobody", Rec(22).U16(0, 0xFFFF), false},
        {"action, next chair 5", Rec(22).U16(0, 0).U16(2, 5), false},
        {"deal of 1", sendWith(20, 1, false), true},
        {"deal of 0", sendWith(20, 0, false), false},
        {"deal of 3", sendWith(20, 3, false), false},
        {"deal of 255", sendWith(20, 255, false), false},
        {"deal from nobody", sendWith(18, 0xFFFF, true), false},
        {"deal from chair 2", sendWith(18, 2, true), false},
        {"deal, first to act chair 0", sendWith(16, 0, true), true},
        {"deal, first to act chair 3", sendWith(16, 3, true), false},
    };
    for (const Case& c : cases) {
        bool ok = false;
        // The size picks the reader, which works because the table holds no game end record, also
        // 77 bytes long. An entry of another size fails through the default branch.
        switch (c.payload.size()) {
            case 77: ok = Read(ShReadGameStart, c.payload).has_value(); break;
            case 22: ok = Read(ShReadAddScore, c.payload).has_value(); break;
            case 26: ok = Read(ShReadSendCard, c.payload).has_value(); break;
            default: ADD_FAILURE() << c.what;
        }
        EXPECT_EQ(c.ok, ok) << c.what;
    }
    // Giving up and looking need a real chair, so 0xFFFF is refused here although it is accepted
    // as the next to act.
    for (WORD chair : {WORD(2), WORD(0xFFFF), WORD(0x0100)}) {
        EXPECT_FALSE(Read(ShReadGiveUp, Rec(2).U16(0, chair).Data())) << chair;
        EXPECT_FALSE(Read(ShReadShowCard, Rec(2).U16(0, chair).Data())) << chair;
    }
}

TEST(ShMessagesTest, EncodersWriteWhatTheReadersRead) {
    const auto start = Read(ShReadGameStart, GameStartImage());
    ASSERT_TRUE(start);
    // Comparing whole images also covers the reserved and filler bytes that the field checks leave
    // out.
    EXPECT_EQ(GameStartImage(), ShEncode(*start));
    const auto add = Read(ShReadAddScore, AddScoreImage());
    ASSERT_TRUE(add);
    EXPECT_EQ(AddScoreImage(), ShEncode(*add));
    const auto send = Read(ShReadSendCard, SendCardImage());
    ASSERT_TRUE(send);
    EXPECT_EQ(SendCardImage(), ShEncode(*send));
    const auto end = Read(ShReadGameEnd, GameEndImage());
    ASSERT_TRUE(end);
    EXPECT_EQ(GameEndImage(), ShEncode(*end));
    // One-field records are filled directly and compared with bytes set by hand, so these checks
    // do not depend on the readers.
    SH_CMD_S_GiveUp give = {1};
    EXPECT_EQ(Rec(2).U16(0, 1).Data(), ShEncode(give));
    SH_CMD_S_ShowCard look = {0};
    EXPECT_EQ(Rec(2).Data(), ShEncode(look));
    // This amount does not fit in 32 bits, so an encoder that narrowed it would fail.
    SH_CMD_C_AddScore stake = {-123456789012LL};
    EXPECT_EQ(Rec(8).I64(0, -123456789012LL).Data(), ShEncode(stake));
}

}  // namespace
