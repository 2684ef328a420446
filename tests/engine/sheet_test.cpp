// Sprite sheets: the .plist formats, their textures, loading and unloading, broken files.
#include "drawables_test_util.h"

using namespace cocos2d;
using drawtest::DrawablesTest;

namespace {

// The body goes in as it stands, with nothing escaped, so it must already be a run of key and
// value pairs for the top-level dict. That also lets the tests put malformed entries inside a
// valid wrapper.
std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict>" + body + "</dict></plist>\n";
}

// Gives the key together with its dict, ready to be appended after the frames. An empty texture
// leaves the textureFileName key out. The size is fixed text: fmt.png is written as 32 by 32 and
// broken.png as 64 by 64 under this same {128,64}.
std::string metadata(int format, const std::string& texture) {
    std::string m = "<key>metadata</key><dict><key>format</key><integer>" + std::to_string(format) + "</integer>";
    if (!texture.empty()) m += "<key>textureFileName</key><string>" + texture + "</string>";
    return m + "<key>size</key><string>{128,64}</string></dict>";
}

// Three frames: plain, trimmed with an offset, and rotated.
std::string format2Sheet(const std::string& texture) {
    // Each frame has its own numbers, so a mix-up shows. Only trimmed.png has a source size (14 by
    // 20) that differs from its rectangle (10 by 12), and only turned.png has the rotated flag
    // set.
    return plist(
        "<key>frames</key><dict>"
        "<key>plain.png</key><dict><key>frame</key><string>{{2,4},{16,8}}</string>"
        "<key>offset</key><string>{0,0}</string><key>rotated</key><false/>"
        "<key>sourceColorRect</key><string>{{0,0},{16,8}}</string>"
        "<key>sourceSize</key><string>{16,8}</string></dict>"
        "<key>trimmed.png</key><dict><key>frame</key><string>{{20,0},{10,12}}</string>"
        "<key>offset</key><string>{1,-2}</string><key>rotated</key><false/>"
        "<key>sourceSize</key><string>{14,20}</string></dict>"
        "<key>turned.png</key><dict><key>frame</key><string>{{40,0},{30,20}}</string>"
        "<key>offset</key><string>{0,0}</string><key>rotated</key><true/>"
        "<key>sourceSize</key><string>{30,20}</string></dict>"
        "</dict>" + metadata(2, texture));
}

}  // namespace

// Loads one format 2 sheet and follows it through the three layers that use it: the frames by
// name, the texture they share, and the sprites made from them.
TEST_F(DrawablesTest, SheetFramesAreReadWithTheirRectsAndTexture) {
    drawtest::writePng("ui_sheet.png", 128, 64);
    std::string path = drawtest::writeFile("ui_sheet.plist", format2Sheet("ui_sheet.png"));
    CCSpriteFrameCache* cache = CCSpriteFrameCache::sharedSpriteFrameCache();
    cache->addSpriteFramesWithFile(path.c_str());

    CCSpriteFrame* plain = cache->spriteFrameByName("plain.png");
    CCSpriteFrame* trimmed = cache->spriteFrameByName("trimmed.png");
    CCSpriteFrame* turned = cache->spriteFrameByName("turned.png");
    // Stops the test here if a frame is missing, since the lines below dereference all three.
    ASSERT_TRUE(plain && trimmed && turned);
    EXPECT_TRUE(plain->getRect().equals(CCRect(2, 4, 16, 8)));
    EXPECT_FALSE(plain->isRotated());
    EXPECT_TRUE(trimmed->getOffset().equals(CCPoint(1, -2)));
    EXPECT_TRUE(trimmed->getOriginalSize().equals(CCSize(14, 20)));
    EXPECT_TRUE(turned->isRotated());
    // The rectangle of a rotated frame keeps the width and height written in the file, 30 by 20.
    // They are not swapped for the turn.
    EXPECT_TRUE(turned->getRect().equals(CCRect(40, 0, 30, 20)));
    ASSERT_NE(plain->getTexture(), nullptr);
    EXPECT_EQ(plain->getTexture()->getPixelsWide(), 128u);
    // Pointers are compared, not sizes: the frames of a sheet must share one texture object. The
    // next check finds that same object in the texture cache under the picture's path in the
    // writable folder.
    EXPECT_EQ(plain->getTexture(), turned->getTexture());
    EXPECT_EQ(CCTextureCache::sharedTextureCache()->textureForKey(
                  (CCFileUtils::sharedFileUtils()->getWritablePath() + "ui_sheet.png").c_str()),
              plain->getTexture());
    EXPECT_EQ(cache->spriteFrameByName("other.png"), nullptr);

    CCSprite* sprite = CCSprite::createWithSpriteFrameName("trimmed.png");
    EXPECT_FALSE(sprite->isPlaceholder());
    // A sprite takes the size from before trimming, 14 by 20, and not the 10 by 12 that the frame
    // covers in the picture.
    EXPECT_TRUE(sprite->getContentSize().equals(CCSize(14, 20)));
    EXPECT_TRUE(CCSprite::createWithSpriteFrameName("turned.png")->getContentSize().equals(CCSize(30, 20)));
}

