// The fish room's judge of shots: fires, hit reports, sweeps, the growing fish, the freeze and
// the ion cannon. Nothing a client says is taken on trust:
//
// - A fire names a multiple inside the configured range and a bullet kind of that multiple's
//   class (whether it is an ion bullet is ours to say); the seat must cover the multiple, and a
//   person's seat fires no faster than his client's cool-down allows (a shot per nFishFireGapMs
//   on average, kFireBurst at once). A refused fire changes nothing; the asker alone is answered
//   with his seat's totals (AnswerRefusal), since his client paid for the shot when it sent it.
//   An accepted one costs the multiple at once and gets a bullet id of ours, in flight for that
//   seat.
// - A hit report (catch) names a bullet in flight that the reporting seat fired, or a bot's
//   bullet whose hits that seat was named to report, with the bullet's own kind and multiple,
//   and a fish that lives; one net takes at most two fish, each once. The net is judged when
//   its second fish is reported or at the next tick of the clock, whichever comes first, and its
//   bullet is spent then.
// - The judge: each fish of a net is caught with a chance of rate / fish multiple / fish in the
//   net (half that for an ion bullet, which pays double), so a shot wins back about the return
//   rate of its cost on average however many fish a client claims; a catch pays bullet multiple
//   x fish multiple to the seat.
// - Refunds: a bullet that no report spent within nFishBulletLifeMs, or the oldest one beyond
//   kMaxBulletsInFlight, or a net whose fish all died before it was judged, gives its cost back
//   (the returned bullet score message); when a seat leaves, its reported nets are judged and
//   the cost of every bullet still flying goes back into its fish score before that score goes to
//   the ledger. A bullet is thus either judged once or paid back once, never both.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "FishGame.h"
#include "ServerProtocol.h"

