// The bank end to end against our lobby server, driven by taps where the player sees the
// buttons: a remembered account logs in, the bank button asks for the bank password (a wrong one
// first), the bank opens, a game is chosen, score goes into the bank and back out, every game's
// score is collected into the bank, coins are given to a second account (logged in on a link of
// its own), and the gift record shows on both sides.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GameBank.h"
#include "GameBankPass.h"
#include "LedgerAuditSupport.h"
#include "LoadLayer.h"
#include "LobbyLayer.h"
#include "LobbyServer.h"
#include "LobbySocketSink.h"
#include "MD5.h"
#include "NetCommands.h"
#include "RawTestClient.h"
#include "bank_test_support.h"

using namespace cocos2d;
using namespace banktest;
using nettest::TickUntil;
using screentest::LabelsOf;
using screentest::TapItem;
using testsupport::advance;
using testsupport::tick;

namespace {

const float kFrame = 1.0f / 33;
const DWORD kDemo01 = hallserver::AccountStore::kFirstUserID;
const DWORD kDemo02 = kDemo01 + 1;

class BankFlowTest : public halltest::HallTest {
protected:
    void SetUp() override {
        HallTest::SetUp();
        store.AddDemoAccounts();
        lobby.reset(new hallserver::LobbyServer(store));
        for (WORD wKind : {163, 2010}) {
            hallserver::KindListing kind;
            kind.wKindID = wKind;
            kind.wSortID = wKind;
            kind.strName = hallserver::KindName(wKind);
            ASSERT_TRUE(lobby->AddKind(kind));
            // A room of the kind: the bank moves the scores of served kinds only.
            hallserver::RoomListing room;
            room.wKindID = wKind;
            room.strAddress = "127.0.0.1";
            room.wPort = 1;
            ASSERT_TRUE(lobby->AddRoom(room));
        }
        std::string error;
        ASSERT_TRUE(lobby->Start("127.0.0.1", 0, &error)) << error;
        PointLobbyAt(lobby->GetPort());
        g_GlobalUnits.m_vecSendRecord.clear();
    }
    void TearDown() override {
        g_GlobalUnits.m_vecSendRecord.clear();
        std::memset(g_GlobalUnits.m_szBankPass, 0, sizeof(g_GlobalUnits.m_szBankPass));
        HallTest::TearDown();
        lobby.reset();
    }

    // The remembered account logs in; the hall is shown.
    LobbyLayer* LogIn() {
        halltest::Remember({halltest::Account("demo01", "123456", true)});
        LobbyLayer* pHall = LobbyLayer::create(m_pScene);
        advance(0.6f);
        EXPECT_NE(g_pLoginLayer, nullptr);
        if (g_pLoginLayer == nullptr) return pHall;
        TapButton(LoginPanel(g_pLoginLayer), kLoginButtonTag);
        EXPECT_TRUE(TickUntil([] { return g_GlobalUnits.m_bHallEntered && g_pLoginLayer == nullptr; }, kFrame));
        advance(0.3f);
        // The hall's announcements and functions have arrived.
        EXPECT_TRUE(TickUntil([] { return g_GlobalUnits.m_bFunctionVisible; }, kFrame));
        return pHall;
    }

    // The bank button, the password typed and confirmed.
    void EnterBankPassword(LobbyLayer* pHall, const char* pszPassword) {
        TapButton(pHall, kHallBankButtonTag);
        std::vector<GameBankPass*> dialogs = screentest::All<GameBankPass>(m_pScene);
        ASSERT_EQ(dialogs.size(), 1u);
        TypeKeys(dialogs[0]->m_pPassEdit, pszPassword);
        ASSERT_TRUE(TapItem(dialogs[0], GameBankPass::kConfirmTag));
    }

    bool Shows(const std::string& strText) {
        return TickUntil(
            [&] {
                const std::vector<halltest::Box> boxes = halltest::Boxes(m_pScene);
                return boxes.size() == 1 && boxes[0].text == strText;
            },
            kFrame);
    }
    void CloseBox() { testsupport::tap(kAlertButtonPos[2].x, kAlertButtonPos[2].y); }

