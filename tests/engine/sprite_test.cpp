// Sprites and their textures: placeholders for what is missing, texture rectangles, frames,
// flips, render textures and clipping.
#include <cmath>
#include <functional>
#include "drawables_test_util.h"

using namespace cocos2d;
using drawtest::DrawablesTest;

namespace {

// The texture coordinates drawn at a design-space point, or (-1, -1) when no vertex is there.
CCPoint uvAt(const std::vector<backend::Vertex>& vertices, float x, float y) {
    // Returns the first match within 0.01 of a point, so where quads share a corner the earlier
    // one in the list answers. Real coordinates here lie in 0 to 1, which leaves -1 free as the
    // sign for "no vertex".
    for (const backend::Vertex& v : vertices)
        if (std::fabs(v.x - x) < 0.01f && std::fabs(v.y - y) < 0.01f) return CCPoint(v.u, v.v);
    return CCPoint(-1, -1);
}

CCTexture2D* solidTexture(unsigned int w, unsigned int h) {
    // Every byte is 255, which in RGBA8888 is opaque white, so the vertex colour alone decides
    // what is seen. The cast makes the product a size_t before it can overflow an unsigned int.
    std::vector<unsigned char> pixels((size_t)w * h * 4, 255);
    CCTexture2D* texture = new CCTexture2D();
    // EXPECT rather than ASSERT, because a fatal gtest assertion can't be used in a function that
    // returns a value.
    EXPECT_TRUE(texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, w, h, CCSize((float)w, (float)h)));
    // Hands the reference from new to the autorelease pool. A caller must let a sprite or frame
    // take the texture before the pool is next drained, or the pointer dangles.
    texture->autorelease();
    return texture;
}

}  // namespace

TEST_F(DrawablesTest, MissingImagesAndFramesGivePlaceholdersThatDraw) {
    CCScene* scene = runScene();
    struct Case {
        CCSprite* sprite;
        const char* name;
        CCSize size;
    } cases[] = {
        {CCSprite::create("nowhere/missing.png"), "nowhere/missing.png", CCSize(64, 64)},
        {CCSprite::create("nowhere/scene/back1.jpg", CCRect(0, 0, 663, 406)), "nowhere/scene/back1.jpg", CCSize(663, 406)},
        {CCSprite::createWithSpriteFrameName("no_such_frame.png"), "no_such_frame.png", CCSize(64, 64)},
        {CCSprite::createWithSpriteFrame(CCSpriteFrame::create("absent.png", CCRect(0, 0, 30, 20))), "absent.png",
         CCSize(30, 20)},
    };
    // The sprites come back autoreleased and the loop below ticks frames. Without this retain,
    // those waiting for their turn would be freed during the first tick.
    for (const Case& c : cases) c.sprite->retain();  // they live across frames
    for (const Case& c : cases) {
        ASSERT_NE(c.sprite, nullptr) << c.name;
        EXPECT_TRUE(c.sprite->isPlaceholder()) << c.name;
        EXPECT_EQ(c.sprite->getPlaceholderName(), c.name);
        EXPECT_TRUE(c.sprite->getContentSize().equals(c.size)) << c.name;
        // Takes the previous case's sprite out first, so that the quads counted after the tick can
        // come from this sprite alone.
        scene->removeAllChildren();
        scene->addChild(c.sprite);
        testsupport::tick(0);
        EXPECT_GT(quadsLastFrame(), 0u) << c.name << " draws nothing";
    }
    // Balances the retain above. The last sprite is still a child of the scene and stays alive
    // through it.
    for (const Case& c : cases) c.sprite->release();
    // The look-ups themselves still tell the truth.
    EXPECT_EQ(CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("no_such_frame.png"), nullptr);
    EXPECT_FALSE(CCFileUtils::sharedFileUtils()->isFileExist("nowhere/missing.png"));
    EXPECT_EQ(CCTextureCache::sharedTextureCache()->addImage("nowhere/missing.png"), nullptr);

    // An empty sprite shows nothing until it gets a frame.
    scene->removeAllChildren();
    // A sprite created without an image is not a placeholder case: it draws 0 quads, whereas a
    // sprite whose image is missing draws something.
    scene->addChild(CCSprite::create());
    testsupport::tick(0);
    EXPECT_EQ(quadsLastFrame(), 0u);
}