// Describes one frame in formats 0, 1 and 3 and expects the same rectangle, offset and original
// size from each. Format 0 spells every number out under its own key, and its originalWidth of -18
// must come out as 18.
TEST_F(DrawablesTest, EverySheetFormatGivesTheSameFrame) {
    const std::string formats[] = {
        // 0
        "<key>frames</key><dict><key>f.png</key><dict>"
        "<key>x</key><real>2</real><key>y</key><real>4</real><key>width</key><real>16</real>"
        "<key>height</key><real>8</real><key>offsetX</key><real>1</real><key>offsetY</key><real>-1</real>"
        "<key>originalWidth</key><real>-18</real><key>originalHeight</key><real>10</real></dict></dict>" +
            metadata(0, "fmt.png"),
        // 1
        "<key>frames</key><dict><key>f.png</key><dict><key>frame</key><string>{{2,4},{16,8}}</string>"
        "<key>offset</key><string>{1,-1}</string><key>sourceSize</key><string>{18,10}</string></dict></dict>" +
            metadata(1, "fmt.png"),
        // 3, with an alias
        "<key>frames</key><dict><key>f.png</key><dict><key>textureRect</key><string>{{2,4},{16,8}}</string>"
        "<key>spriteOffset</key><string>{1,-1}</string><key>spriteSourceSize</key><string>{18,10}</string>"
        "<key>spriteSize</key><string>{16,8}</string><key>textureRotated</key><false/>"
        "<key>aliases</key><array><string>g.png</string></array></dict></dict>" +
            metadata(3, "fmt.png"),
    };
    drawtest::writePng("fmt.png", 32, 32);
    for (const std::string& body : formats) {
        // Every round writes the same fmt.plist and the same frame name. Without emptying the
        // caches, a frame left from the round before could satisfy the checks, or the file could
        // be skipped as already loaded.
        drawtest::purgeDrawableCaches();
        std::string path = drawtest::writeFile("fmt.plist", plist(body));
        CCSpriteFrameCache* cache = CCSpriteFrameCache::sharedSpriteFrameCache();
        cache->addSpriteFramesWithFile(path.c_str());
        CCSpriteFrame* f = cache->spriteFrameByName("f.png");
        // A failure here leaves the whole test, so later formats aren't tried. The body is printed
        // to tell which format it was.
        ASSERT_NE(f, nullptr) << body;
        EXPECT_TRUE(f->getRect().equals(CCRect(2, 4, 16, 8))) << body;
        EXPECT_TRUE(f->getOffset().equals(CCPoint(1, -1))) << body;
        EXPECT_TRUE(f->getOriginalSize().equals(CCSize(18, 10))) << body;
        EXPECT_NE(f->getTexture(), nullptr) << body;
    }
    // From here on the cache holds what the last round loaded. The alias checks need the format 3
    // sheet for that, so it has to stay last in the array.
    CCSpriteFrameCache* cache = CCSpriteFrameCache::sharedSpriteFrameCache();
    EXPECT_EQ(cache->spriteFrameByName("g.png"), cache->spriteFrameByName("f.png"));
    // A real frame named like another frame's alias wins; removing an alias removes its frame.
    CCSpriteFrame* own = CCSpriteFrame::create("own.png", CCRect(0, 0, 1, 1));
    // g.png now has two meanings: this frame, and the alias of f.png from the sheet. Lookup
    // prefers the frame, and the first removal takes away only that.
    cache->addSpriteFrame(own, "g.png");
    EXPECT_EQ(cache->spriteFrameByName("g.png"), own);
    cache->removeSpriteFrameByName("g.png");
    EXPECT_NE(cache->spriteFrameByName("f.png"), nullptr);
    EXPECT_NE(cache->spriteFrameByName("g.png"), nullptr);  // the alias again
    // With no frame of its own left, the name is just the alias, so this second removal reaches
    // through it and drops f.png. The cache ends up empty.
    cache->removeSpriteFrameByName("g.png");
    EXPECT_EQ(cache->spriteFrameByName("f.png"), nullptr);
    EXPECT_EQ(cache->count(), 0u);
}

