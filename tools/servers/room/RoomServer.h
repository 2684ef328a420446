// Our loopback game-room server: room logon, configuration, the room's users and tables,
// sitting down and standing up, the frame messages, and scripted game messages.
//
// Room logon (1,2) is answered with (1,100) success, (2,101) configuration, (3,100) the own user,
// (3,100) each other user, (4,100) the tables and (1,102) finish; the other users get the
// newcomer's (3,100). A logon needs the digest of the user's password, or, with the ticket of the
// user's registration (Sessions), the digest of the empty password; its password is tried in its
// turn, no faster than the guard of the process lets it (AccessGuard: the request waits held). A
// refused logon gets (1,101) and the connection is closed: code 1 for a wrong password, and code 2
// with kTextServerFull when the room has no room for the connection (PacketServer). A sit-down
// (3,14) is answered with the user's (3,102) status to the whole room, or (3,103) with a text. The
// client information (100,1) and the scene request (100,6) are answered with the option (100,100)
// and the scene (100,101). Ready (100,2) and leave (100,4) change the status. Game messages (main
// 200) are only logged: a test reads them and scripts the answers; in a room whose kind has a game
// of its own (RoomGame), the game answers them, sends the scene and runs its rounds on its clock.
//
// Bots (RoomBots.cpp) are room users without a connection: they come and go, sit down at tables
// without real players, get ready, play and stand up again, one move at a time. The moves follow
// a seeded random sequence, so the same seed and the same calls give the same room; they are
// made every nBotIntervalMs or only when StepBots is called.
//
// What its games stake is held in the ledger at the room's places (RoomGameHost::HoldStake),
// owned by the room's name there (RoomConfig::strHoldOwner), a slot each hand or round, marked
// with the run: what an earlier run left held is given back when the room starts, and what is
// still held when it stops. A settlement the store cannot keep is owed; the room's clock
// retries it and the room shows the ledger's scores once it is paid.
//
// In play (never pushed out for a newcomer at the room's bounds, ConnectionLimits.h): a person
// with gold at stake in the ledger now, as the room's games hold and give it back: a stake of a
// hand or a bet of a round from the hold until the slot is settled or voided for him (also once
// he has stood up: his hand or round plays on), and a fish seat while it holds gold, from the
// exchange until it goes back or his shots empty it. A person merely seated, watching a round or
// waiting for the next hand, is not in play: his connection may go like any idle one of his
// machine, and his game sees him leave as when his client drops. So sitting down keeps no place;
// only gold at stake does.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "AccountStore.h"
#include "PacketServer.h"
#include "RoomGame.h"
#include "ServerProtocol.h"
#include "Sessions.h"

namespace hallserver {

struct RoomConfig {
    WORD wKindID = 163;
    WORD wTableCount = 10;   // the client shows at most 50
    WORD wChairCount = 4;    // 2, 4, 6, 8, or 100 for the hundred-player games
    std::string strName;     // room name in the lobby's list; KindName when empty
    std::int32_t lMinEnterScore = 0;
    BYTE cbGameStatus = 0;          // sent in the option message
    std::vector<BYTE> sceneData;    // sent as the scene
    RoomGameOptions gameOptions;    // for a kind with a game of its own
    // The room's name in the ledger, owner of the stakes its tables and rounds hold: unique among
    // the rooms of the process and the same across restarts. Empty: "room <kind>".
    std::string strHoldOwner;

    // A table that a bot holds locked with a password from the start (the bot never leaves).
    struct LockedTable {
        WORD wTableID = 0;
        std::string strPassword;
    };
    WORD wBotCount = 0;             // bots besides those holding locked tables; at most kMaxBots
    DWORD dwBotSeed = 1;            // the same seed gives the same bots and the same moves
    int nBotIntervalMs = 0;         // a bot move this often; 0: only StepBots moves them
    std::vector<LockedTable> lockedTables;
};

// One user in the room.
struct RoomUser {
    DWORD dwUserID = 0;
    DWORD dwGameID = 0;
    std::string strNickName;
    WORD wFaceID = 0;
    BYTE cbGender = 0;
    BYTE cbUserClass = 0;
    int64 lScore = 0;
    int64 lBankScore = 0;
    WORD wTableID = 0xFFFF;
    WORD wChairID = 0xFFFF;
    BYTE cbUserStatus = 1;
    ConnId conn = 0;
    bool bBot = false;   // a bot has no connection
    bool bPinned = false;  // a bot that holds a locked table and never moves
};

struct TableState {
    bool bLocked = false;
    BYTE cbPlayStatus = 0;
    std::string strPassword;
};

class RoomServer : public PacketServer, private RoomGameHost {
public:
    // The store must outlive the server, and so must the sessions, which the lobby of the process
    // opens; without them the room keeps its own, and only the password's digest opens it.
    RoomServer(AccountStore& store, const RoomConfig& config, Sessions* pSessions = nullptr);
    ~RoomServer() override;

