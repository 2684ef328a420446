// The shop end to end against our lobby server and web host on 127.0.0.1, sharing one account
// store, with the desktop store in the window: a player logs in, opens the shop, buys a gold
// pack and confirms the store's sheet; the order and the receipt reach the web host, which
// credits the bank; the success dialog shows and the client's gold is the server's. A paid
// purchase whose receipt could not be delivered survives a restart of client and servers and
// is delivered from the record page. Then every way a purchase can fail, one purchase at a
// time, a shop closed during its purchase or while it closes, a shop taken away during its
// purchase, and the pay-order controller's order.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "AppDelegate.h"
#include "BuySuccessLayer.h"
#include "BuyUILayer.h"
#include "IAP.h"
#include "LedgerAuditSupport.h"
#include "LoadLayer.h"
#include "LobbyLayer.h"
#include "LobbyServer.h"
#include "OrderNum.h"
#include "PayManager.h"
#include "PlatformBridge.h"
#include "WebHost.h"
#include "hall_test_support.h"
#include "screens_test_support.h"

using namespace cocos2d;
using nettest::TickUntil;
using screentest::All;
using screentest::TapItem;
using testsupport::advance;
using testsupport::tick;

namespace {

const float kFrame = 1.0f / 33;
const DWORD kDemo01 = 10001;
const int64 kDemoBank = 100000;
const int kTier5Tag = 8;  // "money5": 2304000 gold for 128
const int64 kTier5Gold = 2304000;
const char kStoreFile[] = "shop_accounts.json";
const char kBuyFailed[] = "购买失败了，请稍后重试。";

std::string Writable(const std::string& name) { return CCFileUtils::sharedFileUtils()->getWritablePath() + name; }

std::vector<tagBuyRecord> RecordFile() {
    std::vector<tagBuyRecord> records;
    LoadBuyRecordFile(kDemo01, &records);
    return records;
}

// What the platform was handed: the code, a space and the text.
std::vector<std::string> PlatformTexts() {
    std::vector<std::string> texts;
    for (const PlatformCall& c : GetPlatformCalls()) texts.push_back(std::to_string(c.nCode) + " " + c.strText);
    return texts;
}

std::vector<std::string> Texts(CCNode* pScene) {
    std::vector<std::string> texts;
    for (const halltest::Box& b : halltest::Boxes(pScene)) texts.push_back(b.text);
    return texts;
}

// Taps on the buttons, in order, all handled in the input of one frame.
bool TapItemsInOneFrame(CCNode* pRoot, std::initializer_list<int> tags) {
    for (int nTag : tags) {
        CCMenuItem* pItem = screentest::FindItem(pRoot, nTag);
        if (pItem == nullptr) return false;
        const CCPoint p = screentest::Centre(pItem);
        for (backend::InputKind eKind : {backend::InputKind::TouchBegan, backend::InputKind::TouchEnded}) {
            backend::InputEvent e;
            e.kind = eKind;
            e.x = p.x;
            e.y = p.y;
            e.id = 1;
            testsupport::nullBackend()->queueInput(e);
        }
    }
    tick(0);
    return true;
}

class ShopRoadTest : public testsupport::EngineTest {
public:  // the failure table's steps reach the fixture
    void SetUp() override {
        EngineTest::SetUp();
        nettest::ResetNetState();
        m_wLobbyPort = LobbySocketSink::GetServerPort();
        for (int i = 0; i < LobbySocketSink::LOBBY_SERVER_COUNT; ++i)
            m_Addresses.push_back(LobbySocketSink::GetServerAddress(i));
        m_strWebBase = COrderNum::GetWebHostBase();
        std::remove(Writable(kStoreFile).c_str());
        ForgetRecords();
        IAP::ResetStore();
        g_GlobalUnits.m_vecNotice.clear();
        halltest::Remember({halltest::Account("demo01", "123456", true)});
        StartServers(0);
    }

