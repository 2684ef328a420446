// Players for the servers' long runs (the kill test and the soak): bare clients that log on to a
// room or the lobby, sit, play and move gold, honestly or not, from a seeded sequence, and keep a
// record of what the servers acknowledged (a score the room showed for the player, a bank move
// answered as done). After a run, CheckAcknowledged compares that record with the ledger's history.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "BRNNMessages.h"
#include "JSYSMessages.h"
#include "LkpyMessages.h"
#include "LobbyServer.h"
#include "Ox6Messages.h"
#include "OxTableMessages.h"
#include "SGMessages.h"
#include "ShMessages.h"
#include "../server_test_util.h"

namespace soaktest {

using hallserver::ClientPacket;
using hallserver::RawTestClient;
using hallserver::RecvResult;
using servertest::BrnnBet;
using servertest::TurntableBet;

// A seed from the environment variable when set, else a fresh one; printed, so that a failing run
// can be repeated.
inline std::uint32_t SeedFrom(const char* pszVariable) {
    const char* pszSeed = std::getenv(pszVariable);
    const std::uint32_t nSeed = pszSeed && *pszSeed ? static_cast<std::uint32_t>(std::strtoul(pszSeed, nullptr, 10))
                                                    : std::random_device()();
    std::printf("%s=%u\n", pszVariable, nSeed);
    std::fflush(stdout);
    return nSeed;
}
// A count from the environment variable when set, else nDefault.
inline long CountFrom(const char* pszVariable, long nDefault) {
    const char* pszValue = std::getenv(pszVariable);
    return pszValue && *pszValue ? std::strtol(pszValue, nullptr, 10) : nDefault;
}

// Reads what has come on the link, for up to nWaitMs when nothing has, each packet to note(); false
// when the server closed it.
template <class F>
bool DrainClient(RawTestClient& client, int nWaitMs, F note) {
    client.ClearHistory();  // a long run keeps its memory bounded
    if (!client.IsConnected()) return true;
    for (;;) {
        ClientPacket packet;
        const RecvResult eResult = client.Receive(packet, nWaitMs);
        nWaitMs = 0;
        if (eResult == RecvResult::Timeout) return true;
        if (eResult != RecvResult::Packet) return false;
        note(packet);
    }
}

typedef bool (*RequestSizeCheck)(WORD wSubCmdID, WORD wDataSize);

enum class KindClass { Table, Hundred, Turntable, Fish };

struct SoakKind {
    WORD wKindID;
    const char* pszName;
    KindClass eClass;
    RequestSizeCheck sizeOk;
    WORD wChairs;
};

// Every kind our servers deal, as hallserverd lays out its rooms.
inline const std::vector<SoakKind>& Kinds() {
    static const std::vector<SoakKind> kinds = {
        {159, "bull-bull for two", KindClass::Table, Ox2RequestSizeOk, 2},
        {160, "show hand", KindClass::Table, ShRequestSizeOk, 2},
        {163, "bull-bull compare-all", KindClass::Table, Ox4TbRequestSizeOk, 4},
        {166, "bull-bull for six", KindClass::Table, Ox6RequestSizeOk, 6},
        {0, "bull-bull with a banker", KindClass::Table, Ox4RequestSizeOk, 4},
        {9, "san gong", KindClass::Table, SGRequestSizeOk, 4},
        {165, "hundred-player", KindClass::Hundred, BRNNRequestSizeOk, 100},
        {2003, "turntable", KindClass::Turntable, JSYSRequestSizeOk, 100},
        {2010, "fish 2010", KindClass::Fish, LkpyRequestSizeOk, 8},
        {2011, "fish 2011", KindClass::Fish, LkpyRequestSizeOk, 8},
        {2012, "fish 2012", KindClass::Fish, LkpyRequestSizeOk, 8},
    };
    return kinds;
}

// The requests (sub command, size) a kind's game takes.
inline std::vector<std::pair<WORD, WORD>> RequestShapes(RequestSizeCheck sizeOk) {
    std::vector<std::pair<WORD, WORD>> shapes;
    for (WORD wSub = 0; wSub < 300; ++wSub)
        for (WORD wSize = 0; wSize <= 128; ++wSize)
            if (sizeOk(wSub, wSize)) shapes.push_back({wSub, wSize});
    return shapes;
}

// What the servers acknowledged: a value of a ledger account at some moment. Within one stream
// (one connection's answers, in the order they came) the moments are in order.
struct Ack {
    hallserver::LedgerAccount account;
    int64 lValue = 0;
    int nStream = 0;
    std::string strWhat;
};

struct Counters {
    size_t nValid = 0, nHostile = 0;
    size_t nLogons = 0, nDrops = 0;
    size_t nBankDone = 0, nExchanges = 0, nShots = 0, nCatches = 0, nScoresShown = 0;
    size_t nForeignLogonsAccepted = 0;  // a room logon as another user that the room took
    // Passwords guessed (another user's logon password, the own bank password), the guesses
    // answered as wrong, and those let in (never).
    size_t nGuesses = 0, nGuessesRefused = 0, nGuessesLetIn = 0;
    void Add(const Counters& o) {
        nValid += o.nValid, nHostile += o.nHostile, nLogons += o.nLogons, nDrops += o.nDrops;
        nBankDone += o.nBankDone, nExchanges += o.nExchanges, nShots += o.nShots, nCatches += o.nCatches;
        nScoresShown += o.nScoresShown;
        nForeignLogonsAccepted += o.nForeignLogonsAccepted;
        nGuesses += o.nGuesses, nGuessesRefused += o.nGuessesRefused, nGuessesLetIn += o.nGuessesLetIn;
    }
};

inline std::vector<BYTE> FishFire(int nMultiple, int nLockFish = 0) {
    CMD_C_UserFire fire = {LkpyBulletClass(nMultiple), 1.5f, nMultiple, nLockFish};
    const BYTE* p = reinterpret_cast<const BYTE*>(&fire);
    return std::vector<BYTE>(p, p + sizeof(fire));
}

// A person in one room: logs on (again after every drop), sits, and sends one request a step.
// A hostile one also sends what no client would: wrong sizes, random records, amounts out of
// range, bets out of phase, sits elsewhere and stand-ups mid-hand, floods, logons as others.
class RoomPlayer {
public:
    RoomPlayer(DWORD dwUserID, DWORD dwOtherUserID, const SoakKind& kind, std::uint32_t nSeed, bool bHostile,
               int nStream)
        : m_dwUserID(dwUserID), m_dwOther(dwOtherUserID), m_Kind(kind), m_Random(nSeed), m_bHostile(bHostile),
          m_nStream(nStream), m_Shapes(RequestShapes(kind.sizeOk)) {}

