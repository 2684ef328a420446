// Text input: the attached delegate receives inserted text and backspaces; every
// delegate hears the keyboard notifications.
#pragma once
#include <string>
#include <vector>
#include "CCGeometry.h"

// Splits text input between delegates, which supply overridable hooks, and one dispatcher, which
// keeps the list of delegates and the one attached. Each class befriends the other, so outside
// code attaches through the delegate's public methods, while the hooks and the registration calls
// stay protected.
NS_CC_BEGIN

struct CCIMEKeyboardNotificationInfo {
    CCRect begin;
    CCRect end;
    float duration = 0;
};

class CCIMEDelegate {
public:
    virtual ~CCIMEDelegate();
    virtual bool attachWithIME();
    virtual bool detachWithIME();

protected:
    CCIMEDelegate();
    friend class CCIMEDispatcher;
    // False by default, as is canDetachWithIME; a class that wants to take text overrides it.
    virtual bool canAttachWithIME() { return false; }
    virtual void didAttachWithIME() {}
    virtual bool canDetachWithIME() { return false; }
    virtual void didDetachWithIME() {}
    virtual void insertText(const char* text, int len) {}
    virtual void deleteBackward() {}
    // The result is a bare pointer, so an override must return storage that outlives the call,
    // such as a member string's buffer, not a local's.
    virtual const char* getContentText() { return ""; }
    virtual void keyboardWillShow(CCIMEKeyboardNotificationInfo& info) {}
    virtual void keyboardDidShow(CCIMEKeyboardNotificationInfo& info) {}
    virtual void keyboardWillHide(CCIMEKeyboardNotificationInfo& info) {}
    virtual void keyboardDidHide(CCIMEKeyboardNotificationInfo& info) {}
};

class CCIMEDispatcher {
public:
    static CCIMEDispatcher* sharedDispatcher();
    void dispatchInsertText(const char* pText, int nLen);
    void dispatchDeleteBackward();
    const char* getContentText();
    void dispatchKeyboardWillShow(CCIMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidShow(CCIMEKeyboardNotificationInfo& info);
    void dispatchKeyboardWillHide(CCIMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidHide(CCIMEKeyboardNotificationInfo& info);
    // The delegate that currently receives text, or null.
    CCIMEDelegate* attachedDelegate() const { return m_attached; }

protected:
    friend class CCIMEDelegate;
    void addDelegate(CCIMEDelegate* pDelegate);
    bool attachDelegateWithIME(CCIMEDelegate* pDelegate);
    bool detachDelegateWithIME(CCIMEDelegate* pDelegate);
    void removeDelegate(CCIMEDelegate* pDelegate);

private:
    // Raw pointers that own nothing: a delegate must be taken out before it is destroyed, or the
    // entry dangles.
    std::vector<CCIMEDelegate*> m_delegates;
    CCIMEDelegate* m_attached = nullptr;
};

NS_CC_END
