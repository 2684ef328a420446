/*
 * Runs hands for persons and bots at many separate tables, each with its own clock. The room's
 * calls lead to TryStart, which checks the seats, has the stakes held and passes the table to the
 * derived game's StartHand. From there the game moves by SetPhase and planned turns, which
 * AdvanceTable carries out as time passes, and finishes through SettleHand, which stores the
 * results before they are shown. EndHand returns the table to PHASE_FREE, where idle persons are
 * timed and bots get ready again. While the store refuses a result, bStoreWait freezes that table
 * alone.
 */
#include "TableGame.h"

#include <algorithm>
#include <limits>
#include <string>

#include "ServerProtocol.h"

namespace hallserver {

namespace {

const char* const kBotNames[] = {"牛魔王", "小财神", "天天赢", "好手气", "金元宝", "四海通", "招财猫", "满堂红"};
const size_t kBotNameCount = sizeof(kBotNames) / sizeof(kBotNames[0]);
// What a bot sits down with, and the level EndHand brings it back to.
const int64 kBotScore = 200000;

}  // namespace

const char* const kTextIdleLeft = "您长时间没有开始游戏，已离开座位。";

// The wording carries the sign, so a result of -300 prints as 300 in the losing sentence.
std::string GoneResultText(int64 lResult) {
    const std::string strHead = "您中途离开的一局已经结束，";
    if (lResult > 0) return strHead + "您赢了" + std::to_string(lResult) + "。";
    if (lResult < 0) return strHead + "您输了" + std::to_string(-lResult) + "。";
    return strHead + "不输不赢。";
}

// Turns single payments into one net figure per chair and limits a chair's loss to its entry in
// startScores; PayOut passes the held stakes there. When a loser can't cover his debts, the
// winners' gains shrink in proportion, whatever the order of the payments.
std::vector<int64> NetResults(const std::vector<int64>& startScores, const std::vector<TablePayment>& payments) {
    const size_t nChairs = startScores.size();
    std::vector<int64> results(nChairs, 0);
    for (const TablePayment& payment : payments) {
        // A payment naming a chair outside the list is dropped, and so is an amount of 0 or less,
        // which would turn payer and receiver round.
        if (payment.wFrom >= nChairs || payment.wTo >= nChairs || payment.lAmount <= 0) continue;
        results[payment.wFrom] -= payment.lAmount;
        results[payment.wTo] += payment.lAmount;
    }
    // Only a net loss is capped; what the losers pay is what the winners get.
    int64 lPaid = 0, lWon = 0;
    for (size_t c = 0; c < nChairs; ++c) {
        if (results[c] < 0) {
            // A chair that owes 500 and has 300 pays 300. A negative start score counts as 0, so
            // it can't turn a loss into a gain.
            results[c] = -std::min(-results[c], std::max<int64>(0, startScores[c]));
            lPaid -= results[c];
        } else {
            lWon += results[c];
        }
    }
    // No loss was cut, so the gains are covered in full and need no scaling.
    if (lWon <= lPaid) return results;
    int64 lShared = 0;
    for (int64& lResult : results) {
        if (lResult <= 0) continue;
        // Gains of 200 and 100 against 100 paid become 66 and 33. The product is formed in 128
        // bits because two large scores multiplied can leave int64.
        lResult = static_cast<int64>(static_cast<__int128>(lResult) * lPaid / lWon);
        lShared += lResult;
    }
    // Hands out what the division dropped, one unit to a chair from the lowest winning chair up:
    // the 66 and 33 above become 67 and 33 if the larger gain sits lower.
    for (size_t c = 0; c < nChairs && lShared < lPaid; ++c) {
        if (results[c] <= 0) continue;
        ++results[c];
        ++lShared;
    }
    return results;
}

TableGame::TableGame(WORD wTableCount, WORD wChairCount, const RoomGameOptions& options, RoomGameHost& host)
    : m_wChairCount(wChairCount),
      m_Options(options),
      m_Host(host),
      m_Random(options.nSeed != 0 ? OutcomeRandom(options.nSeed) : OutcomeRandom()),
      m_BotRandom(options.nSeed) {
    m_Options.nBotThinkMinMs = std::max(0, m_Options.nBotThinkMinMs);
    // Raised to the minimum if it lies below, so that BotThinkMs has at least one value to draw
    // from.
    m_Options.nBotThinkMaxMs = std::max(m_Options.nBotThinkMinMs, m_Options.nBotThinkMaxMs);
    m_Options.lTableStake = std::max<int64>(1, m_Options.lTableStake);
    m_Tables.resize(wTableCount);
    for (WORD t = 0; t < wTableCount; ++t) {
        Table& table = m_Tables[t];
        table.wTableID = t;
        // The per-chair lists get their length here and are indexed by chair number from then on.
        // A player of 0 marks a chair that is not in the hand.
        table.players.assign(wChairCount, 0);
        table.persons.assign(wChairCount, false);
        table.gone.assign(wChairCount, false);
        table.startScores.assign(wChairCount, 0);
        table.holds.assign(wChairCount, 0);
        table.lastResult.assign(wChairCount, 0);
    }
}

// ---- the room's calls -----------------------------------------------------------------------------

void TableGame::Advance(int nMs) {
    for (Table& table : m_Tables) AdvanceTable(table, std::max(0, nMs));
}

void TableGame::SendScene(DWORD dwUserID) {
    WORD wChair = 0;
    Table* pTable = TableOf(dwUserID, &wChair);
    if (!pTable) {
        SendOptionAndScene(dwUserID, 0, nullptr, 0);
        return;
    }
    // Has to come before TryStart below, which refuses to start while a seated person is missing
    // from viewers.
    pTable->viewers.insert(dwUserID);
    // emplace leaves an existing entry alone, so asking for the scene again does not restart the
    // idle count. A first sitting gets kLateMs on top of the seat clock.
    pTable->idle.emplace(dwUserID, Table::Idle{0, SeatClockMs() + kLateMs});
    if (pTable->nPhase == PHASE_FREE) FillWithBots(*pTable);
    SendTableScene(*pTable, dwUserID, wChair);
    // The result of a hand that ended while the host could not find him: told once, after the
    // scene, then forgotten.
    auto pending = m_PendingNotices.find(dwUserID);
    if (pending != m_PendingNotices.end()) {
        SendText(dwUserID, pending->second);
        m_PendingNotices.erase(pending);
    }
    TryStart(*pTable);
}

bool TableGame::OnGameMessage(DWORD dwUserID, WORD wSubCmdID, const BYTE* pData, WORD wDataSize) {
    // False is kept for a size that does not fit the command. A well-formed request that comes at
    // the wrong moment is dropped below with true.
    if (!RequestSizeOk(wSubCmdID, wDataSize)) return false;
    WORD wChair = 0;
    Table* pTable = TableOf(dwUserID, &wChair);
    if (!pTable || pTable->nPhase == PHASE_FREE || pTable->players[wChair] != dwUserID || pTable->gone[wChair] ||
        pTable->bStoreWait)
        return true;  // not a player of a running hand, or the hand has ended (its result waits)
    OnPlayerRequest(*pTable, wChair, wSubCmdID, pData, wDataSize);
    return true;
}

void TableGame::OnUserLeaving(DWORD dwUserID) {
    WORD wChair = 0;
    GameUserInfo user;
    // The host must still show him in his seat when this runs; otherwise no table is found and his
    // entries in the lists below stay behind.
    Table* pTable = TableOf(dwUserID, &wChair, &user);
    if (!pTable) return;
    Table& table = *pTable;
    // His view takes an idle person off by itself: tell him why (the dealer's own taking off
    // tells him after his seat is gone).
    auto idle = table.idle.find(dwUserID);
    if (idle != table.idle.end() && table.nPhase == PHASE_FREE && user.cbUserStatus != US_READY &&
        idle->second.nMs >= kIdleNoticeMs && dwUserID != m_dwTakingOff)
        SendText(dwUserID, kTextIdleLeft);
    if (idle != table.idle.end()) table.idle.erase(idle);
    table.toldShort.erase(dwUserID);
    table.viewers.erase(dwUserID);
    table.bots.erase(std::remove(table.bots.begin(), table.bots.end(), dwUserID), table.bots.end());
    table.readyingBots.erase(std::remove(table.readyingBots.begin(), table.readyingBots.end(), dwUserID),
                             table.readyingBots.end());
    // His chair stays in the hand with its stake held, and ActForPlayer plays on for it. While a
    // result waits there is nothing left to play, but the mark still makes StoreResults leave him
    // word of the outcome.
    if (table.nPhase != PHASE_FREE && table.players[wChair] == dwUserID && !table.gone[wChair] && !m_bStopping) {
        table.gone[wChair] = true;
        if (!table.bStoreWait) ActForPlayer(table, wChair);  // may end the hand
    }
    // If ActForPlayer has just ended the hand, EndHand could still count the leaver as a person at
    // the table, so the check is made again without him.
    if (table.nPhase == PHASE_FREE && !HasPerson(table, dwUserID)) LetBotsLeave(table);
}

void TableGame::OnUserReady(DWORD dwUserID) {
    Table* pTable = TableOf(dwUserID);
    if (!pTable) return;
    // Getting ready restarts his idle count. HurryBots may already start the hand, in which case
    // the TryStart after it returns at the phase check.
    pTable->idle[dwUserID].nMs = 0;
    HurryBots(*pTable);
    TryStart(*pTable);
}

// ---- state ------------------------------------------------------------------------------------------

int TableGame::GetPhase(WORD wTableID) const { return wTableID < m_Tables.size() ? m_Tables[wTableID].nPhase : -1; }

int TableGame::GetPhaseLeftMs(WORD wTableID) const {
    // An untimed phase reports 0, the same as an unknown table.
    if (wTableID >= m_Tables.size() || m_Tables[wTableID].nPhaseMs == 0) return 0;
    return m_Tables[wTableID].nPhaseMs - m_Tables[wTableID].nPhaseElapsed;
}

int TableGame::GetHandCount(WORD wTableID) const { return wTableID < m_Tables.size() ? m_Tables[wTableID].nHands : 0; }

DWORD TableGame::GetHandPlayer(WORD wTableID, WORD wChairID) const {
    // EndHand leaves the players in place, so during the free phase this still names those of the
    // last hand.
    return wTableID < m_Tables.size() && wChairID < m_wChairCount ? m_Tables[wTableID].players[wChairID] : 0;
}

std::vector<int64> TableGame::GetLastResult(WORD wTableID) const {
    return wTableID < m_Tables.size() ? m_Tables[wTableID].lastResult : std::vector<int64>();
}

std::vector<DWORD> TableGame::GetTableBots(WORD wTableID) const {
    return wTableID < m_Tables.size() ? m_Tables[wTableID].bots : std::vector<DWORD>();
}

void TableGame::SetNextCards(WORD wTableID, const std::vector<BYTE>& cards) {
    // Kept until the next DealCards at this table, which uses the list up.
    if (wTableID < m_Tables.size()) m_Tables[wTableID].presetCards = cards;
}

// ---- clock, seats and the start of a hand ---------------------------------------------------------

void TableGame::AdvanceTable(Table& table, int nMs) {
    // The whole tick goes to the retry; neither the idle counts nor the phase clock move
    // meanwhile.
    if (table.bStoreWait) {
        RetryWaitingResult(table, nMs);
        return;
    }
    if (table.nPhase == PHASE_FREE) TakeOffIdle(table, nMs);
    int nLeft = nMs;
    // A hand whose result waits for the store stands still: its clock stops with it.
    while (!table.bStoreWait) {
        const int nPhase = table.nPhase;
        // A phase length of 0 means no time limit, so the step takes the whole tick. Otherwise it
        // stops at the phase's end: with 400 ms left, a tick of 1000 spends 400, calls
        // OnPhaseTimeout and gives 600 to what follows.
        const int nStep = table.nPhaseMs == 0 ? nLeft : std::min(nLeft, table.nPhaseMs - table.nPhaseElapsed);
        table.nPhaseElapsed += nStep;
        nLeft -= nStep;
        // Bot turns that are due, earliest first; a turn may change the phase, which drops the rest.
        while (table.nPhase == nPhase && !table.botTurns.empty()) {
            auto next = std::min_element(table.botTurns.begin(), table.botTurns.end(),
                                         [](const Table::BotTurn& a, const Table::BotTurn& b) { return a.nAtMs < b.nAtMs; });
            if (next->nAtMs > table.nPhaseElapsed) break;
            // Copied out and erased before acting, because the action may plan new turns or clear
            // the list, and the iterator would no longer be valid.
            const WORD wChair = next->wChairID;
            const bool bActFor = next->bActFor;
            table.botTurns.erase(next);
            if (bActFor) {
                ActForPlayer(table, wChair);
            } else if (nPhase == PHASE_FREE) {
                // A bot of the free phase gets ready.
                for (size_t i = 0; i < table.readyingBots.size(); ++i) {
                    GameUserInfo bot;
                    const DWORD dwBot = table.readyingBots[i];
                    // A turn knows a chair, not a user, so the bot is found by comparing seats.
                    // One that has gone or moved is passed over.
                    if (!m_Host.FindGameUser(dwBot, &bot) || bot.wTableID != table.wTableID || bot.wChairID != wChair)
                        continue;
                    m_Host.SetGameUserStatus(dwBot, US_READY);
                    table.readyingBots.erase(table.readyingBots.begin() + static_cast<std::ptrdiff_t>(i));
                    break;
                }
                TryStart(table);
            } else {
                OnBotTurn(table, wChair);
            }
        }
        // SetPhase has put the new phase's clock at 0, so the time left of this tick is spent on
        // it in another pass.
        if (table.nPhase != nPhase) {
            if (nLeft == 0) break;
            continue;
        }
        // Checked after the turns, so a bot due in the phase's last millisecond acts before the
        // timeout does.
        if (table.bStoreWait || table.nPhaseMs == 0 || table.nPhaseElapsed < table.nPhaseMs) break;
        OnPhaseTimeout(table);
        if (nLeft == 0) break;
    }
}

void TableGame::FillWithBots(Table& table) {
    const std::vector<GameUserInfo> users = m_Host.GetTableUsers(table.wTableID);
    std::vector<bool> taken(m_wChairCount, false);
    size_t nSeated = 0;
    for (const GameUserInfo& user : users) {
        if (user.wChairID < m_wChairCount) {
            taken[user.wChairID] = true;
            ++nSeated;
        }
    }
    // With more than two chairs one is left open for another person: a table of five is filled to
    // four, persons included. A table of two is filled up.
    const size_t nWanted = m_wChairCount <= 2 ? m_wChairCount : m_wChairCount - 1u;
    for (WORD c = 0; c < m_wChairCount && nSeated < nWanted; ++c) {
        if (taken[c]) continue;
        const size_t nName = static_cast<size_t>(BotRandomBelow(static_cast<int>(kBotNameCount)));
        // Table number from 1, then the chair: chair 3 of the first table adds 13 to the name.
        const std::string strName = std::string(kBotNames[nName]) + std::to_string(table.wTableID + 1) + std::to_string(c);
        const DWORD dwBot = m_Host.AddBotUser(strName, kBotScore, table.wTableID, c);
        // 0 means that no bot was seated; the chair stays empty and does not count towards
        // nWanted.
        if (dwBot == 0) continue;
        ++nSeated;
        table.bots.push_back(dwBot);
        // Goes together with the turn below: AdvanceTable takes the bot off this list when the
        // turn is due, and TryStart waits until the list is empty.
        table.readyingBots.push_back(dwBot);
        table.botTurns.push_back({table.nPhaseElapsed + m_Options.nBotThinkMinMs, c, false});
    }
}

void TableGame::LetBotsLeave(Table& table) {
    // The room tells us of each bot leaving (OnUserLeaving): work on a copy.
    const std::vector<DWORD> bots = table.bots;
    // Emptied before the removals, so that the OnUserLeaving calls they cause, which can lead back
    // here, find no more bots to remove.
    table.bots.clear();
    table.readyingBots.clear();
    table.botTurns.clear();
    for (DWORD dwBot : bots) m_Host.RemoveBotUser(dwBot);
}

bool TableGame::HasPerson(const Table& table, DWORD dwExcept) const {
    // EndHand passes 0 for dwExcept, which stands for no user, so nobody is left out there.
    for (const GameUserInfo& user : m_Host.GetTableUsers(table.wTableID))
        if (!user.bBot && user.dwUserID != dwExcept) return true;
    return false;
}

void TableGame::TryStart(Table& table) {
    if (table.nPhase != PHASE_FREE) return;
    std::vector<GameUserInfo> persons, bots;
    for (GameUserInfo user : m_Host.GetTableUsers(table.wTableID)) {
        if (user.wChairID >= m_wChairCount) continue;
        if (user.bBot) {
            bots.push_back(user);
            continue;
        }
        // One seated person who is not ready, or has no scene yet, holds up the start for the
        // whole table.
        if (user.cbUserStatus != US_READY || table.viewers.count(user.dwUserID) == 0) return;  // not in the game yet
        // One hand at a time: a hand he left at another table plays on and is settled first.
        if (InRunningHand(user.dwUserID)) return;
        // The ledger's score decides, not the room's copy (the bank may have moved it).
        user.lScore = m_Host.RefreshScore(user.dwUserID);
        persons.push_back(user);
    }
    auto byChair = [](const GameUserInfo& a, const GameUserInfo& b) { return a.wChairID < b.wChairID; };
    std::sort(persons.begin(), persons.end(), byChair);
    std::sort(bots.begin(), bots.end(), byChair);
    // A person whose score covers no hand here watches; his box takes him off the table.
    for (const GameUserInfo& person : persons) {
        // The smallest hand, two players, sets the limit. insert succeeds once per stay, so the
        // box is not sent again at later tries; the entry also makes TakeOffIdle count him
        // although he is ready.
        if (person.lScore >= ScoreToPlay(2, false) || !table.toldShort.insert(person.dwUserID).second) continue;
        RecordWriter flags(2);
        flags.U16(0, FRAME_FLAG_CLOSE_GAME);
        m_Host.SendToGameUser(person.dwUserID, MAINID_GF_FRAME, SUBID_GF_MESSAGE, flags.Bytes(), flags.Size());
    }
    // Bots count as ready, except those of ours still getting ready.
    if (persons.empty() || !table.readyingBots.empty()) return;
    const std::vector<GameUserInfo> players = ChoosePlayers(persons, bots);
    // Stakes are held before the players and their statuses change, so a refusal leaves the table
    // in its free phase for a later try.
    if (players.size() < 2 || !HoldStakes(table, players)) return;

    std::fill(table.players.begin(), table.players.end(), 0);
    std::fill(table.persons.begin(), table.persons.end(), false);
    std::fill(table.gone.begin(), table.gone.end(), false);
    std::fill(table.startScores.begin(), table.startScores.end(), 0);
    for (const GameUserInfo& user : players) {
        table.players[user.wChairID] = user.dwUserID;
        table.persons[user.wChairID] = !user.bBot;
        table.startScores[user.wChairID] = std::max<int64>(0, user.lScore);
        // HoldStakes passes over bots and leaves them 0. A bot risks its whole score, and without
        // this line NetResults would cut its losses to nothing.
        if (user.bBot) table.holds[user.wChairID] = table.startScores[user.wChairID];
        m_Host.SetGameUserStatus(user.dwUserID, US_PLAYING);
    }
    table.readyingBots.clear();
    table.botTurns.clear();
    // Counted after HoldStakes, which has already named the slot with nHands + 1.
    ++table.nHands;
    m_Host.SetGameTableStatus(table.wTableID, 1);
    // StartHand has to leave PHASE_FREE, since the phase is what turns away a further TryStart.
    StartHand(table);
}

bool TableGame::HoldStakes(Table& table, const std::vector<GameUserInfo>& players) {
    const int nPlayers = static_cast<int>(players.size());
    std::fill(table.holds.begin(), table.holds.end(), 0);
    // The first hand at the first table gets "table 1 hand 1". StoreResults settles under the same
    // string, so it must not change before the result is stored.
    table.strSlot = "table " + std::to_string(table.wTableID + 1) + " hand " + std::to_string(table.nHands + 1);
    std::vector<DWORD> held;
    for (const GameUserInfo& user : players) {
        if (user.bBot) continue;
        // A person with 700 who could lose 1000 has 700 held. PayOut later reads the held amount
        // as the limit of his loss.
        const int64 lHold = std::min(std::max<int64>(0, user.lScore), MostToLose(nPlayers, user.lScore));
        if (lHold > 0 && !m_Host.HoldStake(table.strSlot, user.dwUserID, lHold)) {
            // His score left the room meanwhile: no hand now; the next try sees the new score.
            if (!held.empty()) m_Host.VoidStakes(table.strSlot, held);
            // All or nothing: the stakes already held for this hand have been given up, so none
            // stays tied to a hand that does not start.
            return false;
        }
        table.holds[user.wChairID] = lHold;
        if (lHold > 0) held.push_back(user.dwUserID);
    }
    return true;
}

// Whoever can afford the bank may come to hold it, so he is rated at the dearer of the two roles.
// With 2000 to play and 8000 for the bank, a score of 9000 gives 8000 and a score of 5000 gives
// 2000.
int64 TableGame::MostToLose(int nPlayers, int64 lScore) const {
    const int64 lPlay = ScoreToPlay(nPlayers, false), lBank = ScoreToPlay(nPlayers, true);
    return lBank > 0 && lScore >= lBank ? std::max(lPlay, lBank) : lPlay;
}

std::vector<GameUserInfo> TableGame::ChoosePlayers(const std::vector<GameUserInfo>& persons,
                                                   const std::vector<GameUserInfo>& bots) const {
    // The most players whose scores all cover a hand of so many, persons first; one of them must
    // cover the bank.
    const size_t nMost = std::min<size_t>(persons.size() + bots.size(), m_wChairCount);
    // Starts with the fullest hand and goes down, because the score needed is asked anew for each
    // size: a player short for five may still cover three.
    for (size_t n = nMost; n >= 2; --n) {
        const int64 lNeed = ScoreToPlay(static_cast<int>(n), false);
        const int64 lBank = ScoreToPlay(static_cast<int>(n), true);
        std::vector<GameUserInfo> chosen;
        for (const std::vector<GameUserInfo>* pUsers : {&persons, &bots})
            for (const GameUserInfo& user : *pUsers)
                if (chosen.size() < n && user.lScore >= lNeed) chosen.push_back(user);
        // Persons are taken first, so a bot in front means that no person can pay for this size.
        // Bots are not dealt a hand among themselves.
        if (chosen.size() < n || chosen.front().bBot) continue;
        const bool bBanker = std::any_of(chosen.begin(), chosen.end(),
                                         [lBank](const GameUserInfo& user) { return user.lScore >= lBank; });
        if (bBanker) return chosen;
    }
    return {};
}

void TableGame::HurryBots(Table& table) {
    if (table.nPhase != PHASE_FREE) return;
    // As long as one person is not ready, the bots keep the times they had.
    for (const GameUserInfo& user : m_Host.GetTableUsers(table.wTableID))
        if (!user.bBot && user.cbUserStatus != US_READY) return;
    // Brings turns forward and puts none back: at 1000 ms with 500 to think, a turn planned for
    // 6000 moves to 1500 and one for 1200 stays.
    for (Table::BotTurn& turn : table.botTurns) turn.nAtMs = std::min(turn.nAtMs, table.nPhaseElapsed + BotThinkMs());
    // A step of 0 ms carries out turns that are now due without moving the clock.
    AdvanceTable(table, 0);
}

void TableGame::TakeOffIdle(Table& table, int nMs) {
    // Gathered first, because standing a user up leads to OnUserLeaving, which erases from
    // table.idle and would upset the loop over it.
    std::vector<DWORD> takenOff;
    for (auto& entry : table.idle) {
        GameUserInfo user;
        // Ready counts, unless his score covers no hand here.
        if (!m_Host.FindGameUser(entry.first, &user) || user.wTableID != table.wTableID ||
            (user.cbUserStatus == US_READY && table.toldShort.count(entry.first) == 0))
            continue;
        entry.second.nMs += nMs;
        if (entry.second.nMs >= entry.second.nLimitMs) takenOff.push_back(entry.first);
    }
    for (DWORD dwUserID : takenOff) {
        // Standing him up tells the game (OnUserLeaving), which must not tell him a second time.
        m_dwTakingOff = dwUserID;
        const bool bTaken = m_Host.StandUpGameUser(dwUserID);
        m_dwTakingOff = 0;
        // If the host does not stand him up, his count stays over the limit and he is tried again
        // at the next tick in the free phase.
        if (!bTaken) continue;
        // A view that closes with the seat has gone: the room's text reaches him at the table
        // list. A view that stays open gets the frame's box, whose confirmation closes it.
        SendText(dwUserID, kTextIdleLeft);
        const RecordWriter box = GameTextRecord(FRAME_FLAG_CLOSE_GAME, kTextIdleLeft);
        m_Host.SendToGameUser(dwUserID, MAINID_GF_FRAME, SUBID_GF_SYSTEM_MESSAGE, box.Bytes(), box.Size());
    }
}

void TableGame::SendText(DWORD dwUserID, const std::string& text) { SendRoomText(m_Host, dwUserID, text); }

// ---- helpers for the games ------------------------------------------------------------------------

void TableGame::SetPhase(Table& table, int nPhase, int nMs) {
    table.nPhase = nPhase;
    table.nPhaseMs = std::max(0, nMs);
    table.nPhaseElapsed = 0;
    // Turns belong to the phase they were planned in. Plan the new phase's turns after this call,
    // or they are lost.
    table.botTurns.clear();
}

void TableGame::PlanBotTurn(Table& table, WORD wChairID, int nExtraMs) {
    // In a phase of 5000 ms, a turn that comes out at 7000 is moved to 4999. In an untimed phase
    // it stays where it is.
    int nAt = table.nPhaseElapsed + BotThinkMs() + std::max(0, nExtraMs);
    // A bot acts before the clock would act for it.
    if (table.nPhaseMs > 0) nAt = std::min(nAt, std::max(table.nPhaseElapsed, table.nPhaseMs - 1));
    table.botTurns.push_back({nAt, wChairID, false});
}

int TableGame::BotThinkMs() {
    // The 1 makes the maximum itself possible: 800 to 2000 ms draws from 1201 values.
    return m_Options.nBotThinkMinMs + BotRandomBelow(m_Options.nBotThinkMaxMs - m_Options.nBotThinkMinMs + 1);
}

void TableGame::PlanActFor(Table& table, WORD wChairID, int nAtMs) {
    // A time already past becomes now. Nothing cuts it to the phase's length: a turn at exactly
    // nPhaseMs still comes before the timeout, a later one does not.
    table.botTurns.push_back({std::max(table.nPhaseElapsed, nAtMs), wChairID, true});
}

bool TableGame::CoversBank(const Table& table, WORD wChairID) const {
    // Judged by the score at the start of the hand and the number of players dealt in, so the
    // answer does not shift with later changes to the score.
    return IsPlayer(table, wChairID) && table.startScores[wChairID] >= ScoreToPlay(PlayerCount(table), true);
}

void TableGame::PlanBotTurns(Table& table, const std::function<bool(WORD)>& pred, int nExtraMs) {
    for (WORD c = 0; c < m_wChairCount; ++c)
        if (IsBotPlayer(table, c) && pred(c)) PlanBotTurn(table, c, nExtraMs);
}

void TableGame::ActForGone(Table& table, const std::function<bool(WORD)>& pred) {
    // Acting for one player may move the hand on; pred was asked about the old phase, so the loop
    // stops there.
    const int nPhase = table.nPhase;
    for (WORD c = 0; c < m_wChairCount && table.nPhase == nPhase; ++c)
        if (table.players[c] != 0 && table.gone[c] && pred(c)) ActForPlayer(table, c);
}

bool TableGame::IsPlayer(const Table& table, WORD wChairID) const {
    return wChairID < m_wChairCount && table.players[wChairID] != 0;
}

bool TableGame::IsBotPlayer(const Table& table, WORD wChairID) const {
    // Read from the hand's own record, which still holds when the player has left the room and the
    // host no longer knows him.
    return IsPlayer(table, wChairID) && !table.persons[wChairID];
}

int TableGame::PlayerCount(const Table& table) const {
    int n = 0;
    // Players who have left count too, since their chairs are played on to the end.
    for (DWORD dwUserID : table.players)
        if (dwUserID != 0) ++n;
    return n;
}

void TableGame::Broadcast(const Table& table, WORD wSubCmdID, const void* pData, size_t nSize) {
    for (DWORD dwUserID : table.viewers) SendGame(dwUserID, wSubCmdID, pData, nSize);
}

void TableGame::SendGame(DWORD dwUserID, WORD wSubCmdID, const void* pData, size_t nSize) {
    m_Host.SendToGameUser(dwUserID, MAINID_GF_GAME, wSubCmdID, pData, nSize);
}

void TableGame::SendOptionAndScene(DWORD dwUserID, BYTE cbGameStatus, const void* pData, size_t nSize) {
    hallserver::SendOptionAndScene(m_Host, dwUserID, cbGameStatus, pData, nSize);
}

std::vector<BYTE> TableGame::DealCards(Table& table, const std::vector<BYTE>& jokers) {
    // A preset list serves one deal and is swapped out here. It is cut or padded with 0 to five
    // cards a chair, whereas a shuffled deck comes back whole.
    if (!table.presetCards.empty()) {
        std::vector<BYTE> cards;
        cards.swap(table.presetCards);
        cards.resize(static_cast<size_t>(m_wChairCount) * 5, 0);
        return cards;
    }
    // Colour in the high four bits, value in the low: colour 2 with value 11 is 0x2B. Jokers join
    // the 52 cards before the shuffle.
    std::vector<BYTE> deck;
    for (BYTE colour = 0; colour < 4; ++colour)
        for (BYTE value = 1; value <= 13; ++value) deck.push_back(static_cast<BYTE>(colour << 4 | value));
    deck.insert(deck.end(), jokers.begin(), jokers.end());
    std::shuffle(deck.begin(), deck.end(), m_Random);
    return deck;
}

std::vector<int64> TableGame::PayOut(const Table& table, const std::vector<Payment>& payments) const {
    // Limited by the amounts held and not by the scores, so that no person loses more than the
    // ledger has set aside for him.
    return NetResults(table.holds, payments);
}

void TableGame::SettleHand(Table& table, const std::vector<int64>& results, std::function<void()> announce) {
    if (!StoreResults(table, results)) {
        // Not shown, and no new hand, until the store takes it.
        table.bStoreWait = true;
        table.nStoreWaitMs = 0;
        table.waitResults = results;
        table.announce = std::move(announce);
        // The hand is decided, so no planned turn may act on it during the wait.
        table.botTurns.clear();
        for (DWORD dwUserID : table.viewers) SendText(dwUserID, kTextResultWaiting);
        return;
    }
    // Runs within this call when the store accepts, so the table may already be in another phase
    // when SettleHand returns.
    announce();
}

void TableGame::RetryWaitingResult(Table& table, int nMs) {
    table.nStoreWaitMs += nMs;
    // Ticks add up until kStoreRetryMs is reached; the count then starts again whether or not the
    // store accepts.
    if (table.nStoreWaitMs < kStoreRetryMs) return;
    table.nStoreWaitMs = 0;
    if (!StoreResults(table, table.waitResults)) return;
    table.bStoreWait = false;
    table.waitResults.clear();
    // Moved out of the table first, because announce may lead on to another SettleHand, which
    // would replace table.announce while it runs.
    std::function<void()> announce;
    announce.swap(table.announce);
    announce();
}

bool TableGame::StoreResults(Table& table, const std::vector<int64>& results) {
    // Bots are listed as well as persons, and so are results of 0.
    std::vector<SettleEntry> entries;
    for (WORD c = 0; c < m_wChairCount && c < results.size(); ++c)
        if (table.players[c] != 0) entries.push_back({table.players[c], results[c]});
    // A refusal returns before lastResult or a notice is touched, so the retry can run the whole
    // method again.
    if (!m_Host.SettleStakes(table.strSlot, entries, table.strSlot)) return false;
    table.lastResult.assign(m_wChairCount, 0);
    for (WORD c = 0; c < m_wChairCount && c < results.size(); ++c) {
        if (table.players[c] == 0) continue;
        table.lastResult[c] = results[c];
        if (!table.gone[c]) continue;
        // He left before the end: the room tells him now, or when he next sits down here.
        const std::string strText = GoneResultText(results[c]);
        if (m_Host.FindGameUser(table.players[c], nullptr))
            SendText(table.players[c], strText);
        else
            m_PendingNotices[table.players[c]] = strText;
    }
    return true;
}

void TableGame::EndHand(Table& table) {
    // Comes first because it empties the list of turns: the bots' turns planned below must outlast
    // it. It also ends the hand for InRunningHand, on which the last loop depends.
    SetPhase(table, PHASE_FREE, 0);
    m_Host.SetGameTableStatus(table.wTableID, 0);
    for (WORD c = 0; c < m_wChairCount; ++c) {
        const DWORD dwUserID = table.players[c];
        GameUserInfo user;
        if (dwUserID == 0 || table.gone[c] || !m_Host.FindGameUser(dwUserID, &user)) continue;
        // He may have changed seats since the hand; the status of his new place is not this
        // table's to set.
        if (user.wTableID != table.wTableID || user.wChairID != c) continue;
        m_Host.SetGameUserStatus(dwUserID, US_SIT);
        // Persons stay at US_SIT until they ready themselves. Below, a bot under a quarter of
        // kBotScore is filled up: 49999 receives 150001.
        if (!user.bBot) continue;
        // A bot short of money is given more; then it gets ready for the next hand, once the
        // persons have had the result on the table for a while.
        if (user.lScore < kBotScore / 4) m_Host.ApplyGameScore(dwUserID, kBotScore - user.lScore, nullptr);
        table.readyingBots.push_back(dwUserID);
        // kResultMs is added to the thinking time, though HurryBots can shorten the wait once the
        // persons are ready.
        PlanBotTurn(table, c, kResultMs);
    }
    // Time counted before the hand is wiped, so a person's idle time starts from nothing after the
    // result.
    for (auto& entry : table.idle) entry.second = Table::Idle();
    if (!HasPerson(table, 0)) LetBotsLeave(table);
    // A player who left for another table may start a hand there now.
    for (WORD c = 0; c < m_wChairCount; ++c) {
        // While this hand ran, InRunningHand held up the start at his new table, and nothing there
        // may call TryStart again by itself.
        Table* pOther = table.gone[c] ? TableOf(table.players[c]) : nullptr;
        if (pOther && pOther != &table) TryStart(*pOther);
    }
}

bool TableGame::InRunningHand(DWORD dwUserID) const {
    // Looks through the tables and not at his seat, because someone who left during a hand is
    // still listed among its players.
    for (const Table& table : m_Tables) {
        if (table.nPhase == PHASE_FREE) continue;
        for (DWORD dwPlayer : table.players)
            if (dwPlayer == dwUserID) return true;
    }
    return false;
}

TableGame::Table* TableGame::TableOf(DWORD dwUserID, WORD* pChair, GameUserInfo* pUser) {
    GameUserInfo user;
    // The bounds are checked here, so callers can index the table's lists with the chair they get.
    // On failure pChair and pUser are left as they were.
    if (!m_Host.FindGameUser(dwUserID, &user) || user.wTableID >= m_Tables.size() || user.wChairID >= m_wChairCount)
        return nullptr;
    if (pChair) *pChair = user.wChairID;
    if (pUser) *pUser = user;
    return &m_Tables[user.wTableID];
}

int64 TableGame::Times(int64 a, int64 b) {
    // Stops at the int64 limit instead of wrapping: 5000000000 times itself gives the maximum. The
    // lower limit is minus that maximum, so a result can be negated without overflow.
    const __int128 product = static_cast<__int128>(a) * b;
    const __int128 lMost = std::numeric_limits<int64>::max();
    return static_cast<int64>(std::max(-lMost, std::min(lMost, product)));
}

}  // namespace hallserver
