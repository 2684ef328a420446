// The fish-shooting game of our room server (kinds 2010, 2011 and 2012), on every table where
// someone sits. Each such table has its own sea: new fish on random straight and Bezier traces
// across the 1366 x 768 server space (y down) whenever the sea thins, and a scene switch every
// nFishSceneMs with one of the five formations (the old fish stay catchable while the client
// slides the next background in). A player who sits gets the configuration record (fish
// multiples, speeds, boxes and hit radii of our choosing), the scene record and, at a table whose
// sea is running, every fish in flight from where it is now (FishSea.cpp).
//
// Score: the ledger holds the player's gold, and his seat's too: an exchange in moves
// exchange_count fish score at the exchange ratio from his score to his seat account (refused
// when the ledger's score does not cover it); the seat account follows the shots and catches at
// every exchange, before every catch is shown (a crash never takes back a catch that was shown)
// and at least every kSeatSyncMs of the room's clock (what a crash leaves there goes back to him
// when the room starts again); an exchange out, standing up, leaving the room, a
// dropped connection or the room's stop gives the seat back to the score. Bots play from the
// house: their seats are the room's copy only.
//
// Shots are judged here and no client is trusted (FishShots.cpp): a fire pays the bullet's
// multiple out of the seat's fish score and gets a bullet id of ours, no faster than the
// client's cool-down allows; a hit report counts only
// for a bullet of that seat (or of a bot whose hits that seat was named to report) that is still
// in flight, on a fish that lives, at most two fish per net; the catch is our roll. Bots
// (FishBots.cpp) sit at the other chairs of a table where a person plays, exchange, aim at the
// fish whose traces we sent, lock big fish and fire at a person's pace.
#pragma once

#include <map>
#include <set>
#include <vector>

#include "GameRandom.h"
#include "LkpyMessages.h"
#include "RoomGame.h"

namespace hallserver {

class FishGame : public RoomGame {
public:
    // Our choices of the fish kinds' values.
    static constexpr int kExchangeRatioUserScore = 1;
    static constexpr int kExchangeRatioFishScore = 1;
    static constexpr int kExchangeCount = 1000;
    static constexpr int kMinBulletMultiple = 10;
    static constexpr int kMaxBulletMultiple = 9900;
    static constexpr int kSeaFish = 24;           // the sea is topped up to this many fish
    static constexpr int kSwitchQuietMs = 20000;  // no new fish while a formation comes in and swims
    static constexpr int kSlideMs = 5000;         // the old fish swim on while the background slides
    static constexpr int kFormationSlackMs = 1000;  // a formation fish lives this much past the clients' screens
    static constexpr int kSweepSlackMs = 500;     // a swept fish is on screen this long before and after
    // Shots.
    static constexpr int kMaxBulletsInFlight = 64;  // per seat; the oldest goes back beyond it
    static constexpr int kMaxNetCatches = 2;        // fish one net may catch, as the client reports
    static constexpr int kIonMs = 15000;            // the ion cannon lasts this long
    static constexpr int kFreezeMs = 10000;         // the freeze fish stops the sea this long
    static constexpr int kSweepReplyMs = 3000;      // a sweep waits this long for the catcher's list
    static constexpr int kMaxGrowingMultiple = 300; // fish kind 20 grows by one a hit up to this
    static constexpr int kFireBurst = 3;            // shots a seat may fire at once (nFishFireGapMs apart on average)
    static constexpr int kRefusalAnswerMs = 30;     // a seat's refusals are answered at most this often (a client frame)
    static constexpr int kSeatSyncMs = 2000;        // a person's seat reaches the ledger at least this often

    struct FishKindValues {
        int nMultiple;
        int nSpeed;      // points per frame
        int nWidth;
        int nHeight;
        int nHitRadius;
    };
    static FishKindValues KindValues(int nKind);
    // The counts of the formations (scene kinds 0..4).
    static int FormationFishCount(int nSceneKind);
    // Kinds whose catch sweeps other fish: 22 (a rectangle), 23 (all), 30..39 (their kind).
    static bool IsSweepKind(int nKind) { return nKind == 22 || nKind == 23 || (nKind >= 30 && nKind <= 39); }
    // Where a chair's cannon stands on the client's 1280 x 768 screen (y up).
    static void CannonPosition(WORD wChair, float* pX, float* pY);

