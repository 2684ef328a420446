/*
 * Turns quads given in local coordinates into batches of transformed triangles for the backend. A
 * batch holds quads of one texture; a new texture, a clip change, a target change or a flush ends
 * it, and endBatch() then either stores it in m_held or draws it at once, as holding() decides.
 * Clip changes are stored in the same list, so release() replays both in the order they were made.
 * Transforms, clips and targets are stacks, and drawing belongs between beginFrame() and
 * endFrame().
 */
#include "CCRenderer.h"
#include <algorithm>

NS_CC_BEGIN

namespace {

// The overlap of two boxes; an empty overlap has zero size.
CCRect intersect(const CCRect& a, const CCRect& b) {
    float x0 = std::max(a.getMinX(), b.getMinX());
    float y0 = std::max(a.getMinY(), b.getMinY());
    float x1 = std::min(a.getMaxX(), b.getMaxX());
    float y1 = std::min(a.getMaxY(), b.getMaxY());
    // Boxes that only touch count as empty too: x 0 to 10 and x 10 to 20 give x0 = x1 = 10.
    if (x1 <= x0 || y1 <= y0) return CCRect(x0, y0, 0, 0);
    return CCRect(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace

CCRenderer* CCRenderer::sharedRenderer() {
    static CCRenderer renderer;
    return &renderer;
}

void CCRenderer::beginFrame() {
    // Whatever a previous, unfinished frame left behind is dropped.
    m_batch.clear();
    m_held.clear();
    m_heldVertices.clear();
    // popTransform() keeps this bottom entry, so back() stays valid throughout the frame.
    m_transforms.assign(1, CCAffineTransformIdentity);
    m_clips.clear();
    m_targets.clear();
    m_quads = 0;
    m_submitted = 0;
    m_inFrame = true;
    m_frameStarted = false;
    m_covered = false;
}

void CCRenderer::endFrame() {
    // Must come before the targets are cleared, as the last batch belongs to the target still
    // open.
    endBatch();
    if (!m_targets.empty()) {
        // A render target left open: go back to the screen.
        m_transforms = m_targets.front().transforms;
        // The front entry was saved when the outermost target was pushed, so it holds the screen's
        // own state.
        m_clips = m_targets.front().clips;
        m_targets.clear();
        release();
        backend::activeBackend()->setRenderTarget(0);
    }
    // Also starts the backend's frame if nothing was released before, so its endFrame() has a
    // matching start. It must run while m_inFrame is still set, since release() does nothing
    // without it.
    release();
    m_inFrame = false;
    m_screen = CCSize();  // set again for each frame
    backend::activeBackend()->endFrame();
}

void CCRenderer::release() {
    if (!m_inFrame) return;
    backend::Backend* b = backend::activeBackend();
    // The pictures first: those still to be decoded may be decoded while the backend makes
    // ready to draw.
    if (!m_held.empty()) {
        std::vector<backend::TextureId> textures;
        // Each texture is listed once; clip entries and texture 0 are left out.
        for (const Held& h : m_held)
            if (h.draw && h.texture && std::find(textures.begin(), textures.end(), h.texture) == textures.end())
                textures.push_back(h.texture);
        b->prepareTextures(textures);
    }
    // The backend's frame starts at the first release and not in beginFrame(), because only then
    // is it known whether an opaque quad has covered the screen.
    if (!m_frameStarted) {
        m_frameStarted = true;
        if (m_covered) b->beginCoveredFrame();
        else b->beginFrame();
    }
    for (const Held& h : m_held) {
        if (h.draw) {
            // Six vertices make a quad, so a count of 12 adds 2.
            m_submitted += (unsigned int)(h.count / 6);
            b->drawTriangles(h.texture, m_heldVertices.data() + h.first, (int)h.count);
        } else {
            b->setClipRect(h.clipOn ? &h.clip : nullptr);
        }
    }
    m_held.clear();
    m_heldVertices.clear();
}

void CCRenderer::pushTransform(const CCAffineTransform& local) {
    // The local transform applies first and the enclosing one after it, so the top entry maps
    // straight to the screen or target.
    m_transforms.push_back(CCAffineTransformConcat(local, m_transforms.back()));
}

void CCRenderer::popTransform() {
    if (m_transforms.size() > 1) m_transforms.pop_back();
}

void CCRenderer::drawQuad(backend::TextureId texture, const CCRect& rect, float u0, float v0, float u1,
                          float v1, const ccColor4B& color) {
    const CCAffineTransform& t = m_transforms.back();
    float x0 = rect.getMinX(), y0 = rect.getMinY(), x1 = rect.getMaxX(), y1 = rect.getMaxY();
    // Corners: bottom-left, bottom-right, top-right, top-left.
    float px[4], py[4];
    const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
    // Each corner is mapped by itself, which keeps rotation and skew; the box computed next only
    // serves the tests below.
    for (int i = 0; i < 4; ++i) {
        px[i] = t.a * xs[i] + t.c * ys[i] + t.tx;
        py[i] = t.b * xs[i] + t.d * ys[i] + t.ty;
    }
    const float minX = std::min(std::min(px[0], px[1]), std::min(px[2], px[3]));
    const float maxX = std::max(std::max(px[0], px[1]), std::max(px[2], px[3]));
    const float minY = std::min(std::min(py[0], py[1]), std::min(py[2], py[3]));
    const float maxY = std::max(std::max(py[0], py[1]), std::max(py[2], py[3]));
    if (!m_clips.empty()) {
        // Nothing of a quad outside the clip box is visible: skip it.
        const CCRect& clip = m_clips.back();
        // Touching isn't overlapping: with a clip from x 10 to 50, a quad that ends at 10 or
        // starts at 50 is skipped.
        if (clip.size.width <= 0 || clip.size.height <= 0 || maxX <= clip.getMinX() || minX >= clip.getMaxX() ||
            maxY <= clip.getMinY() || minY >= clip.getMaxY())
            return;
    }
    ++m_quads;
    // Nor of one outside the screen or the target.
    const CCSize& area = m_targets.empty() ? m_screen : m_targets.back().size;
    // A zero area means the size isn't known, and then neither this test nor the covering test
    // below applies.
    if (area.width > 0 && area.height > 0 &&
        (maxX <= 0 || minX >= area.width || maxY <= 0 || minY >= area.height))
        return;
    // The box stands for the quad only when its sides are parallel to the axes. A 100 by 100 quad
    // turned by 45 degrees has a box about 141 wide, which can span a screen of 100 whose corners
    // the quad leaves bare.
    if (holding() && m_clips.empty() && area.width > 0 && area.height > 0 && color.a == 255 && minX <= 0 &&
        minY <= 0 && maxX >= area.width && maxY >= area.height && ((t.b == 0 && t.c == 0) || (t.a == 0 && t.d == 0)) &&
        (texture == 0 || backend::activeBackend()->isOpaque(texture))) {
        // An opaque quad over the whole screen: nothing drawn before it can be seen.
        m_batch.clear();
        m_held.clear();
        m_heldVertices.clear();
        m_covered = true;
        // An earlier release may have left a clip set in the backend, and the held entry that
        // would lift it has just been cleared.
        if (m_frameStarted) m_held.push_back(Held{false, 0, 0, 0, false, CCRect()});  // back to no clip
    }
    if (texture != m_batchTexture && !m_batch.empty()) endBatch();
    m_batchTexture = texture;
    // The bottom corners take v1 and the top ones v0, so v grows downwards while y grows upwards.
    const float us[4] = {u0, u1, u1, u0}, vs[4] = {v1, v1, v0, v0};
    backend::Vertex v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = backend::Vertex{px[i], py[i], us[i], vs[i], color.r, color.g, color.b, color.a};
    // Two triangles that share the diagonal from bottom-left to top-right.
    static const int kOrder[6] = {0, 1, 2, 0, 2, 3};
    for (int i : kOrder) m_batch.push_back(v[i]);
}

void CCRenderer::pushClip(const CCRect& rect) {
    // Quads already batched were meant for the old clip, so they must leave before it changes.
    endBatch();
    CCRect box = CCRectApplyAffineTransform(rect, m_transforms.back());
    if (box.size.width < 0 || box.size.height < 0) box = CCRect(box.origin.x, box.origin.y, 0, 0);
    // A nested clip can only shrink the visible box, and popping it brings the outer box back
    // unchanged.
    if (!m_clips.empty()) box = intersect(box, m_clips.back());
    m_clips.push_back(box);
    applyClip();
}

void CCRenderer::popClip() {
    if (m_clips.empty()) return;
    endBatch();
    m_clips.pop_back();
    applyClip();
}

void CCRenderer::pushTarget(backend::TextureId target, int width, int height) {
    endBatch();
    release();  // what is held for the screen is drawn before the target is
    // Save the enclosing target's state; the new target starts with its own design space.
    m_targets.push_back(TargetState{target, CCSize((float)width, (float)height), m_transforms, m_clips});
    m_transforms.assign(1, CCAffineTransformIdentity);
    m_clips.clear();
    backend::Backend* b = backend::activeBackend();
    b->setRenderTarget(target);
    b->setClipRect(nullptr);
}

void CCRenderer::popTarget() {
    if (m_targets.empty()) return;
    // The batch belongs to the target being left, so it has to go before the backend switches.
    endBatch();
    m_transforms = m_targets.back().transforms;
    m_clips = m_targets.back().clips;
    m_targets.pop_back();
    backend::activeBackend()->setRenderTarget(m_targets.empty() ? 0 : m_targets.back().target);
    // pushTarget() lifted the backend's clip, so the enclosing one is set again.
    applyClip();
}

void CCRenderer::flush() {
    endBatch();
    release();
}

void CCRenderer::endBatch() {
    if (m_batch.empty()) return;
    if (holding()) {
        // The start is kept as an index, since m_heldVertices may move as it grows; it must be
        // read before the insert below.
        m_held.push_back(Held{true, m_batchTexture, m_heldVertices.size(), m_batch.size(), false, CCRect()});
        m_heldVertices.insert(m_heldVertices.end(), m_batch.begin(), m_batch.end());
    } else {
        m_submitted += (unsigned int)(m_batch.size() / 6);
        backend::activeBackend()->drawTriangles(m_batchTexture, m_batch.data(), (int)m_batch.size());
    }
    m_batch.clear();
}

void CCRenderer::applyClip() {
    if (holding()) {
        m_held.push_back(Held{false, 0, 0, 0, !m_clips.empty(), m_clips.empty() ? CCRect() : m_clips.back()});
        return;
    }
    backend::activeBackend()->setClipRect(m_clips.empty() ? nullptr : &m_clips.back());
}

NS_CC_END
