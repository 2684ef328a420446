// The room server's fish game on a fake room: what a seated player receives (option, scene,
// configuration of the theme's size and a first shoal), traces inside the client's rules, the
// sea topped up as it thins, scene switches with the formations' counts and a quiet sea while a
// formation swims, each table its own sea, and the fish score that comes out of the ledger and
// goes back on exchanging out, standing up or leaving.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "FishGame.h"
#include "ServerProtocol.h"
#include "lkpy_scene_fish_trace.h"
#include "../fake_room_support.h"

using namespace hallserver;
using namespace fakeroom;

namespace {

const DWORD kAlice = 10001, kBob = 10002, kCarol = 10003;

class FishGameTest : public ::testing::Test {
protected:
    FishGameTest() {
        options.nFishBots = 0;       // the people of each case sit where it says
        options.nFishFireGapMs = 0;  // the cases fire as fast as they like; the rate has a case of its own
        options.nSeed = 9;
        options.bManualClock = true;
        options.nFishSceneMs = 60000;
        options.nFishSpawnMs = 500;
    }

    void Make(WORD wKind) { game.reset(new FishGame(wKind, 8, options, room)); }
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

    // Shots, as the client sends them.
    static const int kClassKind = 99;  // the kind of the multiple's class
    static Bytes FireRequest(int nMultiple, int nKind = kClassKind, float fAngle = 3.14159f, int nLock = 0) {
        CMD_C_UserFire r = {nKind == kClassKind ? LkpyBulletClass(nMultiple) : nKind, fAngle, nMultiple, nLock};
        const BYTE* p = reinterpret_cast<const BYTE*>(&r);
        return Bytes(p, p + sizeof(r));
    }
    static Bytes CatchRequest(WORD wChair, int nFishId, const CMD_S_UserFire& bullet) {
        CMD_C_CatchFish r = {wChair, nFishId, bullet.bullet_kind, bullet.bullet_id, bullet.bullet_mulriple};
        const BYTE* p = reinterpret_cast<const BYTE*>(&r);
        return Bytes(p, p + sizeof(r));
    }
    // Fires and returns the fire message the table got (bullet_id 0 when none came).
    CMD_S_UserFire Fire(DWORD dwUserID, int nMultiple, int nLock = 0) {
        const size_t nBefore = room.To(dwUserID, LKPY_SUB_S_USER_FIRE).size();
        EXPECT_TRUE(Request(dwUserID, LKPY_SUB_C_USER_FIRE, FireRequest(nMultiple, kClassKind, 3.14159f, nLock)));
        const std::vector<Bytes> fires = room.To(dwUserID, LKPY_SUB_S_USER_FIRE);
        if (fires.size() <= nBefore) return CMD_S_UserFire{};
        const auto fire = ReadGameRecord<CMD_S_UserFire>(fires.back().data(), WORD(fires.back().size()));
        EXPECT_TRUE(fire);
        return fire.value_or(CMD_S_UserFire{});
    }
    void Exchange(DWORD dwUserID, int nTimes) {
        for (int i = 0; i < nTimes; ++i) ASSERT_TRUE(Request(dwUserID, LKPY_SUB_C_EXCHANGE_FISHSCORE, Bytes{1}));
    }
    template <class Record>
    std::vector<Record> Records(DWORD dwUserID, WORD wSub) {
        std::vector<Record> out;
        for (const Bytes& b : room.To(dwUserID, wSub)) {
            const auto r = ReadGameRecord<Record>(b.data(), WORD(b.size()));
            EXPECT_TRUE(r);
            if (r) out.push_back(*r);
        }
        return out;
    }
    int Multiple(int nFishId) {
        for (const FishGame::LiveFish& f : game->FindTable(0)->fish)
            if (f.nId == nFishId) return f.nMultiple;
        return -1;
    }
    bool Alive(int nFishId) { return Multiple(nFishId) >= 0; }
    const FishGame::LiveFish* Find(int nFishId) {
        for (const FishGame::LiveFish& f : game->FindTable(0)->fish)
            if (f.nId == nFishId) return &f;
        return nullptr;
    }
    // Alice at chair 2 with fish score to catch sweep fish (every judged hit catches), Bob at 7.
    void SweeperAndWatcher(WORD wKind) {
        options.eFishCatch = RoomGameOptions::FISH_CATCH_ALWAYS;
        options.nFishIonPercent = 0;
        Make(wKind);
        Join(kAlice, 2, 1000000);
        Join(kBob, 7, 1000);
        Exchange(kAlice, 100);
    }
    // Moves the clock on until every client shows the fish (new fish start beyond the edge).
    void SwimIntoView(const std::vector<int>& ids) {
        for (int i = 0; i < 100; ++i) {
            bool bAll = true;
            for (int nId : ids) bAll = bAll && Find(nId) != nullptr && game->IsSweepable(*Find(nId));
            if (bAll) return;
            game->Advance(100);
        }
        ADD_FAILURE() << "the fish never came into view";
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
        const auto scene = ReadGameRecord<CMD_S_GameStatus>(scenes[0].data(), WORD(scenes[0].size()));
        ASSERT_TRUE(scene);
        EXPECT_EQ(5000, int64(scene->user_score));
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
        const auto record = ReadGameRecord<CMD_S_SwitchScene>(switches[0].data(), WORD(switches[0].size()));
        ASSERT_TRUE(record);
        EXPECT_EQ(s % 5, int(record->scene_kind));
        EXPECT_EQ(FishGame::FormationFishCount(s % 5), int(record->fish_count));
        std::set<int> ids;
        for (int i = 0; i < record->fish_count; ++i) {
            EXPECT_LT(int(record->fish_kind[i]), 40);
            ids.insert(record->fish_id[i]);
        }
        EXPECT_EQ(size_t(record->fish_count), ids.size());
        // No new fish while the formation comes in and swims.
        game->Advance(FishGame::kSwitchQuietMs - 1);
        EXPECT_TRUE(room.To(kAlice, LKPY_SUB_S_FISH_TRACE).empty());
    }
}

// The last frame after the slide at which a client shows the fish of a path on the screen,
// stepping it as the client does: a point a frame, the waiting point shown the stay's frames
// more.
struct Shown {
    int nLast = -1;
};
Shown ClientShows(const TraceList& path, std::uint64_t nStayIndex, std::uint64_t nStayLength) {
    Shown shown;
    size_t nIndex = 0;
    std::uint64_t nWaited = 0;
    for (int f = 1;; ++f) {
        if (nStayLength > 0 && nIndex == nStayIndex && nWaited < nStayLength) {
            ++nWaited;
        } else {
            if (nIndex + 1 >= path.size()) return shown;
            ++nIndex;
        }
        const TracePoint& p = path[nIndex];
        if (p.x > 0 && p.x < 1280 && p.y > 0 && p.y < 768) shown.nLast = f;
    }
}

// What the clients of a table show of each fish of a formation (formation 2 at both ends of the
// columns' random offsets: the room must serve the client that shows a fish longest).
std::vector<Shown> FormationShows(int nSceneKind) {
    const int nCount = FishGame::FormationFishCount(nSceneKind);
    std::vector<Shown> shows(nCount);
    for (int nOffset : {0, 1000}) {
        std::vector<TraceList> paths(nCount);
        SceneKind2Stays stays;
        switch (nSceneKind) {
            case 0: BuildSceneKind1Trace(paths.data(), 1280, 768); break;
            case 1:
                BuildSceneKind2Trace(paths.data(), &stays, 1280, 768,
                                     nOffset == 0 ? [](int) { return 0; } : [](int spread) { return spread - 1; });
                break;
            case 2: BuildSceneKind3Trace(paths.data(), 1280, 768); break;
            case 3: BuildSceneKind4Trace(paths.data(), 1280, 768); break;
            default: BuildSceneKind5Trace(paths.data(), 1280, 768); break;
        }
        for (int i = 0; i < nCount; ++i) {
            const bool bColumn = nSceneKind == 1 && i < SCENE_KIND_2_COLUMN_FISH, bRow = nSceneKind == 1 && !bColumn;
            const Shown one = ClientShows(paths[i], bColumn ? stays.stayIndex[i] : 0,
                                          bColumn ? stays.firstStayLength : bRow ? stays.secondStayLength : 0);
            shows[i].nLast = std::max(shows[i].nLast, one.nLast);
        }
    }
    return shows;
}

// A formation fish can be caught for as long as any client shows it: the room keeps it until
// the background has slid in and its path, as the clients build it, has taken it off the screen,
// and forgets it soon after (a path may run on far beyond the screen).
TEST_F(FishGameTest, FormationFishLiveAsLongAsTheClientsShowThem) {
    options.nFishSceneMs = 600000;  // the cases switch by hand
    Make(2010);
    Join(kAlice, 3, 5000);
    const double kFrameMs = 1000.0 / 33;
    for (int nSceneKind = 0; nSceneKind < 5; ++nSceneKind) {
        SCOPED_TRACE(nSceneKind);
        game->SwitchScene(0);
        const std::vector<FishGame::LiveFish> sea = game->FindTable(0)->fish;
        std::vector<int> ids;
        for (const FishGame::LiveFish& f : sea)
            if (f.nSceneKind == nSceneKind) ids.push_back(f.nId);
        ASSERT_EQ(size_t(FishGame::FormationFishCount(nSceneKind)), ids.size());
        const std::vector<Shown> shows = FormationShows(nSceneKind);
        int nLongestMs = 0;
        for (const Shown& shown : shows) nLongestMs = std::max(nLongestMs, int((160 + shown.nLast) * kFrameMs));
        if (nSceneKind == 1 || nSceneKind == 3) {
            EXPECT_GT(nLongestMs, 55000);  // formations 2 and 4 stay long
        }
        int nNowMs = 0;
        for (int nStepMs = 250; nNowMs <= nLongestMs + 3000; nNowMs += nStepMs) {
            game->Advance(nStepMs);
            for (size_t i = 0; i < ids.size(); ++i) {
                const double fLastShownMs = (160 + shows[i].nLast) * kFrameMs;
                if (nNowMs + nStepMs <= fLastShownMs) {
                    ASSERT_TRUE(Alive(ids[i])) << "fish " << i << " at " << nNowMs;
                }
                if (nNowMs >= fLastShownMs + 2000) {
                    ASSERT_FALSE(Alive(ids[i])) << "fish " << i << " at " << nNowMs;
                }
            }
        }
    }
}

// A sweep takes only fish that every client shows: while the background slides in, the
// formation's fish wait off the screen (formation 5's rings would be on it) and no client could
// kill them; once they swim, those on the screen go and those still outside stay.
TEST_F(FishGameTest, ASweepTakesOnlyTheFishEveryClientShows) {
    options.nFishSceneMs = 600000;   // the case switches by hand
    options.nFishSpawnMs = 60000000; // and puts the fish of ours it wants
    SweeperAndWatcher(2012);
    // A sweep of kind 23 whose catcher lists every fish of the table, as a hostile client might.
    const auto sweepAll = [&]() {
        const int nSweep = game->PutFish(0, 23);
        const CMD_S_UserFire bullet = Fire(kAlice, 100);
        EXPECT_TRUE(Request(kAlice, LKPY_SUB_C_CATCH_FISH, CatchRequest(2, nSweep, bullet)));
        game->Advance(0);
        CMD_C_CatchSweepFish list;
        std::memset(&list, 0, sizeof(list));
        list.chair_id = 2;
        list.fish_id = nSweep;
        for (const FishGame::LiveFish& f : game->FindTable(0)->fish)
            if (list.catch_fish_count < LKPY_MAX_SWEEP_FISH) list.catch_fish_id[list.catch_fish_count++] = f.nId;
        const BYTE* p = reinterpret_cast<const BYTE*>(&list);
        room.sent.clear();
        EXPECT_TRUE(Request(kAlice, LKPY_SUB_C_CATCH_SWEEP_FISH, Bytes(p, p + sizeof(list))));
        std::set<int> taken;
        for (const CMD_S_CatchSweepFishResult& r : Records<CMD_S_CatchSweepFishResult>(kBob, LKPY_SUB_S_CATCH_SWEEP_FISH_RESULT))
            for (int k = 0; k < r.catch_fish_count; ++k) taken.insert(int(r.catch_fish_id[k]));
        return taken;
    };
    const auto formationFish = [&]() {
        size_t n = 0;
        for (const FishGame::LiveFish& f : game->FindTable(0)->fish) n += f.nSceneKind >= 0;
        return n;
    };
    for (int s = 0; s < 3; ++s) game->SwitchScene(0);
    game->Advance(100000);  // every fish has swum its path: an empty sea
    ASSERT_TRUE(game->FindTable(0)->fish.empty());

    // Formation 4, twenty seconds on: some of its diagonal files cross the screen, some are still
    // to come. Those on the screen go, those outside stay.
    game->SwitchScene(0);
    game->Advance(20000);
    std::set<int> onScreen, offScreen;
    for (const FishGame::LiveFish& f : game->FindTable(0)->fish) {
        float x = 0, y = 0;
        ASSERT_TRUE(game->FishScreenPosition(f, &x, &y));
        (x > 0 && x < 1280 && y > 0 && y < 768 ? onScreen : offScreen).insert(f.nId);
    }
    ASSERT_FALSE(onScreen.empty());
    ASSERT_FALSE(offScreen.empty());
    std::set<int> taken = sweepAll();
    EXPECT_FALSE(taken.empty());
    for (int nId : taken) EXPECT_EQ(1u, onScreen.count(nId)) << nId;
    for (int nId : offScreen) EXPECT_TRUE(Alive(nId)) << nId;
    game->Advance(100000);
    ASSERT_TRUE(game->FindTable(0)->fish.empty());

    // Formation 5 while the background slides in: its rings wait, a fish of ours swims into view.
    game->SwitchScene(0);
    const int nSeen = game->PutFish(0, 5);
    SwimIntoView({nSeen});
    ASSERT_LT(game->FindTable(0)->nSinceSwitchMs, 4848);  // 160 client frames
    taken = sweepAll();
    EXPECT_EQ(std::set<int>{nSeen}, taken);
    EXPECT_EQ(size_t(FishGame::FormationFishCount(4)), formationFish());
}

struct Point {
    float x, y;
};
// A trace's Bezier curve at parameter u (de Casteljau).
Point Bezier(const CMD_S_FishTrace& trace, float u) {
    Point p[5];
    const int n = trace.init_count;
    for (int i = 0; i < n; ++i) p[i] = {trace.init_pos[i].x, trace.init_pos[i].y};
    for (int level = n - 1; level > 0; --level)
        for (int i = 0; i < level; ++i) p[i] = {p[i].x + (p[i + 1].x - p[i].x) * u, p[i].y + (p[i + 1].y - p[i].y) * u};
    return p[0];
}

// A person who sits down at a running table gets every fish in flight at once, each from where
// the others see it now: a fish of ours on the rest of its trace (to the same end), a formation
// fish straight from its place to the end of its path; the table's others hear nothing of it,
// and a second scene for him sends nothing twice.
TEST_F(FishGameTest, ALatecomerGetsTheFishInFlightFromWhereTheySwim) {
    Make(2011);
    Join(kAlice, 0, 5000);
    game->Advance(7000);
    game->SwitchScene(0);
    game->Advance(3000);  // old fish still swim, formation 1 waits for the slide
    game->PutFish(0, 30);
    game->Advance(9000);  // formation 1 swims, a few fish of ours too
    const std::vector<FishGame::LiveFish> sea = game->FindTable(0)->fish;
    room.sent.clear();
    Join(kBob, 6, 5000);
    std::vector<CMD_S_FishTrace> traces;
    for (const Bytes& b : room.To(kBob, LKPY_SUB_S_FISH_TRACE)) {
        EXPECT_LE(b.size(), 16384u);
        ASSERT_TRUE(LkpyReadFishTraces(b.data(), WORD(b.size()), traces));
    }
    EXPECT_TRUE(room.To(kAlice, LKPY_SUB_S_FISH_TRACE).empty());
    ASSERT_EQ(sea.size(), traces.size());
    size_t nFormation = 0, nOurs = 0;
    for (const CMD_S_FishTrace& t : traces) {
        const FishGame::LiveFish* pFish = Find(t.fish_id);
        ASSERT_NE(nullptr, pFish);
        EXPECT_EQ(pFish->nKind, int(t.fish_kind));
        // It starts where the others see it now.
        float x = 0, y = 0, sx = 0, sy = 0;
        const bool bSwims = game->FishScreenPosition(*pFish, &x, &y);
        LkpyServerToScreen(t.init_pos[0].x, t.init_pos[0].y, sx, sy);
        if (bSwims) {
            EXPECT_NEAR(x, sx, 2.0f) << t.fish_id;
            EXPECT_NEAR(y, sy, 2.0f) << t.fish_id;
        }
        if (pFish->nSceneKind >= 0) {
            ++nFormation;
            EXPECT_EQ(2, int(t.init_count));
            EXPECT_EQ(0, int(t.trace_type));
            continue;
        }
        ++nOurs;
        EXPECT_TRUE(bSwims);
        // The rest of its own trace: the same end, as many points, the same kind of line.
        const int n = pFish->trace.init_count;
        EXPECT_EQ(n, int(t.init_count));
        EXPECT_EQ(pFish->trace.trace_type, t.trace_type);
        EXPECT_NEAR(pFish->trace.init_pos[n - 1].x, t.init_pos[n - 1].x, 0.01f);
        EXPECT_NEAR(pFish->trace.init_pos[n - 1].y, t.init_pos[n - 1].y, 0.01f);
        if (t.trace_type == 0) continue;
        // A curve's rest is the same curve: its middle lies on the old one, as far along.
        const Point mid = Bezier(t, 0.5f);
        float fBest = 1e9f;
        for (int k = 0; k <= 1000; ++k) {
            const Point on = Bezier(pFish->trace, k / 1000.0f);
            fBest = std::min(fBest, std::hypot(on.x - mid.x, on.y - mid.y));
        }
        EXPECT_LT(fBest, 2.0f) << t.fish_id;
    }
    EXPECT_EQ(size_t(FishGame::FormationFishCount(0)), nFormation);
    EXPECT_GT(nOurs, 0u);
    // His client asks for the scene again: no fish twice.
    const size_t nSent = room.To(kBob, LKPY_SUB_S_FISH_TRACE).size();
    game->SendScene(kBob);
    EXPECT_EQ(nSent, room.To(kBob, LKPY_SUB_S_FISH_TRACE).size());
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

// The client counts its own exchange at once and then follows the totals the server sends
// back. A refused exchange is answered to the asker with the seat's unchanged totals, so a
// client that counted it (its rule buys what little gold is left) does not keep fish score the
// server never gave; the others at the table hear nothing of it.
TEST_F(FishGameTest, ARefusedExchangeIsAnsweredWithTheUnchangedTotals) {
    Make(2011);
    Join(kAlice, 5, 1500);
    Join(kCarol, 6, 1800);
    const Bytes in = {1}, out = {0};
    ASSERT_TRUE(Request(kAlice, LKPY_SUB_C_EXCHANGE_FISHSCORE, in));
    ASSERT_TRUE(Request(kAlice, LKPY_SUB_C_EXCHANGE_FISHSCORE, in));  // 500 gold left: refused
    EXPECT_EQ(500, room.ledger[kAlice]);
    EXPECT_EQ(1000, game->GetFishScore(kAlice));
    std::vector<Bytes> told = room.To(kAlice, LKPY_SUB_S_EXCHANGE_FISHSCORE);
    ASSERT_EQ(2u, told.size());
    EXPECT_EQ(5, Read<WORD>(told[1], 0));
    EXPECT_EQ(0, Read<int64>(told[1], 2));
    EXPECT_EQ(1000, Read<int64>(told[1], 10));
    EXPECT_EQ(1u, room.To(kCarol, LKPY_SUB_S_EXCHANGE_FISHSCORE).size());

    // Out with an unwritable ledger: refused, the fish score stays and the asker is told so.
    game->Advance(FishGame::kRefusalAnswerMs);
    room.ledger.erase(kAlice);
    ASSERT_TRUE(Request(kAlice, LKPY_SUB_C_EXCHANGE_FISHSCORE, out));
    EXPECT_EQ(1000, game->GetFishScore(kAlice));
    told = room.To(kAlice, LKPY_SUB_S_EXCHANGE_FISHSCORE);
    ASSERT_EQ(3u, told.size());
    EXPECT_EQ(0, Read<int64>(told[2], 2));
    EXPECT_EQ(1000, Read<int64>(told[2], 10));
    EXPECT_EQ(1u, room.To(kCarol, LKPY_SUB_S_EXCHANGE_FISHSCORE).size());
}

TEST_F(FishGameTest, RefusedFiresChangeNothingAndAFireCostsItsMultiple) {
    Make(2011);
    Join(kAlice, 1, 10000);
    Join(kBob, 5, 10000);
    Exchange(kAlice, 1);  // 1000 fish score
    const int nFish = game->FindTable(0)->fish.front().nId;
    struct Case {
        const char* what;
        Bytes request;
    };
    const Case refused[] = {
        {"multiple below the range", FireRequest(FishGame::kMinBulletMultiple - 1)},
        {"multiple above the range", FireRequest(FishGame::kMaxBulletMultiple + 1)},
        {"kind beyond the ion kinds", FireRequest(10, 8)},
        {"negative kind", FireRequest(10, -2)},
        {"kind of another class", FireRequest(10, 1)},
        {"ion kind of another class", FireRequest(100, 4)},
        {"angle not a number", FireRequest(10, 0, std::nanf(""))},
        {"more than the fish score", FireRequest(2000)},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        game->Advance(FishGame::kRefusalAnswerMs);
        room.sent.clear();
        EXPECT_TRUE(Request(kAlice, LKPY_SUB_C_USER_FIRE, c.request));
        EXPECT_TRUE(room.To(kAlice, LKPY_SUB_S_USER_FIRE).empty());
        EXPECT_TRUE(room.To(kBob, LKPY_SUB_S_USER_FIRE).empty());
        EXPECT_EQ(1000, game->GetFishScore(kAlice));
        // Her client paid for the shot when it sent it: she alone is told the seat's totals.
        const std::vector<CMD_S_ExchangeFishScore> told = Records<CMD_S_ExchangeFishScore>(kAlice, LKPY_SUB_S_EXCHANGE_FISHSCORE);
        ASSERT_EQ(1u, told.size());
        EXPECT_EQ(1, int(told[0].chair_id));
        EXPECT_EQ(0, int64(told[0].swap_fish_score));
        EXPECT_EQ(1000, int64(told[0].exchange_fish_score));
        EXPECT_TRUE(room.To(kBob, LKPY_SUB_S_EXCHANGE_FISHSCORE).empty());
    }
    // Bob has no fish score at all.
    EXPECT_EQ(0, int(Fire(kBob, 10).bullet_id));

    // Accepted: everyone hears of it with the seat's score change and a bullet id of ours; a
    // lock on a living fish is passed on, one on a fish that is not there is dropped.
    room.sent.clear();
    const CMD_S_UserFire first = Fire(kAlice, 100, nFish);
    const CMD_S_UserFire second = Fire(kAlice, 900, 424242);
    EXPECT_EQ(0, game->GetFishScore(kAlice));
    ASSERT_EQ(2u, room.To(kBob, LKPY_SUB_S_USER_FIRE).size());
    EXPECT_EQ(1, int(first.chair_id));
    EXPECT_EQ(1, int(first.bullet_kind));
    EXPECT_EQ(100, int(first.bullet_mulriple));
    EXPECT_EQ(-100, int64(first.fish_score));
    EXPECT_EQ(nFish, int(first.lock_fishid));
    EXPECT_EQ(0xFFFF, int(first.android_chairid));
    EXPECT_EQ(0, int(second.lock_fishid));
    EXPECT_GT(int(first.bullet_id), 0);
    EXPECT_NE(int(first.bullet_id), int(second.bullet_id));
    EXPECT_EQ(0, int(Fire(kAlice, 10).bullet_id));  // nothing left
}

// A person fires no faster than his client's cool-down lets him (ten or eleven frames between
// shots, auto fire every half second), with a little room for a burst; a flood gets the burst
// and nothing more, and its refusals are answered at most once a client frame, with the latest
// totals, to the flooder alone.
TEST_F(FishGameTest, FiresComeNoFasterThanTheClientsCoolDown) {
    options.nFishFireGapMs = RoomGameOptions().nFishFireGapMs;
    options.nFishBulletLifeMs = 1000000;  // the shots stay in flight: the score only goes down
    const struct {
        const char* what;
        int nStepMs;    // between two shots
        int nShots;
        int nLeast, nMost;  // shots taken
    } paces[] = {
        {"ten frames", 303, 100, 100, 100},
        {"eleven frames", 333, 100, 100, 100},
        {"auto fire", 500, 40, 40, 40},
        {"three times the client's pace", 100, 100, FishGame::kFireBurst + 9900 / 270, FishGame::kFireBurst + 9900 / 270},
        {"all at once", 0, 1000, FishGame::kFireBurst, FishGame::kFireBurst},
    };
    for (const auto& pace : paces) {
        SCOPED_TRACE(pace.what);
        room = FakeRoom();
        Make(2011);
        Join(kAlice, 1, 10000000);
        Join(kBob, 5, 10000);
        Exchange(kAlice, 100);
        room.sent.clear();
        int nTaken = 0;
        for (int i = 0; i < pace.nShots; ++i) {
            if (i > 0) game->Advance(pace.nStepMs);
            if (Fire(kAlice, 10).bullet_id != 0) ++nTaken;
        }
        EXPECT_GE(nTaken, pace.nLeast);
        EXPECT_LE(nTaken, pace.nMost);
        EXPECT_EQ(size_t(nTaken), room.To(kBob, LKPY_SUB_S_USER_FIRE).size());
        EXPECT_EQ(100000 - 10 * std::min(nTaken, FishGame::kMaxBulletsInFlight), game->GetFishScore(kAlice));
        EXPECT_TRUE(room.To(kBob, LKPY_SUB_S_EXCHANGE_FISHSCORE).empty());
    }
    // The flood's refusals: one answer at once, one more when the frame is over, none after.
    EXPECT_EQ(1u, room.To(kAlice, LKPY_SUB_S_EXCHANGE_FISHSCORE).size());
    game->Advance(FishGame::kRefusalAnswerMs - 1);
    EXPECT_EQ(1u, room.To(kAlice, LKPY_SUB_S_EXCHANGE_FISHSCORE).size());
    game->Advance(1);
    ASSERT_EQ(2u, room.To(kAlice, LKPY_SUB_S_EXCHANGE_FISHSCORE).size());
    game->Advance(1000);
    EXPECT_EQ(2u, room.To(kAlice, LKPY_SUB_S_EXCHANGE_FISHSCORE).size());
}

TEST_F(FishGameTest, HitReportsForShotsTheSeatDidNotFireGainNothing) {
    options.eFishCatch = RoomGameOptions::FISH_CATCH_ALWAYS;  // any report we took would pay
    options.nFishIonPercent = 0;
    Make(2012);
    Join(kAlice, 0, 10000);
    Join(kBob, 3, 10000);
    Exchange(kAlice, 2);
    Exchange(kBob, 2);
    const std::vector<FishGame::LiveFish> sea = game->FindTable(0)->fish;
    ASSERT_GE(sea.size(), 3u);
    const int nFishA = sea[0].nId, nFishB = sea[1].nId, nFishC = sea[2].nId;
    const CMD_S_UserFire alice = Fire(kAlice, 50);
    const CMD_S_UserFire bob = Fire(kBob, 50);
    CMD_S_UserFire never = alice;
    never.bullet_id = alice.bullet_id + 1000;
    CMD_S_UserFire otherMultiple = alice;
    otherMultiple.bullet_mulriple = 9000;
    CMD_S_UserFire otherKind = alice;
    otherKind.bullet_kind = 3;
    room.sent.clear();
    struct Case {
        const char* what;
        DWORD from;
        Bytes request;
    };
    const Case cheats[] = {
        {"a bullet never fired", kAlice, CatchRequest(0, nFishA, never)},
        {"another seat's bullet", kAlice, CatchRequest(3, nFishA, bob)},
        {"own bullet under another chair", kAlice, CatchRequest(3, nFishA, alice)},
        {"another multiple", kAlice, CatchRequest(0, nFishA, otherMultiple)},
        {"another kind", kAlice, CatchRequest(0, nFishA, otherKind)},
        {"a fish that never swam", kAlice, CatchRequest(0, 999999, alice)},
        {"a chair beyond the table", kAlice, CatchRequest(9, nFishA, alice)},
    };
    for (const Case& c : cheats) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(Request(c.from, LKPY_SUB_C_CATCH_FISH, c.request));
        game->Advance(0);
        EXPECT_TRUE(room.To(kAlice, LKPY_SUB_S_CATCH_FISH).empty());
        EXPECT_TRUE(Alive(nFishA));
    }
    EXPECT_EQ(1950, game->GetFishScore(kAlice));
    EXPECT_EQ(1950, game->GetFishScore(kBob));

    // The honest report pays once; the same bullet again, or on the dead fish, pays nothing.
    const int64 lPay = 50LL * Multiple(nFishA);
    ASSERT_TRUE(Request(kAlice, LKPY_SUB_C_CATCH_FISH, CatchRequest(0, nFishA, alice)));
    game->Advance(0);
    EXPECT_EQ(1950 + lPay, game->GetFishScore(kAlice));
    EXPECT_FALSE(Alive(nFishA));
    ASSERT_EQ(1u, room.To(kBob, LKPY_SUB_S_CATCH_FISH).size());
    for (int nFish : {nFishA, nFishB}) {
        EXPECT_TRUE(Request(kAlice, LKPY_SUB_C_CATCH_FISH, CatchRequest(0, nFish, alice)));
        game->Advance(0);
    }
    EXPECT_TRUE(Request(kBob, LKPY_SUB_C_CATCH_FISH, CatchRequest(3, nFishA, bob)));  // dead fish
    game->Advance(0);
    EXPECT_EQ(1u, room.To(kBob, LKPY_SUB_S_CATCH_FISH).size());
    EXPECT_EQ(1950 + lPay, game->GetFishScore(kAlice));
    EXPECT_TRUE(Alive(nFishB));
    // Bob's bullet is still his: it catches fish C.
    ASSERT_TRUE(Request(kBob, LKPY_SUB_C_CATCH_FISH, CatchRequest(3, nFishC, bob)));
    game->Advance(0);
    EXPECT_EQ(1950 + 50LL * sea[2].nMultiple, game->GetFishScore(kBob));
}

TEST_F(FishGameTest, ACatchPaysBulletTimesFishMultipleAtMostTwoFishANet) {
    options.eFishCatch = RoomGameOptions::FISH_CATCH_ALWAYS;
    options.nFishIonPercent = 0;
    Make(2011);
    Join(kAlice, 4, 1000000);
    Exchange(kAlice, 100);
    const struct {
        int multiple;
        int kind;
    } cases[] = {{10, 0}, {100, 9}, {990, 15}, {5000, 19}, {9900, 40}};
    int64 lExpected = 100000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const int nFish = game->PutFish(0, c.kind);
        const CMD_S_UserFire bullet = Fire(kAlice, c.multiple);
        ASSERT_TRUE(Request(kAlice, LKPY_SUB_C_CATCH_FISH, CatchRequest(4, nFish, bullet)));
        room.sent.clear();
        game->Advance(0);
        const std::vector<CMD_S_CatchFish> catches = Records<CMD_S_CatchFish>(kAlice, LKPY_SUB_S_CATCH_FISH);
        ASSERT_EQ(1u, catches.size());
        const int64 lPay = int64(c.multiple) * FishGame::KindValues(c.kind).nMultiple;
        EXPECT_EQ(lPay, int64(catches[0].fish_score));
        EXPECT_EQ(nFish, int(catches[0].fish_id));
        EXPECT_EQ(c.kind, int(catches[0].fish_kind));
        lExpected += lPay - c.multiple;
        EXPECT_EQ(lExpected, game->GetFishScore(kAlice));
    }
    // One net over three fish: the first two are judged, the third report is refused.
    const int f1 = game->PutFish(0, 3), f2 = game->PutFish(0, 4), f3 = game->PutFish(0, 5);
    const CMD_S_UserFire net = Fire(kAlice, 20);
    for (int f : {f1, f2, f3}) ASSERT_TRUE(Request(kAlice, LKPY_SUB_C_CATCH_FISH, CatchRequest(4, f, net)));
    game->Advance(0);
    lExpected += 20LL * (FishGame::KindValues(3).nMultiple + FishGame::KindValues(4).nMultiple) - 20;
    EXPECT_EQ(lExpected, game->GetFishScore(kAlice));
    EXPECT_FALSE(Alive(f1));
    EXPECT_FALSE(Alive(f2));
    EXPECT_TRUE(Alive(f3));
    // The same fish twice in one net counts once.
    const int f4 = game->PutFish(0, 1);
    const CMD_S_UserFire twice = Fire(kAlice, 10);
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(Request(kAlice, LKPY_SUB_C_CATCH_FISH, CatchRequest(4, f4, twice)));
    game->Advance(0);
    lExpected += 10LL * FishGame::KindValues(1).nMultiple - 10;
    EXPECT_EQ(lExpected, game->GetFishScore(kAlice));
}

