// The hall's ranking, player-information and free-coins dialogs and the notice bar over a game,
// driven by taps and frames without a server: what each shows for the state it is given, the
// praise count and its "+n" label, the wrapped signature, the calendar, and the bar's queue.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../net/net_sink_support.h"
#include "GameFreeGold.h"
#include "GameRank.h"
#include "GameUserInfo.h"
#include "GlobalUnits.h"
#include "Marquee.h"
#include "OrderNum.h"
#include "TopLayer.h"
#include "screens_test_support.h"

using namespace cocos2d;
using namespace cocos2d::extension;
using namespace screentest;
using testsupport::advance;
using testsupport::ChildrenOf;
using testsupport::tick;

namespace {

// The three lifecycle hooks are pure virtual in cocos2d-x, so an application object needs a
// concrete subclass. The recharge and follow-link tests each declare one as their first statement,
// so that it outlives every tap they make.
class TestApp : public CCApplication {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

// A wrapped text's characters and their lines (by the window height of their bottom edge).
struct Wrapped {
    // Starts with the root label, then its descendants in the order All returns them; joined
    // together the entries give the text back.
    std::vector<std::string> chars;
    // Window y grows upwards, so sorting the keys from large to small makes a loop over the map go
    // from the top line to the bottom one.
    std::map<int, std::vector<CCLabelTTF*>, std::greater<int>> lines;
};

// The label of the first character is the root of the whole text and the other characters hang
// below it. All leaves the root itself out, so it is put in by hand first.
Wrapped ReadWrapped(CCLabelTTF* pFirst) {
    Wrapped w;
    std::vector<CCLabelTTF*> labels{pFirst};
    for (CCLabelTTF* p : All<CCLabelTTF>(pFirst)) labels.push_back(p);
    for (CCLabelTTF* p : labels) {
        w.chars.push_back(p->getString());
        // A label's own position is relative to its parent, so only window coordinates can be
        // compared. Rounding to whole pixels gives labels of one line the same key in spite of
        // float noise.
        w.lines[static_cast<int>(std::lround(p->convertToWorldSpace(CCPointZero).y))].push_back(p);
    }
    return w;
}

// The dialogs read their state from the global g_GlobalUnits, which outlives a single test. Each
// test therefore starts from empty rank lists, no praises and no signed days, and sets what it
// needs before it opens a dialog.
class DialogsTest : public nettest::NetSinkTest {
protected:
    void SetUp() override {
        NetSinkTest::SetUp();
        LoadHallSheets();
        g_GlobalUnits.ClearRankList();
        g_GlobalUnits.m_nPraiseCount = 0;
        // The values used below: 0 is not yet claimable, 2 is claimable and 1 is already claimed.
        g_GlobalUnits.m_nPraiseTaskState = 0;
        g_GlobalUnits.m_bSignedToday = 0;
        std::memset(g_GlobalUnits.m_nSignInDay, 0, sizeof(g_GlobalUnits.m_nSignInDay));
        g_GlobalUnits.m_nSignInDayIndex = 0;
    }
    // Rank lists and praise state are cleared here as well as in SetUp, before the base class
    // takes down its own part. The sign-in fields are left as they are, and the next SetUp clears
    // them.
    void TearDown() override {
        g_GlobalUnits.ClearRankList();
        g_GlobalUnits.m_nPraiseCount = 0;
        g_GlobalUnits.m_nPraiseTaskState = 0;
        NetSinkTest::TearDown();
    }

    // Rank list 1 as the lobby leaves it, plus one entry of list 0.
    void FillRankLists() {
        // The arguments are the rank type, name, score, user id, then face, gender and signature.
        // Type 0 goes to list 0, while types 1 and 3 both end up in list 1, which is why the
        // ranking has five rows and not four.
        const tagRankItem items[] = {
            RankItem(0, "只在零号榜", 999999, 1), RankItem(1, "冠军", 987, 3000000000LL, 27, 1),
            RankItem(1, "亚军", 5, 2), RankItem(3, "季军", 123456, 3), RankItem(1, "第四名", 12, 4),
            RankItem(1, "第五名", 0, 5, 2, 0, "hello")};
        for (const tagRankItem& item : items) g_GlobalUnits.AddRankItem(&item);
    }

    // Fill the lists before calling this: the rows come from what list 1 holds at the reload. The
    // frame of zero length lets the table settle without moving any animation on.
    GameRank* OpenRank() {
        GameRank* pRank = GameRank::create(m_pScene);
        pRank->ReloadRank();
        tick(0);
        return pRank;
    }

    // Use this when a test needs the dialog at full size. A test that looks at the start of the
    // pop-in has to create the dialog itself, as the 0.25 s here already run past its end.
    GameFreeGold* OpenFreeGold() {
        GameFreeGold* pDialog = GameFreeGold::create(m_pScene);
        advance(0.25f);  // the pop-in
        return pDialog;
    }

