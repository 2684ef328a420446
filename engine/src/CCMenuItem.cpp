/*
 * Implements clickable items for a menu: a base item that calls a handler on a target, one that
 * swaps between up to three image nodes, and one that builds those images from file names. The
 * menu calls selected(), unselected() and activate() as a touch proceeds, and the sprite item
 * answers the first two by changing which image is visible. The images are ordinary children of
 * the item, and the slot pointers refer to them without holding a reference of their own. The
 * content size follows the normal image and is also the area the menu tests for hits.
 */
#include "CCMenuItem.h"
#include "CCSprite.h"

NS_CC_BEGIN

namespace {
// Child tags for the images, so that getChildByTag() can find one by its state.
enum { kNormalTag = 0x1, kSelectedTag = 0x2, kDisableTag = 0x3 };
}

// ---- CCMenuItem ---------------------------------------------------------------------------

CCMenuItem::CCMenuItem() {
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    // A menu's tint and fade reach the item's images.
    m_bCascadeColor = true;
    m_bCascadeOpacity = true;
}

CCMenuItem* CCMenuItem::create() { return create(nullptr, nullptr); }

CCMenuItem* CCMenuItem::create(CCObject* rec, SEL_MenuHandler selector) {
    CCMenuItem* item = new CCMenuItem();
    item->initWithTarget(rec, selector);
    item->autorelease();
    return item;
}

// Puts the item into its enabled, unselected state. A null target or selector is allowed;
// activate() then does nothing.
bool CCMenuItem::initWithTarget(CCObject* rec, SEL_MenuHandler selector) {
    setTarget(rec, selector);
    m_bEnabled = true;
    m_bSelected = false;
    return true;
}

void CCMenuItem::setTarget(CCObject* rec, SEL_MenuHandler selector) {
    m_listener.reset(rec);
    m_pfnSelector = selector;
}

// The item's rectangle in its parent's coordinates, without scale or rotation. At position 100,50
// with size 80 by 40 and a centred anchor it starts at 60,30.
CCRect CCMenuItem::rect() {
    return CCRect(m_obPosition.x - m_obContentSize.width * m_obAnchorPoint.x,
                  m_obPosition.y - m_obContentSize.height * m_obAnchorPoint.y, m_obContentSize.width,
                  m_obContentSize.height);
}

void CCMenuItem::activate() {
    // Target and selector are copied to locals, so a handler that calls setTarget() can't upset
    // the matching retain and release below.
    CCObject* target = m_listener.get();
    SEL_MenuHandler selector = m_pfnSelector;
    if (!m_bEnabled || !target || !selector) return;
    // The handler may remove the item (or its menu), or drop the last other hold on its target:
    // both stay alive until the call returns.
    retain();
    target->retain();
    (target->*selector)(this);
    target->release();
    // Comes last, because it may destroy the item.
    release();
}

// ---- CCMenuItemSprite --------------------------------------------------------------------

CCMenuItemSprite* CCMenuItemSprite::create(CCNode* normalSprite, CCNode* selectedSprite, CCNode* disabledSprite) {
    return create(normalSprite, selectedSprite, disabledSprite, nullptr, nullptr);
}

CCMenuItemSprite* CCMenuItemSprite::create(CCNode* normalSprite, CCNode* selectedSprite, CCObject* target,
                                           SEL_MenuHandler selector) {
    return create(normalSprite, selectedSprite, nullptr, target, selector);
}

CCMenuItemSprite* CCMenuItemSprite::create(CCNode* normalSprite, CCNode* selectedSprite, CCNode* disabledSprite,
                                           CCObject* target, SEL_MenuHandler selector) {
    CCMenuItemSprite* item = new CCMenuItemSprite();
    item->initWithNormalSprite(normalSprite, selectedSprite, disabledSprite, target, selector);
    item->autorelease();
    return item;
}

bool CCMenuItemSprite::initWithNormalSprite(CCNode* normalSprite, CCNode* selectedSprite, CCNode* disabledSprite,
                                            CCObject* target, SEL_MenuHandler selector) {
    // Must come before the images are set: it sets m_bEnabled, which updateImagesVisibility()
    // reads to choose the image.
    initWithTarget(target, selector);
    setNormalImage(normalSprite);
    setSelectedImage(selectedSprite);
    setDisabledImage(disabledSprite);
    return true;
}

