// An off-screen picture that nodes can be drawn into between begin() and end(). Like the
// phone engine's, its texture holds the picture upside down: the render texture's own sprite
// is flipped, but a plain sprite of getSprite()->getTexture() shows it upside down.
#pragma once
#include "CCNode.h"
#include "CCSprite.h"
#include "CCTexture2D.h"

NS_CC_BEGIN

class CCRenderTexture : public CCNode {
public:
    ~CCRenderTexture() override;
    static CCRenderTexture* create(int w, int h);
    static CCRenderTexture* create(int w, int h, CCTexture2DPixelFormat format);
    bool initWithWidthAndHeight(int w, int h, CCTexture2DPixelFormat format);

    // Until end(), visit() draws into this texture (a node is drawn with its own transform
    // only, as if its parent were the texture).
    void begin();
    void beginWithClear(float r, float g, float b, float a);
    void end();
    // Fills the whole texture with a colour (components 0..1).
    void clear(float r, float g, float b, float a);

    CCSprite* getSprite() { return m_pSprite; }
    void setSprite(CCSprite* sprite);

    void draw() override;

protected:
    CCRenderTexture() = default;
    int m_nWidth = 0;
    int m_nHeight = 0;
    CCTexture2D* m_pTexture = nullptr;
    CCSprite* m_pSprite = nullptr;
    bool m_bDrawing = false;
};

NS_CC_END
