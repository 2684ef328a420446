// Draws its children only inside its stencil's bounding box (in the clipping node's space);
// without a visible stencil it draws nothing.
// This engine clips to rectangles: an inverted stencil draws the children unclipped, and the
// alpha threshold is kept but has no effect.
#pragma once
#include "CCNode.h"

NS_CC_BEGIN

class CCClippingNode : public CCNode {
public:
    ~CCClippingNode() override;
    static CCClippingNode* create();
    static CCClippingNode* create(CCNode* stencil);
    bool init() override;
    virtual bool init(CCNode* stencil);

    CCNode* getStencil() const { return m_pStencil; }
    void setStencil(CCNode* stencil);
    GLfloat getAlphaThreshold() const { return m_fAlphaThreshold; }
    void setAlphaThreshold(GLfloat threshold) { m_fAlphaThreshold = threshold; }
    bool isInverted() const { return m_bInverted; }
    void setInverted(bool inverted) { m_bInverted = inverted; }

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void visit() override;

protected:
    CCClippingNode() = default;
    CCNode* m_pStencil = nullptr;
    GLfloat m_fAlphaThreshold = 1;
    bool m_bInverted = false;
};

NS_CC_END
