// Our generated art and sounds (tools/artgen): a walk through the screens and dialogs that can be
// opened finds every picture, sprite frame, sheet, particle file and sound they name, so a name
// added without art fails here; and the generator makes the same bytes on every run.
// With HALL_SCREENSHOT_DIR set, the walk is drawn by the window's renderer off-screen and a
// picture of every step is written there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../../hall/screens_test_support.h"
#include "ProgramPaths.h"
#include "AlertMessageLayer.h"
#include "AppDelegate.h"
#include "BuyUILayer.h"
#include "CCResourceAudit.h"
#include "ClientSocketSink.h"
#include "EngineTestSupport.h"
#include "FrameGameView.h"
#include "GameBank.h"
#include "GameFreeGold.h"
#include "GameRank.h"
#include "GameUserInfo.h"
#include "GlobalUnits.h"
#include "IAP.h"
#include "IAPManager.h"
#include "InviteFriendLayer.h"
#include "LiZiLayer.h"
#include "LoadLayer.h"
#include "LobbyLayer.h"
#include "LobbyViewManager.h"
#include "LoginLayer.h"
#include "ReelUILayer.h"
#include "ScreenshotSupport.h"
#include "SetUILayer.h"
#include "SimpleAudioEngine.h"
#include "TopLayer.h"
#include "cocos2d.h"

using namespace cocos2d;
using namespace cocos2d::extension;
using testsupport::advance;
using testsupport::tick;

namespace {

// The repository's root.
std::string RepoRoot() { return std::string(kSourceRoot) + "/"; }

std::string Resources() { return RepoRoot() + "Resources/"; }

std::string ReadFile(const std::string& path, bool* ok = nullptr) {
    std::string data;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (ok) *ok = f != nullptr;
    if (f == nullptr) return data;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
    std::fclose(f);
    return data;
}

std::string Python() { return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

void Tap(float x, float y) { testsupport::directTap(x, y); }

// Taps the middle of the first menu item with the tag below the node; false when there is none.
bool TapItem(CCNode* root, int tag) {
    CCMenuItem* item = screentest::FindItem(root, tag);
    if (item == nullptr) return false;
    const CCPoint p = screentest::Centre(item);
    Tap(p.x, p.y);
    return true;
}

std::string Join(const std::set<std::string>& names) {
    std::string text;
    for (const std::string& n : names) text += "\n  " + n;
    return text;
}

// A framed dialog of the given frame style with a few rows and the scroll bar.
class RowsDialog : public ReelUILayer {
public:
    RowsDialog(CCNode* pOwner, int nStyle) : ReelUILayer(pOwner) { m_nFrameStyle = nStyle; }
    static RowsDialog* create(CCNode* pOwner, int nStyle) { return FinishCreate(new RowsDialog(pOwner, nStyle)); }
    void onEnter() override {
        CreateScrollBar();
        ReelUILayer::onEnter();
    }
    unsigned int numberOfCellsInTableView(CCTableView*) override { return 6; }
    void FillCell(CCTableViewCell* pCell, unsigned int nIdx) override {
        const ccColor4B colour = nIdx % 2 ? ccc4(236, 228, 206, 255) : ccc4(250, 244, 228, 255);
        pCell->addChild(CreateColorLayer(CCSize(770, 100), colour));
        pCell->addChild(CreateLabelString("第" + std::to_string(nIdx + 1) + "条记录", CCPoint(30, 35), 30,
                                          ccc3(60, 40, 20), false));
    }
};

class ResourcesTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        const char* old = std::getenv("HALL_RESOURCES");
        m_hadResources = old != nullptr;
        if (old) m_oldResources = old;
        setenv("HALL_RESOURCES", Resources().c_str(), 1);
        CCFileUtils::purgeFileUtils();
        CCUserDefault::purgeSharedUserDefault();
        testsupport::EngineTest::SetUp();

        m_dir = testsupport::screenshotDir();
        if (!m_dir.empty()) {
            testsupport::installOffscreenBackend("resources");
            if (HasFatalFailure()) return;
        }
        clearMissingResourceNames();
    }

    void TearDown() override {
        ClientSocketSink::GetInstance()->m_bInGame = false;
        testsupport::EngineTest::TearDown();
        CocosDenshion::SimpleAudioEngine::end();
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        CCTextureCache::purgeSharedTextureCache();
        CCUserDefault::purgeSharedUserDefault();
        if (!m_dir.empty()) testsupport::restoreNullBackend();
        if (m_hadResources)
            setenv("HALL_RESOURCES", m_oldResources.c_str(), 1);
        else
            unsetenv("HALL_RESOURCES");
        CCFileUtils::purgeFileUtils();
    }

