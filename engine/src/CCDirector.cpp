/*
 * Runs the program frame by frame and decides which scene is shown. mainLoop measures the time
 * step and passes it to drawFrame, which updates the scheduler, delivers input, makes a pending
 * scene change, draws and then drains the autorelease pool. Scene calls only edit the stack and
 * note the next scene; the switch itself waits for that one point in the frame, so a scene is not
 * torn down while its own update or touch handler is running. The scene and touch objects that
 * depend on the director's size and coordinates are implemented here as well.
 */
#include "CCDirector.h"
#include <algorithm>
#include <cmath>
#include "CCActionManager.h"
#include "CCApplication.h"
#include "CCArray.h"
#include "CCEGLView.h"
#include "CCIMEDispatcher.h"
#include "CCKeypadDispatcher.h"
#include "CCRenderer.h"
#include "CCScene.h"
#include "CCScheduler.h"
#include "CCTouch.h"
#include "CCTouchDispatcher.h"

NS_CC_BEGIN

CCDirector* CCDirector::sharedDirector() {
    static CCDirector* director = new CCDirector();
    return director;
}

CCDirector::CCDirector() {
    m_pScheduler = new CCScheduler();
    m_pActionManager = new CCActionManager();
    // Actions advance only because the action manager is itself a scheduled target. Unscheduling
    // everything stops them until this call is repeated, as purgeForTests does.
    m_pScheduler->scheduleUpdateForTarget(m_pActionManager, kCCPrioritySystem, false);
    m_pTouchDispatcher = new CCTouchDispatcher();
    m_pKeypadDispatcher = new CCKeypadDispatcher();
}

void CCDirector::setOpenGLView(CCEGLView* view) { m_pOpenGLView = view; }

void CCDirector::setAnimationInterval(double interval) { m_dAnimationInterval = interval; }

CCSize CCDirector::getWinSize() {
    return m_pOpenGLView ? m_pOpenGLView->getDesignResolutionSize() : CCSize(1280, 768);
}

// Flips y between an origin at the bottom and one at the top: with a height of 768, y = 100
// becomes 668. convertToUI is the same sum, so applying both gives the point back.
CCPoint CCDirector::convertToGL(const CCPoint& uiPoint) { return CCPoint(uiPoint.x, getWinSize().height - uiPoint.y); }

CCPoint CCDirector::convertToUI(const CCPoint& glPoint) { return CCPoint(glPoint.x, getWinSize().height - glPoint.y); }

// ---- scenes -----------------------------------------------------------------------

void CCDirector::runWithScene(CCScene* pScene) {
    if (!pScene || m_pRunningScene || !m_scenesStack.empty()) {
        CCLog("runWithScene: a scene is already running; ignored");
        return;
    }
    pushScene(pScene);
}

void CCDirector::pushScene(CCScene* pScene) {
    if (!pScene) return;
    // The scene being left stays on the stack and will be shown again, so it must keep its actions
    // and timers.
    m_bSendCleanupToScene = false;
    pScene->retain();
    m_scenesStack.push_back(pScene);
    // A change still pending from earlier in the frame is dropped here, so of two pushes in one
    // frame only the second scene is entered, though both are on the stack.
    CC_SAFE_RELEASE(m_pNextScene);
    m_pNextScene = pScene;
    // This second reference belongs to m_pNextScene; the first one belongs to the stack.
    m_pNextScene->retain();
}

void CCDirector::replaceScene(CCScene* pScene) {
    if (!pScene) return;
    if (m_scenesStack.empty()) {
        runWithScene(pScene);
        return;
    }
    m_bSendCleanupToScene = true;
    // Retained before the old top is released, so replacing a scene by itself does not destroy it.
    pScene->retain();
    m_scenesStack.back()->release();
    m_scenesStack.back() = pScene;
    CC_SAFE_RELEASE(m_pNextScene);
    m_pNextScene = pScene;
    m_pNextScene->retain();
}

