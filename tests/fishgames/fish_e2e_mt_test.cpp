// The fish game end to end: the application against our lobby and a fish room of kind 2010 on
// 127.0.0.1, the room's game clock moved only by the test. A remembered account logs in, taps
// the fish kind, the room and a chair; fish arrive from the server, the worker builds their
// paths and they swim frame by frame and leave; the sea is topped up; a scene switch slides
// the next background in and its formation swims; score is exchanged in and out and the own
// seat panel's fish score follows the server's; leaving puts the fish score back into the
// ledger, and the hall's gold follows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "../hall/game_road_support.h"
#include "FishGame.h"
#include "fish_view_support.h"
#include "lkpy_BulletManager.h"
#include "lkpy_CoinManager.h"
#include "../hall/screens_test_support.h"

using namespace cocos2d;
using gameroad::kDemo01;
using gameroad::kFrame;

namespace {

const WORD kKind = 2010;
const int64 kStartScore = 50000;
const WORD kChair = 3;

class FishEndToEndTest : public gameroad::GameRoadTest {
protected:
    void SetUp() override {
        GameRoadTest::SetUp();
        store.SetGameScore(kDemo01, kKind, kStartScore);
        config.wKindID = kKind;
        config.wTableCount = 2;
        config.wChairCount = 8;
        config.sceneData.assign(144, 0);
        config.gameOptions.nSeed = 2010;
        config.gameOptions.bManualClock = true;
        config.gameOptions.nFishSceneMs = 600000;  // the test switches the scene itself
        config.gameOptions.nFishSpawnMs = 500;
        Options(config.gameOptions);
        StartServers(config);
        room = rooms.empty() ? nullptr : rooms[0].get();
    }
    // The room's options of a test.
    virtual void Options(hallserver::RoomGameOptions& options) {}
    template <class F>
    auto Game(F f) -> decltype(f(std::declval<hallserver::FishGame&>())) {
        decltype(f(std::declval<hallserver::FishGame&>())) result{};
        room->WithGame([&](hallserver::RoomGame* p) { result = f(*static_cast<hallserver::FishGame*>(p)); });
        return result;
    }
    lkpy_GameManager* View() { return GameView<lkpy_GameManager>(); }
    const std::list<Fish*>& Fishes() { return lkpy_FishManager::getInstance()->GetFishes(); }
    size_t AliveFish() {
        size_t n = 0;
        for (Fish* f : Fishes()) n += f->GetStatus() == FISH_ALIVE ? 1 : 0;
        return n;
    }

    // The own seat panel's fish score and the text of its label.
    int64 SeatScore() { return lkpy_UserInfoManager::getInstance()->GetScore(m_wChair); }
    std::string SeatLabel() {
        lkpy_UserInfo* pSeat = lkpy_UserInfoManager::getInstance()->GetUserInfo(m_wChair);
        if (pSeat == nullptr || pSeat->GetScoreLabel() == nullptr) return "(no label)";
        return pSeat->GetScoreLabel()->getString();
    }
    // The hall's copy of the player's gold: the room's user record that the client keeps.
    int64 GoldShown() {
        const tagRoomUserData* pSelf = ClientSocketSink::GetInstance()->GetSelfUserItem();
        return pSelf != nullptr ? pSelf->lScore : -1;
    }

