/*
 * Shows a rectangle of a texture as a node, or a tinted box with a name on it when the picture is
 * missing. The create functions lead through an init method to setTexture and setTextureRect,
 * which store the texture, rectangle and content size, and from these setTextureCoordsOffset works
 * out where the trimmed picture sits. The draw method reads that state and passes quads to the
 * shared renderer. The placeholder flag has to be raised after the init and setTexture calls,
 * because both can clear it.
 */
#include "CCSprite.h"
#include "CCResourceAudit.h"
#include <algorithm>
#include <map>
#include "CCRenderer.h"
#include "CCSpriteFrameCache.h"
#include "CCTextureCache.h"
#include "TextRenderer.h"

NS_CC_BEGIN

namespace {

// Integer arithmetic that rounds down: scale(200, 150) is 30000 / 255 = 117. With b at 255 the
// value is unchanged.
GLubyte scale(GLubyte a, int b) { return (GLubyte)(a * b / 255); }

// The name written on a placeholder of a given size, drawn once per name, size and backend.
// Backends that draw no pixels get none.
CCTexture2D* placeholderLabel(const std::string& name, const CCSize& box) {
    backend::Backend* b = backend::activeBackend();
    // Boxes too small for readable text leave before the map is touched, so nothing is stored for
    // them.
    if (!b->wantsPixels() || name.empty() || box.width < 16 || box.height < 12) return nullptr;
    // Kept for the life of the process (never destroyed, so never dangling at exit).
    static auto* s_labels = new std::map<std::string, CCTexture2D*>();
    // The backend's address and the size follow the name, so one name shown at two sizes gets two
    // textures, and a texture made for one backend is not handed to another.
    char key[64];
    snprintf(key, sizeof key, "@%p:%gx%g", (void*)b, box.width, box.height);
    std::string fullKey = name + key;
    auto it = s_labels->find(fullKey);
    if (it != s_labels->end()) return it->second;
    CCTexture2D* texture = nullptr;
    // A fifth of the shorter side, held between 8 and 16: a 100 x 50 box gets 10, a 20 x 20 box
    // gets 8 instead of 4, and a 200 x 200 box gets 16 instead of 40.
    float fontSize = std::min(16.0f, std::max(8.0f, std::min(box.width, box.height) / 5));
    // The edge strips are 2 thick at these sizes, so the text area keeps clear of them.
    CCSize dims(box.width - 4, box.height - 4);
    backend::Image image;
    CCSize size;
    if (text::renderText(name, "Arial", fontSize, dims, kCCTextAlignmentCenter, kCCVerticalTextAlignmentCenter, true,
                         &image, &size)) {
        texture = new CCTexture2D();
        // On failure the pointer becomes null, and that null is what gets stored. On success the
        // map keeps the constructor's reference, so callers only borrow the texture.
        if (!texture->initWithImage(image, size)) CC_SAFE_RELEASE_NULL(texture);
    }
    (*s_labels)[fullKey] = texture;  // a failure is remembered too
    return texture;
}

}  // namespace

CCSprite::CCSprite() {}

CCSprite::~CCSprite() { CC_SAFE_RELEASE(m_pobTexture); }

// ---- creation ---------------------------------------------------------------------

CCSprite* CCSprite::create() {
    // The pool takes over the constructor's reference, so a caller who keeps the sprite must
    // retain it or add it to a parent. The init result can be ignored because the init methods
    // here return true on every path.
    CCSprite* s = new CCSprite();
    s->init();
    s->autorelease();
    return s;
}

CCSprite* CCSprite::create(const char* fileName) {
    CCSprite* s = new CCSprite();
    s->initWithFile(fileName);
    s->autorelease();
    return s;
}

CCSprite* CCSprite::create(const char* fileName, const CCRect& rect) {
    CCSprite* s = new CCSprite();
    s->initWithFile(fileName, rect);
    s->autorelease();
    return s;
}

CCSprite* CCSprite::createWithTexture(CCTexture2D* texture) {
    CCSprite* s = new CCSprite();
    s->initWithTexture(texture);
    s->autorelease();
    return s;
}

