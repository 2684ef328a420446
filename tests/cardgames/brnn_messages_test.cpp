// Wire records of the hundred-player bull-bull game: size rules of every message, scene and
// request, and the field offsets read from byte images.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "BRNNMessages.h"

namespace {

// Checks the wire layout from two sides: which payload sizes are accepted, and which bytes each
// field is read from. The size tests try lengths around the exact one and compare the rule
// functions with the record readers. The offset tests build a zeroed byte image, write values at
// literal offsets with Put, read it back as a record and compare the fields. The last test covers
// the road, a list of records whose reader appends to the caller's vector.
typedef std::vector<BYTE> Bytes;

// Name T explicitly in each call, since it decides how many bytes are written: a plain literal
// would be an int and write four bytes, even for a WORD field. The memcpy allows unaligned
// offsets, such as an int64 at offset 1. A write past the end fails the test and is skipped, but
// the calling test goes on, because the assertion leaves only this function.
template <class T>
void Put(Bytes& b, size_t nOffset, T value) {
    ASSERT_LE(nOffset + sizeof(T), b.size());
    std::memcpy(b.data() + nOffset, &value, sizeof(T));  // little-endian host
}

// Reports only whether the reader accepted the payload. The size is passed as a WORD, so payloads
// must not exceed 65535 bytes.
template <class Record>
bool Read(const Bytes& payload) {
    return ReadGameRecord<Record>(payload.data(), static_cast<WORD>(payload.size())).has_value();
}

// The size rule of a server message; its reader, given a buffer of exactly the payload's size
// (a read past it is caught), must agree.
bool ReadsOk(WORD wSub, size_t nSize) {
    const Bytes payload(nSize, 0x5A);
    const bool bRule = BRNNGameMessageSizeOk(wSub, static_cast<WORD>(nSize));
    // Subs without a case below, such as the grab-banker message and unknown ids, have no reader
    // to compare here, so they start out agreeing with the rule.
    bool bRead = bRule;
    switch (wSub) {
        case BRNN_SUB_S_GAME_FREE: bRead = Read<BRNN_CMD_S_GameFree>(payload); break;
        case BRNN_SUB_S_GAME_START: bRead = Read<BRNN_CMD_S_GameStart>(payload); break;
        case BRNN_SUB_S_PLACE_JETTON: bRead = Read<BRNN_CMD_S_PlaceJetton>(payload); break;
        case BRNN_SUB_S_GAME_END: bRead = Read<BRNN_CMD_S_GameEnd>(payload); break;
        case BRNN_SUB_S_APPLY_BANKER:
        case BRNN_SUB_S_COMPETE_BANKER: bRead = Read<BRNN_CMD_S_ApplyBanker>(payload); break;
        case BRNN_SUB_S_CHANGE_BANKER: bRead = Read<BRNN_CMD_S_ChangeBanker>(payload); break;
        case BRNN_SUB_S_CANCEL_BANKER: bRead = Read<BRNN_CMD_S_CancelBanker>(payload); break;
        case BRNN_SUB_S_SEND_RECORD: {
            std::vector<tagServerGameRecord> road;
            bRead = BRNNReadGameRecords(payload.data(), static_cast<WORD>(nSize), road);
            // The road starts empty, so an accepted payload must yield one entry per 4 bytes. A
            // fatal assertion cannot be used here, because it needs a function that returns void.
            if (bRead && road.size() != nSize / 4) ADD_FAILURE() << "records of " << nSize << " bytes";
            break;
        }
        default: break;
    }
    EXPECT_EQ(bRule, bRead) << "sub " << wSub << ", " << nSize << " bytes";
    return bRule;
}

TEST(BRNNMessagesTest, ServerMessageSizeRules) {
    struct Case {
        WORD sub;
        size_t exact;
    };
    const Case exact[] = {
        {BRNN_SUB_S_GAME_FREE, 17},     {BRNN_SUB_S_GAME_START, 24},     {BRNN_SUB_S_PLACE_JETTON, 13},
        {BRNN_SUB_S_GAME_END, 72},      {BRNN_SUB_S_APPLY_BANKER, 2},    {BRNN_SUB_S_CHANGE_BANKER, 10},
        {BRNN_SUB_S_CANCEL_BANKER, 2},  {BRNN_SUB_S_GRAB_BANKER, 2},     {BRNN_SUB_S_COMPETE_BANKER, 2},
    };
    // One byte less and one byte more must both fail, so a longer payload is refused rather than
    // cut. 0xFFFF is the largest size a WORD can hold.
    for (const Case& c : exact) {
        SCOPED_TRACE(c.sub);
        EXPECT_FALSE(ReadsOk(c.sub, 0));
        EXPECT_FALSE(ReadsOk(c.sub, c.exact - 1));
        EXPECT_TRUE(ReadsOk(c.sub, c.exact));
        EXPECT_FALSE(ReadsOk(c.sub, c.exact + 1));
        EXPECT_FALSE(ReadsOk(c.sub, 0xFFFF));
    }
    // The road: any whole number of 4-byte records, none included.
    for (size_t n : {0, 4, 8, 400, 65532}) EXPECT_TRUE(ReadsOk(BRNN_SUB_S_SEND_RECORD, n)) << n;
    // 402 and 65535 leave 2 and 3 bytes over after the last whole record.
    for (size_t n : {1, 3, 5, 402, 65535}) EXPECT_FALSE(ReadsOk(BRNN_SUB_S_SEND_RECORD, n)) << n;
    // Sub ids the game does not know are accepted and ignored, whatever their size.
    for (WORD sub : {0, 1, 98, 105, 107, 113, 0xFFFF}) {
        EXPECT_TRUE(ReadsOk(sub, 0)) << sub;
        EXPECT_TRUE(ReadsOk(sub, 300)) << sub;
    }
}

TEST(BRNNMessagesTest, SceneAndRequestSizeRules) {
    struct Case {
        BYTE status;
        WORD size;
        bool ok;
    };
    // Status 0 needs the 354-byte free scene, while 100 and 101 share the 200-byte play scene.
    // Other statuses pass with any size, as 1, 99 and 255 show.
    const Case scenes[] = {
        {0, 353, false}, {0, 354, true},   {0, 355, false}, {0, 200, false},
        {100, 199, false}, {100, 200, true}, {100, 201, false}, {100, 354, false},
        {101, 0, false},   {101, 200, true}, {1, 0, true},      {99, 7, true}, {255, 65535, true},
    };
    for (const Case& c : scenes) EXPECT_EQ(c.ok, BRNNSceneSizeOk(c.status, c.size)) << int(c.status) << " " << c.size;

    struct Request {
        WORD sub;
        WORD size;
        bool ok;
    };
    // A bet is 9 bytes, one for the area and eight for the score; the other three requests carry
    // no body. Unlike server messages, request ids that are not known, here 4 and 99, are refused
    // even when empty.
    const Request requests[] = {
        {BRNN_SUB_C_PLACE_JETTON, 8, false}, {BRNN_SUB_C_PLACE_JETTON, 9, true},  {BRNN_SUB_C_PLACE_JETTON, 10, false},
        {BRNN_SUB_C_APPLY_BANKER, 0, true},  {BRNN_SUB_C_APPLY_BANKER, 1, false}, {BRNN_SUB_C_CANCEL_BANKER, 0, true},
        {BRNN_SUB_C_CANCEL_BANKER, 2, false}, {BRNN_SUB_C_GRAB_BANKER, 0, true},  {BRNN_SUB_C_GRAB_BANKER, 9, false},
        {4, 0, false},                        {99, 17, false},
    };
    for (const Request& r : requests) EXPECT_EQ(r.ok, BRNNRequestSizeOk(r.sub, r.size)) << r.sub << " " << r.size;
}

TEST(BRNNMessagesTest, ReadRecordCopiesOnlyAnExactPayload) {
    for (size_t n : {0, 1, 71, 73, 200}) {
        Bytes payload(n, 0x11);
        EXPECT_FALSE(ReadGameRecord<BRNN_CMD_S_GameEnd>(payload.data(), static_cast<WORD>(n))) << n;
    }
    // The size is right here, so it is the null pointer alone that must be refused.
    EXPECT_FALSE(ReadGameRecord<BRNN_CMD_S_GameEnd>(nullptr, 72));

    Bytes bet(9);
    bet[0] = 3;
    Put<int64>(bet, 1, 1000000);
    const auto request = ReadGameRecord<BRNN_CMD_C_PlaceJetton>(bet.data(), 9);
    ASSERT_TRUE(request);
    // The unary plus makes a temporary copy of the field. The records are packed, so a field may
    // be unaligned and cannot be bound to the references that EXPECT_EQ takes. It also turns a
    // BYTE into an int, which prints as a number.
    EXPECT_EQ(3, +request->cbJettonArea);
    EXPECT_EQ(1000000, +request->lJettonScore);
}

TEST(BRNNMessagesTest, GameMessageFieldsAtTheirOffsets) {
    Bytes start(24, 0);
    // 0xFFFF in the banker's chair means that there is no banker. The negative score shows that
    // the field is signed, and 1234567890123 does not fit in 32 bits, so all eight bytes have to
    // be read.
    Put<WORD>(start, 0, 0xFFFF);
    Put<int64>(start, 2, -5);
    Put<int64>(start, 10, 1234567890123LL);
    start[18] = 25;
    const auto s = ReadGameRecord<BRNN_CMD_S_GameStart>(start.data(), 24);
    ASSERT_TRUE(s);
    EXPECT_EQ(BRNN_NO_CHAIR, +s->wBankerUser);
    EXPECT_EQ(-5, +s->lBankerScore);
    EXPECT_EQ(1234567890123LL, +s->lSelfUsableScore);
    EXPECT_EQ(25, +s->cbTimeLeft);

    Bytes jetton(13, 0);
    Put<WORD>(jetton, 0, 42);
    jetton[2] = 4;
    Put<int64>(jetton, 3, 500);
    const auto j = ReadGameRecord<BRNN_CMD_S_PlaceJetton>(jetton.data(), 13);
    ASSERT_TRUE(j);
    EXPECT_EQ(42, +j->wChairID);
    EXPECT_EQ(4, +j->cbJettonArea);
    EXPECT_EQ(500, +j->lJettonScore);

    Bytes end(72, 0);
    end[0] = 20;
    // The 25 cards fill bytes 1 to 25 hand by hand, numbered from 1. Card c of hand h therefore
    // holds 5 * h + c + 1: the first card of hand 1 is 6 and the last of hand 4 is 25.
    for (int k = 0; k < 25; ++k) end[1 + k] = static_cast<BYTE>(k + 1);
    // From here on each value has the magnitude of its own offset, so a field read from the wrong
    // place shows in the failure where it was read.
    Put<int64>(end, 28, -28);
    Put<int64>(end, 36, 36);
    Put<int32_t>(end, 44, 44);
    Put<int64>(end, 48, -48);
    Put<int64>(end, 56, 56);
    Put<int64>(end, 64, 64);
    const auto e = ReadGameRecord<BRNN_CMD_S_GameEnd>(end.data(), 72);
    ASSERT_TRUE(e);
    EXPECT_EQ(20, +e->cbTimeLeft);
    EXPECT_EQ(1, +e->cbTableCards[0][0]);
    EXPECT_EQ(6, +e->cbTableCards[1][0]);
    EXPECT_EQ(25, +e->cbTableCards[4][4]);
    EXPECT_EQ(-28, +e->lSettleLowerLeft);
    EXPECT_EQ(36, +e->lBankerTotalScore);
    EXPECT_EQ(44, +e->nBankerRounds);
    EXPECT_EQ(-48, +e->lSelfScore);
    EXPECT_EQ(56, +e->lSettleUpperRight);
    EXPECT_EQ(64, +e->lSettleLowerRight);

    Bytes change(10, 0);
    Put<WORD>(change, 0, 7);
    Put<int64>(change, 2, 99);
    const auto c = ReadGameRecord<BRNN_CMD_S_ChangeBanker>(change.data(), 10);
    ASSERT_TRUE(c);
    EXPECT_EQ(7, +c->wBankerUser);
    EXPECT_EQ(99, +c->lBankerScore);
}

TEST(BRNNMessagesTest, SceneFieldsAtTheirOffsets) {
    Bytes free(354, 0);
    free[0] = 9;
    Put<int64>(free, 1, 1);
    Put<WORD>(free, 9, 3);
    Put<WORD>(free, 11, 11);
    Put<int64>(free, 13, 13);
    Put<int64>(free, 21, 21);
    // The field before this one ends at byte 28, so byte 29 belongs to none of the fields checked
    // here and this one starts at 30, not 29.
    Put<int64>(free, 30, 30);
    Put<int64>(free, 38, 38);
    Put<int64>(free, 46, 46);
    const auto f = ReadGameRecord<BRNN_CMD_S_StatusFree>(free.data(), 354);
    ASSERT_TRUE(f);
    EXPECT_EQ(9, +f->cbTimeLeft);
    EXPECT_EQ(1, +f->lSelfUsableScore);
    EXPECT_EQ(3, +f->wBankerUser);
    EXPECT_EQ(11, +f->wBankerRounds);
    EXPECT_EQ(13, +f->lBankerTotalScore);
    EXPECT_EQ(21, +f->lBankerScore);
    EXPECT_EQ(30, +f->lGrabExtraScore);
    EXPECT_EQ(38, +f->lApplyBankerCondition);
    EXPECT_EQ(46, +f->lSelfLimitScore);

    Bytes play(200, 0);
    // The four area totals are eight bytes apart from offset 8, so area index 3 lies at 32 and
    // holds 103.
    for (int a = 0; a < 4; ++a) Put<int64>(play, 8 + 8 * a, 100 + a);
    Put<int64>(play, 80, 80);
    Put<int64>(play, 88, 88);
    Put<int64>(play, 96, 96);
    // Only the corners of the 5 by 5 card block are marked: it starts at 104 and its last card is
    // at 104 + 24 = 128, directly before the banker's chair at 129.
    play[104] = 0x41;
    play[128] = 0x42;
    Put<WORD>(play, 129, 129);
    Put<WORD>(play, 131, 131);
    Put<int64>(play, 133, 133);
    Put<int64>(play, 141, 141);
    Put<int64>(play, 150, 150);
    play[198] = 18;
    // The status is the very last byte of the 200, so a record of a different length could not
    // place it here.
    play[199] = 101;
    const auto p = ReadGameRecord<BRNN_CMD_S_StatusPlay>(play.data(), 200);
    ASSERT_TRUE(p);
    for (int a = 0; a < 4; ++a) EXPECT_EQ(100 + a, +p->lAreaTotalScore[a]);
    EXPECT_EQ(80, +p->lSelfUsableScore);
    EXPECT_EQ(88, +p->lApplyBankerCondition);
    EXPECT_EQ(96, +p->lSelfLimitScore);
    EXPECT_EQ(0x41, +p->cbTableCards[0][0]);
    EXPECT_EQ(0x42, +p->cbTableCards[4][4]);
    EXPECT_EQ(129, +p->wBankerUser);
    EXPECT_EQ(131, +p->wBankerRounds);
    EXPECT_EQ(133, +p->lBankerTotalScore);
    EXPECT_EQ(141, +p->lBankerScore);
    EXPECT_EQ(150, +p->lGrabExtraScore);
    EXPECT_EQ(18, +p->cbTimeLeft);
    EXPECT_EQ(101, +p->cbGameStatus);
}

TEST(BRNNMessagesTest, GameRecords) {
    // One entry is present beforehand, to show that reading appends and keeps what the vector
    // already holds.
    std::vector<tagServerGameRecord> road(1);
    road[0].cbAreaWin[0] = 9;

    Bytes none;
    // An empty road is valid and adds nothing, even with a null pointer, since there are no bytes
    // to read.
    EXPECT_TRUE(BRNNReadGameRecords(none.data(), 0, road));
    EXPECT_TRUE(BRNNReadGameRecords(nullptr, 0, road));
    EXPECT_EQ(1u, road.size());

    // Byte a of each 4-byte record belongs to area a: the first record sets areas 0 and 3, the
    // second area 1. They land at indices 1 and 2, behind the entry already there.
    Bytes two = {1, 0, 0, 2, 0, 3, 0, 0};
    ASSERT_TRUE(BRNNReadGameRecords(two.data(), 8, road));
    ASSERT_EQ(3u, road.size());
    EXPECT_EQ(9, road[0].cbAreaWin[0]);
    EXPECT_EQ(1, road[1].cbAreaWin[0]);
    EXPECT_EQ(2, road[1].cbAreaWin[3]);
    EXPECT_EQ(3, road[2].cbAreaWin[1]);

    // 5 and 7 bytes contain a whole record, yet nothing of them may be added; the unchanged count
    // of 3 below confirms it.
    for (size_t n : {1, 5, 7}) {
        Bytes odd(n, 1);
        EXPECT_FALSE(BRNNReadGameRecords(odd.data(), static_cast<WORD>(n), road)) << n;
    }
    EXPECT_FALSE(BRNNReadGameRecords(nullptr, 4, road));
    EXPECT_EQ(3u, road.size());

    // The largest payload a message can carry.
    Bytes most(65532, 1);
    // Needed because the reader appends; the count below must come from this payload alone, 65532
    // / 4 = 16383.
    road.clear();
    ASSERT_TRUE(BRNNReadGameRecords(most.data(), 65532, road));
    EXPECT_EQ(16383u, road.size());
}

}  // namespace