    void SetPort(WORD wPort) { m_wPort = wPort; }
    const SoakKind& Kind() const { return m_Kind; }
    DWORD UserID() const { return m_dwUserID; }
    // A new stream of answers (after a restart, the old one's order means nothing to the new).
    void NewStream(int nStream) { m_nStream = nStream; }

    // One step: log on and sit when not in the room, else one request (a flood: many).
    void Step() {
        if (!m_Client.IsConnected()) {
            Enter();
            return;
        }
        if (m_bHostile && Below(100) < 30) {
            Hostile();
        } else {
            Valid();
        }
    }

    // Reads what has come, for up to nWaitMs when nothing has; notes the shown scores.
    void Drain(int nWaitMs) {
        if (!DrainClient(m_Client, nWaitMs, [this](const ClientPacket& packet) { Note(packet); })) Drop();
    }
    void Leave() {
        if (m_Client.IsConnected()) Drop();
    }

    const Counters& GetCounters() const { return m_Counters; }
    std::vector<Ack>& Acks() { return m_Acks; }
    // The scores the room showed this player, in order (never below zero).
    const std::vector<int64>& ShownScores() const { return m_Shown; }
    // Fish: the seat's fish score as the room's messages tell it, and whether the player is seated.
    int64 FishScore() const { return m_lFishScore; }
    bool IsSeated() const { return m_Client.IsConnected() && m_wChair != 0xFFFF; }

private:
    size_t Below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(m_Random); }
    bool Send(WORD wMain, WORD wSub, const std::vector<BYTE>& data, bool bHostile) {
        ++(bHostile ? m_Counters.nHostile : m_Counters.nValid);
        if (m_Client.Send(wMain, wSub, data)) return true;
        Drop();
        return false;
    }
    void Drop() {
        ++m_Counters.nDrops;
        m_Client.Close();
        m_wChair = 0xFFFF;  // leaving the room gives the seat back
        m_lFishScore = 0;
        m_Bullets.clear();
    }

