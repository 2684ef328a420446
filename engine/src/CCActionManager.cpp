/*
 * Runs the actions attached to nodes, stepping them from update. Each target has one Element with
 * its action slots; m_targets finds it by target, and m_order sets the order of the walk. Removal
 * has two stages: detachAt empties a slot at once, and purge later compacts the lists and releases
 * the objects. While update is walking, purge only parks the references in m_deferred, so running
 * actions can add or remove others, and update does the real purge at its end.
 */
#include "CCActionManager.h"
#include <algorithm>
#include "CCAction.h"
#include "CCNode.h"

NS_CC_BEGIN

CCActionManager::CCActionManager() = default;

CCActionManager::~CCActionManager() {
    // With the flag still set, purge would only park the references and release nothing.
    m_updating = false;
    removeAllActions();
    for (Element* e : m_order) delete e;
}

CCActionManager::Element* CCActionManager::elementFor(CCObject* target) {
    auto it = m_targets.find(target);
    return it == m_targets.end() ? nullptr : it->second;
}

static size_t liveCount(const std::vector<CCAction*>& actions) {
    return (size_t)std::count_if(actions.begin(), actions.end(), [](CCAction* a) { return a != nullptr; });
}

// Retains the action once, and the target once per element however many actions it holds. On a
// target that still has live actions the paused argument is ignored and the current pause state
// stands.
void CCActionManager::addAction(CCAction* pAction, CCNode* pTarget, bool paused) {
    if (!pAction || !pTarget) return;
    Element* e = elementFor(pTarget);
    if (!e) {
        e = new Element{pTarget, {}, paused, false, false};
        pTarget->retain();
        m_targets.emplace(pTarget, e);
        m_order.push_back(e);
    } else if (liveCount(e->actions) == 0) {
        e->paused = paused;  // an emptied element left over from this update counts as new
    }
    if (std::find(e->actions.begin(), e->actions.end(), pAction) != e->actions.end()) {
        CCLog("runAction: the action is already running on this node; ignored");
        return;
    }
    pAction->retain();
    e->actions.push_back(pAction);
    pAction->startWithTarget(pTarget);
}

// Moves the list's reference to the action into toRelease and leaves a null slot, so indexes held
// by a running loop stay valid. The dirty flag puts the element in m_dirty once, however many
// slots it loses.
void CCActionManager::detachAt(Element* e, size_t index, std::vector<CCObject*>& toRelease) {
    toRelease.push_back(e->actions[index]);
    e->actions[index] = nullptr;
    if (!e->dirty) {
        e->dirty = true;
        m_dirty.push_back(e);
    }
}

void CCActionManager::purge(std::vector<CCObject*>& toRelease) {
    if (m_updating) {
        // Released when the update ends; slots and elements stay where the update expects them.
        m_deferred.insert(m_deferred.end(), toRelease.begin(), toRelease.end());
        toRelease.clear();
        return;
    }
    for (Element* e : m_dirty) {
        e->dirty = false;
        e->actions.erase(std::remove(e->actions.begin(), e->actions.end(), nullptr), e->actions.end());
        if (e->actions.empty()) {
            // The reference taken in addAction is handed over along with those of the actions, so
            // the target outlives this cleanup.
            toRelease.push_back(e->target);
            m_targets.erase(e->target);
            e->dead = true;
            ++m_deadInOrder;
        }
    }
    m_dirty.clear();
    // Dead elements leave the order once they are half of it: each removal costs O(1) overall.
    if (m_deadInOrder > 0 && m_deadInOrder * 2 >= m_order.size()) {
        size_t kept = 0;
        for (Element* e : m_order) {
            if (e->dead) delete e;
            else m_order[kept++] = e;
        }
        m_order.resize(kept);
        m_deadInOrder = 0;
    }
    // Releasing may destroy objects whose destructors talk to this manager again.
    std::vector<CCObject*> batch;
    batch.swap(toRelease);
    for (CCObject* o : batch) o->release();
}

