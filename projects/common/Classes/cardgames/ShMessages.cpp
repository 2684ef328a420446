/*
 * Translates the game's records between structs and little-endian byte payloads. A reader first
 * compares the payload size with the record's size, then tests the chairs and counts the record
 * carries, and only then fills the struct field by field; a failed test gives an empty optional,
 * so a caller gets a whole record or none. The encoders write the same fields at the same byte
 * offsets, so a changed layout has to be changed in both directions. The size checks work from the
 * command number and length alone, without looking at the data. No state is kept between calls.
 */
#include "ShMessages.h"

#include <cstdint>
#include <cstring>

namespace {

// Little-endian fields of a payload whose size has been checked, each read from its offset.
class FieldReader {
public:
    // Borrows the payload without copying it, so the buffer must outlive the reader. No accessor
    // checks its offset: the caller's size test has to come first.
    explicit FieldReader(const void* pData) : m_pBytes(static_cast<const BYTE*>(pData)) {}
    BYTE U8(size_t off) const { return m_pBytes[off]; }
    // The low byte comes first: bytes 34 12 (hex) give 0x1234. Reading byte by byte also makes odd
    // offsets, such as the 41 used in the game start, work without aligned access.
    WORD U16(size_t off) const { return static_cast<WORD>(m_pBytes[off] | (m_pBytes[off + 1] << 8)); }
    int64 I64(size_t off) const {
        // Built up in an unsigned value because shifting bits into the sign of a signed one is not
        // portable. The loop starts at the highest byte, so the byte at off ends lowest; eight FF
        // bytes come out as -1.
        std::uint64_t v = 0;
        for (int i = 7; i >= 0; --i) v = v << 8 | m_pBytes[off + static_cast<size_t>(i)];
        return static_cast<int64>(v);
    }
    void Raw(size_t off, BYTE* pOut, size_t n) const { std::memcpy(pOut, m_pBytes + off, n); }

private:
    const BYTE* m_pBytes;
};

// The same fields written into a zero-filled record.
class FieldWriter {
public:
    // The size is fixed here and the setters never grow the buffer, so each offset plus its field
    // width must stay within nSize. A byte that no setter touches goes out as 0.
    explicit FieldWriter(size_t nSize) : m_Bytes(nSize, 0) {}
    // Each setter returns the writer itself, which lets an encoder chain all its fields on one
    // temporary.
    FieldWriter& U8(size_t off, BYTE v) {
        m_Bytes[off] = v;
        return *this;
    }
    FieldWriter& U16(size_t off, WORD v) {
        m_Bytes[off] = static_cast<BYTE>(v);
        m_Bytes[off + 1] = static_cast<BYTE>(v >> 8);
        return *this;
    }
    FieldWriter& I64(size_t off, int64 v) {
        // The unsigned copy keeps the bit pattern, so negative results survive the trip: -2 is
        // written as FE followed by seven FF bytes, and I64 of the reader turns that back into -2.
        const std::uint64_t u = static_cast<std::uint64_t>(v);
        for (size_t i = 0; i < 8; ++i) m_Bytes[off + i] = static_cast<BYTE>(u >> (8 * i));
        return *this;
    }
    FieldWriter& Raw(size_t off, const BYTE* p, size_t n) {
        std::memcpy(&m_Bytes[off], p, n);
        return *this;
    }
    // Returns a copy, so the result stays valid after the temporary writer of a chain is gone.
    std::vector<BYTE> Bytes() const { return m_Bytes; }

private:
    std::vector<BYTE> m_Bytes;
};

// A null pointer is refused even when the size matches, so the readers can build a FieldReader
// straight after this test.
bool SizeIs(const void* pData, WORD wDataSize, size_t nSize) { return pData != nullptr && wDataSize == nSize; }

}  // namespace

bool ShGameMessageSizeOk(WORD wSubCmdID, WORD wDataSize) {
    switch (wSubCmdID) {
        case SH_SUB_S_GAME_START: return wDataSize == sizeof(SH_CMD_S_GameStart);
        case SH_SUB_S_ADD_SCORE: return wDataSize == sizeof(SH_CMD_S_AddScore);
        case SH_SUB_S_GIVE_UP: return wDataSize == sizeof(SH_CMD_S_GiveUp);
        case SH_SUB_S_SEND_CARD: return wDataSize == sizeof(SH_CMD_S_SendCard);
        case SH_SUB_S_GAME_END: return wDataSize == sizeof(SH_CMD_S_GameEnd);
        case SH_SUB_S_SHOW_CARD: return wDataSize == sizeof(SH_CMD_S_ShowCard);
        // A command not listed here passes, whatever its size; the request check below does the
        // opposite and refuses unknown commands.
        default: return true;
    }
}