    hallserver::RoomConfig config;
    hallserver::RoomServer* room = nullptr;
    WORD m_wChair = kChair;
};

TEST_F(FishEndToEndTest, WatchTheSeaSwitchTheSceneExchangeAndLeave) {
    StartAndLogIn();
    TapKind(kKind);
    TapRoomAndWaitForTables();
    SitAt(0, kChair, 8);
    ASSERT_NE(View(), nullptr);
    lkpy_GameManager* pView = View();
    EXPECT_EQ(kKind, pView->GetKindID());
    EXPECT_EQ(kChair, pView->GetSelfChairID());
    // The configuration and the first shoal: the worker builds their paths.
    ASSERT_TRUE(Settle([&] { return pView->GetMinBulletMultiple() == hallserver::FishGame::kMinBulletMultiple; }));
    ASSERT_TRUE(Settle([&] { return AliveFish() == 8; }));
    EXPECT_EQ(kStartScore, pView->GetOwnScoreBase());

    // They swim one path point per frame, turned to their heading.
    std::map<Fish*, int> index;
    for (Fish* f : Fishes()) index[f] = f->GetTraceIndex();
    testsupport::tick(kFrame, 5);
    for (Fish* f : Fishes()) {
        ASSERT_TRUE(index.count(f));
        EXPECT_EQ(index[f] + 5, f->GetTraceIndex());
        const TracePoint& p = f->GetTracePoints()[f->GetTraceIndex()];
        EXPECT_EQ(p.x, f->GetPosition().x);
        EXPECT_NEAR(-p.angle * 180 / M_PI, f->GetRotation(), 1e-2);
    }

    // The server tops the sea up; a fish that reaches the end of its path leaves.
    room->AdvanceGameClock(2000);
    ASSERT_TRUE(Settle([&] { return AliveFish() >= 20; }));
    Fish* first = Fishes().front();
    const int nFirstId = first->GetFishId();
    const int nLeft = static_cast<int>(first->GetTracePoints().size()) - first->GetTraceIndex();
    testsupport::tick(kFrame, nLeft + 1);
    for (Fish* f : Fishes()) ASSERT_NE(nFirstId, f->GetFishId());

    // A scene switch: the next background slides in behind the waves; the old fish are cleared
    // when it has arrived, and the formation swims.
    room->WithGame([](hallserver::RoomGame* p) { static_cast<hallserver::FishGame*>(p)->SwitchScene(0); });
    lkpy_SceneManager* pScene = lkpy_SceneManager::getInstance();
    ASSERT_TRUE(Settle([&] { return pScene->IsSwitching(); }));
    EXPECT_FALSE(pView->IsFireEnabled());
    ASSERT_TRUE(Settle([&] { return !pScene->IsSwitching(); }, 8000));
    EXPECT_EQ(1, pScene->GetCurrentIndex());
    ASSERT_EQ(210u, Fishes().size());
    testsupport::tick(kFrame, 3);
    for (Fish* f : Fishes()) {
        ASSERT_EQ(FISH_ALIVE, f->GetStatus());
        ASSERT_GE(f->GetTraceIndex(), 2);
    }

    // Exchange score in twice, out, and in again (the request the exchange buttons send): the
    // own seat panel's fish score and its label follow the server's seat, and the ledger and
    // the hall's copy of the gold pay at once.
    const int64 kCount = hallserver::FishGame::kExchangeCount;
    struct Step {
        BYTE cbIn;
        int64 lSeat;  // the seat's fish score after the step
    };
    for (const Step& step : {Step{1, kCount}, Step{1, 2 * kCount}, Step{0, 0}, Step{1, kCount}}) {
        SCOPED_TRACE(::testing::Message() << "exchange " << int(step.cbIn) << " to " << step.lSeat);
        CMD_C_ExchangeFishScore request = {step.cbIn};
        pView->SendGameData(LKPY_SUB_C_EXCHANGE_FISHSCORE, &request, sizeof(request));
        ASSERT_TRUE(Settle([&] {
            return Game([](hallserver::FishGame& g) { return g.GetFishScore(kDemo01); }) == step.lSeat &&
                   SeatScore() == step.lSeat && GoldShown() == Ledger(kKind);
        })) << SeatScore();
        EXPECT_EQ(std::to_string(step.lSeat), SeatLabel());
        EXPECT_EQ(kStartScore - step.lSeat, Ledger(kKind));
    }

    // Leaving (the back key's question): the fish score goes back to the ledger, and the hall's
    // copy of the gold follows it.
    testsupport::pressBack();
    testsupport::tick(kFrame);
    ConfirmQuestion();
    ASSERT_TRUE(Settle([&] { return m->GetGameView() == nullptr; }));
    // The ledger and the hall's copy agree before the leave is settled too: wait for the sum.
    ASSERT_TRUE(Settle([&] { return Ledger(kKind) == kStartScore && GoldShown() == Ledger(kKind); }))
        << Ledger(kKind) << " " << GoldShown();
    LeaveTableAndRoom();
    EXPECT_EQ(kStartScore, Ledger(kKind));
    EXPECT_EQ(nullptr, lkpy_FishManager::peekInstance());
    ExpectNoPlaceholder();
}

// The shooting against our room, judged there: every hit report of ours catches (the room's
// always-catch option), no bots, no ion cannon. The player sits at the bottom (chair 5).
class FishShootingEndToEndTest : public FishEndToEndTest {
protected:
    static constexpr WORD kOwn = 5;
    FishShootingEndToEndTest() { m_wChair = kOwn; }
    void Options(hallserver::RoomGameOptions& options) override {
        options.eFishCatch = hallserver::RoomGameOptions::FISH_CATCH_ALWAYS;
        options.nFishBots = 0;
        options.nFishIonPercent = 0;
        options.nFishBulletLifeMs = 600000;  // no shot's cost comes back while the test runs
    }

