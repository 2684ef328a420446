// The text field of the forms: typing through the input method, the byte filters, the
// password mask, the cursor, and tapping to open and close the keyboard.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "AlertMessageLayer.h"
#include "CursorTextField.h"
#include "core_test_util.h"

using namespace cocos2d;
using coretest::CoreTest;
using testsupport::backspace;
using testsupport::tap;
using testsupport::tick;
using testsupport::typeText;

namespace {

const float kX = 100;
const float kY = 200;
const int kWidth = 300;

int g_belowTouches = 0;

class Below : public CCLayer {
public:
    static Below* create() {
        Below* p = new Below();
        p->init();
        p->autorelease();
        p->setTouchMode(kCCTouchesOneByOne);
        p->setTouchEnabled(true);
        return p;
    }
    bool ccTouchBegan(CCTouch*, CCEvent*) override {
        ++g_belowTouches;
        return true;
    }
};

// A dialog over the whole screen, registered as modal as the hall's dialogs are; it claims
// every touch.
class Dialog : public CCLayer {
public:
    static Dialog* create() {
        Dialog* p = new Dialog();
        p->init();
        p->autorelease();
        p->setTouchEnabled(true);
        return p;
    }
    void registerWithTouchDispatcher() override {
        CCDirector::sharedDirector()->getTouchDispatcher()->addModalDelegate(this, -256);
    }
    bool ccTouchBegan(CCTouch*, CCEvent*) override {
        ++m_nTouches;
        return true;
    }
    int m_nTouches = 0;
};

class TextFieldTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        g_belowTouches = 0;
        m_scene = runScene();
        m_field = Add(kX, kY);
    }

    CursorTextField* Add(float x, float y) {
        CursorTextField* pField = CursorTextField::create("请输入", "Arial", kWidth, 30);
        EXPECT_NE(pField, nullptr);
        pField->setPosition(CCPoint(x, y));
        m_scene->addChild(pField);
        return pField;
    }

    static bool Attached(CursorTextField* pField) {
        return CCIMEDispatcher::sharedDispatcher()->attachedDelegate() == static_cast<CCIMEDelegate*>(pField);
    }

    // The cursor is the field's one child.
    CCNode* Cursor() const { return static_cast<CCNode*>(m_field->getChildren()->objectAtIndex(0)); }

    // What the label shows: the text, its mask, or the placeholder.
    std::string Shown() const { return m_field->CCLabelTTF::getString(); }

    void Open() {
        tap(kX + 10, kY + 10);
        ASSERT_TRUE(Attached(m_field));
    }

    CCScene* m_scene = nullptr;
    CursorTextField* m_field = nullptr;
};

TEST_F(TextFieldTest, FiltersKeepTheBytesOfTheirMode) {
    struct Case {
        int mode;
        std::vector<std::string> typed;
        std::string text;
    };
    const Case cases[] = {
        {0, {"a_", "中", "9"}, "a_中9"},
        {1, {"1", "2", "a", "3"}, "123"},
        {2, {"a", "b", "1"}, "ab"},
        {3, {"a_", "中", "9Z"}, "a9Z"},
        {3, {"\xC3\xA9", "x"}, "x"},  // a letter outside ASCII is no letter
        {4, {"a", "1"}, ""},
    };
    for (const Case& c : cases) {
        m_field->SetInputText("");
        m_field->SetInputMode(c.mode);
        Open();
        for (const std::string& s : c.typed) typeText(s);
        EXPECT_EQ(std::string(m_field->GetInputText()), c.text) << "mode " << c.mode;
        EXPECT_EQ(std::string(m_field->getString()), c.text) << "mode " << c.mode;
    }
}

