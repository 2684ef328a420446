// Pictures of each fish theme's sea drawn off-screen by the window's renderer with our
// generated art: fish of every kind swimming, and a formation coming in behind the waves on the
// next background. Only when HALL_SCREENSHOT_DIR names a folder; the PNG files are written there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ScreenshotSupport.h"
#include "CCResourceAudit.h"
#include "fish_view_support.h"

using namespace fishtest;
using namespace cocos2d;
using testsupport::tick;

namespace {

class FishScreenshotTest : public testsupport::SourceArtScreenshotTest {
protected:
    FishScreenshotTest() : SourceArtScreenshotTest("fish") {}
};

TEST_F(FishScreenshotTest, EachThemesSea) {
    for (int kind : {2010, 2011, 2012}) {
        SCOPED_TRACE(kind);
        clearMissingResourceNames();
        CLobbyViewManager::getInstance()->SetKindID(kind);
        lkpy_GameManager* view = lkpy_GameManager::create(m_pScene);
        ASSERT_NE(view, nullptr);
        const bool b2010 = kind == 2010;
        Bytes config = b2010 ? ConfigOf<CMD_S_GameConfig_Lkpy>(40, 3) : ConfigOf<CMD_S_GameConfig>(41, 3);
        ASSERT_TRUE(view->OnGameMessage(LKPY_SUB_S_GAME_CONFIG, config.data(), WORD(config.size())));
        std::vector<CMD_S_FishTrace> traces;
        for (int k = 0; k < view->GetFishKindCount(); ++k) {
            const float y = 40.0f + 17.0f * k;
            const float x = 40.0f + 33.0f * k;
            traces.push_back(Trace(k, 100 + k, {{x - 420, y}, {x + 1200, 768 - y}}));
        }
        Bytes fish = Traces(traces);
        ASSERT_TRUE(view->OnGameMessage(LKPY_SUB_S_FISH_TRACE, fish.data(), WORD(fish.size())));
        view->GetTraceWorker().WaitIdle();
        tick(1.0f / 33, 140);
        const std::string theme = std::to_string(kind);
        Shot(("fish_" + theme + "_sea.png").c_str());
        Bytes scene = SwitchScene(2, 242, 3);
        ASSERT_TRUE(view->OnGameMessage(LKPY_SUB_S_SWITCH_SCENE, scene.data(), WORD(scene.size())));
        tick(1.0f / 33, 90);
        Shot(("fish_" + theme + "_switch.png").c_str());
        tick(1.0f / 33, 150);
        Shot(("fish_" + theme + "_formation.png").c_str());
        EXPECT_TRUE(missingResourceNames().empty()) << ::testing::PrintToString(missingResourceNames());
        view->removeFromParentAndCleanup(true);
        tick(0);
    }
}

}  // namespace
