/*
 * Runs the fish game for the tables of one room: it fills each sea, switches scenes, and moves
 * score between the ledger and the seats. SendScene creates the table and the seat, and
 * OnGameMessage ignores a user until that has happened. Advance is the clock for nets, shots,
 * bots, seat syncs, fish lifetimes and spawning, while OnUserLeaving settles a seat and takes down
 * a table nobody watches. A seat's lFishScore is the room's figure and lSynced is what the ledger
 * last heard; a return that fails on leaving waits in m_Owed, which Advance retries.
 */
#include "FishGame.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "FishFormations.h"
#include "ServerProtocol.h"

namespace hallserver {

namespace {

const BYTE GS_PLAYING = LKPY_STATUS_PLAY;

}  // namespace

// The one source for a kind's size, worth and speed: ConfigRecord sends these values to the
// clients, and RandomTrace and the live fish use them here, so both sides agree. Kind 12, for
// example, is 164 wide and 82 high, pays 18, moves at speed 2 and has a hit radius of 41.
FishGame::FishKindValues FishGame::KindValues(int nKind) {
    // Boxes as the art draws the fish (tools/artgen/games/fish.py, fish_box).
    FishKindValues v;
    if (nKind < 10) {
        v.nWidth = 56 + 8 * nKind;
        // Integer arithmetic, rounded down: kind 3 is 80 wide and 44 high.
        v.nHeight = v.nWidth * 55 / 100;
        v.nMultiple = 2 + nKind;
        v.nSpeed = 3;
    } else if (nKind < 20) {
        v.nWidth = 140 + 12 * (nKind - 10);
        v.nHeight = v.nWidth / 2;
        v.nMultiple = 12 + 3 * (nKind - 10);
        v.nSpeed = 2;
    } else if (nKind < 24) {
        v.nWidth = 260 + 20 * (nKind - 20);
        v.nHeight = v.nWidth / 2;
        const int multiples[4] = {40, 20, 100, 120};  // growing, freeze, rectangle sweep, sweep of all
        v.nMultiple = multiples[nKind - 20];
        v.nSpeed = 2;
    } else if (nKind < 30) {
        v.nWidth = 96;
        v.nHeight = 60;
        // The factor steps up at kind 27: kinds 24 to 26 pay 6, 9 and 12, kinds 27 to 29 pay 20,
        // 24 and 28.
        v.nMultiple = (nKind < 27 ? 3 : 4) * (2 + nKind - 24);
        v.nSpeed = 2;
    } else if (nKind < 40) {
        v.nWidth = 120;
        v.nHeight = 72;
        v.nMultiple = 40 + 5 * (nKind - 30);
        v.nSpeed = 2;
    } else {
        v.nWidth = 360;
        v.nHeight = 170;
        v.nMultiple = 300;
        v.nSpeed = 1;
    }
    v.nHitRadius = std::min(v.nWidth, v.nHeight) / 2;
    return v;
}

int FishGame::FormationFishCount(int nSceneKind) {
    return FishFormations::FishCount(nSceneKind);
}

FishGame::FishGame(WORD wKindID, WORD wChairCount, const RoomGameOptions& options, RoomGameHost& host)
    : m_wKindID(wKindID),
      m_wChairCount(wChairCount),
      m_Options(options),
      m_Host(host),
      m_Random(options.nSeed != 0 ? OutcomeRandom(options.nSeed) : OutcomeRandom()),
      m_BotRandom(options.nSeed) {
    m_Options.nFishSceneMs = std::max(1000, m_Options.nFishSceneMs);
    // The spawn loop in Advance subtracts this interval until too little time is left, so it must
    // stay above zero or the loop would not end.
    m_Options.nFishSpawnMs = std::max(50, m_Options.nFishSpawnMs);
    m_nFishKinds = LkpyFishKindCount(wKindID);
    FishFormations::Get(0, 0);  // built now, not at the first switch while the room waits
}

const FishGame::Table* FishGame::FindTable(WORD wTableID) const {
    auto it = m_Tables.find(wTableID);
    return it != m_Tables.end() ? &it->second : nullptr;
}

// True only for a user the host knows at a table and in a usable chair. The second chair limit
// matters because chair numbers index record arrays of LKPY_CHAIR_COUNT entries.
bool FishGame::SeatOf(DWORD dwUserID, GameUserInfo* pUser) const {
    return m_Host.FindGameUser(dwUserID, pUser) && pUser->wTableID != 0xFFFF && pUser->wChairID < m_wChairCount &&
           pUser->wChairID < LKPY_CHAIR_COUNT;
}

// Gives 0 when the user has no seat, the table has no state yet, or the seat is still recorded
// under another user.
int64 FishGame::GetFishScore(DWORD dwUserID) const {
    GameUserInfo user;
    if (!SeatOf(dwUserID, &user)) return 0;
    const Table* pTable = FindTable(user.wTableID);
    if (pTable == nullptr) return 0;
    auto it = pTable->seats.find(user.wChairID);
    return it != pTable->seats.end() && it->second.dwUserID == dwUserID ? it->second.lFishScore : 0;
}

void FishGame::CannonPosition(WORD wChair, float* pX, float* pY) {
    static const float kCannons[LKPY_CHAIR_COUNT][2] = {{240, 680},  {640, 680}, {1040, 680}, {1195, 355},
                                                        {1040, 126}, {640, 126}, {240, 126},  {85, 355}};
    // A chair out of range falls back to the cannon of chair 0 instead of reading past the table.
    const WORD c = wChair < LKPY_CHAIR_COUNT ? wChair : 0;
    *pX = kCannons[c][0];
    *pY = kCannons[c][1];
}

void FishGame::Broadcast(Table& table, WORD wSubCmdID, const void* pData, size_t nSize) {
    for (DWORD dwUserID : table.watchers) m_Host.SendToGameUser(dwUserID, MAINID_GF_GAME, wSubCmdID, pData, nSize);
}

// Of 100 rolls, 58 give kinds 0 to 9, 25 give 10 to 19, 8 give 24 to 29, 4 give 30 to 39, 3 give
// 20 to 23, and 2 give the highest kind of this game.
int FishGame::RandomKind() {
    std::uniform_int_distribution<int> roll(0, 99);
    const int r = roll(m_Random);
    int nKind;
    if (r < 58) {
        nKind = std::uniform_int_distribution<int>(0, 9)(m_Random);
    } else if (r < 83) {
        nKind = std::uniform_int_distribution<int>(10, 19)(m_Random);
    } else if (r < 91) {
        nKind = std::uniform_int_distribution<int>(24, 29)(m_Random);
    } else if (r < 95) {
        nKind = std::uniform_int_distribution<int>(30, 39)(m_Random);
    } else if (r < 98) {
        nKind = std::uniform_int_distribution<int>(20, 23)(m_Random);
    } else {
        nKind = m_nFishKinds - 1;
    }
    // Keeps the result inside the kinds this game has, since the ranges above are fixed numbers.
    return std::min(nKind, m_nFishKinds - 1);
}

// Lays a path across the full width, from beyond one side to beyond the other, with points evenly
// spaced in x and random in y. One path in three is a straight line of 2 points, the others have 3
// to 5. The expected lifetime comes back through pLifeMs.
CMD_S_FishTrace FishGame::RandomTrace(int nKind, int nId, int* pLifeMs) {
    CMD_S_FishTrace trace;
    std::memset(&trace, 0, sizeof(trace));
    const bool bFromLeft = std::uniform_int_distribution<int>(0, 1)(m_Random) == 0;
    const bool bCurve = std::uniform_int_distribution<int>(0, 2)(m_Random) != 0;
    const int nPoints = bCurve ? std::uniform_int_distribution<int>(3, 5)(m_Random) : 2;
    // Half the fish's width is added so that its whole body is outside at both ends: 108 for kind
    // 0, which is 56 wide.
    const float fMargin = 80.0f + KindValues(nKind).nWidth / 2.0f;
    std::uniform_real_distribution<float> edgeY(80.0f, LKPY_SERVER_HEIGHT - 80.0f);
    std::uniform_real_distribution<float> anyY(-100.0f, LKPY_SERVER_HEIGHT + 100.0f);
    const float x0 = bFromLeft ? -fMargin : LKPY_SERVER_WIDTH + fMargin;
    const float x1 = bFromLeft ? LKPY_SERVER_WIDTH + fMargin : -fMargin;
    float fLength = 0.0f;
    for (int i = 0; i < nPoints; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(nPoints - 1);
        trace.init_pos[i].x = x0 + (x1 - x0) * t;
        // The ends stay at least 80 inside the top and bottom, so the fish enters and leaves
        // through the sides; the points between may lie up to 100 outside.
        trace.init_pos[i].y = (i == 0 || i == nPoints - 1) ? edgeY(m_Random) : anyY(m_Random);
        if (i > 0) {
            const float dx = trace.init_pos[i].x - trace.init_pos[i - 1].x;
            const float dy = trace.init_pos[i].y - trace.init_pos[i - 1].y;
            fLength += std::sqrt(dx * dx + dy * dy);
        }
    }
    trace.init_count = nPoints;
    trace.fish_kind = nKind;
    trace.fish_id = nId;
    trace.trace_type = bCurve ? 1 : 0;
    // The length is the sum of the straight legs, also for a curve. It is scaled to client units
    // by the width ratio and divided by the speed to get frames: 1500 client units at speed 3 are
    // 500 frames, or 15151 ms, and the spare second makes 16151.
    const int nFrames = static_cast<int>(fLength * (LKPY_SCREEN_WIDTH / LKPY_SERVER_WIDTH) / KindValues(nKind).nSpeed);
    *pLifeMs = static_cast<int>(nFrames * FishFormations::kFrameMs) + 1000;
    return trace;
}

// Puts nCount random fish into the sea and sends their traces back to back in one message. A count
// of 0 sends nothing.
void FishGame::SpawnFish(WORD wTableID, Table& table, int nCount) {
    std::vector<BYTE> message;
    for (int i = 0; i < nCount; ++i) {
        table.fish.push_back(NewTracedFish(RandomKind()));
        // The pointer into the new fish is used at once, because the next push_back may move the
        // elements.
        const BYTE* p = reinterpret_cast<const BYTE*>(&table.fish.back().trace);
        message.insert(message.end(), p, p + sizeof(CMD_S_FishTrace));
    }
    if (!message.empty()) Broadcast(table, LKPY_SUB_S_FISH_TRACE, message.data(), message.size());
}

// Adds one fish of a chosen kind and tells the watchers. Returns its id, or 0 when the table has
// no state or the kind is outside this game.
int FishGame::PutFish(WORD wTableID, int nKind) {
    auto it = m_Tables.find(wTableID);
    if (it == m_Tables.end() || nKind < 0 || nKind >= m_nFishKinds) return 0;
    Table& table = it->second;
    table.fish.push_back(NewTracedFish(nKind));
    Broadcast(table, LKPY_SUB_S_FISH_TRACE, &table.fish.back().trace, sizeof(CMD_S_FishTrace));
    return table.fish.back().nId;
}

FishGame::LiveFish FishGame::NewTracedFish(int nKind) {
    int nLifeMs = 0;
    // Traced and formation fish draw ids from the same counter, so FindFish can tell them apart by
    // id alone.
    const CMD_S_FishTrace trace = RandomTrace(nKind, m_nNextFishId++, &nLifeMs);
    LiveFish fish{trace.fish_id, nKind, nLifeMs, KindValues(nKind).nMultiple};
    fish.nPathMs = nLifeMs - 1000;  // the life has a second to spare after the trace
    fish.trace = trace;
    return fish;
}

// Starts the next formation: the old fish get at most the slide time to live, the new ones are
// added beside them, and one record tells the watchers the kinds and ids. The record carries no
// paths, so entry i must stay fish i of the formation on both sides.
void FishGame::SwitchScene(WORD wTableID) {
    auto it = m_Tables.find(wTableID);
    if (it == m_Tables.end()) return;
    Table& table = it->second;
    CMD_S_SwitchScene record;
    std::memset(&record, 0, sizeof(record));
    const int nScene = table.nNextSceneKind;
    const int nCount = FishFormations::FishCount(nScene);
    record.scene_kind = nScene;
    record.fish_count = nCount;
    // The client keeps the old fish swimming (and our shots hitting them) until the next
    // background has slid in.
    for (LiveFish& fish : table.fish) fish.nLeftMs = std::min(fish.nLeftMs, kSlideMs);
    // Kinds go up by one every 24 fish: 0 to 23 are kind 0, 24 to 47 are kind 1, and fish 240
    // would start again at 0.
    for (int i = 0; i < nCount; ++i) {
        // Small fish in the rings and columns, larger ones in the rows and at the centres.
        int nKind = (i / 24) % 10;
        if (nScene == 1 && i >= 200) nKind = 10 + (i - 200) % 7;
        // Comes after the other two rules so that it wins for the last fish, which gets kind 16 in
        // scene 0 up to 20 in scene 4, capped at the highest kind of this game.
        if (i == nCount - 1) nKind = std::min(m_nFishKinds - 1, 16 + nScene);
        record.fish_kind[i] = nKind;
        record.fish_id[i] = m_nNextFishId++;
        // It lives as long as a client shows it: the slide, then its path until it leaves the screen.
        const FishFormations::Fish* pPath = FishFormations::Get(nScene, i);
        // nShownUntil is a frame number counted from 0, hence the + 1: with 339 it makes 160 + 339
        // + 1 = 500 frames, or 15151 ms, plus the slack. A fish that is not shown at all has -1
        // and lives for the slide and the slack.
        const int nLifeMs =
            static_cast<int>((FishFormations::kSlideFrames + pPath->nShownUntil + 1) * FishFormations::kFrameMs) +
            kFormationSlackMs;
        LiveFish fish{record.fish_id[i], nKind, nLifeMs, KindValues(nKind).nMultiple};
        // These two lead back to the fish's path through FishFormations::Get; a formation fish
        // gets no trace of its own.
        fish.nSceneKind = nScene;
        fish.nFormationIndex = i;
        table.fish.push_back(fish);
    }
    table.nNextSceneKind = (nScene + 1) % 5;
    table.nSinceSwitchMs = 0;
    // Advance reads this to tell a real switch from a table's first moments, when the time since a
    // switch is also small but the sea should fill.
    ++table.nSwitches;
    Broadcast(table, LKPY_SUB_S_SWITCH_SCENE, &record, sizeof(record));
}

// One tick for all tables. The order matters: nets, shots and bots act on the sea before the fish
// age, expired fish go before a scene switch or the count for spawning, and a negative nMs counts
// as 0. A table without watchers stands still.
void FishGame::Advance(int nMs) {
    const int nStep = std::max(0, nMs);
    PayOwed();
    for (auto& entry : m_Tables) {
        Table& table = entry.second;
        if (table.watchers.empty()) continue;
        // Nets reported since the last tick are judged first, on the fish as they were.
        JudgeNets(table);
        // Read once, before the shots and bots run, so one answer holds for the rest of the tick
        // even if nFrozenMs changes in those calls. Seats are still synced during a freeze.
        const bool bFrozen = table.nFrozenMs > 0;
        AdvanceShots(table, nStep);
        AdvanceBots(entry.first, table, nStep);
        SyncSeats(table, nStep);
        if (bFrozen) continue;  // the fish stand still, no new ones come, no scene switches
        for (LiveFish& fish : table.fish) {
            fish.nLeftMs -= nStep;
            fish.nAgeMs += nStep;
        }
        table.fish.erase(std::remove_if(table.fish.begin(), table.fish.end(),
                                        [](const LiveFish& f) { return f.nLeftMs <= 0; }),
                         table.fish.end());
        table.nSinceSwitchMs += nStep;
        if (table.nSinceSwitchMs >= m_Options.nFishSceneMs) {
            // The formation's fish were added after the ageing above, so they start with their
            // full life. The spawn clock is left as it is and goes on at the next tick.
            SwitchScene(entry.first);
            continue;
        }
        // One look at the sea per spawn interval that has passed.
        table.nSinceSpawnMs += nStep;
        // A long tick is caught up and the rest carried over: 1000 ms at an interval of 400 gives
        // two looks and leaves 200.
        while (table.nSinceSpawnMs >= m_Options.nFishSpawnMs) {
            table.nSinceSpawnMs -= m_Options.nFishSpawnMs;
            // Intervals in the quiet time are used up without spawning, so no burst of saved-up
            // fish follows it.
            const bool bQuiet = table.nSwitches > 0 && table.nSinceSwitchMs < kSwitchQuietMs;
            // Formation fish count as well, so nothing spawns while they alone fill the sea. At
            // most 3 come per look, which lets it fill gradually.
            const int nMissing = kSeaFish - static_cast<int>(table.fish.size());
            if (!bQuiet && nMissing > 0) SpawnFish(entry.first, table, std::min(nMissing, 3));
        }
    }
}

// Fills the full record first and, for a game of 40 kinds, copies it over into the smaller layout.
// The bytes returned are the record exactly as it is sent.
std::vector<BYTE> FishGame::ConfigRecord() const {
    CMD_S_GameConfig config;
    std::memset(&config, 0, sizeof(config));
    config.exchange_ratio_userscore = kExchangeRatioUserScore;
    config.exchange_ratio_fishscore = kExchangeRatioFishScore;
    config.exchange_count = kExchangeCount;
    config.min_bullet_multiple = kMinBulletMultiple;
    config.max_bullet_multiple = kMaxBulletMultiple;
    config.bomb_range_width = 500;
    config.bomb_range_height = 360;
    for (int k = 0; k < m_nFishKinds; ++k) {
        const FishKindValues v = KindValues(k);
        config.fish_multiple[k] = v.nMultiple;
        config.fish_speed[k] = v.nSpeed;
        config.fish_bounding_box_width[k] = v.nWidth;
        config.fish_bounding_box_height[k] = v.nHeight;
        config.fish_hit_radius[k] = v.nHitRadius;
    }
    for (int b = 0; b < LKPY_BULLET_KIND_COUNT; ++b) {
        // Speeds 12 to 15 and net radii 40 to 70 repeat every four bullet kinds.
        config.bullet_speed[b] = 12 + b % 4;
        config.net_radius[b] = 40 + 10 * (b % 4);
    }
    if (m_nFishKinds == 40) {
        // The 40-kind record has the same fields with one kind fewer in each table.
        CMD_S_GameConfig_Lkpy lkpy;
        std::memset(&lkpy, 0, sizeof(lkpy));
        // Copies the fields before the tables as one block, which holds only while both records
        // begin with the same 28 bytes. The tables have to go entry by entry: with one kind fewer
        // in each, the later ones start at other offsets.
        std::memcpy(&lkpy, &config, 28);
        for (int k = 0; k < 40; ++k) {
            lkpy.fish_multiple[k] = config.fish_multiple[k];
            lkpy.fish_speed[k] = config.fish_speed[k];
            lkpy.fish_bounding_box_width[k] = config.fish_bounding_box_width[k];
            lkpy.fish_bounding_box_height[k] = config.fish_bounding_box_height[k];
            lkpy.fish_hit_radius[k] = config.fish_hit_radius[k];
        }
        for (int b = 0; b < LKPY_BULLET_KIND_COUNT; ++b) {
            lkpy.bullet_speed[b] = config.bullet_speed[b];
            lkpy.net_radius[b] = config.net_radius[b];
        }
        const BYTE* p = reinterpret_cast<const BYTE*>(&lkpy);
        return std::vector<BYTE>(p, p + sizeof(lkpy));
    }
    const BYTE* p = reinterpret_cast<const BYTE*>(&config);
    return std::vector<BYTE>(p, p + sizeof(config));
}

// Answers a client that enters: the option, the scene with all seats' scores, the config, and then
// fish. A user without a seat gets the option and a zeroed scene and is not added to the watchers.
// This is also where table and seat come into being.
void FishGame::SendScene(DWORD dwUserID) {
    GameUserInfo user;
    const BYTE option[2] = {GS_PLAYING, 0};
    m_Host.SendToGameUser(dwUserID, MAINID_GF_FRAME, SUBID_GF_OPTION, option, sizeof(option));
    CMD_S_GameStatus scene;
    std::memset(&scene, 0, sizeof(scene));
    if (!SeatOf(dwUserID, &user)) {
        m_Host.SendToGameUser(dwUserID, MAINID_GF_FRAME, SUBID_GF_SCENE, &scene, sizeof(scene));
        return;
    }
    // Must be asked before the next line, because operator[] creates the table when it is absent.
    const bool bNewTable = m_Tables.count(user.wTableID) == 0;
    Table& table = m_Tables[user.wTableID];
    Seat& own = table.seats[user.wChairID];
    // A user who asks for the scene again keeps his seat and score; only a seat recorded under
    // another id, or a new one, is set up afresh.
    if (own.dwUserID != dwUserID) {
        own = Seat();
        own.dwUserID = dwUserID;
        own.bBot = user.bBot;
        // The seat starts with credit for a full burst, so the first shots need not wait for it to
        // build up.
        own.nFireCreditMs = kFireBurst * m_Options.nFishFireGapMs;
    }
    for (const auto& kv : table.seats) {
        if (kv.first >= LKPY_CHAIR_COUNT) continue;
        scene.fish_score[kv.first] = kv.second.lFishScore;
        scene.exchange_fish_score[kv.first] = kv.second.lExchanged;
    }
    scene.user_score = user.lScore;
    m_Host.SendToGameUser(dwUserID, MAINID_GF_FRAME, SUBID_GF_SCENE, &scene, sizeof(scene));
    const std::vector<BYTE> config = ConfigRecord();
    m_Host.SendToGameUser(dwUserID, MAINID_GF_GAME, LKPY_SUB_S_GAME_CONFIG, config.data(), config.size());
    // The user has to be a watcher before SpawnFish, as Broadcast reaches watchers only. The flag
    // is false on a repeated request, which then does not send the running sea a second time.
    const bool bNewWatcher = table.watchers.insert(dwUserID).second;
    // A fresh sea starts with a shoal at once; a newcomer to a running one gets the fish in flight.
    if (bNewTable || table.fish.empty())
        SpawnFish(user.wTableID, table, 8);
    else if (bNewWatcher)
        SendSea(table, dwUserID);
    // Only a person draws bots to the table; a bot's own entry must not call for more.
    if (!user.bBot) FillWithBots(user.wTableID, table);
}

// Checks size, seat, table and recorded seat before any handler runs. A record of the wrong size
// returns false; a request from someone not yet in the game is dropped with true.
bool FishGame::OnGameMessage(DWORD dwUserID, WORD wSubCmdID, const BYTE* pData, WORD wDataSize) {
    if (!LkpyRequestSizeOk(wSubCmdID, wDataSize)) return false;
    GameUserInfo user;
    if (!SeatOf(dwUserID, &user)) return true;
    auto it = m_Tables.find(user.wTableID);
    if (it == m_Tables.end()) return true;
    Table& table = it->second;
    const WORD wChair = user.wChairID;
    auto seatIt = table.seats.find(wChair);
    if (seatIt == table.seats.end() || seatIt->second.dwUserID != dwUserID) return true;  // no scene yet
    switch (wSubCmdID) {
    case LKPY_SUB_C_USER_FIRE: return OnUserFire(table, wChair, pData, wDataSize);
    case LKPY_SUB_C_CATCH_FISH: return OnCatchFish(table, wChair, pData, wDataSize);
    case LKPY_SUB_C_CATCH_SWEEP_FISH: return OnCatchSweepFish(table, wChair, pData, wDataSize);
    case LKPY_SUB_C_HIT_FISH_LK: return OnHitFishLK(table, wChair, pData, wDataSize);
    default: break;
    }

    // Whatever passed the size check and matched no case above is read as an exchange request.
    const auto Request = ReadGameRecord<CMD_C_ExchangeFishScore>(pData, wDataSize);
    if (!Request) return false;
    Seat& seat = seatIt->second;
    // The client counts its own exchange at once and follows the totals it is sent: a refusal
    // is answered to the asker with the unchanged totals, or it would keep what it counted.
    const auto refuse = [&]() {
        AnswerRefusal(wChair, seat);
        return true;
    };
    if (Request->increase != 0) {
        // The ledger's score decides, not the room's copy; a seat of his that has not gone back
        // yet comes first.
        if (m_Owed.count(dwUserID) != 0) return refuse();
        // The ledger moves the gold first and the seat is credited only on Ok, so a failed
        // exchange changes nothing here. The amount is the fixed kExchangeCount, whatever number
        // the request holds.
        if (m_Host.ExchangeToSeat(dwUserID, FishToGold(kExchangeCount)) != LedgerResult::Ok) return refuse();
        seat.lFishScore += kExchangeCount;
        // Both figures rise together, so the difference from play survives. With 700 in the seat,
        // 1000 synced and an exchange of 500, they become 1200 and 1500, and SyncSeat then reports
        // 1200.
        seat.lExchanged += kExchangeCount;
        seat.lSynced += kExchangeCount;  // the ledger's seat has it now
        SyncSeat(seat);                  // and the shots and catches before it with it
        CMD_S_ExchangeFishScore record = {wChair, kExchangeCount, seat.lExchanged};
        Broadcast(table, LKPY_SUB_S_EXCHANGE_FISHSCORE, &record, sizeof(record));
        return true;
    }
    // An increase of 0 cashes in the whole seat. The amount is copied first because
    // ReturnFishScore clears it, while lExchanged in the record below is read afterwards, already
    // lowered.
    const int64 lAmount = seat.lFishScore;
    if (lAmount <= 0) return refuse();
    if (!ReturnFishScore(dwUserID, seat)) return refuse();  // not stored: it stays in the seat
    CMD_S_ExchangeFishScore record = {wChair, -lAmount, seat.lExchanged};
    Broadcast(table, LKPY_SUB_S_EXCHANGE_FISHSCORE, &record, sizeof(record));
    return true;
}

// Limits how often refusals are answered. One that comes too soon only sets bAnswerOwed, so any
// number of them within the interval leave a single answer due.
void FishGame::AnswerRefusal(WORD wChair, Seat& seat) {
    if (seat.nSinceAnswerMs < kRefusalAnswerMs) {
        seat.bAnswerOwed = true;
        return;
    }
    SendTotals(wChair, seat);
}

void FishGame::SendTotals(WORD wChair, Seat& seat) {
    // A change of 0 with the current total sets the client's count right without counting as an
    // exchange. Sending it also restarts the interval that AnswerRefusal checks and clears the
    // debt.
    const CMD_S_ExchangeFishScore totals = {wChair, 0, seat.lExchanged};
    m_Host.SendToGameUser(seat.dwUserID, MAINID_GF_GAME, LKPY_SUB_S_EXCHANGE_FISHSCORE, &totals, sizeof(totals));
    seat.nSinceAnswerMs = 0;
    seat.bAnswerOwed = false;
}

// A person's seat goes back through the ledger's seat account in one step (kept owed by the
// ledger when the store fails: it is off the seat then); a bot's is the room's copy only.
bool FishGame::ReturnFishScore(DWORD dwUserID, Seat& seat) {
    // Either everything succeeds and the seat is cleared, or false comes back with the seat
    // untouched, so the caller can refuse the request or note the amount as owed.
    const int64 lAmount = seat.lFishScore;
    if (seat.bBot) {
        int64 lNew = 0;
        if (lAmount > 0 && !m_Host.ApplyGameScore(dwUserID, FishToGold(lAmount), &lNew)) return false;
    } else if (lAmount > 0 || seat.lSynced > 0) {
        // Also called for a score of 0 while lSynced is above 0, because the ledger's seat still
        // holds that older sum and has to be emptied.
        const LedgerResult eResult = m_Host.ReturnSeat(dwUserID, FishToGold(lAmount));
        // Owed counts as done: the ledger has taken the debt over, and keeping the score here as
        // well would pay it twice.
        if (eResult != LedgerResult::Ok && eResult != LedgerResult::Owed) return false;
    }
    seat.lFishScore = 0;
    // This is a net figure and may go below zero: 1000 exchanged in and 1500 taken out leave -500.
    seat.lExchanged -= lAmount;
    seat.lSynced = 0;
    seat.nSinceSyncMs = 0;
    return true;
}

// Reports the seat's whole score, not the change since last time, so a sync that failed is made
// good by the next one. A score that has not changed only restarts the timer.
void FishGame::SyncSeat(Seat& seat) {
    if (seat.bBot) return;
    if (seat.lFishScore != seat.lSynced) {
        const LedgerResult eResult = m_Host.SyncSeat(seat.dwUserID, FishToGold(seat.lFishScore));
        if (eResult != LedgerResult::Ok && eResult != LedgerResult::Owed) return;  // again at the next tick
        seat.lSynced = seat.lFishScore;
    }
    seat.nSinceSyncMs = 0;
}

// The timer restarts only when a sync succeeds, so a seat whose sync failed is due again at the
// next tick, not after another kSeatSyncMs.
void FishGame::SyncSeats(Table& table, int nMs) {
    for (auto& entry : table.seats) {
        Seat& seat = entry.second;
        if (seat.bBot) continue;
        seat.nSinceSyncMs += nMs;
        if (seat.nSinceSyncMs >= kSeatSyncMs) SyncSeat(seat);
    }
}

// Tries again to return scores that could not go back when their owners left. An entry goes once
// the ledger has paid it or taken it over as its own debt; otherwise it stays for the next tick.
// OnGameMessage refuses to exchange score in for that user until then.
void FishGame::PayOwed() {
    // The loop header has no increment because erase already returns the next entry.
    for (auto it = m_Owed.begin(); it != m_Owed.end();) {
        const LedgerResult eResult = m_Host.ReturnSeat(it->first, FishToGold(it->second));
        if (eResult == LedgerResult::Ok || eResult == LedgerResult::Owed)
            it = m_Owed.erase(it);
        else
            ++it;
    }
}

int64 FishGame::GetOwedScore(DWORD dwUserID) const {
    auto it = m_Owed.find(dwUserID);
    return it != m_Owed.end() ? it->second : 0;
}

// The pointer leads into table.fish, so it holds only until fish are added or removed. Null means
// the fish is gone or was never at this table.
FishGame::LiveFish* FishGame::FindFish(Table& table, int nFishId) {
    for (LiveFish& fish : table.fish)
        if (fish.nId == nFishId) return &fish;
    return nullptr;
}

// An id that is not in the sea changes nothing, so a fish may be removed twice.
void FishGame::RemoveFish(Table& table, int nFishId) {
    table.fish.erase(std::remove_if(table.fish.begin(), table.fish.end(),
                                    [nFishId](const LiveFish& f) { return f.nId == nFishId; }),
                     table.fish.end());
}

// Leaving (standing up, leaving the room or a dropped connection, which the room reports the
// same way, once): the seat is settled and its fish score goes back. A person who comes back
// starts with an empty seat and finds everything in the ledger.
void FishGame::OnUserLeaving(DWORD dwUserID) {
    GameUserInfo user;
    // Table and chair come from the host, so this has to run while the host still has the user
    // seated; after that it returns without settling anything.
    if (!SeatOf(dwUserID, &user)) return;
    auto it = m_Tables.find(user.wTableID);
    if (it == m_Tables.end()) return;
    Table& table = it->second;
    auto seatIt = table.seats.find(user.wChairID);
    if (seatIt != table.seats.end() && seatIt->second.dwUserID == dwUserID) {
        Seat& seat = seatIt->second;
        // Settled first, so that the score given back just below is the final one.
        SettleSeat(table, user.wChairID, seat);
        // If the ledger did not take it, the amount moves to m_Owed before the seat is erased, and
        // PayOwed tries again. For a bot it is dropped.
        if (!ReturnFishScore(dwUserID, seat) && !seat.bBot) m_Owed[dwUserID] = seat.lFishScore;
        table.seats.erase(seatIt);
    }
    table.watchers.erase(dwUserID);
    table.bots.erase(std::remove(table.bots.begin(), table.bots.end(), dwUserID), table.bots.end());
    // A leaving bot stops here and does not take the table down itself, which also keeps the calls
    // that come back from the loop below from erasing the table under it.
    if (user.bBot || !table.watchers.empty()) return;
    // Nobody watches any more: our bots go (each comes back here as it leaves), then the sea.
    const std::vector<DWORD> bots = table.bots;
    // The loop runs over a copy, since each bot that leaves comes back into this method, which
    // edits table.bots.
    table.bots.clear();
    for (DWORD dwBot : bots) m_Host.RemoveBotUser(dwBot);
    // Has to be last: table refers to this entry, and the bots leaving above still look it up.
    m_Tables.erase(user.wTableID);
}

}  // namespace hallserver
