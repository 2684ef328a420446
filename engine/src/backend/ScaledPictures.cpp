// Pictures of rectangles of texels scaled smoothly (see ScaledPictures.h).
#include "ScaledPictures.h"
#include <algorithm>
#include <vector>

NS_CC_BEGIN
namespace backend {

namespace {

// Pictures not drawn for this many frames are let go.
const unsigned long long kKeepFrames = 30;
// Larger ones are left to the renderer: a picture is worth keeping for a small quad drawn often.
const long long kMostPixels = 256 * 256;

}  // namespace

size_t ScaledPictures::KeyHash::operator()(const Key& k) const { return hashWords(k.data(), k.size()); }

ScaledPictures::ScaledPictures(size_t mostBytes) : m_mostBytes(mostBytes) {}

const Picture* ScaledPictures::picture(Uint64 texture, const Uint8* texels, int pitch, int texelsWidth,
                                       int texelsHeight, Uint32 format, const SDL_Rect& from, int width, int height) {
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
    if (m_bytes + need > m_mostBytes) makeRoom(need);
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
    Picture& p = m_pictures[key];
    p.width = width;
    p.height = height;
    p.texels = std::move(pixels);
    p.lastFrame = m_frame;
    p.findShape();
    m_bytes += need;
    return &p;
}

void ScaledPictures::letGo(std::unordered_map<Key, Picture, KeyHash>::iterator it) {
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
        letGo(m_pictures.find(o.second));
    }
}

void ScaledPictures::endFrame() {
    ++m_frame;
    for (auto it = m_pictures.begin(); it != m_pictures.end();) {
        auto next = std::next(it);
        if (it->second.lastFrame + kKeepFrames < m_frame) letGo(it);
        it = next;
    }
}

}  // namespace backend
NS_CC_END