void CCActionManager::removeAllActions() {
    std::vector<CCObject*> toRelease;
    for (auto& kv : m_targets) {
        Element* e = kv.second;
        for (size_t i = 0; i < e->actions.size(); ++i)
            if (e->actions[i]) detachAt(e, i, toRelease);
    }
    purge(toRelease);
}

void CCActionManager::removeAllActionsFromTarget(CCObject* pTarget) {
    Element* e = elementFor(pTarget);
    if (!e) return;
    std::vector<CCObject*> toRelease;
    for (size_t i = 0; i < e->actions.size(); ++i)
        if (e->actions[i]) detachAt(e, i, toRelease);
    purge(toRelease);
}

void CCActionManager::removeAction(CCAction* pAction) {
    if (!pAction) return;
    Element* e = elementFor(pAction->getOriginalTarget());
    std::vector<CCObject*> toRelease;
    auto detachFrom = [&](Element* el) {
        auto it = std::find(el->actions.begin(), el->actions.end(), pAction);
        if (it == el->actions.end()) return false;
        detachAt(el, (size_t)(it - el->actions.begin()), toRelease);
        return true;
    };
    if (!e || !detachFrom(e)) {
        // An action that never started has no original target: look everywhere.
        bool found = false;
        for (auto& kv : m_targets)
            if ((found = detachFrom(kv.second))) break;
        if (!found) return;
    }
    purge(toRelease);
}

// Removes only the first live match; further actions with the same tag stay.
void CCActionManager::removeActionByTag(unsigned int tag, CCObject* pTarget) {
    Element* e = elementFor(pTarget);
    if (!e) return;
    for (size_t i = 0; i < e->actions.size(); ++i) {
        CCAction* a = e->actions[i];
        if (a && a->getTag() == (int)tag) {
            std::vector<CCObject*> toRelease;
            detachAt(e, i, toRelease);
            purge(toRelease);
            return;
        }
    }
}

CCAction* CCActionManager::getActionByTag(unsigned int tag, CCObject* pTarget) {
    Element* e = elementFor(pTarget);
    if (!e) return nullptr;
    for (CCAction* a : e->actions)
        if (a && a->getTag() == (int)tag) return a;
    return nullptr;
}

unsigned int CCActionManager::numberOfRunningActionsInTarget(CCObject* pTarget) {
    Element* e = elementFor(pTarget);
    return e ? (unsigned int)liveCount(e->actions) : 0;
}

void CCActionManager::pauseTarget(CCObject* pTarget) {
    if (Element* e = elementFor(pTarget)) e->paused = true;
}

void CCActionManager::resumeTarget(CCObject* pTarget) {
    if (Element* e = elementFor(pTarget)) e->paused = false;
}

void CCActionManager::update(float dt) {
    if (m_updating) return;
    m_updating = true;
    // Elements are never erased during the update and new targets are appended, so the
    // walk by index reaches targets and actions added by the actions themselves.
    for (size_t k = 0; k < m_order.size(); ++k) {
        Element* e = m_order[k];
        if (e->dead) continue;
        // Pause is checked before each step, so an action that pauses its own target also holds
        // back the ones after it in this update.
        for (size_t i = 0; i < e->actions.size() && !e->paused; ++i) {
            CCAction* a = e->actions[i];
            if (!a) continue;
            a->retain();
            a->step(dt);
            // The step may have removed the action, which nulls its slot; it is then neither asked
            // whether it is done nor stopped.
            if (e->actions[i] == a && a->isDone()) {
                a->stop();
                // Checked again because stop may itself lead to removal; detaching the emptied
                // slot would queue a null pointer for release.
                if (e->actions[i] == a) detachAt(e, i, m_deferred);
            }
            a->release();
        }
    }
    // Cleared first, or the purge below would put everything back into m_deferred.
    m_updating = false;
    std::vector<CCObject*> toRelease;
    toRelease.swap(m_deferred);
    purge(toRelease);
}

NS_CC_END
