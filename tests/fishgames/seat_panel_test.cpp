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

// Every seat's score faces its player across the table with its box, except the own seat's,
// which never reads upside down on the device; the multiple labels keep their turn by seat.
TEST_F(SeatPanelTest, TheOwnSeatsScoreNeverReadsUpsideDown) {
    const float boxAngle[8] = {180, 180, 180, 90, 0, 0, 0, 270};
    const float labelTurn[8] = {180, 180, 180, 270, 0, 0, 0, 90};
    for (WORD own : {0, 1, 2, 3, 5, 7}) {
        SCOPED_TRACE(own);
        SitSelf(own);
        Open(2011);
        Seats()->SetScore(own, 1234);  // a score from the room, drawn anew
        for (int seat = 0; seat < 8; ++seat) {
            SCOPED_TRACE(seat);
            lkpy_UserInfo* p = Seats()->GetUserInfo(seat);
            ASSERT_EQ(boxAngle[seat], p->GetScoreBoxSprite()->getRotation());
            // The text's turn on the screen: its box's and its own.
            const float shown = std::fmod(boxAngle[seat] + p->GetScoreLabel()->getRotation(), 360.0f);
            if (seat == own)  // upright, or sideways at a side seat
                EXPECT_FALSE(shown > 90.0f && shown < 270.0f) << shown;
            else
                EXPECT_EQ(0.0f, p->GetScoreLabel()->getRotation());
            EXPECT_EQ(labelTurn[seat], p->GetMultipleLabel()->getRotation());
        }
        EXPECT_EQ(std::string("1234"), Seats()->GetUserInfo(own)->GetScoreLabel()->getString());
        Close();
        viewtest::ClearRoom();
    }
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

namespace {

using namespace fishtest;
using viewtest::XY;

// The server's seat messages as the view receives them.
Bytes Exchange(WORD wChair, int64 lSwap, int64 lTotal) {
    return viewtest::Rec(18).U16(0, wChair).I64(2, lSwap).I64(10, lTotal);
}
Bytes IonTimeout(WORD wChair) { return viewtest::Rec(2).U16(0, wChair); }
Bytes ReturnScore(WORD wChair, int64 lScore) { return viewtest::Rec(12).U16(0, wChair).I64(4, lScore); }
Bytes SceneRecord(const int64 (&seatScores)[8], const int64 (&exchanged)[8], int64 lUserScore) {
    viewtest::Rec r(144);
    for (int i = 0; i < 8; ++i) r.I64(4 + 8 * i, seatScores[i]).I64(68 + 8 * i, exchanged[i]);
    return r.I64(132, lUserScore).I32(140, 0);
}
// The room's echo of a shot of that chair and multiple, charged nCharge (the multiple unless
// given), heading straight down.
Bytes OwnShotEcho(WORD wChair, int nMultiple, int64 lCharge = -1) {
    static int s_nBulletId = 1;
    const float fDown = 3.14159265f;
    std::int32_t bits;
    std::memcpy(&bits, &fDown, 4);
    return viewtest::Rec(32).I32(0, 0).I32(4, s_nBulletId++).U16(8, wChair).U16(10, 0xFFFF).I32(12, bits)
        .I32(16, nMultiple).I32(20, 0).I64(24, lCharge == -1 ? -nMultiple : lCharge);
}
Bytes CatchOf(WORD wChair, int64 lScore) {
    return viewtest::Rec(23).U16(0, wChair).I32(2, 999999).I32(6, 1).I64(11, lScore);
}

class SeatMessagesTest : public FishViewTest {
protected:
    lkpy_UserInfoManager* Seats() { return lkpy_UserInfoManager::getInstance(); }
    std::string ScoreLabel(int seat) { return Seats()->GetUserInfo(seat)->GetScoreLabel()->getString(); }
    // The configuration with another minimum bullet multiple.
    Bytes ConfigWithMinimum(int nMinimum) {
        Bytes config = view->GetKindID() == 2010 ? ConfigOf<CMD_S_GameConfig_Lkpy>(40, 10)
                                                 : ConfigOf<CMD_S_GameConfig>(41, 10);
        std::memcpy(&config[12], &nMinimum, 4);
        return config;
    }
};

TEST_F(SeatMessagesTest, TheConfigurationGivesEverySeatTheMinimumMultiple) {
    Open(2011);
    Seats()->SetCannon(3, 50, CANNON_STATE_ION);
    ASSERT_TRUE(Feed(LKPY_SUB_S_GAME_CONFIG, ConfigWithMinimum(1000)));
    for (int seat = 0; seat < 8; ++seat) {
        EXPECT_EQ(1000, Seats()->GetBulletMultiple(seat));
        EXPECT_EQ(2, Seats()->GetUserInfo(seat)->GetCannonKind());  // the normal cannon of class 2
        EXPECT_EQ(std::string("1000"), Seats()->GetUserInfo(seat)->GetMultipleLabel()->getString());
    }
    // A record of the other theme's size changes nothing.
    EXPECT_FALSE(Feed(LKPY_SUB_S_GAME_CONFIG, Bytes(892, 0)));
    EXPECT_EQ(1000, Seats()->GetBulletMultiple(0));
}

// The seat panels show the fish score our server holds: the scene record's per-seat scores, then
// each exchange, for the own seat too.
TEST_F(SeatMessagesTest, SeatScoresAreTheServersAndTheOwnExchangeCountsOnce) {
    SitSelf(2, 100000);
    Open(2010);
    ASSERT_TRUE(Configure());
    const int64 seat[8] = {0, 0, 500, 0, 0, 7000, 0, 0};
    const int64 exchanged[8] = {0, 0, 500, 0, 0, 7000, 0, 0};
    ASSERT_TRUE(Scene(100, SceneRecord(seat, exchanged, 100000)));
    EXPECT_EQ(std::string("500"), ScoreLabel(2));
    EXPECT_EQ(std::string("7000"), ScoreLabel(5));
    EXPECT_EQ(std::string("0"), ScoreLabel(0));

    // Another seat moves by the record's change.
    ASSERT_TRUE(Feed(LKPY_SUB_S_EXCHANGE_FISHSCORE, Exchange(5, -2000, 5000)));
    EXPECT_EQ(5000, Seats()->GetScore(5));
    EXPECT_EQ(5000, view->GetExchangedScore(5));

    // The own exchange in, echoed by the server: counted once, and the same record again
    // (the server's total unchanged) adds nothing more.
    ASSERT_TRUE(Feed(LKPY_SUB_S_EXCHANGE_FISHSCORE, Exchange(2, 1000, 1500)));
    EXPECT_EQ(std::string("1500"), ScoreLabel(2));
    ASSERT_TRUE(Feed(LKPY_SUB_S_EXCHANGE_FISHSCORE, Exchange(2, 1000, 1500)));
    EXPECT_EQ(std::string("1500"), ScoreLabel(2));
    EXPECT_EQ(1500, view->GetExchangedScore(2));
    // The own plate shows the user score left outside at the ratio 1 : 10.
    EXPECT_EQ(std::string("99850"), viewtest::Text(view, lkpy_GameManager::kScoreTag));

    // A shot paid locally: an exchange answered before the shot shows the room's value, which
    // has not charged it yet; the shot's echo then does.
    Seats()->SetCannonAngle(2, 180);
    Seats()->Fire(2);
    EXPECT_EQ(1490, Seats()->GetScore(2));
    ASSERT_TRUE(Feed(LKPY_SUB_S_EXCHANGE_FISHSCORE, Exchange(2, 1000, 2500)));
    EXPECT_EQ(std::string("2500"), ScoreLabel(2));
    ASSERT_TRUE(Feed(LKPY_SUB_S_USER_FIRE, OwnShotEcho(2, 10)));
    EXPECT_EQ(std::string("2490"), ScoreLabel(2));
    // Exchanging everything out.
    ASSERT_TRUE(Feed(LKPY_SUB_S_EXCHANGE_FISHSCORE, Exchange(2, -2490, 10)));
    EXPECT_EQ(std::string("0"), ScoreLabel(2));

    // Wrong sizes are refused and a chair beyond the table changes nothing.
    EXPECT_FALSE(Feed(LKPY_SUB_S_EXCHANGE_FISHSCORE, Bytes(17, 0)));
    EXPECT_FALSE(Feed(LKPY_SUB_S_EXCHANGE_FISHSCORE, Bytes(19, 0)));
    EXPECT_TRUE(Feed(LKPY_SUB_S_EXCHANGE_FISHSCORE, Exchange(8, 100, 100)));
    EXPECT_TRUE(Feed(LKPY_SUB_S_EXCHANGE_FISHSCORE, Exchange(0xFFFF, 100, 100)));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(i == 5 ? 5000 : 0, Seats()->GetScore(i));
}

TEST_F(SeatMessagesTest, IonTimeOutAndReturnedBulletScore) {
    SitSelf(1);
    Open(2012);
    ASSERT_TRUE(Configure());  // the own multiple is the minimum, 10
    Seats()->SetCannon(4, 1000, CANNON_STATE_ION);
    Seats()->SetCannon(1, 5000, CANNON_STATE_ION);
    ASSERT_EQ(6, Seats()->GetUserInfo(4)->GetCannonKind());
    // Another seat keeps its multiple and gets the normal cannon back.
    ASSERT_TRUE(Feed(LKPY_SUB_S_BULLET_ION_TIMEOUT, IonTimeout(4)));
    EXPECT_EQ(1000, Seats()->GetBulletMultiple(4));
    EXPECT_EQ(2, Seats()->GetUserInfo(4)->GetCannonKind());
    EXPECT_EQ(CANNON_STATE_NORMAL, Seats()->GetUserInfo(4)->GetCannonState());
    // The own seat gets the own multiple's normal cannon and bullet kind.
    ASSERT_TRUE(Feed(LKPY_SUB_S_BULLET_ION_TIMEOUT, IonTimeout(1)));
    EXPECT_EQ(10, Seats()->GetBulletMultiple(1));
    EXPECT_EQ(0, Seats()->GetUserInfo(1)->GetCannonKind());
    EXPECT_EQ(0, view->GetOwnBulletKind());

    Seats()->SetScore(4, 100);
    ASSERT_TRUE(Feed(LKPY_SUB_S_RETURN_BULLET_SCORE, ReturnScore(4, 250)));
    EXPECT_EQ(std::string("350"), ScoreLabel(4));

    // Checked sizes and chairs before anything changes; scores hold at the ends of the range.
    EXPECT_FALSE(Feed(LKPY_SUB_S_BULLET_ION_TIMEOUT, Bytes(3, 0)));
    EXPECT_FALSE(Feed(LKPY_SUB_S_RETURN_BULLET_SCORE, Bytes(11, 0)));
    EXPECT_TRUE(Feed(LKPY_SUB_S_BULLET_ION_TIMEOUT, IonTimeout(8)));
    EXPECT_TRUE(Feed(LKPY_SUB_S_RETURN_BULLET_SCORE, ReturnScore(9, 5)));
    ASSERT_TRUE(Feed(LKPY_SUB_S_RETURN_BULLET_SCORE, ReturnScore(4, INT64_MAX)));
    ASSERT_TRUE(Feed(LKPY_SUB_S_RETURN_BULLET_SCORE, ReturnScore(4, INT64_MAX)));
    EXPECT_EQ(INT64_MAX, Seats()->GetScore(4));
    ASSERT_TRUE(Feed(LKPY_SUB_S_EXCHANGE_FISHSCORE, Exchange(1, 0, INT64_MIN)));
    EXPECT_EQ(INT64_MIN, Seats()->GetScore(1));
    ASSERT_TRUE(Feed(LKPY_SUB_S_EXCHANGE_FISHSCORE, Exchange(1, 0, INT64_MAX)));
    EXPECT_EQ(-1, Seats()->GetScore(1));  // the change held at the top of the range
}

TEST_F(SeatMessagesTest, AUserLeavingEmptiesEverySeatWithoutAUser) {
    SitSelf(2);
    viewtest::AddRoomUser(2, "other", 5, 5000);
    Open(2010);
    ASSERT_TRUE(Feed(LKPY_SUB_S_GAME_CONFIG, ConfigWithMinimum(100)));
    for (int seat : {2, 5, 6}) {
        Seats()->SetCannon(seat, 5000, CANNON_STATE_ION);
        Seats()->SetScore(seat, 700);
        Seats()->SetCannonAngle(seat, 45);
        Seats()->SetSeatState(seat, 1);
    }
    lkpy_LockFishManager::getInstance()->SetLockFishId(6, 33);
    lkpy_LockFishManager::getInstance()->SetLockTarget(6, 300, 300);
    view->OnUserLeave(nullptr, 6, false);
    lkpy_UserInfo* p = Seats()->GetUserInfo(6);
    EXPECT_EQ(100, p->GetBulletMultiple());
    EXPECT_EQ(1, p->GetCannonKind());
    EXPECT_EQ(0, p->GetScore());
    EXPECT_EQ(std::string("0"), p->GetScoreLabel()->getString());
    EXPECT_EQ(0, p->GetSeatState());
    EXPECT_EQ(0, lkpy_LockFishManager::getInstance()->GetLockFishId(6));
    Frames(1);  // nothing turns the empty seat's cannon away again
    EXPECT_EQ(0.0f, p->GetCannonSprite()->getRotation());
    for (int seat : {2, 5}) {  // the seats with users keep everything
        EXPECT_EQ(5000, Seats()->GetBulletMultiple(seat));
        EXPECT_EQ(700, Seats()->GetScore(seat));
        EXPECT_EQ(45.0f, Seats()->GetUserInfo(seat)->GetCannonAngle());
        EXPECT_EQ(1, Seats()->GetUserInfo(seat)->GetSeatState());
    }
    // Without an own record nothing is emptied.
    ClientSocketSink::GetInstance()->m_pSelfUserItem = nullptr;
    view->OnUserLeave(nullptr, 5, false);
    EXPECT_EQ(700, Seats()->GetScore(2));
}

// The own exchange is counted by this view at once and echoed by our server to every seat, the
// asking one included: the seat follows the server's exchanged total, so it counts once, and an
// exchange the server paid otherwise ends at what the server paid.
TEST_F(SeatMessagesTest, TheOwnExchangeCountedAtOnceThenEchoedCountsOnce) {
    SitSelf(2, 100000);
    Open(2010);
    ASSERT_TRUE(Configure());  // 1 user score buys 10 fish score; 1000 a time
    const int64 none[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(Scene(100, SceneRecord(none, none, 100000)));
    testsupport::nullBackend()->sounds.clear();
    Seats()->ExchangeScoreIn(2);
    EXPECT_TRUE(viewtest::Played("lkpy/sounds/mp3/insert"));
    ASSERT_EQ(1u, Sent(LKPY_SUB_C_EXCHANGE_FISHSCORE).size());
    EXPECT_EQ(Bytes{1}, Sent(LKPY_SUB_C_EXCHANGE_FISHSCORE)[0]);
    EXPECT_EQ(std::string("1000"), ScoreLabel(2));
    ASSERT_TRUE(Feed(LKPY_SUB_S_EXCHANGE_FISHSCORE, Exchange(2, 1000, 1000)));
    EXPECT_EQ(std::string("1000"), ScoreLabel(2));

    // Two at once: the first echo shows what the server has paid so far, the second all of it.
    Seats()->ExchangeScoreIn(2);
    Seats()->ExchangeScoreIn(2);
    EXPECT_EQ(3000, Seats()->GetScore(2));
    ASSERT_TRUE(Feed(LKPY_SUB_S_EXCHANGE_FISHSCORE, Exchange(2, 1000, 2000)));
    EXPECT_EQ(2000, Seats()->GetScore(2));
    ASSERT_TRUE(Feed(LKPY_SUB_S_EXCHANGE_FISHSCORE, Exchange(2, 1000, 3000)));
    EXPECT_EQ(3000, Seats()->GetScore(2));

    // The server pays only half of the next one: the seat shows what it paid.
    Seats()->ExchangeScoreIn(2);
    ASSERT_TRUE(Feed(LKPY_SUB_S_EXCHANGE_FISHSCORE, Exchange(2, 500, 3500)));
    EXPECT_EQ(std::string("3500"), ScoreLabel(2));
    EXPECT_EQ(3500, view->GetExchangedScore(2));

    // Everything out, echoed.
    Seats()->ExchangeScoreOut(2);
    EXPECT_EQ(0, Seats()->GetScore(2));
    ASSERT_TRUE(Feed(LKPY_SUB_S_EXCHANGE_FISHSCORE, Exchange(2, -3500, 0)));
    EXPECT_EQ(std::string("0"), ScoreLabel(2));
    EXPECT_EQ(std::string("100000"), viewtest::Text(view, lkpy_GameManager::kScoreTag));
}

// The own seat pays a shot and counts an exchange at once. The room answers each request: a
// shot with its echo, an exchange with the exchange record, and a refused shot or exchange (or
// several refused at once) with the exchange record of the seat's unchanged totals. After every
// record the own seat shows the room's value; an echo arriving after it charges its shot then.
TEST_F(SeatMessagesTest, TheOwnSeatShowsTheRoomsValueAfterEveryRefusal) {
    enum Kind { kFire, kExchangeIn, kExchangeOut, kEcho, kRecord, kCatch };
    struct Step {
        Kind kind;
        int64 a, b;     // echo: charge; record: swap, total; catch: score
        int64 seat;     // the own seat's score after the step
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        int64 exchanged;  // the own exchanged total at the end
    };
    // The scene gives the own seat 500 with 500 exchanged; a shot costs 10, an exchange in
    // buys 1000.
    const Case cases[] = {
        {"a refused shot is given back", {{kFire, 0, 0, 490}, {kRecord, 0, 500, 500}}, 500},
        {"an echoed shot stays paid across a later exchange",
         {{kFire, 0, 0, 490}, {kEcho, -10, 0, 490}, {kRecord, 1000, 1500, 1490}}, 1500},
        {"three refused at once, one answer",
         {{kFire, 0, 0, 490}, {kFire, 0, 0, 480}, {kFire, 0, 0, 470}, {kRecord, 0, 500, 500}}, 500},
        {"the first refused, the second echoed after the answer",
         {{kFire, 0, 0, 490}, {kFire, 0, 0, 480}, {kRecord, 0, 500, 500}, {kEcho, -10, 0, 490}}, 500},
        {"a refused exchange in", {{kExchangeIn, 0, 0, 1500}, {kRecord, 0, 500, 500}}, 500},
        {"a refused exchange out", {{kExchangeOut, 0, 0, 0}, {kRecord, 0, 500, 500}}, 500},
        {"a catch while a refused shot is unanswered",
         {{kFire, 0, 0, 490}, {kCatch, 200, 0, 690}, {kRecord, 0, 500, 700}}, 500},
        {"a shot fired after an exchange is answered after it",
         {{kExchangeIn, 0, 0, 1500}, {kFire, 0, 0, 1490}, {kRecord, 1000, 1500, 1500}, {kEcho, -10, 0, 1490}},
         1500},
        {"the room charges a shot otherwise", {{kFire, 0, 0, 490}, {kEcho, -25, 0, 475}}, 500},
        {"a shot after a refusal is answered by its own echo",
         {{kFire, 0, 0, 490}, {kRecord, 0, 500, 500}, {kFire, 0, 0, 490}, {kEcho, -10, 0, 490},
          {kRecord, 0, 500, 490}},
         500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SitSelf(2, 100000);
        Open(2010);
        ASSERT_TRUE(Configure());  // the own multiple 10; 1 user score buys 10 fish score
        const int64 seat[8] = {0, 0, 500, 0, 0, 0, 0, 0};
        ASSERT_TRUE(Scene(100, SceneRecord(seat, seat, 100000)));
        Seats()->SetCannonAngle(2, 180);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const Step& step = c.steps[i];
            switch (step.kind) {
            case kFire: Seats()->Fire(2); break;
            case kExchangeIn: view->ExchangeScore(true); break;
            case kExchangeOut: view->ExchangeScore(false); break;
            case kEcho: ASSERT_TRUE(Feed(LKPY_SUB_S_USER_FIRE, OwnShotEcho(2, 10, step.a))); break;
            case kRecord: ASSERT_TRUE(Feed(LKPY_SUB_S_EXCHANGE_FISHSCORE, Exchange(2, step.a, step.b))); break;
            case kCatch: ASSERT_TRUE(Feed(LKPY_SUB_S_CATCH_FISH, CatchOf(2, step.a))); break;
            }
            EXPECT_EQ(step.seat, Seats()->GetScore(2));
            EXPECT_EQ(std::to_string(step.seat), ScoreLabel(2));
        }
        EXPECT_EQ(c.exchanged, view->GetExchangedScore(2));
        // After a record the own plate shows the user score left outside at the ratio 1 : 10.
        if (c.steps.back().kind == kRecord) {
            EXPECT_EQ(std::to_string(100000 - c.exchanged / 10), viewtest::Text(view, lkpy_GameManager::kScoreTag));
        }
        Close();
        viewtest::ClearRoom();
    }
}

// A room that never answers the own shots: only so many are paid and sent; the rest are not
// fired at all, so the seat shows no cost that an answer would not settle. Each echo lets one
// more shot go, and the room's record then gives the seat exactly the room's value.
TEST_F(SeatMessagesTest, OnlySoManyOwnShotsWaitForTheRoom) {
    const int64 kMax = static_cast<int64>(lkpy_GameManager::kMaxUnansweredShots);
    SitSelf(2, 100000);
    Open(2010);
    ASSERT_TRUE(Configure());  // the own multiple 10
    const int64 seat[8] = {0, 0, 5000, 0, 0, 0, 0, 0};
    ASSERT_TRUE(Scene(100, SceneRecord(seat, seat, 100000)));
    Seats()->SetCannonAngle(2, 180);
    for (int64 i = 0; i < kMax + 5; ++i) Seats()->Fire(2);
    EXPECT_EQ(static_cast<size_t>(kMax), Sent(LKPY_SUB_C_USER_FIRE).size());
    EXPECT_EQ(5000 - 10 * kMax, Seats()->GetScore(2));

    ASSERT_TRUE(Feed(LKPY_SUB_S_USER_FIRE, OwnShotEcho(2, 10)));
    Seats()->Fire(2);
    Seats()->Fire(2);
    EXPECT_EQ(static_cast<size_t>(kMax + 1), Sent(LKPY_SUB_C_USER_FIRE).size());
    EXPECT_EQ(5000 - 10 * (kMax + 1), Seats()->GetScore(2));

    // The room's answer to the rest: one shot was echoed, the others refused.
    ASSERT_TRUE(Feed(LKPY_SUB_S_EXCHANGE_FISHSCORE, Exchange(2, 0, 5000)));
    EXPECT_EQ(4990, Seats()->GetScore(2));
    EXPECT_EQ(std::string("4990"), ScoreLabel(2));
    Seats()->Fire(2);
    EXPECT_EQ(static_cast<size_t>(kMax + 2), Sent(LKPY_SUB_C_USER_FIRE).size());
}

TEST_F(SeatMessagesTest, ThePanelsButtonsStepTheMultipleExchangeAndLock) {
    SitSelf(3, 100000);
    Open(2011);
    ASSERT_TRUE(Configure());
    const int64 none[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(Scene(100, SceneRecord(none, none, 100000)));
    lkpy_UserInfo* p = Seats()->GetUserInfo(3);
    auto press = [&](int nTag) {
        cocos2d::CCMenu* pMenu = p->MakeButton("lock_Down", cocos2d::CCPoint(10, 10), nTag);
        ASSERT_NE(nullptr, pMenu);
        EXPECT_EQ(nullptr, pMenu->getParent());
        p->OnMenuButton(pMenu->getChildByTag(nTag));
    };
    const int nUp = lkpy_GameManager::StepBulletMultipleUp(10, 10, 9900);
    press(11);
    EXPECT_EQ(nUp, Seats()->GetBulletMultiple(3));
    press(10);
    EXPECT_EQ(10, Seats()->GetBulletMultiple(3));
    press(13);
    EXPECT_EQ(1000, Seats()->GetScore(3));
    press(12);
    EXPECT_EQ(0, Seats()->GetScore(3));
    EXPECT_EQ(2u, Sent(LKPY_SUB_C_EXCHANGE_FISHSCORE).size());
    testsupport::nullBackend()->sounds.clear();
    press(14);  // nothing to lock: the lock stays none
    EXPECT_TRUE(viewtest::Played("lkpy/sounds/mp3/lock"));
    EXPECT_EQ(0, lkpy_LockFishManager::getInstance()->GetLockFishId(3));
    press(99);  // another tag does nothing
    EXPECT_EQ(2u, Sent(LKPY_SUB_C_EXCHANGE_FISHSCORE).size());
}

}  // namespace
