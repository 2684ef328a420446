// The scene-graph node: tree, transform, appearance, actions and schedules.
#pragma once
#include <string>
#include "CCArray.h"
#include "CCGeometry.h"

// Nodes form a tree that carries placement, look, timed behaviour and life-cycle state. Placement
// setters store a value, and the scale, rotation and skew setters also raise a shared dirty flag
// to mark the transform as out of date. Colour and opacity are kept twice, as set on the node and
// as displayed, and the displayed pair is worked out during the visit. Actions and schedules go
// through two manager pointers that each node holds. Subclasses plug in by overriding virtual
// methods such as init, draw, visit and onEnter.
NS_CC_BEGIN

class CCAction;
// Held only as pointers in this header, so incomplete types are enough; code that calls into them
// needs their own headers.
class CCActionManager;
class CCScheduler;
class CCTouch;
class CCRenderer;

// The tag a node has until setTag is called. Untagged siblings share it, so -1 can't pick out one
// particular child.
enum { kCCNodeTagInvalid = -1 };
enum { kCCNodeOnEnter, kCCNodeOnExit, kCCNodeOnEnterTransitionDidFinish, kCCNodeOnExitTransitionDidStart, kCCNodeOnCleanup };

class CCNode : public CCObject {
public:
    CCNode();
    ~CCNode() override;
    static CCNode* create();
    // CREATE_FUNC calls this right after construction and deletes the object, returning null, when
    // it gives false. A subclass that overrides it should pass on a false from its base.
    virtual bool init() { return true; }

    // --- tree -------------------------------------------------------------------
    virtual void addChild(CCNode* child);
    virtual void addChild(CCNode* child, int zOrder);
    // CCScrollView overrides just this form to send children to its container. Overriding one
    // overload hides the others in the subclass, hence its "using CCNode::addChild"; other
    // subclasses need the same line.
    virtual void addChild(CCNode* child, int zOrder, int tag);
    virtual CCNode* getChildByTag(int tag);
    // Null until the child array has been made, so check it before looping; getChildrenCount()
    // makes that check and gives 0.
    virtual CCArray* getChildren() { return m_pChildren; }
    unsigned int getChildrenCount() const { return m_pChildren ? m_pChildren->count() : 0; }
    // Only stores the pointer: the parent isn't retained, and neither parent's child list changes.
    // Use addChild and the remove methods to move a node in the tree.
    virtual void setParent(CCNode* parent) { m_pParent = parent; }
    virtual CCNode* getParent() { return m_pParent; }
    virtual void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(CCNode* child);
    virtual void removeChild(CCNode* child, bool cleanup);
    virtual void removeChildByTag(int tag);
    virtual void removeChildByTag(int tag, bool cleanup);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    virtual void reorderChild(CCNode* child, int zOrder);
    virtual void sortAllChildren();

