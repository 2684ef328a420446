// Pictures of the login screen (both panels and the remembered-account list) and of the hall
// after a logon, drawn off-screen by the window's renderer with our generated art; then the
// texts that are longest or widest: an account and a nickname of 17 wide letters, a notice far
// longer than its bar, a message of two lines. Only when HALL_SCREENSHOT_DIR names a folder; the
// PNG files are written there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "../net/net_sink_support.h"
#include "CursorTextField.h"
#include "AlertMessageLayer.h"
#include "DropDownList.h"
#include "GameKind.h"
#include "GameRoom.h"
#include "GameTable.h"
#include "GameUserInfo.h"
#include "GlobalUnits.h"
#include "LobbyLayer.h"
#include "LobbyViewManager.h"
#include "LoginLayer.h"
#include "ProgramPaths.h"
#include "ScreenshotSupport.h"
#include "SetUILayer.h"
#include "WireReader.h"
#include "cocos2d.h"

using namespace cocos2d;
using testsupport::advance;
using testsupport::tick;

namespace {

std::string Resources() { return std::string(kSourceRoot) + "/Resources/"; }

void Tap(const CCPoint& p) { testsupport::directTap(p.x, p.y); }

class HallScreenshotTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        m_dir = testsupport::screenshotDir();
        if (m_dir.empty()) GTEST_SKIP() << "HALL_SCREENSHOT_DIR is not set";
        const char* old = std::getenv("HALL_RESOURCES");
        m_hadResources = old != nullptr;
        if (old) m_oldResources = old;
        setenv("HALL_RESOURCES", Resources().c_str(), 1);
        CCFileUtils::purgeFileUtils();
        testsupport::EngineTest::SetUp();
        testsupport::installOffscreenBackend("hall");
        if (HasFatalFailure()) return;
        m_pScene = runScene();
        nettest::ResetNetState();
    }

    void TearDown() override {
        if (m_dir.empty()) return;
        nettest::ResetNetState();
        CLobbyViewManager* pViews = CLobbyViewManager::getInstance();
        testsupport::EngineTest::TearDown();
        pViews->SetLobbyLayer(nullptr);
        pViews->SetGameKind(nullptr);
        pViews->SetGameRoom(nullptr);
        pViews->SetGameTable(nullptr);
        testsupport::restoreNullBackend();
        if (m_hadResources)
            setenv("HALL_RESOURCES", m_oldResources.c_str(), 1);
        else
            unsetenv("HALL_RESOURCES");
        CCFileUtils::purgeFileUtils();
    }

    void Shot(const char* name) { testsupport::saveScreenshot(m_dir + name); }

    // What the lobby leaves after a logon: the player, the kinds and one announcement; the login
    // screen closes and the announcement starts.
    static void LogOn(LobbyLayer* pHall, const char* pszNickName, int64 lBank, std::initializer_list<WORD> kinds,
                      const char* pszNotice) {
        tagSelfUserData& user = g_GlobalUnits.GetGlobalUserData();
        user.dwUserID = 10001;
        user.dwGameID = 210001;
        user.lBankScore = lBank;
        CopyFieldText(user.szNickName, pszNickName);
        for (WORD wKind : kinds) {
            tagGameKind kind = {};
            kind.wKindID = wKind;
            g_GlobalUnits.m_ServerListManager.m_vecGameKind.push_back(kind);
        }
        tagNoticeItem notice = {};
        CopyFieldText(notice.szText, pszNotice);
        g_GlobalUnits.m_vecNotice.assign(1, notice);
        g_GlobalUnits.m_nNoticeIndex = 0;
        g_pLoginLayer->CloseLogin();
        advance(0.3f);
        pHall->OnLogonSuccess();
        pHall->SetFunctionVisible(true);
        pHall->StartKindMarquee();
    }

    static tagAccountInfo Account(const char* pszAccount, const char* pszPassword) {
        tagAccountInfo a = {};
        CopyFieldText(a.szAccount, pszAccount);
        CopyFieldText(a.szPassword, pszPassword);
        a.cbSavePassword = 1;
        return a;
    }

    std::string m_dir;
    CCScene* m_pScene = nullptr;

private:
    bool m_hadResources = false;
    std::string m_oldResources;
};