// What a seat is shown to have caught is in the ledger's seat before the catch is shown (a crash
// right after it takes nothing back); a catch the store can neither keep nor owe is not made:
// the fish lives, and the shot had no chance, so its cost comes back.
TEST_F(FishGameTest, ACatchIsInTheLedgersSeatBeforeItIsShown) {
    options.eFishCatch = RoomGameOptions::FISH_CATCH_ALWAYS;
    options.nFishIonPercent = 0;
    Make(2011);
    Join(kAlice, 4, 1000000);
    Exchange(kAlice, 100);
    const auto toGold = [](int64 lFish) {
        return lFish * FishGame::kExchangeRatioUserScore / FishGame::kExchangeRatioFishScore;
    };
    for (const int nKind : {0, 9, 15}) {
        SCOPED_TRACE(nKind);
        Fire(kAlice, 50);  // a shot since the last durable point goes with the catch
        const int nFish = game->PutFish(0, nKind);
        const CMD_S_UserFire bullet = Fire(kAlice, 100);
        room.sent.clear();
        ASSERT_TRUE(Request(kAlice, LKPY_SUB_C_CATCH_FISH, CatchRequest(4, nFish, bullet)));
        game->Advance(0);
        ASSERT_EQ(1u, Records<CMD_S_CatchFish>(kAlice, LKPY_SUB_S_CATCH_FISH).size());
        EXPECT_EQ(toGold(game->GetFishScore(kAlice)), room.seats[kAlice]) << "shown, not in the ledger";
    }

    room.bStoreFails = true;
    const int64 lSeat = room.seats[kAlice], lFishScore = game->GetFishScore(kAlice);
    const int nFish = game->PutFish(0, 9);
    const CMD_S_UserFire bullet = Fire(kAlice, 100);
    room.sent.clear();
    ASSERT_TRUE(Request(kAlice, LKPY_SUB_C_CATCH_FISH, CatchRequest(4, nFish, bullet)));
    game->Advance(0);
    EXPECT_TRUE(Records<CMD_S_CatchFish>(kAlice, LKPY_SUB_S_CATCH_FISH).empty()) << "a catch not stored was shown";
    EXPECT_TRUE(Alive(nFish));
    EXPECT_EQ(1u, room.To(kAlice, LKPY_SUB_S_RETURN_BULLET_SCORE).size());
    EXPECT_EQ(lFishScore, game->GetFishScore(kAlice));
    EXPECT_EQ(lSeat, room.seats[kAlice]);
}