TEST_F(TextFieldTest, PasswordShowsOneStarPerByteAndDeletesFromTheRealText) {
    m_field->SetPasswordMode(true);
    Open();
    typeText("abc");
    EXPECT_EQ(std::string(m_field->GetInputText()), "abc");
    EXPECT_EQ(Shown(), "***");
    backspace();
    EXPECT_EQ(std::string(m_field->GetInputText()), "ab");
    EXPECT_EQ(Shown(), "**");

    // A character of several bytes goes whole, and the mask follows the text.
    typeText("中");
    EXPECT_EQ(Shown(), "*****");
    backspace();
    EXPECT_EQ(std::string(m_field->GetInputText()), "ab");
    EXPECT_EQ(Shown(), "**");
}

TEST_F(TextFieldTest, BackspaceRemovesWholeCharactersAndShowsThePlaceholderAtTheEnd) {
    Open();
    typeText("a中");
    const float fWide = Cursor()->getPositionX();
    EXPECT_FLOAT_EQ(fWide, m_field->GetTextSize().width);
    EXPECT_GT(fWide, 0);
    backspace();
    EXPECT_EQ(std::string(m_field->GetInputText()), "a");
    EXPECT_LT(Cursor()->getPositionX(), fWide);
    EXPECT_GT(Cursor()->getPositionX(), 0);
    backspace();
    EXPECT_EQ(std::string(m_field->GetInputText()), "");
    EXPECT_EQ(Cursor()->getPositionX(), 0);
    EXPECT_EQ(Shown(), "请输入");
    backspace();  // nothing left
    EXPECT_EQ(std::string(m_field->GetInputText()), "");
    EXPECT_TRUE(Attached(m_field));
}

TEST_F(TextFieldTest, ReturnKeyAddsNothingAndKeepsTheKeyboardOpen) {
    Open();
    typeText("\n");
    EXPECT_EQ(std::string(m_field->GetInputText()), "");
    EXPECT_TRUE(Attached(m_field));
    typeText("ab\ncd");  // what follows the line break ends the input
    EXPECT_EQ(std::string(m_field->GetInputText()), "ab");
    EXPECT_TRUE(Attached(m_field));
    EXPECT_TRUE(testsupport::nullBackend()->textInputActive);
}

TEST_F(TextFieldTest, TapsInsideTheTouchAreaOpenAndElsewhereClose) {
    const float h = m_field->GetRect().size.height - 10;  // the line height
    ASSERT_GT(h, 20);
    struct Case {
        float dx, dy;
        bool inside;
    };
    const Case cases[] = {
        {1, -4, true},           {1, -6, false}, {kWidth - 1, h + 4, true}, {kWidth - 1, h + 6, false},
        {kWidth + 1, 10, false}, {-1, 10, false}};
    for (const Case& c : cases) {
        Open();
        tap(kX + c.dx, kY + c.dy);
        EXPECT_EQ(Attached(m_field), c.inside) << c.dx << ", " << c.dy;
        EXPECT_EQ(Cursor()->isVisible(), c.inside) << c.dx << ", " << c.dy;
    }
}

TEST_F(TextFieldTest, TouchInputOffOrAHiddenParentKeepTheKeyboardShut) {
    m_field->SetTouchInput(false);
    tap(kX + 10, kY + 10);
    EXPECT_FALSE(Attached(m_field));
    m_field->SetTouchInput(true);

    CCNode* pForm = CCNode::create();
    m_scene->addChild(pForm);
    CursorTextField* pInForm = CursorTextField::create(nullptr, "Arial", kWidth, 30);
    pInForm->setPosition(CCPoint(kX, 500));
    pForm->addChild(pInForm);
    tap(kX + 10, 510);
    EXPECT_TRUE(Attached(pInForm));
    pForm->setVisible(false);
    tap(kX + 10, 510);
    EXPECT_FALSE(Attached(pInForm));
}

