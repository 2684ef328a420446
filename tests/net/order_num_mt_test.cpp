// The order request end to end: the URL and signature our web host checks, and the reply
// handed back on the main thread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AlertMessageLayer.h"
#include "EngineTestSupport.h"
#include "LoadLayer.h"
#include "MD5.h"
#include "OrderNum.h"
#include "PayManager.h"
#include "WebHost.h"
#include "http_peer.h"

using namespace cocos2d;

namespace {

// Sends order requests to a web host started inside the test and checks both ends of the exchange.
// The fixture points the order code at that host and registers the probe as the pay manager's
// callback. Order() then carries one request through the worker and a frame. After that, a test
// compares the target the host recorded, the order it created, the number the probe received, and
// whether the overlay or a message box is in the scene.
class OrderProbe : public JniCallback {
public:
    void OnOrderNum(const char* pszOrderNum) override { orders.push_back(pszOrderNum); }
    std::vector<std::string> orders;
};

// An MD5 digest is 32 hex digits, so 33 chars leave room for the terminator.
std::string Md5(const std::string& text) {
    char sz[33];
    MD5String(text.c_str(), sz);
    return sz;
}

class OrderNumFlowTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(m_Host.Start("127.0.0.1", 0));
        // Read before the base is replaced, because TearDown puts this value back for later tests.
        m_strOldBase = COrderNum::GetWebHostBase();
        COrderNum::SetWebHostBase(m_Host.GetBaseUrl());
        GCWebClient::GetInstance()->SetRequestTimeouts(httptest::kWaitMs, httptest::kWaitMs);
        m_pScene = runScene();
        CPayManager::getInstance()->SetJniCallback(&m_Probe);
    }
    void TearDown() override {
        // The probe is a member of the fixture, so the manager must drop its pointer before the
        // fixture is destroyed.
        CPayManager::getInstance()->SetJniCallback(nullptr);
        COrderNum::SetWebHostBase(m_strOldBase);
        EngineTest::TearDown();
    }
    // Requests an order with the overlay up and turns frames until the reply is handled.
    void Order(const char* pszParams) {
        LoadPayLayer::Show(m_pScene);
        COrderNum::GetInstance()->RequestOrderNum(pszParams);
        // The wait comes before the frame: only one frame is turned, so a reply finished after it
        // would go unhandled. A failed assertion here leaves Order() only, and the calling test
        // goes on.
        ASSERT_TRUE(GCWebClient::GetInstance()->WaitForWorker(httptest::kWaitMs));
        testsupport::tick(1.0f / 33);
    }
    bool OverlayUp() {
        CCArray* pChildren = m_pScene->getChildren();
        for (unsigned i = 0; pChildren && i < pChildren->count(); ++i)
            if (dynamic_cast<LoadPayLayer*>(pChildren->objectAtIndex(i))) return true;
        return false;
    }
    std::string BoxText() {
        CCArray* pChildren = m_pScene->getChildren();
        for (unsigned i = 0; pChildren && i < pChildren->count(); ++i)
            if (auto* box = dynamic_cast<AlertMessageLayer*>(pChildren->objectAtIndex(i)))
                return box->m_vecMessages.empty() ? std::string() : box->m_vecMessages[0];
        // Tells a scene without a box apart from a box without messages, which gives an empty
        // string.
        return "(none)";
    }

    hallweb::WebHost m_Host;
    std::string m_strOldBase;
    CCScene* m_pScene = nullptr;
    OrderProbe m_Probe;
};

}  // namespace

TEST_F(OrderNumFlowTest, TheBuiltInHostIsALoopbackAddress) {
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(m_strOldBase.rfind("http://127.0.0.1:", 0), 0u) << m_strOldBase;
    EXPECT_NE(m_strOldBase.back(), '/');
}

TEST_F(OrderNumFlowTest, RechargeTypeOneAsksTheBillPageWithoutSignature) {
    Order("7,6,600,1.2.3.4,1,3");
    const auto requests = m_Host.GetRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].strTarget,
              "/Bill/Create.aspx?userId=7&money=6&score=600&version=0.1.0.4&infullType=1&platform=3");
    EXPECT_EQ(requests[0].strBody, "");
    const auto orders = m_Host.GetOrders();
    ASSERT_EQ(orders.size(), 1u);
    // Comparing the whole list also proves that the callback ran exactly once.
    EXPECT_EQ(m_Probe.orders, std::vector<std::string>{orders[0].strOrderNum});
    EXPECT_TRUE(OverlayUp());
    EXPECT_EQ(BoxText(), "(none)");
}

TEST_F(OrderNumFlowTest, OtherTypesAskTheApplePageSignedWithMd5) {
    Order("-1,6,630,1.2.3.4,2,3");
    const auto requests = m_Host.GetRequests();
    ASSERT_EQ(requests.size(), 1u);
    // The signed text keeps userId as -1, while the target carries it as unsigned 32-bit,
    // 4294967295. The two also differ in the place and spelling of kindid.
    const std::string sign =
        Md5("userId=-1&money=6&score=630&infullType=2&kindid=0&platform=3&key=m8cxo27qaz4hvde");
    EXPECT_EQ(requests[0].strTarget, "/PayPhone/CreateApple.aspx?userId=4294967295&money=6&score=630&infullType=2"
                                     "&platform=3&kindId=0&sign=" + sign);
    const auto orders = m_Host.GetOrders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].dwUserID, 4294967295u);
    EXPECT_EQ(orders[0].nScore, 630);
    EXPECT_EQ(m_Probe.orders, std::vector<std::string>{orders[0].strOrderNum});
    EXPECT_TRUE(OverlayUp());
}

TEST_F(OrderNumFlowTest, ARefusalShowsTheHostsTextAndRemovesTheOverlay) {
    // The missing type is 0 too, not 1, so the request goes to the Apple page.
    Order("7,6");  // the rest counts as 0: no score
    ASSERT_EQ(m_Host.GetRequests().size(), 1u);
    EXPECT_EQ(m_Host.GetRequests()[0].strTarget.rfind("/PayPhone/CreateApple.aspx?userId=7&money=6&score=0&", 0), 0u);
    EXPECT_TRUE(m_Host.GetOrders().empty());
    EXPECT_EQ(BoxText(), "订单金额错误");
    EXPECT_FALSE(OverlayUp());
    EXPECT_TRUE(m_Probe.orders.empty());
}

TEST_F(OrderNumFlowTest, ASilentHostEndsInTheFailureText) {
    // 100 ms replaces the limit from SetUp, so the stalled request ends well before the wait in
    // Order() does.
    GCWebClient::GetInstance()->SetRequestTimeouts(httptest::kWaitMs, 100);
    m_Host.SetFault(hallweb::Fault::Stall);
    Order("7,6,600,1.2.3.4,2,3");
    GCWebClient::GetInstance()->SetRequestTimeouts(httptest::kWaitMs, httptest::kWaitMs);
    EXPECT_EQ(BoxText(), "订单编号获取失败！");
    EXPECT_FALSE(OverlayUp());
}
