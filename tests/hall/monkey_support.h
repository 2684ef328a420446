// A monkey that walks every road of the client: the application as the desktop shell starts it,
// against our lobby, a room of each game kind it is given (the dealers' and the rooms' bots
// playing) and the web host, all on 127.0.0.1, driven only by what a player can do: taps on
// what is drawn, drags, text typed into fields (plausible and hostile), the back and menu keys,
// going to the background and back, and waiting, short or long. A guide leads it to each kind's
// game in turn and to each of the hall's dialogs, and takes it home to the hall now and then;
// between its steps the monkey does as it likes. It may also cut the room's connection itself.
//
// Choices: every choice comes from one generator seeded by the walk's seed, and the servers'
// dealers and bots are seeded from it too. The seed is printed at the start and with every
// failure, and replays the walk (as far as the client's own threads, the fish paths' worker and
// the web worker, keep the same pace).
//
// Time: the client's frames and the rooms' game clocks (manual, moved only here) go together,
// half a second at most at a time. The client and the servers are brought to rest (every
// request the client sent has been served, every answer the servers sent has been read and
// handled, the web worker is idle) after every frame in which anything was sent, and at the end
// of every step, before the rooms' clocks move and again after. So no time-out of the client can
// fire because the test ran ahead of a server (the shortest, the game frame's 2 s watchdog, spans
// four steps), answers arrive at the same frame in every run, and a wait of 40 s of game time
// takes a fraction of a second.
//
// Failures: a crash or a sanitizer report (the trail of the last events and the seed are printed
// by the death hook); a frozen frame (one that does not return within kFrozenFrameMs of wall
// time; the watch thread ends the process with the trail); client and servers that do not come
// to rest within kRestMs (a loop between them); a screen with no way back: the guide cannot take
// the player home to the hall within kHomeSteps steps; a connection lost that the monkey did not
// cut (the player is told of a lost or failed connection, the game view shows its reconnect
// notice, or the table list stands without a room connection); and the ledger's audit when the
// servers stop.
#pragma once

#include <cxxabi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AlertMessageLayer.h"
#include "BuyUILayer.h"
#include "CursorTextField.h"
#include "FrameGameView.h"
#include "GameBank.h"
#include "GameBankPass.h"
#include "GameKind.h"
#include "GameRoom.h"
#include "GameTable.h"
#include "GameViewTestSupport.h"
#include "IAP.h"
#include "LoadLayer.h"
#include "LobbyLayer.h"
#include "LoginLayer.h"
#include "OrderNum.h"
#include "RoomGame.h"
#include "TableGame.h"
#include "WebClient.h"
#include "WebHost.h"
#include "game_road_support.h"
#include "monkey_trail.h"

namespace monkey {

using cocos2d::CCNode;
using cocos2d::CCPoint;
typedef std::chrono::steady_clock WallClock;

const float kFrame = 1.0f / 33;
const float kStepSeconds = 0.5f;      // game time between two rests
const int kRestMs = 20000;            // client and servers come to rest within this (wall)
const int kFrozenFrameMs = 60000;     // a frame returns within this (wall)
const int kSlowFrameMs = 1000;        // a frame this long is noted
const int kHomeSteps = 120;           // the guide takes the player home within this many steps
const int kDialogTries = 4;           // guided steps on one dialog before it always takes its close
const int kBotMoveMs = 3000;          // a room bot's move this often (game time)

// The packets a client socket has sent on its current link, and the link's serial; the codec
// counts them. For the lobby's socket, which only the main thread uses.
struct SocketCounts : TcpClientSocket {
    static DWORD SentPackets(TcpClientSocket* p) { return (p->*(&SocketCounts::m_Codec)).GetSentPackets(); }
    static DWORD LinkSerial(TcpClientSocket* p) { return p->*(&SocketCounts::m_dwConnectSerial); }
};

// The class name of an object, without its namespace.
template <class T>
std::string ClassOf(T* p) {
    if (p == nullptr) return "null";
    const char* pszMangled = typeid(*p).name();
    int nStatus = 0;
    char* pszName = abi::__cxa_demangle(pszMangled, nullptr, nullptr, &nStatus);
    std::string name = nStatus == 0 && pszName != nullptr ? pszName : pszMangled;
    std::free(pszName);
    const size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

// The middle of the item of the one-item menu tagged nTag among pParent's children, or a point
// off the screen when there is none.
inline CCPoint ButtonAt(CCNode* pParent, int nTag) {
    CCNode* pMenu = pParent != nullptr ? pParent->getChildByTag(nTag) : nullptr;
    if (pMenu == nullptr || pMenu->getChildren() == nullptr || pMenu->getChildren()->count() == 0)
        return CCPoint(-1000, -1000);
    return screentest::Centre(static_cast<CCNode*>(pMenu->getChildren()->objectAtIndex(0)));
}

// The frame names of the close, cancel and back buttons' pictures.
inline const std::vector<std::string>& CloseFrameNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const char* pszImage :
             {"shop_bgClose", "Bankclose", "DownListclose", "bt_close", "bt_task_close", "bt_plain_close",
              "bt_jsys_close", "close", "lockfish_close", "bt_cancel", "bt_uc_cancel", "pay_cancel", "bt_Login_cancel",
              "CallBankCancel", "TG_Cancel", "bt_operation_cancel", "bt_back", "back", "goback", "Returnback",
              "BRNNReturnback", "Btn_BtnBack", "bt_uc_back"})
            out.push_back(std::string(pszImage) + "_normal.png");
        return out;
    }();
    return names;
}

// The picture a button shows, or null.
inline cocos2d::CCSprite* ButtonImage(CCNode* pNode) {
    auto* pItem = dynamic_cast<cocos2d::CCMenuItemSprite*>(pNode);
    return pItem != nullptr ? dynamic_cast<cocos2d::CCSprite*>(pItem->getNormalImage()) : nullptr;
}

// Whether a button shows one of the images of the close, cancel and back buttons.
inline bool IsCloseButton(CCNode* pNode) {
    cocos2d::CCSprite* pImage = ButtonImage(pNode);
    if (pImage == nullptr) return false;
    cocos2d::CCSpriteFrameCache* pFrames = cocos2d::CCSpriteFrameCache::sharedSpriteFrameCache();
    for (const std::string& name : CloseFrameNames()) {
        cocos2d::CCSpriteFrame* pFrame = pFrames->spriteFrameByName(name.c_str());
        if (pFrame != nullptr && pImage->isFrameDisplayed(pFrame)) return true;
        if (pImage->isPlaceholder() && pImage->getPlaceholderName().find(name) != std::string::npos) return true;
    }
    return false;
}

// At most nBytes of a UTF-8 text, cut between characters.
inline std::string Shorten(const std::string& text, size_t nBytes) {
    if (text.size() <= nBytes) return text;
    while (nBytes > 0 && (static_cast<unsigned char>(text[nBytes]) & 0xC0) == 0x80) --nBytes;
    return text.substr(0, nBytes);
}

// Texts a player may type: plausible ones and hostile ones.
inline const std::vector<std::string>& PlausibleTexts() {
    static const std::vector<std::string> texts = {
        "demo01", "demo02", "123456", "654321", "1", "0", "100", "5000", "88888", "1000000", "abc123",
        "player7", "8888", "12", "玩家", "13800138000", "qwerty", "10001"};
    return texts;
}
inline const std::vector<std::string>& HostileTexts() {
    static const std::vector<std::string> texts = {
        std::string(300, 'A'),
        "%s%s%s%n%x%p",
        "\xff\xfe\xfd\xfc",
        "\xe4\xbd",               // a character cut short
        "\xf0\x9f\x98\x80\xf0\x9f\x8e\xb2",  // emoji
        "\n",
        "\t\r\x01\x7f",
        "'\"<>&;--",
        "-1",
        "-9223372036854775808",
        "99999999999999999999999",
        "\xe3\x80\x80\xe2\x80\x8b\xe2\x80\xae",  // ideographic space, zero-width space, right-to-left
        std::string("a\0b", 3),
        "牛牛牛牛牛牛牛牛牛牛牛牛牛牛牛牛牛牛牛牛牛牛牛牛牛牛牛牛牛牛牛牛牛牛牛牛牛牛牛牛",
        "0x7fffffff",
        " ",
    };
    return texts;
}

// The connection texts that tell the player a link was lost or could not be made.
inline bool IsLossText(const std::string& text) {
    static const std::set<std::string> texts = {
        "网络连接失败",
        "连接房间失败，请检查您的网络或重新连接。",
        "进入游戏失败，请检查您的网络或重新连接。",
        "网络连接失败，请点击重试！",
        "网络不稳定，正在重新连接中...",
        "您的网络不太给力，请尝试用单机版进行游戏！",
    };
    return texts.count(text) != 0;
}

