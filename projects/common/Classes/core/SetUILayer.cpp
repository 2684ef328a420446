/*
 * Fills the shared framed dialog with three settings rows, two volume sliders and a vibration
 * switch. Entering loads the sprite sheet and picks the frame style before the base class builds
 * the frame and rows. Each control starts from the stored setting and reports later changes to
 * OnSettingChanged, which tells them apart by tag. The dialog claims touches while visible and
 * passes them on to the list by hand.
 */
#include "SetUILayer.h"

#include "CommonFunction.h"
#include "GlobalUnits.h"
#include "LocalData.h"
#include "SoundManager.h"

USING_NS_CC;
USING_NS_CC_EXT;

namespace {

const char* const kSetSheet = "SetLayer.plist";
const int kSetZOrder = 4;
// The lower number is served first, so the sliders and the switch at -513 get a touch before the
// dialog at -512 claims it.
const int kSetTouchPriority = -512;
const int kSetControlPriority = -513;

const float kListWidth = 776;
// The three rows take 3 * 85 = 255 of these 260 points, so the whole list fits without scrolling.
const float kListHeight = 360 - 100;
const float kRowWidth = 775;
const float kRowHeight = 85;
const int kRowCount = 3;

const char* const kRowTitle[kRowCount] = {"背景音乐", "声音", "震动"};

float ScaleFactor() { return CCDirector::sharedDirector()->getContentScaleFactor(); }

CCPoint Scaled(float x, float y) { return CCPoint(x / ScaleFactor(), y / ScaleFactor()); }

CCSprite* FramePicture(const char* pszFrame, float x, float y) {
    CCSprite* pSprite = CCSprite::createWithSpriteFrameName(pszFrame);
    pSprite->setPosition(Scaled(x, y));
    return pSprite;
}

}  // namespace

SetUILayer* SetUILayer::create(CCNode* pOwner) {
    if (pOwner == nullptr) return nullptr;
    return FinishCreate(new SetUILayer(pOwner));
}

SetUILayer* SetUILayer::Show(CCNode* pOwner) {
    SetUILayer* pLayer = create(pOwner);
    // It joined its owner before its own onEnter existed; a running owner doesn't enter it again.
    if (pLayer != nullptr && pOwner->isRunning()) pLayer->onEnter();
    return pLayer;
}

void SetUILayer::onEnter() {
    setZOrder(kSetZOrder);
    // The sheet and the style must be in place before ReelUILayer::onEnter: that call reloads the
    // table, and FillCell looks up sprite frames by name while it runs.
    LoadSpriteSheet(kSetSheet, kCCTexture2DPixelFormat_RGBA8888);
    m_nFrameStyle = 1;
    ReelUILayer::onEnter();
    SetLayerID(kSetLayerID);
    setTouchEnabled(true);
    CCSprite* pTitle = FramePicture("set_title.png", 640, 384 + 504 / 2 - 35);
    addChild(pTitle, kSetZOrder);
}

void SetUILayer::onExit() {
    UnloadSpriteSheet(kSetSheet);
    ReelUILayer::onExit();
}

void SetUILayer::registerWithTouchDispatcher() {
    CCDirector::sharedDirector()->getTouchDispatcher()->addModalDelegate(this, kSetTouchPriority);
}

// The list's own answer is dropped: the visible dialog claims the touch even outside the list. The
// claim is also what brings the later move, end and cancel calls here to be forwarded.
bool SetUILayer::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) {
    if (m_pTableView != nullptr) m_pTableView->ccTouchBegan(pTouch, pEvent);
    return isVisible();
}

void SetUILayer::ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent) {
    if (m_pTableView != nullptr) m_pTableView->ccTouchMoved(pTouch, pEvent);
}

void SetUILayer::ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent) {
    if (m_pTableView != nullptr) m_pTableView->ccTouchEnded(pTouch, pEvent);
}

void SetUILayer::ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent) {
    if (m_pTableView != nullptr) m_pTableView->ccTouchCancelled(pTouch, pEvent);
}

// Replaces the base version, so the click sound and immediate removal there don't happen;
// CloseLayer ends the dialog instead.
void SetUILayer::OnButton(CCObject* pSender) {
    CCNode* pNode = dynamic_cast<CCNode*>(pSender);
    if (pNode != nullptr && pNode->getTag() == kReelCloseButtonTag) CloseLayer();
}

CCSize SetUILayer::tableCellSizeForIndex(CCTableView* pTable, unsigned int nIdx) {
    return CCSize(kRowWidth, kRowHeight);
}

// Called from the base ReloadTable, whose 776 x 360 size is ignored in favour of the shorter list.
// Its lower edge is at 384 - 180 + 120 = 324 and its top at 324 + 260 = 584.
CCTableView* SetUILayer::CreateTableView(const CCSize& size) {
    CCTableView* pTable = CCTableView::create(this, CCSize(kListWidth, kListHeight));
    pTable->setDirection(kCCScrollViewDirectionVertical);
    pTable->setVerticalFillOrder(kCCTableViewFillTopDown);
    pTable->setAnchorPoint(CCPoint(0.5f, 0.5f));
    pTable->setPosition(Scaled(640 - kListWidth / 2, 384 - 360 / 2 + 120));
    pTable->setDelegate(this);
    return pTable;
}

