// Shared pieces of the fish view tests: the server's fish records written byte by byte, a
// view opened for a theme with a fish-kind table of its own, and ticks of the view's frame.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "ClientSocketSink.h"
#include "EngineTestSupport.h"
#include "Fish.h"
#include "GameViewTestSupport.h"
#include "GlobalUnits.h"
#include "LkpyMessages.h"
#include "LobbyViewManager.h"
#include "lkpy_FishManager.h"
#include "lkpy_GameManager.h"
#include "lkpy_LockFishManager.h"
#include "lkpy_SceneManager.h"
#include "lkpy_UserInfo.h"

namespace fishtest {

typedef std::vector<BYTE> Bytes;

template <class Record>
Bytes Raw(const Record& record) {
    const BYTE* p = reinterpret_cast<const BYTE*>(&record);
    return Bytes(p, p + sizeof(record));
}

// A configuration where every kind has the given speed, multiple kind + 2 and a 60 x 40 box.
template <class Config>
Bytes ConfigOf(int nKinds, float fSpeed, int nMinMultiple = 10, int nMaxMultiple = 9900) {
    Config c;
    std::memset(&c, 0, sizeof(c));
    c.exchange_ratio_userscore = 1;
    c.exchange_ratio_fishscore = 10;
    c.exchange_count = 1000;
    c.min_bullet_multiple = nMinMultiple;
    c.max_bullet_multiple = nMaxMultiple;
    c.bomb_range_width = 400;
    c.bomb_range_height = 300;
    for (int i = 0; i < nKinds; ++i) {
        c.fish_multiple[i] = i + 2;
        c.fish_speed[i] = static_cast<int32_t>(fSpeed);
        c.fish_bounding_box_width[i] = 60;
        c.fish_bounding_box_height[i] = 40;
        c.fish_hit_radius[i] = 20;
    }
    for (int i = 0; i < LKPY_BULLET_KIND_COUNT; ++i) {
        c.bullet_speed[i] = 10;
        c.net_radius[i] = 50;
    }
    return Raw(c);
}

const int kCountOfPoints = INT32_MIN;  // the point count is the number of points given

inline CMD_S_FishTrace Trace(int kind, int id, std::vector<std::pair<float, float>> points, int type = 0,
                             int count = kCountOfPoints) {
    CMD_S_FishTrace t;
    std::memset(&t, 0, sizeof(t));
    for (size_t i = 0; i < points.size() && i < 5; ++i) {
        t.init_pos[i].x = points[i].first;
        t.init_pos[i].y = points[i].second;
    }
    t.init_count = count != kCountOfPoints ? count : static_cast<int>(points.size());
    t.fish_kind = kind;
    t.fish_id = id;
    t.trace_type = type;
    return t;
}

inline Bytes Traces(const std::vector<CMD_S_FishTrace>& traces) {
    Bytes out;
    for (const CMD_S_FishTrace& t : traces) {
        const Bytes b = Raw(t);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

inline Bytes SwitchScene(int sceneKind, int count, int kind = 1, int firstId = 5000) {
    CMD_S_SwitchScene s;
    std::memset(&s, 0, sizeof(s));
    s.scene_kind = sceneKind;
    s.fish_count = count;
    for (int i = 0; i < LKPY_MAX_SCENE_FISH; ++i) {
        s.fish_kind[i] = kind;
        s.fish_id[i] = firstId + i;
    }
    return Raw(s);
}

typedef viewtest::RecordingView<lkpy_GameManager> RecordingFishView;

// The sprite frame a sprite was made from, among the names given; for a picture the sheets do
// not hold, the name asked for.
inline std::string FrameName(cocos2d::CCNode* pNode, const std::vector<std::string>& names) {
    const std::string name = viewtest::FrameOf(pNode, names);
    return name.compare(0, 8, "missing ") == 0 ? name.substr(8) : name;
}

// A fish view of the theme, opened as the hall opens it, with every kind drawable; its requests
// are kept in sent.
class FishViewTest : public testsupport::EngineTest {
protected:
    void Open(int nKind) {
        if (m_pScene == nullptr) m_pScene = runScene();
        CLobbyViewManager::getInstance()->SetKindID(nKind);
        recorder = RecordingFishView::create(m_pScene);
        view = recorder;
        ASSERT_NE(view, nullptr);
        view->retain();
        lkpy_FishManager* pFish = lkpy_FishManager::getInstance();
        if (pFish->GetFishInfoCount() == 0)
            for (int k = 0; k < LKPY_MAX_FISH_KIND; ++k)
                pFish->AddFishInfo(static_cast<short>(k), "fish.png", "fish", 4, "", 0, 1.0f, 1.0f);
    }
    void TearDown() override {
        Close();
        CLobbyViewManager::getInstance()->SetKindID(0);
        viewtest::ClearRoom();
        EngineTest::TearDown();
    }
    void Close() {
        if (view == nullptr) return;
        view->removeFromParentAndCleanup(true);
        view->release();
        view = nullptr;
        recorder = nullptr;
    }
    // The own user sits in that chair of table 0 (the room's own record).
    void SitSelf(WORD wChair, int64 lScore = 100000) {
        g_GlobalUnits.m_UserData.dwUserID = 1;
        ClientSocketSink::GetInstance()->m_pSelfUserItem = viewtest::AddRoomUser(1, "me", wChair, lScore);
    }
    // The requests the view sent, of one sub id.
    std::vector<viewtest::Bytes> Sent(WORD wSub) const {
        std::vector<viewtest::Bytes> out;
        for (const viewtest::SentRequest& r : recorder->sent)
            if (r.wSubCmdID == wSub) out.push_back(r.data);
        return out;
    }
    bool Feed(WORD wSub, const Bytes& data) {
        Bytes copy(data);  // exactly its size, so a read past it is caught
        return view->OnGameMessage(wSub, copy.empty() ? nullptr : copy.data(), static_cast<WORD>(copy.size()));
    }
    bool Scene(BYTE cbStatus, const Bytes& data) {
        Bytes copy(data);
        return view->OnGameSceneMessage(cbStatus, copy.empty() ? nullptr : copy.data(), static_cast<WORD>(copy.size()));
    }
    bool Configure(float fSpeed = 10, int nMinMultiple = 10, int nMaxMultiple = 9900) {
        return view->GetKindID() == 2010
                   ? Feed(LKPY_SUB_S_GAME_CONFIG, ConfigOf<CMD_S_GameConfig_Lkpy>(40, fSpeed, nMinMultiple, nMaxMultiple))
                   : Feed(LKPY_SUB_S_GAME_CONFIG, ConfigOf<CMD_S_GameConfig>(41, fSpeed, nMinMultiple, nMaxMultiple));
    }
    // Frames of the view's update (the director's frame at 1/33 s).
    void Frames(int n) { testsupport::tick(1.0f / 33, n); }
    const std::list<Fish*>& Fishes() { return lkpy_FishManager::getInstance()->GetFishes(); }
    Fish* FishById(int id) {
        for (Fish* p : Fishes())
            if (p->GetFishId() == id) return p;
        return nullptr;
    }

    cocos2d::CCScene* m_pScene = nullptr;
    lkpy_GameManager* view = nullptr;
    RecordingFishView* recorder = nullptr;
};

}  // namespace fishtest
