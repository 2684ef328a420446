// Lobby messages into the lobby sink: every (main, sub) of the logon conversation, the server
// list and the user-service and mobile mains, with arbitrary payloads in arbitrary sequences.
// No socket is read. A room hand-over that asks to enter is pointed at a refusing loopback port,
// and the lobby's own addresses refuse too, so nothing leaves the machine.
//
// Entries of main 0xFFFF are not messages: they set the scene the replies meet (which of the
// hall, the bank and the ranking dialog are registered, and the loops' flags), so the handlers'
// paths for each registered screen are reached too.
#include <cstdint>
#include <cstring>

#include "AlertMessageLayer.h"
#include "ClientSocketSink.h"
#include "GameBank.h"
#include "GameFreeGold.h"
#include "GameRank.h"
#include "GlobalUnits.h"
#include "LiZiLayer.h"
#include "LoadLayer.h"
#include "LobbyLayer.h"
#include "LobbySocketSink.h"
#include "LobbyViewManager.h"
#include "PacketCodec.h"
#include "sink_fuzz_support.h"

namespace {

const WORD kSetUp = 0xFFFF;

const sinkfuzz::CommandPair kLobbyCommands[] = {
    {1, 100},   {100, 101}, {1, 102},   {100, 103}, {100, 106}, {100, 107}, {1, 201},   {100, 202}, {100, 203},
    {1, 204},   {100, 301}, {101, 100}, {101, 101}, {101, 103}, {101, 105}, {3, 405},   {5, 102},   {5, 103},
    {1, 999},
    // User services (main 3).
    {3, 100},   {3, 206},   {3, 306},   {3, 308},   {3, 310},   {3, 312},   {3, 406},   {3, 408},   {3, 410},
    {3, 411},   {3, 413},   {3, 414},   {3, 416},   {3, 417},   {3, 510},   {3, 514},   {3, 515},   {3, 900},
    {3, 901},   {3, 902},
    // Mobile services (main 5).
    {5, 100},   {5, 101},   {5, 200},   {5, 303},   {5, 500},   {5, 501},   {5, 502},   {5, 503},   {5, 504},
    {5, 506},   {5, 507},   {5, 508},   {5, 509},   {5, 301},
    // Scene set-up: registered screens (payload byte 0: bit 0 hall, bit 1 bank, bit 2 ranking),
    // and the loops' state (payload bytes: transferring, pending count, querying, day index,
    // a typed bank password).
    {kSetUp, 1}, {kSetUp, 2},
};
const size_t kLobbyCommandCount = sizeof(kLobbyCommands) / sizeof(kLobbyCommands[0]);

cocos2d::CCScene* s_pScene = nullptr;
WORD s_wClosedPort = 1;
LobbyLayer* s_pHall = nullptr;
GameBank* s_pBank = nullptr;
GameRank* s_pRank = nullptr;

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

BYTE At(const sinkfuzz::Message& m, size_t i) { return i < m.data.size() ? m.data[i] : 0; }

void SetUpScene(const sinkfuzz::Message& m) {
    LobbySocketSink* pSink = LobbySocketSink::GetInstance();
    GlobalUnits& g = g_GlobalUnits;
    if (m.wSub == 1) {
        const BYTE cbScreens = At(m, 0);
        pSink->SetLobbyLayer(cbScreens & 1 ? s_pHall : nullptr);
        pSink->SetBankLayer(cbScreens & 2 ? s_pBank : nullptr);
        pSink->SetRankLayer(cbScreens & 4 ? s_pRank : nullptr);
        return;
    }
    g.m_bTransferring = (At(m, 0) & 1) != 0;
    g.m_nPendingTransfer = static_cast<signed char>(At(m, 1));
    g.m_bQueryingScore = (At(m, 2) & 1) != 0;
    g.m_nSignInDayIndex = static_cast<signed char>(At(m, 3));
    std::memset(g.m_szBankPass, 0, sizeof(g.m_szBankPass));
    if (At(m, 4) & 1) std::strcpy(g.m_szBankPass, "0123456789abcdef0123456789abcdef");
}

void ResetLobby() {
    LobbySocketSink* pSink = LobbySocketSink::GetInstance();
    pSink->CloseSocket();
    pSink->SetOwnerNode(nullptr);
    pSink->SetLobbyLayer(nullptr);
    pSink->SetBankLayer(nullptr);
    pSink->SetRankLayer(nullptr);
    LobbySocketSink::SetLastServerIndex(-1);
    ClientSocketSink::GetInstance()->SetDispatchEnabled(true);
    GlobalUnits& g = g_GlobalUnits;
    std::memset(&g.m_UserData, 0, sizeof(g.m_UserData));
    std::memset(&g.m_LoginAccount, 0, sizeof(g.m_LoginAccount));
    std::strcpy(g.m_LoginAccount.szAccount, "fuzzer");
    g.m_vecAccount.clear();
    g.m_ServerListManager.ClearServerList();
    g.m_bHallEntered = false;
    g.m_vecSendRecord.clear();
    g.ClearRankList();
    g.m_vecNotice.clear();
    g.m_vecMobileItem.clear();
    g.m_vecKindScore.clear();
    g.m_bTransferring = false;
    g.m_nPendingTransfer = 0;
    g.m_bQueryingScore = false;
    // A few tasks, so that the task replies find something to change.
    g.m_vecDailyTask.clear();
    g.m_vecGrowTask.clear();
    for (WORD id = 0; id < 4; ++id) {
        EveryTaskDef task;
        std::memset(&task, 0, sizeof(task));
        task.wTaskID = id;
        (id % 2 ? g.m_vecGrowTask : g.m_vecDailyTask).push_back(task);
    }
    RemoveAlertMessageLayers(s_pScene);
    if (s_pHall != nullptr) RemoveAlertMessageLayers(s_pHall->m_pOwner);
    LoadLayer::Remove(s_pScene);
    // The dialogs and effects the replies opened go too: each input meets the same small scene
    // (left there, they piled up and drawing them made every input slower than the last).
    for (unsigned i = s_pScene->getChildrenCount(); i-- > 0;) {
        cocos2d::CCNode* pChild = static_cast<cocos2d::CCNode*>(s_pScene->getChildren()->objectAtIndex(i));
        const bool bOpened = (dynamic_cast<GameBank*>(pChild) != nullptr && pChild != s_pBank) ||
                             dynamic_cast<GameFreeGold*>(pChild) != nullptr || dynamic_cast<LiZiLayer*>(pChild) != nullptr;
        if (bOpened) s_pScene->removeChild(pChild, true);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    s_pScene = sinkfuzz::StartEngine();
    s_wClosedPort = sinkfuzz::ClosedPort();
    for (int i = 0; i < LobbySocketSink::LOBBY_SERVER_COUNT; ++i) LobbySocketSink::SetServerAddress(i, "127.0.0.1");
    LobbySocketSink::SetServerPort(s_wClosedPort);
    // The screens the replies may reach; they live for the whole run.
    s_pHall = LobbyLayer::create(s_pScene);
    s_pBank = GameBank::create(s_pScene);
    s_pRank = GameRank::create(s_pScene);
    for (cocos2d::CCObject* pScreen : {static_cast<cocos2d::CCObject*>(s_pHall), static_cast<cocos2d::CCObject*>(s_pBank),
                                       static_cast<cocos2d::CCObject*>(s_pRank)})
        if (pScreen != nullptr) pScreen->retain();
    cocos2d::CCDirector::sharedDirector()->drawFrame(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    ResetLobby();
    LobbySocketSink* pSink = LobbySocketSink::GetInstance();
    for (sinkfuzz::Message& m : sinkfuzz::ParseMessages(pData, nSize, kLobbyCommands, kLobbyCommandCount)) {
        if (m.wMain == kSetUp) {
            SetUpScene(m);
            continue;
        }
        ConfineEnterRoom(m);
        pSink->OnSocketRead(MakeCommandWord(m.wMain, m.wSub), m.data.data(), static_cast<WORD>(m.data.size()));
    }
    // A room hand-over leaves the room sink trying; take it back to rest.
    ClientSocketSink::GetInstance()->CloseRoom();
    cocos2d::CCDirector::sharedDirector()->drawFrame(0);
    return 0;
}
