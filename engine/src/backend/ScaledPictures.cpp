// Pictures of rectangles of texels scaled smoothly (see ScaledPictures.h).
#include "ScaledPictures.h"
#include <algorithm>
#include <cmath>
#include <vector>

// Scales rectangles of texels with SDL's linear stretch and keeps the results in a hash map, so a
// repeated request costs one lookup. A request is checked, looked up, held back at first if large,
// given room within the byte budget, then scaled and stored. A frame counter ties this together:
// each use stamps a picture with the current frame, making room takes only older stamps, and
// endFrame advances the counter and drops what has aged.
NS_CC_BEGIN
namespace backend {

namespace {

// Pictures not drawn for this many frames are let go.
const unsigned long long kKeepFrames = 30;
// Larger ones are left to the renderer. A picture is worth keeping for a quad drawn often: a
// small one many times, or one as large as the turntable's water, drawn frame after frame.
const long long kMostPixels = 1024 * 1024;

}  // namespace

bool cutScaledCopy(const SDL_Rect& from, const SDL_Rect& to, const SDL_Rect& box, int texelsWidth, int texelsHeight,
                   SDL_Rect* partFrom, SDL_Rect* partTo) {
    if (from.w <= 0 || from.h <= 0 || to.w <= 0 || to.h <= 0) return false;
    const double scaleX = (double)to.w / from.w, scaleY = (double)to.h / from.h;
    double u0 = from.x, v0 = from.y, u1 = u0 + from.w, v1 = v0 + from.h;
    // In the box's own coordinates.
    double x0 = (double)to.x - box.x, y0 = (double)to.y - box.y, x1 = x0 + to.w, y1 = y0 + to.h;
    // With 10 texels drawn 20 pixels wide from x0 = -4, the scale is 2: u0 moves on by 2, leaving
    // 8 texels for 16 pixels.
    if (x0 < 0) {
        u0 -= x0 / scaleX;
        x0 = 0;
    }
    if (x1 > box.w) {
        u1 -= (x1 - box.w) / scaleX;
        x1 = box.w;
    }
    if (y0 < 0) {
        v0 -= y0 / scaleY;
        y0 = 0;
    }
    if (y1 > box.h) {
        v1 -= (y1 - box.h) / scaleY;
        y1 = box.h;
    }
    // Start and size are rounded separately, so texels from 0.5 to 10 become start 1, width 10,
    // one past the end; the intersection below trims that. A box missed altogether gives a
    // negative size, which SDL counts as empty.
    SDL_Rect texels{(int)std::round(u0), (int)std::round(v0), (int)std::round(u1 - u0), (int)std::round(v1 - v0)};
    SDL_Rect pixels{(int)std::round(x0 + box.x), (int)std::round(y0 + box.y), (int)std::round(x1 - x0),
                    (int)std::round(y1 - y0)};
    const SDL_Rect all{0, 0, texelsWidth, texelsHeight};
    if (!SDL_IntersectRect(&texels, &all, partFrom) || !SDL_IntersectRect(&pixels, &box, partTo)) return false;
    return partFrom->w > 0 && partFrom->h > 0 && partTo->w > 0 && partTo->h > 0;
}

size_t ScaledPictures::KeyHash::operator()(const Key& k) const { return hashWords(k.data(), k.size()); }

ScaledPictures::ScaledPictures(size_t mostBytes) : m_mostBytes(mostBytes) {}

const Picture* ScaledPictures::picture(Uint64 texture, const Uint8* texels, int pitch, int texelsWidth,
                                       int texelsHeight, Uint32 format, const SDL_Rect& from, int width, int height) {
    // Subtracting from the texture's size, rather than adding x and w, can't overflow, and also
    // rejects a rectangle wider than the texture.
    if (!texels || width <= 0 || height <= 0 || (long long)width * height > kMostPixels || from.w <= 0 ||
        from.h <= 0 || from.x < 0 || from.y < 0 || from.x > texelsWidth - from.w || from.y > texelsHeight - from.h)
        return nullptr;
    const Key key{texture, (Uint64)(Uint32)from.x << 32 | (Uint32)from.y, (Uint64)(Uint32)from.w << 32 | (Uint32)from.h,
                  (Uint64)(Uint32)width << 32 | (Uint32)height};
    auto it = m_pictures.find(key);
    if (it != m_pictures.end()) {
        it->second.lastFrame = m_frame;
        return &it->second;
    }
    const size_t count = (size_t)width * height, need = heldBytes(count);
    if ((long long)count > kLargePixels) {
        auto asked = m_askedLarge.find(key);
        // Asked for in frame 7, it is made if asked for again in frame 7 or 8; in frame 9 the wait
        // starts over.
        if (asked == m_askedLarge.end() || asked->second + 1 < m_frame) {
            m_askedLarge[key] = m_frame;
            return nullptr;
        }
    }
    if (m_bytes + need > m_mostBytes) makeRoom(need);
    // Pictures used this frame are never evicted, so there may still be too little room.
    if (m_bytes + need > m_mostBytes) return nullptr;
    PicturePixels pixels(count);
    // The same scaling as the renderer's smooth copy, which scales into a surface of its own
    // first where it blends or tints.
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom((void*)texels, texelsWidth, texelsHeight, 32, pitch, format);
    SDL_Surface* into =
        pixels.data() ? SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), width, height, 32, width * 4, format) : nullptr;
    SDL_Rect src = from;
    const bool made = source && into && SDL_SoftStretchLinear(source, &src, into, nullptr) == 0;
    SDL_FreeSurface(source);
    SDL_FreeSurface(into);
    if (!made) return nullptr;
    // Stored only once scaled, so a failure leaves no entry and no counted bytes. Growing the map
    // doesn't move its elements: pointers handed out earlier stay valid.
    Picture& p = m_pictures[key];
    p.width = width;
    p.height = height;
    p.texels = std::move(pixels);
    p.lastFrame = m_frame;
    p.findShape();
    m_bytes += need;
    m_askedLarge.erase(key);
    return &p;
}

void ScaledPictures::letGo(std::unordered_map<Key, Picture, KeyHash>::iterator it) {
    // Must undo what picture() added, and reads the entry, so it comes before the erase.
    m_bytes -= heldBytes(it->second.texels.size());
    m_pictures.erase(it);
}

void ScaledPictures::makeRoom(size_t need) {
    std::vector<std::pair<unsigned long long, Key>> old;
    for (const auto& kv : m_pictures)
        if (kv.second.lastFrame < m_frame) old.emplace_back(kv.second.lastFrame, kv.first);
    std::sort(old.begin(), old.end());
    for (const auto& o : old) {
        if (m_bytes + need <= m_mostBytes) break;
        // Keys were copied out because erasing while walking the map would invalidate the walk;
        // each is still there to be found.
        letGo(m_pictures.find(o.second));
    }
}

void ScaledPictures::endFrame() {
    ++m_frame;
    for (auto it = m_askedLarge.begin(); it != m_askedLarge.end();) {
        if (it->second + 1 < m_frame) it = m_askedLarge.erase(it);
        else ++it;
    }
    for (auto it = m_pictures.begin(); it != m_pictures.end();) {
        auto next = std::next(it);
        // Last drawn in frame 10, a picture goes when the counter reaches 41, after 30 frames
        // undrawn. The next iterator is taken first, as letGo invalidates this one.
        if (it->second.lastFrame + kKeepFrames < m_frame) letGo(it);
        it = next;
    }
}

}  // namespace backend
NS_CC_END
