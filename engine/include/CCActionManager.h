// Runs the actions of every node; updated by the director's scheduler before anything else.
#pragma once
#include <unordered_map>
#include <vector>
#include "CCObject.h"

NS_CC_BEGIN

class CCAction;
class CCNode;

// Targets are retained while they have actions, actions while they run. An action is
// started (startWithTarget) when it is added and first stepped at the next update.
// Actions and targets added, removed or paused from inside an update are safe: removed
// slots are emptied and compacted when the update ends.
class CCActionManager : public CCObject {
public:
    CCActionManager();
    ~CCActionManager() override;

    // paused applies when the target has no running actions yet (a node passes !isRunning()).
    void addAction(CCAction* pAction, CCNode* pTarget, bool paused);
    void removeAllActions();
    void removeAllActionsFromTarget(CCObject* pTarget);
    void removeAction(CCAction* pAction);
    // Removes the first action with the tag.
    void removeActionByTag(unsigned int tag, CCObject* pTarget);
    CCAction* getActionByTag(unsigned int tag, CCObject* pTarget);
    unsigned int numberOfRunningActionsInTarget(CCObject* pTarget);
    void pauseTarget(CCObject* pTarget);
    void resumeTarget(CCObject* pTarget);

    void update(float dt) override;

private:
    struct Element {
        CCObject* target;
        std::vector<CCAction*> actions;  // retained; null slots are removed ones during an update
        bool paused;
        bool dirty;  // has null slots to drop
        bool dead;   // out of the map, waiting to leave m_order
    };
    Element* elementFor(CCObject* target);
    // Takes the action out of its slot; the caller releases it.
    void detachAt(Element* e, size_t index, std::vector<CCObject*>& toRelease);
    // Outside an update: drops the empty slots of the elements that lost actions, and the
    // elements left with none, then releases what was detached. During an update the releases
    // wait for its end. Costs what was removed, not what runs.
    void purge(std::vector<CCObject*>& toRelease);
    std::unordered_map<CCObject*, Element*> m_targets;
    std::vector<Element*> m_order;  // in the order they got their first action; dead ones leave lazily
    size_t m_deadInOrder = 0;
    std::vector<Element*> m_dirty;      // elements that lost actions since the last purge
    std::vector<CCObject*> m_deferred;  // detached during the update, released at its end
    bool m_updating = false;
};

NS_CC_END
