// The hall navigation controller: slides of the three list screens and the hall state, the game
// view of a kind (the plain view while the game's own view is not built), leaving it through its
// handler on the next frame, the hall's looping sounds, and the racetrack path.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ClientSocketSink.h"
#include "GameKind.h"
#include "GameRoom.h"
#include "GameTable.h"
#include "LoadLayer.h"
#include "LobbyLayer.h"
#include "LobbyViewManager.h"
#include "Ox4TbGameViewLayer.h"
#include "SGGameViewLayer.h"
#include "hall_test_support.h"
#include "lkpy_GameManager.h"
#include "screens_test_support.h"

using namespace cocos2d;
using namespace screentest;
using testsupport::advance;
using testsupport::tick;

namespace {

class ViewManagerTest : public halltest::HallTest {
protected:
    void SetUp() override {
        HallTest::SetUp();
        g_GlobalUnits.m_fSoundVolume = 5;
        m_pHall = LobbyLayer::create(m_pScene);
        ASSERT_NE(g_pLoginLayer, nullptr);
        g_pLoginLayer->CloseLogin();
        advance(0.3f);
        m = CLobbyViewManager::getInstance();
        testsupport::nullBackend()->clearRecords();
    }
    void TearDown() override {
        ClientSocketSink::GetInstance()->m_bInGame = false;
        HallTest::TearDown();
    }

    // The room of the kind logged on to, its tables shown and a seat taken: the kind's view, opened
    // by the hall.
    FrameGameView* OpenGameView(int nKindID) {
        m->SetKindID(nKindID);
        m->OnRoomLogonFinish();
        m->ShowGameTable();
        advance(0.55f);
        m->CreateGameView();
        return m->GetGameView();
    }

    static float X(CCNode* pNode) { return pNode->getPositionX(); }
    static bool RefreshScheduled(GameTable* pTable) {
        return CCDirector::sharedDirector()->getScheduler()->isScheduledForTarget(
            schedule_selector(GameTable::OnRefreshTables4), pTable);
    }