    // Looks at the node's own flag only, not at its parents': a button on a hidden page can still
    // count as shown. A null node counts as not shown.
    static bool Shown(CCNode* pNode) { return pNode != nullptr && pNode->isVisible(); }
    // Gives the first item of a menu, for the menus that wrap a single button. A null menu gives
    // null, but an empty one is not provided for.
    static CCMenuItem* Item(CCMenu* pMenu) {
        return pMenu != nullptr ? static_cast<CCMenuItem*>(pMenu->getChildren()->objectAtIndex(0)) : nullptr;
    }
};

// ---- notice bar --------------------------------------------------------------------------------

TEST_F(DialogsTest, NoticeBarShowsQueuedTextsOneAfterAnotherOnItsFiveSecondTick) {
    nettest::TestGameView* pView = AttachView();
    pView->ShowTopMessage("第一条");
    TopLayer* pBar = pView->m_pTopLayer;
    ASSERT_NE(pBar, nullptr);
    ASSERT_EQ(pBar->getParent(), pView);
    EXPECT_EQ(pBar->getZOrder(), 1000);
    pView->ShowTopMessage("second");
    pView->ShowTopMessage("third");
    // Both places have the same x; the hidden one is 130 higher, so the bar slides in from above.
    const CCPoint kHidden(640, 798), kShowing(640, 668);
    EXPECT_EQ(Pos(pBar->getPosition()), Pos(kHidden));
    EXPECT_EQ(ChildrenOf<CCSprite>(pBar).size(), 1u);  // the background

    // Nothing before the first 5 s tick.
    advance(4.9f);
    EXPECT_EQ(pBar->getChildByTag(TopLayer::kMarqueeTag), nullptr);
    EXPECT_EQ(pBar->m_vecMessage.size(), 3u);
    advance(0.2f);
    ASSERT_NE(pBar->getChildByTag(TopLayer::kMarqueeTag), nullptr);
    EXPECT_EQ(Pos(pBar->getPosition()), Pos(kShowing));
    // A text leaves the queue when it comes into view, not when it has finished, so "first" is
    // gone while it still stands.
    EXPECT_EQ(pBar->m_vecMessage, (std::vector<std::string>{"second", "third"}));

    // A short text stands 3 s, then the bar waits out of view for the next tick.
    pView->ShowTopMessage("fourth");
    // The clock is now at 4.9 + 0.2 + 3.2 = 8.3 s. The text came up at 5 s and was due to go at 8
    // s, and the next tick is not before 10 s.
    advance(3.2f);
    EXPECT_EQ(pBar->getChildByTag(TopLayer::kMarqueeTag), nullptr);
    EXPECT_EQ(pBar->m_pMarquee, nullptr);
    EXPECT_EQ(Pos(pBar->getPosition()), Pos(kHidden));
    EXPECT_EQ(pBar->m_vecMessage.size(), 3u);
    advance(1.9f);  // past 10 s: the second tick
    ASSERT_NE(pBar->getChildByTag(TopLayer::kMarqueeTag), nullptr);
    EXPECT_EQ(Pos(pBar->getPosition()), Pos(kShowing));
    EXPECT_EQ(pBar->m_vecMessage, (std::vector<std::string>{"third", "fourth"}));
    // 15.2 s: the third tick has taken "third". The 5 s steps keep the clock 0.2 s behind each
    // tick, so every step crosses exactly one.
    advance(5.0f);
    EXPECT_EQ(pBar->m_vecMessage, (std::vector<std::string>{"fourth"}));
    advance(5.0f);
    EXPECT_TRUE(pBar->m_vecMessage.empty());
    // The last text came up at 20 s; at 23.4 s its 3 s are over.
    advance(3.2f);

    // With the queue empty the bar stays out of view and makes nothing.
    advance(12.0f);
    EXPECT_EQ(pBar->getChildByTag(TopLayer::kMarqueeTag), nullptr);
    EXPECT_EQ(Pos(pBar->getPosition()), Pos(kHidden));
    EXPECT_EQ(ChildrenOf<CCSprite>(pBar).size(), 1u);
}

// ---- ranking -----------------------------------------------------------------------------------

TEST_F(DialogsTest, RankingShowsListOneWithPlacesIdsAndMaskedScores) {
    FillRankLists();
    GameRank* pRank = OpenRank();
    EXPECT_EQ(pRank->getZOrder(), 10);
    EXPECT_EQ(LobbySocketSink::GetInstance()->GetRankLayer(), nullptr);  // the hall registers it
    ASSERT_EQ(pRank->numberOfCellsInTableView(pRank->m_pTableView), 5u);
    EXPECT_TRUE(LabelsOf(pRank, "只在零号榜").empty());

    struct Row {
        const char* pszTrophy;  // or null: a place number
        // The label texts in the order they are read: user id, name and masked score. From the
        // fourth row on the place number comes first, so {"4", "4", ...} is place 4 followed by id
        // 4.
        std::vector<std::string> texts;
    } rows[] = {{"RankTrophy_1.png", {"3000000000", "冠军", "98**"}},
                {"RankTrophy_2.png", {"2", "亚军", "5"}},
                {"RankTrophy_3.png", {"3", "季军", "12*****"}},
                {nullptr, {"4", "4", "第四名", "12*"}},
                {nullptr, {"5", "5", "第五名", "0"}}};
    for (unsigned int i = 0; i < 5; ++i) {
        CCTableViewCell* pCell = pRank->m_pTableView->cellAtIndex(i);
        // A table view gives a cell only for rows it has laid out, so this also checks that all
        // five rows are in view.
        ASSERT_NE(pCell, nullptr) << i;
        EXPECT_EQ(Texts(pCell), rows[i].texts) << "row " << i;
        // Each row is searched for all three trophies, so a wrong trophy or a second one fails as
        // well as a missing one.
        for (int t = 1; t <= 3; ++t) {
            const std::string frame = "RankTrophy_" + std::to_string(t) + ".png";
            EXPECT_EQ(SpritesOf(pCell, frame.c_str()).size(), rows[i].pszTrophy && frame == rows[i].pszTrophy ? 1u : 0u)
                << "row " << i;
        }
        // The praise button carries 200 plus the row index; the praise tests below find a player's
        // row by this tag.
        EXPECT_EQ(ItemTags(pCell), std::vector<int>{200 + static_cast<int>(i)});
        for (CCLabelTTF* pLabel : All<CCLabelTTF>(pCell)) EXPECT_EQ(Rgb(pLabel->getColor()), 0x0B68B9);
    }

    // A score of one character stays as it is. A longer one keeps its first two characters and
    // gets one star fewer than it had characters: 987 has three, so "98" and two stars. The minus
    // sign counts as a character, so -5 has two and becomes "-5" and one star.
    const std::pair<int64, const char*> masks[] = {{987, "98**"}, {5, "5"}, {0, "0"}, {12, "12*"},
                                                   {-5, "-5*"}, {9223372036854775807LL, "92******************"}};
    for (const auto& m : masks) EXPECT_EQ(GameRank::MaskScore(m.first), m.second) << m.first;

    // A reload reads the list again.
    g_GlobalUnits.m_vecRankList[1].resize(2);
    pRank->ReloadRank();
    EXPECT_EQ(pRank->numberOfCellsInTableView(pRank->m_pTableView), 2u);
    // Two entries are left, at 0 and 1, so 2 is the first index without a cell.
    EXPECT_EQ(pRank->m_pTableView->cellAtIndex(2), nullptr);
}

TEST_F(DialogsTest, EmptyRankingShowsNoRows) {
    GameRank* pRank = OpenRank();
    EXPECT_EQ(pRank->numberOfCellsInTableView(pRank->m_pTableView), 0u);
    EXPECT_EQ(pRank->m_pTableView->cellAtIndex(0), nullptr);
    // A tap on the list claims the touch and does nothing.
    testsupport::tap(640, 300);
    EXPECT_TRUE(ChildrenOf<GameUserInfo>(m_pScene).empty());
}

TEST_F(DialogsTest, PraiseOpensThePlayersPageCountsAndFloatsTheCount) {
    FillRankLists();
    GameRank* pRank = OpenRank();
    // Starting at 3, the first praise gives 4, one short of the fifth that changes the task state.
    g_GlobalUnits.m_nPraiseCount = 3;

    // Tag 201 is row 1, the runner-up, whose name must then be on the page that opens.
    ASSERT_TRUE(TapItem(pRank, 201));
    std::vector<GameUserInfo*> infos = ChildrenOf<GameUserInfo>(m_pScene);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0]->getTag(), GameRank::kUserInfoTag);
    EXPECT_EQ(LabelsOf(infos[0], "亚军").size(), 1u);
    EXPECT_EQ(g_GlobalUnits.m_nPraiseCount, 4);
    EXPECT_EQ(g_GlobalUnits.m_nPraiseTaskState, 0);
    EXPECT_EQ(EffectCount("buttonMusic.mp3"), 0);  // a praise plays nothing

