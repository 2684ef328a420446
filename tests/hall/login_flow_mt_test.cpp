// The login screen and the hall against our loopback lobby server, driven by taps: a
// remembered account chosen in the list and logged in, a registration and the new account's
// first login, the server's refusals, and the score collection before a room entry.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GameKind.h"
#include "LedgerAuditSupport.h"
#include "LoadLayer.h"
#include "LobbyLayer.h"
#include "LobbyServer.h"
#include "MD5.h"
#include "SetUILayer.h"
#include "hall_test_support.h"

using namespace cocos2d;
using namespace halltest;
using nettest::TickUntil;
using testsupport::advance;
using testsupport::tick;

namespace {

const float kFrame = 1.0f / 33;

class LoginFlowTest : public HallTest {
protected:
    void SetUp() override {
        HallTest::SetUp();
        store.AddDemoAccounts();
        lobby.reset(new hallserver::LobbyServer(store));
        std::string error;
        ASSERT_TRUE(lobby->Start("127.0.0.1", 0, &error)) << error;
        PointLobbyAt(lobby->GetPort());
    }
    void TearDown() override {
        HallTest::TearDown();
        lobby.reset();
    }

    // The hall with its login screen, the panel grown.
    LobbyLayer* StartHall() {
        LobbyLayer* pHall = LobbyLayer::create(m_pScene);
        advance(0.6f);
        return pHall;
    }
    LoginLayer* Login() { return g_pLoginLayer; }
    template <class T>
    bool HasChildOfType() {
        CCArray* pChildren = m_pScene->getChildren();
        for (unsigned int i = 0; i < pChildren->count(); ++i)
            if (dynamic_cast<T*>(pChildren->objectAtIndex(i)) != nullptr) return true;
        return false;
    }
    bool HasLoginChild() { return HasChildOfType<LoginLayer>(); }
    // Frames until the hall was entered and the login screen has shrunk away.
    bool EnterHall() {
        return TickUntil([&] { return g_GlobalUnits.m_bHallEntered && g_pLoginLayer == nullptr; }, kFrame) &&
               (advance(0.3f), !HasLoginChild());
    }
    std::string BarText(LobbyLayer* pHall, int nTag) {
        auto* pLabel = dynamic_cast<CCLabelTTF*>(pHall->getChildByTag(kHallInfoBarTag)->getChildByTag(nTag));
        return pLabel != nullptr ? pLabel->getString() : std::string("(none)");
    }
    bool BoxShown(const std::string& strText) {
        for (const Box& b : Boxes(m_pScene))
            if (b.text == strText) return true;
        return false;
    }

