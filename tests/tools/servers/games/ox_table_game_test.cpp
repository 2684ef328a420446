// The room server's four-player banker bull-bull dealer on a fake room: bots taking the empty
// chairs and getting ready, a whole hand (call, stake, deal, open) settled into the ledger as the
// rules class compares the hands, the clock acting for a person who does not, a player who
// leaves during the hand settled all the same, and the requests the dealer refuses or ignores.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "Ox4GameLogic.h"
#include "OxTableGames.h"
#include "../fake_room_support.h"

using namespace hallserver;
using namespace fakeroom;

namespace {

const DWORD kAlice = 10001, kBob = 10002, kCarol = 10003;

Bytes Byte(BYTE b) { return Bytes(1, b); }
Bytes Stake(int64 lStake) {
    Bytes b(8);
    std::memcpy(b.data(), &lStake, 8);
    return b;
}

// Five cards a chair, chairs 0..3.
std::vector<BYTE> Cards(std::initializer_list<std::vector<BYTE>> hands) {
    std::vector<BYTE> cards;
    for (const std::vector<BYTE>& hand : hands) cards.insert(cards.end(), hand.begin(), hand.end());
    cards.resize(20, 0);
    return cards;
}

class Ox4TableGameTest : public TableDealerTest<Ox4TableGame> {
protected:
    void SetUp() override {
        options.nSeed = 5;
        options.bManualClock = true;
        options.nCallMs = 6000;
        options.nStakeMs = 6000;
        options.nOpenCardMs = 13000;
        options.lTableStake = 100;
        options.nBotThinkMinMs = 300;
        options.nBotThinkMaxMs = 900;
        Start(3);
    }
    std::vector<WORD> CallCodes(DWORD dwUserID) const {
        std::vector<WORD> codes;
        for (const Bytes& b : room.To(dwUserID, OX4_SUB_S_CALL_BANKER)) codes.push_back(Read<WORD>(b, 0));
        return codes;
    }
    // Alice, Bob and Carol at chairs 0..2 (no bots), ready; Alice calls, the others pass.
    void ThreeReadyAliceBanks() {
        // All three sit before the first gets the scene: no chair is left for a bot.
        room.AddPlayer(kAlice, 0, 100000);
        room.AddPlayer(kBob, 1, 100000);
        room.AddPlayer(kCarol, 2, 100000);
        for (DWORD dwUserID : {kAlice, kBob, kCarol}) game->SendScene(dwUserID);
        ASSERT_TRUE(game->GetTableBots(0).empty());
        Ready(kAlice);
        Ready(kBob);
        EXPECT_EQ(TableGame::PHASE_FREE, game->GetPhase(0));
        Ready(kCarol);
        ASSERT_EQ(Ox4TableGame::PHASE_CALL, game->GetPhase(0));
        ASSERT_TRUE(Request(kAlice, OX4_SUB_C_CALL_BANKER, Byte(OX4_ANSWER_CALL)));
        ASSERT_TRUE(Request(kBob, OX4_SUB_C_CALL_BANKER, Byte(OX4_ANSWER_PASS)));
        ASSERT_TRUE(Request(kCarol, OX4_SUB_C_CALL_BANKER, Byte(OX4_ANSWER_PASS)));
        ASSERT_EQ(Ox4TableGame::PHASE_STAKE, game->GetPhase(0));
        ASSERT_EQ(0, game->GetBankerChair(0));
    }
};

TEST_F(Ox4TableGameTest, BotsTakeEmptyChairsGetReadyAndLeaveWithTheLastPerson) {
    Join(kAlice, 2, 5000);
    // Three of four chairs taken: one stays free for another person.
    const std::vector<DWORD> bots = game->GetTableBots(0);
    ASSERT_EQ(2u, bots.size());
    for (DWORD dwBot : bots) EXPECT_EQ(US_SIT, room.users[dwBot].cbUserStatus);
    // The scene of the free status, and no hand before Alice is ready.
    ASSERT_EQ(1u, room.To(kAlice, SUBID_GF_OPTION, MAINID_GF_FRAME).size());
    EXPECT_EQ(OX_STATUS_FREE, room.To(kAlice, SUBID_GF_OPTION, MAINID_GF_FRAME)[0][0]);
    game->Advance(10000);
    for (DWORD dwBot : bots) EXPECT_EQ(US_READY, room.users[dwBot].cbUserStatus);
    EXPECT_EQ(TableGame::PHASE_FREE, game->GetPhase(0));
    EXPECT_EQ(0, game->GetHandCount(0));
    // Other tables stay empty.
    EXPECT_TRUE(game->GetTableBots(1).empty());

    game->OnUserLeaving(kAlice);
    room.users.erase(kAlice);
    EXPECT_EQ(bots, room.removedBots);
    EXPECT_TRUE(game->GetTableBots(0).empty());
}

TEST_F(Ox4TableGameTest, AWholeHandIsSettledIntoTheLedgerAsTheRulesCompareTheHands) {
    ThreeReadyAliceBanks();
    // Everybody saw the calling start and the three answers, in order.
    EXPECT_EQ((std::vector<WORD>{100, 200, 301, 302}), CallCodes(kCarol));
    const Bytes start = room.To(kBob, OX4_SUB_S_GAME_START).at(0);
    ASSERT_EQ(16u, start.size());
    EXPECT_EQ(100, Read<int64>(start, 0));
    EXPECT_EQ(0, Read<WORD>(start, 8));
    for (DWORD dwUserID : {kAlice, kBob, kCarol}) EXPECT_EQ(US_PLAYING, room.users[dwUserID].cbUserStatus);
    EXPECT_EQ((std::pair<WORD, BYTE>(0, 1)), room.tableStatuses.back());

    // Alice (banker): bull 8; Bob: bull-bull; Carol: no bull.
    const std::vector<BYTE> alice = {0x0A, 0x1B, 0x2C, 0x03, 0x15};
    const std::vector<BYTE> bob = {0x0A, 0x1B, 0x2C, 0x3D, 0x2A};
    const std::vector<BYTE> carol = {0x11, 0x12, 0x14, 0x18, 0x36};
    Ox4GameLogic logic;
    ASSERT_EQ(8, logic.GetCardType(alice.data(), 5));
    ASSERT_EQ(OX_VALUE_OXOX, logic.GetCardType(bob.data(), 5));
    ASSERT_EQ(OX_VALUE_NONE, logic.GetCardType(carol.data(), 5));
    game->SetNextCards(0, Cards({alice, bob, carol}));

    EXPECT_TRUE(Request(kAlice, OX4_SUB_C_ADD_SCORE, Stake(100)));  // the banker stakes nothing
    EXPECT_TRUE(Request(kBob, OX4_SUB_C_ADD_SCORE, Stake(100)));
    EXPECT_EQ(Ox4TableGame::PHASE_STAKE, game->GetPhase(0));
    EXPECT_TRUE(Request(kCarol, OX4_SUB_C_ADD_SCORE, Stake(50)));
    ASSERT_EQ(Ox4TableGame::PHASE_OPEN, game->GetPhase(0));
    const std::vector<Bytes> adds = room.To(kAlice, OX4_SUB_S_ADD_SCORE);
    ASSERT_EQ(2u, adds.size());
    EXPECT_EQ(1, Read<WORD>(adds[0], 0));
    EXPECT_EQ(100, Read<int64>(adds[0], 8));
    EXPECT_EQ(2, Read<WORD>(adds[1], 0));
    EXPECT_EQ(50, Read<int64>(adds[1], 8));
    const Bytes cards = room.To(kAlice, OX4_SUB_S_SEND_CARD).at(0);
    EXPECT_EQ(Cards({alice, bob, carol}), cards);

    for (DWORD dwUserID : {kCarol, kBob}) ASSERT_TRUE(Request(dwUserID, OX4_SUB_C_OPEN_CARD));
    EXPECT_EQ(Ox4TableGame::PHASE_OPEN, game->GetPhase(0));
    ASSERT_TRUE(Request(kAlice, OX4_SUB_C_OPEN_CARD));
    EXPECT_EQ(TableGame::PHASE_FREE, game->GetPhase(0));

    // Bob wins 100 x 3 (bull-bull), Carol loses 50 x 2 (the banker's bull 8).
    const std::vector<int64> expected = {-300 + 100, 300, -100, 0};
    EXPECT_EQ(expected, game->GetLastResult(0));
    EXPECT_EQ(100000 - 200, room.ledger[kAlice]);
    EXPECT_EQ(100300, room.ledger[kBob]);
    EXPECT_EQ(99900, room.ledger[kCarol]);
    for (DWORD dwUserID : {kAlice, kBob, kCarol}) {
        const Bytes end = room.To(dwUserID, OX4_SUB_S_GAME_END).at(0);
        ASSERT_EQ(72u, end.size());
        for (int c = 0; c < 4; ++c) EXPECT_EQ(expected[c], Read<int64>(end, 32 + 8 * c));
        EXPECT_EQ(US_SIT, room.users[dwUserID].cbUserStatus);
    }
    EXPECT_EQ((std::pair<WORD, BYTE>(0, 0)), room.tableStatuses.back());
    const std::vector<Bytes> opens = room.To(kBob, OX4_SUB_S_OPEN_CARD);
    ASSERT_EQ(3u, opens.size());
    EXPECT_EQ(2, Read<WORD>(opens[0], 0));

    // The next hand waits for everybody to be ready again.
    game->Advance(60000);
    EXPECT_EQ(1, game->GetHandCount(0));
}

TEST_F(Ox4TableGameTest, TheClockActsForAPersonWhoDoesNotAsHisClientWould) {
    Join(kAlice, 2, 5000);
    game->Advance(2000);  // the bots get ready
    Ready(kAlice);
    ASSERT_EQ(Ox4TableGame::PHASE_CALL, game->GetPhase(0));
    const int nPlayers = 3;
    // Alice does nothing: the bots answer within their time, the clock passes for her.
    game->Advance(options.nCallMs - 1);
    EXPECT_EQ(Ox4TableGame::PHASE_CALL, game->GetPhase(0));
    EXPECT_EQ(static_cast<size_t>(1 + nPlayers - 1), CallCodes(kAlice).size());
    game->Advance(1);
    ASSERT_EQ(Ox4TableGame::PHASE_STAKE, game->GetPhase(0));
    EXPECT_EQ(300 + 2, CallCodes(kAlice).back());
    const WORD wBanker = game->GetBankerChair(0);
    game->Advance(options.nStakeMs);
    ASSERT_EQ(Ox4TableGame::PHASE_OPEN, game->GetPhase(0));
    EXPECT_EQ(wBanker == 2 ? 0 : 20, game->GetStake(0, 2));  // the smallest of the four stakes of 100
    game->Advance(options.nOpenCardMs);
    EXPECT_EQ(TableGame::PHASE_FREE, game->GetPhase(0));
    EXPECT_EQ(3u, room.To(kAlice, OX4_SUB_S_OPEN_CARD).size());
    // Whatever came out, the ledger has it and the table's results add up to nothing.
    const std::vector<int64> result = game->GetLastResult(0);
    EXPECT_EQ(5000 + result[2], room.ledger[kAlice]);
    int64 lSum = 0;
    for (int64 r : result) lSum += r;
    EXPECT_EQ(0, lSum);
}

TEST_F(Ox4TableGameTest, APlayerWhoLeavesDuringTheHandIsActedForAndSettled) {
    // Each case: the phase in which Alice leaves.
    const int phases[] = {Ox4TableGame::PHASE_CALL, Ox4TableGame::PHASE_STAKE, Ox4TableGame::PHASE_OPEN};
    for (int nPhase : phases) {
        SCOPED_TRACE(nPhase);
        SetUp();
        room = FakeRoom();
        room.game = game.get();
        Join(kAlice, 1, 5000);
        game->Advance(2000);
        Ready(kAlice);
        if (nPhase >= Ox4TableGame::PHASE_STAKE) {
            ASSERT_TRUE(Request(kAlice, OX4_SUB_C_CALL_BANKER, Byte(OX4_ANSWER_PASS)));
        }
        while (game->GetPhase(0) != nPhase) game->Advance(100);
        const std::vector<DWORD> bots = game->GetTableBots(0);
        game->OnUserLeaving(kAlice);
        room.users.erase(kAlice);
        // The bots finish the hand by themselves, sooner than any clock would.
        for (int nMs = 0; nMs < options.nCallMs - 1000 && game->GetPhase(0) != TableGame::PHASE_FREE; nMs += 100)
            game->Advance(100);
        ASSERT_EQ(TableGame::PHASE_FREE, game->GetPhase(0));
        EXPECT_EQ(kAlice, game->GetHandPlayer(0, 1));
        EXPECT_EQ(5000 + game->GetLastResult(0)[1], room.ledger[kAlice]);
        if (nPhase <= Ox4TableGame::PHASE_STAKE && game->GetBankerChair(0) != 1) {
            EXPECT_EQ(20, game->GetStake(0, 1));
        }
        // Nobody is left to play with: the bots go.
        EXPECT_EQ(bots, room.removedBots);
    }
}

TEST_F(Ox4TableGameTest, RequestsOfTheWrongSizeDropTheLinkOthersOutOfTurnAreIgnored) {
    ThreeReadyAliceBanks();
    struct Case {
        WORD wSub;
        Bytes data;
        bool bAccepted;
    } cases[] = {
        {OX4_SUB_C_CALL_BANKER, Bytes(), false},
        {OX4_SUB_C_CALL_BANKER, Bytes(2, 1), false},
        {OX4_SUB_C_ADD_SCORE, Bytes(7, 0), false},
        {OX4_SUB_C_ADD_SCORE, Bytes(9, 0), false},
        {OX4_SUB_C_OPEN_CARD, Bytes(1, 0), false},
        {9, Bytes(), false},
        // Right size, but nothing to do: a second answer, a stake not offered, opening early.
        {OX4_SUB_C_CALL_BANKER, Byte(OX4_ANSWER_CALL), true},
        {OX4_SUB_C_ADD_SCORE, Stake(77), true},
        {OX4_SUB_C_ADD_SCORE, Stake(-100), true},
        {OX4_SUB_C_OPEN_CARD, Bytes(), true},
    };
    room.sent.clear();
    for (const Case& c : cases) EXPECT_EQ(c.bAccepted, Request(kBob, c.wSub, c.data)) << c.wSub << " " << c.data.size();
    EXPECT_TRUE(room.sent.empty());
    EXPECT_EQ(0, game->GetStake(0, 1));
    // A person at another table is no player of this hand.
    room.AddPlayer(kAlice + 10, 0, 100, 1);
    EXPECT_TRUE(Request(kAlice + 10, OX4_SUB_C_ADD_SCORE, Stake(100)));
    EXPECT_EQ(Ox4TableGame::PHASE_STAKE, game->GetPhase(0));
}

TEST(OxTableRulesTest, HandsCompareByTypeThenHighestCardAndTheWinnerSetsTheMultiple) {
    Ox4GameLogic logic;
    struct Case {
        std::vector<BYTE> first, next;
        int nResult;
        BYTE cbWinnerType;
        int nMultiple;
    } cases[] = {
        {{0x0A, 0x1B, 0x2C, 0x03, 0x15}, {0x11, 0x12, 0x14, 0x18, 0x36}, 1, 8, 2},     // bull 8 beats no bull
        {{0x01, 0x02, 0x07, 0x1D, 0x13}, {0x0A, 0x1B, 0x2C, 0x3D, 0x2A}, -1, 10, 3},   // bull 3 loses to bull-bull
        {{0x0A, 0x1B, 0x2C, 0x04, 0x35}, {0x1A, 0x0B, 0x3D, 0x14, 0x25}, -1, 9, 2},    // equal bull 9: the king wins
        {{0x01, 0x02, 0x04, 0x1D, 0x22}, {0x11, 0x12, 0x14, 0x18, 0x36}, 1, 0, 1},     // no bull either: the king wins
        {{0x0B, 0x1B, 0x2B, 0x3B, 0x01}, {0x01, 0x12, 0x07, 0x1D, 0x15}, 1, 15, 5},    // four of a kind
        {{0x01, 0x11, 0x02, 0x12, 0x03}, {0x0A, 0x1B, 0x2C, 0x3D, 0x2A}, 1, 14, 5},    // five small cards
        {{0x0B, 0x1C, 0x2D, 0x3D, 0x0A}, {0x01, 0x02, 0x04, 0x1D, 0x15}, 1, 12, 4},    // four face cards and a ten
        {{0x0A, 0x1B, 0x2C, 0x03, 0x14}, {0x11, 0x12, 0x14, 0x18, 0x36}, 1, 7, 2},     // bull 7
        {{0x0A, 0x1B, 0x2C, 0x02, 0x14}, {0x11, 0x12, 0x14, 0x18, 0x36}, 1, 6, 1},     // bull 6
        {{0x0A, 0x1B, 0x2C, 0x03, OX4_BIG_JOKER}, {0x0A, 0x1B, 0x2C, 0x3D, 0x03}, 1, 3, 1},  // the joker beats the king
    };
    for (const Case& c : cases) {
        BYTE cbType = 0xEE;
        EXPECT_EQ(c.nResult, OxCompareHands(logic, c.first.data(), c.next.data(), &cbType)) << int(c.first[0]);
        EXPECT_EQ(c.cbWinnerType, cbType) << int(c.first[0]);
        EXPECT_EQ(c.nMultiple, OxTypeMultiple(cbType)) << int(c.first[0]);
    }
}

}  // namespace

