// The listening socket and the wake-up pipe of a server's poll loop (the packet servers' and the
// web host's), on a loopback IPv4 address only: our servers never listen anywhere else.
#pragma once

#include <cstdint>
#include <string>

namespace hallserver {

struct LoopbackListener {
    int nListenFd = -1;
    int wakePipe[2] = {-1, -1};  // [0] polled by the loop, [1] written to wake it
    std::uint16_t wPort = 0;     // the port listened on (the system's choice for port 0)

    // Listens on address:wPort (non-blocking, close-on-exec, address reuse) and opens the pipe.
    // False, with nothing left open and the reason in *pError, when the address is not an IPv4
    // loopback address or a call fails.
    bool Open(const std::string& address, std::uint16_t wRequestedPort, std::string* pError);
    void Close();
};

}  // namespace hallserver
