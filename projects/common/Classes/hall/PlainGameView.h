// The game view opened for a game kind whose own view is not part of this build: a plain
// screen with the game's name and a leave button. It takes the room's messages like any view
// (and ignores them) and leaves the table through the frame's exit question.
#pragma once

#include <string>

#include "FrameGameView.h"

class PlainGameView : public IGameView {
public:
    PlainGameView(cocos2d::CCNode* pOwner, WORD wKindID, const char* pszGameName);
    // The view on pOwner; null when init fails.
    static PlainGameView* create(cocos2d::CCNode* pOwner, WORD wKindID, const char* pszGameName);
    bool init() override;

    // The leave button: the frame's exit question.
    void OnLeaveClick(cocos2d::CCObject* pSender);
    // Leave handler, run as a call action by the navigation controller: the table list's
    // refresh starts again and the view leaves its owner.
    void OnLeaveGame(cocos2d::CCNode* pNode, void* pData);

    const std::string& GetGameName() const { return m_strGameName; }

    enum { kLeaveButtonTag = 1 };

private:
    std::string m_strGameName;
};
