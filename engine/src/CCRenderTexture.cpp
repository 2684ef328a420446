/*
 * Draws into an off-screen texture and shows the result through a sprite of its own. begin
 * redirects the shared renderer to the texture and end restores it, so other drawing belongs
 * between the two. m_bDrawing keeps the renderer's pushes and pops paired.
 */
#include "CCRenderTexture.h"
#include <algorithm>
#include "CCRenderer.h"

NS_CC_BEGIN

CCRenderTexture::~CCRenderTexture() {
    // Gives back the renderer's target and transform if drawing is still open, before the texture
    // they use is released.
    end();
    CC_SAFE_RELEASE(m_pSprite);
    CC_SAFE_RELEASE(m_pTexture);
}

CCRenderTexture* CCRenderTexture::create(int w, int h) { return create(w, h, kCCTexture2DPixelFormat_RGBA8888); }

CCRenderTexture* CCRenderTexture::create(int w, int h, CCTexture2DPixelFormat format) {
    CCRenderTexture* rt = new CCRenderTexture();
    if (!rt->initWithWidthAndHeight(w, h, format)) {
        rt->release();
        return nullptr;
    }
    rt->autorelease();
    return rt;
}

bool CCRenderTexture::initWithWidthAndHeight(int w, int h, CCTexture2DPixelFormat format) {
    (void)format;  // targets are always RGBA8888 here
    // An empty window still gets a (one pixel) texture rather than none.
    m_nWidth = std::max(1, w);
    m_nHeight = std::max(1, h);
    CCTexture2D* texture = new CCTexture2D();
    if (!texture->initAsRenderTarget(m_nWidth, m_nHeight)) {
        texture->release();
        return false;
    }
    CC_SAFE_RELEASE(m_pTexture);
    m_pTexture = texture;
    setSprite(CCSprite::createWithTexture(m_pTexture));
    // The texture holds the picture upside down; the own sprite shows it upright.
    m_pSprite->setFlipY(true);
    clear(0, 0, 0, 0);
    return true;
}

void CCRenderTexture::setSprite(CCSprite* sprite) {
    CC_SAFE_RETAIN(sprite);
    CC_SAFE_RELEASE(m_pSprite);
    m_pSprite = sprite;
}

void CCRenderTexture::begin() {
    // A nested begin is ignored, so a single end closes the drawing.
    if (m_bDrawing || !m_pTexture) return;
    CCRenderer* renderer = CCRenderer::sharedRenderer();
    renderer->pushTarget(m_pTexture->getName(), m_nWidth, m_nHeight);
    // Drawn with y turned over, as a GL frame buffer stores it.
    renderer->pushTransform(CCAffineTransformMake(1, 0, 0, -1, 0, (float)m_nHeight));
    m_bDrawing = true;
}

void CCRenderTexture::beginWithClear(float r, float g, float b, float a) {
    begin();
    clear(r, g, b, a);
}

void CCRenderTexture::end() {
    if (!m_bDrawing) return;
    CCRenderer* renderer = CCRenderer::sharedRenderer();
    // Undone in the reverse order of begin.
    renderer->popTransform();
    renderer->popTarget();
    m_bDrawing = false;
}

void CCRenderTexture::clear(float r, float g, float b, float a) {
    if (!m_pTexture) return;
    bool wasDrawing = m_bDrawing;
    // Opens the target just for the clear; inside an open begin it is left open.
    if (!wasDrawing) begin();
    // Clamps and rounds to nearest: 0.5 becomes 128.
    auto byte = [](float v) { return (GLubyte)(std::min(1.0f, std::max(0.0f, v)) * 255 + 0.5f); };
    // Quads queued earlier must go out first, or they would be drawn after the clear.
    CCRenderer::sharedRenderer()->flush();
    backend::activeBackend()->clearTarget(ccc4(byte(r), byte(g), byte(b), byte(a)));
    if (!wasDrawing) end();
}

void CCRenderTexture::draw() {
    if (m_pSprite) m_pSprite->visit();
}

NS_CC_END
