// The shared helpers that work on the engine: menu buttons and sprite sheets.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "CommonFunction.h"
#include "core_test_util.h"

using namespace cocos2d;
using coretest::CoreTest;

namespace {

// Builds a menu button from loaded frames and taps it, then loads and unloads sprite sheets and
// checks what the engine keeps of them. The sheet tests write small plist and image files under
// m_resources, load them through the helpers and look in the shared frame cache and texture cache,
// since a sheet lives in both. Loads are counted per sheet, so a sheet goes only when each load
// has been matched by an unload.
class EngineHelpersTest : public CoreTest {};

// Receives the button's callback; it is a CCObject because a menu selector is called on one. It
// lives on the test's stack, so nothing may release it, and it has to outlive the menu that points
// to it.
struct Target : CCObject {
    void OnPress(CCObject* sender) { pressed = sender; }
    CCObject* pressed = nullptr;
};

TEST_F(EngineHelpersTest, MenuButtonFromOneFrame) {
    CCScene* scene = runScene();
    LoadSpriteSheet("AlertMessageLayer.plist", kCCTexture2DPixelFormat_RGBA8888);
    Target target;
    // -1 equals kCCNodeTagInvalid, while 5 shows that the tag goes to the item and leaves the
    // menu's own tag unset.
    for (int tag : {-1, 5}) {
        // The second frame name is not in the loaded sheet, which forces the pressed image to be
        // made from the normal frame.
        CCMenu* menu = CreateMenuButton("AlertMessageLayerConfirm1.png", "not/loaded_click.png", CCPoint(300, 200),
                                        &target, menu_selector(Target::OnPress), tag);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->getPosition().x, 300);
        EXPECT_EQ(menu->getPosition().y, 200);
        EXPECT_EQ(menu->getTag(), kCCNodeTagInvalid);
        EXPECT_EQ(menu->getTouchPriority(), kCCMenuHandlerPriority);
        ASSERT_EQ(menu->getChildrenCount(), 1u);
        CCMenuItemSprite* item = static_cast<CCMenuItemSprite*>(menu->getChildren()->objectAtIndex(0));
        EXPECT_EQ(item->getTag(), tag);
        // The handler gets the item as its sender, and the user data leads from there to the menu
        // that holds it.
        EXPECT_EQ(item->getUserData(), menu);

        // The pressed look is the normal frame, darker, 4 % smaller and kept centred.
        CCSprite* normal = static_cast<CCSprite*>(item->getNormalImage());
        CCSprite* pressedImage = static_cast<CCSprite*>(item->getSelectedImage());
        EXPECT_FALSE(pressedImage->isPlaceholder());
        EXPECT_EQ(pressedImage->getContentSize().width, normal->getContentSize().width);
        EXPECT_EQ(pressedImage->getColor().r, 150);
        EXPECT_EQ(pressedImage->getColor().g, 150);
        EXPECT_EQ(pressedImage->getColor().b, 150);
        // Scaling to 0.96 takes 4 % off the size, so a shift of half of that, 0.02 of the width
        // and height, leaves an equal margin on both sides. The content size does not change with
        // the scale.
        EXPECT_FLOAT_EQ(pressedImage->getScale(), 0.96f);
        EXPECT_FLOAT_EQ(pressedImage->getPosition().x, 0.02f * coretest::kButtonWidth);
        EXPECT_FLOAT_EQ(pressedImage->getPosition().y, 0.02f * coretest::kButtonHeight);

        scene->addChild(menu);
        testsupport::tap(300, 200);
        EXPECT_EQ(target.pressed, item);
        // The next pass puts its button at the same point, so this one has to go first or both
        // would compete for the tap.
        menu->removeFromParent();
    }
}