    void TearDown() override {
        IAP::ResetStore();
        GCWebClient::GetInstance()->SetRequestTimeouts(30000, 30000);
        nettest::ResetNetState();
        StopServers();
        for (size_t i = 0; i < m_Addresses.size(); ++i)
            LobbySocketSink::SetServerAddress(static_cast<int>(i), m_Addresses[i].c_str());
        LobbySocketSink::SetServerPort(m_wLobbyPort);
        COrderNum::SetWebHostBase(m_strWebBase);
        halltest::Remember({});
        ForgetRecords();
        g_GlobalUnits.m_vecNotice.clear();
        EngineTest::TearDown();
        m_pApp.reset();
        std::remove(Writable(kStoreFile).c_str());
    }

    static void ForgetRecords() {
        g_GlobalUnits.ClearBuyRecords();
        std::remove(Writable(BuyRecordFileName(kDemo01)).c_str());
    }

    // The lobby and the web host on one account store kept in a file; the web host on the
    // port given (0: any).
    void StartServers(uint16_t wWebPort) {
        store.reset(new ledgertest::AuditedStore());
        std::string error;
        ASSERT_TRUE(store->Open(Writable(kStoreFile), &error)) << error;
        lobby.reset(new hallserver::LobbyServer(*store));
        ASSERT_TRUE(lobby->Start("127.0.0.1", 0, &error)) << error;
        web.reset(new hallweb::WebHost());
        web->SetLedger(store.get(), &lobby->GetSessions());
        ASSERT_TRUE(web->Start("127.0.0.1", wWebPort, &error)) << error;
        for (int i = 0; i < LobbySocketSink::LOBBY_SERVER_COUNT; ++i) LobbySocketSink::SetServerAddress(i, "127.0.0.1");
        LobbySocketSink::SetServerPort(lobby->GetPort());
        COrderNum::SetWebHostBase(web->GetBaseUrl());
    }
    // The user logged on to the lobby from 127.0.0.1, where the web host takes his orders from,
    // without the hall (the tests that drive the shop alone).
    void OpenLobbySession(DWORD dwUserID) {
        lobby->GetSessions().Open(dwUserID, 0x7f000001, hallserver::Sessions::Origin::Logon);
    }
    void StopServers() {
        if (web) web->Stop();
        if (lobby) lobby->ClearServerList();
        web.reset();
        lobby.reset();
        store.reset();
    }

    int64 ServerBank() {
        hallserver::Account account;
        EXPECT_TRUE(store->FindUser(kDemo01, &account));
        return account.lBankScore;
    }

    // The application as the desktop shell starts it, then the remembered account logs in.
    void StartAndLogIn() {
        m_pApp.reset(new AppDelegate());
        ASSERT_TRUE(m_pApp->applicationDidFinishLaunching());
        advance(0.6f);
        m_pScene = CCDirector::sharedDirector()->getRunningScene();
        ASSERT_NE(g_pLoginLayer, nullptr);
        ASSERT_STREQ(g_pLoginLayer->m_pAccountField->GetInputText(), "demo01");
        halltest::TapAt(
            halltest::ButtonCentre(g_pLoginLayer->getChildByTag(g_pLoginLayer->m_nLoginPanelTag), kLoginButtonTag));
        ASSERT_TRUE(TickUntil([] { return g_GlobalUnits.m_bHallEntered && g_pLoginLayer == nullptr; }, kFrame));
        advance(0.3f);
        m_pHall = CLobbyViewManager::getInstance()->GetLobbyLayer();
        ASSERT_NE(m_pHall, nullptr);
        ASSERT_EQ(g_GlobalUnits.GetUserID(), kDemo01);
    }

    // A new process over the same writable folder: the scene, the settings read and the
    // records in memory go; the files stay.
    void RestartClient() {
        CCDirector::sharedDirector()->purgeForTests();
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        CCTextureCache::purgeSharedTextureCache();
        m_pApp.reset();
        nettest::ResetNetState();
        g_GlobalUnits.ClearBuyRecords();
        g_GlobalUnits.m_vecNotice.clear();
        CCUserDefault::purgeSharedUserDefault();
        IAP::ResetStore();
        m_pShop = nullptr;
        StartAndLogIn();
    }