TEST_F(TextFieldTest, TappingIntoAnotherFieldMovesTheKeyboardAndTouchesPassThrough) {
    m_scene->addChild(Below::create());
    CursorTextField* pSecond = Add(kX, 400);
    Open();
    EXPECT_EQ(g_belowTouches, 1);
    typeText("1");
    tap(kX + 10, 410);
    EXPECT_TRUE(Attached(pSecond));
    typeText("2");
    EXPECT_EQ(std::string(m_field->GetInputText()), "1");
    EXPECT_EQ(std::string(pSecond->GetInputText()), "2");
    EXPECT_FALSE(Cursor()->isVisible());
    EXPECT_EQ(g_belowTouches, 2);

    // A field that left the scene follows no touches any more.
    m_scene->removeChild(pSecond, true);
    tap(kX + 10, 410);
    EXPECT_EQ(g_belowTouches, 3);
}

// A modal node opened over a field that has the keyboard keeps every touch from the field, yet a
// tap on it is a tap elsewhere: the keyboard closes, whether the tap lands on the message box's
// button, on a dialog away from the field or on the dialog where it covers the field, and none
// of them opens the field. Once the dialog has gone, a tap opens the field again.
TEST_F(TextFieldTest, ATapOnAModalNodeOverTheFieldClosesTheKeyboard) {
    Open();
    AlertMessageLayer::ShowOnRunningScene("网络连接失败", 3);
    tap(kAlertButtonPos[2].x, kAlertButtonPos[2].y);
    EXPECT_TRUE(testsupport::ChildrenOf<AlertMessageLayer>(m_scene).empty());
    EXPECT_FALSE(Attached(m_field));
    EXPECT_FALSE(Cursor()->isVisible());

    for (const CCPoint& p : {CCPoint(900, 600), CCPoint(kX + 10, kY + 10)}) {
        SCOPED_TRACE(testing::Message() << "tap at " << p.x << ", " << p.y);
        Open();
        Dialog* pDialog = Dialog::create();
        m_scene->addChild(pDialog, 10);
        tap(p.x, p.y);
        EXPECT_EQ(pDialog->m_nTouches, 1);
        EXPECT_FALSE(Attached(m_field));
        EXPECT_FALSE(Cursor()->isVisible());
        m_scene->removeChild(pDialog, true);
    }
    Open();
}

TEST_F(TextFieldTest, SetInputTextPassesTheFilter) {
    m_field->SetInputMode(1);
    m_field->SetInputText("12ab");
    EXPECT_EQ(std::string(m_field->GetInputText()), "12");
    EXPECT_EQ(Shown(), "12");
    m_field->SetInputText("");
    EXPECT_EQ(std::string(m_field->GetInputText()), "");
    EXPECT_EQ(Shown(), "请输入");
    EXPECT_EQ(Cursor()->getPositionX(), 0);
}

// A piece of input longer than the room left (a pasted text) is cut after the characters that
// fit, counted after the filter, whole UTF-8 characters; a full field takes nothing.
TEST_F(TextFieldTest, APieceLongerThanTheRoomLeftIsCutToTheLimit) {
    struct Case {
        int mode, max;
        std::vector<std::string> typed;
        std::string text;
    };
    const Case cases[] = {
        {0, 5, {"abcdefgh"}, "abcde"},
        {0, 4, {"ab", "cd", "ef"}, "abcd"},
        {0, 3, {"a", "中文字符"}, "a中文"},
        {0, 2, {"a\xC3\xA9\xC3\xA9"}, "a\xC3\xA9"},
        {1, 3, {"1a2b3c4"}, "123"},
        {0, 1, {"", "xy"}, "x"},
    };
    for (const Case& c : cases) {
        m_field->SetInputText("");
        m_field->SetInputMode(c.mode);
        m_field->SetMaxLength(c.max);
        Open();
        for (const std::string& s : c.typed) typeText(s);
        EXPECT_EQ(std::string(m_field->GetInputText()), c.text) << "max " << c.max;
    }
    m_field->SetPasswordMode(true);
    m_field->SetInputMode(0);
    m_field->SetMaxLength(4);
    m_field->SetInputText("123456789");
    EXPECT_EQ(std::string(m_field->GetInputText()), "1234");
    EXPECT_EQ(Shown(), "****");
}

