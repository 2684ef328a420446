// The hall layer without a lobby: what it builds, the info bar, the function switch, the
// buttons (settings, web links), the three 10 s time-outs and the return to the login screen.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "AlertMessageLayer.h"
#include "GameBank.h"
#include "GameBankPass.h"
#include "GameFreeGold.h"
#include "GameKind.h"
#include "GameRoom.h"
#include "GameTable.h"
#include "GameUILayer.h"
#include "GameRank.h"
#include "GameUserInfo.h"
#include "LoadLayer.h"
#include "LobbyLayer.h"
#include "MD5.h"
#include "NetCommands.h"
#include "OrderNum.h"
#include "SetUILayer.h"
#include "hall_test_support.h"

using namespace cocos2d;
using namespace halltest;
using testsupport::advance;
using testsupport::ChildrenOf;
using testsupport::tick;

namespace {

// Links are opened through the application object.
class TestApp : public CCApplication {
public:
    // These three callbacks are pure virtual in cocos2d-x, so they need bodies before the class
    // can be instantiated. The tests here construct the object and do not start its main loop.
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

// Gives "(none)" both when no child has the tag and when the child is not a label, since
// dynamic_cast of null is null. A missing label then fails as a text mismatch instead of a crash.
std::string LabelText(CCNode* pParent, int nTag) {
    auto* pLabel = dynamic_cast<CCLabelTTF*>(pParent->getChildByTag(nTag));
    return pLabel != nullptr ? pLabel->getString() : std::string("(none)");
}

// getChildByTag stops at the first match, so a control that was added twice shows up only by
// counting. A node that has had no children may return a null array, which counts as 0.
int ChildrenTagged(CCNode* pParent, int nTag) {
    int n = 0;
    if (CCArray* pChildren = pParent->getChildren())
        for (unsigned int i = 0; i < pChildren->count(); ++i)
            if (static_cast<CCNode*>(pChildren->objectAtIndex(i))->getTag() == nTag) ++n;
    return n;
}

// Puts one known player into the global user data before each test. The expected label texts, the
// agent link and the recharge notice below are derived from these values, so changing one here
// means changing them there.
class HallLayerTest : public HallTest {
protected:
    void SetUp() override {
        HallTest::SetUp();
        tagSelfUserData& user = g_GlobalUnits.GetGlobalUserData();
        user.dwUserID = 10001;
        user.dwGameID = 210001;
        user.lBankScore = 1234567;
        user.lScore = 0;
        CopyFieldText(user.szNickName, "演示玩家一");
    }

