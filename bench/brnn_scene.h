// The hundred-player game's view in its busiest phase (betting, every area covered in chips,
// the clock running, the chip marker turning), for the benchmarks that draw it.
#pragma once

#include <cstdio>
#include <cstring>
#include <vector>

#include "BRNNGameViewLayer.h"
#include "ClientSocketSink.h"
#include "GlobalUnits.h"
#include "UserManager.h"
#include "cocos2d.h"

namespace benchscene {

class BenchView : public BRNNGameViewLayer {
public:
    explicit BenchView(cocos2d::CCNode* pOwner) : BRNNGameViewLayer(pOwner) {}
    static BenchView* create(cocos2d::CCNode* pOwner) { return FinishCreate(new BenchView(pOwner)); }
    bool SendGameData(WORD, const void*, WORD) override { return true; }
};

template <class Record>
inline void Feed(BRNNGameViewLayer* pView, WORD wSub, const Record& record) {
    pView->OnGameMessage(wSub, &record, sizeof(record));
}

// The betting phase with 150 bets on each area (every chip size), the banker's panel, the own
// panel, the queue and the road filled, on pScene (running).
inline BRNNGameViewLayer* BusyBrnnView(cocos2d::CCScene* pScene) {
    using namespace cocos2d;
    ClientSocketSink* pSink = ClientSocketSink::GetInstance();
    pSink->ResetUserItems();
    g_GlobalUnits.m_UserData.dwUserID = 1;
    for (WORD c = 0; c < 12; ++c) {
        tagRoomUserData user;
        std::memset(&user, 0, sizeof(user));
        user.dwUserID = 1 + c;
        std::snprintf(user.szNickName, sizeof(user.szNickName), "玩家%u", static_cast<unsigned>(c));
        user.lScore = 100000000;
        user.wTableID = 0;
        user.wChairID = c;
        user.cbUserStatus = 2;
        pSink->GetUserManager().AddUserItem(user);
    }
    pSink->m_pSelfUserItem = pSink->GetUserManager().FindUserByUserID(1);

    BenchView* pView = BenchView::create(pScene);
    BRNN_CMD_S_GameStart start;
    std::memset(&start, 0, sizeof(start));
    start.wBankerUser = 9;
    start.lBankerScore = 2000000000;
    start.lSelfUsableScore = 100000000;
    start.cbTimeLeft = 30;
    Feed(pView, BRNN_SUB_S_GAME_START, start);
    for (WORD c = 1; c < 8; ++c) {
        BRNN_CMD_S_ApplyBanker apply = {c};
        Feed(pView, BRNN_SUB_S_APPLY_BANKER, apply);
    }
    std::vector<BYTE> road(4 * 11, 1);
    pView->OnGameMessage(BRNN_SUB_S_SEND_RECORD, road.data(), static_cast<WORD>(road.size()));
    std::srand(11);
    for (int i = 0; i < 600; ++i) {
        BRNN_CMD_S_PlaceJetton bet;
        std::memset(&bet, 0, sizeof(bet));
        bet.wChairID = static_cast<WORD>(i % 9);
        bet.cbJettonArea = static_cast<BYTE>(1 + i % 4);
        bet.lJettonScore = BRNNGameViewLayer::CHIP_VALUES[i % 5];
        Feed(pView, BRNN_SUB_S_PLACE_JETTON, bet);
    }
    pView->SelectChip(1000);

    return pView;
}

}  // namespace benchscene
