// The busiest fish table, built from the server's messages into an open fish view: every seat
// taken with a fish score, the largest formation swimming (fish of every kind), eight locks,
// a volley of shots from all seats, catches whose coins fly and a big catch whose plate shows.
// Shared by the resource walk, the screenshots and the frame bench, so it pulls in no test
// framework. The caller moves the frames (the formation needs the background's slide).
#pragma once

#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "ClientSocketSink.h"
#include "Fish.h"
#include "GlobalUnits.h"
#include "LkpyMessages.h"
#include "UserManager.h"
#include "lkpy_BingoManager.h"
#include "lkpy_BulletManager.h"
#include "lkpy_CoinManager.h"
#include "lkpy_FishManager.h"
#include "lkpy_GameManager.h"
#include "lkpy_LockFishManager.h"
#include "lkpy_SceneManager.h"
#include "lkpy_UserInfo.h"

namespace fishbusy {

const int kFormationSceneKind = 2;  // formation 3, the largest
const int kFormationFish = 242;
const int kFormationFirstId = 1000;
// Frames after the background's slide until the whole formation is on the screen; it stays
// there for about 500 frames more.
const int kFormationInFrames = 390;
const int kSeaFirstId = 100;
const int kFirstBulletId = 50000;
const int64 kCoinCatchScore = 100000;  // five coins a catch

// The message handed to the view as the network hands it: a buffer of exactly its size.
inline bool Feed(lkpy_GameManager* pView, WORD wSub, const void* pData, size_t nSize) {
    std::vector<BYTE> copy(static_cast<const BYTE*>(pData), static_cast<const BYTE*>(pData) + nSize);
    return pView->OnGameMessage(wSub, copy.empty() ? nullptr : copy.data(), static_cast<WORD>(copy.size()));
}

// A configuration of ours: multiples, speeds and boxes that grow with the kind.
template <class Config>
std::vector<BYTE> ConfigRecord(int nKinds) {
    Config c;
    std::memset(&c, 0, sizeof(c));
    c.exchange_ratio_userscore = 1;
    c.exchange_ratio_fishscore = 1;
    c.exchange_count = 10000;
    c.min_bullet_multiple = 10;
    c.max_bullet_multiple = 9900;
    c.bomb_range_width = 500;
    c.bomb_range_height = 400;
    for (int k = 0; k < nKinds; ++k) {
        c.fish_multiple[k] = 2 + k * 5;
        c.fish_speed[k] = 2 + k % 3;
        c.fish_bounding_box_width[k] = 40 + 4 * k;
        c.fish_bounding_box_height[k] = 24 + 2 * k;
        c.fish_hit_radius[k] = 12 + k;
    }
    for (int b = 0; b < LKPY_BULLET_KIND_COUNT; ++b) {
        c.bullet_speed[b] = 14;
        c.net_radius[b] = 50 + 10 * (b % 4);
    }
    const BYTE* p = reinterpret_cast<const BYTE*>(&c);
    return std::vector<BYTE>(p, p + sizeof(c));
}

// What is on the table now.
struct BusyCounts {
    int nBullets = 0;  // flying
    int nNets = 0;
    int nCoins = 0;
    int nPlates = 0;
    int nLocks = 0;    // seats whose lock line is drawn
    int nFish = 0;     // alive
    int nOnScreen = 0; // alive on the screen
};

inline BusyCounts CountBusy() {
    BusyCounts counts;
    for (const Bullet* pBullet : lkpy_BulletManager::getInstance()->GetBullets()) {
        counts.nBullets += pBullet->GetStatus() == BULLET_NEW || pBullet->GetStatus() == BULLET_FLYING ? 1 : 0;
        counts.nNets += pBullet->GetStatus() == BULLET_NET ? 1 : 0;
    }
    counts.nCoins = static_cast<int>(lkpy_CoinManager::getInstance()->GetCoins().size());
    lkpy_LockFishManager* pLock = lkpy_LockFishManager::getInstance();
    for (WORD c = 0; c < LKPY_CHAIR_COUNT; ++c) {
        counts.nPlates += lkpy_BingoManager::getInstance()->GetPlate(c) != nullptr ? 1 : 0;
        counts.nLocks += pLock->GetFlag(c) != nullptr && pLock->GetFlag(c)->isVisible() ? 1 : 0;
    }
    for (Fish* pFish : lkpy_FishManager::getInstance()->GetFishes()) {
        if (pFish->GetStatus() != FISH_ALIVE) continue;
        ++counts.nFish;
        counts.nOnScreen += lkpy_FishManager::IsOnScreen(pFish->GetPosition()) ? 1 : 0;
    }
    return counts;
}

// The own user (chair wOwnChair) and seven others at table 0, every chair taken.
inline void SeatEveryone(WORD wOwnChair) {
    ClientSocketSink* pSink = ClientSocketSink::GetInstance();
    g_GlobalUnits.m_UserData.dwUserID = 1;
    for (WORD c = 0; c < LKPY_CHAIR_COUNT; ++c) {
        tagRoomUserData user;
        std::memset(&user, 0, sizeof(user));
        user.dwUserID = c == wOwnChair ? 1 : 100 + c;
        std::snprintf(user.szNickName, sizeof(user.szNickName), "seat%d", c);
        user.lScore = 1000000;
        user.wTableID = 0;
        user.wChairID = c;
        user.cbUserStatus = 2;
        tagRoomUserData* pUser = pSink->GetUserManager().AddUserItem(user);
        if (c == wOwnChair) pSink->m_pSelfUserItem = pUser;
    }
}

class BusyTable {
public:
    explicit BusyTable(lkpy_GameManager* pView) : m_pView(pView) {}