TEST_F(DrawablesTest, ImageFilesAreCachedByPathAndOutliveRemovalWhileShown) {
    std::string path = drawtest::writePng("card.png", 40, 30);
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    CCSprite* sprite = CCSprite::create(path.c_str());
    ASSERT_FALSE(sprite->isPlaceholder());
    EXPECT_TRUE(sprite->getContentSize().equals(CCSize(40, 30)));
    CCTexture2D* texture = sprite->getTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 40u);
    EXPECT_EQ(texture->getPixelsHigh(), 30u);
    // The same path gives back the same object, so pointer equality shows a cache hit. The sprite
    // made next from a 10 x 10 part shares that texture too.
    EXPECT_EQ(cache->addImage(path.c_str()), texture);
    EXPECT_EQ(CCSprite::create(path.c_str(), CCRect(5, 5, 10, 10))->getTexture(), texture);

    // Drops the cache's reference only. The sprite holds its own, so the texture can still be read
    // through it below.
    cache->removeTextureForKey(path.c_str());
    EXPECT_EQ(cache->textureForKey(path.c_str()), nullptr);
    EXPECT_EQ(sprite->getTexture()->getPixelsWide(), 40u);  // still held by the sprite
    // Comparing addresses is meaningful here because the sprite keeps the old texture alive, so
    // the new one can't have been allocated in its place.
    EXPECT_NE(cache->addImage(path.c_str()), texture);      // loaded anew

    // The reloaded texture has no user besides the cache, so it goes and the count falls to 0. The
    // sprite's older texture left the cache earlier and is not counted.
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->count(), 0u);
    // Removing a key that was not loaded has to be harmless; the check is simply that the call
    // returns.
    cache->removeTextureForKey("never-loaded.png.vidi");
}

TEST_F(DrawablesTest, PixelFormatsAndRawData) {
    // Pins the numeric values of the enum, so reordering its members fails here even though code
    // using the names would still compile.
    EXPECT_EQ((int)kCCTexture2DPixelFormat_RGBA8888, 0);
    EXPECT_EQ((int)kCCTexture2DPixelFormat_RGBA4444, 6);
    std::string path = drawtest::writePng("sheet4444.png", 8, 8);
    // The default is static state read when an image is loaded, so it must be set before addImage.
    // It is put back to RGBA8888 below, or textures loaded by later tests in the process would
    // change format.
    CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGBA4444);
    EXPECT_EQ(CCTexture2D::defaultAlphaPixelFormat(), kCCTexture2DPixelFormat_RGBA4444);
    EXPECT_EQ(CCTextureCache::sharedTextureCache()->addImage(path.c_str())->getPixelFormat(),
              kCCTexture2DPixelFormat_RGBA4444);
    CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGBA8888);

    // One black pixel stretched over a 2 x 30 bar: the text cursor.
    unsigned char black[3] = {0, 0, 0};
    CCTexture2D* bar = new CCTexture2D();
    // The pixel count and the content size are separate arguments: 1 x 1 pixel needs just 3 bytes
    // in RGB888, while the sprite made from it takes its size from the 2 x 30 content size.
    ASSERT_TRUE(bar->initWithData(black, kCCTexture2DPixelFormat_RGB888, 1, 1, CCSize(2, 30)));
    bar->autorelease();
    CCSprite* cursor = CCSprite::createWithTexture(bar);
    EXPECT_TRUE(cursor->getContentSize().equals(CCSize(2, 30)));
    EXPECT_FALSE(cursor->isPlaceholder());

    // Null data, a zero width and a compressed format must each make initWithData return false.
    // The failed object remains usable for the next attempt, and since it was not autoreleased the
    // test releases it itself.
    CCTexture2D* bad = new CCTexture2D();
    EXPECT_FALSE(bad->initWithData(nullptr, kCCTexture2DPixelFormat_RGB888, 1, 1, CCSize(1, 1)));
    EXPECT_FALSE(bad->initWithData(black, kCCTexture2DPixelFormat_RGB888, 0, 1, CCSize(1, 1)));
    EXPECT_FALSE(bad->initWithData(black, kCCTexture2DPixelFormat_PVRTC4, 1, 1, CCSize(1, 1)));
    bad->release();
}