    // The hall as the logon leaves it: login screen gone, info bar filled.
    LobbyLayer* Hall() {
        // Nothing has logged on, so the steps of a logon are played by hand: one frame brings up
        // the login screen, CloseLogin and 0.3 s remove it, and OnUserInfoChanged fills the bar
        // from the global user data.
        LobbyLayer* pHall = LobbyLayer::create(m_pScene);
        tick(0);
        if (g_pLoginLayer != nullptr) g_pLoginLayer->CloseLogin();
        advance(0.3f);
        pHall->OnUserInfoChanged();
        // Tests compare recorded links as a complete list and sounds as exact counts, so whatever
        // was recorded while the hall was built must be dropped first.
        testsupport::nullBackend()->clearRecords();
        return pHall;
    }
    // The nick, game ID and gold labels are children of the bar, whereas the picture and the
    // buttons hang directly on the hall. Searching the wrong parent finds nothing.
    CCNode* Bar(LobbyLayer* pHall) { return pHall->getChildByTag(kHallInfoBarTag); }
};

TEST_F(HallLayerTest, BuildsTheScreensWithTheLoginScreenOnTop) {
    LobbyLayer* pHall = LobbyLayer::create(m_pScene);
    ASSERT_NE(pHall, nullptr);
    tick(0);
    CLobbyViewManager* pViews = CLobbyViewManager::getInstance();
    EXPECT_EQ(pViews->GetLobbyLayer(), pHall);
    EXPECT_EQ(LobbySocketSink::GetInstance()->GetLobbyLayer(), pHall);
    ASSERT_NE(pHall->m_pGameKind, nullptr);
    ASSERT_NE(pHall->m_pGameRoom, nullptr);
    ASSERT_NE(pHall->m_pGameTable, nullptr);
    EXPECT_EQ(pViews->GetGameKind(), pHall->m_pGameKind);
    EXPECT_EQ(pViews->GetGameRoom(), pHall->m_pGameRoom);
    EXPECT_EQ(pViews->GetGameTable(), pHall->m_pGameTable);
    ASSERT_NE(g_pLoginLayer, nullptr);
    EXPECT_EQ(LobbySocketSink::GetInstance()->GetLoginLayer(), g_pLoginLayer);

    // The login screen is drawn above all of them.
    for (CCNode* p : {static_cast<CCNode*>(pHall), static_cast<CCNode*>(pHall->m_pGameKind),
                      static_cast<CCNode*>(pHall->m_pGameRoom), static_cast<CCNode*>(pHall->m_pGameTable)})
        EXPECT_EQ(p->getParent(), m_pScene);
    EXPECT_EQ(pHall->getZOrder(), 1);
    EXPECT_EQ(g_pLoginLayer->getZOrder(), 10);
    // Checks the child order as well as the z-order: the login screen has to be the last child of
    // the scene, behind no sibling.
    EXPECT_EQ(ChildrenOf<CCNode>(m_pScene).back(), g_pLoginLayer);

    // Until the logon nothing of the hall can be touched.
    TapAt(CCPoint(510, 62));
    TapAt(CCPoint(153, 65));
    EXPECT_TRUE(ChildrenOf<SetUILayer>(m_pScene).empty());
    EXPECT_EQ(EffectsPlayed("buttonMusic.mp3"), 0);
}

TEST_F(HallLayerTest, InfoBarShowsThePlayer) {
    LobbyLayer* pHall = Hall();
    struct {
        WORD wGender;
        int nPicture;
    } const cases[] = {{1, 24}, {0, 12}, {2, 12}};
    // Gender 1 has its own picture, and both 0 and 2 fall back to the other one, so an unexpected
    // value still gets a picture.
    for (const auto& c : cases) {
        g_GlobalUnits.GetGlobalUserData().wGender = c.wGender;
        // The refresh runs twice on purpose: the second one has to replace the picture, and one
        // that merely added a sprite would make the count 2.
        pHall->OnUserInfoChanged();
        pHall->OnUserInfoChanged();
        ASSERT_EQ(ChildrenTagged(pHall, kHallPictureTag), 1);
        auto* pPicture = dynamic_cast<CCSprite*>(pHall->getChildByTag(kHallPictureTag));
        ASSERT_NE(pPicture, nullptr);
        CCSpriteFrame* pWanted = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(
            ("Dating_head" + std::to_string(c.nPicture) + ".png").c_str());
        ASSERT_NE(pWanted, nullptr);
        EXPECT_TRUE(pPicture->isFrameDisplayed(pWanted)) << "gender " << c.wGender;
        EXPECT_FLOAT_EQ(pPicture->getScale(), 0.7f);
    }
    // By now the refresh has run seven times, once in Hall() and twice for each of three genders,
    // so a label that was added instead of updated would be counted here.
    for (int nTag : {kHallNickLabelTag, kHallGameIDLabelTag, kHallGoldLabelTag})
        EXPECT_EQ(ChildrenTagged(Bar(pHall), nTag), 1) << nTag;
    EXPECT_EQ(LabelText(Bar(pHall), kHallNickLabelTag), "演示玩家一");
    EXPECT_EQ(LabelText(Bar(pHall), kHallGameIDLabelTag), "210001");
    // The bank balance in plain digits, then the game score with separators.
    EXPECT_EQ(LabelText(Bar(pHall), kHallGoldLabelTag), "1234567");
    // The value lies above 4294967295, so a path that narrowed the score to 32 bits would show a
    // different number.
    g_GlobalUnits.GetGlobalUserData().lScore = 9876543210LL;
    pHall->UpdateGoldText(true);
    EXPECT_EQ(LabelText(Bar(pHall), kHallGoldLabelTag), "9,876,543,210");
}

TEST_F(HallLayerTest, FunctionSwitchHidesTheOptionalButtons) {
    LobbyLayer* pHall = Hall();
    pHall->SetFunctionVisible(false);
    EXPECT_FALSE(g_GlobalUnits.m_bFunctionVisible);
    // A button taken off the hall would give a null child here, so the switch must hide these
    // nodes and keep them in place; the same nodes are shown again at the end of the test.
    for (int nTag : {kHallRankButtonTag, kHallFreeGoldButtonTag, kHallCircleTag, kHallAgentButtonTag,
                     kHallServiceButtonTag})
        EXPECT_FALSE(pHall->getChildByTag(nTag)->isVisible()) << nTag;
    for (int nTag : {kHallBankButtonTag, kHallShopButtonTag, kHallSettingsButtonTag})
        EXPECT_TRUE(pHall->getChildByTag(nTag)->isVisible()) << nTag;

    // Hidden buttons do nothing when touched.
    TapAt(CCPoint(790, 62));
    TapAt(CCPoint(1210, 62));
    EXPECT_EQ(EffectsPlayed("buttonMusic.mp3"), 0);
    EXPECT_TRUE(testsupport::nullBackend()->openedURLs.empty());

    pHall->SetFunctionVisible(true);
    for (int nTag : {kHallRankButtonTag, kHallFreeGoldButtonTag, kHallCircleTag, kHallAgentButtonTag,
                     kHallServiceButtonTag})
        EXPECT_TRUE(pHall->getChildByTag(nTag)->isVisible()) << nTag;
}

TEST_F(HallLayerTest, SettingsButtonOpensTheSettingsDialog) {
    LobbyLayer* pHall = Hall();
    TapButton(pHall, kHallSettingsButtonTag);
    const std::vector<SetUILayer*> dialogs = ChildrenOf<SetUILayer>(m_pScene);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(dialogs[0]->isVisible());
    EXPECT_EQ(dialogs[0]->GetLayerID(), kSetLayerID);
    EXPECT_EQ(EffectsPlayed("sound/buttonMusic.mp3"), 1);
}

// The links open while the lobby cannot be reached.
TEST_F(HallLayerTest, ServiceAndAgentLinks) {
    // The CCApplication constructor registers the object as the shared application, so it has to
    // exist before the first tap and outlive the last one.
    TestApp app;
    LobbyLayer* pHall = Hall();
    // The two link buttons belong to the group the function switch hides, so the switch is turned
    // on explicitly instead of relying on the flag's current value.
    pHall->SetFunctionVisible(true);
    TapButton(pHall, kHallServiceButtonTag);
    TapButton(pHall, kHallAgentButtonTag);
    // 32 hexadecimal digits and the terminating zero.
    char szDigest[33];
    // The digest covers the user ID from SetUp, 10001, followed by a fixed suffix. The link
    // carries the same ID as u and this digest as k, so the two must change together.
    MD5String("10001Hn2Tz6Wq9LmRb3Xv8K", szDigest);
    const std::string base = COrderNum::GetWebHostBase();
    EXPECT_EQ(testsupport::nullBackend()->openedURLs,
              (std::vector<std::string>{base + "/cgi/wpa.php?ln=1&key=TmV3U2FtcGxlQ2hhdExpbmtWYWx1ZV9BQkNERUZH",
                                        base + "/gameweb/AgentCenter.aspx?u=10001&k=" + szDigest}));
    EXPECT_EQ(EffectsPlayed("sound/buttonMusic.mp3"), 2);
}

// With no lobby to reach, every request the player makes in the hall ends in the hall's
// message; no dialog closes as if it had gone through.
TEST_F(HallLayerTest, RequestsThatCannotReachTheLobbyEndInTheFailureMessage) {
    LobbyLayer* pHall = Hall();
    pHall->SetFunctionVisible(true);
    // The dialogs' OnMenuClick handlers are called directly with a node whose tag names the
    // button. The node is autoreleased, so it is meant for immediate use and must not be kept
    // across frames.
    auto sender = [](int nTag) {
        CCNode* pNode = CCNode::create();
        pNode->setTag(nTag);
        return pNode;
    };
    // The cases run in order and share the scene: "bank opening" leaves the bank on screen, "bank
    // records" works on that same dialog and closes it. Reordering them or removing one breaks its
    // neighbour.
    struct Case {
        const char* pszWhat;
        std::function<void()> act;
        std::function<void()> check;  // what is left on the screen
    } cases[] = {
        {"ranking", [&] { TapButton(pHall, kHallRankButtonTag); },
         [&] { EXPECT_TRUE(ChildrenOf<GameRank>(m_pScene).empty()); }},
        {"bank password",
         [&] {
             // This flag picks what the bank button opens: the password dialog while it is false,
             // the bank itself once it is true, as the next case does.
             g_GlobalUnits.m_bBankUnlocked = false;
             TapButton(pHall, kHallBankButtonTag);
             advance(0.3f);
             std::vector<GameBankPass*> dialogs = ChildrenOf<GameBankPass>(m_pScene);
             // Inside a lambda a failed ASSERT leaves just the lambda. The loop below still goes
             // on to count the boxes and call check().
             ASSERT_EQ(dialogs.size(), 1u);
             dialogs[0]->m_pPassEdit->SetInputText("123456");
             dialogs[0]->OnMenuClick(sender(GameBankPass::kConfirmTag));
         },
         [&] {
             // The password dialog stays for another try; nothing was kept as the password.
             ASSERT_EQ(ChildrenOf<GameBankPass>(m_pScene).size(), 1u);
             EXPECT_EQ(g_GlobalUnits.m_szBankPass[0], '\0');
             // Removed by hand because the failed request leaves it open, and it would otherwise
             // lie over the hall when the next case taps the bank button.
             ChildrenOf<GameBankPass>(m_pScene)[0]->removeFromParentAndCleanup(true);
         }},
        {"bank opening",
         [&] {
             g_GlobalUnits.m_bBankUnlocked = true;
             TapButton(pHall, kHallBankButtonTag);
         },
         [&] { EXPECT_EQ(ChildrenOf<GameBank>(m_pScene).size(), 1u); }},
        {"bank records",
         [&] {
             ASSERT_EQ(ChildrenOf<GameBank>(m_pScene).size(), 1u);
             ChildrenOf<GameBank>(m_pScene)[0]->ShowRecordPage();
         },
         [&] { ChildrenOf<GameBank>(m_pScene)[0]->Close(); }},
        {"sign-in",
         [&] {
             pHall->ShowFreeGold();
             advance(0.3f);
             ASSERT_EQ(ChildrenOf<GameFreeGold>(m_pScene).size(), 1u);
             ChildrenOf<GameFreeGold>(m_pScene)[0]->OnMenuClick(sender(GameFreeGold::kSignTag));
         },
         [&] { EXPECT_EQ(ChildrenOf<GameFreeGold>(m_pScene).size(), 1u); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        // Clears the message of the previous case; otherwise the count of exactly one box could be
        // met by an old message or exceeded because of it.
        RemoveAlertMessageLayers(m_pScene);
        c.act();
        tick(0);
        const std::vector<Box> boxes = Boxes(m_pScene);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "网络连接失败");
        c.check();
    }
}

TEST_F(HallLayerTest, TouchOnThePictureOpensTheUserInformation) {
    ASSERT_NE(Hall(), nullptr);
    TapAt(CCPoint(67, 65));
    EXPECT_EQ(ChildrenOf<GameUserInfo>(m_pScene).size(), 1u);
    EXPECT_EQ(EffectsPlayed("buttonMusic.mp3"), 1);
    // A tap away from the picture, with the dialog open, must neither close it nor open a second
    // one.
    TapAt(CCPoint(640, 400));
    EXPECT_EQ(ChildrenOf<GameUserInfo>(m_pScene).size(), 1u);
}

// An open shop is shown again, not made a second time.
TEST_F(HallLayerTest, OpenShopIsShownAgain) {
    LobbyLayer* pHall = Hall();
    GameUILayer* pShop = new GameUILayer(m_pScene);
    pShop->init();
    // Gives up the reference from new. The layer lives on as a child of the scene passed to its
    // constructor, which is where the count below finds it.
    pShop->autorelease();
    // 9 is the ID under which the shop button looks for an open shop. The layer starts hidden so
    // that the button's effect can be seen.
    pShop->SetLayerID(9);
    pShop->setVisible(false);
    EXPECT_EQ(pHall->FindDialog(9), pShop);
    EXPECT_EQ(pHall->FindDialog(5), nullptr);
    TapButton(pHall, kHallShopButtonTag);
    EXPECT_TRUE(pShop->isVisible());
    int nShops = 0;
    // The comparison adds 1 for a layer with ID 9 and 0 for other layers.
    for (GameUILayer* p : ChildrenOf<GameUILayer>(m_pScene)) nShops += p->GetLayerID() == 9;
    EXPECT_EQ(nShops, 1);
}

// Holds the start method as a member pointer, so that the three guards run through identical steps
// and differ just in the expected message.
struct TimeoutCase {
    void (LobbyLayer::*pfnStart)();
    const char* pszText;  // null: ends without a message
    const char* pszName;
};

// Each guard runs once, 10 s after it was armed: it takes the waiting overlay away and says why.
TEST_F(HallLayerTest, TimeoutsEndTheWaitAfterTenSeconds) {
    const TimeoutCase cases[] = {
        {&LobbyLayer::StartConnectRoomTimer, "连接房间失败，请检查您的网络或重新连接。", "room connection"},
        {&LobbyLayer::StartEnterGameTimer, "进入游戏失败，请检查您的网络或重新连接。", "seat"},
        {&LobbyLayer::StartWaitTimer, nullptr, "wait"},
    };
    LobbyLayer* pHall = Hall();
    for (const TimeoutCase& c : cases) {
        LoadLayer::Show(m_pScene);
        (pHall->*c.pfnStart)();
        // 9.9 s and then 0.2 s bracket the limit: nothing may happen before 10 s, and by 10.1 s
        // the guard must have run.
        advance(9.9f);
        EXPECT_TRUE(nettest::HasLoadLayer(m_pScene)) << c.pszName;
        EXPECT_TRUE(Boxes(m_pScene).empty()) << c.pszName;
        advance(0.2f);
        EXPECT_FALSE(nettest::HasLoadLayer(m_pScene)) << c.pszName;
        const std::vector<Box> boxes = Boxes(m_pScene);
        if (c.pszText == nullptr) {
            EXPECT_TRUE(boxes.empty()) << c.pszName;
        } else {
            ASSERT_EQ(boxes.size(), 1u) << c.pszName;
            EXPECT_EQ(boxes[0].text, c.pszText);
            EXPECT_EQ(boxes[0].face, 1);
        }
        // Once only.
        LoadLayer::Show(m_pScene);
        // The overlay is put back and the message removed, then more than another full period
        // passes. A guard that repeated would take the overlay away again, which also exposes the
        // wait guard, whose end shows no message.
        RemoveAlertMessageLayers(m_pScene);
        advance(10.5f);
        EXPECT_TRUE(nettest::HasLoadLayer(m_pScene)) << c.pszName;
        LoadLayer::Remove(m_pScene);
    }
}

TEST_F(HallLayerTest, StoppedTimeoutsStaySilent) {
    LobbyLayer* pHall = Hall();
    LoadLayer::Show(m_pScene);
    pHall->StartConnectRoomTimer();
    pHall->StartEnterGameTimer();
    pHall->StartWaitTimer();
    advance(5.0f);
    // Stopping the room guard also takes the overlay away, although the other two guards are still
    // armed at this point.
    pHall->StopConnectRoomTimer();
    EXPECT_FALSE(nettest::HasLoadLayer(m_pScene));
    pHall->StopEnterGameTimer();
    // Runs the wait's expiry by hand after 5 s, which must also disarm its timer.
    pHall->OnWaitTimeout();
    // 16 s after arming, well past the limit, so a guard still running would have left its message
    // by now.
    advance(11.0f);
    EXPECT_TRUE(Boxes(m_pScene).empty());

    // Armed again, a guard waits its full 10 s.
    pHall->StartEnterGameTimer();
    advance(6.0f);
    // Arming again restarts the count instead of adding a second timer. After 6 + 6 s the first
    // arming is 12 s old and must be silent; the message comes at 6 + 4.1 = 10.1 s after the
    // second.
    pHall->StartEnterGameTimer();
    advance(6.0f);
    EXPECT_TRUE(Boxes(m_pScene).empty());
    advance(4.1f);
    EXPECT_EQ(Boxes(m_pScene).size(), 1u);
}

// A score collection whose answers do not come in time is given up with the wait: the transfer
// flag, the pending count and the query flag are disarmed, so a late answer only updates the
// balances and moves nothing on.
TEST_F(HallLayerTest, AWaitThatRunsOutGivesUpTheScoreCollection) {
    struct Case {
        const char* pszName;
        bool bQuerying;
        bool bTransferring;
        int nPending;
        WORD wLateSub;  // a late lobby answer
        std::vector<BYTE> late;
    };
    std::vector<BYTE> transfer(20, 0), score(16, 0);
    const auto i64 = [](std::vector<BYTE>& v, size_t at, int64 value) {
        // Writes the value least significant byte first, as the messages carry it: 4000 becomes A0
        // 0F followed by six zero bytes. The caller must leave eight bytes from the offset; 12 + 8
        // just fills the 20-byte transfer answer.
        for (int i = 0; i < 8; ++i) v[at + i] = BYTE(uint64_t(value) >> (8 * i));
    };
    i64(transfer, 12, 4000);  // bank 4000: at count 0 it would go into the game
    i64(score, 0, 300);
    i64(score, 8, 4000);
    const Case cases[] = {
        {"scores asked", true, false, 0, SUBID_GP_GAME_SCORE, score},
        {"two transfers pending", false, true, 2, SUBID_GP_TRANSFER_SUCCESS, transfer},
        {"one transfer pending", false, true, 1, SUBID_GP_TRANSFER_SUCCESS, transfer},
        {"moving the bank into the game", false, true, 0, SUBID_GP_TRANSFER_SUCCESS, transfer},
    };
    LobbyLayer* pHall = Hall();
    LobbySocketSink::GetInstance()->SetLobbyLayer(pHall);
    for (const Case& c : cases) {
        // The collection's state is set directly, as if the requests had been sent, so each stage
        // can be tested without a server. The score list starts empty so that an entry added by
        // the late answer would be noticed.
        g_GlobalUnits.m_bQueryingScore = c.bQuerying;
        g_GlobalUnits.m_bTransferring = c.bTransferring;
        g_GlobalUnits.m_nPendingTransfer = c.nPending;
        g_GlobalUnits.m_vecKindScore.clear();
        g_GlobalUnits.m_nQueryKindIndex = 0;
        LoadLayer::Show(m_pScene);
        pHall->StartWaitTimer();
        advance(10.1f);
        EXPECT_FALSE(nettest::HasLoadLayer(m_pScene)) << c.pszName;
        EXPECT_FALSE(g_GlobalUnits.m_bQueryingScore) << c.pszName;
        EXPECT_FALSE(g_GlobalUnits.m_bTransferring) << c.pszName;
        EXPECT_EQ(g_GlobalUnits.m_nPendingTransfer, 0) << c.pszName;

        // The case is const, while the sink is handed a writable buffer, so it gets a copy.
        std::vector<BYTE> late(c.late);
        // The sink has to accept the late answer. If it were rejected, the checks below would pass
        // without having tested anything.
        ASSERT_TRUE(LobbySocketSink::GetInstance()->OnSocketRead(
            MakeCommandWord(MAINID_GP_USER_SERVICE, c.wLateSub), late.data(), WORD(late.size())));
        EXPECT_FALSE(g_GlobalUnits.m_bTransferring) << c.pszName;
        // The count was already reset to 0, so an answer that still counted down would leave -1
        // here.
        EXPECT_EQ(g_GlobalUnits.m_nPendingTransfer, 0) << c.pszName;
        EXPECT_TRUE(g_GlobalUnits.m_vecKindScore.empty()) << c.pszName;
        EXPECT_EQ(g_GlobalUnits.m_nQueryKindIndex, 0) << c.pszName;
        EXPECT_FALSE(nettest::HasLoadLayer(m_pScene)) << c.pszName;
    }
    // SetUp gave the player 1234567, so 4000 can only have come from the late answers.
    EXPECT_EQ(g_GlobalUnits.m_UserData.lBankScore, 4000) << "the balances still follow the answers";
}

TEST_F(HallLayerTest, SecurityAndVersionAnswers) {
    TestApp app;
    LobbyLayer* pHall = Hall();
    pHall->OnSecurityInfoResult(true);
    EXPECT_TRUE(g_GlobalUnits.m_bSecurityInfoSet);
    ASSERT_EQ(Boxes(m_pScene).size(), 1u);
    EXPECT_EQ(Boxes(m_pScene)[0].text, "提交成功，安全资料是找回密码的重要依据，请牢记！");
    // The handlers are called with a null sender, so they must not read a tag from it.
    pHall->OnSecurityInfoClose(nullptr);
    EXPECT_TRUE(Boxes(m_pScene).empty());
    pHall->OnSecurityInfoResult(false);
    EXPECT_FALSE(g_GlobalUnits.m_bSecurityInfoSet);
    EXPECT_EQ(Boxes(m_pScene)[0].text, "安全资料提交失败，请检查您的网络并重新提交，请联系客服！");

    // The failure message above was not closed, so a count of one means that the new message took
    // its place.
    pHall->ShowVersionTooLow(10);
    ASSERT_EQ(Boxes(m_pScene).size(), 1u);
    EXPECT_EQ(Boxes(m_pScene)[0].text, "您的版本太低，请重新下载！");
    // The download link opens on confirming, and the list comparison also proves that showing the
    // message opened nothing.
    pHall->OnDownloadConfirm(nullptr);
    EXPECT_EQ(testsupport::nullBackend()->openedURLs, std::vector<std::string>{COrderNum::GetWebHostBase() + "/download"});
}

TEST_F(HallLayerTest, RechargeNoticeIsShownOnce) {
    LobbyLayer* pHall = Hall();
    pHall->AddRechargeNotice();
    ASSERT_EQ(g_GlobalUnits.m_vecNotice.size(), 1u);
    // The text is built around the nick name from SetUp, with the spaces on both sides being part
    // of it.
    EXPECT_STREQ(g_GlobalUnits.m_vecNotice[0].szText, "恭喜玩家： 演示玩家一 在手机平台充值成功！");
    EXPECT_EQ(g_GlobalUnits.m_vecNotice[0].nShowOnce, 1);
}

// Back to login: the links close, the remembered accounts are read again, the bank locks.
TEST_F(HallLayerTest, ReturnToLoginShowsANewLoginScreen) {
    // The accounts must be stored before the hall is created, because creating it brings up the
    // login screen that loads them.
    Remember({Account("acct0001", "p1", true), Account("acct0002", "p2", true)});
    LobbyLayer* pHall = LobbyLayer::create(m_pScene);
    tick(0);
    ASSERT_EQ(g_GlobalUnits.m_vecAccount.size(), 2u);
    g_pLoginLayer->CloseLogin();
    advance(0.3f);
    // Set so that the check below sees the return itself lock the bank again.
    g_GlobalUnits.m_bBankUnlocked = true;
    AlertMessageLayer::ShowQuestion(pHall->m_pGameKind, "是否返回登陆界面！", menu_selector(GameLayer::OnAlertConfirm),
                                    1, true);

    // Calls the confirm handler directly in place of a tap, so closing the question is up to the
    // handler; the box check below relies on that.
    pHall->OnReturnLoginConfirm(pHall->m_pGameKind);
    ASSERT_NE(g_pLoginLayer, nullptr);
    EXPECT_EQ(g_pLoginLayer->getParent(), m_pScene);
    // Appending to the old list instead of clearing it first would give 4.
    EXPECT_EQ(g_GlobalUnits.m_vecAccount.size(), 2u) << "read again, not added twice";
    EXPECT_FALSE(g_GlobalUnits.m_bBankUnlocked);
    EXPECT_TRUE(Boxes(m_pScene).empty());
    EXPECT_TRUE(g_GlobalUnits.m_ServerListManager.m_vecGameKind.empty());
    // The new login screen needs this time before its account field is read; it then offers the
    // first remembered account.
    advance(0.6f);
    EXPECT_STREQ(g_pLoginLayer->m_pAccountField->GetInputText(), "acct0001");
}

}  // namespace