    // --- attributes -------------------------------------------------------------
    virtual void setZOrder(int zOrder);
    virtual int getZOrder() { return m_nZOrder; }
    // Stores the number and nothing else; the parent is not told that its order may have changed.
    virtual void _setZOrder(int z) { m_nZOrder = z; }
    virtual void setPosition(const CCPoint& position);
    // This form and the single-axis setters go through setPosition(const CCPoint&), so a subclass
    // can catch them by overriding that one. At (3, 4), setPositionX(10) calls it with (10, 4).
    virtual void setPosition(float x, float y) { setPosition(CCPoint(x, y)); }
    // A reference to the live member, not a copy. Copy the point to remember where the node was
    // before a move.
    virtual const CCPoint& getPosition() { return m_obPosition; }
    // Both pointers are written without a check, so neither may be null.
    virtual void getPosition(float* x, float* y) { *x = m_obPosition.x; *y = m_obPosition.y; }
    virtual void setPositionX(float x) { setPosition(CCPoint(x, m_obPosition.y)); }
    virtual float getPositionX() { return m_obPosition.x; }
    virtual void setPositionY(float y) { setPosition(CCPoint(m_obPosition.x, y)); }
    virtual float getPositionY() { return m_obPosition.y; }
    virtual void setAnchorPoint(const CCPoint& anchor);
    virtual const CCPoint& getAnchorPoint() { return m_obAnchorPoint; }
    virtual const CCPoint& getAnchorPointInPoints() { return m_obAnchorPointInPoints; }
    virtual void setContentSize(const CCSize& size);
    // Virtual because a subclass may answer from elsewhere: CCScrollView reports its container's
    // size. Prefer this call to reading m_obContentSize.
    virtual const CCSize& getContentSize() const { return m_obContentSize; }
    virtual void setScale(float s) { m_fScaleX = m_fScaleY = s; m_bTransformDirty = true; }
    // Reports the x scale alone. After setScaleX(2) and setScaleY(3) it gives 2, so it speaks for
    // both axes only while they are equal.
    virtual float getScale() { return m_fScaleX; }
    virtual void setScaleX(float s) { m_fScaleX = s; m_bTransformDirty = true; }
    virtual float getScaleX() { return m_fScaleX; }
    virtual void setScaleY(float s) { m_fScaleY = s; m_bTransformDirty = true; }
    virtual float getScaleY() { return m_fScaleY; }
    // Degrees; positive turns clockwise.
    virtual void setRotation(float degrees) { m_fRotationX = m_fRotationY = degrees; m_bTransformDirty = true; }
    // Like getScale(), this reads the x value only.
    virtual float getRotation() { return m_fRotationX; }
    virtual void setRotationX(float d) { m_fRotationX = d; m_bTransformDirty = true; }
    virtual float getRotationX() { return m_fRotationX; }
    virtual void setRotationY(float d) { m_fRotationY = d; m_bTransformDirty = true; }
    virtual float getRotationY() { return m_fRotationY; }
    virtual void setSkewX(float d) { m_fSkewX = d; m_bTransformDirty = true; }
    virtual float getSkewX() { return m_fSkewX; }
    virtual void setSkewY(float d) { m_fSkewY = d; m_bTransformDirty = true; }
    virtual float getSkewY() { return m_fSkewY; }
    virtual void setVisible(bool visible) { m_bVisible = visible; }
    // The node's own flag; it says nothing about hidden ancestors.
    virtual bool isVisible() { return m_bVisible; }
    virtual void ignoreAnchorPointForPosition(bool ignore);
    virtual bool isIgnoreAnchorPointForPosition() { return m_bIgnoreAnchorPointForPosition; }
    virtual void setTag(int tag) { m_nTag = tag; }
    virtual int getTag() const { return m_nTag; }
    // A bare pointer with no reference taken: the caller keeps the data alive and frees it.
    virtual void setUserData(void* data) { m_pUserData = data; }
    virtual void* getUserData() { return m_pUserData; }
    virtual void setUserObject(CCObject* obj);
    virtual CCObject* getUserObject() { return m_pUserObject; }
    virtual bool isRunning() { return m_bRunning; }
    unsigned int getOrderOfArrival() const { return m_uOrderOfArrival; }

    // --- colour and opacity (sprites, labels, colour layers, menus and items) ----------
    // A node whose cascade flags are on passes its displayed colour / opacity to its children.
    virtual void setColor(const ccColor3B& color) { m_tColor = color; }
    virtual const ccColor3B& getColor() { return m_tColor; }
    virtual void setOpacity(GLubyte opacity) { m_cOpacity = opacity; }
    virtual GLubyte getOpacity() { return m_cOpacity; }
    virtual const ccColor3B& getDisplayedColor() { return m_tDisplayedColor; }
    virtual GLubyte getDisplayedOpacity() { return m_cDisplayedOpacity; }
    virtual void setCascadeColorEnabled(bool on) { m_bCascadeColor = on; }
    virtual bool isCascadeColorEnabled() { return m_bCascadeColor; }
    virtual void setCascadeOpacityEnabled(bool on) { m_bCascadeOpacity = on; }
    virtual bool isCascadeOpacityEnabled() { return m_bCascadeOpacity; }
    // The base ignores the request and reports false whatever was passed.
    virtual void setOpacityModifyRGB(bool) {}
    virtual bool isOpacityModifyRGB() { return false; }

    // --- life cycle ---------------------------------------------------------------------
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExit();
    virtual void onExitTransitionDidStart();
    // CCScheduler retains a target while it has schedules, so a node removed with its schedules
    // still running stays alive until they are gone.
    virtual void cleanup();  // stops actions and schedules, recursively

    // --- drawing --------------------------------------------------------------------
    virtual void draw() {}
    virtual void visit();
    virtual CCRect boundingBox();

