// The shop without a web host: opening it from the hall, its pages, how it reads the web host's
// order and receipt replies (what the player is told, what happens to the purchase record),
// the purchase-record list, the coin page, and the success and invitation dialogs.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BuySuccessLayer.h"
#include "BuyUILayer.h"
#include "IAP.h"
#include "IAPManager.h"
#include "InviteFriendLayer.h"
#include "LoadLayer.h"
#include "LobbyLayer.h"
#include "hall_test_support.h"
#include "screens_test_support.h"

using namespace cocos2d;
using namespace cocos2d::extension;
using namespace halltest;
using screentest::FindItem;
using screentest::LabelsOf;
using screentest::TapItem;
using testsupport::advance;
using testsupport::tick;

namespace {

// Gold purchases are filed under this id, coin purchases under id 0.
const DWORD kUserID = 10001;

// Looks at direct children only and keeps their order. Objects of derived classes match too, and a
// node without a child array gives an empty list.
template <class T>
std::vector<T*> ChildrenOf(CCNode* pNode) {
    std::vector<T*> out;
    if (CCArray* pChildren = pNode->getChildren())
        for (unsigned int i = 0; i < pChildren->count(); ++i)
            if (T* p = dynamic_cast<T*>(pChildren->objectAtIndex(i))) out.push_back(p);
    return out;
}

// An empty list means the player was told nothing. A list holding one empty string means a message
// box did open, but without text; the order replies rely on that difference.
std::vector<std::string> Texts(CCNode* pScene) {
    std::vector<std::string> texts;
    for (const Box& b : Boxes(pScene)) texts.push_back(b.text);
    return texts;
}

bool HasPayOverlay(CCNode* pScene) { return !ChildrenOf<LoadPayLayer>(pScene).empty(); }

// Reads the stored file instead of the list in memory, so the checks cover what was really written
// to disk.
std::vector<tagBuyRecord> RecordFile(DWORD dwUserID) {
    std::vector<tagBuyRecord> records;
    LoadBuyRecordFile(dwUserID, &records);
    return records;
}

// Runs the shop on the scene of HallTest with the store and the purchase records emptied around
// each test. The tests feed web replies straight into the shop and then look at the scene, the
// record file and the global user data.
class ShopTest : public HallTest {
protected:
    void SetUp() override {
        HallTest::SetUp();
        screentest::LoadHallSheets();
        IAP::ResetStore();
        tagSelfUserData& user = g_GlobalUnits.GetGlobalUserData();
        user.dwUserID = kUserID;
        user.dwGameID = 510001;
        user.lBankScore = 100000;
        // The purchase announcement quotes this nickname, and ReceiptReplies compares the whole
        // sentence.
        CopyFieldText(user.szNickName, "演示玩家一");
        ForgetRecords();
    }
    void TearDown() override {
        IAP::ResetStore();
        ForgetRecords();
        g_GlobalUnits.m_vecInviteItem.clear();
        g_GlobalUnits.m_vecNotice.clear();
        g_GlobalUnits.m_UserData.lScore = 0;
        HallTest::TearDown();
    }
    // Records live in memory and in one file per user id, and coin purchases use id 0. Both files
    // have to go, or a record of an earlier case would be counted in the next one.
    static void ForgetRecords() {
        g_GlobalUnits.ClearBuyRecords();
        for (DWORD id : {DWORD(0), kUserID}) {
            const std::string path = CCFileUtils::sharedFileUtils()->getWritablePath() + BuyRecordFileName(id);
            std::remove(path.c_str());
        }
    }

