// Catches in the fish view: one fish caught by any seat (its death, the big-catch plate of the
// big kinds), the freeze fish and the server's end of the freeze, the own seat's sweep request
// by sweep kind and the sweep's result, and hostile catch records.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "fish_view_support.h"
#include "lkpy_BingoManager.h"
#include "lkpy_CoinManager.h"
#include "lkpy_LockFishManager.h"
#include "lkpy_UserInfo.h"

namespace {

using namespace fishtest;
using cocos2d::CCPoint;

Bytes CatchRecord(WORD chair, int fishId, int kind, long long score, BYTE ion = 0) {
    CMD_S_CatchFish c;
    std::memset(&c, 0, sizeof(c));
    c.chair_id = chair;
    c.fish_id = fishId;
    c.fish_kind = kind;
    c.bullet_ion = ion;
    c.fish_score = score;
    return Raw(c);
}

Bytes SweepRecord(WORD chair, int fishId) {
    CMD_S_CatchSweepFish c;
    c.chair_id = chair;
    c.fish_id = fishId;
    return Raw(c);
}

Bytes SweepResult(WORD chair, int sweepId, long long score, std::vector<int> ids, int count = INT_MIN) {
    CMD_S_CatchSweepFishResult r;
    std::memset(&r, 0, sizeof(r));
    r.chair_id = chair;
    r.fish_id = sweepId;
    r.fish_score = score;
    r.catch_fish_count = count != INT_MIN ? count : static_cast<int>(ids.size());
    for (size_t i = 0; i < ids.size() && i < LKPY_MAX_SWEEP_FISH; ++i) r.catch_fish_id[i] = ids[i];
    return Raw(r);
}

class FishCatchTest : public FishViewTest {
protected:
    void SetUp() override {
        FishViewTest::SetUp();
        Open(2011);
        SitSelf(3);
        ASSERT_TRUE(Configure());
    }
    // A fish standing still at (x, y) heading angle: its path repeats the point.
    Fish* Place(int kind, int id, float x, float y, float angle = 0, int status = FISH_ALIVE, bool complete = true) {
        tagTraceJob job;
        std::memset(&job, 0, sizeof(job));
        job.x[0] = x;
        job.y[0] = y;
        job.nPointCount = 2;
        Fish* pFish = lkpy_FishManager::getInstance()->AddFish(kind, id, 5, &job, 0, 10, 60, 40, 20);
        EXPECT_NE(nullptr, pFish);
        pFish->GetTracePoints().assign(400, TracePoint{x, y, angle});
        if (complete) pFish->SetPathComplete();
        pFish->SetStatus(status);
        return pFish;
    }
    // The ids of the sweep request sent, or none.
    bool SentSweep(WORD& chair, int& sweepId, std::vector<int>& ids) {
        for (const viewtest::SentRequest& r : recorder->sent) {
            if (r.wSubCmdID != LKPY_SUB_C_CATCH_SWEEP_FISH) continue;
            EXPECT_EQ(1210u, r.data.size());
            CMD_C_CatchSweepFish c;
            std::memcpy(&c, r.data.data(), sizeof(c));
            chair = c.chair_id;
            sweepId = c.fish_id;
            const int nCount = c.catch_fish_count;  // packed fields are read by value
            ids.clear();
            for (int i = 0; i < nCount && i < LKPY_MAX_SWEEP_FISH; ++i) ids.push_back(int(c.catch_fish_id[i]));
            return true;
        }
        return false;
    }
    // The coins flying to a point, by their path's end.
    size_t CoinsTo(const CCPoint& target) {
        size_t n = 0;
        for (lkpy_CoinItem* pCoin : lkpy_CoinManager::getInstance()->GetCoins()) {
            const std::vector<CCPoint>& path = pCoin->GetPathPoints();
            if (!path.empty() && path.back().x == target.x && path.back().y == target.y) ++n;
        }
        return n;
    }
    size_t EffectNodesOnView() {
        size_t n = 0;
        for (cocos2d::CCNode* p : lkpy_FishManager::getInstance()->GetEffectNodes())
            if (p->getParent() == view && p->getZOrder() == 999) ++n;
        return n;
    }
};

TEST_F(FishCatchTest, ACaughtFishTurnsGreyStandsThirtyFramesAndGoes) {
    Fish* pFish = Place(5, 77, 500, 300);
    Fish* pOther = Place(6, 78, 700, 300);
    testsupport::nullBackend()->sounds.clear();
    ASSERT_TRUE(Feed(LKPY_SUB_S_CATCH_FISH, CatchRecord(6, 77, 5, 500)));
    EXPECT_EQ(FISH_DYING, pFish->GetStatus());
    const cocos2d::ccColor3B c = pFish->GetMainSprite()->getColor();
    EXPECT_EQ(80, c.r);
    EXPECT_EQ(80, c.g);
    EXPECT_EQ(80, c.b);
    EXPECT_TRUE(viewtest::Played("lkpy/sounds/mp3/catch"));
    EXPECT_FALSE(viewtest::Played("lkpy/sounds/mp3/superarm"));  // a small fish
    EXPECT_FALSE(view->IsShaking());
    EXPECT_EQ(0u, view->GetEffectNodeCount());
    EXPECT_EQ(nullptr, lkpy_BingoManager::getInstance()->GetPlate(6));
    Frames(29);
    EXPECT_EQ(FISH_DYING, pFish->GetStatus());
    // A second catch of the dying fish does not start its death again.
    ASSERT_TRUE(Feed(LKPY_SUB_S_CATCH_FISH, CatchRecord(6, 77, 5, 500)));
    Frames(1);
    EXPECT_EQ(FISH_GONE, pFish->GetStatus());
    Frames(1);
    EXPECT_EQ(nullptr, FishById(77));
    EXPECT_EQ(FISH_ALIVE, pOther->GetStatus());
}

TEST_F(FishCatchTest, ADeathPlaysTheKindsOwnSound) {
    struct Case {
        int kind;
        std::vector<std::string> sounds;  // one of them
    };
    const Case cases[] = {
        {8, {}},
        {9, {"lkpy/sounds/mp3/fish10_1", "lkpy/sounds/mp3/fish10_2"}},
        {16, {"lkpy/sounds/mp3/fish17_1", "lkpy/sounds/mp3/fish17_2"}},
        {40, {"lkpy/sounds/mp3/fish41"}},
    };
    int id = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Place(c.kind, ++id, 500, 300);
        testsupport::nullBackend()->sounds.clear();
        ASSERT_TRUE(Feed(LKPY_SUB_S_CATCH_FISH, CatchRecord(1, id, c.kind, 10)));
        bool bPlayed = false;
        for (const std::string& sound : c.sounds) bPlayed = bPlayed || viewtest::Played(sound);
        EXPECT_EQ(!c.sounds.empty(), bPlayed);
        size_t nFishSounds = 0;
        for (const std::string& played : viewtest::EffectsPlayed())
            if (played.find("/fish") != std::string::npos) ++nFishSounds;
        EXPECT_EQ(c.sounds.empty() ? 0u : 1u, nFishSounds);
    }
}

