// Text measuring and rasterising: layout of the program's labels depends on these sizes.
#include <gtest/gtest.h>
#include <cmath>
#include "../../engine/src/TextRenderer.h"

using namespace cocos2d;

namespace {

CCSize measure(const std::string& s, float size, CCSize dims = CCSize(), CCTextAlignment h = kCCTextAlignmentLeft,
               CCVerticalTextAlignment v = kCCVerticalTextAlignmentTop, backend::Image* img = nullptr) {
    CCSize out(-1, -1);
    EXPECT_TRUE(text::renderText(s, "Arial", size, dims, h, v, img != nullptr, img, &out))
        << "font " << text::fontPath();
    return out;
}

float lineHeight(float size) { return measure("A", size).height; }

// Columns that hold any visible pixel.
void inkColumns(const backend::Image& img, int* first, int* last) {
    *first = img.width;
    *last = -1;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (img.rgba[((size_t)y * img.width + x) * 4 + 3] > 0) {
                *first = std::min(*first, x);
                *last = std::max(*last, x);
            }
}

void inkRows(const backend::Image& img, int* first, int* last) {
    *first = img.height;
    *last = -1;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (img.rgba[((size_t)y * img.width + x) * 4 + 3] > 0) {
                *first = std::min(*first, y);
                *last = std::max(*last, y);
            }
}

}  // namespace

TEST(TextRenderer, CjkMeasuresProportionallyToSizeAndRepeatably) {
    CCSize s20 = measure("欢迎光临游戏大厅", 20);
    CCSize s40 = measure("欢迎光临游戏大厅", 40);
    EXPECT_GT(s20.width, 8 * 20 * 0.8f);
    EXPECT_LT(s20.width, 8 * 20 * 1.2f);
    EXPECT_GT(s20.height, 0);
    EXPECT_NEAR(s40.width / s20.width, 2.0, 0.1);
    EXPECT_NEAR(s40.height / s20.height, 2.0, 0.15);
    CCSize again = measure("欢迎光临游戏大厅", 20);
    EXPECT_EQ(again.width, s20.width);
    EXPECT_EQ(again.height, s20.height);
    // Every font name is the same font.
    CCSize other(0, 0);
    text::renderText("欢迎光临游戏大厅", "AppleGothic", 20, CCSize(), kCCTextAlignmentLeft, kCCVerticalTextAlignmentTop,
                     false, nullptr, &other);
    EXPECT_EQ(other.width, s20.width);
}

TEST(TextRenderer, NewlinesMakeLinesAndEmptyTextIsEmpty) {
    float lh = lineHeight(24);
    CCSize three = measure("a\nbb\nccc", 24);
    EXPECT_EQ(three.height, 3 * lh);
    EXPECT_EQ(three.width, measure("ccc", 24).width);
    EXPECT_EQ(measure("x\n", 24).height, 2 * lh);  // a trailing newline is an empty last line
    EXPECT_EQ(measure("x\r\ny", 24).width, measure("x\ny", 24).width);

    CCSize empty = measure("", 24);
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.height, 0);
    CCSize boxed = measure("", 24, CCSize(100, 40));
    EXPECT_EQ(boxed.width, 100);
    EXPECT_EQ(boxed.height, 40);
    backend::Image img;
    measure("", 24, CCSize(), kCCTextAlignmentLeft, kCCVerticalTextAlignmentTop, &img);
    EXPECT_EQ(img.width, 0);
    EXPECT_TRUE(img.rgba.empty());
}

TEST(TextRenderer, WrapsWithinTheWidth) {
    const float size = 20;
    float lh = lineHeight(size);
    float cjk = measure("字", size).width;

    // CJK breaks between any two characters: ten characters in a box of four and a half.
    CCSize ten = measure("一二三四五六七八九十", size, CCSize(cjk * 4.5f, 0));
    EXPECT_EQ(ten.width, cjk * 4.5f);
    EXPECT_EQ(ten.height, 3 * lh);

    // Latin breaks at spaces: "alpha beta" does not fit, so "beta" moves down whole.
    float both = measure("alpha beta", size).width;
    float first = measure("alpha bet", size).width;
    EXPECT_EQ(measure("alpha beta gamma", size, CCSize(both, 0)).height, 2 * lh);
    backend::Image img;
    CCSize two = measure("alpha beta", size, CCSize(first, 0), kCCTextAlignmentLeft, kCCVerticalTextAlignmentTop, &img);
    EXPECT_EQ(two.height, 2 * lh);
    // The second line starts at the left edge: the space it broke at is gone.
    backend::Image second;
    second.width = img.width;
    second.height = img.height - (int)lh;
    second.rgba.assign(img.rgba.begin() + (size_t)lh * img.width * 4, img.rgba.end());
    int l = 0, r = 0;
    inkColumns(second, &l, &r);
    EXPECT_LE(l, 3);
    EXPECT_LT(r, measure("beta", size).width + 2);

    // A word longer than the line is broken, and every line fits.
    std::string word(40, 'm');
    float mw = measure("m", size).width;
    CCSize broken = measure(word, size, CCSize(mw * 7.5f, 0));
    EXPECT_GE(broken.height, 6 * lh);
    EXPECT_LE(broken.height, 7 * lh);
    // Narrower than a single character: still one character per line, no endless loop.
    EXPECT_EQ(measure("mmm", size, CCSize(1, 0)).height, 3 * lh);

    // With a height, the size is the box and what falls below is cut off.
    backend::Image cut;
    CCSize box = measure("一二三四五六七八九十", size, CCSize(cjk * 2.5f, lh * 1.5f), kCCTextAlignmentLeft,
                         kCCVerticalTextAlignmentTop, &cut);
    EXPECT_EQ(box.width, cjk * 2.5f);
    EXPECT_EQ(box.height, lh * 1.5f);
    EXPECT_EQ(cut.height, (int)std::ceil(lh * 1.5f));
}

