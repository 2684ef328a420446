// A detached POSIX thread that runs the object's Run operation.
#pragma once

#include <pthread.h>

class CThread {
public:
    CThread() : m_hThread() {}

    // Starts a detached thread whose entry calls Run. Returns the thread library's error
    // code: 0 when the thread runs. There is no join and no stop.
    int Start();
    // The thread's work; the default does nothing.
    virtual void Run() {}

protected:
    // Never deleted through this base.
    ~CThread() {}

    pthread_t m_hThread;

private:
    static void* ThreadEntry(void* pParam);
};
