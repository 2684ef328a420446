// The dealer of a table card game (tables of 2 to 8 chairs, one hand per table at a time), the
// part every such game shares; a game derives from it and plays the hand itself.
//
// A table comes to life when a person sits down and gets the scene: bots fill its empty chairs
// (all of them at a two-chair table, all but one elsewhere, so a second person can still join)
// and get ready after a moment. A hand starts once at least two users sit at the table, every
// person there is ready and every bot too; the users dealt in then are the hand's players (set
// "playing", the table "playing"). The game runs its phases on the table's phase clock
// (SetPhase); when a phase runs out, OnPhaseTimeout acts for every player who has not acted,
// as a person's own client would. A player who leaves or drops during the hand stays a player:
// the game acts for him at once (ActForPlayer) and at every later phase (ActForGone), and he is
// settled with the others; when the hand is settled he is told its result with the room's text
// message, at once while he is still in the room, else when he next sits down at a table of it.
// Sitting down at another table, he is dealt in there only once that hand is settled.
// When the last person has left a table, the bots this game seated leave it too (after the
// hand, if one runs).
//
// Stakes, one rule for every game: nobody plays for free. Each game states the most a hand can
// cost a player (ScoreToPlay: with so many players, as a player and as the banker), and a
// player is dealt in only when his score at the start covers it, and takes the bank only when
// it covers the bank's; his score is the ledger's, free of what other hands hold, never the
// room's copy. When he is dealt in, the ledger holds the most the hand can cost him (MostToLose,
// up to his score) until it is settled, so the bank cannot move it meanwhile. Of those ready, the dealer deals in as many as all of them cover,
// persons first; a person whose score covers no hand at the table watches and is told so with
// the frame's "not enough score" message (its box takes him off the table). So every payment
// of a hand is made in full, both ways: a player can win what the others can lose, and lose
// what he has. The settlement nets each player's payments first (NetResults) and caps only a
// net loss at what is held for the player, the winners then sharing what was paid in
// proportion to their wins (by the rule above the cap never binds); SettleHand settles the
// holds with the results in one ledger group (bots play for the house), then EndHand sets the players back to "seated" and the
// table to free.
//
// Pace for people: a finished hand's result stays on the table for kResultMs at least: the bots
// get ready only then, or once every person at the table is ready. A person who is not ready
// (or is, but cannot play here) kIdleMs after the table's last hand ended, or kLateMs after the
// clock his view counts from his sitting down at a free table has run out (SeatClockMs), is
// taken off the table and told why; one whose own view takes him off after he was idle
// kIdleNoticeMs is told why too. The dealer acts for a person kLateMs after the clock his view
// shows runs out, never while it still shows time left; bots act within their thinking time.
//
// Every call comes from the room with its lock held (RoomGame); a game needs no lock of its own.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "GameRandom.h"
#include "RoomGame.h"

namespace hallserver {

// The texts the dealers tell a person.
extern const char* const kTextIdleLeft;
// The result of a hand the player left before its end.
std::string GoneResultText(int64 lResult);

// One payment of a settlement: the loser's chair pays the winner's chair.
struct TablePayment {
    WORD wFrom;
    WORD wTo;
    int64 lAmount;
};

// Each chair's result of the payments of a hand: the payments netted, then each net loss capped
// at the chair's score at the start; when a cap binds, the winners share what the losers pay in
// proportion to their wins (the remainder of the division a unit each, in chair order), so the
// results add up to nothing.
std::vector<int64> NetResults(const std::vector<int64>& startScores, const std::vector<TablePayment>& payments);

class TableGame : public RoomGame {
public:
    static constexpr int PHASE_FREE = 0;  // no hand; the games number their phases from 1
    static constexpr int kResultMs = 4000;       // a hand's result stays at least this long
    static constexpr int kIdleMs = 30000;        // a person not ready this long is taken off
    static constexpr int kIdleNoticeMs = 14000;  // the views' own clocks take him off at 15 s
    static constexpr int kLateMs = 1000;         // the dealer acts this long after a view's clock

    TableGame(WORD wTableCount, WORD wChairCount, const RoomGameOptions& options, RoomGameHost& host);

    void Advance(int nMs) override;
    void SendScene(DWORD dwUserID) override;
    bool OnGameMessage(DWORD dwUserID, WORD wSubCmdID, const BYTE* pData, WORD wDataSize) override;
    void OnUserLeaving(DWORD dwUserID) override;
    void OnUserReady(DWORD dwUserID) override;
    void OnRoomStopping() override { m_bStopping = true; }

