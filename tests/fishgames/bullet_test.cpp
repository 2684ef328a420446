// Bullets: where a shot leaves the screen for every seat side and any heading (hostile ones
// included), straight and bent paths, bounces on each edge and in the corners, the frame cycle
// of fly, hit, net and removal, and the hit and catch reports of the own seat's nets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "fish_view_support.h"
#include "lkpy_BulletManager.h"
#include "lkpy_LockFishManager.h"
#include "lkpy_UserInfo.h"

namespace {

using namespace fishtest;
using cocos2d::CCPoint;

const double kPi = 3.14159265358979323846;
const float kHalfPi = static_cast<float>(kPi / 2);
const float kPiF = static_cast<float>(kPi);
const float kTwoPi = static_cast<float>(2 * kPi);
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

struct Exit {
    float x, y;
};

// The points of a path as comparable pairs.
std::vector<std::pair<float, float>> Points(const std::vector<CCPoint>& path) {
    std::vector<std::pair<float, float>> out;
    for (const CCPoint& p : path) out.push_back({p.x, p.y});
    return out;
}

Exit EdgeOf(int edgeClass, float x, float y, float heading) {
    Exit e{-1, -1};
    lkpy_BulletManager::GetEdgePoint(edgeClass, &e.x, &e.y, x, y, heading);
    return e;
}

bool OnBorder(const Exit& e) {
    if (!std::isfinite(e.x) || !std::isfinite(e.y)) return false;
    if (e.x < 0 || e.x > 1280 || e.y < 0 || e.y > 768) return false;
    return e.x == 0 || e.x == 1280 || e.y == 0 || e.y == 768;
}

// The exit computed independently, in double, with y up: heading from up, clockwise.
Exit ReferenceExit(double x, double y, double heading) {
    const double dx = std::sin(heading), dy = std::cos(heading);
    double t = HUGE_VAL;
    if (dx > 1e-12) t = std::min(t, (1280 - x) / dx);
    if (dx < -1e-12) t = std::min(t, -x / dx);
    if (dy > 1e-12) t = std::min(t, (768 - y) / dy);
    if (dy < -1e-12) t = std::min(t, -y / dy);
    return {static_cast<float>(x + t * dx), static_cast<float>(y + t * dy)};
}

TEST(BulletEdgePoint, SeatSidesGiveTheExactPointsOfTheirHalfTurns) {
    struct Case {
        int edgeClass;
        float x, y, heading;
        float ex, ey;
    };
    const Case cases[] = {
        {4, 1040, 126, kTwoPi, 1040, 768},     // bottom seat straight up
        {0, 240, 680, kPiF, 240, 0},           // top seat straight down
        {4, 1040, 126, kHalfPi, 1280, 126},    // bottom seat straight right
        {7, 40, 384, kTwoPi, 40, 768},         // left seat straight up
        {7, 40, 384, kHalfPi, 1280, 384},      // left seat straight right
        {3, 1240, 384, 3 * kHalfPi, 0, 384},   // right seat straight left
        {1, 640, 680, kPiF, 640, 0},
        {5, 640, 126, kTwoPi, 640, 768},
        // Diagonals at 45 degrees: y' = 768 - y in the formulas.
        {0, 640, 700, 3 * kPiF / 4, 1280, 60},   // down-right, meets the right edge
        {0, 640, 700, 5 * kPiF / 4, 0, 60},      // down-left, the left edge
        {6, 640, 68, 9 * kPiF / 4, 1280, 708},   // up-right, the right edge
        {6, 640, 68, 7 * kPiF / 4, 0, 708},      // up-left, the left edge
        {0, 100, 700, 3 * kPiF / 4, 800, 0},     // down-right near the left: the bottom edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "class " << c.edgeClass << " from (" << c.x << ", " << c.y
                                          << ") heading " << c.heading);
        const Exit e = EdgeOf(c.edgeClass, c.x, c.y, c.heading);
        EXPECT_NEAR(c.ex, e.x, 1e-2f);
        EXPECT_NEAR(c.ey, e.y, 1e-2f);
        EXPECT_TRUE(OnBorder(e));
    }
    // The straight headings hit the border exactly.
    const Exit up = EdgeOf(4, 1040, 126, kTwoPi);
    EXPECT_EQ(1040.0f, up.x);
    EXPECT_EQ(768.0f, up.y);
    const Exit right = EdgeOf(4, 1040, 126, kHalfPi);
    EXPECT_EQ(1280.0f, right.x);
    EXPECT_EQ(126.0f, right.y);
}

TEST(BulletEdgePoint, AnyHeadingFromAnyClassLeavesOnTheRayAtTheBorder) {
    // Headings all round (and beyond the usual range) from every seat side, from inside, from
    // the border and from the corners: always the true exit, never a point far off screen.
    const CCPoint starts[] = {{640, 126}, {1040, 126}, {240, 680}, {1240, 384}, {40, 384}, {0, 0},
                              {1280, 768}, {1280, 300}, {700, 0}, {1, 767}};
    for (int edgeClass = 0; edgeClass <= 8; ++edgeClass) {
        for (const CCPoint& s : starts) {
            for (int i = -40; i <= 120; ++i) {
                const float heading = static_cast<float>(i * kPi / 16 + 0.013 * (i % 3));
                const Exit e = EdgeOf(edgeClass, s.x, s.y, heading);
                ASSERT_TRUE(OnBorder(e)) << edgeClass << " (" << s.x << ", " << s.y << ") " << heading << " -> ("
                                         << e.x << ", " << e.y << ")";
                // On the ray: ahead of the start, off the line by rounding only.
                const double vx = e.x - s.x, vy = e.y - s.y;
                ASSERT_GE(vx * std::sin(heading) + vy * std::cos(heading), -1e-3) << edgeClass << " " << heading;
                ASSERT_LE(std::fabs(vx * std::cos(heading) - vy * std::sin(heading)), 0.05)
                    << edgeClass << " (" << s.x << ", " << s.y << ") " << heading;
                // From inside, exactly where the ray meets the border (from the border, a ray
                // running along it may leave at either end of its edge).
                const bool inside = s.x > 0 && s.x < 1280 && s.y > 0 && s.y < 768;
                if (!inside) continue;
                const Exit r = ReferenceExit(s.x, s.y, heading);
                ASSERT_NEAR(r.x, e.x, 0.05f) << edgeClass << " (" << s.x << ", " << s.y << ") " << heading;
                ASSERT_NEAR(r.y, e.y, 0.05f) << edgeClass << " (" << s.x << ", " << s.y << ") " << heading;
            }
        }
    }
    // The bottom seat's shot straight down once gave a point billions of pixels away.
    const Exit down = EdgeOf(5, 640, 126, kPiF);
    EXPECT_NEAR(640.0f, down.x, 1e-3f);
    EXPECT_EQ(0.0f, down.y);
}

