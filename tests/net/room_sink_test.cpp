// The room sink's handling of each room message, fed directly (no socket), and the game
// frame's watchdog, reconnect notices and scene requests, driven by ticking the director.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "GameUILayer.h"
#include "NetCommands.h"
#include "ServerProtocol.h"
#include "TopLayer.h"
#include "loopback_peer.h"
#include "net_sink_support.h"

using hallserver::RecordWriter;
using namespace nettest;
using cocos2d::CCNode;

namespace {

const DWORD kSelf = 10001;
const DWORD kOther = 10002;
const DWORD kThird = 10003;

std::vector<BYTE> UserCome(DWORD dwUserID, WORD wTable, WORD wChair, BYTE cbStatus, const std::string& nick = "",
                           int64 lScore = 0, int64 lBank = 0) {
    RecordWriter head(sizeof(tagUserInfoHead));
    head.U32(0, dwUserID + 5000).U32(4, dwUserID).U16(8, 3).U16(16, wTable).U16(18, wChair).U8(20, cbStatus);
    head.I64(21, lScore).I64(29, lBank);
    std::vector<BYTE> record = head.Data();
    if (!nick.empty()) {
        RecordWriter block(4 + nick.size() + 1);
        block.U16(0, WORD(nick.size() + 1)).U16(2, DTP_USER_NICKNAME).Text(4, nick.size() + 1, nick);
        record.insert(record.end(), block.Data().begin(), block.Data().end());
    }
    return record;
}

std::vector<BYTE> Status(DWORD dwUserID, WORD wTable, WORD wChair, BYTE cbStatus) {
    RecordWriter r(USER_STATUS_MIN_SIZE);
    r.U32(0, dwUserID).U16(4, wTable).U16(6, wChair).U8(8, cbStatus);
    return r.Data();
}

std::vector<BYTE> Score(DWORD dwUserID, int64 lScore) {
    RecordWriter r(USER_SCORE_MIN_SIZE);
    r.U32(0, dwUserID).I64(4, lScore);
    return r.Data();
}

std::vector<BYTE> Chat(WORD wLength, size_t nTextBytes) {
    RecordWriter r(GF_USER_CHAT_HEAD_SIZE + nTextBytes);
    r.U16(33, wLength);
    for (size_t i = 0; i < nTextBytes; ++i) r.U8(GF_USER_CHAT_HEAD_SIZE + i, BYTE('a' + i % 26));
    return r.Data();
}

// A text record: flags (or code) at 0, the text at nOffset, with or without its NUL.
std::vector<BYTE> TextRecord(WORD wFlags, size_t nOffset, const std::string& text, bool bTerminated = true) {
    std::vector<BYTE> r(nOffset + text.size() + (bTerminated ? 1 : 0), 0);
    r[0] = BYTE(wFlags);
    r[1] = BYTE(wFlags >> 8);
    std::copy(text.begin(), text.end(), r.begin() + nOffset);
    return r;
}

class RoomSinkTest : public NetSinkTest {
protected:
    void SetUp() override {
        NetSinkTest::SetUp();
        g_GlobalUnits.m_UserData.dwUserID = kSelf;
        g_GlobalUnits.m_wChairCount = 4;
    }
    ClientSocketSink* Sink() { return ClientSocketSink::GetInstance(); }
    tagRoomUserData* User(DWORD dwUserID) { return Sink()->GetUserManager().FindUserByUserID(dwUserID); }
    // Connects the room link to a listener that never answers, so that it stays up.
    void ConnectToSilentRoom() {
        ASSERT_TRUE(m_Listener.Ok());
        ASSERT_TRUE(Sink()->ConnectServer("127.0.0.1", m_Listener.Port()));
    }
    void ClearDialogs() {
        RemoveAlertMessageLayers(m_pScene);
        LoadLayer::Remove(m_pScene);
    }

