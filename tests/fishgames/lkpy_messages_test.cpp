// Records of the fish-shooting game: size rules per message and game kind, reading new-fish
// records, the server-to-screen conversion and the bullet classes.
#include <gtest/gtest.h>

#include <type_traits>
#include <utility>
#include <vector>

#include "LkpyMessages.h"

namespace {

// The fish records are read as the shared reader's results (ReadGameRecord): no reader fills one
// through an out-parameter, which a call could pass together with a field of the same record, as
// two arguments whose order of evaluation is unspecified.
template <class Record, class = void>
struct HasOutParameterReader : std::false_type {};
// Chosen only when a call LkpyReadRecord(const void*, WORD, Record&) compiles. Otherwise the
// substitution fails silently and the false primary template stays. The call depends on Record, so
// the name is looked up at instantiation and the trait builds even if no such function is
// declared.
template <class Record>
struct HasOutParameterReader<
    Record, std::void_t<decltype(LkpyReadRecord(static_cast<const void*>(nullptr), WORD(0), std::declval<Record&>()))>>
    : std::true_type {};
// Checked at compile time, and for this one record type only; another record needs its own
// assertion.
static_assert(!HasOutParameterReader<CMD_S_GameStatus>::value, "fish records are read as results");

TEST(LkpyMessagesTest, ServerMessageSizeRules) {
    struct Case {
        int kind;
        WORD sub;
        WORD size;
        bool ok;
    };
    // Rows sit in pairs around a limit where there is one. The config size depends on the kind:
    // 892 for 2010, 912 for 2011 and 2012, and neither is taken for the other. Fish traces come in
    // whole records of 56 bytes, zero included; 56 * 1170 = 65520 is the largest batch a WORD size
    // can hold, as 1171 records would need 65576.
    const Case cases[] = {
        {2010, LKPY_SUB_S_GAME_CONFIG, 892, true},  {2010, LKPY_SUB_S_GAME_CONFIG, 912, false},
        {2011, LKPY_SUB_S_GAME_CONFIG, 912, true},  {2011, LKPY_SUB_S_GAME_CONFIG, 892, false},
        {2012, LKPY_SUB_S_GAME_CONFIG, 912, true},  {2012, LKPY_SUB_S_GAME_CONFIG, 0, false},
        {2010, LKPY_SUB_S_FISH_TRACE, 0, true},     {2010, LKPY_SUB_S_FISH_TRACE, 56, true},
        {2010, LKPY_SUB_S_FISH_TRACE, 57, false},   {2010, LKPY_SUB_S_FISH_TRACE, 56 * 1170, true},
        {2010, LKPY_SUB_S_FISH_TRACE, 55, false},   {2011, LKPY_SUB_S_EXCHANGE_FISHSCORE, 18, true},
        {2011, LKPY_SUB_S_EXCHANGE_FISHSCORE, 17, false}, {2011, LKPY_SUB_S_USER_FIRE, 32, true},
        {2011, LKPY_SUB_S_USER_FIRE, 33, false},    {2011, LKPY_SUB_S_CATCH_FISH, 23, true},
        {2011, LKPY_SUB_S_CATCH_FISH, 19, false},   {2011, LKPY_SUB_S_BULLET_ION_TIMEOUT, 2, true},
        {2011, LKPY_SUB_S_BULLET_ION_TIMEOUT, 0, false}, {2011, LKPY_SUB_S_STOP_FREEZE, 0, true},
        {2011, LKPY_SUB_S_STOP_FREEZE, 999, true},  {2011, LKPY_SUB_S_RETURN_BULLET_SCORE, 12, true},
        {2011, LKPY_SUB_S_RETURN_BULLET_SCORE, 10, false}, {2011, LKPY_SUB_S_CATCH_SWEEP_FISH_RESULT, 1218, true},
        {2011, LKPY_SUB_S_CATCH_SWEEP_FISH_RESULT, 1217, false}, {2011, LKPY_SUB_S_HIT_FISH_LK, 10, true},
        {2011, LKPY_SUB_S_HIT_FISH_LK, 4, false},   {2011, LKPY_SUB_S_SWITCH_SCENE, 2408, true},
        {2011, LKPY_SUB_S_SWITCH_SCENE, 2407, false}, {2011, LKPY_SUB_S_CATCH_SWEEP_FISH, 6, true},
        {2011, LKPY_SUB_S_CATCH_SWEEP_FISH, 7, false}, {2011, 111, 3, true},  // unknown: accepted
    };
    for (const Case& c : cases) {
        // Names the row in a failure message, since all rows share one expectation.
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " sub " << c.sub << " size " << c.size);
        EXPECT_EQ(c.ok, LkpyGameMessageSizeOk(c.kind, c.sub, c.size));
    }
}

