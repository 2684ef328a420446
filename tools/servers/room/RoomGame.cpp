/*
 * Builds the text, option and scene messages a game sends through its host, and runs the thread
 * that drives a game's clock. That thread sleeps on a condition variable, measures the real time
 * that passed and hands it to the tick; Stop wakes the thread and joins it.
 */
#include "RoomGame.h"

#include <chrono>

#include "ServerProtocol.h"

namespace hallserver {

const char* const kTextResultWaiting = "系统繁忙，本局结果暂时无法保存，保存后即公布结果，请稍候。";

RecordWriter GameTextRecord(WORD wFlags, const std::string& text) {
    RecordWriter record(4 + text.size() + 1);
    record.U16(0, wFlags).Text(4, text.size() + 1, text);
    return record;
}

void SendRoomText(RoomGameHost& host, DWORD dwUserID, const std::string& text) {
    const RecordWriter record = GameTextRecord(0, text);
    host.SendToGameUser(dwUserID, MAINID_GR_USER, SUBID_GR_REQUEST_FAILED, record.Bytes(), record.Size());
}

void SendOptionAndScene(RoomGameHost& host, DWORD dwUserID, BYTE cbGameStatus, const void* pScene, size_t nSize) {
    const BYTE option[2] = {cbGameStatus, 0};
    host.SendToGameUser(dwUserID, MAINID_GF_FRAME, SUBID_GF_OPTION, option, sizeof(option));
    host.SendToGameUser(dwUserID, MAINID_GF_FRAME, SUBID_GF_SCENE, pScene, nSize);
}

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
            // Moves on by the whole milliseconds reported, not to now, so fractions carry over: of
            // 100.7 ms, 100 are ticked and 0.7 count next time.
            last += std::chrono::milliseconds(nElapsed);
            // Unlocked during the tick, so that Stop can set its flag meanwhile.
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
