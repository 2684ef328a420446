// The far end of an HTTP request in tests: a loopback listener whose own thread reads one
// request and answers it with scripted bytes, for the replies a real web host never sends.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "WebHost.h"
#include "loopback_peer.h"

namespace httptest {

const int kWaitMs = 5000;  // upper bound of every wait; passing tests never reach it

// Reads one request (head and a "Content-Length:" body); what arrived when the peer closes
// or the wait runs out.
inline std::string ReadRequest(int fd) {
    std::string in;
    char buf[4096];
    size_t need = std::string::npos;
    while (in.size() < need) {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, kWaitMs) != 1) break;
        const ssize_t n = recv(fd, buf, sizeof(buf), 0);
        if (n <= 0) break;
        in.append(buf, size_t(n));
        const size_t end = in.find("\r\n\r\n");
        if (end != std::string::npos && need == std::string::npos) {
            const size_t at = in.find("Content-Length:");
            const bool bLength = at != std::string::npos && at < end;
            need = end + 4 + (bLength ? std::strtoul(in.c_str() + at + 15, nullptr, 10) : 0);
        }
    }
    return in;
}

// Serves one connection at a time on its own thread. Script: after the request arrives
// (and, when gated, after Release), each chunk goes out in its own send; then the connection
// is closed, or kept until the client closes it.
class ScriptedPeer {
public:
    ScriptedPeer() {}
    ~ScriptedPeer() { Join(); }

    bool Ok() const { return m_Listener.Ok(); }
    uint16_t Port() const { return m_Listener.Port(); }
    std::string Url(const std::string& path = "") const {
        return "http://127.0.0.1:" + std::to_string(Port()) + "/" + path;
    }

    void Serve(std::vector<std::string> chunks, bool bClose = true, bool bGated = false) {
        Join();
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_bReceived = false;
            m_bReleased = !bGated;
            m_strRequest.clear();
        }
        m_Thread = std::thread([this, chunks, bClose] {
            const int fd = m_Listener.Accept();
            if (fd < 0) return;
            const std::string request = ReadRequest(fd);
            {
                std::unique_lock<std::mutex> lock(m_Mutex);
                m_strRequest = request;
                m_bReceived = true;
                m_Changed.notify_all();
                m_Changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return m_bReleased; });
            }
            for (const std::string& chunk : chunks) send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
            if (!bClose) loopback::SeesClose(fd);
            close(fd);
        });
    }
    // Waits until the request has arrived.
    bool WaitReceived() {
        std::unique_lock<std::mutex> lock(m_Mutex);
        return m_Changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return m_bReceived; });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_bReleased = true;
        m_Changed.notify_all();
    }
    std::string Request() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_strRequest;
    }
    void Join() {
        if (m_Thread.joinable()) m_Thread.join();
    }

private:
    loopback::Listener m_Listener;
    std::thread m_Thread;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_bReceived = false;
    bool m_bReleased = true;
    std::string m_strRequest;
};

// Connections that carried requests to the host (a stray connection from elsewhere that sends
// nothing does not count).
inline size_t ConnectionsUsed(const hallweb::WebHost& host) {
    std::set<unsigned> ids;
    for (const hallweb::RequestRecord& r : host.GetRequests()) ids.insert(r.nConnection);
    return ids.size();
}

// A loopback port where nothing listens: connecting is refused at once.
inline uint16_t ClosedPort() {
    loopback::Listener listener;
    return listener.Port();  // closed again when the listener goes
}

}  // namespace httptest
