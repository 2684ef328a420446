// Pictures of the login screen (both panels and the remembered-account list) and of the hall
// after a logon, drawn off-screen by the window's renderer with our generated art. Only when
// HALL_SCREENSHOT_DIR names a folder; the PNG files are written there.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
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

// A tap handed straight to the director: works with the window's renderer as well.
void Tap(const CCPoint& p) {
    for (backend::InputKind kind : {backend::InputKind::TouchBegan, backend::InputKind::TouchEnded}) {
        backend::InputEvent e;
        e.kind = kind;
        e.x = p.x;
        e.y = p.y;
        e.id = 1;
        CCDirector::sharedDirector()->dispatchInput(e);
    }
    tick(0);
}

class HallScreenshotTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        const char* dir = std::getenv("HALL_SCREENSHOT_DIR");
        if (dir == nullptr || *dir == '\0') GTEST_SKIP() << "HALL_SCREENSHOT_DIR is not set";
        m_dir = dir;
        if (m_dir.back() != '/') m_dir += '/';
        const char* old = std::getenv("HALL_RESOURCES");
        m_hadResources = old != nullptr;
        if (old) m_oldResources = old;
        setenv("HALL_RESOURCES", Resources().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        CCFileUtils::purgeFileUtils();
        testsupport::EngineTest::SetUp();
        // The null backend's textures go before the window's renderer comes in.
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        CCTextureCache::purgeSharedTextureCache();
        std::unique_ptr<backend::Backend> sdl = backend::createSdlBackend(true);
        ASSERT_NE(sdl, nullptr);
        ASSERT_TRUE(sdl->openWindow("hall", 1280, 768));
        sdl->setDesignSize(CCSize(1280, 768));
        backend::setActiveBackend(std::move(sdl));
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
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        CCTextureCache::purgeSharedTextureCache();
        backend::setActiveBackend(std::unique_ptr<backend::Backend>(new backend::NullBackend()));
        if (m_hadResources)
            setenv("HALL_RESOURCES", m_oldResources.c_str(), 1);
        else
            unsetenv("HALL_RESOURCES");
        CCFileUtils::purgeFileUtils();
    }

    void Shot(const char* name) {
        tick(1.0f / 33, 3);
        const std::string path = m_dir + name;
        EXPECT_TRUE(backend::activeBackend()->saveScreenshot(path)) << path;
        SDL_Surface* pShot = IMG_Load(path.c_str());
        ASSERT_NE(pShot, nullptr) << path;
        EXPECT_EQ(pShot->w, 1280);
        EXPECT_EQ(pShot->h, 768);
        SDL_FreeSurface(pShot);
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
