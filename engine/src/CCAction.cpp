/*
 * Supplies the defaults for concrete actions to override: an action is done at once, ignores time,
 * cannot be reversed, and keeps its target from startWithTarget until stop clears it.
 */
#include "CCAction.h"
#include "CCNode.h"

NS_CC_BEGIN

CCObject* CCAction::copyWithZone(CCZone* pZone) {
    CCAction* copy = (pZone && pZone->m_pCopyObject) ? static_cast<CCAction*>(pZone->m_pCopyObject) : new CCAction();
    copy->m_nTag = m_nTag;
    return copy;
}

bool CCAction::isDone() { return true; }

void CCAction::startWithTarget(CCNode* pTarget) { m_pOriginalTarget = m_pTarget = pTarget; }

void CCAction::stop() { m_pTarget = nullptr; }

void CCAction::step(float) {}

void CCAction::update(float) {}

CCFiniteTimeAction* CCFiniteTimeAction::reverse() { return nullptr; }

NS_CC_END