    LobbyLayer* m_pHall = nullptr;
    CLobbyViewManager* m = nullptr;
};

TEST_F(ViewManagerTest, ScreensSlideAndTheStateFollowsTheRoom) {
    GameKind* pKind = m->GetGameKind();
    GameRoom* pRoom = m->GetGameRoom();
    GameTable* pTable = m->GetGameTable();
    ASSERT_TRUE(pKind && pRoom && pTable);
    EXPECT_EQ(X(pKind), 0);
    EXPECT_EQ(X(pRoom), 1280);
    EXPECT_EQ(X(pTable), 1280);
    EXPECT_EQ(m->GetLobbyState(), unsigned(LOBBY_STATE_HALL));

    m->ShowGameRoom(163);
    advance(0.25f);
    EXPECT_GT(X(pRoom), 0);
    EXPECT_LT(X(pRoom), 1280);
    // Back while the slide runs: both moves start again from where the screens are.
    m->ShowGameKind();
    EXPECT_EQ(pRoom->numberOfRunningActions(), 1u);
    EXPECT_EQ(pKind->numberOfRunningActions(), 1u);
    advance(0.55f);
    EXPECT_EQ(X(pKind), 0);
    EXPECT_EQ(X(pRoom), 1280);

    m->ShowGameRoom(163);
    advance(0.55f);
    m->ShowGameTable();
    advance(0.55f);
    EXPECT_EQ(X(pTable), 0);
    EXPECT_EQ(X(pRoom), -1280);
    EXPECT_EQ(m->GetLobbyState(), unsigned(LOBBY_STATE_ROOM));

    m->BackToGameRoom();
    EXPECT_EQ(EffectCount("sound/hello.mp3", true), 1);
    advance(0.55f);
    EXPECT_EQ(X(pRoom), 0);
    EXPECT_EQ(X(pTable), 1280);
    EXPECT_EQ(m->GetLobbyState(), unsigned(LOBBY_STATE_HALL));

    // With the sound off the hall stays silent.
    g_GlobalUnits.m_fSoundVolume = 0;
    testsupport::nullBackend()->clearRecords();
    m->ShowGameTable();
    m->BackToGameRoom();
    EXPECT_EQ(EffectCount("sound/hello.mp3", true), 0);
}

TEST_F(ViewManagerTest, SeatOpensTheViewOfTheKindAndLeavingReturnsToTheTables) {
    GameTable* pTable = m->GetGameTable();
    g_GlobalUnits.m_wChairCount = 4;
    g_GlobalUnits.m_wTableCount = 3;
    m->SetKindID(163);
    EXPECT_EQ(pTable->m_nKindID, 163);
    m->OnRoomLogonFinish();
    m->ShowGameTable();
    advance(0.55f);
    EXPECT_TRUE(RefreshScheduled(pTable));

    m->CreateGameView();
    // The compare-all bull-bull view of kind 163.
    auto* pView = dynamic_cast<Ox4TbGameViewLayer*>(m->GetGameView());
    ASSERT_NE(pView, nullptr);
    EXPECT_EQ(pView->getParent(), m_pScene);
    EXPECT_EQ(pView->m_wKindID, 163);
    EXPECT_EQ(ClientSocketSink::GetInstance()->GetFrameGameView(), pView);
    EXPECT_TRUE(pView->isVisible());
    EXPECT_FALSE(pTable->isVisible());
    EXPECT_FALSE(m_pHall->isVisible());
    EXPECT_FALSE(RefreshScheduled(pTable));

    // The leave button asks the frame's question; yes leaves.
    ASSERT_TRUE(TapItem(pView, OxTableViewLayer::BTN_RETURN));
    ASSERT_EQ(halltest::Boxes(m_pScene).size(), 1u);
    EXPECT_EQ(halltest::Boxes(m_pScene)[0].text, "您确定要退出游戏吗？");
    ClientSocketSink::GetInstance()->m_bInGame = true;
    testsupport::nullBackend()->clearRecords();
    pView->OnExitGame(nullptr);
    // At once: back at the tables, the view hidden but still there until its handler runs.
    EXPECT_FALSE(ClientSocketSink::GetInstance()->m_bInGame);
    EXPECT_FALSE(pView->isVisible());
    EXPECT_TRUE(pTable->isVisible());
    EXPECT_TRUE(m_pHall->isVisible());
    EXPECT_EQ(pView->getParent(), m_pScene);
    EXPECT_EQ(ClientSocketSink::GetInstance()->GetFrameGameView(), nullptr);
    EXPECT_EQ(EffectCount("sound/room.mp3", true), 1);
    tick(1.0f / 33);
    EXPECT_EQ(m->GetGameView(), nullptr);
    EXPECT_TRUE(RefreshScheduled(pTable));
    EXPECT_EQ(m->GetLobbyState(), unsigned(LOBBY_STATE_ROOM));

    // A second game: a new view; one still open is replaced.
    m->CreateGameView();
    FrameGameView* pFirst = m->GetGameView();
    ASSERT_NE(pFirst, nullptr);
    pFirst->retain();
    m->CreateGameView();
    EXPECT_NE(m->GetGameView(), nullptr);
    EXPECT_EQ(pFirst->getParent(), nullptr);
    pFirst->release();
}

// A view that goes by a road of its own (it takes itself off the scene, as a view the room has
// sent away does) is forgotten: a node made later at its address, once the allocator hands the
// address out again, is not taken for it.
TEST_F(ViewManagerTest, ANodeMadeWhereAGoneViewLayIsNotTakenForIt) {
    auto* pView = dynamic_cast<Ox4TbGameViewLayer*>(OpenGameView(163));
    ASSERT_NE(pView, nullptr);
    const void* pWhere = pView;
    ClientSocketSink::GetInstance()->SetFrameGameView(nullptr);
    pView->removeFromParentAndCleanup(true);
    tick(1.0f / 33);
    EXPECT_EQ(m->GetGameView(), nullptr);

    // Nodes of the view's size until one lands where it lay (a sanitizer's allocator first holds
    // freed memory back: enough other memory freed after it hands it out again).
    struct SameSize : CCNode {
        char pad[sizeof(Ox4TbGameViewLayer) - sizeof(CCNode)];
    };
    for (int i = 0; i < 512; ++i) delete[] new char[1 << 20];
    std::vector<SameSize*> made;
    SameSize* pInPlace = nullptr;
    for (int i = 0; i < 20000 && pInPlace == nullptr; ++i) {
        made.push_back(new SameSize);
        if (static_cast<const void*>(made.back()) == pWhere) pInPlace = made.back();
    }
    if (pInPlace != nullptr) m_pScene->addChild(pInPlace);
    const FrameGameView* pFound = m->GetGameView();
    if (pInPlace != nullptr) pInPlace->removeFromParentAndCleanup(true);
    for (SameSize* p : made) p->release();
    if (pInPlace == nullptr) GTEST_SKIP() << "the allocator gave the view's address to none of the nodes";
    EXPECT_EQ(pFound, nullptr) << "a node made where the view lay was taken for the view";
}

TEST_F(ViewManagerTest, KindsWithoutAViewOpenNothing) {
    for (int nKind : {0, 9, 159, 160, 165, 166, 2003, 2010, 2011, 2012}) {
        m->SetKindID(nKind);
        m->CreateGameView();
        ASSERT_NE(m->GetGameView(), nullptr) << nKind;
        EXPECT_EQ(m->GetGameView()->m_wKindID, nKind);
    }
    m->GetGameView()->removeFromParentAndCleanup(true);
    m->GetGameTable()->setVisible(true);
    ClientSocketSink::GetInstance()->SetFrameGameView(nullptr);
    m->SetKindID(7777);
    m->CreateGameView();
    EXPECT_EQ(m->GetGameView(), nullptr);
    EXPECT_EQ(ClientSocketSink::GetInstance()->GetFrameGameView(), nullptr);
    EXPECT_TRUE(m->GetGameTable()->isVisible());
    // Leaving without a view only puts the hall back.
    m->ExitGameView();
    EXPECT_TRUE(m->GetGameTable()->isVisible());
}

// San Gong opens its own view, shown where the player sees it, and leaves through its handler.
TEST_F(ViewManagerTest, KindNineOpensTheSanGongView) {
    GameTable* pTable = m->GetGameTable();
    g_GlobalUnits.m_wChairCount = 4;
    auto* pView = dynamic_cast<SGGameViewLayer*>(OpenGameView(9));
    ASSERT_NE(pView, nullptr);
    EXPECT_EQ(pView->getParent(), m_pScene);
    EXPECT_TRUE(pView->isVisible());
    EXPECT_EQ(Pos(pView->getPosition()), "(0, 0)");
    EXPECT_FALSE(pTable->isVisible());
    pView->OnExitGame(nullptr);
    tick(1.0f / 33);
    EXPECT_EQ(m->GetGameView(), nullptr);
    EXPECT_TRUE(RefreshScheduled(pTable));
    EXPECT_TRUE(pTable->isVisible());
}

// A view that sent something and waits for the answer may leave before it comes (the player
// leaves while the link is slow, the loading layer up or not yet): the answer then finds no
// view, so the wait ends with the leave, and no loading layer stays over the tables to swallow
// their touches.
TEST_F(ViewManagerTest, LeavingAViewThatAwaitsAnAnswerLeavesNoLoadingLayer) {
    // Anywhere on the screen (a view puts its loading layer on its owner).
    auto LoadLayers = [&] { return All<LoadLayer>(CCDirector::sharedDirector()->getRunningScene()).size(); };
    g_GlobalUnits.m_wChairCount = 4;
    g_GlobalUnits.m_bSingleMode = false;
    // A room that keeps the link up and never answers.
    loopback::Listener room;
    ASSERT_TRUE(room.Ok());
    ClientSocketSink* pSink = ClientSocketSink::GetInstance();
    ASSERT_TRUE(pSink->ConnectServer("127.0.0.1", room.Port()));
    struct Case {
        int nKind;
        float fWaitBeforeLeave;  // the overlay shows 2 s after the send
    };
    for (const Case& c : {Case{163, 2.5f}, Case{9, 2.5f}, Case{163, 1.0f}}) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.nKind << " after " << c.fWaitBeforeLeave << " s");
        FrameGameView* pView = OpenGameView(c.nKind);
        ASSERT_NE(pView, nullptr);
        pView->StartNetWatchdog();  // as every game send does
        advance(c.fWaitBeforeLeave);
        EXPECT_EQ(c.fWaitBeforeLeave > 2.0f ? 1u : 0u, LoadLayers());
        pView->OnExitGame(nullptr);
        tick(1.0f / 33);
        ASSERT_EQ(m->GetGameView(), nullptr);
        advance(20.0f);  // past the overlay and the give-up time of the wait
        EXPECT_EQ(0u, LoadLayers());
        EXPECT_TRUE(halltest::Boxes(m_pScene).empty());
        EXPECT_TRUE(m->GetGameTable()->isVisible());
    }
    pSink->CloseRoom();
}