TEST_F(FishGameTest, TheReturnRateHoldsHoweverManyFishAClientClaims) {
    // Each shot claims two fish: the seat still wins back about the return rate.
    options.nFishReturnPercent = 90;
    options.nFishIonPercent = 0;
    Make(2010);
    Join(kAlice, 2, 100000000);
    Exchange(kAlice, 20000);
    const int nShots = 20000;
    for (int i = 0; i < nShots; ++i) {
        if (game->FindTable(0)->fish.size() < 2) game->SwitchScene(0);
        const std::vector<FishGame::LiveFish>& sea = game->FindTable(0)->fish;
        const int a = sea[0].nId, b = sea[1].nId;
        const CMD_S_UserFire bullet = Fire(kAlice, 100);
        ASSERT_TRUE(Request(kAlice, LKPY_SUB_C_CATCH_FISH, CatchRequest(2, a, bullet)));
        ASSERT_TRUE(Request(kAlice, LKPY_SUB_C_CATCH_FISH, CatchRequest(2, b, bullet)));
        room.sent.clear();
    }
    const double fReturn = double(game->GetFishScore(kAlice) - 20000000 + 100LL * nShots) / (100.0 * nShots);
    EXPECT_GT(fReturn, 0.80);
    EXPECT_LT(fReturn, 1.00);
}

