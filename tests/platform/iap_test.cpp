// The desktop store behind the store bridge: the product table, answers on a later frame (never
// inside buy), the payment sheet that the player confirms or cancels, scripted answers, and
// disabled payments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "IAP.h"

using namespace cocos2d;
using testsupport::tick;

namespace {

struct Report {
    bool bSuccess;
    std::string strText;
};
std::vector<Report> s_Reports;
void Record(bool bSuccess, const char* pszText) { s_Reports.push_back({bSuccess, pszText ? pszText : ""}); }

class IAPTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        m_pScene = runScene();
        IAP::ResetStore();
        s_Reports.clear();
        m_pStore = new IAP(&Record);
    }
    void TearDown() override {
        m_pStore->release();
        IAP::ResetStore();
        EngineTest::TearDown();
    }
    CCNode* Sheet() { return m_pScene->getChildByTag(IAP::kSheetTag); }
    void TapSheet(int nTag) {
        CCNode* pButton = Sheet()->getChildByTag(nTag);
        ASSERT_NE(pButton, nullptr);
        const CCPoint p = pButton->convertToWorldSpace(
            CCPoint(pButton->getContentSize().width / 2, pButton->getContentSize().height / 2));
        testsupport::tap(p.x, p.y);
    }

    CCScene* m_pScene = nullptr;
    IAP* m_pStore = nullptr;
};

TEST(IAPProducts, IndexesTenToTwentyTwoNameTheStoresProducts) {
    EXPECT_STREQ(IAP::ProductIdentifier(10), "b.x1");
    EXPECT_STREQ(IAP::ProductIdentifier(14), "b.x5");
    EXPECT_STREQ(IAP::ProductIdentifier(17), "b.x8");
    EXPECT_STREQ(IAP::ProductIdentifier(18), "com.qv.6w.coins");
    EXPECT_STREQ(IAP::ProductIdentifier(19), "com.qv.18W.coins");
    EXPECT_STREQ(IAP::ProductIdentifier(22), "com.qv.168w.coins");
    for (int nIndex : {-1, 0, 9, 23, 1000}) EXPECT_EQ(IAP::ProductIdentifier(nIndex), nullptr) << nIndex;
}

// The player confirms on the sheet: the receipt comes a frame later, the transaction finished.
TEST_F(IAPTest, ConfirmedPaymentReportsItsReceiptOnALaterFrame) {
    m_pStore->buy(14);
    EXPECT_EQ(Sheet(), nullptr);  // the store answers the product request on a later frame
    tick(0, 2);
    ASSERT_NE(Sheet(), nullptr);
    EXPECT_TRUE(s_Reports.empty());
    TapSheet(IAP::kSheetBuyTag);
    EXPECT_EQ(Sheet(), nullptr);
    EXPECT_TRUE(s_Reports.empty()) << "the tap's frame does not answer yet";
    tick(0);
    ASSERT_EQ(s_Reports.size(), 1u);
    EXPECT_TRUE(s_Reports[0].bSuccess);
    EXPECT_NE(s_Reports[0].strText.find("\"product_id\":\"b.x5\""), std::string::npos) << s_Reports[0].strText;
    EXPECT_EQ(IAP::GetFinishedCount(), 1);
    EXPECT_EQ(IAP::GetRequestedProducts(), std::vector<std::string>{"b.x5"});
    tick(0, 3);
    EXPECT_EQ(s_Reports.size(), 1u);
}

TEST_F(IAPTest, CancelledOnTheSheetAndScriptedOutcomesReportInOrder) {
    m_pStore->buy(10);
    tick(0, 2);
    TapSheet(IAP::kSheetCancelTag);
    tick(0);
    ASSERT_EQ(s_Reports.size(), 1u);
    EXPECT_FALSE(s_Reports[0].bSuccess);
    EXPECT_EQ(s_Reports[0].strText, "购买失败了，请稍后重试。");

    // Two purchases under way: each keeps its own product, answers come in order.
    IAP::Script(IAP::Outcome::Purchased);
    IAP::Script(IAP::Outcome::Failed);
    m_pStore->buy(19);
    m_pStore->buy(12);
    tick(0, 3);
    EXPECT_EQ(Sheet(), nullptr);
    ASSERT_EQ(s_Reports.size(), 3u);
    EXPECT_TRUE(s_Reports[1].bSuccess);
    EXPECT_NE(s_Reports[1].strText.find("com.qv.18W.coins"), std::string::npos);
    EXPECT_FALSE(s_Reports[2].bSuccess);
    EXPECT_EQ(s_Reports[2].strText, "购买失败了，请稍后重试。");
    EXPECT_EQ(IAP::GetFinishedCount(), 3);

    IAP::Script(IAP::Outcome::Purchased, "given receipt");
    m_pStore->buy(11);
    tick(0, 3);
    ASSERT_EQ(s_Reports.size(), 4u);
    EXPECT_EQ(s_Reports[3].strText, "given receipt");
}

TEST_F(IAPTest, DisabledPaymentsShowTheAlertAndEndThePurchase) {
    IAP::SetPaymentsAllowed(false);
    m_pStore->buy(10);
    ASSERT_NE(Sheet(), nullptr);
    EXPECT_NE(Sheet()->getChildByTag(IAP::kSheetCloseTag), nullptr);
    EXPECT_EQ(Sheet()->getChildByTag(IAP::kSheetBuyTag), nullptr);
    EXPECT_TRUE(IAP::GetRequestedProducts().empty());
    EXPECT_TRUE(s_Reports.empty());
    tick(0, 2);
    ASSERT_EQ(s_Reports.size(), 1u);
    EXPECT_FALSE(s_Reports[0].bSuccess);
    TapSheet(IAP::kSheetCloseTag);
    EXPECT_EQ(Sheet(), nullptr);

    // An index that names no product asks for nothing and reports nothing.
    IAP::SetPaymentsAllowed(true);
    m_pStore->buy(23);
    tick(0, 3);
    EXPECT_EQ(Sheet(), nullptr);
    EXPECT_EQ(s_Reports.size(), 1u);
    EXPECT_TRUE(IAP::GetRequestedProducts().empty());
}

// The sheet is modal: a tap beside its buttons does nothing, and nothing below it is reached.
TEST_F(IAPTest, SheetSwallowsTouchesOutsideItsButtons) {
    m_pStore->buy(13);
    tick(0, 2);
    ASSERT_NE(Sheet(), nullptr);
    testsupport::tap(100, 100);
    testsupport::tap(640, 384);
    ASSERT_NE(Sheet(), nullptr);
    tick(0, 2);
    EXPECT_TRUE(s_Reports.empty());
}

}  // namespace
