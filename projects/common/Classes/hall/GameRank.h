// The hall's ranking dialog: shows rank list 1 of the global state.
// Least version: only what the lobby sink calls; the dialog itself is built with the hall screens.
#pragma once

#include "GameLayer.h"

class GameRank : public GameLayer {
public:
    explicit GameRank(cocos2d::CCNode* pOwner) : GameLayer(pOwner) {}
    // Leaves the lobby sink when it is the registered rank dialog.
    ~GameRank() override;
    static GameRank* create(cocos2d::CCNode* pOwner);
    bool init() override;

    // Rebuilds the list from the rank lists of the global state (after a rank reply).
    void ReloadRank();
};
