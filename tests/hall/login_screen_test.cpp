// The login screen without a lobby: the input checks of both panels, the fields' filters, the
// remembered accounts shown at start, the panel switches, the quit button, the swallowed
// touches and the registration that gets no answer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DropDownList.h"
#include "LoadLayer.h"
#include "LocalData.h"
#include "PlatformBridge.h"
#include "hall_test_support.h"

using namespace cocos2d;
using namespace halltest;
using testsupport::advance;
using testsupport::tick;

namespace {

const int kNoFieldLimit = 65535;

struct CheckCase {
    const char* pszAccount;
    const char* pszPassword;
    const char* pszText;  // the box shown
    int nFace;
};

class LoginScreenTest : public HallTest {
protected:
    void ExpectOneBox(const CheckCase& c) {
        const std::vector<Box> boxes = Boxes(m_pScene);
        ASSERT_EQ(boxes.size(), 1u) << c.pszAccount << " / " << c.pszPassword;
        EXPECT_EQ(boxes[0].text, c.pszText) << c.pszAccount << " / " << c.pszPassword;
        EXPECT_EQ(boxes[0].face, c.nFace) << c.pszAccount << " / " << c.pszPassword;
        RemoveAlertMessageLayers(m_pScene);
        tick(0);
    }
};

// Lengths are counted in bytes: six Chinese characters are 18 bytes. Input that passes the
// checks goes to the lobby, which cannot be reached here.
TEST_F(LoginScreenTest, LoginChecksShowTheirMessage) {
    const CheckCase cases[] = {
        {"", "123456", "账号为空是无效的哦~~", 0},
        {"abcdefghijklmnopq", "123456", "账号太长了，不能超过16个字符", 0},
        {"六个汉字账号", "123456", "账号太长了，不能超过16个字符", 0},
        {"abcdefghijklmnop", "12345", "密码格式不正确，必须是6-20位数字或字母", 0},
        {"demo01", "", "密码格式不正确，必须是6-20位数字或字母", 0},
        {"demo01", "123456789012345678901", "密码格式不正确，必须是6-20位数字或字母", 0},
        {"abcdefghijklmnop", "123456", "网络连接失败", 3},
        {"d", "12345678901234567890", "网络连接失败", 3},
    };
    LoginLayer* pLogin = ShowLogin();
    // The checks also hold for texts longer than the fields take, which their limits cut.
    pLogin->m_pAccountField->SetMaxLength(kNoFieldLimit);
    pLogin->m_pPasswordField->SetMaxLength(kNoFieldLimit);
    for (const CheckCase& c : cases) {
        pLogin->m_pAccountField->SetInputText(c.pszAccount);
        pLogin->m_pPasswordField->SetInputText(c.pszPassword);
        TapButton(LoginPanel(pLogin), kLoginButtonTag);
        ExpectOneBox(c);
    }
    // A refused login leaves the fields as they were.
    EXPECT_STREQ(pLogin->m_pAccountField->GetInputText(), "d");
}

TEST_F(LoginScreenTest, RegisterChecksShowTheirMessage) {
    const CheckCase cases[] = {
        {"", "123456", "账号为空是无效的哦~~", 0},
        {"abcde", "123456", "账号必须是6-16个字符", 0},
        {"abcdefghijklmnopq", "123456", "账号必须是6-16个字符", 0},
        {"abcdef", "12345", "密码格式不正确，必须是6-10位数字或字母", 0},
        {"abcdef", "12345678901", "密码格式不正确，必须是6-10位数字或字母", 0},
        {"abcdefghijklmnop", "1234567890", "网络连接失败", 3},
        {"abcdef", "123456", "网络连接失败", 3},
    };
    LoginLayer* pLogin = ShowLogin();
    TapButton(LoginPanel(pLogin), kLoginRegisterButtonTag);
    advance(0.6f);
    ASSERT_NE(RegisterPanel(pLogin), nullptr);
    pLogin->m_pRegAccountField->SetMaxLength(kNoFieldLimit);
    pLogin->m_pRegPasswordField->SetMaxLength(kNoFieldLimit);
    for (const CheckCase& c : cases) {
        pLogin->m_pRegAccountField->SetInputText(c.pszAccount);
        pLogin->m_pRegPasswordField->SetInputText(c.pszPassword);
        pLogin->m_pRegNumberField->SetInputText("");  // the number may stay empty
        TapButton(RegisterPanel(pLogin), kRegisterButtonTag);
        ExpectOneBox(c);
        EXPECT_FALSE(nettest::HasLoadLayer(m_pScene)) << "no overlay without a lobby";
    }
}

// What each field keeps of typed text, one character at a time.
TEST_F(LoginScreenTest, FieldsFilterAndLimitTypedText) {
    LoginLayer* pLogin = ShowLogin();
    TapButton(LoginPanel(pLogin), kLoginRegisterButtonTag);
    advance(0.6f);
    struct FieldCase {
        CursorTextField* pField;
        const char* pszName;
        std::string strKept;
    };
    const FieldCase cases[] = {
        {pLogin->m_pAccountField, "login account", "x7-中x7-中x7-中x7-中x7"},  // any, 18
        {pLogin->m_pPasswordField, "login password", "x7x7x7x7x7x7x7x7x7x7"},   // letters and digits, 20
        {pLogin->m_pRegAccountField, "register account", "x7x7x7x7x7x7x7x7"},   // 16
        {pLogin->m_pRegPasswordField, "register password", "x7x7x7x7x7x7x7x7"},
        {pLogin->m_pRegNumberField, "register number", "7777777777"},            // digits, 10
    };
    for (const FieldCase& c : cases) {
        ASSERT_NE(c.pField, nullptr) << c.pszName;
        c.pField->OpenIME();
        for (int i = 0; i < 12; ++i)
            for (const char* piece : {"x", "7", "-", "中"}) testsupport::typeText(piece);
        c.pField->CloseIME();
        EXPECT_EQ(std::string(c.pField->GetInputText()), c.strKept) << c.pszName;
    }
    // Passwords show one "*" per character; where they would run past the field, its last ones
    // after "…". Every text stays inside its field.
    EXPECT_EQ(std::string(pLogin->m_pRegPasswordField->getString()), std::string(16, '*'));
    const std::string strShown = pLogin->m_pPasswordField->getString();
    ASSERT_EQ(strShown.rfind("…", 0), 0u) << strShown;
    EXPECT_EQ(strShown.find_first_not_of('*', std::strlen("…")), std::string::npos) << strShown;
    EXPECT_GT(strShown.size(), std::strlen("…") + 10);
    for (const FieldCase& c : cases)
        EXPECT_LE(c.pField->GetTextSize().width, c.pField->GetRect().size.width) << c.pszName;
}

TEST_F(LoginScreenTest, TappingAFieldOpensItsKeyboard) {
    LoginLayer* pLogin = ShowLogin();
    TypeInto(pLogin->m_pAccountField, "demo01");
    TypeInto(pLogin->m_pPasswordField, "abc123");
    EXPECT_STREQ(pLogin->m_pAccountField->GetInputText(), "demo01");
    EXPECT_STREQ(pLogin->m_pPasswordField->GetInputText(), "abc123");
}

TEST_F(LoginScreenTest, FirstStartHasEmptyFieldsAndNoList) {
    LoginLayer* pLogin = ShowLogin();
    EXPECT_STREQ(pLogin->m_pAccountField->GetInputText(), "");
    EXPECT_STREQ(pLogin->m_pPasswordField->GetInputText(), "");
    EXPECT_TRUE(pLogin->m_bSavePassword);
    TapButton(LoginPanel(pLogin), kLoginDropButtonTag);
    EXPECT_EQ(m_pScene->getChildByTag(pLogin->m_nDropDownTag), nullptr);
}

// The platform gets its login notice once per screen built, not again on a panel switch.
TEST_F(LoginScreenTest, BuildingTheScreenHandsThePlatformItsLoginNotice) {
    ClearPlatformCalls();
    LoginLayer* pLogin = ShowLogin();
    ASSERT_EQ(GetPlatformCalls().size(), 1u);
    EXPECT_FALSE(GetPlatformCalls()[0].bCommand);
    EXPECT_EQ(GetPlatformCalls()[0].nCode, 302);
    EXPECT_EQ(GetPlatformCalls()[0].strText, "android");
    TapButton(LoginPanel(pLogin), kLoginRegisterButtonTag);
    advance(0.6f);
    TapButton(RegisterPanel(pLogin), kRegisterCancelButtonTag);
    advance(0.6f);
    EXPECT_EQ(GetPlatformCalls().size(), 1u);
    ClearPlatformCalls();
}

TEST_F(LoginScreenTest, NewestRememberedAccountFillsThePanel) {
    Remember({Account("alice01", "secret1", true), Account("bob0002", "pw1234", true)});
    LoginLayer* pLogin = ShowLogin();
    EXPECT_STREQ(pLogin->m_pAccountField->GetInputText(), "alice01");
    EXPECT_STREQ(pLogin->m_pPasswordField->GetInputText(), "secret1");
    EXPECT_TRUE(pLogin->m_bSavePassword);
    ASSERT_EQ(g_GlobalUnits.m_vecAccount.size(), 2u);
}

// The newest entry does not keep its password: the panel shows none, and a login with a
// newly typed password is not to remember it.
TEST_F(LoginScreenTest, AccountWithoutSavedPasswordIsNotRemembered) {
    Remember({Account("alice01", "secret1", false)});
    LoginLayer* pLogin = ShowLogin();
    EXPECT_STREQ(pLogin->m_pAccountField->GetInputText(), "alice01");
    EXPECT_STREQ(pLogin->m_pPasswordField->GetInputText(), "");
    EXPECT_FALSE(pLogin->m_bSavePassword);

    g_GlobalUnits.m_LoginAccount.cbSavePassword = 1;
    pLogin->m_pPasswordField->SetInputText("typed99");
    TapButton(LoginPanel(pLogin), kLoginButtonTag);
    EXPECT_EQ(g_GlobalUnits.m_LoginAccount.cbSavePassword, 0);
}

TEST_F(LoginScreenTest, CancelBringsBackTheLoginPanelAsTyped) {
    LoginLayer* pLogin = ShowLogin();
    TypeInto(pLogin->m_pAccountField, "typed1");
    TapButton(LoginPanel(pLogin), kLoginRegisterButtonTag);
    advance(0.6f);
    ASSERT_NE(RegisterPanel(pLogin), nullptr);
    EXPECT_FLOAT_EQ(LoginPanel(pLogin)->getScale(), 0.0f);
    EXPECT_FLOAT_EQ(RegisterPanel(pLogin)->getScale(), 1.0f);

    TapButton(RegisterPanel(pLogin), kRegisterCancelButtonTag);
    advance(0.6f);
    EXPECT_FLOAT_EQ(LoginPanel(pLogin)->getScale(), 1.0f);
    EXPECT_FLOAT_EQ(RegisterPanel(pLogin)->getScale(), 0.0f);
    EXPECT_STREQ(pLogin->m_pAccountField->GetInputText(), "typed1");
    EXPECT_EQ(EffectsPlayed("buttonMusic.mp3"), 2);
}

TEST_F(LoginScreenTest, QuitEndsTheProcessWithoutSound) {
    LoginLayer* pLogin = ShowLogin();
    TapButton(pLogin, kLoginQuitButtonTag);
    EXPECT_EQ(s_nQuits, 1);
    EXPECT_EQ(EffectsPlayed("buttonMusic.mp3"), 0);
}

// A layer and a button below the screen, as the hall has them.
class Below : public CCLayer {
public:
    bool ccTouchBegan(CCTouch*, CCEvent*) override {
        ++touches;
        return true;
    }
    void OnButton(CCObject*) { ++buttons; }
    int touches = 0;
    int buttons = 0;
};

TEST_F(LoginScreenTest, NoTouchReachesTheHallBelow) {
    Below* pBelow = new Below();
    pBelow->init();
    pBelow->autorelease();
    pBelow->setTouchMode(kCCTouchesOneByOne);
    pBelow->setTouchPriority(-128);
    m_pScene->addChild(pBelow);
    pBelow->setTouchEnabled(true);
    CCMenuItem* pItem = CCMenuItem::create(pBelow, menu_selector(Below::OnButton));
    pItem->setContentSize(CCSize(1280, 768));
    CCMenu* pMenu = CCMenu::create(pItem, nullptr);
    pMenu->setPosition(CCPoint(640, 384));
    m_pScene->addChild(pMenu);

    ShowLogin();
    for (const CCPoint& p : {CCPoint(100, 600), CCPoint(510, 62), CCPoint(1270, 760), CCPoint(640, 384)}) TapAt(p);
    EXPECT_EQ(pBelow->touches, 0);
    EXPECT_EQ(pBelow->buttons, 0);
}

// A lobby that takes the connection and never answers: the registration's overlay does not
// stay for ever.
TEST_F(LoginScreenTest, UnansweredRegistrationEndsAfterTenSeconds) {
    loopback::Listener silent;
    ASSERT_TRUE(silent.Ok());
    PointLobbyAt(silent.Port());

    LoginLayer* pLogin = ShowLogin();
    TapButton(LoginPanel(pLogin), kLoginRegisterButtonTag);
    advance(0.6f);
    pLogin->m_pRegAccountField->SetInputText("newbie01");
    pLogin->m_pRegPasswordField->SetInputText("abc123");
    TapButton(RegisterPanel(pLogin), kRegisterButtonTag);
    EXPECT_TRUE(nettest::HasLoadLayer(m_pScene));
    EXPECT_STREQ(g_GlobalUnits.GetGlobalUserData().szAccount, "newbie01");

    advance(9.8f);
    EXPECT_TRUE(nettest::HasLoadLayer(m_pScene));
    EXPECT_TRUE(Boxes(m_pScene).empty());
    advance(0.4f);
    EXPECT_FALSE(nettest::HasLoadLayer(m_pScene));
    const std::vector<Box> boxes = Boxes(m_pScene);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "网络连接失败");
    EXPECT_EQ(boxes[0].face, 3);
}

}  // namespace
