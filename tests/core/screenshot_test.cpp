// Pictures of the dialogs, drawn off-screen by the window's renderer: the message box, the
// settings dialog and a framed dialog with a scrolled list. Only when HALL_SCREENSHOT_DIR
// names a folder; the PNG files are written there. The art is drawn here in plain shapes,
// since the real pictures are not part of the sources.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "AlertMessageLayer.h"
#include "GlobalUnits.h"
#include "LocalData.h"
#include "ReelUILayer.h"
#include "ScreenshotSupport.h"
#include "SetUILayer.h"
#include "core_test_util.h"

using namespace cocos2d;
using namespace cocos2d::extension;
using coretest::CoreTest;
using testsupport::tick;

namespace {

// One byte per channel, in the same order in which Put writes them to a surface.
struct Colour {
    Uint8 r, g, b, a;
};

// A picture drawn with rectangles, frames and discs.
class Picture {
public:
    // The pixels start as zeros, which is transparent black. They are stored row by row from the
    // top, so (x, y) is at y * w + x.
    Picture(const char* name, int w, int h) : name(name), w(w), h(h), pixels(static_cast<size_t>(w) * h) {}
    Picture& Fill(Colour c) { return Rect(0, 0, w, h, c); }
    // Overwrites the pixels, alpha included, without blending, so a later shape replaces an
    // earlier one. Parts outside the picture are cut off on all four sides, which lets Disc and
    // Cross draw over the edge without checks of their own.
    Picture& Rect(int x0, int y0, int rw, int rh, Colour c) {
        for (int y = y0; y < y0 + rh && y < h; ++y)
            for (int x = x0; x < x0 + rw && x < w; ++x)
                if (x >= 0 && y >= 0) pixels[static_cast<size_t>(y) * w + x] = c;
        return *this;
    }
    // Four bars along the edges. A second, thinner frame covers the outer part of the first:
    // Frame(36) and then Frame(8) leave 8 pixels of the second colour outside and 28 of the first
    // inside.
    Picture& Frame(int t, Colour c) {
        Rect(0, 0, w, t, c);
        Rect(0, h - t, w, t, c);
        Rect(0, 0, t, h, c);
        return Rect(w - t, 0, t, h, c);
    }
    // Compares squared distances, so no root is needed. A radius of 45 around 50 covers 5 to 95 in
    // a picture 100 wide.
    Picture& Disc(int cx, int cy, int radius, Colour c) {
        for (int y = cy - radius; y <= cy + radius; ++y)
            for (int x = cx - radius; x <= cx + radius; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius) Rect(x, y, 1, 1, c);
        return *this;
    }
    // Both diagonals, scaled by h / w so that they also meet the corners of pictures that are not
    // square. The integer halves make an even thickness one pixel larger: 6 runs from -3 to 3,
    // which is 7 pixels.
    Picture& Cross(int t, Colour c) {
        for (int i = 0; i < w; ++i)
            for (int k = -t / 2; k <= t / 2; ++k) {
                Rect(i, i * h / w + k, 1, 1, c);
                Rect(i, (w - 1 - i) * h / w + k, 1, 1, c);
            }
        return *this;
    }

    std::string name;
    int w, h;
    std::vector<Colour> pixels;
};

// RGBA32 means the bytes lie as red, green, blue, alpha in memory on any machine, so Put can write
// them one by one. The caller frees the surface.
SDL_Surface* Surface(int w, int h) { return SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32); }

// Copies the picture with its left edge at column x0. Nothing is cut off here, so the surface must
// be large enough.
void Put(SDL_Surface* s, const Picture& p, int x0) {
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const Colour& c = p.pixels[static_cast<size_t>(y) * p.w + x];
            // Rows are stepped by the pitch in bytes, since a surface row may be longer than its
            // width times 4.
            Uint8* px = static_cast<Uint8*>(s->pixels) + y * s->pitch + (x0 + x) * 4;
            px[0] = c.r;
            px[1] = c.g;
            px[2] = c.b;
            px[3] = c.a;
        }
}

// A sprite sheet of the pictures, side by side.
void WriteSheet(const std::string& dir, const std::string& base, const std::vector<Picture>& pictures) {
    int w = 0, h = 0;
    std::vector<coretest::Frame> frames;
    // The sheet becomes as wide as all pictures together and as high as the highest one. The frame
    // list keeps the order of the pictures, which must also be the order in which the pixels are
    // copied below.
    for (const Picture& p : pictures) {
        frames.push_back({p.name.c_str(), p.w, p.h});
        w += p.w;
        h = std::max(h, p.h);
    }
    SDL_Surface* s = Surface(w, h);
    ASSERT_NE(s, nullptr);
    // Leaves the space under the lower pictures transparent.
    SDL_memset(s->pixels, 0, static_cast<size_t>(s->pitch) * h);
    int x = 0;
    for (const Picture& p : pictures) {
        Put(s, p, x);
        x += p.w;
    }
    ASSERT_EQ(IMG_SavePNG(s, (dir + base + ".png").c_str()), 0);
    SDL_FreeSurface(s);
    coretest::WriteBytes(dir + base + ".plist",
                         coretest::SheetPlist(base + ".png", frames.data(), static_cast<int>(frames.size())));
}

