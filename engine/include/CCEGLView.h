// The view: the window (or the headless frame) and the design resolution over it.
#pragma once
#include "CCGeometry.h"

NS_CC_BEGIN

enum ResolutionPolicy { kResolutionExactFit, kResolutionNoBorder, kResolutionShowAll, kResolutionFixedHeight,
                        kResolutionFixedWidth, kResolutionUnKnown };

class CCEGLView {
public:
    static CCEGLView* sharedOpenGLView();
    // The frame size in pixels (the window's client size).
    const CCSize& getFrameSize() const { return m_frameSize; }
    void setFrameSize(float width, float height);
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    const CCSize& getDesignResolutionSize() const { return m_designSize; }
    CCSize getVisibleSize() const { return m_designSize; }
    CCPoint getVisibleOrigin() const { return CCPointZero; }
    float getScaleX() const { return m_designSize.width > 0 ? m_frameSize.width / m_designSize.width : 1; }
    float getScaleY() const { return m_designSize.height > 0 ? m_frameSize.height / m_designSize.height : 1; }
    // Shows or hides the keyboard: on the desktop, starts or stops text input.
    void setIMEKeyboardState(bool bOpen);
    bool isOpenGLReady() const { return true; }
    void end();
    void swapBuffers() {}
    void setViewName(const char* name);

private:
    CCEGLView();
    CCSize m_frameSize{1280, 768};
    CCSize m_designSize{1280, 768};
    ResolutionPolicy m_policy = kResolutionExactFit;
    bool m_keyboardOpen = false;
};

NS_CC_END