TEST_F(DrawablesTest, TrimmedFramesKeepTheirOriginalSizeAndOffset) {
    CCTexture2D* texture = solidTexture(64, 64);
    // A 20 x 10 picture trimmed out of a 30 x 20 original, its centre 3 right and 2 down.
    CCSpriteFrame* frame =
        CCSpriteFrame::createWithTexture(texture, CCRect(4, 8, 20, 10), false, CCPoint(3, -2), CCSize(30, 20));
    CCSprite* sprite = CCSprite::createWithSpriteFrame(frame);
    EXPECT_TRUE(sprite->getContentSize().equals(CCSize(30, 20)));
    // The offset runs from the original's lower left corner to the trimmed picture's: half the
    // size difference plus the frame's offset. That is (30 - 20) / 2 + 3 = 8 across and (20 - 10)
    // / 2 - 2 = 3 up.
    EXPECT_TRUE(sprite->getOffsetPosition().equals(CCPoint(8, 3)));
    EXPECT_TRUE(sprite->isFrameDisplayed(frame));
    sprite->setFlipX(true);
    // A flip mirrors the picture within the original size, so the frame's own offset changes sign:
    // 5 - 3 = 2 across. The vertical flip below likewise gives 5 + 2 = 7.
    EXPECT_TRUE(sprite->getOffsetPosition().equals(CCPoint(2, 3)));
    sprite->setFlipY(true);
    EXPECT_TRUE(sprite->getOffsetPosition().equals(CCPoint(2, 7)));

    // Read while both flips are on. The frame handed back must still carry the unflipped offset
    // (3, -2), or setting it again would apply the flips twice.
    CCSpriteFrame* shown = sprite->displayFrame();
    EXPECT_TRUE(shown->getRect().equals(frame->getRect()));
    EXPECT_TRUE(shown->getOffset().equals(frame->getOffset()));
    EXPECT_EQ(shown->getTexture(), texture);

    CCSpriteFrame* other = CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, 16, 16));
    // A frame made without trimming data has its rect's size as its original size, so the content
    // size drops from 30 x 20 to 16 x 16.
    sprite->setDisplayFrame(other);
    EXPECT_FALSE(sprite->isFrameDisplayed(frame));
    EXPECT_TRUE(sprite->getContentSize().equals(CCSize(16, 16)));
    // A null frame leaves the current one in place, so the sprite goes on showing the 16 x 16
    // frame.
    sprite->setDisplayFrame(nullptr);  // ignored
    EXPECT_TRUE(sprite->isFrameDisplayed(other));

    // A placeholder given a real frame becomes a real sprite.
    CCSprite* placeholder = CCSprite::createWithSpriteFrameName("later.png");
    placeholder->setDisplayFrame(other);
    EXPECT_FALSE(placeholder->isPlaceholder());
}