// Covers where a sheet's texture comes from: the .plist's own name, the caller's argument, or
// nowhere. The pictures differ in width, so the width tells which one was taken.
TEST_F(DrawablesTest, SheetTextureNamesAndMissingPictures) {
    CCScene* scene = runScene();
    CCSpriteFrameCache* cache = CCSpriteFrameCache::sharedSpriteFrameCache();
    // No metadata: the picture is the .plist's name with ".png".
    drawtest::writePng("bare.png", 64, 64);
    // Written by hand because the metadata dict here gives the format alone, with no
    // textureFileName to go by.
    std::string body = "<key>frames</key><dict><key>b.png</key><dict><key>frame</key><string>{{0,0},{8,8}}</string>"
                       "<key>offset</key><string>{0,0}</string><key>sourceSize</key><string>{8,8}</string></dict>"
                       "</dict><key>metadata</key><dict><key>format</key><integer>1</integer></dict>";
    cache->addSpriteFramesWithFile(drawtest::writeFile("bare.plist", plist(body)).c_str());
    ASSERT_NE(cache->spriteFrameByName("b.png"), nullptr);
    ASSERT_NE(cache->spriteFrameByName("b.png")->getTexture(), nullptr);
    EXPECT_EQ(cache->spriteFrameByName("b.png")->getTexture()->getPixelsWide(), 64u);

    // A picture given by the caller wins over the one the sheet names.
    drawtest::writePng("kuang_other.png", 16, 16);
    // No picture called not_there.png is written, so a texture on these frames can only come from
    // the second argument below.
    std::string kuang = drawtest::writeFile("kuang.plist", format2Sheet("not_there.png"));
    std::string picture = CCFileUtils::sharedFileUtils()->getWritablePath() + "kuang_other.png";
    cache->addSpriteFramesWithFile(kuang.c_str(), picture.c_str());
    ASSERT_NE(cache->spriteFrameByName("plain.png"), nullptr);
    // The width of 16 is that of kuang_other.png. The frame spans x from 2 to 18, past the
    // picture's edge, and is still made.
    EXPECT_EQ(cache->spriteFrameByName("plain.png")->getTexture()->getPixelsWide(), 16u);

    // The sheet's picture is missing: the frames are there, sprites of them are placeholders of
    // the frames' sizes named after the frames.
    drawtest::purgeDrawableCaches();
    // Fetched again after the purge, so that the pointer from before it isn't relied on.
    cache = CCSpriteFrameCache::sharedSpriteFrameCache();
    cache->addSpriteFramesWithFile(drawtest::writeFile("lost.plist", format2Sheet("lost.png")).c_str());
    ASSERT_NE(cache->spriteFrameByName("trimmed.png"), nullptr);
    EXPECT_EQ(cache->spriteFrameByName("trimmed.png")->getTexture(), nullptr);
    CCSprite* sprite = CCSprite::createWithSpriteFrameName("trimmed.png");
    EXPECT_TRUE(sprite->isPlaceholder());
    EXPECT_EQ(sprite->getPlaceholderName(), "trimmed.png");
    EXPECT_TRUE(sprite->getContentSize().equals(CCSize(14, 20)));
    scene->addChild(sprite);
    // Runs a frame with no time passing, so that the placeholder is drawn and the quad count below
    // has something to show.
    testsupport::tick(0);
    EXPECT_GT(quadsLastFrame(), 0u);

    // A missing sheet adds nothing.
    cache->addSpriteFramesWithFile("DaTing/no_such_sheet.plist");
    // The three frames are those of lost.plist. The ones loaded earlier went with the purge.
    EXPECT_EQ(cache->count(), 3u);
}