    // False, with a reason, for a configuration the client cannot show: tables 1-50, chairs
    // 2, 4, 6, 8 or 100; at most kMaxBots bots; locked tables that exist, once each, with a
    // password of 1 to 32 bytes.
    static bool CheckConfig(const RoomConfig& config, std::string* pError = nullptr);
    static constexpr WORD kMaxBots = 200;
    // User ids of the bots: kFirstBotUserID and up.
    static constexpr DWORD kFirstBotUserID = 900001;

    // Makes up to nSteps bot moves now (whatever SetBotsActive says); returns how many were made
    // (fewer when no bot can move).
    size_t StepBots(size_t nSteps = 1);
    // Pauses (false) or resumes the timed moves.
    void SetBotsActive(bool bActive);

    RoomConfig GetConfig() const;
    // What the option and scene messages carry from now on.
    void SetGameScene(BYTE cbGameStatus, const std::vector<BYTE>& sceneData);

    // Read without the room's lock (the lobby lists it in every logon's answer while the room's
    // loop may be busy).
    size_t GetUserCount() const;
    std::vector<RoomUser> GetUsers() const;
    bool GetUser(DWORD dwUserID, RoomUser* pOut) const;
    std::vector<TableState> GetTables() const;

    // Scripted messages. False (or 0) when the user is not in the room.
    bool SendToUser(DWORD dwUserID, WORD wMainCmdID, WORD wSubCmdID, const void* pData = nullptr,
                    size_t nDataSize = 0);
    size_t SendToRoom(WORD wMainCmdID, WORD wSubCmdID, const void* pData = nullptr, size_t nDataSize = 0);
    size_t SendToTable(WORD wTableID, WORD wMainCmdID, WORD wSubCmdID, const void* pData = nullptr,
                       size_t nDataSize = 0);

    // Sets a user's score in this room's kind (also in the account store) and tells the room.
    bool SetUserScore(DWORD dwUserID, int64 lScore);
    // Sets a seated user's status (ready, playing...) and tells the room.
    bool SetUserStatus(DWORD dwUserID, BYTE cbUserStatus);
    // Sets a table's play status and tells the room.
    bool SetTablePlayStatus(WORD wTableID, BYTE cbPlayStatus);

    // The room's game, when its kind has one: runs f(game or null) under the room's lock.
    template <class F>
    void WithGame(F f) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        f(m_pGame.get());
    }
    // Moves the game's clock on (a game on a manual clock moves only so).
    void AdvanceGameClock(int nMs);

protected:
    bool OnMessage(ConnId conn, WORD wMainCmdID, WORD wSubCmdID, const BYTE* pData, WORD wDataSize) override;
    void OnRefusedRequest(ConnId conn, WORD wMainCmdID, WORD wSubCmdID, const BYTE* pData, WORD wDataSize) override;
    void OnConnectionClosed(ConnId conn) override;
    // The connections of the persons in play (see the header): a newcomer never takes their places.
    std::vector<ConnId> GetConnectionsInPlayLocked() const override;

private:
    bool OnLogon(ConnId conn, const BYTE* pData, WORD wDataSize);
    // The logon whose password it is the turn of (pAccount null: no such user).
    void LogOnInTurnLocked(ConnId conn, const Account* pAccount, const std::string& passwordMD5);
    // *pbTicket: the registration's ticket let the user in (this connection holds it).
    bool IsLogonAllowedLocked(ConnId conn, const Account& account, const std::string& passwordMD5, bool* pbTicket);
    bool OnSitDown(RoomUser& user, const BYTE* pData, WORD wDataSize);
    bool OnFrame(RoomUser& user, WORD wSubCmdID, const BYTE* pData, WORD wDataSize);
    void SendLogonError(ConnId conn, WORD wCode, const char* pszText);
    void SendSitFailed(const RoomUser& user, const char* pszText);
    void SendScene(const RoomUser& user);
    std::vector<BYTE> UserComeRecord(const RoomUser& user) const;
    void BroadcastStatusLocked(const RoomUser& user);
    void BroadcastScoreLocked(const RoomUser& user);
    void BroadcastTableLocked(WORD wTableID);
    size_t SendToRoomLocked(WORD wMainCmdID, WORD wSubCmdID, const void* pData, size_t nDataSize, DWORD dwExcept);
    void StandUpLocked(DWORD dwUserID);
    // Unlocks a table that nobody sits at any more.
    void ReleaseTableLocked(WORD wTableID);
    void RemoveUserLocked(DWORD dwUserID);
    RoomUser* FindUserLocked(DWORD dwUserID);
    // The room's score message about the user.
    static RecordWriter UserScoreRecord(const RoomUser& user);
    const RoomUser* FindUserLocked(DWORD dwUserID) const;
    RoomUser* UserAtLocked(WORD wTableID, WORD wChairID);
    bool IsTableEmptyLocked(WORD wTableID, DWORD dwExcept) const;

