// Menus: which touches activate an item, when a menu ignores touches, its place in the
// touch order, and how its colour reaches the item's images.
#include <functional>
#include <string>
#include <vector>
#include "EngineTestSupport.h"

using namespace cocos2d;
using testsupport::tap;
using testsupport::touchDown;
using testsupport::touchMove;
using testsupport::touchUp;

namespace {

// Receives the items' callbacks and records the senders in order. The pointers aren't retained, so
// compare them by address and don't use them once the menu may be gone.
class Target : public CCObject {
public:
    void onItem(CCObject* sender) {
        senders.push_back(sender);
        // The hook runs after the sender is recorded, so an activation is counted even when the
        // hook tears the menu down. The test for a set hook matters because calling an empty
        // std::function throws.
        if (then) then();
    }
    std::vector<CCObject*> senders;
    std::function<void()> then;
};

// Takes every touch it is offered (without swallowing) and counts them.
class Watcher : public CCObject, public CCTouchDelegate {
public:
    bool ccTouchBegan(CCTouch*, CCEvent*) override {
        ++began;
        return true;
    }
    int began = 0;
};

// Builds scene, holder, menu and two items anew for each test. The holder stands for a screen:
// tests hide it, slide it or empty it without touching the scene itself. The node pointers are
// plain and own nothing, so they stay valid just as long as the tree holds the nodes.
class MenuTest : public testsupport::EngineTest {
public:
    void SetUp() override {
        EngineTest::SetUp();
        scene = runScene();
        holder = CCNode::create();
        scene->addChild(holder);
        // Two 64 x 64 buttons (placeholder pictures) at (200, 200) and (300, 200).
        itemA = makeItem();
        itemB = makeItem();
        // Item positions are relative to the menu, so 100 here plus the menu's 200 puts B at x =
        // 300.
        itemB->setPosition(CCPoint(100, 0));
        menu = CCMenu::create(itemA, itemB, nullptr);
        menu->setPosition(CCPoint(200, 200));
        holder->addChild(menu);
    }
    // The picture file doesn't exist, so both sprites get the 64 x 64 placeholder. The pressed one
    // is darker and slightly smaller; its grey of 150 is what the colour test later expects to
    // survive tinting.
    CCMenuItemSprite* makeItem() {
        CCSprite* normal = CCSprite::create("menu_test_missing_normal.png");
        CCSprite* pressed = CCSprite::create("menu_test_missing_normal.png");
        pressed->setColor(ccc3(150, 150, 150));
        pressed->setScale(0.96f);
        return CCMenuItemSprite::create(normal, pressed, &target, menu_selector(Target::onItem));
    }
    int activations(CCObject* item) {
        int n = 0;
        // The comparison binds tighter than +=, so each matching sender adds 1 and the others add
        // 0.
        for (CCObject* s : target.senders) n += s == item;
        return n;
    }

