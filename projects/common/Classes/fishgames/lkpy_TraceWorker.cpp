/*
 * Keeps new fish jobs in two lists under one mutex: callers append to the queue, and the thread
 * moves the queue into its own batch, then builds paths with the lock released. The fish being
 * built is in neither list but in m_pBusy, so the three together cover the unfinished work. Start
 * comes first; once a stop is requested, the object takes no more jobs and cannot be started
 * again.
 */
#include "lkpy_TraceWorker.h"

#include <algorithm>

lkpy_TraceWorker::lkpy_TraceWorker() : m_pBusy(nullptr), m_bStop(false) {}

lkpy_TraceWorker::~lkpy_TraceWorker() { Join(); }

void lkpy_TraceWorker::Start() {
    if (m_Thread.joinable() || IsStopping()) return;
    m_Thread = std::thread(&lkpy_TraceWorker::Run, this);
}

void lkpy_TraceWorker::RequestStop() {
    {
        // The flag changes under the mutex so that a thread about to sleep cannot test it, miss
        // the change and then sleep through the notify.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_bStop.store(true, std::memory_order_release);
        std::vector<tagTraceJob>().swap(m_vecQueue);
    }
    m_WorkReady.notify_all();
    m_JobDone.notify_all();
}

void lkpy_TraceWorker::Join() {
    RequestStop();
    if (m_Thread.joinable()) m_Thread.join();
}

void lkpy_TraceWorker::Queue(const std::vector<tagTraceJob>& jobs) {
    if (jobs.empty()) return;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Tested under the lock: after RequestStop has emptied the queue, no late job can slip in.
        if (IsStopping()) return;
        m_vecQueue.insert(m_vecQueue.end(), jobs.begin(), jobs.end());
    }
    m_WorkReady.notify_one();
}

void lkpy_TraceWorker::Queue(const tagTraceJob& job) { Queue(std::vector<tagTraceJob>(1, job)); }

void lkpy_TraceWorker::Forget(const std::unordered_set<const Fish*>& fish) {
    if (fish.empty()) return;
    std::unique_lock<std::mutex> lock(m_Mutex);
    auto drop = [&fish](const tagTraceJob& job) { return fish.count(job.pFish) != 0; };
    m_vecQueue.erase(std::remove_if(m_vecQueue.begin(), m_vecQueue.end(), drop), m_vecQueue.end());
    m_vecWork.erase(std::remove_if(m_vecWork.begin(), m_vecWork.end(), drop), m_vecWork.end());
    // The wait lets go of the mutex, so the worker can finish the build and clear m_pBusy.
    m_JobDone.wait(lock, [&] { return m_pBusy == nullptr || fish.count(m_pBusy) == 0; });
}

bool lkpy_TraceWorker::BuildJob(const tagTraceJob& job) {
    Fish* pFish = job.pFish;
    if (pFish == nullptr) return false;
    if (job.nPointCount < 2 || job.nPointCount > 5) return false;
    std::vector<TracePoint>& points = pFish->GetTracePoints();
    const size_t nLimit = pFish->GetPathPointLimit();
    if (pFish->GetTraceType() == 0)
        CPathMath::MakeLinePointsWithAngle(job.x, job.y, job.nPointCount, points, pFish->GetSpeed(), nLimit);
    else
        CPathMath::MakeBezierPointsWithAngle(job.x, job.y, job.nPointCount, points, pFish->GetSpeed(), nLimit);
    // A path that comes out too short leaves the fish's status as it was.
    if (points.size() < 2) return false;
    pFish->SetStatus(FISH_ALIVE);  // release: the points above are published with it
    return true;
}

size_t lkpy_TraceWorker::PathPointBound(const tagTraceJob& job, int nTraceType, float fSpeed) {
    // The same range as in BuildJob, so a job refused there counts as 0 points here.
    if (job.nPointCount < 2 || job.nPointCount > 5) return 0;
    return nTraceType == 0 ? CPathMath::LinePointBound(job.x, job.y, job.nPointCount, fSpeed)
                           : CPathMath::BezierPointBound(job.x, job.y, job.nPointCount, fSpeed);
}

size_t lkpy_TraceWorker::PendingJobs() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_vecQueue.size() + m_vecWork.size() + (m_pBusy != nullptr ? 1 : 0);
}

void lkpy_TraceWorker::WaitIdle() {
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_JobDone.wait(lock, [&] {
        return IsStopping() || (m_vecQueue.empty() && m_vecWork.empty() && m_pBusy == nullptr);
    });
}

void lkpy_TraceWorker::Run() {
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;) {
        m_WorkReady.wait(lock, [&] { return IsStopping() || !m_vecQueue.empty(); });
        if (IsStopping()) break;
        // Take the whole queue; build the newest job first.
        m_vecWork.insert(m_vecWork.end(), m_vecQueue.begin(), m_vecQueue.end());
        std::vector<tagTraceJob>().swap(m_vecQueue);
        // The flag is read between builds, so a stop waits for one path at most. With A, B, C in
        // the batch the order is C, B, A; a D queued meanwhile comes after A.
        while (!m_vecWork.empty() && !IsStopping()) {
            const tagTraceJob job = m_vecWork.back();
            m_vecWork.pop_back();
            // Set before the unlock: Forget then finds the fish either in a list or here, with no
            // gap between.
            m_pBusy = job.pFish;
            lock.unlock();
            BuildJob(job);
            lock.lock();
            m_pBusy = nullptr;
            m_JobDone.notify_all();
        }
        if (m_vecWork.empty()) m_JobDone.notify_all();
    }
    std::vector<tagTraceJob>().swap(m_vecWork);
    std::vector<tagTraceJob>().swap(m_vecQueue);
    m_pBusy = nullptr;
    m_JobDone.notify_all();
}
