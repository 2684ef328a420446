/*
 * Wraps one texture held by the active rendering backend, keeping its id together with its pixel
 * size, content size and format. The initialisers fill it from pixels, from an image file or as a
 * render target; raw pixels are first widened to RGBA and then take the image path. The new
 * backend texture is made before the old one is given up, so a failed call leaves the object as it
 * was. Two file-wide settings, the default format and deferred decoding, affect only later loads
 * from files.
 */
#include "CCTexture2D.h"

NS_CC_BEGIN

namespace {
CCTexture2DPixelFormat s_defaultAlphaPixelFormat = kCCTexture2DPixelFormat_Default;
bool s_decodeAfterFrame = false;
// Larger textures than this are refused rather than allocated.
const unsigned int kMaxTextureSide = 8192;
}  // namespace

CCTexture2D::CCTexture2D() {}

CCTexture2D::~CCTexture2D() { releaseBackendTexture(); }

// An id of 0 means there is no texture, so a second call does nothing.
void CCTexture2D::releaseBackendTexture() {
    if (m_uName) backend::activeBackend()->destroyTexture(m_uName);
    m_uName = 0;
}

bool CCTexture2D::initWithData(const void* data, CCTexture2DPixelFormat pixelFormat, unsigned int pixelsWide,
                               unsigned int pixelsHigh, const CCSize& contentSize) {
    if (!data || pixelsWide == 0 || pixelsHigh == 0 || pixelsWide > kMaxTextureSide || pixelsHigh > kMaxTextureSide)
        return false;
    if (pixelFormat != kCCTexture2DPixelFormat_RGBA8888 && pixelFormat != kCCTexture2DPixelFormat_RGB888) {
        CCLog("CCTexture2D: pixel format %d is not supported for raw data", (int)pixelFormat);
        return false;
    }
    backend::Image image;
    image.width = (int)pixelsWide;
    image.height = (int)pixelsHigh;
    // With sides of at most 8192, count * 4 stays at or below 268435456 bytes.
    size_t count = (size_t)pixelsWide * pixelsHigh;
    const uint8_t* src = static_cast<const uint8_t*>(data);
    if (pixelFormat == kCCTexture2DPixelFormat_RGBA8888) {
        image.rgba.assign(src, src + count * 4);
    } else {
        image.rgba.resize(count * 4);
        // Three source bytes become four with full alpha: pixel 2 is read from bytes 6 to 8 and
        // written to bytes 8 to 11.
        for (size_t i = 0; i < count; ++i) {
            image.rgba[i * 4 + 0] = src[i * 3 + 0];
            image.rgba[i * 4 + 1] = src[i * 3 + 1];
            image.rgba[i * 4 + 2] = src[i * 3 + 2];
            image.rgba[i * 4 + 3] = 255;
        }
    }
    if (!initWithImage(image, contentSize)) return false;
    // initWithImage has just recorded RGBA8888, so the caller's format is set after it. The pixels
    // given to the backend are RGBA in either case.
    m_ePixelFormat = pixelFormat;
    return true;
}

bool CCTexture2D::initWithImage(const backend::Image& image, const CCSize& contentSize) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() < (size_t)image.width * (size_t)image.height * 4)
        return false;
    backend::TextureId id = backend::activeBackend()->createTexture(image);
    if (!id) return false;
    releaseBackendTexture();
    m_uName = id;
    m_uPixelsWide = (unsigned int)image.width;
    m_uPixelsHigh = (unsigned int)image.height;
    m_tContentSize = contentSize;
    m_ePixelFormat = kCCTexture2DPixelFormat_RGBA8888;
    m_bRenderTarget = false;
    return true;
}

bool CCTexture2D::initWithImageFile(const std::string& fullPath) {
    int w = 0, h = 0;
    backend::Backend* b = backend::activeBackend();
    // Even with decoding put off, the size must be known on return: a width or height still at 0
    // counts as a failure below.
    backend::TextureId id = s_decodeAfterFrame ? b->loadTextureLater(fullPath, &w, &h) : b->loadTexture(fullPath, &w, &h);
    if (!id) return false;
    if (w <= 0 || h <= 0) {
        // The id is not in m_uName yet, so the destructor would not free it.
        backend::activeBackend()->destroyTexture(id);
        return false;
    }
    releaseBackendTexture();
    m_uName = id;
    m_uPixelsWide = (unsigned int)w;
    m_uPixelsHigh = (unsigned int)h;
    m_tContentSize = CCSize((float)w, (float)h);
    // The default format is only recorded here; the load call above does not receive it.
    m_ePixelFormat = s_defaultAlphaPixelFormat;
    m_bRenderTarget = false;
    return true;
}

bool CCTexture2D::initAsRenderTarget(int width, int height) {
    if (width <= 0 || height <= 0 || (unsigned int)width > kMaxTextureSide || (unsigned int)height > kMaxTextureSide)
        return false;
    backend::TextureId id = backend::activeBackend()->createRenderTarget(width, height);
    if (!id) return false;
    releaseBackendTexture();
    m_uName = id;
    m_uPixelsWide = (unsigned int)width;
    m_uPixelsHigh = (unsigned int)height;
    m_tContentSize = CCSize((float)width, (float)height);
    m_ePixelFormat = kCCTexture2DPixelFormat_RGBA8888;
    m_bRenderTarget = true;
    return true;
}

void CCTexture2D::setDefaultAlphaPixelFormat(CCTexture2DPixelFormat format) { s_defaultAlphaPixelFormat = format; }

CCTexture2DPixelFormat CCTexture2D::defaultAlphaPixelFormat() { return s_defaultAlphaPixelFormat; }

void CCTexture2D::setDecodeAfterFrame(bool later) { s_decodeAfterFrame = later; }

bool CCTexture2D::decodeAfterFrame() { return s_decodeAfterFrame; }

NS_CC_END