    loopback::Listener m_Listener;
};

TEST_F(RoomSinkTest, SizeRulesRefuseShortOrMissizedRecords) {
    AttachView();
    struct Case {
        WORD wMain, wSub;
        std::vector<BYTE> data;
        bool bAccepted;
    };
    const std::vector<BYTE> none;
    const Case cases[] = {
        {1, 101, std::vector<BYTE>(1), false},
        {1, 101, std::vector<BYTE>(2), true},
        {2, 101, std::vector<BYTE>(9), false},
        {2, 101, std::vector<BYTE>(10), true},
        {3, 100, std::vector<BYTE>(56), false},
        {3, 100, std::vector<BYTE>(57), true},
        {3, 101, std::vector<BYTE>(31), false},
        {3, 101, std::vector<BYTE>(32), true},
        {3, 102, std::vector<BYTE>(8), false},
        {3, 102, std::vector<BYTE>(9), true},
        {5, 102, std::vector<BYTE>(1), false},
        {5, 102, std::vector<BYTE>(3), false},
        {5, 102, std::vector<BYTE>(2), true},
        {5, 103, std::vector<BYTE>(129), false},
        {5, 103, std::vector<BYTE>(131), false},
        {5, 103, std::vector<BYTE>(130), true},
        {5, 104, std::vector<BYTE>(131), false},
        {5, 104, std::vector<BYTE>(133), false},
        {5, 104, std::vector<BYTE>(132), true},
        {100, 100, std::vector<BYTE>(1), false},
        {100, 100, std::vector<BYTE>(3), false},
        {100, 100, std::vector<BYTE>(2), true},
        {100, 400, std::vector<BYTE>(50), false},
        {100, 400, Chat(0, 0), true},
        {100, 400, Chat(0, 1), false},
        {100, 400, Chat(5, 5), true},
        {100, 400, Chat(5, 4), false},
        {100, 400, Chat(0xFFFF, 10), false},
        // No size rule: short messages are accepted and read no further than they reach.
        {3, 103, none, true},
        {3, 106, std::vector<BYTE>(3), true},
        {1000, 1, none, true},
        {1000, 1, std::vector<BYTE>(1), true},
        {4, 100, none, true},
        {4, 100, std::vector<BYTE>(1), true},
        {4, 100, std::vector<BYTE>{40, 0, 1}, true},
        {4, 101, std::vector<BYTE>(3), true},
        {100, 200, none, true},
        {100, 300, std::vector<BYTE>(1), true},
        {100, 101, none, true},
        {100, 103, none, true},
        {200, 7, none, true},
        {102, 1, none, true},
        {11, 5, none, true},
        {77, 1, none, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.bAccepted, FeedRoom(c.wMain, c.wSub, c.data))
            << "main " << c.wMain << " sub " << c.wSub << " size " << c.data.size();
    }
}

TEST_F(RoomSinkTest, UsersComeIntoTheListAndOnlyLaterOnesReachTheView) {
    TestGameView* pView = AttachView();
    g_GlobalUnits.m_UserData.lScore = 123;

    // Announced before the own user: listed, but no chair slot and no view call.
    ASSERT_TRUE(FeedRoom(3, 100, UserCome(kOther, 0, 1, US_READY)));
    ASSERT_TRUE(FeedRoom(3, 100, UserCome(kSelf, INVALID_TABLE, INVALID_CHAIR, US_FREE, "me", 500, 700)));
    EXPECT_EQ(User(kSelf), Sink()->GetSelfUserItem());
    EXPECT_STREQ("me", User(kSelf)->szNickName);
    EXPECT_EQ(700, g_GlobalUnits.m_UserData.lBankScore);
    EXPECT_EQ(123, g_GlobalUnits.m_UserData.lScore);
    EXPECT_TRUE(pView->m_Events.empty());
    for (tagRoomUserData* p : g_GlobalUnits.m_pTableUserItem) EXPECT_EQ(nullptr, p);

    // After the own user: a seated newcomer gets a slot and reaches the view.
    ASSERT_TRUE(FeedRoom(3, 100, UserCome(kThird, 2, 3, US_PLAYING, "third", 900)));
    ASSERT_EQ(1u, pView->m_Events.size());
    EXPECT_EQ("enter", pView->m_Events[0].strKind);
    EXPECT_EQ(kThird, pView->m_Events[0].dwUserID);
    EXPECT_EQ(3, pView->m_Events[0].wValue);
    EXPECT_TRUE(pView->m_Events[0].bPlaying);
    EXPECT_EQ(User(kThird), g_GlobalUnits.m_pTableUserItem[g_GlobalUnits.ChairToViewSeat(3)]);

    // A repeated announcement changes nothing and tells nobody.
    ASSERT_TRUE(FeedRoom(3, 100, UserCome(kThird, 5, 0, US_FREE, "renamed", 1)));
    EXPECT_EQ(1u, pView->m_Events.size());
    EXPECT_EQ(2, User(kThird)->wTableID);
    EXPECT_EQ(900, User(kThird)->lScore);
    EXPECT_STREQ("third", User(kThird)->szNickName);
    EXPECT_EQ(3u, Sink()->GetUserManager().GetUserCount());
}

TEST_F(RoomSinkTest, StatusMessagesSeatUsersNotifyTheViewAndOpenTheGame) {
    ASSERT_TRUE(FeedRoom(3, 100, UserCome(kSelf, INVALID_TABLE, INVALID_CHAIR, US_FREE)));
    ASSERT_TRUE(FeedRoom(3, 100, UserCome(kOther, INVALID_TABLE, INVALID_CHAIR, US_FREE)));
    ASSERT_TRUE(FeedRoom(3, 100, UserCome(kThird, INVALID_TABLE, INVALID_CHAIR, US_FREE)));
    TestGameView* pView = AttachView();

    // Another user sits down while the own user has no table: nobody is told.
    ASSERT_TRUE(FeedRoom(3, 102, Status(kOther, 3, 2, US_SIT)));
    EXPECT_TRUE(pView->m_Events.empty());
    EXPECT_FALSE(Sink()->m_bInGame);

    // The own user gets a seat: the view hears of it and the game opens.
    LoadLayer::Show(m_pScene);
    ASSERT_TRUE(FeedRoom(3, 102, Status(kSelf, 3, 1, US_SIT)));
    EXPECT_TRUE(Sink()->m_bInGame);
    EXPECT_FALSE(HasLoadLayer(m_pScene));
    EXPECT_EQ(1, g_GlobalUnits.m_wMeChairID);
    ASSERT_EQ(1u, pView->Of("status").size());
    EXPECT_EQ(kSelf, pView->Of("status")[0].dwUserID);

    // A neighbour changes status in place; a third user sits down at the table.
    ASSERT_TRUE(FeedRoom(3, 102, Status(kOther, 3, 2, US_READY)));
    ASSERT_TRUE(FeedRoom(3, 102, Status(kThird, 3, 0, US_PLAYING)));
    auto enters = pView->Of("enter");
    ASSERT_EQ(1u, enters.size());
    EXPECT_EQ(kThird, enters[0].dwUserID);
    EXPECT_EQ(0, enters[0].wValue);
    EXPECT_TRUE(enters[0].bPlaying);
    EXPECT_EQ(3u, pView->Of("status").size());

    // A neighbour stands up: reported as leaving the chair he had.
    ASSERT_TRUE(FeedRoom(3, 102, Status(kOther, INVALID_TABLE, INVALID_CHAIR, US_FREE)));
    auto leaves = pView->Of("leave");
    ASSERT_EQ(1u, leaves.size());
    EXPECT_EQ(kOther, leaves[0].dwUserID);
    EXPECT_EQ(2, leaves[0].wValue);

    // The own user moves to another chair of the table: the game opens again.
    LoadLayer::Show(m_pScene);
    ASSERT_TRUE(FeedRoom(3, 102, Status(kSelf, 3, 2, US_SIT)));
    EXPECT_FALSE(HasLoadLayer(m_pScene));

    // The same seat again while the game runs: nothing opens; after a lost link it does.
    LoadLayer::Show(m_pScene);
    ASSERT_TRUE(FeedRoom(3, 102, Status(kSelf, 3, 2, US_PLAYING)));
    EXPECT_TRUE(HasLoadLayer(m_pScene));
    Sink()->m_bInGame = false;
    ASSERT_TRUE(FeedRoom(3, 102, Status(kSelf, 3, 2, US_PLAYING)));
    EXPECT_FALSE(HasLoadLayer(m_pScene));
    EXPECT_TRUE(Sink()->m_bInGame);

    // Unknown users are ignored.
    EXPECT_TRUE(FeedRoom(3, 102, Status(99999, 1, 1, US_SIT)));

    // The own user leaves the room: the record goes, later scores for him are ignored.
    g_GlobalUnits.m_UserData.lScore = 5;
    ASSERT_TRUE(FeedRoom(3, 102, Status(kSelf, 3, 2, US_NULL)));
    EXPECT_EQ(nullptr, Sink()->GetSelfUserItem());
    EXPECT_EQ(nullptr, User(kSelf));
    ASSERT_TRUE(FeedRoom(3, 101, Score(kSelf, 777)));
    EXPECT_EQ(5, g_GlobalUnits.m_UserData.lScore);
}

TEST_F(RoomSinkTest, UserBackFromOfflineAtTheOwnSeatWhilePlayingReopensTheGame) {
    ASSERT_TRUE(FeedRoom(3, 100, UserCome(kSelf, 1, 0, US_PLAYING)));
    ASSERT_TRUE(FeedRoom(3, 100, UserCome(kOther, INVALID_TABLE, INVALID_CHAIR, US_FREE)));
    Sink()->m_bInGame = true;
    LoadLayer::Show(m_pScene);
    ASSERT_TRUE(FeedRoom(3, 102, Status(kOther, 1, 0, US_OFFLINE)));
    EXPECT_FALSE(HasLoadLayer(m_pScene));
}

TEST_F(RoomSinkTest, ScoresUpdateTheRecordsTheOwnRecordAndTheViewOfTheOwnTable) {
    ASSERT_TRUE(FeedRoom(3, 100, UserCome(kSelf, 1, 0, US_PLAYING, "", 10, 20)));
    ASSERT_TRUE(FeedRoom(3, 100, UserCome(kOther, 1, 1, US_PLAYING)));
    ASSERT_TRUE(FeedRoom(3, 100, UserCome(kThird, 2, 1, US_PLAYING)));
    TestGameView* pView = AttachView();
    g_GlobalUnits.m_UserData.lRoomValue2 = 9;

    ASSERT_TRUE(FeedRoom(3, 101, Score(kOther, 4000)));
    EXPECT_EQ(4000, User(kOther)->lScore);
    ASSERT_TRUE(FeedRoom(3, 101, Score(kThird, 1)));  // another table: no view call
    ASSERT_TRUE(FeedRoom(3, 101, Score(kSelf, -250)));
    EXPECT_EQ(-250, g_GlobalUnits.m_UserData.lScore);
    EXPECT_EQ(20, g_GlobalUnits.m_UserData.lBankScore);
    EXPECT_EQ(0, g_GlobalUnits.m_UserData.lRoomValue2);

    auto scores = pView->Of("score");
    ASSERT_EQ(2u, scores.size());
    EXPECT_EQ(kOther, scores[0].dwUserID);
    EXPECT_EQ(1, scores[0].wValue);
    EXPECT_TRUE(scores[0].bPlaying);
    EXPECT_EQ(kSelf, scores[1].dwUserID);
    EXPECT_TRUE(FeedRoom(3, 101, Score(424242, 1)));
}

TEST_F(RoomSinkTest, FrameAndGameMessagesReachTheViewAndCancelTheWatchdog) {
    // No view: dropped, the link stays.
    EXPECT_TRUE(FeedRoom(100, 101, {1, 2}));
    EXPECT_TRUE(FeedRoom(200, 3, {1}));
    EXPECT_FALSE(Sink()->m_bInGame);

    TestGameView* pView = AttachView();
    FrameGameView::s_nReconnectAttempts = 3;
    ASSERT_TRUE(FeedRoom(100, 100, {7, 0}));
    EXPECT_EQ(7, pView->GetGameStatus());
    ASSERT_TRUE(FeedRoom(100, 101, {9, 8, 7}));
    EXPECT_TRUE(Sink()->m_bInGame);
    EXPECT_EQ(0, FrameGameView::s_nReconnectAttempts);
    auto scenes = pView->Of("scene");
    ASSERT_EQ(1u, scenes.size());
    EXPECT_EQ(7, scenes[0].wValue);
    EXPECT_EQ((std::vector<BYTE>{9, 8, 7}), scenes[0].data);

    ASSERT_TRUE(FeedRoom(200, 12, {4, 5}));
    pView->m_bGameResult = false;
    EXPECT_FALSE(FeedRoom(200, 13, {}));
    auto games = pView->Of("game");
    ASSERT_EQ(2u, games.size());
    EXPECT_EQ(12, games[0].wValue);
    EXPECT_EQ((std::vector<BYTE>{4, 5}), games[0].data);
    pView->m_bGameResult = true;

    // Every frame, game, ignored-102 or mobile message stops the watchdog; user messages don't.
    ConnectToSilentRoom();
    for (WORD wMain : {WORD(100), WORD(102), WORD(200), WORD(5)}) {
        pView->StartNetWatchdog();
        testsupport::advance(1.5f);
        ASSERT_TRUE(FeedRoom(wMain, 77, {}));
        testsupport::advance(1.0f);
        EXPECT_FALSE(HasLoadLayer(m_pScene)) << wMain;
    }
    pView->StartNetWatchdog();
    testsupport::advance(1.5f);
    ASSERT_TRUE(FeedRoom(3, 101, Score(kOther, 1)));
    testsupport::advance(1.0f);
    EXPECT_TRUE(HasLoadLayer(m_pScene));
    EXPECT_EQ(1u, pView->Of("mobile").size());
}

TEST_F(RoomSinkTest, MobileMessagesUpdateTasksAndReachTheView) {
    TestGameView* pView = AttachView();
    EveryTaskDef task = {};
    task.wTaskID = 31;
    g_GlobalUnits.m_vecDailyTask.assign(1, task);
    ASSERT_TRUE(FeedRoom(5, 102, {31, 0}));
    EXPECT_EQ(2, g_GlobalUnits.m_vecDailyTask[0].cbTaskStatus);
    std::vector<BYTE> error(MOBILE_ERROR_SIZE, 0);
    error[0] = 31;
    error[2] = 7;  // the upper half is not part of the task id
    ASSERT_TRUE(FeedRoom(5, 104, error));
    EXPECT_EQ(1, g_GlobalUnits.m_vecDailyTask[0].cbTaskStatus);
    g_GlobalUnits.m_vecDailyTask.clear();
    auto mobiles = pView->Of("mobile");
    ASSERT_EQ(2u, mobiles.size());
    EXPECT_EQ(104, mobiles[1].wValue);
}

TEST_F(RoomSinkTest, FailureTextsAreShown) {
    TestGameView* pView = AttachView();
    struct Case {
        const char* pszName;
        WORD wMain, wSub;
        std::vector<BYTE> data;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"logon refused", 1, 101, TextRecord(3, 2, "房间人数已满"), {"房间人数已满"}},
        {"logon refused without NUL", 1, 101, TextRecord(3, 2, "abc", false), {"abc"}},
        {"logon error 0 shows nothing", 1, 101, TextRecord(0, 2, "hidden"), {}},
        {"sit failed", 3, 103, TextRecord(0, 4, "座位已有人"), {"座位已有人"}},
        {"request failed", 3, 106, TextRecord(0, 4, "请求失败", false), {"请求失败"}},
        {"sit failed, short", 3, 103, {1, 2}, {""}},
        {"logged in elsewhere", 1000, 1, TextRecord(0x100, 2, ""), {"你的账号在其他地方登陆！"}},
        {"other system message", 1000, 1, TextRecord(0x001, 2, ""), {}},
        {"out of beans", 100, 200, TextRecord(0x200, 2, ""), {"您的乐豆不足，不能继续游戏！"}},
        {"frame notice without flag", 100, 200, TextRecord(0x001, 2, ""), {}},
        {"frame system message", 100, 300, TextRecord(0x200, 4, "游戏维护中"), {"游戏维护中"}},
        {"frame system message, short", 100, 300, {0, 2}, {""}},
    };
    for (const Case& c : cases) {
        ClearDialogs();
        LoadLayer::Show(m_pScene);
        ASSERT_TRUE(FeedRoom(c.wMain, c.wSub, c.data)) << c.pszName;
        EXPECT_EQ(c.texts, AlertTexts(m_pScene)) << c.pszName;
    }

