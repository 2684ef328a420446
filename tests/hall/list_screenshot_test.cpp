// Pictures of the room list and the table list as the player sees them over the hall, drawn
// off-screen by the window's renderer with the generated art. Only when HALL_SCREENSHOT_DIR
// names a folder; the PNG files are written there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "../net/net_sink_support.h"
#include "GameRoom.h"
#include "GameTable.h"
#include "GlobalUnits.h"
#include "LobbyLayer.h"
#include "LobbyViewManager.h"
#include "LockPassWord.h"
#include "LoginLayer.h"
#include "NetCommands.h"
#include "ScreenshotSupport.h"
#include "TableLock.h"
#include "screens_test_support.h"

using namespace cocos2d;
using testsupport::advance;
using testsupport::tick;

namespace {

tagGameServer Room(WORD wSort, const char* pszName, int nOnline, int nMinScore) {
    tagGameServer s;
    std::memset(&s, 0, sizeof(s));
    s.wKindID = 163;
    s.wRoomSortID = wSort;
    s.nOnLineCount = nOnline;
    s.lMinEnterScore = nMinScore;
    std::strncpy(s.szServerName, pszName, sizeof(s.szServerName) - 1);
    return s;
}

class ListScreenshotTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        m_dir = testsupport::screenshotDir();
        if (m_dir.empty()) GTEST_SKIP() << "HALL_SCREENSHOT_DIR is not set";
        EngineTest::SetUp();
        nettest::ResetNetState();
        testsupport::installOffscreenBackend("screenshot");
    }

    void TearDown() override {
        if (m_dir.empty()) return;
        nettest::ResetNetState();
        g_GlobalUnits.m_vecNotice.clear();
        EngineTest::TearDown();
        testsupport::restoreNullBackend();
    }

    void Save(const char* pszName) { testsupport::saveScreenshot(m_dir + pszName); }

    std::string m_dir;
};

TEST_F(ListScreenshotTest, RoomListAndTableList) {
    CCScene* pScene = nullptr;
    LobbyLayer* pHall = screentest::OpenHallAfterLogon(pScene, 800123);
    ASSERT_NE(pHall, nullptr);
    pHall->SetFunctionVisible(true);
    tagNoticeItem notice;
    std::memset(&notice, 0, sizeof(notice));
    std::strcpy(notice.szText, "欢迎来到游戏大厅，祝您游戏愉快！");
    g_GlobalUnits.m_vecNotice = {notice};
    g_GlobalUnits.m_nNoticeIndex = 0;

    const tagGameServer rooms[] = {Room(3, "通比高手房", 85, 100000), Room(1, "通比新手房", 8, 0),
                                   Room(2, "通比初级房", 24, 5000), Room(4, "通比大师房", 33, 1000000)};
    g_GlobalUnits.m_ServerListManager.InsertGameServer(rooms, 4);
    CLobbyViewManager* m = CLobbyViewManager::getInstance();
    m->ShowGameRoom(163);
    advance(0.6f);
    for (int i = 0; i < 300; ++i) tick(0.01f);  // the announcement runs in
    Save("room_list.png");

    // A four-seat room: players, ready hands, a playing and a locked table.
    struct Seat {
        const char* pszName;
        WORD wTable, wChair;
        BYTE cbStatus;
        int64 lScore;
        WORD wGender;
        BYTE cbClass;
    } seats[] = {{"快乐的小鱼", 0, 0, US_READY, 150000, 0, 0},  {"风清扬", 0, 2, US_SIT, 9000, 1, 0},
                 {"牛气冲天大老板", 1, 1, US_PLAYING, 2000000, 0, 6}, {"一路发", 1, 3, US_PLAYING, 500, 1, 0},
                 {"WMWMWMWMWMWMWMWMW", 2, 0, US_SIT, 60000000, 0, 6}, {"金牌玩家", 2, 1, US_SIT, 60000, 0, 6},
                 {"好运来", 3, 1, US_READY, 120000, 1, 0}};
    DWORD dwUserID = 900001;
    for (const Seat& s : seats)
        screentest::AddRoomUser({dwUserID++, s.pszName, s.wTable, s.wChair, s.cbStatus, s.lScore, s.wGender, s.cbClass});
    g_GlobalUnits.m_wChairCount = 4;
    g_GlobalUnits.m_wTableCount = 9;
    m->SetKindID(163);
    const BYTE tables[] = {3, 0, 0, 0, 0, 1, 1, 0};
    m->OnTableInfo(tables, sizeof(tables));
    m->OnRoomLogonFinish();
    m->ShowGameTable();
    advance(0.6f);
    Save("table_list.png");

    // The table dialogs over the list: the lock setting and a locked table's password.
    TableLock* pLock = TableLock::create(pScene);
    ASSERT_NE(pLock, nullptr);
    tick(0);
    Save("table_lock.png");
    pScene->removeChild(pLock, true);
    LockPassWord* pPassword = LockPassWord::create(pScene);
    ASSERT_NE(pPassword, nullptr);
    tick(0);
    Save("table_password.png");
    pScene->removeChild(pPassword, true);

    // A hundred-player room: its page in place of the tables.
    g_GlobalUnits.m_wChairCount = 100;
    m->SetKindID(165);
    m->OnRoomLogonFinish();
    tick(0);
    Save("table_list_brnn.png");
    g_GlobalUnits.m_wChairCount = 0;
    g_GlobalUnits.m_wTableCount = 0;
}

}  // namespace
