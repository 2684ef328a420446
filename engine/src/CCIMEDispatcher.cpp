/*
 * Keeps the registered text-input delegates and the one that is attached, which alone receives
 * typed text. Delegates register in their constructor and leave in their destructor. attachWithIME
 * and detachWithIME ask the dispatcher first and switch the view's keyboard state only when it
 * agrees; the view then sends its keyboard notifications back through the dispatcher to the
 * registered delegates.
 */
#include "CCIMEDispatcher.h"
#include <algorithm>
#include "CCEGLView.h"

NS_CC_BEGIN

// ---- CCIMEDelegate ------------------------------------------------------------------------

CCIMEDelegate::CCIMEDelegate() { CCIMEDispatcher::sharedDispatcher()->addDelegate(this); }

CCIMEDelegate::~CCIMEDelegate() {
    CCIMEDispatcher* dispatcher = CCIMEDispatcher::sharedDispatcher();
    // This must be read before removeDelegate, which clears the attachment.
    bool attached = dispatcher->attachedDelegate() == this;
    dispatcher->removeDelegate(this);
    // Nothing receives the keyboard's text any more.
    if (attached) CCEGLView::sharedOpenGLView()->setIMEKeyboardState(false);
}

bool CCIMEDelegate::attachWithIME() {
    if (!CCIMEDispatcher::sharedDispatcher()->attachDelegateWithIME(this)) return false;
    CCEGLView::sharedOpenGLView()->setIMEKeyboardState(true);
    return true;
}

bool CCIMEDelegate::detachWithIME() {
    if (!CCIMEDispatcher::sharedDispatcher()->detachDelegateWithIME(this)) return false;
    CCEGLView::sharedOpenGLView()->setIMEKeyboardState(false);
    return true;
}

// ---- CCIMEDispatcher ----------------------------------------------------------------------

CCIMEDispatcher* CCIMEDispatcher::sharedDispatcher() {
    // Never destroyed: delegates that outlive static destruction still unregister safely.
    static CCIMEDispatcher* dispatcher = new CCIMEDispatcher();
    return dispatcher;
}

void CCIMEDispatcher::addDelegate(CCIMEDelegate* pDelegate) {
    if (!pDelegate || std::find(m_delegates.begin(), m_delegates.end(), pDelegate) != m_delegates.end()) return;
    m_delegates.push_back(pDelegate);
}

void CCIMEDispatcher::removeDelegate(CCIMEDelegate* pDelegate) {
    if (!pDelegate) return;
    // Cleared without calling didDetachWithIME: the call may come from the base destructor, when
    // the derived part of the delegate is already gone.
    if (m_attached == pDelegate) m_attached = nullptr;
    m_delegates.erase(std::remove(m_delegates.begin(), m_delegates.end(), pDelegate), m_delegates.end());
}

bool CCIMEDispatcher::attachDelegateWithIME(CCIMEDelegate* pDelegate) {
    // Only a registered delegate can attach, so m_attached points into the list or is null.
    if (!pDelegate || std::find(m_delegates.begin(), m_delegates.end(), pDelegate) == m_delegates.end())
        return false;
    // Attaching again succeeds without a second round of callbacks.
    if (m_attached == pDelegate) return true;
    if (m_attached) {
        // The current one must agree to let go, and the new one to take over.
        if (!m_attached->canDetachWithIME() || !pDelegate->canAttachWithIME()) return false;
        CCIMEDelegate* old = m_attached;
        // Cleared before the callback, so the old delegate already finds itself detached when
        // didDetachWithIME runs.
        m_attached = nullptr;
        old->didDetachWithIME();
    } else if (!pDelegate->canAttachWithIME()) {
        // A refusal here leaves nothing attached, as before the call.
        return false;
    }
    m_attached = pDelegate;
    pDelegate->didAttachWithIME();
    return true;
}

bool CCIMEDispatcher::detachDelegateWithIME(CCIMEDelegate* pDelegate) {
    if (!pDelegate || m_attached != pDelegate) return false;
    // The delegate can refuse, and then detachWithIME leaves the keyboard open.
    if (!pDelegate->canDetachWithIME()) return false;
    m_attached = nullptr;
    pDelegate->didDetachWithIME();
    return true;
}

void CCIMEDispatcher::dispatchInsertText(const char* pText, int nLen) {
    if (!m_attached || !pText || nLen <= 0) return;
    m_attached->insertText(pText, nLen);
}

void CCIMEDispatcher::dispatchDeleteBackward() {
    if (m_attached) m_attached->deleteBackward();
}

const char* CCIMEDispatcher::getContentText() {
    const char* text = m_attached ? m_attached->getContentText() : nullptr;
    // Callers get an empty string, not null, when nothing is attached or the delegate has no text.
    return text ? text : "";
}

namespace {

typedef void (CCIMEDelegate::*KeyboardNotification)(CCIMEKeyboardNotificationInfo&);

// Every delegate hears a notification; one that an earlier delegate's handler removed (or
// destroyed) is skipped.
void notifyAll(const std::vector<CCIMEDelegate*>& delegates, KeyboardNotification method,
               CCIMEKeyboardNotificationInfo& info) {
    // Handlers may add or remove delegates, which would invalidate an iterator over the live list.
    // The loop walks this copy but checks membership in the live list, which the reference still
    // shows; a delegate added meanwhile waits for the next notification.
    std::vector<CCIMEDelegate*> snapshot = delegates;
    for (CCIMEDelegate* d : snapshot)
        if (std::find(delegates.begin(), delegates.end(), d) != delegates.end()) (d->*method)(info);
}

}  // namespace

void CCIMEDispatcher::dispatchKeyboardWillShow(CCIMEKeyboardNotificationInfo& info) {
    notifyAll(m_delegates, &CCIMEDelegate::keyboardWillShow, info);
}

void CCIMEDispatcher::dispatchKeyboardDidShow(CCIMEKeyboardNotificationInfo& info) {
    notifyAll(m_delegates, &CCIMEDelegate::keyboardDidShow, info);
}

void CCIMEDispatcher::dispatchKeyboardWillHide(CCIMEKeyboardNotificationInfo& info) {
    notifyAll(m_delegates, &CCIMEDelegate::keyboardWillHide, info);
}

void CCIMEDispatcher::dispatchKeyboardDidHide(CCIMEKeyboardNotificationInfo& info) {
    notifyAll(m_delegates, &CCIMEDelegate::keyboardDidHide, info);
}

NS_CC_END