    void OpenShop() {
        halltest::TapAt(halltest::ButtonCentre(m_pHall, kHallShopButtonTag));
        advance(0.3f);
        std::vector<BuyUILayer*> shops = All<BuyUILayer>(m_pScene);
        ASSERT_EQ(shops.size(), 1u);
        m_pShop = shops[0];
        ASSERT_TRUE(m_pShop->isVisible());
    }

    CCNode* Sheet() { return m_pScene->getChildByTag(IAP::kSheetTag); }
    bool WaitForSheet() {
        return TickUntil([&] { return Sheet() != nullptr; }, kFrame);
    }
    void TapSheet(int nTag) {
        ASSERT_NE(Sheet(), nullptr);
        const CCPoint p = screentest::Centre(Sheet()->getChildByTag(nTag));
        testsupport::tap(p.x, p.y);
    }
    bool PayOverlay() { return !All<LoadPayLayer>(m_pScene).empty(); }
    size_t SuccessDialogs() { return All<BuySuccessLayer>(m_pScene).size(); }
    // Frames until the purchase's wait is over.
    bool WaitForEnd() {
        return TickUntil([&] { return !PayOverlay() && !m_pShop->IsPaying(); }, kFrame);
    }

    std::unique_ptr<ledgertest::AuditedStore> store;
    std::unique_ptr<hallserver::LobbyServer> lobby;
    std::unique_ptr<hallweb::WebHost> web;
    std::unique_ptr<AppDelegate> m_pApp;
    CCScene* m_pScene = nullptr;
    LobbyLayer* m_pHall = nullptr;
    BuyUILayer* m_pShop = nullptr;

private:
    WORD m_wLobbyPort = 0;
    std::vector<std::string> m_Addresses;
    std::string m_strWebBase;
};

// Everything by taps: the pack, the store's sheet, the success dialog's button.
TEST_F(ShopRoadTest, GoldPackBoughtCreditsTheServersBank) {
    StartAndLogIn();
    ASSERT_EQ(g_GlobalUnits.m_UserData.lBankScore, kDemoBank);
    OpenShop();
    ASSERT_TRUE(TapItem(m_pShop, kTier5Tag));
    EXPECT_TRUE(PayOverlay());
    ASSERT_TRUE(WaitForSheet());

    // The order reached the web host, signed, and was recorded unpaid.
    const std::vector<hallweb::OrderRecord> orders = web->GetOrders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].dwUserID, kDemo01);
    EXPECT_EQ(orders[0].nMoney, 128);
    EXPECT_EQ(orders[0].nScore, kTier5Gold);
    EXPECT_TRUE(orders[0].bInLedger);
    std::vector<tagBuyRecord> records = RecordFile();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].cbState, 2);
    EXPECT_EQ(orders[0].strOrderNum, records[0].szOrderNum);
    EXPECT_EQ(IAP::GetRequestedProducts(), std::vector<std::string>{"b.x5"});

    TapSheet(IAP::kSheetBuyTag);
    ASSERT_TRUE(TickUntil(
        [&] { return SuccessDialogs() == 1 && g_GlobalUnits.m_UserData.lBankScore == kDemoBank + kTier5Gold; },
        kFrame));
    EXPECT_EQ(ServerBank(), kDemoBank + kTier5Gold);
    auto* pGold = dynamic_cast<CCLabelTTF*>(m_pHall->getChildByTag(kHallInfoBarTag)->getChildByTag(kHallGoldLabelTag));
    ASSERT_NE(pGold, nullptr);
    EXPECT_EQ(std::string(pGold->getString()), std::to_string(kDemoBank + kTier5Gold)) << "the hall shows it";
    EXPECT_FALSE(PayOverlay());
    EXPECT_TRUE(Texts(m_pScene).empty());
    const std::vector<hallweb::ReceiptRecord> receipts = web->GetReceipts();
    ASSERT_EQ(receipts.size(), 1u);
    EXPECT_EQ(receipts[0].nStatus, 1);
    EXPECT_EQ(receipts[0].strOrderNum, orders[0].strOrderNum);
    EXPECT_EQ(hallweb::WebHost::ReceiptGold(receipts[0].strReceipt), kTier5Gold);

    // The record is confirmed, on disk too, with the receipt request it was sent with.
    g_GlobalUnits.ClearBuyRecords();
    records = RecordFile();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].cbState, 1);
    const std::string strReceipt = records[0].szReceipt;
    EXPECT_EQ(strReceipt.rfind("json=%7B%22product%5Fid%22%3A%22b%2Ex5%22", 0), 0u) << strReceipt;
    EXPECT_EQ(strReceipt.substr(strReceipt.size() - orders[0].strOrderNum.size() - 10),
              "&ordernum=" + orders[0].strOrderNum);
    EXPECT_FALSE(g_GlobalUnits.m_vecNotice.empty());

    advance(0.3f);
    BuySuccessLayer* pSuccess = All<BuySuccessLayer>(m_pScene)[0];
    ASSERT_TRUE(TapItem(pSuccess, 0));
    advance(0.3f);
    EXPECT_EQ(SuccessDialogs(), 0u);
    ASSERT_TRUE(TapItem(m_pShop, BuyUILayer::kCloseTag));
    advance(0.3f);
    EXPECT_TRUE(All<BuyUILayer>(m_pScene).empty());
}