TEST(LkpyMessagesTest, SceneAndRequestSizeRules) {
    // Status 0 and status 100 need the same 144 bytes; a payload one byte short or empty is
    // refused.
    EXPECT_TRUE(LkpySceneSizeOk(0, 144));
    EXPECT_TRUE(LkpySceneSizeOk(100, 144));
    EXPECT_FALSE(LkpySceneSizeOk(0, 143));
    EXPECT_FALSE(LkpySceneSizeOk(100, 0));
    EXPECT_TRUE(LkpySceneSizeOk(101, 7));  // another status is not read
    struct Case {
        WORD sub, size;
        bool ok;
    };
    // Unlike a server message, a request with an unknown sub id (9 here) is refused.
    const Case requests[] = {{LKPY_SUB_C_EXCHANGE_FISHSCORE, 1, true}, {LKPY_SUB_C_EXCHANGE_FISHSCORE, 0, false},
                             {LKPY_SUB_C_USER_FIRE, 16, true},         {LKPY_SUB_C_CATCH_FISH, 18, true},
                             {LKPY_SUB_C_CATCH_SWEEP_FISH, 1210, true}, {LKPY_SUB_C_CATCH_SWEEP_FISH, 1209, false},
                             {LKPY_SUB_C_HIT_FISH_LK, 4, true},         {LKPY_SUB_C_HIT_FISH_LK, 5, false},
                             {9, 0, false}};
    for (const Case& c : requests) EXPECT_EQ(c.ok, LkpyRequestSizeOk(c.sub, c.size)) << c.sub << "/" << c.size;
}

TEST(LkpyMessagesTest, ReadsNewFishRecordsInOrder) {
    std::vector<BYTE> payload(3 * sizeof(CMD_S_FishTrace));
    for (int i = 0; i < 3; ++i) {
        CMD_S_FishTrace t;
        std::memset(&t, 0, sizeof(t));
        // Values differ per record, so swapped records or a wrong stride show up: record 2 holds x
        // 20, count 4, kind 32 and id 1002.
        t.init_pos[0].x = 10.0f * i;
        t.init_pos[4].y = 700.0f;
        t.init_count = 2 + i;
        t.fish_kind = 30 + i;
        t.fish_id = 1000 + i;
        t.trace_type = i;
        std::memcpy(payload.data() + i * sizeof(t), &t, sizeof(t));
    }
    std::vector<CMD_S_FishTrace> traces;
    // Fatal on failure, because the loop below indexes the vector.
    ASSERT_TRUE(LkpyReadFishTraces(payload.data(), WORD(payload.size()), traces));
    ASSERT_EQ(3u, traces.size());
    for (int i = 0; i < 3; ++i) {
        // The casts pass gtest a copy: its macros bind arguments to const references, which GCC
        // refuses for a field of a packed record.
        EXPECT_EQ(10.0f * i, float(traces[i].init_pos[0].x));
        EXPECT_EQ(700.0f, float(traces[i].init_pos[4].y));
        EXPECT_EQ(2 + i, int(traces[i].init_count));
        EXPECT_EQ(30 + i, int(traces[i].fish_kind));
        EXPECT_EQ(1000 + i, int(traces[i].fish_id));
        EXPECT_EQ(i, int(traces[i].trace_type));
    }
    // An empty payload succeeds even with a null pointer. The vector is not cleared, so a caller
    // reusing it keeps the earlier records.
    EXPECT_TRUE(LkpyReadFishTraces(nullptr, 0, traces));
    EXPECT_EQ(3u, traces.size());
    EXPECT_FALSE(LkpyReadFishTraces(payload.data(), 57, traces));
    EXPECT_EQ(3u, traces.size());  // nothing read from a refused payload

    CMD_S_HitFishLK hit = {7, 8, 9};
    EXPECT_FALSE(ReadGameRecord<CMD_S_HitFishLK>(&hit, 9));
    // The result tests false when the size is refused, so it is checked before it is dereferenced.
    const auto out = ReadGameRecord<CMD_S_HitFishLK>(&hit, 10);
    ASSERT_TRUE(out);
    EXPECT_EQ(8, int(out->fish_id));
}

TEST(LkpyMessagesTest, ServerPointsInScreenSpace) {
    struct Case {
        float sx, sy, x, y;
    };
    // x is scaled by 1280/1366 and y is flipped as 768 - y. Points off the screen are not clamped:
    // (-300, 1000) gives -300 * 1280 / 1366 = -281.1127 and 768 - 1000 = -232.
    const Case cases[] = {{1366, 0, 1280, 768}, {0, 768, 0, 0}, {683, 384, 640, 384}, {-300, 1000, -281.1127f, -232}};
    for (const Case& c : cases) {
        float x = 0, y = 0;
        LkpyServerToScreen(c.sx, c.sy, x, y);
        EXPECT_NEAR(c.x, x, 1e-3f) << c.sx;
        EXPECT_NEAR(c.y, y, 1e-3f) << c.sy;
    }
}

TEST(LkpyMessagesTest, KindsAndBulletClasses) {
    // A count of 40 means kinds 0 to 39, so kind 40 exists only in 2011 and 2012. An unknown game
    // kind has no fish kinds.
    EXPECT_EQ(40, LkpyFishKindCount(2010));
    EXPECT_EQ(41, LkpyFishKindCount(2011));
    EXPECT_EQ(41, LkpyFishKindCount(2012));
    EXPECT_EQ(0, LkpyFishKindCount(165));
    struct Case {
        int multiple, cls;
    };
    // Classes start at 100, 1000 and 5000, each tested with the value just below it. Negative
    // multiples fall into class 0.
    const Case cases[] = {{-5, 0}, {99, 0}, {100, 1}, {999, 1}, {1000, 2}, {4999, 2}, {5000, 3}, {99999, 3}};
    for (const Case& c : cases) EXPECT_EQ(c.cls, LkpyBulletClass(c.multiple)) << c.multiple;
}

}  // namespace
