/*
 * Runs the object's Run on a detached pthread, so the object must outlive Run, as nothing can join
 * the thread.
 */
#include "Thread.h"

int CThread::Start() {
    pthread_attr_t Attr;
    int nResult = pthread_attr_init(&Attr);
    if (nResult != 0) return nResult;
    pthread_attr_setdetachstate(&Attr, PTHREAD_CREATE_DETACHED);
    nResult = pthread_create(&m_hThread, &Attr, ThreadEntry, this);
    pthread_attr_destroy(&Attr);
    return nResult;
}

void* CThread::ThreadEntry(void* pParam) {
    static_cast<CThread*>(pParam)->Run();
    return nullptr;
}