    // The configuration, the scene with every seat's fish score, and one fish of every kind
    // crossing the screen. The caller waits for the worker's paths.
    bool Open() {
        const int nKinds = m_pView->GetFishKindCount();
        const std::vector<BYTE> config = m_pView->GetKindID() == 2010
                                             ? ConfigRecord<CMD_S_GameConfig_Lkpy>(nKinds)
                                             : ConfigRecord<CMD_S_GameConfig>(nKinds);
        if (!Feed(m_pView, LKPY_SUB_S_GAME_CONFIG, config.data(), config.size())) return false;
        CMD_S_GameStatus scene;
        std::memset(&scene, 0, sizeof(scene));
        for (int c = 0; c < LKPY_CHAIR_COUNT; ++c) {
            scene.fish_score[c] = 12345678 - 1111111LL * c;
            scene.exchange_fish_score[c] = 20000000;
        }
        scene.user_score = 50000000;
        std::vector<BYTE> copy(reinterpret_cast<BYTE*>(&scene), reinterpret_cast<BYTE*>(&scene) + sizeof(scene));
        if (!m_pView->OnGameSceneMessage(LKPY_STATUS_PLAY, copy.data(), static_cast<WORD>(copy.size()))) return false;
        m_pView->RemoveStartTip();  // as the player's first touch does
        std::vector<CMD_S_FishTrace> traces(nKinds);
        for (int k = 0; k < nKinds; ++k) {
            CMD_S_FishTrace& t = traces[k];
            std::memset(&t, 0, sizeof(t));
            t.init_pos[0] = {-300.0f, 60.0f + 16 * k};
            t.init_pos[1] = {683.0f, 384.0f};
            t.init_pos[2] = {1666.0f, 700.0f - 15 * k};
            t.init_count = 3;
            t.fish_kind = k;
            t.fish_id = kSeaFirstId + k;
            t.trace_type = k % 2;
        }
        return Feed(m_pView, LKPY_SUB_S_FISH_TRACE, traces.data(), traces.size() * sizeof(traces[0]));
    }

    // The largest formation, fish of every kind in turn; it swims once the background's slide
    // has ended (lkpy_SceneManager::IsSwitching).
    bool SwitchToLargestFormation() {
        CMD_S_SwitchScene s;
        std::memset(&s, 0, sizeof(s));
        s.scene_kind = kFormationSceneKind;
        s.fish_count = kFormationFish;
        for (int i = 0; i < LKPY_MAX_SCENE_FISH; ++i) {
            s.fish_kind[i] = i % m_pView->GetFishKindCount();
            s.fish_id[i] = kFormationFirstId + i;
        }
        return Feed(m_pView, LKPY_SUB_S_SWITCH_SCENE, &s, sizeof(s));
    }

    // The kinds whose catch shows the big-catch plate in every theme (kind 40 shows it outside
    // game kind 2010).
    static bool IsBigKind(int nKind) { return (nKind >= 17 && nKind <= 20) || (nKind >= 24 && nKind <= 29); }
    static bool IsPlainKind(int nKind) { return !IsBigKind(nKind) && nKind != 40; }

    static bool IsLocked(int nFishId) {
        for (int c = 0; c < LKPY_CHAIR_COUNT; ++c)
            if (lkpy_LockFishManager::getInstance()->GetLockFishId(c) == nFishId) return true;
        return false;
    }