void CCDirector::popScene() {
    if (m_scenesStack.empty()) return;
    // Gives up the stack's reference only. The scene on screen is still held by m_pRunningScene
    // until setNextScene has taken it through its exit.
    m_scenesStack.back()->release();
    m_scenesStack.pop_back();
    if (m_scenesStack.empty()) {
        end();
        return;
    }
    m_bSendCleanupToScene = true;
    CC_SAFE_RELEASE(m_pNextScene);
    m_pNextScene = m_scenesStack.back();
    m_pNextScene->retain();
}

void CCDirector::setNextScene() {
    CCScene* next = m_pNextScene;
    // Cleared before the callbacks run, so a scene change requested from onExit or onEnter is kept
    // for the next frame instead of being overwritten.
    m_pNextScene = nullptr;  // the reference moves to m_pRunningScene
    if (m_pRunningScene) {
        // The old scene leaves completely before the new one enters, so the two are never active
        // together.
        m_pRunningScene->onExitTransitionDidStart();
        m_pRunningScene->onExit();
        if (m_bSendCleanupToScene) m_pRunningScene->cleanup();
        m_pRunningScene->release();
    }
    m_pRunningScene = next;
    if (m_pRunningScene) {
        m_pRunningScene->onEnter();
        m_pRunningScene->onEnterTransitionDidFinish();
    }
}

// ---- pause and resume ------------------------------------------------------------------

void CCDirector::pause() {
    // A second pause would save the slowed interval as the old one, and resume would then stay at
    // four frames a second.
    if (m_bPaused) return;
    m_dOldAnimationInterval = m_dAnimationInterval;
    // While paused only the scheduler stands still. Input and drawing go on at this slower rate,
    // so the event that resumes can still arrive.
    setAnimationInterval(1.0 / 4);
    m_bPaused = true;
}

void CCDirector::resume() {
    if (!m_bPaused) return;
    setAnimationInterval(m_dOldAnimationInterval);
    m_bPaused = false;
    m_fDeltaTime = 0;
}

// ---- the frame ------------------------------------------------------------------------

void CCDirector::drawFrame(float dt) {
    if (dt < 0) dt = 0;
    m_fDeltaTime = dt;
    if (!m_bPaused) m_pScheduler->update(dt);

    m_inputScratch.clear();
    backend::activeBackend()->pollInput(m_inputScratch);
    std::vector<backend::InputEvent> events;
    // Walking a local vector keeps the events intact if a handler leads back into code that clears
    // and refills m_inputScratch.
    events.swap(m_inputScratch);
    for (const backend::InputEvent& e : events) dispatchInput(e);

    // Placed after update and input and before drawing, so a change requested by either is already
    // visible in this frame.
    if (m_pNextScene) setNextScene();
    drawScene();
    ++m_uTotalFrames;
    if (m_pfnFrameShown) m_pfnFrameShown(m_pFrameShownContext);
    // Must come last: objects autoreleased during the frame are used up to this point and may be
    // destroyed here.
    CCPoolManager::sharedPoolManager()->pop();
}

void CCDirector::drawScene() {
    CCRenderer* renderer = CCRenderer::sharedRenderer();
    renderer->setScreenSize(getWinSize());
    // The frame is begun and ended even without a running scene.
    renderer->beginFrame();
    if (m_pRunningScene) m_pRunningScene->visit();
    renderer->endFrame();
}

