// The San Gong view fed arbitrary sequences of game messages, scenes, frames, button presses
// and user events, as a hostile or broken server (and a busy player) could produce them. Each
// input gets a fresh view at a table of four; its requests go nowhere.
//
// Input: a sequence of [op: 1 byte][size: u16 little-endian][payload: size bytes, cut at the
// input's end]. Op (mod 16): 0-7 a server message of the game's sub ids in order (101, 102, 103,
// 104, 201, 202, 203, 204); 8 a server message whose sub id is the payload's first two bytes;
// 9 a scene whose status is the payload's first byte (0 and 100 most of the time); 10 and 11 a
// frame of payload[0] / 20 s; 12 a button of the view by index; 13 a user event (enter, leave,
// score, status) of the user at a chair; 14 the own score becomes the payload's first 8 bytes;
// 15 the room's chair count and own chair become payload[0] % 9 and payload[1] % 5.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "AlertMessageLayer.h"
#include "ClientSocketSink.h"
#include "GlobalUnits.h"
#include "SGGameViewLayer.h"
#include "UserManager.h"
#include "view_fuzz_support.h"

namespace {

using namespace viewfuzz;

const WORD kSubs[] = {101, 102, 103, 104, 201, 202, 203, 204};
const BYTE kStatuses[] = {0, 100};

class FuzzView : public SGGameViewLayer {
public:
    explicit FuzzView(cocos2d::CCNode* pOwner) : SGGameViewLayer(pOwner) {}
    static FuzzView* create(cocos2d::CCNode* pOwner) { return FinishCreate(new FuzzView(pOwner)); }
    bool SendGameData(WORD, const void*, WORD) override { return true; }
    bool SendGameCmd(WORD) override { return true; }
    void SendReadyCommand() override {}
    cocos2d::CCMenu* Button(int i) {
        cocos2d::CCMenu* buttons[] = {m_pBtnStart, m_pBtnBack,    m_pBtnSetting,  m_pBtnPass,   m_pBtnGrab,
                                      m_pBtnChip[0], m_pBtnChip[1], m_pBtnChip[2], m_pBtnOpenCard, m_pBtnContinue};
        return buttons[i % 10];
    }
};

cocos2d::CCScene* s_pScene = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every view loads and unloads its sheets: decoding the art for each input would make the run
    // crawl, so pictures are placeholders unless HALL_RESOURCES names a folder of art.
    setenv("HALL_RESOURCES", "/nonexistent/hall-fuzz-resources/", 0);
    s_pScene = sinkfuzz::StartEngine();
    SeatUsers({{1, "me", 1, 700000},
               {2, "banker", 0, 50000000},
               {3, "same", 2, 300000},
               {4, "same", 3, 2000000},
               {5, "elsewhere", 9, 900000000}});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    FrameGameView::s_cbGameStatus = 0;
    g_GlobalUnits.m_wChairCount = 4;
    g_GlobalUnits.m_wMeChairID = 1;
    g_GlobalUnits.m_UserData.lScore = 700000;
    FuzzView* pView = FuzzView::create(s_pScene);
    if (pView == nullptr) return 0;
    CUserManager& users = ClientSocketSink::GetInstance()->GetUserManager();
    size_t i = 0;
    Op op;
    while (NextOp(pData, nSize, i, 16, op)) {
        const BYTE cbOp = op.cbOp;
        if (cbOp < 8) {
            pView->OnGameMessage(kSubs[cbOp], op.p, op.wSize);
        } else if (cbOp == 8) {
            RawSubMessage(pView, op);
        } else if (cbOp == 9) {
            SceneMessage(pView, op, kStatuses);
        } else if (cbOp == 10 || cbOp == 11) {
            cocos2d::CCDirector::sharedDirector()->drawFrame(op.b0 / 20.0f);
        } else if (cbOp == 12) {
            Press(pView, pView->Button(op.b0));
        } else if (cbOp == 13) {
            UserEvent(pView, users.FindUserByTableChair(0, op.b1 % 10), op.b0);
        } else if (cbOp == 14) {
            int64 lScore = 0;
            if (op.p != nullptr) std::memcpy(&lScore, op.p, op.payload.size() < 8 ? op.payload.size() : 8);
            g_GlobalUnits.m_UserData.lScore = lScore;
        } else {
            g_GlobalUnits.m_wChairCount = op.b0 % 9;
            g_GlobalUnits.m_wMeChairID = op.b1 % 5;
        }
    }
    pView->removeFromParentAndCleanup(true);
    ClearScene(s_pScene);
    return 0;
}