namespace {

// Two persons at a two-chair table, or persons and bots at a compare-all table.
class OtherTableGamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        options.nSeed = 11;
        options.bManualClock = true;
        options.lTableStake = 100;
        options.nBotThinkMinMs = 300;
        options.nBotThinkMaxMs = 900;
    }
    bool Request(RoomGame& g, DWORD dwUserID, WORD wSub, const Bytes& data = Bytes()) {
        Bytes copy(data);
        return g.OnGameMessage(dwUserID, wSub, copy.empty() ? nullptr : copy.data(), static_cast<WORD>(copy.size()));
    }
    void Ready(RoomGame& g, DWORD dwUserID) {
        room.users[dwUserID].cbUserStatus = US_READY;
        g.OnUserReady(dwUserID);
    }
    RoomGameOptions options;
    FakeRoom room;
};

TEST_F(OtherTableGamesTest, TwoPlayersTheAskedCallsTheOtherStakesTheHandsCompare) {
    Ox2TableGame game(2, options, room);
    room.game = &game;
    room.AddPlayer(kAlice, 0, 10000);
    room.AddPlayer(kBob, 1, 10000);
    game.SendScene(kAlice);
    game.SendScene(kBob);
    EXPECT_TRUE(game.GetTableBots(0).empty());
    Ready(game, kAlice);
    Ready(game, kBob);
    ASSERT_EQ(Ox2TableGame::PHASE_CALL, game.GetPhase(0));
    const WORD wAsked = game.GetAskedChair(0);
    EXPECT_EQ(wAsked, Read<WORD>(room.To(kBob, OX2_SUB_S_CALL_BANKER).at(0), 0));
    const DWORD dwAsked = wAsked == 0 ? kAlice : kBob, dwOther = wAsked == 0 ? kBob : kAlice;
    // Only the asked player answers; he passes, so the other banks and he stakes.
    EXPECT_TRUE(Request(game, dwOther, OX2_SUB_C_CALL_BANKER, Byte(OX2_ANSWER_CALL)));
    EXPECT_EQ(Ox2TableGame::PHASE_CALL, game.GetPhase(0));
    EXPECT_FALSE(Request(game, dwAsked, OX2_SUB_C_CALL_BANKER, Bytes(2, 0)));
    ASSERT_TRUE(Request(game, dwAsked, OX2_SUB_C_CALL_BANKER, Byte(OX2_ANSWER_PASS)));
    ASSERT_EQ(Ox2TableGame::PHASE_STAKE, game.GetPhase(0));
    EXPECT_EQ(1 - wAsked, game.GetBankerChair(0));
    const Bytes start = room.To(kAlice, OX2_SUB_S_GAME_START).at(0);
    ASSERT_EQ(10u, start.size());
    EXPECT_EQ(100, Read<int64>(start, 0));

    // The staker: bull-bull (three tens, two fives); the banker: no bull. The staker wins 3 x 50.
    std::vector<BYTE> cards(10);
    const std::vector<BYTE> bull = {0x0A, 0x1B, 0x2C, 0x05, 0x15}, none = {0x11, 0x12, 0x14, 0x18, 0x36};
    std::copy(bull.begin(), bull.end(), cards.begin() + 5 * wAsked);
    std::copy(none.begin(), none.end(), cards.begin() + 5 * (1 - wAsked));
    game.SetNextCards(0, cards);
    EXPECT_TRUE(Request(game, dwOther, OX2_SUB_C_ADD_SCORE, Stake(100)));  // the banker stakes nothing
    ASSERT_TRUE(Request(game, dwAsked, OX2_SUB_C_ADD_SCORE, Stake(50)));
    ASSERT_EQ(Ox2TableGame::PHASE_OPEN, game.GetPhase(0));
    EXPECT_EQ(cards, room.To(kAlice, OX2_SUB_S_SEND_CARD).at(0));
    // The open request says whether the hand has a bull; the server works it out itself.
    ASSERT_TRUE(Request(game, dwAsked, OX2_SUB_C_OPEN_CARD, Byte(0)));
    const Bytes open = room.To(kAlice, OX2_SUB_S_OPEN_CARD).at(0);
    EXPECT_EQ(wAsked, Read<WORD>(open, 0));
    EXPECT_EQ(1, open[2]);
    game.Advance(options.nOpenCardMs);  // the banker does not open: the clock opens for him
    ASSERT_EQ(TableGame::PHASE_FREE, game.GetPhase(0));
    const Bytes end = room.To(kBob, OX2_SUB_S_GAME_END).at(0);
    ASSERT_EQ(67u, end.size());
    EXPECT_EQ(150, Read<int64>(end, 16 + 8 * wAsked));
    EXPECT_EQ(-150, Read<int64>(end, 16 + 8 * (1 - wAsked)));
    EXPECT_EQ(10150, room.ledger[dwAsked]);
    EXPECT_EQ(9850, room.ledger[dwOther]);
}

