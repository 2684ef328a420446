// The reader of fixed-size game records that the card, fish and turntable games and our servers
// share (GameRecord.h): a record comes back only from a payload of exactly its size, copied
// whole from wherever the payload lies.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "GameRecord.h"

namespace {

#pragma pack(push, 1)
struct Probe {
    BYTE cbKind;
    int64 lScore;  // misaligned, as packed wire records' fields are
    WORD wChair;
};
#pragma pack(pop)

TEST(GameRecordTest, ARecordComesOnlyFromAPayloadOfItsSize) {
    // The payload one byte into its buffer: no field of it lies where its type would.
    std::vector<BYTE> buffer(1 + sizeof(Probe) + 1, 0xEE);
    BYTE* pPayload = buffer.data() + 1;
    const int64 lScore = -5000000000LL;
    pPayload[0] = 7;
    std::memcpy(pPayload + 1, &lScore, sizeof(lScore));  // little-endian host
    pPayload[9] = 3;
    pPayload[10] = 0;

    const auto probe = ReadGameRecord<Probe>(pPayload, sizeof(Probe));
    ASSERT_TRUE(probe);
    EXPECT_EQ(7, probe->cbKind);
    EXPECT_EQ(lScore, static_cast<int64>(probe->lScore));
    EXPECT_EQ(3, int(probe->wChair));

    for (WORD wSize : {WORD(0), WORD(sizeof(Probe) - 1), WORD(sizeof(Probe) + 1), WORD(0xFFFF)})
        EXPECT_FALSE(ReadGameRecord<Probe>(pPayload, wSize)) << wSize;
    EXPECT_FALSE(ReadGameRecord<Probe>(nullptr, sizeof(Probe)));
}

}  // namespace
