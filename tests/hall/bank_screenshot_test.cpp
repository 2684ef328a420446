// Pictures of the bank-password dialog and of the bank's four pages over the hall, drawn
// off-screen by the window's renderer with the generated art. Only when HALL_SCREENSHOT_DIR
// names a folder; the PNG files are written there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../net/loopback_peer.h"
#include "../net/net_sink_support.h"
#include "AlertMessageLayer.h"
#include "CursorTextField.h"
#include "GameBank.h"
#include "GameBankPass.h"
#include "GlobalUnits.h"
#include "LobbyLayer.h"
#include "LoginLayer.h"
#include "ScreenshotSupport.h"
#include "bank_test_support.h"

using namespace cocos2d;
using testsupport::advance;
using testsupport::tick;

namespace {

// The record is zeroed first, so the fields not set here hold zeros. In the rows kind 3 is a gift
// made and kind 4 a gift received.
tagSendRecord Record(WORD wKind, int64 lAmount, const char* pszName, const char* pszDate, const char* pszTime) {
    tagSendRecord r;
    std::memset(&r, 0, sizeof(r));
    r.wKind = wKind;
    r.lAmount = lAmount;
    CopyFieldText(r.szNickName, pszName);
    CopyFieldText(r.szDate, pszDate);
    CopyFieldText(r.szTime, pszTime);
    return r;
}

class BankScreenshotTest : public testsupport::EngineTest {
protected:
    // The folder is read before anything else. A skip leaves SetUp at once, but TearDown still
    // runs, and the empty folder name tells it that nothing was set up.
    void SetUp() override {
        m_dir = testsupport::screenshotDir();
        if (m_dir.empty()) GTEST_SKIP() << "HALL_SCREENSHOT_DIR is not set";
        EngineTest::SetUp();
        nettest::ResetNetState();
        // A lobby that takes the requests and answers none.
        ASSERT_TRUE(m_SilentLobby.Ok());
        // The lobby's port and addresses are static settings of the sink, shared by the whole test
        // program. They are kept here and put back in TearDown.
        m_wLobbyPort = LobbySocketSink::GetServerPort();
        for (int i = 0; i < LobbySocketSink::LOBBY_SERVER_COUNT; ++i) {
            m_Addresses.push_back(LobbySocketSink::GetServerAddress(i));
            LobbySocketSink::SetServerAddress(i, "127.0.0.1");
        }
        LobbySocketSink::SetServerPort(m_SilentLobby.Port());
        testsupport::installOffscreenBackend("screenshot");
    }

    void TearDown() override {
        if (m_dir.empty()) return;
        nettest::ResetNetState();
        LobbySocketSink::SetServerPort(m_wLobbyPort);
        for (size_t i = 0; i < m_Addresses.size(); ++i)
            LobbySocketSink::SetServerAddress(static_cast<int>(i), m_Addresses[i].c_str());
        g_GlobalUnits.m_vecSendRecord.clear();
        g_GlobalUnits.m_bFunctionVisible = false;
        EngineTest::TearDown();
        // Comes after the engine's teardown, so the scene is taken down with the same backend that
        // drew it.
        testsupport::restoreNullBackend();
    }

    // The name is appended as it is, so the folder has to end with its separator.
    void Save(const char* pszName) { testsupport::saveScreenshot(m_dir + pszName); }

    std::string m_dir;
    WORD m_wLobbyPort = 0;
    std::vector<std::string> m_Addresses;
    loopback::Listener m_SilentLobby;
};

// Walks through the screens in the order a player would and saves each one. Each dialog or
// question is closed before the next picture, or it would show there too.
TEST_F(BankScreenshotTest, PasswordDialogAndTheFourPages) {
    CCScene* pScene = CCScene::create();
    CCDirector::sharedDirector()->runWithScene(pScene);
    LobbyLayer* pHall = LobbyLayer::create(pScene);
    ASSERT_NE(pHall, nullptr);
    tick(0);
    ASSERT_NE(g_pLoginLayer, nullptr);
    g_pLoginLayer->CloseLogin();
    advance(0.5f);
    banktest::LogOnPlayer(10001, 800123, 12345678);
    pHall->OnLogonSuccess();
    pHall->SetFunctionVisible(true);
    // The icon grid is built when the bank is created, so the kinds have to be known before that.
    banktest::SetKinds({163, 166, 159, 160, 165, 2010, 2003, 2008});

    GameBankPass* pPass = GameBankPass::create(pScene);
    ASSERT_NE(pPass, nullptr);
    pPass->m_pPassEdit->SetInputText("abc123");
    Save("bank_password.png");
    pPass->Close();

    GameBank* pBank = GameBank::create(pScene);
    ASSERT_NE(pBank, nullptr);
    pBank->SelectGame(2010);
    // Creating the bank clears the carried game score, so the amount is set afterwards and the
    // page is shown again to draw it.
    g_GlobalUnits.GetGlobalUserData().lScore = 1520000;
    pBank->ShowSavePage();
    pBank->m_pSaveEdit->SetInputText("1000000");
    Save("bank_save.png");

    pBank->ShowSendPage();
    pBank->m_pReceiverEdit->SetInputText("800124");
    // The silent lobby answers no lookup, so the name is put in directly. The gift question below
    // needs it.
    pBank->SetReceiverName("演示玩家二", ccc3(255, 255, 255));
    pBank->m_pGiftEdit->SetInputText("5000000");
    Save("bank_send.png");
    // 5000000 lies above the least gift of 100000 and below the bank's 12345678, so the checks let
    // it through to the question.
    pBank->CheckGift();
    Save("bank_gift_question.png");
    pBank->CloseAlertMessage();

    pBank->ShowRecordPage();
    // Filled in by hand because no answer will bring records. The table takes them up only with
    // the reload below.
    g_GlobalUnits.m_vecSendRecord = {Record(3, 5000000, "演示玩家二", "2024-5-17", "21:4:9"),
                                     Record(4, 1234567, "风清扬", "2024-5-16", "9:30:0"),
                                     Record(3, 100000, "快乐的小鱼", "2024-5-2", "12:0:45")};
    pBank->ReloadRecord();
    Save("bank_records.png");

    pBank->ShowPasswordPage();
    pBank->m_pOldPassEdit->SetInputText("abc123");
    Save("bank_password_page.png");
    pBank->Close();
}

}  // namespace