TEST_F(OtherTableGamesTest, TwoPlayersTheClockCallsForTheAskedAsHisClientWould) {
    Ox2TableGame game(1, options, room);
    room.game = &game;
    room.AddPlayer(kAlice, 1, 10000);
    game.SendScene(kAlice);
    ASSERT_EQ(1u, game.GetTableBots(0).size());  // the other chair
    game.Advance(1000);
    Ready(game, kAlice);
    ASSERT_EQ(Ox2TableGame::PHASE_CALL, game.GetPhase(0));
    if (game.GetAskedChair(0) == 1) {
        game.Advance(options.nCallMs);
        EXPECT_EQ(1, game.GetBankerChair(0));  // called for her
    } else {
        game.Advance(options.nBotThinkMaxMs);  // the bot answers
    }
    ASSERT_EQ(Ox2TableGame::PHASE_STAKE, game.GetPhase(0));
    game.Advance(options.nStakeMs + options.nOpenCardMs);
    ASSERT_EQ(TableGame::PHASE_FREE, game.GetPhase(0));
    const std::vector<int64> result = game.GetLastResult(0);
    EXPECT_EQ(0, result[0] + result[1]);
    EXPECT_EQ(10000 + result[1], room.ledger[kAlice]);
    if (game.GetBankerChair(0) == 0) {
        EXPECT_EQ(20, game.GetStake(0, 1));
    }
}

