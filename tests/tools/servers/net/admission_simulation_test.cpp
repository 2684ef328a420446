// Who a packet server admits at its bounds, checked by a seeded simulation of its connections:
// crowds of one to 64 machines holding throw-away accounts logged on with their passwords, fresh
// links bound by a request, guesses waiting for their turn, links not read yet and links closing,
// people seated at tables, all coming and going, and the player's machine connecting now and
// then; every newcomer is decided by the packet servers' own rule (DecideAdmission) on bounds made
// to fit a number of descriptors (FitDescriptors). Each seed checks every promise:
//
//   1. Nobody in a hand or round is pushed out, nor an address's oldest waiting requests (as many
//      as the limits keep); a newcomer takes the place of one of its own address's connections
//      (at its address's caps), of one closing, or of one of an address holding at least two more
//      than its own.
//   2. No bound is passed: the server's, an address's share, an address's connections that have
//      not logged on.
//   3. A player whose machine holds at most one connection (of his lobby link and his room link)
//      gets in whenever at most 32 other machines hold the server, the seated people hold at most a
//      quarter of it, and its bound is 256 or more: no crowd keeps him out.
//   4. The answer does not depend on the order the server lists its connections in.
//   5. Nothing is left of the connections that closed: once all have gone, everyone gets in.
//
// A failing seed is printed; HALL_SIM_SEED=N replays it, HALL_SIM_SEEDS=N runs N seeds from
// HALL_SIM_FIRST_SEED (tools/simulation/run runs many).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ConnectionLimits.h"

using namespace hallserver;

namespace {

typedef std::chrono::milliseconds ms;
const uint32_t kPlayersMachine = 0x7F000001;

uint64_t EnvNumber(const char* pszName, uint64_t nDefault) {
    const char* psz = std::getenv(pszName);
    return psz && *psz ? std::strtoull(psz, nullptr, 10) : nDefault;
}

class AdmissionSimulation {
public:
    explicit AdmissionSimulation(uint64_t nSeed) : m_nSeed(nSeed), m_Random(nSeed) {}

    bool Run() {
        // A process of 13 servers with a random number of descriptors: bounds of 64 to 1,024, most
        // of them whole shares of 32 machines (8 to 16 each), which 32 machines can fill.
        const size_t nBound = Chance(0.7) ? 32 * (8 + Pick(9)) : 64 + Pick(961);
        const size_t nDescriptors = ConnectionLimits::kReservedDescriptors + 13 * nBound;
        m_Limits = ConnectionLimits::FitDescriptors(nDescriptors, 13);
        m_nSeats = Pick(m_Limits.nMaxConnections / 4 + 1);
        // Mostly the 32 machines the promise to the player is made for, which can hold a whole
        // bound; sometimes fewer, sometimes more than it is made for.
        const double fMachines = std::uniform_real_distribution<double>(0, 1)(m_Random);
        const size_t nMachines = fMachines < 0.6 ? 32 : fMachines < 0.8 ? 1 + Pick(31) : 33 + Pick(32);
        for (size_t i = 0; i < nMachines; ++i) m_Crowd.push_back(0x7F100000 + static_cast<uint32_t>(i) * 3 + 1);
        // The crowd comes first, each machine up to its share (a bound that 32 machines fill), then
        // everyone comes and goes.
        for (uint32_t dwMachine : m_Crowd)
            for (size_t i = 0; i < m_Limits.nMaxPerAddressAll && m_Failures.empty(); ++i) {
                m_Now += ms(1);
                Connect(dwMachine, false);
                if (Chance(0.7)) Read();
            }
        const size_t nEvents = m_Limits.nMaxConnections + Pick(1000);
        for (size_t n = 0; n < nEvents && m_Failures.empty(); ++n) {
            m_Now += ms(1 + Pick(50));
            const size_t nWhat = Pick(100);
            if (nWhat < 55)
                Connect(m_Crowd[Pick(m_Crowd.size())], false);
            else if (nWhat < 63 && m_Player.size() < 2)
                Connect(kPlayersMachine, true);  // his lobby link and his room link at most
            else if (nWhat < 80)
                Read();
            else if (nWhat < 88)
                Serve();
            else if (nWhat < 94)
                SitOrStand();
            else if (nWhat < 96)
                CloseSome(Chance(0.2));
            else if (nWhat < 98)
                Leave();
            else
                PlayerLeaves();  // and comes back later, to a server at its bound by then
        }
        // Everyone leaves: nothing stays, and everyone gets in again.
        m_Links.clear();
        m_Player.clear();
        for (uint32_t dwMachine : {m_Crowd.front(), kPlayersMachine})
            if (Decide(dwMachine).eKind != Admission::Admit) Fail("a newcomer to an empty server not admitted");
        return m_Failures.empty();
    }
    const std::vector<std::string>& Failures() const { return m_Failures; }
    size_t GetDecisions() const { return m_nDecisions; }
    size_t GetPlayerEntries() const { return m_nPlayerEntries; }
    size_t GetPlayerEntriesAtBound() const { return m_nPlayerAtBound; }
    // The player's comings to a server at its bound that the promise to him was made for.
    size_t GetPromisedAtBound() const { return m_nPromisedAtBound; }

private:
    // What a link will be once read (the request it came with).
    enum class Kind { ThrowAway, Fresh, Guess, Idle };
    struct Link {
        LinkView view;
        Kind eKind = Kind::Idle;
    };