    // ---- state, for tests ----
    int GetPhase(WORD wTableID) const;
    int GetPhaseLeftMs(WORD wTableID) const;
    int GetHandCount(WORD wTableID) const;
    // The player of a chair in the running (or last) hand; 0 for none.
    DWORD GetHandPlayer(WORD wTableID, WORD wChairID) const;
    // Each chair's result of the last hand settled at the table.
    std::vector<int64> GetLastResult(WORD wTableID) const;
    // The bots this game seated at a table.
    std::vector<DWORD> GetTableBots(WORD wTableID) const;
    // The cards of the table's next hand instead of a shuffled deck: a hand a chair (five cards,
    // three in San Gong), chair 0 first.
    void SetNextCards(WORD wTableID, const std::vector<BYTE>& cards);

protected:
    typedef TablePayment Payment;

    struct Table {
        WORD wTableID = 0;
        int nPhase = PHASE_FREE;
        int nPhaseMs = 0;        // 0: the phase has no time limit
        int nPhaseElapsed = 0;
        int nHands = 0;
        std::vector<DWORD> players;     // by chair: the hand's player, 0 none
        std::vector<bool> persons;      // by chair: the player is a person
        std::vector<bool> gone;         // by chair: the player left or dropped during the hand
        std::vector<int64> startScores; // by chair: the player's score when the hand started
        std::vector<int64> holds;       // by chair: what the ledger holds for the hand (a bot: its score)
        std::string strSlot;            // the hand's place in the ledger
        std::vector<int64> lastResult;  // by chair
        std::set<DWORD> viewers;        // persons seated here who got the scene
        std::vector<DWORD> bots;        // bots this game seated
        std::vector<BYTE> presetCards;
        struct BotTurn {
            int nAtMs;
            WORD wChairID;
            bool bActFor;  // a turn of a gone player: the game acts for him (ActForPlayer)
        };
        std::vector<BotTurn> botTurns;  // of the running phase (in the free phase: bots get ready)
        std::vector<DWORD> readyingBots;  // bots still to get ready in the free phase
        struct Idle {
            int nMs = 0;                // not ready this long while the table was free
            int nLimitMs = kIdleMs;     // taken off the table at this
        };
        std::map<DWORD, Idle> idle;     // persons seated at the table
        std::set<DWORD> toldShort;        // persons told that their score covers no hand here
        // The hand's result could be neither stored nor owed: it waits, not shown, the table
        // standing still, until the store takes it (SettleHand).
        bool bStoreWait = false;
        int nStoreWaitMs = 0;
        std::vector<int64> waitResults;
        std::function<void()> announce;
    };

    // ---- the game's part ----
    // Requests the game takes; a wrong size drops the connection.
    virtual bool RequestSizeOk(WORD wSubCmdID, WORD wDataSize) const = 0;
    // The players are set: send the hand's first message and SetPhase.
    virtual void StartHand(Table& table) = 0;
    // The phase clock ran out: act for every player who has not acted.
    virtual void OnPhaseTimeout(Table& table) = 0;
    // A request of a player of the running hand (gone players send none).
    virtual void OnPlayerRequest(Table& table, WORD wChairID, WORD wSubCmdID, const BYTE* pData, WORD wDataSize) = 0;
    // A bot's turn planned with PlanBotTurn has come.
    virtual void OnBotTurn(Table& table, WORD wChairID) = 0;
    // Acts for a gone player in the running phase, as the time-out would.
    virtual void ActForPlayer(Table& table, WORD wChairID) = 0;
    // The option and scene messages for a person at the table (a player or not).
    virtual void SendTableScene(Table& table, DWORD dwUserID, WORD wChairID) = 0;
    // The score a player needs to be dealt into a hand of nPlayers players: the most the hand
    // can cost him (bBank: as its banker; 0 when the game has none).
    virtual int64 ScoreToPlay(int nPlayers, bool bBank) const = 0;
    // The most a hand of nPlayers can cost a player whose score at the start is lScore, in any
    // part he may get (the bank when his score covers it); the ledger holds it for the hand.
    virtual int64 MostToLose(int nPlayers, int64 lScore) const;
    // The clock a person's view counts down from his sitting down at a free table until he is
    // ready (the view then leaves the table, or only shows the time run out).
    virtual int SeatClockMs() const = 0;

