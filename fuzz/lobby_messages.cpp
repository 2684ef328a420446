// Lobby messages into the lobby sink: every (main, sub) of the logon conversation, the server
// list and the user-service and mobile mains, with arbitrary payloads in arbitrary sequences.
// No socket is read. A room hand-over that asks to enter is pointed at a refusing loopback port,
// and the lobby's own addresses refuse too, so nothing leaves the machine.
#include <cstdint>
#include <cstring>

#include "AlertMessageLayer.h"
#include "ClientSocketSink.h"
#include "GlobalUnits.h"
#include "LoadLayer.h"
#include "LobbySocketSink.h"
#include "PacketCodec.h"
#include "sink_fuzz_support.h"

namespace {

const sinkfuzz::CommandPair kLobbyCommands[] = {
    {1, 100},   {100, 101}, {1, 102},   {100, 103}, {100, 106}, {100, 107}, {1, 201}, {100, 202}, {100, 203}, {1, 204},
    {100, 301}, {101, 100}, {101, 101}, {101, 103}, {101, 105}, {3, 405},   {5, 102}, {5, 103},   {1, 999},
};
const size_t kLobbyCommandCount = sizeof(kLobbyCommands) / sizeof(kLobbyCommands[0]);

cocos2d::CCScene* s_pScene = nullptr;
WORD s_wClosedPort = 1;

// Keeps a room hand-over on the loopback interface: an entry request gets a loopback address
// at a refusing port, or becomes a refusal when the record is too short for one.
void ConfineEnterRoom(sinkfuzz::Message& m) {
    if ((m.wMain != 1 && m.wMain != 100) || m.wSub != 106 || m.data.size() < 6) return;
    if (m.data[4] != 1 || m.data[5] != 0) return;
    static const char kAddress[] = "127.0.0.1";
    if (m.data.size() < 28 + sizeof(kAddress)) {
        m.data[4] = 0;
        return;
    }
    std::memcpy(&m.data[28], kAddress, sizeof(kAddress));
    m.data[14] = BYTE(s_wClosedPort);
    m.data[15] = BYTE(s_wClosedPort >> 8);
}

void ResetLobby() {
    LobbySocketSink* pSink = LobbySocketSink::GetInstance();
    pSink->CloseSocket();
    pSink->SetOwnerNode(nullptr);
    LobbySocketSink::SetLastServerIndex(-1);
    std::memset(&g_GlobalUnits.m_UserData, 0, sizeof(g_GlobalUnits.m_UserData));
    std::memset(&g_GlobalUnits.m_LoginAccount, 0, sizeof(g_GlobalUnits.m_LoginAccount));
    std::strcpy(g_GlobalUnits.m_LoginAccount.szAccount, "fuzzer");
    g_GlobalUnits.m_vecAccount.clear();
    g_GlobalUnits.m_ServerListManager.ClearServerList();
    g_GlobalUnits.m_bHallEntered = false;
    RemoveAlertMessageLayers(s_pScene);
    LoadLayer::Remove(s_pScene);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    s_pScene = sinkfuzz::StartEngine();
    s_wClosedPort = sinkfuzz::ClosedPort();
    for (int i = 0; i < LobbySocketSink::LOBBY_SERVER_COUNT; ++i) LobbySocketSink::SetServerAddress(i, "127.0.0.1");
    LobbySocketSink::SetServerPort(s_wClosedPort);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    ResetLobby();
    LobbySocketSink* pSink = LobbySocketSink::GetInstance();
    for (sinkfuzz::Message& m : sinkfuzz::ParseMessages(pData, nSize, kLobbyCommands, kLobbyCommandCount)) {
        ConfineEnterRoom(m);
        pSink->OnSocketRead(MakeCommandWord(m.wMain, m.wSub), m.data.data(), static_cast<WORD>(m.data.size()));
    }
    // A room hand-over leaves the room sink trying; take it back to rest.
    ClientSocketSink::GetInstance()->CloseRoom();
    cocos2d::CCDirector::sharedDirector()->drawFrame(0);
    return 0;
}