bool ShSceneSizeOk(BYTE cbGameStatus, WORD wDataSize) {
    // Only the playing scene has a fixed size to meet; for any other status every size is
    // accepted.
    return cbGameStatus != SH_GS_PLAYING || wDataSize == SH_PLAY_SCENE_SIZE;
}

bool ShRequestSizeOk(WORD wSubCmdID, WORD wDataSize) {
    switch (wSubCmdID) {
        case SH_SUB_C_ADD_SCORE: return wDataSize == sizeof(SH_CMD_C_AddScore);
        case SH_SUB_C_GIVE_UP:
        // Both requests consist of the command alone, so even one byte of data makes them invalid.
        case SH_SUB_C_OPEN_CARD: return wDataSize == 0;
        default: return false;
    }
}

std::optional<SH_CMD_S_GameStart> ShReadGameStart(const void* pData, WORD wDataSize) {
    if (!SizeIs(pData, wDataSize, sizeof(SH_CMD_S_GameStart))) return std::nullopt;
    SH_CMD_S_GameStart record;
    const FieldReader in(pData);
    // The acting chair is tested before anything is copied. The offsets leave no gaps: the hidden
    // card takes byte 40, the chair 41 and 42, and the first score starts at 43.
    if (!ShIsActingChair(in.U16(41))) return std::nullopt;
    in.Raw(0, record.cbReserved, sizeof(record.cbReserved));
    record.cbHiddenCard = in.U8(40);
    record.wActingUser = in.U16(41);
    record.lStakeLimit = in.I64(43);
    record.lRoundLimit = in.I64(51);
    record.lFollowScore = in.I64(59);
    record.lBaseScore = in.I64(67);
    record.cbFaceUpCard[0] = in.U8(75);
    record.cbFaceUpCard[1] = in.U8(76);
    return record;
}

std::optional<SH_CMD_S_AddScore> ShReadAddScore(const void* pData, WORD wDataSize) {
    if (!SizeIs(pData, wDataSize, sizeof(SH_CMD_S_AddScore))) return std::nullopt;
    SH_CMD_S_AddScore record;
    const FieldReader in(pData);
    // The two chairs pass different tests: the bettor must be a chair of the table, while the
    // chair to act next goes through the acting-chair rule.
    if (!ShIsChair(in.U16(0)) || !ShIsActingChair(in.U16(2))) return std::nullopt;
    record.wBetUser = in.U16(0);
    record.wActingUser = in.U16(2);
    record.lRoundStake = in.I64(4);
    record.lFollowScore = in.I64(12);
    record.cbShowHand = in.U8(20);
    record.cbReserved = in.U8(21);
    return record;
}

std::optional<SH_CMD_S_GiveUp> ShReadGiveUp(const void* pData, WORD wDataSize) {
    if (!SizeIs(pData, wDataSize, sizeof(SH_CMD_S_GiveUp))) return std::nullopt;
    SH_CMD_S_GiveUp record;
    const FieldReader in(pData);
    if (!ShIsChair(in.U16(0))) return std::nullopt;
    record.wGiveUpUser = in.U16(0);
    return record;
}

std::optional<SH_CMD_S_SendCard> ShReadSendCard(const void* pData, WORD wDataSize) {
    if (!SizeIs(pData, wDataSize, sizeof(SH_CMD_S_SendCard))) return std::nullopt;
    SH_CMD_S_SendCard record;
    const FieldReader in(pData);
    const BYTE cbCount = in.U8(20);
    // The count must lie between 1 and SH_MAX_SEND_COUNT, so code that loops over the cards by
    // cbSendCount can rely on that range.
    if (!ShIsActingChair(in.U16(16)) || !ShIsChair(in.U16(18)) || cbCount < 1 || cbCount > SH_MAX_SEND_COUNT)
        return std::nullopt;
    record.lRoundLimit = in.I64(0);
    in.Raw(8, record.cbReserved, sizeof(record.cbReserved));
    record.wActingUser = in.U16(16);
    record.wLastMostUser = in.U16(18);
    record.cbSendCount = cbCount;
    // Copies the whole two-dimensional array in memory order, all cards of the first index before
    // those of the second. Slots beyond cbSendCount are carried along too.
    in.Raw(21, &record.cbCardData[0][0], sizeof(record.cbCardData));
    record.cbReserved2 = in.U8(25);
    return record;
}

// This record holds no chair or count to test, so the size alone decides whether it is accepted.
std::optional<SH_CMD_S_GameEnd> ShReadGameEnd(const void* pData, WORD wDataSize) {
    if (!SizeIs(pData, wDataSize, sizeof(SH_CMD_S_GameEnd))) return std::nullopt;
    SH_CMD_S_GameEnd record;
    const FieldReader in(pData);
    in.Raw(0, record.cbReserved, sizeof(record.cbReserved));
    record.lResultScore[0] = in.I64(40);
    record.lResultScore[1] = in.I64(48);
    in.Raw(56, record.cbReserved2, sizeof(record.cbReserved2));
    record.cbHiddenCard[0] = in.U8(72);
    record.cbHiddenCard[1] = in.U8(73);
    in.Raw(74, record.cbReserved3, sizeof(record.cbReserved3));
    return record;
}

