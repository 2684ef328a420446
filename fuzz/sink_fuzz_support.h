// Shared set-up of the message fuzz targets: a headless engine with a running scene, and the
// input format, a sequence of messages each given as
//   [selector: 1 byte][size: u16 little-endian][payload: size bytes, cut at the input's end]
// where the selector picks a (main, sub) pair from the target's table, or, for the value one
// past the table, takes main and sub from the first four payload bytes.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "BaseTypes.h"
#include "cocos2d.h"

namespace sinkfuzz {

struct CommandPair {
    WORD wMain;
    WORD wSub;
};

struct Message {
    WORD wMain;
    WORD wSub;
    std::vector<BYTE> data;  // exactly the payload, so a read past it is caught
    BYTE cbSelector;
};

inline std::vector<Message> ParseMessages(const uint8_t* pData, size_t nSize, const CommandPair* pTable,
                                          size_t nTable) {
    std::vector<Message> messages;
    size_t i = 0;
    while (i + 3 <= nSize) {
        Message m;
        m.cbSelector = pData[i];
        size_t n = pData[i + 1] | (pData[i + 2] << 8);
        i += 3;
        if (n > nSize - i) n = nSize - i;
        m.data.assign(pData + i, pData + i + n);
        i += n;
        const size_t k = m.cbSelector % (nTable + 1);
        if (k < nTable) {
            m.wMain = pTable[k].wMain;
            m.wSub = pTable[k].wSub;
        } else if (m.data.size() >= 4) {
            m.wMain = WORD(m.data[0] | (m.data[1] << 8));
            m.wSub = WORD(m.data[2] | (m.data[3] << 8));
            m.data.erase(m.data.begin(), m.data.begin() + 4);
        } else {
            continue;
        }
        messages.push_back(std::move(m));
    }
    return messages;
}

// A loopback port that refuses connections.
inline WORD ClosedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(a);
    WORD wPort = 1;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        wPort = ntohs(a.sin_port);
    if (fd >= 0) close(fd);
    return wPort;
}

// Headless engine, a fresh writable folder and a running scene (entered after one frame).
inline cocos2d::CCScene* StartEngine() {
    setenv("HALL_HEADLESS", "1", 1);
    if (!getenv("HALL_WRITABLE_PATH")) {
        // Settings are flushed to disk on every change: a memory-backed folder keeps that cheap.
        char shm[] = "/dev/shm/hall-fuzz-XXXXXX";
        char tmp[] = "/tmp/hall-fuzz-XXXXXX";
        char* dir = mkdtemp(shm);
        if (dir == nullptr) dir = mkdtemp(tmp);
        if (dir != nullptr) setenv("HALL_WRITABLE_PATH", (std::string(dir) + "/").c_str(), 1);
    }
    cocos2d::CCScene* pScene = cocos2d::CCScene::create();
    pScene->retain();
    cocos2d::CCDirector::sharedDirector()->runWithScene(pScene);
    cocos2d::CCDirector::sharedDirector()->drawFrame(0);
    return pScene;
}

}  // namespace sinkfuzz
