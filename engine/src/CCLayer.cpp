/*
 * Provides window-sized nodes that can receive touches and key presses, and a variant that fills
 * its rectangle with one colour. The enabled flags record what a layer wants, while registration
 * with the director's dispatchers exists just while the layer is running. onEnter() and onExit()
 * turn the flags into registrations and back, and the setters do so directly on a running layer.
 * The colour layer keeps its colour in the node's colour and opacity fields, so tint and fade from
 * a parent reach it through the normal visit.
 */
#include "CCLayer.h"
#include "CCDirector.h"
#include "CCRenderer.h"

NS_CC_BEGIN

// ---- CCLayer ----------------------------------------------------------------------------

CCLayer::CCLayer() {
    // The position places the lower left corner at scale 1, while the centred anchor still serves
    // as the pivot for scaling and rotation.
    m_bIgnoreAnchorPointForPosition = true;
    setAnchorPoint(CCPoint(0.5f, 0.5f));
}

CCLayer::~CCLayer() {
    // The keypad dispatcher holds plain pointers: never leave one behind.
    if (m_bKeypadEnabled) CCDirector::sharedDirector()->getKeypadDispatcher()->removeDelegate(this);
}

CCLayer* CCLayer::create() {
    CCLayer* layer = new CCLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool CCLayer::init() {
    setContentSize(CCDirector::sharedDirector()->getWinSize());
    return true;
}

// Mode and priority are read here, at registration, so a later change to either has no effect
// until the layer registers again.
void CCLayer::registerWithTouchDispatcher() {
    CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher();
    if (m_eTouchMode == kCCTouchesAllAtOnce)
        dispatcher->addStandardDelegate(this, 0);
    else
        dispatcher->addTargetedDelegate(this, m_nTouchPriority, true);
}

void CCLayer::setTouchEnabled(bool enabled) {
    if (m_bTouchEnabled == enabled) return;
    m_bTouchEnabled = enabled;
    // Off stage the flag alone is stored; onEnter() registers later.
    if (!m_bRunning) return;
    if (enabled)
        registerWithTouchDispatcher();
    else
        CCDirector::sharedDirector()->getTouchDispatcher()->removeDelegate(this);
}

void CCLayer::setTouchMode(ccTouchesMode mode) {
    if (m_eTouchMode == mode) return;
    m_eTouchMode = mode;
    // Switching touches off and on makes a running layer register again under the new mode. On a
    // layer that isn't running this merely flips the flag twice.
    if (m_bTouchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void CCLayer::setTouchPriority(int priority) {
    if (m_nTouchPriority == priority) return;
    m_nTouchPriority = priority;
    if (m_bTouchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void CCLayer::setKeypadEnabled(bool enabled) {
    if (m_bKeypadEnabled == enabled) return;
    m_bKeypadEnabled = enabled;
    if (!m_bRunning) return;
    CCKeypadDispatcher* keypad = CCDirector::sharedDirector()->getKeypadDispatcher();
    if (enabled)
        keypad->addDelegate(this);
    else
        keypad->removeDelegate(this);
}

// The layer registers for touches before its children enter, and for keys after them. A child that
// enables the parent's keypad from its own onEnter() just sets the flag, since the layer isn't
// running yet, and the last line then registers it.
void CCLayer::onEnter() {
    if (m_bTouchEnabled) registerWithTouchDispatcher();
    CCNode::onEnter();
    if (m_bKeypadEnabled) CCDirector::sharedDirector()->getKeypadDispatcher()->addDelegate(this);
}

// The flags stay set, so a layer that enters again gets its registrations back.
void CCLayer::onExit() {
    CCDirector* director = CCDirector::sharedDirector();
    if (m_bTouchEnabled) director->getTouchDispatcher()->removeDelegate(this);
    if (m_bKeypadEnabled) director->getKeypadDispatcher()->removeDelegate(this);
    CCNode::onExit();
}

// ---- CCLayerRGBA ----------------------------------------------------------------------------

CCLayerRGBA* CCLayerRGBA::create() {
    CCLayerRGBA* layer = new CCLayerRGBA();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

// ---- CCLayerColor ---------------------------------------------------------------------------

CCLayerColor* CCLayerColor::create() {
    CCLayerColor* layer = new CCLayerColor();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

CCLayerColor* CCLayerColor::create(const ccColor4B& color) {
    CCLayerColor* layer = new CCLayerColor();
    if (!layer->initWithColor(color)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

CCLayerColor* CCLayerColor::create(const ccColor4B& color, GLfloat width, GLfloat height) {
    CCLayerColor* layer = new CCLayerColor();
    if (!layer->initWithColor(color, width, height)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

// Fully transparent black, covering the window.
bool CCLayerColor::init() { return initWithColor(ccc4(0, 0, 0, 0)); }

bool CCLayerColor::initWithColor(const ccColor4B& color) {
    CCSize win = CCDirector::sharedDirector()->getWinSize();
    return initWithColor(color, win.width, win.height);
}

bool CCLayerColor::initWithColor(const ccColor4B& color, GLfloat width, GLfloat height) {
    // The qualified call matters: init() of this class calls initWithColor(), so a virtual call
    // here would recurse without end.
    if (!CCLayer::init()) return false;
    // The alpha goes to the opacity, apart from the colour. The displayed copies are worked out
    // again from the parent at each visit.
    m_tColor = m_tDisplayedColor = ccc3(color.r, color.g, color.b);
    m_cOpacity = m_cDisplayedOpacity = color.a;
    setContentSize(CCSize(width, height));
    return true;
}

void CCLayerColor::changeWidth(GLfloat w) { setContentSize(CCSize(w, m_obContentSize.height)); }

void CCLayerColor::changeHeight(GLfloat h) { setContentSize(CCSize(m_obContentSize.width, h)); }

void CCLayerColor::changeWidthAndHeight(GLfloat w, GLfloat h) { setContentSize(CCSize(w, h)); }

void CCLayerColor::draw() {
    const ccColor3B& c = getDisplayedColor();
    // The rectangle starts at 0,0 because visit() has already pushed this node's transform.
    CCRenderer::sharedRenderer()->drawQuad(0, CCRect(0, 0, m_obContentSize.width, m_obContentSize.height), 0, 0, 1, 1,
                                           ccc4(c.r, c.g, c.b, getDisplayedOpacity()));
}

NS_CC_END