    ClearDialogs();
    Sink()->SendLogon();  // no room address kept: no connection
    EXPECT_EQ(std::vector<std::string>{"网络连接失败"}, AlertTexts(m_pScene));

    ClearDialogs();
    pView->m_nGamePhase = 2;
    pView->ConfirmExit();
    EXPECT_EQ(std::vector<std::string>{"您要强退游戏吗？"}, AlertTexts(m_pScene));
    for (int nPhase : {0, 5}) {
        pView->m_nGamePhase = nPhase;
        pView->keyBackClicked();
        EXPECT_EQ(std::vector<std::string>{"您确定要退出游戏吗？"}, AlertTexts(m_pScene)) << nPhase;
    }
}

TEST_F(RoomSinkTest, WatchdogShowsTheOverlayThenGivesUpAndReconnects) {
    TestGameView* pView = AttachView();
    ConnectToSilentRoom();
    pView->SendGameCmd(3);
    testsupport::advance(1.5f);
    pView->SendGameData(4, "x", 1);  // a second send restarts the wait
    testsupport::advance(1.5f);
    EXPECT_FALSE(HasLoadLayer(m_pScene));
    testsupport::advance(0.6f);
    EXPECT_TRUE(HasLoadLayer(m_pScene));

    // 15 s more without an answer: the link is given up and the first attempt starts.
    testsupport::advance(14.8f);
    EXPECT_EQ(0, FrameGameView::s_nReconnectAttempts);
    testsupport::advance(0.4f);
    EXPECT_FALSE(HasLoadLayer(m_pScene));
    EXPECT_EQ(std::vector<std::string>{"网络连接失败"}, AlertTexts(m_pScene));
    EXPECT_EQ(1, FrameGameView::s_nReconnectAttempts);
    EXPECT_EQ(1, pView->m_nReconnects);
    EXPECT_EQ(std::vector<std::string>{"网络不稳定，正在重新连接中..."}, LabelTexts(pView, RECONNECT_NOTICE_TAG));

    // 5 s later the notice gives way to the failure text (and the retry button).
    testsupport::advance(4.9f);
    EXPECT_TRUE(pView->IsReconnectNoticeShown());
    testsupport::advance(0.2f);
    EXPECT_EQ(std::vector<std::string>{"网络连接失败，请点击重试！"}, LabelTexts(pView, RECONNECT_NOTICE_TAG));

    // Retries 2 to 4 show the notice again; the fifth advises offline play and starts over.
    for (int nAttempt = 2; nAttempt <= 4; ++nAttempt) {
        pView->ShowReconnecting(nullptr);
        EXPECT_EQ(nAttempt, FrameGameView::s_nReconnectAttempts);
        EXPECT_EQ(std::vector<std::string>{"网络不稳定，正在重新连接中..."}, LabelTexts(pView, RECONNECT_NOTICE_TAG));
    }
    RemoveAlertMessageLayers(m_pScene);
    pView->ShowReconnecting(nullptr);
    EXPECT_EQ(0, FrameGameView::s_nReconnectAttempts);
    EXPECT_EQ(4, pView->m_nReconnects);
    EXPECT_EQ(std::vector<std::string>{"您的网络不太给力，请尝试用单机版进行游戏！"}, AlertTexts(m_pScene));
    pView->ShowReconnecting(nullptr);
    EXPECT_EQ(1, FrameGameView::s_nReconnectAttempts);
}