// Something on the screen the monkey can touch.
struct Target {
    CCNode* pNode;
    CCPoint point;
    int nLayer;         // draw order of its subtree among the scene's children
    const char* pszKind;
};

// A walk's settings.
struct Plan {
    std::string strName;
    std::uint64_t nSeed = 1;
    long nEvents = 1000;
    std::vector<WORD> kinds;  // a room of each; the guide leads to each in turn
    bool bHallGoals = true;   // the guide also leads to the hall's dialogs and to a new login
};

// What a walk saw.
struct Figures {
    long nEvents = 0;
    long nGuided = 0;
    std::map<WORD, long> eventsInGame;  // by kind
    std::map<WORD, int> gamesEntered;   // by kind
    std::set<std::string> screens;      // screens and dialogs seen
    int nIdleRemovals = 0;              // the room's idle text seen
    int nCuts = 0;
    int nGoalsMissed = 0;
    double fGameSeconds = 0;
    long nLongestFrameMs = 0;
    long nLongestRestMs = 0;
    long nRests = 0;
    double fRestSeconds = 0;  // wall time spent bringing client and servers to rest
    int nHomes = 0;
    int nRestarts = 0;  // the client started anew after a fault (a walk that keeps going)
    std::vector<std::string> found;  // the faults found, in order
    std::vector<std::string> slowFrames;
};