CCSprite* CCSprite::createWithTexture(CCTexture2D* texture, const CCRect& rect) {
    CCSprite* s = new CCSprite();
    s->initWithTexture(texture, rect);
    s->autorelease();
    return s;
}

CCSprite* CCSprite::createWithSpriteFrame(CCSpriteFrame* frame) {
    CCSprite* s = new CCSprite();
    s->initWithSpriteFrame(frame);
    s->autorelease();
    return s;
}

CCSprite* CCSprite::createWithSpriteFrameName(const char* frameName) {
    CCSprite* s = new CCSprite();
    s->initWithSpriteFrameName(frameName);
    s->autorelease();
    return s;
}

// Calls the three-argument form on purpose: the one-argument form answers a null texture by
// calling init, which would recurse without end.
bool CCSprite::init() { return initWithTexture(nullptr, CCRectZero, false); }

bool CCSprite::initWithTexture(CCTexture2D* texture) {
    if (!texture) {
        init();
        becomePlaceholder("(no texture)", CCSize(kPlaceholderSize, kPlaceholderSize));
        return true;
    }
    const CCSize& s = texture->getContentSize();
    return initWithTexture(texture, CCRect(0, 0, s.width, s.height), false);
}

bool CCSprite::initWithTexture(CCTexture2D* texture, const CCRect& rect) {
    return initWithTexture(texture, rect, false);
}

bool CCSprite::initWithTexture(CCTexture2D* texture, const CCRect& rect, bool rotated) {
    clearPlaceholder();
    m_bFlipX = m_bFlipY = false;
    // Cleared before setTextureRect, which uses it for the drawing offset. The content size equals
    // the rectangle's size here, so that offset comes out as zero.
    m_obUnflippedOffsetPositionFromCenter = CCPointZero;
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    setTexture(texture);
    setTextureRect(rect, rotated, rect.size);
    return true;
}

bool CCSprite::initWithFile(const char* fileName) {
    if (CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(fileName)) {
        return initWithTexture(texture);
    }
    init();
    // The picture's real size is unknown, so a fixed size stands in for it. The overload with a
    // rectangle uses the size the caller asked for.
    becomePlaceholder(fileName ? fileName : "", CCSize(kPlaceholderSize, kPlaceholderSize));
    return true;
}

bool CCSprite::initWithFile(const char* fileName, const CCRect& rect) {
    if (CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(fileName)) {
        return initWithTexture(texture, rect);
    }
    init();
    becomePlaceholder(fileName ? fileName : "", rect.size);
    return true;
}

bool CCSprite::initWithSpriteFrame(CCSpriteFrame* frame) {
    // Resets flips, anchor and any old placeholder, which setDisplayFrame alone would not do.
    init();
    if (!frame) {
        becomePlaceholder("(no sprite frame)", CCSize(kPlaceholderSize, kPlaceholderSize));
        return true;
    }
    setDisplayFrame(frame);
    return true;
}

bool CCSprite::initWithSpriteFrameName(const char* frameName) {
    const char* name = frameName ? frameName : "";
    CCSpriteFrame* frame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name);
    if (frame) return initWithSpriteFrame(frame);
    // The log key contains the name, so each missing frame is logged separately.
    CCLogOnce((std::string("frame:") + name).c_str(), "missing sprite frame: %s", name);
    noteMissingResource("frame", name);
    init();
    becomePlaceholder(name, CCSize(kPlaceholderSize, kPlaceholderSize));
    return true;
}

void CCSprite::becomePlaceholder(const std::string& name, const CCSize& size) {
    // Negative sizes become zero, and drawPlaceholder draws nothing for an empty box.
    CCSize s(std::max(0.0f, size.width), std::max(0.0f, size.height));
    setTexture(nullptr);
    m_obUnflippedOffsetPositionFromCenter = CCPointZero;
    setTextureRect(CCRect(0, 0, s.width, s.height), false, s);
    m_bPlaceholder = true;
    m_strPlaceholderName = name;
}

// ---- texture and rectangle ----------------------------------------------------------

