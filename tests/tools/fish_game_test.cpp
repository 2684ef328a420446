// The room server's fish game on a fake room: what a seated player receives (option, scene,
// configuration of the theme's size and a first shoal), traces inside the client's rules, the
// sea topped up as it thins, scene switches with the formations' counts and a quiet sea while a
// formation swims, each table its own sea, and the fish score that comes out of the ledger and
// goes back on exchanging out, standing up or leaving.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "FishGame.h"
#include "ServerProtocol.h"
#include "fake_room_support.h"

using namespace hallserver;
using namespace fakeroom;

namespace {

const DWORD kAlice = 10001, kBob = 10002, kCarol = 10003;

class FishGameTest : public ::testing::Test {
protected:
    void Make(WORD wKind) {
        options.nSeed = 9;
        options.bManualClock = true;
        options.nFishSceneMs = 60000;
        options.nFishSpawnMs = 500;
        game.reset(new FishGame(wKind, 8, options, room));
    }
    void Join(DWORD dwUserID, WORD wChair, int64 lScore, WORD wTable = 0) {
        room.AddPlayer(dwUserID, wChair, lScore, wTable);
        game->SendScene(dwUserID);
    }
    bool Request(DWORD dwUserID, WORD wSub, const Bytes& data) {
        Bytes copy(data);
        return game->OnGameMessage(dwUserID, wSub, copy.empty() ? nullptr : copy.data(), static_cast<WORD>(copy.size()));
    }
    // Every new fish a user received, in order.
    std::vector<CMD_S_FishTrace> Traces(DWORD dwUserID) {
        std::vector<CMD_S_FishTrace> out;
        for (const Bytes& b : room.To(dwUserID, LKPY_SUB_S_FISH_TRACE)) {
            EXPECT_TRUE(LkpyGameMessageSizeOk(game->GetKindID(), LKPY_SUB_S_FISH_TRACE, WORD(b.size())));
            EXPECT_TRUE(LkpyReadFishTraces(b.data(), WORD(b.size()), out));
        }
        return out;
    }

