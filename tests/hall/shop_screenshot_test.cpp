// Pictures of the shop as the player sees it over the hall: the packs, the store's payment
// sheet, the purchase records and the success dialog, drawn off-screen by the window's
// renderer with the generated art. Only when HALL_SCREENSHOT_DIR names a folder; the PNG files
// are written there.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "../net/net_sink_support.h"
#include "BuySuccessLayer.h"
#include "BuyUILayer.h"
#include "GlobalUnits.h"
#include "IAP.h"
#include "IAPManager.h"
#include "LobbyLayer.h"
#include "LoginLayer.h"
#include "screens_test_support.h"

using namespace cocos2d;
using testsupport::advance;
using testsupport::tick;

namespace {

// The hall is logged on with this id and the purchase records are filed under it, so ForgetRecords
// removes the same file that the test writes.
const DWORD kUserID = 10001;

class ShopScreenshotTest : public testsupport::EngineTest {
protected:
    // The folder is checked before anything is built. On a skip m_dir stays empty, and TearDown,
    // which googletest still runs then, takes that as the sign that there is nothing to undo.
    void SetUp() override {
        const char* pszDir = std::getenv("HALL_SCREENSHOT_DIR");
        if (pszDir == nullptr || *pszDir == '\0') GTEST_SKIP() << "HALL_SCREENSHOT_DIR is not set";
        m_dir = pszDir;
        if (m_dir.back() != '/') m_dir += '/';
        // The last argument 0 keeps a driver already chosen in the environment. SDL reads both
        // variables when it starts, so they are set before the engine's own set-up.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        EngineTest::SetUp();
        nettest::ResetNetState();
        IAP::ResetStore();
        // Cached frames and textures belong to the backend that was active when they were loaded.
        // They are dropped, and the autorelease pool emptied, before the off-screen backend takes
        // over, so the pictures load their art anew.
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        CCTextureCache::purgeSharedTextureCache();
        CCPoolManager::sharedPoolManager()->pop();
        ASSERT_NE(testsupport::activateOffscreenBackend(1280, 768), nullptr);
        ForgetRecords();
    }

    void TearDown() override {
        if (m_dir.empty()) return;
        IAP::ResetStore();
        ForgetRecords();
        nettest::ResetNetState();
        g_GlobalUnits.m_vecNotice.clear();
        EngineTest::TearDown();
        backend::setActiveBackend(std::unique_ptr<backend::Backend>(new backend::NullBackend()));
    }

    // Clears both the list in memory and the file on disk, since a leftover in either could add
    // rows to the records picture.
    static void ForgetRecords() {
        g_GlobalUnits.ClearBuyRecords();
        std::remove((CCFileUtils::sharedFileUtils()->getWritablePath() + BuyRecordFileName(kUserID)).c_str());
    }

    // Draws three frames first so that the latest changes are in the picture, then reads the PNG
    // back to check its size. A failed ASSERT here leaves only this helper, and the test goes on
    // to the next picture.
    void Save(const char* pszName) {
        tick(1.0f / 33, 3);
        const std::string path = m_dir + pszName;
        EXPECT_TRUE(backend::activeBackend()->saveScreenshot(path)) << path;
        SDL_Surface* pShot = IMG_Load(path.c_str());
        ASSERT_NE(pShot, nullptr) << path;
        EXPECT_EQ(pShot->w, 1280);
        EXPECT_EQ(pShot->h, 768);
        SDL_FreeSurface(pShot);
    }

    std::string m_dir;
};

TEST_F(ShopScreenshotTest, PacksSheetRecordsAndSuccess) {
    CCScene* pScene = nullptr;
    LobbyLayer* pHall = screentest::OpenHallAfterLogon(pScene, 510001, kUserID);
    ASSERT_NE(pHall, nullptr);

    pHall->ShowShop();
    advance(0.5f);
    std::vector<BuyUILayer*> shops = screentest::All<BuyUILayer>(pScene);
    ASSERT_EQ(shops.size(), 1u);
    BuyUILayer* pShop = shops[0];
    Save("shop_packs.png");

    // The store's sheet for the fifth pack (nobody takes its answer).
    CIAPManager::getInstance()->SetBuyCallBack(nullptr);
    CIAPManager::getInstance()->Buy(14);
    tick(0, 3);
    ASSERT_NE(pScene->getChildByTag(IAP::kSheetTag), nullptr);
    Save("shop_store_sheet.png");
    IAP::ResetStore();

    // One record for each state the page can show: the first is paid and checked, the second has
    // no receipt and is unpaid, and the third has a receipt still waiting for confirmation.
    g_GlobalUnits.AddBuyRecord(kUserID, 4, 1, "HW65F1A2B3000001", 1224000, 68);
    g_GlobalUnits.UpdateBuyRecord("HW65F1A2B3000001", "json=x&ordernum=HW65F1A2B3000001");
    g_GlobalUnits.CheckBuyRecord("HW65F1A2B3000001", false);
    g_GlobalUnits.AddBuyRecord(kUserID, 8, 1, "HW65F1A2B3000002", 11124000, 618);
    g_GlobalUnits.AddBuyRecord(kUserID, 5, 1, "HW65F1A2B3000003", 2304000, 128);
    g_GlobalUnits.UpdateBuyRecord("HW65F1A2B3000003", "json=x&ordernum=HW65F1A2B3000003");
    pShop->ShowRecordPage();
    Save("shop_records.png");

    // Uses the order whose receipt is still waiting, because an order confirmed before would open
    // no dialog.
    pShop->OnPaySuccess("HW65F1A2B3000003");
    advance(0.5f);
    ASSERT_EQ(screentest::All<BuySuccessLayer>(pScene).size(), 1u);
    Save("shop_success.png");
}

}  // namespace