    LobbyLayer* Hall() {
        LobbyLayer* pHall = LobbyLayer::create(m_pScene);
        tick(0);
        // A login layer that is open at this point is closed, so that it does not lie over the
        // hall the tests tap on.
        if (g_pLoginLayer != nullptr) g_pLoginLayer->CloseLogin();
        advance(0.3f);
        return pHall;
    }
    // Creating the layer does not open it, so onEnter and OpenLayer are called by hand. The 0.3
    // seconds let the opening animation run out before anything is tapped.
    BuyUILayer* OpenShop() {
        BuyUILayer* pShop = BuyUILayer::create(m_pScene);
        pShop->onEnter();
        pShop->OpenLayer();
        advance(0.3f);
        return pShop;
    }
    // Hands the shop a reply as if the web host had sent it. Tag 1 is the answer to an order and
    // tag 2 the answer to a receipt; a status other than 0 means that the request itself failed,
    // whatever the body holds.
    static void Reply(BuyUILayer* pShop, int nTag, const std::string& strBody, int nStatus = 0) {
        pShop->OnWebResponse(strBody.c_str(), static_cast<int>(strBody.size()), "http://127.0.0.1/", nTag, nStatus);
    }
    // A purchase of the tier whose store payment is done: its record holds the receipt.
    static void PaidRecord(const char* pszOrder, WORD wTier, BYTE cbCurrency) {
        // Tiers count from 1 and the tables from 0, so wTier must be at least 1. Tier 3 in
        // currency 1 reads kGoldPackTable[2], the pack of 324000 that the record page test
        // expects.
        const tagPackPrice& pack = cbCurrency == 1 ? kGoldPackTable[wTier - 1] : kCoinPackTable[wTier - 1];
        g_GlobalUnits.AddBuyRecord(cbCurrency == 1 ? kUserID : 0, wTier, cbCurrency, pszOrder, pack.lAmount,
                                   pack.lPrice);
        // Storing the receipt text is what turns an unpaid record (state 2) into a paid one
        // waiting for confirmation (state 0).
        g_GlobalUnits.UpdateBuyRecord(pszOrder, (std::string("json=r&ordernum=") + pszOrder).c_str());
    }
};

TEST_F(ShopTest, HallButtonOpensOneShopWithItsEightPacks) {
    LobbyLayer* pHall = Hall();
    TapButton(pHall, kHallShopButtonTag);
    advance(0.3f);
    std::vector<BuyUILayer*> shops = ChildrenOf<BuyUILayer>(m_pScene);
    ASSERT_EQ(shops.size(), 1u);
    BuyUILayer* pShop = shops[0];
    EXPECT_TRUE(pShop->isVisible());
    EXPECT_EQ(pShop->GetLayerID(), 9);
    EXPECT_EQ(pShop->m_pLobbyLayer, pHall);
    CCNode* pPage = pShop->getChildByTag(BuyUILayer::kGoldPageTag);
    ASSERT_NE(pPage, nullptr);
    // The tags are compared as a whole list, so a missing, additional or reordered pack fails the
    // test.
    EXPECT_EQ(screentest::ItemTags(pPage), (std::vector<int>{4, 5, 6, 7, 8, 35, 36, 37}));
    // Asked again, the hall shows the same shop.
    pHall->ShowShop();
    advance(0.3f);
    EXPECT_EQ(ChildrenOf<BuyUILayer>(m_pScene).size(), 1u);

    // Closing it removes it after the closing animation.
    ASSERT_TRUE(TapItem(pShop, BuyUILayer::kCloseTag));
    advance(0.3f);
    EXPECT_TRUE(ChildrenOf<BuyUILayer>(m_pScene).empty());
    TapButton(pHall, kHallShopButtonTag);
    // No time is advanced here: the new shop must be in the scene as soon as the button is tapped.
    EXPECT_EQ(ChildrenOf<BuyUILayer>(m_pScene).size(), 1u);
}

// The coin page (single-player mode) has five packs; the upper three tiers are not sold.
TEST_F(ShopTest, CoinPageOffersFivePacks) {
    g_GlobalUnits.m_bSingleMode = true;
    BuyUILayer* pShop = OpenShop();
    EXPECT_EQ(screentest::ItemTags(pShop->getChildByTag(BuyUILayer::kGoldPageTag)), (std::vector<int>{4, 5, 6, 7, 8}));
    // Currency 2 and tier 6, the first tier beyond the coin page. The request has to end before
    // any payment state or overlay appears, otherwise the player would be left waiting.
    pShop->IOSPay(2, 6);
    EXPECT_FALSE(pShop->IsPaying());
    EXPECT_FALSE(HasPayOverlay(m_pScene));
    // The mode is a global flag, so it is put back for the tests that follow.
    g_GlobalUnits.m_bSingleMode = false;
}

// An order counts as accepted only when ret is the integer 0 or the text "0" and ordernum is a
// text. Whatever else arrives must leave no record and must not reach the store.
TEST_F(ShopTest, OrderReplies) {
    struct Case {
        const char* name;
        std::string body;
        int nStatus;
        bool bOrdered;  // recorded unpaid and sent to the store
        const char* pszMessage;
    };
    // A ret that is not accepted shows the reply's msg, or an empty box when there is none; "00",
    // 0.0 and a missing ret all fall in this group. A failed request or an accepted ret without a
    // usable order number shows the fixed order number message instead.
    const Case cases[] = {
        {"RetText", R"({"ret":"0","ordernum":"A1"})", 0, true, nullptr},
        {"RetNumber", R"({"ret":0,"ordernum":"A1","msg":"ok"})", 0, true, nullptr},
        {"RetTextDoubleZero", R"({"ret":"00","ordernum":"A1","msg":"M"})", 0, false, "M"},
        {"RetOne", R"({"ret":"1","msg":"签名错误"})", 0, false, "签名错误"},
        {"RetMissing", R"({"ordernum":"A1","msg":"M"})", 0, false, "M"},
        {"RetMissingNoMsg", R"({"ordernum":"A1"})", 0, false, ""},
        {"RetFloat", R"({"ret":0.0,"ordernum":"A1"})", 0, false, ""},
        {"NotJson", "<html>", 0, false, ""},
        {"NoOrderNumber", R"({"ret":0})", 0, false, "订单编号获取失败！"},
        {"OrderNumberNotText", R"({"ret":0,"ordernum":12})", 0, false, "订单编号获取失败！"},
        {"TimedOut", "", 8, false, "订单编号获取失败！"},
        {"Refused", "", 2, false, "订单编号获取失败！"},
    };
    BuyUILayer* pShop = OpenShop();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ForgetRecords();
        IAP::ResetStore();
        // Message boxes stay in the scene until removed, so a box of the previous case would
        // otherwise show up in Texts.
        RemoveAlertMessageLayers(m_pScene);
        // Sets up what a started purchase leaves behind. The reply brings only the order number,
        // so the pack for the record comes from the shop's own currency and tier fields.
        LoadPayLayer::Show(m_pScene);
        pShop->m_cbPayCurrency = 1;
        pShop->m_wPayTier = 5;
        Reply(pShop, 1, c.body, c.nStatus);
        tick(0, 3);
        const std::vector<tagBuyRecord> records = RecordFile(kUserID);
        if (c.bOrdered) {
            EXPECT_TRUE(Texts(m_pScene).empty());
            EXPECT_TRUE(HasPayOverlay(m_pScene)) << "the overlay stays while the store sells";
            ASSERT_EQ(records.size(), 1u);
            EXPECT_STREQ(records[0].szOrderNum, "A1");
            // State 2 is unpaid. The record is written before the store has answered, so the order
            // number is already on disk if the payment is interrupted.
            EXPECT_EQ(records[0].cbState, 2);
            EXPECT_EQ(records[0].wPackIndex, 5);
            EXPECT_EQ(records[0].lAmount, 2304000);
            EXPECT_EQ(records[0].lPrice, 128);
            // Tier 5 must lead to exactly one store request. The store is reset for each case, so
            // requests do not add up over the loop.
            EXPECT_EQ(IAP::GetRequestedProducts(), std::vector<std::string>{"b.x5"});
            // The shop has to be the registered receiver, or the store's result would not come
            // back to it. The cast gives the address of the callback base, which can differ from
            // that of the shop itself.
            EXPECT_EQ(CIAPManager::getInstance()->m_pBuyCallBack, static_cast<CppBuyCallBack*>(pShop));
        } else {
            EXPECT_EQ(Texts(m_pScene), std::vector<std::string>{c.pszMessage});
            EXPECT_FALSE(HasPayOverlay(m_pScene));
            EXPECT_TRUE(records.empty());
            EXPECT_TRUE(IAP::GetRequestedProducts().empty());
        }
    }
}

