// The turntable view fed arbitrary sequences of game messages, scenes, frames, button presses
// and user events, as a hostile or broken server (and a busy player) could produce them. Each
// input gets a fresh view on a table of a few users; its requests go nowhere.
//
// Input: a sequence of [op: 1 byte][size: u16 little-endian][payload: size bytes, cut at the
// input's end]. Op (mod 12): 0-4 a server message of the game's sub ids in order (101, 102, 103,
// 104, 106); 5 a server message whose sub id is the payload's first two bytes; 6 a scene whose
// status is the payload's first byte (0, 100 and 101 most of the time); 7 a frame of
// payload[0] / 20 s; 8 a button of the view by tag; 9 a user event of the user at a chair; 10 the
// clock run for (payload[0] mod 64) / 4 seconds in steps of 0.05 s, the last step drawn (the light
// runs); 11 a bet on an area. The view's sheets stay loaded from one input to the next.
#include <cstdint>
#include <cstring>
#include <vector>

#include "AlertMessageLayer.h"
#include "ClientSocketSink.h"
#include "GlobalUnits.h"
#include "JSYSGameViewLayer.h"
#include "UserManager.h"
#include "view_fuzz_support.h"

namespace {

using namespace viewfuzz;

const WORD kSubs[] = {101, 102, 103, 104, 106};
const BYTE kStatuses[] = {0, 100, 101};
const int kButtonTags[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 20, 21, 22, 23, 1000, 10000, 100000, 1000000};

class FuzzView : public JSYSGameViewLayer {
public:
    explicit FuzzView(cocos2d::CCNode* pOwner) : JSYSGameViewLayer(pOwner) {}
    static FuzzView* create(cocos2d::CCNode* pOwner) { return FinishCreate(new FuzzView(pOwner)); }
    bool SendGameData(WORD, const void*, WORD) override { return true; }
    bool SendGameCmd(WORD) override { return true; }
    // The sheets stay loaded from one input to the next: decoding them again for every input
    // would take most of the time.
    void onExit() override {
        StopPulse();
        IGameView::onExit();
    }
};

cocos2d::CCScene* s_pScene = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    s_pScene = sinkfuzz::StartEngine();
    SeatUsers({{1, "me", 5, 1000000},
               {2, "other", 9, 50000000},
               {3, "rich", 99, 900000000}});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    FrameGameView::s_cbGameStatus = 0;
    FuzzView* pView = FuzzView::create(s_pScene);
    if (pView == nullptr) return 0;
    CUserManager& users = ClientSocketSink::GetInstance()->GetUserManager();
    cocos2d::CCDirector* pDirector = cocos2d::CCDirector::sharedDirector();
    size_t i = 0;
    Op op;
    while (NextOp(pData, nSize, i, 12, op)) {
        const BYTE cbOp = op.cbOp;
        if (cbOp < 5) {
            pView->OnGameMessage(kSubs[cbOp], op.p, op.wSize);
        } else if (cbOp == 5) {
            RawSubMessage(pView, op);
        } else if (cbOp == 6) {
            SceneMessage(pView, op, kStatuses);
        } else if (cbOp == 7) {
            pDirector->drawFrame(op.b0 / 20.0f);
        } else if (cbOp == 8) {
            const int nTag = kButtonTags[op.b0 % (sizeof(kButtonTags) / sizeof(kButtonTags[0]))];
            if (nTag == 21 || nTag == 20) continue;  // dialogs of the hall, not of this view
            cocos2d::CCNode* pButton = pView->getChildByTag(nTag);
            Press(pView, dynamic_cast<cocos2d::CCMenu*>(pButton));
        } else if (cbOp == 9) {
            UserEvent(pView, users.FindUserByTableChair(0, op.b1 % 2 ? 9 : 5), op.b0);
        } else if (cbOp == 10) {
            // The clock steps on without drawing each step (drawing the whole view would take most
            // of the time); the last step is a drawn frame.
            const int nSteps = (op.b0 % 64) * 5;
            for (int k = 1; k < nSteps; ++k) pDirector->getScheduler()->update(0.05f);
            if (nSteps > 0) pDirector->drawFrame(0.05f);
        } else {
            pView->PlaceBet(static_cast<int8_t>(op.b0));
        }
    }
    pView->removeFromParentAndCleanup(true);
    ClearScene(s_pScene);
    // What the input made and dropped goes, as at the end of a frame.
    cocos2d::CCPoolManager::sharedPoolManager()->pop();
    return 0;
}