unsigned int SetUILayer::numberOfCellsInTableView(CCTableView* pTable) { return kRowCount; }

// Rows 0 and 1 become sliders and row 2 the switch. Positions are relative to the cell, not the
// screen. A reload can build a row again, so values are read afresh from the settings rather than
// kept in the controls.
void SetUILayer::FillCell(CCTableViewCell* pCell, unsigned int nIdx) {
    if (nIdx >= static_cast<unsigned int>(kRowCount)) return;
    CCSprite* pBack = CCSprite::createWithSpriteFrameName("set_line_bg.png");
    pBack->setAnchorPoint(CCPoint(0, 0));
    pBack->setPosition(CCPoint(0, 0));
    pCell->addChild(pBack);
    pCell->addChild(CreateLabelString(kRowTitle[nIdx], CCPoint(46, 18), 40, ccc3(0, 0, 0), true));

    if (nIdx < 2) {
        pCell->addChild(FramePicture("sound_start.png", 287, 40));
        CCControlSlider* pSlider = CCControlSlider::create(CCSprite::createWithSpriteFrameName("set_sound_empty.png"),
                                                           CCSprite::createWithSpriteFrameName("set_sound_full.png"),
                                                           CCSprite::createWithSpriteFrameName("set_sound_point.png"));
        pSlider->setAnchorPoint(CCPoint(0.5f, 0.5f));
        pSlider->setMinimumValue(0);
        // The range has to be set before the value, because setValue clamps to it.
        pSlider->setMaximumValue(1);
        pSlider->setPosition(Scaled(500, 40));
        pSlider->setTag(nIdx == 0 ? kSetMusicSliderTag : kSetSoundSliderTag);
        pSlider->setTouchPriority(kSetControlPriority);
        // A stored volume above 1 (5.0 by default, 100 from the hall) shows as full.
        pSlider->setValue(nIdx == 0 ? g_GlobalUnits.m_fMusicVolume : g_GlobalUnits.m_fSoundVolume);
        // Registered after the value is set, so building a row changes nothing.
        pSlider->addTargetWithActionForControlEvents(this, cccontrol_selector(SetUILayer::OnSettingChanged),
                                                     CCControlEventValueChanged);
        pCell->addChild(pSlider);
        pCell->addChild(FramePicture("sound_end.png", 717, 40));
        return;
    }

    // These four pictures are loaded as separate image files, not as frames of the sheet.
    CCControlSwitch* pSwitch =
        CCControlSwitch::create(CCSprite::create("switch-mask.png"), CCSprite::create("switch-on.png"),
                                CCSprite::create("switch-off.png"), CCSprite::create("switch-thumb.png"));
    pSwitch->setAnchorPoint(CCPoint(0, 0));
    pSwitch->setPosition(Scaled(590, 18));
    pSwitch->setTag(kSetVibrateSwitchTag);
    // setOn itself sends a value-changed event, so it comes before the target is registered below;
    // otherwise building the row would count as a change by the player.
    pSwitch->setOn(GetSetupFlag(0));
    pSwitch->setTouchPriority(kSetControlPriority);
    pCell->addChild(pSwitch);
    pSwitch->addTargetWithActionForControlEvents(this, cccontrol_selector(SetUILayer::OnSettingChanged),
                                                 CCControlEventValueChanged);
}

// A slider reports repeatedly during a drag, so this runs many times per gesture. The casts make a
// sender with a matching tag but another type do nothing.
void SetUILayer::OnSettingChanged(CCObject* pSender, CCControlEvent event) {
    CCNode* pNode = dynamic_cast<CCNode*>(pSender);
    if (pNode == nullptr) return;
    GlobalUnits& g = g_GlobalUnits;
    switch (pNode->getTag()) {
        case kSetMusicSliderTag:
            if (CCControlSlider* pSlider = dynamic_cast<CCControlSlider*>(pNode)) {
                g.m_fMusicVolume = pSlider->getValue();
                // The unqualified call and the CSoundManager method share a name but are different
                // functions; both are needed for the change to be stored and heard. The sound
                // slider below follows the same pattern.
                SetBackMusicVolume(g.m_fMusicVolume);
                CSoundManager::getInstance()->SetBackMusicVolume(g.m_fMusicVolume);
            }
            break;
        case kSetSoundSliderTag:
            if (CCControlSlider* pSlider = dynamic_cast<CCControlSlider*>(pNode)) {
                g.m_fSoundVolume = pSlider->getValue();
                SetSoundVolume(g.m_fSoundVolume);
                CSoundManager::getInstance()->SetEffectsVolume(g.m_fSoundVolume);
            }
            break;
        case kSetVibrateSwitchTag:
            if (CCControlSwitch* pSwitch = dynamic_cast<CCControlSwitch*>(pNode)) {
                const bool bOn = pSwitch->isOn();
                // The flag is written before Vibrate is called, because Vibrate reads it back and
                // returns at once while it is off.
                SetSetupFlag(0, bOn);
                g.m_bVibrate = bOn;
                if (bOn) CSoundManager::getInstance()->Vibrate(100);
            }
            break;
        default: break;
    }
}