    struct LiveFish {
        int nId;
        int nKind;
        int nLeftMs;          // until the last client has it swim off its path or its screen
        int nMultiple;        // kind 20's grows with hits
        int nAgeMs = 0;       // time it has swum (not while the sea is frozen); a formation fish's
                              // counts from the scene switch
        int nPathMs = 0;      // time its trace takes; 0 for a formation fish (no trace of ours)
        CMD_S_FishTrace trace = CMD_S_FishTrace();
        int nSceneKind = -1;  // a formation fish: the formation (0..4) and its place in it
        int nFormationIndex = 0;
    };
    struct Bullet {
        int nId;
        int nKind;
        int nMultiple;
        WORD wReportChair;     // a bot's bullet: the person's chair that reports its hits
        int nAgeMs = 0;
        bool bGrewFish = false;  // it has grown a fish of kind 20 once
        std::vector<int> net;    // fish its net was reported on, judged together
    };
    struct PendingSweep {
        int nFishId;
        int nKind;
        int64 lScore;          // already in the seat's fish score
        int nLeftMs;
    };
    struct Seat {
        DWORD dwUserID = 0;
        bool bBot = false;
        int64 lFishScore = 0;
        int64 lExchanged = 0;
        std::vector<Bullet> bullets;  // in flight, oldest first
        int nIonMs = 0;               // > 0: the ion cannon
        std::vector<PendingSweep> sweeps;
        int nFireCreditMs = 0;        // a shot costs nFishFireGapMs of it; it grows with the clock
        int nSinceAnswerMs = kRefusalAnswerMs;  // since the last refusal was answered
        bool bAnswerOwed = false;     // a refusal came too soon after the last answer
        int64 lSynced = 0;            // a person's fish score as the ledger's seat holds it
        int nSinceSyncMs = 0;
        // A bot's aim.
        int nMultiple = 0;
        int nNextShotMs = 0;
        int nLockFishId = 0;
    };
    struct Table {
        std::set<DWORD> watchers;            // seated people who got the scene
        std::map<WORD, Seat> seats;          // per chair
        std::vector<LiveFish> fish;
        std::vector<DWORD> bots;             // the bots this game seated here
        int nSinceSwitchMs = 0;
        int nSinceSpawnMs = 0;
        int nNextSceneKind = 0;
        int nSwitches = 0;
        int nFrozenMs = 0;                   // > 0: the sea stands still
    };

    FishGame(WORD wKindID, WORD wChairCount, const RoomGameOptions& options, RoomGameHost& host);

    void Advance(int nMs) override;
    void SendScene(DWORD dwUserID) override;
    bool OnGameMessage(DWORD dwUserID, WORD wSubCmdID, const BYTE* pData, WORD wDataSize) override;
    void OnUserLeaving(DWORD dwUserID) override;

    // ---- state, for tests ----
    const Table* FindTable(WORD wTableID) const;
    int64 GetFishScore(DWORD dwUserID) const;
    // Switches the scene of a table now.
    void SwitchScene(WORD wTableID);
    int GetFishKindCount() const { return m_nFishKinds; }
    WORD GetKindID() const { return m_wKindID; }
    // Puts a fish of a kind into a table's sea now, as a new fish its people receive; its id.
    int PutFish(WORD wTableID, int nKind);
    // Fish score of people whose seat could not go back to the ledger, not even kept owed there
    // (given back at the next tick; until then their exchanges are refused).
    int64 GetOwedScore(DWORD dwUserID) const;
    // The sea's geometry (FishSea.cpp). Where a fish is on the client's screen after nAgeMs of
    // swimming (by default now); false while a formation fish waits for the slide, or past its path.
    bool FishScreenPosition(const LiveFish& fish, float* pX, float* pY) const;
    bool FishScreenPositionAt(const LiveFish& fish, int nAgeMs, float* pX, float* pY) const;
    // Whether every client has the fish on its screen now and a little before and after: only
    // such fish may a sweep take (a client cannot kill a fish it does not show).
    bool IsSweepable(const LiveFish& fish) const;

private:
    bool SeatOf(DWORD dwUserID, GameUserInfo* pUser) const;
    void Broadcast(Table& table, WORD wSubCmdID, const void* pData, size_t nSize);
    void SpawnFish(WORD wTableID, Table& table, int nCount);
    // The fish in flight, for a person who sits down at a running table (FishSea.cpp): the new-fish
    // message with each fish's trace from where it is now. A fish whose new trace takes longer
    // than its old path lives that much longer.
    void SendSea(Table& table, DWORD dwUserID);
    bool JoinerTrace(LiveFish& fish, CMD_S_FishTrace* pTrace) const;
    CMD_S_FishTrace RandomTrace(int nKind, int nId, int* pLifeMs);
    LiveFish NewTracedFish(int nKind);
    int RandomKind();
    std::vector<BYTE> ConfigRecord() const;
    // The seat's fish score back to the player's score; false when that could not be stored
    // (the seat keeps it).
    bool ReturnFishScore(DWORD dwUserID, Seat& seat);
    // A person's seat to the ledger now, when it changed since the last time.
    void SyncSeat(Seat& seat);
    void SyncSeats(Table& table, int nMs);
    static int64 FishToGold(int64 lFishScore) { return lFishScore * kExchangeRatioUserScore / kExchangeRatioFishScore; }
    // A refused fire or exchange: the asker alone gets the seat's totals (the exchange record
    // with no change), at most once a client frame; a refusal within it is answered at the end
    // of it, with the totals of then.
    void AnswerRefusal(WORD wChair, Seat& seat);
    void SendTotals(WORD wChair, Seat& seat);
    void PayOwed();
    LiveFish* FindFish(Table& table, int nFishId);
    void RemoveFish(Table& table, int nFishId);