// The store took the money, then the web host went away before the receipt reached it. The
// purchase waits in the record file; after client and servers start again it is delivered
// from the record page, and credited once.
TEST_F(ShopRoadTest, PaidPurchaseSurvivesARestartAndIsDeliveredLater) {
    StartAndLogIn();
    OpenShop();
    ASSERT_TRUE(TapItem(m_pShop, kTier5Tag));
    ASSERT_TRUE(WaitForSheet());
    const uint16_t wWebPort = web->GetPort();
    web->Stop();
    TapSheet(IAP::kSheetBuyTag);
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(Texts(m_pScene), std::vector<std::string>{"充值校验超时！"});
    EXPECT_EQ(SuccessDialogs(), 0u);
    std::vector<tagBuyRecord> records = RecordFile();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].cbState, 0) << "paid, receipt kept, not confirmed";
    const std::string strOrder = records[0].szOrderNum;
    EXPECT_EQ(ServerBank(), kDemoBank);

    // Both sides start again from their files.
    StopServers();
    StartServers(wWebPort);
    RestartClient();
    EXPECT_EQ(g_GlobalUnits.m_UserData.lBankScore, kDemoBank);
    OpenShop();
    ASSERT_TRUE(TapItem(m_pShop, BuyUILayer::kRecordPageButtonTag));
    ASSERT_NE(m_pShop->m_pPageTable, nullptr);
    ASSERT_EQ(m_pShop->numberOfCellsInTableView(m_pShop->m_pPageTable), 1u);
    CCNode* pRow = m_pShop->m_pPageTable->cellAtIndex(0);
    ASSERT_NE(pRow, nullptr);
    EXPECT_EQ(screentest::LabelsOf(pRow, strOrder).size(), 1u);
    ASSERT_TRUE(TapItem(pRow, BuyUILayer::kFirstRowButtonTag));
    EXPECT_TRUE(PayOverlay());
    ASSERT_TRUE(TickUntil(
        [&] { return SuccessDialogs() == 1 && g_GlobalUnits.m_UserData.lBankScore == kDemoBank + kTier5Gold; },
        kFrame));
    EXPECT_EQ(ServerBank(), kDemoBank + kTier5Gold);
    EXPECT_FALSE(PayOverlay());
    EXPECT_TRUE(Texts(m_pScene).empty());
    ASSERT_EQ(web->GetReceipts().size(), 1u);
    EXPECT_EQ(web->GetReceipts()[0].nStatus, 1);
    g_GlobalUnits.ClearBuyRecords();
    records = RecordFile();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].cbState, 1);
    // The list shows it done, without the re-send button.
    pRow = m_pShop->m_pPageTable->cellAtIndex(0);
    ASSERT_NE(pRow, nullptr);
    EXPECT_EQ(screentest::LabelsOf(pRow, "已完成").size(), 1u);
    EXPECT_EQ(screentest::FindItem(pRow, BuyUILayer::kFirstRowButtonTag), nullptr);
}

