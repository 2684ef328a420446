// PNG and JPEG files decoded straight into 32-bit pixels give what SDL_image gives once SDL has
// turned it into the same format: for every colour type and depth a PNG can have, grey, colour
// and progressive JPEGs and every picture the program ships, in either byte order. Broken, cut
// and other-sized files fail without a write outside the rows; other formats, CMYK JPEGs and grey
// PNGs with a transparent grey (which SDL_image reads in a way of its own) are left to it.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
// clang-format off: jpeglib.h needs stdio.h first
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

#include "../../engine/src/backend/ImageDecode.h"
#include "ProgramPaths.h"

using namespace cocos2d::backend;

namespace {

// The variable's value is joined to the name as it stands, so it has to end in a slash. Unset and
// empty both fall back to /tmp/.
std::string tempPath(const std::string& name) {
    const char* dir = std::getenv("HALL_WRITABLE_PATH");
    return std::string(dir && *dir ? dir : "/tmp/") + name;
}

// A file that can't be opened and an empty one both give an empty vector; expectAsSdlImage turns
// that into a failure.
std::vector<uint8_t> readFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return bytes;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    return bytes;
}

// A failed assertion returns from this helper only: the test is marked as failed but its caller
// goes on.
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
}

// A PNG of the given kind whose samples run through every value of its depth.
struct PngKind {
    const char* name;
    int colourType;
    int depth;
    bool interlaced;
    // OneClear makes one palette entry or one colour fully transparent. Translucent gives each
    // palette entry an alpha of its own and has an effect only on palette pictures.
    enum { NoTransparency, OneClear, Translucent } trns;
};

void writePng(const std::string& path, const PngKind& kind, int w, int h) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, (png_uint_32)w, (png_uint_32)h, kind.depth, kind.colourType,
                 kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The number of values a sample can take, 2 for one bit and 65536 for sixteen. For palette
    // pictures it is also the number of entries, at most 256 as their depth is at most 8.
    const int levels = 1 << kind.depth;
    if (kind.colourType == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[256];
        png_byte alpha[256];
        for (int i = 0; i < levels; ++i) {
            // The products wrap at 256, so neighbouring entries differ clearly: entry 7 has red
            // 259 - 256 = 3, green 178 and blue 35. A wrong index then shows up as a wrong colour.
            palette[i] = png_color{(png_byte)(i * 37), (png_byte)(255 - i * 11), (png_byte)(i * 5)};
            // With OneClear only entry 1 is transparent. Otherwise alpha climbs by 29 and wraps:
            // entry 0 has 0, entry 8 has 232 and entry 9 has 5.
            alpha[i] = kind.trns == PngKind::OneClear ? (i == 1 ? 0 : 255) : (png_byte)(i * 29);
        }
        png_set_PLTE(png, info, palette, levels);
        if (kind.trns != PngKind::NoTransparency) png_set_tRNS(png, info, alpha, levels, nullptr);
    } else if (kind.trns == PngKind::OneClear) {
        png_color_16 clear{};
        // The clear colour must fit the depth. A one-bit sample can't hold 2, so with only two
        // levels all the parts are 0.
        clear.gray = clear.red = (png_uint_16)(levels > 2 ? 1 : 0);
        clear.green = clear.blue = (png_uint_16)(levels > 2 ? 2 : 0);
        png_set_tRNS(png, info, nullptr, 0, &clear);
    }
    // Writes the chunks that come before the pixels, so the palette and transparency have to be
    // set by now.
    png_write_info(png, info);
    int channels = 1;
    if (kind.colourType == PNG_COLOR_TYPE_GRAY_ALPHA) channels = 2;
    if (kind.colourType == PNG_COLOR_TYPE_RGB) channels = 3;
    if (kind.colourType == PNG_COLOR_TYPE_RGB_ALPHA) channels = 4;
    const int bitsPerPixel = channels * kind.depth;
    // Rows are rounded up to whole bytes: 37 one-bit pixels take (37 + 7) / 8 = 5. The buffer
    // starts as zeros, which the OR for small depths below relies on.
    std::vector<png_byte> image((size_t)h * ((w * bitsPerPixel + 7) / 8));
    const size_t rowBytes = image.size() / h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c) {
                // Each step right, down or to the next channel shifts the value by a different
                // amount, so swapped channels or misplaced rows don't match. At x 1, y 1, channel
                // 0 the sum is 20, which a 4-bit sample holds as 20 % 16 = 4.
                const unsigned v = (unsigned)(x * 7 + y * 13 + c * 61) % (unsigned)(kind.depth == 16 ? 65536 : levels);
                const size_t bit = (size_t)(x * channels + c) * kind.depth;
                png_byte* row = &image[(size_t)y * rowBytes];
                if (kind.depth == 16) {
                    // PNG stores 16-bit samples with the high byte first: 565 becomes 2 and then
                    // 53.
                    row[bit / 8] = (png_byte)(v >> 8);
                    row[bit / 8 + 1] = (png_byte)v;
                } else if (kind.depth == 8) {
                    row[bit / 8] = (png_byte)v;
                } else {
                    // Small samples are packed from the high bits down. At depth 2 the second
                    // pixel starts at bit 2 and is shifted by 8 - 2 - 2 = 4. The OR keeps the
                    // neighbours already in the byte.
                    row[bit / 8] |= (png_byte)(v << (8 - kind.depth - bit % 8));
                }
            }
    std::vector<png_bytep> rows((size_t)h);
    for (int y = 0; y < h; ++y) rows[(size_t)y] = &image[(size_t)y * rowBytes];
    // Takes the whole picture at once and, for an interlaced one, makes all the passes over it
    // itself. That is why the rows are built in memory first.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// space and components describe the samples handed in and must agree, as 3 for RGB, 1 for grey and