TEST_F(FishGameTest, ShotsNoReportSpentGoBackAndNeverCatchKeepsTheCost) {
    options.eFishCatch = RoomGameOptions::FISH_CATCH_NEVER;
    options.nFishBulletLifeMs = 20000;
    Make(2011);
    Join(kAlice, 6, 100000);
    Exchange(kAlice, 10);
    const int nFish = game->PutFish(0, 2);
    const CMD_S_UserFire judged = Fire(kAlice, 100);
    const CMD_S_UserFire flying = Fire(kAlice, 200);
    ASSERT_TRUE(Request(kAlice, LKPY_SUB_C_CATCH_FISH, CatchRequest(6, nFish, judged)));
    game->Advance(10000);
    EXPECT_TRUE(room.To(kAlice, LKPY_SUB_S_CATCH_FISH).empty());
    EXPECT_TRUE(Alive(nFish));
    EXPECT_EQ(9700, game->GetFishScore(kAlice));
    EXPECT_TRUE(room.To(kAlice, LKPY_SUB_S_RETURN_BULLET_SCORE).empty());
    // The flying one times out: its cost comes back, told to the table; the judged one's does not.
    game->Advance(10000);
    std::vector<CMD_S_ReturnBulletScore> back = Records<CMD_S_ReturnBulletScore>(kAlice, LKPY_SUB_S_RETURN_BULLET_SCORE);
    ASSERT_EQ(1u, back.size());
    EXPECT_EQ(6, int(back[0].chair_id));
    EXPECT_EQ(200, int64(back[0].reason_score));
    EXPECT_EQ(9900, game->GetFishScore(kAlice));
    EXPECT_TRUE(Request(kAlice, LKPY_SUB_C_CATCH_FISH, CatchRequest(6, nFish, flying)));  // too late
    game->Advance(20000);
    EXPECT_EQ(1u, room.To(kAlice, LKPY_SUB_S_RETURN_BULLET_SCORE).size());

    // A seat cannot keep more than the cap of bullets alive: the oldest goes back.
    room.sent.clear();
    for (int i = 0; i < FishGame::kMaxBulletsInFlight + 3; ++i) Fire(kAlice, 10 + i);
    back = Records<CMD_S_ReturnBulletScore>(kAlice, LKPY_SUB_S_RETURN_BULLET_SCORE);
    ASSERT_EQ(3u, back.size());
    EXPECT_EQ(10, int64(back[0].reason_score));
    EXPECT_EQ(12, int64(back[2].reason_score));
    int64 lFlying = 0;
    for (int i = 3; i < FishGame::kMaxBulletsInFlight + 3; ++i) lFlying += 10 + i;
    EXPECT_EQ(9900 - lFlying, game->GetFishScore(kAlice));
}