    // RoomGameHost (called by the game with m_Mutex held).
    bool FindGameUser(DWORD dwUserID, GameUserInfo* pOut) const override;
    std::vector<GameUserInfo> GetTableUsers(WORD wTableID) const override;
    bool SendToGameUser(DWORD dwUserID, WORD wMainCmdID, WORD wSubCmdID, const void* pData,
                        size_t nDataSize) override;
    bool ApplyGameScore(DWORD dwUserID, int64 lDelta, int64* pNewScore) override;
    bool HoldStake(const std::string& strSlot, DWORD dwUserID, int64 lAmount, int64* pScore) override;
    bool SettleStakes(const std::string& strSlot, const std::vector<SettleEntry>& results,
                      const std::string& strRef) override;
    void VoidStakes(const std::string& strSlot, const std::vector<DWORD>& users) override;
    int64 RefreshScore(DWORD dwUserID) override;
    LedgerResult ExchangeToSeat(DWORD dwUserID, int64 lAmount) override;
    LedgerResult SyncSeat(DWORD dwUserID, int64 lSeat) override;
    LedgerResult ReturnSeat(DWORD dwUserID, int64 lSeat) override;
    // The persons' stakes that a slot held end (every stake of the slot when persons is empty).
    void EndStakesLocked(const std::string& strSlot, const std::vector<DWORD>& persons);
    // What the ledger still owes, applied on the room's clock; the persons' copies follow it.
    void RetryOwedLocked();
    // A stake, bet or exchange of the person that the store could not take: he is told why (no
    // more than once every few seconds).
    void TellStoreFailingLocked(const RoomUser& user);
    bool TellGameUserScore(DWORD dwUserID) override;
    bool SetGameUserStatus(DWORD dwUserID, BYTE cbUserStatus) override;
    DWORD AddBotUser(const std::string& strNickName, int64 lScore, WORD wTableID, WORD wChairID) override;
    bool RemoveBotUser(DWORD dwUserID) override;
    bool SetGameTableStatus(WORD wTableID, BYTE cbPlayStatus) override;
    bool StandUpGameUser(DWORD dwUserID) override;

    // The wanted name for the room's holds, or, when a live room of the process has it, the
    // name with " #2", " #3" ...
    static std::string ClaimHoldOwner(const std::string& strWanted);
    static std::mutex& LiveOwnersMutex();
    static std::set<std::string>& LiveOwners();
    // The ledger's place of a slot of this run of the room.
    HoldPlace PlaceOf(const std::string& strSlot) const;
    // Gives back every stake the room's places still hold (at start: left by an earlier run).
    void VoidOpenHolds(const char* pszWhy);
    // The room's copy of a user's score made lScore, and the room told when it changed.
    void CopyScoreLocked(RoomUser& user, int64 lScore);
    static bool IsBotID(DWORD dwUserID) { return dwUserID >= kFirstBotUserID; }

    // Bots (RoomBots.cpp), m_Mutex held.
    void CreateBotsLocked();
    bool StepBotLocked();
    bool IsBotTableLocked(WORD wTableID) const;
    void BotComeLocked(size_t nAway);
    void BotSitLocked(RoomUser& bot);
    void BotLeaveLocked(DWORD dwUserID);
    void StartBotGameLocked(WORD wTableID);
    void EndBotGameLocked(WORD wTableID);
    void RunBotTimer();
    size_t BotRandom(size_t n);

    AccountStore& m_Store;
    std::unique_ptr<Sessions> m_pOwnSessions;  // when none were given
    Sessions* m_pSessions;
    RoomConfig m_Config;
    std::vector<RoomUser> m_Users;  // in the order they came
    std::atomic<size_t> m_nUserCount{0};  // m_Users.size(), kept with it
    std::vector<TableState> m_Tables;
    std::vector<RoomUser> m_AwayBots;  // bots that have left the room for now
    std::mt19937 m_BotRandom;
    bool m_bBotsActive = true;

    // The timer of the bots' moves.
    std::thread m_BotThread;
    std::mutex m_BotTimerMutex;
    std::condition_variable m_BotTimerWake;
    bool m_bBotTimerStop = false;

    std::string m_strHoldOwner;
    std::string m_strRunStamp;  // this run's mark on its slots: a slot of an earlier run is never reused

    std::map<DWORD, std::chrono::steady_clock::time_point> m_StoreFailingTold;  // by person
    // Who is in play: the persons whose stakes each slot holds (HoldStake until SettleStakes or
    // VoidStakes), and those whose fish seat holds gold (ExchangeToSeat until ReturnSeat, or a
    // sync that empties it).
    std::map<std::string, std::set<DWORD>> m_Stakes;
    std::set<DWORD> m_FishSeats;
    std::unique_ptr<RoomGame> m_pGame;
    GameClockThread m_GameClock;
    static constexpr DWORD kFirstGameBotID = 0xB0000001;  // the game's bots; other users have smaller ids
    DWORD m_dwNextGameBotID = kFirstGameBotID;
};

}  // namespace hallserver
