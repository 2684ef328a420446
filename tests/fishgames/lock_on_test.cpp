// Lock-on: the lock line's dots and flag, the circling mark, the none value of each theme, the
// clearing of a lock, the choice of the next fish to lock and the own seat's lock button.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "fish_view_support.h"

namespace {

using namespace fishtest;
using viewtest::XY;

lkpy_LockFishManager* Lock() { return lkpy_LockFishManager::getInstance(); }

class LockOnTest : public FishViewTest {
protected:
    // A ready fish standing at (x, y) (its path is that one point).
    Fish* AddStandingFish(int kind, int id, float x, float y) {
        tagTraceJob job;
        std::memset(&job, 0, sizeof(job));
        job.x[0] = job.x[1] = x;
        job.y[0] = job.y[1] = y;
        job.nPointCount = 2;
        Fish* pFish = lkpy_FishManager::getInstance()->AddFish(kind, id, 2, &job, 0, 10, 60, 40, 20);
        EXPECT_NE(nullptr, pFish);
        if (pFish == nullptr) return nullptr;
        pFish->GetTracePoints().push_back(TracePoint{x, y, 0});
        pFish->SetPathComplete();
        pFish->SetStatus(FISH_ALIVE);
        return pFish;
    }
    int FindLock(int currentId, int currentKind, int* pKind) {
        return lkpy_FishManager::getInstance()->FindLockFish(pKind, currentId, currentKind);
    }
    std::vector<std::pair<float, float>> Shown(const std::vector<cocos2d::CCSprite*>& dots) {
        std::vector<std::pair<float, float>> out;
        for (cocos2d::CCSprite* p : dots)
            if (p->isVisible()) out.push_back(XY(p->getPosition()));
        return out;
    }
};

TEST_F(LockOnTest, TheLineHasADotEveryStepAndTheFlagOnTheFish) {
    Open(2010);
    ASSERT_EQ(20u, Lock()->GetDots(4).size());
    EXPECT_FALSE(Lock()->GetFlag(4)->isVisible());
    EXPECT_EQ(10000, Lock()->GetFlag(4)->getZOrder());
    EXPECT_EQ("lock_flag_5.png", FrameName(Lock()->GetFlag(4), {"lock_flag_5.png"}));
    EXPECT_EQ("lock_line.png", FrameName(Lock()->GetDots(4)[0], {"lock_line.png"}));

    Lock()->SetLockFishId(4, 3);
    Lock()->SetLockTarget(4, 1040, 446);
    EXPECT_EQ(XY(1040, 446), XY(Lock()->GetLockPoint(4)));
    Lock()->Update(0);
    EXPECT_EQ((std::vector<std::pair<float, float>>{XY(1040, 126), XY(1040, 190), XY(1040, 254), XY(1040, 318),
                                                     XY(1040, 382)}),
              Shown(Lock()->GetDots(4)));
    EXPECT_TRUE(Lock()->GetFlag(4)->isVisible());
    EXPECT_EQ(XY(1040, 446), XY(Lock()->GetFlag(4)->getPosition()));
    EXPECT_EQ(0.0f, Lock()->GetFlag(4)->getRotation());
    // The cannon follows the lock: straight up.
    EXPECT_NEAR(360.0f, lkpy_UserInfoManager::getInstance()->GetUserInfo(4)->GetCannonAngle(), 1e-3f);

    // Longer than twenty steps: twenty dots from the cannon, a gap, the flag. Seat 7 (cannon at
    // (85, 355)) draws its lock turned by 90.
    Lock()->SetLockFishId(7, 8);
    Lock()->SetLockTarget(7, 85 + 64 * 25 + 10, 355);
    ASSERT_EQ(27u, Lock()->GetLockLine(7).size());
    Lock()->Update(0);
    const std::vector<std::pair<float, float>> dots = Shown(Lock()->GetDots(7));
    ASSERT_EQ(20u, dots.size());
    EXPECT_EQ(XY(85, 355), dots.front());
    EXPECT_NEAR(85 + 64 * 19, dots.back().first, 1e-3f);
    EXPECT_EQ(XY(85 + 64 * 25 + 10, 355), XY(Lock()->GetFlag(7)->getPosition()));
    EXPECT_EQ(90.0f, Lock()->GetDots(7)[3]->getRotation());
    EXPECT_NEAR(90.0f, lkpy_UserInfoManager::getInstance()->GetUserInfo(7)->GetCannonAngle(), 1e-3f);

    // A shorter line hides the dots it no longer needs.
    Lock()->SetLockTarget(7, 85 + 64 * 2, 355);
    Lock()->Update(0);
    EXPECT_EQ(2u, Shown(Lock()->GetDots(7)).size());
}

TEST_F(LockOnTest, TheNoneValueIsTheThemesFishKindCount) {
    struct Case {
        int kind, none;
        bool kind40HasAMark;
    };
    for (const Case& c : {Case{2010, 40, false}, Case{2011, 41, true}, Case{2012, 41, true}}) {
        SCOPED_TRACE(c.kind);
        Open(c.kind);
        EXPECT_EQ(c.none, Lock()->GetLockFishKind(2));
        Lock()->SetLockMark(2, 39);
        EXPECT_EQ(39, Lock()->GetLockFishKind(2));
        ASSERT_NE(nullptr, Lock()->GetMark(2));
        EXPECT_EQ("lockFishSpr__40.png", FrameName(Lock()->GetMark(2), {"lockFishSpr__40.png"}));
        Lock()->SetLockMark(2, 40);
        if (c.kind40HasAMark) {
            ASSERT_NE(nullptr, Lock()->GetMark(2));
            EXPECT_EQ("lockFishSpr__41.png", FrameName(Lock()->GetMark(2), {"lockFishSpr__41.png"}));
            EXPECT_EQ(40, Lock()->GetLockFishKind(2));
        } else {
            EXPECT_EQ(nullptr, Lock()->GetMark(2));
            EXPECT_EQ(39, Lock()->GetLockFishKind(2));  // the none value does not change the kind
        }
        // Beyond every theme's kinds, and below 0: no mark, no picture of an unknown kind.
        for (int bad : {41, 1000, -1, -100}) {
            Lock()->SetLockMark(2, bad);
            EXPECT_EQ(nullptr, Lock()->GetMark(2));
            EXPECT_FALSE(Lock()->GetFlag(2)->isVisible());
        }
        Lock()->ClearLock(2);
        EXPECT_EQ(c.none, Lock()->GetLockFishKind(2));
        Close();
    }
}

TEST_F(LockOnTest, TheMarkCirclesItsCentreOnceEvery36Updates) {
    Open(2011);
    Lock()->SetLockFishId(1, 5);
    Lock()->SetLockMark(1, 22);
    Lock()->SetLockTarget(1, 640, 300);
    Lock()->Update(0);
    cocos2d::CCSprite* pMark = Lock()->GetMark(1);
    ASSERT_NE(nullptr, pMark);
    const float spin = Lock()->GetSpinAngle();
    EXPECT_NEAR(0.17453292f, spin, 1e-6f);
    EXPECT_NEAR(740 + 10 * std::cos(spin), pMark->getPosition().x, 1e-3f);
    EXPECT_NEAR(595 + 10 * std::sin(spin), pMark->getPosition().y, 1e-3f);
    EXPECT_EQ(180.0f, pMark->getRotation());
    const cocos2d::CCPoint first = pMark->getPosition();
    for (int i = 0; i < 18; ++i) Lock()->Update(0);
    EXPECT_NEAR(740 - 10 * std::cos(spin), pMark->getPosition().x, 1e-3f);  // half a turn on
    for (int i = 0; i < 18; ++i) Lock()->Update(0);
    EXPECT_NEAR(first.x, pMark->getPosition().x, 1e-3f);
    EXPECT_NEAR(first.y, pMark->getPosition().y, 1e-3f);
    EXPECT_LE(Lock()->GetSpinAngle(), 2 * 3.14159265f + 1e-5f);
}

TEST_F(LockOnTest, ClearingALockTakesItsPicturesAwayAndAnEmptyLineDrawsNothing) {
    Open(2010);
    Lock()->SetLockFishId(0, 5);
    Lock()->SetLockMark(0, 16);
    Lock()->SetLockTarget(0, 240, 300);
    Lock()->Update(0);
    ASSERT_TRUE(Lock()->GetFlag(0)->isVisible());
    Lock()->ClearLock(0);
    EXPECT_EQ(0, Lock()->GetLockFishId(0));
    EXPECT_EQ(40, Lock()->GetLockFishKind(0));
    EXPECT_TRUE(Lock()->GetLockLine(0).empty());
    EXPECT_TRUE(Shown(Lock()->GetDots(0)).empty());
    EXPECT_EQ(nullptr, Lock()->GetMark(0));
    EXPECT_FALSE(Lock()->GetFlag(0)->isVisible());
    Lock()->Update(0);  // an unlocked seat is left alone
    EXPECT_FALSE(Lock()->GetFlag(0)->isVisible());

    // Locked without a line: the mark goes at the next frame, the id stays.
    Lock()->SetLockFishId(6, 9);
    Lock()->SetLockMark(6, 18);
    ASSERT_NE(nullptr, Lock()->GetMark(6));
    Lock()->Update(0);
    EXPECT_EQ(nullptr, Lock()->GetMark(6));
    EXPECT_EQ(9, Lock()->GetLockFishId(6));
    EXPECT_TRUE(Shown(Lock()->GetDots(6)).empty());
}

TEST_F(LockOnTest, TheNextFishToLockWalksTheKindsUpwards) {
    Open(2010);
    int kind = 0;
    // Nothing to lock: 0 and the none value.
    EXPECT_EQ(0, FindLock(0, 40, &kind));
    EXPECT_EQ(40, kind);
    AddStandingFish(3, 1, 300, 300);      // too small to lock
    AddStandingFish(16, 2, 400, 300);
    AddStandingFish(25, 3, 1500, 300);    // off screen
    AddStandingFish(39, 4, 500, 0);       // on the edge: off screen
    // Without a lock, the first candidate in list order.
    EXPECT_EQ(2, FindLock(0, 40, &kind));
    EXPECT_EQ(16, kind);
    // From kind 20 upwards round to 16.
    EXPECT_EQ(2, FindLock(9, 20, &kind));
    EXPECT_EQ(16, kind);
    AddStandingFish(25, 5, 600, 300);
    AddStandingFish(25, 6, 700, 300);
    EXPECT_EQ(5, FindLock(9, 20, &kind));
    EXPECT_EQ(25, kind);
    // From the last kind present the walk goes round past the top to 15 and up.
    EXPECT_EQ(2, FindLock(5, 25, &kind));
    EXPECT_EQ(16, kind);
    EXPECT_EQ(5, FindLock(2, 16, &kind));
    // The only other fish is one of the current kind: the walk comes back to it.
    lkpy_FishManager::getInstance()->RemoveAllFish();
    AddStandingFish(25, 5, 600, 300);
    AddStandingFish(25, 6, 700, 300);
    EXPECT_EQ(6, FindLock(5, 25, &kind));
    // The only candidate is the current fish: the lock stays.
    lkpy_FishManager::getInstance()->RemoveAllFish();
    AddStandingFish(30, 7, 600, 300);
    EXPECT_EQ(7, FindLock(7, 30, &kind));
    EXPECT_EQ(30, kind);
    // A fish that is not ready, and a kind beyond the theme's, are never locked.
    lkpy_FishManager::getInstance()->RemoveAllFish();
    AddStandingFish(20, 8, 600, 300)->SetStatus(FISH_NOT_READY);
    lkpy_FishManager::getInstance()->AddFishInfo(40, "fish.png", "fish", 4, "", 0, 1.0f, 1.0f);
    AddStandingFish(40, 9, 600, 300);
    EXPECT_EQ(0, FindLock(0, 40, &kind));
    EXPECT_EQ(40, kind);
}

TEST_F(LockOnTest, TheLockButtonMovesTheOwnLockAndUnlocks) {
    SitSelf(6);
    Open(2011);
    AddStandingFish(17, 21, 400, 300);
    AddStandingFish(22, 22, 500, 300);
    testsupport::nullBackend()->sounds.clear();
    lkpy_UserInfoManager* pSeats = lkpy_UserInfoManager::getInstance();
    pSeats->LockNextFish(6);
    EXPECT_EQ(21, Lock()->GetLockFishId(6));
    EXPECT_EQ(17, Lock()->GetLockFishKind(6));
    EXPECT_NE(nullptr, Lock()->GetMark(6));
    EXPECT_TRUE(viewtest::Played("lkpy/sounds/mp3/lock"));
    pSeats->LockNextFish(6);
    EXPECT_EQ(22, Lock()->GetLockFishId(6));
    EXPECT_EQ(22, Lock()->GetLockFishKind(6));
    pSeats->LockNextFish(6);
    EXPECT_EQ(21, Lock()->GetLockFishId(6));
    pSeats->UnlockFish(6);
    EXPECT_EQ(0, Lock()->GetLockFishId(6));
    EXPECT_EQ(41, Lock()->GetLockFishKind(6));
    EXPECT_EQ(nullptr, Lock()->GetMark(6));
    EXPECT_EQ(4u, viewtest::EffectsPlayed().size());
}

TEST_F(LockOnTest, LocksFollowTheirFishAndTheOwnSeatRelocksWhenItLeaves) {
    SitSelf(4);
    Open(2010);
    ASSERT_TRUE(Configure(10));
    // Fish 101 (kind 20) crosses at y 384 from x 0 to 1280; fish 102 (kind 16) from -640 to 1920
    // at y 168, so it is still on screen when 101 leaves. Fish 103 is too small to lock.
    ASSERT_TRUE(Feed(LKPY_SUB_S_FISH_TRACE, Traces({Trace(20, 101, {{0, 384}, {1366, 384}}),
                                                     Trace(16, 102, {{-683, 600}, {2049, 600}}),
                                                     Trace(3, 103, {{0, 300}, {1366, 300}})})));
    view->GetTraceWorker().WaitIdle();
    Frames(5);
    Fish* pFish = FishById(101);
    ASSERT_NE(nullptr, pFish);
    Lock()->SetLockFishId(4, 101);
    Lock()->SetLockMark(4, 20);
    Lock()->SetLockFishId(1, 101);  // another seat on the same fish
    const cocos2d::CCPoint before = pFish->GetPosition();
    Frames(1);
    // The line was laid to where the fish stood before it moved; the cannon follows it.
    EXPECT_EQ(XY(before), XY(Lock()->GetLockPoint(4)));
    EXPECT_EQ(XY(before), XY(Lock()->GetLockPoint(1)));
    EXPECT_TRUE(Lock()->GetFlag(4)->isVisible());
    EXPECT_EQ(XY(before), XY(Lock()->GetFlag(4)->getPosition()));
    ASSERT_NE(nullptr, Lock()->GetMark(4));
    const cocos2d::CCPoint cannon = lkpy_UserInfoManager::getInstance()->GetCannonPos(4);
    EXPECT_NEAR(CPathMath::DirectionAngle(before.x, before.y, cannon.x, cannon.y) * 180 / 3.14159265f,
                lkpy_UserInfoManager::getInstance()->GetUserInfo(4)->GetCannonAngle(), 1e-3f);
    Frames(10);
    EXPECT_NEAR(before.x + 100, Lock()->GetLockPoint(4).x, 1e-3f);

    // Fish 101 reaches x 1280 after 128 steps: both locks end there, and only the own seat
    // moves on to the next lockable fish on screen.
    while (pFish->GetTraceIndex() < 128) Frames(1);
    EXPECT_EQ(101, Lock()->GetLockFishId(1));
    EXPECT_EQ(101, Lock()->GetLockFishId(4));
    Frames(1);
    EXPECT_EQ(0, Lock()->GetLockFishId(1));
    EXPECT_FALSE(Lock()->GetFlag(1)->isVisible());
    EXPECT_EQ(102, Lock()->GetLockFishId(4));
    EXPECT_EQ(16, Lock()->GetLockFishKind(4));
    Frames(1);  // the new line is laid at the next frame
    EXPECT_NEAR(168.0f, Lock()->GetLockPoint(4).y, 1e-3f);
    EXPECT_TRUE(Lock()->GetFlag(4)->isVisible());

    // When nothing lockable is left on screen, the own lock becomes none.
    Fish* pLast = FishById(102);
    while (pLast->GetTraceIndex() < 255) Frames(1);
    Frames(2);
    EXPECT_EQ(0, Lock()->GetLockFishId(4));
    EXPECT_EQ(40, Lock()->GetLockFishKind(4));
    EXPECT_EQ(nullptr, Lock()->GetMark(4));
    EXPECT_FALSE(Lock()->GetFlag(4)->isVisible());
    EXPECT_TRUE(Shown(Lock()->GetDots(4)).empty());
}

// A lock id of 0 means no lock: a fish whose id is 0 is nobody's lock, and it can be locked by
// nobody (its id would read as none).
TEST_F(LockOnTest, AFishWithIdZeroIsNoSeatsLock) {
    SitSelf(4);
    Open(2011);
    ASSERT_TRUE(Configure(10));
    // Fish 0 (kind 20) crosses at y 384 and leaves after 128 steps; fish 102 (kind 16) stays on
    // screen longer.
    ASSERT_TRUE(Feed(LKPY_SUB_S_FISH_TRACE, Traces({Trace(20, 0, {{0, 384}, {1366, 384}}),
                                                     Trace(16, 102, {{-683, 600}, {2049, 600}})})));
    view->GetTraceWorker().WaitIdle();
    ASSERT_NE(nullptr, FishById(0));
    while (FishById(0) != nullptr) {
        Frames(1);
        for (int seat = 0; seat < LOCK_SEAT_COUNT; ++seat) {
            ASSERT_TRUE(Lock()->GetLockLine(seat).empty()) << seat;
            ASSERT_EQ(0, Lock()->GetLockFishId(seat)) << seat;
        }
        if (FishById(0) != nullptr && FishById(0)->GetTraceIndex() == 80) {
            // Both on screen: the lock button moves a lock on fish 102 to no other fish.
            int kind = 0;
            EXPECT_EQ(102, FindLock(102, 16, &kind));
            EXPECT_EQ(16, kind);
        }
    }
    // Its going did not relock the unlocked own seat on fish 102.
    Frames(2);
    EXPECT_EQ(0, Lock()->GetLockFishId(4));
    EXPECT_EQ(nullptr, Lock()->GetMark(4));
}

}  // namespace