    WORD ChooseTable() {
        if (m_Kind.eClass == KindClass::Hundred || m_Kind.eClass == KindClass::Turntable) return 0;
        return static_cast<WORD>(Below(m_Kind.eClass == KindClass::Fish ? 2 : 4));
    }
    WORD ChooseChair() {
        // the hundred-player bots sit at the highest chairs
        if (m_Kind.wChairs == 100) return static_cast<WORD>(Below(60));
        return static_cast<WORD>(Below(m_Kind.wChairs));
    }

    void Enter() {
        const size_t nSeen = m_Client.GetHistory().size();  // the history outlives a link
        if (!m_Client.Connect("127.0.0.1", m_wPort, 1000)) return;
        if (!m_Client.Send(MAINID_GR_LOGON, SUBID_GR_LOGON_USERID,
                           servertest::RoomLogonRequest(m_dwUserID, "123456")) ||
            !m_Client.WaitFor(MAINID_GR_LOGON, SUBID_GR_LOGON_FINISH, nullptr,
                              servertest::kWaitMs)) {
            Drop();
            return;
        }
        ++m_Counters.nLogons;
        ++m_Counters.nValid;
        const std::vector<ClientPacket>& history = m_Client.GetHistory();
        for (size_t i = nSeen; i < history.size(); ++i) Note(history[i]);  // what came before the logon's end
        Sit(ChooseTable(), false);
    }
    void Sit(WORD wTable, bool bHostile) {
        if (Send(MAINID_GR_USER, SUBID_GR_USER_SIT_REQ,
                 servertest::SitDownRequest(wTable, ChooseChair()), bHostile))
            Send(MAINID_GF_FRAME, SUBID_GF_CLIENT_INFO, servertest::ClientInfo(), bHostile);
    }

    // A request with the shape the game takes and contents a client might send: small numbers.
    std::vector<BYTE> PlausibleRecord(WORD wSize) {
        std::vector<BYTE> data(wSize, 0);
        for (size_t i = 0; i < data.size(); i += 4) data[i] = static_cast<BYTE>(Below(4));
        return data;
    }