TEST_F(DrawablesTest, TextureCoordinatesOfPlainFlippedAndRotatedFrames) {
    drawtest::ScopedRecordingBackend rec;
    CCScene* scene = runScene();
    CCTexture2D* texture = solidTexture(100, 100);
    CCSprite* sprite = CCSprite::createWithTexture(texture, CCRect(10, 20, 30, 40));
    // With the anchor at its lower left corner and no position set, the sprite's corners land on
    // (0, 0) and (30, 40), the points looked up with uvAt below.
    sprite->setAnchorPoint(CCPointZero);
    scene->addChild(sprite);

    testsupport::tick(0);
    std::vector<backend::Vertex> v = rec->allVertices();
    // One quad reaches the backend as two triangles, hence six vertices.
    ASSERT_EQ(v.size(), 6u);
    // Texture v grows downwards while the sprite's y grows upwards. The lower left corner
    // therefore reads u = 10 / 100 and v = (20 + 40) / 100, and the upper right one u = (10 + 30)
    // / 100 and v = 20 / 100.
    EXPECT_TRUE(uvAt(v, 0, 0).fuzzyEquals(CCPoint(0.1f, 0.6f), 1e-4f));   // bottom-left: bottom of the rect
    EXPECT_TRUE(uvAt(v, 30, 40).fuzzyEquals(CCPoint(0.4f, 0.2f), 1e-4f));  // top-right: top of the rect

    sprite->setFlipX(true);
    // The recorder gathers batches across ticks. Without clearing it, uvAt would find the earlier
    // frame's vertices first and report the old coordinates.
    rec->batches.clear();
    testsupport::tick(0);
    v = rec->allVertices();
    // The left edge now reads the rect's right side, u = (10 + 30) / 100 = 0.4, while v is
    // untouched.
    EXPECT_TRUE(uvAt(v, 0, 0).fuzzyEquals(CCPoint(0.4f, 0.6f), 1e-4f));
    sprite->setFlipX(false);

    // Stored turned a quarter clockwise: 30 x 40 upright, 40 x 30 in the sheet.
    sprite->setDisplayFrame(
        CCSpriteFrame::createWithTexture(texture, CCRect(10, 20, 30, 40), true, CCPointZero, CCSize(30, 40)));
    EXPECT_TRUE(sprite->getContentSize().equals(CCSize(30, 40)));
    rec->batches.clear();
    testsupport::tick(0);
    v = rec->allVertices();
    ASSERT_EQ(v.size(), 6u);
    // In the sheet the turned frame covers x 10 to 50 and y 20 to 50. The sprite's lower left
    // corner reads that area's upper left; going right across the sprite raises v from 0.2 to 0.5,
    // and going up raises u from 0.1 to 0.5.
    EXPECT_TRUE(uvAt(v, 0, 0).fuzzyEquals(CCPoint(0.1f, 0.2f), 1e-4f));
    EXPECT_TRUE(uvAt(v, 30, 0).fuzzyEquals(CCPoint(0.1f, 0.5f), 1e-4f));
    EXPECT_TRUE(uvAt(v, 0, 40).fuzzyEquals(CCPoint(0.5f, 0.2f), 1e-4f));
    EXPECT_TRUE(uvAt(v, 30, 40).fuzzyEquals(CCPoint(0.5f, 0.5f), 1e-4f));
}

TEST_F(DrawablesTest, SpritesDrawWithDisplayedColourAndOpacity) {
    drawtest::ScopedRecordingBackend rec;
    CCScene* scene = runScene();
    CCNode* parent = CCNode::create();
    // The parent's opacity reaches its children only with cascading on. It is set before the
    // sprite is added, so the child has to pick it up when it joins.
    parent->setCascadeOpacityEnabled(true);
    parent->setOpacity(128);
    scene->addChild(parent);
    CCSprite* sprite = CCSprite::createWithTexture(solidTexture(4, 4));
    sprite->setColor(ccc3(255, 0, 10));
    parent->addChild(sprite);
    testsupport::tick(0);
    std::vector<backend::Vertex> v = rec->allVertices();
    ASSERT_FALSE(v.empty());
    // The colour arrives as set, not multiplied by the alpha: red stays 255 although alpha is 255
    // * 128 / 255 = 128.
    EXPECT_EQ(v[0].r, 255);
    EXPECT_EQ(v[0].g, 0);
    EXPECT_EQ(v[0].b, 10);
    EXPECT_EQ(v[0].a, 128);
}

