// The seat panels of the fish view: the layout of each game kind, the cannon's picture and kind
// by multiple class and state, the own shot that needs the score to cover the multiple, chairs
// outside the table, and the panels' lifetime with their view.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "fish_view_support.h"

namespace {

using namespace fishtest;
using viewtest::XY;

const std::vector<std::string> kCannonFrames = {"gun1_0.png", "gun1_1.png", "gun1_2.png", "gun1_3.png",
                                                "gun2_0.png", "gun2_1.png", "gun2_2.png", "gun2_3.png"};

lkpy_UserInfoManager* Seats() { return lkpy_UserInfoManager::getInstance(); }

class SeatPanelTest : public FishViewTest {
protected:
    // The panel's sprites and labels are the view's children at z-order 20.
    void ExpectInView(cocos2d::CCNode* pNode) {
        ASSERT_NE(nullptr, pNode);
        EXPECT_EQ(view, pNode->getParent());
        EXPECT_EQ(20, pNode->getZOrder());
    }
};

TEST_F(SeatPanelTest, LayoutFollowsTheGameKind) {
    struct Row {
        float bx, by;  // board, kinds 2010 and 2011
        float bx12, by12;
        float boardAngle, cx, cy, cannonAngle, sx, sy, scoreAngle, lx, ly, labelRotation;
    };
    const Row rows[8] = {
        {240, 700, 240, 728, 180, 240, 680, 180, 98, 740, 180, 241, 740, 180},
        {640, 700, 640, 728, 180, 640, 680, 180, 498, 740, 180, 640, 740, 180},
        {1040, 700, 1040, 728, 180, 1040, 680, 180, 898, 740, 180, 1040, 740, 180},
        {1215, 355, 1240, 355, -90, 1195, 355, 270, 1250, 520, 90, 1258, 355, 270},
        {1040, 106, 1040, 90, 0, 1040, 126, 0, 1180, 78, 0, 1040, 65, 0},
        {640, 106, 640, 90, 0, 640, 126, 0, 800, 78, 0, 640, 65, 0},
        {240, 106, 240, 90, 0, 240, 126, 0, 400, 78, 0, 240, 65, 0},
        {65, 355, 30, 355, 90, 85, 355, 90, 30, 195, 270, 25, 355, 90},
    };
    for (int kind : {2010, 2011, 2012}) {
        SCOPED_TRACE(kind);
        Open(kind);
        for (int seat = 0; seat < 8; ++seat) {
            SCOPED_TRACE(seat);
            const Row& r = rows[seat];
            lkpy_UserInfo* p = Seats()->GetUserInfo(seat);
            ASSERT_NE(nullptr, p);
            const auto board = kind == 2012 ? XY(r.bx12, r.by12) : XY(r.bx, r.by);
            ExpectInView(p->GetBoardSprite());
            EXPECT_EQ(board, XY(p->GetBoardSprite()->getPosition()));
            EXPECT_EQ(r.boardAngle, p->GetBoardSprite()->getRotation());
            EXPECT_EQ("board.png", FrameName(p->GetBoardSprite(), {"board.png"}));

            ExpectInView(p->GetCannonSprite());
            EXPECT_EQ(XY(r.cx, r.cy), XY(Seats()->GetCannonPos(seat)));
            EXPECT_EQ(XY(r.cx, r.cy), XY(p->GetCannonSprite()->getPosition()));
            EXPECT_EQ(r.cannonAngle, p->GetCannonSprite()->getRotation());
            EXPECT_EQ("gun1_0.png", FrameName(p->GetCannonSprite(), kCannonFrames));
            EXPECT_EQ(10, Seats()->GetBulletMultiple(seat));
            EXPECT_EQ(0, p->GetCannonKind());

            ExpectInView(p->GetScoreBoxSprite());
            EXPECT_EQ(XY(r.sx, r.sy), XY(p->GetScoreBoxSprite()->getPosition()));
            EXPECT_EQ(r.scoreAngle, p->GetScoreBoxSprite()->getRotation());
            ASSERT_NE(nullptr, p->GetScoreLabel());
            EXPECT_EQ(p->GetScoreBoxSprite(), p->GetScoreLabel()->getParent());
            EXPECT_EQ(std::string("0"), p->GetScoreLabel()->getString());
            EXPECT_EQ(XY(74, 22), XY(p->GetScoreLabel()->getPosition()));

            ExpectInView(p->GetMultipleLabel());
            EXPECT_EQ(XY(r.lx, r.ly), XY(p->GetMultipleLabel()->getPosition()));
            EXPECT_EQ(r.labelRotation, p->GetMultipleLabel()->getRotation());
            EXPECT_EQ(std::string("10"), p->GetMultipleLabel()->getString());
            EXPECT_EQ("Common/FishFont.fnt", p->GetMultipleLabel()->getFntFile());
        }
        Close();
        // The panels and their pictures go with the view.
        EXPECT_EQ(nullptr, lkpy_UserInfoManager::peekInstance());
        EXPECT_EQ(nullptr, lkpy_LockFishManager::peekInstance());
    }
}

TEST_F(SeatPanelTest, CannonPictureAndKindFollowTheMultipleClassAndState) {
    Open(2011);
    struct Case {
        int multiple, cls;
    };
    const Case cases[] = {{99, 0}, {100, 1}, {999, 1}, {1000, 2}, {4999, 2}, {5000, 3}};
    Seats()->SetCannonAngle(2, 33.0f);
    for (const Case& c : cases) {
        for (int state : {1, 2}) {
            SCOPED_TRACE(c.multiple * 10 + state);
            Seats()->SetCannon(2, c.multiple, state);
            lkpy_UserInfo* p = Seats()->GetUserInfo(2);
            EXPECT_EQ(c.multiple, Seats()->GetBulletMultiple(2));
            EXPECT_EQ(state == 1 ? c.cls : c.cls + 4, p->GetCannonKind());
            EXPECT_EQ("gun" + std::to_string(state) + "_" + std::to_string(c.cls) + ".png",
                      FrameName(p->GetCannonSprite(), kCannonFrames));
            EXPECT_EQ(std::to_string(c.multiple), p->GetMultipleLabel()->getString());
            // The new picture keeps the cannon's aim and place.
            EXPECT_EQ(33.0f, p->GetCannonSprite()->getRotation());
            EXPECT_EQ(XY(1040, 680), XY(p->GetCannonSprite()->getPosition()));
        }
    }
    // Multiple 0 turns the cannon into its ion picture and keeps the multiple.
    Seats()->SetCannon(2, 1200, 1);
    Seats()->SetCannon(2, 0, 2);
    EXPECT_EQ(1200, Seats()->GetBulletMultiple(2));
    EXPECT_EQ(6, Seats()->GetUserInfo(2)->GetCannonKind());
    EXPECT_EQ("gun2_2.png", FrameName(Seats()->GetUserInfo(2)->GetCannonSprite(), kCannonFrames));
    // Only one cannon and one label of the seat are in the view after all these changes.
    int nCannons = 0;
    for (unsigned int i = 0; i < view->getChildren()->count(); ++i) {
        auto* pNode = static_cast<cocos2d::CCNode*>(view->getChildren()->objectAtIndex(i));
        if (pNode->getPosition().equals(cocos2d::CCPoint(1040, 680))) ++nCannons;
    }
    EXPECT_EQ(1, nCannons);
}

TEST_F(SeatPanelTest, OwnShotNeedsTheScoreToCoverTheMultiple) {
    SitSelf(5);
    Open(2010);
    ASSERT_TRUE(Configure());
    Seats()->SetCannon(5, 100, 1);
    Seats()->SetScore(5, 50);
    Seats()->SetCannonAngle(5, 90.0f);
    testsupport::nullBackend()->sounds.clear();
    Seats()->Fire(5);
    EXPECT_TRUE(Sent(LKPY_SUB_C_USER_FIRE).empty());
    EXPECT_TRUE(viewtest::EffectsPlayed().empty());
    EXPECT_EQ(50, Seats()->GetScore(5));
    EXPECT_EQ(std::string("50"), Seats()->GetUserInfo(5)->GetScoreLabel()->getString());

    // Exactly enough: the shot goes out, paid at once, with the seat's lock.
    Seats()->SetScore(5, 100);
    lkpy_LockFishManager::getInstance()->SetLockFishId(5, 77);
    Seats()->Fire(5);
    EXPECT_EQ(0, Seats()->GetScore(5));
    EXPECT_EQ(std::string("0"), Seats()->GetUserInfo(5)->GetScoreLabel()->getString());
    EXPECT_TRUE(viewtest::Played("lkpy/sounds/mp3/fire"));
    const std::vector<Bytes> shots = Sent(LKPY_SUB_C_USER_FIRE);
    ASSERT_EQ(1u, shots.size());
    ASSERT_EQ(16u, shots[0].size());
    CMD_C_UserFire fire;
    std::memcpy(&fire, shots[0].data(), sizeof(fire));
    EXPECT_EQ(1, fire.bullet_kind);
    EXPECT_EQ(100, fire.bullet_mulriple);
    EXPECT_EQ(77, fire.lock_fishid);
    EXPECT_EQ(static_cast<float>(static_cast<double>(90.0f / 180.0f) * M_PI), fire.angle);
    EXPECT_NEAR(1.5707964f, fire.angle, 1e-6f);

    // The ion cannon's shot is an ion bullet; a score of 0 stops the next shot.
    Seats()->SetScore(5, 150);
    Seats()->SetCannon(5, 0, 2);
    Seats()->Fire(5);
    Seats()->Fire(5);
    ASSERT_EQ(2u, Sent(LKPY_SUB_C_USER_FIRE).size());
    std::memcpy(&fire, Sent(LKPY_SUB_C_USER_FIRE)[1].data(), sizeof(fire));
    EXPECT_EQ(5, fire.bullet_kind);
    EXPECT_EQ(50, Seats()->GetScore(5));
}

TEST_F(SeatPanelTest, ChairsOutsideTheTableAreIgnored) {
    Open(2012);
    lkpy_LockFishManager* pLock = lkpy_LockFishManager::getInstance();
    for (int chair : {8, 9, 100, 0xFFFF, -1}) {
        SCOPED_TRACE(chair);
        Seats()->SetScore(chair, 500);
        Seats()->AddScore(chair, 500);
        Seats()->SetCannon(chair, 1000, 2);
        Seats()->SetCannonAngle(chair, 45);
        Seats()->ResetCannonAngle(chair);
        Seats()->Fire(chair);
        Seats()->PlayFireAnimation(chair, 1, 2);
        Seats()->LockNextFish(chair);
        Seats()->UnlockFish(chair);
        Seats()->SetSeatState(chair, 1);
        EXPECT_EQ(nullptr, Seats()->GetUserInfo(chair));
        EXPECT_EQ(0, Seats()->GetScore(chair));
        EXPECT_EQ(0, Seats()->GetBulletMultiple(chair));
        EXPECT_EQ(XY(0, 0), XY(Seats()->GetCannonPos(chair)));

        pLock->SetLockFishId(chair, 9);
        pLock->SetLockMark(chair, 20);
        pLock->SetLockTarget(chair, 100, 100);
        pLock->ClearLock(chair);
        EXPECT_EQ(0, pLock->GetLockFishId(chair));
        EXPECT_EQ(41, pLock->GetLockFishKind(chair));
        EXPECT_EQ(XY(0, 0), XY(pLock->GetLockPoint(chair)));
    }
    pLock->Update(0);
    for (int seat = 0; seat < 8; ++seat) {
        EXPECT_EQ(0, Seats()->GetScore(seat));
        EXPECT_EQ(10, Seats()->GetBulletMultiple(seat));
        EXPECT_EQ(0, pLock->GetLockFishId(seat));
    }
    EXPECT_TRUE(recorder->sent.empty());
}

TEST_F(SeatPanelTest, CannonsReturnToTheirBaseAngleAndFireAnimationsRun) {
    Open(2010);
    const float base[8] = {180, 180, 180, 270, 0, 0, 0, 90};
    for (int seat = 0; seat < 8; ++seat) {
        Seats()->SetCannonAngle(seat, 12.5f);
        EXPECT_EQ(12.5f, Seats()->GetUserInfo(seat)->GetCannonSprite()->getRotation());
        Seats()->ResetCannonAngle(seat);
        EXPECT_EQ(base[seat], Seats()->GetUserInfo(seat)->GetCannonSprite()->getRotation());
        EXPECT_EQ(base[seat], Seats()->GetUserInfo(seat)->GetCannonAngle());
    }
    // A shot's animation replaces the one that runs.
    lkpy_UserInfo* p = Seats()->GetUserInfo(6);
    Seats()->PlayFireAnimation(6, 1, 0);
    cocos2d::CCAnimate* pFirst = p->GetFireAnimation();
    ASSERT_NE(nullptr, pFirst);
    Seats()->PlayFireAnimation(6, 2, 0);
    EXPECT_NE(pFirst, p->GetFireAnimation());
    EXPECT_EQ(1u, p->GetCannonSprite()->numberOfRunningActions());
    Frames(60);  // five pictures of 0.3 s, once
    EXPECT_EQ(0u, p->GetCannonSprite()->numberOfRunningActions());
}

TEST_F(SeatPanelTest, ALateTeardownOfAnOldViewLeavesTheNewViewsSeats) {
    Open(2010);
    lkpy_GameManager* pOld = view;
    pOld->retain();  // something (a tip's action) keeps the old view alive
    Close();
    Open(2011);
    lkpy_UserInfo* p = Seats()->GetUserInfo(3);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(view, p->GetCannonSprite()->getParent());
    pOld->release();  // the old view's destructor runs now
    ASSERT_EQ(Seats(), lkpy_UserInfoManager::peekInstance());
    EXPECT_EQ(p, Seats()->GetUserInfo(3));
    EXPECT_EQ(view, lkpy_LockFishManager::getInstance()->GetOwner());
    Seats()->SetScore(3, 7);
    EXPECT_EQ(std::string("7"), p->GetScoreLabel()->getString());
}

}  // namespace