TEST_F(RoomSinkTest, SinglePlayerSendsArmNoWatchdog) {
    TestGameView* pView = AttachView();
    g_GlobalUnits.m_bSingleMode = true;
    EXPECT_FALSE(pView->SendGameCmd(1));
    EXPECT_FALSE(pView->SendMobileCmd(102));
    testsupport::advance(3.0f);
    EXPECT_FALSE(HasLoadLayer(m_pScene));
}

TEST_F(RoomSinkTest, LostLinkStartsOneReconnectAndEndsTheGame) {
    TestGameView* pView = AttachView();
    Sink()->m_bInGame = true;
    EXPECT_TRUE(Sink()->OnSocketClose());
    EXPECT_FALSE(Sink()->m_bInGame);
    EXPECT_EQ(1, FrameGameView::s_nReconnectAttempts);
    EXPECT_TRUE(pView->IsReconnectNoticeShown());
    EXPECT_TRUE(Sink()->OnSocketClose());
    EXPECT_EQ(1, FrameGameView::s_nReconnectAttempts);
}

TEST_F(RoomSinkTest, SceneRequestsBackOff) {
    TestGameView* pView = AttachView();
    pView->RequestGameScene();
    const struct {
        float fAt;
        int nCount;
    } steps[] = {{0.95f, 0},  {1.05f, 1},  {2.95f, 1}, {3.05f, 2}, {6.95f, 2}, {7.05f, 3},
                 {14.95f, 3}, {15.05f, 4}, {30.9f, 4}, {31.1f, 5}, {70.0f, 5}};
    float fNow = 0;
    for (const auto& s : steps) {
        testsupport::advance(s.fAt - fNow, 0.01f);
        fNow = s.fAt;
        EXPECT_EQ(s.nCount, pView->m_nSceneRequestCount) << "at " << s.fAt;
    }

    // A user score ends the requests.
    pView->RequestGameScene();
    testsupport::advance(0.5f);
    ASSERT_TRUE(FeedRoom(3, 100, UserCome(kSelf, 1, 0, US_SIT)));
    ASSERT_TRUE(FeedRoom(3, 101, Score(kSelf, 1)));
    testsupport::advance(10.0f);
    EXPECT_EQ(0, pView->m_nSceneRequestCount);
}