    // One catch message (or a few in one frame) as the player saw it: the fish that began to die
    // in that frame and how much the own seat's fish score rose with them.
    struct Catch {
        std::vector<int> ids;
        std::vector<int> kinds;
        int64 lRise;
        size_t nCoins;
    };
    // Frames until done; the room's clock moves with the game time (its sea swims on and is
    // topped up), the hit reports are judged as they come, and the catches are recorded. The
    // own shots' cost is taken by the taps, between frames (see SeatMovedBy).
    bool Run(const std::function<bool()>& done, int nMaxMs = 5000) {
        return nettest::TickUntil(
            [&] {
                room->AdvanceGameClock(0);
                Watch();
                return done();
            },
            kFrame, nMaxMs, [&] { room->AdvanceGameClock(NextFrameMs()); });
    }
    // The room's milliseconds of one more frame of 1/33 s, rounded so that they add up.
    int NextFrameMs() {
        ++m_nFrames;
        const int nMs = static_cast<int>(m_nFrames * 1000 / 33) - m_nRoomMs;
        m_nRoomMs += nMs;
        return nMs;
    }
    void Watch() {
        Catch c = {{}, {}, SeatScore() - m_lLastSeat, 0};
        for (Fish* f : Fishes()) {
            if (f->GetStatus() != FISH_DYING || !m_Dying.insert(f->GetFishId()).second) continue;
            c.ids.push_back(f->GetFishId());
            c.kinds.push_back(f->fish_kind());
        }
        m_lLastSeat = SeatScore();
        if (c.ids.empty()) return;
        c.nCoins = lkpy_CoinManager::getInstance()->GetCoins().size();
        catches.push_back(c);
    }
    bool Caught(int nFishId) const { return m_Dying.count(nFishId) != 0; }
    // After a tap that moved the own seat's score at once (a shot paid, an exchange): the tap's
    // own turn of the frame may have handled a catch as well.
    void SeatMovedBy(int64 lChange) {
        m_lLastSeat += lChange;
        Watch();
    }
    int64 ServerScore() { return Game([](hallserver::FishGame& g) { return g.GetFishScore(kDemo01); }); }
    size_t OwnBullets() {
        size_t n = 0;
        for (const Bullet* b : lkpy_BulletManager::getInstance()->GetBullets())
            n += b->GetChairId() == kOwn && b->GetStatus() != BULLET_DONE ? 1 : 0;
        return n;
    }
    // What f reads of the room's seat of ours; none while the room has no such seat.
    template <class T, class F>
    T FromServerSeat(T none, F f) {
        return Game([&](hallserver::FishGame& g) {
            const hallserver::FishGame::Table* t = g.FindTable(0);
            if (t == nullptr) return none;
            auto it = t->seats.find(WORD(kOwn));
            return it != t->seats.end() ? static_cast<T>(f(it->second)) : none;
        });
    }
    // The room's seat: its fish score exchanged in so far, and the cost of its shots in flight
    // (what standing up gives back for shots that reported no hit).
    int64 ServerExchanged() {
        return FromServerSeat(int64(-1), [](const hallserver::FishGame::Seat& seat) { return seat.lExchanged; });
    }
    int64 ServerShotsInFlight() {
        return FromServerSeat(int64(0), [](const hallserver::FishGame::Seat& seat) {
            int64 lCost = 0;
            for (const hallserver::FishGame::Bullet& b : seat.bullets) lCost += b.nMultiple;
            return lCost;
        });
    }
    // Until the seat's shots bring nothing more: no own bullet flies, the room has read every
    // hit report (an exchange in sent after them is answered) and judged them, and the seat
    // shows what the room holds.
    void Quiet(lkpy_GameManager* pView) {
        ASSERT_TRUE(Run([&] { return OwnBullets() == 0; }, 20000)) << OwnBullets();
        const int64 lExchanged = ServerExchanged();
        ASSERT_TRUE(screentest::TapItem(pView, lkpy_GameManager::kTagAddScore));
        SeatMovedBy(hallserver::FishGame::kExchangeCount);
        ASSERT_TRUE(Run([&] { return ServerExchanged() == lExchanged + hallserver::FishGame::kExchangeCount; }));
        ASSERT_TRUE(Run([&] { return SeatScore() == ServerScore(); }));
    }
    size_t ServerBullets() {
        return FromServerSeat(size_t(0), [](const hallserver::FishGame::Seat& seat) { return seat.bullets.size(); });
    }
    static bool InFront(const Fish* f) {
        const CCPoint p = f->GetPosition();
        return p.x >= 60 && p.x <= 1220 && p.y >= 220 && p.y <= 700;
    }
    // A fish of a kind whose catch pays one fish multiple, alive on the screen in front of the
    // own cannon, the widest first.
    Fish* Target() {
        Fish* best = nullptr;
        for (Fish* f : Fishes()) {
            const int k = f->fish_kind();
            if (f->GetStatus() != FISH_ALIVE || !InFront(f)) continue;
            if (k == FISH_KIND_GROWING || hallserver::FishGame::IsSweepKind(k)) continue;
            if (best == nullptr || f->GetBoundingWidth() > best->GetBoundingWidth()) best = f;
        }
        return best;
    }
    // Where the fish will be when a bullet of that speed from the own cannon reaches it.
    CCPoint Lead(Fish* f, float fSpeed) {
        const std::vector<TracePoint>& path = f->GetTracePoints();
        CCPoint p = f->GetPosition();
        for (int pass = 0; pass < 3 && fSpeed > 0; ++pass) {
            const size_t nFrames = static_cast<size_t>(ccpDistance(p, Cannon()) / fSpeed);
            const size_t n = static_cast<size_t>(f->GetTraceIndex()) + nFrames;
            if (n >= path.size()) break;
            p = CCPoint(path[n].x, path[n].y);
        }
        return p;
    }
    CCPoint Cannon() { return lkpy_UserInfoManager::getInstance()->GetCannonPos(kOwn); }

