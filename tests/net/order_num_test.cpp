// The order reply: which JSON counts as an order number, and what the player sees when the
// reply fails, is refused or cannot be read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AlertMessageLayer.h"
#include "EngineTestSupport.h"
#include "LoadLayer.h"
#include "OrderNum.h"
#include "PayManager.h"

using namespace cocos2d;
using testsupport::ChildrenOf;

namespace {

// Keeps a copy of each order number it is handed, in arrival order, so a test can compare the
// whole history, including an empty number or no call at all.
class OrderProbe : public JniCallback {
public:
    void OnOrderNum(const char* pszOrderNum) override { orders.push_back(pszOrderNum); }
    std::vector<std::string> orders;
};

}  // namespace

// Runs the parser alone, with no scene or callback. Only the string "0" or the integer 0 in ret
// means success, and the other fields are read whatever ret says: "00" with an order number gives
// bSuccess false but still "A1".
TEST(OrderReply, ReadsRetOrderNumExtraAndMessage) {
    struct ReplyCase {
        const char* json;
        bool bSuccess;
        const char* orderNum;
        bool bHasExtra;
        const char* extra;
        const char* msg;
    };
    // A number is turned into text (12345 becomes "12345"), while an object or array leaves the
    // field empty without failing the reply. bHasExtra follows the presence of responseXML, not
    // its value, so null gives true with an empty strExtra.
    const ReplyCase cases[] = {
        {R"({"ret":"0","ordernum":"A1"})", true, "A1", false, "", ""},
        {R"({"ret":0,"ordernum":"A1"})", true, "A1", false, "", ""},
        {R"({"ret":"1","msg":"M"})", false, "", false, "", "M"},
        {R"({"ret":1,"msg":"余额不足"})", false, "", false, "", "余额不足"},
        {R"({"ret":"00","ordernum":"A1"})", false, "A1", false, "", ""},
        {R"({"ret":" 0"})", false, "", false, "", ""},
        {R"({"ret":0.0})", false, "", false, "", ""},
        {R"({"ret":false})", false, "", false, "", ""},
        {R"({"ret":null})", false, "", false, "", ""},
        {R"({"ret":[0]})", false, "", false, "", ""},
        {R"({"ret":{"ret":0}})", false, "", false, "", ""},
        {R"({"ordernum":"A1"})", false, "A1", false, "", ""},
        {R"({"ret":"0"})", true, "", false, "", ""},
        {R"({"ret":"0","ordernum":12345})", true, "12345", false, "", ""},
        {R"({"ret":"0","ordernum":{"a":1},"msg":["x"]})", true, "", false, "", ""},
        {R"({"ret":"0","ordernum":"B2","responseXML":"<x/>"})", true, "B2", true, "<x/>", ""},
        {R"({"ret":"0","responseXML":null})", true, "", true, "", ""},
        {R"({"ret":"0")", false, "", false, "", ""},
        {R"(["ret","0"])", false, "", false, "", ""},
        {"0", false, "", false, "", ""},
        {"<html>busy</html>", false, "", false, "", ""},
        {"", false, "", false, "", ""},
    };
    for (const ReplyCase& c : cases) {
        // The length is in bytes, not characters, which matters for the row with Chinese text.
        const tagOrderReply r = COrderNum::ParseOrderReply(c.json, int(std::string(c.json).size()));
        EXPECT_EQ(r.bSuccess, c.bSuccess) << c.json;
        EXPECT_EQ(r.strOrderNum, c.orderNum) << c.json;
        EXPECT_EQ(r.bHasExtra, c.bHasExtra) << c.json;
        EXPECT_EQ(r.strExtra, c.extra) << c.json;
        EXPECT_EQ(r.strMsg, c.msg) << c.json;
    }
}

TEST(OrderReply, ReadsOnlyTheGivenBytesAndSurvivesDeepNesting) {
    const std::string text = R"({"ret":"0","ordernum":"A1"})" "trailing garbage";
    // The JSON object is exactly 27 bytes long. With 27 the garbage behind it must stay unread;
    // with 26 the closing brace is cut off and the reply fails.
    EXPECT_TRUE(COrderNum::ParseOrderReply(text.data(), 27).bSuccess);
    EXPECT_FALSE(COrderNum::ParseOrderReply(text.data(), 26).bSuccess);
    EXPECT_FALSE(COrderNum::ParseOrderReply(nullptr, 10).bSuccess);
    EXPECT_FALSE(COrderNum::ParseOrderReply(text.data(), -1).bSuccess);

    // Here ret is 0, which alone would mean success, so the false result has to come from the
    // 20000 nested arrays under x.
    const std::string deep = "{\"ret\":0,\"x\":" + std::string(20000, '[') + std::string(20000, ']') + "}";
    EXPECT_FALSE(COrderNum::ParseOrderReply(deep.data(), int(deep.size())).bSuccess);
}

