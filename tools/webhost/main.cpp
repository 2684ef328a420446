// hallwebhostd: the web host for pay orders and store receipts on a loopback address, for
// playing the client by hand. Runs until SIGINT or SIGTERM.
//
//   hallwebhostd [--host 127.0.0.1] [--port 8380]
//
// Port 0 is chosen by the system. Prints "web ADDRESS:PORT", then "ready".
#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "WebHost.h"

namespace {

void Usage() { std::fprintf(stderr, "usage: hallwebhostd [--host 127.0.0.1] [--port 8380]\n"); }

}  // namespace

int main(int argc, char** argv) {
    std::string host = "127.0.0.1";
    long port = 8380;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) {
            Usage();
            return 2;
        }
        if (arg == "--host") {
            host = argv[++i];
        } else if (arg == "--port") {
            char* pEnd = nullptr;
            port = std::strtol(argv[++i], &pEnd, 10);
            if (*pEnd != '\0' || port < 0 || port > 65535) {
                Usage();
                return 2;
            }
        } else {
            Usage();
            return 2;
        }
    }

    // The signals are taken by sigwait on this thread only.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    hallweb::WebHost web;
    web.SetRequestLog(0);  // the tests' log: nothing a stranger sent stays once he is gone
    std::string error;
    if (!web.Start(host, static_cast<uint16_t>(port), &error)) {
        std::fprintf(stderr, "hallwebhostd: %s\n", error.c_str());
        return 1;
    }
    std::printf("web %s:%u\nready\n", web.GetAddress().c_str(), unsigned(web.GetPort()));
    std::fflush(stdout);

    int sig = 0;
    sigwait(&signals, &sig);
    web.Stop();
    return 0;
}