void CCSprite::setTexture(CCTexture2D* texture) {
    // A null texture leaves the placeholder state alone, so callers that want a placeholder raise
    // the flag themselves.
    if (texture) clearPlaceholder();
    if (texture == m_pobTexture) return;
    // Retained before the old one is released, so the new texture survives whatever that release
    // destroys.
    CC_SAFE_RETAIN(texture);
    CC_SAFE_RELEASE(m_pobTexture);
    m_pobTexture = texture;
}

// Keeps the current rotation and trimming offset, and treats the rectangle as the whole untrimmed
// picture.
void CCSprite::setTextureRect(const CCRect& rect) { setTextureRect(rect, m_bRectRotated, rect.size); }

void CCSprite::setTextureRect(const CCRect& rect, bool rotated, const CCSize& untrimmedSize) {
    m_bRectRotated = rotated;
    m_obRect = rect;
    setContentSize(untrimmedSize);
    // Must come last, since it reads both the rectangle and the content size set above.
    setTextureCoordsOffset();
}

void CCSprite::setTextureCoordsOffset() {
    CCPoint relative = m_obUnflippedOffsetPositionFromCenter;
    if (m_bFlipX) relative.x = -relative.x;
    if (m_bFlipY) relative.y = -relative.y;
    const CCSize& content = getContentSize();
    // Centres the trimmed picture in the content box, then shifts it. For content 100 x 80, a 60 x
    // 40 rectangle and offset (5, -3) this gives (25, 17). With flipX the x becomes -5 + 20 = 15,
    // which is the gap that was on the right before.
    m_obOffsetPosition = CCPoint(relative.x + (content.width - m_obRect.size.width) / 2,
                                 relative.y + (content.height - m_obRect.size.height) / 2);
}

void CCSprite::setFlipX(bool flip) {
    if (m_bFlipX == flip) return;
    m_bFlipX = flip;
    setTextureCoordsOffset();
}

void CCSprite::setFlipY(bool flip) {
    if (m_bFlipY == flip) return;
    m_bFlipY = flip;
    setTextureCoordsOffset();
}

// ---- frames -----------------------------------------------------------------------

void CCSprite::setDisplayFrame(CCSpriteFrame* frame) {
    if (!frame) return;
    // Set before setTextureRect, which derives the drawing offset from it. Flips are not touched,
    // so they carry over from frame to frame.
    m_obUnflippedOffsetPositionFromCenter = frame->getOffset();
    CCTexture2D* texture = frame->getTexture();
    setTexture(texture);
    setTextureRect(frame->getRect(), frame->isRotated(), frame->getOriginalSize());
    if (!texture) {
        // The sheet's picture is missing: show the frame's name at the frame's size.
        m_bPlaceholder = true;
        m_strPlaceholderName = frame->getDisplayName();
    }
}

bool CCSprite::isFrameDisplayed(CCSpriteFrame* frame) {
    // Rotation and original size are not compared.
    return frame && frame->getRect().equals(m_obRect) && frame->getTexture() == m_pobTexture &&
           frame->getOffset().equals(m_obUnflippedOffsetPositionFromCenter);
}

CCSpriteFrame* CCSprite::displayFrame() {
    // The content size goes in as the original size, so giving this frame to setDisplayFrame
    // restores the same layout. The display name goes along to keep a placeholder's label.
    CCSpriteFrame* frame = CCSpriteFrame::createWithTexture(m_pobTexture, m_obRect, m_bRectRotated,
                                                            m_obUnflippedOffsetPositionFromCenter, getContentSize());
    if (m_bPlaceholder) frame->setDisplayName(m_strPlaceholderName);
    return frame;
}

// ---- drawing ----------------------------------------------------------------------

void CCSprite::draw() {
    const ccColor3B& c = getDisplayedColor();
    ccColor4B color = {c.r, c.g, c.b, getDisplayedOpacity()};
    if (m_bPlaceholder) {
        drawPlaceholder(color);
        return;
    }
    if (m_pobTexture) drawTexture(m_pobTexture->getName(), m_pobTexture->getContentSize(), color);
}

