/*
 * Hands touch events to registered delegates in ascending order of priority number: first to the
 * targeted ones, touch by touch, then to the standard ones, as a set of the touches that nobody
 * swallowed. While a dispatch runs a lock count is up, and registration changes made by callbacks
 * are queued until the outermost dispatch ends, so the handler lists keep their size and order
 * under the loops. The topmost shown modal node covers the nodes drawn before it, and handlers
 * remember the touches they follow so that covering can end these with a cancel.
 */
#include "CCTouchDispatcher.h"
#include <algorithm>
#include "CCArray.h"
#include "CCNode.h"
#include "CCTouch.h"

NS_CC_BEGIN

CCTouchDispatcher::CCTouchDispatcher() = default;

CCTouchDispatcher::~CCTouchDispatcher() {
    // With the lock cleared, a delegate whose destructor calls removeDelegate is handled at once
    // and does not append to m_pending while the loop walks it. The references of queued adds
    // belong to no handler yet, so forceRemoveAll would miss them.
    m_nLocked = 0;
    for (Pending& p : m_pending)
        if (p.op == Pending::Add)
            if (CCObject* o = dynamic_cast<CCObject*>(p.delegate)) o->release();
    m_pending.clear();
    forceRemoveAll();
}

// ---- registration ---------------------------------------------------------------------

void CCTouchDispatcher::addStandardDelegate(CCTouchDelegate* pDelegate, int nPriority) {
    add(false, pDelegate, nPriority, false, false);
}

void CCTouchDispatcher::addTargetedDelegate(CCTouchDelegate* pDelegate, int nPriority, bool bSwallowsTouches) {
    add(true, pDelegate, nPriority, bSwallowsTouches, false);
}

void CCTouchDispatcher::addModalDelegate(CCTouchDelegate* pDelegate, int nPriority) {
    add(true, pDelegate, nPriority, true, true);
}

// The reference is taken before the lock is looked at, so a delegate added during a dispatch stays
// alive until its queued add is applied. A delegate that is not a CCObject gets no reference and
// must be removed before it is destroyed.
void CCTouchDispatcher::add(bool targeted, CCTouchDelegate* d, int priority, bool swallows, bool modal) {
    if (!d) return;
    CCObject* obj = dynamic_cast<CCObject*>(d);
    CC_SAFE_RETAIN(obj);
    if (m_nLocked) {
        m_pending.push_back(Pending{Pending::Add, targeted, d, priority, swallows, modal});
        return;
    }
    forceAdd(targeted, d, priority, swallows, modal);
}

void CCTouchDispatcher::removeDelegate(CCTouchDelegate* pDelegate) {
    if (!pDelegate) return;
    if (m_nLocked) {
        // Not called again in this dispatch; dropped (and released) once it is over.
        markRemoved(pDelegate);
        m_pending.push_back(Pending{Pending::Remove, false, pDelegate, 0, false, false});
        return;
    }
    forceRemove(pDelegate);
}

void CCTouchDispatcher::removeAllDelegates() {
    if (m_nLocked) {
        // Handlers are flagged, not erased, because a running loop indexes these vectors; it skips
        // the flagged ones.
        for (Handler& h : m_targeted) h.removed = true;
        for (Handler& h : m_standard) h.removed = true;
        m_pending.push_back(Pending{Pending::RemoveAll, false, nullptr, 0, false, false});
        return;
    }
    forceRemoveAll();
}

void CCTouchDispatcher::setPriority(int nPriority, CCTouchDelegate* pDelegate) {
    if (!pDelegate) return;
    if (m_nLocked) {
        // Sorting now would move handlers under the running loop, which could then serve one twice
        // or miss one. The old priority holds until the dispatch ends.
        m_pending.push_back(Pending{Pending::SetPriority, false, pDelegate, nPriority, false, false});
        return;
    }
    forceSetPriority(nPriority, pDelegate);
}

// Answers as if the queue had been applied, by replaying it in order on top of the handlers:
// Remove then Add of one delegate gives true, Add then Remove gives false.
bool CCTouchDispatcher::isRegistered(CCTouchDelegate* pDelegate) const {
    bool registered = false;
    for (const Handler& h : m_targeted)
        if (h.delegate == pDelegate && !h.removed) registered = true;
    for (const Handler& h : m_standard)
        if (h.delegate == pDelegate && !h.removed) registered = true;
    // What the dispatch in progress will change when it ends.
    for (const Pending& p : m_pending) {
        if (p.op == Pending::RemoveAll) registered = false;
        else if (p.delegate == pDelegate && p.op == Pending::Add) registered = true;
        else if (p.delegate == pDelegate && p.op == Pending::Remove) registered = false;
    }
    return registered;
}

