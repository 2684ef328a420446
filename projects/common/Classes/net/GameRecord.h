// Reading a fixed-size game record out of a received payload, shared by the card games, the fish
// and turntable games and our servers: the record comes back only when the payload has exactly
// its size. Records are packed, so their fields may be misaligned: read them by value, never
// through a pointer or a reference.
//
// The record is the reader's result, not an out-parameter: a call cannot pass the reading and a
// field of the record it fills as two arguments of one call (whose order of evaluation is
// unspecified). Read first, then use:
//     const auto Start = ReadGameRecord<CMD_S_GameStart>(pData, wDataSize);
//     if (!Start) return false;
//     Begin(Start->lBaseScore);
#pragma once

#include <cstring>
#include <optional>
#include <type_traits>

#include "BaseTypes.h"

// Nothing for a payload of any other size or without data.
template <class Record>
std::optional<Record> ReadGameRecord(const void* pData, WORD wDataSize) {
    static_assert(std::is_trivially_copyable<Record>::value, "a wire record is copied byte by byte");
    if (pData == nullptr || wDataSize != sizeof(Record)) return std::nullopt;
    Record record;
    std::memcpy(&record, pData, sizeof(Record));
    return record;
}