TEST_F(FishCatchTest, HostileCatchRecordsChangeNothing) {
    Fish* pFish = Place(18, 90, 500, 300);
    const unsigned int nChildren = view->getChildrenCount();
    Bytes longer = CatchRecord(2, 90, 18, 500);
    longer.push_back(0);
    EXPECT_FALSE(Feed(LKPY_SUB_S_CATCH_FISH, longer));
    EXPECT_FALSE(Feed(LKPY_SUB_S_CATCH_FISH, Bytes(22, 0)));
    // A chair off the table, a fish nobody has.
    EXPECT_TRUE(Feed(LKPY_SUB_S_CATCH_FISH, CatchRecord(8, 90, 18, 500)));
    EXPECT_TRUE(Feed(LKPY_SUB_S_CATCH_FISH, CatchRecord(65535, 90, 18, 500)));
    EXPECT_TRUE(Feed(LKPY_SUB_S_CATCH_FISH, CatchRecord(2, 91, 18, 500)));
    EXPECT_EQ(FISH_ALIVE, pFish->GetStatus());
    // An unknown fish of a big kind still shows the catch's plate; nothing else changes.
    EXPECT_EQ(nChildren + 1, view->getChildrenCount());
    EXPECT_FALSE(Feed(LKPY_SUB_S_CATCH_SWEEP_FISH_RESULT, Bytes(1217, 0)));
    EXPECT_FALSE(Feed(LKPY_SUB_S_CATCH_SWEEP_FISH, Bytes(7, 0)));
    EXPECT_EQ(FISH_ALIVE, pFish->GetStatus());
}

