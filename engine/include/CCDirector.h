// The director: runs the scene, owns the scheduler, the action manager and the touch
// dispatcher, and turns one frame at a time.
#pragma once
#include <map>
#include <vector>
#include "CCNode.h"
#include "EngineBackend.h"

NS_CC_BEGIN

class CCScene;
class CCEGLView;
class CCScheduler;
class CCActionManager;
class CCTouchDispatcher;
class CCKeypadDispatcher;
class CCTouch;

class CCDirector : public CCObject {
public:
    static CCDirector* sharedDirector();

    void setOpenGLView(CCEGLView* view);
    CCEGLView* getOpenGLView() { return m_pOpenGLView; }
    void setContentScaleFactor(float scale) { m_fContentScaleFactor = scale; }
    float getContentScaleFactor() const { return m_fContentScaleFactor; }
    void setAnimationInterval(double interval);
    double getAnimationInterval() const { return m_dAnimationInterval; }
    void setDisplayStats(bool) {}
    void setProjection(int) {}
    void setDepthTest(bool) {}

    // The design size; 1280 x 768 unless the view says otherwise.
    CCSize getWinSize();
    CCSize getWinSizeInPixels() { return getWinSize(); }
    CCSize getVisibleSize() { return getWinSize(); }
    CCPoint getVisibleOrigin() { return CCPointZero; }
    CCPoint convertToGL(const CCPoint& uiPoint);
    CCPoint convertToUI(const CCPoint& glPoint);

    // --- scenes: the switch takes place at the start of the next frame's drawing --------
    void runWithScene(CCScene* pScene);
    void replaceScene(CCScene* pScene);
    void pushScene(CCScene* pScene);
    void popScene();
    CCScene* getRunningScene() { return m_pRunningScene; }
    bool isSendCleanupToScene() const { return m_bSendCleanupToScene; }

    // Paused: schedules and actions stop, drawing goes on, the interval drops to 1/4 s.
    void pause();
    void resume();
    bool isPaused() const { return m_bPaused; }
    void stopAnimation() { m_bInvalid = true; }
    void startAnimation() { m_bInvalid = false; }
    bool isAnimating() const { return !m_bInvalid; }
    void end() { m_bPurgeDirectorInNextLoop = true; }
    bool isEnding() const { return m_bPurgeDirectorInNextLoop; }

    CCScheduler* getScheduler() { return m_pScheduler; }
    CCActionManager* getActionManager() { return m_pActionManager; }
    CCTouchDispatcher* getTouchDispatcher() { return m_pTouchDispatcher; }
    CCKeypadDispatcher* getKeypadDispatcher() { return m_pKeypadDispatcher; }

    // --- the frame ---------------------------------------------------------------------
    // One frame: scheduler and actions advance by dt, queued input is dispatched, the scene
    // is drawn, then the autorelease pool is drained. Tests call this with any dt.
    void drawFrame(float dt);
    // The real loop's step: measures dt on the backend's clock and calls drawFrame when
    // animating. Returns false once end() was called or the window was closed.
    bool mainLoop();
    unsigned int getTotalFrames() const { return m_uTotalFrames; }
    // Called after each frame drawn by drawFrame has been handed to the window, with the
    // context given here (benchmarks time what a person sees with it); null for none.
    typedef void (*FrameShownHook)(void* pContext);
    void setFrameShownHook(FrameShownHook pfnHook, void* pContext) {
        m_pfnFrameShown = pfnHook;
        m_pFrameShownContext = pContext;
    }
    float getDeltaTime() const { return m_fDeltaTime; }

    // Delivers one input event now, as the frame's input step would (tests may also queue
    // events on the null backend and let drawFrame deliver them).
    void dispatchInput(const backend::InputEvent& event);

    // Drops the running scene, every schedule, action, touch delegate and pending object,
    // so each test starts from a clean engine.
    void purgeForTests();

private:
    CCDirector();
    void setNextScene();
    void drawScene();
    void dispatchTouch(const backend::InputEvent& event);

    CCEGLView* m_pOpenGLView = nullptr;
    float m_fContentScaleFactor = 1.0f;
    double m_dAnimationInterval = 1.0 / 60;
    double m_dOldAnimationInterval = 1.0 / 60;
    CCScene* m_pRunningScene = nullptr;
    CCScene* m_pNextScene = nullptr;
    std::vector<CCScene*> m_scenesStack;
    bool m_bSendCleanupToScene = false;
    bool m_bPaused = false;
    bool m_bInvalid = false;
    bool m_bPurgeDirectorInNextLoop = false;
    unsigned int m_uTotalFrames = 0;
    float m_fDeltaTime = 0;
    double m_lastLoopTime = -1;
    double m_dFrameCarry = 0;  // the part of the last frame's time not yet passed on (see mainLoop)
    FrameShownHook m_pfnFrameShown = nullptr;
    void* m_pFrameShownContext = nullptr;
    CCScheduler* m_pScheduler;
    CCActionManager* m_pActionManager;
    CCTouchDispatcher* m_pTouchDispatcher;
    CCKeypadDispatcher* m_pKeypadDispatcher;
    std::map<int, CCTouch*> m_touches;
    std::vector<backend::InputEvent> m_inputScratch;
};

NS_CC_END
