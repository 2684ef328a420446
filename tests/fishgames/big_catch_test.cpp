// Big-catch plates: which catches show one, the score's picture digits on it, its five seconds
// at full opacity and its fade, a second catch replacing the first, where it stands and how it
// turns by chair, and its removal with the view.
#include <gtest/gtest.h>

#include <string>

#include "fish_view_support.h"
#include "lkpy_BingoManager.h"
#include "lkpy_CoinManager.h"

namespace {

using namespace fishtest;
using cocos2d::CCPoint;
using cocos2d::CCSprite;

// The digits a plate writes, read from the digit frames its sprites show.
std::string Digits(CCSprite* pPlate) {
    std::vector<std::string> names;
    for (int d = 0; d <= 9; ++d) names.push_back("bingo_num_" + std::to_string(d) + ".png");
    std::string out;
    for (CCSprite* pDigit : testsupport::ChildrenOf<CCSprite>(pPlate)) {
        std::string name = viewtest::FrameOf(pDigit, names);
        if (name.rfind("missing ", 0) == 0) name = name.substr(8);
        out += name.size() == 15 ? name.substr(10, 1) : "?";
    }
    return out;
}

class BigCatchTest : public FishViewTest {
protected:
    void SetUp() override {
        FishViewTest::SetUp();
        Open(2011);
        bingo = lkpy_BingoManager::getInstance();
    }
    int PlatesOnView() {
        int n = 0;
        for (int c = 0; c < BINGO_CHAIR_COUNT; ++c)
            if (bingo->GetPlate(c) != nullptr && bingo->GetPlate(c)->getParent() == view) ++n;
        return n;
    }

    lkpy_BingoManager* bingo = nullptr;
};

TEST_F(BigCatchTest, NoPlateForAnEmptyCatchOrAChairOffTheTable) {
    const unsigned int nChildren = view->getChildrenCount();
    bingo->ShowBingo(2, 0);
    bingo->ShowBingo(2, -500);
    bingo->ShowBingo(8, 500);
    bingo->ShowBingo(65535, 500);
    EXPECT_EQ(nChildren, view->getChildrenCount());
    for (int c = 0; c < BINGO_CHAIR_COUNT; ++c) {
        EXPECT_EQ(nullptr, bingo->GetPlate(c));
        EXPECT_EQ(0, bingo->GetScore(c));
    }
}

TEST_F(BigCatchTest, ThePlateWritesEveryDigitOfTheScore) {
    testsupport::nullBackend()->sounds.clear();
    bingo->ShowBingo(5, 500);
    CCSprite* pPlate = bingo->GetPlate(5);
    ASSERT_NE(nullptr, pPlate);
    EXPECT_EQ(view, pPlate->getParent());
    EXPECT_EQ(BINGO_PLATE_ZORDER, pPlate->getZOrder());
    EXPECT_FLOAT_EQ(0.55f, pPlate->getScale());
    EXPECT_EQ(255, pPlate->getOpacity());
    EXPECT_EQ(500, bingo->GetScore(5));
    EXPECT_EQ("500", Digits(pPlate));
    const std::vector<CCSprite*> digits = testsupport::ChildrenOf<CCSprite>(pPlate);
    const float xs[3] = {83, 123, 163};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(xs[k], digits[k]->getPosition().x);
        EXPECT_EQ(120.0f, digits[k]->getPosition().y);
        EXPECT_FLOAT_EQ(0.6f, digits[k]->getScale());
    }
    EXPECT_TRUE(viewtest::Played("lkpy/sounds/mp3/bingo"));

    // Large scores: every digit, from the first, none beyond the ten digit frames.
    struct Case {
        long long score;
        const char* digits;
        float firstX;
    };
    const Case cases[] = {
        {7, "7", -12 + 120},
        {10, "10", -25 + 120},
        {1000000000LL, "1000000000", -125 + 120},
        {12345678901LL, "12345678901", -137 + 120},
        {9223372036854775807LL, "9223372036854775807", -237 + 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.digits);
        bingo->ShowBingo(1, c.score);
        ASSERT_NE(nullptr, bingo->GetPlate(1));
        EXPECT_EQ(c.digits, Digits(bingo->GetPlate(1)));
        EXPECT_EQ(c.firstX, testsupport::ChildrenOf<CCSprite>(bingo->GetPlate(1)).front()->getPosition().x);
    }
}

