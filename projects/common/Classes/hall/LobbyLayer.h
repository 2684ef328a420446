// The hall layer: the info bar (picture, nickname, game id, gold) and the row of function
// buttons. It builds the hall's list screens and, last and on top, the login screen on its
// owner node (the root scene), registers itself and the screens with the navigation
// controller and both sinks, and opens the hall's dialogs. Its other half talks to the
// lobby: the 10 s time-outs, the score collection before a room entry, the requests of the
// buttons, the return to login, and the answers about security information and the version.
#pragma once

#include "BaseTypes.h"
#include "GameLayer.h"

class GameBank;
class GameBankPass;
class GameFreeGold;
class GameKind;
class GameRank;
class GameRoom;
class GameTable;
class GameUILayer;

class LobbyLayer : public GameLayer {
public:
    explicit LobbyLayer(cocos2d::CCNode* pOwner);
    ~LobbyLayer() override;
    // The hall layer on pOwner, with its screens and the login screen; null when init fails.
    static LobbyLayer* create(cocos2d::CCNode* pOwner);
    // Connects the lobby link when it is down. When no lobby server can be reached, tells the
    // player so ("网络连接失败") in a message box of pTeller and returns false.
    static bool ReachLobby(GameLayer* pTeller);
    // A connect that went on in the background found no lobby: the failure message, and the
    // hall's waits end.
    static void OnLobbyUnreachable();
    bool init() override;
    void onExit() override;
    // A touch on the player's picture opens the user information; every touch is claimed.
    bool ccTouchBegan(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override;
    void ccTouchMoved(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override {}
    void ccTouchEnded(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override {}
    void ccTouchCancelled(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override {}
    void update(float dt) override {}
    void keyBackClicked() override {}
    void keyMenuClicked() override {}
    bool onTextFieldInsertText(cocos2d::CCTextFieldTTF* pSender, const char* pszText, int nLen) override {
        return true;
    }
    bool onTextFieldDeleteBackward(cocos2d::CCTextFieldTTF* pSender, const char* pszDelText, int nLen) override {
        return true;
    }

    // Close the owner's message boxes and switch touch on again.
    void OnAlertConfirm(cocos2d::CCObject* pSender) override;
    void OnAlertCancel(cocos2d::CCObject* pSender) override;

    // ---- the hall screen ----------------------------------------------------------------------
    void OnLogonSuccess();
    void OnUserInfoChanged();
    // As OnUserInfoChanged, with the gold rain.
    void OnUserInfoChangedWithEffect();
    // Rebuilds the picture and the labels of the info bar (the bar is the child tagged 1).
    void UpdateUserInfo(cocos2d::CCNode* pBar);
    // The game score with thousands separators in the gold label.
    void UpdateGoldText(bool bValue);
    // Rank, free coins (and its glow), agent centre and customer service are shown or hidden.
    void SetFunctionVisible(bool bVisible);
    void ShowShop();
    void ShowRank();
    void ShowBank();
    void ShowFreeGold();
    void OnSignInSuccess();
    void OnFreeGoldTaskDone();
    void ClearFreeGold() { m_pGameFreeGold = nullptr; }
    // The settings dialog, entered at once on the owner.
    void ShowSettings();
    // The first dialog of the owner with the layer id, or null.
    GameUILayer* FindDialog(int nLayerID);
    void ShowDialogLayer(GameUILayer* pDialog);
    void ShowDialog(GameUILayer* pDialog);
    void StartKindMarquee();
    // Handler of the function buttons.
    void OnButtonClick(cocos2d::CCObject* pSender);

    // ---- time-outs (10 s each, once) ----------------------------------------------------------
    void StartConnectRoomTimer();
    void StopConnectRoomTimer();
    void StartEnterGameTimer();
    void StopEnterGameTimer();
    void StartWaitTimer();
    // Ends the wait at once (also the wait time-out's expiry): the loading layer goes.
    void OnWaitTimeout(float dt = 0);
    // The wait ran out: the score collection it guarded is given up, then the wait ends.
    void OnWaitExpired(float dt);
    void OnConnectRoomTimeout(float dt);
    void OnEnterGameTimeout(float dt);

    // ---- score collection and transfers before a room entry -------------------------------
    // Scheduled once by the navigation controller when a room refused the logon for lack of
    // score: asks the lobby for the player's score in every game kind, one after the other.
    void OnQueryGameScore(float dt = 0);
    void SendNextGameScoreQuery();
    // Moves every positive game score into the bank, then the bank into the chosen game.
    void TransferAllGameScore();
    void SendScoreToGame();

    // ---- other requests -----------------------------------------------------------------------
    void SendScoreRefresh();
    void SendQueryScore();
    void SendFreeGoldQuery();
    void OpenServicePage();
    void OpenAgentPage();
    void AddRechargeNotice();
    // Yes to "是否返回登陆界面！": closes the room and lobby links and shows a new login screen.
    // pAsker is the screen that asked (a GameLayer); the hall layer itself otherwise.
    void OnReturnLoginConfirm(cocos2d::CCObject* pAsker);

    // ---- lobby answers ------------------------------------------------------------------------
    void SetSecurityInfoFlag(bool bSet);
    void OnSecurityInfoResult(bool bSuccess);
    void OnSecurityInfoClose(cocos2d::CCObject* pSender);
    void ShowVersionTooLow(int nCode);
    void OnDownloadConfirm(cocos2d::CCObject* pSender);
    void OnLogonExtra1() {}
    void OnLogonExtra2(bool bValue) {}

    GameRank* m_pGameRank;
    GameBank* m_pGameBank;
    GameFreeGold* m_pGameFreeGold;
    cocos2d::CCLabelTTF* m_pGoldLabel;
    GameKind* m_pGameKind;
    GameRoom* m_pGameRoom;
    GameTable* m_pGameTable;
    GameBankPass* m_pBankPass;
    int m_nCircleTag;

private:
    void BuildTopBar();
    cocos2d::CCMenu* MakeButton(const char* pszName, const cocos2d::CCPoint& pos, int nTag);
    void RunCircleAnimation(const cocos2d::CCPoint& pos);
    // ConnectServer, then the request on the lobby socket. bAlways (the hall's own refreshes)
    // sends even when the connection step failed and tells nobody; otherwise the player is told
    // when the lobby cannot be reached. False when the lobby could not be reached.
    bool SendLobbyData(WORD wMainCmdID, WORD wSubCmdID, const void* pData, WORD wDataSize, bool bAlways);
    // A room entry's score collection could not reach the lobby: the wait ends now.
    void EndRoomWait();
};

// Tags of the hall layer's children.
enum {
    kHallInfoBarTag = 1,
    kHallShopButtonTag = 2,
    kHallRankButtonTag = 3,
    kHallBankButtonTag = 4,
    kHallSettingsButtonTag = 5,
    kHallFreeGoldButtonTag = 8,
    kHallServiceButtonTag = 9,
    kHallAgentButtonTag = 17,
    kHallCircleTag = 1000,
    kHallPictureTag = 2000,
    kHallNickLabelTag = 2001,
    kHallGameIDLabelTag = 2002,
    kHallGoldLabelTag = 2003,
};
