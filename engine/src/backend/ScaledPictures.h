// Pictures of rectangles of texels scaled smoothly, each pixel as the software renderer's own
// scaled copy makes it. A quad drawn upright and scaled again and again (a score's digits, a
// seat's icon) is copied from its picture a texel a pixel, queued with the turned quads and
// copies around it, rather than scaled anew by the renderer, which would first need all of those
// drawn.
#pragma once
#include <SDL.h>
#include <array>
#include <cstddef>
#include <unordered_map>
#include "TurnedPictures.h"

NS_CC_BEGIN
namespace backend {

// The part of the renderer's smooth copy of the texels from into the pixels to (see
// SdlBackend::scaledCopyOf) that the clip box lets through, cut as SDL's scaled blit cuts it: each
// side cut off to the box, the texels along it by as much at the scale, then both rounded to
// whole texels and pixels (texelsWidth by texelsHeight the texels there are). That part is scaled
// as a copy of its own. False when nothing is left.
bool cutScaledCopy(const SDL_Rect& from, const SDL_Rect& to, const SDL_Rect& box, int texelsWidth, int texelsHeight,
                   SDL_Rect* partFrom, SDL_Rect* partTo);

class ScaledPictures {
public:
    // Pictures of more pixels than this are made only for a quad drawn at that size again.
    static constexpr long long kLargePixels = 256 * 256;

    // Pictures of up to mostBytes are kept; those not drawn for a while are let go.
    explicit ScaledPictures(size_t mostBytes);
    ScaledPictures(const ScaledPictures&) = delete;
    ScaledPictures& operator=(const ScaledPictures&) = delete;

    // The picture of the texels from scaled to width by height, of the texture numbered texture
    // (a number never given to other texels), made if not kept from its texels: texelsWidth by
    // texelsHeight of format, pitch bytes a row. Null when it can't be made or wouldn't fit
    // beside those drawn this frame; and for a large one (over kLargePixels) not asked for in the
    // frame before too: one drawn once (a frame of a zoom) is not worth making. It stays until
    // endFrame.
    const Picture* picture(Uint64 texture, const Uint8* texels, int pitch, int texelsWidth, int texelsHeight,
                           Uint32 format, const SDL_Rect& from, int width, int height);
    // A frame is out: pictures not drawn lately are let go.
    void endFrame();

    size_t bytes() const { return m_bytes; }
    size_t count() const { return m_pictures.size(); }

private:
    using Key = std::array<Uint64, 4>;
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    // Lets go of the pictures not drawn this frame, oldest first, until need more bytes fit.
    void makeRoom(size_t need);
    void letGo(std::unordered_map<Key, Picture, KeyHash>::iterator it);

    size_t m_mostBytes;
    size_t m_bytes = 0;
    unsigned long long m_frame = 1;
    std::unordered_map<Key, Picture, KeyHash> m_pictures;
    // The large pictures asked for and not made, with the frame they were last asked for in:
    // those of this frame and the one before.
    std::unordered_map<Key, unsigned long long, KeyHash> m_askedLarge;
};

}  // namespace backend
NS_CC_END