// A text far wider than the field (a long paste into a field without a limit) shows the longest
// end of it that fits after "…".
TEST_F(TextFieldTest, AVeryLongTextShowsTheEndThatFits) {
    std::string text;
    for (int i = 0; i < 4000; ++i) text += "0123456789";
    Open();
    typeText(text);
    EXPECT_EQ(std::string(m_field->GetInputText()), text);
    const std::string shown = Shown();
    const std::string ellipsis = "…";
    ASSERT_EQ(shown.rfind(ellipsis, 0), 0u) << shown;
    const std::string tail = shown.substr(ellipsis.size());
    ASSERT_FALSE(tail.empty());
    EXPECT_EQ(text.compare(text.size() - tail.size(), tail.size(), tail), 0) << shown;
    auto width = [&](const std::string& s) {
        return CCLabelTTF::create(s.c_str(), m_field->getFontName(), m_field->getFontSize())->getContentSize().width;
    };
    EXPECT_LE(width(shown), kWidth);
    EXPECT_GT(width(ellipsis + text.substr(text.size() - tail.size() - 1)), kWidth);
}

TEST_F(TextFieldTest, CursorIsHiddenUntilOpenedAndThenBlinks) {
    EXPECT_FALSE(Cursor()->isVisible());
    EXPECT_EQ(Cursor()->getContentSize().width, 2);
    EXPECT_EQ(Cursor()->getContentSize().height, 30);
    EXPECT_EQ(Cursor()->getPositionY(), 15);
    Open();
    EXPECT_TRUE(Cursor()->isVisible());
    std::vector<int> seen;
    for (int i = 0; i < 12; ++i) {
        tick(0.05f);
        seen.push_back(static_cast<CCNodeRGBA*>(Cursor())->getOpacity());
    }
    EXPECT_LT(*std::min_element(seen.begin(), seen.end()), 100);
    EXPECT_GT(*std::max_element(seen.begin(), seen.end()), 200);
}

// The window's input: a click on the field opens the keyboard, and the desktop input
// method's committed text (UTF-8, Chinese included) and the backspace key reach the field.
class TextFieldWindowTest : public CoreTest {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        CoreTest::SetUp();
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        CCTextureCache::purgeSharedTextureCache();
        CCPoolManager::sharedPoolManager()->pop();
        ASSERT_NE(testsupport::activateOffscreenBackend(1280, 768), nullptr);
    }
    void TearDown() override {
        CoreTest::TearDown();
        backend::setActiveBackend(std::unique_ptr<backend::Backend>(new backend::NullBackend()));
    }

    // A click at a design point (the window is as large as the design space).
    static void Click(float x, float y) {
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = static_cast<int>(x);
            e.button.y = static_cast<int>(768 - y);
            SDL_PushEvent(&e);
        }
        tick(0);
    }
    static void Text(const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::snprintf(e.text.text, sizeof(e.text.text), "%s", utf8);
        SDL_PushEvent(&e);
        tick(0);
    }
    static void Key(SDL_Keycode key) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = key;
        SDL_PushEvent(&e);
        tick(0);
    }
};

TEST_F(TextFieldWindowTest, DesktopTypingReachesTheOpenedField) {
    CCScene* pScene = runScene();
    CursorTextField* pField = CursorTextField::create("账号", "Arial", kWidth, 30);
    pField->setPosition(CCPoint(kX, kY));
    pScene->addChild(pField);

    Text("x");  // nothing is open: the text goes nowhere
    EXPECT_EQ(std::string(pField->GetInputText()), "");
    Click(kX + 10, kY + 10);
    Text("中文");
    Text("ab");
    Key(SDLK_BACKSPACE);
    Key(SDLK_RETURN);
    EXPECT_EQ(std::string(pField->GetInputText()), "中文a");
    EXPECT_EQ(std::string(pField->getString()), "中文a");
    Click(kX + kWidth + 50, kY + 10);  // elsewhere: closed
    Text("z");
    EXPECT_EQ(std::string(pField->GetInputText()), "中文a");
}

}  // namespace