// Each case starts from one paid record and checks together what a receipt reply changes: the
// overlay, the record file, the message, the success dialog, the score and the announcements.
TEST_F(ShopTest, ReceiptReplies) {
    struct Case {
        const char* name;
        std::string body;
        int nStatus;
        bool bSingleMode;
        bool bConfirmed;
        const char* pszMessage;
    };
    // With ret accepted, status decides: 1 confirms, 2 is a failed verification and anything else
    // gets the general failure text. In single-player mode even a refusal with ret "1" confirms
    // the purchase, and its msg is not shown.
    const Case cases[] = {
        {"Confirmed", R"({"ret":0,"status":1,"ordernum":"A1"})", 0, false, true, nullptr},
        {"ConfirmedTexts", R"({"ret":"0","status":"1"})", 0, false, true, nullptr},
        {"VerificationFailed", R"({"ret":0,"status":2})", 0, false, false, "充值校验失败！"},
        {"OtherStatus", R"({"ret":0,"status":3})", 0, false, false, "充值失败，请联系在线客服！"},
        {"StatusMissing", R"({"ret":0})", 0, false, false, "充值失败，请联系在线客服！"},
        {"NotJson", "oops", 0, false, false, "充值失败，请联系在线客服！"},
        {"Refused", R"({"ret":1,"msg":"订单不存在"})", 0, false, false, "订单不存在"},
        {"RefusedOffline", R"({"ret":"1","msg":"x"})", 0, true, true, nullptr},
        {"TimedOut", "", 8, false, false, "充值校验超时！"},
    };
    Hall();  // the hall takes the score refresh and the announcements
    BuyUILayer* pShop = OpenShop();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ForgetRecords();
        RemoveAlertMessageLayers(m_pScene);
        // The dialogs are counted per case, so one left from an earlier confirmation has to go
        // first.
        for (BuySuccessLayer* p : ChildrenOf<BuySuccessLayer>(m_pScene)) p->removeFromParentAndCleanup(true);
        g_GlobalUnits.m_vecNotice.clear();
        g_GlobalUnits.m_bSingleMode = c.bSingleMode;
        // Single-player purchases are paid in currency 2 and filed under id 0, which is why the
        // file read below depends on the mode too.
        const BYTE cbCurrency = c.bSingleMode ? 2 : 1;
        PaidRecord("A1", 3, cbCurrency);
        // A known starting score makes the credit visible: tier 3 of the coin packs adds 1800000,
        // so the offline case must end at 1800500 and the others at 500.
        g_GlobalUnits.m_UserData.lScore = 500;
        LoadPayLayer::Show(m_pScene);
        // The reply need not name the order, as ConfirmedTexts shows, so the shop finds the record
        // through its own order number.
        pShop->m_strOrderNum = "A1";
        pShop->m_cbPayCurrency = cbCurrency;
        pShop->m_wPayTier = 3;
        Reply(pShop, 2, c.body, c.nStatus);
        tick(0);

        EXPECT_FALSE(HasPayOverlay(m_pScene));
        const std::vector<tagBuyRecord> records = RecordFile(c.bSingleMode ? 0 : kUserID);
        ASSERT_EQ(records.size(), 1u);
        // State 1 is confirmed. After a failure the record stays at 0 with its receipt kept, so
        // the player can send it again from the record page.
        EXPECT_EQ(records[0].cbState, c.bConfirmed ? 1 : 0);
        EXPECT_EQ(ChildrenOf<BuySuccessLayer>(m_pScene).size(), c.bConfirmed ? 1u : 0u);
        if (c.pszMessage)
            EXPECT_EQ(Texts(m_pScene), std::vector<std::string>{c.pszMessage});
        else
            EXPECT_TRUE(Texts(m_pScene).empty());
        // Coins are credited at once; gold comes from the lobby's score reply. A confirmation
        // by the web host (not the offline one) announces it from the shop and the dialog.
        EXPECT_EQ(g_GlobalUnits.m_UserData.lScore, c.bConfirmed && c.bSingleMode ? 500 + 1800000 : 500);
        const size_t nNotices = !c.bConfirmed ? 0 : c.bSingleMode ? 1 : 2;
        ASSERT_EQ(g_GlobalUnits.m_vecNotice.size(), nNotices);
        if (nNotices > 0) {
            EXPECT_STREQ(g_GlobalUnits.m_vecNotice[0].szText, "恭喜玩家： 演示玩家一 在手机平台充值成功！");
        }
    }
    g_GlobalUnits.m_bSingleMode = false;

    // A confirmation for a purchase confirmed before changes nothing and opens no dialog.
    for (BuySuccessLayer* p : ChildrenOf<BuySuccessLayer>(m_pScene)) p->removeFromParentAndCleanup(true);
    ForgetRecords();
    PaidRecord("A2", 1, 1);
    pShop->m_strOrderNum = "A2";
    pShop->m_cbPayCurrency = 1;
    pShop->m_wPayTier = 1;
    Reply(pShop, 2, R"({"ret":0,"status":1})");
    // The first reply moves A2 to confirmed; this second one finds it so and must not open another
    // dialog. Without that rule a repeated reply could credit a purchase twice.
    Reply(pShop, 2, R"({"ret":0,"status":1})");
    tick(0);
    EXPECT_EQ(ChildrenOf<BuySuccessLayer>(m_pScene).size(), 1u);
}