    Admission Decide(uint32_t dwMachine) {
        std::vector<LinkView> views;
        for (const Link& link : m_Links) views.push_back(link.view);
        const Admission admission = DecideAdmission(m_Limits, views, dwMachine);
        ++m_nDecisions;
        // The same answer, whatever the order of the connections (asked again now and then).
        if (m_nDecisions % 8 == 0) {
            std::shuffle(views.begin(), views.end(), m_Random);
            const Admission again = DecideAdmission(m_Limits, views, dwMachine);
            if (again.eKind != admission.eKind || again.replaced != admission.replaced)
                Fail("another answer for the connections listed in another order");
        }
        return admission;
    }

    void Connect(uint32_t dwMachine, bool bPlayer) {
        const bool bAtBound = m_Links.size() >= m_Limits.nMaxConnections;
        const size_t nHere = Count([&](const Link& link) { return link.view.dwAddress == dwMachine; });
        // The promise to the player (3): the conditions it is made under.
        const size_t nMachines = bPlayer ? Machines() : 0;
        const size_t nSeated = bPlayer ? Count([](const Link& link) { return link.view.bInPlay; }) : 0;
        const bool bPromised = bPlayer && nHere <= 1 && m_Limits.nMaxConnections >= 256 &&
                               nMachines - (nHere > 0 ? 1 : 0) <= 32 && nSeated <= m_Limits.nMaxConnections / 4;
        const Admission admission = Decide(dwMachine);
        m_nPromisedAtBound += bPromised && bAtBound;
        if (admission.eKind == Admission::Refuse) {
            if (bPromised) Fail("the player refused, his machine holding " + std::to_string(nHere) + ", " +
                                std::to_string(nMachines) + " machines and " + std::to_string(nSeated) + " seated");
            return;
        }
        if (admission.eKind == Admission::Replace) CheckReplaced(admission.replaced, dwMachine, nHere);
        Link link;
        link.view.id = m_nNextId++;
        link.view.dwAddress = dwMachine;
        link.view.opened = m_Now;
        link.eKind = bPlayer ? Kind::ThrowAway : static_cast<Kind>(Pick(4));
        if (bPlayer) {
            ++m_nPlayerEntries;
            m_nPlayerAtBound += bAtBound;
            m_Player.insert(link.view.id);
        }
        m_Links.push_back(link);
        CheckBounds(dwMachine);
    }