    // Shots (FishShots.cpp).
    bool OnUserFire(Table& table, WORD wChair, const BYTE* pData, WORD wDataSize);
    bool OnCatchFish(Table& table, WORD wChair, const BYTE* pData, WORD wDataSize);
    bool OnCatchSweepFish(Table& table, WORD wChair, const BYTE* pData, WORD wDataSize);
    bool OnHitFishLK(Table& table, WORD wChair, const BYTE* pData, WORD wDataSize);
    // Fires for a seat that can pay; false (nothing changed) otherwise.
    bool Fire(Table& table, WORD wChair, Seat& seat, int nMultiple, float fAngle, int nLockFishId, WORD wReportChair);
    // Judges every net that was reported on, then spends its bullet.
    void JudgeNets(Table& table);
    void JudgeNet(Table& table, WORD wChair, Seat& seat, const Bullet& bullet);
    bool RollCatch(int nFishMultiple, int nFishesInNet, bool bIon);
    // A person's catch reaches the ledger's seat (stored or durably owed) before it is shown: a
    // crash never takes back what was shown caught. False, nothing caught, when the store can do
    // neither.
    bool CatchFish(Table& table, WORD wChair, Seat& seat, const LiveFish& fish, int nBulletMultiple, bool bIon);
    void SweepForBot(Table& table, WORD wChair, const LiveFish& sweep, int64 lScore);
    void SendSweepResult(Table& table, WORD wChair, int nSweepFishId, int64 lScore, const std::vector<int>& ids);
    void ReturnBulletScore(Table& table, WORD wChair, Seat& seat, int64 lScore);
    // Bullets that timed out, ion cannons that ran out, sweeps that waited in vain, the freeze.
    void AdvanceShots(Table& table, int nMs);
    // A leaving seat: its reported nets are judged, its other bullets go back, its sweeps end.
    void SettleSeat(Table& table, WORD wChair, Seat& seat);

    // Bots (FishBots.cpp).
    void FillWithBots(WORD wTableID, Table& table);
    void AdvanceBots(WORD wTableID, Table& table, int nMs);
    void BotShoot(Table& table, WORD wChair, Seat& seat);
    bool BotExchange(Table& table, WORD wChair, Seat& seat);
    WORD ReportChairFor(const Table& table) const;

    int RandomBetween(int nLow, int nHigh);  // the bots' choices

    WORD m_wKindID;
    WORD m_wChairCount;
    RoomGameOptions m_Options;
    RoomGameHost& m_Host;
    int m_nFishKinds;
    std::map<WORD, Table> m_Tables;
    std::map<DWORD, int64> m_Owed;
    int m_nNextFishId = 1;
    int m_nNextBulletId = 1;
    OutcomeRandom m_Random;   // the sea and the catches
    BotRandom m_BotRandom;    // the bots' choices
};

}  // namespace hallserver