    // "+4" grows from 0.1 to full size in 0.2 s, stays a second, then goes.
    std::vector<CCLabelTTF*> count = LabelsOf(pRank, "+4");
    ASSERT_EQ(count.size(), 1u);
    EXPECT_EQ(count[0]->getParent(), pRank);
    EXPECT_EQ(count[0]->getZOrder(), 1000);
    EXPECT_EQ(Rgb(count[0]->getColor()), 0xFF0000);
    EXPECT_FLOAT_EQ(count[0]->getScale(), 0.1f);
    advance(0.1f);
    EXPECT_GT(count[0]->getScale(), 0.1f);
    EXPECT_LT(count[0]->getScale(), 1.0f);
    advance(0.15f);
    EXPECT_FLOAT_EQ(count[0]->getScale(), 1.0f);
    EXPECT_EQ(LabelsOf(pRank, "+4").size(), 1u);
    // 1.25 s after the tap, just past the 0.2 s of growing plus the 1 s of standing.
    advance(1.0f);
    EXPECT_TRUE(LabelsOf(pRank, "+4").empty());

    // The information dialog takes every touch until it is closed.
    ASSERT_TRUE(TapItem(pRank, 202));
    EXPECT_EQ(g_GlobalUnits.m_nPraiseCount, 4);
    ASSERT_TRUE(TapItem(infos[0], GameUserInfo::kCloseTag));
    EXPECT_EQ(EffectCount("buttonMusic.mp3"), 1);
    // The dialog shrinks away first and is gone only afterwards, so infos[0] must not be used
    // after this step.
    advance(0.25f);
    EXPECT_TRUE(ChildrenOf<GameUserInfo>(m_pScene).empty());

