// The sea of each fish theme with the generated art: every fish kind of the theme's fish table
// swims, a formation comes in behind the waves on the next background, the music changes, and
// nothing the view asks for is missing (no placeholder picture, frame, sheet or sound).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "CCResourceAudit.h"
#include "fish_view_support.h"

namespace {

using namespace fishtest;

class FishResourcesTest : public FishViewTest {};

TEST_F(FishResourcesTest, EveryThemeFindsItsArtAndSounds) {
    for (int kind : {2010, 2011, 2012}) {
        SCOPED_TRACE(kind);
        cocos2d::clearMissingResourceNames();
        Open(kind);
        // The theme's own fish table, one record per kind.
        ASSERT_EQ(size_t(view->GetFishKindCount()), lkpy_FishManager::getInstance()->GetFishInfoCount());
        ASSERT_TRUE(Configure(4));
        std::vector<CMD_S_FishTrace> traces;
        for (int k = 0; k < view->GetFishKindCount(); ++k)
            traces.push_back(Trace(k, 100 + k, {{-200, 40.0f + 17 * k}, {700, 384}, {1566, 700.0f - 15 * k}}, k % 2));
        ASSERT_TRUE(Feed(LKPY_SUB_S_FISH_TRACE, Traces(traces)));
        view->GetTraceWorker().WaitIdle();
        Frames(40);
        ASSERT_TRUE(Feed(LKPY_SUB_S_SWITCH_SCENE, SwitchScene(4, 236, 31)));
        Frames(170);
        const std::set<std::string> missing = cocos2d::missingResourceNames();
        EXPECT_TRUE(missing.empty()) << [&] {
            std::string s;
            for (const std::string& m : missing) s += m + "\n";
            return s;
        }();
        Close();
    }
}

}  // namespace
