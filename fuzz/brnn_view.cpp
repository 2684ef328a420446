// The hundred-player view fed arbitrary sequences of game messages, scenes, frames, touches,
// button presses and user events, as a hostile or broken server (and a busy player) could
// produce them. Each input gets a fresh view on a table of a few users; its requests go nowhere.
//
// Input: a sequence of [op: 1 byte][size: u16 little-endian][payload: size bytes, cut at the
// input's end]. Op (mod 16): 0-9 a server message of the game's sub ids in order (99, 100, 101,
// 102, 103, 104, 106, 108, 112, 115); 10 a server message whose sub id is the payload's first
// two bytes; 11 a scene whose status is the payload's first byte (0, 100 and 101 most of the
// time); 12 a frame of payload[0] / 20 s; 13 a tap at (u16, u16) of the payload; 14 a button
// of the view by index; 15 a user event (enter, leave, score, status) of the user at a chair.
#include <cstdint>
#include <cstring>
#include <vector>

#include "AlertMessageLayer.h"
#include "BRNNGameViewLayer.h"
#include "ClientSocketSink.h"
#include "GlobalUnits.h"
#include "UserManager.h"
#include "view_fuzz_support.h"

namespace {

using namespace viewfuzz;

const WORD kSubs[] = {99, 100, 101, 102, 103, 104, 106, 108, 112, 115};
const BYTE kStatuses[] = {0, 100, 101};

class FuzzView : public BRNNGameViewLayer {
public:
    explicit FuzzView(cocos2d::CCNode* pOwner) : BRNNGameViewLayer(pOwner) {}
    static FuzzView* create(cocos2d::CCNode* pOwner) { return FinishCreate(new FuzzView(pOwner)); }
    bool SendGameData(WORD, const void*, WORD) override { return true; }
};

cocos2d::CCScene* s_pScene = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    s_pScene = sinkfuzz::StartEngine();
    SeatUsers({{1, "me", 5, 1000000},
               {2, "banker", 9, 50000000},
               {3, "same", 0, 300000},
               {4, "same", 1, 2000000},
               {5, "rich", 99, 900000000}});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    FrameGameView::s_cbGameStatus = 0;
    FuzzView* pView = FuzzView::create(s_pScene);
    if (pView == nullptr) return 0;
    CUserManager& users = ClientSocketSink::GetInstance()->GetUserManager();
    size_t i = 0;
    Op op;
    while (NextOp(pData, nSize, i, 16, op)) {
        const BYTE cbOp = op.cbOp;
        if (cbOp < 10) {
            pView->OnGameMessage(kSubs[cbOp], op.p, op.wSize);
        } else if (cbOp == 10) {
            RawSubMessage(pView, op);
        } else if (cbOp == 11) {
            SceneMessage(pView, op, kStatuses);
        } else if (cbOp == 12) {
            cocos2d::CCDirector::sharedDirector()->drawFrame(op.b0 / 20.0f);
        } else if (cbOp == 13) {
            Tap(float((op.b0 | (op.b1 << 8)) % 1400), float(op.U16At2() % 900));
        } else if (cbOp == 14) {
            Press(pView, pView->m_pButtons[op.b0 % BRNNGameViewLayer::BUTTON_COUNT]);
        } else {
            UserEvent(pView, users.FindUserByTableChair(0, op.b1 % 10), op.b0);
        }
    }
    pView->removeFromParentAndCleanup(true);
    ClearScene(s_pScene);
    return 0;
}