// Follows one sheet through load, repeated load, unload and reload, with a frame added by hand
// beside it that must survive all of it.
TEST_F(DrawablesTest, SheetsLoadOnceAndUnloadOnlyTheirOwnFrames) {
    drawtest::writePng("once.png", 128, 64);
    std::string path = drawtest::writeFile("once.plist", format2Sheet("once.png"));
    CCSpriteFrameCache* cache = CCSpriteFrameCache::sharedSpriteFrameCache();
    CCSpriteFrame* mine = CCSpriteFrame::create("mine.png", CCRect(0, 0, 4, 4));
    cache->addSpriteFrame(mine, "mine.png");
    cache->addSpriteFramesWithFile(path.c_str());
    // Three frames from the sheet and the one added by hand.
    EXPECT_EQ(cache->count(), 4u);

    // A second load of the same sheet doesn't read it again.
    cache->removeSpriteFrameByName("plain.png");
    // A sheet is remembered as loaded by its file, not by its frames, so a frame removed on its
    // own doesn't come back with this call.
    cache->addSpriteFramesWithFile(path.c_str());
    EXPECT_EQ(cache->spriteFrameByName("plain.png"), nullptr);

    // Unloading has to cope with plain.png being gone already. It also forgets that the file was
    // loaded, which is why the load at the end of the test brings plain.png back.
    cache->removeSpriteFramesFromFile(path.c_str());
    EXPECT_EQ(cache->spriteFrameByName("trimmed.png"), nullptr);
    EXPECT_EQ(cache->spriteFrameByName("mine.png"), mine);
    cache->removeSpriteFramesFromFile(path.c_str());  // twice: nothing more happens
    cache->removeSpriteFramesFromFile("never_loaded.plist");
    EXPECT_EQ(cache->count(), 1u);

    cache->addSpriteFramesWithFile(path.c_str());
    EXPECT_NE(cache->spriteFrameByName("plain.png"), nullptr);
}

// Feeds damaged files through loading and unloading. Nothing may crash or hang, and at most one
// frame may come out of any of them.
TEST_F(DrawablesTest, BrokenSheetsAreRefusedOrPartlyRead) {
    // The picture exists, so a refused frame is down to the sheet's text and not to a missing
    // texture.
    drawtest::writePng("broken.png", 64, 64);
    std::string good = format2Sheet("broken.png");
    // Dicts nested 2000 deep, properly closed, to try how the reader copes with depth rather than
    // with bad syntax.
    std::string deep;
    for (int i = 0; i < 2000; ++i) deep += "<key>k</key><dict>";
    for (int i = 0; i < 2000; ++i) deep += "</dict>";
    const std::string files[] = {
        "",
        "garbage \x01\x02\xff not xml",
        good.substr(0, good.size() / 2),
        plist("<key>frames</key><string>not a dict</string>"),
        plist("<key>frames</key><dict>" + deep + "</dict>"),
        plist("<key>frames</key><dict><key>a.png</key><dict><key>frame</key><string>{{1,2},{3}}</string></dict>"
              "<key>b.png</key><dict><key>frame</key><string>{{1,2},{3,4},{5,6}}</string></dict>"
              "<key>c.png</key><dict><key>frame</key><string>{{nan,0},{3,4}}</string></dict>"
              "<key>d.png</key><dict><key>frame</key><string>{{0,0},{-3,4}}</string></dict>"
              "<key>e.png</key><integer>7</integer><key>lonely</key>"
              "<key>ok.png</key><dict><key>frame</key><string>{{1e30,0},{3,4}}</string></dict>"
              "</dict>" + metadata(2, "broken.png")),
        plist("<key>frames</key><dict><key>f.png</key><dict><key>x</key><string>1</string></dict></dict>" +
              metadata(0, "broken.png")),
        plist("<key>frames</key><dict></dict>" + metadata(77, "broken.png")),
    };
    // Each file is loaded, loaded again with a picture given, unloaded and loaded once more, so
    // the bookkeeping of loaded sheets is also tried after a failed or partial read.
    for (const std::string& content : files) {
        drawtest::purgeDrawableCaches();
        std::string path = drawtest::writeFile("broken.plist", content);
        CCSpriteFrameCache* cache = CCSpriteFrameCache::sharedSpriteFrameCache();
        cache->addSpriteFramesWithFile(path.c_str());
        cache->addSpriteFramesWithFile(path.c_str(), "broken.png");
        cache->removeSpriteFramesFromFile(path.c_str());
        cache->addSpriteFramesWithFile(path.c_str());
        EXPECT_LE(cache->count(), 1u);
        EXPECT_EQ(cache->spriteFrameByName("a.png"), nullptr);
        EXPECT_EQ(cache->spriteFrameByName("d.png"), nullptr);
    }
    // Of the file with bad entries, only the well-formed frame is kept.
    drawtest::purgeDrawableCaches();
    CCSpriteFrameCache* cache = CCSpriteFrameCache::sharedSpriteFrameCache();
    // Index 5 is the file with the bad entries, so adding or moving an item before it in the array
    // means changing this number.
    cache->addSpriteFramesWithFile(drawtest::writeFile("broken.plist", files[5]).c_str());
    // One frame in all, and it is ok.png, so a.png to e.png were each refused: too few numbers,
    // too many, a nan, a negative width, and a value that isn't a dict. The key without a value
    // doesn't swallow the entry after it, and a huge but finite 1e30 is accepted.
    EXPECT_EQ(cache->count(), 1u);
    EXPECT_NE(cache->spriteFrameByName("ok.png"), nullptr);
}
