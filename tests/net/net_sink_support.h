// Shared pieces of the sink tests: a fresh network state per test, frame loops that wait for
// the network, a game view that records what the room delivers, and readers of the dialogs.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "AlertMessageLayer.h"
#include "ClientSocketSink.h"
#include "EngineTestSupport.h"
#include "FrameGameView.h"
#include "GlobalUnits.h"
#include "LobbyViewManager.h"
#include "LoadLayer.h"
#include "LobbySocketSink.h"
#include "NetCommands.h"
#include "PacketCodec.h"
#include "RawTestClient.h"
#include "TcpClientThread.h"
#include "UserManager.h"

namespace nettest {

// Turns frames until the condition holds, while the client waits on a peer. Game time follows
// the wall clock and never runs ahead of it: a frame advances by dt only once the wall clock has
// passed the game time already given, and otherwise turns with dt 0 (messages are still handled)
// after a short wait. So a client time-out of T seconds cannot fire before T seconds have really
// passed, however slowly the peer's thread is scheduled. The bound nMaxMs is wall-clock time, for
// the network to answer; passing tests never reach it. A test that means to reach a time-out
// ticks through it by hand. onFrame, when given, runs after each frame that advanced by dt (a
// peer whose own clock the test moves can follow the game time with it).
inline bool TickUntil(const std::function<bool()>& done, float dt = 0.0f, int nMaxMs = 5000,
                      const std::function<void()>& onFrame = nullptr) {
    typedef std::chrono::steady_clock Clock;
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + std::chrono::milliseconds(nMaxMs);
    double given = 0;  // game seconds handed out so far
    while (!done()) {
        const Clock::time_point now = Clock::now();
        if (now > deadline) return false;
        const double real = std::chrono::duration<double>(now - start).count();
        if (dt > 0 && given + dt <= real) {
            given += dt;
            testsupport::tick(dt);
            if (onFrame) onFrame();
        } else {
            testsupport::tick(0);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    return true;
}

// Waits (without frames) until the condition holds; for state filled by other threads.
inline bool WaitFor(const std::function<bool()>& done, int nMaxMs = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nMaxMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// The first texts of the message boxes that are children of the node.
inline std::vector<std::string> AlertTexts(cocos2d::CCNode* pNode) {
    std::vector<std::string> texts;
    if (pNode == nullptr || pNode->getChildren() == nullptr) return texts;
    cocos2d::CCArray* pChildren = pNode->getChildren();
    for (unsigned int i = 0; i < pChildren->count(); ++i) {
        if (auto* pBox = dynamic_cast<AlertMessageLayer*>(pChildren->objectAtIndex(i)))
            texts.push_back(pBox->m_vecMessages.empty() ? std::string() : pBox->m_vecMessages[0]);
    }
    return texts;
}

inline bool HasLoadLayer(cocos2d::CCNode* pNode) {
    if (pNode == nullptr || pNode->getChildren() == nullptr) return false;
    cocos2d::CCArray* pChildren = pNode->getChildren();
    for (unsigned int i = 0; i < pChildren->count(); ++i)
        if (dynamic_cast<LoadLayer*>(pChildren->objectAtIndex(i)) != nullptr) return true;
    return false;
}

// Texts of the labels among the node's children with the tag.
inline std::vector<std::string> LabelTexts(cocos2d::CCNode* pNode, int nTag) {
    std::vector<std::string> texts;
    if (pNode == nullptr || pNode->getChildren() == nullptr) return texts;
    cocos2d::CCArray* pChildren = pNode->getChildren();
    for (unsigned int i = 0; i < pChildren->count(); ++i) {
        auto* pChild = static_cast<cocos2d::CCNode*>(pChildren->objectAtIndex(i));
        if (pChild->getTag() != nTag) continue;
        if (auto* pLabel = dynamic_cast<cocos2d::CCLabelTTF*>(pChild)) texts.push_back(pLabel->getString());
    }
    return texts;
}

// What a game view was told, in order.
struct ViewEvent {
    std::string strKind;  // "enter", "leave", "score", "status", "frame", "scene", "game", "mobile"
    WORD wValue;          // chair, or sub command, or game status (scene)
    DWORD dwUserID;
    bool bPlaying;
    std::vector<BYTE> data;
};

// A game view that records the room's calls.
class TestGameView : public IGameView {
public:
    explicit TestGameView(cocos2d::CCNode* pOwner) : IGameView(pOwner) {}
    static TestGameView* create(cocos2d::CCNode* pOwner) { return FinishCreate(new TestGameView(pOwner)); }

    void OnUserEnter(tagRoomUserData* p, WORD wChair, bool bPlaying) override { User("enter", p, wChair, bPlaying); }
    void OnUserLeave(tagRoomUserData* p, WORD wChair, bool bPlaying) override { User("leave", p, wChair, bPlaying); }
    void OnUserScore(tagRoomUserData* p, WORD wChair, bool bPlaying) override {
        IGameView::OnUserScore(p, wChair, bPlaying);
        User("score", p, wChair, bPlaying);
    }
    void OnUserStatus(tagRoomUserData* p, WORD wChair, bool bPlaying) override {
        FrameGameView::OnUserStatus(p, wChair, bPlaying);
        User("status", p, wChair, bPlaying);
    }
    bool OnFrameMessage(WORD wSub, const void* pData, WORD wSize) override {
        Data("frame", wSub, pData, wSize);
        return IGameView::OnFrameMessage(wSub, pData, wSize);
    }
    bool OnGameSceneMessage(BYTE cbStatus, const void* pData, WORD wSize) override {
        Data("scene", cbStatus, pData, wSize);
        return true;
    }
    bool OnGameMessage(WORD wSub, const void* pData, WORD wSize) override {
        Data("game", wSub, pData, wSize);
        return m_bGameResult;
    }
    bool OnMobileMessage(WORD wSub, const void* pData, WORD wSize) override {
        Data("mobile", wSub, pData, wSize);
        return true;
    }
    void OnNetworkReconnect() override { ++m_nReconnects; }
    void OnNetworkResumed() override { ++m_nResumed; }
    void OnExitGame(cocos2d::CCObject* pSender) override {
        ++m_nExits;
        IGameView::OnExitGame(pSender);
    }

    // Events of one kind.
    std::vector<ViewEvent> Of(const std::string& strKind) const {
        std::vector<ViewEvent> out;
        for (const ViewEvent& e : m_Events)
            if (e.strKind == strKind) out.push_back(e);
        return out;
    }

    std::vector<ViewEvent> m_Events;
    bool m_bGameResult = true;
    int m_nReconnects = 0;
    int m_nResumed = 0;
    int m_nExits = 0;

private:
    void User(const char* pszKind, tagRoomUserData* p, WORD wChair, bool bPlaying) {
        m_Events.push_back({pszKind, wChair, p != nullptr ? p->dwUserID : 0, bPlaying, {}});
    }
    void Data(const char* pszKind, WORD wValue, const void* pData, WORD wSize) {
        const BYTE* b = static_cast<const BYTE*>(pData);
        m_Events.push_back({pszKind, wValue, 0, false, std::vector<BYTE>(b, b + (b != nullptr ? wSize : 0))});
    }
};

// Logs on to our lobby on a bare client of its own, with the request the client builds, and reads
// the whole answer: a player's client that logged on from here.
inline bool LogOnAtLobby(hallserver::RawTestClient& client, WORD wPort, const char* pszAccount,
                         const char* pszPassword = "123456") {
    CMD_MB_LogonRequest request;
    BuildLogonRequest(request, pszAccount, pszPassword, nullptr);
    return client.Connect("127.0.0.1", wPort) &&
           client.Send(MAINID_MB_LOGON, SUBID_MB_LOGON_ACCOUNTS, &request, sizeof(request)) &&
           client.WaitFor(MAINID_MB_LOGON, SUBID_GP_LOGON_FINISH, nullptr, 5000);
}

// Puts the sinks, the room connection and the global state back to a state without any
// connection, room, view or user. Messages still queued from an earlier test are drained into
// the sink first (as a close does) and the pending close report is taken.
inline void ResetNetState() {
    ClientSocketSink* pRoom = ClientSocketSink::GetInstance();
    CTcpClientThread* pThread = ClientSocketSink::GetClientThread();
    pRoom->SetFrameGameView(nullptr);
    pThread->StopDispatch();
    pThread->CloseSocket();
    pThread->update(0);
    pRoom->removeFromParentAndCleanup(true);
    pRoom->ResetUserItems();
    pRoom->SetFrameGameView(nullptr);
    pRoom->m_bInGame = false;
    pRoom->m_bLoggedElsewhere = false;
    pRoom->m_bDispatchEnabled = true;
    std::memset(pRoom->m_szServerAddr, 0, sizeof(pRoom->m_szServerAddr));
    pRoom->m_wServerPort = 0;

    LobbySocketSink* pLobby = LobbySocketSink::GetInstance();
    pLobby->CloseSocket();
    pLobby->SetOwnerNode(nullptr);
    pLobby->removeFromParentAndCleanup(true);
    pLobby->SetLobbyLayer(nullptr);
    pLobby->SetLoginLayer(nullptr);
    pLobby->SetBankLayer(nullptr);
    pLobby->SetRankLayer(nullptr);
    pLobby->SetExtraLayer(nullptr);
    LobbySocketSink::SetLastServerIndex(-1);

    GlobalUnits& g = g_GlobalUnits;
    std::memset(&g.m_UserData, 0, sizeof(g.m_UserData));
    std::memset(&g.m_LoginAccount, 0, sizeof(g.m_LoginAccount));
    std::memset(g.m_szInsurePass, 0, sizeof(g.m_szInsurePass));
    std::memset(g.m_szTablePass, 0, sizeof(g.m_szTablePass));
    g.m_bSingleMode = false;
    g.m_bHallEntered = false;
    g.m_bQueryingScore = false;
    g.m_wChairCount = 0;
    g.m_wTableCount = 0;
    g.m_wMeChairID = 0;
    g.m_vecAccount.clear();
    g.m_ServerListManager.ClearServerList();
    g.SetUserInfo(0xFFFF, nullptr);
    FrameGameView::s_cbGameStatus = 0;
    FrameGameView::s_nReconnectAttempts = 0;

    // The hall's controller outlives the screens: once they are gone, a new client starts out of
    // any room (else a room left by an earlier one is taken for the new client's).
    CLobbyViewManager* pHall = CLobbyViewManager::getInstance();
    if (pHall->GetLobbyState() != LOBBY_STATE_HALL && pHall->GetGameRoom() == nullptr && pHall->GetGameTable() == nullptr)
        pHall->BackToGameRoom();
}

// A loopback port that refuses connections (bound for a moment, then released).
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

// A fresh engine with a running scene and a fresh network state.
class NetSinkTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        m_pScene = runScene();
        ResetNetState();
        // The built-in lobby port stays out of reach: a test lobby is always its own.
        m_wLobbyPort = LobbySocketSink::GetServerPort();
        LobbySocketSink::SetServerPort(ClosedPort());
    }
    void TearDown() override {
        ResetNetState();
        LobbySocketSink::SetServerPort(m_wLobbyPort);
        EngineTest::TearDown();
    }

    static WORD ClosedPort() { return nettest::ClosedPort(); }

    // Hands one message to the room sink as the pump does: a copy of exactly its size.
    static bool FeedRoom(WORD wMain, WORD wSub, const std::vector<BYTE>& data) {
        std::vector<BYTE> copy(data);
        return ClientSocketSink::GetInstance()->OnSocketRead(MakeCommandWord(wMain, wSub), copy.data(),
                                                             static_cast<WORD>(copy.size()));
    }
    static bool FeedLobby(WORD wMain, WORD wSub, const std::vector<BYTE>& data) {
        std::vector<BYTE> copy(data);
        return LobbySocketSink::GetInstance()->OnSocketRead(MakeCommandWord(wMain, wSub), copy.data(),
                                                            static_cast<WORD>(copy.size()));
    }

    // A recording game view in the running scene, made the room's target.
    TestGameView* AttachView() {
        TestGameView* pView = TestGameView::create(m_pScene);
        ClientSocketSink::GetInstance()->SetFrameGameView(pView);
        return pView;
    }

    cocos2d::CCScene* m_pScene = nullptr;
    WORD m_wLobbyPort = 0;
};

}  // namespace nettest