bool CCDirector::mainLoop() {
    if (m_bPurgeDirectorInNextLoop) return false;
    double now = backend::activeBackend()->now();
    // A negative m_lastLoopTime marks the first pass, which gets a step of 0 because there is no
    // earlier time to measure from.
    double dt = m_lastLoopTime < 0 ? 0 : now - m_lastLoopTime;
    m_lastLoopTime = now;
    // A long stall (a debugger, a suspended process) is not replayed as one huge step.
    if (dt > 0.5) dt = m_dAnimationInterval;
    // The run loop wakes at the animation interval, a little early or late each time (a few
    // milliseconds on a busy machine, and a late wake-up is followed by an early one). A timer
    // scheduled at that interval would skip every frame that came early and a game update would
    // run at two thirds of its pace; so a frame within half an interval of it counts as exactly
    // one interval, and the difference is carried into the next frame so that game time keeps
    // to the clock.
    const double fromInterval = dt + m_dFrameCarry - m_dAnimationInterval;
    // With an interval of 16 ms, a frame after 14 counts as 16 and carries -2. The next, after 19,
    // is 19 - 2 - 16 = 1 off, so it also counts as 16 and carries 1: 33 ms passed, 32 were played
    // and 1 is still owed.
    if (dt > 0 && std::fabs(fromInterval) < m_dAnimationInterval / 2) {
        dt = m_dAnimationInterval;
        m_dFrameCarry = fromInterval;
    } else {
        // A frame too far from the interval keeps its real length and settles the debt at once: 40
        // ms with a carry of 1 plays as 41. If a negative carry takes the sum below zero,
        // drawFrame raises it to 0.
        dt += m_dFrameCarry;
        m_dFrameCarry = 0;
    }
    if (!m_bInvalid) {
        drawFrame((float)dt);
    } else {
        // Not animating (in the background): still read input so the window can come back.
        m_inputScratch.clear();
        backend::activeBackend()->pollInput(m_inputScratch);
        std::vector<backend::InputEvent> events;
        events.swap(m_inputScratch);
        for (const backend::InputEvent& e : events) dispatchInput(e);
        // drawFrame is not run on this branch, so what the input handlers autoreleased has to be
        // drained here.
        CCPoolManager::sharedPoolManager()->pop();
    }
    // Read again after the frame, so a quit that arrived in it stops the loop without another
    // pass.
    return !m_bPurgeDirectorInNextLoop;
}

void CCDirector::dispatchInput(const backend::InputEvent& event) {
    using backend::InputKind;
    CCApplication* app = CCApplication::sharedApplication();
    switch (event.kind) {
        case InputKind::TouchBegan:
        case InputKind::TouchMoved:
        case InputKind::TouchEnded:
        case InputKind::TouchCancelled:
            dispatchTouch(event);
            break;
        case InputKind::InsertText:
            CCIMEDispatcher::sharedDispatcher()->dispatchInsertText(event.text.c_str(), (int)event.text.size());
            break;
        case InputKind::DeleteBackward:
            CCIMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
            break;
        case InputKind::KeyBack:
            m_pKeypadDispatcher->dispatchKeypadMSG(kTypeBackClicked);
            break;
        case InputKind::KeyMenu:
            m_pKeypadDispatcher->dispatchKeypadMSG(kTypeMenuClicked);
            break;
        case InputKind::ResignActive:
            pause();
            // Losing focus pauses the director itself, whereas going to the background is handed
            // to the application, if there is one, to decide.
            break;
        case InputKind::BecomeActive:
            resume();
            break;
        case InputKind::EnterBackground:
            if (app) app->applicationDidEnterBackground();
            break;
        case InputKind::EnterForeground:
            if (app) app->applicationWillEnterForeground();
            break;
        case InputKind::Quit:
            end();
            break;
    }
}