// The room's box whose confirmation leaves the game is still up when the view has gone by
// another road (its own clock, or the room seating the player anew). Confirming it later only
// closes it: it neither reaches into the view that is gone nor closes the one open now.
TEST_F(ViewManagerTest, ABoxOfAViewThatHasGoneOnlyClosesWhenConfirmed) {
    g_GlobalUnits.m_wChairCount = 4;
    g_GlobalUnits.m_wTableCount = 3;
    ClientSocketSink* pSink = ClientSocketSink::GetInstance();
    struct Case {
        const char* pszRoad;
        bool bLeftByItsClock;  // else the hall replaced it with a new view
    };
    for (const Case& c : {Case{"its own clock", true}, Case{"a new seat", false}}) {
        SCOPED_TRACE(c.pszRoad);
        FrameGameView* pGone = OpenGameView(163);
        ASSERT_NE(pGone, nullptr);
        const char szText[] = "您长时间没有开始游戏，已离开座位。";
        std::vector<BYTE> message = {FRAME_FLAG_CLOSE_GAME & 0xFF, FRAME_FLAG_CLOSE_GAME >> 8, 0, 0};
        message.insert(message.end(), szText, szText + sizeof(szText));
        pGone->OnFrameMessage(SUBID_GF_SYSTEM_MESSAGE, message.data(), static_cast<WORD>(message.size()));
        ASSERT_EQ(halltest::Boxes(m_pScene).size(), 1u);

        if (c.bLeftByItsClock) {
            m->ExitGameView();
            tick(1.0f / 33);
            ASSERT_EQ(m->GetGameView(), nullptr);
        }
        m->CreateGameView();
        FrameGameView* pOpen = m->GetGameView();
        ASSERT_NE(pOpen, nullptr);
        ASSERT_NE(pOpen, pGone);
        pSink->m_bInGame = true;
        pSink->m_bLeavingSeat = false;

        testsupport::tap(kAlertButtonPos[2].x, kAlertButtonPos[2].y);
        tick(1.0f / 33);
        EXPECT_TRUE(halltest::Boxes(m_pScene).empty());
        EXPECT_EQ(m->GetGameView(), pOpen);
        EXPECT_TRUE(pOpen->isVisible());
        EXPECT_EQ(pSink->GetFrameGameView(), pOpen);
        EXPECT_TRUE(pSink->m_bInGame);
        EXPECT_FALSE(pSink->m_bLeavingSeat);  // no second stand-up went to the room
        pOpen->OnExitGame(nullptr);
        tick(1.0f / 33);
        ASSERT_EQ(m->GetGameView(), nullptr);
    }
}