TEST_F(FishGameTest, ASweepPaysOnceAndTakesOnlyLivingFishOfItsRule) {
    SweeperAndWatcher(2011);
    struct Case {
        int sweepKind;
        bool answered;   // the catcher's client sends its list
    };
    for (const Case& c : {Case{33, true}, Case{23, true}, Case{22, false}}) {
        SCOPED_TRACE(c.sweepKind);
        const int nSweep = game->PutFish(0, c.sweepKind);
        const int nSame = game->PutFish(0, 3), nOther = game->PutFish(0, 4);
        SwimIntoView({nSame, nOther});
        const int64 lBefore = game->GetFishScore(kAlice);
        const CMD_S_UserFire bullet = Fire(kAlice, 100);
        ASSERT_TRUE(Request(kAlice, LKPY_SUB_C_CATCH_FISH, CatchRequest(2, nSweep, bullet)));
        room.sent.clear();
        game->Advance(0);
        // The table learns who swept; no plain catch message for a sweep fish.
        const std::vector<CMD_S_CatchSweepFish> told = Records<CMD_S_CatchSweepFish>(kBob, LKPY_SUB_S_CATCH_SWEEP_FISH);
        ASSERT_EQ(1u, told.size());
        EXPECT_EQ(2, int(told[0].chair_id));
        EXPECT_EQ(nSweep, int(told[0].fish_id));
        EXPECT_TRUE(room.To(kBob, LKPY_SUB_S_CATCH_FISH).empty());
        const int64 lPay = 100LL * FishGame::KindValues(c.sweepKind).nMultiple;
        EXPECT_EQ(lBefore - 100 + lPay, game->GetFishScore(kAlice));
        std::vector<int> expected;
        if (c.answered) {
            // Bob cannot answer for Alice; Alice's list has a dead fish, a repeat, the sweep fish
            // and (for 33) a fish of another kind.
            CMD_C_CatchSweepFish list;
            std::memset(&list, 0, sizeof(list));
            list.chair_id = 2;
            list.fish_id = nSweep;
            const int ids[] = {nSame, 999999, nSame, nSweep, nOther};
            list.catch_fish_count = 5;
            for (int i = 0; i < 5; ++i) list.catch_fish_id[i] = ids[i];
            const BYTE* p = reinterpret_cast<const BYTE*>(&list);
            EXPECT_TRUE(Request(kBob, LKPY_SUB_C_CATCH_SWEEP_FISH, Bytes(p, p + sizeof(list))));
            EXPECT_TRUE(room.To(kBob, LKPY_SUB_S_CATCH_SWEEP_FISH_RESULT).empty());
            list.catch_fish_count = 100000;  // beyond the array: only the 300 there are read
            EXPECT_TRUE(Request(kAlice, LKPY_SUB_C_CATCH_SWEEP_FISH, Bytes(p, p + sizeof(list))));
            expected = c.sweepKind == 23 ? std::vector<int>{nSame, nOther} : std::vector<int>{nSame};
        } else {
            game->Advance(FishGame::kSweepReplyMs);  // no list: the sweep ends with its own fish
        }
        const std::vector<Bytes> results = room.To(kBob, LKPY_SUB_S_CATCH_SWEEP_FISH_RESULT);
        ASSERT_EQ(1u, results.size());
        const auto result = ReadGameRecord<CMD_S_CatchSweepFishResult>(results[0].data(), WORD(results[0].size()));
        ASSERT_TRUE(result);
        EXPECT_EQ(nSweep, int(result->fish_id));
        EXPECT_EQ(lPay, int64(result->fish_score));
        ASSERT_EQ(int(expected.size()), int(result->catch_fish_count));
        for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(expected[i], int(result->catch_fish_id[i]));
        for (int f : expected) EXPECT_FALSE(Alive(f));
        // Paid once: a second list is refused.
        EXPECT_EQ(lBefore - 100 + lPay, game->GetFishScore(kAlice));
        room.sent.clear();
        game->Advance(FishGame::kSweepReplyMs);
        EXPECT_TRUE(room.To(kBob, LKPY_SUB_S_CATCH_SWEEP_FISH_RESULT).empty());
        EXPECT_EQ(lBefore - 100 + lPay, game->GetFishScore(kAlice));
    }
}