// 4 for CMYK. libjpeg picks the colour space stored in the file from them.
void writeJpeg(const std::string& path, J_COLOR_SPACE space, int components, bool progressive, int w, int h) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    // The error handler has to be in place before the compressor is created, since creating it can
    // already report an error.
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = (JDIMENSION)w;
    c.image_height = (JDIMENSION)h;
    c.input_components = components;
    c.in_color_space = space;
    // The defaults depend on the input colour space, so that is set above. Quality and progression
    // change what the defaults filled in, so they come after.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 85, TRUE);
    if (progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row((size_t)w * components);
    while (c.next_scanline < c.image_height) {
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < components; ++k)
                row[(size_t)x * components + k] = (JSAMPLE)((x * 9 + (int)c.next_scanline * 5 + k * 70) & 255);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
}

// These SDL names give the order of the bytes in memory on any machine, which is what PixelOrder
// is matched with below.
const Uint32 kFormats[] = {SDL_PIXELFORMAT_BGRA32, SDL_PIXELFORMAT_RGBA32};
PixelOrder orderOf(Uint32 format) { return format == SDL_PIXELFORMAT_BGRA32 ? PixelOrder::BGRA : PixelOrder::RGBA; }

const uint8_t kGuard = 0xa5;
// Makes the pitch longer than the pixels, so a decoder that takes rows to be packed tightly puts
// them in the wrong place and writes over the guards.
const int kPad = 12;  // bytes after each row, which nothing may write

// The file decoded into rows kPad bytes longer than the pixels, with a guard row above and
// below; the rows' pixels only.
struct Decoded {
    DecodeResult result = DecodeResult::Failed;
    bool opaque = false;
    std::vector<uint8_t> pixels;  // width * 4 a row
    // Goes false once any byte around the pixels has changed. It is checked apart from result,
    // because a failed decode must keep to its rows as well.
    bool guardsKept = true;
};

// For 37 by 11 pixels a row has 148 bytes and the pitch is 160. The buffer holds 13 rows, 2080
// bytes, and the decoder is given the address 160 bytes in, past the upper guard row. The size is
// the one the caller promises, which need not be the file's.
Decoded decodeGuarded(const std::vector<uint8_t>& bytes, int w, int h, Uint32 format) {
    const size_t rowBytes = (size_t)w * 4, pitch = rowBytes + kPad;
    std::vector<uint8_t> buffer(pitch * (size_t)(h + 2), kGuard);
    Decoded d;
    d.result = decodeImage(bytes.data(), bytes.size(), w, h, orderOf(format), buffer.data() + pitch, pitch, &d.opaque);
    const std::vector<uint8_t> guards(pitch, kGuard);
    d.guardsKept = std::memcmp(buffer.data(), guards.data(), pitch) == 0 &&
                   std::memcmp(buffer.data() + pitch * (size_t)(h + 1), guards.data(), pitch) == 0;
    d.pixels.resize(rowBytes * (size_t)h);
    // Drops the padding, so the pixels can be compared directly with the tightly packed ones from
    // reference. The same pass checks the bytes after each row.
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = buffer.data() + pitch * (size_t)(y + 1);
        std::memcpy(d.pixels.data() + rowBytes * (size_t)y, row, rowBytes);
        d.guardsKept = d.guardsKept && std::memcmp(row + rowBytes, guards.data(), kPad) == 0;
    }
    return d;
}

