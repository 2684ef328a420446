// The scrolling text: a fitting text shown for 3 s, a wider one scrolled 2 points per frame
// until it has gone, the listener told once, then the marquee gone.
#include "Marquee.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core_test_util.h"

using namespace cocos2d;
using coretest::CoreTest;
using testsupport::advance;
using testsupport::tick;

namespace {

// Puts a marquee on a running scene, moves simulated time on and checks when it reports its end
// and leaves its parent. Start() creates it, attaches the listener and adds it to the scene;
// advance() then passes seconds and tick() passes frames. The listener records each report and can
// add a follow-up marquee from inside the callback. The fixture shares one listener among the
// cases of a test, so loops clear its list before each case.
class Listener : public MarqueeCallback {
public:
    void OnMarqueeFinish(Marquee* pMarquee) override {
        finished.push_back(pMarquee);
        // Still on its parent while the listener hears of it.
        EXPECT_NE(pMarquee->getParent(), nullptr);
        if (pNext != nullptr) {
            pNext->SetCallback(this);
            parent->addChild(pNext);
            // Cleared so that the follow-up's own finish does not add it a second time.
            pNext = nullptr;
        }
    }
    // These pointers are only compared, never followed: once the scene lets go of a finished
    // marquee, it may be freed.
    std::vector<Marquee*> finished;
    CCNode* parent = nullptr;
    Marquee* pNext = nullptr;
};

class MarqueeTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        m_scene = runScene();
        m_listener.parent = m_scene;
    }

    static float TextWidth(const char* pszText) {
        // Uses the same font and size as Start(), so the measured width is that of the text shown.
        return CCLabelTTF::create(pszText, "Arial", 34)->getContentSize().width;
    }

    Marquee* Start(const char* pszText, const CCSize& window, bool bListen = true) {
        Marquee* pMarquee = Marquee::create(pszText, window, "Arial", 34);
        EXPECT_NE(pMarquee, nullptr);
        if (bListen) pMarquee->SetCallback(&m_listener);
        m_scene->addChild(pMarquee);
        return pMarquee;
    }

    CCScene* m_scene = nullptr;
    Listener m_listener;
};

TEST_F(MarqueeTest, TextThatFitsShowsForThreeSeconds) {
    // Rounded down, so the window may be a fraction of a point narrower than the text, which must
    // still count as fitting.
    const float w = std::floor(TextWidth("公告：欢迎光临"));
    ASSERT_GT(w, 50);
    struct Case {
        const char* text;
        CCSize window;
    };
    const Case cases[] = {
        {"公告：欢迎光临", CCSize(w, 40)},  // exactly as wide as the window... or a little less
        {"公告：欢迎光临", CCSize(600, 40)},
        {"", CCSize(600, 40)},
    };
    for (const Case& c : cases) {
        m_listener.finished.clear();
        Marquee* pMarquee = Start(c.text, c.window);
        EXPECT_EQ(pMarquee->getContentSize().width, c.window.width);
        EXPECT_EQ(pMarquee->getContentSize().height, c.window.height);
        // Checks at 2.9 s and 3.1 s bracket the three-second limit without depending on the exact
        // frame.
        advance(2.9f);
        EXPECT_TRUE(m_listener.finished.empty()) << c.text;
        EXPECT_EQ(pMarquee->getParent(), m_scene);
        advance(0.2f);
        ASSERT_EQ(m_listener.finished.size(), 1u) << c.text;
        EXPECT_EQ(m_listener.finished[0], pMarquee);
        EXPECT_EQ(m_scene->getChildrenCount(), 0u);
        advance(4);
        EXPECT_EQ(m_listener.finished.size(), 1u);
    }
}

TEST_F(MarqueeTest, WiderTextScrollsTwoPointsAFrameUntilItHasGone) {
    const char* text = "恭喜玩家在百人牛牛中赢得一百万金币，大家快来一起玩吧！";
    const float w = TextWidth(text);
    const CCSize window(600, 40);
    ASSERT_GT(w, window.width);
    // Steps until window/2 - 1 - 2n <= -w, then the frame that finds it gone.
    const int steps = static_cast<int>(std::ceil((window.width / 2 - 1 + w) / 2));
    // Both frame times must need the same number of frames; movement scaled by time would finish
    // far sooner at 0.5 s.
    for (float dt : {1.0f / 33, 0.5f}) {  // per frame, whatever the frame time
        m_listener.finished.clear();
        Start(text, window);
        tick(dt, steps);
        EXPECT_TRUE(m_listener.finished.empty()) << dt;
        tick(dt);
        EXPECT_EQ(m_listener.finished.size(), 1u) << dt;
        EXPECT_EQ(m_scene->getChildrenCount(), 0u);
        tick(dt, 10);
        EXPECT_EQ(m_listener.finished.size(), 1u);
    }
}

TEST_F(MarqueeTest, WithoutAListenerItGoesSilently) {
    Start("短", CCSize(600, 40), false);
    advance(3.1f);
    EXPECT_EQ(m_scene->getChildrenCount(), 0u);
    EXPECT_TRUE(m_listener.finished.empty());
}

TEST_F(MarqueeTest, TheListenerCanStartTheNextOne) {
    Marquee* pFirst = Start("一", CCSize(600, 40));
    Marquee* pSecond = Marquee::create("二", CCSize(600, 40), "Arial", 34);
    m_listener.pNext = pSecond;
    advance(3.1f);
    ASSERT_EQ(m_listener.finished, std::vector<Marquee*>{pFirst});
    // Only the first marquee is removed after the callback; the one added during it stays.
    ASSERT_EQ(m_scene->getChildrenCount(), 1u);
    EXPECT_EQ(m_scene->getChildren()->objectAtIndex(0), pSecond);
    // The second one gets its own full three seconds, counted from when it was added.
    advance(3.1f);
    EXPECT_EQ(m_listener.finished.size(), 2u);
    EXPECT_EQ(m_scene->getChildrenCount(), 0u);
}

TEST_F(MarqueeTest, RemovedEarlyItTellsNobody) {
    Marquee* pMarquee = Start("一", CCSize(600, 40));
    advance(1);
    // Removing with cleanup also stops the node's scheduled updates, so the three-second mark
    // passes without a report.
    pMarquee->removeFromParentAndCleanup(true);
    advance(4);
    EXPECT_TRUE(m_listener.finished.empty());
}

}  // namespace
