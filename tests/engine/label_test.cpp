// Text labels: measuring with the system font, fixed dimensions, and bitmap-font labels.
#include "drawables_test_util.h"

using namespace cocos2d;
using drawtest::DrawablesTest;

namespace {

// Digits 0-9 (8 x 12 pictures, 10 apart), a space, and kerning between "1" and "2".
std::string digitsFnt(const std::string& page) {
    // The sheet size here, 128 x 16, has to match the picture the tests write; the last digit ends
    // at x = 98 and y = 12, so the ten glyphs fit. The space has an advance but no area, so it
    // widens a line without drawing anything.
    std::string fnt =
        "info face=\"Number\" size=16 bold=0 italic=0 charset=\"\" unicode=1\n"
        "common lineHeight=14 base=12 scaleW=128 scaleH=16 pages=1 packed=0\n"
        "page id=0 file=\"" + page + "\"\n"
        "chars count=11\n"
        "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=10 page=0 chnl=15\n";
    // Character codes for digits start at 48, so d = 3 becomes id 51 with its picture at x = 30.
    for (int d = 0; d < 10; ++d)
        fnt += "char id=" + std::to_string(48 + d) + " x=" + std::to_string(d * 10) +
               " y=0 width=8 height=12 xoffset=1 yoffset=2 xadvance=10 page=0 chnl=15\n";
    // Codes 49 and 50 are "1" and "2", which makes "12" measure 10 + 10 - 2 = 18 instead of 20.
    fnt += "kernings count=1\nkerning first=49 second=50 amount=-2\n";
    return fnt;
}

}  // namespace

// Sizes are compared with one another rather than with fixed pixel counts, so the checks hold
// whatever the font's real metrics are.
TEST_F(DrawablesTest, LabelMeasuresTextDeterministically) {
    CCLabelTTF* one = CCLabelTTF::create("Hello 你好", "Arial", 24);
    CCSize size = one->getContentSize();
    EXPECT_GT(size.width, 0);
    EXPECT_GT(size.height, 0);
    // A different font name must give the same measurements for the same text and size.
    EXPECT_TRUE(CCLabelTTF::create("Hello 你好", "AppleGothic", 24)->getContentSize().equals(size));

    CCLabelTTF* two = CCLabelTTF::create("Hello 你好\nHello 你好", "Arial", 24);
    EXPECT_FLOAT_EQ(two->getContentSize().width, size.width);
    // The factor 1.5 proves that a second line was added while leaving room for line spacing that
    // doesn't exactly double the height.
    EXPECT_GT(two->getContentSize().height, size.height * 1.5f);

    one->setString("Hello 你好 and more");
    EXPECT_STREQ(one->getString(), "Hello 你好 and more");
    EXPECT_GT(one->getContentSize().width, size.width);
    one->setFontSize(48);
    EXPECT_FLOAT_EQ(one->getFontSize(), 48);
    // Setting the font size must measure the text again at once, with no frame in between.
    EXPECT_GT(one->getContentSize().height, size.height);
    one->setFontName("AppleGothic");
    EXPECT_STREQ(one->getFontName(), "AppleGothic");

    one->setString("");
    EXPECT_FLOAT_EQ(one->getContentSize().width, 0);
}

TEST_F(DrawablesTest, LabelWithDimensionsHasTheirSize) {
    CCScene* scene = runScene();
    const char* text = "一段很长的提示文字，放不下一行，会换行并且在框的下面被截断。"
                       "一段很长的提示文字，放不下一行，会换行并且在框的下面被截断。";
    CCLabelTTF* label = CCLabelTTF::create(text, "Arial", 28, CCSize(300, 60), kCCTextAlignmentLeft);
    EXPECT_TRUE(label->getContentSize().equals(CCSize(300, 60)));
    // The create call passes a horizontal alignment but no vertical one, so this checks the
    // default.
    EXPECT_EQ(label->getVerticalAlignment(), kCCVerticalTextAlignmentTop);
    EXPECT_EQ(label->getHorizontalAlignment(), kCCTextAlignmentLeft);
    label->setHorizontalAlignment(kCCTextAlignmentCenter);
    label->setVerticalAlignment(kCCVerticalTextAlignmentCenter);
    // Alignment moves the text inside the box and must leave the box's size alone.
    EXPECT_TRUE(label->getContentSize().equals(CCSize(300, 60)));

    // Back to one unbounded line: wider than the box.
    label->setDimensions(CCSizeZero);
    EXPECT_GT(label->getContentSize().width, 300);
    EXPECT_LT(label->getContentSize().height, 60);

    // A label draws (or, on a backend without pixels, at least doesn't fail) with a flip.
    label->setFlipY(true);
    scene->addChild(label);
    testsupport::tick(0);
}

