#include "ImageDecode.h"

// The libraries report errors by jumping back to where a decode began: the functions a jump
// leaves hold no object that needs destroying.
#include <csetjmp>
// clang-format off: jpeglib.h needs stdio.h first
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

NS_CC_BEGIN
namespace backend {

namespace {

bool AllOpaque(const uint8_t* pixels, size_t pitch, int width, int height) {
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = pixels + (size_t)y * pitch;
        for (int x = 0; x < width; ++x)
            if (row[x * 4 + 3] != 0xff) return false;
    }
    return true;
}

// ---- PNG ----------------------------------------------------------------------------------

struct PngInput {
    const uint8_t* bytes;
    size_t size;
    size_t at;
};

void ReadPngBytes(png_structp png, png_bytep out, png_size_t n) {
    PngInput* in = static_cast<PngInput*>(png_get_io_ptr(png));
    if (n > in->size - in->at) png_error(png, "the file ends early");
    std::memcpy(out, in->bytes + in->at, n);
    in->at += n;
}

[[noreturn]] void PngFailed(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void PngWarning(png_structp, png_const_charp) {}

// Reads the image into the rows, as SDL_image reads it and SDL then turns it into 32 bits with
// alpha. NotHandled for a grey picture with a transparent grey, which SDL_image reads in a way
// of its own (16 bits a pixel and a colour key). (A jump may leave it: it holds nothing to
// destroy.)
DecodeResult ReadPngRows(png_structp png, png_infop info, int width, int height, PixelOrder order,
                         uint8_t* pixels, size_t pitch, bool* hasAlpha) {
    png_read_info(png, info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &colour, &interlace, nullptr, nullptr);
    if (colour == PNG_COLOR_TYPE_GRAY && png_get_valid(png, info, PNG_INFO_tRNS) != 0)
        return DecodeResult::NotHandled;
    if (w != (png_uint_32)width || h != (png_uint_32)height) return DecodeResult::Failed;
    *hasAlpha = (colour & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_expand(png);  // palettes to colours, grey of fewer than 8 bits to 8, a transparent colour to alpha
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    if (!*hasAlpha) png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    if (order == PixelOrder::BGRA) png_set_bgr(png);
    const int nPasses = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != (size_t)width * 4) return DecodeResult::Failed;
    for (int pass = 0; pass < nPasses; ++pass)
        for (int y = 0; y < height; ++y) png_read_row(png, pixels + (size_t)y * pitch, nullptr);
    png_read_end(png, nullptr);
    return DecodeResult::Done;
}

DecodeResult DecodePng(const uint8_t* bytes, size_t size, int width, int height, PixelOrder order,
                       uint8_t* pixels, size_t pitch, bool* opaque) {
    PngInput in{bytes, size, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFailed, PngWarning);
    if (png == nullptr) return DecodeResult::Failed;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return DecodeResult::Failed;
    }
    bool bHasAlpha = false;
    DecodeResult result = DecodeResult::Failed;
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_set_read_fn(png, &in, ReadPngBytes);
        result = ReadPngRows(png, info, width, height, order, pixels, pitch, &bHasAlpha);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (result == DecodeResult::Done) *opaque = !bHasAlpha || AllOpaque(pixels, pitch, width, height);
    return result;
}

// ---- JPEG ---------------------------------------------------------------------------------

struct JpegErrors {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

[[noreturn]] void JpegFailed(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1); }

void JpegSilent(j_common_ptr) {}

// Reads the image into the rows, as SDL_image reads it (colour as RGB, grey made colour);
// NotHandled for colours it reads otherwise. (A jump may leave it: it holds nothing to destroy.)
DecodeResult ReadJpegRows(jpeg_decompress_struct* info, const uint8_t* bytes, size_t size, int width, int height,
                          PixelOrder order, uint8_t* pixels, size_t pitch) {
    jpeg_mem_src(info, bytes, (unsigned long)size);
    if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK) return DecodeResult::Failed;
    if (info->jpeg_color_space != JCS_GRAYSCALE && info->jpeg_color_space != JCS_YCbCr &&
        info->jpeg_color_space != JCS_RGB)
        return DecodeResult::NotHandled;
    if (info->image_width != (JDIMENSION)width || info->image_height != (JDIMENSION)height)
        return DecodeResult::Failed;
    info->out_color_space = order == PixelOrder::BGRA ? JCS_EXT_BGRA : JCS_EXT_RGBA;
    jpeg_start_decompress(info);
    if (info->output_width != (JDIMENSION)width || info->output_height != (JDIMENSION)height ||
        info->output_components != 4)
        return DecodeResult::Failed;
    while (info->output_scanline < info->output_height) {
        JSAMPROW row = pixels + (size_t)info->output_scanline * pitch;
        if (jpeg_read_scanlines(info, &row, 1) != 1) return DecodeResult::Failed;
    }
    jpeg_finish_decompress(info);
    return DecodeResult::Done;
}

DecodeResult DecodeJpeg(const uint8_t* bytes, size_t size, int width, int height, PixelOrder order,
                        uint8_t* pixels, size_t pitch, bool* opaque) {
    jpeg_decompress_struct info;
    std::memset(&info, 0, sizeof info);  // destroyable whenever creating it fails
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.mgr);
    errors.mgr.error_exit = JpegFailed;
    errors.mgr.output_message = JpegSilent;
    DecodeResult result = DecodeResult::Failed;
    if (setjmp(errors.jump) == 0) {
        jpeg_create_decompress(&info);
        result = ReadJpegRows(&info, bytes, size, width, height, order, pixels, pitch);
    }
    jpeg_destroy_decompress(&info);
    if (result == DecodeResult::Done) *opaque = true;
    return result;
}

}  // namespace

DecodeResult decodeImage(const uint8_t* bytes, size_t size, int width, int height, PixelOrder order,
                         uint8_t* pixels, size_t pitch, bool* opaque) {
    static const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const bool bPng = size >= sizeof kPngSignature && std::memcmp(bytes, kPngSignature, sizeof kPngSignature) == 0;
    const bool bJpeg = size >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff;
    if (!bPng && !bJpeg) return DecodeResult::NotHandled;
    if (width <= 0 || height <= 0 || pixels == nullptr || pitch < (size_t)width * 4) return DecodeResult::Failed;
    bool bOpaque = false;
    const DecodeResult result = bPng ? DecodePng(bytes, size, width, height, order, pixels, pitch, &bOpaque)
                                     : DecodeJpeg(bytes, size, width, height, order, pixels, pitch, &bOpaque);
    if (result == DecodeResult::Done && opaque != nullptr) *opaque = bOpaque;
    return result;
}

DecodeResult decodeImageFile(const std::string& path, int width, int height, PixelOrder order, uint8_t* pixels,
                             size_t pitch, bool* opaque) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return DecodeResult::Failed;
    // Read to its end, whatever size it said it had (one that grows or shrinks meanwhile, or
    // has none to say).
    struct stat st;
    std::vector<uint8_t> bytes(fstat(fd, &st) == 0 && st.st_size > 0 ? (size_t)st.st_size : 0);
    size_t got = 0;
    uint8_t more[4096];
    for (;;) {
        const bool bFull = got == bytes.size();
        const ssize_t n = bFull ? read(fd, more, sizeof more) : read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (bFull) bytes.insert(bytes.end(), more, more + n);
        got += (size_t)n;
    }
    close(fd);
    if (got == 0) return DecodeResult::Failed;
    return decodeImage(bytes.data(), got, width, height, order, pixels, pitch, opaque);
}

}  // namespace backend
NS_CC_END
