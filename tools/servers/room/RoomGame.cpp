#include "RoomGame.h"

#include <chrono>

namespace hallserver {

void GameClockThread::Start(int nPeriodMs, std::function<void(int)> tick) {
    Stop();
    m_bStop = false;
    m_Thread = std::thread([this, nPeriodMs, tick] {
        typedef std::chrono::steady_clock Clock;
        Clock::time_point last = Clock::now();
        std::unique_lock<std::mutex> lock(m_Mutex);
        while (!m_Wake.wait_for(lock, std::chrono::milliseconds(nPeriodMs), [this] { return m_bStop; })) {
            const Clock::time_point now = Clock::now();
            const int nElapsed = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count());
            last += std::chrono::milliseconds(nElapsed);
            lock.unlock();
            tick(nElapsed);
            lock.lock();
        }
    });
}

void GameClockThread::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_bStop = true;
    }
    m_Wake.notify_all();
    if (m_Thread.joinable()) m_Thread.join();
}

}  // namespace hallserver
