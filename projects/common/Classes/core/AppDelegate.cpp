/*
 * Starts the client and follows it in and out of the background. Launching sets up the view, scale
 * factor and search paths before it creates the root scene, since whatever the scene loads depends
 * on them. The two background methods mirror each other, pausing and resuming animation and sound.
 */
#include "AppDelegate.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ClientSocketSink.h"
#include "GameScene.h"
#include "LobbyLayer.h"
#include "ResourceNames.h"
#include "SimpleAudioEngine.h"

USING_NS_CC;
using CocosDenshion::SimpleAudioEngine;

namespace {

// The screen size the content scale factor is measured against.
const float kScaleBaseWidth = 1280.0f;
const float kScaleBaseHeight = 768.0f;

}  // namespace

AppDelegate::AppDelegate() {}

AppDelegate::~AppDelegate() {}

bool AppDelegate::applicationDidFinishLaunching() {
    CCDirector* pDirector = CCDirector::sharedDirector();
    CCEGLView* pView = CCEGLView::sharedOpenGLView();
    pDirector->setOpenGLView(pView);
    pView->setDesignResolutionSize(kDesignSize.width, kDesignSize.height, kResolutionExactFit);

    // Resources always come from the pad entry's folder first, whatever the frame size.
    const std::vector<std::string> searchPaths = {kResourcePad.directory, "../resources", "../assets"};
    const float fScaleX = kScaleBaseWidth / kDesignSize.width;
    const float fScaleY = kScaleBaseHeight / kDesignSize.height;
    // The smaller ratio wins when the shapes differ: a 640 x 480 design would give 2 and 1.6, so
    // 1.6 is used.
    pDirector->setContentScaleFactor(fScaleX < fScaleY ? fScaleX : fScaleY);
    CCFileUtils::sharedFileUtils()->setSearchPaths(searchPaths);

    pDirector->setAnimationInterval(1.0 / 33);

    GameScene* pScene = GameScene::create();
    if (pScene == nullptr) return false;
    LobbyLayer::create(pScene);
    pDirector->runWithScene(pScene);
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    CCDirector::sharedDirector()->stopAnimation();
    SimpleAudioEngine::sharedEngine()->pauseBackgroundMusic();
    SimpleAudioEngine::sharedEngine()->pauseAllEffects();
}

void AppDelegate::applicationWillEnterForeground() {
    CCDirector::sharedDirector()->startAnimation();
    SimpleAudioEngine::sharedEngine()->resumeBackgroundMusic();
    SimpleAudioEngine::sharedEngine()->resumeAllEffects();
    // Resuming comes first, so this line has the last word: outside a game the music stays silent.
    // False keeps its data loaded.
    if (!ClientSocketSink::GetInstance()->m_bInGame) SimpleAudioEngine::sharedEngine()->stopBackgroundMusic(false);
}