TEST_F(FishGameTest, FreezeIonCannonAndTheGrowingFish) {
    options.eFishCatch = RoomGameOptions::FISH_CATCH_ALWAYS;
    options.nFishIonPercent = 100;
    Make(2012);
    Join(kAlice, 5, 1000000);
    Exchange(kAlice, 100);
    // The freeze fish: caught with the ion bit (every catch gives it here), the sea stands still
    // for the freeze, then the stop message.
    const int nFreeze = game->PutFish(0, 21);
    const CMD_S_UserFire bullet = Fire(kAlice, 100);
    EXPECT_EQ(1, int(bullet.bullet_kind));
    ASSERT_TRUE(Request(kAlice, LKPY_SUB_C_CATCH_FISH, CatchRequest(5, nFreeze, bullet)));
    const int nOther = game->PutFish(0, 0);
    const int nLeft = game->FindTable(0)->fish.back().nLeftMs;
    game->Advance(0);
    const std::vector<CMD_S_CatchFish> catches = Records<CMD_S_CatchFish>(kAlice, LKPY_SUB_S_CATCH_FISH);
    ASSERT_EQ(1u, catches.size());
    EXPECT_EQ(1, catches[0].bullet_ion & 1);
    game->Advance(FishGame::kFreezeMs - 1);
    EXPECT_TRUE(room.To(kAlice, LKPY_SUB_S_STOP_FREEZE).empty());
    for (const FishGame::LiveFish& f : game->FindTable(0)->fish)
        if (f.nId == nOther) {
            EXPECT_EQ(nLeft, f.nLeftMs);
        }
    game->Advance(1);
    EXPECT_EQ(1u, room.To(kAlice, LKPY_SUB_S_STOP_FREEZE).size());

    // Ion bullets: the ion kind of the class, whatever kind the client asked for; double pay.
    const CMD_S_UserFire ion = Fire(kAlice, 1000);
    EXPECT_EQ(6, int(ion.bullet_kind));
    const int nFish = game->PutFish(0, 1);
    int64 lBefore = game->GetFishScore(kAlice);
    ASSERT_TRUE(Request(kAlice, LKPY_SUB_C_CATCH_FISH, CatchRequest(5, nFish, ion)));
    game->Advance(0);
    EXPECT_EQ(lBefore + 2 * 1000LL * FishGame::KindValues(1).nMultiple, game->GetFishScore(kAlice));
    // The ion cannon runs out: one time-out message, and normal bullets again.
    game->Advance(FishGame::kIonMs);
    const std::vector<CMD_S_BulletIonTimeout> timeouts = Records<CMD_S_BulletIonTimeout>(kAlice, LKPY_SUB_S_BULLET_ION_TIMEOUT);
    ASSERT_EQ(1u, timeouts.size());
    EXPECT_EQ(5, int(timeouts[0].chair_id));
    EXPECT_EQ(0, int(Fire(kAlice, 10).bullet_kind));

    // The growing fish: one step per bullet in flight, then the catch pays the grown multiple.
    room.sent.clear();
    const int nGrowing = game->PutFish(0, 20);
    const int nStart = Multiple(nGrowing);
    CMD_C_HitFishLK hit = {nGrowing};
    const BYTE* p = reinterpret_cast<const BYTE*>(&hit);
    const Bytes hitBytes(p, p + sizeof(hit));
    const CMD_S_UserFire a = Fire(kAlice, 10);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Request(kAlice, LKPY_SUB_C_HIT_FISH_LK, hitBytes));
    // The bullets fired before: one from the time-out check above, plus this one.
    EXPECT_EQ(nStart + 2, Multiple(nGrowing));
    const std::vector<CMD_S_HitFishLK> grown = Records<CMD_S_HitFishLK>(kAlice, LKPY_SUB_S_HIT_FISH_LK);
    ASSERT_EQ(2u, grown.size());
    EXPECT_EQ(nStart + 2, int(grown[1].fish_mulriple));
    lBefore = game->GetFishScore(kAlice);
    ASSERT_TRUE(Request(kAlice, LKPY_SUB_C_CATCH_FISH, CatchRequest(5, nGrowing, a)));
    game->Advance(0);
    EXPECT_EQ(lBefore + 10LL * (nStart + 2), game->GetFishScore(kAlice));
}