TEST_F(FishCatchTest, BigCatchesShowThePlateBurstAndExplode) {
    struct Case {
        int kind;
        bool plate2011, plate2010;
    };
    const Case cases[] = {{0, false, false},  {16, false, false}, {17, true, true},   {20, true, true},
                          {21, false, false}, {23, false, false}, {24, true, true},   {29, true, true},
                          {30, false, false}, {39, false, false}, {40, true, false}};
    for (const Case& c : cases) EXPECT_EQ(c.plate2011, view->IsBigCatchKind(c.kind)) << c.kind;

    Place(24, 41, 400, 300);
    testsupport::nullBackend()->sounds.clear();
    ASSERT_TRUE(Feed(LKPY_SUB_S_CATCH_FISH, CatchRecord(1, 41, 24, 12000)));
    ASSERT_NE(nullptr, lkpy_BingoManager::getInstance()->GetPlate(1));
    EXPECT_EQ(12000, lkpy_BingoManager::getInstance()->GetScore(1));
    EXPECT_TRUE(viewtest::Played("lkpy/sounds/mp3/superarm"));
    EXPECT_TRUE(view->IsShaking());
    EXPECT_EQ(4u, view->GetEffectNodeCount());  // the explosion's four quarters
    cocos2d::CCNode* pBurst = view->getChildByTag(FISH_CATCH_PARTICLES_TAG);
    ASSERT_NE(nullptr, pBurst);
    EXPECT_EQ(1000, pBurst->getZOrder());
    EXPECT_EQ(400.0f, pBurst->getPosition().x);
    // The next big catch replaces the burst.
    Place(25, 42, 600, 300);
    ASSERT_TRUE(Feed(LKPY_SUB_S_CATCH_FISH, CatchRecord(1, 42, 25, 100)));
    EXPECT_EQ(1u, viewtest::ChildrenWithTag(view, FISH_CATCH_PARTICLES_TAG).size());
    EXPECT_EQ(600.0f, view->getChildByTag(FISH_CATCH_PARTICLES_TAG)->getPosition().x);
    // A group of copies turns grey copy by copy.
    for (cocos2d::CCSprite* pBody : FishById(42)->GetBodies()) EXPECT_EQ(80, pBody->getColor().r);

    Close();
    Open(2010);
    SitSelf(3);
    ASSERT_TRUE(Configure());
    for (const Case& c : cases) EXPECT_EQ(c.plate2010, view->IsBigCatchKind(c.kind)) << c.kind;
    Place(18, 43, 400, 300);
    ASSERT_TRUE(Feed(LKPY_SUB_S_CATCH_FISH, CatchRecord(1, 43, 40, 900)));
    EXPECT_EQ(nullptr, lkpy_BingoManager::getInstance()->GetPlate(1));  // kind 40 in this theme
    EXPECT_EQ(FISH_DYING, FishById(43)->GetStatus());
    EXPECT_EQ(nullptr, view->getChildByTag(FISH_CATCH_PARTICLES_TAG));  // no burst in this theme
}

