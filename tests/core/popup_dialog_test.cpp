// The popup-dialog family: open and close animations, touch priorities, the framed dialog's
// list, its scroll bar and its close button.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "GameUILayer.h"
#include "ReelUILayer.h"
#include "core_test_util.h"

using namespace cocos2d;
using namespace cocos2d::extension;
using backend::SoundRecord;
using coretest::CoreTest;
using testsupport::advance;
using testsupport::tap;
using testsupport::tick;

namespace {

// Shared record of what happened and in which order. The test dialogs and the layer below push a
// word for each touch or removal they get, so one vector comparison checks both who was served and
// that nobody else was.
std::vector<std::string> g_log;

// Points and sizes are compared as text, so a failed check prints both values. std::to_string
// writes six decimals: CCPoint(252, 159) becomes "(252.000000, 159.000000)", and smaller
// differences do not count.
std::string Text(const CCPoint& p) { return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")"; }
std::string Text(const CCSize& s) { return std::to_string(s.width) + " x " + std::to_string(s.height); }

// A plain dialog that counts its hooks.
class PlainDialog : public GameUILayer {
public:
    explicit PlainDialog(CCNode* pOwner) : GameUILayer(pOwner) {}
    static PlainDialog* create(CCNode* pOwner) { return FinishCreate(new PlainDialog(pOwner)); }
    // Counts instead of building anything. It runs when the dialog is entered, not in create,
    // which lets a test tell a dialog that was only made from one that was entered.
    void InitUI() override { ++built; }
    void OnOpenFinished() override { ++opened; }
    // The index is ignored, so any index passed to ShowButton ends up with the one button picture
    // that the fixture's sheet provides.
    std::string GetButtonName(int nIndex) override { return "bt_task_close"; }
    // Returning true claims the touch. A layer further back may log it only if this dialog did not
    // swallow it.
    bool ccTouchBegan(CCTouch*, CCEvent*) override {
        g_log.push_back("dialog");
        return true;
    }
    int built = 0;
    int opened = 0;
};

// Logs the same word as PlainDialog, so the touch test can expect the same result from both. What
// differs is the base class, and with it the touch priority of the buttons it creates.
class HighDialog : public GameHightUILayer {
public:
    explicit HighDialog(CCNode* pOwner) : GameHightUILayer(pOwner) {}
    static HighDialog* create(CCNode* pOwner) { return FinishCreate(new HighDialog(pOwner)); }
    bool ccTouchBegan(CCTouch*, CCEvent*) override {
        g_log.push_back("dialog");
        return true;
    }
};

// A framed dialog whose rows show their index.
class ListDialog : public ReelUILayer {
public:
    ListDialog(CCNode* pOwner, unsigned int nRows, int nStyle) : ReelUILayer(pOwner), m_nRows(nRows) {
        // Set in the constructor, so the style is in place before FinishCreate and onEnter run.
        m_nFrameStyle = nStyle;
    }
    static ListDialog* create(CCNode* pOwner, unsigned int nRows, int nStyle = 0) {
        return FinishCreate(new ListDialog(pOwner, nRows, nStyle));
    }
    void onEnter() override {
        // The base goes first and touches are switched on afterwards, when the dialog has been
        // entered.
        ReelUILayer::onEnter();
        setTouchEnabled(true);
    }
    unsigned int numberOfCellsInTableView(CCTableView*) override { return m_nRows; }
    void FillCell(CCTableViewCell* pCell, unsigned int nIdx) override {
        // The label gets tag 1, by which the scrolling test finds it again. This method only adds
        // and never clears, so it relies on being handed an empty cell; a recycled cell with its
        // old label would end up with two children.
        pCell->addChild(CreateLabelString(std::to_string(nIdx), CCPoint(10, 10), 30, ccc3(0, 0, 0), false), 0, 1);
        ++fills;
    }
    void RemoveLayer(CCObject* pSender) override {
        // Logged before the base call, which takes the dialog off its parent. Nothing of the
        // object is used after that call.
        g_log.push_back("remove");
        ReelUILayer::RemoveLayer(pSender);
    }
    int fills = 0;
    int Style() const { return m_nFrameStyle; }
    bool HasScrollBar() const { return m_bScrollBar; }

private:
    unsigned int m_nRows;
};

// A layer below the dialogs that records the touches reaching it.
class Below : public GameLayer {
public:
    explicit Below(CCNode* pOwner) : GameLayer(pOwner) {}
    static Below* create(CCNode* pOwner) {
        Below* p = FinishCreate(new Below(pOwner));
        p->setTouchEnabled(true);
        return p;
    }
    // Claims the touch as well, so it is a real competitor for the dialogs and not just a
    // listener.
    bool ccTouchBegan(CCTouch*, CCEvent*) override {
        g_log.push_back("below");
        return true;
    }
};

class PopupTest : public CoreTest {
protected:
    void SetUp() override {
        // The base set-up comes first, since the lines after it use m_resources and the sprite
        // frame cache.
        CoreTest::SetUp();
        g_log.clear();
        // Name, width and height of the pictures that the dialogs ask for: two backgrounds, the
        // scroll bar and the close button. The bar's height of 121 matters for the scroll bar
        // test.
        const coretest::Frame frames[] = {{"unified_ui_bg.png", 849, 504},
                                          {"unified_ui_bg1.png", 849, 504},
                                          {"ui_scroll.png", 21, 121},
                                          {"bt_task_close_normal.png", 60, 60}};
        // Sheet description and texture must both be on disk before the cache loads the plist. The
        // four frames add up to 1779 in width and are at most 504 high, so they fit the 2048 x
        // 1024 given for the texture.
        coretest::WriteBytes(m_resources + "dialog.plist", coretest::SheetPlist("dialog.png", frames, 4));
        coretest::WriteBytes(m_resources + "dialog.png", coretest::PngHeader(2048, 1024));
        CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("dialog.plist");
        m_scene = runScene();
    }

