// The hall's ranking, player-information and free-coins dialogs against our loopback lobby
// server, driven by taps where the buttons are drawn: the ranking the server keeps and a ranked
// player's page, the sign-in on the calendar with the gold the server reports, the praise task
// from five praises in the ranking to the claimed reward, and the player's own page.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GameFreeGold.h"
#include "GameRank.h"
#include "GameUILayer.h"
#include "GameUserInfo.h"
#include "LedgerAuditSupport.h"
#include "LobbyLayer.h"
#include "LobbyServer.h"
#include "OrderNum.h"
#include "SetUILayer.h"
#include "hall_test_support.h"
#include "screens_test_support.h"

using namespace cocos2d;
using namespace cocos2d::extension;
using namespace halltest;
using nettest::TickUntil;
using screentest::LabelsOf;
using screentest::SpritesOf;
using screentest::Texts;
using testsupport::advance;
using testsupport::ChildrenOf;
using testsupport::tick;

namespace {

const float kFrame = 1.0f / 33;
const DWORD kDemo01 = 10001;

class TestApp : public CCApplication {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

// Noon of 15 May 2024, local time.
std::time_t May15() {
    std::tm t = {};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 4;
    t.tm_mday = 15;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

class HallDialogsTest : public HallTest {
protected:
    void SetUp() override {
        HallTest::SetUp();
        g_GlobalUnits.ClearRankList();
        g_GlobalUnits.m_nPraiseCount = 0;
        // Five players; demo01 signed in on the 3rd, 5th and 9th of this month.
        const std::string pass = hallserver::PasswordDigest("123456");
        m_strStore = CCFileUtils::sharedFileUtils()->getWritablePath() + "dialogs_store.json";
        RemoveStore();
        std::FILE* f = std::fopen(m_strStore.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fprintf(f,
                     "{\"accounts\": ["
                     "{\"user_id\": 10001, \"account\": \"demo01\", \"password_md5\": \"%s\", "
                     "\"nickname\": \"演示玩家一\", \"bank\": 100000, \"signed_days\": [20240503, 20240505, 20240509]},"
                     "{\"user_id\": 10002, \"account\": \"fan02\", \"password_md5\": \"%s\", \"nickname\": \"牌桌常客\", "
                     "\"signature\": \"每天都来玩牛牛\", \"face\": 7, \"gender\": 1, \"bank\": 300000, "
                     "\"scores\": {\"163\": 200000}},"
                     "{\"user_id\": 10003, \"account\": \"fan03\", \"password_md5\": \"%s\", \"nickname\": \"小富翁\", "
                     "\"bank\": 900000},"
                     "{\"user_id\": 10004, \"account\": \"fan04\", \"password_md5\": \"%s\", \"nickname\": \"路过\", "
                     "\"bank\": 2000},"
                     "{\"user_id\": 10005, \"account\": \"fan05\", \"password_md5\": \"%s\", \"nickname\": \"四号玩家\", "
                     "\"bank\": 50000}]}",
                     pass.c_str(), pass.c_str(), pass.c_str(), pass.c_str(), pass.c_str());
        std::fclose(f);
        // The players come into the servers' database as an earlier version's JSON store does.
        std::string error;
        ASSERT_TRUE(store.Open(m_strStore + ".db", &error, m_strStore)) << error;
        store.SetClock([] { return May15(); });
        lobby.reset(new hallserver::LobbyServer(store));
        ASSERT_TRUE(lobby->Start("127.0.0.1", 0, &error)) << error;
        PointLobbyAt(lobby->GetPort());

        Remember({Account("demo01", "123456", true)});
        m_pHall = LobbyLayer::create(m_pScene);
        advance(0.6f);
        ASSERT_NE(g_pLoginLayer, nullptr);
        TapButton(LoginPanel(g_pLoginLayer), kLoginButtonTag);
        ASSERT_TRUE(TickUntil([] { return g_GlobalUnits.m_bHallEntered && g_pLoginLayer == nullptr; }, kFrame));
        advance(0.3f);
        ASSERT_EQ(g_GlobalUnits.GetUserID(), kDemo01);
        // The server shows the rank and free-coins buttons after the hall was entered.
        ASSERT_TRUE(TickUntil([] { return g_GlobalUnits.m_bFunctionVisible; }, kFrame));
        testsupport::nullBackend()->clearRecords();
    }
    void TearDown() override {
        HallTest::TearDown();
        lobby.reset();
        RemoveStore();
        g_GlobalUnits.ClearRankList();
        g_GlobalUnits.m_nPraiseCount = 0;
        g_GlobalUnits.m_nPraiseTaskState = 0;
        g_GlobalUnits.m_bSignedToday = 0;
    }

    // The JSON store, the database made from it, and the JSON store kept aside.
    void RemoveStore() {
        for (const char* pszSuffix : {"", ".db", ".db-wal", ".db-shm", ".imported"})
            std::remove((m_strStore + pszSuffix).c_str());
    }
    int64 ServerBank(DWORD dwUserID) {
        hallserver::Account account;
        EXPECT_TRUE(store.FindUser(dwUserID, &account));
        return account.lBankScore;
    }
    std::string GoldLabel() {
        auto* pLabel = dynamic_cast<CCLabelTTF*>(m_pHall->getChildByTag(kHallInfoBarTag)->getChildByTag(kHallGoldLabelTag));
        return pLabel != nullptr ? pLabel->getString() : std::string("(none)");
    }
    static std::string GameID(DWORD dwUserID) { return std::to_string(dwUserID + 500000); }

    // The hall's rank button, then frames until the server's ranking is shown.
    GameRank* OpenRanking(std::function<void()> tap) {
        tap();
        GameRank* pRank = m_pHall->m_pGameRank;
        EXPECT_NE(pRank, nullptr);
        if (pRank == nullptr) return nullptr;
        EXPECT_EQ(LobbySocketSink::GetInstance()->GetRankLayer(), pRank);
        EXPECT_TRUE(TickUntil([&] { return pRank->m_pTableView->cellAtIndex(4) != nullptr; }, kFrame));
        return pRank;
    }

    GameFreeGold* OpenFreeCoins() {
        TapButton(m_pHall, kHallFreeGoldButtonTag);
        EXPECT_TRUE(TickUntil([&] { return m_pHall->m_pGameFreeGold != nullptr; }, kFrame));
        advance(0.25f);
        return m_pHall->m_pGameFreeGold;
    }

    // Taps the menu item with the tag below the node.
    static void Tap(CCNode* pRoot, int nTag) { ASSERT_TRUE(screentest::TapItem(pRoot, nTag)); }
    static bool Shown(CCNode* p) { return p != nullptr && p->isVisible(); }
    static CCMenuItem* Item(CCMenu* pMenu) { return static_cast<CCMenuItem*>(pMenu->getChildren()->objectAtIndex(0)); }

    ledgertest::AuditedStore store;
    std::unique_ptr<hallserver::LobbyServer> lobby;
    LobbyLayer* m_pHall = nullptr;
    std::string m_strStore;
    TestApp m_App;
};

TEST_F(HallDialogsTest, RankingFromTheServerAndARankedPlayersPage) {
    GameRank* pRank = OpenRanking([&] { TapButton(m_pHall, kHallRankButtonTag); });
    ASSERT_NE(pRank, nullptr);
    EXPECT_FALSE(LobbySocketSink::GetTcpSocket()->IsConnected());  // the rank reply ends the link
    // Bank and game scores together, largest first.
    const std::vector<std::vector<std::string>> rows = {{GameID(10003), "小富翁", "90*****"},
                                                        {GameID(10002), "牌桌常客", "50*****"},
                                                        {GameID(10001), "演示玩家一", "10*****"},
                                                        {"4", GameID(10005), "四号玩家", "50****"},
                                                        {"5", GameID(10004), "路过", "20***"}};
    ASSERT_EQ(pRank->numberOfCellsInTableView(pRank->m_pTableView), rows.size());
    for (unsigned int i = 0; i < rows.size(); ++i) EXPECT_EQ(Texts(pRank->m_pTableView->cellAtIndex(i)), rows[i]) << i;

    // A praise for the second player opens his page.
    Tap(pRank, 201);
    std::vector<GameUserInfo*> infos = ChildrenOf<GameUserInfo>(m_pScene);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0]->getTag(), 100);
    CCNode* pPage = infos[0]->getChildByTag(10);
    ASSERT_NE(pPage, nullptr);
    EXPECT_EQ(LabelsOf(pPage, "牌桌常客").size(), 1u);
    EXPECT_EQ(LabelsOf(pPage, GameID(10002)).size(), 1u);
    EXPECT_EQ(SpritesOf(pPage, "Dating_head19.png").size(), 1u);  // face 7 of the second set
    std::vector<CCLabelTTF*> first = LabelsOf(pPage, "每");
    ASSERT_EQ(first.size(), 1u);
    std::string signature = "每";
    for (CCLabelTTF* p : screentest::All<CCLabelTTF>(first[0])) signature += p->getString();
    EXPECT_EQ(signature, "每天都来玩牛牛");
    EXPECT_EQ(g_GlobalUnits.m_nPraiseCount, 1);
    EXPECT_EQ(LabelsOf(pRank, "+1").size(), 1u);

    // Closing the page, then the ranking: both lists are emptied, the sink forgets the dialog.
    Tap(infos[0], GameUserInfo::kCloseTag);
    advance(0.25f);
    EXPECT_TRUE(ChildrenOf<GameUserInfo>(m_pScene).empty());
    Tap(pRank, GameRank::kCloseTag);
    EXPECT_TRUE(ChildrenOf<GameRank>(m_pScene).empty());
    EXPECT_TRUE(g_GlobalUnits.m_vecRankList[0].empty() && g_GlobalUnits.m_vecRankList[1].empty());
    tick(0);
    EXPECT_EQ(LobbySocketSink::GetInstance()->GetRankLayer(), nullptr);
    EXPECT_EQ(m_pHall->m_pGameRank, nullptr);

    // Opened again at once, the ranking is empty until the server's answer fills it.
    TapButton(m_pHall, kHallRankButtonTag);
    GameRank* pAgain = m_pHall->m_pGameRank;
    ASSERT_NE(pAgain, nullptr);
    EXPECT_EQ(pAgain->numberOfCellsInTableView(pAgain->m_pTableView), 0u);
    ASSERT_TRUE(TickUntil([&] { return pAgain->m_pTableView->cellAtIndex(4) != nullptr; }, kFrame));
}

TEST_F(HallDialogsTest, SignInOnTheCalendarBringsTheServersGold) {
    EXPECT_EQ(GoldLabel(), "100000");
    GameFreeGold* pDialog = OpenFreeCoins();
    ASSERT_NE(pDialog, nullptr);
    EXPECT_EQ(g_GlobalUnits.m_nSignInDayIndex, 15);
    for (int i = 0; i < 5; ++i) {
        const char* pszFrame = i < 3 ? "ShareDaySign_get.png" : i == 3 ? "ShareDaySign_get1.png" : "ShareDaySign_get2.png";
        EXPECT_TRUE(screentest::ShowsFrame(pDialog->m_pDayCell[i], pszFrame)) << i;
    }
    EXPECT_TRUE(Shown(pDialog->m_pBtnSign));
    EXPECT_EQ(screentest::EffectCount("sound/buttonMusic.mp3"), 1);  // the hall's button
    testsupport::nullBackend()->clearRecords();

    // Two taps before the answer: two requests; the server signs in once and refuses the second.
    Tap(pDialog, GameFreeGold::kSignTag);
    Tap(pDialog, GameFreeGold::kSignTag);
    ASSERT_TRUE(TickUntil([&] { return !Boxes(m_pScene).empty(); }, kFrame));
    EXPECT_EQ(Boxes(m_pScene)[0].text, "今天已经签到过了，明天再来吧！");
    EXPECT_EQ(g_GlobalUnits.m_bSignedToday, 1);
    EXPECT_EQ(g_GlobalUnits.m_UserData.lBankScore, ServerBank(kDemo01));
    EXPECT_EQ(ServerBank(kDemo01), 105000);
    EXPECT_EQ(GoldLabel(), "105000");
    EXPECT_EQ(g_GlobalUnits.m_nSignInDay[14], 1);
    EXPECT_TRUE(screentest::ShowsFrame(pDialog->m_pDayCell[3], "ShareDaySign_get.png"));
    EXPECT_FALSE(Shown(pDialog->m_pBtnSign));
    EXPECT_TRUE(Shown(pDialog->m_pBtnSigned));
    EXPECT_EQ(pDialog->m_pSignPage->getChildByTag(pDialog->m_nGlowTag), nullptr);
    EXPECT_NE(pDialog->getChildByTag(GameFreeGold::kGoldRainTag), nullptr);
    EXPECT_EQ(screentest::EffectCount("buttonMusic.mp3"), 0);  // the sign-in button plays nothing
    advance(1.1f);
    EXPECT_EQ(screentest::EffectCount("sound/golddown.mp3"), 1);

    // Closing: the dialog shrinks away and the hall forgets it.
    RemoveAlertMessageLayers(m_pScene);
    Tap(pDialog, GameFreeGold::kCloseTag);
    EXPECT_EQ(m_pHall->m_pGameFreeGold, pDialog);
    advance(0.25f);
    EXPECT_EQ(m_pHall->m_pGameFreeGold, nullptr);
    EXPECT_TRUE(ChildrenOf<GameFreeGold>(m_pScene).empty());

    // Opened again, today is signed.
    pDialog = OpenFreeCoins();
    ASSERT_NE(pDialog, nullptr);
    EXPECT_EQ(SpritesOf(pDialog, "ShareDaySign_get.png").size(), 4u);
    EXPECT_TRUE(SpritesOf(pDialog, "ShareDaySign_get1.png").empty());
    EXPECT_TRUE(Shown(pDialog->m_pBtnSigned));
}

TEST_F(HallDialogsTest, FivePraisesInTheRankingThenTheClaimedReward) {
    GameFreeGold* pDialog = OpenFreeCoins();
    ASSERT_NE(pDialog, nullptr);
    Tap(pDialog, GameFreeGold::kPraiseTabTag);
    ASSERT_TRUE(Shown(pDialog->m_pPraisePage));
    EXPECT_FALSE(Item(pDialog->m_pBtnClaim)->isEnabled());

    GameRank* pRank = OpenRanking([&] { Tap(pDialog, GameFreeGold::kPraiseTag); });
    ASSERT_NE(pRank, nullptr);
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(Item(pDialog->m_pBtnClaim)->isEnabled()) << i;
        Tap(pRank, 200 + i);
        std::vector<GameUserInfo*> infos = ChildrenOf<GameUserInfo>(m_pScene);
        ASSERT_EQ(infos.size(), 1u);
        Tap(infos[0], GameUserInfo::kCloseTag);
        advance(0.25f);
    }
    EXPECT_EQ(g_GlobalUnits.m_nPraiseCount, 5);
    EXPECT_EQ(g_GlobalUnits.m_nPraiseTaskState, 2);
    EXPECT_TRUE(Item(pDialog->m_pBtnClaim)->isEnabled());
    EXPECT_EQ(screentest::Rgb(Item(pDialog->m_pBtnClaim)->getColor()), 0xFFFFFF);
    Tap(pRank, GameRank::kCloseTag);

