#include "CCScheduler.h"
#include <algorithm>

NS_CC_BEGIN

CCScheduler::CCScheduler() = default;

CCScheduler::~CCScheduler() {
    m_inUpdate = false;
    unscheduleAll();
    for (TargetEntry* e : m_order) delete e;
}

CCScheduler::TargetEntry* CCScheduler::entryFor(CCObject* target) {
    auto it = m_entries.find(target);
    return it == m_entries.end() ? nullptr : it->second;
}

CCScheduler::TargetEntry& CCScheduler::ensureEntry(CCObject* target, bool paused) {
    TargetEntry* e = entryFor(target);
    if (e) return *e;
    target->retain();
    e = new TargetEntry();
    e->target = target;
    e->paused = paused;
    e->hasUpdate = false;
    e->updateRemoved = false;
    e->priority = 0;
    e->updateOrder = 0;
    e->dead = false;
    m_entries.emplace(target, e);
    m_order.push_back(e);
    return *e;
}

void CCScheduler::scheduleSelector(SEL_SCHEDULE pfnSelector, CCObject* pTarget, float fInterval, bool bPaused) {
    scheduleSelector(pfnSelector, pTarget, fInterval, kCCRepeatForever, 0.0f, bPaused);
}

void CCScheduler::scheduleSelector(SEL_SCHEDULE pfnSelector, CCObject* pTarget, float fInterval,
                                   unsigned int repeat, float delay, bool bPaused) {
    if (!pfnSelector || !pTarget) return;
    TargetEntry& e = ensureEntry(pTarget, bPaused);
    for (Timer& t : e.timers) {
        if (t.selector == pfnSelector && !t.removed) {
            t.interval = fInterval;
            return;
        }
    }
    Timer t;
    t.selector = pfnSelector;
    t.interval = fInterval;
    t.elapsed = 0;
    t.useDelay = delay > 0.0f;
    t.delay = delay;
    t.repeat = repeat;
    t.timesExecuted = 0;
    t.runForever = repeat == kCCRepeatForever;
    t.removed = false;
    t.addedPass = m_inUpdate ? m_pass : 0;
    e.timers.push_back(t);
}

void CCScheduler::scheduleUpdateForTarget(CCObject* pTarget, int nPriority, bool bPaused) {
    if (!pTarget) return;
    TargetEntry& e = ensureEntry(pTarget, bPaused);
    if (e.hasUpdate && !e.updateRemoved) return;
    e.hasUpdate = true;
    e.updateRemoved = false;
    e.priority = nPriority;
    e.updateOrder = ++m_updateCounter;
}

void CCScheduler::unscheduleSelector(SEL_SCHEDULE pfnSelector, CCObject* pTarget) {
    TargetEntry* e = entryFor(pTarget);
    if (!e) return;
    for (Timer& t : e->timers) {
        if (t.selector == pfnSelector) t.removed = true;
    }
    releaseEntryIfEmpty(pTarget);
}

void CCScheduler::unscheduleUpdateForTarget(const CCObject* pTarget) {
    TargetEntry* e = entryFor(const_cast<CCObject*>(pTarget));
    if (!e) return;
    e->updateRemoved = true;
    releaseEntryIfEmpty(const_cast<CCObject*>(pTarget));
}

void CCScheduler::unscheduleAllForTarget(CCObject* pTarget) {
    TargetEntry* e = entryFor(pTarget);
    if (!e) return;
    for (Timer& t : e->timers) t.removed = true;
    e->updateRemoved = true;
    releaseEntryIfEmpty(pTarget);
}

void CCScheduler::unscheduleAll() {
    std::vector<CCObject*> targets;
    for (TargetEntry* e : m_order)
        if (!e->dead) targets.push_back(e->target);
    for (CCObject* t : targets) unscheduleAllForTarget(t);
}

bool CCScheduler::isScheduledForTarget(SEL_SCHEDULE pfnSelector, CCObject* pTarget) {
    TargetEntry* e = entryFor(pTarget);
    if (!e) return false;
    for (const Timer& t : e->timers) {
        if (t.selector == pfnSelector && !t.removed) return true;
    }
    return false;
}

void CCScheduler::pauseTarget(CCObject* pTarget) {
    if (TargetEntry* e = entryFor(pTarget)) e->paused = true;
}

