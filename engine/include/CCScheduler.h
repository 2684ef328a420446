// Timers and per-frame updates. Targets are retained while they have schedules.
#pragma once
#include <climits>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>
#include "CCObject.h"

NS_CC_BEGIN

#define kCCRepeatForever (UINT_MAX - 1)
enum { kCCPrioritySystem = INT_MIN, kCCPriorityNonSystemMin = kCCPrioritySystem + 1 };

class CCScheduler : public CCObject {
public:
    CCScheduler();
    ~CCScheduler() override;

    float getTimeScale() const { return m_fTimeScale; }
    void setTimeScale(float s) { m_fTimeScale = s; }

    // Advances every timer and update by dt (scaled by the time scale).
    void update(float dt) override;

    // interval 0: every frame. Otherwise the selector runs when the time since its last run
    // (or since it was scheduled) reaches the interval, at most once per frame.
    // repeat: how many more times after the first run; kCCRepeatForever never stops.
    // Scheduling an already scheduled selector only changes its interval.
    void scheduleSelector(SEL_SCHEDULE pfnSelector, CCObject* pTarget, float fInterval, unsigned int repeat,
                          float delay, bool bPaused);
    void scheduleSelector(SEL_SCHEDULE pfnSelector, CCObject* pTarget, float fInterval, bool bPaused);
    // Calls pTarget->update(dt) every frame; lower priority numbers run first.
    void scheduleUpdateForTarget(CCObject* pTarget, int nPriority, bool bPaused);

    void unscheduleSelector(SEL_SCHEDULE pfnSelector, CCObject* pTarget);
    void unscheduleUpdateForTarget(const CCObject* pTarget);
    void unscheduleAllForTarget(CCObject* pTarget);
    void unscheduleAll();

    bool isScheduledForTarget(SEL_SCHEDULE pfnSelector, CCObject* pTarget);
    void pauseTarget(CCObject* pTarget);
    void resumeTarget(CCObject* pTarget);
    bool isTargetPaused(CCObject* pTarget);

private:
    struct Timer {
        SEL_SCHEDULE selector;
        float interval;
        float elapsed;
        bool useDelay;
        float delay;
        unsigned int repeat;
        unsigned int timesExecuted;
        bool runForever;
        bool removed;
        unsigned long addedPass;  // timers added during a pass start counting at the next one
    };
    struct TargetEntry {
        CCObject* target;
        std::vector<Timer> timers;
        bool paused;
        bool hasUpdate;
        bool updateRemoved;
        int priority;
        unsigned long updateOrder;
        bool dead;  // out of the map, waiting to leave m_order
    };
    TargetEntry* entryFor(CCObject* target);
    TargetEntry& ensureEntry(CCObject* target, bool paused);
    void releaseEntryIfEmpty(CCObject* target);
    // Drops the entry's removed timers; true when nothing is left in it.
    static bool tidy(TargetEntry& e);
    // Takes an empty entry out of the map (its target is released by the caller).
    void retire(TargetEntry* e);
    void compactOrder();
    void purgeDeadEntries();

    float m_fTimeScale = 1.0f;
    std::unordered_map<CCObject*, TargetEntry*> m_entries;
    // Entries in the order their targets were first scheduled (owned); dead ones leave lazily.
    std::vector<TargetEntry*> m_order;
    size_t m_deadInOrder = 0;
    unsigned long m_updateCounter = 0;
    bool m_inUpdate = false;
    unsigned long m_pass = 0;
};

NS_CC_END
