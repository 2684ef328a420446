// The fish room's bots: when a person sits at a fish table, nFishBots of them take other chairs
// (the room's own wandering bots that sit there play along). Each exchanges score when its fish
// score runs low, picks a bullet multiple, and fires every quarter to most of a second at a fish
// on the screen (we know where each fish of ours swims from the trace we sent), now and then
// locking a big one and keeping at it until it dies or swims off. Its bullets name a person's
// chair to report their hits, and those reports go through the same judge as anybody's. Bots
// only ever spend and win their own score.
#include <algorithm>
#include <string>

#include "FishFormations.h"
#include "FishGame.h"
#include "PathMath.h"

namespace hallserver {

namespace {

const char* const kFishBotNames[] = {"渔夫老王", "海底捞月", "金枪鱼", "深海猎手", "小丑鱼", "浪里白条", "龙王三太子", "捕鱼达人"};
const size_t kFishBotNameCount = sizeof(kFishBotNames) / sizeof(kFishBotNames[0]);
const int kBotMultiples[] = {10, 20, 50, 100, 200, 500, 1000};
const size_t kBotMultipleCount = sizeof(kBotMultiples) / sizeof(kBotMultiples[0]);
const int kBotLockPercent = 35;     // a shot without a lock locks a big fish this often
const int kBigFishKind = 15;        // kinds from here up are worth a lock
const int kBotScoreShots = 20;      // a bot exchanges until it can fire this many shots

bool OnScreen(float x, float y) { return FishFormations::OnScreen(x, y); }

}  // namespace

int FishGame::RandomBetween(int nLow, int nHigh) {
    return nLow + m_BotRandom.Below(std::max(nLow, nHigh) - nLow + 1);
}

void FishGame::FillWithBots(WORD wTableID, Table& table) {
    if (m_Options.nFishBots <= 0) return;
    const WORD wChairs = std::min<WORD>(m_wChairCount, LKPY_CHAIR_COUNT);
    std::vector<bool> taken(wChairs, false);
    int nBots = 0;
    for (const GameUserInfo& user : m_Host.GetTableUsers(wTableID)) {
        if (user.wChairID < wChairs) taken[user.wChairID] = true;
        if (user.bBot) ++nBots;
    }
    std::vector<WORD> free;
    for (WORD c = 0; c < wChairs; ++c)
        if (!taken[c]) free.push_back(c);
    std::shuffle(free.begin(), free.end(), m_BotRandom);
    for (size_t i = 0; i < free.size() && nBots < m_Options.nFishBots; ++i) {
        const std::string strName =
            std::string(kFishBotNames[RandomBetween(0, static_cast<int>(kFishBotNameCount) - 1)]) + std::to_string(free[i]);
        const DWORD dwBot = m_Host.AddBotUser(strName, m_Options.lBotScore, wTableID, free[i]);
        if (dwBot == 0) continue;
        table.bots.push_back(dwBot);
        ++nBots;
    }
}

WORD FishGame::ReportChairFor(const Table& table) const {
    for (const auto& kv : table.seats)
        if (!kv.second.bBot && table.watchers.count(kv.second.dwUserID) != 0) return kv.first;
    return 0xFFFF;
}

void FishGame::AdvanceBots(WORD wTableID, Table& table, int nMs) {
    for (const GameUserInfo& user : m_Host.GetTableUsers(wTableID)) {
        if (!user.bBot || user.wChairID >= LKPY_CHAIR_COUNT || user.wChairID >= m_wChairCount) continue;
        auto it = table.seats.find(user.wChairID);
        if (it != table.seats.end() && it->second.dwUserID == user.dwUserID) continue;
        Seat seat;
        seat.dwUserID = user.dwUserID;
        seat.bBot = true;
        seat.nMultiple = std::max(kMinBulletMultiple, std::min(kMaxBulletMultiple,
                                  kBotMultiples[RandomBetween(0, static_cast<int>(kBotMultipleCount) - 1)]));
        seat.nNextShotMs = RandomBetween(500, 2000);  // a moment to settle in
        table.seats[user.wChairID] = seat;
    }
    for (auto& kv : table.seats) {
        Seat& seat = kv.second;
        if (!seat.bBot) continue;
        seat.nNextShotMs -= nMs;
        if (seat.nNextShotMs > 0) continue;
        seat.nNextShotMs = RandomBetween(250, 800);
        BotShoot(table, kv.first, seat);
    }
}

bool FishGame::BotExchange(Table& table, WORD wChair, Seat& seat) {
    GameUserInfo user;
    if (!m_Host.FindGameUser(seat.dwUserID, &user)) return false;
    const int64 lCost = static_cast<int64>(kExchangeCount) * kExchangeRatioUserScore / kExchangeRatioFishScore;
    const int64 lWanted = static_cast<int64>(kBotScoreShots) * seat.nMultiple;
    for (int i = 0; i < 10 && seat.lFishScore < lWanted && user.lScore >= lCost; ++i) {
        int64 lNew = 0;
        if (!m_Host.ApplyGameScore(seat.dwUserID, -lCost, &lNew)) break;
        user.lScore = lNew;
        seat.lFishScore += kExchangeCount;
        seat.lExchanged += kExchangeCount;
        CMD_S_ExchangeFishScore record = {wChair, kExchangeCount, seat.lExchanged};
        Broadcast(table, LKPY_SUB_S_EXCHANGE_FISHSCORE, &record, sizeof(record));
    }
    return seat.lFishScore >= seat.nMultiple;
}

void FishGame::BotShoot(Table& table, WORD wChair, Seat& seat) {
    if (table.nSwitches > 0 && table.nSinceSwitchMs < kSlideMs) return;  // the client holds fire too
    if (seat.lFishScore < seat.nMultiple && !BotExchange(table, wChair, seat)) return;
    float fCannonX = 0, fCannonY = 0;
    CannonPosition(wChair, &fCannonX, &fCannonY);
    float fX = 0, fY = 0;
    bool bTarget = false;
    if (seat.nLockFishId > 0) {
        const LiveFish* pFish = FindFish(table, seat.nLockFishId);
        bTarget = pFish != nullptr && FishScreenPosition(*pFish, &fX, &fY) && OnScreen(fX, fY);
        if (!bTarget) seat.nLockFishId = 0;
    }
    if (!bTarget) {
        std::vector<const LiveFish*> seen, big;
        for (const LiveFish& fish : table.fish) {
            float x = 0, y = 0;
            if (!FishScreenPosition(fish, &x, &y) || !OnScreen(x, y)) continue;
            seen.push_back(&fish);
            if (fish.nKind >= kBigFishKind) big.push_back(&fish);
        }
        const LiveFish* pTarget = nullptr;
        if (!big.empty() && RandomBetween(0, 99) < kBotLockPercent) {
            pTarget = big[static_cast<size_t>(RandomBetween(0, static_cast<int>(big.size()) - 1))];
            seat.nLockFishId = pTarget->nId;
        } else if (!seen.empty()) {
            pTarget = seen[static_cast<size_t>(RandomBetween(0, static_cast<int>(seen.size()) - 1))];
        }
        if (pTarget != nullptr) bTarget = FishScreenPosition(*pTarget, &fX, &fY);
    }
    if (!bTarget) {
        // Nothing of ours in sight (a formation swims): somewhere into the middle of the sea.
        fX = static_cast<float>(RandomBetween(200, 1080));
        fY = static_cast<float>(RandomBetween(200, 568));
    }
    Fire(table, wChair, seat, seat.nMultiple, CPathMath::DirectionAngle(fX, fY, fCannonX, fCannonY), seat.nLockFishId,
         ReportChairFor(table));
    // Now and then a bot tries another multiple.
    if (RandomBetween(0, 99) < 3)
        seat.nMultiple = std::max(kMinBulletMultiple, std::min(kMaxBulletMultiple,
                                  kBotMultiples[RandomBetween(0, static_cast<int>(kBotMultipleCount) - 1)]));
}

// A bot's sweep: the fish every client shows that the sweep takes by the client's rule (every one
// for kind 23, those of its kind for 30..39, those near it for 22).
void FishGame::SweepForBot(Table& table, WORD wChair, const LiveFish& sweep, int64 lScore) {
    float fSweepX = 0, fSweepY = 0;
    const bool bSweepSeen = FishScreenPosition(sweep, &fSweepX, &fSweepY);
    std::vector<int> ids;
    for (const LiveFish& fish : table.fish) {
        if (ids.size() >= static_cast<size_t>(LKPY_MAX_SWEEP_FISH)) break;
        if (fish.nId == sweep.nId || !IsSweepable(fish)) continue;
        if (sweep.nKind >= 30 && fish.nKind != sweep.nKind - 30) continue;
        float x = 0, y = 0;
        if (sweep.nKind == 22 && (!bSweepSeen || !FishScreenPosition(fish, &x, &y) || std::abs(x - fSweepX) > 250 ||
                                  std::abs(y - fSweepY) > 180))
            continue;
        ids.push_back(fish.nId);
    }
    for (int nId : ids) RemoveFish(table, nId);
    SendSweepResult(table, wChair, sweep.nId, lScore, ids);
}

}  // namespace hallserver
