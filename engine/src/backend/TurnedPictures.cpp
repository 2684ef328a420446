// Pictures of turned quads (see TurnedPictures.h).
#include "TurnedPictures.h"
#include "PixelMemory.h"
#include <algorithm>
#include <cmath>
#include <cstring>

NS_CC_BEGIN
namespace backend {

namespace {

bool g_use = true;
unsigned long long g_copies = 0;

// A quad drawn turned the same way in so many frames, each within so many frames of the one
// before, is pictured.
const unsigned long long kFramesBeforePicture = 3;
const unsigned long long kSeenFrames = 8;
// Pictures made a frame, at most: making one costs a few turned draws of its quad, and a sea
// where fish keep turning would make many that are seldom drawn.
const int kMostMadeAFrame = 2;
// A picture not drawn for so many frames is let go.
const unsigned long long kKeepFrames = 30;
// No picture of more pixels than this (a quad across much of the frame is seldom drawn the same
// twice, and would crowd out many small ones).
const long long kMostPixels = 512 * 512;
// The spare blocks kept, at most.
const size_t kMostSpareBytes = 2 << 20;
// Corners further out than this aren't pictured.
const double kFar = 1 << 20;

Uint64 bitsOf(double d) {
    Uint64 b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

}  // namespace

PicturePixels::PicturePixels(size_t count)
    : m_pixels((Uint32*)pixelmemory::AllocatePages(count * sizeof(Uint32))), m_count(m_pixels ? count : 0) {}

PicturePixels& PicturePixels::operator=(PicturePixels&& other) noexcept {
    if (this != &other) {
        pixelmemory::FreePages(m_pixels, m_count * sizeof(Uint32));
        m_pixels = other.m_pixels;
        m_count = other.m_count;
        other.m_pixels = nullptr;
        other.m_count = 0;
    }
    return *this;
}

PicturePixels::~PicturePixels() { pixelmemory::FreePages(m_pixels, m_count * sizeof(Uint32)); }

bool TurnedPictures::use(bool on) {
    const bool was = g_use;
    g_use = on;
    return was;
}

unsigned long long TurnedPictures::copies() { return g_copies; }

TurnedPictures::TurnedPictures(size_t mostBytes) : m_mostBytes(mostBytes) {}

size_t heldBytes(size_t pixels) { return (pixels * 4 + 4095) / 4096 * 4096; }

void Picture::findShape() {
    hasShape = (long long)width * height >= kLeastShapedTexels;
    if (hasShape)
        shape = texelShape((const Uint8*)texels.data(), width * 4, width, height, 0, 0, width, height,
                           std::min(width, height) >= kLeastCoreSide);
}

size_t hashWords(const Uint64* words, size_t count) {
    Uint64 h = 0x9e3779b97f4a7c15ull;
    for (size_t k = 0; k < count; ++k) {
        h ^= words[k] + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        h *= 0xff51afd7ed558ccdull;
    }
    return (size_t)(h ^ (h >> 29));
}

size_t TurnedPictures::KeyHash::operator()(const Key& k) const { return hashWords(k.data(), k.size()); }

const Picture* TurnedPictures::picture(Uint64 texture, const BlitPixels& texels, const BlitCorner c[4]) {
    if (!g_use) return nullptr;
    for (int k = 0; k < 4; ++k)
        if (!(std::fabs(c[k].x) < kFar && std::fabs(c[k].y) < kFar && c[k].x == std::floor(c[k].x) &&
              c[k].y == std::floor(c[k].y) && c[k].u == c[k].u && c[k].v == c[k].v))
            return nullptr;
    // The triangles lie on either side of the diagonal from corner 0 to 2 (or one has no
    // surface): then no pixel is drawn twice, and one picture holds both.
    auto side = [&](const BlitCorner& p) {
        return (c[2].x - c[0].x) * (p.y - c[0].y) - (c[2].y - c[0].y) * (p.x - c[0].x);
    };
    if (side(c[1]) * side(c[3]) > 0) return nullptr;
    const double minX = std::min({c[0].x, c[1].x, c[2].x, c[3].x}), maxX = std::max({c[0].x, c[1].x, c[2].x, c[3].x});
    const double minY = std::min({c[0].y, c[1].y, c[2].y, c[3].y}), maxY = std::max({c[0].y, c[1].y, c[2].y, c[3].y});
    const long long width = (long long)(maxX - minX) + 1, height = (long long)(maxY - minY) + 1;
    if (width * height > kMostPixels) return nullptr;

    Key key;
    key[0] = texture;
    for (int k = 1; k < 4; ++k)
        key[k] = (Uint64)(Uint32)(int)(c[k].x - c[0].x) << 32 | (Uint32)(int)(c[k].y - c[0].y);
    for (int k = 0; k < 4; ++k) {
        key[4 + 2 * k] = bitsOf(c[k].u);
        key[5 + 2 * k] = bitsOf(c[k].v);
    }
    auto found = m_pictures.find(key);
    if (found != m_pictures.end()) {
        found->second.lastFrame = m_frame;
        ++g_copies;
        return &found->second;
    }
    auto making = m_making.find(key);
    if (making != m_making.end()) {
        // Being made elsewhere: drawn turned until it is.
        Picture* made = adopt(making);  // drawn this frame, if made
        if (made) ++g_copies;
        return made;
    }
    auto seen = m_seen.find(key);
    if (seen == m_seen.end()) {
        m_seen.emplace(key, Seen{m_frame, 1});
        return nullptr;
    }
    if (seen->second.last != m_frame) {
        seen->second.last = m_frame;
        ++seen->second.frames;
    }
    // Drawn the same in a few frames lately: likely to be drawn so a while yet (a fish swimming
    // straight on), so its picture will pay for its making.
    if (seen->second.frames < kFramesBeforePicture || m_madeThisFrame >= kMostMadeAFrame) return nullptr;
    Picture p;
    p.width = (int)width;
    p.height = (int)height;
    p.left = (int)(minX - c[0].x);
    p.top = (int)(minY - c[0].y);
    p.texels = pixelsFor((size_t)(width * height));
    if (!p.texels.data()) return nullptr;
    BlitPixels into = texels;
    into.frame = (Uint8*)p.texels.data();
    into.framePitch = p.width * 4;
    into.x0 = into.y0 = 0;
    into.x1 = p.width;
    into.y1 = p.height;
    into.clear = nullptr;
    into.cover = nullptr;
    BlitCorner d[4];
    for (int k = 0; k < 4; ++k) d[k] = BlitCorner{c[k].x - minX, c[k].y - minY, c[k].u, c[k].v};
    m_seen.erase(seen);
    ++m_madeThisFrame;
    std::unique_ptr<Making> m(new Making{std::move(p), into, {d[0], d[1], d[2], d[3]}, false, false});
    making = m_making.emplace(key, std::move(m)).first;
    if (m_post) {
        m_unposted.push_back(&*making);  // handed out when the frame is out (see endFrame)
        return nullptr;
    }
    make(making->second.get());
    Picture* made = adopt(making);
    if (made) ++g_copies;
    return made;
}

void TurnedPictures::make(Making* job) {
    const bool made = makePicture(job->picture, job->into, job->corners);
    std::lock_guard<std::mutex> lock(m_makingMutex);
    job->made = made;
    job->done = true;
    m_madeOne.notify_all();
}

bool TurnedPictures::makePicture(Picture& p, const BlitPixels& into, const BlitCorner d[4]) {
    if (!storeTriangle(into, d[0], d[1], d[2]) || !storeTriangle(into, d[0], d[2], d[3]))
        return false;  // not on whole pixels after all
    p.findShape();
    return true;
}

Picture* TurnedPictures::adopt(MakingMap::iterator making) {
    {
        std::lock_guard<std::mutex> lock(m_makingMutex);
        if (!making->second->done) return nullptr;
    }
    std::unique_ptr<Making> m = std::move(making->second);
    const Key key = making->first;
    m_making.erase(making);
    if (!m->made) {
        letGo(std::move(m->picture.texels));
        return nullptr;
    }
    m->picture.lastFrame = m_frame;
    return &m_pictures.emplace(key, std::move(m->picture)).first->second;
}

void TurnedPictures::makeWith(std::function<void(std::function<void()>)> post) { m_post = std::move(post); }

void TurnedPictures::finishMaking(Uint64 texture) {
    // Those not handed out yet are made here.
    for (auto it = m_unposted.begin(); it != m_unposted.end();) {
        if (texture == 0 || (*it)->first[0] == texture) {
            make((*it)->second.get());
            it = m_unposted.erase(it);
        } else {
            ++it;
        }
    }
    std::unique_lock<std::mutex> lock(m_makingMutex);
    m_madeOne.wait(lock, [this, texture] {
        for (const auto& kv : m_making)
            if (!kv.second->done && (texture == 0 || kv.first[0] == texture)) return false;
        return true;
    });
}

TurnedPictures::~TurnedPictures() { finishMaking(); }

PicturePixels TurnedPictures::pixelsFor(size_t count) {
    // The smallest spare block that holds them, if it is not much bigger.
    const size_t bytes = heldBytes(count);
    size_t best = m_spare.size();
    for (size_t i = 0; i < m_spare.size(); ++i) {
        const size_t size = m_spare[i].pixels.size();
        if (size >= count && heldBytes(size) <= bytes + bytes / 4 &&
            (best == m_spare.size() || size < m_spare[best].pixels.size()))
            best = i;
    }
    if (best < m_spare.size()) {
        PicturePixels pixels = std::move(m_spare[best].pixels);
        m_spare.erase(m_spare.begin() + (std::ptrdiff_t)best);
        m_spareBytes -= heldBytes(pixels.size());
        std::memset(pixels.data(), 0, count * sizeof(Uint32));
        return pixels;  // still counted in m_bytes
    }
    // New pages: the spare ones go first, then the oldest pictures.
    while (m_bytes + bytes > m_mostBytes && !m_spare.empty()) dropOldestSpare();
    if (m_bytes + bytes > m_mostBytes) makeRoom(bytes);
    if (m_bytes + bytes > m_mostBytes) return PicturePixels();
    PicturePixels pixels(count);
    if (pixels.data()) m_bytes += bytes;
    return pixels;
}

void TurnedPictures::letGo(PicturePixels&& pixels) {
    const size_t held = heldBytes(pixels.size());
    if (!pixels.data()) return;
    if (m_spareBytes + held <= kMostSpareBytes) {
        m_spare.push_back(Spare{std::move(pixels), m_frame});
        m_spareBytes += held;
        return;
    }
    m_bytes -= held;
    PicturePixels gone = std::move(pixels);  // given back here
}

void TurnedPictures::dropOldestSpare() {
    const size_t held = heldBytes(m_spare.front().pixels.size());
    m_spare.erase(m_spare.begin());
    m_spareBytes -= held;
    m_bytes -= held;
}

void TurnedPictures::makeRoom(size_t need) {
    // Down to three quarters, so that a full store doesn't sort for every new picture.
    const size_t goal = m_mostBytes / 4 * 3;
    std::vector<std::pair<unsigned long long, const Key*>> old;
    for (const auto& kv : m_pictures)
        if (kv.second.lastFrame < m_frame) old.emplace_back(kv.second.lastFrame, &kv.first);
    std::sort(old.begin(), old.end());
    for (const auto& o : old) {
        if (m_bytes + need <= goal) break;
        auto it = m_pictures.find(*o.second);
        m_bytes -= heldBytes(it->second.texels.size());
        m_pictures.erase(it);
    }
}

void TurnedPictures::endFrame() {
    // Pictures made since are kept from now on as any other (the bytes they hold may be needed).
    for (auto it = m_making.begin(); it != m_making.end();) {
        auto next = std::next(it);
        adopt(it);
        it = next;
    }
    ++m_frame;
    m_madeThisFrame = 0;
    for (auto it = m_pictures.begin(); it != m_pictures.end();) {
        if (it->second.lastFrame + kKeepFrames < m_frame) {
            letGo(std::move(it->second.texels));
            it = m_pictures.erase(it);
        } else {
            ++it;
        }
    }
    while (!m_spare.empty() && m_spare.front().since + kKeepFrames < m_frame) dropOldestSpare();
    for (auto it = m_seen.begin(); it != m_seen.end();) {
        if (it->second.last + kSeenFrames < m_frame) it = m_seen.erase(it);
        else ++it;
    }
    // The pictures to make are handed out now that the frame is drawn: made while the next one
    // is put together, when the threads that draw have nothing else to do.
    for (MakingMap::value_type* entry : m_unposted) {
        Making* const job = entry->second.get();
        m_post([this, job] { make(job); });
    }
    m_unposted.clear();
}

}  // namespace backend
NS_CC_END
