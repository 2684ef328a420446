// PNG and JPEG files decoded straight into the 32-bit pixels that keep them (a texture's), in the
// byte order the frame is drawn in: a picture's pixels are written once, where they stay, with
// no decoded copy in another order to convert and let go of.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "CCPlatformMacros.h"

NS_CC_BEGIN
namespace backend {

// The bytes of a pixel in memory: blue, green, red, alpha (SDL's ARGB8888 on a little-endian
// machine) or red, green, blue, alpha (its ABGR8888).
enum class PixelOrder { BGRA, RGBA };

enum class DecodeResult {
    Done,        // the pixels are written
    Failed,      // a broken file, or one of another size: the pixels may be partly written
    NotHandled,  // not a PNG or JPEG this decodes (another format, a CMYK JPEG, a grey PNG with a
                 // transparent grey): nothing written
};

// Decodes the file in bytes[0, size), which is to be width x height, into rows of pitch bytes
// at pixels, 4 bytes a pixel in the given order, alpha not premultiplied, as SDL_image reads the
// file and SDL then turns it into that format: a PNG of any colour type and depth as 8-bit colour
// with alpha (a transparent colour or palette entry gets its alpha), a grey or colour JPEG
// opaque. *opaque: every alpha written is 255. Nothing outside
// bytes[0, size) is read and nothing outside the rows is written, whatever the file holds.
DecodeResult decodeImage(const uint8_t* bytes, size_t size, int width, int height, PixelOrder order,
                         uint8_t* pixels, size_t pitch, bool* opaque);

// The same for the file at path (Failed when it can't be read).
DecodeResult decodeImageFile(const std::string& path, int width, int height, PixelOrder order, uint8_t* pixels,
                             size_t pitch, bool* opaque);

}  // namespace backend
NS_CC_END
