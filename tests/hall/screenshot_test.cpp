// Pictures of the login screen (both panels and the remembered-account list) and of the hall
// after a logon, drawn off-screen by the window's renderer with our generated art. Only when
// HALL_SCREENSHOT_DIR names a folder; the PNG files are written there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "../net/net_sink_support.h"
#include "CursorTextField.h"
#include "DropDownList.h"
#include "GameKind.h"
#include "GameRoom.h"
#include "GameTable.h"
#include "GlobalUnits.h"
#include "LobbyLayer.h"
#include "LobbyViewManager.h"
#include "LoginLayer.h"
#include "ScreenshotSupport.h"
#include "SetUILayer.h"
#include "WireReader.h"
#include "cocos2d.h"

using namespace cocos2d;
using testsupport::advance;
using testsupport::tick;

namespace {

std::string Resources() {
    std::string path = __FILE__;
    for (int i = 0; i < 3; ++i) path = path.substr(0, path.rfind('/'));
    return path + "/Resources/";
}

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

    // What the lobby leaves after a logon: the player, the kinds and the announcements.
    tagSelfUserData& user = g_GlobalUnits.GetGlobalUserData();
    user.dwUserID = 10001;
    user.dwGameID = 210001;
    user.lBankScore = 1234567;
    CopyFieldText(user.szNickName, "演示玩家一");
    for (WORD wKind : {2010, 0, 159, 165, 160, 2003, 9}) {
        tagGameKind kind = {};
        kind.wKindID = wKind;
        g_GlobalUnits.m_ServerListManager.m_vecGameKind.push_back(kind);
    }
    tagNoticeItem notice = {};
    CopyFieldText(notice.szText, "欢迎来到游戏大厅，祝您游戏愉快！");
    g_GlobalUnits.m_vecNotice.assign(1, notice);
    g_GlobalUnits.m_nNoticeIndex = 0;
    g_pLoginLayer->CloseLogin();
    advance(0.3f);
    pHall->OnLogonSuccess();
    pHall->SetFunctionVisible(true);
    pHall->StartKindMarquee();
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

}  // namespace