// Swaps the node held in one slot, which is passed by reference so the three setters can share
// this code. A null image empties the slot.
void CCMenuItemSprite::replaceImage(CCNode*& slot, CCNode* image, int tag) {
    if (image == slot) return;
    if (image) {
        // A node can have one parent, so an image in use elsewhere is refused and the old one
        // stays. Passing the same node as normal and selected image therefore fills the normal
        // slot and leaves the other empty.
        if (image->getParent()) {
            CCLog("CCMenuItemSprite: the image already has a parent; ignored");
            return;
        }
        addChild(image, 0, tag);
        // Puts the image's lower left corner on the item's origin, so an image at position 0,0
        // covers the item's content rectangle.
        image->setAnchorPoint(CCPoint(0, 0));
    }
    // Removing the child drops the parent's reference and may free the old image, so the slot is
    // overwritten right after.
    if (slot) removeChild(slot, true);
    slot = image;
}

void CCMenuItemSprite::setNormalImage(CCNode* image) {
    replaceImage(m_pNormalImage, image, kNormalTag);
    // Clearing the normal image keeps the last size, and with it the hit area.
    if (m_pNormalImage) setContentSize(m_pNormalImage->getContentSize());
    updateImagesVisibility();
}

void CCMenuItemSprite::setSelectedImage(CCNode* image) {
    replaceImage(m_pSelectedImage, image, kSelectedTag);
    updateImagesVisibility();
}

void CCMenuItemSprite::setDisabledImage(CCNode* image) {
    replaceImage(m_pDisabledImage, image, kDisableTag);
    updateImagesVisibility();
}

void CCMenuItemSprite::selected() {
    CCMenuItem::selected();
    // Without a normal image the visibility stays as it is, even if a selected image exists.
    if (!m_pNormalImage) return;
    if (m_pDisabledImage) m_pDisabledImage->setVisible(false);
    if (m_pSelectedImage) {
        m_pNormalImage->setVisible(false);
        m_pSelectedImage->setVisible(true);
    } else {
        // With no selected image the normal one stays visible, so a press never leaves the item
        // blank.
        m_pNormalImage->setVisible(true);
    }
}

void CCMenuItemSprite::unselected() {
    CCMenuItem::unselected();
    if (!m_pNormalImage) return;
    m_pNormalImage->setVisible(true);
    if (m_pSelectedImage) m_pSelectedImage->setVisible(false);
    if (m_pDisabledImage) m_pDisabledImage->setVisible(false);
}

void CCMenuItemSprite::setEnabled(bool bEnabled) {
    if (m_bEnabled == bEnabled) return;
    // The flag must change first, since updateImagesVisibility() reads it.
    CCMenuItem::setEnabled(bEnabled);
    updateImagesVisibility();
}

// Picks the image for an item that isn't pressed; a change of image or enabled state during a
// press therefore drops the pressed look.
void CCMenuItemSprite::updateImagesVisibility() {
    // A disabled item without a disabled image keeps showing its normal one.
    bool showDisabled = !m_bEnabled && m_pDisabledImage;
    if (m_pNormalImage) m_pNormalImage->setVisible(!showDisabled);
    if (m_pSelectedImage) m_pSelectedImage->setVisible(false);
    if (m_pDisabledImage) m_pDisabledImage->setVisible(showDisabled);
}

// ---- CCMenuItemImage ------------------------------------------------------------------------

CCMenuItemImage* CCMenuItemImage::create() { return create(nullptr, nullptr, nullptr, nullptr, nullptr); }

CCMenuItemImage* CCMenuItemImage::create(const char* normalImage, const char* selectedImage) {
    return create(normalImage, selectedImage, nullptr, nullptr, nullptr);
}

CCMenuItemImage* CCMenuItemImage::create(const char* normalImage, const char* selectedImage,
                                         const char* disabledImage) {
    return create(normalImage, selectedImage, disabledImage, nullptr, nullptr);
}

CCMenuItemImage* CCMenuItemImage::create(const char* normalImage, const char* selectedImage, CCObject* target,
                                         SEL_MenuHandler selector) {
    return create(normalImage, selectedImage, nullptr, target, selector);
}

CCMenuItemImage* CCMenuItemImage::create(const char* normalImage, const char* selectedImage,
                                         const char* disabledImage, CCObject* target, SEL_MenuHandler selector) {
    CCMenuItemImage* item = new CCMenuItemImage();
    item->initWithNormalImage(normalImage, selectedImage, disabledImage, target, selector);
    item->autorelease();
    return item;
}

// A null name leaves that state without an image. With just a normal name, the item looks the same
// when normal, pressed or disabled.
bool CCMenuItemImage::initWithNormalImage(const char* normalImage, const char* selectedImage,
                                          const char* disabledImage, CCObject* target, SEL_MenuHandler selector) {
    CCNode* normal = normalImage ? CCSprite::create(normalImage) : nullptr;
    CCNode* selected = selectedImage ? CCSprite::create(selectedImage) : nullptr;
    CCNode* disabled = disabledImage ? CCSprite::create(disabledImage) : nullptr;
    return initWithNormalSprite(normal, selected, disabled, target, selector);
}

NS_CC_END
