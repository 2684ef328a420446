// A player who sits at a four-player, compare-all or six-player table and never gets ready is
// taken off by the room after its idle limit: the room stands him up and tells him why, in a box
// whose confirmation leaves the game. End to end: the application against our servers on
// 127.0.0.1, the room's game clock moved by the test, the box confirmed by a tap where its button
// is drawn.
#include <gtest/gtest.h>

#include "Ox4GameViewLayer.h"
#include "Ox4TbGameViewLayer.h"
#include "Ox6GameViewLayer.h"
#include "Ox6TableGame.h"
#include "table_road_support.h"

using namespace cocos2d;

namespace {

struct FourPlayer {
    typedef Ox4GameViewLayer View;
    typedef hallserver::Ox4TableGame Game;
    static constexpr WORD kKind = 0, kChairs = 4;
};
struct CompareAll {
    typedef Ox4TbGameViewLayer View;
    typedef hallserver::Ox4TbTableGame Game;
    static constexpr WORD kKind = 163, kChairs = 4;
};
struct SixPlayer {
    typedef Ox6GameViewLayer View;
    typedef hallserver::Ox6TableGame Game;
    static constexpr WORD kKind = 166, kChairs = 6;
};

template <class K>
class IdleRemovalTest : public tableroad::TableRoadTest<typename K::View, typename K::Game> {
protected:
    void SetUp() override {
        tableroad::TableRoadTest<typename K::View, typename K::Game>::SetUp();
        this->StartRoom(K::kKind, K::kChairs, 20000, K::kKind);
    }
};

typedef ::testing::Types<FourPlayer, CompareAll, SixPlayer> Kinds;
TYPED_TEST_SUITE(IdleRemovalTest, Kinds);

TYPED_TEST(IdleRemovalTest, TheBoxOfTheRoomOutlivesTheViewItClosesAndIsConfirmedAtTheTables) {
    this->SitDown(0, 1);
    typename TypeParam::View* pView = this->TheView();
    // He never presses start: the room's limit for one who sat down at a free table passes (its
    // clock only; the client's frames keep to the wall clock): his view's clock and a little
    // more. The room stands him up and tells him in the frame's box, whose confirmation would
    // leave the game.
    const int nLimitMs = TypeParam::Game::kSeatClockMs + hallserver::TableGame::kLateMs;
    for (int nMs = 0; nMs <= nLimitMs; nMs += 500) this->room->AdvanceGameClock(500);
    ASSERT_TRUE(this->Settle([&] {
        std::vector<halltest::Box> boxes = halltest::Boxes(this->m_pScene);
        return boxes.size() == 1 && boxes[0].text == hallserver::kTextIdleLeft;
    }));
    hallserver::RoomUser self;
    ASSERT_TRUE(this->room->GetUser(gameroad::kDemo01, &self));
    EXPECT_EQ(0xFFFF, self.wTableID);
    ASSERT_EQ(pView, this->m->GetGameView());

    // Before he reads it, the view's own 30 s clock runs out (the test ticks through it) and
    // takes the view away; the box stays.
    for (int i = 0; i < 32 && this->m->GetGameView() != nullptr; ++i) testsupport::tick(1.0f);
    testsupport::tick(gameroad::kFrame);
    ASSERT_EQ(nullptr, this->m->GetGameView());
    ASSERT_EQ(1u, halltest::Boxes(this->m_pScene).size());

    // He confirms the box: it closes, and he is at the table list, out of the game.
    testsupport::tap(kAlertButtonPos[2].x, kAlertButtonPos[2].y);
    testsupport::tick(gameroad::kFrame);
    EXPECT_TRUE(halltest::Boxes(this->m_pScene).empty());
    EXPECT_EQ(nullptr, this->m->GetGameView());
    EXPECT_TRUE(this->m->GetGameTable()->isVisible());
    this->LeaveTableAndRoom();
}

}  // namespace