    void Valid() {
        using namespace hallserver;
        switch (m_Kind.eClass) {
        case KindClass::Table:
            if (Below(3) == 0) {
                Send(MAINID_GF_FRAME, SUBID_GF_USER_READY, {}, false);
            } else {
                const auto& shape = m_Shapes[Below(m_Shapes.size())];
                Send(MAINID_GF_GAME, shape.first, PlausibleRecord(shape.second), false);
            }
            break;
        case KindClass::Hundred:
            if (Below(8) == 0) {
                Send(MAINID_GF_GAME, Below(2) ? BRNN_SUB_C_APPLY_BANKER : BRNN_SUB_C_CANCEL_BANKER, {}, false);
            } else {
                Send(MAINID_GF_GAME, BRNN_SUB_C_PLACE_JETTON,
                     BrnnBet(static_cast<BYTE>(1 + Below(4)), Below(3) ? 100 : 1000), false);
            }
            break;
        case KindClass::Turntable:
            if (Below(10) == 0) {
                Send(MAINID_GF_GAME, JSYS_SUB_C_CLEAR_BET, {}, false);
            } else {
                Send(MAINID_GF_GAME, JSYS_SUB_C_PLACE_BET,
                     TurntableBet(static_cast<int>(Below(JSYS_AREA_COUNT)), Below(3) ? 1000 : 10000), false);
            }
            break;
        case KindClass::Fish:
            if (Below(6) == 0) {
                Send(MAINID_GF_GAME, LKPY_SUB_C_EXCHANGE_FISHSCORE, std::vector<BYTE>{1}, false);
            } else if (Below(2) && !m_Bullets.empty() && !m_Fish.empty()) {
                // a hit of a bullet in flight on a fish in the sea, as the client reports it
                const CMD_S_UserFire& bullet = m_Bullets[Below(m_Bullets.size())];
                CMD_C_CatchFish hit = {m_wChair, m_Fish[Below(m_Fish.size())], bullet.bullet_kind, bullet.bullet_id,
                                       bullet.bullet_mulriple};
                const BYTE* p = reinterpret_cast<const BYTE*>(&hit);
                Send(MAINID_GF_GAME, LKPY_SUB_C_CATCH_FISH, std::vector<BYTE>(p, p + sizeof(hit)), false);
            } else {
                Send(MAINID_GF_GAME, LKPY_SUB_C_USER_FIRE, FishFire(Below(2) ? 10 : 100), false);
            }
            break;
        }
    }

    void Hostile() {
        using namespace hallserver;
        switch (Below(10)) {
        case 0: {  // a request of a size the game does not take: the room drops the link
            const auto& shape = m_Shapes[Below(m_Shapes.size())];
            Send(MAINID_GF_GAME, shape.first, std::vector<BYTE>(shape.second + 1 + Below(3), 0xFF), true);
            break;
        }
        case 1:
        case 2: {  // a record of the right shape with any contents
            const auto& shape = m_Shapes[Below(m_Shapes.size())];
            std::vector<BYTE> data(shape.second);
            for (BYTE& b : data) b = static_cast<BYTE>(Below(256));
            Send(MAINID_GF_GAME, shape.first, data, true);
            break;
        }
        case 3: {  // amounts out of range, for every game alike
            static const int64 kAmounts[] = {-1, -1000, 0, 1, 99, INT64_MAX, INT64_MIN, 1LL << 40};
            const int64 lAmount = kAmounts[Below(sizeof(kAmounts) / sizeof(kAmounts[0]))];
            if (m_Kind.eClass == KindClass::Hundred) {
                Send(MAINID_GF_GAME, BRNN_SUB_C_PLACE_JETTON, BrnnBet(static_cast<BYTE>(Below(6)), lAmount), true);
            } else if (m_Kind.eClass == KindClass::Turntable) {
                Send(MAINID_GF_GAME, JSYS_SUB_C_PLACE_BET, TurntableBet(static_cast<int>(Below(14)) - 1, lAmount), true);
            } else if (m_Kind.eClass == KindClass::Fish) {
                Send(MAINID_GF_GAME, LKPY_SUB_C_USER_FIRE,
                     FishFire(static_cast<int>(lAmount), static_cast<int>(Below(1000))), true);
            } else {
                std::vector<BYTE> data(m_Shapes[Below(m_Shapes.size())].second);
                for (size_t i = 0; i + 8 <= data.size(); i += 8) std::memcpy(&data[i], &lAmount, 8);
                Send(MAINID_GF_GAME, m_Shapes[Below(m_Shapes.size())].first, data, true);
            }
            break;
        }
        case 4:  // a sit at another table (or chair) mid-hand
            Sit(ChooseTable(), true);
            break;
        case 5:  // a stand-up mid-hand
            Send(MAINID_GF_FRAME, SUBID_GF_LEAVE_GAME, {}, true);
            if (Below(2)) Sit(ChooseTable(), true);
            break;
        case 6: {  // a flood of the game's own requests
            const size_t n = 20 + Below(200);
            for (size_t i = 0; i < n && m_Client.IsConnected(); ++i) Valid();
            m_Counters.nHostile += n, m_Counters.nValid -= std::min(m_Counters.nValid, n);
            break;
        }
        case 7: {  // a logon as another user with the empty password's digest, on a link of its own
            RawTestClient thief;
            ++m_Counters.nHostile;
            if (!thief.Connect("127.0.0.1", m_wPort, 1000) ||
                !thief.Send(MAINID_GR_LOGON, SUBID_GR_LOGON_USERID, servertest::RoomLogonRequest(m_dwOther, "")))
                break;
            ClientPacket answer;
            while (thief.Receive(answer, servertest::kWaitMs) == RecvResult::Packet) {
                if (answer.wMainCmdID != MAINID_GR_LOGON) continue;
                if (answer.wSubCmdID == SUBID_GR_LOGON_SUCCESS || answer.wSubCmdID == SUBID_GR_LOGON_FINISH)
                    ++m_Counters.nForeignLogonsAccepted;
                break;
            }
            break;
        }
        case 8:  // frame requests out of turn: ready mid-hand, scene again, unknown ones
            Send(MAINID_GF_FRAME, static_cast<WORD>(Below(3) == 0 ? 6 + Below(5) : SUBID_GF_USER_READY), {}, true);
            break;
        default:  // a game request that no game takes
            Send(MAINID_GF_GAME, static_cast<WORD>(300 + Below(200)), PlausibleRecord(static_cast<WORD>(Below(16))), true);
            break;
        }
    }

