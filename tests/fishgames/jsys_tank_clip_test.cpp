// The fish tank's window drawn by the SDL renderer off-screen: whatever swims in the tank is
// drawn inside its 663 x 406 window and nowhere else, also when the tank is moved and scaled.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "JSYSGameFishScene.h"
#include "ScreenshotSupport.h"

using namespace cocos2d;

namespace {

// Every byte is 255, so the picture is opaque white. The texture is returned autoreleased: the
// caller must hand it at once to something that retains it, as the sprite below does.
CCTexture2D* SolidTexture(unsigned int w, unsigned int h) {
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4, 255);
    CCTexture2D* pTexture = new CCTexture2D();
    EXPECT_TRUE(pTexture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, w, h,
                                       CCSize(static_cast<float>(w), static_cast<float>(h))));
    pTexture->autorelease();
    return pTexture;
}

struct Rgb {
    // Kept as int so that the failure message prints numbers; a Uint8 would be streamed as a
    // character.
    int r, g, b;
};

class TankClipTest : public testsupport::EngineTest {
protected:
    // The off-screen backend goes in after the engine is set up, and TearDown undoes the two in
    // reverse order.
    void SetUp() override {
        EngineTest::SetUp();
        testsupport::installOffscreenBackend("tank");
    }
    void TearDown() override {
        testsupport::restoreNullBackend();
        EngineTest::TearDown();
    }
    // The screen as the renderer drew it; pixel (x, y) of design point (x, 767 - y).
    SDL_Surface* Shoot() {
        // The process id keeps test processes running at the same time from overwriting each
        // other's picture.
        const std::string path = std::string("/tmp/hall-tank-clip-") + std::to_string(getpid()) + ".png";
        // Frames must run after a placement changes, or the picture would still show the one
        // before.
        testsupport::tick(1.0f / 33, 2);
        EXPECT_TRUE(backend::activeBackend()->saveScreenshot(path));
        // The surface holds the pixels in memory, so the file can go at once. It is null if
        // loading failed; otherwise the caller must free it.
        SDL_Surface* pShot = IMG_Load(path.c_str());
        std::remove(path.c_str());
        return pShot;
    }
    static Rgb At(SDL_Surface* s, float x, float y) {
        // Design y counts upwards and rows downwards, so y = 763 is row 4. The point must lie on
        // the picture.
        const int px = static_cast<int>(x), py = 767 - static_cast<int>(y);
        // Rows are stepped by pitch, since a row may be longer than its pixels.
        const Uint8* row = static_cast<const Uint8*>(s->pixels) + static_cast<size_t>(py) * s->pitch;
        Uint32 p = 0;
        std::memcpy(&p, row + px * s->format->BytesPerPixel, s->format->BytesPerPixel);
        Uint8 r, g, b, a;
        SDL_GetRGBA(p, s->format, &r, &g, &b, &a);
        return {r, g, b};
    }
    // White and Black leave a wide gap between them: a half-blended grey such as 128 is neither
    // and fails any probe.
    static bool White(const Rgb& c) { return c.r > 240 && c.g > 240 && c.b > 240; }
    static bool Black(const Rgb& c) { return c.r < 16 && c.g < 16 && c.b < 16; }
};

TEST_F(TankClipTest, FishAreDrawnOnlyInsideTheTanksWindow) {
    CCScene* pScene = runScene();
    JSYSGameFishScene* pTank = JSYSGameFishScene::create();
    ASSERT_NE(nullptr, pTank);
    pScene->addChild(pTank);
    // A "fish" far bigger than the window, covering the whole screen round the tank.
    CCSprite* pFish = CCSprite::createWithTexture(SolidTexture(2000, 1200));
    // Hung on the background, the fish moves and scales with the tank. Even at scale 0.5 it
    // measures 1000 x 600, against a window of 331.5 x 203, so without clipping the probes just
    // outside the edges would be white.
    pTank->GetBackground()->addChild(pFish, 5);

    const struct {
        CCPoint position;
        float scale;
    } placements[] = {{CCPoint(439.5f, 473), 1.0f}, {CCPoint(640, 384), 1.0f}, {CCPoint(400, 300), 0.5f}};
    for (const auto& place : placements) {
        pTank->setPosition(place.position);
        pTank->setScale(place.scale);
        pFish->setPosition(CCPoint(331.5f, 203));  // the picture's centre
        SDL_Surface* pShot = Shoot();
        ASSERT_NE(nullptr, pShot);
        const float w = 663 * place.scale, h = 406 * place.scale;
        // The tank's position is the window's centre: at (439.5, 473) and full size it spans x 108
        // to 771 and y 270 to 676.
        const float left = place.position.x - w / 2, right = place.position.x + w / 2;
        const float bottom = place.position.y - h / 2, top = place.position.y + h / 2;
        // Probes stay 3 points off each edge, so rounding at the border cannot decide the result.
        const struct {
            float x, y;
            bool inside;
        } probes[] = {
            {place.position.x, place.position.y, true}, {left + 3, bottom + 3, true},  {right - 3, top - 3, true},
            {left - 3, place.position.y, false},        {right + 3, place.position.y, false},
            {place.position.x, top + 3, false},         {place.position.x, bottom - 3, false},
            {5, 5, false},                              {1275, 763, false},
        };
        for (const auto& probe : probes) {
            const Rgb c = At(pShot, probe.x, probe.y);
            EXPECT_TRUE(probe.inside ? White(c) : Black(c))
                << "at (" << probe.x << ", " << probe.y << ") tank at (" << place.position.x << ", "
                << place.position.y << ") x" << place.scale << ": " << c.r << "," << c.g << "," << c.b;
        }
        SDL_FreeSurface(pShot);
    }
}

}  // namespace