    void CheckReplaced(ConnId replaced, uint32_t dwMachine, size_t nHere) {
        const auto it = std::find_if(m_Links.begin(), m_Links.end(),
                                     [&](const Link& link) { return link.view.id == replaced; });
        if (it == m_Links.end()) return Fail("the place of a connection that does not exist");
        const LinkView& gone = it->view;
        if (gone.bInPlay && !gone.bClosing) Fail("a player in a hand pushed out");
        // The address's oldest waiting requests are kept.
        if (!gone.bClosing && !gone.bInPlay && (gone.bWaiting || !gone.bRead)) {
            size_t nOlder = 0;
            for (const Link& link : m_Links) {
                const LinkView& v = link.view;
                if (v.dwAddress == gone.dwAddress && !v.bClosing && !v.bInPlay && (v.bWaiting || !v.bRead) &&
                    (v.opened < gone.opened || (v.opened == gone.opened && v.id < gone.id)))
                    ++nOlder;
            }
            if (nOlder < m_Limits.nKeptWaitsPerAddress) Fail("one of an address's oldest waiting requests pushed out");
        }
        const size_t nThere = Count([&](const Link& link) { return link.view.dwAddress == gone.dwAddress; });
        if (gone.dwAddress != dwMachine && !gone.bClosing && nThere < nHere + 2)
            Fail("pushed out from an address holding " + std::to_string(nThere) + " for one holding " +
                 std::to_string(nHere));
        m_Player.erase(gone.id);
        m_Links.erase(it);
    }

    // After a newcomer from the address came in (only its counts grew).
    void CheckBounds(uint32_t dwMachine) {
        if (m_Limits.nMaxConnections > 0 && m_Links.size() > m_Limits.nMaxConnections)
            Fail("the server holds " + std::to_string(m_Links.size()) + " connections, over its bound");
        const size_t nHeld = Count([&](const Link& link) { return link.view.dwAddress == dwMachine; });
        const size_t nNotLoggedOn = Count([&](const Link& link) {
            return link.view.dwAddress == dwMachine && link.view.eBinding == LinkBinding::None;
        });
        if (m_Limits.nMaxPerAddressAll > 0 && nHeld > m_Limits.nMaxPerAddressAll)
            Fail("an address holds " + std::to_string(nHeld) + ", over its share");
        if (m_Limits.nMaxPerAddress > 0 && nNotLoggedOn > m_Limits.nMaxPerAddress)
            Fail("an address holds " + std::to_string(nNotLoggedOn) + " not logged on, over its cap");
    }

    // A link read: what it came with takes effect.
    void Read() {
        std::vector<Link*> unread;
        for (Link& link : m_Links)
            if (!link.view.bRead && !link.view.bClosing) unread.push_back(&link);
        if (unread.empty()) return;
        Link& link = *unread[Pick(unread.size())];
        link.view.bRead = true;
        switch (link.eKind) {
        case Kind::ThrowAway: link.view.eBinding = LinkBinding::Password; break;
        case Kind::Fresh: link.view.eBinding = LinkBinding::Request; break;
        case Kind::Guess: link.view.bWaiting = true; break;
        case Kind::Idle: break;
        }
    }
    // A guess's turn came: it is answered and its link closes once the answer is written.
    void Serve() {
        std::vector<Link*> waiting;
        for (Link& link : m_Links)
            if (link.view.bWaiting) waiting.push_back(&link);
        if (waiting.empty()) return;
        Link& link = *waiting[Pick(waiting.size())];
        link.view.bWaiting = false;
        link.view.bClosing = true;
    }
    void SitOrStand() {
        const size_t nSeated = Count([](const Link& link) { return link.view.bInPlay; });
        std::vector<Link*> candidates;
        for (Link& link : m_Links)
            if (link.view.eBinding == LinkBinding::Password && !link.view.bClosing &&
                (link.view.bInPlay || nSeated < m_nSeats))
                candidates.push_back(&link);
        if (!candidates.empty()) {
            Link& link = *candidates[Pick(candidates.size())];
            link.view.bInPlay = !link.view.bInPlay;
        }
    }
    // Some links written to the end close; bAll: a machine's whole crowd goes.
    void CloseSome(bool bAll) {
        if (m_Links.empty()) return;
        const uint32_t dwMachine = m_Links[Pick(m_Links.size())].view.dwAddress;
        m_Links.erase(std::remove_if(m_Links.begin(), m_Links.end(),
                                     [&](const Link& link) {
                                         const bool bGoes = (bAll && link.view.dwAddress == dwMachine &&
                                                             !m_Player.count(link.view.id)) ||
                                                            (link.view.bClosing && Chance(0.5));
                                         if (bGoes) m_Player.erase(link.view.id);
                                         return bGoes;
                                     }),
                      m_Links.end());
    }
    void PlayerLeaves() {
        if (m_Player.empty()) return;
        const ConnId id = *m_Player.begin();
        m_Player.erase(id);
        m_Links.erase(std::remove_if(m_Links.begin(), m_Links.end(), [&](const Link& link) { return link.view.id == id; }),
                      m_Links.end());
    }
    void Leave() {
        if (m_Links.empty()) return;
        const size_t i = Pick(m_Links.size());
        m_Player.erase(m_Links[i].view.id);
        m_Links.erase(m_Links.begin() + static_cast<std::ptrdiff_t>(i));
    }

