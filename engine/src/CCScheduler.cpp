#include "CCScheduler.h"
#include <algorithm>

NS_CC_BEGIN

CCScheduler::CCScheduler() = default;

CCScheduler::~CCScheduler() { unscheduleAll(); }

CCScheduler::TargetEntry* CCScheduler::entryFor(CCObject* target) {
    auto it = m_entries.find(target);
    return it == m_entries.end() ? nullptr : it->second.get();
}

CCScheduler::TargetEntry& CCScheduler::ensureEntry(CCObject* target, bool paused) {
    TargetEntry* e = entryFor(target);
    if (e) return *e;
    target->retain();
    auto entry = std::make_unique<TargetEntry>();
    entry->target = target;
    entry->paused = paused;
    entry->hasUpdate = false;
    entry->updateRemoved = false;
    entry->priority = 0;
    entry->updateOrder = 0;
    e = entry.get();
    m_entries.emplace(target, std::move(entry));
    m_order.push_back(target);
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
    std::vector<CCObject*> targets = m_order;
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
void CCScheduler::releaseEntryIfEmpty(CCObject* target) {
    if (m_inUpdate) return;
    purgeDeadEntries();
}

void CCScheduler::purgeDeadEntries() {
    std::vector<CCObject*> released;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        TargetEntry& e = *it->second;
        e.timers.erase(std::remove_if(e.timers.begin(), e.timers.end(), [](const Timer& t) { return t.removed; }),
                       e.timers.end());
        if (e.updateRemoved) {
            e.hasUpdate = false;
            e.updateRemoved = false;
        }
        if (e.timers.empty() && !e.hasUpdate) {
            released.push_back(e.target);
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
    if (released.empty()) return;
    m_order.erase(std::remove_if(m_order.begin(), m_order.end(),
                                 [&](CCObject* t) {
                                     return std::find(released.begin(), released.end(), t) != released.end();
                                 }),
                  m_order.end());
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
    for (auto& kv : m_entries) {
        if (kv.second->hasUpdate && !kv.second->updateRemoved) updates.push_back(kv.second.get());
    }
    std::sort(updates.begin(), updates.end(), [](const TargetEntry* a, const TargetEntry* b) {
        return a->priority != b->priority ? a->priority < b->priority : a->updateOrder < b->updateOrder;
    });
    for (TargetEntry* e : updates) {
        if (!e->paused && e->hasUpdate && !e->updateRemoved) e->target->update(dt);
    }

    // Selector timers, targets in the order they were first scheduled.
    std::vector<CCObject*> targets = m_order;
    for (CCObject* target : targets) {
        for (size_t i = 0;; ++i) {
            TargetEntry* e = entryFor(target);  // callbacks may add timers and move the vector
            if (!e || i >= e->timers.size()) break;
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
