// Shared fixture and helpers for tests that drive the engine headless.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "cocos2d.h"

namespace testsupport {

// The null backend in use (installed on first use).
cocos2d::backend::NullBackend* nullBackend();

// The SDL backend off-screen, its picture width x height drawing a design of designWidth x
// designHeight (the picture's size when 0), made the active backend; null (with a failure) when
// its window can't be opened.
cocos2d::backend::Backend* activateOffscreenBackend(int width, int height, float designWidth = 0,
                                                    float designHeight = 0);

// Turns n frames of dt seconds each.
void tick(float dt, int n = 1);
// Turns frames of dt until total seconds have passed.
void advance(float seconds, float dt = 1.0f / 33);

// Queues a touch at a design-space point (GL coordinates) and delivers it in one frame
// (began and ended in the same frame unless split with touchDown/touchUp).
void tap(float x, float y, int id = 1);
void touchDown(float x, float y, int id = 1);
void touchMove(float x, float y, int id = 1);
void touchUp(float x, float y, int id = 1);
void typeText(const std::string& utf8);
void backspace();
void pressBack();

// The direct children of a node that are of type T, in child order.
template <class T>
std::vector<T*> ChildrenOf(cocos2d::CCNode* pNode) {
    std::vector<T*> out;
    if (cocos2d::CCArray* pChildren = pNode->getChildren())
        for (unsigned int i = 0; i < pChildren->count(); ++i)
            if (T* p = dynamic_cast<T*>(pChildren->objectAtIndex(i))) out.push_back(p);
    return out;
}

// A fresh engine for each test: no scene, schedules, actions, delegates or records.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Runs a fresh scene and returns it (entered after one frame of dt 0).
    cocos2d::CCScene* runScene();
};

}  // namespace testsupport