TEST_F(FishCatchTest, TheFreezeFishStopsTheSeaUntilTheServerEndsTheFreeze) {
    Place(21, 50, 640, 384);
    Fish* pSwimmer = Place(3, 51, 100, 100);
    for (size_t i = 0; i < pSwimmer->GetTracePoints().size(); ++i) pSwimmer->GetTracePoints()[i].x = 100.0f + i;
    Frames(2);
    const int nIndex = pSwimmer->GetTraceIndex();
    ASSERT_TRUE(Feed(LKPY_SUB_S_CATCH_FISH, CatchRecord(3, 50, 21, 2000)));
    EXPECT_TRUE(view->IsFishFrozen());
    EXPECT_EQ(13u, EffectNodesOnView());
    const std::vector<cocos2d::CCNode*> nodes = lkpy_FishManager::getInstance()->GetEffectNodes();
    EXPECT_EQ(30.0f, nodes[1]->getRotation());
    EXPECT_EQ(315.0f, nodes[12]->getRotation());
    Frames(40);  // the flakes fly out in 0.8 s
    EXPECT_NEAR(779.0f, nodes[1]->getPosition().x, 1e-3f);
    EXPECT_NEAR(593.0f, nodes[12]->getPosition().y, 1e-3f);
    EXPECT_EQ(nIndex, pSwimmer->GetTraceIndex());

    // The end of the freeze carries no record: any payload.
    for (cocos2d::CCNode* p : nodes) p->retain();
    ASSERT_TRUE(Feed(LKPY_SUB_S_STOP_FREEZE, Bytes(3, 0xFF)));
    EXPECT_FALSE(view->IsFishFrozen());
    EXPECT_TRUE(lkpy_FishManager::getInstance()->GetEffectNodes().empty());
    for (cocos2d::CCNode* p : nodes) {
        EXPECT_EQ(nullptr, p->getParent());
        p->release();
    }
    Frames(1);
    EXPECT_EQ(nIndex + 1, pSwimmer->GetTraceIndex());

    // A freeze the server never ends goes with the view.
    Place(21, 52, 640, 384);
    ASSERT_TRUE(Feed(LKPY_SUB_S_CATCH_FISH, CatchRecord(3, 52, 21, 2000)));
    EXPECT_EQ(13u, EffectNodesOnView());
    Close();
    EXPECT_EQ(nullptr, lkpy_FishManager::peekInstance());
}