// Each way a purchase can fail ends the wait with its message and leaves the record where the
// purchase got to: none (no order), unpaid (the store did not sell) or paid (re-sendable).
TEST_F(ShopRoadTest, FailurePaths) {
    struct Case {
        const char* name;
        std::function<void(ShopRoadTest&)> before;   // before the tap on the pack
        std::function<void(ShopRoadTest&)> atStore;  // once the order is recorded
        const char* pszMessage;
        int nState;  // of the record; -1: none
    };
    const Case cases[] = {
        {"StoreFails", [](ShopRoadTest&) { IAP::Script(IAP::Outcome::Failed); }, nullptr, kBuyFailed, 2},
        {"CancelledOnTheSheet", nullptr,
         [](ShopRoadTest& t) {
             ASSERT_TRUE(t.WaitForSheet());
             t.TapSheet(IAP::kSheetCancelTag);
         },
         kBuyFailed, 2},
        {"PaymentsNotAllowed", [](ShopRoadTest&) { IAP::SetPaymentsAllowed(false); }, nullptr, kBuyFailed, 2},
        {"OrderRefused", [](ShopRoadTest&) { g_GlobalUnits.m_UserData.dwUserID = 4242; }, nullptr, "用户不存在", -1},
        {"OrderNotAnswered", [](ShopRoadTest& t) { t.web->SetFault(hallweb::Fault::Stall); }, nullptr,
         "订单编号获取失败！", -1},
        {"WebHostDown", [](ShopRoadTest& t) { t.web->Stop(); }, nullptr, "订单编号获取失败！", -1},
        {"ReceiptForAnotherPack", [](ShopRoadTest&) { IAP::Script(IAP::Outcome::Purchased, IAP::MakeReceipt("b.x1")); },
         nullptr, "充值校验失败！", 0},
        {"ReceiptNotAnswered", [](ShopRoadTest&) { IAP::Script(IAP::Outcome::Purchased); },
         [](ShopRoadTest& t) { t.web->SetFault(hallweb::Fault::Stall); }, "充值校验超时！", 0},
        {"ReceiptConnectionDropped", [](ShopRoadTest&) { IAP::Script(IAP::Outcome::Purchased); },
         [](ShopRoadTest& t) { t.web->SetFault(hallweb::Fault::CloseWithoutReply, 2); }, "充值校验超时！", 0},
    };
    GCWebClient::GetInstance()->SetRequestTimeouts(1000, 400);
    m_pScene = runScene();
    screentest::LoadHallSheets();
    OpenLobbySession(kDemo01);
    OpenLobbySession(4242);  // the user the host does not know
    const uint16_t wWebPort = web->GetPort();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IAP::ResetStore();
        ForgetRecords();
        RemoveAlertMessageLayers(m_pScene);
        if (!web->IsRunning()) {
            ASSERT_TRUE(web->Start("127.0.0.1", wWebPort));
        }
        web->ClearFaults();
        tagSelfUserData& user = g_GlobalUnits.GetGlobalUserData();
        user.dwUserID = kDemo01;
        user.dwGameID = 510001;
        m_pShop = BuyUILayer::create(m_pScene);
        m_pShop->onEnter();
        m_pShop->OpenLayer();
        advance(0.3f);

        if (c.before) c.before(*this);
        ASSERT_TRUE(TapItem(m_pShop, kTier5Tag));
        if (c.atStore) {
            ASSERT_TRUE(TickUntil([] { return !RecordFile().empty(); }, kFrame));
            c.atStore(*this);
        }
        ASSERT_TRUE(WaitForEnd());
        tick(kFrame, 2);
        EXPECT_EQ(Texts(m_pScene), std::vector<std::string>{c.pszMessage});
        EXPECT_EQ(SuccessDialogs(), 0u);
        const std::vector<tagBuyRecord> records = RecordFile();
        if (c.nState < 0) {
            EXPECT_TRUE(records.empty());
        } else {
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records[0].cbState, c.nState);
        }
        EXPECT_EQ(ServerBank(), kDemoBank);
        IAP::SetPaymentsAllowed(true);
        m_pScene->removeChildByTag(IAP::kSheetTag, true);
        m_pShop->removeFromParentAndCleanup(true);
        m_pShop = nullptr;
    }
}

