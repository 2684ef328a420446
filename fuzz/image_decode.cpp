// PNG and JPEG files of any content decoded straight into pixels: nothing outside the file is
// read (ASan) and nothing outside the rows is written, whatever size the file claims and whatever
// size the decoder was promised; a file that is neither is not written at all.
//
// Input: a byte of the promised width (1 to 64, and in its top bit the byte order), a byte of
// the promised height (1 to 64), then the file.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../engine/src/backend/ImageDecode.h"

using namespace cocos2d::backend;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    if (nSize < 2) return 0;
    const int nWidth = 1 + (pData[0] & 63), nHeight = 1 + (pData[1] & 63);
    const PixelOrder order = (pData[0] & 0x80) != 0 ? PixelOrder::RGBA : PixelOrder::BGRA;
    const uint8_t kGuard = 0xa5;
    const size_t nPitch = (size_t)nWidth * 4 + 8;
    std::vector<uint8_t> rows(nPitch * (size_t)(nHeight + 2), kGuard);
    // The file on a heap block of its own size, so that a read past its end is seen.
    const size_t nFile = nSize - 2;
    uint8_t* pFile = static_cast<uint8_t*>(std::malloc(nFile == 0 ? 1 : nFile));
    if (pFile == nullptr) return 0;
    if (nFile != 0) std::memcpy(pFile, pData + 2, nFile);
    bool bOpaque = false;
    const DecodeResult result = decodeImage(pFile, nFile, nWidth, nHeight, order, rows.data() + nPitch, nPitch, &bOpaque);
    std::free(pFile);
    for (size_t i = 0; i < rows.size(); ++i) {
        const size_t nRow = i / nPitch, nColumn = i % nPitch;
        const bool bPixel = nRow >= 1 && nRow <= (size_t)nHeight && nColumn < (size_t)nWidth * 4;
        if ((!bPixel || result == DecodeResult::NotHandled) && rows[i] != kGuard) std::abort();
    }
    if (result == DecodeResult::Done && bOpaque)
        for (int y = 0; y < nHeight; ++y)
            for (int x = 0; x < nWidth; ++x)
                if (rows[(size_t)(y + 1) * nPitch + (size_t)x * 4 + 3] != 0xff) std::abort();
    return 0;
}