void CCSprite::drawTexture(backend::TextureId texture, const CCSize& textureSize, const ccColor4B& color) {
    float tw = textureSize.width, th = textureSize.height;
    // Guards the divisions below.
    if (tw <= 0 || th <= 0) return;
    const CCRect& r = m_obRect;
    const CCPoint& off = m_obOffsetPosition;
    CCRenderer* renderer = CCRenderer::sharedRenderer();
    if (!m_bRectRotated) {
        // Pixels become fractions of the texture: x 32 and width 64 in a texture 256 wide give u
        // from 0.125 to 0.375.
        float u0 = r.origin.x / tw, u1 = (r.origin.x + r.size.width) / tw;
        float v0 = r.origin.y / th, v1 = (r.origin.y + r.size.height) / th;
        if (m_bFlipX) std::swap(u0, u1);
        if (m_bFlipY) std::swap(v0, v1);
        renderer->drawQuad(texture, CCRect(off.x, off.y, r.size.width, r.size.height), u0, v0, u1, v1, color);
        return;
    }
    // The sheet holds the picture turned a quarter clockwise: along the sprite's x the
    // texture's v grows, along its y the texture's u grows. Drawn as an upright quad of the
    // stored size, mirrored about the diagonal.
    float left = r.origin.x / tw, right = (r.origin.x + r.size.height) / tw;
    // The stored picture is height wide and width high: a 60 x 40 rectangle at (10, 20) covers x
    // 10 to 50 and y 20 to 80 of the sheet.
    float top = r.origin.y / th, bottom = (r.origin.y + r.size.width) / th;
    // The sprite's x runs along v here, so flipX swaps top and bottom, and flipY swaps left and
    // right.
    if (m_bFlipX) std::swap(top, bottom);
    if (m_bFlipY) std::swap(left, right);
    // Maps (x, y) to (y + off.x, x + off.y), so a 40 x 60 quad lands as 60 x 40 at the drawing
    // offset.
    renderer->pushTransform(CCAffineTransformMake(0, 1, 1, 0, off.x, off.y));
    renderer->drawQuad(texture, CCRect(0, 0, r.size.height, r.size.width), left, bottom, right, top, color);
    renderer->popTransform();
}

void CCSprite::drawPlaceholder(const ccColor4B& color) {
    const CCSize& s = getContentSize();
    if (s.width <= 0 || s.height <= 0) return;
    CCRenderer* renderer = CCRenderer::sharedRenderer();
    // A translucent violet box with a lighter edge, tinted by the sprite's colour.
    ccColor4B fill = {scale(color.r, 150), scale(color.g, 70), scale(color.b, 170), scale(color.a, 170)};
    renderer->drawQuad(0, CCRect(0, 0, s.width, s.height), 0, 0, 1, 1, fill);
    // The edge keeps the sprite's full opacity while the fill is scaled down, so the outline stays
    // visible over it.
    ccColor4B edge = {scale(color.r, 235), scale(color.g, 200), scale(color.b, 245), color.a};
    // At most half the shorter side, so opposite strips can meet but not overlap: a box 3 high
    // gets strips of 1.5.
    float t = std::min(2.0f, std::min(s.width, s.height) / 2);
    renderer->drawQuad(0, CCRect(0, 0, s.width, t), 0, 0, 1, 1, edge);
    renderer->drawQuad(0, CCRect(0, s.height - t, s.width, t), 0, 0, 1, 1, edge);
    // The side strips start and end at the horizontal ones, so no corner is blended twice.
    renderer->drawQuad(0, CCRect(0, t, t, s.height - 2 * t), 0, 0, 1, 1, edge);
    renderer->drawQuad(0, CCRect(s.width - t, t, t, s.height - 2 * t), 0, 0, 1, 1, edge);
    if (CCTexture2D* label = placeholderLabel(m_strPlaceholderName, s)) {
        const CCSize& ls = label->getContentSize();
        renderer->drawQuad(label->getName(), CCRect((s.width - ls.width) / 2, (s.height - ls.height) / 2, ls.width, ls.height),
                           0, 0, 1, 1, color);
    }
}

NS_CC_END
