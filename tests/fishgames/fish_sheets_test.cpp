// What a fish game keeps of its pictures: its theme's sheets, the shared ones and its sea's
// backgrounds while it is open, none of them once it has closed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cocos2d.h"
#include "fish_view_support.h"

using namespace cocos2d;

namespace {

class FishSheetsTest : public fishtest::FishViewTest {};

TEST_F(FishSheetsTest, AClosedGameKeepsNoneOfItsSheetsOrBackgrounds) {
    const struct {
        int nKind;
        const char* pszSea;  // the folder of the theme's backgrounds
        const char* pszSheet;  // one of the theme's own sheets
    } cases[] = {{2010, "lkpy", "lkpy/UI/lkpy_UI.png"}, {2011, "wknh", "wknh/UI/wknh_UI.png"},
                 {2012, "yqs", "yqs/UI/yqs_UI.png"}};
    CCTextureCache* pTextures = CCTextureCache::sharedTextureCache();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nKind);
        std::vector<std::string> kept = {c.pszSheet, "Common/SameFish.png", "lkpy/UI/lkpy_wave.png"};
        for (int n = 1; n <= SCENE_BACKGROUND_COUNT; ++n) {
            char szName[64];
            std::snprintf(szName, sizeof(szName), "%s/scene/back%d.jpg", c.pszSea, n);
            kept.push_back(szName);
        }
        Open(c.nKind);
        for (const std::string& name : kept) EXPECT_NE(nullptr, pTextures->textureForKey(name.c_str())) << name;
        Close();
        for (const std::string& name : kept) EXPECT_EQ(nullptr, pTextures->textureForKey(name.c_str())) << name;
    }
}

}  // namespace
