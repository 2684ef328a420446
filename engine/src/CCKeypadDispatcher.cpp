/*
 * Passes back and menu key messages to the registered delegates in the order they were added.
 * Handlers may add or remove delegates during a dispatch: such changes are queued while the lock
 * count is above zero and replayed when the outermost dispatch ends.
 */
#include "CCKeypadDispatcher.h"
#include <algorithm>

NS_CC_BEGIN

void CCKeypadDispatcher::addDelegate(CCKeypadDelegate* pDelegate) {
    if (!pDelegate) return;
    if (m_nLocked) {
        // True stands for an add, false for a removal. A delegate added now does not hear the
        // current message.
        m_pending.emplace_back(pDelegate, true);
        return;
    }
    for (const Entry& e : m_delegates)
        if (e.delegate == pDelegate) return;
    m_delegates.push_back(Entry{pDelegate, false});
}

void CCKeypadDispatcher::removeDelegate(CCKeypadDelegate* pDelegate) {
    if (!pDelegate) return;
    if (m_nLocked) {
        // Not called again in this dispatch; a destroyed delegate is never touched again.
        for (Entry& e : m_delegates)
            if (e.delegate == pDelegate) e.removed = true;
        // Queued as well as marked, because an add of the same delegate may already be waiting;
        // replayed in order, add then remove leaves it out.
        m_pending.emplace_back(pDelegate, false);
        return;
    }
    m_delegates.erase(std::remove_if(m_delegates.begin(), m_delegates.end(),
                                     [pDelegate](const Entry& e) { return e.delegate == pDelegate; }),
                      m_delegates.end());
}

bool CCKeypadDispatcher::dispatchKeypadMSG(ccKeypadMSGType nMsgType) {
    // A count rather than a flag, since a handler may dispatch again; the inner call must not
    // resize the list the outer loop is walking.
    ++m_nLocked;
    // The list is not resized while locked.
    for (size_t i = 0; i < m_delegates.size(); ++i) {
        if (m_delegates[i].removed) continue;
        CCKeypadDelegate* d = m_delegates[i].delegate;
        if (nMsgType == kTypeBackClicked) d->keyBackClicked();
        else if (nMsgType == kTypeMenuClicked) d->keyMenuClicked();
    }
    if (--m_nLocked == 0) {
        m_delegates.erase(std::remove_if(m_delegates.begin(), m_delegates.end(),
                                         [](const Entry& e) { return e.removed; }),
                          m_delegates.end());
        std::vector<std::pair<CCKeypadDelegate*, bool>> pending;
        // The lock is at zero here, so the replayed calls change the list directly. A delegate
        // removed and added again in one dispatch ends up at the end of the list.
        pending.swap(m_pending);
        for (const auto& p : pending) {
            if (p.second) addDelegate(p.first);
            else removeDelegate(p.first);
        }
    }
    return true;
}

NS_CC_END