    Target target;
    CCScene* scene = nullptr;
    CCNode* holder = nullptr;
    CCMenu* menu = nullptr;
    CCMenuItemSprite* itemA = nullptr;
    CCMenuItemSprite* itemB = nullptr;
};

// One finger's path and the expected callbacks. A path with a single point is a plain tap, as its
// first and last points are the same; an empty path isn't allowed, since front() and back() need
// an element.
struct Gesture {
    const char* what;
    std::vector<CCPoint> path;  // down at the first point, moves, up at the last
    int activationsOfA;
    int activationsOfB;
};

TEST_F(MenuTest, AnItemIsActivatedOnlyWhenTheTouchEndsOnTheItemItBeganOn) {
    // A covers 168 to 232 on both axes and B covers 268 to 332 in x. The edge tap at (231, 168)
    // therefore checks that the lower bound belongs to the item.
    const std::vector<Gesture> gestures = {
        {"tap on A", {{200, 200}}, 1, 0},
        {"tap on A's edge", {{231, 168}}, 1, 0},
        {"down on A, up outside", {{200, 200}, {200, 300}}, 0, 0},
        {"down outside, up on A", {{200, 300}, {200, 200}}, 0, 0},
        {"down on A, away and back, up on A", {{200, 200}, {200, 300}, {205, 205}}, 1, 0},
        {"down on A, up on B", {{200, 200}, {300, 200}}, 0, 0},
        {"down on B, through A, up on B", {{300, 200}, {200, 200}, {300, 205}}, 0, 1},
    };
    for (const Gesture& g : gestures) {
        SCOPED_TRACE(g.what);
        // The gestures share one menu and target, so counts from the previous gesture must be
        // dropped first.
        target.senders.clear();
        touchDown(g.path.front().x, g.path.front().y);
        // Sends the inner points alone: with three points just index 1 is a move, and with two
        // there is none. In "down on A, up on B" the release itself must therefore notice that the
        // finger has left A.
        for (size_t i = 1; i + 1 < g.path.size(); ++i) touchMove(g.path[i].x, g.path[i].y);
        touchUp(g.path.back().x, g.path.back().y);
        EXPECT_EQ(activations(itemA), g.activationsOfA);
        EXPECT_EQ(activations(itemB), g.activationsOfB);
        // Whatever the outcome, a finished touch must leave no item looking pressed.
        EXPECT_FALSE(itemA->isSelected());
        EXPECT_FALSE(itemB->isSelected());
    }
}

TEST_F(MenuTest, ThePressedImageShowsWhileTheItemIsHeld) {
    touchDown(200, 200);
    EXPECT_TRUE(itemA->isSelected());
    EXPECT_FALSE(itemA->getNormalImage()->isVisible());
    EXPECT_TRUE(itemA->getSelectedImage()->isVisible());
    touchMove(200, 400);  // off the item: back to normal
    EXPECT_TRUE(itemA->getNormalImage()->isVisible());
    EXPECT_FALSE(itemA->getSelectedImage()->isVisible());
    touchUp(200, 400);
    // Leaving the item and lifting there must not call the target.
    EXPECT_TRUE(target.senders.empty());
}

// The release is judged where the pressed item lay at the press: a finger resting while the
// item moves on (a screen sliding in) keeps it; a finger that leaves that place lets it go; the
// item must still take touches when the finger lifts.
TEST_F(MenuTest, TheReleaseIsJudgedWhereThePressedItemLayAtThePress) {
    // The change runs while the finger is down; the release point is in screen coordinates and
    // doesn't follow the moved nodes.
    struct Case {
        const char* what;
        std::function<void(MenuTest*)> meanwhile;  // between the press at (200, 200) and the release
        CCPoint up;
        int activationsOfA;
        int activationsOfB;
    };
    // The place that counts is A's square at the press, 168 to 232 on both axes. Moving the menu
    // to x = 100 puts B at 200, under the finger, yet A is activated. A release at x = 240 is past
    // the edge, and one at (200, 300) fails although A has moved to exactly that point.
    const std::vector<Case> cases = {
        {"the item moves away under a resting finger",
         [](MenuTest* t) { t->itemA->setPosition(CCPoint(-300, 0)); }, CCPoint(200, 200), 1, 0},
        {"the screen slides away under a resting finger",
         [](MenuTest* t) { t->holder->setPosition(CCPoint(500, -50)); }, CCPoint(200, 200), 1, 0},
        {"B slides in under the finger: A still", [](MenuTest* t) { t->menu->setPosition(CCPoint(100, 200)); },
         CCPoint(200, 200), 1, 0},
        {"the finger leaves a still item", [](MenuTest*) {}, CCPoint(240, 200), 0, 0},
        {"the finger follows the moving item off its place",
         [](MenuTest* t) { t->itemA->setPosition(CCPoint(0, 100)); }, CCPoint(200, 300), 0, 0},
        {"the moved item is disabled", [](MenuTest* t) {
             // A is moved to x = -100 on screen as well, so this shows that the enabled state
             // counts even when the release is judged by the old place.
             t->itemA->setPosition(CCPoint(-300, 0));
             t->itemA->setEnabled(false);
         }, CCPoint(200, 200), 0, 0},
        {"the moved item is hidden", [](MenuTest* t) {
             // Moved for the same reason: visibility is checked on the item itself, not by what
             // lies under the finger.
             t->itemA->setPosition(CCPoint(-300, 0));
             t->itemA->setVisible(false);
         }, CCPoint(200, 200), 0, 0},
        {"the menu is scaled to nothing", [](MenuTest* t) { t->menu->setScale(0); }, CCPoint(200, 200), 0, 0},
        {"the screen is hidden", [](MenuTest* t) { t->holder->setVisible(false); }, CCPoint(200, 200), 0, 0},
        {"the menu is disabled", [](MenuTest* t) { t->menu->setEnabled(false); }, CCPoint(200, 200), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts back each property that a case may change, as the cases share one tree. A new case
        // that changes something else needs its own reset here.
        holder->setPosition(CCPoint(0, 0));
        holder->setVisible(true);
        menu->setPosition(CCPoint(200, 200));
        menu->setScale(1);
        menu->setEnabled(true);
        itemA->setPosition(CCPoint(0, 0));
        itemA->setEnabled(true);
        itemA->setVisible(true);
        target.senders.clear();

        touchDown(200, 200);
        c.meanwhile(this);
        touchUp(c.up.x, c.up.y);
        EXPECT_EQ(activations(itemA), c.activationsOfA);
        EXPECT_EQ(activations(itemB), c.activationsOfB);
        // The pressed look must also clear when the item was disabled, hidden or moved during the
        // touch.
        EXPECT_FALSE(itemA->isSelected());
        EXPECT_FALSE(itemB->isSelected());
    }
}

// While the finger is down, the pressed image shows exactly when lifting it would activate the
// item: on the pressed item's place at the press, not on another item the finger crosses.
TEST_F(MenuTest, ThePressedImageFollowsWhatTheReleaseWouldDo) {
    touchDown(200, 200);
    menu->setPosition(CCPoint(100, 200));  // A slides off, B under the finger
    // This point lies on B now but is still inside A's square at the press, so A stays selected.
    touchMove(202, 201);
    EXPECT_TRUE(itemA->isSelected());
    EXPECT_FALSE(itemB->isSelected());
    // A is now at x = 100 and B at x = 200, so the finger is over neither item, and it is outside
    // 168 to 232 too.
    touchMove(300, 200);  // off A's place at the press: nothing shows pressed
    EXPECT_FALSE(itemA->isSelected());
    EXPECT_FALSE(itemB->isSelected());
    touchMove(210, 190);  // back
    EXPECT_TRUE(itemA->isSelected());
    touchUp(210, 190);
    EXPECT_FALSE(itemA->isSelected());
    // The touch left A's place and came back, and still counts as one activation of the item it
    // began on.
    EXPECT_EQ(activations(itemA), 1);
    EXPECT_EQ(activations(itemB), 0);
}

TEST_F(MenuTest, IgnoredTouchesPassToTheDelegatesBehind) {
    struct Case {
        const char* what;
        std::function<void(MenuTest*)> setup;
        // Where the second tap lands; cases that don't set it use A's usual centre.
        CCPoint at = CCPoint(200, 200);
    };
    const std::vector<Case> cases = {
        {"an ancestor is hidden", [](MenuTest* t) { t->holder->setVisible(false); }},
        {"the menu is hidden", [](MenuTest* t) { t->menu->setVisible(false); }},
        {"the menu is disabled", [](MenuTest* t) { t->menu->setEnabled(false); }},
        {"the item is disabled", [](MenuTest* t) { t->itemA->setEnabled(false); }},
        {"the item is hidden", [](MenuTest* t) { t->itemA->setVisible(false); }},
        {"the menu is scaled to nothing", [](MenuTest* t) {
             // With the menu at the origin, (10, 10) would be inside A at normal scale, whose
             // square runs from -32 to 32. At scale 0 the item has no area, so the touch must pass
             // through.
             t->menu->setScale(0);
             t->menu->setPosition(CCPoint(0, 0));
         }, CCPoint(10, 10)},
    };
    Watcher* behind = new Watcher();
    // Lower priority numbers are served first, so at 0 the watcher sees just what the menu, with
    // its negative priority, lets through.
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(behind, 0, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes the previous case's setup, so that the first tap below meets a working menu.
        holder->setVisible(true);
        menu->setScale(1);
        menu->setPosition(CCPoint(200, 200));
        menu->setVisible(true);
        menu->setEnabled(true);
        itemA->setEnabled(true);
        itemA->setVisible(true);
        target.senders.clear();
        behind->began = 0;

        // Also proves that the reset worked, so that the second tap's result is due to this case's
        // setup alone.
        tap(200, 200);  // served: swallowed by the menu
        EXPECT_EQ(activations(itemA), 1);
        EXPECT_EQ(behind->began, 0);

        c.setup(this);
        tap(c.at.x, c.at.y);
        // Still 1 from the first tap: the ignored touch activated nothing, and the watcher
        // received it instead.
        EXPECT_EQ(activations(itemA), 1);
        EXPECT_EQ(behind->began, 1);
    }
    // Gives up the reference that came from new.
    behind->release();
}

TEST_F(MenuTest, RegistersAtMenuPriorityAheadOfEarlierEqualsAndMovesWithSetTouchPriority) {
    EXPECT_EQ(menu->getTouchPriority(), kCCMenuHandlerPriority);
    Watcher* earlier = new Watcher();
    CCTouchDispatcher* d = CCDirector::sharedDirector()->getTouchDispatcher();
    // The menu registered during SetUp, so it has to leave and enter again below to become the
    // later of the two at this priority.
    d->addTargetedDelegate(earlier, kCCMenuHandlerPriority, false);
    // A menu entering now is served before the delegate registered earlier at its priority.
    menu->retain();
    // Removal drops the holder's reference; the retain above keeps the menu alive until it is
    // added again.
    menu->removeFromParent();
    holder->addChild(menu);
    // Balances the retain now that the holder owns the menu again.
    menu->release();
    tap(200, 200);
    EXPECT_EQ(activations(itemA), 1);
    EXPECT_EQ(earlier->began, 0);

    // One higher means served after the watcher. The watcher doesn't swallow, so this tap reaches
    // both: the item's count goes to 2 and the watcher's to 1.
    menu->setTouchPriority(kCCMenuHandlerPriority + 1);
    tap(200, 200);
    EXPECT_EQ(activations(itemA), 2);
    EXPECT_EQ(earlier->began, 1);
    earlier->release();
}

TEST_F(MenuTest, MenuColourReachesTheImagesAndKeepsThePressedTint) {
    menu->setColor(ccc3(255, 0, 0));
    touchDown(200, 200);  // shows the pressed image; the frame draws it
    // Colours multiply per channel on the way down: 150 x 255 / 255 stays 150 for red, and 150 x 0
    // gives 0 for green and blue.
    const ccColor3B& pressed = itemA->getSelectedImage()->getDisplayedColor();
    EXPECT_TRUE(ccc3BEqual(pressed, ccc3(150, 0, 0))) << int(pressed.r) << "," << int(pressed.g) << "," << int(pressed.b);
    touchUp(200, 200);
    // Runs a frame so that the normal image is drawn again before its colour is read.
    testsupport::tick(0);
    EXPECT_TRUE(ccc3BEqual(itemA->getNormalImage()->getDisplayedColor(), ccc3(255, 0, 0)));
    // The menu is still red, so (255, 0, 0) times (0, 255, 255) leaves 0 in each channel.
    itemB->setColor(ccc3(0, 255, 255));
    testsupport::tick(0);
    EXPECT_TRUE(ccc3BEqual(itemB->getNormalImage()->getDisplayedColor(), ccc3(0, 0, 0)));
}

TEST_F(MenuTest, ImagesKeepTheirOwnPlacementWithAnchorAtTheCorner) {
    CCSprite* normal = CCSprite::create("menu_test_missing_normal.png");
    CCSprite* pressed = CCSprite::create("menu_test_missing_normal.png");
    // An offset of 1.28 centres the shrunken image: 64 x (1 - 0.96) / 2 = 1.28 on each side,
    // measured from the corner.
    pressed->setPosition(CCPoint(1.28f, 1.28f));
    pressed->setScale(0.96f);
    CCMenuItemSprite* item = CCMenuItemSprite::create(normal, pressed, &target, menu_selector(Target::onItem));
    EXPECT_TRUE(item->getContentSize().equals(normal->getContentSize()));
    // The item sets the image's anchor to the corner but must keep the position and scale the
    // image came with.
    EXPECT_TRUE(pressed->getAnchorPoint().equals(CCPointZero));
    EXPECT_TRUE(pressed->getPosition().equals(CCPoint(1.28f, 1.28f)));
    EXPECT_FLOAT_EQ(pressed->getScale(), 0.96f);
    // The item sits at the origin with its anchor in the middle, so its 64 x 64 area starts at
    // -32.
    EXPECT_TRUE(item->rect().equals(CCRect(-32, -32, 64, 64)));
}

TEST_F(MenuTest, AHandlerMayRemoveItsOwnMenu) {
    // Runs inside the item's callback, so the menu must survive its own removal until the touch
    // has been dealt with.
    target.then = [this] { holder->removeAllChildren(); };
    tap(200, 200);  // the menu and its items go while the item is being activated
    EXPECT_EQ(target.senders.size(), 1u);
    // The menu pointer serves as an address to look up here; after the removal neither it nor the
    // item pointers may be dereferenced.
    EXPECT_FALSE(CCDirector::sharedDirector()->getTouchDispatcher()->isRegistered(menu));
    tap(200, 200);
    EXPECT_EQ(target.senders.size(), 1u);
}

TEST_F(MenuTest, OnlyMenuItemsJoinAMenuAndAlignmentCentresThem) {
    // A node that isn't a menu item is refused, so the count stays at the two items.
    menu->addChild(CCNode::create());
    EXPECT_EQ(menu->getChildrenCount(), 2u);
    // The row is 64 + 10 + 64 = 138 wide and centred on 0, so it starts at -69 and A's centre is
    // at -69 + 32 = -37.
    menu->alignItemsHorizontallyWithPadding(10);
    EXPECT_FLOAT_EQ(itemA->getPositionX(), -37);
    EXPECT_FLOAT_EQ(itemB->getPositionX(), 37);
    // Without padding the column is 128 high; the first item goes on top, with its centre at 64 -
    // 32 = 32.
    menu->alignItemsVerticallyWithPadding(0);
    EXPECT_FLOAT_EQ(itemA->getPositionY(), 32);
    EXPECT_FLOAT_EQ(itemB->getPositionY(), -32);
}

}  // namespace
