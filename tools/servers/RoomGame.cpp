/*
 * Chooses the game object for a room from its kind and chair count, and provides a clock thread
 * that calls a function periodically with the milliseconds gone by, until it is stopped.
 */
#include "RoomGame.h"

#include <chrono>

#include "BrnnGame.h"
#include "FishGame.h"
#include "Ox6TableGame.h"
#include "OxTableGames.h"
#include "SGTableGame.h"
#include "ShTableGame.h"
#include "TurntableGame.h"

namespace hallserver {

// These kinds must match the table games of CreateRoomGame below; a new one needs an entry in
// both.
bool IsTableGameKind(WORD wKindID) {
    return wKindID == 0 || wKindID == 9 || wKindID == 159 || wKindID == 160 || wKindID == 163 || wKindID == 166;
}

std::unique_ptr<RoomGame> CreateRoomGame(WORD wKindID, WORD wTableCount, WORD wChairCount, const RoomGameOptions& options,
                                         RoomGameHost& host) {
    if (wKindID == 165 && wChairCount > 0) return std::unique_ptr<RoomGame>(new BrnnGame(wChairCount, options, host));
    if (wKindID == 2003 && wChairCount > 0)
        return std::unique_ptr<RoomGame>(new TurntableGame(wChairCount, options, host));
    if (wKindID >= 2010 && wKindID <= 2012 && wChairCount > 0)
        return std::unique_ptr<RoomGame>(new FishGame(wKindID, wChairCount, options, host));
    // The games above ignore the table count and bDealTables. From here on the chair count must
    // match exactly: kind 0 with a count other than OX4_CHAIRS gives null.
    if (!options.bDealTables || wTableCount == 0) return nullptr;
    if (wKindID == 0 && wChairCount == OX4_CHAIRS) return std::unique_ptr<RoomGame>(new Ox4TableGame(wTableCount, options, host));
    if (wKindID == 159 && wChairCount == OX2_CHAIRS)
        return std::unique_ptr<RoomGame>(new Ox2TableGame(wTableCount, options, host));
    if (wKindID == 163 && wChairCount == OX4TB_CHAIRS)
        return std::unique_ptr<RoomGame>(new Ox4TbTableGame(wTableCount, options, host));
    if (wKindID == 9 && wChairCount == SG_GAME_PLAYER)
        return std::unique_ptr<RoomGame>(new SGTableGame(wTableCount, options, host));
    if (wKindID == 160 && wChairCount == SH_CHAIR_COUNT)
        return std::unique_ptr<RoomGame>(new ShTableGame(wTableCount, options, host));
    if (wKindID == 166 && wChairCount == OX6_CHAIRS)
        return std::unique_ptr<RoomGame>(new Ox6TableGame(wTableCount, options, host));
    return nullptr;
}

void GameClockThread::Start(int nPeriodMs, std::function<void(int)> tick) {
    // Assigning to a std::thread that is still joinable ends the program, so an earlier thread is
    // joined first.
    Stop();
    m_bStop = false;
    m_Thread = std::thread([this, nPeriodMs, tick] {
        typedef std::chrono::steady_clock Clock;
        Clock::time_point last = Clock::now();
        std::unique_lock<std::mutex> lock(m_Mutex);
        while (!m_Wake.wait_for(lock, std::chrono::milliseconds(nPeriodMs), [this] { return m_bStop; })) {
            const Clock::time_point now = Clock::now();
            const int nElapsed = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count());
            // Advances by the whole milliseconds reported, not to now, so fractions are not lost:
            // after 50.7 ms the tick gets 50 and 0.7 carries over.
            last += std::chrono::milliseconds(nElapsed);
            // Unlocked during the tick, so Stop can set its flag meanwhile.
            lock.unlock();
            tick(nElapsed);
            lock.lock();
        }
    });
}

// Waits for a running tick to end, so it must not be called from the tick: a thread cannot join
// itself.
void GameClockThread::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_bStop = true;
    }
    m_Wake.notify_all();
    if (m_Thread.joinable()) m_Thread.join();
}

}  // namespace hallserver
