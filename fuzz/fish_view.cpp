// The fish view fed arbitrary sequences of game messages, scenes and frames, as a hostile or
// broken server could produce them: any sizes, point counts, kinds, ids, coordinates and scene
// kinds, catches and sweeps by any chair of any fish with any score and count, freezes that
// never end. One view of a theme serves the whole run (its formations are costly to build);
// each input starts from an empty sea without coins, plates or freeze. Its requests go nowhere.
//
// Input: a sequence of [op: 1 byte][size: u16 little-endian][payload: size bytes, cut at the
// input's end]. Op (mod 16): 0-11 a server message of the game's sub ids in order (100 .. 110,
// 115); 12 a server message whose sub id is the payload's first two bytes; 13 a scene whose
// status is the payload's first byte (0 and 100 most of the time); 14 payload[0] % 8 frames,
// after a user left the table when payload[1] is odd (the seats without a user are emptied) and
// after a control of the player when the payload has more bytes (payload[1] % 16: 0-6 a button
// of the control bar, 7-9 a touch began, moved or ended at the point of payload[2..5], 10 and 11
// an exchange in or out, 12 auto fire on, 13 off, 14 the lock button's timer, 15 nothing);
// 15 a record of the view's own size for sub payload[0] % 16 + 100 (so most of them pass the
// size check), filled from the rest of the payload; for the fire message (103) the fields are
// picked from tables of hostile values by the payload's bytes instead (chairs and bullet kinds
// out of range, headings that are not numbers or are huge, locks on live, dead and made-up
// fish); for the catch (104), the sweep (115) and the sweep result (108) likewise (chairs off
// the table, live fish (the worker's paths finished first) and made-up ids, big and freeze
// kinds, extreme scores, counts outside 0..300).
//
// Memory: the heap an input adds at its peak (every thread's allocations, counted by the
// allocator's hooks, from the heap at the input's start) must stay under a bound. Set
// FISH_FUZZ_PEAK_MB to make an input that goes beyond that many megabytes a crash (so the
// fuzzer keeps it); the largest peak seen is printed at exit.
#include <sanitizer/allocator_interface.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <list>
#include <vector>

#include "ClientSocketSink.h"
#include "GlobalUnits.h"
#include "LkpyMessages.h"
#include "LobbyViewManager.h"
#include "UserManager.h"
#include "lkpy_BulletManager.h"
#include "lkpy_BingoManager.h"
#include "lkpy_CoinManager.h"
#include "lkpy_FishManager.h"
#include "lkpy_GameManager.h"
#include "sink_fuzz_support.h"