CCTouchDispatcher::Handler* CCTouchDispatcher::find(CCTouchDelegate* d) {
    for (Handler& h : m_targeted)
        if (h.delegate == d) return &h;
    for (Handler& h : m_standard)
        if (h.delegate == d) return &h;
    return nullptr;
}

// The object reference taken by the add call passes to the handler (or is dropped).
void CCTouchDispatcher::forceAdd(bool targeted, CCTouchDelegate* d, int priority, bool swallows, bool modal) {
    CCObject* obj = dynamic_cast<CCObject*>(d);
    // find looks in both lists, so a delegate has one registration at a time, targeted or
    // standard. A Remove and an Add queued in the same dispatch still work, since the old handler
    // is erased before the add gets here.
    if (find(d)) {
        CCLog("CCTouchDispatcher: delegate already registered; ignored");
        // The first registration keeps its priority and flags; only the extra reference taken by
        // add is given back.
        CC_SAFE_RELEASE(obj);
        return;
    }
    std::vector<Handler>& list = targeted ? m_targeted : m_standard;
    // Before every handler of the same or a higher priority number: among equal priorities
    // the latest registration is served first.
    auto pos = std::find_if(list.begin(), list.end(), [priority](const Handler& h) { return h.priority >= priority; });
    // With priorities 0, 5, 5 in the list, a new 5 goes in at index 1, ahead of both. The search
    // relies on the list being sorted, which this insertion and forceSetPriority maintain.
    list.insert(pos, Handler{d, obj, priority, swallows, modal, false, {}});
}

void CCTouchDispatcher::forceRemove(CCTouchDelegate* d) {
    for (std::vector<Handler>* list : {&m_targeted, &m_standard}) {
        for (auto it = list->begin(); it != list->end(); ++it) {
            if (it->delegate != d) continue;
            CCObject* obj = it->object;
            list->erase(it);
            // Released last: the delegate's destructor may call back into the dispatcher.
            CC_SAFE_RELEASE(obj);
            return;
        }
    }
}

void CCTouchDispatcher::forceRemoveAll() {
    // The lists are emptied before anything is released, so a delegate's destructor that calls
    // back finds no handlers and cannot disturb the loops below.
    std::vector<Handler> targeted, standard;
    targeted.swap(m_targeted);
    standard.swap(m_standard);
    for (Handler& h : targeted) CC_SAFE_RELEASE(h.object);
    for (Handler& h : standard) CC_SAFE_RELEASE(h.object);
}

void CCTouchDispatcher::forceSetPriority(int priority, CCTouchDelegate* d) {
    for (std::vector<Handler>* list : {&m_targeted, &m_standard}) {
        for (Handler& h : *list) {
            if (h.delegate != d) continue;
            if (h.priority == priority) return;
            h.priority = priority;
            // A stable sort keeps the present order among equals, unlike a new registration, which
            // goes first. A handler changed from 0 to 5 lands before the others at 5, and one
            // changed from 9 to 5 lands after them.
            std::stable_sort(list->begin(), list->end(),
                             [](const Handler& a, const Handler& b) { return a.priority < b.priority; });
            return;
        }
    }
}

void CCTouchDispatcher::markRemoved(CCTouchDelegate* d) {
    for (Handler& h : m_targeted)
        if (h.delegate == d) h.removed = true;
    for (Handler& h : m_standard)
        if (h.delegate == d) h.removed = true;
}

void CCTouchDispatcher::applyPending() {
    while (!m_pending.empty()) {
        std::vector<Pending> pending;
        // The queue is moved to a local before it is walked, so anything queued by code that a
        // release runs goes into a fresh vector and not the one being iterated. The outer loop
        // repeats until nothing is left.
        pending.swap(m_pending);
        for (const Pending& p : pending) {
            switch (p.op) {
                case Pending::Add: forceAdd(p.targeted, p.delegate, p.priority, p.swallows, p.modal); break;
                case Pending::Remove: forceRemove(p.delegate); break;
                case Pending::RemoveAll: forceRemoveAll(); break;
                case Pending::SetPriority: forceSetPriority(p.priority, p.delegate); break;
            }
        }
    }
}

// ---- modal delegates ----------------------------------------------------------------------

