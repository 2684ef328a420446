// The path worker of a fish game view: one thread that turns the control points of new fish
// into paths (straight or Bezier, one point per step of the fish's speed) and marks each fish
// ready, so that a message with many new fish never stalls the frame.
//
// The view queues jobs under the worker's lock; the worker takes the whole queue at once and
// builds the newest job first. It sleeps on a condition variable while there is no work, and
// stops when told to (every road out of the game). A fish is never touched by the worker after
// Forget returned for it: its queued jobs are dropped and a path in progress is waited for.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

#include "Fish.h"

class lkpy_TraceWorker {
public:
    lkpy_TraceWorker();
    // Stops and joins the thread.
    ~lkpy_TraceWorker();

    // Starts the thread (once).
    void Start();
    // Sets the stop flag and wakes the thread; jobs still queued are never built. Safe to call
    // more than once and from any road out of the game.
    void RequestStop();
    bool IsStopping() const { return m_bStop.load(std::memory_order_acquire); }
    // RequestStop, then waits for the thread to end.
    void Join();

    // Appends jobs (a copy each) and wakes the worker.
    void Queue(const std::vector<tagTraceJob>& jobs);
    void Queue(const tagTraceJob& job);
    // The worker will not touch these fish again: their pending jobs are dropped, and when one
    // of them is being built this waits until that build has finished.
    void Forget(const std::unordered_set<const Fish*>& fish);

    // Builds one job on the calling thread (what the worker does for each job): false when the
    // job is dropped (no fish, a point count outside 2..5, a path of fewer than two points, or
    // one of more points than the fish's limit).
    static bool BuildJob(const tagTraceJob& job);
    // At most how many points BuildJob makes of the job for a fish of that trace type and speed
    // (0: none), known before the fish is made.
    static size_t PathPointBound(const tagTraceJob& job, int nTraceType, float fSpeed);

    // Jobs queued or in the worker's batch and not yet finished (for tests and benchmarks).
    size_t PendingJobs();
    // Waits until no job is pending or the worker stopped.
    void WaitIdle();

private:
    void Run();

    std::mutex m_Mutex;
    std::condition_variable m_WorkReady;   // work was queued, or a stop was asked
    std::condition_variable m_JobDone;     // a build finished, or the batch was emptied
    std::vector<tagTraceJob> m_vecQueue;   // appended by the view
    std::vector<tagTraceJob> m_vecWork;    // the worker's batch, newest last
    const Fish* m_pBusy;                   // the fish whose path is being built, if any
    std::atomic<bool> m_bStop;
    std::thread m_Thread;
};