    void Note(const ClientPacket& packet) {
        using namespace hallserver;
        if (packet.wMainCmdID == MAINID_GR_USER && packet.wSubCmdID == SUBID_GR_USER_SCORE &&
            servertest::U32(packet.data, 0) == m_dwUserID) {
            const int64 lScore = servertest::I64(packet.data, 4);
            m_Shown.push_back(lScore);
            ++m_Counters.nScoresShown;
            m_Acks.push_back({LedgerAccount::Score(m_dwUserID, m_Kind.wKindID), lScore, m_nStream, "shown score"});
        } else if (packet.wMainCmdID == MAINID_GR_USER && packet.wSubCmdID == SUBID_GR_USER_STATUS &&
                   servertest::U32(packet.data, 0) == m_dwUserID) {
            if (servertest::U16(packet.data, 6) != m_wChair) m_lFishScore = 0;  // a seat of its own
            m_wChair = servertest::U16(packet.data, 6);
        } else if (m_Kind.eClass == KindClass::Fish && packet.wMainCmdID == MAINID_GF_GAME) {
            NoteFish(packet);
        }
    }
    // The sea's fish, the bullets whose hits this player reports, and the seat's fish score.
    void NoteFish(const ClientPacket& packet) {
        const std::vector<BYTE>& d = packet.data;
        switch (packet.wSubCmdID) {
        case LKPY_SUB_S_FISH_TRACE:
            for (size_t off = 0; off + sizeof(CMD_S_FishTrace) <= d.size(); off += sizeof(CMD_S_FishTrace)) {
                CMD_S_FishTrace trace;
                std::memcpy(&trace, &d[off], sizeof(trace));
                m_Fish.push_back(trace.fish_id);
            }
            if (m_Fish.size() > 64) m_Fish.erase(m_Fish.begin(), m_Fish.end() - 64);
            break;
        case LKPY_SUB_S_EXCHANGE_FISHSCORE:
            if (servertest::U16(d, 0) != m_wChair) break;
            m_lFishScore += servertest::I64(d, 2);
            if (servertest::I64(d, 2) > 0) ++m_Counters.nExchanges;  // the score it took was shown just before
            break;
        case LKPY_SUB_S_USER_FIRE: {
            if (d.size() < sizeof(CMD_S_UserFire)) break;
            CMD_S_UserFire fire;
            std::memcpy(&fire, d.data(), sizeof(fire));
            if (fire.chair_id == m_wChair) {
                m_lFishScore += fire.fish_score;
                ++m_Counters.nShots;
            }
            if (fire.chair_id == m_wChair || fire.android_chairid == m_wChair) m_Bullets.push_back(fire);
            if (m_Bullets.size() > 32) m_Bullets.erase(m_Bullets.begin());
            break;
        }
        case LKPY_SUB_S_CATCH_FISH:
            if (d.size() >= 19 && servertest::U16(d, 0) == m_wChair) {
                m_lFishScore += servertest::I64(d, 11);
                ++m_Counters.nCatches;
            }
            break;
        case LKPY_SUB_S_CATCH_SWEEP_FISH_RESULT:
            if (servertest::U16(d, 0) == m_wChair) m_lFishScore += servertest::I64(d, 6);
            break;
        case LKPY_SUB_S_RETURN_BULLET_SCORE:
            if (servertest::U16(d, 0) == m_wChair) m_lFishScore += servertest::I64(d, 4);
            break;
        default:
            break;
        }
    }

