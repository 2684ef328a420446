// Pictures of turned quads, kept to be copied instead of turned again. A quad of a texture drawn
// again turned, scaled or mirrored the same way (its corners the same up to a move by whole
// pixels, its texel coordinates the same) reads the same texel for each of its pixels wherever it
// lies: a fish swimming straight on, a net opening in place. Its picture, each pixel's texel,
// copied upright (blitRect) draws the very pixels the quad's two triangles draw, in any colour;
// where most of those are opaque or clear, at a fraction of the cost of turning them.
#pragma once
#include <SDL_stdinc.h>
#include <array>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>
#include "OpaqueCore.h"
#include "TurnedBlit.h"

NS_CC_BEGIN
namespace backend {

// Pixels on pages of their own (see pixelmemory::AllocatePages), zeroed.
class PicturePixels {
public:
    PicturePixels() = default;
    explicit PicturePixels(size_t count);
    PicturePixels(PicturePixels&& other) noexcept { *this = std::move(other); }
    PicturePixels& operator=(PicturePixels&& other) noexcept;
    PicturePixels(const PicturePixels&) = delete;
    PicturePixels& operator=(const PicturePixels&) = delete;
    ~PicturePixels();
    Uint32* data() const { return m_pixels; }
    size_t size() const { return m_count; }

private:
    Uint32* m_pixels = nullptr;
    size_t m_count = 0;
};

// A hash of the words: of the keys pictures are kept by.
size_t hashWords(const Uint64* words, size_t count);
// The bytes the pixels of a picture hold: whole pages.
size_t heldBytes(size_t pixels);

// A picture of a quad's pixels, copied upright a texel a pixel (blitRect) in its place: of a
// turned quad (see TurnedPictures) or of an upright one scaled smoothly (see ScaledPictures).
struct Picture {
    int width = 0, height = 0;
    int left = 0, top = 0;        // its first pixel from the quad's first corner
    PicturePixels texels;         // a row of width after another, 0 where the quad has no pixel (and
                                  // room for more, unused, in a block used before)
    TexelShape shape;
    bool hasShape = false;        // worth trimming to or covering with
    unsigned long long lastFrame = 0;

    // Finds the shape of its pixels, once they are written, as the backend finds those of its
    // textures: none for a few pixels, no core for thin ones.
    void findShape();
};

class TurnedPictures {
public:
    // Pictures of up to mostBytes (and their spare blocks) are kept; those not drawn for a while
    // are let go.
    explicit TurnedPictures(size_t mostBytes);
    ~TurnedPictures();
    TurnedPictures(const TurnedPictures&) = delete;
    TurnedPictures& operator=(const TurnedPictures&) = delete;

    // The picture of the quad with corners c (triangles 0 1 2 and 0 2 3, corners on whole pixels)
    // of the texture numbered texture (a number never given to other texels), whose texels
    // texels holds (its clip box unused); made from them (here, or elsewhere: see makeWith) once
    // the same quad has been drawn in a few frames lately, a few pictures a frame at most. Null when the quad is to be drawn
    // turned: not seen so often yet, too many made this frame, too large, too far out, or its
    // triangles overlapping, or being made elsewhere (see makeWith). The picture stays until
    // endFrame.
    const Picture* picture(Uint64 texture, const BlitPixels& texels, const BlitCorner c[4]);
    // Pictures are made by the tasks handed to post, which runs them later on another thread:
    // those found worth making in a frame are handed out at its end (see endFrame), and such a
    // picture is found in a picture call once it is made. Until then the texels must stay (see
    // finishMaking). Null (as at first): made at once, in the picture call.
    void makeWith(std::function<void(std::function<void()>)> post);
    // Makes every picture of the texture numbered texture (of every texture: 0) not handed out
    // yet, and waits until those being made are made: before texels one reads from go away.
    // Every task handed to post must run, or this never returns (nor does the destructor, which
    // waits).
    void finishMaking(Uint64 texture = 0);
    // A frame is out: pictures and quads not drawn lately are let go; pictures to make elsewhere
    // are handed out.
    void endFrame();

    size_t bytes() const { return m_bytes; }
    size_t count() const { return m_pictures.size(); }

    // Whether backends keep pictures (on unless turned off); returns what it was. For tests, to
    // draw the same frames turned.
    static bool use(bool on);
    // How many pictures all of them have handed out. For tests.
    static unsigned long long copies();

private:
    using Key = std::array<Uint64, 12>;
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    // A picture being made elsewhere: its pixels, where they are made from, and whether it is
    // made (done, under m_makingMutex) and could be (made). Its texture is its key's first word.
    struct Making {
        Picture picture;
        BlitPixels into;
        BlitCorner corners[4];
        bool done, made;
    };
    using MakingMap = std::unordered_map<Key, std::unique_ptr<Making>, KeyHash>;
    // Writes the picture's pixels from into (the texels and, as its frame, the picture's pixels),
    // the quad's corners d in the picture, and finds its shape; false when it can't be made.
    static bool makePicture(Picture& p, const BlitPixels& into, const BlitCorner d[4]);
    // Makes the picture and tells it (done, made): on whichever thread.
    void make(Making* job);
    // Keeps the picture being made if it is done: the kept one, or null (not done, or it couldn't
    // be made: then let go).
    Picture* adopt(MakingMap::iterator making);
    // Lets go of the pictures not drawn this frame, oldest first, until need more bytes fit.
    void makeRoom(size_t need);
    // Lets go of a picture's pixels: kept for another picture while the spare ones are few.
    void letGo(PicturePixels&& pixels);
    // Zeroed pixels for a picture of count, from a spare block of about that size or new.
    PicturePixels pixelsFor(size_t count);
    // Gives the oldest spare block back.
    void dropOldestSpare();

    size_t m_mostBytes;
    size_t m_bytes = 0;
    unsigned long long m_frame = 1;
    int m_madeThisFrame = 0;
    std::unordered_map<Key, Picture, KeyHash> m_pictures;
    struct Seen {
        unsigned long long last;  // the frame it was last drawn in
        unsigned long long frames;  // how many frames it was drawn in
    };
    std::unordered_map<Key, Seen, KeyHash> m_seen;  // quads drawn turned
    std::function<void(std::function<void()>)> m_post;  // see makeWith
    MakingMap m_making;
    // Of m_making (its entries stay where they are as it grows), to hand to m_post at the end of
    // the frame.
    std::vector<MakingMap::value_type*> m_unposted;
    std::mutex m_makingMutex;
    std::condition_variable m_madeOne;
    // Blocks of pictures let go, for new ones: mapping pages anew and giving them back costs far
    // more than zeroing them (and in a virtual machine, most of all). Counted in m_bytes; given
    // back when not taken for a while.
    struct Spare {
        PicturePixels pixels;
        unsigned long long since;  // the frame it was let go in
    };
    std::vector<Spare> m_spare;  // oldest first
    size_t m_spareBytes = 0;
};

}  // namespace backend
NS_CC_END
