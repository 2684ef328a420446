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
#include "sink_fuzz_support.h"

namespace {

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

void AddUser(DWORD dwUserID, const char* pszNick, WORD wChair, int64 lScore) {
    tagRoomUserData user;
    std::memset(&user, 0, sizeof(user));
    user.dwUserID = dwUserID;
    std::strncpy(user.szNickName, pszNick, sizeof(user.szNickName) - 1);
    user.lScore = lScore;
    user.wTableID = 0;
    user.wChairID = wChair;
    user.cbUserStatus = 2;
    ClientSocketSink::GetInstance()->GetUserManager().AddUserItem(user);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every input opens and closes a view, which loads and drops its sheets: without pictures
    // (placeholders stand in) the inputs run many times faster and take the same roads.
    if (!getenv("HALL_RESOURCES")) {
        char dir[] = "/tmp/hall-fuzz-res-XXXXXX";
        if (mkdtemp(dir) != nullptr) setenv("HALL_RESOURCES", dir, 1);
    }
    s_pScene = sinkfuzz::StartEngine();
    ClientSocketSink* pSink = ClientSocketSink::GetInstance();
    pSink->ResetUserItems();
    g_GlobalUnits.m_UserData.dwUserID = 1;
    AddUser(1, "me", 1, 5000);
    AddUser(2, "other", 0, 90);
    AddUser(3, "elsewhere", 7, 900000000);
    pSink->m_pSelfUserItem = pSink->GetUserManager().FindUserByUserID(1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    FrameGameView::s_cbGameStatus = 0;
    FuzzView* pView = FuzzView::create(s_pScene);
    if (pView == nullptr) return 0;
    pView->retain();
    CUserManager& users = ClientSocketSink::GetInstance()->GetUserManager();
    size_t i = 0;
    while (i + 3 <= nSize && pView->getParent() != nullptr) {
        const BYTE cbOp = pData[i] % 11;
        size_t n = pData[i + 1] | (pData[i + 2] << 8);
        i += 3;
        if (n > nSize - i) n = nSize - i;
        std::vector<BYTE> payload(pData + i, pData + i + n);  // exactly its size
        i += n;
        const BYTE* p = payload.empty() ? nullptr : payload.data();
        const WORD wSize = static_cast<WORD>(payload.size() > 0xFFFF ? 0xFFFF : payload.size());
        const BYTE b0 = payload.size() > 0 ? payload[0] : 0;
        const BYTE b1 = payload.size() > 1 ? payload[1] : 0;
        if (cbOp < 6) {
            pView->OnGameMessage(kSubs[cbOp], p, wSize);
        } else if (cbOp == 6) {
            if (payload.size() < 2) continue;
            pView->OnGameMessage(WORD(b0 | (b1 << 8)), payload.size() > 2 ? p + 2 : nullptr, WORD(wSize - 2));
        } else if (cbOp == 7) {
            const BYTE cbStatus = b0 < 240 ? kStatuses[b0 % 2] : b0;
            pView->OnGameSceneMessage(cbStatus, payload.size() > 1 ? p + 1 : nullptr,
                                      static_cast<WORD>(wSize > 0 ? wSize - 1 : 0));
        } else if (cbOp == 8) {
            cocos2d::CCDirector::sharedDirector()->drawFrame(b0 / 20.0f);
        } else if (cbOp == 9) {
            cocos2d::CCMenu* pMenu = pView->Button(b0);
            if (pMenu != nullptr && pMenu->getChildren() != nullptr && pMenu->getChildren()->count() > 0)
                pView->OnButton(pMenu->getChildren()->objectAtIndex(0));
        } else {
            tagRoomUserData* pUser = users.FindUserByTableChair(0, b1 % 3);
            if (pUser == nullptr) continue;
            switch (b0 % 4) {
                case 0: pView->OnUserEnter(pUser, pUser->wChairID, false); break;
                case 1: pView->OnUserLeave(pUser, pUser->wChairID, false); break;
                case 2: pView->OnUserScore(pUser, pUser->wChairID, true); break;
                default: pView->OnUserStatus(pUser, pUser->wChairID, true); break;
            }
        }
    }
    pView->removeFromParentAndCleanup(true);
    pView->release();
    ClientSocketSink::GetInstance()->SetFrameGameView(nullptr);
    RemoveAlertMessageLayers(s_pScene);
    s_pScene->removeAllChildrenWithCleanup(true);
    cocos2d::CCDirector::sharedDirector()->drawFrame(0);
    return 0;
}