TEST_F(RoomSinkTest, OwnUserLookupsOfTheView) {
    TestGameView* pView = AttachView();
    EXPECT_EQ(INVALID_CHAIR, pView->GetSelfChairID());
    EXPECT_EQ(nullptr, pView->GetSelfUserData());
    for (WORD wChair = 0; wChair < 4; ++wChair) EXPECT_EQ(nullptr, pView->GetTableUserData(wChair));

    ASSERT_TRUE(FeedRoom(3, 100, UserCome(kSelf, 2, 1, US_SIT)));
    ASSERT_TRUE(FeedRoom(3, 100, UserCome(kOther, 2, 3, US_SIT)));
    ASSERT_TRUE(FeedRoom(3, 100, UserCome(kThird, 1, 3, US_SIT)));
    EXPECT_EQ(1, pView->GetSelfChairID());
    EXPECT_EQ(User(kOther), pView->GetTableUserData(3));
    EXPECT_EQ(nullptr, pView->GetTableUserData(0));

    // Own user gone while the view runs.
    ASSERT_TRUE(FeedRoom(3, 102, Status(kSelf, 2, 1, US_NULL)));
    EXPECT_EQ(INVALID_CHAIR, pView->GetSelfChairID());
    EXPECT_EQ(nullptr, pView->GetTableUserData(3));
}