TEST_F(FishGameTest, LeavingSettlesTheSeatOnceAndAnUnwritableLedgerIsPaidLater) {
    options.eFishCatch = RoomGameOptions::FISH_CATCH_ALWAYS;
    options.nFishIonPercent = 0;
    Make(2010);
    Join(kAlice, 0, 50000);
    Join(kBob, 1, 50000);
    Exchange(kAlice, 10);  // ledger 40000, fish score 10000
    const int nFish = game->PutFish(0, 5);
    const CMD_S_UserFire reported = Fire(kAlice, 500);
    Fire(kAlice, 300);  // flying when she goes
    Fire(kAlice, 200);
    ASSERT_TRUE(Request(kAlice, LKPY_SUB_C_CATCH_FISH, CatchRequest(0, nFish, reported)));
    // She goes before the next tick: the reported net is judged, the flying shots come back.
    game->OnUserLeaving(kAlice);
    const int64 lWin = 500LL * FishGame::KindValues(5).nMultiple;
    EXPECT_EQ(50000 - 500 + lWin, room.ledger[kAlice]);
    EXPECT_EQ(1u, room.To(kBob, LKPY_SUB_S_CATCH_FISH).size());
    game->OnUserLeaving(kAlice);  // a second leave pays nothing
    game->Advance(60000);
    EXPECT_EQ(50000 - 500 + lWin, room.ledger[kAlice]);
    room.users.erase(kAlice);

    // Bob's ledger cannot be written when he goes: the score is owed, not lost, and paid once.
    Exchange(kBob, 3);
    room.ledger.erase(kBob);
    game->OnUserLeaving(kBob);
    EXPECT_EQ(3000, game->GetOwedScore(kBob));
    room.users.erase(kBob);
    room.ledger[kBob] = 47000;
    game->Advance(100);
    game->Advance(100);
    EXPECT_EQ(50000, room.ledger[kBob]);
    EXPECT_EQ(0, game->GetOwedScore(kBob));
}