TEST_F(FishCatchTest, TheOwnSeatSweepsTheVisibleFishByTheSweepKind) {
    // The configuration's sweep rectangle is 400 x 300.
    Place(22, 1, 640, 384);   // rectangle sweep
    Place(23, 2, 200, 700);   // every visible fish
    Place(33, 3, 900, 600);   // every visible fish of kind 3
    Place(5, 4, 800, 384);    // inside the rectangle
    Place(3, 5, 900, 384);    // outside it
    Place(3, 6, 640, 500);    // inside (150 above the centre)
    Place(3, 7, -20, 384);    // off screen
    Place(3, 8, 700, 400, 0, FISH_GONE);
    Place(3, 9, 700, 400, 0, FISH_NOT_READY, false);  // the worker may still build its path
    Place(3, 10, 700, 400, 0, FISH_NOT_READY, true);  // a formation fish waiting for its start
    Place(7, 11, 1280, 400);  // on the edge: off screen
    struct Case {
        int sweepId;
        std::vector<int> ids;
    };
    const Case cases[] = {
        {1, {4, 6, 10}},
        {2, {1, 3, 4, 5, 6, 10}},
        {3, {5, 6, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sweepId);
        recorder->sent.clear();
        ASSERT_TRUE(Feed(LKPY_SUB_S_CATCH_SWEEP_FISH, SweepRecord(3, c.sweepId)));
        WORD wChair = 0;
        int nSweep = 0;
        std::vector<int> ids;
        ASSERT_TRUE(SentSweep(wChair, nSweep, ids));
        EXPECT_EQ(3, wChair);
        EXPECT_EQ(c.sweepId, nSweep);
        EXPECT_EQ(c.ids, ids);
    }
    // Nothing for another seat, for a fish that is no sweep kind or that nobody has.
    recorder->sent.clear();
    ASSERT_TRUE(Feed(LKPY_SUB_S_CATCH_SWEEP_FISH, SweepRecord(2, 2)));
    ASSERT_TRUE(Feed(LKPY_SUB_S_CATCH_SWEEP_FISH, SweepRecord(3, 4)));
    ASSERT_TRUE(Feed(LKPY_SUB_S_CATCH_SWEEP_FISH, SweepRecord(3, 99)));
    ASSERT_TRUE(Feed(LKPY_SUB_S_CATCH_SWEEP_FISH, SweepRecord(65535, 2)));
    EXPECT_TRUE(recorder->sent.empty());
}

TEST_F(FishCatchTest, ASweepSendsAtMostThreeHundredAndAnEmptyOneToo) {
    Place(35, 1, 640, 384);
    recorder->sent.clear();
    ASSERT_TRUE(Feed(LKPY_SUB_S_CATCH_SWEEP_FISH, SweepRecord(3, 1)));  // no fish of kind 5
    WORD wChair = 0;
    int nSweep = 0;
    std::vector<int> ids;
    ASSERT_TRUE(SentSweep(wChair, nSweep, ids));
    EXPECT_TRUE(ids.empty());

    for (int i = 0; i < 320; ++i) Place(5, 100 + i, 100.0f + i * 3, 300);
    recorder->sent.clear();
    ASSERT_TRUE(Feed(LKPY_SUB_S_CATCH_SWEEP_FISH, SweepRecord(3, 1)));
    ASSERT_TRUE(SentSweep(wChair, nSweep, ids));
    ASSERT_EQ(300u, ids.size());
    EXPECT_EQ(100, ids.front());
    EXPECT_EQ(399, ids.back());
}

TEST_F(FishCatchTest, AnEmptySweepRectangleTakesEveryVisibleFish) {
    Bytes config = ConfigOf<CMD_S_GameConfig>(41, 10);
    std::memset(&config[20], 0, 8);  // sweep width and height 0
    ASSERT_TRUE(Feed(LKPY_SUB_S_GAME_CONFIG, config));
    Place(22, 1, 640, 384);
    Place(5, 2, 10, 10);
    Place(5, 3, 1270, 760);
    recorder->sent.clear();
    ASSERT_TRUE(Feed(LKPY_SUB_S_CATCH_SWEEP_FISH, SweepRecord(3, 1)));
    WORD wChair = 0;
    int nSweep = 0;
    std::vector<int> ids;
    ASSERT_TRUE(SentSweep(wChair, nSweep, ids));
    EXPECT_EQ((std::vector<int>{2, 3}), ids);
}

TEST_F(FishCatchTest, ASweepResultKillsTheSweepFishAndTheListedOnes) {
    Fish* pSweep = Place(23, 1, 640, 384);
    Fish* pA = Place(5, 2, 300, 300);
    Fish* pB = Place(6, 3, 900, 300);
    Fish* pC = Place(7, 4, 900, 500);  // not listed
    ASSERT_TRUE(Feed(LKPY_SUB_S_CATCH_SWEEP_FISH_RESULT, SweepResult(0, 1, 50000, {2, 77, 3})));
    EXPECT_EQ(FISH_DYING, pSweep->GetStatus());
    EXPECT_EQ(FISH_DYING, pA->GetStatus());
    EXPECT_EQ(FISH_DYING, pB->GetStatus());
    EXPECT_EQ(FISH_ALIVE, pC->GetStatus());

    // Counts outside 0..300 are held to it; the ids read are those of the record.
    Fish* pD = Place(7, 5, 900, 500);
    for (int count : {-1, INT_MIN + 1, 301, INT_MAX}) {
        SCOPED_TRACE(count);
        std::vector<int> ids(300, 4);
        ids[299] = 5;
        ASSERT_TRUE(Feed(LKPY_SUB_S_CATCH_SWEEP_FISH_RESULT, SweepResult(0, 999, 10, ids, count)));
        EXPECT_EQ(count < 0 ? FISH_ALIVE : FISH_DYING, pC->GetStatus());
        EXPECT_EQ(count < 0 ? FISH_ALIVE : FISH_DYING, pD->GetStatus());
    }
    // A chair off the table changes nothing.
    Fish* pE = Place(7, 6, 900, 500);
    ASSERT_TRUE(Feed(LKPY_SUB_S_CATCH_SWEEP_FISH_RESULT, SweepResult(8, 6, 10, {6})));
    EXPECT_EQ(FISH_ALIVE, pE->GetStatus());
}

TEST_F(FishCatchTest, TheGrowingMultipleShowsEveryDigitAsItGrows) {
    Fish* pFish = Place(FISH_KIND_GROWING, 20, 640, 384);
    auto shown = [pFish]() {
        std::vector<std::pair<std::string, float>> out;
        for (cocos2d::CCLabelTTF* pLabel : pFish->GetMultipleLabels()) {
            EXPECT_EQ(pFish->GetMainSprite(), pLabel->getParent());
            out.push_back({pLabel->getString(), pLabel->getPosition().x});
        }
        return out;
    };
    typedef std::vector<std::pair<std::string, float>> Shown;
    EXPECT_EQ((Shown{{"0", 160}, {"5", 180}}), shown());  // built with the multiple 5
    struct Case {
        int multiple;
        Shown digits;
    };
    const Case cases[] = {
        {95, {{"9", 160}, {"5", 180}}},
        {120, {{"1", 140}, {"2", 160}, {"0", 180}}},
        {1234, {{"1", 120}, {"2", 140}, {"3", 160}, {"4", 180}}},
        {7, {{"0", 160}, {"7", 180}}},
        {-3, {}},
        {INT_MAX, {{"2", 0}, {"1", 20}, {"4", 40}, {"7", 60}, {"4", 80}, {"8", 100}, {"3", 120}, {"6", 140},
                   {"4", 160}, {"7", 180}}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Feed(LKPY_SUB_S_HIT_FISH_LK, Raw(CMD_S_HitFishLK{2, 20, c.multiple})));
        Frames(1);
        EXPECT_EQ(c.digits, shown()) << c.multiple;
        EXPECT_EQ(c.digits.size(), pFish->GetMainSprite()->getChildrenCount()) << c.multiple;
    }
}

TEST_F(FishCatchTest, TheCatchingSeatIsPaidItsCoinsFlyToItsCannonAndAnIonCatchArmsIt) {
    lkpy_UserInfoManager* pSeats = lkpy_UserInfoManager::getInstance();
    lkpy_LockFishManager* pLock = lkpy_LockFishManager::getInstance();
    pSeats->SetScore(5, 1000);
    Place(5, 60, 500, 300);
    Place(30, 61, 700, 300);
    pLock->SetLockFishId(5, 61);  // locked on another fish: the catch ends the lock
    pLock->SetLockFishId(2, 61);
    const CCPoint cannon = pSeats->GetCannonPos(5);
    ASSERT_TRUE(Feed(LKPY_SUB_S_CATCH_FISH, CatchRecord(5, 60, 5, 12000)));
    EXPECT_EQ(13000, pSeats->GetScore(5));
    EXPECT_EQ(4u, CoinsTo(cannon));  // 10000 to 99999
    EXPECT_EQ(4u, lkpy_CoinManager::getInstance()->GetCoins().size());
    EXPECT_EQ(0, pLock->GetLockFishId(5));
    EXPECT_EQ(61, pLock->GetLockFishId(2));
    EXPECT_EQ(CANNON_STATE_NORMAL, pSeats->GetUserInfo(5)->GetCannonState());

    // The bullet's ion bit: the seat's cannon becomes the ion cannon at its multiple. A catch of
    // no fish still pays the seat what the server says.
    const int nMultiple = pSeats->GetBulletMultiple(5);
    ASSERT_TRUE(Feed(LKPY_SUB_S_CATCH_FISH, CatchRecord(5, 999, 5, 50, 1)));
    EXPECT_EQ(CANNON_STATE_ION, pSeats->GetUserInfo(5)->GetCannonState());
    EXPECT_EQ(nMultiple, pSeats->GetBulletMultiple(5));
    EXPECT_EQ(13050, pSeats->GetScore(5));
    EXPECT_EQ(4u, lkpy_CoinManager::getInstance()->GetCoins().size());
    ASSERT_TRUE(Feed(LKPY_SUB_S_CATCH_FISH, CatchRecord(4, 61, 30, 0, 2)));  // bit 0 clear
    EXPECT_EQ(CANNON_STATE_NORMAL, pSeats->GetUserInfo(4)->GetCannonState());
    EXPECT_EQ(1u, CoinsTo(pSeats->GetCannonPos(4)));

    // The coins land at the cannon and go.
    Frames(200);
    EXPECT_TRUE(lkpy_CoinManager::getInstance()->GetCoins().empty());
}

TEST_F(FishCatchTest, ASweepPaysItsSeatOnceWithTwoBatchesOfCoinsAndOneCoinPerSweptFish) {
    lkpy_UserInfoManager* pSeats = lkpy_UserInfoManager::getInstance();
    pSeats->SetScore(0, 10);
    Place(23, 1, 640, 384);
    Place(5, 2, 300, 300);
    Place(6, 3, 900, 300);
    ASSERT_TRUE(Feed(LKPY_SUB_S_CATCH_SWEEP_FISH_RESULT, SweepResult(0, 1, 50000, {2, 77, 3})));
    EXPECT_EQ(50010, pSeats->GetScore(0));
    // 4 coins for 50000, twice, and one for each swept fish.
    EXPECT_EQ(10u, CoinsTo(pSeats->GetCannonPos(0)));
    EXPECT_EQ(10u, lkpy_CoinManager::getInstance()->GetCoins().size());
    // A result repeated changes the score again but kills nothing twice.
    ASSERT_TRUE(Feed(LKPY_SUB_S_CATCH_SWEEP_FISH_RESULT, SweepResult(0, 1, 50000, {2, 3})));
    EXPECT_EQ(100010, pSeats->GetScore(0));
    EXPECT_EQ(10u, lkpy_CoinManager::getInstance()->GetCoins().size());
}

TEST_F(FishCatchTest, ABigCatchsPlateStandsBeforeTheCatchingCannon) {
    lkpy_UserInfoManager* pSeats = lkpy_UserInfoManager::getInstance();
    for (WORD wChair : {0, 3, 4, 7}) {
        SCOPED_TRACE(wChair);
        Place(26, 100 + wChair, 640, 384);
        ASSERT_TRUE(Feed(LKPY_SUB_S_CATCH_FISH, CatchRecord(wChair, 100 + wChair, 26, 800)));
        Frames(1);
        cocos2d::CCSprite* pPlate = lkpy_BingoManager::getInstance()->GetPlate(wChair);
        ASSERT_NE(nullptr, pPlate);
        const CCPoint expected = lkpy_BingoManager::PlatePosition(wChair, pSeats->GetCannonPos(wChair));
        EXPECT_EQ(expected.x, pPlate->getPosition().x);
        EXPECT_EQ(expected.y, pPlate->getPosition().y);
        EXPECT_EQ(lkpy_BingoManager::PlateRotation(wChair), pPlate->getRotation());
    }
    // Chair 3 at the right edge: the plate stands left of its cannon.
    EXPECT_EQ(pSeats->GetCannonPos(3).x - 120, lkpy_BingoManager::getInstance()->GetBingoPos(3).x);
    EXPECT_EQ(-90.0f, lkpy_BingoManager::getInstance()->GetPlate(3)->getRotation());
}

}  // namespace