    // A picture of the screen, when asked for.
    void Shot(const char* name) {
        if (!m_dir.empty()) testsupport::saveScreenshot(m_dir + name);
    }

    // Removes what a step added to the scene (dialogs, boxes, overlays).
    static void RemoveAddedSince(CCNode* scene, const std::set<CCNode*>& before) {
        std::vector<CCNode*> added;
        if (CCArray* children = scene->getChildren())
            for (unsigned int i = 0; i < children->count(); ++i) {
                CCNode* child = static_cast<CCNode*>(children->objectAtIndex(i));
                if (!before.count(child)) added.push_back(child);
            }
        for (CCNode* child : added) scene->removeChild(child, true);
        tick(1.0f / 33);
    }

    static std::set<CCNode*> ChildrenOf(CCNode* scene) {
        std::set<CCNode*> out;
        if (CCArray* children = scene->getChildren())
            for (unsigned int i = 0; i < children->count(); ++i)
                out.insert(static_cast<CCNode*>(children->objectAtIndex(i)));
        return out;
    }

    std::string m_dir;

private:
    bool m_hadResources = false;
    std::string m_oldResources;
};

TEST_F(ResourcesTest, EveryScreenAndDialogFindsItsArtAndSounds) {
    ASSERT_EQ(access((Resources() + ".artgen-files").c_str(), R_OK), 0)
        << "the build makes " << Resources() << " (target artgen)";
    AppDelegate app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    tick(1.0f / 33, 5);
    CCScene* scene = CCDirector::sharedDirector()->getRunningScene();
    ASSERT_NE(scene, nullptr);
    LobbyLayer* hall = CLobbyViewManager::getInstance()->GetLobbyLayer();
    ASSERT_NE(hall, nullptr);
    Shot("login.png");
    const std::set<CCNode*> base = ChildrenOf(scene);

    // Message boxes: every face, one and two buttons, and the rolling layout.
    for (int face = 0; face <= 3; ++face) {
        AlertMessageLayer::ShowMessage(hall, "网络连接失败，请检查您的网络设置。", face);
        tick(1.0f / 33);
    }
    AlertMessageLayer::ShowQuestion(hall, "是否返回登陆界面！", menu_selector(GameLayer::OnAlertConfirm), 1, true);
    Shot("message_box.png");
    AlertMessageLayer::ShowOnRunningScene("正在进入房间…", 2);
    advance(1.2f);
    RemoveAddedSince(scene, base);

    // Waiting overlays.
    LoadLayer::Show(scene);
    tick(1.0f / 33, 5);
    Shot("waiting.png");
    LoadLayer::Remove(scene);
    LoadPayLayer::Show(scene);
    tick(1.0f / 33, 5);
    LoadPayLayer::Remove(scene);
    RemoveAddedSince(scene, base);

    // The coin rain: particles, then its sound after a second.
    LiZiLayer::Show(scene);
    advance(1.5f);
    Shot("coin_rain.png");
    advance(5.0f);
    RemoveAddedSince(scene, base);

    // The hall without the login screen.
    ASSERT_NE(g_pLoginLayer, nullptr);
    g_pLoginLayer->CloseLogin();
    advance(0.5f);
    hall->SetFunctionVisible(true);
    tick(1.0f / 33);
    Shot("hall.png");
    const std::set<CCNode*> hallOnly = ChildrenOf(scene);

    // The settings dialog and the framed dialog's other two frames.
    SetUILayer::Show(scene);
    advance(0.5f);
    Shot("settings.png");
    RemoveAddedSince(scene, hallOnly);
    for (int style : {0, 2}) {
        RowsDialog* dialog = RowsDialog::create(scene, style);
        ASSERT_NE(dialog, nullptr);
        dialog->setZOrder(10);  // above the hall's screens, as the hall's own dialogs stand
        dialog->onEnter();
        tick(1.0f / 33, 3);
        if (style == 2) Shot("list_dialog.png");
        RemoveAddedSince(scene, hallOnly);
    }

    // Every dialog the hall's buttons open (the bank asks for its password first).
    struct Button {
        float x;
        bool bankUnlocked;
        const char* shot;
    };
    const Button buttons[] = {{510, false, "bank_password.png"}, {510, true, "bank.png"},  {650, true, "shop.png"},
                              {790, true, "rank.png"},           {930, true, "free_coins.png"},
                              {1070, true, nullptr},             {1210, true, nullptr}};
    for (const Button& b : buttons) {
        g_GlobalUnits.m_bBankUnlocked = b.bankUnlocked;
        Tap(b.x, 62);
        advance(0.5f);
        if (b.shot) Shot(b.shot);
        RemoveAddedSince(scene, hallOnly);
    }
    g_GlobalUnits.m_bBankUnlocked = false;

    // The bank's four pages, with an icon for every game the bank knows and a few records.
    const WORD bankKinds[] = {159, 163, 166, 160, 165, 2010, 164, 1003, 2003, 2004, 2007, 2008, 2009, 2011, 2012, 1002};
    std::vector<tagGameKind> kinds(sizeof(bankKinds) / sizeof(bankKinds[0]));
    for (size_t i = 0; i < kinds.size(); ++i) {
        std::memset(&kinds[i], 0, sizeof(kinds[i]));
        kinds[i].wKindID = bankKinds[i];
    }
    g_GlobalUnits.m_ServerListManager.InsertGameKind(kinds.data(), static_cast<WORD>(kinds.size()));
    g_GlobalUnits.m_bBankUnlocked = true;
    Tap(510, 62);
    advance(0.5f);
    ASSERT_NE(hall->m_pGameBank, nullptr);
    for (float x : {431.0f, 706.0f, 981.0f, 154.0f}) {
        Tap(x, 708);
        if (x == 706.0f) {
            tagSendRecord record;
            std::memset(&record, 0, sizeof(record));
            for (WORD kind : {3, 4}) {
                record.wKind = kind;
                record.lAmount = 150000;
                g_GlobalUnits.m_vecSendRecord.push_back(record);
            }
            hall->m_pGameBank->ReloadRecord();
        }
        tick(1.0f / 33, 2);
    }
    RemoveAddedSince(scene, hallOnly);
    g_GlobalUnits.m_bBankUnlocked = false;
    g_GlobalUnits.m_vecSendRecord.clear();
    g_GlobalUnits.m_ServerListManager.ClearServerList();

    // The ranking with its trophies and places, a ranked player's page from a praise, and the
    // player's own page from the hall's picture.
    for (int i = 0; i < 5; ++i) {
        tagRankItem item;
        std::memset(&item, 0, sizeof(item));
        item.wListType = 1;
        item.wFaceID = static_cast<WORD>(i * 5);
        item.wGender = static_cast<WORD>(i % 2);
        std::snprintf(item.szNickName, sizeof(item.szNickName), "玩家%d", i + 1);
        std::snprintf(item.szSignature, sizeof(item.szSignature), "%s", i == 1 ? "今天手气不错" : "");
        item.lRankValue = 1000000 / (i + 1);
        item.lRankGameID = 510001 + i;
        g_GlobalUnits.AddRankItem(&item);
    }
    GameRank* rank = GameRank::create(scene);
    ASSERT_NE(rank, nullptr);
    rank->ReloadRank();
    tick(1.0f / 33);
    Shot("rank_list.png");
    ASSERT_TRUE(TapItem(rank, 201));
    advance(1.5f);
    Shot("user_info_detail.png");
    RemoveAddedSince(scene, hallOnly);
    g_GlobalUnits.ClearRankList();
    g_GlobalUnits.m_nPraiseCount = 0;
    g_GlobalUnits.m_nPraiseTaskState = 0;
    hall->OnUserInfoChanged();
    Tap(67, 65);
    advance(0.3f);
    Shot("user_info_own.png");
    RemoveAddedSince(scene, hallOnly);

    // Free coins: the calendar with today's cell, every page, the sign-in and the claimed
    // reward with their coin rain and its sound.
    g_GlobalUnits.m_nSignInDay[0] = 1;
    g_GlobalUnits.m_nSignInDayIndex = 2;
    g_GlobalUnits.m_bSignedToday = 0;
    g_GlobalUnits.m_nPraiseTaskState = 2;
    hall->ShowFreeGold();
    ASSERT_NE(hall->m_pGameFreeGold, nullptr);
    advance(0.5f);
    Shot("free_coins.png");
    for (int tab : {GameFreeGold::kPraiseTabTag, GameFreeGold::kShareTabTag, GameFreeGold::kTicketTag}) {
        ASSERT_TRUE(TapItem(hall->m_pGameFreeGold, tab));
        tick(1.0f / 33);
    }
    g_GlobalUnits.m_bSignedToday = 1;
    g_GlobalUnits.m_nSignInDay[1] = 1;
    hall->OnSignInSuccess();
    g_GlobalUnits.m_nPraiseTaskState = 1;
    hall->OnFreeGoldTaskDone();
    advance(1.5f);
    RemoveAddedSince(scene, hallOnly);
    g_GlobalUnits.m_bSignedToday = 0;
    g_GlobalUnits.m_nSignInDayIndex = 0;
    std::memset(g_GlobalUnits.m_nSignInDay, 0, sizeof(g_GlobalUnits.m_nSignInDay));
    g_GlobalUnits.m_nPraiseTaskState = 0;

    // The notice bar over a game, with a text running.
    IGameView* view = new IGameView(scene);
    view->init();
    view->autorelease();
    view->setZOrder(2);  // above the hall's screens, as a game stands
    view->ShowTopMessage("欢迎来到游戏大厅，祝您游戏愉快！");
    advance(5.2f);
    Shot("notice_bar.png");
    RemoveAddedSince(scene, hallOnly);

    // The shop's other faces: the store's sheet, the record page (a purchase to send again), the
    // invitation list, and the success and invitation dialogs.
    Tap(650, 62);
    advance(0.5f);
    BuyUILayer* shop = nullptr;
    for (CCNode* child : ChildrenOf(scene))
        if (shop == nullptr) shop = dynamic_cast<BuyUILayer*>(child);
    ASSERT_NE(shop, nullptr);
    CIAPManager::getInstance()->SetBuyCallBack(nullptr);
    CIAPManager::getInstance()->Buy(14);
    tick(1.0f / 33, 3);
    Shot("store_sheet.png");
    IAP::ResetStore();
    g_GlobalUnits.AddBuyRecord(0, 5, 1, "HW0001", 2304000, 128);
    g_GlobalUnits.UpdateBuyRecord("HW0001", "json=x&ordernum=HW0001");
    g_GlobalUnits.AddBuyRecord(0, 1, 1, "HW0002", 108000, 6);
    Tap(350, 665);
    tick(1.0f / 33, 2);
    Shot("shop_records.png");
    tagInviteItem friendItem = {};
    std::snprintf(friendItem.szName, sizeof(friendItem.szName), "%s", "小明");
    g_GlobalUnits.m_vecInviteItem = {friendItem};
    shop->ClearPage();
    shop->addChild(CCNode::create(), 0, BuyUILayer::kInvitePageTag);
    shop->ShowInviteList();
    tick(1.0f / 33, 2);
    InviteFriendLayer* invite = InviteFriendLayer::create(scene);
    invite->SetInviteItem(&g_GlobalUnits.m_vecInviteItem[0]);
    invite->onEnter();
    invite->OpenLayer();
    advance(0.5f);
    Shot("invite_friend.png");
    invite->removeFromParentAndCleanup(true);
    shop->OnPaySuccess("HW0001");
    advance(0.5f);
    Shot("buy_success.png");
    RemoveAddedSince(scene, hallOnly);
    g_GlobalUnits.m_vecInviteItem.clear();
    g_GlobalUnits.ClearBuyRecords();
    std::remove((CCFileUtils::sharedFileUtils()->getWritablePath() + BuyRecordFileName(0)).c_str());

    const std::set<std::string> missing = missingResourceNames();
    EXPECT_TRUE(missing.empty()) << "resources named by the program and not generated (add them to "
                                    "tools/artgen/manifest.py):"
                                 << Join(missing);
}

// The generator makes the same bytes on every run: a fresh run matches what the build made.
TEST(ArtGeneratorTest, MakesTheSameBytesOnEveryRun) {
    char tmpl[] = "/tmp/hall-artgen-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string out = std::string(tmpl) + "/";
    const std::string cmd = Python() + " '" + RepoRoot() + "tools/artgen/artgen.py' --out '" + out + "' --jobs 4";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

    bool ok = false;
    const std::string listing = ReadFile(out + ".artgen-files", &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(listing, ReadFile(Resources() + ".artgen-files"));
    size_t files = 0, start = 0;
    for (size_t end; (end = listing.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string name = listing.substr(start, end - start);
        bool mine = false, built = false;
        const std::string fresh = ReadFile(out + name, &mine);
        const std::string made = ReadFile(Resources() + name, &built);
        ASSERT_TRUE(mine && built) << name;
        EXPECT_FALSE(fresh.empty()) << name;
        EXPECT_TRUE(fresh == made) << name << " differs between two runs";
        ++files;
    }
    EXPECT_GT(files, 50u);
    ASSERT_EQ(std::system(("rm -rf '" + out + "'").c_str()), 0);
}

}  // namespace