    RoomGameOptions options;
    FakeRoom room;
    std::unique_ptr<FishGame> game;
};

TEST_F(FishGameTest, ASeatedPlayerGetsSceneConfigurationAndAShoal) {
    struct Case {
        WORD kind;
        size_t configSize;
        int kinds;
    };
    for (const Case& c : {Case{2010, 892, 40}, Case{2011, 912, 41}, Case{2012, 912, 41}}) {
        SCOPED_TRACE(c.kind);
        room = FakeRoom();
        Make(c.kind);
        Join(kAlice, 2, 5000);
        ASSERT_EQ(1u, room.To(kAlice, SUBID_GF_OPTION, MAINID_GF_FRAME).size());
        EXPECT_EQ(LKPY_STATUS_PLAY, room.To(kAlice, SUBID_GF_OPTION, MAINID_GF_FRAME)[0][0]);
        const std::vector<Bytes> scenes = room.To(kAlice, SUBID_GF_SCENE, MAINID_GF_FRAME);
        ASSERT_EQ(1u, scenes.size());
        CMD_S_GameStatus scene;
        ASSERT_TRUE(LkpyReadRecord(scenes[0].data(), WORD(scenes[0].size()), scene));
        EXPECT_EQ(5000, int64(scene.user_score));
        const std::vector<Bytes> configs = room.To(kAlice, LKPY_SUB_S_GAME_CONFIG);
        ASSERT_EQ(1u, configs.size());
        EXPECT_EQ(c.configSize, configs[0].size());
        EXPECT_EQ(FishGame::kExchangeCount, Read<int32_t>(configs[0], 8));
        const std::vector<CMD_S_FishTrace> shoal = Traces(kAlice);
        ASSERT_EQ(8u, shoal.size());
        for (const CMD_S_FishTrace& t : shoal) {
            EXPECT_GE(int(t.fish_kind), 0);
            EXPECT_LT(int(t.fish_kind), c.kinds);
            EXPECT_GE(int(t.init_count), 2);
            EXPECT_LE(int(t.init_count), 5);
            EXPECT_EQ(int(t.init_count) == 2 ? 0 : 1, int(t.trace_type));
            // From beyond one side to beyond the other.
            const float x0 = t.init_pos[0].x, x1 = t.init_pos[t.init_count - 1].x;
            EXPECT_TRUE((x0 < 0 && x1 > 1366) || (x0 > 1366 && x1 < 0)) << x0 << " " << x1;
        }
    }
}

TEST_F(FishGameTest, TheSeaIsToppedUpAndEachTableHasItsOwn) {
    Make(2011);
    Join(kAlice, 0, 5000, 0);
    Join(kBob, 0, 5000, 1);
    std::set<int> ids;
    for (int i = 0; i < 10; ++i) game->Advance(500);  // three more a look until the sea is full
    const std::vector<CMD_S_FishTrace> alice = Traces(kAlice);
    EXPECT_EQ(size_t(FishGame::kSeaFish), alice.size());  // nothing has swum off yet
    EXPECT_EQ(size_t(FishGame::kSeaFish), game->FindTable(0)->fish.size());
    for (const CMD_S_FishTrace& t : alice) ids.insert(t.fish_id);
    for (const CMD_S_FishTrace& t : Traces(kBob)) EXPECT_EQ(0u, ids.count(t.fish_id));
    // Fish leave as their time runs out, and others come.
    game->Advance(30000);
    game->Advance(500);
    EXPECT_GT(Traces(kAlice).size(), size_t(FishGame::kSeaFish));
    EXPECT_EQ(size_t(FishGame::kSeaFish), game->FindTable(0)->fish.size());
}

TEST_F(FishGameTest, SceneSwitchesCarryTheFormationsAndQuietTheSea) {
    Make(2010);
    Join(kAlice, 5, 5000);
    for (int s = 0; s < 6; ++s) {
        SCOPED_TRACE(s);
        room.sent.clear();
        game->Advance(options.nFishSceneMs);
        const std::vector<Bytes> switches = room.To(kAlice, LKPY_SUB_S_SWITCH_SCENE);
        ASSERT_EQ(1u, switches.size());
        CMD_S_SwitchScene record;
        ASSERT_TRUE(LkpyReadRecord(switches[0].data(), WORD(switches[0].size()), record));
        EXPECT_EQ(s % 5, int(record.scene_kind));
        EXPECT_EQ(FishGame::FormationFishCount(s % 5), int(record.fish_count));
        std::set<int> ids;
        for (int i = 0; i < record.fish_count; ++i) {
            EXPECT_LT(int(record.fish_kind[i]), 40);
            ids.insert(record.fish_id[i]);
        }
        EXPECT_EQ(size_t(record.fish_count), ids.size());
        // No new fish while the formation comes in and swims.
        game->Advance(FishGame::kSwitchQuietMs - 1);
        EXPECT_TRUE(room.To(kAlice, LKPY_SUB_S_FISH_TRACE).empty());
    }
}

TEST_F(FishGameTest, FishScoreComesFromTheLedgerAndGoesBack) {
    Make(2012);
    Join(kAlice, 1, 2500);
    Join(kCarol, 6, 1800);
    const Bytes in = {1}, out = {0};
    EXPECT_FALSE(Request(kAlice, LKPY_SUB_C_EXCHANGE_FISHSCORE, Bytes()));  // wrong size
    EXPECT_FALSE(Request(kAlice, LKPY_SUB_C_USER_FIRE, Bytes(15, 0)));
    EXPECT_TRUE(Request(kAlice, LKPY_SUB_C_USER_FIRE, Bytes(16, 0)));
    ASSERT_TRUE(Request(kAlice, LKPY_SUB_C_EXCHANGE_FISHSCORE, in));
    ASSERT_TRUE(Request(kAlice, LKPY_SUB_C_EXCHANGE_FISHSCORE, in));
    ASSERT_TRUE(Request(kAlice, LKPY_SUB_C_EXCHANGE_FISHSCORE, in));  // not enough gold for a third
    EXPECT_EQ(500, room.ledger[kAlice]);
    EXPECT_EQ(2000, game->GetFishScore(kAlice));
    // Everyone at the table hears of it.
    const std::vector<Bytes> heard = room.To(kCarol, LKPY_SUB_S_EXCHANGE_FISHSCORE);
    ASSERT_EQ(2u, heard.size());
    EXPECT_EQ(1, Read<WORD>(heard[1], 0));
    EXPECT_EQ(1000, Read<int64>(heard[1], 2));
    EXPECT_EQ(2000, Read<int64>(heard[1], 10));
    // Out: all of it back.
    ASSERT_TRUE(Request(kAlice, LKPY_SUB_C_EXCHANGE_FISHSCORE, out));
    EXPECT_EQ(2500, room.ledger[kAlice]);
    EXPECT_EQ(0, game->GetFishScore(kAlice));
    // Leaving with fish score: it goes back too, and the seat starts empty for the next.
    ASSERT_TRUE(Request(kCarol, LKPY_SUB_C_EXCHANGE_FISHSCORE, in));
    EXPECT_EQ(800, room.ledger[kCarol]);
    game->OnUserLeaving(kCarol);
    EXPECT_EQ(1800, room.ledger[kCarol]);
    room.users.erase(kCarol);
    Join(kBob, 6, 100);
    EXPECT_EQ(0, game->GetFishScore(kBob));
}

}  // namespace