namespace {

const WORD kSubs[] = {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 115};

// The live heap (counted from the hooks' installation, so it may go below 0 when older blocks
// are freed) and its peak since the input began.
std::atomic<int64_t> s_nLiveBytes{0};
std::atomic<int64_t> s_nPeakBytes{0};
int64_t s_nLargestInputPeak = 0;
int64_t s_nPeakLimit = 0;  // 0: none

void OnMalloc(const volatile void*, size_t nBytes) {
    const int64_t nAdded = static_cast<int64_t>(nBytes);
    const int64_t nLive = s_nLiveBytes.fetch_add(nAdded, std::memory_order_relaxed) + nAdded;
    int64_t nPeak = s_nPeakBytes.load(std::memory_order_relaxed);
    while (nLive > nPeak && !s_nPeakBytes.compare_exchange_weak(nPeak, nLive, std::memory_order_relaxed)) {
    }
}

void OnFree(const volatile void* p) {
    const size_t nBytes = __sanitizer_get_allocated_size(const_cast<const void*>(p));
    s_nLiveBytes.fetch_sub(static_cast<int64_t>(nBytes), std::memory_order_relaxed);
}

void ReportLargestPeak() {
    std::fprintf(stderr, "fish_view: the largest heap an input added at its peak: %.2f MB\n",
                 static_cast<double>(s_nLargestInputPeak) / (1 << 20));
}

class FuzzView : public lkpy_GameManager {
public:
    explicit FuzzView(cocos2d::CCNode* pOwner) : lkpy_GameManager(pOwner) {}
    static FuzzView* create(cocos2d::CCNode* pOwner) { return FinishCreate(new FuzzView(pOwner)); }
    bool SendGameData(WORD, const void*, WORD) override { return true; }
};

FuzzView* s_pView = nullptr;

// The buttons a player may press over and over (the settings and exit buttons open dialogs).
const int kButtonTags[] = {70, 71, 72, 73, 74, 75, 78};

void PressButton(int nTag) {
    auto* pMenu = dynamic_cast<cocos2d::CCMenu*>(s_pView->getChildByTag(nTag));
    if (pMenu == nullptr || pMenu->getChildren() == nullptr || pMenu->getChildren()->count() == 0) return;
    static_cast<cocos2d::CCMenuItem*>(pMenu->getChildren()->objectAtIndex(0))->activate();
}

void Control(const std::vector<BYTE>& payload) {
    const int nAction = payload[1] % 16;
    if (nAction < 7) {
        PressButton(kButtonTags[nAction]);
    } else if (nAction < 10) {
        const int x = payload.size() >= 4 ? (payload[2] | (payload[3] << 8)) % 1400 - 60 : 640;
        const int y = payload.size() >= 6 ? (payload[4] | (payload[5] << 8)) % 900 - 60 : 384;
        cocos2d::CCTouch touch;
        touch.setTouchInfo(1, static_cast<float>(x), static_cast<float>(768 - y));  // view coordinates
        if (nAction == 7) s_pView->ccTouchBegan(&touch, nullptr);
        else if (nAction == 8) s_pView->ccTouchMoved(&touch, nullptr);
        else s_pView->ccTouchEnded(&touch, nullptr);
    } else if (nAction < 12) {
        s_pView->ExchangeScore(nAction == 10);
    } else if (nAction < 14) {
        s_pView->SetAutoFire(nAction == 12);
    } else if (nAction == 14) {
        s_pView->OnAutoLock(0);
    }
}

size_t RecordSize(WORD wSub, int nKind) {
    switch (wSub) {
    case LKPY_SUB_S_GAME_CONFIG: return LkpyConfigSize(nKind);
    case LKPY_SUB_S_FISH_TRACE: return 3 * sizeof(CMD_S_FishTrace);
    case LKPY_SUB_S_EXCHANGE_FISHSCORE: return sizeof(CMD_S_ExchangeFishScore);
    case LKPY_SUB_S_USER_FIRE: return sizeof(CMD_S_UserFire);
    case LKPY_SUB_S_BULLET_ION_TIMEOUT: return sizeof(CMD_S_BulletIonTimeout);
    case LKPY_SUB_S_RETURN_BULLET_SCORE: return sizeof(CMD_S_ReturnBulletScore);
    case LKPY_SUB_S_CATCH_FISH: return sizeof(CMD_S_CatchFish);
    case LKPY_SUB_S_CATCH_SWEEP_FISH_RESULT: return sizeof(CMD_S_CatchSweepFishResult);
    case LKPY_SUB_S_HIT_FISH_LK: return sizeof(CMD_S_HitFishLK);
    case LKPY_SUB_S_CATCH_SWEEP_FISH: return sizeof(CMD_S_CatchSweepFish);
    case LKPY_SUB_S_SWITCH_SCENE: return sizeof(CMD_S_SwitchScene);
    default: return 2;
    }
}

// A fire message whose fields are picked from hostile tables by the bytes b (missing bytes
// count as 0).
std::vector<BYTE> HostileFire(const BYTE* b, size_t n) {
    auto at = [&](size_t k) -> BYTE { return k < n ? b[k] : 0; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const WORD chairs[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 65535, 3, 3};
    const int32_t kinds[] = {0, 1, 2, 3, 4, 5, 6, 7, -1, 8, INT32_MIN, INT32_MAX};
    const float angles[] = {nan, inf, -inf, 1e30f, -1e30f, 0.0f, 6.2831855f, 1.5707964f, 3.1415927f, 4.712389f,
                            -1.5707964f, 7.853982f, 1e-30f, 123456.0f, 2.5f, 5.5f};
    CMD_S_UserFire fire;
    std::memset(&fire, 0, sizeof(fire));
    fire.bullet_kind = kinds[at(0) % 12];
    fire.bullet_id = static_cast<int32_t>(at(1)) - 8;
    fire.chair_id = chairs[at(2) % 12];
    fire.android_chairid = chairs[at(3) % 12];
    fire.angle = at(4) < 128 ? angles[at(4) % 16] : static_cast<float>(at(4)) / 16.0f;
    // Multiples and scores from the bytes, extremes included.
    const int32_t multiples[] = {1, 10, 999, 5000, 0, -1, INT32_MAX, INT32_MIN};
    fire.bullet_mulriple = multiples[at(5) % 8];
    // Locks: none, negative, the ids the other messages give fish (small numbers), or huge.
    const int32_t locks[] = {0, -1, 1, 2, 3, 5, 7, 100, INT32_MAX, INT32_MIN};
    fire.lock_fishid = at(6) < 200 ? locks[at(6) % 10] : static_cast<int32_t>(at(6)) - 200;
    const int64 scores[] = {0, -10, 10, INT64_MAX, INT64_MIN};
    fire.fish_score = scores[at(7) % 5];
    const BYTE* p = reinterpret_cast<const BYTE*>(&fire);
    return std::vector<BYTE>(p, p + sizeof(fire));
}

// A fish id by the byte v: most of the time the id of a fish of the sea (made ready by the
// worker first), else a made-up one.
int32_t HostileFishId(BYTE v) {
    const std::list<Fish*>& fishes = lkpy_FishManager::getInstance()->GetFishes();
    if (v < 160 && !fishes.empty()) {
        auto it = fishes.begin();
        std::advance(it, v % fishes.size());
        return (*it)->GetFishId();
    }
    const int32_t ids[] = {0, -1, 1, 2, 3, 7, INT32_MAX, INT32_MIN};
    return ids[v % 8];
}

// A catch (104), sweep (115) or sweep result (108) whose fields are picked from hostile tables
// by the bytes b (missing bytes count as 0).
std::vector<BYTE> HostileCatch(WORD wSub, const BYTE* b, size_t n) {
    auto at = [&](size_t k) -> BYTE { return k < n ? b[k] : 0; };
    s_pView->GetTraceWorker().WaitIdle();  // so that the fish named are ready
    const WORD chairs[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 65535, 3, 3};
    const int32_t kinds[] = {0, 16, 17, 20, 21, 22, 23, 24, 29, 30, 39, 40, 41, -1, INT32_MAX, INT32_MIN};
    const int64 scores[] = {0, -1, 1, 99, 100000, 10000000000LL, INT64_MAX, INT64_MIN};
    const int32_t counts[] = {-1, 0, 1, 2, 300, 301, INT32_MAX, INT32_MIN};
    std::vector<BYTE> out;
    auto put = [&out](const auto& record) {
        const BYTE* p = reinterpret_cast<const BYTE*>(&record);
        out.assign(p, p + sizeof(record));
    };
    if (wSub == LKPY_SUB_S_CATCH_FISH) {
        CMD_S_CatchFish c;
        std::memset(&c, 0, sizeof(c));
        c.chair_id = chairs[at(0) % 12];
        c.fish_id = HostileFishId(at(1));
        c.fish_kind = kinds[at(2) % 16];
        c.bullet_ion = at(3);
        c.fish_score = scores[at(4) % 8];
        put(c);
    } else if (wSub == LKPY_SUB_S_CATCH_SWEEP_FISH) {
        CMD_S_CatchSweepFish c;
        c.chair_id = chairs[at(0) % 12];
        c.fish_id = HostileFishId(at(1));
        put(c);
    } else {
        CMD_S_CatchSweepFishResult r;
        std::memset(&r, 0, sizeof(r));
        r.chair_id = chairs[at(0) % 12];
        r.fish_id = HostileFishId(at(1));
        r.fish_score = scores[at(2) % 8];
        r.catch_fish_count = counts[at(3) % 8];
        for (int i = 0; i < LKPY_MAX_SWEEP_FISH; ++i) r.catch_fish_id[i] = HostileFishId(at(4 + i));
        put(r);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
    if (const char* pszLimit = std::getenv("FISH_FUZZ_PEAK_MB")) s_nPeakLimit = int64_t(std::atoi(pszLimit)) << 20;
    std::atexit(ReportLargestPeak);
    cocos2d::CCScene* pScene = sinkfuzz::StartEngine();
    ClientSocketSink* pSink = ClientSocketSink::GetInstance();
    pSink->ResetUserItems();
    g_GlobalUnits.m_UserData.dwUserID = 1;
    tagRoomUserData user;
    std::memset(&user, 0, sizeof(user));
    user.dwUserID = 1;
    std::strncpy(user.szNickName, "me", sizeof(user.szNickName) - 1);
    user.lScore = 100000;
    user.wTableID = 0;
    user.wChairID = 3;
    pSink->GetUserManager().AddUserItem(user);
    pSink->m_pSelfUserItem = pSink->GetUserManager().FindUserByUserID(1);
    const char* pszKind = std::getenv("FISH_FUZZ_KIND");
    CLobbyViewManager::getInstance()->SetKindID(pszKind != nullptr ? std::atoi(pszKind) : 2011);
    s_pView = FuzzView::create(pScene);
    if (s_pView != nullptr) s_pView->retain();
    return 0;
}

namespace {

// One input: an empty sea without bullets, coins, plates or freeze, then its operations.
void RunInput(const uint8_t* pData, size_t nSize) {
    lkpy_FishManager::getInstance()->RemoveAllFish();
    // Each input starts without bullets, too.
    if (lkpy_BulletManager::peekInstance() != nullptr) {
        lkpy_BulletManager::destroyInstance();
        lkpy_BulletManager::getInstance()->SetOwner(s_pView);
    }
    lkpy_FishManager::getInstance()->ClearEffectNodes();
    s_pView->SetFishFrozen(false);
    lkpy_CoinManager::destroyInstance();
    lkpy_CoinManager::getInstance()->SetOwner(s_pView);
    lkpy_BingoManager::destroyInstance();
    lkpy_BingoManager::getInstance()->SetOwner(s_pView);
    const int nKind = s_pView->GetKindID();
    size_t i = 0;
    while (i + 3 <= nSize) {
        const BYTE cbOp = pData[i] % 16;
        size_t n = pData[i + 1] | (pData[i + 2] << 8);
        i += 3;
        if (n > nSize - i) n = nSize - i;
        std::vector<BYTE> payload(pData + i, pData + i + n);  // exactly its size
        i += n;
        const BYTE* p = payload.empty() ? nullptr : payload.data();
        const WORD wSize = static_cast<WORD>(payload.size());
        if (cbOp < 12) {
            s_pView->OnGameMessage(kSubs[cbOp], p, wSize);
        } else if (cbOp == 12) {
            const WORD wSub = wSize >= 2 ? static_cast<WORD>(payload[0] | (payload[1] << 8)) : 0;
            s_pView->OnGameMessage(wSub, p, wSize);
        } else if (cbOp == 13) {
            const BYTE cbStatus = wSize == 0 ? 0 : (payload[0] < 200 ? (payload[0] % 2) * 100 : payload[0]);
            s_pView->OnGameSceneMessage(cbStatus, p, wSize);
        } else if (cbOp == 14) {
            if (wSize >= 2) Control(payload);
            const int nFrames = wSize == 0 ? 1 : payload[0] % 8;
            if (wSize >= 2 && (payload[1] & 1) != 0) s_pView->OnUserLeave(nullptr, 0, false);
            for (int f = 0; f < nFrames; ++f) cocos2d::CCDirector::sharedDirector()->drawFrame(1.0f / 33);
        } else {
            const WORD wSub = static_cast<WORD>((wSize == 0 ? 0 : payload[0] % 16) + 100);
            std::vector<BYTE> record(RecordSize(wSub, nKind), 0);
            if (wSub == LKPY_SUB_S_USER_FIRE)
                record = HostileFire(payload.data() + 1, payload.size() - 1);
            else if (wSub == LKPY_SUB_S_CATCH_FISH || wSub == LKPY_SUB_S_CATCH_SWEEP_FISH ||
                     wSub == LKPY_SUB_S_CATCH_SWEEP_FISH_RESULT)
                record = HostileCatch(wSub, payload.data() + 1, payload.size() - 1);
            else
                for (size_t k = 1; k < payload.size() && k - 1 < record.size(); ++k) record[k - 1] = payload[k];
            s_pView->OnGameMessage(wSub, record.data(), static_cast<WORD>(record.size()));
        }
    }
    // What the input made and dropped goes, as at the end of a frame.
    cocos2d::CCPoolManager::sharedPoolManager()->pop();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    if (s_pView == nullptr) return 0;
    const int64_t nStartBytes = s_nLiveBytes.load();
    s_nPeakBytes.store(nStartBytes);
    RunInput(pData, nSize);
    s_pView->GetTraceWorker().WaitIdle();  // the paths the input asked for are built, and counted
    const int64_t nPeak = s_nPeakBytes.load() - nStartBytes;
    if (nPeak > s_nLargestInputPeak) s_nLargestInputPeak = nPeak;
    if (s_nPeakLimit != 0 && nPeak > s_nPeakLimit) {
        std::fprintf(stderr, "fish_view: an input added %.2f MB to the heap at its peak\n",
                     static_cast<double>(nPeak) / (1 << 20));
        std::abort();
    }
    return 0;
}

