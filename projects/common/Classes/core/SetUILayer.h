// The settings dialog: background-music volume, sound volume and the vibration switch. Each
// change takes effect in the audio module and is persisted at once, so closing saves nothing.
#pragma once

#include "ReelUILayer.h"

class SetUILayer : public ReelUILayer {
public:
    explicit SetUILayer(cocos2d::CCNode* pOwner) : ReelUILayer(pOwner) {}

    // Null when init fails. The dialog is on pOwner but not yet entered.
    static SetUILayer* create(cocos2d::CCNode* pOwner);
    // The hall's way of opening it: made on pOwner and entered at once, without the grow
    // animation. Null when pOwner is null.
    static SetUILayer* Show(cocos2d::CCNode* pOwner);

    // Loads its sheet, builds the frame (style 1) and the three rows, layer id 5.
    void onEnter() override;
    void onExit() override;
    // Modal (nothing drawn below it hears a touch while it is shown), priority -512,
    // swallowing; the controls and the close button come first.
    void registerWithTouchDispatcher() override;
    // Touches go on to the list; an invisible dialog lets them through.
    bool ccTouchBegan(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override;
    void ccTouchMoved(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override;
    void ccTouchEnded(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override;
    void ccTouchCancelled(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override;
    // The close button shrinks the dialog away.
    void OnButton(cocos2d::CCObject* pSender) override;

    cocos2d::CCSize tableCellSizeForIndex(cocos2d::extension::CCTableView* pTable, unsigned int nIdx) override;
    cocos2d::extension::CCTableView* CreateTableView(const cocos2d::CCSize& size) override;
    void FillCell(cocos2d::extension::CCTableViewCell* pCell, unsigned int nIdx) override;
    unsigned int numberOfCellsInTableView(cocos2d::extension::CCTableView* pTable) override;

    // Value changes of the sliders (tags 11, 12) and the switch (tag 2).
    void OnSettingChanged(cocos2d::CCObject* pSender, cocos2d::extension::CCControlEvent event);
};

// Tags of the settings controls.
constexpr int kSetMusicSliderTag = 11;
constexpr int kSetSoundSliderTag = 12;
constexpr int kSetVibrateSwitchTag = 2;
constexpr int kSetLayerID = 5;