    ledgertest::AuditedStore store;
    std::unique_ptr<hallserver::LobbyServer> lobby;
};

// End to end: the list offers the remembered accounts; the chosen one logs in and comes first.
TEST_F(LoginFlowTest, RememberedAccountChosenInTheListLogsIn) {
    Remember({Account("demo02", "123456", true), Account("demo01", "123456", true)});
    LobbyLayer* pHall = StartHall();
    ASSERT_NE(Login(), nullptr);
    EXPECT_STREQ(Login()->m_pAccountField->GetInputText(), "demo02");

    TapButton(LoginPanel(Login()), kLoginDropButtonTag);
    CCNode* pList = m_pScene->getChildByTag(12);
    ASSERT_NE(pList, nullptr);
    TapAt(World(pList->getChildByTag(101), CCPoint(100, 25)));
    EXPECT_STREQ(Login()->m_pAccountField->GetInputText(), "demo01");
    EXPECT_STREQ(Login()->m_pPasswordField->GetInputText(), "123456");

    TapButton(LoginPanel(Login()), kLoginButtonTag);
    ASSERT_TRUE(EnterHall());
    EXPECT_TRUE(Boxes(m_pScene).empty());
    EXPECT_EQ(BarText(pHall, kHallNickLabelTag), "演示玩家一");
    EXPECT_EQ(BarText(pHall, kHallGoldLabelTag), "100000");
    EXPECT_EQ(g_GlobalUnits.GetUserID(), 10001u);

    // The account just used is remembered first, with its password.
    ASSERT_EQ(g_GlobalUnits.m_vecAccount.size(), 2u);
    EXPECT_STREQ(g_GlobalUnits.m_vecAccount[0].szAccount, "demo01");
    g_GlobalUnits.m_vecAccount.clear();
    LoginLayer::LoadAccounts();
    ASSERT_EQ(g_GlobalUnits.m_vecAccount.size(), 2u);
    EXPECT_STREQ(g_GlobalUnits.m_vecAccount[0].szAccount, "demo01");
    EXPECT_STREQ(g_GlobalUnits.m_vecAccount[0].szPassword, "123456");
    EXPECT_STREQ(g_GlobalUnits.m_vecAccount[1].szAccount, "demo02");

    // The hall takes touches now.
    TapButton(pHall, kHallSettingsButtonTag);
    EXPECT_TRUE(HasChildOfType<SetUILayer>());
}

// End to end: a new account is registered on the register panel, enters the hall, and later
// logs in on a fresh login screen.
TEST_F(LoginFlowTest, RegistrationAndTheNewAccountsFirstLogin) {
    LobbyLayer* pHall = StartHall();
    TapButton(LoginPanel(Login()), kLoginRegisterButtonTag);
    advance(0.6f);
    TypeInto(Login()->m_pRegAccountField, "newbie01");
    TypeInto(Login()->m_pRegPasswordField, "abc123");
    TapButton(RegisterPanel(Login()), kRegisterButtonTag);
    EXPECT_TRUE(nettest::HasLoadLayer(m_pScene));
    ASSERT_TRUE(EnterHall());
    EXPECT_FALSE(nettest::HasLoadLayer(m_pScene));
    EXPECT_TRUE(Boxes(m_pScene).empty());
    EXPECT_EQ(BarText(pHall, kHallNickLabelTag), "newbie01");

    hallserver::Account created;
    ASSERT_TRUE(store.FindAccount("newbie01", &created));
    char szDigest[33];
    MD5String("abc123", szDigest);
    EXPECT_EQ(created.strPasswordMD5, szDigest);
    // Remembered without its password.
    ASSERT_FALSE(g_GlobalUnits.m_vecAccount.empty());
    EXPECT_STREQ(g_GlobalUnits.m_vecAccount[0].szAccount, "newbie01");
    EXPECT_STREQ(g_GlobalUnits.m_vecAccount[0].szPassword, "");
    EXPECT_EQ(g_GlobalUnits.m_vecAccount[0].cbSavePassword, 1);

    // Back to login: the new account is offered, its password is typed.
    pHall->OnReturnLoginConfirm(pHall->m_pGameKind);
    advance(0.6f);
    g_GlobalUnits.m_bHallEntered = false;
    ASSERT_NE(Login(), nullptr);
    EXPECT_STREQ(Login()->m_pAccountField->GetInputText(), "newbie01");
    EXPECT_STREQ(Login()->m_pPasswordField->GetInputText(), "");
    TypeInto(Login()->m_pPasswordField, "abc123");
    TapButton(LoginPanel(Login()), kLoginButtonTag);
    ASSERT_TRUE(EnterHall());
    EXPECT_TRUE(Boxes(m_pScene).empty());
    EXPECT_EQ(g_GlobalUnits.GetUserID(), created.dwUserID);
    EXPECT_STREQ(g_GlobalUnits.m_vecAccount[0].szPassword, "abc123");
}

struct RefusalCase {
    bool bRegister;
    const char* pszAccount;
    const char* pszPassword;
    const char* pszText;
};

// The lobby's own text is shown, the overlay goes, the login screen stays.
TEST_F(LoginFlowTest, RefusalsShowTheServersText) {
    const RefusalCase cases[] = {
        {false, "demo01", "654321", "密码错误，请重新输入！"},
        {false, "nobody99", "123456", "账号不存在，请先注册！"},
        {true, "demo01", "123456", "该账号已被注册，请换一个账号！"},
    };
    StartHall();
    for (const RefusalCase& c : cases) {
        if (c.bRegister) {
            TapButton(LoginPanel(Login()), kLoginRegisterButtonTag);
            advance(0.6f);
            Login()->m_pRegAccountField->SetInputText(c.pszAccount);
            Login()->m_pRegPasswordField->SetInputText(c.pszPassword);
            TapButton(RegisterPanel(Login()), kRegisterButtonTag);
        } else {
            Login()->m_pAccountField->SetInputText(c.pszAccount);
            Login()->m_pPasswordField->SetInputText(c.pszPassword);
            TapButton(LoginPanel(Login()), kLoginButtonTag);
        }
        ASSERT_TRUE(TickUntil([&] { return BoxShown(c.pszText); }, kFrame)) << c.pszText;
        EXPECT_EQ(Boxes(m_pScene)[0].face, 3);
        EXPECT_FALSE(nettest::HasLoadLayer(m_pScene));
        EXPECT_FALSE(g_GlobalUnits.m_bHallEntered);
        ASSERT_NE(Login(), nullptr);
        RemoveAlertMessageLayers(m_pScene);
        // A refused logon ends the lobby link; the polling sink sees it go before the player
        // types again.
        if (!c.bRegister)
            EXPECT_TRUE(TickUntil([] { return !LobbySocketSink::GetTcpSocket()->IsConnected(); }, kFrame));
        if (c.bRegister) {
            TapButton(RegisterPanel(Login()), kRegisterCancelButtonTag);
            advance(0.6f);
        }
    }
    // A refused registration does not come back as a "network" message later.
    advance(10.5f);
    EXPECT_TRUE(Boxes(m_pScene).empty());
}

// Before a room entry the hall asks for the score of every kind, one after the other, then moves
// every positive score into the bank and the whole bank into the chosen game (none chosen: 0).
TEST_F(LoginFlowTest, ScoreCollectionAndTransfers) {
    for (WORD wKind : {159, 2010, 0, 165}) {
        hallserver::KindListing kind;
        kind.wKindID = wKind;
        ASSERT_TRUE(lobby->AddKind(kind));
        // A room of the kind: the bank moves the scores of served kinds only.
        hallserver::RoomListing room;
        room.wKindID = wKind;
        room.strAddress = "127.0.0.1";
        room.wPort = 1;
        ASSERT_TRUE(lobby->AddRoom(room));
    }
    store.SetGameScore(10001, 159, 300);
    store.SetGameScore(10001, 2010, 0);
    store.SetGameScore(10001, 0, 700);
    store.SetGameScore(10001, 165, 50);

    LobbyLayer* pHall = StartHall();
    Login()->m_pAccountField->SetInputText("demo01");
    Login()->m_pPasswordField->SetInputText("123456");
    TapButton(LoginPanel(Login()), kLoginButtonTag);
    ASSERT_TRUE(EnterHall());
    std::vector<WORD> kinds;
    for (const tagGameKind& k : g_GlobalUnits.m_ServerListManager.m_vecGameKind) kinds.push_back(k.wKindID);
    ASSERT_EQ(kinds.size(), 4u);

    LoadLayer::Show(m_pScene);
    pHall->StartConnectRoomTimer();
    pHall->OnQueryGameScore();
    ASSERT_TRUE(TickUntil([] { return !g_GlobalUnits.m_bQueryingScore; }, kFrame));
    std::vector<int64> wanted;
    for (WORD wKind : kinds) {
        int64 lScore = 0;
        store.GetGameScore(10001, wKind, &lScore);
        wanted.push_back(lScore);
    }
    EXPECT_EQ(g_GlobalUnits.m_vecKindScore, wanted);
    EXPECT_EQ(g_GlobalUnits.m_vecKindScore.size(), kinds.size()) << "one query per kind";

    // Yes to the withdraw question, with the bank password known.
    MD5String("123456", g_GlobalUnits.m_szInsurePass);
    LoadLayer::Show(m_pScene);
    pHall->StartWaitTimer();
    pHall->TransferAllGameScore();
    ASSERT_TRUE(TickUntil([] { return !g_GlobalUnits.m_bTransferring; }, kFrame));
    EXPECT_EQ(g_GlobalUnits.m_nPendingTransfer, -1);
    EXPECT_FALSE(nettest::HasLoadLayer(m_pScene));
    int64 lKind0 = -1, lKind159 = -1, lKind165 = -1;
    store.GetGameScore(10001, 0, &lKind0);
    store.GetGameScore(10001, 159, &lKind159);
    store.GetGameScore(10001, 165, &lKind165);
    EXPECT_EQ(lKind159, 0);
    EXPECT_EQ(lKind165, 0);
    EXPECT_EQ(lKind0, 100000 + 300 + 700 + 50);
    hallserver::Account account;
    ASSERT_TRUE(store.FindUser(10001, &account));
    EXPECT_EQ(account.lBankScore, 0);
    EXPECT_EQ(g_GlobalUnits.GetGlobalUserData().lBankScore, 0);
}

// A lobby that never answers a score query: the room-connection guard ends the wait.
TEST_F(LoginFlowTest, UnansweredScoreQueryEndsWithTheRoomMessage) {
    LobbyLayer* pHall = StartHall();
    Login()->CloseLogin();
    advance(0.3f);
    loopback::Listener silent;
    ASSERT_TRUE(silent.Ok());
    PointLobbyAt(silent.Port());
    tagGameKind kind = {};
    kind.wKindID = 159;
    g_GlobalUnits.m_ServerListManager.InsertGameKind(&kind, 1);
    g_GlobalUnits.GetGlobalUserData().dwUserID = 10001;

    LoadLayer::Show(m_pScene);
    pHall->StartConnectRoomTimer();
    pHall->OnQueryGameScore();
    EXPECT_TRUE(g_GlobalUnits.m_bQueryingScore);
    advance(9.9f);
    EXPECT_TRUE(nettest::HasLoadLayer(m_pScene));
    advance(0.2f);
    EXPECT_FALSE(nettest::HasLoadLayer(m_pScene));
    ASSERT_EQ(Boxes(m_pScene).size(), 1u);
    EXPECT_EQ(Boxes(m_pScene)[0].text, "连接房间失败，请检查您的网络或重新连接。");
}

}  // namespace