    // Live fish standing on the screen, in the fish manager's order, neither caught nor locked; of
    // the big kinds only, or of the plain kinds only.
    std::vector<Fish*> FishOnScreen(size_t nMax, bool bBig = false) const {
        std::vector<Fish*> out;
        for (Fish* pFish : lkpy_FishManager::getInstance()->GetFishes()) {
            if (out.size() >= nMax) break;
            if (pFish->GetStatus() != FISH_ALIVE || m_Caught.count(pFish->GetFishId())) continue;
            if (IsLocked(pFish->GetFishId())) continue;
            if (bBig ? !IsBigKind(pFish->fish_kind()) : !IsPlainKind(pFish->fish_kind())) continue;
            if (lkpy_FishManager::IsOnScreen(pFish->GetPosition())) out.push_back(pFish);
        }
        return out;
    }

    // Each seat without a drawn lock locks a fish of its own on the screen, as a shot with a
    // lock tells the view; the number of seats locked. A catch ends the catching seat's lock:
    // lock after the catches.
    int LockEverySeat() {
        lkpy_LockFishManager* pLock = lkpy_LockFishManager::getInstance();
        int nLocked = 0;
        for (int c = 0; c < LKPY_CHAIR_COUNT; ++c) {
            if (pLock->GetLockFishId(c) != 0 && !pLock->GetLockLine(c).empty()) {
                ++nLocked;
                continue;
            }
            const std::vector<Fish*> fish = FishOnScreen(1);
            if (fish.empty()) continue;
            pLock->SetLockFishId(c, fish[0]->GetFishId());
            pLock->SetLockMark(c, fish[0]->fish_kind());
            const cocos2d::CCPoint p = fish[0]->GetPosition();
            pLock->SetLockTarget(c, p.x, p.y);
            ++nLocked;
        }
        return nLocked;
    }

    // n shots, the seats in turn, each at its lock (straight up from its side without one),
    // with multiples of every class and an ion shot now and then.
    void Fire(int nShots) {
        lkpy_LockFishManager* pLock = lkpy_LockFishManager::getInstance();
        static const int kMultiples[] = {10, 50, 100, 500, 1000, 2000, 5000, 9900};
        for (int i = 0; i < nShots; ++i) {
            const WORD wChair = static_cast<WORD>(i % LKPY_CHAIR_COUNT);
            CMD_S_UserFire fire;
            std::memset(&fire, 0, sizeof(fire));
            const int nMultiple = kMultiples[(i / LKPY_CHAIR_COUNT + wChair) % 8];
            fire.bullet_kind = LkpyBulletClass(nMultiple) + (i % 11 == 10 ? 4 : 0);
            fire.bullet_id = kFirstBulletId + m_nShots++;
            fire.chair_id = wChair;
            fire.android_chairid = 0xFFFF;
            // Spread around the seat's way into the sea: 0.3 rad either side.
            static const float kAway[LKPY_CHAIR_COUNT] = {3.1416f, 3.1416f, 3.1416f, 4.7124f,
                                                           6.2832f, 6.2832f, 6.2832f, 1.5708f};
            fire.angle = kAway[wChair] - 0.3f + 0.6f * static_cast<float>((i * 7) % 13) / 12.0f;
            fire.bullet_mulriple = nMultiple;
            fire.lock_fishid = pLock->GetLockFishId(wChair);
            fire.fish_score = -nMultiple;
            Feed(m_pView, LKPY_SUB_S_USER_FIRE, &fire, sizeof(fire));
        }
    }

    // Catches of fish on the screen by the seats in turn, five coins each; the number made.
    int CatchForCoins(int nCatches) {
        int n = 0;
        for (Fish* pFish : FishOnScreen(static_cast<size_t>(nCatches))) {
            Catch(static_cast<WORD>(n % LKPY_CHAIR_COUNT), pFish, kCoinCatchScore);
            ++n;
        }
        return n;
    }

    // A big catch by the chair: the plate with the score; false without such a fish on screen.
    bool BigCatch(WORD wChair, int64 lScore) {
        const std::vector<Fish*> fish = FishOnScreen(1, true);
        if (fish.empty()) return false;
        Catch(wChair, fish[0], lScore);
        return true;
    }

private:
    void Catch(WORD wChair, Fish* pFish, int64 lScore) {
        m_Caught.insert(pFish->GetFishId());
        CMD_S_CatchFish record;
        std::memset(&record, 0, sizeof(record));
        record.chair_id = wChair;
        record.fish_id = pFish->GetFishId();
        record.fish_kind = pFish->fish_kind();
        record.fish_score = lScore;
        Feed(m_pView, LKPY_SUB_S_CATCH_FISH, &record, sizeof(record));
    }

    lkpy_GameManager* m_pView;
    std::set<int> m_Caught;
    int m_nShots = 0;
};

}  // namespace fishbusy
