// The hall layer: the info bar and function buttons of the hall. It builds the hall's
// screens on its owner node (the root scene), the login screen last and on top.
#pragma once

#include "GameLayer.h"

class GameBank;

class LobbyLayer : public GameLayer {
public:
    explicit LobbyLayer(cocos2d::CCNode* pOwner);
    ~LobbyLayer() override;
    // The hall layer on pOwner, with the login screen above it; null when init fails.
    static LobbyLayer* create(cocos2d::CCNode* pOwner);
    bool init() override;
    void onExit() override;
    bool ccTouchBegan(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override;

    // Close the owner's message boxes and switch touch on again.
    void OnAlertConfirm(cocos2d::CCObject* pSender) override;
    void OnAlertCancel(cocos2d::CCObject* pSender) override;

    void OnLogonSuccess();
    void OnLogonExtra1();
    void OnLogonExtra2(bool bValue);
    void ShowVersionTooLow(int nCode);
    void SetFunctionVisible(bool bVisible);
    void UpdateGoldText(bool bValue);
    void OnUserInfoChanged();
    void OnUserInfoChangedWithEffect();
    void OnSignInSuccess();
    void OnFreeGoldTaskDone();
    void OnSecurityInfoResult(bool bSuccess);
    void SetSecurityInfoFlag(bool bSet);
    void StartKindMarquee();
    void SendNextGameScoreQuery();
    void TransferAllGameScore();
    void SendScoreToGame();
    void ShowFreeGold();
    void ShowRank();
    void ShowBank();
    void ShowShop();
    void SendQueryScore();
    void SendScoreRefresh();
    void AddRechargeNotice();

    // Hall time-out: a seat request unanswered for 10 s.
    void OnEnterGameTimeout(float dt);

    // Handler of the top bar's buttons.
    void OnButtonClick(cocos2d::CCObject* pSender);
    void OnDownloadConfirm(cocos2d::CCObject* pSender);

    GameBank* m_pGameBank;
    cocos2d::CCLabelTTF* m_pGoldLabel;
    int m_nCircleTag;

private:
    void BuildTopBar();
    cocos2d::CCMenu* MakeButton(const char* pszName, const cocos2d::CCPoint& pos, int nTag);
};
