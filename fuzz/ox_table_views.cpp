// The four bull-bull table views (kinds 0, 159, 163 and 166) fed arbitrary sequences of game
// messages, scenes, frames, touches, button presses and user events, as a hostile or broken
// server (and a busy player) could produce them. Each input gets a fresh view of the kind its
// first byte picks, on a table of a few users; its requests go nowhere.
//
// Input: [kind: 1 byte] then a sequence of [op: 1 byte][size: u16 little-endian][payload: size
// bytes, cut at the input's end]. Op (mod 16): 0-7 a server message of sub ids 100..107; 8 a
// server message whose sub id is the payload's first two bytes; 9-10 a scene whose status is
// the payload's first byte (0, 100, 101 and 102 most of the time); 11-12 a frame of payload[0] /
// 20 s; 13 a tap at (u16, u16) of the payload; 14 a button of the bar by tag; 15 a user event
// (enter, leave, score, status) of the user at a chair.
#include <cstdint>
#include <cstring>
#include <vector>

#include "AlertMessageLayer.h"
#include "ClientSocketSink.h"
#include "GlobalUnits.h"
#include "Ox2GameViewLayer.h"
#include "Ox4GameViewLayer.h"
#include "Ox4TbGameViewLayer.h"
#include "Ox6GameViewLayer.h"
#include "UserManager.h"
#include "view_fuzz_support.h"

namespace {

using namespace viewfuzz;

const BYTE kStatuses[] = {0, 100, 101, 102};

template <class View>
class FuzzView : public View {
public:
    explicit FuzzView(cocos2d::CCNode* pOwner) : View(pOwner) {}
    static FuzzView* create(cocos2d::CCNode* pOwner) { return View::FinishCreate(new FuzzView(pOwner)); }
    bool SendGameData(WORD, const void*, WORD) override { return true; }
    // The sheets stay loaded from one input to the next: decoding them again for every input
    // would take most of the time.
    void onExit() override { IGameView::onExit(); }
};

cocos2d::CCScene* s_pScene = nullptr;

void AddOxUser(DWORD dwUserID, const char* pszNick, WORD wChair, int64 lScore, BYTE cbStatus) {
    AddUser(dwUserID, pszNick, wChair, lScore, cbStatus, static_cast<WORD>(dwUserID * 7));
}

OxTableViewLayer* MakeView(int nKind) {
    ClientSocketSink* pSink = ClientSocketSink::GetInstance();
    pSink->ResetUserItems();
    g_GlobalUnits.m_UserData.dwUserID = 1;
    g_GlobalUnits.m_wChairCount = nKind == 1 ? 2 : nKind == 3 ? 6 : 4;
    g_GlobalUnits.m_wMeChairID = 1;
    AddOxUser(1, "me", 1, 1000000, 2);
    AddOxUser(2, "other", 0, 5000, 3);
    if (nKind != 1) AddOxUser(3, "third", 3, 0, 4);
    if (nKind == 3) AddOxUser(4, "fourth", 5, 900, 2);
    pSink->m_pSelfUserItem = pSink->GetUserManager().FindUserByUserID(1);
    FrameGameView::s_cbGameStatus = 0;
    switch (nKind) {
        case 0: return FuzzView<Ox4GameViewLayer>::create(s_pScene);
        case 1: return FuzzView<Ox2GameViewLayer>::create(s_pScene);
        case 2: return FuzzView<Ox4TbGameViewLayer>::create(s_pScene);
        default: return FuzzView<Ox6GameViewLayer>::create(s_pScene);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    s_pScene = sinkfuzz::StartEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    if (nSize < 1) return 0;
    OxTableViewLayer* pView = MakeView(pData[0] % 4);
    if (pView == nullptr) return 0;
    pView->retain();
    CUserManager& users = ClientSocketSink::GetInstance()->GetUserManager();
    size_t i = 1;
    Op op;
    // The view may leave its table by itself (its clock runs out): then the input ends.
    while (NextOp(pData, nSize, i, 16, op) && pView->getParent() != nullptr) {
        const BYTE cbOp = op.cbOp;
        if (cbOp < 8) {
            pView->OnGameMessage(WORD(100 + cbOp), op.p, op.wSize);
        } else if (cbOp == 8) {
            RawSubMessage(pView, op);
        } else if (cbOp <= 10) {
            SceneMessage(pView, op, kStatuses);
        } else if (cbOp <= 12) {
            cocos2d::CCDirector::sharedDirector()->drawFrame(op.b0 / 20.0f);
        } else if (cbOp == 13) {
            Tap(float((op.b0 | (op.b1 << 8)) % 1400), float(op.U16At2() % 900));
        } else if (cbOp == 14) {
            Press(pView, pView->Button(op.b0 % 21));
        } else {
            UserEvent(pView, users.FindUserByTableChair(0, op.b1 % 6), op.b0);
        }
    }
    pView->removeFromParentAndCleanup(true);
    pView->release();
    ClearScene(s_pScene);
    ClientSocketSink::GetInstance()->SetFrameGameView(nullptr);
    return 0;
}