TEST(BulletEdgePoint, HostileHeadingsAndStartsStayFiniteOnTheBorder) {
    struct Case {
        int edgeClass;
        float x, y, heading;
    };
    const Case cases[] = {
        {0, 240, 680, kNaN},     {3, 1240, 384, kNaN},  {5, 640, 126, kNaN},  {7, 40, 384, kNaN},
        {5, 640, 126, kInf},     {5, 640, 126, -kInf},  {0, 240, 680, 1e30f}, {0, 240, 680, -1e30f},
        {4, 1040, 126, -kHalfPi}, {4, 1040, 126, 3e9f}, {2, 1000, 680, -7.5f}, {-1, 640, 384, 100.0f},
        {5, kNaN, kNaN, kTwoPi}, {5, 1e30f, -1e30f, kPiF}, {5, -kInf, kInf, 1.0f}, {65535, 640, 384, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "class " << c.edgeClass << " from (" << c.x << ", " << c.y
                                          << ") heading " << c.heading);
        EXPECT_TRUE(OnBorder(EdgeOf(c.edgeClass, c.x, c.y, c.heading)));
    }
    // A heading that is not a number flies straight away from the seat's side.
    const Exit top = EdgeOf(0, 240, 680, kNaN);
    EXPECT_EQ(240.0f, top.x);
    EXPECT_EQ(0.0f, top.y);
    const Exit left = EdgeOf(7, 40, 384, kNaN);
    EXPECT_EQ(1280.0f, left.x);
    EXPECT_EQ(384.0f, left.y);
}

