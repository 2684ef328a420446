// The room server's six-player compare-all bull-bull dealer on a fake room: bots filling the
// table, a whole hand (stake, deal from the deck with the game's jokers, open) in which every
// hand is compared with every other and the ledger gets each result in one step, the clock
// acting for a person who does not, a leaver settled all the same, the scene's status, and the
// requests the dealer refuses or ignores.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "Ox6GameLogic.h"
#include "Ox6TableGame.h"
#include "../fake_room_support.h"

using namespace hallserver;
using namespace fakeroom;

namespace {

const DWORD kAlice = 10001, kBob = 10002, kCarol = 10003, kDave = 10004, kErin = 10005;

Bytes Byte(BYTE b) { return Bytes(1, b); }
Bytes Stake(int64 lStake) {
    Bytes b(8);
    std::memcpy(b.data(), &lStake, 8);
    return b;
}

class Ox6TableGameTest : public TableDealerTest<Ox6TableGame> {
protected:
    void SetUp() override {
        options.nSeed = 17;
        options.bManualClock = true;
        options.nStakeMs = 6000;
        options.nOpenCardMs = 13000;
        options.lTableStake = 100;
        options.nBotThinkMinMs = 300;
        options.nBotThinkMaxMs = 900;
        Start(2);
    }
    BYTE LastStatus(DWORD dwUserID) const {
        const std::vector<Bytes> options = room.To(dwUserID, SUBID_GF_OPTION, MAINID_GF_FRAME);
        return options.empty() ? 0xFF : options.back().at(0);
    }
};

TEST_F(Ox6TableGameTest, EveryHandAgainstEveryOtherTheLeaverAndTheSlowOneSettledToo) {
    // Five persons, chair 4 empty: the table wants no bot.
    const DWORD players[] = {kAlice, kBob, kErin, kCarol, 0, kDave};
    for (WORD c = 0; c < 6; ++c)
        if (players[c]) room.AddPlayer(players[c], c, 10000);
    for (DWORD d : players)
        if (d) game->SendScene(d);
    ASSERT_TRUE(game->GetTableBots(0).empty());
    EXPECT_EQ(OX6_STATUS_FREE, LastStatus(kAlice));
    EXPECT_EQ(8u, room.To(kAlice, SUBID_GF_SCENE, MAINID_GF_FRAME).at(0).size());
    for (DWORD d : {kAlice, kBob, kErin, kCarol}) Ready(d);
    EXPECT_EQ(TableGame::PHASE_FREE, game->GetPhase(0));
    Ready(kDave);
    ASSERT_EQ(Ox6TableGame::PHASE_STAKE, game->GetPhase(0));
    const Bytes start = room.To(kDave, OX6_SUB_S_GAME_START).at(0);
    ASSERT_EQ(10u, start.size());
    EXPECT_EQ(100, Read<int64>(start, 0));
    EXPECT_NE(4, Read<WORD>(start, 8));  // a player's chair begins the deal
    EXPECT_EQ(game->GetStartChair(0), Read<WORD>(start, 8));
    game->SendScene(kAlice);
    EXPECT_EQ(OX6_STATUS_PLAYING, LastStatus(kAlice));

    // Alice bull-bull (x3), Bob bull 7 (x2), Carol bull 2 (x1), Dave and Erin no bull, Dave's
    // highest card (eight of clubs) above Erin's (eight of diamonds).
    const std::vector<std::vector<BYTE>> hands = {{0x0A, 0x1B, 0x2C, 0x3D, 0x2A}, {0x1A, 0x0B, 0x3C, 0x03, 0x14},
                                                  {0x02, 0x04, 0x08, 0x26, 0x17}, {0x2B, 0x0C, 0x1D, 0x01, 0x11},
                                                  {},                             {0x12, 0x14, 0x18, 0x36, 0x27}};
    Ox6GameLogic logic;
    const BYTE wantedTypes[] = {10, 7, 0, 2, 0, 0};
    std::vector<BYTE> cards;
    for (size_t c = 0; c < hands.size(); ++c) {
        std::vector<BYTE> hand = hands[c];
        hand.resize(5, 0);
        if (c != 4) {
            ASSERT_EQ(wantedTypes[c], logic.GetCardType(hand.data(), 5)) << c;
        }
        cards.insert(cards.end(), hand.begin(), hand.end());
    }
    game->SetNextCards(0, cards);

    // Refused (the connection drops) or ignored before the cards are dealt.
    struct Bad {
        WORD wSub;
        Bytes data;
        bool bTaken;
    } bad[] = {
        {OX6_SUB_C_ADD_SCORE, Bytes(7, 0), false}, {OX6_SUB_C_ADD_SCORE, Bytes(9, 0), false},
        {OX6_SUB_C_OPEN_CARD, Bytes(), false},     {OX6_SUB_C_OPEN_CARD, Bytes(2, 0), false},
        {1, Bytes(), false},                       {4, Byte(0), false},
        {OX6_SUB_C_ADD_SCORE, Stake(99), true},    {OX6_SUB_C_ADD_SCORE, Stake(-100), true},
        {OX6_SUB_C_OPEN_CARD, Byte(0), true},
    };
    for (const Bad& b : bad) EXPECT_EQ(b.bTaken, Request(kAlice, b.wSub, b.data)) << b.wSub << "/" << b.data.size();
    EXPECT_FALSE(game->HasActed(0, 0));
    EXPECT_EQ(Ox6TableGame::PHASE_STAKE, game->GetPhase(0));

    for (DWORD d : {kAlice, kBob, kErin, kDave}) ASSERT_TRUE(Request(d, OX6_SUB_C_ADD_SCORE, Stake(100)));
    EXPECT_TRUE(game->HasActed(0, 0));
    // Carol leaves before she stakes: she is staked and opened for, and settled.
    game->OnUserLeaving(kCarol);
    room.users.erase(kCarol);
    ASSERT_EQ(Ox6TableGame::PHASE_OPEN, game->GetPhase(0));
    const Bytes deal = room.To(kAlice, OX6_SUB_S_SEND_CARD).at(0);
    ASSERT_EQ(36u, deal.size());
    EXPECT_EQ(cards, Bytes(deal.begin(), deal.begin() + 30));
    EXPECT_EQ((Bytes{1, 1, 1, 1, 0, 1}), Bytes(deal.begin() + 30, deal.end()));
    EXPECT_EQ(1u, room.To(kAlice, OX6_SUB_S_OPEN_CARD).size());  // Carol's

    for (DWORD d : {kAlice, kBob, kErin}) ASSERT_TRUE(Request(d, OX6_SUB_C_OPEN_CARD, Byte(0)));
    ASSERT_TRUE(Request(kAlice, OX6_SUB_C_OPEN_CARD, Byte(0)));  // a second open is not announced
    EXPECT_EQ(4u, room.To(kBob, OX6_SUB_S_OPEN_CARD).size());
    EXPECT_EQ(0, Read<WORD>(room.To(kBob, OX6_SUB_S_OPEN_CARD)[1], 0));
    // Dave does not open: the clock, later than his client's own, opens for him.
    game->Advance(options.nOpenCardMs + Ox6TableGame::kOpenExtraMs - 1);
    ASSERT_EQ(Ox6TableGame::PHASE_OPEN, game->GetPhase(0));
    game->Advance(1);
    ASSERT_EQ(TableGame::PHASE_FREE, game->GetPhase(0));

    // Alice takes 300 from each of four; Bob 200 from Carol, Dave and Erin; Carol 100 from Dave
    // and Erin; Dave 100 from Erin.
    const std::vector<int64> expected = {1200, -300 + 600, -300 - 200 - 100 - 100, -300 - 200 + 200, 0,
                                         -300 - 200 - 100 + 100};
    EXPECT_EQ(expected, game->GetLastResult(0));
    const Bytes end = room.To(kErin, OX6_SUB_S_GAME_END).at(0);
    ASSERT_EQ(200u, end.size());
    for (int c = 0; c < 6; ++c) EXPECT_EQ(expected[c], Read<int64>(end, 48 + 8 * c)) << c;
    EXPECT_EQ(cards, Bytes(end.begin() + 96, end.begin() + 126));
    for (int c = 0; c < 6; ++c) EXPECT_EQ(wantedTypes[c], end[126 + c]) << c;
    for (int c = 0; c < 6; ++c)
        if (players[c]) {
            EXPECT_EQ(10000 + expected[c], room.ledger[players[c]]) << c;
        }
    EXPECT_FALSE(Request(kAlice, OX6_SUB_C_OPEN_CARD, Bytes()));
    EXPECT_TRUE(Request(kAlice, OX6_SUB_C_OPEN_CARD, Byte(0)));  // no hand: ignored
    EXPECT_EQ(1, game->GetHandCount(0));
}

TEST_F(Ox6TableGameTest, OnePersonAndFourBotsTheDealIsFromTheGamesDeckTheClockActsForHim) {
    room.AddPlayer(kAlice, 3, 10000, 1);
    game->SendScene(kAlice);
    ASSERT_EQ(4u, game->GetTableBots(1).size());  // one chair stays free for a person
    game->Advance(options.nBotThinkMaxMs);
    Ready(kAlice);
    ASSERT_EQ(Ox6TableGame::PHASE_STAKE, game->GetPhase(1));
    // Alice neither stakes nor opens: the clocks do it for her; the bots open after the deal.
    game->Advance(options.nStakeMs);
    ASSERT_EQ(Ox6TableGame::PHASE_OPEN, game->GetPhase(1));
    const Bytes deal = room.To(kAlice, OX6_SUB_S_SEND_CARD).at(0);
    ASSERT_EQ(36u, deal.size());
    std::set<BYTE> seen;
    for (int i = 0; i < 30; ++i) {
        if (deal[30 + i / 5] == 0) {
            EXPECT_EQ(0, deal[i]) << i;  // the free chair
            continue;
        }
        EXPECT_TRUE(Ox6CardOk(deal[i])) << i << ": " << int(deal[i]);
        seen.insert(deal[i]);
    }
    EXPECT_EQ(25u, seen.size());
    game->Advance(Ox6TableGame::kDealMs + options.nBotThinkMaxMs);
    EXPECT_EQ(4u, room.To(kAlice, OX6_SUB_S_OPEN_CARD).size());
    ASSERT_EQ(Ox6TableGame::PHASE_OPEN, game->GetPhase(1));
    game->Advance(options.nOpenCardMs + Ox6TableGame::kOpenExtraMs);
    ASSERT_EQ(TableGame::PHASE_FREE, game->GetPhase(1));
    const std::vector<int64> result = game->GetLastResult(1);
    int64 lSum = 0;
    for (int64 l : result) lSum += l;
    EXPECT_EQ(0, lSum);
    EXPECT_EQ(10000 + result[3], room.ledger[kAlice]);
}

TEST_F(Ox6TableGameTest, TheRoomCreatesTheDealerForSixChairsOnly) {
    options.bDealTables = true;
    struct Case {
        WORD wChairs;
        bool bMade;
    } cases[] = {{6, true}, {4, false}, {8, false}};
    for (const Case& c : cases)
        EXPECT_EQ(c.bMade, CreateRoomGame(166, 2, c.wChairs, options, room) != nullptr) << c.wChairs;
    EXPECT_TRUE(IsTableGameKind(166));
    options.bDealTables = false;
    EXPECT_EQ(nullptr, CreateRoomGame(166, 2, 6, options, room));
}

}  // namespace
