// The Show Hand view fed arbitrary sequences of game messages, scenes, frames, button presses and
// user events, as a hostile or broken server (and a busy player) could produce them. Each input
// gets a fresh view at a table of two; its requests go nowhere.
//
// Input: a sequence of [op: 1 byte][size: u16 little-endian][payload: size bytes, cut at the
// input's end]. Op (mod 11): 0-5 a server message of the game's sub ids in order (100, 101, 102,
// 103, 104, 107); 6 a server message whose sub id is the payload's first two bytes; 7 a scene
// whose status is the payload's first byte (0 and 100 most of the time); 8 a frame of
// payload[0] / 20 s; 9 a button of the view by index; 10 a user event (enter, leave, score,
// status) of the user at a chair.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "AlertMessageLayer.h"
#include "ClientSocketSink.h"
#include "GlobalUnits.h"
#include "ShGameViewLayer.h"
#include "UserManager.h"
#include "view_fuzz_support.h"

namespace {

using namespace viewfuzz;

const WORD kSubs[] = {100, 101, 102, 103, 104, 107};
const BYTE kStatuses[] = {0, 100};

class FuzzView : public ShGameViewLayer {
public:
    explicit FuzzView(cocos2d::CCNode* pOwner) : ShGameViewLayer(pOwner) {}
    static FuzzView* create(cocos2d::CCNode* pOwner) { return FinishCreate(new FuzzView(pOwner)); }
    bool SendGameData(WORD, const void*, WORD) override { return true; }
    bool SendGameCmd(WORD) override { return true; }
    cocos2d::CCMenu* Button(BYTE cbIndex) {
        cocos2d::CCMenu* const buttons[] = {m_pBtnStart,  m_pBtnBack,   m_pBtnSetting, m_pBtnShowHand,
                                            m_pBtnFollow, m_pBtnPass,   m_pBtnGiveUp,  m_pBtnAdd[0],
                                            m_pBtnAdd[1], m_pBtnAdd[2], m_pBtnLook};
        return buttons[cbIndex % (sizeof(buttons) / sizeof(buttons[0]))];
    }
};

cocos2d::CCScene* s_pScene = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every input opens and closes a view, which loads and drops its sheets: without pictures
    // (placeholders stand in) the inputs run many times faster and take the same roads.
    if (!getenv("HALL_RESOURCES")) {
        char dir[] = "/tmp/hall-fuzz-res-XXXXXX";
        if (mkdtemp(dir) != nullptr) setenv("HALL_RESOURCES", dir, 1);
    }
    s_pScene = sinkfuzz::StartEngine();
    SeatUsers({{1, "me", 1, 5000},
               {2, "other", 0, 90},
               {3, "elsewhere", 7, 900000000}});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    FrameGameView::s_cbGameStatus = 0;
    FuzzView* pView = FuzzView::create(s_pScene);
    if (pView == nullptr) return 0;
    pView->retain();
    CUserManager& users = ClientSocketSink::GetInstance()->GetUserManager();
    size_t i = 0;
    Op op;
    while (NextOp(pData, nSize, i, 11, op) && pView->getParent() != nullptr) {
        const BYTE cbOp = op.cbOp;
        if (cbOp < 6) {
            pView->OnGameMessage(kSubs[cbOp], op.p, op.wSize);
        } else if (cbOp == 6) {
            RawSubMessage(pView, op);
        } else if (cbOp == 7) {
            SceneMessage(pView, op, kStatuses);
        } else if (cbOp == 8) {
            cocos2d::CCDirector::sharedDirector()->drawFrame(op.b0 / 20.0f);
        } else if (cbOp == 9) {
            Press(pView, pView->Button(op.b0));
        } else {
            UserEvent(pView, users.FindUserByTableChair(0, op.b1 % 3), op.b0);
        }
    }
    pView->removeFromParentAndCleanup(true);
    pView->release();
    ClientSocketSink::GetInstance()->SetFrameGameView(nullptr);
    ClearScene(s_pScene);
    return 0;
}