void CCScheduler::resumeTarget(CCObject* pTarget) {
    if (TargetEntry* e = entryFor(pTarget)) e->paused = false;
}

bool CCScheduler::isTargetPaused(CCObject* pTarget) {
    TargetEntry* e = entryFor(pTarget);
    return e && e->paused;
}

// While the scheduler runs, empty entries are only marked; they are dropped at the end.
// Outside it only the one entry is looked at, so unscheduling n targets costs O(n).
void CCScheduler::releaseEntryIfEmpty(CCObject* target) {
    if (m_inUpdate) return;
    TargetEntry* e = entryFor(target);
    if (!e || !tidy(*e)) return;
    retire(e);
    compactOrder();
    // Releasing may destroy a target whose destructor talks to the scheduler again.
    target->release();
}

bool CCScheduler::tidy(TargetEntry& e) {
    e.timers.erase(std::remove_if(e.timers.begin(), e.timers.end(), [](const Timer& t) { return t.removed; }),
                   e.timers.end());
    if (e.updateRemoved) {
        e.hasUpdate = false;
        e.updateRemoved = false;
    }
    return e.timers.empty() && !e.hasUpdate;
}

void CCScheduler::retire(TargetEntry* e) {
    m_entries.erase(e->target);
    e->dead = true;
    ++m_deadInOrder;
}

void CCScheduler::compactOrder() {
    // Dead entries leave once they are half of the order: O(1) for each overall.
    if (m_deadInOrder == 0 || m_deadInOrder * 2 < m_order.size()) return;
    size_t kept = 0;
    for (TargetEntry* e : m_order) {
        if (e->dead) delete e;
        else m_order[kept++] = e;
    }
    m_order.resize(kept);
    m_deadInOrder = 0;
}

void CCScheduler::purgeDeadEntries() {
    std::vector<CCObject*> released;
    for (TargetEntry* e : m_order) {
        if (e->dead || !tidy(*e)) continue;
        released.push_back(e->target);
        retire(e);
    }
    compactOrder();
    // Releasing may destroy a target whose destructor talks to the scheduler again.
    for (CCObject* t : released) t->release();
}

void CCScheduler::update(float dt) {
    dt *= m_fTimeScale;
    bool nested = m_inUpdate;
    m_inUpdate = true;
    if (!nested) ++m_pass;

    // Per-frame updates, lowest priority number first, ties in scheduling order.
    std::vector<TargetEntry*> updates;
    for (TargetEntry* e : m_order) {
        if (!e->dead && e->hasUpdate && !e->updateRemoved) updates.push_back(e);
    }
    std::sort(updates.begin(), updates.end(), [](const TargetEntry* a, const TargetEntry* b) {
        return a->priority != b->priority ? a->priority < b->priority : a->updateOrder < b->updateOrder;
    });
    for (TargetEntry* e : updates) {
        if (!e->paused && e->hasUpdate && !e->updateRemoved) e->target->update(dt);
    }

    // Selector timers, targets in the order they were first scheduled.
    // Entries are neither deleted nor retired during the pass; those added by callbacks have
    // nothing due until the next one.
    const size_t nTargets = m_order.size();
    for (size_t k = 0; k < nTargets; ++k) {
        TargetEntry* e = m_order[k];
        if (e->dead) continue;
        CCObject* target = e->target;
        for (size_t i = 0;; ++i) {
            if (i >= e->timers.size()) break;  // callbacks may add timers and move the vector
            if (e->paused) break;
            Timer& t = e->timers[i];
            if (t.removed) continue;
            if (t.addedPass == m_pass) continue;  // added during this frame
            t.elapsed += dt;
            float due = t.useDelay ? t.delay : t.interval;
            if (t.elapsed < due) continue;
            // The selector is told the time since its last run (or since it was scheduled).
            float elapsed = t.elapsed;
            t.elapsed = 0;
            t.useDelay = false;
            ++t.timesExecuted;
            bool last = !t.runForever && t.timesExecuted > t.repeat;
            SEL_SCHEDULE sel = t.selector;
            if (last) t.removed = true;
            (target->*sel)(elapsed);
        }
    }

    m_inUpdate = nested;
    if (!nested) purgeDeadEntries();
}

NS_CC_END
