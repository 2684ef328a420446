// What the monkey did last, kept where a crash can still print it: a ring of the latest events as
// fixed lines, a header with the seed, and the hooks that print them when the process dies (the
// sanitizers' death callback, or the fatal signals on a build without them). And the watch of
// the frames: a frame that does not return within its bound is a frozen frame, reported with the
// trail before the process is ended.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MONKEY_SANITIZED 1
#endif
#if __has_feature(thread_sanitizer)
#define MONKEY_SANITIZED 1
#define MONKEY_TSAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define MONKEY_SANITIZED 1
#endif
#if defined(__SANITIZE_THREAD__)
#define MONKEY_SANITIZED 1
#define MONKEY_TSAN 1
#endif
#ifdef MONKEY_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace monkey {

class Trail {
public:
    static const int kLines = 160;
    static const int kWidth = 240;

    // A new walk: the header (seed, kinds, events) and an empty ring; the crash hooks are set.
    // With a file name, every line also goes to that file as it is noted.
    static void Start(const std::string& strHeader, const char* pszFile = nullptr) {
        Trail& t = Get();
        std::snprintf(t.m_szHeader, sizeof(t.m_szHeader), "%s", strHeader.c_str());
        t.m_nNext.store(0);
        if (t.m_pFile != nullptr) std::fclose(t.m_pFile);
        t.m_pFile = pszFile != nullptr ? std::fopen(pszFile, "a") : nullptr;
        if (t.m_pFile != nullptr) std::fprintf(t.m_pFile, "==== monkey: %s\n", t.m_szHeader);
        InstallHooks();
    }
    static void Note(const char* pszFormat, ...) __attribute__((format(printf, 1, 2))) {
        Trail& t = Get();
        const long n = t.m_nNext.load();
        char* pLine = t.m_Lines[n % kLines];
        va_list args;
        va_start(args, pszFormat);
        std::vsnprintf(pLine, kWidth, pszFormat, args);
        va_end(args);
        t.m_nNext.store(n + 1);
        if (t.m_pFile != nullptr) {
            std::fputs(pLine, t.m_pFile);
            std::fputc('\n', t.m_pFile);
            std::fflush(t.m_pFile);
        }
    }
    // The header and the latest lines, oldest first, with write() only (a dying process).
    static void Dump(int fd) {
        Trail& t = Get();
        Write(fd, "\n==== monkey: ");
        Write(fd, t.m_szHeader);
        Write(fd, "\n==== the last events, oldest first:\n");
        const long nEnd = t.m_nNext.load();
        for (long i = nEnd > kLines ? nEnd - kLines : 0; i < nEnd; ++i) {
            Write(fd, t.m_Lines[i % kLines]);
            Write(fd, "\n");
        }
        Write(fd, "==== end of the monkey's trail\n");
    }
    static std::string Header() { return Get().m_szHeader; }

private:
    static Trail& Get() {
        static Trail s_Trail;
        return s_Trail;
    }
    static void Write(int fd, const char* psz) {
        size_t n = std::strlen(psz);
        while (n > 0) {
            const ssize_t r = write(fd, psz, n);
            if (r <= 0) return;
            psz += r;
            n -= static_cast<size_t>(r);
        }
    }
    static void OnDeath() { Dump(2); }
#ifndef MONKEY_SANITIZED
    static void OnSignal(int nSignal) {
        Dump(2);
        signal(nSignal, SIG_DFL);
        raise(nSignal);
    }
#endif
    static void InstallHooks() {
#ifdef MONKEY_SANITIZED
        __sanitizer_set_death_callback(&Trail::OnDeath);
#else
        for (int nSignal : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL}) signal(nSignal, &Trail::OnSignal);
#endif
    }

    char m_szHeader[512] = {0};
    char m_Lines[kLines][kWidth] = {};
    std::atomic<long> m_nNext{0};
    FILE* m_pFile = nullptr;
};

// Watches the frames from a thread of its own: a frame running longer than the bound ends the
// process with the trail (it never returned, so nothing else can report it). Also keeps the
// longest frame that did return.
class FrameWatch {
public:
    typedef std::chrono::steady_clock Clock;

    explicit FrameWatch(int nLimitMs) : m_nLimitMs(nLimitMs), m_Thread([this] { Run(); }) {}
    ~FrameWatch() {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_bStop = true;
        }
        m_Wake.notify_all();
        m_Thread.join();
    }
    void Begin() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Start = Clock::now();
        m_bInFrame = true;
    }
    void End() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_bInFrame = false;
        const long nMs =
            static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_Start).count());
        if (nMs > m_nLongestMs) m_nLongestMs = nMs;
    }
    long LongestMs() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_nLongestMs;
    }

private:
    void Run() {
        std::unique_lock<std::mutex> lock(m_Mutex);
        while (!m_bStop) {
            m_Wake.wait_for(lock, std::chrono::milliseconds(250));
            if (m_bInFrame && Clock::now() - m_Start > std::chrono::milliseconds(m_nLimitMs)) {
                char szText[160];
                std::snprintf(szText, sizeof(szText),
                              "\n==== monkey: frozen frame: a frame has not returned within %d ms\n", m_nLimitMs);
                if (write(2, szText, std::strlen(szText)) < 0) {
                }
                Trail::Dump(2);
                std::abort();
            }
        }
    }

    const int m_nLimitMs;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    bool m_bStop = false;
    bool m_bInFrame = false;
    Clock::time_point m_Start;
    long m_nLongestMs = 0;
    std::thread m_Thread;  // last: starts once the rest stands
};

}  // namespace monkey