    Tap(pDialog, GameFreeGold::kClaimTag);
    EXPECT_EQ(g_GlobalUnits.m_nPraiseCount, 0);
    ASSERT_TRUE(TickUntil([] { return g_GlobalUnits.m_nPraiseTaskState == 1; }, kFrame));
    EXPECT_EQ(ServerBank(kDemo01), 103000);
    EXPECT_EQ(g_GlobalUnits.m_UserData.lBankScore, 103000);
    EXPECT_EQ(GoldLabel(), "103000");
    EXPECT_FALSE(Shown(pDialog->m_pBtnClaim));
    EXPECT_TRUE(Shown(pDialog->m_pBtnClaimed));
    EXPECT_NE(pDialog->getChildByTag(GameFreeGold::kGoldRainTag), nullptr);

    // The trial-ticket page's chat link is the hall's customer-service page.
    Tap(pDialog, GameFreeGold::kTicketTag);
    Tap(pDialog, GameFreeGold::kChatTag);
    EXPECT_EQ(testsupport::nullBackend()->openedURLs,
              std::vector<std::string>{COrderNum::GetWebHostBase() +
                                       "/cgi/wpa.php?ln=1&key=TmV3U2FtcGxlQ2hhdExpbmtWYWx1ZV9BQkNERUZH"});
}

// A dialog takes every touch while it is shown, also a finger's that rested on the hall when it
// opened, and of dialogs stacked, the one drawn on top gets the touches, whatever their numbers.
TEST_F(HallDialogsTest, TheDialogOnTopTakesEveryTouch) {
    // One finger rests on the settings button while another opens the ranking: lifting the
    // first opens nothing under the ranking.
    const CCPoint settings = ButtonCentre(m_pHall, kHallSettingsButtonTag);
    testsupport::touchDown(settings.x, settings.y, 1);
    GameRank* pRank = OpenRanking([&] {
        const CCPoint rank = ButtonCentre(m_pHall, kHallRankButtonTag);
        testsupport::tap(rank.x, rank.y, 2);
    });
    ASSERT_NE(pRank, nullptr);
    testsupport::touchUp(settings.x, settings.y, 1);
    advance(0.3f);
    EXPECT_TRUE(ChildrenOf<SetUILayer>(m_pScene).empty());
    EXPECT_EQ(screentest::EffectCount("sound/buttonMusic.mp3"), 1);  // the rank button's

    // The settings opened under the ranking (it is drawn lower, its touch priority number is
    // the lower one): the ranking on top still closes, then the settings take the touches.
    SetUILayer* pSettings = SetUILayer::Show(m_pScene);
    ASSERT_NE(pSettings, nullptr);
    advance(0.3f);
    ASSERT_LT(pSettings->getZOrder(), pRank->getZOrder());
    Tap(pRank, GameRank::kCloseTag);
    EXPECT_TRUE(ChildrenOf<GameRank>(m_pScene).empty());
    Tap(pSettings, 868);
    advance(0.3f);
    EXPECT_TRUE(ChildrenOf<SetUILayer>(m_pScene).empty());

    // The ranking opened from the free-coins dialog: the free-coins tabs it covers, served
    // ahead of the ranking's own touch handling, hear nothing.
    GameFreeGold* pDialog = OpenFreeCoins();
    ASSERT_NE(pDialog, nullptr);
    Tap(pDialog, GameFreeGold::kPraiseTabTag);
    ASSERT_TRUE(Shown(pDialog->m_pPraisePage));
    pRank = OpenRanking([&] { Tap(pDialog, GameFreeGold::kPraiseTag); });
    ASSERT_NE(pRank, nullptr);
    for (int nTab : {GameFreeGold::kSignTabTag, GameFreeGold::kShareTabTag, GameFreeGold::kTicketTag}) {
        Tap(pDialog, nTab);
        EXPECT_TRUE(Shown(pDialog->m_pPraisePage)) << nTab;
    }
    EXPECT_EQ(m_pHall->m_pGameRank, pRank);
    Tap(pRank, GameRank::kCloseTag);
    Tap(pDialog, GameFreeGold::kSignTabTag);
    EXPECT_FALSE(Shown(pDialog->m_pPraisePage));
}

TEST_F(HallDialogsTest, ThePictureOpensTheOwnPageWithRechargeOnlyOutsideAGame) {
    for (bool bInGame : {false, true}) {
        if (bInGame) AttachView();
        TapAt(CCPoint(67, 65));
        std::vector<GameUserInfo*> infos = ChildrenOf<GameUserInfo>(m_pScene);
        ASSERT_EQ(infos.size(), 1u);
        EXPECT_EQ(infos[0]->m_pLobbyLayer, m_pHall);
        CCNode* pPage = infos[0]->getChildByTag(10);
        for (const std::string& text : {std::string("演示玩家一"), GameID(kDemo01), std::string("100000")})
            EXPECT_EQ(LabelsOf(pPage, text).size(), 1u) << text;
        EXPECT_EQ(SpritesOf(pPage, "Dating_head12.png").size(), 1u);
        EXPECT_EQ(pPage->getChildByTag(GameUserInfo::kRechargeTag)->getScale(), bInGame ? 0.0f : 1.0f);
        // Outside a game the recharge button closes the page and opens the shop.
        Tap(infos[0], bInGame ? GameUserInfo::kCloseTag : GameUserInfo::kRechargeTag);
        advance(0.25f);
        EXPECT_TRUE(ChildrenOf<GameUserInfo>(m_pScene).empty());
        EXPECT_EQ(m_pHall->FindDialog(9) != nullptr, !bInGame);
        if (GameUILayer* pShop = m_pHall->FindDialog(9)) pShop->removeFromParentAndCleanup(true);
    }
}

}  // namespace