    // ---- helpers for the game ----
    void SetPhase(Table& table, int nPhase, int nMs);
    // A bot's turn in the running phase, after its thinking time plus nExtraMs.
    void PlanBotTurn(Table& table, WORD wChairID, int nExtraMs = 0);
    // Plans a turn for every bot that plays (pred(chair) true).
    void PlanBotTurns(Table& table, const std::function<bool(WORD)>& pred, int nExtraMs = 0);
    // Acts for every gone player that pred(chair) picks; call it last when entering a phase (it
    // may end the phase).
    void ActForGone(Table& table, const std::function<bool(WORD)>& pred);
    // Acts for a gone player at nAtMs of the running phase (ActForPlayer), not at once.
    void PlanActFor(Table& table, WORD wChairID, int nAtMs);
    // The player's score at the start covers the bank of the running hand.
    bool CoversBank(const Table& table, WORD wChairID) const;
    bool IsPlayer(const Table& table, WORD wChairID) const;
    bool IsBotPlayer(const Table& table, WORD wChairID) const;
    int PlayerCount(const Table& table) const;
    // Sends a game message to every viewer of the table, or to one user.
    void Broadcast(const Table& table, WORD wSubCmdID, const void* pData, size_t nSize);
    void SendGame(DWORD dwUserID, WORD wSubCmdID, const void* pData, size_t nSize);
    void SendOptionAndScene(DWORD dwUserID, BYTE cbGameStatus, const void* pData, size_t nSize);
    // A shuffled deck of the 52 cards and the given jokers, or the preset cards of the hand.
    std::vector<BYTE> DealCards(Table& table, const std::vector<BYTE>& jokers);
    // Each chair's result of the hand's payments (NetResults on the players' start scores).
    std::vector<int64> PayOut(const Table& table, const std::vector<Payment>& payments) const;
    // Writes the results to the ledger (one group over the players, each hold back with his
    // result), remembers them, tells a gone player his result, and shows the hand's end
    // (announce: the game's end message and EndHand). A result the store can neither keep nor
    // owe is not shown: the table waits, its persons told why, and it is tried again every
    // kStoreRetryMs until it is stored; then announce runs.
    void SettleHand(Table& table, const std::vector<int64>& results, std::function<void()> announce);
    // Back to the free phase: players "seated", the table free, bots ready again.
    void EndHand(Table& table);
    // Outcomes (who deals, who is asked first, who banks when several call) and the bots' choices
    // come from generators of their own (GameRandom.h).
    int RandomBelow(int n) { return m_Random.Below(n); }
    int BotRandomBelow(int n) { return m_BotRandom.Below(n); }
    // a times b, held at the largest int64 (stakes times multiples times players).
    static int64 Times(int64 a, int64 b);

    const WORD m_wChairCount;
    RoomGameOptions m_Options;
    RoomGameHost& m_Host;

private:
    Table* TableOf(DWORD dwUserID, WORD* pChair = nullptr, GameUserInfo* pUser = nullptr);
    void AdvanceTable(Table& table, int nMs);
    // The results to the ledger; false when neither stored nor owed.
    bool StoreResults(Table& table, const std::vector<int64>& results);
    // A waiting result tried again once kStoreRetryMs have passed.
    void RetryWaitingResult(Table& table, int nMs);
    void FillWithBots(Table& table);
    void LetBotsLeave(Table& table);
    bool HasPerson(const Table& table, DWORD dwExcept) const;
    bool InRunningHand(DWORD dwUserID) const;
    void TryStart(Table& table);
    // Holds in the ledger what the hand can cost each person of players; false, nothing held,
    // when the ledger's score of one does not cover it.
    bool HoldStakes(Table& table, const std::vector<GameUserInfo>& players);
    // The users to deal in, from the ready persons and the bots (chair order), or none.
    std::vector<GameUserInfo> ChoosePlayers(const std::vector<GameUserInfo>& persons,
                                            const std::vector<GameUserInfo>& bots) const;
    // Every person seated at the free table is ready: the bots get ready within their thinking.
    void HurryBots(Table& table);
    int BotThinkMs();
    // Persons idle kIdleMs are taken off the table and told why.
    void TakeOffIdle(Table& table, int nMs);
    // The room's text to the user (the client shows it in a box).
    void SendText(DWORD dwUserID, const std::string& text);

    std::vector<Table> m_Tables;
    OutcomeRandom m_Random;
    BotRandom m_BotRandom;
    bool m_bStopping = false;  // the room stops: a leaver's hand is not played on (the room voids it)
    DWORD m_dwTakingOff = 0;                       // the idle person being taken off the table
    std::map<DWORD, std::string> m_PendingNotices;  // results for gone players not in the room
};

}  // namespace hallserver