// What SDL_image reads from the file, turned into format; empty when it reads nothing.
std::vector<uint8_t> reference(const std::string& path, Uint32 format, bool* opaque) {
    std::vector<uint8_t> pixels;
    SDL_Surface* s = IMG_Load(path.c_str());
    if (s == nullptr) return pixels;
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, format, 0);
    // The converted surface is a separate one, so the first can go at once, whether or not the
    // conversion worked.
    SDL_FreeSurface(s);
    if (c == nullptr) return pixels;
    *opaque = true;
    // Sized from the picture SDL_image read, not from what the caller expects, so a difference in
    // size shows in the length of the vector.
    pixels.resize((size_t)c->w * c->h * 4);
    for (int y = 0; y < c->h; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(c->pixels) + (size_t)y * c->pitch;
        std::memcpy(pixels.data() + (size_t)y * c->w * 4, row, (size_t)c->w * 4);
        // Alpha is the fourth byte in both formats. The scan stops at the first pixel that isn't
        // 255, and since opaque is then false the later rows are not scanned.
        for (int x = 3; x < c->w * 4 && *opaque; x += 4) *opaque = row[x] == 255;
    }
    SDL_FreeSurface(c);
    return pixels;
}

// The file decodes, in the given orders, to what SDL_image reads from it.
void expectAsSdlImage(const std::string& path, int w, int h,
                      const std::vector<Uint32>& formats = {SDL_PIXELFORMAT_BGRA32, SDL_PIXELFORMAT_RGBA32}) {
    // Assertions here return from this helper only, so the loops that call it carry on with their
    // next picture.
    const std::vector<uint8_t> bytes = readFile(path);
    ASSERT_FALSE(bytes.empty()) << path;
    for (Uint32 format : formats) {
        SCOPED_TRACE(SDL_GetPixelFormatName(format));
        bool referenceOpaque = false;
        const std::vector<uint8_t> expected = reference(path, format, &referenceOpaque);
        // Also catches a file SDL_image can't read, for which the vector is empty.
        ASSERT_EQ(expected.size(), (size_t)w * h * 4) << path;
        const Decoded d = decodeGuarded(bytes, w, h, format);
        ASSERT_EQ(d.result, DecodeResult::Done) << path;
        EXPECT_TRUE(d.guardsKept) << path;
        EXPECT_EQ(d.opaque, referenceOpaque) << path;
        // Counts differing rows instead of comparing the vectors, so a failure prints one number
        // and not thousands of bytes.
        size_t differ = 0;
        for (size_t row = 0; row < (size_t)h; ++row)
            differ += std::memcmp(expected.data() + row * w * 4, d.pixels.data() + row * w * 4, (size_t)w * 4) != 0;
        EXPECT_EQ(differ, 0u) << path << ": rows unlike SDL_image's";
    }
}

}  // namespace

