/*
 * Builds the root scene in two steps and returns it autoreleased.
 */
#include "GameScene.h"

GameScene::~GameScene() {}

GameScene* GameScene::create() {
    GameScene* pScene = new GameScene();
    if (!pScene->init()) {
        delete pScene;
        return nullptr;
    }
    pScene->autorelease();
    return pScene;
}
