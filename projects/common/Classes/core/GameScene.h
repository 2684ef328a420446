// The root scene: every hall screen, dialog and game view is one of its descendants.
#pragma once

#include "cocos2d.h"

class GameScene : public cocos2d::CCScene {
public:
    ~GameScene() override;
    // Null when the scene can't be initialised.
    static GameScene* create();
};