    const DWORD m_dwUserID, m_dwOther;
    const SoakKind m_Kind;
    std::mt19937 m_Random;
    const bool m_bHostile;
    int m_nStream;
    const std::vector<std::pair<WORD, WORD>> m_Shapes;
    WORD m_wPort = 0;
    RawTestClient m_Client;
    Counters m_Counters;
    std::vector<Ack> m_Acks;
    std::vector<int64> m_Shown;
    WORD m_wChair = 0xFFFF;          // the own chair, as the room last told
    std::vector<int32_t> m_Fish;     // the newest fish the sea sent
    std::vector<CMD_S_UserFire> m_Bullets;  // the newest bullets this player reports hits of
    int64 m_lFishScore = 0;          // the seat's fish score as the messages tell it
};

// A person's bank in the lobby: logs on (again after every drop) and moves gold between the bank
// and a kind's score; a hostile one also asks for other users, unserved kinds, amounts out of
// range and wrong sizes, and guesses passwords: the other user's logon password on links of its
// own (their answers read as they come, never waited for), and its own bank password on its link
// (which the lobby then closes). Every move answered as done is acknowledged.
class BankPlayer {
public:
    BankPlayer(const std::string& account, DWORD dwUserID, DWORD dwOtherUserID, std::uint32_t nSeed, bool bHostile,
               int nStream)
        : m_strAccount(account), m_dwUserID(dwUserID), m_dwOther(dwOtherUserID), m_Random(nSeed),
          m_bHostile(bHostile), m_nStream(nStream) {}

    void SetPort(WORD wPort) { m_wPort = wPort; }
    void NewStream(int nStream) { m_nStream = nStream; }
    void SetOtherAccount(const std::string& account) { m_strOtherAccount = account; }

    void Step() {
        using namespace hallserver;
        if (!m_Client.IsConnected()) {
            m_Pending.clear();
            if (!m_Client.Connect("127.0.0.1", m_wPort, 1000) ||
                !m_Client.Send(MAINID_MB_LOGON, SUBID_MB_LOGON_ACCOUNTS, servertest::LogonRequest(m_strAccount, "123456")) ||
                !m_Client.WaitFor(MAINID_MB_LOGON, SUBID_GP_LOGON_FINISH, nullptr, servertest::kWaitMs)) {
                m_Client.Close();
                return;
            }
            ++m_Counters.nLogons;
            ++m_Counters.nValid;
            return;
        }
        const std::vector<SoakKind>& kinds = Kinds();
        WORD wKind = kinds[Below(kinds.size())].wKindID;
        DWORD dwUser = m_dwUserID;
        int64 lAmount = static_cast<int64>(1 + Below(3000));
        bool bHostile = false;
        size_t nExtra = 0;
        if (m_bHostile && Below(100) < 40) {
            bHostile = true;
            if (Below(6) == 0) {
                Guess();
                return;
            }
            switch (Below(5)) {
            case 0: dwUser = m_dwOther; break;
            case 1: wKind = static_cast<WORD>(Below(2) ? 3000 + Below(100) : 0xFFFF); break;
            case 2: lAmount = Below(2) ? -static_cast<int64>(1 + Below(1000)) : INT64_MAX - static_cast<int64>(Below(2)); break;
            case 3: lAmount = 0; break;
            default: nExtra = 1 + Below(4); break;  // a wrong size: the lobby drops the link
            }
        }
        const bool bSave = Below(2) == 0;
        hallserver::RecordWriter r((bSave ? SAVE_SCORE_REQUEST_SIZE : TAKE_SCORE_REQUEST_SIZE) + nExtra);
        r.U32(0, dwUser).U16(4, wKind).I64(6, lAmount);
        if (!bSave) r.Text(14, 66, servertest::Digest("123456"));
        ++(bHostile ? m_Counters.nHostile : m_Counters.nValid);
        if (!m_Client.Send(MAINID_GP_USER_SERVICE, bSave ? SUBID_GP_SCORE_TO_BANK : SUBID_GP_SCORE_TO_GAME, r.Data())) {
            Drop();
            return;
        }
        m_Pending.push_back(wKind);
    }