TEST_F(ShopTest, RecordPageListsTheNewestFirstWithItsStates) {
    // The records are added in the order OLD1, MID2, NEW3, but OLD1 is changed last. The page must
    // still list it at the bottom, so the order follows the creation of a record and not its last
    // change.
    g_GlobalUnits.AddBuyRecord(kUserID, 4, 1, "OLD1", 1224000, 68);
    PaidRecord("MID2", 3, 1);
    g_GlobalUnits.AddBuyRecord(kUserID, 3, 1, "NEW3", 324000, 18);
    g_GlobalUnits.UpdateBuyRecord("OLD1", "json=x&ordernum=OLD1");
    g_GlobalUnits.CheckBuyRecord("OLD1", false);
    g_GlobalUnits.ClearBuyRecords();  // the page reads them from the file

    BuyUILayer* pShop = OpenShop();
    ASSERT_TRUE(TapItem(pShop, BuyUILayer::kRecordPageButtonTag));
    CCNode* pPage = pShop->getChildByTag(BuyUILayer::kRecordPageTag);
    ASSERT_NE(pPage, nullptr);
    EXPECT_EQ(pShop->getChildByTag(BuyUILayer::kGoldPageTag), nullptr);
    ASSERT_NE(pShop->m_pPageTable, nullptr);
    EXPECT_EQ(pShop->numberOfCellsInTableView(pShop->m_pPageTable), 3u);
    // The button of the page being shown is drawn with its disabled picture.
    EXPECT_FALSE(screentest::SpritesOf(pPage, "bt_buy_record_disable.png").empty());

    struct Row {
        const char* pszOrder;
        const char* pszAmount;
        const char* pszState;  // null: the re-send button
    } rows[] = {{"NEW3", "324000两", "未付款"}, {"MID2", "324000两", nullptr}, {"OLD1", "1224000两", "已完成"}};
    // Row i carries the button tag kFirstRowButtonTag + i. Only MID2 in row 1 has a receipt still
    // to confirm, so only the tag with offset 1 may be found.
    for (unsigned int i = 0; i < 3; ++i) {
        SCOPED_TRACE(rows[i].pszOrder);
        CCTableViewCell* pCell = pShop->m_pPageTable->cellAtIndex(i);
        ASSERT_NE(pCell, nullptr);
        EXPECT_EQ(LabelsOf(pCell, rows[i].pszOrder).size(), 1u);
        EXPECT_EQ(LabelsOf(pCell, rows[i].pszAmount).size(), 1u);
        if (rows[i].pszState) {
            EXPECT_EQ(LabelsOf(pCell, rows[i].pszState).size(), 1u);
            EXPECT_EQ(FindItem(pCell, BuyUILayer::kFirstRowButtonTag + static_cast<int>(i)), nullptr);
        } else {
            EXPECT_NE(FindItem(pCell, BuyUILayer::kFirstRowButtonTag + static_cast<int>(i)), nullptr);
        }
    }
    ASSERT_TRUE(TapItem(pShop, BuyUILayer::kGoldPageButtonTag));
    EXPECT_EQ(pShop->getChildByTag(BuyUILayer::kRecordPageTag), nullptr);
    // The table goes away with its page, so the pointer has to be cleared too; otherwise it would
    // point to a released object.
    EXPECT_EQ(pShop->m_pPageTable, nullptr);
    EXPECT_NE(pShop->getChildByTag(BuyUILayer::kGoldPageTag), nullptr);
}