// Writes a single picture without a sheet. Here the name already carries its extension, while
// WriteSheet adds .png and .plist to a bare base name.
void WriteImage(const std::string& dir, const Picture& p) {
    SDL_Surface* s = Surface(p.w, p.h);
    ASSERT_NE(s, nullptr);
    Put(s, p, 0);
    ASSERT_EQ(IMG_SavePNG(s, (dir + p.name).c_str()), 0);
    SDL_FreeSurface(s);
}

const Colour kClear = {0, 0, 0, 0};
const Colour kGold = {214, 168, 72, 255};
const Colour kDarkGold = {140, 98, 30, 255};
const Colour kCream = {250, 240, 214, 255};
const Colour kWhite = {255, 255, 255, 255};
const Colour kGreen = {60, 170, 80, 255};
const Colour kRed = {200, 60, 50, 255};
const Colour kGrey = {120, 120, 120, 255};
const Colour kBlue = {60, 110, 190, 255};

// A framed dialog background: a border and a title band, open in the middle for the list.
Picture DialogBack(const char* name) {
    Picture p(name, 849, 504);
    // The order matters: the title band is drawn over the top of both borders, and then a dark
    // line from 76 to 83 closes the band at its lower edge.
    p.Fill(kClear).Frame(36, kGold).Frame(8, kDarkGold).Rect(0, 0, 849, 84, kGold).Rect(0, 76, 849, 8, kDarkGold);
    return p;
}

// A dialog with a list of numbered rows.
class ListDialog : public ReelUILayer {
public:
    ListDialog(CCNode* pOwner, unsigned int nRows) : ReelUILayer(pOwner), m_nRows(nRows) { m_nFrameStyle = 1; }
    static ListDialog* create(CCNode* pOwner, unsigned int nRows) {
        return FinishCreate(new ListDialog(pOwner, nRows));
    }
    void onEnter() override {
        // The scroll bar is created before the base class enters the dialog, the same order as in
        // the scroll bar test.
        CreateScrollBar();
        ReelUILayer::onEnter();
        setTouchEnabled(true);
    }
    unsigned int numberOfCellsInTableView(CCTableView*) override { return m_nRows; }
    // The background goes in before the text, because children of equal z-order are drawn in the
    // order they were added. Odd rows get the darker shade, and the printed number is the index
    // plus 1, so index 0 shows as 1.
    void FillCell(CCTableViewCell* pCell, unsigned int nIdx) override {
        CCLayerColor* pBack =
            CreateColorLayer(CCSize(770, 100), nIdx % 2 ? ccc4(236, 228, 206, 255) : ccc4(250, 244, 228, 255));
        pCell->addChild(pBack);
        const std::string text = "第" + std::to_string(nIdx + 1) + "条 赠送记录  对方ID 10086  金币 1,000,000";
        pCell->addChild(CreateLabelString(text, CCPoint(30, 35), 30, ccc3(60, 40, 20), false));
    }

private:
    unsigned int m_nRows;
};

class ScreenshotTest : public CoreTest {
protected:
    void SetUp() override {
        // The folder is read before anything else. Without one the test is skipped before the base
        // set-up has run, and m_dir stays empty as the sign of that.
        m_dir = testsupport::screenshotDir();
        if (m_dir.empty()) GTEST_SKIP() << "HALL_SCREENSHOT_DIR is not set";
        CoreTest::SetUp();
        testsupport::installOffscreenBackend("screenshot");
        // A fatal failure in a called function does not end this one, so it is checked here before
        // any art is written.
        if (HasFatalFailure()) return;
        WriteArt();
    }

    void TearDown() override {
        // gtest calls TearDown after a skipped SetUp too. Nothing was set up in that case, so
        // nothing may be taken down.
        if (m_dir.empty()) return;
        CoreTest::TearDown();
        // Comes after the base tear-down, so the engine objects are gone before the backend is
        // changed. Tests that run later get the null backend again.
        testsupport::restoreNullBackend();
    }