TEST_F(BigCatchTest, APlateShowsFiveSecondsThenFadesAndGoes) {
    bingo->ShowBingo(0, 300);
    CCSprite* pFirst = bingo->GetPlate(0);
    for (int i = 0; i < 3; ++i) bingo->Update(1.0f);
    // A second catch within the five seconds: one plate, its time from the start again.
    bingo->ShowBingo(0, 800);
    EXPECT_EQ(1, PlatesOnView());
    EXPECT_NE(pFirst, bingo->GetPlate(0));
    EXPECT_EQ(0.0f, bingo->GetTimer(0));
    EXPECT_EQ("800", Digits(bingo->GetPlate(0)));
    for (int i = 0; i < 4; ++i) bingo->Update(1.0f);
    EXPECT_EQ(255, bingo->GetPlate(0)->getOpacity());
    // From the fifth second, 10 less a frame down to 15 (24 frames), gone at the 25th.
    for (int i = 0; i < 24; ++i) {
        bingo->Update(1.0f);
        ASSERT_NE(nullptr, bingo->GetPlate(0));
        EXPECT_EQ(255 - 10 * (i + 1), bingo->GetPlate(0)->getOpacity());
    }
    EXPECT_EQ(1, PlatesOnView());
    bingo->Update(1.0f);
    EXPECT_EQ(nullptr, bingo->GetPlate(0));
    EXPECT_EQ(0, bingo->GetScore(0));
    EXPECT_EQ(0, PlatesOnView());
}

TEST_F(BigCatchTest, TheViewAgesThePlatesEveryFrameAndTakesThemAlongWhenItCloses) {
    bingo->ShowBingo(6, 1234);
    bingo->ShowBingo(3, 99);
    Frames(160);  // under five seconds
    ASSERT_NE(nullptr, bingo->GetPlate(6));
    EXPECT_EQ(255, bingo->GetPlate(6)->getOpacity());
    Frames(10 + 25);
    EXPECT_EQ(nullptr, bingo->GetPlate(6));
    EXPECT_EQ(nullptr, bingo->GetPlate(3));

    bingo->ShowBingo(4, 5000);
    CCSprite* pPlate = bingo->GetPlate(4);
    pPlate->retain();
    Close();
    EXPECT_EQ(nullptr, lkpy_BingoManager::peekInstance());
    EXPECT_EQ(nullptr, pPlate->getParent());
    pPlate->release();
}

TEST_F(BigCatchTest, APlateStandsBeforeItsCannonTurnedToItsSide) {
    const CCPoint cannon(300, 500);
    struct Case {
        WORD chair;
        float x, y, rotation;
    };
    const Case cases[] = {
        {0, 300, 380, 180}, {1, 300, 380, 180}, {2, 300, 380, 180}, {3, 180, 500, -90},
        {4, 300, 620, 0},   {5, 300, 620, 0},   {6, 300, 620, 0},   {7, 420, 500, 90},
    };
    for (const Case& c : cases) {
        const CCPoint p = lkpy_BingoManager::PlatePosition(c.chair, cannon);
        EXPECT_EQ(c.x, p.x) << c.chair;
        EXPECT_EQ(c.y, p.y) << c.chair;
        EXPECT_FLOAT_EQ(c.rotation, lkpy_BingoManager::PlateRotation(c.chair)) << c.chair;
    }
}

TEST_F(BigCatchTest, AViewThatLeavesLateLeavesTheNextViewsCoinsAndPlatesAlone) {
    // The next view opens while the old one is still in the scene: the managers are its own now.
    lkpy_GameManager* pNext = lkpy_GameManager::create(m_pScene);
    ASSERT_NE(nullptr, pNext);
    pNext->retain();
    EXPECT_EQ(pNext, lkpy_BingoManager::getInstance()->GetOwner());
    EXPECT_EQ(pNext, lkpy_CoinManager::getInstance()->GetOwner());
    lkpy_BingoManager::getInstance()->ShowBingo(2, 700);
    Close();
    ASSERT_NE(nullptr, lkpy_BingoManager::peekInstance());
    ASSERT_NE(nullptr, lkpy_CoinManager::peekInstance());
    EXPECT_EQ(pNext, lkpy_BingoManager::getInstance()->GetPlate(2)->getParent());
    pNext->removeFromParentAndCleanup(true);
    pNext->release();
    EXPECT_EQ(nullptr, lkpy_BingoManager::peekInstance());
    EXPECT_EQ(nullptr, lkpy_CoinManager::peekInstance());
}

}  // namespace