TEST_F(DrawablesTest, RenderTextureHoldsItsPictureUpsideDown) {
    drawtest::ScopedRecordingBackend rec;
    runScene();
    CCRenderTexture* rt = CCRenderTexture::create(64, 32);
    ASSERT_NE(rt, nullptr);
    CCTexture2D* texture = rt->getSprite()->getTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 64u);
    EXPECT_EQ(texture->getPixelsHigh(), 32u);
    EXPECT_TRUE(rt->getSprite()->isFlipY());  // its own sprite shows it upright

    // Drawn outside a frame, as a scrolling text does from its update.
    CCSprite* box = CCSprite::createWithTexture(solidTexture(4, 4), CCRect(0, 0, 4, 4));
    box->setAnchorPoint(CCPointZero);
    box->setPosition(CCPoint(10, 0));
    rec->batches.clear();
    // Earlier drawing may already have cleared something, so the test compares with this count
    // instead of expecting exactly 1.
    int clears = rec->clears;
    // The visit has to sit between begin and end: begin redirects drawing to the texture, and end
    // must flush the batch and restore the screen, since no tick follows that could do it.
    rt->beginWithClear(0, 0, 0, 0);
    box->visit();
    rt->end();
    EXPECT_EQ(rec->clears, clears + 1);
    ASSERT_EQ(rec->batches.size(), 1u);
    EXPECT_EQ(rec->batches[0].target, texture->getName());
    EXPECT_EQ(rec->target, 0u);  // back to the screen
    // The box at the bottom of the node space lands at the top of the target.
    EXPECT_TRUE(uvAt(rec->batches[0].vertices, 10, 32).x >= 0);
    // The box covers x 10 to 14 and y 0 to 4; in a target 32 high, y becomes 32 - y, giving 32 and
    // 28. uvAt yields -1 for a missing vertex, so a value of 0 or more proves there is one at that
    // corner.
    EXPECT_TRUE(uvAt(rec->batches[0].vertices, 14, 28).x >= 0);

    // A plain sprite of the texture is not flipped; the caller flips what it draws.
    EXPECT_FALSE(CCSprite::createWithTexture(texture)->isFlipY());
    EXPECT_TRUE(CCSprite::createWithTexture(texture)->getContentSize().equals(CCSize(64, 32)));
    // A zero size must still yield an object, so callers that compute an empty size don't get
    // null.
    EXPECT_NE(CCRenderTexture::create(0, 0), nullptr);
}

TEST_F(DrawablesTest, ClippingNodeDrawsChildrenOnlyInsideTheStencilBox) {
    drawtest::ScopedRecordingBackend rec;
    CCScene* scene = runScene();
    CCSprite* stencil = CCSprite::createWithTexture(solidTexture(100, 50));
    // The default anchor is the sprite's centre, so half of 100 x 50 as position puts the lower
    // left corner on the origin.
    stencil->setPosition(CCPoint(50, 25));  // box (0, 0, 100, 50) in the clipping node
    CCClippingNode* clip = CCClippingNode::create(stencil);
    clip->setPosition(CCPoint(200, 100));
    scene->addChild(clip);
    CCSprite* inside = CCSprite::createWithTexture(solidTexture(10, 10));
    inside->setPosition(CCPoint(20, 20));
    CCSprite* outside = CCSprite::createWithTexture(solidTexture(10, 10));
    outside->setPosition(CCPoint(500, 500));
    clip->addChild(inside);
    clip->addChild(outside);
    // The stencil was passed to create and not added as a child, yet it must enter the scene
    // together with its clipping node.
    EXPECT_TRUE(stencil->isRunning());

    testsupport::tick(0);
    // One quad is the inside sprite: the stencil itself isn't drawn, and the sprite at (500, 500)
    // lies outside the box.
    EXPECT_EQ(quadsLastFrame(), 1u);
    ASSERT_FALSE(rec->clips.empty());
    // The clip is given in world space, the stencil's box moved by the node's position (200, 100).
    EXPECT_TRUE(rec->clips.back().equals(CCRect(200, 100, 100, 50)));

    clip->setInverted(true);
    clip->setAlphaThreshold(0.05f);
    testsupport::tick(0);
    // Inverting lifts the cut to the box, so both children are drawn, including the one that lies
    // inside it.
    EXPECT_EQ(quadsLastFrame(), 2u);

    clip->setInverted(false);
    // A hidden stencil lets nothing through: neither child is drawn, rather than both being drawn
    // unclipped.
    stencil->setVisible(false);
    testsupport::tick(0);
    EXPECT_EQ(quadsLastFrame(), 0u);
    // The scene's reference goes with removeChild. Without this one, the clipping node and its
    // stencil could be freed before isRunning is read.
    clip->retain();
    scene->removeChild(clip);
    EXPECT_FALSE(stencil->isRunning());
    clip->release();
}

