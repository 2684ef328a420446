/*
 * Opens a non-blocking loopback TCP listener together with its wake-up pipe, undoing the socket if
 * a later step fails, and closes both again.
 */
#include "LoopbackListener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace hallserver {

namespace {

// Callers build text from errno before the call, so the close here cannot change the reason
// reported.
bool Fail(std::string* pError, const std::string& text, int fd = -1) {
    if (fd >= 0) close(fd);
    if (pError) *pError = text;
    return false;
}

}  // namespace

bool LoopbackListener::Open(const std::string& address, std::uint16_t wRequestedPort, std::string* pError) {
    in_addr addr;
    if (inet_pton(AF_INET, address.c_str(), &addr) != 1 || (ntohl(addr.s_addr) >> 24) != 127)
        return Fail(pError, "not an IPv4 loopback address: " + address);
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return Fail(pError, std::string("socket: ") + std::strerror(errno));
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof(sa));
    sa.sin_family = AF_INET;
    sa.sin_addr = addr;
    sa.sin_port = htons(wRequestedPort);
    socklen_t len = sizeof(sa);
    // getsockname overwrites sa with the bound address, which is how a requested port 0 becomes
    // the real port below.
    if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0 || listen(fd, SOMAXCONN) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
        return Fail(pError, address + ":" + std::to_string(wRequestedPort) + ": " + std::strerror(errno), fd);
    if (pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) return Fail(pError, std::string("pipe: ") + std::strerror(errno), fd);
    nListenFd = fd;
    wPort = ntohs(sa.sin_port);
    return true;
}

void LoopbackListener::Close() {
    // The -1 left behind makes a second Close harmless and tells PacketServer::Wake not to write.
    for (int* pFd : {&nListenFd, &wakePipe[0], &wakePipe[1]}) {
        if (*pFd >= 0) close(*pFd);
        *pFd = -1;
    }
}

}  // namespace hallserver