TEST_F(EngineHelpersTest, SheetsLoadInTheirFormatAndUnloadByTheirBase) {
    mkdir((m_resources + "DaTing").c_str(), 0755);
    // A folder with a dot in its name, to catch an extension search that runs over the whole path.
    mkdir((m_resources + "a.b").c_str(), 0755);
    const coretest::Frame frames[] = {{"dating_frame.png", 10, 10}};
    const coretest::Frame dotted[] = {{"dotted_frame.png", 10, 10}};
    // The plist names its image without a folder; the texture is still found under the plist's own
    // folder, as the key DaTing/datingui.png shows.
    coretest::WriteBytes(m_resources + "DaTing/datingui.plist", coretest::SheetPlist("datingui.png", frames, 1));
    coretest::WriteBytes(m_resources + "DaTing/datingui.png", coretest::PngHeader(64, 64));
    coretest::WriteBytes(m_resources + "a.b/x.y.plist", coretest::SheetPlist("x.y.png", dotted, 1));
    coretest::WriteBytes(m_resources + "a.b/x.y.png", coretest::PngHeader(64, 64));
    CCSpriteFrameCache* cache = CCSpriteFrameCache::sharedSpriteFrameCache();
    CCTextureCache* textures = CCTextureCache::sharedTextureCache();

    LoadSpriteSheet("DaTing/datingui.plist", kCCTexture2DPixelFormat_RGBA4444);
    // The sheet's pixel format holds for its own load only: the default is RGBA8888 again
    // afterwards, so later textures do not turn out as RGBA4444.
    EXPECT_EQ(CCTexture2D::defaultAlphaPixelFormat(), kCCTexture2DPixelFormat_RGBA8888);
    ASSERT_NE(cache->spriteFrameByName("dating_frame.png"), nullptr);
    ASSERT_NE(textures->textureForKey("DaTing/datingui.png"), nullptr);
    EXPECT_EQ(textures->textureForKey("DaTing/datingui.png")->getPixelFormat(), kCCTexture2DPixelFormat_RGBA4444);
    LoadSpriteSheet("a.b/x.y.plist", kCCTexture2DPixelFormat_RGBA8888);
    ASSERT_NE(cache->spriteFrameByName("dotted_frame.png"), nullptr);

    UnloadSpriteSheet("DaTing/datingui.plist");
    EXPECT_EQ(cache->spriteFrameByName("dating_frame.png"), nullptr);
    EXPECT_EQ(textures->textureForKey("DaTing/datingui.png"), nullptr);
    EXPECT_NE(cache->spriteFrameByName("dotted_frame.png"), nullptr);  // other sheets stay

    // Only a dot of the file name starts the extension.
    UnloadSpriteSheet("a.b/x.y.plist");
    // The base of a.b/x.y.plist is a.b/x.y, which gives the texture key a.b/x.y.png; cutting at
    // the first dot would leave just "a" and the sheet would stay.
    EXPECT_EQ(cache->spriteFrameByName("dotted_frame.png"), nullptr);
    EXPECT_EQ(textures->textureForKey("a.b/x.y.png"), nullptr);

    // Names that name nothing change nothing.
    for (const char* name : {"", ".plist", "DaTing/", "never_loaded", "../x/y.plist"}) UnloadSpriteSheet(name);
    // A null name is accepted and ignored like the unknown ones.
    UnloadSpriteSheet(nullptr);
    EXPECT_NE(cache->spriteFrameByName("net_connect_bg.png"), nullptr);
}

// Screens open at once may load the same sheet; it stays until the last of them lets it go,
// whichever name of its base each one unloads it by. A sheet taken out of the caches by other
// means starts its count again.
TEST_F(EngineHelpersTest, ASheetSharedByScreensStaysUntilTheLastLetsItGo) {
    mkdir((m_resources + "DaTing").c_str(), 0755);
    const coretest::Frame frames[] = {{"dating_frame.png", 10, 10}};
    coretest::WriteBytes(m_resources + "DaTing/datingui.plist", coretest::SheetPlist("datingui.png", frames, 1));
    coretest::WriteBytes(m_resources + "DaTing/datingui.png", coretest::PngHeader(64, 64));
    CCSpriteFrameCache* cache = CCSpriteFrameCache::sharedSpriteFrameCache();
    CCTextureCache* textures = CCTextureCache::sharedTextureCache();
    // True only while both the frame and its texture are cached.
    auto loaded = [&] {
        return cache->spriteFrameByName("dating_frame.png") != nullptr &&
               textures->textureForKey("DaTing/datingui.png") != nullptr;
    };

    for (int nUsers : {1, 2, 3}) {
        SCOPED_TRACE(nUsers);
        for (int i = 0; i < nUsers; ++i) LoadSpriteSheet("DaTing/datingui.plist", kCCTexture2DPixelFormat_RGBA8888);
        // All but one of the users let go here, by the base name and the full name in turn. With
        // three users, i = 1 unloads DaTing/datingui and i = 2 DaTing/datingui.plist, and both
        // have to lower the same count. With one user the loop does not run.
        for (int i = 1; i < nUsers; ++i) {
            UnloadSpriteSheet(i % 2 ? "DaTing/datingui" : "DaTing/datingui.plist");
            EXPECT_TRUE(loaded()) << "after " << i << " let go";
        }
        UnloadSpriteSheet("DaTing/datingui.plist");
        EXPECT_FALSE(loaded());
    }

    LoadSpriteSheet("DaTing/datingui.plist", kCCTexture2DPixelFormat_RGBA8888);
    // Takes the frames out behind the helper's back while its count stands at 1. If the next load
    // raised that to 2, the single unload below would leave the sheet in place.
    cache->removeSpriteFramesFromFile("DaTing/datingui.plist");
    LoadSpriteSheet("DaTing/datingui.plist", kCCTexture2DPixelFormat_RGBA8888);
    UnloadSpriteSheet("DaTing/datingui.plist");
    EXPECT_FALSE(loaded());
}

}  // namespace