    // --- actions --------------------------------------------------------------------
    virtual void setActionManager(CCActionManager* actionManager);
    virtual CCActionManager* getActionManager() { return m_pActionManager; }
    CCAction* runAction(CCAction* action);
    void stopAllActions();
    void stopAction(CCAction* action);
    void stopActionByTag(int tag);
    CCAction* getActionByTag(int tag);
    unsigned int numberOfRunningActions();

    // --- schedules ------------------------------------------------------------------
    virtual void setScheduler(CCScheduler* scheduler);
    virtual CCScheduler* getScheduler() { return m_pScheduler; }
    bool isScheduled(SEL_SCHEDULE selector);
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    // schedule_selector makes the argument with a C-style cast, so a method with the wrong
    // signature still compiles. It must take one float and return void.
    void schedule(SEL_SCHEDULE selector);
    void schedule(SEL_SCHEDULE selector, float interval);
    // CCScheduler counts repeat as runs after the first, so 2 means three runs. It runs a timer at
    // most once per frame: an interval of 0.01 with frames of 0.05 gives one run per frame, not
    // five.
    void schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay);
    void scheduleOnce(SEL_SCHEDULE selector, float delay);
    void unschedule(SEL_SCHEDULE selector);
    void unscheduleAllSelectors();
    void resumeSchedulerAndActions();
    void pauseSchedulerAndActions();

    // --- transforms -----------------------------------------------------------------
    virtual CCAffineTransform nodeToParentTransform();
    virtual CCAffineTransform parentToNodeTransform();
    virtual CCAffineTransform nodeToWorldTransform();
    virtual CCAffineTransform worldToNodeTransform();
    CCPoint convertToNodeSpace(const CCPoint& worldPoint);
    CCPoint convertToWorldSpace(const CCPoint& nodePoint);
    CCPoint convertToNodeSpaceAR(const CCPoint& worldPoint);
    CCPoint convertToWorldSpaceAR(const CCPoint& nodePoint);
    CCPoint convertTouchToNodeSpace(CCTouch* touch);
    CCPoint convertTouchToNodeSpaceAR(CCTouch* touch);

    // The colour and opacity this node draws with, after cascading from its parent.
    // Computed during visit().
    void updateDisplayedColorFromParent();

protected:
    void insertChild(CCNode* child, int z);
    void detachChild(CCNode* child, bool doCleanup);
    void childrenAlloc();

    int m_nZOrder = 0;
    CCPoint m_obPosition;
    CCPoint m_obAnchorPoint;
    CCPoint m_obAnchorPointInPoints;
    CCSize m_obContentSize;
    float m_fScaleX = 1, m_fScaleY = 1;
    float m_fRotationX = 0, m_fRotationY = 0;
    float m_fSkewX = 0, m_fSkewY = 0;
    bool m_bVisible = true;
    bool m_bIgnoreAnchorPointForPosition = false;
    bool m_bRunning = false;
    bool m_bReorderChildDirty = false;
    // Starts true because m_sTransform holds no computed matrix yet. Code that writes the scale,
    // rotation or skew members directly must set this too, as the setters do.
    bool m_bTransformDirty = true;
    CCAffineTransform m_sTransform;
    int m_nTag = kCCNodeTagInvalid;
    void* m_pUserData = nullptr;
    CCObject* m_pUserObject = nullptr;
    CCArray* m_pChildren = nullptr;
    CCNode* m_pParent = nullptr;
    unsigned int m_uOrderOfArrival = 0;
    // These two pointers have no initializer here, so the constructor has to set them before
    // anything reads them.
    CCScheduler* m_pScheduler;
    CCActionManager* m_pActionManager;

    // Own and displayed values start out equal, so a node read before its first visit reports
    // white and fully opaque.
    ccColor3B m_tColor = {255, 255, 255};
    ccColor3B m_tDisplayedColor = {255, 255, 255};
    GLubyte m_cOpacity = 255;
    GLubyte m_cDisplayedOpacity = 255;
    bool m_bCascadeColor = false;
    bool m_bCascadeOpacity = false;
};

// In this engine every node carries colour and opacity; the RGBA classes are kept as names.
class CCNodeRGBA : public CCNode {
public:
    // Hides CCNode::create() so that callers get this type back; the class adds no state of its
    // own.
    static CCNodeRGBA* create();
};

NS_CC_END
