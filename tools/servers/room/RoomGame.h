// The game a room runs on its tables, behind a small interface: the room hands it the game
// requests (main 200), asks it for a user's scene, tells it when a user leaves a table, and
// moves its clock on; the game talks back through the room (RoomGameHost). Every call in
// either direction happens with the room's lock held, so a game needs no lock of its own.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BaseTypes.h"
#include "Ledger.h"

namespace hallserver {

// Settings of a room's game. Times are milliseconds of the game clock.
struct RoomGameOptions {
    std::uint32_t nSeed = 0;      // 0: a random seed
    bool bManualClock = false;    // true: only AdvanceGameClock moves the clock (tests)
    int nFreeMs = 5000;
    int nBetMs = 15000;
    int nOpenMs = 15000;          // the client deals for about 7 s of it
    int nBotCount = 8;
    int64 lBotScore = 50000000;
    int64 lApplyBankerCondition = 1000000;
    int64 lGrabExtraScore = 500000;
    int64 lUserLimitScore = 10000000;    // turntable: most a player may bet on one area
    int64 lAreaLimitScore = 0;           // turntable: most all players may bet on one area; 0 none
    int nBankerMaxRounds = 5;

    // Table games (TableGame): whether our dealers run the tables of their kinds (else the room
    // only seats, and a test scripts the game messages); the phase clocks, a little longer than the client's own clocks so
    // that a person's client acts first; the stake of a hand; how long a bot thinks.
    bool bDealTables = false;
    int nCallMs = 6000;
    int nStakeMs = 6000;
    int nOpenCardMs = 13000;
    int64 lTableStake = 100;
    int nBotThinkMinMs = 400;
    int nBotThinkMaxMs = 2000;
    // Fish rooms: a scene switch this often, and a look at the sea (new fish when it thins) this
    // often.
    int nFishSceneMs = 180000;
    int nFishSpawnMs = 500;
    // Fish rooms: the return rate in percent (a shot on a fish of multiple m catches it with a
    // chance of about rate / 100 / m, so a seat wins back about rate percent of what it fires);
    // the catch rule (tests: every judged hit catches, or none does); how many of the game's
    // bots join a table where a person plays; the chance in percent that a catch gives the ion
    // cannon; how long a shot that no hit report spent stays in flight before its cost goes back.
    int nFishReturnPercent = 97;
    enum FishCatchRule { FISH_CATCH_BY_CHANCE, FISH_CATCH_ALWAYS, FISH_CATCH_NEVER };
    FishCatchRule eFishCatch = FISH_CATCH_BY_CHANCE;
    int nFishBots = 3;
    int nFishIonPercent = 4;
    int nFishBulletLifeMs = 30000;
    // Fish rooms: a person's shots are taken no faster than one this often on average (the
    // client's own cool-down is ten or eleven frames, 303 to 333 ms; the room allows a little
    // more and a burst of three); 0 takes every shot (tests of other rules).
    int nFishFireGapMs = 270;
};

// A room user as the game sees him.
struct GameUserInfo {
    DWORD dwUserID = 0;
    WORD wTableID = 0xFFFF;
    WORD wChairID = 0xFFFF;
    int64 lScore = 0;
    bool bBot = false;
    BYTE cbUserStatus = 0;
    std::string strNickName;
};

class RoomGameHost {
public:
    virtual ~RoomGameHost() {}
    virtual bool FindGameUser(DWORD dwUserID, GameUserInfo* pOut) const = 0;
    virtual std::vector<GameUserInfo> GetTableUsers(WORD wTableID) const = 0;
    // False when the user has no open connection.
    virtual bool SendToGameUser(DWORD dwUserID, WORD wMainCmdID, WORD wSubCmdID, const void* pData,
                                size_t nDataSize) = 0;
    // Adds lDelta to the user's score in the room's kind: the ledger first (also for a user who
    // has left the room), then, once the ledger has committed it, the room's copy, and the room
    // is told. False, with nothing changed or told, when the ledger refuses it (a score never
    // goes below zero) or cannot store it. *pNewScore gets the result.
    virtual bool ApplyGameScore(DWORD dwUserID, int64 lDelta, int64* pNewScore) = 0;
    // What is at stake in a hand or round is held in the ledger, at a place of the room that
    // strSlot names (a table's hand, a round: once per run of the room). A person's amount moves
    // from his score to his hold there; false, nothing held, when the ledger's score does not
    // cover it or the store fails: the room's copy never decides. A bot holds nothing (the house
    // stands for it): true while its copy covers the amount. *pScore: the free score afterwards.
    virtual bool HoldStake(const std::string& /*strSlot*/, DWORD dwUserID, int64 lAmount, int64* pScore = nullptr) {
        GameUserInfo user;
        if (!FindGameUser(dwUserID, &user) || lAmount <= 0 || user.lScore < lAmount) return false;
        if (pScore) *pScore = user.lScore - lAmount;
        return true;
    }
    // Settles a hand or round in one ledger group over its persons: each hold comes back to its
    // player with his result, won from or lost to the house, a loss never beyond the hold; a
    // bot's result changes only its copy. True once stored (the copies follow and the room is
    // told), and when the store fails but the group is durably owed (paid when the store works
    // again, also after a restart; the copies follow then): the result may be shown. False when
    // it could be neither stored nor owed (a full disk): nothing changed, the holds stay, and the
    // result must not be shown. The game then tries again every kStoreRetryMs of its clock, deals
    // no new hand or round meanwhile and tells its players why (kTextResultWaiting); a room that
    // stops first gives the holds back.
    virtual bool SettleStakes(const std::string& /*strSlot*/, const std::vector<SettleEntry>& results,
                              const std::string& /*strRef*/) {
        for (const SettleEntry& entry : results)
            if (entry.lResult != 0) ApplyGameScore(entry.dwUserID, entry.lResult, nullptr);
        return true;
    }
    // A hand or round without a result: the users' holds (every hold of the slot when empty) go
    // back to their scores.
    virtual void VoidStakes(const std::string& /*strSlot*/, const std::vector<DWORD>& /*users*/) {}
    // The user's score as the ledger has it now, free of holds (a bot's copy); the room's copy
    // follows it. 0 for a user not in the room.
    virtual int64 RefreshScore(DWORD dwUserID) {
        GameUserInfo user;
        return FindGameUser(dwUserID, &user) ? user.lScore : 0;
    }
    // A person's fish seat in the ledger (the seat account of the room's kind); the room's copy
    // of his score follows what the ledger committed, and the room is told:
    //   ExchangeToSeat moves gold from his score to his seat (NotEnough when the ledger's score
    //   does not cover it);
    //   SyncSeat brings the seat to lSeat against the house (shots and catches since the last sync);
    //   ReturnSeat syncs the seat to lSeat and gives it back to his score.
    // SyncSeat and ReturnSeat are kept owed by the ledger (Owed) when the store fails.
    virtual LedgerResult ExchangeToSeat(DWORD /*dwUserID*/, int64 /*lAmount*/) { return LedgerResult::UnknownUser; }
    virtual LedgerResult SyncSeat(DWORD /*dwUserID*/, int64 /*lSeat*/) { return LedgerResult::UnknownUser; }
    virtual LedgerResult ReturnSeat(DWORD /*dwUserID*/, int64 /*lSeat*/) { return LedgerResult::UnknownUser; }
    // Tells a person his own score in the room (the room's score message, as the others were
    // told it when it last changed), him alone. False for a bot or a user not in the room.
    virtual bool TellGameUserScore(DWORD /*dwUserID*/) { return false; }
    // A seated user's status (sit, playing), told to the room.
    virtual bool SetGameUserStatus(DWORD dwUserID, BYTE cbUserStatus) = 0;
    // A player without a connection, seated at the table and chair; 0 when the seat is taken.
    virtual DWORD AddBotUser(const std::string& strNickName, int64 lScore, WORD wTableID, WORD wChairID) = 0;
    // Takes a bot that AddBotUser seated out of the room; false for anybody else.
    virtual bool RemoveBotUser(DWORD /*dwUserID*/) { return false; }
    // A table's play status (0 free, 1 playing), told to the room.
    virtual bool SetGameTableStatus(WORD /*wTableID*/, BYTE /*cbPlayStatus*/) { return false; }
    // Takes a seated person off his table, as his own stand-up would (the game is told with
    // OnUserLeaving); false when he has no seat.
    virtual bool StandUpGameUser(DWORD /*dwUserID*/) { return false; }
};

class RoomGame {
public:
    virtual ~RoomGame() {}
    // The game clock moved on by nMs. A game starts at the first of this, a scene or a request.
    virtual void Advance(int nMs) = 0;
    // Sends the option and scene messages (and whatever the game adds to them) to a seated user,
    // who receives the table's game messages from then on.
    virtual void SendScene(DWORD dwUserID) = 0;
    // A game request; false drops the connection.
    virtual bool OnGameMessage(DWORD dwUserID, WORD wSubCmdID, const BYTE* pData, WORD wDataSize) = 0;
    // The user is about to leave his table (stand up, or leave the room).
    virtual void OnUserLeaving(DWORD dwUserID) = 0;
    // A seated user said he is ready (his status is already "ready").
    virtual void OnUserReady(DWORD /*dwUserID*/) {}
    // The room stops: its users leave because of it, not by choice, and the stakes of hands and
    // rounds that have not ended go back to their players (the room voids them).
    virtual void OnRoomStopping() {}
};

// How often a game whose result could not be stored tries again (game clock).
const int kStoreRetryMs = 1000;
// What a game tells its persons while a result waits for the store.
extern const char* const kTextResultWaiting;
class RecordWriter;
// {u16 flags, 2 bytes, the text and its NUL}: the room's text and the frame's system message.
RecordWriter GameTextRecord(WORD wFlags, const std::string& text);
// A text the client shows in a box (the room's request-failed message), to the person alone.
void SendRoomText(RoomGameHost& host, DWORD dwUserID, const std::string& text);
// A game's scene to a seated user: the frame's option message with the game status, then the
// scene record.
void SendOptionAndScene(RoomGameHost& host, DWORD dwUserID, BYTE cbGameStatus, const void* pScene, size_t nSize);

// True for the kinds whose tables a game of ours deals (the game seats its own bots there).
bool IsTableGameKind(WORD wKindID);

// The game of a kind; null for kinds the rooms only seat.
std::unique_ptr<RoomGame> CreateRoomGame(WORD wKindID, WORD wTableCount, WORD wChairCount, const RoomGameOptions& options,
                                         RoomGameHost& host);

// A thread that calls tick(elapsed milliseconds) about every nPeriodMs until stopped.
class GameClockThread {
public:
    ~GameClockThread() { Stop(); }
    void Start(int nPeriodMs, std::function<void(int)> tick);
    void Stop();

private:
    std::thread m_Thread;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    bool m_bStop = false;
};

}  // namespace hallserver