    // The fifth praise (and every later one) makes the task claimable.
    ASSERT_TRUE(TapItem(pRank, 204));
    EXPECT_EQ(g_GlobalUnits.m_nPraiseCount, 5);
    EXPECT_EQ(g_GlobalUnits.m_nPraiseTaskState, 2);
    EXPECT_EQ(LabelsOf(pRank, "+5").size(), 1u);
    // Set to claimed by hand, to see that a sixth praise takes the task back to claimable.
    g_GlobalUnits.m_nPraiseTaskState = 1;
    // The open information dialog would swallow the next tap, so it is taken off at once, without
    // its closing animation.
    ChildrenOf<GameUserInfo>(m_pScene)[0]->removeFromParentAndCleanup(true);
    ASSERT_TRUE(TapItem(pRank, 200));
    EXPECT_EQ(g_GlobalUnits.m_nPraiseTaskState, 2);
    EXPECT_EQ(ChildrenOf<GameUserInfo>(m_pScene).size(), 1u);

    // A praise tag beyond the list does nothing.
    CCNode* pStray = CCNode::create();
    pStray->setTag(205);
    pRank->OnMenuClick(pStray);
    EXPECT_EQ(g_GlobalUnits.m_nPraiseCount, 6);
}

TEST_F(DialogsTest, ClosingTheRankingEmptiesBothListsAndLeavesTheSink) {
    FillRankLists();
    GameRank* pRank = OpenRank();
    // OpenRank does not register the layer with the sink, so it is done here; otherwise the null
    // check at the end would hold without the closing having done anything.
    LobbySocketSink::GetInstance()->SetRankLayer(pRank);
    ASSERT_TRUE(TapItem(pRank, GameRank::kCloseTag));
    EXPECT_EQ(EffectCount("buttonMusic.mp3"), 1);
    EXPECT_TRUE(g_GlobalUnits.m_vecRankList[0].empty());
    EXPECT_TRUE(g_GlobalUnits.m_vecRankList[1].empty());
    EXPECT_TRUE(ChildrenOf<GameRank>(m_pScene).empty());
    // The layer leaves the scene with the tap itself, with no shrinking; the sink is asked only
    // after one more frame.
    tick(0);
    EXPECT_EQ(LobbySocketSink::GetInstance()->GetRankLayer(), nullptr);
}

// ---- player information ----------------------------------------------------------------------

TEST_F(DialogsTest, DetailPageHeadPictureMarkAndDefaultSignature) {
    // The pictures fit wFace % 12, plus 12 when wGender is 1: 27 gives 3, or 15 with gender 1, and
    // 12 with gender 1 gives 0 + 12. The mark stands at 640 for gender 1 and at 466 for the
    // others, 2 included.
    struct Case {
        WORD wFace, wGender;
        const char* pszHead;
        float fMarkX;
    } cases[] = {{27, 1, "Dating_head15.png", 640}, {27, 0, "Dating_head3.png", 466}, {11, 2, "Dating_head11.png", 466},
                 {12, 1, "Dating_head12.png", 640}};
    for (const Case& c : cases) {
        GameUserInfo* pInfo = GameUserInfo::create(m_pScene);
        // The id is 2 to the power of 32, one more than 32 bits can hold, so an id narrowed on its
        // way to the label would not show as 4294967296.
        const tagRankItem item = RankItem(1, "某玩家", 1, 4294967296LL, c.wFace, c.wGender);
        pInfo->ShowDetailPage(&item);
        CCNode* pPage = pInfo->getChildByTag(pInfo->m_nPageTag);
        ASSERT_NE(pPage, nullptr);
        EXPECT_EQ(SpritesOf(pPage, c.pszHead).size(), 1u) << c.wFace << "/" << c.wGender;
        // The space in the frame name is part of it and has to match the sprite sheet.
        std::vector<CCSprite*> marks = SpritesOf(pPage, "person_ tick.png");
        ASSERT_EQ(marks.size(), 1u);
        EXPECT_EQ(marks[0]->getPositionX(), c.fMarkX);
        EXPECT_EQ(LabelsOf(pPage, "4294967296").size(), 1u);
        EXPECT_EQ(LabelsOf(pPage, "某玩家").size(), 1u);
        // Building the page again replaces it.
        pInfo->ShowDetailPage(&item);
        int nPages = 0;
        // Counts the children by tag, because getChildByTag stops at the first match and would not
        // show a second page.
        for (CCNode* p : ChildrenOf<CCNode>(pInfo)) nPages += p->getTag() == pInfo->m_nPageTag;
        EXPECT_EQ(nPages, 1);
        pInfo->removeFromParentAndCleanup(true);
    }

    GameUserInfo* pInfo = GameUserInfo::create(m_pScene);
    // No signature is given, so the page falls back to its default sentence.
    const tagRankItem lazy = RankItem(1, "x", 1, 1);
    pInfo->ShowDetailPage(&lazy);
    // A signature is one label per character, so the search is for its first character, which is
    // also the root of the rest.
    std::vector<CCLabelTTF*> first = LabelsOf(pInfo->getChildByTag(10), "此");
    ASSERT_EQ(first.size(), 1u);
    const Wrapped w = ReadWrapped(first[0]);
    std::string text;
    for (const std::string& c : w.chars) text += c;
    EXPECT_EQ(text, "此用户很懒，什么也没留下！");
    EXPECT_EQ(Pos(first[0]->getPosition()), "(270, 110)");
}