// An amount is shortened only when it is a whole number of ten thousands and nothing is lost:
// 11120000 becomes 1112万, while 1224000 (122.4 ten thousands) and 90001 are written out. Currency
// 1 is counted in 两 and currency 2 in 文.
TEST(ShopAmountText, TenThousandsAndUnits) {
    EXPECT_EQ(BuyUILayer::AmountText(1, 1224000), "1224000两");
    EXPECT_EQ(BuyUILayer::AmountText(1, 11120000), "1112万两");
    EXPECT_EQ(BuyUILayer::AmountText(2, 1800000), "180万文");
    EXPECT_EQ(BuyUILayer::AmountText(2, 90001), "90001文");
}

// The invitation page (two friends per row) opens the invitation dialog for a friend.
TEST_F(ShopTest, InvitationPageOpensTheInvitationDialog) {
    // Three friends, so that the last row is only half filled; the second one has already been
    // rewarded.
    tagInviteItem a = {}, b = {}, c = {};
    CopyFieldText(a.szName, "小明");
    CopyFieldText(a.szPhone, "13812345678");
    CopyFieldText(b.szName, "小红");
    b.cbReceived = 1;
    CopyFieldText(c.szName, "小刚");
    g_GlobalUnits.m_vecInviteItem = {a, b, c};
    BuyUILayer* pShop = OpenShop();
    pShop->ShowInviteList();
    EXPECT_EQ(pShop->m_pPageTable, nullptr) << "no invitation page, no list";
    pShop->ClearPage();
    // A bare node with the page's tag is enough for the list to be built. ClearPage has removed
    // the gold page before that, so only this page is present.
    pShop->addChild(CCNode::create(), 0, BuyUILayer::kInvitePageTag);
    pShop->ShowInviteList();
    ASSERT_NE(pShop->m_pPageTable, nullptr);
    // Three friends at two per row need two rows, the count being rounded up.
    EXPECT_EQ(pShop->numberOfCellsInTableView(pShop->m_pPageTable), 2u);
    CCTableViewCell* pFirst = pShop->m_pPageTable->cellAtIndex(0);
    ASSERT_NE(pFirst, nullptr);
    // Row 0 holds friends 0 and 1. The rewarded friend 1 shows the received text in place of a
    // button, so the tag with offset 1 must be missing.
    EXPECT_EQ(LabelsOf(pFirst, "已领取").size(), 1u);
    EXPECT_NE(FindItem(pFirst, BuyUILayer::kFirstRowButtonTag), nullptr);
    EXPECT_EQ(FindItem(pFirst, BuyUILayer::kFirstRowButtonTag + 1), nullptr);

    ASSERT_TRUE(TapItem(pFirst, BuyUILayer::kFirstRowButtonTag));
    advance(0.3f);
    std::vector<InviteFriendLayer*> dialogs = ChildrenOf<InviteFriendLayer>(m_pScene);
    ASSERT_EQ(dialogs.size(), 1u);
    // The dialog points into the global list instead of holding a copy, so the list must not be
    // cleared or resized while the dialog is open.
    EXPECT_EQ(dialogs[0]->m_pInviteItem, &g_GlobalUnits.m_vecInviteItem[0]);
    EXPECT_EQ(CPayManager::getInstance()->m_pJniCallback, static_cast<JniCallback*>(pShop));
    dialogs[0]->removeFromParentAndCleanup(true);
    pShop->removeFromParentAndCleanup(true);
    // Removing the shop must also take it out of the pay manager, which would otherwise call a
    // deleted object.
    EXPECT_EQ(CPayManager::getInstance()->m_pJniCallback, nullptr);
}