std::optional<SH_CMD_S_ShowCard> ShReadShowCard(const void* pData, WORD wDataSize) {
    if (!SizeIs(pData, wDataSize, sizeof(SH_CMD_S_ShowCard))) return std::nullopt;
    SH_CMD_S_ShowCard record;
    const FieldReader in(pData);
    if (!ShIsChair(in.U16(0))) return std::nullopt;
    record.wLookUser = in.U16(0);
    return record;
}

std::optional<SH_CMD_C_AddScore> ShReadAddScoreRequest(const void* pData, WORD wDataSize) {
    if (!SizeIs(pData, wDataSize, sizeof(SH_CMD_C_AddScore))) return std::nullopt;
    SH_CMD_C_AddScore record;
    record.lRoundStake = FieldReader(pData).I64(0);
    return record;
}

std::vector<BYTE> ShEncode(const SH_CMD_S_GameStart& r) {
    BYTE cbReserved[sizeof(r.cbReserved)];
    std::memcpy(cbReserved, r.cbReserved, sizeof(cbReserved));
    return FieldWriter(sizeof(r))
        .Raw(0, cbReserved, sizeof(cbReserved))
        .U8(40, r.cbHiddenCard)
        .U16(41, r.wActingUser)
        .I64(43, r.lStakeLimit)
        .I64(51, r.lRoundLimit)
        .I64(59, r.lFollowScore)
        .I64(67, r.lBaseScore)
        .U8(75, r.cbFaceUpCard[0])
        .U8(76, r.cbFaceUpCard[1])
        .Bytes();
}

std::vector<BYTE> ShEncode(const SH_CMD_S_AddScore& r) {
    return FieldWriter(sizeof(r))
        .U16(0, r.wBetUser)
        .U16(2, r.wActingUser)
        .I64(4, r.lRoundStake)
        .I64(12, r.lFollowScore)
        .U8(20, r.cbShowHand)
        .U8(21, r.cbReserved)
        .Bytes();
}

std::vector<BYTE> ShEncode(const SH_CMD_S_GiveUp& r) { return FieldWriter(sizeof(r)).U16(0, r.wGiveUpUser).Bytes(); }

// Encoding tests nothing: a count of 0 would be written as it stands, and ShReadSendCard would
// then refuse the payload.
std::vector<BYTE> ShEncode(const SH_CMD_S_SendCard& r) {
    BYTE cbReserved[sizeof(r.cbReserved)];
    std::memcpy(cbReserved, r.cbReserved, sizeof(cbReserved));
    BYTE cbCards[sizeof(r.cbCardData)];
    std::memcpy(cbCards, r.cbCardData, sizeof(cbCards));
    return FieldWriter(sizeof(r))
        .I64(0, r.lRoundLimit)
        .Raw(8, cbReserved, sizeof(cbReserved))
        .U16(16, r.wActingUser)
        .U16(18, r.wLastMostUser)
        .U8(20, r.cbSendCount)
        .Raw(21, cbCards, sizeof(cbCards))
        .U8(25, r.cbReserved2)
        .Bytes();
}

std::vector<BYTE> ShEncode(const SH_CMD_S_GameEnd& r) {
    BYTE cbReserved[sizeof(r.cbReserved)], cbReserved2[sizeof(r.cbReserved2)], cbReserved3[sizeof(r.cbReserved3)];
    std::memcpy(cbReserved, r.cbReserved, sizeof(cbReserved));
    std::memcpy(cbReserved2, r.cbReserved2, sizeof(cbReserved2));
    std::memcpy(cbReserved3, r.cbReserved3, sizeof(cbReserved3));
    return FieldWriter(sizeof(r))
        .Raw(0, cbReserved, sizeof(cbReserved))
        .I64(40, r.lResultScore[0])
        .I64(48, r.lResultScore[1])
        .Raw(56, cbReserved2, sizeof(cbReserved2))
        .U8(72, r.cbHiddenCard[0])
        .U8(73, r.cbHiddenCard[1])
        .Raw(74, cbReserved3, sizeof(cbReserved3))
        .Bytes();
}

std::vector<BYTE> ShEncode(const SH_CMD_S_ShowCard& r) { return FieldWriter(sizeof(r)).U16(0, r.wLookUser).Bytes(); }

std::vector<BYTE> ShEncode(const SH_CMD_C_AddScore& r) { return FieldWriter(sizeof(r)).I64(0, r.lRoundStake).Bytes(); }