    std::vector<Catch> catches;

private:
    std::set<int> m_Dying;
    int64 m_lLastSeat = 0;
    long long m_nFrames = 0;
    int m_nRoomMs = 0;
};

TEST_F(FishShootingEndToEndTest, AimFireCatchRefuseLockAndLeave) {
    StartAndLogIn();
    TapKind(kKind);
    TapRoomAndWaitForTables();
    SitAt(0, kOwn, 8);
    lkpy_GameManager* pView = View();
    ASSERT_NE(pView, nullptr);
    ASSERT_TRUE(Run([&] { return pView->GetMinBulletMultiple() > 0 && AliveFish() >= 8; }));
    const int nMultiple = pView->GetOwnBulletMultiple();
    ASSERT_EQ(hallserver::FishGame::kMinBulletMultiple, nMultiple);
    // The first touch only takes the start tip away.
    ASSERT_NE(nullptr, pView->getChildByTag(lkpy_GameManager::kTagStartTipBackdrop));
    testsupport::tap(640, 400);
    ASSERT_TRUE(Run([&] { return pView->getChildByTag(lkpy_GameManager::kTagStartTipBackdrop) == nullptr; }));

    // Refused shots change nothing. A touch without fish score fires nothing. A shot that the
    // room refuses (no fish score to pay it; later a multiple above the room's maximum) is
    // answered with the seat's unchanged totals: no bullet flies and the seat shows the room's
    // value.
    const int64 kCount = hallserver::FishGame::kExchangeCount;
    ASSERT_TRUE(Run([&] { return pView->IsFireReady(); }));
    testsupport::tap(640, 500);
    EXPECT_EQ(0, SeatScore());
    pView->SendUserFire(0, 0.0f, nMultiple, 0);
    ASSERT_TRUE(screentest::TapItem(pView, lkpy_GameManager::kTagAddScore));
    ASSERT_TRUE(Run([&] { return ServerScore() == kCount && pView->GetExchangedScore(kOwn) == kCount; }));
    ASSERT_TRUE(Run([&] { return SeatScore() == kCount && GoldShown() == Ledger(kKind); }));
    EXPECT_EQ(0u, OwnBullets());
    EXPECT_EQ(0u, ServerBullets());
    EXPECT_EQ(kStartScore - kCount, Ledger(kKind));
    pView->SendUserFire(LkpyBulletClass(99999), 0.0f, 99999, 0);
    ASSERT_TRUE(screentest::TapItem(pView, lkpy_GameManager::kTagSubScore));
    ASSERT_TRUE(Run([&] { return ServerScore() == 0 && SeatScore() == 0 && GoldShown() == kStartScore; }));
    EXPECT_EQ(0u, OwnBullets());
    EXPECT_EQ(0u, ServerBullets());
    EXPECT_EQ(kStartScore, Ledger(kKind));

    // Exchange score in with the control bar's button.
    ASSERT_TRUE(screentest::TapItem(pView, lkpy_GameManager::kTagAddScore));
    ASSERT_TRUE(Run([&] { return ServerScore() == kCount && SeatScore() == kCount && GoldShown() == Ledger(kKind); }));
    EXPECT_EQ(kStartScore - kCount, Ledger(kKind));
    Watch();

    // Aim at a fish and fire (one touch a shot, when the cannon is ready) until it is caught.
    int nShots = 0;
    int nTargetId = 0;
    while (nTargetId == 0 || !Caught(nTargetId)) {
        ASSERT_LT(nShots, 60) << "the fish was never caught; catches " << catches.size();
        Fish* pTarget = nullptr;
        ASSERT_TRUE(Run(
            [&] {
                pTarget = nTargetId != 0 ? lkpy_FishManager::getInstance()->FindFish(nTargetId) : nullptr;
                if (nTargetId != 0 && Caught(nTargetId)) return true;
                // The fish stays the target while it swims in front of the cannon.
                if (pTarget == nullptr || pTarget->GetStatus() != FISH_ALIVE || !InFront(pTarget)) pTarget = Target();
                return pView->IsFireReady() && pTarget != nullptr;
            },
            8000));
        if (nTargetId != 0 && Caught(nTargetId)) break;
        nTargetId = pTarget->GetFishId();
        const CCPoint p = Lead(pTarget, pView->GetBulletSpeed(pView->GetOwnBulletKind()));
        const int64 lBefore = SeatScore();
        const size_t nCatches = catches.size();
        testsupport::tap(p.x, p.y);
        ++nShots;
        SeatMovedBy(-nMultiple);
        if (catches.size() == nCatches) {
            ASSERT_EQ(lBefore - nMultiple, SeatScore()) << "the shot is paid when it is fired";
        }
        ASSERT_TRUE(Run([&] { return OwnBullets() > 0 || Caught(nTargetId); }));
    }
    // Every catch raised the seat by what the room paid: the bullet's multiple times the fish's
    // (a sweep's result, or the growing fish, pays by rules of their own).
    ASSERT_FALSE(catches.empty());
    for (const Catch& c : catches) {
        int64 lPaid = 0;
        bool bPlain = true;
        for (int k : c.kinds) {
            lPaid += int64(nMultiple) * hallserver::FishGame::KindValues(k).nMultiple;
            bPlain = bPlain && k != FISH_KIND_GROWING && !hallserver::FishGame::IsSweepKind(k);
        }
        if (bPlain) {
            EXPECT_EQ(lPaid, c.lRise) << ::testing::PrintToString(c.kinds);
        }
        EXPECT_GT(c.lRise, 0);
        EXPECT_GT(c.nCoins, 0u);
    }
    // The coins fly to the own cannon.
    float fNearest = 1e9f;
    ASSERT_TRUE(Run([&] {
        for (lkpy_CoinItem* pCoin : lkpy_CoinManager::getInstance()->GetCoins())
            if (pCoin->GetSprite() != nullptr)
                fNearest = std::min(fNearest, ccpDistance(pCoin->GetSprite()->getPosition(), Cannon()));
        return fNearest < 20.0f;
    }, 8000)) << fNearest;
    // The shots that missed fly on, bounce and net other fish; then the seat shows what the room
    // holds.
    Quiet(pView);
    // (A freeze fish among the catches stops the sea for a while.)
    ASSERT_TRUE(Run([&] { return !pView->IsFishFrozen(); }, 15000));
    EXPECT_EQ(ServerScore(), SeatScore());
    EXPECT_EQ(std::to_string(SeatScore()), SeatLabel());

    // Lock a fish with the lock button: a quarter of a second later the seat locks the next fish
    // and the cannon follows it from frame to frame. (A catch of the seat would end its lock: no
    // shot of ours flies now.)
    Game([](hallserver::FishGame& g) { return g.PutFish(0, 16); });
    ASSERT_TRUE(Run([&] { return lkpy_FishManager::getInstance()->FindLockFish(nullptr, 0, -1) != 0; }, 10000));
    ASSERT_TRUE(screentest::TapItem(pView, lkpy_GameManager::kTagLock));
    lkpy_LockFishManager* pLock = lkpy_LockFishManager::getInstance();
    ASSERT_TRUE(Run([&] { return pLock->GetLockFishId(kOwn) != 0 && !pLock->GetLockLine(kOwn).empty(); }));
    std::set<float> angles;
    for (int f = 0; f < 10; ++f) {
        testsupport::tick(kFrame);
        Watch();
        if (pLock->GetLockFishId(kOwn) == 0) break;
        const CCPoint target = pLock->GetLockPoint(kOwn);
        const float fWanted = CPathMath::DirectionAngle(target.x, target.y, Cannon().x, Cannon().y) * 180.0f / M_PI;
        const float fAngle = lkpy_UserInfoManager::getInstance()->GetUserInfo(kOwn)->GetCannonAngle();
        EXPECT_NEAR(fWanted, fAngle, 1e-3f);
        angles.insert(fAngle);
    }
    EXPECT_GT(angles.size(), 3u) << "the cannon turns with the moving fish";
    // A touch anywhere in front of the seat fires at the locked fish, until one is caught.
    const size_t nCaughtBefore = catches.size();
    for (int n = 0; catches.size() == nCaughtBefore; ++n) {
        ASSERT_LT(n, 40) << "no locked fish was caught";
        ASSERT_TRUE(Run([&] { return pView->IsFireReady() && SeatScore() >= nMultiple; }, 8000));
        const int nLocked = pLock->GetLockFishId(kOwn);
        testsupport::tap(640, 600);
        SeatMovedBy(-nMultiple);
        if (nLocked == 0) continue;
        ASSERT_TRUE(Run([&] { return catches.size() > nCaughtBefore || OwnBullets() == 0; }, 8000));
    }

    // Leaving through the control bar's back button and its countdown: the fish score (and the
    // cost of shots that never reported a hit) goes back to the ledger, and the hall's gold
    // follows it.
    Quiet(pView);
    const int64 lSeat = SeatScore() + ServerShotsInFlight();
    const int64 lLedger = Ledger(kKind);
    ASSERT_TRUE(screentest::TapItem(pView, lkpy_GameManager::kTagGoBack));
    testsupport::tick(kFrame);
    ConfirmQuestion();
    testsupport::tick(kFrame, 6 * 33 + 5);  // the five-second countdown
    ASSERT_TRUE(Settle([&] { return m->GetGameView() == nullptr; }));
    // The ledger and the hall's copy agree before the leave is settled too: wait for the sum.
    ASSERT_TRUE(Settle([&] { return Ledger(kKind) == lLedger + lSeat && GoldShown() == Ledger(kKind); }))
        << Ledger(kKind) << " " << GoldShown();
    LeaveTableAndRoom();
    EXPECT_EQ(lLedger + lSeat, Ledger(kKind));
    EXPECT_EQ(nullptr, lkpy_BulletManager::peekInstance());
    ExpectNoPlaceholder();
}

}  // namespace
