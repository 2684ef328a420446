// Fixed-width integer names used by the wire records and the shared helpers.
#pragma once
#include <cstdint>

typedef std::uint8_t BYTE;
typedef std::uint16_t WORD;
typedef std::uint32_t DWORD;
typedef std::int64_t int64;

// Wire records are copied byte for byte from little-endian packets.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "wire records assume a little-endian host");
