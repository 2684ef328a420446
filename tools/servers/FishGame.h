// The fish-shooting game of our room server (kinds 2010, 2011 and 2012), on every table where
// someone sits. Each such table has its own sea: new fish on random straight and Bezier traces
// across the 1366 x 768 server space (y down) whenever the sea thins, and a scene switch every
// nFishSceneMs with one of the five formations, which clears the old fish. A player who sits
// gets the configuration record (fish multiples, speeds, boxes and hit radii of our choosing)
// and the scene record.
//
// Score: the ledger holds the player's gold. An exchange in takes exchange_count fish score at
// the exchange ratio out of the ledger; an exchange out, standing up or leaving the room puts
// what is left of the seat's fish score back. Shots, catches and the other requests of the
// client's cannons are checked for size and accepted without an effect yet.
#pragma once

#include <map>
#include <random>
#include <set>
#include <vector>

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

    struct LiveFish {
        int nId;
        int nKind;
        int nLeftMs;     // until it has swum off the screen
    };
    struct Table {
        std::set<DWORD> watchers;            // seated users who got the scene
        std::map<WORD, int64> fishScore;     // per chair
        std::map<WORD, int64> exchanged;     // per chair, fish score exchanged in so far
        std::vector<LiveFish> fish;
        int nSinceSwitchMs = 0;
        int nSinceSpawnMs = 0;
        int nNextSceneKind = 0;
        int nSwitches = 0;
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

private:
    bool SeatOf(DWORD dwUserID, GameUserInfo* pUser) const;
    void Broadcast(Table& table, WORD wSubCmdID, const void* pData, size_t nSize);
    void SpawnFish(WORD wTableID, Table& table, int nCount);
    CMD_S_FishTrace RandomTrace(int nKind, int nId, int* pLifeMs);
    int RandomKind();
    std::vector<BYTE> ConfigRecord() const;
    void ReturnFishScore(DWORD dwUserID, WORD wChair, Table& table);

    WORD m_wKindID;
    WORD m_wChairCount;
    RoomGameOptions m_Options;
    RoomGameHost& m_Host;
    int m_nFishKinds;
    std::map<WORD, Table> m_Tables;
    int m_nNextFishId = 1;
    std::mt19937 m_Random;
};

}  // namespace hallserver
