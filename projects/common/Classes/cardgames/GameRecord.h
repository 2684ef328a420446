// Reading a fixed-size game record out of a received payload, shared by the card games: the
// record is copied only when the payload has exactly its size. Records are packed, so their
// fields may be misaligned: read them by value, never through a pointer or a reference.
#pragma once

#include <cstring>

#include "BaseTypes.h"

// False (record untouched) for a payload of any other size or without data.
template <class Record>
bool ReadGameRecord(const void* pData, WORD wDataSize, Record& record) {
    if (pData == nullptr || wDataSize != sizeof(Record)) return false;
    std::memcpy(&record, pData, sizeof(Record));
    return true;
}