TEST(TextRenderer, PixelsAreWhiteStraightAlphaAndAligned) {
    backend::Image img;
    CCSize s = measure("Hello 你好", 30, CCSize(), kCCTextAlignmentLeft, kCCVerticalTextAlignmentTop, &img);
    ASSERT_EQ(img.width, (int)std::ceil(s.width));
    ASSERT_EQ(img.height, (int)std::ceil(s.height));
    ASSERT_EQ(img.rgba.size(), (size_t)img.width * img.height * 4);
    int opaque = 0;
    for (size_t i = 0; i < img.rgba.size(); i += 4) {
        ASSERT_EQ(img.rgba[i], 255);
        ASSERT_EQ(img.rgba[i + 1], 255);
        ASSERT_EQ(img.rgba[i + 2], 255);
        if (img.rgba[i + 3] == 255) ++opaque;
    }
    EXPECT_GT(opaque, 20);

    float w = measure("OK", 30).width;
    struct Case {
        CCTextAlignment h;
        CCVerticalTextAlignment v;
        bool right, bottom;
    } cases[] = {{kCCTextAlignmentLeft, kCCVerticalTextAlignmentTop, false, false},
                 {kCCTextAlignmentRight, kCCVerticalTextAlignmentBottom, true, true}};
    for (const Case& c : cases) {
        backend::Image box;
        measure("OK", 30, CCSize(300, 200), c.h, c.v, &box);
        ASSERT_EQ(box.width, 300);
        ASSERT_EQ(box.height, 200);
        int l, r, t, b;
        inkColumns(box, &l, &r);
        inkRows(box, &t, &b);
        if (c.right) EXPECT_GE(l, 300 - w - 1);
        else EXPECT_LE(r, w + 1);
        if (c.bottom) EXPECT_GT(t, 100);
        else EXPECT_LT(b, 100);
    }
    backend::Image centred;
    measure("OK", 30, CCSize(300, 200), kCCTextAlignmentCenter, kCCVerticalTextAlignmentCenter, &centred);
    int l, r;
    inkColumns(centred, &l, &r);
    EXPECT_NEAR((l + r) / 2.0, 150, 4);
}

TEST(TextRenderer, OddInputDoesNoHarm) {
    // Broken UTF-8, a lone continuation byte, NaN and absurd sizes.
    EXPECT_GT(measure("\xff\xfe abc \x80", 20).width, 0);
    EXPECT_GT(measure("\xe4\xbd", 20, CCSize(5, 0)).height, 0);
    CCSize out;
    text::renderText("abc", "Arial", std::nanf(""), CCSize(), kCCTextAlignmentLeft, kCCVerticalTextAlignmentTop, false,
                     nullptr, &out);
    EXPECT_GT(out.width, 0);
    backend::Image huge;
    measure("abc", 100000, CCSize(), kCCTextAlignmentLeft, kCCVerticalTextAlignmentTop, &huge);
    EXPECT_LE(huge.width, 8192);
    EXPECT_LE(huge.height, 8192);
}

// One face serves every size: the file is opened once, and a size set again measures and draws
// as it did the first time, whatever sizes came between.
TEST(TextRenderer, OneFontFaceServesEverySizeAlike) {
    const char* kText = "欢迎光临 Hall 123";
    backend::Image first, again;
    const CCSize s20 = measure(kText, 20, CCSize(), kCCTextAlignmentLeft, kCCVerticalTextAlignmentTop, &first);
    for (float size : {40.f, 12.f, 33.f, 20.f, 1000.f, 7.f}) measure(kText, size);
    const CCSize back = measure(kText, 20, CCSize(), kCCTextAlignmentLeft, kCCVerticalTextAlignmentTop, &again);
    EXPECT_EQ(back.width, s20.width);
    EXPECT_EQ(back.height, s20.height);
    ASSERT_EQ(again.width, first.width);
    ASSERT_EQ(again.height, first.height);
    EXPECT_TRUE(again.rgba == first.rgba);
    EXPECT_EQ(text::fontOpenCount(), 1);
}
