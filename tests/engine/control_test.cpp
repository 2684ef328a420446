// Controls: the slider's value and events, the switch's toggling, and how controls take
// touches at their priority.
#include <vector>
#include "EngineTestSupport.h"
#include "cocos-ext.h"

using namespace cocos2d;
using namespace cocos2d::extension;
using testsupport::tap;
using testsupport::touchDown;
using testsupport::touchMove;
using testsupport::touchUp;

namespace {

// Keeps what it hears in the order heard. Each event adds one entry to senders and events, but
// values grows only when the sender is a slider, so the switch test counts senders instead.
// Senders are stored as bare pointers and are only compared, never called.
class Listener : public CCObject {
public:
    void onChanged(CCObject* sender, CCControlEvent event) {
        senders.push_back(sender);
        events.push_back(event);
        if (CCControlSlider* s = dynamic_cast<CCControlSlider*>(sender)) values.push_back(s->getValue());
    }
    std::vector<CCObject*> senders;
    std::vector<CCControlEvent> events;
    std::vector<float> values;
};

// Stands at a priority just after the slider's and counts the touches that reach it. It returns
// false, so it never claims a touch and is asked afresh at the next touch down; began therefore
// goes up by one for each tap that nothing ahead of it swallowed.
class Behind : public CCObject, public CCTouchDelegate {
public:
    bool ccTouchBegan(CCTouch*, CCEvent*) override {
        ++began;
        return false;
    }
    int began = 0;
};

// Pictures that don't exist become placeholders of the size asked for.
CCSprite* picture(float w, float h) { return CCSprite::create("control_test_missing.png", CCRect(0, 0, w, h)); }

class ControlTest : public testsupport::EngineTest {
protected:
    // The base class sets the engine up before a scene can be run. Controls go under panel rather
    // than straight into the scene, so a test can hide their parent without touching the control
    // itself.
    void SetUp() override {
        EngineTest::SetUp();
        scene = runScene();
        panel = CCNode::create();
        scene->addChild(panel);
    }
    // A 200-point track centred on (640, 384): x 540..740.
    CCControlSlider* makeSlider() {
        // The slider comes back without a parent, so the caller can set a value or a priority
        // before adding it to the panel. With the range 0 to 1, a touch at x stands for (x - 540)
        // / 200.
        CCControlSlider* slider = CCControlSlider::create(picture(200, 20), picture(200, 20), picture(30, 30));
        slider->setAnchorPoint(CCPoint(0.5f, 0.5f));
        slider->setPosition(CCPoint(640, 384));
        slider->setMinimumValue(0);
        slider->setMaximumValue(1);
        return slider;
    }