TEST_F(RoomSinkTest, LeavingTheRoomForgetsTheOwnRecordWhicheverComesFirst) {
    ASSERT_TRUE(FeedRoom(3, 100, UserCome(kSelf, 2, 1, US_SIT)));
    ASSERT_TRUE(FeedRoom(3, 100, UserCome(kOther, 2, 3, US_SIT)));
    AttachView();
    Sink()->CloseRoom();
    EXPECT_EQ(nullptr, Sink()->GetSelfUserItem());
    EXPECT_EQ(nullptr, Sink()->GetFrameGameView());
    EXPECT_EQ(1u, Sink()->GetUserManager().GetUserCount());
    Sink()->ResetUserItems();
    EXPECT_EQ(0u, Sink()->GetUserManager().GetUserCount());

    // The hall's order: the records are freed before the room is closed.
    ASSERT_TRUE(FeedRoom(3, 100, UserCome(kSelf, 2, 1, US_SIT)));
    Sink()->ResetUserItems();
    EXPECT_EQ(nullptr, Sink()->GetSelfUserItem());
    Sink()->CloseRoom();
    EXPECT_EQ(0u, Sink()->GetUserManager().GetUserCount());
}

TEST_F(RoomSinkTest, LeavingTheGameAndDestroyingTheViewDetachIt) {
    TestGameView* pView = AttachView();
    Sink()->m_bInGame = true;
    pView->OnExitGame(nullptr);
    EXPECT_TRUE(pView->m_bExiting);
    EXPECT_FALSE(Sink()->m_bInGame);
    EXPECT_EQ(nullptr, Sink()->GetFrameGameView());

    TestGameView* pSecond = AttachView();
    ASSERT_EQ(pSecond, Sink()->GetFrameGameView());
    pSecond->SendMobileCmd(200);  // a lobby request: the lobby sink hangs under the view
    LobbySocketSink* pLobby = LobbySocketSink::GetInstance();
    ASSERT_EQ(pSecond, pLobby->GetOwnerNode());
    pSecond->removeFromParentAndCleanup(true);
    testsupport::tick(0);  // the autorelease pool lets it go
    EXPECT_EQ(nullptr, Sink()->GetFrameGameView());
    EXPECT_EQ(nullptr, pLobby->GetOwnerNode());
    EXPECT_EQ(nullptr, pLobby->getParent());
    EXPECT_FALSE(pLobby->SendMobileCmd(200));  // no lobby to reach; nothing touches the view
}