// A second tap while a purchase runs is ignored, and a shop closed during its purchase only
// hides: the purchase ends as usual and the hall's button shows the same shop again.
TEST_F(ShopRoadTest, OnePurchaseAtATimeAlsoWhenTheShopIsClosed) {
    StartAndLogIn();
    OpenShop();
    // The three taps in one frame: the order's answer cannot put the store's sheet over the
    // shop before the close is tapped.
    ASSERT_TRUE(TapItemsInOneFrame(m_pShop, {kTier5Tag, 4, BuyUILayer::kCloseTag}));  // 4: tier 1
    advance(0.3f);
    ASSERT_EQ(All<BuyUILayer>(m_pScene).size(), 1u);
    EXPECT_FALSE(m_pShop->isVisible());
    EXPECT_TRUE(PayOverlay());

    ASSERT_TRUE(WaitForSheet());
    TapSheet(IAP::kSheetBuyTag);
    ASSERT_TRUE(TickUntil(
        [&] { return SuccessDialogs() == 1 && g_GlobalUnits.m_UserData.lBankScore == kDemoBank + kTier5Gold; },
        kFrame));
    EXPECT_FALSE(PayOverlay());
    ASSERT_EQ(web->GetOrders().size(), 1u);
    EXPECT_EQ(web->GetOrders()[0].nScore, kTier5Gold);
    EXPECT_EQ(IAP::GetRequestedProducts(), std::vector<std::string>{"b.x5"});
    const std::vector<tagBuyRecord> records = RecordFile();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].wPackIndex, 5);
    EXPECT_EQ(records[0].cbState, 1);

    BuyUILayer* pHidden = m_pShop;
    advance(0.3f);
    ASSERT_TRUE(TapItem(All<BuySuccessLayer>(m_pScene)[0], 0));
    advance(0.3f);
    OpenShop();
    EXPECT_EQ(m_pShop, pHidden);
    EXPECT_FALSE(m_pShop->IsPaying());
}

// A pack tapped while the closed shop shrinks away buys nothing: the shop that goes would
// leave its waiting overlay behind and drop the store's answer. The next shop buys as usual,
// and its order is the only one the web host got.
TEST_F(ShopRoadTest, APackTappedWhileTheShopClosesBuysNothing) {
    StartAndLogIn();
    OpenShop();
    ASSERT_TRUE(TapItem(m_pShop, BuyUILayer::kCloseTag));
    advance(0.1f);
    ASSERT_EQ(All<BuyUILayer>(m_pScene).size(), 1u) << "still shrinking";
    ASSERT_TRUE(TapItem(m_pShop, kTier5Tag));
    EXPECT_FALSE(m_pShop->IsPaying());
    EXPECT_FALSE(PayOverlay());
    advance(0.3f);
    EXPECT_TRUE(All<BuyUILayer>(m_pScene).empty());
    EXPECT_FALSE(PayOverlay());

    OpenShop();
    ASSERT_TRUE(TapItem(m_pShop, 4));  // tier 1
    ASSERT_TRUE(WaitForSheet());
    TapSheet(IAP::kSheetBuyTag);
    ASSERT_TRUE(TickUntil(
        [&] { return SuccessDialogs() == 1 && g_GlobalUnits.m_UserData.lBankScore == kDemoBank + 108000; }, kFrame));
    EXPECT_FALSE(PayOverlay());
    ASSERT_EQ(web->GetOrders().size(), 1u);
    EXPECT_EQ(web->GetOrders()[0].nScore, 108000);
    EXPECT_EQ(IAP::GetRequestedProducts(), std::vector<std::string>{"b.x1"});
    EXPECT_EQ(RecordFile().size(), 1u);
    EXPECT_EQ(ServerBank(), kDemoBank + 108000);
}

