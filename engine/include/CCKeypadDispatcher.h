// The back and menu keys (Escape on the desktop).
#pragma once
#include <vector>
#include "CCObject.h"

NS_CC_BEGIN

enum ccKeypadMSGType { kTypeBackClicked = 1, kTypeMenuClicked };

class CCKeypadDelegate {
public:
    virtual ~CCKeypadDelegate() = default;
    virtual void keyBackClicked() {}
    virtual void keyMenuClicked() {}
};

class CCKeypadDispatcher : public CCObject {
public:
    void addDelegate(CCKeypadDelegate* pDelegate);
    void removeDelegate(CCKeypadDelegate* pDelegate);
    bool dispatchKeypadMSG(ccKeypadMSGType nMsgType);

private:
    struct Entry {
        CCKeypadDelegate* delegate;
        bool removed;  // taken out during a dispatch; skipped until purged
    };
    std::vector<Entry> m_delegates;
    int m_nLocked = 0;
    std::vector<std::pair<CCKeypadDelegate*, bool>> m_pending;  // delegate, add
};

NS_CC_END