TEST_F(OtherTableGamesTest, CompareAllEveryHandAgainstEveryOtherTheLeaverSettledToo) {
    Ox4TbTableGame game(1, options, room);
    room.game = &game;
    room.AddPlayer(kAlice, 0, 10000);
    room.AddPlayer(kBob, 1, 10000);
    room.AddPlayer(kCarol, 3, 10000);
    for (DWORD d : {kAlice, kBob, kCarol}) game.SendScene(d);
    EXPECT_TRUE(game.GetTableBots(0).empty());
    for (DWORD d : {kAlice, kBob, kCarol}) Ready(game, d);
    ASSERT_EQ(Ox4TbTableGame::PHASE_STAKE, game.GetPhase(0));
    const Bytes start = room.To(kCarol, OX4TB_SUB_S_GAME_START).at(0);
    ASSERT_EQ(10u, start.size());
    EXPECT_EQ(100, Read<int64>(start, 0));
    // Alice: bull-bull (x3); Bob: bull 7 (x2); Carol: bull 2 (x1).
    game.SetNextCards(0, Cards({{0x0A, 0x1B, 0x2C, 0x3D, 0x2A}, {0x1A, 0x0B, 0x3C, 0x03, 0x14}, {}, {0x2B, 0x0C, 0x1D,
                                                                                                     0x01, 0x11}}));
    EXPECT_TRUE(Request(game, kAlice, OX4TB_SUB_C_ADD_SCORE, Stake(99)));  // not the table's stake
    EXPECT_FALSE(game.HasActed(0, 0));
    ASSERT_TRUE(Request(game, kAlice, OX4TB_SUB_C_ADD_SCORE, Stake(100)));
    ASSERT_TRUE(Request(game, kBob, OX4TB_SUB_C_ADD_SCORE, Stake(100)));
    // Carol leaves before she stakes: she is staked and opened for, and settled.
    game.OnUserLeaving(kCarol);
    room.users.erase(kCarol);
    ASSERT_EQ(Ox4TbTableGame::PHASE_OPEN, game.GetPhase(0));
    ASSERT_EQ(24u, room.To(kAlice, OX4TB_SUB_S_SEND_CARD).at(0).size());
    ASSERT_TRUE(Request(game, kAlice, OX4TB_SUB_C_OPEN_CARD, Byte(0)));
    ASSERT_TRUE(Request(game, kBob, OX4TB_SUB_C_OPEN_CARD, Byte(0)));
    ASSERT_EQ(TableGame::PHASE_FREE, game.GetPhase(0));
    // Alice takes 300 from each; Bob takes 200 from Carol.
    const std::vector<int64> expected = {600, -300 + 200, 0, -300 - 200};
    EXPECT_EQ(expected, game.GetLastResult(0));
    const Bytes end = room.To(kAlice, OX4TB_SUB_S_GAME_END).at(0);
    ASSERT_EQ(134u, end.size());
    for (int c = 0; c < 4; ++c) EXPECT_EQ(expected[c], Read<int64>(end, 32 + 8 * c));
    EXPECT_EQ(10600, room.ledger[kAlice]);
    EXPECT_EQ(9900, room.ledger[kBob]);
    EXPECT_EQ(9500, room.ledger[kCarol]);
    EXPECT_FALSE(Request(game, kAlice, OX4TB_SUB_C_OPEN_CARD, Bytes()));
}