// A number needs exactly 11 characters and a known mobile prefix; 123 and 140 are refused. The
// characters after the prefix are not checked, so "147abcdefgh" passes.
TEST(InviteFriendText, MobileNumbersAndLineFeeds) {
    struct Case {
        const char* pszPhone;
        bool bMobile;
    } cases[] = {{"13812345678", true}, {"18612345678", true},   {"147abcdefgh", true}, {"12312345678", false},
                 {"1381234567", false}, {"138123456789", false}, {"", false},           {"14012345678", false}};
    for (const Case& c : cases) EXPECT_EQ(InviteFriendLayer::IsMobileNumber(c.pszPhone), c.bMobile) << c.pszPhone;
    // Line feeds are removed inside the text as well as at both ends.
    std::string text = "\n小\n明\n\n";
    InviteFriendLayer::TrimText(text);
    EXPECT_EQ(text, "小明");
}

TEST_F(ShopTest, InvitationDialogSendsOnlyToAMobileNumber) {
    tagInviteItem item = {};
    // The name holds a line feed on purpose: the invitation below must start with the name in one
    // piece.
    CopyFieldText(item.szName, "小\n明");
    CopyFieldText(item.szPhone, "12312345678");
    for (const char* pszPhone : {"12312345678", "13912345678"}) {
        SCOPED_TRACE(pszPhone);
        CopyFieldText(item.szPhone, pszPhone);
        RemoveAlertMessageLayers(m_pScene);
        InviteFriendLayer* pInvite = InviteFriendLayer::create(m_pScene);
        pInvite->SetInviteItem(&item);
        pInvite->onEnter();
        pInvite->OpenLayer();
        advance(0.3f);
        ASSERT_NE(m_pScene->getChildByTag(10000), nullptr) << "the hall is dimmed";
        const std::string strText = pInvite->InviteText();
        // Searching backwards from position 0 can match only at the very start, so this checks
        // what the text begins with.
        EXPECT_EQ(strText.rfind("小明和我一起玩《街机青锋录》吧！", 0), 0u) << strText;
        EXPECT_NE(strText.find("地址：\n"), std::string::npos);
        EXPECT_EQ(LabelsOf(pInvite, "    " + strText).size(), 1u);
        ASSERT_TRUE(TapItem(pInvite, 0));
        advance(0.3f);
        // The dialog and the dimming layer behind it have to disappear together, whether or not
        // the number was accepted.
        EXPECT_TRUE(ChildrenOf<InviteFriendLayer>(m_pScene).empty());
        EXPECT_EQ(m_pScene->getChildByTag(10000), nullptr);
        // The second digit tells the two cases apart: 123... is refused with a message, 139... is
        // sent without one.
        if (pszPhone[1] == '2')
            EXPECT_EQ(Texts(m_pScene), std::vector<std::string>{"您发送的手机号码有误，邀请失败了..."});
        else
            EXPECT_TRUE(Texts(m_pScene).empty());
    }
}