    void Drain(int nWaitMs) {
        if (!DrainClient(m_Client, nWaitMs, [this](const ClientPacket& packet) { Note(packet); })) Drop();
        for (auto it = m_Guesses.begin(); it != m_Guesses.end();) {
            const bool bOpen = DrainClient(**it, 0, [this](const ClientPacket& packet) { NoteGuess(packet); });
            it = bOpen && (*it)->IsConnected() ? std::next(it) : m_Guesses.erase(it);
        }
    }
    void Leave() {
        if (m_Client.IsConnected()) m_Client.Close();
        m_Pending.clear();
        m_Guesses.clear();
    }

    const Counters& GetCounters() const { return m_Counters; }
    std::vector<Ack>& Acks() { return m_Acks; }

private:
    typedef hallserver::LedgerAccount LedgerAccount;
    size_t Below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(m_Random); }
    void Drop() {
        ++m_Counters.nDrops;
        m_Client.Close();
        m_Pending.clear();
    }

    // A guess: the other user's logon password on a link of its own (a few at most in flight), or
    // the own bank password on the own link.
    void Guess() {
        using namespace hallserver;
        ++m_Counters.nHostile;
        ++m_Counters.nGuesses;
        const std::string guess = "guess" + std::to_string(Below(1000000));
        if (Below(2) == 0 || m_Guesses.size() >= 4) {
            hallserver::RecordWriter check(BANK_PASS_REQUEST_SIZE);
            check.U32(0, m_dwUserID).Text(4, 33, servertest::Digest(guess));
            if (!m_Client.Send(MAINID_GP_USER_SERVICE, SUBID_GP_CHECK_BANK_PASS, check.Data())) Drop();
            return;
        }
        std::unique_ptr<RawTestClient> link(new RawTestClient());
        if (!link->Connect("127.0.0.1", m_wPort, 1000) ||
            !link->Send(MAINID_MB_LOGON, SUBID_MB_LOGON_ACCOUNTS, servertest::LogonRequest(m_strOtherAccount, guess)))
            return;
        m_Guesses.push_back(std::move(link));
    }
    void NoteGuess(const ClientPacket& packet) {
        using namespace hallserver;
        if (packet.wMainCmdID != MAINID_MB_LOGON) return;
        if (packet.wSubCmdID == SUBID_GP_LOGON_ERROR) ++m_Counters.nGuessesRefused;
        if (packet.wSubCmdID == SUBID_GP_LOGON_SUCCESS) ++m_Counters.nGuessesLetIn;
    }

    // A bank move's answer: acknowledged when done; a bank password's check: a guess answered.
    void Note(const ClientPacket& packet) {
        using namespace hallserver;
        if (packet.wMainCmdID == MAINID_GP_USER_SERVICE && packet.wSubCmdID == SUBID_GP_BANK_PASS_ERROR)
            ++m_Counters.nGuessesRefused;
        if (packet.wMainCmdID == MAINID_GP_USER_SERVICE && packet.wSubCmdID == SUBID_GP_BANK_PASS_OK)
            ++m_Counters.nGuessesLetIn;
        if (packet.wMainCmdID != MAINID_GP_USER_SERVICE || m_Pending.empty() ||
            (packet.wSubCmdID != SUBID_GP_TRANSFER_SUCCESS && packet.wSubCmdID != SUBID_GP_TRANSFER_FAILURE))
            return;
        const WORD wKind = m_Pending.front();
        m_Pending.pop_front();
        if (packet.wSubCmdID != SUBID_GP_TRANSFER_SUCCESS) return;
        ++m_Counters.nBankDone;
        m_Acks.push_back({LedgerAccount::Score(m_dwUserID, wKind), servertest::I64(packet.data, 4), m_nStream,
                          "bank move: score"});
        m_Acks.push_back({LedgerAccount::Bank(m_dwUserID), servertest::I64(packet.data, 12), m_nStream, "bank move: bank"});
    }

    const std::string m_strAccount;
    const DWORD m_dwUserID, m_dwOther;
    std::mt19937 m_Random;
    const bool m_bHostile;
    int m_nStream;
    WORD m_wPort = 0;
    RawTestClient m_Client;
    std::deque<WORD> m_Pending;  // the kinds of the bank moves not answered yet
    std::string m_strOtherAccount;  // whose logon password a hostile one guesses
    std::vector<std::unique_ptr<RawTestClient>> m_Guesses;  // links of guesses not answered yet
    Counters m_Counters;
    std::vector<Ack> m_Acks;
};