namespace {

// Running, and visible with every ancestor.
bool isShown(CCNode* node) {
    if (!node->isRunning()) return false;
    for (CCNode* n = node; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

// The node's ancestors from the root down, and the node.
std::vector<CCNode*> lineage(CCNode* node) {
    std::vector<CCNode*> line;
    for (CCNode* n = node; n; n = n->getParent()) line.push_back(n);
    std::reverse(line.begin(), line.end());
    return line;
}

// Whether a is drawn after b: siblings by z order, then by arrival; a node before the nodes
// inside it. False for nodes of different trees and for a node and itself.
bool drawnAfter(CCNode* a, CCNode* b) {
    // Both paths run from the root down, so they share a beginning and part at one level. Equal
    // roots guarantee that at least the first entries match.
    const std::vector<CCNode*> la = lineage(a), lb = lineage(b);
    if (la.front() != lb.front() || a == b) return false;
    size_t i = 0;
    while (i < la.size() && i < lb.size() && la[i] == lb[i]) ++i;
    if (i == lb.size()) return true;   // a lies inside b
    if (i == la.size()) return false;  // b lies inside a
    // x and y are the siblings where the paths part. For root/A/p and root/B/q they are A and B,
    // so the z orders of p and q themselves play no part.
    CCNode* x = la[i];
    CCNode* y = lb[i];
    if (x->getZOrder() != y->getZOrder()) return x->getZOrder() > y->getZOrder();
    return x->getOrderOfArrival() > y->getOrderOfArrival();
}

}  // namespace

// Finds the shown modal node that is drawn last, or null if there is none. Modal delegates that
// are not nodes are passed over, and between nodes of different trees the one found first stays.
// Queued adds count too, so a dialog opened by one touch already covers the nodes below it for the
// next touch of the same dispatch.
CCNode* CCTouchDispatcher::topModal() const {
    CCNode* top = nullptr;
    auto consider = [&top](CCTouchDelegate* d) {
        CCNode* node = dynamic_cast<CCNode*>(d);
        if (node && isShown(node) && (!top || drawnAfter(node, top))) top = node;
    };
    for (const Handler& h : m_targeted)
        if (h.modal && !h.removed) consider(h.delegate);
    // Added during this dispatch and not taken out again.
    for (size_t i = 0; i < m_pending.size(); ++i) {
        const Pending& p = m_pending[i];
        if (p.op != Pending::Add || !p.modal) continue;
        bool stands = true;
        for (size_t j = i + 1; j < m_pending.size(); ++j) {
            const Pending& q = m_pending[j];
            // Only entries after the add can undo it: Add then Remove drops the node, Remove then
            // Add keeps it.
            if (q.op == Pending::RemoveAll || (q.op == Pending::Remove && q.delegate == p.delegate)) stands = false;
        }
        if (stands) consider(p.delegate);
    }
    return top;
}

// Covered are the nodes drawn before the modal one, its ancestors included. The modal node, the
// nodes inside it, nodes drawn later and delegates that are not nodes still get their touches.
bool CCTouchDispatcher::isCovered(CCTouchDelegate* d, CCNode* modal) {
    if (!modal) return false;
    CCNode* node = dynamic_cast<CCNode*>(d);
    if (!node || node == modal) return false;
    return drawnAfter(modal, node);
}

// ---- dispatch -------------------------------------------------------------------------

void CCTouchDispatcher::touches(CCSet* pTouches, CCEvent* pEvent, unsigned int uIndex) {
    if (!pTouches || uIndex >= ccTouchMax) return;
    // A count and not a flag, because a callback may start another dispatch, and the inner one
    // must not apply the queue while the outer loop is still running.
    ++m_nLocked;
    // The touches that no swallowing targeted delegate took: what the standard ones see.
    std::vector<CCTouch*> left;
    for (CCSetIterator it = pTouches->begin(); it != pTouches->end(); ++it) left.push_back(static_cast<CCTouch*>(*it));
    std::vector<CCTouch*> all = left;

    for (CCTouch* touch : all) {
        // Asked for every touch: handling the one before may have opened or closed a dialog.
        CCNode* modal = topModal();
        // m_targeted is not resized while locked, so indices stay valid.
        for (size_t i = 0; i < m_targeted.size(); ++i) {
            if (m_targeted[i].removed) continue;
            CCTouchDelegate* d = m_targeted[i].delegate;
            const bool covered = isCovered(d, modal);
            bool claimed = false;
            if (uIndex == CCTOUCHBEGAN) {
                if (covered) continue;
                claimed = d->ccTouchBegan(touch, pEvent);
                // The callback may have removed its own delegate. Such a handler does not start to
                // follow the touch, though its claim still swallows it below.
                if (claimed && !m_targeted[i].removed) m_targeted[i].claimed.push_back(touch);
            } else {
                std::vector<CCTouch*>& mine = m_targeted[i].claimed;
                auto it = std::find(mine.begin(), mine.end(), touch);
                if (it != mine.end()) {
                    // Later phases reach only the delegates that claimed the touch when it began.
                    // They count as claimed again, so a swallowing delegate also keeps the moves
                    // and the end from the handlers after it.
                    claimed = true;
                    // Covered by a dialog since it claimed the touch: the touch ends for it, cancelled.
                    if (covered || uIndex == CCTOUCHENDED || uIndex == CCTOUCHCANCELLED) mine.erase(it);
                    if (covered) d->ccTouchCancelled(touch, pEvent);
                    else if (uIndex == CCTOUCHMOVED) d->ccTouchMoved(touch, pEvent);
                    else if (uIndex == CCTOUCHENDED) d->ccTouchEnded(touch, pEvent);
                    else d->ccTouchCancelled(touch, pEvent);
                }
            }
            if (claimed && m_targeted[i].swallows) {
                // Taken out of left, the touch is hidden from the standard delegates, and the
                // break hides it from the remaining targeted ones. With handlers 0, 1 and 2 where
                // 1 claims and swallows, 0 has been asked and 2 is not.
                left.erase(std::remove(left.begin(), left.end(), touch), left.end());
                break;
            }
        }
    }

    if (!left.empty() && !m_standard.empty()) {
        // Asked again, since the targeted callbacks may have opened or closed a dialog.
        CCNode* modal = topModal();
        CCSet* set = pTouches;
        // The caller's set is passed on as it is when nothing was swallowed; otherwise a smaller
        // one is built here and released after the loop.
        if (left.size() != all.size()) {
            set = new CCSet();
            for (CCTouch* t : left) set->addObject(t);
        }
        for (size_t i = 0; i < m_standard.size(); ++i) {
            if (m_standard[i].removed) continue;
            CCTouchDelegate* d = m_standard[i].delegate;
            // For a standard handler this list holds the touches it was told had begun, and serves
            // only to know which ones to cancel once it is covered.
            std::vector<CCTouch*>& seen = m_standard[i].claimed;
            if (isCovered(d, modal)) {
                // Hears no new touch; those it follows end for it, cancelled.
                if (uIndex == CCTOUCHBEGAN) continue;
                CCSet* gone = new CCSet();
                // Only touches of the present event are ended. If the handler follows touches 1
                // and 2 and just 1 moves, 1 is cancelled now and 2 at its own next event.
                for (CCTouch* t : left) {
                    auto it = std::find(seen.begin(), seen.end(), t);
                    if (it == seen.end()) continue;
                    seen.erase(it);
                    gone->addObject(t);
                }
                // Touches cancelled once are off the list, so further events for them while
                // covered make no call.
                if (gone->count() > 0) d->ccTouchesCancelled(gone, pEvent);
                gone->release();
                continue;
            }
            if (uIndex == CCTOUCHBEGAN) {
                seen.insert(seen.end(), left.begin(), left.end());
            } else if (uIndex == CCTOUCHENDED || uIndex == CCTOUCHCANCELLED) {
                for (CCTouch* t : left) seen.erase(std::remove(seen.begin(), seen.end(), t), seen.end());
            }
            switch (uIndex) {
                case CCTOUCHBEGAN: d->ccTouchesBegan(set, pEvent); break;
                case CCTOUCHMOVED: d->ccTouchesMoved(set, pEvent); break;
                case CCTOUCHENDED: d->ccTouchesEnded(set, pEvent); break;
                default: d->ccTouchesCancelled(set, pEvent); break;
            }
        }
        if (set != pTouches) set->release();
    }

    if (--m_nLocked == 0) applyPending();
}

// With dispatching switched off an event is dropped, not kept for later; the same holds for the
// other phases.
void CCTouchDispatcher::touchesBegan(CCSet* touches, CCEvent* pEvent) {
    if (m_bDispatchEvents) this->touches(touches, pEvent, CCTOUCHBEGAN);
}

void CCTouchDispatcher::touchesMoved(CCSet* touches, CCEvent* pEvent) {
    if (m_bDispatchEvents) this->touches(touches, pEvent, CCTOUCHMOVED);
}

void CCTouchDispatcher::touchesEnded(CCSet* touches, CCEvent* pEvent) {
    if (m_bDispatchEvents) this->touches(touches, pEvent, CCTOUCHENDED);
}

void CCTouchDispatcher::touchesCancelled(CCSet* touches, CCEvent* pEvent) {
    if (m_bDispatchEvents) this->touches(touches, pEvent, CCTOUCHCANCELLED);
}

NS_CC_END
