// The modal message box: dims the screen, shows a framed text with an optional face
// picture and one or two buttons, and takes every touch while shown. Boxes are made only
// through the static Show operations, which first remove the owner's earlier boxes.
#pragma once

#include <string>
#include <vector>

#include "GameLayer.h"

// Button positions: left, right, centre.
extern const cocos2d::CCPoint kAlertButtonPos[3];

class AlertMessageLayer : public GameLayer {
public:
    // Face 3 shows no picture.
    AlertMessageLayer(cocos2d::CCNode* pOwner, int nFace);
    ~AlertMessageLayer() override;

    void onEnter() override;
    void onExit() override;
    bool ccTouchBegan(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override;
    void ccTouchEnded(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override;
    // Modal (nothing drawn below it hears a touch while it is shown), priority -1280, swallowing.
    void registerWithTouchDispatcher() override;

    // On the running scene, one confirm button that closes every box of the scene.
    // Null when no scene runs.
    static AlertMessageLayer* ShowOnRunningScene(const char* pszText, int nFace);
    // On the target's owner, one confirm button calling the target's OnAlertConfirm.
    static AlertMessageLayer* ShowMessage(GameLayer* pTarget, const char* pszText, int nFace);
    // On the target's owner, one confirm button calling pfnConfirm on the target.
    static AlertMessageLayer* ShowConfirm(GameLayer* pTarget, const char* pszText, cocos2d::SEL_MenuHandler pfnConfirm,
                                          int nFace);
    // Confirm and cancel; cancel calls the target's OnAlertCancel.
    static AlertMessageLayer* ShowQuestion(GameLayer* pTarget, const char* pszText,
                                           cocos2d::SEL_MenuHandler pfnConfirm, int nFace, bool bConfirmLeft);
    static AlertMessageLayer* ShowQuestionEx(GameLayer* pTarget, const char* pszText,
                                             cocos2d::SEL_MenuHandler pfnConfirm, cocos2d::SEL_MenuHandler pfnCancel,
                                             int nFace, bool bConfirmLeft);

    // Builds the content: with a selector, the message layout (first text) and its
    // buttons; without any, the rolling layout that cycles through the texts.
    void SetMessage(const char* pszText1, const char* pszText2, const char* pszText3, cocos2d::CCObject* pTarget,
                    cocos2d::SEL_MenuHandler pfnConfirm, cocos2d::SEL_MenuHandler pfnCancel, bool bConfirmLeft);
    // Rolling layout's timer: the next text.
    void NextMessageLine(float dt);

    int m_nFace;
    cocos2d::CCSprite* m_pBackground;
    cocos2d::CCLabelTTF* m_pMessageLabel;
    std::vector<std::string> m_vecMessages;
    unsigned int m_nRollIndex;

private:
    // The box keeps the object its buttons call alive for as long as it can be tapped: a target
    // that leaves its owner meanwhile still answers.
    void HoldTarget(cocos2d::CCObject* pTarget);

    cocos2d::CCObject* m_pHeldTarget = nullptr;

    static AlertMessageLayer* Show(cocos2d::CCNode* pOwner, const char* pszText, int nFace, cocos2d::CCObject* pTarget,
                                   cocos2d::SEL_MenuHandler pfnConfirm, cocos2d::SEL_MenuHandler pfnCancel,
                                   bool bConfirmLeft);
    void AddBackground();
    void LayoutMessage();
    void LayoutRolling();
    void AddButton(bool bConfirm, const cocos2d::CCPoint& pos, cocos2d::CCObject* pTarget,
                   cocos2d::SEL_MenuHandler pfnSelector);
};

// Removes every message box that is a direct child of the node.
void RemoveAlertMessageLayers(cocos2d::CCNode* pNode);

// A label of the text ("Arial", 30) with anchor (0, 0.5) in the colour at the position,
// added to the parent.
void AddTextLabel(cocos2d::CCNode* pParent, const char* pszText, cocos2d::ccColor3B color,
                  const cocos2d::CCPoint& pos);
