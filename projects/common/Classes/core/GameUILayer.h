// The popup dialogs' base: a dialog layer that opens with a grow animation and closes by
// shrinking, then hides or removes itself, builds its buttons from image names, carries an
// identity the hall looks it up by, and tells the game view that shows it (its listener).
#pragma once

#include <string>

#include "GameLayer.h"

class IGameView;

class GameUILayer : public GameLayer {
public:
    explicit GameUILayer(cocos2d::CCNode* pOwner);

    // The game view that shows this dialog; not held: a view that has gone is no listener.
    void SetListener(IGameView* pListener);
    void SetLayerID(int nLayerID) { m_nLayerID = nLayerID; }
    int GetLayerID() const { return m_nLayerID; }

    // The base's onEnter, then InitUI.
    void onEnter() override;
    void onExit() override;
    // Modal (nothing drawn below it hears a touch while it is shown), priority -128, swallowing.
    void registerWithTouchDispatcher() override;

    virtual void MarkHidden(cocos2d::CCObject* pSender);
    virtual void HideLayer(cocos2d::CCObject* pSender);
    // Leaves the owner (with cleanup); usually the end of the dialog.
    virtual void RemoveLayer(cocos2d::CCObject* pSender);
    virtual void ShowLayer(cocos2d::CCObject* pSender);
    // Shrinks over 0.2 s, then RemoveLayer.
    virtual void CloseLayer();
    virtual void SetTitle(const char* pszImage);
    // A one-item menu of name + "_normal.png" calling OnButton, at menu priority -129;
    // returned, not added.
    virtual cocos2d::CCMenu* CreateButton(const std::string& strName, const cocos2d::CCPoint& pos, int nTag);
    virtual void OnButton(cocos2d::CCObject* pSender);
    virtual void ShowButtonByTag(int nTag, const cocos2d::CCPoint& pos, cocos2d::CCNode* pParent);
    // The button with the tag, made (from GetButtonName(nNameIndex)) and added to pParent,
    // or to the dialog, when there is none yet; made visible. Null when the child with the
    // tag is no menu.
    virtual cocos2d::CCMenu* ShowButton(int nNameIndex, int nTag, const cocos2d::CCPoint& pos,
                                        cocos2d::CCNode* pParent);
    // Shows the dialog and grows it from 0.1 to 1.0 over 0.2 s, then OnOpenFinished.
    virtual void OpenLayer();
    virtual void OnOpenFinished();
    // Shrinks to 0.1 over 0.2 s, then RemoveLayer (bRemove) or HideLayer.
    virtual void CloseLayerAnimated(bool bRemove);
    virtual std::string GetButtonName(int nIndex);
    virtual bool IsHidden();
    // Closes this dialog and opens pNext (entered through the listener when there is one).
    virtual void SwitchToLayer(GameUILayer* pNext, bool bRemove);
    // Builds the contents; called by onEnter.
    virtual void InitUI();

protected:
    // Runs the open or close animation in place of one still running.
    void RunAnimation(cocos2d::CCFiniteTimeAction* pScale, cocos2d::CCFiniteTimeAction* pDone);

    cocos2d::CCWeakRef<IGameView> m_pListener;
    bool m_bHidden;
    int m_nLayerID;
};

// A dialog above the others: priority -256 (modal as well), its menus at -257.
class GameHightUILayer : public GameUILayer {
public:
    explicit GameHightUILayer(cocos2d::CCNode* pOwner) : GameUILayer(pOwner) {}

    void registerWithTouchDispatcher() override;
    cocos2d::CCMenu* CreateButton(const std::string& strName, const cocos2d::CCPoint& pos, int nTag) override;
};
