// A texture held by the backend, with its size in pixels and its content size in points.
#pragma once
#include <string>
#include "CCObject.h"
#include "CCGeometry.h"
#include "EngineBackend.h"

NS_CC_BEGIN

typedef enum {
    kCCTexture2DPixelFormat_RGBA8888 = 0,
    kCCTexture2DPixelFormat_RGB888,
    kCCTexture2DPixelFormat_RGB565,
    kCCTexture2DPixelFormat_A8,
    kCCTexture2DPixelFormat_I8,
    kCCTexture2DPixelFormat_AI88,
    kCCTexture2DPixelFormat_RGBA4444,
    kCCTexture2DPixelFormat_RGB5A1,
    kCCTexture2DPixelFormat_PVRTC4,
    kCCTexture2DPixelFormat_PVRTC2,
    kCCTexture2DPixelFormat_Default = kCCTexture2DPixelFormat_RGBA8888,
} CCTexture2DPixelFormat;

class CCTexture2D : public CCObject {
public:
    CCTexture2D();
    ~CCTexture2D() override;

    // Raw pixels, rows top to bottom. RGBA8888 and RGB888 are accepted. The content size may
    // differ from the pixel size: the pixels are stretched over it.
    bool initWithData(const void* data, CCTexture2DPixelFormat pixelFormat, unsigned int pixelsWide,
                      unsigned int pixelsHigh, const CCSize& contentSize);
    // An image file at a full path, in the current default pixel format. False when it can't be read.
    bool initWithImageFile(const std::string& fullPath);
    // Straight-alpha RGBA pixels shown over contentSize (text, generated pictures).
    bool initWithImage(const backend::Image& image, const CCSize& contentSize);
    // A texture the backend can draw into (render textures).
    bool initAsRenderTarget(int width, int height);

    unsigned int getPixelsWide() const { return m_uPixelsWide; }
    unsigned int getPixelsHigh() const { return m_uPixelsHigh; }
    const CCSize& getContentSize() const { return m_tContentSize; }
    CCSize getContentSizeInPixels() const { return CCSize((float)m_uPixelsWide, (float)m_uPixelsHigh); }
    CCTexture2DPixelFormat getPixelFormat() const { return m_ePixelFormat; }
    // The backend's texture id (0 for none).
    GLuint getName() const { return m_uName; }
    backend::TextureId getBackendTexture() const { return m_uName; }
    bool isRenderTarget() const { return m_bRenderTarget; }

    // The format that textures loaded from files are kept in. Sprite sheets switch it
    // around their loads.
    static void setDefaultAlphaPixelFormat(CCTexture2DPixelFormat format);
    static CCTexture2DPixelFormat defaultAlphaPixelFormat();
    // While on, image files are decoded after the next frame is shown rather than at once
    // (big sheets not needed for the first frames); their size is known at once, and a picture
    // that a frame draws before then is decoded when it is drawn.
    static void setDecodeAfterFrame(bool later);
    static bool decodeAfterFrame();

    // Blending and filtering are fixed in this engine; kept for callers.
    void setAntiAliasTexParameters() {}
    void setAliasTexParameters() {}

private:
    void releaseBackendTexture();

    GLuint m_uName = 0;
    unsigned int m_uPixelsWide = 0;
    unsigned int m_uPixelsHigh = 0;
    CCSize m_tContentSize;
    CCTexture2DPixelFormat m_ePixelFormat = kCCTexture2DPixelFormat_RGBA8888;
    bool m_bRenderTarget = false;
};

NS_CC_END
