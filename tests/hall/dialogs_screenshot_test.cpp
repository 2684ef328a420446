// Pictures of the ranking, the player information and the free-coins dialog over the hall, drawn
// off-screen by the window's renderer with the generated art. Only when HALL_SCREENSHOT_DIR
// names a folder; the PNG files are written there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "../net/net_sink_support.h"
#include "GameFreeGold.h"
#include "GameRank.h"
#include "GameUserInfo.h"
#include "GlobalUnits.h"
#include "LobbyLayer.h"
#include "LoginLayer.h"
#include "ScreenshotSupport.h"
#include "screens_test_support.h"

using namespace cocos2d;
using testsupport::advance;
using testsupport::tick;

namespace {

// An entry of the ranking the dialog shows.
tagRankItem RankItem(const char* pszNickName, int64 lScore, int64 lGameID, WORD wFace, WORD wGender,
                     const char* pszSignature) {
    return screentest::RankItem(1, pszNickName, lScore, lGameID, wFace, wGender, pszSignature);
}

void Tap(const CCPoint& p) { testsupport::directTap(p.x, p.y); }

bool TapItem(CCNode* pRoot, int nTag) {
    CCMenuItem* pItem = screentest::FindItem(pRoot, nTag);
    if (pItem == nullptr) return false;
    Tap(screentest::Centre(pItem));
    return true;
}

class DialogsScreenshotTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        m_dir = testsupport::screenshotDir();
        if (m_dir.empty()) GTEST_SKIP() << "HALL_SCREENSHOT_DIR is not set";
        EngineTest::SetUp();
        nettest::ResetNetState();
        testsupport::installOffscreenBackend("screenshot");
    }

    void TearDown() override {
        if (m_dir.empty()) return;
        nettest::ResetNetState();
        g_GlobalUnits.ClearRankList();
        g_GlobalUnits.m_bSignedToday = 0;
        g_GlobalUnits.m_nSignInDayIndex = 0;
        std::memset(g_GlobalUnits.m_nSignInDay, 0, sizeof(g_GlobalUnits.m_nSignInDay));
        g_GlobalUnits.m_nPraiseCount = 0;
        g_GlobalUnits.m_nPraiseTaskState = 0;
        EngineTest::TearDown();
        testsupport::restoreNullBackend();
    }

    void Save(const char* pszName) { testsupport::saveScreenshot(m_dir + pszName); }

    std::string m_dir;
};

TEST_F(DialogsScreenshotTest, RankingUserInformationAndFreeCoins) {
    CCScene* pScene = nullptr;
    LobbyLayer* pHall = screentest::OpenHallAfterLogon(pScene, 510001);
    ASSERT_NE(pHall, nullptr);
    pHall->SetFunctionVisible(true);

    // The ranking with six players, two praises given.
    const tagRankItem items[] = {
        RankItem("小富翁", 9000000, 510003, 3, 0, ""),
        RankItem("牌桌常客", 5000000, 510002, 7, 1,
                 "每天都来玩一会儿，牛牛最好玩，三公也不错，欢迎大家一起来切磋，祝各位好运连连！"),
        RankItem("演示玩家一", 100000, 510001, 0, 0, ""), RankItem("四号玩家", 50000, 510005, 5, 1, ""),
        RankItem("路过", 2000, 510004, 9, 0, ""), RankItem("新手", 7, 4294967296LL, 2, 0, "")};
    for (const tagRankItem& item : items) g_GlobalUnits.AddRankItem(&item);
    g_GlobalUnits.m_nPraiseCount = 1;
    GameRank* pRank = GameRank::create(pScene);
    ASSERT_NE(pRank, nullptr);
    pRank->ReloadRank();
    tick(0);
    ASSERT_TRUE(TapItem(pRank, 202));
    for (GameUserInfo* p : screentest::All<GameUserInfo>(pScene)) p->removeFromParentAndCleanup(true);
    advance(0.25f);
    Save("rank.png");

    // A ranked player's page, opened by a praise, over the ranking.
    ASSERT_TRUE(TapItem(pRank, 201));
    advance(1.5f);
    Save("user_info_detail.png");
    for (GameUserInfo* p : screentest::All<GameUserInfo>(pScene)) p->removeFromParentAndCleanup(true);
    pRank->removeFromParentAndCleanup(true);
    tick(0);

    // The own page, from the hall's picture.
    Tap(CCPoint(67, 65));
    advance(0.3f);
    Save("user_info_own.png");
    for (GameUserInfo* p : screentest::All<GameUserInfo>(pScene)) p->removeFromParentAndCleanup(true);
    tick(0);

    // Free coins: three days signed, today's cell pulsing, then the praise page.
    for (int d : {2, 4, 8}) g_GlobalUnits.m_nSignInDay[d] = 1;
    g_GlobalUnits.m_nSignInDayIndex = 15;
    g_GlobalUnits.m_nPraiseTaskState = 2;
    pHall->ShowFreeGold();
    ASSERT_NE(pHall->m_pGameFreeGold, nullptr);
    advance(0.6f);
    Save("free_coins_sign.png");
    ASSERT_TRUE(TapItem(pHall->m_pGameFreeGold, GameFreeGold::kPraiseTabTag));
    tick(1.0f / 33);
    Save("free_coins_praise.png");
}

}  // namespace