TEST(ImageDecode, EveryKindOfPngAsSdlImageReadsIt) {
    const PngKind kinds[] = {
        {"grey 1", PNG_COLOR_TYPE_GRAY, 1, false, PngKind::NoTransparency},
        {"grey 2", PNG_COLOR_TYPE_GRAY, 2, false, PngKind::NoTransparency},
        {"grey 4", PNG_COLOR_TYPE_GRAY, 4, false, PngKind::NoTransparency},
        {"grey 8", PNG_COLOR_TYPE_GRAY, 8, false, PngKind::NoTransparency},
        {"grey 16", PNG_COLOR_TYPE_GRAY, 16, false, PngKind::NoTransparency},
        {"grey and alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, PngKind::NoTransparency},
        {"grey and alpha 16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, PngKind::NoTransparency},
        {"palette 1", PNG_COLOR_TYPE_PALETTE, 1, false, PngKind::NoTransparency},
        {"palette 2", PNG_COLOR_TYPE_PALETTE, 2, false, PngKind::NoTransparency},
        {"palette 4", PNG_COLOR_TYPE_PALETTE, 4, false, PngKind::NoTransparency},
        {"palette 8", PNG_COLOR_TYPE_PALETTE, 8, false, PngKind::NoTransparency},
        {"palette 8, one clear", PNG_COLOR_TYPE_PALETTE, 8, false, PngKind::OneClear},
        {"palette 8, translucent", PNG_COLOR_TYPE_PALETTE, 8, false, PngKind::Translucent},
        {"palette 4 interlaced", PNG_COLOR_TYPE_PALETTE, 4, true, PngKind::NoTransparency},
        {"colour 8", PNG_COLOR_TYPE_RGB, 8, false, PngKind::NoTransparency},
        {"colour 16", PNG_COLOR_TYPE_RGB, 16, false, PngKind::NoTransparency},
        {"colour 8, one clear", PNG_COLOR_TYPE_RGB, 8, false, PngKind::OneClear},
        {"colour and alpha 8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, PngKind::NoTransparency},
        {"colour and alpha 16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, PngKind::NoTransparency},
        {"colour and alpha 8 interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true, PngKind::NoTransparency},
    };
    for (const PngKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const std::string path = tempPath("kind.png");
        // The width of 37 makes rows of one-, two- and four-bit samples end partway through a
        // byte: 37 samples of 4 bits take 18 and a half bytes. Every kind is written over the same
        // file. Grey with a clear value isn't in the table, because the decoder leaves it to
        // SDL_image.
        writePng(path, kind, 37, 11);
        expectAsSdlImage(path, 37, 11);
    }
}

TEST(ImageDecode, GreyColourAndProgressiveJpegsAsSdlImageReadsThem) {
    const struct {
        const char* name;
        J_COLOR_SPACE space;
        int components;
        bool progressive;
    } kinds[] = {{"colour", JCS_RGB, 3, false}, {"grey", JCS_GRAYSCALE, 1, false}, {"progressive", JCS_RGB, 3, true}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const std::string path = tempPath("kind.jpg");
        // Neither side is a multiple of 8, so the last blocks are only partly used: 45 is five
        // blocks and 5 pixels, 23 is two blocks and 7.
        writeJpeg(path, kind.space, kind.components, kind.progressive, 45, 23);
        expectAsSdlImage(path, 45, 23);
    }
}

// Every picture the program ships (the art generator's PNGs and JPEGs), in the frame's order.
TEST(ImageDecode, EveryShippedPictureAsSdlImageReadsIt) {
    const std::string root = std::string(kSourceRoot) + "/Resources";
    // dirs is a stack of folders still to be read. Subfolders are pushed as they are found, so the
    // walk reaches any depth without recursion.
    std::vector<std::string> dirs = {root}, files;
    while (!dirs.empty()) {
        const std::string dir = dirs.back();
        dirs.pop_back();
        DIR* d = opendir(dir.c_str());
        if (d == nullptr) continue;
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            const std::string path = dir + "/" + name;
            if (e->d_type == DT_DIR) dirs.push_back(path);
            else if (name.size() > 4 && (name.compare(name.size() - 4, 4, ".png") == 0 ||
                                         name.compare(name.size() - 4, 4, ".jpg") == 0))
                files.push_back(path);
        }
        closedir(d);
    }
    // Without this an empty or absent folder would leave nothing to compare and the test would
    // pass.
    ASSERT_GT(files.size(), 20u) << "the pictures are generated with the build";
    for (const std::string& path : files) {
        // The decoder has to be told the size in advance, so it is taken from SDL_image first.
        SDL_Surface* s = IMG_Load(path.c_str());
        ASSERT_NE(s, nullptr) << path;
        const int w = s->w, h = s->h;
        SDL_FreeSurface(s);
        expectAsSdlImage(path, w, h, {SDL_PIXELFORMAT_BGRA32});
    }
}

TEST(ImageDecode, BrokenCutAndOtherSizedFilesFailWithinTheirRows) {
    const std::string png = tempPath("whole.png"), jpg = tempPath("whole.jpg");
    writePng(png, PngKind{"colour and alpha 8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, PngKind::NoTransparency}, 40, 30);
    writeJpeg(jpg, JCS_RGB, 3, false, 40, 30);
    const std::vector<uint8_t> pngBytes = readFile(png), jpgBytes = readFile(jpg);
    for (Uint32 format : kFormats) {
        SCOPED_TRACE(SDL_GetPixelFormatName(format));
        for (const auto* bytes : {&pngBytes, &jpgBytes}) {
            // Another size than the caller was promised: nothing is made of it.
            for (auto size : {std::make_pair(39, 30), std::make_pair(40, 31), std::make_pair(80, 60)}) {
                // The buffer has the promised size, not the file's. For 39 by 30 a decoder that
                // wrote the real 40 pixels a row would run 4 bytes into the padding.
                const Decoded d = decodeGuarded(*bytes, size.first, size.second, format);
                EXPECT_EQ(d.result, DecodeResult::Failed);
                EXPECT_TRUE(d.guardsKept);
            }
            // Cut anywhere: a PNG fails, as SDL_image's does (one cut within its signature isn't
            // known for one); a JPEG is read as far as it goes, the rest grey, as SDL_image reads
            // it too.
            for (size_t keep : {size_t(3), size_t(20), size_t(60), bytes->size() / 2, bytes->size() - 1}) {
                // The PNG signature is 8 bytes and the header chunk 25, so for a PNG 20 cuts
                // inside the header and 60 beyond it. The last length drops a single byte.
                const std::vector<uint8_t> cut(bytes->begin(), bytes->begin() + (long)keep);
                const Decoded d = decodeGuarded(cut, 40, 30, format);
                EXPECT_TRUE(d.guardsKept) << keep;
                if (bytes == &pngBytes) {
                    // With 3 bytes the signature isn't complete and the file can't be told for a
                    // PNG, so it is NotHandled. From 8 bytes on it is known for one, and the cut
                    // makes it Failed.
                    EXPECT_EQ(d.result, keep < 8 ? DecodeResult::NotHandled : DecodeResult::Failed) << keep;
                    continue;
                }
                const std::string path = tempPath("cut.jpg");
                writeFile(path, cut);
                bool opaque = false;
                // How much of a cut JPEG can be read is not fixed here: SDL_image reads the same
                // bytes and decides. If it reads nothing the decoder must fail, otherwise the
                // pixels must match, including the part that was never decoded.
                const std::vector<uint8_t> expected = reference(path, format, &opaque);
                if (expected.empty()) {
                    EXPECT_EQ(d.result, DecodeResult::Failed) << keep;
                } else {
                    EXPECT_EQ(d.result, DecodeResult::Done) << keep;
                    EXPECT_EQ(d.pixels, expected) << keep;
                }
            }
            // Damaged inside.
            std::vector<uint8_t> damaged = *bytes;
            // Changes every seventh byte in the middle third, so a file of 3000 bytes is altered
            // from 1000 up to 1999. Whether it still decodes is left open; only the guards are
            // checked.
            for (size_t i = damaged.size() / 3; i < damaged.size() * 2 / 3; i += 7) damaged[i] ^= 0x5a;
            EXPECT_TRUE(decodeGuarded(damaged, 40, 30, format).guardsKept);
        }
    }
    // There is no file and so nothing to write: the call has to fail before it uses the null pixel
    // pointer.
    EXPECT_EQ(decodeImageFile(tempPath("no-such-picture.png"), 4, 4, PixelOrder::BGRA, nullptr, 16, nullptr),
              DecodeResult::Failed);
}

TEST(ImageDecode, OtherFormatsCmykJpegsAndGreyPngsWithAClearGreyAreLeftToSdlImage) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(s, nullptr);
    const std::string bmp = tempPath("other.bmp");
    ASSERT_EQ(SDL_SaveBMP(s, bmp.c_str()), 0);
    SDL_FreeSurface(s);
    const std::string cmyk = tempPath("cmyk.jpg");
    writeJpeg(cmyk, JCS_CMYK, 4, false, 8, 8);
    const std::string greyClear = tempPath("grey-clear.png");
    // The same grey depth without a clear value is decoded directly in the first test, so the
    // transparency alone makes the difference.
    writePng(greyClear, PngKind{"grey 8, one clear", PNG_COLOR_TYPE_GRAY, 8, false, PngKind::OneClear}, 8, 8);
    const std::vector<uint8_t> noise = {0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0};
    // The empty vector stands for a file with no bytes at all, which must count as unknown and not
    // as broken.
    for (const std::vector<uint8_t>& bytes :
         {readFile(bmp), readFile(cmyk), readFile(greyClear), noise, std::vector<uint8_t>()}) {
        const Decoded d = decodeGuarded(bytes, 8, 8, SDL_PIXELFORMAT_BGRA32);
        EXPECT_EQ(d.result, DecodeResult::NotHandled);
        EXPECT_TRUE(d.guardsKept);
        // The pixel area was filled with the guard value too, so finding it unchanged shows that
        // the caller can hand the same rows to SDL_image. The assertion stops at the first changed
        // byte.
        for (uint8_t b : d.pixels) ASSERT_EQ(b, kGuard) << "nothing written";
    }
}