TEST_F(OtherTableGamesTest, APlayerIsDealtInOnlyWhenHisScoreCoversTheWorstTheHandCanCost) {
    // Compare-all (kind 163): a hand costs a player five times the stake for every other player.
    // Alice and Bob (persons, chairs 0 and 1) sit with these scores; a bot takes chair 2.
    const struct {
        int64 lAlice, lBob;
        Bytes playing;  // who is dealt in, by chair
        bool bBobTold;  // Bob's score covers no hand at all
    } cases[] = {
        {10000, 10000, {1, 1, 1, 0}, false},
        {10000, 1000, {1, 1, 1, 0}, false},  // three players need 1000
        {10000, 999, {1, 1, 0, 0}, false},   // two need 500: the persons first
        {999, 999, {1, 1, 0, 0}, false},
        {10000, 499, {1, 0, 1, 0}, true},
        {10000, 0, {1, 0, 1, 0}, true},
        {499, 0, {0, 0, 0, 0}, true},        // nobody plays
    };
    for (const auto& c : cases) {
        room = FakeRoom();
        Ox4TbTableGame game(1, options, room);
        room.game = &game;
        const std::string strCase = std::to_string(c.lAlice) + " " + std::to_string(c.lBob);
        room.AddPlayer(kAlice, 0, c.lAlice);
        room.AddPlayer(kBob, 1, c.lBob);
        for (DWORD d : {kAlice, kBob}) game.SendScene(d);
        ASSERT_EQ(1u, game.GetTableBots(0).size());
        game.Advance(options.nBotThinkMaxMs);
        for (DWORD d : {kAlice, kBob}) Ready(game, d);
        EXPECT_EQ(c.playing[0] != 0, game.GetPhase(0) == Ox4TbTableGame::PHASE_STAKE) << strCase;
        for (WORD chair = 0; chair < 4; ++chair)
            EXPECT_EQ(c.playing[chair] != 0, game.GetHandPlayer(0, chair) != 0) << strCase << " chair " << chair;
        EXPECT_EQ(c.bBobTold ? 1u : 0u, room.To(kBob, SUBID_GF_MESSAGE, MAINID_GF_FRAME).size()) << strCase;
        // Whatever the hands, nobody loses more than he had, and the results add up to nothing.
        game.Advance(options.nStakeMs + options.nOpenCardMs + Ox4TbTableGame::kOpenExtraMs);
        ASSERT_EQ(TableGame::PHASE_FREE, game.GetPhase(0));
        const std::vector<int64> result = game.GetLastResult(0);
        EXPECT_EQ(0, result[0] + result[1] + result[2] + result[3]) << strCase;
        EXPECT_LE(-c.lBob, result[1]);
    }
}

