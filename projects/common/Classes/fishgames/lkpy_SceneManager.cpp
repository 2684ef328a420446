/*
 * Shows one background at the centre and replaces it by sliding the next one in from the right
 * behind a column of waves. LoadBackgrounds must run first; SwitchScene then starts a change, and
 * repeated Scroll calls carry it out until one returns true. The scroll point is the shared state:
 * Scroll advances it, and SetOffset places the front background relative to it. The current index
 * moves on only when the slide ends.
 */
#include "lkpy_SceneManager.h"

#include <cstdio>

#include "lkpy_AnimationFactory.h"
#include "lkpy_GameManager.h"

using namespace cocos2d;

namespace {

lkpy_SceneManager* s_pSceneManager = nullptr;

const CCPoint kCentre(640, 384);
// Waiting pictures stand 1280 to the right of the centre, which is also the distance a switch
// slides.
const CCPoint kWaiting(1920, 384);

const char* BackgroundFormat(int nKind) {
    switch (nKind) {
    case 2011: return "wknh/scene/back%d.jpg";
    case 2012: return "yqs/scene/back%d.jpg";
    default: return "lkpy/scene/back%d.jpg";
    }
}

// Wave centres stand 95 apart: 48, 143, 238 and so on.
float WaveY(int i) { return 48.0f + 95.0f * static_cast<float>(i); }

}  // namespace

lkpy_SceneManager* lkpy_SceneManager::getInstance() {
    if (s_pSceneManager == nullptr) s_pSceneManager = new lkpy_SceneManager();
    return s_pSceneManager;
}

lkpy_SceneManager* lkpy_SceneManager::peekInstance() { return s_pSceneManager; }

void lkpy_SceneManager::destroyInstance() {
    delete s_pSceneManager;
    s_pSceneManager = nullptr;
}

lkpy_SceneManager::lkpy_SceneManager()
    : m_pOwner(nullptr),
      m_pBackground{nullptr, nullptr, nullptr},
      m_pWave{nullptr},
      m_nIncomingIndex(0),
      m_nCurrentIndex(0),
      m_bSwitching(false),
      m_nScrollStep(SCENE_SCROLL_STEP),
      m_ptScroll(0, 0),
      m_nFrontIndex(0) {}

lkpy_SceneManager::~lkpy_SceneManager() {
    for (CCSprite*& pBack : m_pBackground) {
        if (pBack == nullptr) continue;
        pBack->removeFromParentAndCleanup(true);
        pBack->release();
        pBack = nullptr;
    }
    RemoveWaves();
}

// Can be called again: old sprites are taken out and released before their slots are refilled, and
// the current index is kept, so the same scene stays in front. File numbers start at 1 and slots
// at 0.
void lkpy_SceneManager::LoadBackgrounds() {
    if (m_pOwner == nullptr) return;
    const char* pszFormat = BackgroundFormat(m_pOwner->GetKindID());
    for (int n = 1; n <= SCENE_BACKGROUND_COUNT; ++n) {
        char szName[64];
        std::snprintf(szName, sizeof(szName), pszFormat, n);
        CCSprite*& pBack = m_pBackground[n - 1];
        if (pBack != nullptr) {
            pBack->removeFromParentAndCleanup(true);
            pBack->release();
        }
        pBack = CCSprite::create(szName);
        pBack->retain();
        pBack->setPosition(kWaiting);
        m_pOwner->addChild(pBack, 0);
    }
    m_ptScroll = kCentre;
    m_pBackground[m_nCurrentIndex]->setPosition(kCentre);
    m_nFrontIndex = m_nCurrentIndex;
}

// Takes the kind as an argument, so it works without a game view. The names must match those used
// for loading, because they are the cache keys; a sprite still using a texture keeps it alive.
void lkpy_SceneManager::UnloadBackgrounds(int nKind) {
    const char* pszFormat = BackgroundFormat(nKind);
    for (int n = 1; n <= SCENE_BACKGROUND_COUNT; ++n) {
        char szName[64];
        std::snprintf(szName, sizeof(szName), pszFormat, n);
        CCTextureCache::sharedTextureCache()->removeTextureForKey(szName);
    }
}

void lkpy_SceneManager::SwitchScene() {
    // A call during a slide is ignored, so the incoming index cannot change under Scroll.
    if (m_pOwner == nullptr || m_pBackground[0] == nullptr || m_bSwitching) return;
    m_nIncomingIndex = (m_nCurrentIndex + 1) % SCENE_BACKGROUND_COUNT;
    m_pOwner->reorderChild(m_pBackground[m_nCurrentIndex], 0);
    // The incoming picture at 2 covers the old one at 0, and the waves at 3 cover its leading
    // edge.
    m_pOwner->reorderChild(m_pBackground[m_nIncomingIndex], 2);
    m_ptScroll = m_pBackground[m_nIncomingIndex]->getPosition();
    // From here SetOffset moves the incoming picture, not the one being covered.
    m_nFrontIndex = m_nIncomingIndex;
    m_bSwitching = true;
    CreateWaves();
    m_pOwner->StopBackMusic();
    m_pOwner->PlayGameEffect("wave");
}

void lkpy_SceneManager::CreateWaves() {
    RemoveWaves();
    for (int i = 0; i < SCENE_WAVE_COUNT; ++i) {
        CCSprite* pWave = CCSprite::create();
        pWave->retain();
        pWave->runAction(lkpy_AnimationFactory::getInstance()->CreateWaveAnimate("wave", 4, 1.5f));
        pWave->setPosition(CCPoint(1280, WaveY(i)));
        m_pOwner->addChild(pWave, 3);
        m_pWave[i] = pWave;
    }
}

void lkpy_SceneManager::RemoveWaves() {
    for (CCSprite*& pWave : m_pWave) {
        if (pWave == nullptr) continue;
        pWave->removeFromParentAndCleanup(true);
        pWave->release();
        pWave = nullptr;
    }
}

// Draws at the present point, then steps it. From 1920 a step of 4 would take 320 calls, the last
// reaching 640. True is returned only by the call that ends a switch; idle calls return false.
bool lkpy_SceneManager::Scroll() {
    if (!m_bSwitching) return false;
    m_pBackground[m_nIncomingIndex]->setPosition(m_ptScroll);
    for (int i = 0; i < SCENE_WAVE_COUNT; ++i)
        if (m_pWave[i] != nullptr) m_pWave[i]->setPosition(CCPoint(m_ptScroll.x - 560.0f, WaveY(i)));
    const float x = m_ptScroll.x - static_cast<float>(m_nScrollStep);
    if (x > 640.0f) {
        m_ptScroll.x = x;
        return false;
    }
    // A step that overshoots 640 is pulled back to the exact centre.
    m_ptScroll = kCentre;
    m_bSwitching = false;
    m_pBackground[m_nIncomingIndex]->setPosition(kCentre);
    // The current index still names the old picture here, so this must come before the index is
    // advanced.
    m_pBackground[m_nCurrentIndex]->setPosition(kWaiting);
    m_pOwner->reorderChild(m_pBackground[m_nIncomingIndex], 0);
    m_nCurrentIndex = m_nIncomingIndex;
    RemoveWaves();
    return true;
}

// Adds the offset to the scroll point, not to the sprite's position, so repeated offsets do not
// pile up and (0, 0) restores the place. During a slide the next Scroll sets the position anew.
bool lkpy_SceneManager::SetOffset(float dx, float dy) {
    CCSprite* pFront = m_pBackground[m_nFrontIndex];
    if (pFront != nullptr) pFront->setPosition(CCPoint(m_ptScroll.x + dx, m_ptScroll.y + dy));
    return true;
}