    // A plain member, made anew with the fixture for each test, so the lists start empty. The
    // controls are given its address; it isn't heap-allocated and must not be released.
    Listener listener;
    CCScene* scene = nullptr;
    CCNode* panel = nullptr;
};

TEST_F(ControlTest, SliderValueIsClampedAndOnlyRegisteredTargetsHearChanges) {
    CCControlSlider* slider = makeSlider();
    slider->setValue(5.0f);  // no target yet: nothing fires
    panel->addChild(slider);
    EXPECT_FLOAT_EQ(slider->getValue(), 1.0f);
    // The thumb's position is in the slider's own space, where the track starts at 0: the value 1
    // lies at 200, not at the screen's 740.
    EXPECT_FLOAT_EQ(slider->getThumbSprite()->getPositionX(), 200);  // full
    EXPECT_FLOAT_EQ(slider->getProgressSprite()->getContentSize().width, 200);

    slider->addTargetWithActionForControlEvents(&listener, cccontrol_selector(Listener::onChanged),
                                                CCControlEventValueChanged);
    slider->setValue(0.25f);
    slider->setValue(-3);
    // Two entries: the 5.0 set before registration isn't among them, and -3 is heard as the
    // clamped 0 rather than as the number passed in. Both values are exact in binary, so comparing
    // the floats directly works.
    EXPECT_EQ(listener.values, (std::vector<float>{0.25f, 0.0f}));
    EXPECT_EQ(listener.events, (std::vector<CCControlEvent>{CCControlEventValueChanged, CCControlEventValueChanged}));
    EXPECT_EQ(listener.senders.front(), slider);
    EXPECT_FLOAT_EQ(slider->getProgressSprite()->getContentSize().width, 0);

    slider->removeTargetWithActionForControlEvents(&listener, cccontrol_selector(Listener::onChanged),
                                                   CCControlEventValueChanged);
    slider->setValue(0.5f);
    // The count stays at two although the value did change, so removing the target with the same
    // selector and event undoes the registration.
    EXPECT_EQ(listener.values.size(), 2u);
}

TEST_F(ControlTest, DraggingTheSliderFiresContinuously) {
    CCControlSlider* slider = makeSlider();
    // Set before the listener is registered, so the first value heard comes from the touch and not
    // from this call.
    slider->setValue(0);
    panel->addChild(slider);
    slider->addTargetWithActionForControlEvents(&listener, cccontrol_selector(Listener::onChanged),
                                                CCControlEventValueChanged);
    touchDown(590, 384);  // a quarter along the track
    EXPECT_NEAR(slider->getValue(), 0.25f, 1e-4);
    touchMove(640, 390);
    touchMove(690, 390);
    // x 900 would give (900 - 540) / 200 = 1.8, which is held at 1. The finger has left the slider
    // by then, but a touch that began on it still moves it.
    touchMove(900, 390);  // held at the end of the track
    touchUp(900, 390);
    // At least four, not exactly: the touch down and the three moves each give a value, and the
    // release may add another. The assertion also guards the indexing below.
    ASSERT_GE(listener.values.size(), 4u);
    EXPECT_NEAR(listener.values[0], 0.25f, 1e-4);
    EXPECT_NEAR(listener.values[1], 0.5f, 1e-4);
    EXPECT_NEAR(listener.values[2], 0.75f, 1e-4);
    EXPECT_NEAR(listener.values[3], 1.0f, 1e-4);
    EXPECT_FLOAT_EQ(slider->getValue(), 1.0f);
}

TEST_F(ControlTest, ControlsSwallowAtTheirPriorityUnlessDisabledOrHidden) {
    CCControlSlider* slider = makeSlider();
    panel->addChild(slider);
    // Lower numbers are asked first, so -513 puts the slider just ahead of the delegate at -512.
    // Without this order the count below would say nothing about swallowing.
    slider->setTouchPriority(-513);
    slider->addTargetWithActionForControlEvents(&listener, cccontrol_selector(Listener::onChanged),
                                                CCControlEventValueChanged);
    Behind* behind = new Behind();
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(behind, -512, true);

    tap(640, 384);  // on the slider: it swallows
    EXPECT_EQ(behind->began, 0);
    EXPECT_FALSE(listener.values.empty());
    // The track covers y 374 to 394, so 500 misses it and the touch goes on to the delegate
    // behind.
    tap(640, 500);  // beside it
    EXPECT_EQ(behind->began, 1);

    listener.values.clear();
    slider->setEnabled(false);
    tap(640, 384);
    EXPECT_EQ(behind->began, 2);
    // Enabled again so that the hidden panel is the only reason left for the next tap to pass
    // through. It is the parent that is hidden, so the slider has to heed its ancestors'
    // visibility too.
    slider->setEnabled(true);
    panel->setVisible(false);
    tap(640, 384);
    EXPECT_EQ(behind->began, 3);
    // The list was cleared before both taps, so this covers the disabled and the hidden case
    // together.
    EXPECT_TRUE(listener.values.empty());
    // Gives up the test's own reference, the one that came with new.
    behind->release();
}

TEST_F(ControlTest, SwitchTapsToggleAndFireValueChanged) {
    CCControlSwitch* sw = CCControlSwitch::create(picture(80, 30), picture(60, 30), picture(60, 30), picture(30, 30));
    sw->setAnchorPoint(CCPoint(0, 0));
    sw->setPosition(CCPoint(100, 100));  // x 100..180, y 100..130
    sw->setOn(false);  // before a target: nothing heard
    panel->addChild(sw);
    sw->addTargetWithActionForControlEvents(&listener, cccontrol_selector(Listener::onChanged),
                                            CCControlEventValueChanged);
    EXPECT_FALSE(sw->isOn());

    tap(140, 115);
    EXPECT_TRUE(sw->isOn());
    ASSERT_EQ(listener.senders.size(), 1u);
    EXPECT_EQ(listener.senders[0], sw);
    EXPECT_EQ(listener.events[0], (CCControlEvent)CCControlEventValueChanged);
    // The switch is on by now, so this second tap turns it off again and is heard as a second
    // event.
    tap(110, 115);
    EXPECT_FALSE(sw->isOn());
    EXPECT_EQ(listener.senders.size(), 2u);

    tap(300, 300);  // elsewhere: nothing
    EXPECT_EQ(listener.senders.size(), 2u);

    // Dragged and released on the right half: on.
    touchDown(120, 115);
    touchMove(170, 115);
    // The switch's middle is at x 140, so the drag from 120 to 170 crosses it and ends on the
    // right. The whole gesture adds one event, taking the count from two to three.
    touchUp(170, 115);
    EXPECT_TRUE(sw->isOn());
    EXPECT_EQ(listener.senders.size(), 3u);
}

}  // namespace