// A screen over another (a login screen over the hall) and pages parked beside the screen: only
// what can be seen reaches the backend, and it follows the screen as things move.
TEST_F(DrawablesTest, CoveredAndOffScreenNodesAreNotDrawn) {
    CCScene* scene = runScene();
    CCTexture2D* texture = solidTexture(10, 10);
    // Each sprite is 10 x 10 and centred on the given point. It is handed to its parent at once,
    // which keeps it alive after the pool drains.
    auto sprite = [&](CCNode* parent, float x, float y) {
        CCSprite* s = CCSprite::createWithTexture(texture);
        s->setPosition(ccp(x, y));
        parent->addChild(s);
        return s;
    };
    CCLayer* hall = CCLayer::create();
    scene->addChild(hall);
    sprite(hall, 100, 100);
    CCNode* pages = CCNode::create();
    hall->addChild(pages);
    CCSprite* parked = sprite(pages, 1280 + 5, 384);  // its left edge on the screen's right edge
    sprite(pages, 640, 384);
    CCLayerColor* login = CCLayerColor::create(ccc4(10, 20, 30, 255));
    scene->addChild(login);
    sprite(login, 640, 384);
    backend::NullBackend* nb = backend::nullBackend();
    ASSERT_NE(nb, nullptr);
    // The steps are cumulative: each change builds on the state the earlier ones left, so
    // reordering or dropping one alters the expected numbers after it. Counts are written as 2
    // triangles times the quads that should be drawn.
    struct Step {
        const char* name;
        std::function<void()> change;
        unsigned long triangles;
    } steps[] = {
        {"login over the hall", [] {}, 2 * 2},
        {"login fading", [&] { login->setOpacity(200); }, 2 * 4},
        {"login gone", [&] { login->setVisible(false); }, 2 * 2},
        {"the parked page slides in", [&] { pages->setPositionX(-6); }, 2 * 3},
        {"the parked page in full", [&] { pages->setPositionX(-1280); }, 2 * 2},
        {"login back", [&] { login->setVisible(true); login->setOpacity(255); }, 2 * 2},
        {"login moved aside", [&] { login->setPositionX(1); }, 2 * 4},
    };
    // At first the opaque login hides the hall, leaving login and its sprite. Faded to 200, it
    // lets the hall's two on-screen sprites through as well, making 4. With pages at -6 the parked
    // sprite's left edge is at 1274, so it counts; at -1280 it is fully in view and the other page
    // sprite is gone. Login moved by 1 no longer covers the whole screen, so the hall is drawn
    // again.
    for (const Step& s : steps) {
        s.change();
        // The backend's total keeps running over frames, so the step's share is the difference
        // across one tick.
        unsigned long before = nb->trianglesDrawn;
        testsupport::tick(0);
        EXPECT_EQ(nb->trianglesDrawn - before, s.triangles) << s.name;
    }
    // Leaving a node out of the drawing must not touch its own visible flag, which game code may
    // read.
    EXPECT_TRUE(parked->isVisible());
}