TEST_F(FishGameTest, BotsJoinAPersonsTableAimFireLockAndCatchOnlyTheirOwnScore) {
    options.nFishBots = 3;
    options.eFishCatch = RoomGameOptions::FISH_CATCH_ALWAYS;
    options.nFishIonPercent = 0;
    Make(2011);
    room.game = game.get();
    Join(kAlice, 4, 20000);
    std::vector<DWORD> bots;
    for (const auto& u : room.users)
        if (u.second.bBot) bots.push_back(u.first);
    ASSERT_EQ(3u, bots.size());
    for (int i = 0; i < 20; ++i) game->PutFish(0, 15 + i % 5);  // big fish to lock
    for (int i = 0; i < 40; ++i) game->Advance(250);
    // Ten seconds: the bots exchanged and fired at a person's pace, naming Alice to report.
    const std::vector<CMD_S_UserFire> fires = Records<CMD_S_UserFire>(kAlice, LKPY_SUB_S_USER_FIRE);
    EXPECT_GE(fires.size(), 3u * 8);
    EXPECT_LE(fires.size(), 3u * 45);
    EXPECT_FALSE(room.To(kAlice, LKPY_SUB_S_EXCHANGE_FISHSCORE).empty());
    bool bLocked = false;
    for (const CMD_S_UserFire& f : fires) {
        EXPECT_NE(4, int(f.chair_id));
        EXPECT_EQ(4, int(f.android_chairid));
        EXPECT_TRUE(std::isfinite(f.angle));
        if (f.lock_fishid > 0) bLocked = true;
    }
    EXPECT_TRUE(bLocked);
    // A bot aims at a fish of ours on the screen: for a straight shot the fish lies ahead.
    // Alice reports a bot's hit (as her client does): it is judged as anybody's.
    const CMD_S_UserFire shot = fires.back();
    const int nFish = game->PutFish(0, 2);
    const int64 lBotBefore = room.users[game->FindTable(0)->seats.at(shot.chair_id).dwUserID].lScore;
    const int64 lFishBefore = game->FindTable(0)->seats.at(shot.chair_id).lFishScore;
    ASSERT_TRUE(Request(kAlice, LKPY_SUB_C_CATCH_FISH, CatchRequest(shot.chair_id, nFish, shot)));
    const size_t nCatches = room.To(kAlice, LKPY_SUB_S_CATCH_FISH).size();
    game->Advance(0);
    ASSERT_EQ(nCatches + 1, room.To(kAlice, LKPY_SUB_S_CATCH_FISH).size());
    EXPECT_GE(game->FindTable(0)->seats.at(shot.chair_id).lFishScore,
              lFishBefore + int64(shot.bullet_mulriple) * FishGame::KindValues(2).nMultiple - 2000);
    EXPECT_LE(room.users[game->FindTable(0)->seats.at(shot.chair_id).dwUserID].lScore, lBotBefore);
    // Alice's score and ledger were never touched.
    EXPECT_EQ(0, game->GetFishScore(kAlice));
    EXPECT_EQ(20000, room.ledger[kAlice]);
    // She leaves: the bots go with her.
    game->OnUserLeaving(kAlice);
    EXPECT_EQ(3u, room.removedBots.size());
    EXPECT_EQ(nullptr, game->FindTable(0));
}

// A person's seat reaches the ledger at every exchange and every kSeatSyncMs, only when it
// changed: also when an exchange brings it back to what the ledger held before.
TEST_F(FishGameTest, ThePersonsSeatReachesTheLedgerAtExchangesAndOnTheClock) {
    options.eFishCatch = RoomGameOptions::FISH_CATCH_NEVER;
    Make(2010);
    Join(kAlice, 0, 50000);
    Exchange(kAlice, 1);
    EXPECT_EQ(1000, room.seats[kAlice]);
    EXPECT_EQ(49000, room.ledger[kAlice]);
    // Lost shots: judged nets that catch nothing.
    for (int i = 0; i < 2; ++i) {
        const int nFish = game->PutFish(0, 3);
        ASSERT_TRUE(Request(kAlice, LKPY_SUB_C_CATCH_FISH, CatchRequest(0, nFish, Fire(kAlice, 500))));
        game->Advance(0);
    }
    EXPECT_EQ(0, game->GetFishScore(kAlice));
    EXPECT_EQ(1000, room.seats[kAlice]) << "synced before its time";
    // The exchange brings the seat to 1000 again; the ledger's seat held 1000 and got 1000 more.
    Exchange(kAlice, 1);
    EXPECT_EQ(1000, room.seats[kAlice]);
    EXPECT_EQ(48000, room.ledger[kAlice]);
    // On the clock, only a changed seat is written.
    const int nFish = game->PutFish(0, 3);
    ASSERT_TRUE(Request(kAlice, LKPY_SUB_C_CATCH_FISH, CatchRequest(0, nFish, Fire(kAlice, 100))));
    game->Advance(FishGame::kSeatSyncMs - 1);
    EXPECT_EQ(1000, room.seats[kAlice]);
    game->Advance(1);
    EXPECT_EQ(900, room.seats[kAlice]);
    room.seats[kAlice] = -1;  // a write would show
    game->Advance(FishGame::kSeatSyncMs);
    EXPECT_EQ(-1, room.seats[kAlice]);
    game->OnUserLeaving(kAlice);
    EXPECT_EQ(48900, room.ledger[kAlice]);
    EXPECT_EQ(0, room.seats[kAlice]);
}

}  // namespace
