// Bytes of any content received by our web host on one connection: the request line, the
// header fields, Content-Length, bodies cut short or running on, several requests in a row,
// and the forms of the order, receipt and page requests. Every answer is a whole HTTP reply.
//
// Input: a byte of choices, then the bytes as received. Half the inputs are served with the
// ledger (an account store in memory) behind the host, the first demo account logged on from the
// address they come from; half with the host's log off, as hallserverd runs it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "AccountStore.h"
#include "Sessions.h"
#include "WebHost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    if (nSize == 0) return 0;
    // A fresh host and ledger each time: the host's log keeps the requests and orders it saw.
    hallserver::AccountStore store;  // in memory: nothing is written
    store.AddDemoAccounts();
    const uint32_t dwPeer = 0x7f000001;
    hallserver::Sessions sessions;
    sessions.SetLogWriter([](const std::string&) {});
    sessions.Open(hallserver::AccountStore::kFirstUserID, dwPeer, hallserver::Sessions::Origin::Logon);
    hallweb::WebHost host;
    if (pData[0] & 1) host.SetLedger(&store, &sessions);
    if (pData[0] & 2) host.SetRequestLog(0);
    hallweb::WebHost* pHost = &host;
    const std::string written =
        pHost->ServeBytes(std::string(reinterpret_cast<const char*>(pData) + 1, nSize - 1), dwPeer);
    // Every reply starts with a status line.
    if (!written.empty() && written.compare(0, 9, "HTTP/1.0 ") != 0) std::abort();
    return 0;
}