// The pay manager is a singleton that keeps a pointer to m_Probe, a member of the fixture.
// TearDown therefore clears the callback before the fixture and its probe are destroyed.
class OrderNumTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        m_pScene = runScene();
        CPayManager::getInstance()->SetJniCallback(&m_Probe);
    }
    void TearDown() override {
        CPayManager::getInstance()->SetJniCallback(nullptr);
        EngineTest::TearDown();
    }
    // Replies with an order overlay up; true when the overlay stays.
    bool Reply(const std::string& data, int nStatus = 0, int nTag = 1) {
        // The overlay goes up before the reply is delivered, so its absence afterwards can only
        // mean that the reply removed it.
        LoadPayLayer::Show(m_pScene);
        COrderNum::GetInstance()->OnWebResponse(data.c_str(), int(data.size()), "http://127.0.0.1/x", nTag, nStatus);
        return !ChildrenOf<LoadPayLayer>(m_pScene).empty();
    }
    // The one message box on the scene, or null.
    AlertMessageLayer* Box() {
        const auto boxes = ChildrenOf<AlertMessageLayer>(m_pScene);
        // A non-fatal check, because ASSERT macros need a function returning void; with several
        // boxes the first is still returned.
        EXPECT_LE(boxes.size(), 1u);
        return boxes.empty() ? nullptr : boxes[0];
    }

    CCScene* m_pScene = nullptr;
    OrderProbe m_Probe;
};

TEST_F(OrderNumTest, AnOrderNumberGoesToThePayControllerAndTheOverlayStays) {
    EXPECT_TRUE(Reply(R"({"ret":"0","ordernum":"A1","responseXML":"<x/>"})"));
    EXPECT_EQ(m_Probe.orders, std::vector<std::string>{"A1"});
    EXPECT_EQ(Box(), nullptr);
    // Success without an order number is still passed on, as an empty string.
    EXPECT_TRUE(Reply(R"({"ret":0})"));
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(m_Probe.orders, (std::vector<std::string>{"A1", ""}));
}

TEST_F(OrderNumTest, FailuresShowATextAndRemoveTheOverlay) {
    struct FailureCase {
        const char* name;
        std::string data;
        int nStatus;
        const char* text;
    };
    // There are three sources of text: a failed status or an empty body gives the fixed message, a
    // readable reply gives its msg, and a reply without msg or without readable JSON gives a box
    // with empty text.
    const FailureCase cases[] = {
        {"TimeOut", "", HTTP_RESULT_TIMEOUT, "订单编号获取失败！"},
        {"NoConnection", "", HTTP_RESULT_NO_CONNECTION, "订单编号获取失败！"},
        {"EmptyReply", "", 0, "订单编号获取失败！"},
        {"Refused", R"({"ret":"1","msg":"签名错误"})", 0, "签名错误"},
        {"RetAsDoubleZero", R"({"ret":"00","ordernum":"A1","msg":"M"})", 0, "M"},
        {"NotJson", "<html>busy</html>", 0, ""},
        {"NoRet", R"({"ordernum":"A1"})", 0, ""},
    };
    for (const FailureCase& c : cases) {
        EXPECT_FALSE(Reply(c.data, c.nStatus)) << c.name;
        AlertMessageLayer* box = Box();
        // Fatal, since the lines below dereference the box.
        ASSERT_NE(box, nullptr) << c.name;
        ASSERT_EQ(box->m_vecMessages.size(), 1u) << c.name;
        EXPECT_EQ(box->m_vecMessages[0], c.text) << c.name;
        EXPECT_EQ(box->m_nFace, 0) << c.name;
        // Without this the next case would find the old box as well and could read its text.
        RemoveAlertMessageLayers(m_pScene);
    }
    // Two of the cases carry the order number A1, yet neither may reach the pay controller.
    EXPECT_TRUE(m_Probe.orders.empty());
}

// Tag 2 gets neither the order callback nor the failure box, so the tag has to be checked before
// both the status and the body.
TEST_F(OrderNumTest, RepliesOfOtherTagsAreIgnored) {
    EXPECT_TRUE(Reply(R"({"ret":"0","ordernum":"A1"})", 0, 2));
    EXPECT_TRUE(Reply("", HTTP_RESULT_TIMEOUT, 2));
    EXPECT_TRUE(m_Probe.orders.empty());
    EXPECT_EQ(Box(), nullptr);
}
