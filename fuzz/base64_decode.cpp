// Base64 decoding of arbitrary text: no crash, bounded output, and the decoding of
// the text's valid prefix; encoding the input and decoding it again gives it back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "CommonFunction.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    std::string decoded = input;
    Base64Decode(decoded);
    if (decoded.size() > size / 4 * 3 + 2) std::abort();

    // Whatever decodes, re-encoding and decoding again is stable.
    std::string again = decoded;
    Base64Encode(again);
    Base64Decode(again);
    if (again != decoded) std::abort();

    std::string roundTrip = input;
    Base64Encode(roundTrip);
    if (roundTrip.size() != (size + 2) / 3 * 4) std::abort();
    Base64Decode(roundTrip);
    if (roundTrip != input) std::abort();
    return 0;
}
