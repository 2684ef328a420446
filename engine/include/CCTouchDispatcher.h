// Hands touches to the registered delegates: targeted ones first, lowest priority number
// first; among equal priorities the delegate registered last is served first.
//
// A modal delegate (a dialog) is targeted and swallowing, and while its node is shown (running
// and visible with every ancestor) nothing drawn below it hears a touch, whatever the priority
// numbers say: a touch that begins is offered only to the delegates of the modal node itself,
// of nodes inside it and of nodes drawn above it (and to delegates that are no nodes), and a
// touch that something below claimed before the modal node showed is cancelled to its holder
// at its next move or end. Among several shown modal nodes the one drawn on top rules.
#pragma once
#include <vector>
#include "CCObject.h"

NS_CC_BEGIN

class CCTouch;
class CCSet;
class CCEvent;
class CCNode;

class CCTouchDelegate {
public:
    virtual ~CCTouchDelegate() = default;
    // Targeted: claim the touch by returning true from ccTouchBegan.
    virtual bool ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) { return false; }
    virtual void ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent) {}
    virtual void ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent) {}
    virtual void ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent) {}
    // Standard: every touch of the event.
    virtual void ccTouchesBegan(CCSet* pTouches, CCEvent* pEvent) {}
    virtual void ccTouchesMoved(CCSet* pTouches, CCEvent* pEvent) {}
    virtual void ccTouchesEnded(CCSet* pTouches, CCEvent* pEvent) {}
    virtual void ccTouchesCancelled(CCSet* pTouches, CCEvent* pEvent) {}
};

enum ccTouchType { CCTOUCHBEGAN, CCTOUCHMOVED, CCTOUCHENDED, CCTOUCHCANCELLED, ccTouchMax };

class CCTouchDispatcher : public CCObject {
public:
    CCTouchDispatcher();
    ~CCTouchDispatcher() override;
    bool init() { return true; }

    bool isDispatchEvents() const { return m_bDispatchEvents; }
    void setDispatchEvents(bool b) { m_bDispatchEvents = b; }

    void addStandardDelegate(CCTouchDelegate* pDelegate, int nPriority);
    void addTargetedDelegate(CCTouchDelegate* pDelegate, int nPriority, bool bSwallowsTouches);
    // Targeted, swallowing and modal (see above).
    void addModalDelegate(CCTouchDelegate* pDelegate, int nPriority);
    void removeDelegate(CCTouchDelegate* pDelegate);
    void removeAllDelegates();
    void setPriority(int nPriority, CCTouchDelegate* pDelegate);
    bool isRegistered(CCTouchDelegate* pDelegate) const;

    void touches(CCSet* pTouches, CCEvent* pEvent, unsigned int uIndex);
    void touchesBegan(CCSet* touches, CCEvent* pEvent);
    void touchesMoved(CCSet* touches, CCEvent* pEvent);
    void touchesEnded(CCSet* touches, CCEvent* pEvent);
    void touchesCancelled(CCSet* touches, CCEvent* pEvent);

private:
    struct Handler {
        CCTouchDelegate* delegate;
        CCObject* object;  // the delegate as a CCObject (retained while registered), or null
        int priority;
        bool swallows;
        bool modal;
        bool removed;  // taken out during a dispatch; skipped until purged
        // The touches it follows (targeted: claimed; standard: begun while it was
        // registered); compared, never dereferenced.
        std::vector<CCTouch*> claimed;
    };
    struct Pending {
        enum Op { Add, Remove, RemoveAll, SetPriority } op;
        bool targeted;
        CCTouchDelegate* delegate;
        int priority;
        bool swallows;
        bool modal;
    };
    void add(bool targeted, CCTouchDelegate* d, int priority, bool swallows, bool modal);
    void forceAdd(bool targeted, CCTouchDelegate* d, int priority, bool swallows, bool modal);
    void forceRemove(CCTouchDelegate* d);
    void forceRemoveAll();
    void forceSetPriority(int priority, CCTouchDelegate* d);
    void markRemoved(CCTouchDelegate* d);
    void applyPending();
    Handler* find(CCTouchDelegate* d);
    // The shown modal node drawn on top (registered, or added during this dispatch), or null.
    CCNode* topModal() const;
    // Whether the delegate's node lies below the modal node (never for a null modal node).
    static bool isCovered(CCTouchDelegate* d, CCNode* modal);
    std::vector<Handler> m_targeted;
    std::vector<Handler> m_standard;
    std::vector<Pending> m_pending;
    int m_nLocked = 0;  // dispatch depth; changes wait until it is back to 0
    bool m_bDispatchEvents = true;
};

NS_CC_END
