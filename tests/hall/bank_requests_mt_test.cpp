// What the bank's buttons send to our lobby server, field by field, and what they refuse to send:
// every check of the typed amounts, ids and passwords shows its message and sends nothing, and
// only the server's answers move the balances.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AlertMessageLayer.h"
#include "GameBank.h"
#include "LedgerAuditSupport.h"
#include "LobbyServer.h"
#include "LobbySocketSink.h"
#include "MD5.h"
#include "NetCommands.h"
#include "bank_test_support.h"

using namespace cocos2d;
using namespace banktest;
using nettest::TickUntil;
using testsupport::tick;

namespace {

const float kFrame = 1.0f / 33;
const DWORD kDemo01 = hallserver::AccountStore::kFirstUserID;
// The demo accounts are taken to have consecutive user IDs. SetUp looks both up in the store and
// stops if either is missing.
const DWORD kDemo02 = kDemo01 + 1;
const WORD kKind = 163;

// The hex form of an MD5 digest is 32 characters plus the terminating null, hence the 33 bytes.
// The return value copies the text out before the buffer goes away.
std::string Digest(const char* pszText) {
    char szDigest[33];
    MD5String(pszText, szDigest);
    return szDigest;
}

// Runs one client in the test process against a real lobby server on the loopback address.
// Requests are checked as the server received them, not as the bank meant to send them.
class BankRequestsTest : public halltest::HallTest {
protected:
    // Order matters here. The server starts on port 0, so its real port is known only after Start,
    // and only then can the client be pointed at it. The accounts go into the store first because
    // their game IDs are read back below.
    void SetUp() override {
        HallTest::SetUp();
        screentest::LoadHallSheets();
        store.AddDemoAccounts();
        lobby.reset(new hallserver::LobbyServer(store));
        std::string error;
        ASSERT_TRUE(lobby->Start("127.0.0.1", 0, &error)) << error;
        PointLobbyAt(lobby->GetPort());
        hallserver::Account demo01, demo02;
        ASSERT_TRUE(store.FindUser(kDemo01, &demo01));
        ASSERT_TRUE(store.FindUser(kDemo02, &demo02));
        // The player types the receiver's game ID, not his user ID, so the cases need it as text.
        m_strDemo02 = std::to_string(demo02.dwGameID);
        LogOnPlayer(kDemo01, demo01.dwGameID, demo01.lBankScore);
        // The player's client logged on from here, so its fresh links act for him.
        hallserver::RawTestClient logon;
        ASSERT_TRUE(nettest::LogOnAtLobby(logon, lobby->GetPort(), "demo01"));
        // Withdrawals and gifts carry this digest in their password field without asking the
        // player again. The cases compare the received field with the digest of the same password.
        CopyFieldText(g_GlobalUnits.m_szInsurePass, Digest("123456").c_str());
        g_GlobalUnits.m_bFunctionVisible = true;
    }
    // The client side is taken down while the server still exists, and the server goes last. The
    // globals outlive the test, so what it put there is cleared for the next one.
    void TearDown() override {
        g_GlobalUnits.m_bFunctionVisible = false;
        g_GlobalUnits.m_vecSendRecord.clear();
        std::memset(g_GlobalUnits.m_szBankPass, 0, sizeof(g_GlobalUnits.m_szBankPass));
        HallTest::TearDown();
        lobby.reset();
    }

    // Everything the client sent before now has reached the server and every answer to it has
    // been handled: a gift-record query goes last, and its answer replaces a marker record.
    std::vector<hallserver::ReceivedMessage> SentUntilNow() {
        // The marker has to be in the list before the query goes out. With an empty list the wait
        // below would end at once, before the answer had come. The amount -1 is what tells the
        // marker from a real record.
        tagSendRecord marker;
        std::memset(&marker, 0, sizeof(marker));
        marker.lAmount = -1;
        g_GlobalUnits.m_vecSendRecord = {marker};
        CMD_GP_QueryScore query;
        BuildQueryScore(query, kDemo01, "");
        EXPECT_TRUE(LobbySocketSink::GetInstance()->SendMobileData(SUBID_GP_GIFT_RECORDS, &query, sizeof(query)));
        EXPECT_TRUE(TickUntil(
            [] {
                // An account without gifts gets an empty list, so empty counts as answered too.
                const std::vector<tagSendRecord>& records = g_GlobalUnits.m_vecSendRecord;
                return records.empty() || records[0].lAmount != -1;
            },
            kFrame));
        std::vector<hallserver::ReceivedMessage> sent;
        // Only the user service's messages are kept. The closing query is not among them, which is
        // why a case that sends nothing can expect an empty list.
        for (const hallserver::ReceivedMessage& m : lobby->GetReceived())
            if (m.wMainCmdID == MAINID_GP_USER_SERVICE) sent.push_back(m);
        return sent;
    }

