// The backgrounds of the fish game: three full-screen pictures per theme. A scene switch slides
// the next picture in from the right, 8 points per frame under a column of eight waves, and
// reports the frame at which it has arrived (the view then clears the old fish). The front
// picture follows the screen-shake offset. Process-wide while a fish game view is open.
#pragma once

#include "cocos2d.h"

class lkpy_GameManager;

const int SCENE_BACKGROUND_COUNT = 3;
const int SCENE_WAVE_COUNT = 8;
const int SCENE_SCROLL_STEP = 8;

class lkpy_SceneManager {
public:
    static lkpy_SceneManager* getInstance();
    // Removes the backgrounds and waves from the owner and deletes the manager.
    static void destroyInstance();
    // The instance if one exists, without creating it.
    static lkpy_SceneManager* peekInstance();

    void SetOwner(lkpy_GameManager* pOwner) { m_pOwner = pOwner; }
    lkpy_GameManager* GetOwner() const { return m_pOwner; }
    // The three pictures of the owner's theme; the first at the centre, the others waiting
    // beyond the right edge.
    void LoadBackgrounds();
    // Drops the pictures of a theme from the texture cache: a closed game keeps none of them.
    static void UnloadBackgrounds(int nKind);
    // Starts a switch to the next picture (0, 1, 2, 0, ...). A switch that starts while one
    // slides is ignored: the slide under way brings its picture in.
    void SwitchScene();
    // One frame of a running switch: true on the frame at which it ends.
    bool Scroll();
    // Places the front picture at the scroll position moved by the offset.
    bool SetOffset(float dx, float dy);
    void CreateWaves();

    bool IsSwitching() const { return m_bSwitching; }
    int GetCurrentIndex() const { return m_nCurrentIndex; }
    int GetIncomingIndex() const { return m_nIncomingIndex; }
    cocos2d::CCSprite* GetBackground(int i) const { return m_pBackground[i]; }
    cocos2d::CCSprite* GetWave(int i) const { return m_pWave[i]; }
    const cocos2d::CCPoint& GetScrollPosition() const { return m_ptScroll; }

private:
    lkpy_SceneManager();
    ~lkpy_SceneManager();
    lkpy_SceneManager(const lkpy_SceneManager&) = delete;
    lkpy_SceneManager& operator=(const lkpy_SceneManager&) = delete;
    void RemoveWaves();

    lkpy_GameManager* m_pOwner;
    cocos2d::CCSprite* m_pBackground[SCENE_BACKGROUND_COUNT];
    cocos2d::CCSprite* m_pWave[SCENE_WAVE_COUNT];
    int m_nIncomingIndex;
    int m_nCurrentIndex;
    bool m_bSwitching;
    int m_nScrollStep;
    cocos2d::CCPoint m_ptScroll;
    int m_nFrontIndex;
};