    int64 StoredBank(DWORD dwUserID) {
        hallserver::Account account;
        store.FindUser(dwUserID, &account);
        return account.lBankScore;
    }
    int64 StoredGameScore(DWORD dwUserID, WORD wKind) {
        int64 lScore = 0;
        store.GetGameScore(dwUserID, wKind, &lScore);
        return lScore;
    }
    DWORD GameID(DWORD dwUserID) {
        hallserver::Account account;
        store.FindUser(dwUserID, &account);
        return account.dwGameID;
    }
    // Frames until the save page shows the two amounts.
    bool SavePageShows(GameBank* pBank, const char* pszBank, const char* pszGame) {
        return TickUntil(
            [&] {
                return pBank->m_nCurPage == GameBank::kPageSave &&
                       LabelText(pBank, GameBank::kTagBankScoreLabel) == pszBank &&
                       LabelText(pBank, GameBank::kTagGameScoreLabel) == pszGame;
            },
            kFrame);
    }

    ledgertest::AuditedStore store;
    std::unique_ptr<hallserver::LobbyServer> lobby;
};

TEST_F(BankFlowTest, PasswordDepositWithdrawalCollectionAndAGiftSeenOnBothSides) {
    ASSERT_TRUE(store.SetBankScore(kDemo01, 500000));
    // His first room logon in the fish game brought its start score.
    ASSERT_EQ(store.EnterKind(kDemo01, 2010, nullptr), hallserver::LedgerResult::Ok);
    // The receiver sits in the hall on a link of his own.
    hallserver::RawTestClient receiver;
    ASSERT_TRUE(nettest::LogOnAtLobby(receiver, lobby->GetPort(), "demo02"));

    LobbyLayer* pHall = LogIn();
    ASSERT_EQ(g_GlobalUnits.GetUserID(), kDemo01);

    // A wrong bank password: the lobby's text, no bank.
    EnterBankPassword(pHall, "654321");
    ASSERT_TRUE(Shows(hallserver::kTextBankPassWrong));
    EXPECT_TRUE(screentest::All<GameBank>(m_pScene).empty());
    EXPECT_EQ(g_GlobalUnits.m_szInsurePass[0], '\0');
    EXPECT_FALSE(g_GlobalUnits.m_bBankUnlocked);
    CloseBox();
    // The lobby ended the link after the wrong password; the polling sink sees it go before the
    // player types again.
    ASSERT_TRUE(TickUntil([] { return !LobbySocketSink::GetTcpSocket()->IsConnected(); }, kFrame));

    // The right one opens the bank on the fish game, which the server list names.
    EnterBankPassword(pHall, "123456");
    ASSERT_TRUE(TickUntil([&] { return pHall->m_pGameBank != nullptr; }, kFrame));
    GameBank* pBank = pHall->m_pGameBank;
    char szDigest[33];
    MD5String("123456", szDigest);
    EXPECT_STREQ(g_GlobalUnits.m_szInsurePass, szDigest);
    EXPECT_TRUE(g_GlobalUnits.m_bBankUnlocked);
    EXPECT_EQ(pBank->m_nKindID, 2010u);
    ASSERT_TRUE(SavePageShows(pBank, "500,000", "10,000"));

    // Another game: its score.
    ASSERT_TRUE(TapItem(pBank, GameBank::GetGamePageTag(163)));
    EXPECT_EQ(pBank->m_nKindID, 163u);
    ASSERT_TRUE(store.SetGameScore(kDemo01, 163, 8000));
    ASSERT_TRUE(TapItem(pBank, GameBank::GetGamePageTag(163)));
    ASSERT_TRUE(SavePageShows(pBank, "500,000", "8,000"));

    // Into the bank, and back out.
    TypeKeys(pBank->m_pSaveEdit, "3000");
    ASSERT_TRUE(TapItem(pBank, GameBank::kTagSave));
    ASSERT_TRUE(SavePageShows(pBank, "503,000", "5,000"));
    EXPECT_EQ(StoredBank(kDemo01), 503000);
    EXPECT_EQ(StoredGameScore(kDemo01, 163), 5000);
    TypeKeys(pBank->m_pSaveEdit, "500");
    ASSERT_TRUE(TapItem(pBank, GameBank::kTagWithdraw));
    ASSERT_TRUE(SavePageShows(pBank, "502,500", "5,500"));
    EXPECT_EQ(StoredBank(kDemo01), 502500);
    EXPECT_EQ(StoredGameScore(kDemo01, 163), 5500);
    EXPECT_EQ(g_GlobalUnits.GetGlobalUserData().lBankScore, 502500);

    // Every game's score into the bank: the waiting layer until the last transfer is done.
    ASSERT_TRUE(TapItem(pBank, GameBank::kTagSaveAll));
    EXPECT_TRUE(nettest::HasLoadLayer(m_pScene));
    ASSERT_TRUE(TickUntil([&] { return !nettest::HasLoadLayer(m_pScene); }, kFrame));
    EXPECT_FALSE(g_GlobalUnits.m_bQueryingScore || g_GlobalUnits.m_bTransferring);
    EXPECT_EQ(StoredBank(kDemo01), 502500 + 5500 + 10000);
    EXPECT_EQ(StoredGameScore(kDemo01, 163), 0);
    EXPECT_EQ(StoredGameScore(kDemo01, 2010), 0);
    ASSERT_TRUE(SavePageShows(pBank, "518,000", "0"));

    // A gift: the receiver looked up, the question confirmed.
    TapTab(1);
    ASSERT_EQ(pBank->m_nCurPage, GameBank::kPageSend);
    const std::string target = std::to_string(GameID(kDemo02));
    TypeKeys(pBank->m_pReceiverEdit, target);
    ASSERT_TRUE(TapItem(pBank, GameBank::kTagCheckName));
    ASSERT_TRUE(TickUntil([&] { return LabelText(pBank, GameBank::kTagReceiverName) == "演示玩家二"; }, kFrame));
    TypeKeys(pBank->m_pGiftEdit, "150000");
    ASSERT_TRUE(TapItem(pBank, GameBank::kTagGift));
    ASSERT_EQ(halltest::Boxes(m_pScene).size(), 1u);
    EXPECT_EQ(halltest::Boxes(m_pScene)[0].text, "您将赠送 150000 金豆给 演示玩家二（ID:" + target + "）");
    testsupport::tap(kAlertButtonPos[0].x, kAlertButtonPos[0].y);
    ASSERT_TRUE(Shows("赠送成功！"));
    EXPECT_EQ(g_GlobalUnits.GetGlobalUserData().lBankScore, 368000);
    EXPECT_EQ(LabelText(pBank, GameBank::kTagSendBankLabel), "368,000");
    EXPECT_EQ(StoredBank(kDemo01), 368000);
    EXPECT_EQ(StoredBank(kDemo02), 250000);
    CloseBox();

    // The receiver hears of it at once, and his records show the gift received.
    hallserver::ClientPacket packet;
    ASSERT_TRUE(receiver.WaitFor(MAINID_GP_USER_SERVICE, SUBID_GP_SCORE_CHANGED, &packet, 5000));
    EXPECT_EQ(CWireReader(packet.data.data(), packet.data.size()).I64(0), 250000);
    CMD_GP_UserRequest query = {kDemo02};
    ASSERT_TRUE(receiver.Send(MAINID_GP_USER_SERVICE, SUBID_GP_QUERY_GIFT_RECORDS, &query, sizeof(query)));
    ASSERT_TRUE(receiver.WaitFor(MAINID_GP_USER_SERVICE, SUBID_GP_GIFT_RECORD, &packet, 5000));
    const CWireReader record(packet.data.data(), packet.data.size());
    EXPECT_EQ(record.U32(4), GameID(kDemo01));
    EXPECT_EQ(record.Text(12, 32), "演示玩家一");
    EXPECT_EQ(record.Text(44, 32), "演示玩家二");
    EXPECT_EQ(record.I64(76), 150000);
    EXPECT_TRUE(receiver.WaitFor(MAINID_GP_USER_SERVICE, SUBID_GP_GIFT_RECORD_END, nullptr, 5000));

    // The giver's record page shows the gift made.
    TapTab(2);
    ASSERT_EQ(pBank->m_nCurPage, GameBank::kPageRecord);
    ASSERT_TRUE(TickUntil([] { return g_GlobalUnits.m_vecSendRecord.size() == 1; }, kFrame));
    tick(kFrame);
    EXPECT_EQ(LabelsOf(pBank->m_pTableView, "赠送").size(), 1u);
    EXPECT_EQ(LabelsOf(pBank->m_pTableView, "-150,000").size(), 1u);
    EXPECT_EQ(LabelsOf(pBank->m_pTableView, "演示玩家二").size(), 1u);

    // Closed: the lobby sink forgets it, the hall shows the bank again without the password.
    ASSERT_TRUE(TapItem(pBank, GameBank::kTagClose));
    EXPECT_EQ(LobbySocketSink::GetInstance()->GetBankLayer(), nullptr);
    EXPECT_EQ(pHall->m_pGameBank, nullptr);
    TapButton(pHall, kHallBankButtonTag);
    EXPECT_TRUE(screentest::All<GameBankPass>(m_pScene).empty());
    ASSERT_NE(pHall->m_pGameBank, nullptr);
    pHall->m_pGameBank->Close();
}

}  // namespace