    // Made on the running scene and entered, as the hall opens its dialogs.
    template <class T>
    static T* Enter(T* pDialog) {
        // create alone leaves a dialog unbuilt; InitUI has run once this call returns. Tests that
        // need to act between the two steps call create first and Enter later.
        pDialog->onEnter();
        return pDialog;
    }

    static bool IsChild(CCNode* pParent, CCNode* pChild) {
        // A cocos2d node has no child array until its first child is added, so the null check has
        // to come before the lookup.
        return pParent->getChildren() != nullptr && pParent->getChildren()->containsObject(pChild);
    }

    // Counts effects only, while sounds.size() counts records of every kind. Checking both shows
    // that one effect was played and nothing else.
    int EffectsPlayed() const {
        int n = 0;
        for (const SoundRecord& r : testsupport::nullBackend()->sounds) n += r.kind == SoundRecord::Effect;
        return n;
    }

    // The running scene, made anew for each test. It is the owner passed to the dialogs and the
    // parent in which the tests look for them.
    CCScene* m_scene = nullptr;
};

TEST_F(PopupTest, OpenGrowsFromATenthInTwoTenthsOfASecond) {
    PlainDialog* pDialog = Enter(PlainDialog::create(m_scene));
    EXPECT_EQ(pDialog->built, 1);
    EXPECT_TRUE(pDialog->IsHidden());

    pDialog->OpenLayer();
    EXPECT_FALSE(pDialog->IsHidden());
    EXPECT_TRUE(pDialog->isVisible());
    EXPECT_FLOAT_EQ(pDialog->getScale(), 0.1f);
    // Two frames of 0.05 cover at most half of the 0.2 seconds, so the scale must lie strictly
    // between its end values and the finish hook must not have run yet.
    tick(0.05f, 2);
    EXPECT_GT(pDialog->getScale(), 0.1f);
    EXPECT_LT(pDialog->getScale(), 1.0f);
    EXPECT_EQ(pDialog->opened, 0);
    // More than the rest of the animation, in steps of 0.05. The hook must have run exactly once,
    // even though frames go on after the end.
    advance(0.25f, 0.05f);
    EXPECT_FLOAT_EQ(pDialog->getScale(), 1.0f);
    EXPECT_EQ(pDialog->opened, 1);
}

TEST_F(PopupTest, CloseAnimatedHidesForReuseOrRemoves) {
    PlainDialog* pDialog = Enter(PlainDialog::create(m_scene));
    pDialog->OpenLayer();
    advance(0.3f);

    // With false the dialog stays a child of the scene and is only hidden, ready for another
    // OpenLayer. With true, further down, it is removed.
    pDialog->CloseLayerAnimated(false);
    tick(0.05f, 2);
    EXPECT_TRUE(pDialog->isVisible());  // still shrinking
    advance(0.3f);
    ASSERT_TRUE(IsChild(m_scene, pDialog));
    EXPECT_FALSE(pDialog->isVisible());
    EXPECT_TRUE(pDialog->IsHidden());
    // The hidden dialog rests at the scale from which the open animation starts.
    EXPECT_FLOAT_EQ(pDialog->getScale(), 0.1f);

    pDialog->OpenLayer();
    advance(0.3f);
    EXPECT_TRUE(pDialog->isVisible());
    EXPECT_FLOAT_EQ(pDialog->getScale(), 1.0f);

    // Opening again while closing: the open animation replaces the close, nothing hides it.
    pDialog->CloseLayerAnimated(false);
    tick(0.05f, 2);
    pDialog->OpenLayer();
    // Long enough for both the rest of the close and the whole open. A hide step left over from
    // the interrupted close would have run by now and made the dialog invisible.
    advance(0.5f);
    EXPECT_TRUE(pDialog->isVisible());
    EXPECT_FLOAT_EQ(pDialog->getScale(), 1.0f);

    // Keeps the object alive through its removal, so the pointer stays valid until the release
    // below.
    pDialog->retain();
    pDialog->CloseLayerAnimated(true);
    advance(0.3f);
    EXPECT_FALSE(IsChild(m_scene, pDialog));
    pDialog->release();
}

TEST_F(PopupTest, CloseButtonRemovesAtOnceWithClickAndCloseLayerShrinksSilently) {
    ListDialog* pByButton = Enter(ListDialog::create(m_scene, 2));
    // Forgets sounds recorded while the dialog was made, so that the counts below belong to the
    // tap alone.
    testsupport::nullBackend()->clearRecords();
    tap(975, 560);  // the close button of the plain frame style
    EXPECT_EQ(g_log, std::vector<std::string>{"remove"});
    EXPECT_EQ(testsupport::nullBackend()->sounds.size(), 1u);
    EXPECT_EQ(EffectsPlayed(), 1);
    EXPECT_EQ(testsupport::nullBackend()->sounds[0].path, m_resources + "buttonMusic.mp3");
    // Checked straight after the tap, with no time advanced for a shrink animation: the button
    // path skips it.
    EXPECT_EQ(m_scene->getChildrenCount(), 0u);
    (void)pByButton;

    // The first half left "remove" in the log, which would hide whether the second dialog is
    // removed too early.
    g_log.clear();
    ListDialog* pByCode = Enter(ListDialog::create(m_scene, 2));
    testsupport::nullBackend()->clearRecords();
    pByCode->CloseLayer();
    tick(0.05f, 2);
    // Halfway through the shrink RemoveLayer has not been called yet. It comes at the end of the
    // animation, and once only.
    EXPECT_TRUE(g_log.empty());
    advance(0.3f);
    EXPECT_EQ(g_log, std::vector<std::string>{"remove"});
    EXPECT_EQ(m_scene->getChildrenCount(), 0u);
    EXPECT_EQ(EffectsPlayed(), 0);
}

TEST_F(PopupTest, FrameStylesPlaceTheCloseButtonAtTheirPriority) {
    struct Case {
        // Expected layout for one frame style: where the close button sits, its touch priority,
        // and the height and position of the coloured panel.
        int style;
        CCPoint close;
        int priority;
        float panelHeight;
        CCPoint panel;
    };
    // A lower number is served earlier, so the button of style 1 at -513 comes before those at
    // -257. Style 7 has no layout of its own and is expected to get exactly the values of style 0.
    const Case cases[] = {{1, CCPoint(1050, 630), -513, 300, CCPoint(252, 289)},
                          {2, CCPoint(1050, 630), -257, 450, CCPoint(252, 159)},
                          {0, CCPoint(975, 560), -257, 360, CCPoint(252, 174)},
                          {7, CCPoint(975, 560), -257, 360, CCPoint(252, 174)}};
    for (const Case& c : cases) {
        ListDialog* pDialog = Enter(ListDialog::create(m_scene, 1, c.style));
        // The cast gives null for a missing child as well as for one that is no menu, so one check
        // covers both.
        CCMenu* pClose = dynamic_cast<CCMenu*>(pDialog->getChildByTag(kReelCloseButtonTag));
        ASSERT_NE(pClose, nullptr) << c.style;
        EXPECT_EQ(Text(pClose->getPosition()), Text(c.close)) << c.style;
        EXPECT_EQ(pClose->getTouchPriority(), c.priority) << c.style;
        EXPECT_EQ(pClose->getZOrder(), 3);
        CCLayerColor* pPanel = nullptr;
        // The panel has no tag to look it up by, so it is found by its type among the direct
        // children. If there were several colour layers, the last one would be taken.
        for (unsigned int i = 0; i < pDialog->getChildren()->count(); ++i) {
            if (CCLayerColor* p = dynamic_cast<CCLayerColor*>(pDialog->getChildren()->objectAtIndex(i))) pPanel = p;
        }
        ASSERT_NE(pPanel, nullptr);
        EXPECT_EQ(Text(pPanel->getContentSize()), Text(CCSize(776, c.panelHeight))) << c.style;
        EXPECT_EQ(Text(pPanel->getPosition()), Text(c.panel)) << c.style;
        ASSERT_NE(pDialog->GetTableView(), nullptr);
        // The list has the same place and size in every style; only the panel and the close button
        // move.
        EXPECT_EQ(Text(pDialog->GetTableView()->getPosition()), Text(CCPoint(252, 259)));
        EXPECT_EQ(Text(pDialog->GetTableView()->getViewSize()), Text(CCSize(776, 360)));
        // Takes this dialog off the scene before the next style is tried, so that the dialogs do
        // not pile up.
        pDialog->RemoveLayer(pDialog);
    }
}

TEST_F(PopupTest, DialogsTakeTouchesAtTheirPriorityAheadOfTheLayersBelow) {
    Below::create(m_scene);
    // Proves first that the lower layer does get touches. Without this, the missing "below" in the
    // later logs would mean nothing.
    tap(640, 384);
    EXPECT_EQ(g_log, std::vector<std::string>{"below"});

    // The plain dialog swallows at -128, the base layer's priority: it is served first
    // because it registered later.
    g_log.clear();
    PlainDialog* pPlain = Enter(PlainDialog::create(m_scene));
    pPlain->setTouchEnabled(true);
    tap(640, 384);
    EXPECT_EQ(g_log, std::vector<std::string>{"dialog"});
    // Removed so that the next tap can only be answered by the high dialog or by the layer below.
    pPlain->RemoveLayer(pPlain);

    g_log.clear();
    HighDialog* pHigh = Enter(HighDialog::create(m_scene));
    pHigh->setTouchEnabled(true);
    tap(640, 384);
    EXPECT_EQ(g_log, std::vector<std::string>{"dialog"});

    // Buttons of the dialogs: -129 and -257.
    PlainDialog* pOther = PlainDialog::create(m_scene);
    CCMenu* pPlainButton = pOther->CreateButton("bt_task_close", CCPoint(100, 100), 3);
    CCMenu* pHighButton = pHigh->CreateButton("bt_task_close", CCPoint(100, 100), 3);
    ASSERT_NE(pPlainButton, nullptr);
    ASSERT_NE(pHighButton, nullptr);
    // One step ahead of the plain dialog's own -128. The dialog claims every touch it is offered,
    // so a button at the same or a later priority might never get one.
    EXPECT_EQ(pPlainButton->getTouchPriority(), -129);
    EXPECT_EQ(pHighButton->getTouchPriority(), -257);
    EXPECT_EQ(pHighButton->getParent(), nullptr);  // returned, not added
}

TEST_F(PopupTest, ShowButtonMakesOneButtonPerTagAndHolder) {
    PlainDialog* pDialog = Enter(PlainDialog::create(m_scene));
    // The arguments are name index, tag, position and holder. With a null holder the dialog itself
    // is the parent and the place where the tag is looked up.
    CCMenu* pFirst = pDialog->ShowButton(0, 5, CCPoint(200, 200), nullptr);
    ASSERT_NE(pFirst, nullptr);
    pFirst->setVisible(false);
    // The tag already exists, so the same menu comes back and is made visible again. The new
    // position is ignored: the button stays at (200, 200) instead of moving to (300, 300).
    EXPECT_EQ(pDialog->ShowButton(0, 5, CCPoint(300, 300), nullptr), pFirst);
    EXPECT_TRUE(pFirst->isVisible());
    EXPECT_EQ(Text(pFirst->getPosition()), Text(CCPoint(200, 200)));

    CCNode* pHolder = CCNode::create();
    pDialog->addChild(pHolder);
    CCMenu* pInHolder = pDialog->ShowButton(0, 6, CCPoint(10, 10), pHolder);
    ASSERT_NE(pInHolder, nullptr);
    EXPECT_EQ(pInHolder->getParent(), pHolder);
    // The lookup works inside the holder too. The same pointer and a child count of 1 show that no
    // second button was stacked on the first.
    EXPECT_EQ(pDialog->ShowButton(0, 6, CCPoint(10, 10), pHolder), pInHolder);
    EXPECT_EQ(pHolder->getChildrenCount(), 1u);

    // A child with the tag that is no menu: shown, but no menu to return.
    CCSprite* pSprite = CCSprite::create();
    pSprite->setVisible(false);
    pDialog->addChild(pSprite, 0, 7);
    EXPECT_EQ(pDialog->ShowButton(7, 7, CCPoint(0, 0), nullptr), nullptr);
    EXPECT_TRUE(pSprite->isVisible());
}

TEST_F(PopupTest, SwitchToLayerClosesThisAndOpensTheNext) {
    PlainDialog* pFirst = Enter(PlainDialog::create(m_scene));
    pFirst->OpenLayer();
    advance(0.3f);
    PlainDialog* pNext = PlainDialog::create(m_scene);
    // Not entered yet, so InitUI has not run. SwitchToLayer has to enter the next dialog itself
    // before it can open it.
    EXPECT_EQ(pNext->built, 0);
    // As in CloseLayerAnimated, false keeps the closing dialog: at the end it is hidden but still
    // a child of the scene.
    pFirst->SwitchToLayer(pNext, false);
    EXPECT_EQ(pNext->built, 1);
    EXPECT_FALSE(pNext->IsHidden());
    // Covers both animations, which run at the same time: the first dialog shrinks while the next
    // one grows.
    advance(0.3f);
    EXPECT_EQ(pNext->opened, 1);
    EXPECT_TRUE(pFirst->IsHidden());
    EXPECT_FALSE(pFirst->isVisible());
    EXPECT_TRUE(IsChild(m_scene, pFirst));
}

TEST_F(PopupTest, ScrollFractionRunsFromFirstToLastRow) {
    struct Case {
        // The expected values fit 1 - offsetY / (view - content), kept within 0 to 1. For view 360
        // and content 1070 the lowest offset is -710, so -355 gives 1 - 0.5 = 0.5. An offset of
        // -800 would give a negative result and becomes 0, and 40 would exceed 1 and becomes 1.
        // Content no higher than the view always gives 0, which also avoids dividing by zero.
        float offsetY, view, content, fraction;
    };
    const Case cases[] = {
        {-710, 360, 1070, 0.0f},  // at the first row
        {0, 360, 1070, 1.0f},     // at the last row
        {-355, 360, 1070, 0.5f},  // half way
        {-800, 360, 1070, 0.0f},  // pulled past the top
        {40, 360, 1070, 1.0f},    // pulled past the bottom
        {0, 360, 360, 0.0f},      // exactly as high as the view: nothing to scroll
        {105, 360, 255, 0.0f},    // shorter than the view
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ReelUILayer::ScrollFraction(c.offsetY, c.view, c.content), c.fraction)
            << c.offsetY << " " << c.content;
}

TEST_F(PopupTest, ScrollBarFollowsTheList) {
    ListDialog* pDialog = ListDialog::create(m_scene, 10);
    // The bar is asked for before the dialog is entered, which is why create and Enter are
    // separate here.
    pDialog->CreateScrollBar();
    Enter(pDialog);
    CCNode* pBar = pDialog->getChildByTag(kReelScrollBarTag);
    ASSERT_NE(pBar, nullptr);
    EXPECT_EQ(pBar->getPositionX(), 1026);
    // Highest place of the bar, reached at the first row: list bottom 259 plus view height 360
    // minus bar height 121 gives 498. The lowest place is the list bottom itself, 259.
    EXPECT_FLOAT_EQ(pBar->getPositionY(), 498);

    CCTableView* pTable = pDialog->GetTableView();
    pTable->setContentOffset(CCPoint(0, 0));  // the last row
    EXPECT_FLOAT_EQ(pBar->getPositionY(), 259);
    // Half of the lowest offset is fraction 0.5, so the bar stands midway at 378.5. Its x must not
    // change.
    pTable->setContentOffset(CCPoint(0, pTable->minContainerOffset().y / 2));
    EXPECT_FLOAT_EQ(pBar->getPositionY(), (498 + 259) / 2.0f);
    EXPECT_EQ(pBar->getPositionX(), 1026);
}

TEST_F(PopupTest, ScrolledRowsShowTheirOwnContents) {
    ListDialog* pDialog = Enter(ListDialog::create(m_scene, 20));
    CCTableView* pTable = pDialog->GetTableView();
    // Last rows, middle and first rows in turn. Each jump makes the table recycle cells that
    // showed other rows before.
    for (float y : {0.0f, pTable->minContainerOffset().y / 2, pTable->minContainerOffset().y}) {
        pTable->setContentOffset(CCPoint(0, y));
        int shown = 0;
        for (unsigned int i = 0; i < 20; ++i) {
            CCTableViewCell* pCell = pTable->cellAtIndex(i);
            // Rows that are not on display have no cell, which is normal for a table view.
            if (pCell == nullptr) continue;
            ++shown;
            // Exactly one child: a recycled cell that kept its old label would have two.
            ASSERT_EQ(pCell->getChildrenCount(), 1u) << i;
            CCLabelTTF* pLabel = dynamic_cast<CCLabelTTF*>(pCell->getChildByTag(1));
            ASSERT_NE(pLabel, nullptr);
            EXPECT_EQ(std::string(pLabel->getString()), std::to_string(i));
        }
        // Guards against a pass without any check, as would happen if every row had been skipped
        // above.
        EXPECT_GE(shown, 3);
    }
}

TEST_F(PopupTest, LeavingTheSceneHidesAFramedDialog) {
    ListDialog* pDialog = Enter(ListDialog::create(m_scene, 1));
    pDialog->ShowLayer(pDialog);
    pDialog->retain();
    // Removed without cleanup, so the hiding must come from leaving the running scene. The retain
    // above keeps the dialog alive for the checks that follow.
    m_scene->removeChild(pDialog, false);
    EXPECT_TRUE(pDialog->IsHidden());
    EXPECT_FALSE(pDialog->isVisible());
    EXPECT_FALSE(pDialog->isTouchEnabled());
    pDialog->release();
}

}  // namespace