TEST_F(HallScreenshotTest, LoginScreenAndHall) {
    g_GlobalUnits.m_vecAccount = {Account("demo01", "123456"), Account("player2024", "abc123"),
                                  Account("lucky888", "888888")};
    g_GlobalUnits.SaveAccountList();
    g_GlobalUnits.m_vecAccount.clear();

    LobbyLayer* pHall = LobbyLayer::create(m_pScene);
    ASSERT_NE(pHall, nullptr);
    advance(0.6f);
    ASSERT_NE(g_pLoginLayer, nullptr);
    Shot("login.png");

    CCNode* pPanel = g_pLoginLayer->getChildByTag(g_pLoginLayer->m_nLoginPanelTag);
    CCNode* pDrop = pPanel->getChildByTag(kLoginDropButtonTag);
    CCNode* pItem = static_cast<CCNode*>(pDrop->getChildren()->objectAtIndex(0));
    const CCPoint drop = pItem->convertToWorldSpace(CCPoint(pItem->getContentSize().width / 2, 20));
    Tap(drop);
    Shot("login_accounts.png");
    Tap(CCPoint(200, 700));

    g_pLoginLayer->ShowRegisterPanel();
    advance(0.6f);
    g_pLoginLayer->m_pRegAccountField->SetInputText("newbie01");
    g_pLoginLayer->m_pRegPasswordField->SetInputText("abc123");
    Shot("register.png");

    LogOn(pHall, "演示玩家一", 1234567, {2010, 0, 159, 165, 160, 2003, 9}, "欢迎来到游戏大厅，祝您游戏愉快！");
    advance(1.0f);
    for (int i = 0; i < 250; ++i) tick(0.01f);  // the announcement runs in
    Shot("hall.png");

    // The San Gong rooms: their icon and title.
    tagGameServer rooms[2];
    std::memset(rooms, 0, sizeof(rooms));
    for (int i = 0; i < 2; ++i) {
        rooms[i].wKindID = 9;
        rooms[i].wRoomSortID = static_cast<WORD>(i);
        rooms[i].nOnLineCount = 12 + 40 * i;
        rooms[i].lMinEnterScore = i == 0 ? 1000 : 50000;
        CopyFieldText(rooms[i].szServerName, i == 0 ? "三公初级房" : "三公高级房");
    }
    g_GlobalUnits.m_ServerListManager.InsertGameServer(rooms, 2);
    CLobbyViewManager::getInstance()->ShowGameRoom(9);
    advance(0.6f);
    Shot("room_list_sg.png");
    CLobbyViewManager::getInstance()->ShowGameKind();
    advance(0.6f);

    // The hall layer alone: its info bar and buttons, below the list screens.
    for (CCNode* pScreen : {static_cast<CCNode*>(pHall->m_pGameKind), static_cast<CCNode*>(pHall->m_pGameRoom),
                            static_cast<CCNode*>(pHall->m_pGameTable)})
        pScreen->setVisible(false);
    Shot("hall_info_bar.png");
    for (CCNode* pScreen : {static_cast<CCNode*>(pHall->m_pGameKind), static_cast<CCNode*>(pHall->m_pGameRoom),
                            static_cast<CCNode*>(pHall->m_pGameTable)})
        pScreen->setVisible(true);

    pHall->ShowSettings();
    advance(0.5f);
    Shot("hall_settings.png");
    g_GlobalUnits.m_vecNotice.clear();
    g_GlobalUnits.m_ServerListManager.ClearServerList();
}

// Seventeen of the widest letters fit the account and nickname rules and no box as they are.
const char* const kWideName = "WMWMWMWMWMWMWMWMW";

TEST_F(HallScreenshotTest, WideNamesALongNoticeAndATwoLineMessage) {
    g_GlobalUnits.m_vecAccount = {Account(kWideName, "123456"), Account("demo01", "123456")};
    g_GlobalUnits.SaveAccountList();
    g_GlobalUnits.m_vecAccount.clear();
    LobbyLayer* pHall = LobbyLayer::create(m_pScene);
    ASSERT_NE(pHall, nullptr);
    advance(0.6f);
    ASSERT_NE(g_pLoginLayer, nullptr);
    ASSERT_STREQ(g_pLoginLayer->m_pAccountField->GetInputText(), kWideName);
    CCNode* pPanel = g_pLoginLayer->getChildByTag(g_pLoginLayer->m_nLoginPanelTag);
    CCNode* pDrop = pPanel->getChildByTag(kLoginDropButtonTag);
    CCNode* pItem = static_cast<CCNode*>(pDrop->getChildren()->objectAtIndex(0));
    Tap(pItem->convertToWorldSpace(CCPoint(pItem->getContentSize().width / 2, 20)));
    Shot("login_wide_account.png");
    Tap(CCPoint(200, 700));

    LogOn(pHall, kWideName, 987654321, {2010, 2011, 2003, 2012, 165, 163},
          "系统公告：今晚八点至十点百人牛牛开启双倍活动，坐庄满五局再送五万金币，"
          "充值满一百元送二十元，请大家合理安排游戏时间，祝您游戏愉快！");
    advance(1.0f);
    for (int i = 0; i < 120; ++i) tick(0.01f);  // the notice's head has reached the back button
    Shot("hall_wide_nickname_long_notice.png");
    for (int i = 0; i < 400; ++i) tick(0.01f);  // the middle of the notice passes the bar
    Shot("hall_long_notice_later.png");

    // The player's own page from the picture in the info bar.
    Tap(CCPoint(67, 65));
    advance(0.5f);
    Shot("hall_user_info_wide_nickname.png");
    for (GameUserInfo* pInfo : testsupport::ChildrenOf<GameUserInfo>(m_pScene)) pInfo->removeFromParentAndCleanup(true);

    // Messages of one, two and three lines, with a face and without.
    AlertMessageLayer::ShowQuestion(pHall, "您的银行余额不足以进入该房间，是否前往商城购买金币？",
                                    menu_selector(GameLayer::OnAlertConfirm), 1, true);
    tick(1.0f / 33);
    Shot("message_two_lines.png");
    AlertMessageLayer::ShowMessage(pHall, "连接房间失败，请检查您的网络或重新连接。", 3);
    tick(1.0f / 33);
    Shot("message_two_lines_no_face.png");
    AlertMessageLayer::ShowMessage(pHall, "网络连接失败", 2);
    tick(1.0f / 33);
    Shot("message_one_line.png");
    RemoveAlertMessageLayers(pHall->m_pOwner);
    g_GlobalUnits.m_vecNotice.clear();
    g_GlobalUnits.m_ServerListManager.ClearServerList();
}

}  // namespace
