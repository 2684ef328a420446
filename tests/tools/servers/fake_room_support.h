// A fake room for the server games' tests: users at tables, a ledger (and a fish seat) per person, and every
// message, status and table status the game sends.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "RoomGame.h"
#include "ServerProtocol.h"

namespace fakeroom {

using namespace hallserver;

typedef std::vector<BYTE> Bytes;

struct Sent {
    DWORD dwUserID;
    WORD wMain, wSub;
    Bytes data;
};

// A room of users at table 0: a ledger per user, and every message the game sends.
class FakeRoom : public RoomGameHost {
public:
    bool FindGameUser(DWORD dwUserID, GameUserInfo* pOut) const override {
        auto it = users.find(dwUserID);
        if (it == users.end()) return false;
        if (pOut) *pOut = it->second;
        return true;
    }
    std::vector<GameUserInfo> GetTableUsers(WORD wTableID) const override {
        std::vector<GameUserInfo> out;
        for (auto& u : users)
            if (u.second.wTableID == wTableID) out.push_back(u.second);
        return out;
    }
    bool SendToGameUser(DWORD dwUserID, WORD wMain, WORD wSub, const void* pData, size_t nSize) override {
        if (users.count(dwUserID) == 0 || users[dwUserID].bBot) return false;
        const BYTE* p = static_cast<const BYTE*>(pData);
        sent.push_back({dwUserID, wMain, wSub, Bytes(p, p + (p ? nSize : 0))});
        return true;
    }
    bool ApplyGameScore(DWORD dwUserID, int64 lDelta, int64* pNew) override {
        auto it = users.find(dwUserID);
        if (it != users.end() && it->second.bBot) {
            it->second.lScore += lDelta;
        } else {
            if (ledger.count(dwUserID) == 0) return false;
            ledger[dwUserID] += lDelta;
            if (it != users.end()) it->second.lScore = ledger[dwUserID];
        }
        if (pNew) *pNew = it != users.end() ? it->second.lScore : ledger[dwUserID];
        return true;
    }
    // A settlement goes to the ledger as results against the house (the host's own way); with
    // bStoreFails it can be neither stored nor owed, and nothing changes.
    bool SettleStakes(const std::string& strSlot, const std::vector<SettleEntry>& results,
                      const std::string& strRef) override {
        if (bStoreFails) return false;
        return RoomGameHost::SettleStakes(strSlot, results, strRef);
    }
    // A person's fish seat: gold moved from his ledger, as the ledger's seat account would. A
    // person without a ledger entry, or bStoreFails, stands for a store that cannot be written.
    LedgerResult ExchangeToSeat(DWORD dwUserID, int64 lAmount) override {
        if (ledger.count(dwUserID) == 0) return LedgerResult::StoreFailed;
        if (ledger[dwUserID] < lAmount) return LedgerResult::NotEnough;
        ledger[dwUserID] -= lAmount;
        seats[dwUserID] += lAmount;
        if (users.count(dwUserID) != 0) users[dwUserID].lScore = ledger[dwUserID];
        return LedgerResult::Ok;
    }
    LedgerResult SyncSeat(DWORD dwUserID, int64 lSeat) override {
        if (ledger.count(dwUserID) == 0 || bStoreFails) return LedgerResult::StoreFailed;
        seats[dwUserID] = lSeat;
        return LedgerResult::Ok;
    }
    LedgerResult ReturnSeat(DWORD dwUserID, int64 lSeat) override {
        if (ledger.count(dwUserID) == 0) return LedgerResult::StoreFailed;
        ledger[dwUserID] += lSeat;
        seats[dwUserID] = 0;
        if (users.count(dwUserID) != 0) users[dwUserID].lScore = ledger[dwUserID];
        return LedgerResult::Ok;
    }
    bool SetGameUserStatus(DWORD dwUserID, BYTE cbStatus) override {
        statuses.push_back({dwUserID, cbStatus});
        if (users.count(dwUserID) == 0) return false;
        users[dwUserID].cbUserStatus = cbStatus;
        return true;
    }
    DWORD AddBotUser(const std::string& strNick, int64 lScore, WORD wTable, WORD wChair) override {
        GameUserInfo bot;
        bot.dwUserID = 900000 + static_cast<DWORD>(users.size());
        bot.wTableID = wTable;
        bot.wChairID = wChair;
        bot.lScore = lScore;
        bot.bBot = true;
        bot.cbUserStatus = US_SIT;
        bot.strNickName = strNick;
        users[bot.dwUserID] = bot;
        return bot.dwUserID;
    }
    bool RemoveBotUser(DWORD dwUserID) override {
        auto it = users.find(dwUserID);
        if (it == users.end() || !it->second.bBot) return false;
        removedBots.push_back(dwUserID);
        if (game) game->OnUserLeaving(dwUserID);  // as the room does, while the bot still sits
        users.erase(dwUserID);
        return true;
    }
    bool SetGameTableStatus(WORD wTableID, BYTE cbPlayStatus) override {
        tableStatuses.push_back({wTableID, cbPlayStatus});
        return true;
    }
    bool StandUpGameUser(DWORD dwUserID) override {
        auto it = users.find(dwUserID);
        if (it == users.end() || it->second.bBot || it->second.wTableID == INVALID_TABLE) return false;
        stoodUp.push_back(dwUserID);
        if (game) game->OnUserLeaving(dwUserID);  // as the room does, while he still sits
        GameUserInfo& user = users[dwUserID];
        user.wTableID = INVALID_TABLE;
        user.wChairID = INVALID_CHAIR;
        user.cbUserStatus = US_FREE;
        return true;
    }