// The room may report the seat once more after the player left the game (the status was on its
// way before the room heard of the leaving): that must not put the game view back over the table
// screen. The room's own word on the seat ends the wait; a lost link or a new sit request too.
TEST_F(RoomSinkTest, AStatusOfTheSeatJustLeftDoesNotReopenTheGame) {
    ASSERT_TRUE(FeedRoom(3, 100, UserCome(kSelf, 3, 1, US_PLAYING)));
    TestGameView* pView = AttachView();
    Sink()->m_bInGame = true;
    pView->OnExitGame(nullptr);
    ASSERT_FALSE(Sink()->m_bInGame);

    LoadLayer::Show(m_pScene);
    ASSERT_TRUE(FeedRoom(3, 102, Status(kSelf, 3, 1, US_READY)));
    ASSERT_TRUE(FeedRoom(3, 102, Status(kSelf, 3, 1, US_PLAYING)));
    EXPECT_TRUE(HasLoadLayer(m_pScene)) << "the game opened again";
    EXPECT_FALSE(Sink()->m_bInGame);

    // The room stands him up; sitting down again opens the game as always.
    ASSERT_TRUE(FeedRoom(3, 102, Status(kSelf, INVALID_TABLE, INVALID_CHAIR, US_FREE)));
    ASSERT_TRUE(FeedRoom(3, 102, Status(kSelf, 3, 1, US_SIT)));
    EXPECT_FALSE(HasLoadLayer(m_pScene));
    EXPECT_TRUE(Sink()->m_bInGame);

    // A move to another chair, a lost link or a new sit request each end the wait for the
    // room's word: the seat repeated after them opens the game as it would after a reconnect.
    struct End {
        std::function<void()> action;
        WORD wChairAfter;
    };
    const std::vector<End> ends = {
        {[&] { ASSERT_TRUE(FeedRoom(3, 102, Status(kSelf, 3, 2, US_SIT))); }, 2},
        {[&] { Sink()->OnSocketClose(); }, 1},
        {[&] { Sink()->SendSitDown(3, 1); }, 1},
    };
    for (size_t i = 0; i < ends.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(FeedRoom(3, 102, Status(kSelf, 3, 1, US_SIT)));
        Sink()->SendLeaveGame();
        Sink()->m_bInGame = false;
        ends[i].action();
        Sink()->m_bInGame = false;
        LoadLayer::Show(m_pScene);
        ASSERT_TRUE(FeedRoom(3, 102, Status(kSelf, 3, ends[i].wChairAfter, US_PLAYING)));
        EXPECT_FALSE(HasLoadLayer(m_pScene));
        EXPECT_TRUE(Sink()->m_bInGame);
    }
}

// After the room says the account logged on elsewhere, the client leaves the link closed: a
// logon of its own would throw the other session out, which would do the same in turn. Only
// the player's tap on "connect again" (or a new room entry) logs on again.
TEST_F(RoomSinkTest, LoggedOnElsewhereTheClientDoesNotReconnectByItself) {
    TestGameView* pView = AttachView();
    ConnectToSilentRoom();
    Sink()->m_bInGame = true;
    ASSERT_TRUE(FeedRoom(1000, 1, TextRecord(0x100, 2, "")));
    ClientSocketSink::GetClientThread()->update(0);  // the pump reports the close
    EXPECT_EQ(std::vector<std::string>{"你的账号在其他地方登陆！"}, AlertTexts(m_pScene));
    EXPECT_FALSE(ClientSocketSink::GetClientThread()->IsConnected());
    EXPECT_FALSE(Sink()->m_bInGame);

    pView->SendGameCmd(3);  // a send while closed, and the watchdog's whole wait after it
    testsupport::advance(30.0f);
    EXPECT_FALSE(ClientSocketSink::GetClientThread()->IsConnected());
    EXPECT_EQ(0, pView->m_nReconnects);
    EXPECT_EQ(0, FrameGameView::s_nReconnectAttempts);

    pView->ShowReconnecting(pView);  // the player's tap
    EXPECT_TRUE(ClientSocketSink::GetClientThread()->IsConnected());
    EXPECT_EQ(1, pView->m_nReconnects);
}

