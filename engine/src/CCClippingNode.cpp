#include "CCClippingNode.h"
#include "CCRenderer.h"

NS_CC_BEGIN

CCClippingNode::~CCClippingNode() { CC_SAFE_RELEASE(m_pStencil); }

CCClippingNode* CCClippingNode::create() { return create(nullptr); }

CCClippingNode* CCClippingNode::create(CCNode* stencil) {
    CCClippingNode* node = new CCClippingNode();
    node->init(stencil);
    node->autorelease();
    return node;
}

bool CCClippingNode::init() { return init(nullptr); }

bool CCClippingNode::init(CCNode* stencil) {
    setStencil(stencil);
    m_fAlphaThreshold = 1;
    m_bInverted = false;
    return true;
}

void CCClippingNode::setStencil(CCNode* stencil) {
    if (stencil == m_pStencil) return;
    CC_SAFE_RETAIN(stencil);
    if (m_pStencil && m_bRunning) m_pStencil->onExit();
    CC_SAFE_RELEASE(m_pStencil);
    m_pStencil = stencil;
    if (m_pStencil && m_bRunning) {
        m_pStencil->onEnter();
        m_pStencil->onEnterTransitionDidFinish();
    }
}

// The stencil lives with the node (its actions run) though it is not a child.
void CCClippingNode::onEnter() {
    CCNode::onEnter();
    if (m_pStencil) m_pStencil->onEnter();
}

void CCClippingNode::onEnterTransitionDidFinish() {
    CCNode::onEnterTransitionDidFinish();
    if (m_pStencil) m_pStencil->onEnterTransitionDidFinish();
}

void CCClippingNode::onExitTransitionDidStart() {
    if (m_pStencil) m_pStencil->onExitTransitionDidStart();
    CCNode::onExitTransitionDidStart();
}

void CCClippingNode::onExit() {
    if (m_pStencil) m_pStencil->onExit();
    CCNode::onExit();
}

void CCClippingNode::visit() {
    if (!m_bVisible) return;
    // Without a visible stencil nothing is inside it: only an inverted node draws.
    if (!m_pStencil || !m_pStencil->isVisible() || m_bInverted) {
        if (m_bInverted) CCNode::visit();
        return;
    }
    // The stencil's box is in this node's space, as if the stencil were a child.
    CCRenderer* renderer = CCRenderer::sharedRenderer();
    renderer->pushTransform(nodeToParentTransform());
    renderer->pushClip(m_pStencil->boundingBox());
    renderer->popTransform();
    CCNode::visit();
    renderer->popClip();
}

NS_CC_END