    // Writes the sheets and single pictures under the names the dialogs look for. Sizes follow the
    // picture's role, such as 849 x 504 for the dialog backgrounds. Only the dialog sheet is also
    // loaded here, at the end.
    void WriteArt() {
        const std::string& d = m_resources;
        WriteSheet(d, "AlertMessageLayer",
                   {Picture("AlertMessageLayerBack.png", 600, 300).Fill(kCream).Frame(10, kGold).Frame(3, kDarkGold),
                    Picture("AlertMessageLayer_Face_0.png", 100, 100).Fill(kClear).Disc(50, 50, 45, kBlue),
                    Picture("AlertMessageLayer_Face_1.png", 100, 100)
                        .Fill(kClear)
                        .Disc(50, 50, 45, kRed)
                        .Disc(33, 40, 7, kWhite)
                        .Disc(67, 40, 7, kWhite),
                    Picture("AlertMessageLayer_Face_2.png", 100, 100).Fill(kClear).Disc(50, 50, 45, kGreen),
                    Picture("AlertMessageLayerConfirm1.png", 120, 50).Fill(kGreen).Frame(3, kDarkGold),
                    Picture("AlertMessageLayerConfirm2.png", 120, 50).Fill(kGreen),
                    Picture("AlertMessageLayerCancel1.png", 120, 50).Fill(kRed).Frame(3, kDarkGold),
                    Picture("AlertMessageLayerCancel2.png", 120, 50).Fill(kRed)});
        WriteSheet(d, "dialog",
                   {DialogBack("unified_ui_bg.png"), DialogBack("unified_ui_bg1.png"),
                    Picture("ui_scroll.png", 21, 121).Fill(kClear).Rect(4, 0, 13, 121, kDarkGold),
                    Picture("bt_task_close_normal.png", 60, 60).Fill(kClear).Disc(30, 30, 28, kRed).Cross(6, kWhite),
                    Picture("list_title.png", 240, 56).Fill(kClear).Rect(0, 8, 240, 40, kBlue).Frame(2, kCream)});
        WriteSheet(
            d, "SetLayer",
            {Picture("set_title.png", 240, 56).Fill(kClear).Rect(0, 8, 240, 40, kDarkGold).Frame(2, kCream),
             Picture("set_line_bg.png", 775, 85).Fill(kCream).Rect(0, 81, 775, 4, kGold),
             Picture("sound_start.png", 36, 36).Fill(kClear).Rect(4, 12, 10, 12, kGrey).Rect(14, 6, 8, 24, kGrey),
             Picture("sound_end.png", 36, 36)
                 .Fill(kClear)
                 .Rect(2, 12, 10, 12, kGrey)
                 .Rect(12, 6, 8, 24, kGrey)
                 .Rect(24, 4, 3, 28, kGrey)
                 .Rect(30, 0, 3, 36, kGrey),
             Picture("set_sound_empty.png", 340, 18).Fill(kGrey), Picture("set_sound_full.png", 340, 18).Fill(kGreen),
             Picture("set_sound_point.png", 40, 40).Fill(kClear).Disc(20, 20, 18, kWhite).Disc(20, 20, 8, kGold)});
        // The on and off pictures are as wide as the mask less half the thumb.
        WriteImage(d, Picture("switch-mask.png", 120, 48).Fill(kWhite));
        // Mask 120 less half the thumb, 48 / 2 = 24, gives the width of 96.
        WriteImage(d, Picture("switch-on.png", 96, 48).Fill(kGreen));
        WriteImage(d, Picture("switch-off.png", 96, 48).Fill(kGrey));
        WriteImage(d, Picture("switch-thumb.png", 48, 48).Fill(kClear).Disc(24, 24, 22, kWhite));
        CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("dialog.plist");
    }

    // The hall's colours behind the dialog.
    CCScene* Backdrop() {
        // Each call makes a fresh scene, so a dialog from the picture before does not show up in
        // the next one.
        CCScene* pScene = CCScene::create();
        pScene->addChild(CCLayerColor::create(ccc4(24, 70, 96, 255)));
        CCLabelTTF* pTitle = CCLabelTTF::create("游戏大厅", "Arial", 48);
        pTitle->setPosition(CCPoint(640, 720));
        pScene->addChild(pTitle);
        // runWithScene may only start the first scene; once one is running, replaceScene has to be
        // used.
        if (CCDirector::sharedDirector()->getRunningScene() == nullptr)
            CCDirector::sharedDirector()->runWithScene(pScene);
        else
            CCDirector::sharedDirector()->replaceScene(pScene);
        // replaceScene takes effect with the next frame. A frame of zero length makes the new
        // scene current without moving any animation forward.
        tick(0);
        return pScene;
    }

    // The name is appended to m_dir as it is, so the folder text has to end with a separator.
    void Save(const char* name) { testsupport::saveScreenshot(m_dir + name, 5); }

    std::string m_dir;
};

// Three pictures in a row, each on its own backdrop. The body compares no pixels; the result is
// meant to be looked at.
TEST_F(ScreenshotTest, MessageBoxSettingsAndListDialog) {
    Backdrop();
    AlertMessageLayer::ShowOnRunningScene("连接房间失败，请检查您的网络或重新连接。", 1);
    Save("message_box.png");

    // Volumes and switch are set before the dialog is made. The two volumes differ, so they can be
    // told apart in the picture.
    g_GlobalUnits.m_fMusicVolume = 0.7f;
    g_GlobalUnits.m_fSoundVolume = 0.35f;
    SetSetupFlag(0, true);
    SetUILayer::Show(Backdrop());
    Save("settings_dialog.png");

    ListDialog* pList = ListDialog::create(Backdrop(), 12);
    pList->onEnter();
    pList->SetTitle("list_title.png");
    // The lowest offset shows the first row and 0 the last, so 0.6 of it puts the list 40 percent
    // of the way down. The table has to exist for this, hence the onEnter call before.
    pList->GetTableView()->setContentOffset(CCPoint(0, pList->GetTableView()->minContainerOffset().y * 0.6f));
    Save("popup_list.png");
}

}  // namespace