TEST_F(OtherTableGamesTest, TheBankGoesOnlyToAPlayerWhoCoversEveryOtherPlayersWorstLoss) {
    // Four players with a banker (kind 0): the bank of three other players costs at most 1500.
    const struct {
        int64 lAlice;
        bool bAliceCalls, bBobCalls;
        WORD wBanker;  // 0xFFFF: Bob or Carol, drawn
    } cases[] = {
        {1500, true, false, 0},
        {1499, true, false, 0xFFFF},  // Alice called but cannot hold the bank
        {1499, true, true, 1},        // of those who called, Bob can
        {499, true, true, 1},         // Alice covers no hand: she watches
    };
    for (const auto& c : cases) {
        room = FakeRoom();
        Ox4TableGame game(1, options, room);
        room.game = &game;
        const std::string strCase = std::to_string(c.lAlice) + " " + std::to_string(c.bBobCalls);
        room.AddPlayer(kAlice, 0, c.lAlice);
        room.AddPlayer(kBob, 1, 10000);
        room.AddPlayer(kCarol, 2, 10000);
        room.AddPlayer(kCarol + 1, 3, 10000);
        for (DWORD d : {kAlice, kBob, kCarol, kCarol + 1}) game.SendScene(d);
        for (DWORD d : {kAlice, kBob, kCarol, kCarol + 1}) Ready(game, d);
        ASSERT_EQ(Ox4TableGame::PHASE_CALL, game.GetPhase(0)) << strCase;
        const bool bAlicePlays = game.GetHandPlayer(0, 0) != 0;
        EXPECT_EQ(c.lAlice >= 500, bAlicePlays) << strCase;
        const std::pair<DWORD, bool> answers[] = {{kAlice, c.bAliceCalls}, {kBob, c.bBobCalls}, {kCarol, false},
                                                  {kCarol + 1, false}};
        for (const auto& answer : answers)
            ASSERT_TRUE(Request(game, answer.first, OX4_SUB_C_CALL_BANKER,
                                Byte(answer.second ? OX4_ANSWER_CALL : OX4_ANSWER_PASS)));
        ASSERT_EQ(Ox4TableGame::PHASE_STAKE, game.GetPhase(0)) << strCase;
        if (c.wBanker != 0xFFFF)
            EXPECT_EQ(c.wBanker, game.GetBankerChair(0)) << strCase;
        else
            EXPECT_NE(0, game.GetBankerChair(0)) << strCase;
    }
}

}  // namespace