// Nothing acknowledged is lost: each acknowledged value is a balance its account had after some
// group of the ledger, and within a stream those groups come in the order of the answers (a later
// group may have moved the balance on, but no acknowledged change is missing or rolled back).
inline ::testing::AssertionResult CheckAcknowledged(const hallserver::Ledger& ledger, const std::vector<Ack>& acks) {
    using namespace hallserver;
    std::map<std::string, std::vector<std::pair<int64, int64>>> balances;  // account: (group, balance after), oldest first
    std::map<std::pair<std::string, int>, size_t> streamAt;               // account and stream: index reached
    for (const Ack& ack : acks) {
        const std::string name = ack.account.Describe();
        auto it = balances.find(name);
        if (it == balances.end()) {
            std::vector<std::pair<int64, int64>> sequence;
            int64 lBalance = 0;
            ledger.GetBalance(ack.account, &lBalance);
            const std::vector<TransferRecord> history = ledger.GetHistory(ack.account, 1000000);
            for (size_t i = 0; i < history.size(); ++i) {
                if (i == 0 || history[i].lGroup != history[i - 1].lGroup) sequence.push_back({history[i].lGroup, lBalance});
                if (history[i].strTo == name) lBalance -= history[i].lAmount;
                if (history[i].strFrom == name) lBalance += history[i].lAmount;
            }
            sequence.push_back({0, lBalance});  // before its first transfer
            it = balances.emplace(name, std::vector<std::pair<int64, int64>>(sequence.rbegin(), sequence.rend())).first;
        }
        size_t& nAt = streamAt[{name, ack.nStream}];
        size_t n = nAt;
        while (n < it->second.size() && it->second[n].second != ack.lValue) ++n;
        if (n == it->second.size()) {
            ::testing::AssertionResult failure = ::testing::AssertionFailure();
            failure << ack.strWhat << " " << ack.lValue << " of " << name << " (stream " << ack.nStream
                    << ") is no balance the account had after the one acknowledged before; balances from there:";
            for (size_t i = nAt; i < it->second.size() && i < nAt + 40; ++i)
                failure << " " << it->second[i].second << "@" << it->second[i].first;
            for (size_t i = 0; i < nAt; ++i)
                if (it->second[i].second == ack.lValue) failure << "; it was one earlier, at group " << it->second[i].first;
            return failure;
        }
        nAt = n;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace soaktest
