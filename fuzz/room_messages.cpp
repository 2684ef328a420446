// Room messages into the room sink and, through it, into a game view's frame handling: every
// (main, sub) of the room conversation with arbitrary payloads, in arbitrary sequences, with
// frames (and so the view's timers) turned in between. No socket is involved; the room link is
// never connected.
#include <cstdint>
#include <cstring>

#include "AlertMessageLayer.h"
#include "ClientSocketSink.h"
#include "FrameGameView.h"
#include "GlobalUnits.h"
#include "LoadLayer.h"
#include "PacketCodec.h"
#include "TopLayer.h"
#include "sink_fuzz_support.h"

namespace {

const sinkfuzz::CommandPair kRoomCommands[] = {
    {1, 100},   {1, 101},   {1, 102},   {2, 101},   {3, 100}, {3, 101}, {3, 102},  {3, 103},   {3, 106},
    {4, 100},   {4, 101},   {5, 102},   {5, 103},   {5, 104}, {5, 77},  {11, 0},   {100, 100}, {100, 101},
    {100, 103}, {100, 200}, {100, 300}, {100, 400}, {102, 0}, {200, 1}, {1000, 1}, {0, 0},  // a frame turns
    {0, 1},                                                                                 // the link is reported lost
    {0, 2},  // the view sends a game request
};
const size_t kRoomCommandCount = sizeof(kRoomCommands) / sizeof(kRoomCommands[0]);

cocos2d::CCScene* s_pScene = nullptr;
IGameView* s_pView = nullptr;

void ResetRoom() {
    ClientSocketSink* pSink = ClientSocketSink::GetInstance();
    pSink->ResetUserItems();
    pSink->SetFrameGameView(s_pView);
    pSink->m_bInGame = false;
    pSink->m_bDispatchEnabled = true;
    std::memset(pSink->m_szServerAddr, 0, sizeof(pSink->m_szServerAddr));
    pSink->m_wServerPort = 0;
    std::memset(&g_GlobalUnits.m_UserData, 0, sizeof(g_GlobalUnits.m_UserData));
    g_GlobalUnits.m_UserData.dwUserID = 1;
    g_GlobalUnits.m_bSingleMode = false;
    g_GlobalUnits.m_wChairCount = 4;
    g_GlobalUnits.m_wMeChairID = 0;
    g_GlobalUnits.m_vecDailyTask.assign(1, EveryTaskDef());
    g_GlobalUnits.m_vecDailyTask[0].wTaskID = 1;
    FrameGameView::s_cbGameStatus = 0;
    FrameGameView::s_nReconnectAttempts = 0;
    s_pView->StopNetWatchdog();
    s_pView->RemoveChildrenByTag(RECONNECT_NOTICE_TAG);
    s_pView->unscheduleAllSelectors();
    if (s_pView->m_pTopLayer != nullptr) s_pView->m_pTopLayer->m_vecMessage.clear();
    RemoveAlertMessageLayers(s_pScene);
    LoadLayer::Remove(s_pScene);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    s_pScene = sinkfuzz::StartEngine();
    s_pView = new IGameView(s_pScene);
    s_pView->init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    ResetRoom();
    ClientSocketSink* pSink = ClientSocketSink::GetInstance();
    for (sinkfuzz::Message& m : sinkfuzz::ParseMessages(pData, nSize, kRoomCommands, kRoomCommandCount)) {
        if (m.wMain == 0) {
            if (m.wSub == 0) {
                // A frame of up to 25.5 s: the view's watchdog, notices and requests run.
                const float dt = m.data.empty() ? 0.0f : m.data[0] / 10.0f;
                cocos2d::CCDirector::sharedDirector()->drawFrame(dt);
            } else if (m.wSub == 1) {
                pSink->OnSocketClose();
            } else if (m.wSub == 2) {
                s_pView->SendGameData(m.data.empty() ? 0 : m.data[0], m.data.data(), WORD(m.data.size()));
            }
            continue;
        }
        pSink->OnSocketRead(MakeCommandWord(m.wMain, m.wSub), m.data.data(), static_cast<WORD>(m.data.size()));
    }
    cocos2d::CCDirector::sharedDirector()->drawFrame(0);
    return 0;
}