    template <class F>
    size_t Count(F f) const {
        size_t n = 0;
        for (const Link& link : m_Links) n += f(link) ? 1 : 0;
        return n;
    }
    size_t Machines() const {
        std::set<uint32_t> machines;
        for (const Link& link : m_Links) machines.insert(link.view.dwAddress);
        return machines.size();
    }
    size_t Pick(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(m_Random); }
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(m_Random) < p; }
    void Fail(const std::string& what) {
        std::ostringstream text;
        text << "seed " << m_nSeed << ", bound " << m_Limits.nMaxConnections << ", share " << m_Limits.nMaxPerAddressAll
             << ", " << m_Links.size() << " connections, after " << m_nDecisions << " decisions: " << what;
        if (m_Failures.size() < 10) m_Failures.push_back(text.str());
    }

    const uint64_t m_nSeed;
    std::mt19937_64 m_Random;
    ConnectionLimits m_Limits;
    size_t m_nSeats = 0;
    std::vector<uint32_t> m_Crowd;
    std::vector<Link> m_Links;
    std::set<ConnId> m_Player;
    ConnId m_nNextId = 1;
    LimitClock::time_point m_Now;
    size_t m_nDecisions = 0, m_nPlayerEntries = 0, m_nPlayerAtBound = 0, m_nPromisedAtBound = 0;
    std::vector<std::string> m_Failures;
};

TEST(AdmissionSimulation, EverySeedKeepsEveryPromise) {
    const uint64_t nOne = EnvNumber("HALL_SIM_SEED", 0);
    const uint64_t nFirst = nOne ? nOne : EnvNumber("HALL_SIM_FIRST_SEED", 1);
    const uint64_t nSeeds = nOne ? 1 : EnvNumber("HALL_SIM_SEEDS", 60);
    size_t nDecisions = 0, nEntries = 0, nAtBound = 0, nPromised = 0, nFailed = 0;
    for (uint64_t nSeed = nFirst; nSeed < nFirst + nSeeds; ++nSeed) {
        AdmissionSimulation simulation(nSeed);
        if (!simulation.Run()) {
            ++nFailed;
            if (nFailed <= 3)
                for (const std::string& failure : simulation.Failures()) ADD_FAILURE() << failure;
            ADD_FAILURE() << "replay: HALL_SIM_SEED=" << nSeed;
        }
        nDecisions += simulation.GetDecisions();
        nEntries += simulation.GetPlayerEntries();
        nAtBound += simulation.GetPlayerEntriesAtBound();
        nPromised += simulation.GetPromisedAtBound();
    }
    std::printf("[ figures  ] admission simulation: seeds %llu to %llu, %zu newcomers decided, the player in %zu "
                "times (%zu of them at the bound, %zu of those under the promise to him), 5 promises each, %zu seeds "
                "broke one\n",
                static_cast<unsigned long long>(nFirst), static_cast<unsigned long long>(nFirst + nSeeds - 1),
                nDecisions, nEntries, nAtBound, nPromised, nFailed);
}

}  // namespace