TEST_F(DialogsTest, SignatureWrapsBeforeTheRunningWidthReachesTheLimit) {
    // Measured with the same font and size as the wrapped text, so the test does not depend on how
    // wide the platform draws an "a".
    const float fWidth = CCLabelTTF::create("a", "Arial", 26)->getContentSize().width;
    int k = 1;
    while (k * fWidth < 410) ++k;  // the k-th letter reaches 410: it starts the next line
    // Three full lines. With letters 14 wide, 29 of them make 406 and the 30th makes 420, so k is
    // 30, a line holds 29 and the text has 87 letters. The gap between letters is not part of this
    // sum.
    const std::string text(3 * (k - 1), 'a');
    // After the font size 26 come the gap between letters (5), the gap between lines (3) and the
    // width limit (410).
    CCLabelTTF* pFirst = GameUserInfo::WrapText(text, "Arial", ccc3(255, 255, 255), 26, 5, 3, 410);
    m_pScene->addChild(pFirst);
    pFirst->setPosition(CCPoint(300, 400));
    const Wrapped w = ReadWrapped(pFirst);
    ASSERT_EQ(w.chars.size(), text.size());
    ASSERT_EQ(w.lines.size(), 3u);
    // A negative value means that no line has been read yet, so the first line has no distance to
    // check.
    float fLastBottom = -1;
    for (const auto& line : w.lines) {
        EXPECT_EQ(line.second.size(), static_cast<size_t>(k - 1));
        const float x0 = line.second[0]->convertToWorldSpace(CCPointZero).x;
        EXPECT_NEAR(x0, pFirst->convertToWorldSpace(CCPointZero).x, 0.01f);  // left aligned
        // The distance from one letter to the next is its width plus the gap of 5, although the
        // gap does not count towards the limit.
        EXPECT_NEAR(line.second[1]->convertToWorldSpace(CCPointZero).x - x0, fWidth + 5, 0.01f);
        const float fBottom = line.second[0]->convertToWorldSpace(CCPointZero).y;
        if (fLastBottom >= 0) {
            EXPECT_NEAR(fLastBottom - fBottom, pFirst->getContentSize().height + 3, 0.01f);
        }
        fLastBottom = fBottom;
    }

    // Characters are cut by their UTF-8 lengths; a character cut short by the end stays whole.
    const struct {
        std::string text;
        std::vector<std::string> chars;
    } cuts[] = {{"", {""}},
                {"a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80z", {"a", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "z"}},
                {"ab\xE4\xB8", {"a", "b", "\xE4\xB8"}}};
    // An empty text still gives one label with an empty string, so there is a node to place. The
    // second text has characters of 1, 2, 3, 4 and 1 bytes; the third ends after two bytes of a
    // three-byte character, which become one label.
    for (const auto& cut : cuts) {
        CCLabelTTF* p = GameUserInfo::WrapText(cut.text, "Arial", ccc3(1, 2, 3), 26, 5, 3, 410);
        EXPECT_EQ(ReadWrapped(p).chars, cut.chars);
        EXPECT_EQ(Rgb(p->getColor()), 0x010203);
    }
}

TEST_F(DialogsTest, OwnPageAndItsRechargeButton) {
    TestApp app;
    // The page takes the bank score from the global user data; it is not among the arguments of
    // ShowInfoPage.
    g_GlobalUnits.m_UserData.lBankScore = 4321;
    // The order matters: the sound count runs on through the test, so the round without the button
    // has to come first and find 0.
    for (bool bRecharge : {false, true}) {
        GameUserInfo* pInfo = GameUserInfo::create(m_pScene);
        pInfo->ShowInfoPage("自己", 800123, 1, "签名", 3, bRecharge);
        CCNode* pPage = pInfo->getChildByTag(10);
        EXPECT_EQ(SpritesOf(pPage, "Dating_head24.png").size(), 1u);
        EXPECT_EQ(SpritesOf(pPage, "person_ tick.png")[0]->getPositionX(), 640);
        for (const char* pszText : {"自己", "800123", "4321"}) EXPECT_EQ(LabelsOf(pPage, pszText).size(), 1u) << pszText;
        EXPECT_TRUE(LabelsOf(pPage, "签名").empty());
        CCNode* pRecharge = pPage->getChildByTag(GameUserInfo::kRechargeTag);
        ASSERT_NE(pRecharge, nullptr);
        // The button is there in both cases. Scale 0 makes it invisible and leaves it no area to
        // tap, so the same tap can be tried in both rounds.
        EXPECT_EQ(pRecharge->getScale(), bRecharge ? 1.0f : 0.0f);

        // Only the recharge button reacts at its place; it closes the dialog.
        const CCPoint at = pPage->convertToWorldSpace(CCPoint(710, 65));
        testsupport::tap(at.x, at.y);
        advance(0.25f);
        EXPECT_EQ(ChildrenOf<GameUserInfo>(m_pScene).size(), bRecharge ? 0u : 1u);
        EXPECT_EQ(EffectCount("buttonMusic.mp3"), bRecharge ? 1 : 0);
        // With the recharge button the tap has already closed and removed the dialog, so pInfo may
        // only be used in the other round.
        if (!bRecharge) pInfo->removeFromParentAndCleanup(true);
    }

    GameUserInfo* pInfo = GameUserInfo::create(m_pScene);
    pInfo->ShowInfoPage("自己", 1, 0, "", 0, true);
    // The own page goes by the third argument alone in these two calls: 1 gives picture 24 and the
    // mark at 640, 0 gives picture 12 and the mark at 466.
    EXPECT_EQ(SpritesOf(pInfo, "Dating_head12.png").size(), 1u);
    EXPECT_EQ(SpritesOf(pInfo, "person_ tick.png")[0]->getPositionX(), 466);
}