    void AddPlayer(DWORD dwUserID, WORD wChair, int64 lScore, WORD wTable = 0) {
        GameUserInfo u;
        u.dwUserID = dwUserID;
        u.wTableID = wTable;
        u.cbUserStatus = US_SIT;
        u.wChairID = wChair;
        u.lScore = lScore;
        u.strNickName = "player" + std::to_string(dwUserID);
        users[dwUserID] = u;
        ledger[dwUserID] = lScore;
    }
    // The room's texts to a user (the client shows each in a box).
    std::vector<std::string> Texts(DWORD dwUserID) const {
        std::vector<std::string> texts;
        for (const Bytes& b : To(dwUserID, SUBID_GR_REQUEST_FAILED, MAINID_GR_USER))
            texts.push_back(std::string(b.begin() + 4, b.end() - 1));
        return texts;
    }
    // Game messages (main 200) of one sub sent to a user.
    std::vector<Bytes> To(DWORD dwUserID, WORD wSub, WORD wMain = MAINID_GF_GAME) const {
        std::vector<Bytes> out;
        for (const Sent& s : sent)
            if (s.dwUserID == dwUserID && s.wMain == wMain && s.wSub == wSub) out.push_back(s.data);
        return out;
    }

    std::map<DWORD, GameUserInfo> users;
    std::map<DWORD, int64> ledger;
    std::map<DWORD, int64> seats;  // the persons' fish seats as the ledger holds them
    bool bStoreFails = false;
    std::vector<Sent> sent;
    std::vector<std::pair<DWORD, BYTE>> statuses;
    std::vector<std::pair<WORD, BYTE>> tableStatuses;
    std::vector<DWORD> removedBots;
    std::vector<DWORD> stoodUp;  // persons the game took off their tables
    RoomGame* game = nullptr;  // told of bots leaving, when set
};

template <class T>
T Read(const Bytes& b, size_t off) {
    T v;
    EXPECT_LE(off + sizeof(T), b.size());
    std::memcpy(&v, b.data() + off, sizeof(T));
    return v;
}

// A game of type Game on a fake room, for the room games' fixtures: their SetUp fills the
// options and calls Start (or makes the game as the test needs).
template <class Game>
class TableDealerTest : public ::testing::Test {
protected:
    void Start(WORD wTables) {
        game.reset(new Game(wTables, options, room));
        room.game = game.get();
    }
    // A fresh table for the next case of a table.
    void Restart() {
        game.reset();
        room = FakeRoom();
        SetUp();
    }
    // A player at the table, sent the scene.
    void Join(DWORD dwUserID, WORD wChair, int64 lScore) {
        room.AddPlayer(dwUserID, wChair, lScore);
        game->SendScene(dwUserID);
    }
    void Ready(DWORD dwUserID) {
        room.users[dwUserID].cbUserStatus = US_READY;
        game->OnUserReady(dwUserID);
    }
    bool Request(DWORD dwUserID, WORD wSub, const Bytes& data = Bytes()) {
        Bytes copy(data);
        return game->OnGameMessage(dwUserID, wSub, copy.empty() ? nullptr : copy.data(), static_cast<WORD>(copy.size()));
    }
    // The game's messages to the user, by sub id in order.
    std::vector<WORD> Subs(DWORD dwUserID) const {
        std::vector<WORD> subs;
        for (const Sent& s : room.sent)
            if (s.dwUserID == dwUserID && s.wMain == MAINID_GF_GAME) subs.push_back(s.wSub);
        return subs;
    }

    RoomGameOptions options;
    FakeRoom room;
    std::unique_ptr<Game> game;
};

}  // namespace fakeroom
