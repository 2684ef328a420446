#include "CCEGLView.h"
#include "CCDirector.h"
#include "CCIMEDispatcher.h"
#include "EngineBackend.h"

NS_CC_BEGIN

CCEGLView::CCEGLView() {}

CCEGLView* CCEGLView::sharedOpenGLView() {
    static CCEGLView* view = new CCEGLView();
    return view;
}

void CCEGLView::setFrameSize(float width, float height) {
    if (width > 0 && height > 0) m_frameSize = CCSize(width, height);
}

void CCEGLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    if (!(width > 0 && height > 0)) {
        CCLog("setDesignResolutionSize: %g x %g ignored", width, height);
        return;
    }
    // Every policy is shown as exact fit: the design space covers the whole window.
    m_designSize = CCSize(width, height);
    m_policy = policy;
    backend::activeBackend()->setDesignSize(m_designSize);
}

// The desktop has no on-screen keyboard: text comes from the real keyboard (and the desktop's
// input method). The keyboard notifications still go out, with an empty keyboard rectangle,
// so layers that move themselves for the keyboard move back when it "hides".
void CCEGLView::setIMEKeyboardState(bool bOpen) {
    backend::activeBackend()->setTextInputActive(bOpen);
    if (bOpen == m_keyboardOpen) return;
    m_keyboardOpen = bOpen;
    CCIMEKeyboardNotificationInfo info;
    CCIMEDispatcher* ime = CCIMEDispatcher::sharedDispatcher();
    if (bOpen) {
        ime->dispatchKeyboardWillShow(info);
        ime->dispatchKeyboardDidShow(info);
    } else {
        ime->dispatchKeyboardWillHide(info);
        ime->dispatchKeyboardDidHide(info);
    }
}

void CCEGLView::end() { CCDirector::sharedDirector()->end(); }

// The window's title is given when the backend opens it.
void CCEGLView::setViewName(const char*) {}

NS_CC_END