TEST_F(RoomSinkTest, ChatTextGoesToOneNoticeBar) {
    TestGameView* pView = AttachView();
    std::vector<BYTE> chat = Chat(5, 5);
    chat[GF_USER_CHAT_HEAD_SIZE + 2] = 0;  // a NUL inside ends the text
    ASSERT_TRUE(FeedRoom(100, 400, chat));
    ASSERT_NE(nullptr, pView->m_pTopLayer);
    TopLayer* pBar = pView->m_pTopLayer;
    ASSERT_TRUE(FeedRoom(100, 400, Chat(3, 3)));
    EXPECT_EQ(pBar, pView->m_pTopLayer);
    EXPECT_EQ(pView, pBar->getParent());
    EXPECT_EQ((std::vector<std::string>{"ab", "abc"}), pBar->m_vecMessage);
}

TEST_F(RoomSinkTest, AViewWithoutOverridesRunsOnTheDefaults) {
    IGameView* pView = new IGameView(m_pScene);
    pView->init();
    pView->autorelease();
    Sink()->SetFrameGameView(pView);
    EXPECT_FALSE(pView->OnFrameEvent());
    const std::vector<std::pair<WORD, WORD>> commands = {{3, 100},   {3, 100},   {3, 101}, {3, 102},
                                                         {100, 100}, {100, 101}, {200, 1}, {5, 77}};
    const std::vector<std::vector<BYTE>> payloads = {UserCome(kSelf, 1, 0, US_SIT),
                                                     UserCome(kOther, 1, 1, US_PLAYING),
                                                     Score(kOther, 5),
                                                     Status(kOther, 1, 1, US_FREE),
                                                     {9, 0},
                                                     {1, 2},
                                                     {3},
                                                     {4}};
    for (size_t i = 0; i < commands.size(); ++i)
        EXPECT_TRUE(FeedRoom(commands[i].first, commands[i].second, payloads[i])) << i;
    EXPECT_EQ(9, pView->GetGameStatus());

    // The game status is shared by every view.
    pView->SetGameStatus(4);
    IGameView* pOther = new IGameView(m_pScene);
    pOther->init();
    pOther->autorelease();
    EXPECT_EQ(4, pOther->GetGameStatus());

    // Popups: entered with the view as listener, opened, and hidden again for reuse.
    GameUILayer* pPopup = new GameUILayer(m_pScene);
    pPopup->init();
    pPopup->autorelease();
    pView->OnPopupEnter(pPopup);
    pView->OnPopupOpen(pPopup);
    EXPECT_FALSE(pPopup->IsHidden());
    pView->OnPopupClose(pPopup);
    testsupport::advance(0.5f);
    EXPECT_TRUE(pPopup->IsHidden());
    EXPECT_EQ(m_pScene, pPopup->getParent());
}


// A room address that neither accepts nor refuses does not hold the window: the connect goes
// on in the background while frames turn, the logon waits for the link, and when the address's
// second is over the wait ends with the failure message, as for a refused room.
TEST_F(RoomSinkTest, ARoomThatDoesNotAnswerEndsInTheFailureMessageWithoutHoldingTheWindow) {
    loopback::BlackHole hole;
    ASSERT_TRUE(hole.Ok());
    g_GlobalUnits.m_UserData.dwUserID = kSelf;
    LoadLayer::Show(m_pScene);
    typedef std::chrono::steady_clock Clock;
    const Clock::time_point start = Clock::now();
    EXPECT_TRUE(Sink()->ConnectServer("127.0.0.1", hole.Port()));
    Sink()->SendLogon();  // waits for the link
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(900));
    EXPECT_TRUE(ClientSocketSink::GetClientThread()->IsConnecting());
    EXPECT_TRUE(AlertTexts(m_pScene).empty());

    Clock::time_point last = Clock::now();
    double longest = 0;
    ASSERT_TRUE(TickUntil(
        [&] {
            const Clock::time_point now = Clock::now();
            longest = std::max(longest, std::chrono::duration<double>(now - last).count());
            last = now;
            return !AlertTexts(m_pScene).empty();
        },
        1.0f / 33));
    EXPECT_LT(longest, 0.9) << "a frame waited for the room (an address waits 1 s)";
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(950)) << "the address has its second";
    EXPECT_EQ(std::vector<std::string>{"网络连接失败"}, AlertTexts(m_pScene));
    EXPECT_FALSE(HasLoadLayer(m_pScene));
    EXPECT_FALSE(ClientSocketSink::GetClientThread()->IsConnected());
    EXPECT_FALSE(ClientSocketSink::GetClientThread()->IsConnecting());
}

}  // namespace