// The success dialog refreshes the score and announces the purchase; it sits above the shop.
TEST_F(ShopTest, SuccessDialogAnnouncesAndCloses) {
    Hall();
    BuySuccessLayer* pDialog = BuySuccessLayer::create(m_pScene);
    pDialog->onEnter();
    pDialog->OpenLayer();
    advance(0.3f);
    // Opening the dialog adds one announcement by itself. This is why a confirmation by the web
    // host, where the shop adds its own, ends with two.
    ASSERT_EQ(g_GlobalUnits.m_vecNotice.size(), 1u);
    EXPECT_EQ(g_GlobalUnits.m_vecNotice[0].nShowOnce, 1);
    EXPECT_EQ(pDialog->getZOrder(), 3);
    for (int nTag : {0, kReelCloseButtonTag}) {
        CCMenu* pMenu = dynamic_cast<CCMenu*>(pDialog->getChildByTag(nTag));
        ASSERT_NE(pMenu, nullptr) << nTag;
        // In cocos2d a lower priority value receives touches earlier. Both menus need the same low
        // value to be reached before layers with a higher one.
        EXPECT_EQ(pMenu->getTouchPriority(), -386) << nTag;
    }
    EXPECT_FALSE(screentest::SpritesOf(pDialog, "PaySuccess.png").empty());
    // A touch beside the buttons stays with the dialog.
    TapAt(CCPoint(100, 100));
    ASSERT_EQ(ChildrenOf<BuySuccessLayer>(m_pScene).size(), 1u);
    ASSERT_TRUE(TapItem(pDialog, 0));
    EXPECT_EQ(ChildrenOf<BuySuccessLayer>(m_pScene).size(), 1u) << "closes with its animation";
    advance(0.3f);
    EXPECT_TRUE(ChildrenOf<BuySuccessLayer>(m_pScene).empty());

    pDialog = BuySuccessLayer::create(m_pScene);
    pDialog->onEnter();
    pDialog->OpenLayer();
    advance(0.3f);
    // The close button removes the dialog at once, so no time is advanced before the check, unlike
    // the button with tag 0 above.
    ASSERT_TRUE(TapItem(pDialog, kReelCloseButtonTag));
    EXPECT_TRUE(ChildrenOf<BuySuccessLayer>(m_pScene).empty());
}

TEST(IAPManager, ForwardsResultsToTheRegisteredReceiverOnly) {
    struct Receiver : CppBuyCallBack {
        void OnBuyResult(bool bSuccess, const char* pszText) override { texts.push_back(pszText); }
        std::vector<std::string> texts;
    } receiver;
    CIAPManager* pIAP = CIAPManager::getInstance();
    // The manager is shared by the whole program, so a receiver left by another test is taken out
    // first. The result sent next has nobody to go to and must be dropped, not kept for the next
    // receiver.
    pIAP->SetBuyCallBack(nullptr);
    pIAP->NotifyBuyResult(true, "dropped");
    pIAP->SetBuyCallBack(&receiver);
    pIAP->NotifyBuyResult(false, "kept");
    // The receiver lives on the stack, so it is taken out before the test ends; the manager would
    // otherwise keep a pointer to a dead object.
    pIAP->SetBuyCallBack(nullptr);
    EXPECT_EQ(receiver.texts, std::vector<std::string>{"kept"});
}

}  // namespace