    // Declared before the lobby, which works on this store, so that the store is destroyed after
    // it.
    ledgertest::AuditedStore store;
    std::unique_ptr<hallserver::LobbyServer> lobby;
    std::string m_strDemo02;
};

TEST_F(BankRequestsTest, ChecksRefuseOrTheRequestCarriesWhatThePlayerSees) {
    // One bank serves all the cases below, so whatever a case leaves behind is seen by the next
    // one unless the loop resets it.
    GameBank* pBank = GameBank::create(m_pScene);
    ASSERT_NE(pBank, nullptr);
    LobbySocketSink::GetInstance()->SetBankLayer(pBank);
    // The deposit and withdrawal requests name the game selected here; the cases expect 163 at
    // offset 4.
    pBank->SelectGame(kKind);
    tick(0);

    // One tap and its outcome. A row with a request in wSent must also have a check, since the
    // loop calls it and an empty std::function would throw. nFace is read only for a row with a
    // message; the gift question's face is compared with 1 whatever the row says. bWrongPassword
    // comes last with a default, so the other rows can leave it out.
    struct Case {
        const char* pszName;
        int nPage;
        int64 lScore, lBank;
        std::vector<std::pair<int, std::string>> typed;  // field tag, keys
        int nButton;
        const char* pszMessage;  // the message box the tap shows (null: none)
        int nFace;
        int nAnswer;  // to the gift question: 0 confirm, 1 cancel, -1 no question
        WORD wSent;   // the request that reaches the lobby (0: none)
        std::function<void(const CWireReader&)> check;
        bool bWrongPassword = false;  // the lobby refuses it and ends the link
    };
    const std::string& target = m_strDemo02;
    // Deposits and withdrawals are cut to what is there: 9000 typed with 7000 in the game sends
    // 7000. An empty field is sent as 0. Gifts are refused instead of cut. In the 32-bit row the
    // message tells the two readings apart: as 50000 the gift would fall under the least amount
    // and show that text, not the one about the balance. Rows depend on order: the receiver lookup
    // has to come before the gifts that reach the question, which shows the name it found.
    const Case cases[] = {
        {"deposit without game score", 0, 0, 100000, {{GameBank::kTagSaveEdit, "5000"}}, GameBank::kTagSave,
         "您账号上的金额为零，无需存入", 1, -1, 0, nullptr},
        {"deposit with a negative game score", 0, -3, 100000, {{GameBank::kTagSaveEdit, "5000"}}, GameBank::kTagSave,
         "您账号上的金额为零，无需存入", 1, -1, 0, nullptr},
        {"deposit of more than the game holds", 0, 7000, 100000, {{GameBank::kTagSaveEdit, "9000"}},
         GameBank::kTagSave, nullptr, 0, -1, SUBID_GP_SCORE_TO_BANK,
         [](const CWireReader& r) {
             // User ID 4, game 2, amount 8 and 33 more bytes make 47. The reader takes offsets in
             // the packed message, so the amount starts at 6 with no padding before it.
             EXPECT_EQ(r.Size(), 47u);
             EXPECT_EQ(r.U32(0), kDemo01);
             EXPECT_EQ(r.U16(4), kKind);
             EXPECT_EQ(r.I64(6), 7000);
         }},
        {"deposit of an empty field", 0, 5000, 100000, {}, GameBank::kTagSave, nullptr, 0, -1, SUBID_GP_SCORE_TO_BANK,
         [](const CWireReader& r) { EXPECT_EQ(r.I64(6), 0); }},
        {"withdrawal from an empty bank", 0, 0, 0, {{GameBank::kTagSaveEdit, "100"}}, GameBank::kTagWithdraw,
         "银行余额不足，请充值！", 1, -1, 0, nullptr},
        {"withdrawal of more than the bank holds", 0, 0, 100000, {{GameBank::kTagSaveEdit, "999999999"}},
         GameBank::kTagWithdraw, nullptr, 0, -1, SUBID_GP_SCORE_TO_GAME,
         [](const CWireReader& r) {
             // The first 14 bytes are laid out as in the deposit; the password field takes the
             // other 66, which makes 80.
             EXPECT_EQ(r.Size(), 80u);
             EXPECT_EQ(r.U16(4), kKind);
             EXPECT_EQ(r.I64(6), 100000);
             EXPECT_EQ(r.Text(14, 66), Digest("123456"));
         }},
        {"gift without a receiver", 1, 0, 500000, {{GameBank::kTagGiftEdit, "100000"}}, GameBank::kTagGift,
         "请输入用户ID", 1, -1, 0, nullptr},
        {"gift without an amount", 1, 0, 500000, {{GameBank::kTagReceiverEdit, target}}, GameBank::kTagGift,
         "赠送数量为空是不能赠送成功的哦~~", 0, -1, 0, nullptr},
        {"gift below the least", 1, 0, 500000, {{GameBank::kTagReceiverEdit, target}, {GameBank::kTagGiftEdit, "99999"}},
         GameBank::kTagGift, "赠送数额不能低于100000", 0, -1, 0, nullptr},
        {"gift above the balance", 1, 0, 100000,
         {{GameBank::kTagReceiverEdit, target}, {GameBank::kTagGiftEdit, "100001"}}, GameBank::kTagGift,
         "您的银行余额不足！", 0, -1, 0, nullptr},
        // 4295017296 read as a 32-bit number would be 50000.
        {"gift beyond 32 bits", 1, 0, 100000,
         {{GameBank::kTagReceiverEdit, target}, {GameBank::kTagGiftEdit, "4295017296"}}, GameBank::kTagGift,
         "您的银行余额不足！", 0, -1, 0, nullptr},
        {"receiver lookup without an id", 1, 0, 100000, {}, GameBank::kTagCheckName, "请输入用户ID", 1, -1, 0,
         nullptr},
        {"receiver lookup", 1, 0, 100000, {{GameBank::kTagReceiverEdit, target}}, GameBank::kTagCheckName, nullptr, 0,
         -1, SUBID_GP_LOOKUP_USER,
         [&target](const CWireReader& r) {
             EXPECT_EQ(r.Size(), 4u);
             EXPECT_EQ(std::to_string(r.U32(0)), target);
         }},
        {"gift cancelled", 1, 0, 100000, {{GameBank::kTagReceiverEdit, target}, {GameBank::kTagGiftEdit, "100000"}},
         GameBank::kTagGift, nullptr, 1, 1, 0, nullptr},
        {"gift of the whole balance", 1, 0, 100000,
         {{GameBank::kTagReceiverEdit, target}, {GameBank::kTagGiftEdit, "100000"}}, GameBank::kTagGift,
         nullptr, 1, 0, SUBID_GP_GIFT_SCORE,
         [&target](const CWireReader& r) {
             // The fields follow each other without gaps: 4 + 1 + 8 + 33 + 65 = 111. The receiver
             // travels as the text the player typed, not as a number.
             EXPECT_EQ(r.Size(), 111u);
             EXPECT_EQ(r.U32(0), kDemo01);
             EXPECT_EQ(r.U8(4), 0);
             EXPECT_EQ(r.I64(5), 100000);
             EXPECT_EQ(r.Text(13, 33), Digest("123456"));
             EXPECT_EQ(r.Text(46, 65), target);
         }},
        {"new passwords that differ", 3, 0, 100000,
         {{GameBank::kTagNewPassEdit, "abc123"}, {GameBank::kTagConfirmPassEdit, "abc124"}}, GameBank::kTagModifyPass,
         "两次输入的密码不一样！", 1, -1, 0, nullptr},
        {"new password without the old one", 3, 0, 100000,
         {{GameBank::kTagNewPassEdit, "abc123"}, {GameBank::kTagConfirmPassEdit, "abc123"}}, GameBank::kTagModifyPass,
         nullptr, 0, -1, SUBID_GP_CHANGE_BANK_PASS,
         [](const CWireReader& r) {
             // 4 bytes of user ID and two digest fields of 33. The new password comes first and
             // the old one second. An empty old password is hashed and sent like any other, and it
             // is the lobby that refuses it.
             EXPECT_EQ(r.Size(), 70u);
             EXPECT_EQ(r.Text(4, 33), Digest("abc123"));
             EXPECT_EQ(r.Text(37, 33), Digest(""));
         },
         true},
    };
    // The gift question names the receiver looked up before.
    const std::string strQuestion = "您将赠送 100000 金豆给 演示玩家二（ID:" + target + "）";

    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        switch (c.nPage) {
            case 0: pBank->ShowSavePage(); break;
            case 1: pBank->ShowSendPage(); break;
            default: pBank->ShowPasswordPage(); break;
        }
        tagSelfUserData& user = g_GlobalUnits.GetGlobalUserData();
        // Set afresh for each row, since the answer to the row before may have changed them. Only
        // the client's copy changes; the store keeps its own balances. They are set after the page
        // was built, so the limits tested come from these globals and not from the labels.
        user.lScore = c.lScore;
        user.lBankScore = c.lBank;
        for (const auto& typed : c.typed)
            TypeKeys(dynamic_cast<CursorTextField*>(pBank->getChildByTag(typed.first)), typed.second);
        // The row before has drained its answers in SentUntilNow, so from here on the list holds
        // only what this tap causes.
        lobby->ClearReceived();
        ASSERT_TRUE(screentest::TapItem(pBank, c.nButton));

        // A copy taken before the question is answered; the tap below removes the box itself.
        const std::vector<halltest::Box> boxes = halltest::Boxes(m_pScene);
        if (c.nAnswer >= 0) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, strQuestion);
            EXPECT_EQ(boxes[0].face, 1);
            // Confirm on the left, cancel on the right.
            testsupport::tap(kAlertButtonPos[c.nAnswer].x, kAlertButtonPos[c.nAnswer].y);
            EXPECT_TRUE(halltest::Boxes(m_pScene).empty());
        } else if (c.pszMessage != nullptr) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, c.pszMessage);
            EXPECT_EQ(boxes[0].face, c.nFace);
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        // Nothing moves before the lobby answers.
        EXPECT_EQ(user.lScore, c.lScore);
        EXPECT_EQ(user.lBankScore, c.lBank);
        // After a wrong password the lobby ends the link; the polling sink sees it go.
        if (c.bWrongPassword)
            EXPECT_TRUE(TickUntil([] { return !LobbySocketSink::GetTcpSocket()->IsConnected(); }, kFrame));

        const std::vector<hallserver::ReceivedMessage> sent = SentUntilNow();
        if (c.wSent == 0) {
            // The streamed text is evaluated only when the expectation fails, that is when the
            // list has a first element to read.
            EXPECT_TRUE(sent.empty()) << sent.size() << " requests, the first " << sent[0].wSubCmdID;
        } else {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].wSubCmdID, c.wSent);
            c.check(CWireReader(sent[0].data.data(), sent[0].data.size()));
        }
        // The lobby's answers may have put up boxes of their own during the wait. They are removed
        // so that the next row counts only the box of its own tap.
        RemoveAlertMessageLayers(m_pScene);
        tick(0);
    }

    // The new password waits for the lobby's acceptance, which the old one did not get.
    EXPECT_EQ(std::string(g_GlobalUnits.m_szBankPass), Digest("abc123"));
    EXPECT_EQ(std::string(g_GlobalUnits.m_szInsurePass), Digest("123456"));
    pBank->Close();
}

}  // namespace