TEST_F(DialogsTest, InformationDialogSwallowsEveryTouchAndShrinksAway) {
    int nBelow = 0;
    // A menu selector is called on a CCObject, so the counter has to be one. It lives on the stack
    // and must stay there as long as the menu can be tapped.
    struct Counter : CCObject {
        int* p;
        void Hit(CCObject*) { ++*p; }
    } counter;
    counter.p = &nBelow;
    CCMenuItem* pBelow = CCMenuItemSprite::create(CCSprite::create(), CCSprite::create(), &counter,
                                                  menu_selector(Counter::Hit));
    // Empty sprites give the item no size of its own. With this size, the anchor at its lower left
    // corner and the menu at the origin, it lies under every point tapped below.
    pBelow->setContentSize(CCSize(1280, 768));
    pBelow->setAnchorPoint(CCPoint(0, 0));
    CCMenu* pMenu = CCMenu::create(pBelow, nullptr);
    pMenu->setPosition(CCPointZero);
    m_pScene->addChild(pMenu);
    tick(0);
    // Shows that the item does get touches while nothing covers it; without this the unchanged
    // count below would prove nothing.
    testsupport::tap(100, 100);
    ASSERT_EQ(nBelow, 1);

    GameUserInfo* pInfo = GameUserInfo::create(m_pScene);
    const tagRankItem item = RankItem(1, "x", 1, 1);
    pInfo->ShowDetailPage(&item);
    for (const CCPoint& p : {CCPoint(100, 100), CCPoint(640, 384), CCPoint(1270, 10)}) testsupport::tap(p.x, p.y);
    EXPECT_EQ(nBelow, 1);

    ASSERT_TRUE(TapItem(pInfo, GameUserInfo::kCloseTag));
    EXPECT_EQ(EffectCount("buttonMusic.mp3"), 1);
    advance(0.1f);
    EXPECT_GT(pInfo->getScale(), 0.0f);
    EXPECT_LT(pInfo->getScale(), 1.0f);
    advance(0.15f);
    EXPECT_TRUE(ChildrenOf<GameUserInfo>(m_pScene).empty());
    // The same tap gets through again, so the dialog's hold on touches went away with it.
    testsupport::tap(100, 100);
    EXPECT_EQ(nBelow, 2);
}

// ---- free coins --------------------------------------------------------------------------------

TEST_F(DialogsTest, CalendarShowsSignedDaysAndTodaysPulsingCell) {
    // These are array indexes, not cells: the calendar counts the signed days and fills its cells
    // from the first one on, so days 3, 5 and 7 mark cells 0 to 2, and cell 3 stands for today.
    for (int d : {2, 4, 6}) g_GlobalUnits.m_nSignInDay[d] = 1;  // three signed days
    // The day counts from 1, so today's slot in m_nSignInDay is index 9, the one set further down.
    g_GlobalUnits.m_nSignInDayIndex = 10;
    GameFreeGold* pDialog = GameFreeGold::create(m_pScene);
    EXPECT_FLOAT_EQ(pDialog->getScale(), 0.1f);
    advance(0.25f);
    EXPECT_FLOAT_EQ(pDialog->getScale(), 1.0f);
    EXPECT_EQ(pDialog->getZOrder(), 10);
    EXPECT_EQ(pDialog->m_nSignedCount, 3);
    for (int i = 0; i < GameFreeGold::kDayCount; ++i) {
        const char* pszFrame = i < 3 ? "ShareDaySign_get.png" : i == 3 ? "ShareDaySign_get1.png" : "ShareDaySign_get2.png";
        ASSERT_NE(pDialog->m_pDayCell[i], nullptr);
        EXPECT_TRUE(ShowsFrame(pDialog->m_pDayCell[i], pszFrame)) << i;
        // Seven cells to a row, 111 apart, with rows 96 apart going down: cell 3 is at (403, 448)
        // and cell 8 at (181, 352).
        EXPECT_EQ(Pos(pDialog->m_pDayCell[i]->getPosition()),
                  Pos(CCPoint(70 + 111 * (i % 7), 448 - 96 * (i / 7))));
    }
    // The exact scale depends on how far the pulse has run, so only its range is checked.
    const float fScale = pDialog->m_pDayCell[3]->getScale();
    EXPECT_GT(fScale, 0.5f);  // pulsing between 0.5 and 1
    EXPECT_LE(fScale, 1.0f);
    EXPECT_TRUE(Shown(pDialog->m_pSignPage));
    EXPECT_FALSE(Shown(pDialog->m_pPraisePage));
    EXPECT_TRUE(Shown(pDialog->m_pBtnSign));
    EXPECT_FALSE(Shown(pDialog->m_pBtnSigned));
    EXPECT_NE(pDialog->m_pSignPage->getChildByTag(pDialog->m_nGlowTag), nullptr);
    EXPECT_NE(pDialog->m_pSignPage->getChildByTag(pDialog->m_nEffectTag), nullptr);
    EXPECT_TRUE(Shown(pDialog->m_pTabSignOn));
    EXPECT_FALSE(Shown(pDialog->m_pTabSign));

    // The lobby has marked today: today's cell turns signed, the button its signed look, the
    // glow stops and the coins rain with their sound a second later.
    g_GlobalUnits.m_bSignedToday = 1;
    g_GlobalUnits.m_nSignInDay[9] = 1;
    pDialog->OnSignInSuccess(0);
    EXPECT_TRUE(ShowsFrame(pDialog->m_pDayCell[3], "ShareDaySign_get.png"));
    EXPECT_EQ(Pos(pDialog->m_pDayCell[3]->getPosition()), Pos(CCPoint(403, 448)));
    EXPECT_FALSE(Shown(pDialog->m_pBtnSign));
    EXPECT_TRUE(Shown(pDialog->m_pBtnSigned));
    EXPECT_FALSE(Item(pDialog->m_pBtnSigned)->isEnabled());
    EXPECT_EQ(pDialog->m_pSignPage->getChildByTag(pDialog->m_nGlowTag), nullptr);
    EXPECT_EQ(pDialog->m_pSignPage->getChildByTag(pDialog->m_nEffectTag), nullptr);
    EXPECT_NE(pDialog->getChildByTag(GameFreeGold::kGoldRainTag), nullptr);
    advance(0.9f);
    EXPECT_EQ(EffectCount("sound/golddown.mp3"), 0);
    advance(0.2f);
    EXPECT_EQ(EffectCount("sound/golddown.mp3"), 1);
    // 3.1 s after the success the count is still 1: the sound plays once and does not repeat.
    advance(2.0f);
    EXPECT_EQ(EffectCount("sound/golddown.mp3"), 1);
}