// A new seed from the system, for walks that are not given one.
inline std::uint64_t FreshSeed() {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

// The walk's settings from the environment: HALL_MONKEY_SEED (a number, or "random") and
// HALL_MONKEY_EVENTS override the plan's.
inline Plan FromEnvironment(Plan plan) {
    if (const char* psz = std::getenv("HALL_MONKEY_SEED")) {
        plan.nSeed = std::string(psz) == "random" ? FreshSeed() : std::strtoull(psz, nullptr, 0);
    }
    if (const char* psz = std::getenv("HALL_MONKEY_EVENTS")) plan.nEvents = std::strtol(psz, nullptr, 10);
    return plan;
}

class MonkeyTest : public gameroad::GameRoadTest {
protected:
    void SetUp() override {
        GameRoadTest::SetUp();
        LoginLayer::s_pfnQuit = &MonkeyTest::CountQuit;
        s_nQuits = 0;
        IAP::ResetStore();
        m_strWebBase = COrderNum::GetWebHostBase();
    }
    void TearDown() override {
        IAP::ResetStore();
        if (web) web->Stop();
        COrderNum::SetWebHostBase(m_strWebBase);
        GameRoadTest::TearDown();
        web.reset();
    }

    // ---- the walk ---------------------------------------------------------------------------

    // Walks the plan; a failure is reported with the seed and the trail, and ends the walk.
    void Walk(const Plan& plan) {
        m_Plan = plan;
        m_Random.seed(plan.nSeed);
        m_bKeepGoing = std::getenv("HALL_MONKEY_KEEP_GOING") != nullptr;
        std::ostringstream header;
        header << "walk " << plan.strName << ", seed " << plan.nSeed << ", " << plan.nEvents << " events, kinds";
        for (WORD k : plan.kinds) header << " " << k;
        header << " (replay: HALL_MONKEY_SEED=" << plan.nSeed << " HALL_MONKEY_EVENTS=" << plan.nEvents << ")";
        Trail::Start(header.str(), std::getenv("HALL_MONKEY_TRAIL"));
        std::printf("monkey: %s\n", header.str().c_str());
        std::fflush(stdout);
        m_pWatch.reset(new FrameWatch(kFrozenFrameMs));

        StartAllServers();
        if (HasFatalFailure()) return;
        StartClient();
        if (m_bFailed || HasFatalFailure()) return;

        size_t nGoal = 0;
        std::vector<Goal> goals = Goals();
        while (m_Figures.nEvents < plan.nEvents && !m_bFailed) {
            const Goal goal = goals[nGoal++ % goals.size()];
            if (nGoal % goals.size() == 0) std::shuffle(goals.begin(), goals.end(), m_Random);
            Pursue(goal);
        }
        if (!m_bFailed) GoHome("the end of the walk");
        m_Figures.nLongestFrameMs = m_pWatch->LongestMs();
        if (!m_bFailed) FinishServers();
        PrintFigures();
        m_pWatch.reset();
    }

    const Figures& Seen() const { return m_Figures; }

    // The application as the desktop shell starts it, up to its login screen.
    void StartClient() {
        m_pApp.reset(new AppDelegate());
        ASSERT_TRUE(m_pApp->applicationDidFinishLaunching());
        Frame(0);
        m_pScene = cocos2d::CCDirector::sharedDirector()->getRunningScene();
        ASSERT_NE(m_pScene, nullptr);
        m = CLobbyViewManager::getInstance();
        m_pLastView = nullptr;
        Pass(0.6f, true);
    }
    // A new process over the same writable folder: the scene, the connections and what the
    // client kept in memory go; its files and the servers stay.
    void RestartClient() {
        Trail::Note("#%ld ---- the client starts anew", m_Figures.nEvents);
        ++m_Figures.nRestarts;
        cocos2d::CCDirector::sharedDirector()->purgeForTests();
        cocos2d::CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        cocos2d::CCTextureCache::purgeSharedTextureCache();
        m_pApp.reset();
        nettest::ResetNetState();
        g_GlobalUnits.ClearBuyRecords();
        g_GlobalUnits.m_vecNotice.clear();
        cocos2d::CCUserDefault::purgeSharedUserDefault();
        IAP::ResetStore();
        m_pScene = nullptr;
        m_dwLobbySerial = 0;
        StartClient();
    }

    // The rooms: the lobby, a room of each kind (its dealer or round game on a manual clock,
    // bots in the fish rooms), the web host for the shop; the demo accounts carry gold in every kind.
    void StartAllServers() {
        std::vector<hallserver::RoomConfig> configs;
        for (WORD wKind : m_Plan.kinds) configs.push_back(RoomFor(wKind));
        for (DWORD dwUser : {gameroad::kDemo01, gameroad::kDemo01 + 1, gameroad::kDemo01 + 2})
            for (WORD wKind : m_Plan.kinds) store.SetGameScore(dwUser, wKind, 200000);
        StartServers(configs);
        if (HasFatalFailure()) return;
        // A walk types many wrong passwords and registers many accounts from one address: the
        // lobby lets it do so without waits (a wrong password still ends its link); the waits and
        // the bounds are the access tests'.
        hallserver::AccessRules rules;
        rules.firstDelay = rules.maxAccountDelay = rules.maxAddressDelay = std::chrono::milliseconds(0);
        rules.nRegistrationsPerHour = 1000000;
        lobby->GetSessions().GetGuard().SetRules(rules);
        std::string error;
        web.reset(new hallweb::WebHost());
        web->SetLedger(&store, &lobby->GetSessions());
        ASSERT_TRUE(web->Start("127.0.0.1", 0, &error)) << error;
        COrderNum::SetWebHostBase(web->GetBaseUrl());
        lobby->ClearReceived();
        for (auto& room : rooms) room->ClearReceived();
    }

    // Our room of a kind: its tables and chairs, the scene that the view takes in the free state
    // (the kinds whose games send their own carry none), the rooms' bots of the fish rooms; the
    // dealers and the bots seeded from the walk's seed, on the walk's clock.
    hallserver::RoomConfig RoomFor(WORD wKind) {
        struct KindRoom {
            WORD wKind, wTables, wChairs;
            size_t nSceneSize;
            WORD wBots;
        };
        static const KindRoom kRooms[] = {
            {0, 6, 4, 0, 0},      {9, 6, 4, 0, 0},      {159, 6, 2, 0, 0},    {160, 6, 2, 0, 0},
            {163, 6, 4, 0, 0},    {166, 6, 6, 0, 0},    {165, 1, 100, 354, 0}, {2003, 1, 100, 0, 0},
            {2010, 3, 8, 144, 6}, {2011, 3, 8, 144, 6}, {2012, 3, 8, 144, 6},
        };
        hallserver::RoomConfig config;
        config.wKindID = wKind;
        for (const KindRoom& room : kRooms) {
            if (room.wKind != wKind) continue;
            config.wTableCount = room.wTables;
            config.wChairCount = room.wChairs;
            config.sceneData.assign(room.nSceneSize, 0);
            config.wBotCount = room.wBots;
        }
        // The card tables' rooms have a table that a bot keeps locked.
        if (hallserver::IsTableGameKind(wKind))
            config.lockedTables = {{static_cast<WORD>(config.wTableCount - 1), "8888"}};
        config.dwBotSeed = static_cast<DWORD>(m_Plan.nSeed) + wKind;
        config.gameOptions.bDealTables = true;
        config.gameOptions.bManualClock = true;
        config.gameOptions.nSeed = static_cast<std::uint32_t>(m_Plan.nSeed) ^ wKind;
        return config;
    }

    // ---- goals ---------------------------------------------------------------------------------

    enum GoalKind { GOAL_GAME, GOAL_HALL_DIALOG, GOAL_LOGIN_AGAIN, GOAL_HOME };
    struct Goal {
        GoalKind eKind;
        WORD wKind;   // GOAL_GAME
        int nButton;  // GOAL_HALL_DIALOG: the hall's button
    };

    // Each kind's game, each of the hall's dialogs, and a new login; games twice as often.
    std::vector<Goal> Goals() {
        std::vector<Goal> goals;
        for (int i = 0; i < 2; ++i)
            for (WORD wKind : m_Plan.kinds) goals.push_back({GOAL_GAME, wKind, 0});
        if (m_Plan.bHallGoals) {
            for (int nButton : {kHallShopButtonTag, kHallRankButtonTag, kHallBankButtonTag, kHallSettingsButtonTag,
                                kHallFreeGoldButtonTag})
                goals.push_back({GOAL_HALL_DIALOG, 0, nButton});
            goals.push_back({GOAL_LOGIN_AGAIN, 0, 0});
        }
        std::shuffle(goals.begin(), goals.end(), m_Random);
        return goals;
    }

    // Toward the goal (guided steps among the monkey's own), a while there, and home now and then.
    void Pursue(const Goal& goal) {
        Trail::Note("---- goal %s", GoalName(goal).c_str());
        long nReachBudget = 120;
        bool bReached = false;
        m_bLoggedInAgain = false;
        m_bGoalImpossible = false;
        ForgetDialogs();
        while (!m_bFailed && !bReached && !m_bGoalImpossible && nReachBudget-- > 0 &&
               m_Figures.nEvents < m_Plan.nEvents) {
            if (AtGoal(goal)) {
                bReached = true;
                break;
            }
            if (Chance(0.55)) {
                Guide(goal);
            } else {
                RandomEvent();
            }
        }
        if (m_bFailed) return;
        if (!bReached) {
            ++m_Figures.nGoalsMissed;
            Trail::Note("---- goal %s not reached", GoalName(goal).c_str());
        } else {
            // There: the monkey's own events, until the budget ends or the screen is left.
            long nStay = goal.eKind == GOAL_GAME ? Between(60, 220) : Between(10, 60);
            while (!m_bFailed && nStay-- > 0 && m_Figures.nEvents < m_Plan.nEvents) {
                if (goal.eKind == GOAL_GAME && m->GetGameView() == nullptr) break;
                RandomEvent();
            }
        }
        if (!m_bFailed && Chance(0.35)) GoHome("a goal's end");
    }

    std::string GoalName(const Goal& goal) {
        switch (goal.eKind) {
            case GOAL_GAME: return "game " + std::to_string(goal.wKind);
            case GOAL_HALL_DIALOG: return "hall button " + std::to_string(goal.nButton);
            case GOAL_LOGIN_AGAIN: return "login again";
            default: return "home";
        }
    }

    bool AtGoal(const Goal& goal) {
        switch (goal.eKind) {
            case GOAL_GAME: return m->GetGameView() != nullptr && m->GetKindID() == goal.wKind;
            case GOAL_HALL_DIALOG:
                // The bank is reached past its password.
                if (goal.nButton == kHallBankButtonTag) return dynamic_cast<GameBank*>(TopDialog()) != nullptr;
                return g_pLoginLayer == nullptr && TopDialog() != nullptr;
            case GOAL_LOGIN_AGAIN: return m_bLoggedInAgain;
            default: return AtHome();
        }
    }

    // Home to the hall's kind list with nothing over it, by guided steps only; a screen that
    // does not let the player go home within kHomeSteps steps is a failure.
    void GoHome(const char* pszWhy) {
        Trail::Note("---- home (%s)", pszWhy);
        const Goal home = {GOAL_HOME, 0, 0};
        ForgetDialogs();
        for (int nStep = 0; nStep < kHomeSteps && !m_bFailed; ++nStep) {
            if (AtHome()) {
                ++m_Figures.nHomes;
                return;
            }
            Guide(home);
        }
        if (m_bFailed) return;
        Fail("no way back: the guide could not take the player home to the hall from " + Screen(), true);
        // A walk that keeps going starts the client anew, as the player would.
        if (!m_bFailed) RestartClient();
    }
    void ForgetDialogs() { m_DialogSteps.clear(); }
    bool AtHome() {
        return g_pLoginLayer == nullptr && m->GetGameView() == nullptr && m->GetLobbyState() == LOBBY_STATE_HALL &&
               m->GetGameKind() != nullptr && m->GetGameKind()->getPositionX() == 0 && TopDialog() == nullptr &&
               halltest::Boxes(m_pScene).empty() && !nettest::HasLoadLayer(m_pScene) && !Sheet();
    }

    // ---- the guide -----------------------------------------------------------------------------

    // One step toward the goal.
    void Guide(const Goal& goal) {
        ++m_Figures.nGuided;
        AlertMessageLayer* pBox = TopBox();
        if (pBox != nullptr) {
            std::vector<Target> items = ItemsBelow(pBox);
            if (!items.empty()) return TapTarget(Pick(items), "guide: the box's button");
            return Wait(0.5f, "guide: a box without buttons");
        }
        if (CCNode* pSheet = Sheet()) {
            if (CCNode* pButton = pSheet->getChildByTag(Chance(0.7) ? IAP::kSheetCancelTag : IAP::kSheetBuyTag))
                return TapAt(screentest::Centre(pButton), "guide: the store's sheet");
        }
        if (nettest::HasLoadLayer(m_pScene) || HasPayOverlay()) return Wait(0.5f, "guide: waiting");
        if (g_pLoginLayer != nullptr) return GuideLogin(goal);
        if (CCNode* pDialog = TopDialog()) {
            if (auto* pPass = dynamic_cast<GameBankPass*>(pDialog)) {
                if (goal.eKind == GOAL_HALL_DIALOG && goal.nButton == kHallBankButtonTag) {
                    const std::string typed = pPass->m_pPassEdit->GetInputText();
                    if (typed != "123456") return Retype(pPass->m_pPassEdit, typed, "123456");
                    return TapAt(ButtonAt(pPass, GameBankPass::kConfirmTag), "guide: the bank's password");
                }
            }
            if (goal.eKind == GOAL_HALL_DIALOG) return Wait(0.2f, "guide: the dialog is open");
            // Its close button; else back, or any of its buttons, or a tap somewhere on it. After
            // a few steps on the same dialog (the buttons of one may open another, which is
            // closed, and so on), always its close button.
            std::vector<Target> items = ItemsBelow(pDialog);
            std::vector<Target> closers;
            for (const Target& t : items)
                if (IsCloser(t.pNode)) closers.push_back(t);
            const bool bInsist = ++m_DialogSteps[pDialog] > kDialogTries;
            if (!closers.empty() && (bInsist || Chance(0.8))) return TapTarget(Pick(closers), "guide: close a dialog");
            if (Chance(0.3)) return Key(cocos2d::backend::InputKind::KeyBack, "guide: back on a dialog");
            if (!items.empty() && Chance(0.7)) return TapTarget(Pick(items), "guide: a dialog's button");
            return TapAt(RandomPoint(), "guide: somewhere on a dialog");
        }
        FrameGameView* pView = m->GetGameView();
        if (pView != nullptr) {
            if (goal.eKind == GOAL_GAME && m->GetKindID() == goal.wKind) return Wait(0.2f, "guide: in the game");
            // Back asks whether to leave; so does the game's own return button.
            std::vector<Target> items = ItemsBelow(pView);
            std::vector<Target> closers;
            for (const Target& t : items)
                if (IsCloseButton(t.pNode)) closers.push_back(t);
            if (Chance(0.5)) return Key(cocos2d::backend::InputKind::KeyBack, "guide: leave the game");
            if (!closers.empty() && Chance(0.8)) return TapTarget(Pick(closers), "guide: the game's return button");
            if (!items.empty()) return TapTarget(Pick(items), "guide: a game button");
            return Wait(0.5f, "guide: a game without buttons");
        }
        const bool bWantGame = goal.eKind == GOAL_GAME;
        if (m->GetLobbyState() == LOBBY_STATE_ROOM) {
            GameTable* pTable = m->GetGameTable();
            if (pTable->getPositionX() != 0) return Wait(0.3f, "guide: the tables slide in");
            if (bWantGame && m->GetKindID() == goal.wKind) return GuideSit(pTable);
            return TapItemTagged(pTable, GameTable::kBackTag, "guide: leave the room");
        }
        GameRoom* pRoom = m->GetGameRoom();
        GameKind* pKinds = m->GetGameKind();
        if (pRoom->getPositionX() == 0) {
            const std::vector<tagGameServer>& list = pRoom->m_vecRoomList;
            if (bWantGame && !list.empty() && list[0].wKindID == goal.wKind)
                return TapItemTagged(pRoom, 1000 + static_cast<int>(Between(0, static_cast<long>(list.size()) - 1)),
                                     "guide: enter the room");
            return TapItemTagged(pRoom, 3, "guide: back to the kinds");
        }
        if (pKinds->getPositionX() != 0) return Wait(0.3f, "guide: a screen slides");
        if (bWantGame) return GuideKind(pKinds, goal.wKind);
        if (goal.eKind == GOAL_HALL_DIALOG) return TapHallButton(goal.nButton);
        if (goal.eKind == GOAL_LOGIN_AGAIN) return TapItemTagged(pKinds, 1, "guide: back to the login screen");
        Wait(0.2f, "guide: at home");
    }

    void GuideLogin(const Goal& goal) {
        LoginLayer* pLogin = g_pLoginLayer;
        CCNode* pRegister = pLogin->getChildByTag(pLogin->m_nRegisterPanelTag);
        if (pRegister != nullptr && pRegister->isVisible() && pRegister->getScale() > 0.5f)
            return TapAt(ButtonAt(pRegister, kRegisterCancelButtonTag), "guide: cancel the register panel");
        CCNode* pPanel = pLogin->getChildByTag(pLogin->m_nLoginPanelTag);
        if (pPanel == nullptr || pLogin->getScale() < 0.99f) return Wait(0.3f, "guide: the login screen grows");
        const std::string account = pLogin->m_pAccountField->GetInputText();
        const std::string password = pLogin->m_pPasswordField->GetInputText();
        static const std::set<std::string> accounts = {"demo01", "demo02", "demo03"};
        if (!accounts.count(account)) return Retype(pLogin->m_pAccountField, account, "demo01");
        if (password != "123456") return Retype(pLogin->m_pPasswordField, password, "123456");
        if (goal.eKind == GOAL_LOGIN_AGAIN) m_bLoggedInAgain = true;
        TapAt(ButtonAt(pPanel, kLoginButtonTag), "guide: log in");
    }

    // Taps the field, deletes what it holds (a few keys a frame, as a thumb does) and types the
    // text.
    void Retype(CursorTextField* pField, const std::string& strOld, const std::string& strNew) {
        TapAt(halltest::FieldPoint(pField), "guide: a field");
        for (size_t i = 0; i < strOld.size() + 1; ++i) {
            Input(cocos2d::backend::InputKind::DeleteBackward, "");
            if (i % 4 == 3) Tick();
        }
        Input(cocos2d::backend::InputKind::InsertText, strNew);
        Trail::Note("#%ld guide: retyped a field as '%s'", m_Figures.nEvents, strNew.c_str());
        Pass(kFrame, true);
    }

    void GuideKind(GameKind* pKinds, WORD wKind) {
        for (unsigned int i = 0; pKinds->m_pCellArray != nullptr && i < pKinds->m_pCellArray->count(); ++i) {
            auto* pCell = static_cast<CCNode*>(pKinds->m_pCellArray->objectAtIndex(i));
            if (pCell->getChildren() == nullptr || pCell->getChildren()->count() == 0) continue;
            auto* pIcon = static_cast<CCNode*>(pCell->getChildren()->objectAtIndex(0));
            if (GameKind::KindOfIconTag(pIcon->getTag()) != wKind) continue;
            const CCPoint p = screentest::Centre(pIcon);
            if (Reachable(pIcon, p)) return TapAt(p, "guide: a kind's icon");
            // Out of view: the list is dragged toward it.
            const float dx = p.x > 640 ? -500.0f : 500.0f;
            return Drag(CCPoint(640, 400), CCPoint(640 + dx, 400), 6, "guide: scroll the kinds");
        }
        Wait(0.3f, "guide: no icon of the kind");
    }

    // A free chair of an unlocked table where it is drawn, or the hundred-player enter button.
    void GuideSit(GameTable* pTable) {
        if (screentest::FindItem(pTable, GameTable::kBREnterTag) != nullptr)
            return TapItemTagged(pTable, GameTable::kBREnterTag, "guide: enter the game");
        const WORD wChairs = g_GlobalUnits.m_wChairCount;
        std::vector<Target> free;
        for (size_t t = 0; t < pTable->m_vecTableItem.size(); ++t) {
            const tagTableItem& table = pTable->m_vecTableItem[t];
            if (table.bLocked) continue;
            for (WORD c = 0; c < wChairs && c < 8; ++c) {
                if (table.Chairs[c].szNickName[0] != '\0') continue;
                const int nTag = GameTable::kChairTagBase + static_cast<int>(t) * wChairs + c;
                CCNode* pItem = screentest::FindItem(pTable, nTag);
                if (pItem == nullptr) continue;
                const CCPoint p = screentest::Centre(pItem);
                if (Reachable(pItem, p)) free.push_back({pItem, p, 0, "chair"});
            }
        }
        if (!free.empty()) return TapTarget(Pick(free), "guide: a free chair");
        Drag(CCPoint(640, 300), CCPoint(640, Chance(0.5) ? 600.0f : 50.0f), 6, "guide: scroll the tables");
    }

    // A button the hall does not show makes the goal one that cannot be reached.
    void TapHallButton(int nTag) {
        LobbyLayer* pHall = m->GetLobbyLayer();
        CCNode* pButton = pHall != nullptr ? pHall->getChildByTag(nTag) : nullptr;
        if (pButton == nullptr || !pButton->isVisible()) {
            m_bGoalImpossible = true;
            return;
        }
        TapAt(ButtonAt(pHall, nTag), "guide: a hall button");
    }

    // ---- the monkey's own events -----------------------------------------------------------------

    void RandomEvent() {
        const bool bTyping = testsupport::nullBackend()->textInputActive;
        const bool bInRoom =
            m->GetLobbyState() == LOBBY_STATE_ROOM && ClientSocketSink::GetClientThread()->IsConnected();
        const bool bInGame = m->GetGameView() != nullptr;
        struct Choice {
            double fWeight;
            int nEvent;
        };
        enum { TAP_ITEM, TYPE, DELETE, BACK, MENU, TAP_ANYWHERE, DRAG, TWO_FINGERS, WAIT_SHORT, WAIT_LONG,
               BACKGROUND, CUT_ROOM, STRAY_TEXT };
        const Choice choices[] = {
            {48, TAP_ITEM},
            {bTyping ? 14.0 : 0.0, TYPE},
            {bTyping ? 3.0 : 0.0, DELETE},
            {4, BACK},
            {0.3, MENU},
            {8, TAP_ANYWHERE},
            {5, DRAG},
            {1, TWO_FINGERS},
            {8, WAIT_SHORT},
            {bInGame ? 4.0 : 1.5, WAIT_LONG},
            {0.4, BACKGROUND},
            {bInRoom ? 0.6 : 0.0, CUT_ROOM},
            {bTyping ? 0.0 : 0.5, STRAY_TEXT},
        };
        double fTotal = 0;
        for (const Choice& c : choices) fTotal += c.fWeight;
        double fPick = std::uniform_real_distribution<double>(0, fTotal)(m_Random);
        int nEvent = TAP_ITEM;
        for (const Choice& c : choices) {
            if (fPick < c.fWeight) {
                nEvent = c.nEvent;
                break;
            }
            fPick -= c.fWeight;
        }
        switch (nEvent) {
            case TAP_ITEM: {
                std::vector<Target> targets = Targets();
                if (targets.empty()) return TapAt(RandomPoint(), "tap anywhere (nothing to tap)");
                // Mostly what lies on top: the last drawn of the scene's layers that has any.
                int nTop = 0;
                for (const Target& t : targets) nTop = std::max(nTop, t.nLayer);
                std::vector<Target> top;
                for (const Target& t : targets)
                    if (t.nLayer == nTop) top.push_back(t);
                return TapTarget(Chance(0.85) ? Pick(top) : Pick(targets), "tap");
            }
            case TYPE: {
                const bool bHostile = Chance(0.35);
                const std::vector<std::string>& texts = bHostile ? HostileTexts() : PlausibleTexts();
                std::string text = Pick(texts);
                if (!bHostile && Chance(0.3)) text = std::to_string(Between(0, 99999999));
                return Input(cocos2d::backend::InputKind::InsertText, text, bHostile ? "type hostile text" : "type");
            }
            case DELETE: return Input(cocos2d::backend::InputKind::DeleteBackward, "", "delete");
            case BACK: return Key(cocos2d::backend::InputKind::KeyBack, "back");
            case MENU: return Key(cocos2d::backend::InputKind::KeyMenu, "menu key");
            case TAP_ANYWHERE: return TapAt(RandomPoint(), "tap anywhere");
            case DRAG: {
                // One draw after the other: the order of a call's arguments is the compiler's.
                const CCPoint from = RandomPoint();
                const CCPoint to = RandomPoint();
                return Drag(from, to, static_cast<int>(Between(1, 8)), "drag");
            }
            case TWO_FINGERS: return TwoFingers();
            case WAIT_SHORT: return Wait(static_cast<float>(Between(3, 30)) / 10.0f, "wait");
            case WAIT_LONG: {
                // Long enough, often, for the rooms' idle removal (30 s) and the views' clocks.
                return Wait(static_cast<float>(Chance(0.5) ? Between(31, 40) : Between(5, 30)), "wait long");
            }
            case BACKGROUND: return Background();
            case CUT_ROOM: return CutRoom();
            case STRAY_TEXT: return Input(cocos2d::backend::InputKind::InsertText, "x", "text with no field");
        }
    }

    // ---- what the monkey can touch -------------------------------------------------------------

    // Menu items, table cells, text fields, controls and the store's sheet's buttons that are
    // drawn where a touch can reach them (on the screen, inside the scroll views they lie in).
    std::vector<Target> Targets() {
        std::vector<Target> out;
        if (m_pScene == nullptr) return out;
        std::vector<CCNode*> layers = DrawOrder(m_pScene);
        for (size_t i = 0; i < layers.size(); ++i) Collect(layers[i], static_cast<int>(i), out);
        return out;
    }
    std::vector<Target> ItemsBelow(CCNode* pRoot) {
        std::vector<Target> out;
        Collect(pRoot, 0, out);
        return out;
    }

    static std::vector<CCNode*> DrawOrder(CCNode* pNode) {
        std::vector<CCNode*> children;
        if (pNode->getChildren() == nullptr) return children;
        for (unsigned int i = 0; i < pNode->getChildren()->count(); ++i)
            children.push_back(static_cast<CCNode*>(pNode->getChildren()->objectAtIndex(i)));
        std::stable_sort(children.begin(), children.end(), [](CCNode* a, CCNode* b) {
            return a->getZOrder() != b->getZOrder() ? a->getZOrder() < b->getZOrder()
                                                    : a->getOrderOfArrival() < b->getOrderOfArrival();
        });
        return children;
    }

    void Collect(CCNode* pNode, int nLayer, std::vector<Target>& out) {
        if (pNode == nullptr || !pNode->isVisible() || !pNode->isRunning()) return;
        const char* pszKind = nullptr;
        if (auto* pItem = dynamic_cast<cocos2d::CCMenuItem*>(pNode)) {
            auto* pMenu = dynamic_cast<cocos2d::CCMenu*>(pNode->getParent());
            if (pItem->isEnabled() && (pMenu == nullptr || pMenu->isEnabled())) pszKind = "button";
        } else if (dynamic_cast<cocos2d::extension::CCTableViewCell*>(pNode) != nullptr) {
            pszKind = "cell";
        } else if (dynamic_cast<CursorTextField*>(pNode) != nullptr) {
            pszKind = "field";
        } else if (auto* pControl = dynamic_cast<cocos2d::extension::CCControl*>(pNode)) {
            if (pControl->isEnabled()) pszKind = "control";
        } else if (pNode->getParent() != nullptr && pNode->getParent()->getTag() == IAP::kSheetTag &&
                   pNode->getParent()->getParent() == m_pScene) {
            pszKind = "sheet";
        }
        if (pszKind != nullptr) {
            const cocos2d::CCRect box = viewtest::ScreenBox(pNode);
            if (box.size.width >= 2 && box.size.height >= 2) {
                const bool bField = std::string(pszKind) == "field";
                const CCPoint p = bField ? halltest::FieldPoint(static_cast<CursorTextField*>(pNode))
                                         : CCPoint(box.getMidX(), box.getMidY());
                if (Reachable(pNode, p)) out.push_back({pNode, p, nLayer, pszKind});
            }
        }
        for (CCNode* pChild : DrawOrder(pNode)) Collect(pChild, nLayer, out);
    }

    // The close buttons' pictures seen in the frame cache, as long as their textures live: a
    // dialog whose sprite sheet names a frame as another's does unloads that frame from the
    // cache when it leaves (the player's page opened from the ranking takes the ranking's
    // close frame with it), and the button that still shows the picture is known by them.
    void RememberCloseFrames() {
        m_CloseFrames.erase(std::remove_if(m_CloseFrames.begin(), m_CloseFrames.end(),
                                           [](const CloseFrame& c) { return c.texture.get() == nullptr; }),
                            m_CloseFrames.end());
        cocos2d::CCSpriteFrameCache* pFrames = cocos2d::CCSpriteFrameCache::sharedSpriteFrameCache();
        for (const std::string& name : CloseFrameNames()) {
            cocos2d::CCSpriteFrame* pFrame = pFrames->spriteFrameByName(name.c_str());
            cocos2d::CCTexture2D* pTexture = pFrame != nullptr ? pFrame->getTexture() : nullptr;
            if (pTexture == nullptr || ShowsCloseFrame(pTexture, pFrame->getRect())) continue;
            m_CloseFrames.push_back({cocos2d::CCWeakRef<cocos2d::CCTexture2D>(pTexture), pFrame->getRect()});
        }
    }
    bool ShowsCloseFrame(cocos2d::CCTexture2D* pTexture, const cocos2d::CCRect& rect) const {
        for (const CloseFrame& c : m_CloseFrames)
            if (c.texture.get() == pTexture && c.rect.equals(rect)) return true;
        return false;
    }
    bool IsCloser(CCNode* pNode) {
        if (IsCloseButton(pNode)) return true;
        cocos2d::CCSprite* pImage = ButtonImage(pNode);
        return pImage != nullptr && pImage->getTexture() != nullptr &&
               ShowsCloseFrame(pImage->getTexture(), pImage->getTextureRect());
    }

    // On the screen and inside every scroll view above the node.
    static bool Reachable(CCNode* pNode, const CCPoint& p) {
        if (p.x < 1 || p.x > 1279 || p.y < 1 || p.y > 767) return false;
        for (CCNode* a = pNode->getParent(); a != nullptr; a = a->getParent()) {
            auto* pScroll = dynamic_cast<cocos2d::extension::CCScrollView*>(a);
            if (pScroll == nullptr) continue;
            const cocos2d::CCSize size = pScroll->getViewSize();
            const cocos2d::CCRect view = cocos2d::CCRectApplyAffineTransform(
                cocos2d::CCRect(0, 0, size.width, size.height), pScroll->nodeToWorldTransform());
            if (!view.containsPoint(p)) return false;
        }
        return true;
    }

    // The message box on top, or null.
    AlertMessageLayer* TopBox() {
        AlertMessageLayer* pTop = nullptr;
        for (CCNode* p : DrawOrder(m_pScene))
            if (auto* pBox = dynamic_cast<AlertMessageLayer*>(p)) pTop = pBox;
        return pTop;
    }
    // The topmost dialog over the hall or a game: a layer of ours on the scene that is none of
    // the hall's screens, a game, a box, the loading overlays or the login screen.
    CCNode* TopDialog() {
        CCNode* pTop = nullptr;
        for (CCNode* p : DrawOrder(m_pScene)) {
            if (dynamic_cast<GameLayer*>(p) == nullptr || !p->isVisible()) continue;
            if (dynamic_cast<LobbyLayer*>(p) || dynamic_cast<GameKind*>(p) || dynamic_cast<GameRoom*>(p) ||
                dynamic_cast<GameTable*>(p) || dynamic_cast<FrameGameView*>(p) || dynamic_cast<AlertMessageLayer*>(p) ||
                dynamic_cast<LoadLayer*>(p) || dynamic_cast<LoadPayLayer*>(p) || dynamic_cast<LoginLayer*>(p) ||
                ClassOf(p) == "TopLayer")
                continue;
            pTop = p;
        }
        return pTop;
    }
    CCNode* Sheet() { return m_pScene != nullptr ? m_pScene->getChildByTag(IAP::kSheetTag) : nullptr; }
    bool HasPayOverlay() { return !screentest::All<LoadPayLayer>(m_pScene).empty(); }

    // ---- input -----------------------------------------------------------------------------------

    void TapTarget(const Target& t, const char* pszWhat) {
        // A little off the centre now and then, as a finger is.
        CCPoint p = t.point;
        if (Chance(0.3)) {
            const float dx = static_cast<float>(Between(-8, 8));
            const float dy = static_cast<float>(Between(-8, 8));
            p = p + CCPoint(dx, dy);
        }
        Trail::Note("#%ld [%s] %s %s %s tag %d at (%.0f, %.0f)", m_Figures.nEvents, Screen().c_str(), pszWhat,
                    t.pszKind, ClassOf(t.pNode).c_str(), t.pNode->getTag(), p.x, p.y);
        Touch(cocos2d::backend::InputKind::TouchBegan, p, 1);
        Touch(cocos2d::backend::InputKind::TouchEnded, p, 1);
        After();
    }
    void TapAt(const CCPoint& p, const char* pszWhat) {
        Trail::Note("#%ld [%s] %s at (%.0f, %.0f)", m_Figures.nEvents, Screen().c_str(), pszWhat, p.x, p.y);
        Touch(cocos2d::backend::InputKind::TouchBegan, p, 1);
        Touch(cocos2d::backend::InputKind::TouchEnded, p, 1);
        After();
    }
    void TapItemTagged(CCNode* pRoot, int nTag, const char* pszWhat) {
        cocos2d::CCMenuItem* pItem = screentest::FindItem(pRoot, nTag);
        if (pItem == nullptr) return Wait(0.2f, "guide: the button is not there");
        TapAt(screentest::Centre(pItem), pszWhat);
    }
    void Drag(const CCPoint& from, const CCPoint& to, int nMoves, const char* pszWhat) {
        Trail::Note("#%ld [%s] %s (%.0f, %.0f) to (%.0f, %.0f)", m_Figures.nEvents, Screen().c_str(), pszWhat, from.x,
                    from.y, to.x, to.y);
        Touch(cocos2d::backend::InputKind::TouchBegan, from, 1);
        Tick();
        for (int i = 1; i <= nMoves; ++i) {
            const float f = static_cast<float>(i) / static_cast<float>(nMoves);
            const CCPoint at(from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f);
            Touch(cocos2d::backend::InputKind::TouchMoved, at, 1);
            Tick();
        }
        Touch(cocos2d::backend::InputKind::TouchEnded, to, 1);
        After();
    }
    // Two fingers down at once, one lifted before the other.
    void TwoFingers() {
        const CCPoint a = RandomPoint(), b = RandomPoint();
        Trail::Note("#%ld [%s] two fingers (%.0f, %.0f) and (%.0f, %.0f)", m_Figures.nEvents, Screen().c_str(), a.x,
                    a.y, b.x, b.y);
        Touch(cocos2d::backend::InputKind::TouchBegan, a, 1);
        Touch(cocos2d::backend::InputKind::TouchBegan, b, 2);
        Tick();
        Touch(cocos2d::backend::InputKind::TouchEnded, b, 2);
        Tick();
        Touch(cocos2d::backend::InputKind::TouchEnded, a, 1);
        After();
    }
    void Input(cocos2d::backend::InputKind eKind, const std::string& text, const char* pszWhat = nullptr) {
        if (pszWhat != nullptr) {
            std::string shown;
            for (unsigned char c : text.substr(0, 24)) {
                char sz[8];
                std::snprintf(sz, sizeof(sz), c >= 0x20 && c < 0x7f ? "%c" : "\\x%02x", c);
                shown += sz;
            }
            Trail::Note("#%ld [%s] %s '%s'%s", m_Figures.nEvents, Screen().c_str(), pszWhat, shown.c_str(),
                        text.size() > 24 ? "..." : "");
        }
        cocos2d::backend::InputEvent e;
        e.kind = eKind;
        e.text = text;
        testsupport::nullBackend()->queueInput(e);
        if (pszWhat != nullptr) After();
    }
    void Key(cocos2d::backend::InputKind eKind, const char* pszWhat) {
        Trail::Note("#%ld [%s] %s", m_Figures.nEvents, Screen().c_str(), pszWhat);
        cocos2d::backend::InputEvent e;
        e.kind = eKind;
        testsupport::nullBackend()->queueInput(e);
        After();
    }
    void Touch(cocos2d::backend::InputKind eKind, const CCPoint& p, int nId) {
        cocos2d::backend::InputEvent e;
        e.kind = eKind;
        e.x = p.x;
        e.y = p.y;
        e.id = nId;
        testsupport::nullBackend()->queueInput(e);
    }
    // After an input: the frame that delivers it and a few more.
    void After() {
        ++m_Figures.nEvents;
        Pass(kFrame * static_cast<float>(Between(1, 12)), true);
        Check();
    }
    void Wait(float fSeconds, const char* pszWhat) {
        Trail::Note("#%ld [%s] %s %.1f s", m_Figures.nEvents, Screen().c_str(), pszWhat, fSeconds);
        ++m_Figures.nEvents;
        Pass(fSeconds, fSeconds <= 3.0f);
        Check();
    }

    // The window to the background for a while (the rooms' time goes on, no frame is drawn),
    // then back.
    void Background() {
        const int nMs = static_cast<int>(Between(500, 8000));
        Trail::Note("#%ld [%s] to the background for %d ms", m_Figures.nEvents, Screen().c_str(), nMs);
        cocos2d::backend::InputEvent e;
        e.kind = cocos2d::backend::InputKind::EnterBackground;
        testsupport::nullBackend()->queueInput(e);
        Tick();
        for (int nDone = 0; nDone < nMs; nDone += 500) AdvanceRooms(std::min(500, nMs - nDone));
        e.kind = cocos2d::backend::InputKind::EnterForeground;
        testsupport::nullBackend()->queueInput(e);
        Caused(300);
        After();
    }

    // The room drops the player's connection, as a failing network would.
    void CutRoom() {
        hallserver::RoomServer* pRoom = CurrentRoom();
        if (pRoom == nullptr) return Wait(0.2f, "no room to cut");
        const std::vector<hallserver::ConnId> conns = pRoom->GetConnections();
        if (conns.empty()) return Wait(0.2f, "no room connection to cut");
        Trail::Note("#%ld [%s] the room cuts the connection", m_Figures.nEvents, Screen().c_str());
        ++m_Figures.nCuts;
        pRoom->DropConnection(conns.back());
        Caused(400);
        After();
    }
    // Lost connections are the monkey's own for a while.
    void Caused(long nEvents) {
        m_nCausedAt = m_Figures.nEvents;
        m_nCausedUntil = std::max(m_nCausedUntil, m_Figures.nEvents + nEvents);
    }

    // ---- time ------------------------------------------------------------------------------------

    // Game time passes: frames at full speed in steps of at most kStepSeconds. Each step ends
    // at rest, then the rooms' clocks move on by the same time and what that makes them send is
    // handled at rest too. With bEveryFrame the client and the servers come to rest after every
    // frame, so that the answers to what an input sent arrive at the same frame in every run.
    bool Pass(float fSeconds, bool bEveryFrame) {
        while (fSeconds > 1e-4f && !m_bFailed) {
            const float fStep = std::min(fSeconds, kStepSeconds);
            const int nFrames = std::max(1, static_cast<int>(fStep / kFrame + 0.5f));
            for (int i = 0; i < nFrames; ++i) {
                Frame(kFrame);
                if (bEveryFrame && HasNews() && !Rest()) return false;
            }
            m_fClientSeconds += nFrames * kFrame;
            fSeconds -= fStep;
            if (!bEveryFrame && !Rest()) return false;
            const int nMs = static_cast<int>(m_fClientSeconds * 1000) - m_nRoomMs;
            if (nMs > 0) AdvanceRooms(nMs);
            if (!Rest()) return false;
        }
        return !m_bFailed;
    }
    // One frame of game time within an input (a drag's moves, keys typed in turn), at rest after it.
    void Tick() {
        Frame(kFrame);
        m_fClientSeconds += kFrame;
        if (HasNews()) Rest();
    }
    // Whether the client has sent or been sent anything since the last rest (what is still on its
    // way is found by the rest at the end of the step).
    bool HasNews() {
        CTcpClientThread* pThread = ClientSocketSink::GetClientThread();
        if (hallserver::RoomServer* pRoom = CurrentRoom())
            if (!pRoom->GetReceived().empty()) return true;
        if (pThread->GetQueueSize() > 0 || pThread->IsConnecting()) return true;
#ifndef MONKEY_TSAN
        // What the room's link sent and the room has not logged yet. (Its network thread writes
        // the count too, when it echoes a keep-alive: only during a rest, but ThreadSanitizer
        // cannot see that, so its builds go without.)
        if (pThread->IsConnected() && SocketCounts::SentPackets(pThread) != m_dwRoomSent) return true;
#endif
        TcpClientSocket* pLobby = LobbySocketSink::GetTcpSocket();
        if (pLobby->IsConnected() && (SocketCounts::LinkSerial(pLobby) != m_dwLobbySerial ||
                                      SocketCounts::SentPackets(pLobby) != m_nLobbyServed))
            return true;
        return m_bWebUsed && (!GCWebClient::GetInstance()->WaitForWorker(0) || WebPumping());
    }
    void Frame(float dt) {
        const WallClock::time_point start = WallClock::now();
        m_pWatch->Begin();
        cocos2d::CCDirector::sharedDirector()->drawFrame(dt);
        m_pWatch->End();
        const long nMs = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(WallClock::now() - start).count());
        if (nMs >= kSlowFrameMs) {
            Trail::Note("#%ld [%s] a frame took %ld ms", m_Figures.nEvents, Screen().c_str(), nMs);
            m_Figures.slowFrames.push_back("event " + std::to_string(m_Figures.nEvents) + " on " + Screen() + ": " +
                                           std::to_string(nMs) + " ms");
        }
    }
    void AdvanceRooms(int nMs) {
        m_nRoomMs += nMs;
        m_Figures.fGameSeconds += nMs / 1000.0;
        m_nBotMs += nMs;
        const bool bBotMove = m_nBotMs >= kBotMoveMs;
        if (bBotMove) m_nBotMs = 0;
        for (auto& pRoom : rooms) {
            pRoom->AdvanceGameClock(nMs);
            if (bBotMove && pRoom->GetConfig().wBotCount > 0) pRoom->StepBots(1);
        }
    }

    // The room the client is logged on to (by its port), or null.
    hallserver::RoomServer* CurrentRoom() {
        const WORD wPort = ClientSocketSink::GetInstance()->m_wServerPort;
        for (auto& pRoom : rooms)
            if (pRoom->GetPort() == wPort) return pRoom.get();
        return nullptr;
    }

    // Client and servers at rest: the room's answers read and handled (two keep-alive round
    // trips: when the first comes back, the room has served every request sent before it; the
    // second follows every answer to them), the lobby's requests served and its answers read,
    // the web worker idle and its replies delivered. Repeats until a pass finds nothing to do.
    bool Rest() {
        const WallClock::time_point start = WallClock::now();
        const WallClock::time_point deadline = start + std::chrono::milliseconds(kRestMs);
        CTcpClientThread* pThread = ClientSocketSink::GetClientThread();
        std::string busy;
        for (;;) {
            if (WallClock::now() > deadline) {
                Fail("client and servers did not come to rest within " + std::to_string(kRestMs) + " ms (" + busy +
                     ")");
                return false;
            }
            busy.clear();
            while (pThread->IsConnecting() && WallClock::now() < deadline) {
                Frame(0);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            if (hallserver::RoomServer* pRoom = CurrentRoom()) {
                if (pThread->IsConnected()) {
                    for (int i = 0; i < 2; ++i)
                        if (!RoundTrip(*pRoom, deadline)) busy = "the room's round trip";
                }
            }
            // The pump hands the waiting messages over while it runs (a frame that hands none
            // over: it was stopped, and they wait for it).
            for (size_t nWaiting = pThread->GetQueueSize(); nWaiting > 0 || pThread->IsClosePending();) {
                const bool bClose = pThread->IsClosePending();
                Frame(0);
                const size_t nNow = pThread->GetQueueSize();
                if (nNow >= nWaiting && bClose == pThread->IsClosePending()) break;
                busy = "the room's messages";
                nWaiting = nNow;
            }
            if (!LobbyAtRest(deadline)) busy += " the lobby";
#ifndef MONKEY_TSAN
            m_dwRoomSent = SocketCounts::SentPackets(pThread);
#endif
            if (!WebAtRest(deadline)) busy += " the web";
            for (auto& pRoom : rooms) pRoom->ClearReceived();
            if (busy.empty()) break;
        }
        const double fSeconds = std::chrono::duration<double>(WallClock::now() - start).count();
        m_Figures.nLongestRestMs = std::max(m_Figures.nLongestRestMs, static_cast<long>(fSeconds * 1000));
        ++m_Figures.nRests;
        m_Figures.fRestSeconds += fSeconds;
        return true;
    }

    // A keep-alive to the client's newest connection and its echo back; false when the link
    // changed meanwhile (it is looked at again).
    bool RoundTrip(hallserver::RoomServer& room, WallClock::time_point deadline) {
        const std::vector<hallserver::ConnId> conns = room.GetConnections();
        if (conns.empty()) return false;
        const hallserver::ConnId conn = conns.back();
        const DWORD dwToken = ++m_dwToken;
        if (!room.SendKeepAlive(conn, &dwToken, sizeof(dwToken))) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            return false;
        }
        auto echo = [&](const hallserver::ReceivedMessage& r) {
            return r.conn == conn && r.wMainCmdID == MAINID_TCP_CONTROL && r.wSubCmdID == SUBID_TCP_KEEPALIVE &&
                   r.data.size() == sizeof(dwToken) && std::memcmp(r.data.data(), &dwToken, sizeof(dwToken)) == 0;
        };
        while (WallClock::now() < deadline) {
            if (room.WaitForReceived(echo, 20)) return true;
            const std::vector<hallserver::ConnId> now = room.GetConnections();
            if (std::find(now.begin(), now.end(), conn) == now.end()) return false;
            if (!ClientSocketSink::GetClientThread()->IsConnected()) return false;
        }
        return false;
    }

    // Every packet the client sent on its lobby link has been served (the lobby answers as it
    // serves); then the client reads its answers, as its poll does. False when that read sent
    // more. The client's link is matched to the lobby's newest connection when its serial
    // changes.
    bool LobbyAtRest(WallClock::time_point deadline) {
        TcpClientSocket* pSocket = LobbySocketSink::GetTcpSocket();
        if (!pSocket->IsConnected()) return true;
        LobbySocketSink* pSink = LobbySocketSink::GetInstance();
        const DWORD dwSerial = SocketCounts::LinkSerial(pSocket);
        if (dwSerial != m_dwLobbySerial) {
            // A new link: the lobby's connection accepted after the last one known, open or
            // already closed after it served the link (a wrong password or an unknown account
            // ends its link as it is answered).
            hallserver::ConnId newest = 0;
            const std::vector<hallserver::ConnId> conns = lobby->GetConnections();
            if (!conns.empty()) newest = conns.back();
            for (const hallserver::ReceivedMessage& r : lobby->GetReceived()) newest = std::max(newest, r.conn);
            if (newest <= m_LobbyConn) {
                // Not accepted yet, or closed before it served anything: the client's poll sees
                // a closed link as closed.
                if (pSink->isScheduled(schedule_selector(LobbySocketSink::update))) pSink->update(0);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                return false;
            }
            m_dwLobbySerial = dwSerial;
            m_LobbyConn = newest;
            m_nLobbyServed = 0;
        }
        const DWORD dwSent = SocketCounts::SentPackets(pSocket);
        for (;;) {
            size_t nServed = m_nLobbyServed;
            for (const hallserver::ReceivedMessage& r : lobby->GetReceived()) nServed += r.conn == m_LobbyConn;
            if (nServed >= dwSent) {
                lobby->ClearReceived();  // only this client sends to the lobby, and it is waiting here
                m_nLobbyServed = nServed;
                break;
            }
            const std::vector<hallserver::ConnId> conns = lobby->GetConnections();
            if (std::find(conns.begin(), conns.end(), m_LobbyConn) == conns.end()) break;  // the lobby closed it
            if (WallClock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (!pSink->isScheduled(schedule_selector(LobbySocketSink::update))) return true;
        pSink->update(0);
        return !pSocket->IsConnected() || SocketCounts::LinkSerial(pSocket) != dwSerial ||
               SocketCounts::SentPackets(pSocket) == dwSent;
    }

    // The shop's orders and receipts: the worker idle and every reply handed over.
    bool WebAtRest(WallClock::time_point deadline) {
        if (!m_bWebUsed) m_bWebUsed = !screentest::All<BuyUILayer>(m_pScene).empty();
        if (!m_bWebUsed) return true;
        GCWebClient* pWeb = GCWebClient::GetInstance();
        const int nLeftMs = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - WallClock::now()).count());
        if (!pWeb->WaitForWorker(std::max(nLeftMs, 1))) return false;
        bool bDelivered = false;
        for (int n = 0; n < 100 && WebPumping(); ++n) {
            bDelivered = true;
            Frame(0);
        }
        return !bDelivered;
    }
    // The web client's pump runs while replies wait.
    static bool WebPumping() {
        GCWebClient* pWeb = GCWebClient::GetInstance();
        cocos2d::CCScheduler* pScheduler = cocos2d::CCDirector::sharedDirector()->getScheduler();
        return pScheduler->isScheduledForTarget(schedule_selector(GCWebClient::DispatchResults), pWeb) &&
               !pScheduler->isTargetPaused(pWeb);
    }

    // ---- checks ----------------------------------------------------------------------------------

    // After each event: what the player is told about the connections, and the screens seen.
    void Check() {
        if (m_OnEvent) m_OnEvent();
        RememberCloseFrames();
        const std::string screen = Screen();
        m_Figures.screens.insert(screen.substr(0, screen.find('+')));
        for (CCNode* p : DrawOrder(m_pScene))
            if (dynamic_cast<GameLayer*>(p) != nullptr) m_Figures.screens.insert(ClassOf(p));
        if (FrameGameView* pView = m->GetGameView()) {
            const WORD wKind = static_cast<WORD>(m->GetKindID());
            ++m_Figures.eventsInGame[wKind];
            if (pView != m_pLastView) ++m_Figures.gamesEntered[wKind];
            for (CCNode* p : DrawOrder(pView))
                if (dynamic_cast<GameLayer*>(p) != nullptr) m_Figures.screens.insert(ClassOf(p));
        }
        m_pLastView = m->GetGameView();

        std::string loss;
        for (const halltest::Box& box : halltest::Boxes(m_pScene)) {
            if (IsLossText(box.text)) loss = "the player is told \"" + box.text + "\"";
            if (box.text == hallserver::kTextIdleLeft && !m_bIdleBoxSeen) ++m_Figures.nIdleRemovals;
            m_bIdleBoxSeen = box.text == hallserver::kTextIdleLeft;
        }
        if (FrameGameView* pView = m->GetGameView())
            if (pView->IsReconnectNoticeShown()) loss = "the game shows its reconnect notice";
        CTcpClientThread* pThread = ClientSocketSink::GetClientThread();
        if (m->GetLobbyState() == LOBBY_STATE_ROOM && !g_GlobalUnits.m_bSingleMode && !pThread->IsConnected() &&
            !pThread->IsConnecting())
            loss = "the player is in a room without a room connection";
        if (loss.empty()) return;
        if (m_Figures.nEvents < m_nCausedUntil) {
            // The monkey's own cut: its window stays open while the client recovers, up to a bound.
            m_nCausedUntil = std::min(std::max(m_nCausedUntil, m_Figures.nEvents + 30), m_nCausedAt + 1500);
            return;
        }
        Fail("a connection was lost that the monkey did not cut: " + loss, true);
        Caused(300);  // the same loss is not reported again while the client recovers
    }

    // The screen as the player sees it: login, the hall's lists, a table list, a game; and the
    // dialog on top.
    std::string Screen() {
        if (m == nullptr || m_pScene == nullptr) return "start";
        std::string s;
        if (g_pLoginLayer != nullptr) {
            CCNode* pRegister = g_pLoginLayer->getChildByTag(g_pLoginLayer->m_nRegisterPanelTag);
            s = pRegister != nullptr && pRegister->isVisible() ? "register" : "login";
        } else if (m->GetGameView() != nullptr) {
            s = "game " + std::to_string(m->GetKindID());
        } else if (m->GetLobbyState() == LOBBY_STATE_ROOM) {
            s = "tables " + std::to_string(m->GetKindID());
        } else if (m->GetGameRoom() != nullptr && m->GetGameRoom()->getPositionX() == 0) {
            const std::vector<tagGameServer>& list = m->GetGameRoom()->m_vecRoomList;
            s = "rooms " + (list.empty() ? std::string("-") : std::to_string(list[0].wKindID));
        } else {
            s = "kinds";
        }
        if (CCNode* pDialog = TopDialog()) s += "+" + ClassOf(pDialog);
        if (nettest::HasLoadLayer(m_pScene)) s += "+loading";
        if (HasPayOverlay()) s += "+paying";
        if (Sheet() != nullptr) s += "+store";
        if (AlertMessageLayer* pBox = TopBox())
            s += "+box \"" + (pBox->m_vecMessages.empty() ? std::string() : Shorten(pBox->m_vecMessages[0], 60)) + "\"";
        return s;
    }

    // A fault found: reported with the trail. It ends the walk, unless the walk keeps going
    // (HALL_MONKEY_KEEP_GOING, for a long walk that gathers what it finds) and the fault leaves a
    // client that can go on.
    void Fail(const std::string& what, bool bCanGoOn = false) {
        if (m_bFailed) return;
        std::string boxes;
        for (const halltest::Box& box : halltest::Boxes(m_pScene)) boxes += " \"" + box.text + "\"";
        std::string layers;
        if (m_pScene != nullptr)
            for (CCNode* p : DrawOrder(m_pScene)) layers += " " + ClassOf(p) + (p->isVisible() ? "" : "(hidden)");
        Trail::Note("#%ld FAILED: %s", m_Figures.nEvents, what.c_str());
        if (!boxes.empty()) Trail::Note("#%ld the boxes shown:%s", m_Figures.nEvents, boxes.c_str());
        Trail::Note("#%ld the scene, bottom up:%s", m_Figures.nEvents, layers.c_str());
        std::fflush(stdout);
        Trail::Dump(1);
        ADD_FAILURE() << "monkey: " << what << "\n  at event " << m_Figures.nEvents << " on " << Screen() << "\n  "
                      << Trail::Header();
        m_Figures.found.push_back("event " + std::to_string(m_Figures.nEvents) + " on " + Screen() + ": " + what);
        if (!(bCanGoOn && m_bKeepGoing)) m_bFailed = true;
    }
    bool Failed() const { return m_bFailed; }

    // The end: every room's hands and rounds run out with nobody acting (two minutes of game
    // time), then nothing may be held, seated or owed; the stores' audit when the servers stop.
    void FinishServers() {
        for (int i = 0; i < 240 && !m_bFailed; ++i) {
            AdvanceRooms(500);
            Rest();
        }
        EXPECT_TRUE(ledgertest::Sound(store, true)) << "the ledger after the walk\n  " << Trail::Header();
    }

    void PrintFigures() {
        std::ostringstream out;
        out << "monkey: " << Trail::Header() << "\n"
            << "monkey: " << m_Figures.nEvents << " events (" << m_Figures.nGuided << " guided), "
            << static_cast<long>(m_Figures.fGameSeconds) << " s of game time, " << m_Figures.nHomes << " homes, " << m_Figures.nRestarts << " restarts, "
            << m_Figures.nCuts << " cuts, " << m_Figures.nIdleRemovals << " idle removals, " << m_Figures.nGoalsMissed
            << " goals missed, longest frame " << m_Figures.nLongestFrameMs << " ms, longest rest "
            << m_Figures.nLongestRestMs << " ms, " << m_Figures.nRests << " rests in "
            << static_cast<long>(m_Figures.fRestSeconds) << " s, quits " << s_nQuits << "\n"
            << "monkey: kinds played (games entered / events in game):";
        for (WORD wKind : m_Plan.kinds)
            out << " " << wKind << " (" << m_Figures.gamesEntered[wKind] << "/" << m_Figures.eventsInGame[wKind] << ")";
        out << "\nmonkey: screens reached:";
        for (const std::string& s : m_Figures.screens) out << " [" << s << "]";
        for (const std::string& f : m_Figures.slowFrames) out << "\nmonkey: slow frame: " << f;
        out << "\nmonkey: found " << m_Figures.found.size() << (m_Figures.found.size() == 1 ? " fault" : " faults");
        for (const std::string& f : m_Figures.found) out << "\nmonkey:   " << f;
        out << "\n";
        std::fputs(out.str().c_str(), stdout);
        std::fflush(stdout);
    }

    // ---- the generator ---------------------------------------------------------------------------

    bool Chance(double f) { return std::uniform_real_distribution<double>(0, 1)(m_Random) < f; }
    long Between(long nLow, long nHigh) {
        return nHigh <= nLow ? nLow : std::uniform_int_distribution<long>(nLow, nHigh)(m_Random);
    }
    template <class T>
    const T& Pick(const std::vector<T>& v) {
        return v[static_cast<size_t>(Between(0, static_cast<long>(v.size()) - 1))];
    }
    CCPoint RandomPoint() {
        const float x = static_cast<float>(Between(0, 1279));
        const float y = static_cast<float>(Between(0, 767));
        return CCPoint(x, y);
    }

    static void CountQuit() { ++s_nQuits; }
    static inline int s_nQuits = 0;

    std::unique_ptr<hallweb::WebHost> web;
    // Runs after every event, before its checks (a test of the checks breaks something here).
    std::function<void()> m_OnEvent;

private:
    Plan m_Plan;
    Figures m_Figures;
    std::mt19937_64 m_Random;
    std::unique_ptr<FrameWatch> m_pWatch;
    bool m_bFailed = false;
    bool m_bKeepGoing = false;
    double m_fClientSeconds = 0;
    int m_nRoomMs = 0;
    int m_nBotMs = 0;
    DWORD m_dwToken = 0;
    DWORD m_dwLobbySerial = 0;
    hallserver::ConnId m_LobbyConn = 0;
    size_t m_nLobbyServed = 0;
#ifndef MONKEY_TSAN
    DWORD m_dwRoomSent = 0;
#endif
    bool m_bWebUsed = false;
    long m_nCausedUntil = 0;
    long m_nCausedAt = 0;
    bool m_bLoggedInAgain = false;
    bool m_bGoalImpossible = false;
    bool m_bIdleBoxSeen = false;
    // The guide's steps on each dialog during one goal or one way home; compared, never
    // dereferenced (a dialog may be gone).
    std::map<CCNode*, int> m_DialogSteps;
    struct CloseFrame {
        cocos2d::CCWeakRef<cocos2d::CCTexture2D> texture;
        cocos2d::CCRect rect;
    };
    std::vector<CloseFrame> m_CloseFrames;
    FrameGameView* m_pLastView = nullptr;
    std::string m_strWebBase;
};

}  // namespace monkey