// A shop taken away during its purchase takes its waiting overlay with it, and the store's
// answer that comes afterwards reaches nothing.
TEST_F(ShopRoadTest, AShopTakenAwayDuringItsPurchaseTakesItsOverlay) {
    StartAndLogIn();
    OpenShop();
    ASSERT_TRUE(TapItem(m_pShop, kTier5Tag));
    ASSERT_TRUE(WaitForSheet());
    m_pShop->removeFromParentAndCleanup(true);
    m_pShop = nullptr;
    EXPECT_FALSE(PayOverlay());
    TapSheet(IAP::kSheetCancelTag);
    ASSERT_TRUE(TickUntil([] { return IAP::GetFinishedCount() == 1; }, kFrame));
    tick(kFrame, 2);
    EXPECT_FALSE(PayOverlay());
    EXPECT_TRUE(Texts(m_pScene).empty());
    EXPECT_EQ(ServerBank(), kDemoBank);
}

// The pay-order controller's order: the overlay, the signed request of the order-number
// object, the purchase recorded with the 5 % of recharge type 2, and the pay string and the
// order string handed to the platform.
TEST_F(ShopRoadTest, PayOrderControllerRecordsTheOrder) {
    m_pScene = runScene();
    screentest::LoadHallSheets();
    g_GlobalUnits.m_UserData.dwUserID = kDemo01;
    OpenLobbySession(kDemo01);
    ClearPlatformCalls();
    CPayManager::getInstance()->StartPay(kDemo01, 3, 6, 399, "ignored", 2, 3);
    EXPECT_TRUE(PayOverlay());
    EXPECT_EQ(PlatformTexts(), std::vector<std::string>{"100 10001,6,418,0.1.0.4,2,3"});
    ASSERT_TRUE(TickUntil([] { return !RecordFile().empty(); }, kFrame));
    const std::vector<hallweb::OrderRecord> orders = web->GetOrders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].nScore, 418);
    EXPECT_EQ(orders[0].nInfullType, 2);
    EXPECT_NE(web->GetRequests()[0].strTarget.find("&kindId=0&sign="), std::string::npos);
    const std::vector<tagBuyRecord> records = RecordFile();
    EXPECT_EQ(records[0].lAmount, 418);
    EXPECT_EQ(records[0].lPrice, 6);
    EXPECT_EQ(records[0].wPackIndex, 3);
    EXPECT_EQ(records[0].cbCurrency, 1);
    EXPECT_EQ(orders[0].strOrderNum, records[0].szOrderNum);
    EXPECT_EQ(PlatformTexts(), (std::vector<std::string>{"100 10001,6,418,0.1.0.4,2,3",
                                                         "100 " + orders[0].strOrderNum + ",10001,6,418,0.1.0.4,2,3"}));
    EXPECT_TRUE(PayOverlay()) << "the platform carries on from here";
}

// The single player's order (user id 0) pays in copper coins; recharge type 1 adds the reply's
// extra text to the order string, and a single comma when the extra text is empty.
TEST_F(ShopRoadTest, PayOrderOfTheSinglePlayerAndItsExtraText) {
    m_pScene = runScene();
    screentest::LoadHallSheets();
    std::remove(Writable(BuyRecordFileName(0)).c_str());
    ClearPlatformCalls();
    CPayManager* pPay = CPayManager::getInstance();
    pPay->StartPay(0, 1, 4, 40000, "", 1, 14);
    EXPECT_EQ(PlatformTexts(), std::vector<std::string>{"100 0,4,40000,0.1.0.4,1,14"});
    std::vector<tagBuyRecord> records;
    ASSERT_TRUE(TickUntil([&] {
        LoadBuyRecordFile(0, &records);
        return !records.empty();
    }, kFrame));
    EXPECT_EQ(records[0].cbCurrency, 2);
    EXPECT_EQ(records[0].lAmount, 40000);
    const std::string strOrder = records[0].szOrderNum;
    ASSERT_EQ(PlatformTexts().size(), 2u);
    EXPECT_EQ(PlatformTexts()[1], "100 " + strOrder + ",0,4,40000,0.1.0.4,1,14,<order><ordernum>" + strOrder +
                                      "</ordernum></order>");

    pPay->SetOrderExtra("");
    pPay->OnOrderNum("A1");
    EXPECT_EQ(PlatformTexts().back(), "100 A1,0,4,40000,0.1.0.4,1,14,");
    g_GlobalUnits.ClearBuyRecords();
    std::remove(Writable(BuyRecordFileName(0)).c_str());
}

}  // namespace