TEST(BulletPictures, KindsChooseTheirPictureAndNet) {
    struct Case {
        int kind;
        WORD chair;
        const char* picture;  // null: none
        const char* net;
    };
    const Case cases[] = {
        {0, 0, "bullet1_norm1.png", "net2"}, {1, 7, "bullet2_norm8.png", "net2"},
        {2, 5, "bullet3_norm6.png", "net3"}, {3, 2, "bullet4_norm3.png", "net4"},
        {4, 3, "bullet1_ion.png", "net4"},   {6, 5, "bullet3_ion.png", "net4"},
        {7, 0, "bullet4_ion.png", "net4"},   {8, 0, nullptr, nullptr},
        {-1, 0, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        char szName[64] = {0};
        EXPECT_EQ(c.picture != nullptr, Bullet::PictureName(c.kind, c.chair, szName, sizeof(szName)));
        if (c.picture != nullptr) {
            EXPECT_STREQ(c.picture, szName);
        }
        if (c.net != nullptr)
            EXPECT_STREQ(c.net, Bullet::NetStem(c.kind));
        else
            EXPECT_EQ(nullptr, Bullet::NetStem(c.kind));
    }
}

// Bullets of an open fish view, the frames ticked by hand.
class BulletViewTest : public FishViewTest {
protected:
    void SetUp() override {
        FishViewTest::SetUp();
        Open(2011);
        ASSERT_TRUE(Configure(10));
        bullets = lkpy_BulletManager::getInstance();
    }
    void TearDown() override {
        bullets = nullptr;
        FishViewTest::TearDown();
    }
    int Fire(int kind, int id, WORD chair, CCPoint start, float heading, float speed = 10, int lock = 0,
             WORD report = BULLET_NO_REPORT_CHAIR) {
        return bullets->Fire(kind, id, 100, chair, report, lock, start, heading, speed, 50);
    }
    Bullet* ById(int id) {
        for (Bullet* p : bullets->GetBullets())
            if (p->GetBulletId() == id) return p;
        return nullptr;
    }
    // A fish standing still at (x, y) (heading right, a 60 x 40 box), alive.
    Fish* StillFish(int kind, int id, float x, float y, int frames = 3000) {
        tagTraceJob job;
        std::memset(&job, 0, sizeof(job));
        job.x[0] = job.x[1] = x;
        job.y[0] = job.y[1] = y;
        job.nPointCount = 2;
        Fish* pFish = lkpy_FishManager::getInstance()->AddFish(kind, id, 5, &job, 0, 1, 60, 40, 20);
        pFish->GetTracePoints().assign(frames, TracePoint{x, y, 0.0f});
        pFish->SetPathComplete();
        pFish->SetStatus(FISH_ALIVE);
        return pFish;
    }
    static viewtest::Bytes CatchRecord(WORD chair, int fishId, int kind, int bulletId, int multiple) {
        return viewtest::Rec(18).U16(0, chair).I32(2, fishId).I32(6, kind).I32(10, bulletId).I32(14, multiple);
    }
    int NodesOfType(cocos2d::CCNode* pParent, bool bBullets) {
        int n = 0;
        cocos2d::CCArray* pChildren = pParent->getChildren();
        for (unsigned int i = 0; pChildren != nullptr && i < pChildren->count(); ++i)
            if ((dynamic_cast<Bullet*>(static_cast<cocos2d::CCNode*>(pChildren->objectAtIndex(i))) != nullptr) ==
                bBullets)
                ++n;
        return n;
    }

    lkpy_BulletManager* bullets = nullptr;
};

TEST_F(BulletViewTest, StraightShotFliesToTheTopBouncesDownAndKeepsBouncing) {
    ASSERT_EQ(7, Fire(0, 7, 4, CCPoint(1040, 126), kTwoPi));
    Bullet* b = ById(7);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(BULLET_NEW, b->GetStatus());
    const std::vector<CCPoint>& path = b->GetPathPoints();
    ASSERT_EQ(66u, path.size());  // 642 at 10 a step, the exact end last
    EXPECT_EQ(1040.0f, path.back().x);
    EXPECT_EQ(768.0f, path.back().y);
    // The bullet sits on the game view, its layer on the view's owner at z-order 2.
    ASSERT_NE(nullptr, b->GetBulletSprite());
    EXPECT_EQ(view, b->GetBulletSprite()->getParent());
    EXPECT_EQ(m_pScene, b->getParent());
    EXPECT_EQ(BULLET_Z_ORDER, b->getZOrder());

    Frames(1);
    EXPECT_EQ(BULLET_FLYING, b->GetStatus());
    EXPECT_EQ(0u, b->GetPathIndex());
    EXPECT_EQ(126.0f, b->GetBulletSprite()->getPosition().y);
    EXPECT_NEAR(360.0f, b->GetBulletSprite()->getRotation(), 1e-3f);
    Frames(65);  // at the top edge
    EXPECT_EQ(768.0f, b->GetCurrentPoint().y);
    Frames(1);  // the bounce: straight down from where it hit
    EXPECT_EQ(BULLET_FLYING, b->GetStatus());
    EXPECT_NEAR(kPi, b->GetAngle(), 1e-5);
    EXPECT_EQ(0u, b->GetPathIndex());
    ASSERT_EQ(78u, b->GetPathPoints().size());
    EXPECT_EQ(1040.0f, b->GetPathPoints().front().x);
    EXPECT_EQ(768.0f, b->GetPathPoints().front().y);
    EXPECT_NEAR(1040.0f, b->GetPathPoints().back().x, 1e-3f);
    EXPECT_EQ(0.0f, b->GetPathPoints().back().y);
    // A bullet never expires: it keeps bouncing.
    Frames(400);
    EXPECT_EQ(b, ById(7));
    EXPECT_EQ(BULLET_FLYING, b->GetStatus());
}

TEST_F(BulletViewTest, BouncesMirrorTheComponentAcrossTheEdgeHit) {
    struct Case {
        const char* name;
        CCPoint from, to;  // the path that ends on the edge
        float dxSign, dySign;  // the new direction
    };
    const Case cases[] = {
        {"right edge, going up", {1000, 300}, {1280, 500}, -1, +1},
        {"right edge, going down", {1000, 500}, {1280, 300}, -1, -1},
        {"bottom edge, going left", {700, 300}, {500, 0}, -1, +1},
        {"bottom edge, going right", {500, 300}, {700, 0}, +1, +1},
        {"left edge, going up", {300, 300}, {0, 500}, +1, +1},
        {"top edge, going left", {700, 500}, {500, 768}, -1, -1},
        {"corner top right", {1000, 500}, {1280, 768}, -1, -1},
        {"corner bottom left", {300, 200}, {0, 0}, +1, +1},
        {"corner top left", {300, 600}, {0, 768}, +1, -1},
        {"corner bottom right", {1000, 200}, {1280, 0}, -1, +1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(1, Fire(0, 1, 2, CCPoint(640, 384), kTwoPi));
        Bullet* b = ById(1);
        b->SetLockFishId(33);
        b->GetPathPoints().assign({c.from, c.to});
        ASSERT_TRUE(bullets->Rebound(b));
        EXPECT_EQ(0, b->GetLockFishId());  // a bounced bullet hits any fish
        const std::vector<CCPoint>& path = b->GetPathPoints();
        ASSERT_GE(path.size(), 2u);
        EXPECT_EQ(c.to.x, path.front().x);
        EXPECT_EQ(c.to.y, path.front().y);
        const float dx = path[1].x - path[0].x, dy = path[1].y - path[0].y;
        // The same slope, mirrored: |dx| : |dy| as it came in.
        EXPECT_GT(dx * c.dxSign, 0.0f);
        EXPECT_GT(dy * c.dySign, 0.0f);
        EXPECT_NEAR(std::fabs((c.to.x - c.from.x) / (c.to.y - c.from.y)), std::fabs(dx / dy), 1e-2f);
        const Exit end{path.back().x, path.back().y};
        EXPECT_TRUE(OnBorder(end));
        Frames(1);
        bullets->destroyInstance();
        bullets = lkpy_BulletManager::getInstance();
        bullets->SetOwner(view);
    }
}

TEST_F(BulletViewTest, HostileHeadingsAndSpeedsNeverMakeAHugePathOrAStuckBullet) {
    const float headings[] = {kNaN, kInf, -kInf, 1e30f, -1e30f, -kHalfPi, 1e9f, 0.0f, 123456.7f};
    int id = 1;
    for (float heading : headings) {
        for (WORD chair = 0; chair < 8; ++chair) {
            ASSERT_EQ(id, Fire(1, id, chair, CCPoint(640, 126), heading));
            EXPECT_TRUE(std::isfinite(ById(id)->GetAngle()));
            const std::vector<CCPoint>& path = ById(id)->GetPathPoints();
            ASSERT_GE(path.size(), 2u);
            ASSERT_LE(path.size(), 160u);  // the screen's diagonal at 10 a step
            for (const CCPoint& p : path) {
                ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
                ASSERT_TRUE(p.x >= 0 && p.x <= 1280 && p.y >= 0 && p.y <= 768);
            }
            ++id;
        }
    }
    // Speeds: none, not a number, tiny and huge. Without a path a bullet goes at its first
    // update instead of staying forever.
    const float speeds[] = {0.0f, -5.0f, kNaN, 1e-20f, 1e30f, kInf};
    for (float speed : speeds) {
        ASSERT_EQ(500, Fire(1, 500, 4, CCPoint(640, 126), kTwoPi, speed));
        EXPECT_LE(ById(500)->GetPathPoints().size(), 700u);
        const size_t before = bullets->GetBullets().size();
        bullets->Update(0);
        bullets->Update(0);
        if (ById(500) != nullptr) {
            EXPECT_GE(ById(500)->GetPathPoints().size(), 2u);
            EXPECT_EQ(before, bullets->GetBullets().size());
        }
        bullets->destroyInstance();
        bullets = lkpy_BulletManager::getInstance();
        bullets->SetOwner(view);
    }
    // A bullet whose bounce leaves no path (a speed of 0 from here on) is removed.
    ASSERT_EQ(9, Fire(0, 9, 4, CCPoint(1040, 700), kTwoPi));
    ById(9)->SetSpeed(0);
    Frames(10);
    EXPECT_EQ(nullptr, ById(9));
}

TEST_F(BulletViewTest, RefusesBadChairsAndKindsAndKeepsFiringOrder) {
    EXPECT_EQ(0, Fire(0, 1, 8, CCPoint(640, 126), kTwoPi));
    EXPECT_EQ(0, Fire(0, 2, 65535, CCPoint(640, 126), kTwoPi));
    EXPECT_EQ(0, Fire(8, 3, 0, CCPoint(640, 126), kTwoPi));
    EXPECT_EQ(0, Fire(-1, 4, 0, CCPoint(640, 126), kTwoPi));
    EXPECT_TRUE(bullets->GetBullets().empty());
    for (int id = 10; id < 15; ++id) ASSERT_EQ(id, Fire(id % 8, id, id % 8, CCPoint(640, 384), kTwoPi));
    ASSERT_EQ(5u, bullets->GetBullets().size());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(10 + i, bullets->GetBullets()[i]->GetBulletId());
}

TEST_F(BulletViewTest, OwnBulletHitsCastsANetReportsTheCatchAndIsRemovedAfterTheNet) {
    SitSelf(4);
    Fish* pFish = StillFish(3, 77, 640, 400);
    ASSERT_EQ(5, Fire(2, 5, 4, CCPoint(640, 100), kTwoPi));
    Bullet* b = ById(5);
    b->retain();
    // Points 100, 110, .. : 380 is the first on the box's edge (400 - 20), at the 29th frame.
    Frames(28);
    EXPECT_EQ(BULLET_FLYING, b->GetStatus());
    EXPECT_TRUE(Sent(LKPY_SUB_C_CATCH_FISH).empty());
    Frames(1);
    ASSERT_EQ(BULLET_NET, b->GetStatus());
    EXPECT_EQ(380.0f, b->GetCurrentPoint().y);
    EXPECT_EQ(nullptr, b->GetBulletSprite());
    ASSERT_NE(nullptr, b->GetNetSprite());
    EXPECT_EQ(view, b->GetNetSprite()->getParent());
    const auto catches = Sent(LKPY_SUB_C_CATCH_FISH);
    ASSERT_EQ(1u, catches.size());
    EXPECT_EQ(CatchRecord(4, 77, 2, 5, 100), catches[0]);
    // The own seat's hit flashes the fish red.
    EXPECT_EQ(0, pFish->GetMainSprite()->getColor().g);
    // The net stays where the bullet was and plays its 12 frames (0.48 s), then the bullet goes.
    Frames(10);
    EXPECT_EQ(BULLET_NET, b->GetStatus());
    EXPECT_EQ(380.0f, b->GetNetSprite()->getPosition().y);
    EXPECT_EQ(1u, Sent(LKPY_SUB_C_CATCH_FISH).size());  // one report per net
    Frames(8);
    EXPECT_EQ(BULLET_DONE, b->GetStatus());
    EXPECT_EQ(nullptr, b->GetNetSprite());
    EXPECT_EQ(nullptr, ById(5));
    EXPECT_EQ(nullptr, b->getParent());
    b->release();
    // The flash is over after 20 frames.
    Frames(5);
    EXPECT_EQ(255, pFish->GetMainSprite()->getColor().g);
}

TEST_F(BulletViewTest, NetReportsAtMostTwoFishAndOnlyForTheOwnOrReportedChair) {
    SitSelf(2);
    StillFish(1, 11, 640, 400);
    StillFish(2, 12, 645, 400);
    StillFish(3, 13, 650, 400);
    struct Case {
        const char* name;
        WORD chair, report;
        std::vector<int> reported;
    };
    const Case cases[] = {
        {"own bullet", 2, BULLET_NO_REPORT_CHAIR, {11, 12}},
        {"robot reported by the own seat", 6, 2, {11, 12}},
        {"another seat's bullet", 6, BULLET_NO_REPORT_CHAIR, {}},
        {"another seat reports it", 6, 5, {}},
    };
    int id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder->sent.clear();
        ASSERT_EQ(id, Fire(1, id, c.chair, CCPoint(640, 300), kTwoPi, 10, 0, c.report));
        Frames(12);
        ASSERT_EQ(BULLET_NET, ById(id)->GetStatus());
        const auto catches = Sent(LKPY_SUB_C_CATCH_FISH);
        ASSERT_EQ(c.reported.size(), catches.size());
        for (size_t i = 0; i < catches.size(); ++i)
            EXPECT_EQ(CatchRecord(c.chair, c.reported[i], 1, id, 100), catches[i]);
        ++id;
    }
}

TEST_F(BulletViewTest, WithoutAnOwnChairNothingIsReported) {
    // No own record: the own chair is 65535, which must not match a bullet with no report chair.
    StillFish(20, 21, 640, 400);
    ASSERT_EQ(1, Fire(1, 1, 3, CCPoint(640, 300), kTwoPi));
    Frames(12);
    ASSERT_EQ(BULLET_NET, ById(1)->GetStatus());
    EXPECT_TRUE(recorder->sent.empty());
}

TEST_F(BulletViewTest, LockedBulletPassesOtherFishAndGrowingKindReportsItsHit) {
    SitSelf(0);
    StillFish(3, 8, 640, 400);
    StillFish(20, 7, 640, 500);
    ASSERT_EQ(1, Fire(0, 1, 0, CCPoint(640, 300), kTwoPi, 10, 7));
    Frames(9);  // 380 would touch fish 8
    EXPECT_EQ(BULLET_FLYING, ById(1)->GetStatus());
    Frames(10);  // 480 touches fish 7
    ASSERT_EQ(BULLET_NET, ById(1)->GetStatus());
    // The growing kind's hit goes out from the flying test and again from the net's.
    const auto hits = Sent(LKPY_SUB_C_HIT_FISH_LK);
    ASSERT_EQ(2u, hits.size());
    EXPECT_EQ(viewtest::Rec(4).I32(0, 7).Data(), hits[0]);
    const auto catches = Sent(LKPY_SUB_C_CATCH_FISH);
    ASSERT_EQ(1u, catches.size());
    EXPECT_EQ(CatchRecord(0, 7, 0, 1, 100), catches[0]);
}

TEST_F(BulletViewTest, OnlyAliveFishAreHit) {
    SitSelf(1);
    Fish* pNotReady = StillFish(3, 1, 640, 400);
    pNotReady->SetStatus(FISH_NOT_READY);
    Fish* pDying = StillFish(3, 2, 640, 500);
    pDying->SetStatus(FISH_DYING);
    ASSERT_EQ(1, Fire(0, 1, 1, CCPoint(640, 300), kTwoPi));
    Frames(30);
    EXPECT_EQ(BULLET_FLYING, ById(1)->GetStatus());
    EXPECT_TRUE(recorder->sent.empty());
}

TEST_F(BulletViewTest, TheHitBoxFollowsAFishThatMovedOrTurned) {
    SitSelf(1);
    Fish* pFish = StillFish(3, 1, 640, 400);
    lkpy_FishManager* pFishes = lkpy_FishManager::getInstance();
    ASSERT_EQ(1, Fire(0, 1, 1, CCPoint(640, 400), kTwoPi));
    Bullet* b = ById(1);
    b->Step();
    EXPECT_TRUE(pFishes->BulletHitTest(b));
    // The fish swims away: the old place no longer hits, the new one does.
    pFish->GetTracePoints().assign(3000, TracePoint{900, 400, 0.0f});
    pFish->UpdatePosition(false);
    EXPECT_FALSE(pFishes->BulletHitTest(b));
    b->GetPathPoints().assign({CCPoint(900, 425), CCPoint(900, 425)});
    EXPECT_FALSE(pFishes->BulletHitTest(b));  // 25 above a box 40 high
    // Turned upright (heading pi/2), the 60 x 40 box reaches 30 above its centre.
    pFish->GetTracePoints().assign(3000, TracePoint{900, 400, kHalfPi});
    pFish->UpdatePosition(false);
    EXPECT_TRUE(pFishes->BulletHitTest(b));
}

// A pass over the bullets looks first at where the fish stand: over a grid of points, shots free
// and locked, it hits the same fish with the same reports as testing every fish in full, among
// fish turned every way, some not ready or dying, some of the growing kind (whose hits go out).
TEST_F(BulletViewTest, AHitPassHitsWhatTestingEveryFishHits) {
    SitSelf(0);
    for (int i = 0; i < 40; ++i) {
        const float x = 40.0f + static_cast<float>((i * 397) % 1200), y = 40.0f + static_cast<float>((i * 211) % 690);
        Fish* pFish = StillFish(i % 5 == 0 ? FISH_KIND_GROWING : 3, i + 1, x, y);
        pFish->GetTracePoints().assign(3000, TracePoint{x, y, static_cast<float>(i) * 0.37f});
        pFish->UpdatePosition(false);
        if (i % 7 == 3) pFish->SetStatus(FISH_NOT_READY);
        if (i % 11 == 5) pFish->SetStatus(FISH_DYING);
    }
    lkpy_FishManager* pFishes = lkpy_FishManager::getInstance();
    ASSERT_EQ(1, Fire(0, 1, 0, CCPoint(640, 300), kTwoPi));
    ASSERT_EQ(2, Fire(0, 2, 0, CCPoint(640, 300), kTwoPi, 10, 9));  // locked on fish 9
    for (int id : {1, 2}) {
        SCOPED_TRACE(id == 1 ? "free" : "locked");
        Bullet* b = ById(id);
        b->Step();
        std::vector<int> hits[2];
        std::vector<viewtest::SentRequest> sent[2];
        for (int pass = 0; pass < 2; ++pass) {
            recorder->sent.clear();
            std::unique_ptr<lkpy_FishManager::HitPass> hitPass;
            if (pass) hitPass.reset(new lkpy_FishManager::HitPass(pFishes));
            for (float y = 0; y < 768; y += 7)
                for (float x = 0; x < 1280; x += 7) {
                    b->GetPathPoints().assign({CCPoint(x, y), CCPoint(x, y)});
                    if (pFishes->BulletHitTest(b)) hits[pass].push_back(static_cast<int>(y) * 1280 + static_cast<int>(x));
                }
            sent[pass] = recorder->sent;
        }
        EXPECT_GT(hits[0].size(), id == 1 ? 500u : 20u);
        EXPECT_EQ(hits[0], hits[1]);
        EXPECT_EQ(sent[0], sent[1]);
    }
}

TEST_F(BulletViewTest, LockedShotBendsTowardsWhereTheFishWillBe) {
    // A fish swimming right along y = 500 from x = 200.
    Fish* pFish = StillFish(16, 40, 200, 500);
    std::vector<TracePoint>& trace = pFish->GetTracePoints();
    for (size_t i = 0; i < trace.size(); ++i) trace[i].x = 200.0f + static_cast<float>(i);
    const CCPoint start(640, 126);
    const CCPoint lock(200, 500);
    const float heading = CPathMath::DirectionAngle(lock.x, lock.y, start.x, start.y);
    ASSERT_EQ(3, bullets->FireAt(0, 3, 10, 4, BULLET_NO_REPORT_CHAIR, 40, start, heading, 10, 50, &lock));
    const std::vector<CCPoint>& path = ById(3)->GetPathPoints();
    // The straight line to the lock point has 59 points: the fish will be 59 points on.
    TracePoint predicted;
    ASSERT_TRUE(lkpy_FishManager::getInstance()->FindLockPath(40, 59, &predicted));
    EXPECT_EQ(259.0f, predicted.x);
    ASSERT_GT(path.size(), 10u);
    EXPECT_EQ(start.x, path.front().x);
    EXPECT_EQ(start.y, path.front().y);
    float nearest = 1e9f;
    for (const CCPoint& p : path) nearest = std::min(nearest, CPathMath::Distance(p.x, p.y, 259, 500));
    EXPECT_LT(nearest, 10.0f);
    EXPECT_TRUE(OnBorder({path.back().x, path.back().y}));
    EXPECT_FLOAT_EQ(heading, ById(3)->GetAngle());  // the picture keeps the firing heading

    // Frozen fish, or a fish that is not there: the plain straight shot.
    view->SetFishFrozen(true);
    ASSERT_EQ(4, bullets->FireAt(0, 4, 10, 4, BULLET_NO_REPORT_CHAIR, 40, start, heading, 10, 50, &lock));
    view->SetFishFrozen(false);
    ASSERT_EQ(5, bullets->FireAt(0, 5, 10, 4, BULLET_NO_REPORT_CHAIR, 41, start, heading, 10, 50, &lock));
    ASSERT_EQ(6, bullets->Fire(0, 6, 10, 4, BULLET_NO_REPORT_CHAIR, 0, start, heading, 10, 50));
    EXPECT_EQ(Points(ById(6)->GetPathPoints()), Points(ById(4)->GetPathPoints()));
    EXPECT_EQ(Points(ById(6)->GetPathPoints()), Points(ById(5)->GetPathPoints()));
    EXPECT_NE(Points(ById(6)->GetPathPoints()), Points(path));
}

TEST_F(BulletViewTest, FindLockPathClampsToThePathsEnd) {
    Fish* pFish = StillFish(16, 40, 200, 500, 100);
    for (size_t i = 0; i < 100; ++i) pFish->GetTracePoints()[i].x = static_cast<float>(i);
    TracePoint p;
    struct Case {
        unsigned long steps;
        float x;
    };
    for (const Case& c : {Case{0, 0}, Case{99, 99}, Case{100, 99}, Case{~0ul, 99}}) {
        ASSERT_TRUE(lkpy_FishManager::getInstance()->FindLockPath(40, c.steps, &p));
        EXPECT_EQ(c.x, p.x);
    }
    EXPECT_FALSE(lkpy_FishManager::getInstance()->FindLockPath(41, 0, &p));
    pFish->SetStatus(FISH_DYING);
    EXPECT_FALSE(lkpy_FishManager::getInstance()->FindLockPath(40, 0, &p));
}

TEST_F(BulletViewTest, PicturesByKindAndSeatAndAllGoWithTheView) {
    ASSERT_EQ(1, Fire(2, 1, 5, CCPoint(640, 126), kTwoPi));
    ASSERT_EQ(2, Fire(6, 2, 5, CCPoint(640, 126), kTwoPi));
    const std::string normal = viewtest::FrameOf(ById(1)->GetBulletSprite(), {"bullet3_norm6.png"});
    const std::string ion = viewtest::FrameOf(ById(2)->GetBulletSprite(), {"bullet3_ion.png"});
    EXPECT_NE(std::string::npos, normal.find("bullet3_norm6.png")) << normal;
    EXPECT_NE(std::string::npos, ion.find("bullet3_ion.png")) << ion;
    StillFish(3, 9, 640, 300);
    Frames(20);
    ASSERT_EQ(BULLET_NET, ById(1)->GetStatus());
    EXPECT_EQ(2, NodesOfType(m_pScene, true));
    Close();
    EXPECT_EQ(nullptr, lkpy_BulletManager::peekInstance());
    EXPECT_EQ(0, NodesOfType(m_pScene, true));
    bullets = nullptr;
}

// The server's fire message: kind, id, chair, report chair, angle, multiple, lock, score change.
viewtest::Bytes FireMessage(int kind, int id, WORD chair, float angle, int multiple = 100, int lock = 0,
                            int64 score = -100, WORD report = BULLET_NO_REPORT_CHAIR) {
    viewtest::Rec r(32);
    r.I32(0, kind).I32(4, id).U16(8, chair).U16(10, report).I32(16, multiple).I32(20, lock).I64(24, score);
    std::int32_t bits;
    std::memcpy(&bits, &angle, 4);
    return r.I32(12, bits);
}

TEST_F(BulletViewTest, AnotherSeatsShotTurnsItsCannonPaysAndFliesFromIt) {
    SitSelf(2);
    lkpy_UserInfoManager* pSeats = lkpy_UserInfoManager::getInstance();
    pSeats->SetScore(5, 1000);
    testsupport::nullBackend()->sounds.clear();
    ASSERT_TRUE(Feed(LKPY_SUB_S_USER_FIRE, FireMessage(5, 31, 5, kHalfPi, 200, 0, -200, 2)));
    EXPECT_EQ(800, pSeats->GetScore(5));
    EXPECT_NEAR(90.0f, pSeats->GetUserInfo(5)->GetCannonAngle(), 1e-3f);
    EXPECT_EQ(200, pSeats->GetBulletMultiple(5));
    EXPECT_EQ(CANNON_STATE_ION, pSeats->GetUserInfo(5)->GetCannonState());
    Bullet* b = ById(31);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(5, b->GetBulletKind());
    EXPECT_EQ(200, b->GetBulletMultiple());
    EXPECT_EQ(2, b->GetReportChairId());
    EXPECT_EQ(10.0f, b->GetSpeed());  // the kind's speed and net radius from the configuration
    EXPECT_EQ(50.0f, b->GetNetRadius());
    const CCPoint cannon = pSeats->GetCannonPos(5);
    EXPECT_EQ(viewtest::XY(cannon), viewtest::XY(b->GetPathPoints().front()));
    EXPECT_EQ(1280.0f, b->GetPathPoints().back().x);
    EXPECT_TRUE(viewtest::Played("lkpy/sounds/mp3/fire"));

    // The other-shot sound rests 2.0 at 0.2 a frame.
    testsupport::nullBackend()->sounds.clear();
    ASSERT_TRUE(Feed(LKPY_SUB_S_USER_FIRE, FireMessage(1, 32, 6, kTwoPi)));
    EXPECT_TRUE(viewtest::EffectsPlayed().empty());
    Frames(11);
    ASSERT_TRUE(Feed(LKPY_SUB_S_USER_FIRE, FireMessage(1, 33, 6, kTwoPi)));
    EXPECT_TRUE(viewtest::Played("lkpy/sounds/mp3/fire"));

    // The own shot echoed: paid already when it was fired, no other-shot sound.
    Frames(11);
    pSeats->SetScore(2, 500);
    pSeats->Fire(2);
    EXPECT_EQ(490, pSeats->GetScore(2));
    testsupport::nullBackend()->sounds.clear();
    ASSERT_TRUE(Feed(LKPY_SUB_S_USER_FIRE, FireMessage(0, 34, 2, kPiF, 10, 0, -10)));
    EXPECT_EQ(490, pSeats->GetScore(2));
    EXPECT_NE(nullptr, ById(34));
    EXPECT_TRUE(viewtest::EffectsPlayed().empty());
}

TEST_F(BulletViewTest, FireMessagesOutsideTheTablesChangeNothing) {
    SitSelf(2);
    lkpy_UserInfoManager* pSeats = lkpy_UserInfoManager::getInstance();
    lkpy_LockFishManager* pLock = lkpy_LockFishManager::getInstance();
    for (WORD c = 0; c < 8; ++c) pSeats->SetScore(c, 1000);
    pLock->SetLockFishId(3, 9);
    struct Case {
        const char* name;
        viewtest::Bytes message;
    };
    const Case cases[] = {
        {"chair 8", FireMessage(0, 1, 8, kTwoPi, 100, 9)},
        {"chair 65535", FireMessage(0, 2, 65535, kTwoPi, 100, 9)},
        {"kind 8", FireMessage(8, 3, 3, kTwoPi, 100, 9)},
        {"kind -1", FireMessage(-1, 4, 3, kTwoPi, 100, 9)},
        {"kind INT_MIN", FireMessage(INT32_MIN, 5, 3, kTwoPi, 100, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(Feed(LKPY_SUB_S_USER_FIRE, c.message));
        EXPECT_TRUE(bullets->GetBullets().empty());
        for (WORD chair = 0; chair < 8; ++chair) EXPECT_EQ(1000, pSeats->GetScore(chair));
        EXPECT_EQ(9, pLock->GetLockFishId(3));
    }
    // Sizes other than 32 are refused.
    viewtest::Bytes shorter = FireMessage(0, 6, 3, kTwoPi);
    shorter.pop_back();
    EXPECT_FALSE(Feed(LKPY_SUB_S_USER_FIRE, shorter));
    // In the closed season, and once leaving, shots are not shown.
    viewtest::Bytes status(144, 0);
    const std::int32_t seconds = 30;
    std::memcpy(&status[140], &seconds, 4);
    ASSERT_TRUE(Scene(LKPY_STATUS_PLAY, status));
    EXPECT_TRUE(Feed(LKPY_SUB_S_USER_FIRE, FireMessage(0, 7, 3, kTwoPi)));
    EXPECT_TRUE(bullets->GetBullets().empty());
}

// A room that floods the table with other seats' shots (7,000 here; bullets never expire) gets
// at most BULLET_MAX_PER_SEAT of each seat on the screen: every shot is shown, the seat's
// newest ones stay and the oldest make room, and the own seat's bullets are left alone.
TEST_F(BulletViewTest, AFloodOfOtherSeatsShotsKeepsOnlyEachSeatsNewestBullets) {
    SitSelf(2);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(Feed(LKPY_SUB_S_USER_FIRE, FireMessage(1, 90000 + i, 2, kTwoPi, 100, 0, 0)));
    const WORD kOthers[] = {0, 1, 3, 4, 5, 6, 7};
    const int kShots = 7000;
    std::vector<std::vector<int>> fired(8);
    for (int i = 0; i < kShots; ++i) {
        const WORD chair = kOthers[i % 7];
        const float heading = kHalfPi + static_cast<float>(i % 97) * 0.05f;
        ASSERT_TRUE(Feed(LKPY_SUB_S_USER_FIRE, FireMessage(i % 8, i + 1, chair, heading, 100, 0, 0)));
        fired[chair].push_back(i + 1);
        ASSERT_NE(nullptr, ById(i + 1));  // the newest shot always shows
        if (i % 100 == 99) Frames(1);
    }
    EXPECT_EQ(5u, bullets->CountSeatBullets(2));
    size_t nTotal = 5;
    for (WORD chair : kOthers) {
        SCOPED_TRACE(chair);
        ASSERT_EQ(BULLET_MAX_PER_SEAT, bullets->CountSeatBullets(chair));
        nTotal += BULLET_MAX_PER_SEAT;
        // The seat's newest shots, in firing order.
        std::vector<int> kept;
        for (Bullet* p : bullets->GetBullets())
            if (p->GetChairId() == chair) kept.push_back(p->GetBulletId());
        const std::vector<int> newest(fired[chair].end() - BULLET_MAX_PER_SEAT, fired[chair].end());
        EXPECT_EQ(newest, kept);
    }
    ASSERT_EQ(nTotal, bullets->GetBullets().size());
    // Nothing of the dropped shots stays behind: one layer per bullet on the owner, one picture
    // per bullet on the view.
    EXPECT_EQ(static_cast<int>(nTotal), NodesOfType(view->m_pOwner, true));
    int nPictures = 0;
    for (Bullet* p : bullets->GetBullets())
        if (p->GetBulletSprite() != nullptr && p->GetBulletSprite()->getParent() == view) ++nPictures;
    EXPECT_EQ(static_cast<int>(nTotal), nPictures);
    Frames(3);
    EXPECT_EQ(nTotal, bullets->GetBullets().size());
}

TEST_F(BulletViewTest, ShotsAtALockedFishAimAtItAndShotsWithHostileHeadingsFlyOut) {
    SitSelf(2);
    lkpy_LockFishManager* pLock = lkpy_LockFishManager::getInstance();
    lkpy_UserInfoManager* pSeats = lkpy_UserInfoManager::getInstance();
    Fish* pOn = StillFish(16, 70, 400, 500);
    Fish* pOff = StillFish(17, 71, 400, 500);
    pOff->GetTracePoints().assign(3000, TracePoint{-100, 500, 0.0f});
    Frames(1);  // the fish take their places

    // On screen: the seat locks it and the shot's heading is the cannon's heading to it.
    ASSERT_TRUE(Feed(LKPY_SUB_S_USER_FIRE, FireMessage(0, 1, 4, kTwoPi, 100, 70)));
    const CCPoint cannon = pSeats->GetCannonPos(4);
    const float aim = CPathMath::DirectionAngle(400, 500, cannon.x, cannon.y);
    EXPECT_EQ(70, pLock->GetLockFishId(4));
    EXPECT_EQ(16, pLock->GetLockFishKind(4));
    EXPECT_EQ(viewtest::XY(400, 500), viewtest::XY(pLock->GetLockPoint(4)));
    ASSERT_NE(nullptr, ById(1));
    EXPECT_EQ(70, ById(1)->GetLockFishId());
    EXPECT_FLOAT_EQ(aim, ById(1)->GetAngle());
    EXPECT_NEAR(aim * 180 / kPi, pSeats->GetUserInfo(4)->GetCannonAngle(), 1e-3);
    // It flies through where the fish stands, and can hit nothing else on the way.
    float nearest = 1e9f;
    for (const CCPoint& p : ById(1)->GetPathPoints())
        nearest = std::min(nearest, CPathMath::Distance(p.x, p.y, pOn->GetPosition().x, pOn->GetPosition().y));
    EXPECT_LT(nearest, 10.0f);

    // Off screen: the seat keeps its lock, the bullet flies straight at the message's heading
    // without one.
    ASSERT_TRUE(Feed(LKPY_SUB_S_USER_FIRE, FireMessage(0, 2, 5, kTwoPi, 100, 71)));
    EXPECT_EQ(71, pLock->GetLockFishId(5));
    EXPECT_EQ(0, ById(2)->GetLockFishId());
    EXPECT_EQ(kTwoPi, ById(2)->GetAngle());

    // Not there: the seat's lock goes with its mark, the bullet keeps the id.
    ASSERT_TRUE(Feed(LKPY_SUB_S_USER_FIRE, FireMessage(0, 3, 6, kTwoPi, 100, 555)));
    EXPECT_EQ(0, pLock->GetLockFishId(6));
    EXPECT_EQ(41, pLock->GetLockFishKind(6));
    EXPECT_EQ(555, ById(3)->GetLockFishId());

    // Headings that are not numbers: cannon and shot straight out of the seat; huge ones stay
    // on the screen, and their degrees (cannon and bullet pictures) are floats within a turn.
    const float kMax = std::numeric_limits<float>::max();
    const float hostile[] = {kNaN, kInf, -kInf, 1e30f, -1e30f, 6e36f, -7e36f, kMax, -kMax};
    int id = 10;
    for (float angle : hostile) {
        for (WORD chair = 0; chair < 8; ++chair, ++id) {
            ASSERT_TRUE(Feed(LKPY_SUB_S_USER_FIRE, FireMessage(1, id, chair, angle)));
            ASSERT_NE(nullptr, ById(id));
            EXPECT_LE(std::fabs(pSeats->GetUserInfo(chair)->GetCannonAngle()), 450.0f);
            EXPECT_LE(std::fabs(ById(id)->GetAngle()), 5 * kPi / 2);
            const std::vector<CCPoint>& path = ById(id)->GetPathPoints();
            ASSERT_GE(path.size(), 2u);
            ASSERT_LE(path.size(), 160u);
            EXPECT_TRUE(OnBorder({path.back().x, path.back().y}));
        }
    }
    Frames(100);
}

}  // namespace