TEST_F(DrawablesTest, BitmapFontLabelLaysOutGlyphs) {
    // The picture's name and size must agree with the page and scale entries in the font text, or
    // the label can't use it.
    drawtest::writePng("digits.png", 128, 16);
    std::string fnt = drawtest::writeFile("digits.fnt", digitsFnt("digits.png"));
    CCScene* scene = runScene();

    // Sizes follow from an advance of 10 and a line height of 14. "34 56" breaks at the space into
    // two lines of two digits: 2 x 10 = 20 wide, 2 x 14 = 28 high, and 4 quads because the space
    // draws none. "3456789" has no place to break, so it stays 7 x 10 = 70 wide despite the limit
    // of 20.
    struct Case {
        // The malformed byte is followed by a separate literal "4" because a hex escape would
        // otherwise take the 4 as one more hex digit.
        const char* text;
        // Wrapping limit; 0 means that lines break just at newlines.
        float width;
        CCSize size;
        unsigned int quads;
    } cases[] = {
        {"345", 20, CCSize(30, 14), 3},         // wider than the width, still one line
        {"12", 0, CCSize(18, 14), 2},           // kerned
        {"34 56", 20, CCSize(20, 28), 4},       // wraps at the space
        {"3456789", 20, CCSize(70, 14), 7},
        {"", 20, CCSize(0, 0), 0},
        {"3\n45", 0, CCSize(20, 28), 3},
        {"3x\xff" "4", 0, CCSize(20, 14), 2},  // unknown and malformed characters are skipped
    };
    for (const Case& c : cases) {
        CCLabelBMFont* label = CCLabelBMFont::create(c.text, fnt.c_str(), c.width, kCCTextAlignmentCenter);
        ASSERT_NE(label, nullptr);
        EXPECT_FALSE(label->isUsingFallbackFont());
        EXPECT_TRUE(label->getContentSize().equals(c.size))
            << c.text << ": " << label->getContentSize().width << " x " << label->getContentSize().height;
        // The previous label has to go first, or its quads would be counted along with this one's.
        scene->removeAllChildren();
        scene->addChild(label);
        // A step of zero time still draws a frame, which fills the quad count read next.
        testsupport::tick(0);
        EXPECT_EQ(quadsLastFrame(), c.quads) << c.text;
    }

    CCLabelBMFont* label = CCLabelBMFont::create("0", fnt.c_str(), 20, kCCTextAlignmentRight);
    label->setString("1234");
    EXPECT_STREQ(label->getString(), "1234");
    // The new text is laid out again on setString: 4 x 10 - 2 for the "1", "2" pair is 38, on one
    // line as there is no space to wrap at.
    EXPECT_TRUE(label->getContentSize().equals(CCSize(38, 14)));
    label->setColor(ccc3(255, 48, 0));
    EXPECT_TRUE(ccc3BEqual(label->getColor(), ccc3(255, 48, 0)));
}

TEST_F(DrawablesTest, BitmapFontRightAlignsShorterLines) {
    drawtest::ScopedRecordingBackend rec;
    drawtest::writePng("digits.png", 128, 16);
    std::string fnt = drawtest::writeFile("digits.fnt", digitsFnt("digits.png"));
    CCScene* scene = runScene();
    CCLabelBMFont* label = CCLabelBMFont::create("3\n456", fnt.c_str(), 0, kCCTextAlignmentRight);
    // With the anchor at the corner and the label at the origin, vertex x values equal positions
    // inside the label.
    label->setAnchorPoint(CCPointZero);
    scene->addChild(label);
    testsupport::tick(0);
    // "3" on the top line is moved right under the "6" below it: its glyph starts at 21.
    std::vector<backend::Vertex> v = rec->allVertices();
    // Four glyphs, two triangles of three vertices for each; the newline adds none.
    ASSERT_EQ(v.size(), 4u * 6u);
    // The first six vertices belong to "3". The widest line is 30 and this one is 10, so it shifts
    // by 20, and the glyph's xoffset of 1 gives 21.
    float minX = 1e9f;
    for (size_t i = 0; i < 6; ++i) minX = std::min(minX, v[i].x);
    EXPECT_FLOAT_EQ(minX, 21);
}

TEST_F(DrawablesTest, BrokenOrMissingBitmapFontsFallBackToTheSystemFont) {
    drawtest::writePng("digits.png", 128, 16);
    // The row for "0" is the one usable glyph. The others have a negative x, a negative width, a
    // code beyond the Unicode range and an x that isn't a number, and the last rows are cut off or
    // have no keys. Bad rows must be dropped without rejecting the font.
    std::string broken = drawtest::writeFile(
        "broken.fnt",
        "info size=abc\ncommon lineHeight=1e40\npage id=0 file=\"digits.png\n"
        "char id=48 x=0 y=0 width=8 height=12 xadvance=10\n"
        "char id=49 x=-5 y=0 width=8 height=12 xadvance=10\n"
        "char id=50 x=0 y=0 width=-8 height=12 xadvance=10\n"
        "char id=99999999 x=0 y=0 width=8 height=12 xadvance=10\n"
        "char id=51 x=nan y=0 width=8 height=12\n"
        "kerning first=48 second=48\n"
        "char id=\n= = =\n\"\"\"\n");
    CCLabelBMFont* partial = CCLabelBMFont::create("0123", broken.c_str(), 20, kCCTextAlignmentCenter);
    // The unterminated quote runs to the end of the line: the page file is still "digits.png".
    EXPECT_FALSE(partial->isUsingFallbackFont());
    // The width is the advance of "0", and 12 equals its glyph height: a line height of 1e40
    // doesn't fit a float and must not show up in the result.
    EXPECT_TRUE(partial->getContentSize().equals(CCSize(10, 12)));  // only "0" is usable

    std::string noPicture = drawtest::writeFile("nopicture.fnt", digitsFnt("gone.png"));
    // A font file that doesn't exist, a good font file whose picture doesn't exist, and an empty
    // path.
    const char* fonts[] = {"nowhere/Number.fnt", noPicture.c_str(), ""};
    CCScene* scene = runScene();
    for (const char* font : fonts) {
        CCLabelBMFont* label = CCLabelBMFont::create("12345", font, 20, kCCTextAlignmentCenter);
        ASSERT_NE(label, nullptr);
        if (*font) {
            EXPECT_TRUE(label->isUsingFallbackFont()) << font;
            EXPECT_GT(label->getContentSize().width, 0) << font;
        }
        // A label on the fallback font must also accept new text. The labels stay in the scene, so
        // the one frame after the loop draws them together.
        label->setString("678");
        scene->addChild(label);
    }
    testsupport::tick(0);
}