namespace hallserver {

bool FishGame::OnUserFire(Table& table, WORD wChair, const BYTE* pData, WORD wDataSize) {
    const auto Request = ReadGameRecord<CMD_C_UserFire>(pData, wDataSize);
    if (!Request) return false;
    const int nMultiple = Request->bullet_mulriple;
    const int nKind = Request->bullet_kind;
    const float fAngle = Request->angle;
    Seat& seat = table.seats[wChair];
    const int nGapMs = m_Options.nFishFireGapMs;
    const bool bInRange = nMultiple >= kMinBulletMultiple && nMultiple <= kMaxBulletMultiple && nKind >= 0 &&
                          nKind < LKPY_BULLET_KIND_COUNT && nKind % 4 == LkpyBulletClass(nMultiple) &&
                          std::isfinite(fAngle);
    const int nLock = Request->lock_fishid;
    if (!bInRange || (nGapMs > 0 && seat.nFireCreditMs < nGapMs) ||
        !Fire(table, wChair, seat, nMultiple, fAngle, nLock > 0 && FindFish(table, nLock) ? nLock : 0, 0xFFFF)) {
        AnswerRefusal(wChair, seat);
        return true;
    }
    if (nGapMs > 0) seat.nFireCreditMs -= nGapMs;
    return true;
}

bool FishGame::Fire(Table& table, WORD wChair, Seat& seat, int nMultiple, float fAngle, int nLockFishId,
                    WORD wReportChair) {
    if (seat.lFishScore < nMultiple) return false;
    seat.lFishScore -= nMultiple;
    Bullet bullet;
    bullet.nId = m_nNextBulletId;
    m_nNextBulletId = m_nNextBulletId == INT_MAX ? 1 : m_nNextBulletId + 1;
    bullet.nKind = LkpyBulletClass(nMultiple) + (seat.nIonMs > 0 ? 4 : 0);
    bullet.nMultiple = nMultiple;
    bullet.wReportChair = wReportChair;
    seat.bullets.push_back(bullet);

    CMD_S_UserFire record;
    std::memset(&record, 0, sizeof(record));
    record.bullet_kind = bullet.nKind;
    record.bullet_id = bullet.nId;
    record.chair_id = wChair;
    record.android_chairid = wReportChair;
    record.angle = fAngle;
    record.bullet_mulriple = nMultiple;
    record.lock_fishid = nLockFishId;
    record.fish_score = -static_cast<int64>(nMultiple);
    Broadcast(table, LKPY_SUB_S_USER_FIRE, &record, sizeof(record));

    if (seat.bullets.size() > static_cast<size_t>(kMaxBulletsInFlight)) {
        const Bullet oldest = seat.bullets.front();
        seat.bullets.erase(seat.bullets.begin());
        if (oldest.net.empty())
            ReturnBulletScore(table, wChair, seat, oldest.nMultiple);
        else
            JudgeNet(table, wChair, seat, oldest);
    }
    return true;
}

bool FishGame::OnCatchFish(Table& table, WORD wChair, const BYTE* pData, WORD wDataSize) {
    const auto Request = ReadGameRecord<CMD_C_CatchFish>(pData, wDataSize);
    if (!Request) return false;
    const WORD wBulletChair = Request->chair_id;
    const int nBulletId = Request->bullet_id;
    const int nFishId = Request->fish_id;
    auto seatIt = table.seats.find(wBulletChair);
    if (seatIt == table.seats.end()) return true;
    Seat& shooter = seatIt->second;
    auto bulletIt = std::find_if(shooter.bullets.begin(), shooter.bullets.end(),
                                 [nBulletId](const Bullet& b) { return b.nId == nBulletId; });
    if (bulletIt == shooter.bullets.end()) return true;  // never fired, or already spent
    Bullet& bullet = *bulletIt;
    if (wBulletChair != wChair && bullet.wReportChair != wChair) return true;  // not this seat's to report
    if (bullet.nKind != Request->bullet_kind || bullet.nMultiple != Request->bullet_mulriple) return true;
    if (bullet.net.size() >= static_cast<size_t>(kMaxNetCatches)) return true;
    if (FindFish(table, nFishId) == nullptr) return true;  // dead, gone, or never there
    if (std::find(bullet.net.begin(), bullet.net.end(), nFishId) != bullet.net.end()) return true;
    bullet.net.push_back(nFishId);
    if (bullet.net.size() == static_cast<size_t>(kMaxNetCatches)) {
        const Bullet netted = bullet;
        shooter.bullets.erase(bulletIt);
        JudgeNet(table, wBulletChair, shooter, netted);
    }
    return true;
}

void FishGame::JudgeNets(Table& table) {
    for (auto& kv : table.seats) {
        Seat& seat = kv.second;
        std::vector<Bullet> netted;
        for (const Bullet& b : seat.bullets)
            if (!b.net.empty()) netted.push_back(b);
        if (netted.empty()) continue;
        seat.bullets.erase(std::remove_if(seat.bullets.begin(), seat.bullets.end(),
                                          [](const Bullet& b) { return !b.net.empty(); }),
                           seat.bullets.end());
        for (const Bullet& b : netted) JudgeNet(table, kv.first, seat, b);
    }
}

void FishGame::JudgeNet(Table& table, WORD wChair, Seat& seat, const Bullet& bullet) {
    std::vector<LiveFish> alive;
    for (int nFishId : bullet.net)
        if (const LiveFish* pFish = FindFish(table, nFishId)) alive.push_back(*pFish);
    if (alive.empty()) {
        // Another seat caught them first: the shot never had its chance.
        ReturnBulletScore(table, wChair, seat, bullet.nMultiple);
        return;
    }
    const bool bIon = bullet.nKind >= 4;
    bool bCaught = false, bNotStored = false;
    for (const LiveFish& fish : alive) {
        if (FindFish(table, fish.nId) == nullptr) continue;  // swept by the catch before it
        if (!RollCatch(fish.nMultiple, static_cast<int>(alive.size()), bIon)) continue;
        if (CatchFish(table, wChair, seat, fish, bullet.nMultiple, bIon))
            bCaught = true;
        else
            bNotStored = true;
    }
    // A shot whose catch the store could not take had no chance: its cost goes back.
    if (bNotStored && !bCaught) ReturnBulletScore(table, wChair, seat, bullet.nMultiple);
}

bool FishGame::RollCatch(int nFishMultiple, int nFishesInNet, bool bIon) {
    if (m_Options.eFishCatch == RoomGameOptions::FISH_CATCH_ALWAYS) return true;
    if (m_Options.eFishCatch == RoomGameOptions::FISH_CATCH_NEVER) return false;
    double fChance = std::max(0, m_Options.nFishReturnPercent) / 100.0 / std::max(1, nFishMultiple) /
                     std::max(1, nFishesInNet);
    if (bIon) fChance /= 2;
    return std::uniform_real_distribution<double>(0.0, 1.0)(m_Random) < fChance;
}

bool FishGame::CatchFish(Table& table, WORD wChair, Seat& seat, const LiveFish& fish, int nBulletMultiple, bool bIon) {
    const int64 lScore = static_cast<int64>(nBulletMultiple) * fish.nMultiple * (bIon ? 2 : 1);
    seat.lFishScore += lScore;
    if (!seat.bBot) {
        // The seat as it is now (the shots since the last sync with it) goes to the ledger first.
        const LedgerResult eResult = m_Host.SyncSeat(seat.dwUserID, FishToGold(seat.lFishScore));
        if (eResult != LedgerResult::Ok && eResult != LedgerResult::Owed) {
            seat.lFishScore -= lScore;
            return false;
        }
        seat.lSynced = seat.lFishScore;
        seat.nSinceSyncMs = 0;
    }
    RemoveFish(table, fish.nId);
    if (IsSweepKind(fish.nKind)) {
        // The score is the seat's now; the catcher's client names the fish the sweep takes (a
        // bot's we choose), and the result message shows them all dying.
        if (seat.bBot) {
            SweepForBot(table, wChair, fish, lScore);
            return true;
        }
        seat.sweeps.push_back({fish.nId, fish.nKind, lScore, kSweepReplyMs});
        CMD_S_CatchSweepFish record = {wChair, fish.nId};
        Broadcast(table, LKPY_SUB_S_CATCH_SWEEP_FISH, &record, sizeof(record));
        return true;
    }
    const bool bGiveIon = seat.nIonMs <= 0 && m_Options.nFishIonPercent > 0 &&
                          std::uniform_int_distribution<int>(0, 99)(m_Random) < m_Options.nFishIonPercent;
    if (bGiveIon) seat.nIonMs = kIonMs;
    if (fish.nKind == 21) table.nFrozenMs = kFreezeMs;
    CMD_S_CatchFish record;
    std::memset(&record, 0, sizeof(record));
    record.chair_id = wChair;
    record.fish_id = fish.nId;
    record.fish_kind = fish.nKind;
    record.bullet_ion = bGiveIon ? 1 : 0;
    record.fish_score = lScore;
    Broadcast(table, LKPY_SUB_S_CATCH_FISH, &record, sizeof(record));
    return true;
}

void FishGame::SendSweepResult(Table& table, WORD wChair, int nSweepFishId, int64 lScore, const std::vector<int>& ids) {
    CMD_S_CatchSweepFishResult record;
    std::memset(&record, 0, sizeof(record));
    record.chair_id = wChair;
    record.fish_id = nSweepFishId;
    record.fish_score = lScore;
    const size_t n = std::min(ids.size(), static_cast<size_t>(LKPY_MAX_SWEEP_FISH));
    record.catch_fish_count = static_cast<int32_t>(n);
    for (size_t i = 0; i < n; ++i) record.catch_fish_id[i] = ids[i];
    Broadcast(table, LKPY_SUB_S_CATCH_SWEEP_FISH_RESULT, &record, sizeof(record));
}

// The catcher's list: fish that live, each once, not the sweep fish itself, of the sweep's kind
// for kinds 30..39, and on every client's screen (a formation fish still waiting for the slide is
// not, and no client could kill it). The swept fish die with no score of their own (the sweep
// fish's score was paid at its catch), so a list can kill fish but never win anything.
bool FishGame::OnCatchSweepFish(Table& table, WORD wChair, const BYTE* pData, WORD wDataSize) {
    const auto Request = ReadGameRecord<CMD_C_CatchSweepFish>(pData, wDataSize);
    if (!Request) return false;
    if (Request->chair_id != wChair) return true;
    Seat& seat = table.seats[wChair];
    const int nSweepFishId = Request->fish_id;
    auto sweepIt = std::find_if(seat.sweeps.begin(), seat.sweeps.end(),
                                [nSweepFishId](const PendingSweep& p) { return p.nFishId == nSweepFishId; });
    if (sweepIt == seat.sweeps.end()) return true;
    const PendingSweep sweep = *sweepIt;
    seat.sweeps.erase(sweepIt);
    const int nCount = std::max(0, std::min(static_cast<int>(Request->catch_fish_count), LKPY_MAX_SWEEP_FISH));
    std::vector<int> ids;
    for (int i = 0; i < nCount; ++i) {
        const int nId = Request->catch_fish_id[i];
        const LiveFish* pFish = FindFish(table, nId);
        if (pFish == nullptr || nId == sweep.nFishId) continue;  // gone, listed twice, or the sweep fish
        if (!IsSweepable(*pFish)) continue;
        if (sweep.nKind >= 30 && pFish->nKind != sweep.nKind - 30) continue;
        ids.push_back(nId);
        RemoveFish(table, nId);
    }
    SendSweepResult(table, wChair, sweep.nFishId, sweep.lScore, ids);
    return true;
}

// A hit on the growing fish (kind 20) adds one to its multiple, once per bullet of the reporting
// seat (or of a bot it reports for) in flight. The catch chance falls as the payout grows, so a
// client that reports too many hits wins nothing by it.
bool FishGame::OnHitFishLK(Table& table, WORD wChair, const BYTE* pData, WORD wDataSize) {
    const auto Request = ReadGameRecord<CMD_C_HitFishLK>(pData, wDataSize);
    if (!Request) return false;
    LiveFish* pFish = FindFish(table, Request->fish_id);
    if (pFish == nullptr || pFish->nKind != 20) return true;
    Bullet* pBullet = nullptr;
    WORD wBulletChair = wChair;
    Seat& own = table.seats[wChair];
    for (auto it = own.bullets.rbegin(); it != own.bullets.rend() && pBullet == nullptr; ++it)
        if (!it->bGrewFish) pBullet = &*it;
    for (auto& kv : table.seats) {
        if (pBullet != nullptr) break;
        for (Bullet& b : kv.second.bullets) {
            if (b.wReportChair != wChair || b.bGrewFish) continue;
            pBullet = &b;
            wBulletChair = kv.first;
            break;
        }
    }
    if (pBullet == nullptr) return true;
    pBullet->bGrewFish = true;
    pFish->nMultiple = std::min(kMaxGrowingMultiple, pFish->nMultiple + 1);
    CMD_S_HitFishLK record = {wBulletChair, pFish->nId, pFish->nMultiple};
    Broadcast(table, LKPY_SUB_S_HIT_FISH_LK, &record, sizeof(record));
    return true;
}

void FishGame::ReturnBulletScore(Table& table, WORD wChair, Seat& seat, int64 lScore) {
    if (lScore <= 0) return;
    seat.lFishScore += lScore;
    CMD_S_ReturnBulletScore record;
    std::memset(&record, 0, sizeof(record));
    record.chair_id = wChair;
    record.reason_score = lScore;
    Broadcast(table, LKPY_SUB_S_RETURN_BULLET_SCORE, &record, sizeof(record));
}

void FishGame::AdvanceShots(Table& table, int nMs) {
    if (table.nFrozenMs > 0) {
        table.nFrozenMs -= nMs;
        if (table.nFrozenMs <= 0) {
            table.nFrozenMs = 0;
            Broadcast(table, LKPY_SUB_S_STOP_FREEZE, nullptr, 0);
        }
    }
    const int nLifeMs = std::max(1, m_Options.nFishBulletLifeMs);
    const int nFireCreditCapMs = kFireBurst * m_Options.nFishFireGapMs;
    for (auto& kv : table.seats) {
        const WORD wChair = kv.first;
        Seat& seat = kv.second;
        seat.nFireCreditMs = std::min(nFireCreditCapMs, seat.nFireCreditMs + nMs);
        seat.nSinceAnswerMs = std::min(kRefusalAnswerMs, seat.nSinceAnswerMs + nMs);
        if (seat.bAnswerOwed && seat.nSinceAnswerMs >= kRefusalAnswerMs) SendTotals(wChair, seat);
        int64 lBack = 0;
        for (Bullet& b : seat.bullets) {
            b.nAgeMs += nMs;
            if (b.nAgeMs >= nLifeMs) lBack += b.nMultiple;  // nets were judged before this
        }
        seat.bullets.erase(std::remove_if(seat.bullets.begin(), seat.bullets.end(),
                                          [nLifeMs](const Bullet& b) { return b.nAgeMs >= nLifeMs; }),
                           seat.bullets.end());
        ReturnBulletScore(table, wChair, seat, lBack);
        if (seat.nIonMs > 0) {
            seat.nIonMs -= nMs;
            if (seat.nIonMs <= 0) {
                seat.nIonMs = 0;
                CMD_S_BulletIonTimeout record = {wChair};
                Broadcast(table, LKPY_SUB_S_BULLET_ION_TIMEOUT, &record, sizeof(record));
            }
        }
        for (PendingSweep& p : seat.sweeps) p.nLeftMs -= nMs;
        for (const PendingSweep& p : seat.sweeps)
            if (p.nLeftMs <= 0) SendSweepResult(table, wChair, p.nFishId, p.lScore, std::vector<int>());
        seat.sweeps.erase(std::remove_if(seat.sweeps.begin(), seat.sweeps.end(),
                                         [](const PendingSweep& p) { return p.nLeftMs <= 0; }),
                          seat.sweeps.end());
    }
}

// The rule for a seat that goes while shots fly: what was reported is judged as always; a bullet
// still flying is not judged any more, and its cost goes back into the seat's fish score (and
// with it to the ledger). Sweeps that wait for the leaver's list end with no fish taken.
void FishGame::SettleSeat(Table& table, WORD wChair, Seat& seat) {
    const std::vector<Bullet> bullets = seat.bullets;
    seat.bullets.clear();
    int64 lBack = 0;
    for (const Bullet& b : bullets) {
        if (b.net.empty())
            lBack += b.nMultiple;
        else
            JudgeNet(table, wChair, seat, b);
    }
    seat.lFishScore += lBack;
    for (const PendingSweep& p : seat.sweeps) SendSweepResult(table, wChair, p.nFishId, p.lScore, std::vector<int>());
    seat.sweeps.clear();
}

}  // namespace hallserver