// The fish view asks its own exit question, whose confirmation starts a five-second countdown on
// the view. When the view has gone by another road while the question was up (the hall took it
// away, or the room seated the player anew), confirming it only closes it: no countdown is left
// on a view that no longer runs (whose timer would hold it for ever), the view goes with the box,
// and the one open now stays.
TEST_F(ViewManagerTest, TheFishViewsExitQuestionConfirmedAfterTheViewHasGoneOnlyCloses) {
    g_GlobalUnits.m_wChairCount = 8;
    g_GlobalUnits.m_wTableCount = 2;
    ClientSocketSink* pSink = ClientSocketSink::GetInstance();
    struct Case {
        const char* pszRoad;
        bool bTakenAway;  // else the hall replaced it with a new view
    };
    for (const Case& c : {Case{"taken away by the hall", true}, Case{"a new seat", false}}) {
        SCOPED_TRACE(c.pszRoad);
        auto* pFish = dynamic_cast<lkpy_GameManager*>(OpenGameView(2010));
        ASSERT_NE(pFish, nullptr);
        CCWeakRef<lkpy_GameManager> gone(pFish);
        pFish->ConfirmExit();
        ASSERT_EQ(halltest::Boxes(m_pScene).size(), 1u);

        if (c.bTakenAway) {
            m->ExitGameView();
            tick(1.0f / 33);
            ASSERT_EQ(m->GetGameView(), nullptr);
        }
        m->CreateGameView();
        FrameGameView* pOpen = m->GetGameView();
        ASSERT_NE(pOpen, nullptr);
        ASSERT_NE(pOpen, pFish);
        ASSERT_EQ(gone.get(), pFish);  // the box holds it
        pSink->m_bInGame = true;
        pSink->m_bLeavingSeat = false;

        // The question's confirm button stands on the left.
        testsupport::tap(kAlertButtonPos[0].x, kAlertButtonPos[0].y);
        tick(1.0f / 33);
        EXPECT_TRUE(halltest::Boxes(m_pScene).empty());
        EXPECT_EQ(gone.get(), nullptr);
        advance(6.0f);  // a countdown's length
        EXPECT_EQ(m->GetGameView(), pOpen);
        EXPECT_TRUE(pOpen->isVisible());
        EXPECT_EQ(pSink->GetFrameGameView(), pOpen);
        EXPECT_TRUE(pSink->m_bInGame);
        EXPECT_FALSE(pSink->m_bLeavingSeat);  // no stand-up went to the room
        pOpen->OnExitGame(nullptr);
        tick(1.0f / 33);
        ASSERT_EQ(m->GetGameView(), nullptr);
    }
}

