// The game frame: the base of every game view. It carries a view's requests to the room (or
// to the lobby), receives the room's users, frame and game messages, handles the frame messages
// common to all games, watches for a silent server, shows the reconnect notices and leaves the
// game.
#pragma once

#include "BaseTypes.h"
#include "GameLayer.h"

struct tagRoomUserData;
class TopLayer;
class GameUILayer;

// Tag and z-order of the reconnect notices and of the retry button.
const int RECONNECT_NOTICE_TAG = 17493;

class FrameGameView : public GameLayer {
public:
    // Joins pOwner (the scene the view is shown in).
    explicit FrameGameView(cocos2d::CCNode* pOwner);
    // A view that goes away stops being the room's target.
    ~FrameGameView() override;

    virtual bool OnFrameEvent() { return false; }
    // Game requests (main 200) to the room; each arms the response watchdog outside
    // single-player mode.
    virtual bool SendGameCmd(WORD wSubCmdID);
    virtual bool SendGameData(WORD wSubCmdID, const void* pData, WORD wDataSize);
    // Mobile requests (main 5): subs 102 and 301 to the room, every other to the lobby.
    virtual bool SendMobileCmd(WORD wSubCmdID);
    virtual bool SendMobileData(WORD wSubCmdID, const void* pData, WORD wDataSize);
    virtual void OnUserEnter(tagRoomUserData* pUserData, WORD wChairID, bool bPlaying) {}
    virtual void OnUserLeave(tagRoomUserData* pUserData, WORD wChairID, bool bPlaying) {}
    virtual void OnUserScore(tagRoomUserData* pUserData, WORD wChairID, bool bPlaying) {}
    virtual void OnUserStatus(tagRoomUserData* pUserData, WORD wChairID, bool bPlaying) {}
    virtual bool OnGameMessage(WORD wSubCmdID, const void* pData, WORD wDataSize) { return true; }
    // Frame messages (main 100): option, scene, notices and chat. False rejects the message.
    virtual bool OnFrameMessage(WORD wSubCmdID, const void* pData, WORD wDataSize);
    virtual bool OnGameSceneMessage(BYTE cbGameStatus, const void* pData, WORD wDataSize) { return true; }
    virtual bool OnMobileMessage(WORD wSubCmdID, const void* pData, WORD wDataSize) { return true; }
    virtual void OnNetworkResumed() {}
    virtual void SetGameStatus(BYTE cbGameStatus) { s_cbGameStatus = cbGameStatus; }
    virtual BYTE GetGameStatus() { return s_cbGameStatus; }
    virtual void OnNetworkReconnect() {}
    virtual void OnExitGame(cocos2d::CCObject* pSender) {}
    // A one-second horizontal progress transition to the target's owner scene; nothing when
    // the transition cannot be made.
    virtual void ChangeSceneWithTransition(GameLayer* pTarget);
    // Shows this view's owner scene and makes this view the room's target (arguments unused).
    virtual void EnterGameScene(GameLayer* pLayer, bool bValue);

    void SetKindID(WORD wKindID) { m_wKindID = wKindID; }
    // The own user's record; null before the room announced it.
    tagRoomUserData* GetSelfUserData();
    // The own user's chair; 0xFFFF while the room has no own record.
    WORD GetSelfChairID();
    // The user at the own table in that chair; null without an own record or when empty.
    tagRoomUserData* GetTableUserData(WORD wChairID);

    // The response watchdog: 2 s after a send without a room message the loading layer shows;
    // 15 s later the connection is given up and rebuilt.
    void StartNetWatchdog();
    void StopNetWatchdog();
    // One reconnect attempt (also the retry button's action); the fifth advises offline play.
    void ShowReconnecting(cocos2d::CCObject* pSender);
    bool IsReconnectNoticeShown();
    // A text in the notice bar, which is made on first use.
    void ShowTopMessage(const char* pszText);
    // The hall has taken the view out of the game (every road out passes there). A box or a
    // timer of the view that answers later must not leave a second time.
    void MarkLeftGame() { m_bLeftGame = true; }
    bool HasLeftGame() const { return m_bLeftGame; }

    // Timer callbacks.
    void OnNetWatchdog(float dt);
    void OnNetTimeout(float dt);
    void ShowReconnectFailed(float dt);

    // The game status the room last sent (or a view set), shared by all views.
    static BYTE s_cbGameStatus;
    // Reconnect attempts since the last success.
    static int s_nReconnectAttempts;

    TopLayer* m_pTopLayer;
    WORD m_wKindID;

protected:
    void TryReconnect();
    void HideReconnectNotice();

private:
    bool m_bLeftGame = false;
};

class IGameView : public FrameGameView {
public:
    explicit IGameView(cocos2d::CCNode* pOwner);

    // Asks the room for the scene and repeats the request 1, 3, 7, 15 and 31 s later until a
    // user score arrives; in single-player mode starts the offline game instead.
    virtual bool RequestGameScene();
    virtual void OnSinglePlayerStart() {}
    // The popup dialogs shown by a view.
    virtual void OnPopupEnter(GameUILayer* pLayer);
    virtual void OnPopupOpen(GameUILayer* pLayer);
    virtual void OnPopupClose(GameUILayer* pLayer);

    void onEnter() override;
    void onExit() override;
    // The exit question.
    void keyBackClicked() override;
    void OnUserScore(tagRoomUserData* pUserData, WORD wChairID, bool bPlaying) override;
    // Leaves the game: stand-up request, back to the table screen, the view detached.
    void OnExitGame(cocos2d::CCObject* pSender) override;

    // "您要强退游戏吗？" while a hand is played, else "您确定要退出游戏吗？".
    void ConfirmExit();
    // The exit question's text for the current play phase.
    const char* ExitQuestionText() const;
    void OnSceneRequestTimer(float dt);

    int m_nGamePhase;
    int m_nSceneRequestCount;
    bool m_bExiting;
};