void CCDirector::dispatchTouch(const backend::InputEvent& event) {
    using backend::InputKind;
    // Events arrive with y pointing up, but a touch stores y pointing down and getLocation flips
    // it back. With a height of 768, an event at y = 100 is stored as 668 and read as 100.
    CCPoint ui = convertToUI(CCPoint(event.x, event.y));
    CCTouch* touch = nullptr;
    auto it = m_touches.find(event.id);
    if (event.kind == InputKind::TouchBegan) {
        if (it != m_touches.end()) return;  // the same finger cannot begin twice
        // The map owns this first reference and keeps the same CCTouch for the finger until it
        // ends or is cancelled, so handlers can recognise a touch by its address.
        touch = new CCTouch();
        touch->setTouchInfo(event.id, ui.x, ui.y);
        m_touches[event.id] = touch;
    } else {
        if (it == m_touches.end()) return;  // moves and ends of a touch that never began
        touch = it->second;
        touch->setTouchInfo(event.id, ui.x, ui.y);
    }
    CCSet* set = new CCSet();
    set->addObject(touch);
    // Lives only for this dispatch, so a handler must not keep its address.
    CCEvent ev;
    switch (event.kind) {
        case InputKind::TouchBegan: m_pTouchDispatcher->touchesBegan(set, &ev); break;
        case InputKind::TouchMoved: m_pTouchDispatcher->touchesMoved(set, &ev); break;
        case InputKind::TouchEnded: m_pTouchDispatcher->touchesEnded(set, &ev); break;
        default: m_pTouchDispatcher->touchesCancelled(set, &ev); break;
    }
    set->release();
    if (event.kind == InputKind::TouchEnded || event.kind == InputKind::TouchCancelled) {
        // Forgotten only after the handlers have run, since they still use the touch. The same id
        // may then begin again.
        m_touches.erase(event.id);
        touch->release();
    }
}

void CCDirector::purgeForTests() {
    // The running scene goes through its full exit before the lists are emptied, so its callbacks
    // still find the dispatchers and the scheduler in working order.
    if (m_pRunningScene) {
        m_pRunningScene->onExitTransitionDidStart();
        m_pRunningScene->onExit();
        m_pRunningScene->cleanup();
        m_pRunningScene->release();
        m_pRunningScene = nullptr;
    }
    CC_SAFE_RELEASE(m_pNextScene);
    m_pNextScene = nullptr;
    for (CCScene* s : m_scenesStack) s->release();
    m_scenesStack.clear();
    for (auto& kv : m_touches) kv.second->release();
    m_touches.clear();
    m_pActionManager->removeAllActions();
    m_pScheduler->unscheduleAll();
    // unscheduleAll removed the action manager too, so it is registered again as in the
    // constructor.
    m_pScheduler->scheduleUpdateForTarget(m_pActionManager, kCCPrioritySystem, false);
    m_pTouchDispatcher->removeAllDelegates();
    CCPoolManager::sharedPoolManager()->pop();
    m_bPaused = false;
    m_bInvalid = false;
    m_bPurgeDirectorInNextLoop = false;
    m_uTotalFrames = 0;
    // Makes the next mainLoop start with a step of 0 instead of counting the time since the last
    // run.
    m_lastLoopTime = -1;
    m_dFrameCarry = 0;
}

// ---- CCScene ----------------------------------------------------------------------------

CCScene::CCScene() {
    // The position then refers to the lower left corner, while the centre anchor set below still
    // serves scaling and rotation.
    m_bIgnoreAnchorPointForPosition = true;
    setAnchorPoint(CCPoint(0.5f, 0.5f));
}

CCScene* CCScene::create() {
    CCScene* s = new CCScene();
    s->init();
    s->autorelease();
    return s;
}

bool CCScene::init() {
    // The size is taken once, so a scene does not follow a later change of the design resolution.
    setContentSize(CCDirector::sharedDirector()->getWinSize());
    return true;
}

// ---- CCTouch ------------------------------------------------------------------------------

void CCTouch::setTouchInfo(int id, float x, float y) {
    m_nId = id;
    m_prevPoint = m_point;
    m_point = CCPoint(x, y);
    // The first report has no earlier point, so start and previous are set to it and the first
    // movement is zero. After (10, 20) and then (15, 20), both start and previous are (10, 20); a
    // third report moves only previous.
    if (!m_startPointCaptured) {
        m_startPoint = m_point;
        m_prevPoint = m_point;
        m_startPointCaptured = true;
    }
}

CCPoint CCTouch::getLocation() const { return CCDirector::sharedDirector()->convertToGL(m_point); }
CCPoint CCTouch::getPreviousLocation() const { return CCDirector::sharedDirector()->convertToGL(m_prevPoint); }
CCPoint CCTouch::getStartLocation() const { return CCDirector::sharedDirector()->convertToGL(m_startPoint); }

NS_CC_END