TEST_F(DialogsTest, CalendarWithTodaySignedOrUnknown) {
    struct Case {
        int nToday;
        bool bSigned;
    } cases[] = {{5, true}, {0, false}, {32, false}, {-7, false}};
    for (const Case& c : cases) {
        std::memset(g_GlobalUnits.m_nSignInDay, 0, sizeof(g_GlobalUnits.m_nSignInDay));
        g_GlobalUnits.m_nSignInDay[0] = 1;
        // Only the case with day 5 gets here, so the array is not indexed with one of the
        // impossible days.
        if (c.bSigned) g_GlobalUnits.m_nSignInDay[c.nToday - 1] = 1;
        g_GlobalUnits.m_nSignInDayIndex = c.nToday;
        g_GlobalUnits.m_bSignedToday = c.bSigned ? 1 : 0;
        GameFreeGold* pDialog = OpenFreeGold();
        EXPECT_TRUE(SpritesOf(pDialog, "ShareDaySign_get1.png").empty()) << c.nToday;  // nothing pulses
        // Day 1 is signed in every case; day 5 adds the second signed cell.
        EXPECT_EQ(SpritesOf(pDialog, "ShareDaySign_get.png").size(), c.bSigned ? 2u : 1u);
        EXPECT_EQ(Shown(pDialog->m_pBtnSigned), c.bSigned);
        EXPECT_EQ(Shown(pDialog->m_pBtnSign), !c.bSigned);
        EXPECT_EQ(pDialog->m_pSignPage->getChildByTag(pDialog->m_nGlowTag) != nullptr, !c.bSigned);
        if (!c.bSigned) {
            // A success reported for an unknown day changes no cell.
            g_GlobalUnits.m_bSignedToday = 1;
            pDialog->OnSignInSuccess(0);
            EXPECT_EQ(SpritesOf(pDialog, "ShareDaySign_get.png").size(), 1u);
            EXPECT_TRUE(Shown(pDialog->m_pBtnSigned));
        }
        pDialog->removeFromParentAndCleanup(true);
    }
}

TEST_F(DialogsTest, PraiseClaimButtonFollowsTheTaskState) {
    struct Case {
        int nState;
        bool bClaimShown, bClaimEnabled, bClaimedShown;
    } cases[] = {{0, true, false, false}, {2, true, true, false}, {1, false, true, true}, {7, true, false, false}};
    // State 7 is not one of the known values and looks like 0: the claim button is shown but grey.
    // In state 1 the claim button is hidden but still enabled, so its look alone does not tell the
    // state.
    for (const Case& c : cases) {
        g_GlobalUnits.m_nPraiseTaskState = c.nState;
        GameFreeGold* pDialog = OpenFreeGold();
        ASSERT_TRUE(TapItem(pDialog, GameFreeGold::kPraiseTabTag));
        EXPECT_TRUE(Shown(pDialog->m_pPraisePage));
        EXPECT_FALSE(Shown(pDialog->m_pSignPage));
        EXPECT_EQ(Shown(pDialog->m_pBtnClaim), c.bClaimShown) << c.nState;
        EXPECT_EQ(Item(pDialog->m_pBtnClaim)->isEnabled(), c.bClaimEnabled) << c.nState;
        EXPECT_EQ(Rgb(Item(pDialog->m_pBtnClaim)->getColor()), c.bClaimEnabled ? 0xFFFFFF : 0x969696);
        EXPECT_EQ(Shown(pDialog->m_pBtnClaimed), c.bClaimedShown) << c.nState;
        pDialog->removeFromParentAndCleanup(true);
    }

    // Five praises later: the claim button comes alive; a successful claim shows the claimed look.
    g_GlobalUnits.m_nPraiseTaskState = 0;
    GameFreeGold* pDialog = OpenFreeGold();
    TapItem(pDialog, GameFreeGold::kPraiseTabTag);
    // Any count above 0 will do: it shows whether a tap on the claim button got through, as a
    // claim sets it to 0.
    g_GlobalUnits.m_nPraiseCount = 7;
    TapItem(pDialog, GameFreeGold::kClaimTag);  // disabled: nothing
    EXPECT_EQ(g_GlobalUnits.m_nPraiseCount, 7);
    g_GlobalUnits.m_nPraiseTaskState = 2;
    // The dialog does not follow the state by itself here; OnTaskDone makes it read the state
    // again.
    pDialog->OnTaskDone();
    EXPECT_TRUE(Item(pDialog->m_pBtnClaim)->isEnabled());
    EXPECT_EQ(Rgb(Item(pDialog->m_pBtnClaim)->getColor()), 0xFFFFFF);
    // The tab tap has already played a sound, so the claim is compared with the count so far.
    const int nSounds = EffectCount("buttonMusic.mp3");
    TapItem(pDialog, GameFreeGold::kClaimTag);
    EXPECT_EQ(g_GlobalUnits.m_nPraiseCount, 0);  // reset before the request leaves
    EXPECT_EQ(EffectCount("buttonMusic.mp3"), nSounds);
    g_GlobalUnits.m_nPraiseTaskState = 1;
    pDialog->OnTaskDone();
    EXPECT_FALSE(Shown(pDialog->m_pBtnClaim));
    EXPECT_TRUE(Shown(pDialog->m_pBtnClaimed));
    EXPECT_NE(pDialog->getChildByTag(GameFreeGold::kGoldRainTag), nullptr);
}