TEST_F(ViewManagerTest, RacetrackGoesRoundAndStartsAgain) {
    CCNode* pNode = CCNode::create();
    m_pScene->addChild(pNode);
    pNode->setPosition(CCPoint(100, 100));
    pNode->runAction(m->MakeRacetrackAction(10, 20, 30));
    tick(0);  // an action's first step only starts its clock
    const char* const expected[] = {"(100, 120)", "(130, 120)", "(130, 100)", "(100, 100)", "(100, 120)"};
    for (const char* pszPos : expected) {
        for (int i = 0; i < 10; ++i) tick(0.05f);
        CCPoint p = pNode->getPosition();
        p.x = std::round(p.x);
        p.y = std::round(p.y);
        EXPECT_EQ(Pos(p), pszPos);
    }
}

TEST_F(ViewManagerTest, TimeOutsNeedTheHallLayer) {
    m->SetLobbyLayer(nullptr);
    m->StartEnterGameTimer();
    m->StartWaitTimer();
    m->StartConnectRoomTimer();
    m->StopConnectRoomTimer();
    m->StopWaitTimer();
    m->StopEnterGameTimer();
    advance(11);
    EXPECT_TRUE(halltest::Boxes(m_pScene).empty());
    m->SetLobbyLayer(m_pHall);
    LoadLayer::Show(m_pScene);
    m->StartEnterGameTimer();
    advance(10.1f);
    EXPECT_FALSE(nettest::HasLoadLayer(m_pScene));
    ASSERT_EQ(halltest::Boxes(m_pScene).size(), 1u);
    EXPECT_EQ(halltest::Boxes(m_pScene)[0].text, "进入游戏失败，请检查您的网络或重新连接。");
}

}  // namespace