TEST_F(DialogsTest, TabsLinksSoundsAndClosing) {
    TestApp app;
    GameFreeGold* pDialog = OpenFreeGold();
    // The dialog opens on the sign-in page, so starting with the share tab makes every tap change
    // the page. Ending with the praise tab matters too: the checks after the loop expect its page.
    const std::pair<int, CCSprite*> tabs[] = {{GameFreeGold::kShareTabTag, pDialog->m_pSharePage},
                                              {GameFreeGold::kTicketTag, pDialog->m_pTicketPage},
                                              {GameFreeGold::kSignTabTag, pDialog->m_pSignPage},
                                              {GameFreeGold::kPraiseTabTag, pDialog->m_pPraisePage}};
    int nSounds = 0;
    for (const auto& tab : tabs) {
        ASSERT_TRUE(TapItem(pDialog, tab.first));
        EXPECT_EQ(EffectCount("buttonMusic.mp3"), ++nSounds);
        for (CCSprite* pPage : {pDialog->m_pSignPage, pDialog->m_pPraisePage, pDialog->m_pSharePage,
                                pDialog->m_pTicketPage})
            EXPECT_EQ(Shown(pPage), pPage == tab.second) << tab.first;
    }
    // A highlighted tab does nothing, except the trial ticket's, which bears the page's tag too.
    for (CCMenu* pOn : {pDialog->m_pTabPraiseOn, pDialog->m_pTabSignOn, pDialog->m_pTabShareOn}) {
        // A hidden menu takes no touches, so each highlighted tab is shown just for its tap and
        // hidden again, lest it cover the normal tab.
        pOn->setVisible(true);
        const CCPoint p = Centre(Item(pOn));
        testsupport::tap(p.x, p.y);
        pOn->setVisible(false);
    }
    EXPECT_EQ(EffectCount("buttonMusic.mp3"), nSounds);
    EXPECT_TRUE(Shown(pDialog->m_pPraisePage));
    pDialog->m_pTabTicketOn->setVisible(true);
    const CCPoint on = Centre(Item(pDialog->m_pTabTicketOn));
    // This tap plays the sound and brings up the ticket page, although it lands on the highlighted
    // look.
    testsupport::tap(on.x, on.y);
    EXPECT_TRUE(Shown(pDialog->m_pTicketPage));
    EXPECT_EQ(EffectCount("buttonMusic.mp3"), ++nSounds);

    // The share buttons are grey and inert; the follow link opens in the browser.
    for (CCMenu* pShare : {pDialog->m_pBtnShare1, pDialog->m_pBtnShare2}) {
        EXPECT_FALSE(Item(pShare)->isEnabled());
        EXPECT_EQ(Rgb(Item(pShare)->getColor()), 0x969696);
    }
    ASSERT_TRUE(TapItem(pDialog, GameFreeGold::kFollowTag));
    EXPECT_EQ(testsupport::nullBackend()->openedURLs,
              std::vector<std::string>{COrderNum::GetWebHostBase() + "/wx/follow.html"});
    EXPECT_EQ(EffectCount("buttonMusic.mp3"), ++nSounds);

    // The dialog takes every other touch; closing shrinks it to 0.1 in 0.2 s, then it goes.
    testsupport::tap(20, 20);
    ASSERT_TRUE(TapItem(pDialog, GameFreeGold::kCloseTag));
    EXPECT_EQ(EffectCount("buttonMusic.mp3"), ++nSounds);
    // Halfway through the 0.2 s the dialog is still there, at a size between its two ends; 0.15 s
    // later it has left the scene.
    advance(0.1f);
    EXPECT_GT(pDialog->getScale(), 0.1f);
    EXPECT_LT(pDialog->getScale(), 1.0f);
    advance(0.15f);
    EXPECT_TRUE(ChildrenOf<GameFreeGold>(m_pScene).empty());
}

}  // namespace
