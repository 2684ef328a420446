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
#include "sink_fuzz_support.h"

namespace {

const WORD kSubs[] = {99, 100, 101, 102, 103, 104, 106, 108, 112, 115};
const BYTE kStatuses[] = {0, 100, 101};

class FuzzView : public BRNNGameViewLayer {
public:
    explicit FuzzView(cocos2d::CCNode* pOwner) : BRNNGameViewLayer(pOwner) {}
    static FuzzView* create(cocos2d::CCNode* pOwner) { return FinishCreate(new FuzzView(pOwner)); }
    bool SendGameData(WORD, const void*, WORD) override { return true; }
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

void Tap(float x, float y) {
    cocos2d::backend::NullBackend* pBackend = cocos2d::backend::nullBackend();
    cocos2d::backend::InputEvent e;
    e.kind = cocos2d::backend::InputKind::TouchBegan;
    e.id = 1;
    e.x = x;
    e.y = y;
    pBackend->queueInput(e);
    e.kind = cocos2d::backend::InputKind::TouchEnded;
    pBackend->queueInput(e);
    cocos2d::CCDirector::sharedDirector()->drawFrame(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    s_pScene = sinkfuzz::StartEngine();
    ClientSocketSink* pSink = ClientSocketSink::GetInstance();
    pSink->ResetUserItems();
    g_GlobalUnits.m_UserData.dwUserID = 1;
    AddUser(1, "me", 5, 1000000);
    AddUser(2, "banker", 9, 50000000);
    AddUser(3, "same", 0, 300000);
    AddUser(4, "same", 1, 2000000);
    AddUser(5, "rich", 99, 900000000);
    pSink->m_pSelfUserItem = pSink->GetUserManager().FindUserByUserID(1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    FrameGameView::s_cbGameStatus = 0;
    FuzzView* pView = FuzzView::create(s_pScene);
    if (pView == nullptr) return 0;
    CUserManager& users = ClientSocketSink::GetInstance()->GetUserManager();
    size_t i = 0;
    while (i + 3 <= nSize) {
        const BYTE cbOp = pData[i] % 16;
        size_t n = pData[i + 1] | (pData[i + 2] << 8);
        i += 3;
        if (n > nSize - i) n = nSize - i;
        std::vector<BYTE> payload(pData + i, pData + i + n);  // exactly its size
        i += n;
        const BYTE* p = payload.empty() ? nullptr : payload.data();
        const WORD wSize = static_cast<WORD>(payload.size() > 0xFFFF ? 0xFFFF : payload.size());
        const BYTE b0 = payload.size() > 0 ? payload[0] : 0;
        const BYTE b1 = payload.size() > 1 ? payload[1] : 0;
        if (cbOp < 10) {
            pView->OnGameMessage(kSubs[cbOp], p, wSize);
        } else if (cbOp == 10) {
            if (payload.size() < 2) continue;
            pView->OnGameMessage(WORD(b0 | (b1 << 8)), payload.size() > 2 ? p + 2 : nullptr, WORD(wSize - 2));
        } else if (cbOp == 11) {
            const BYTE cbStatus = b0 < 240 ? kStatuses[b0 % 3] : b0;
            pView->OnGameSceneMessage(cbStatus, payload.size() > 1 ? p + 1 : nullptr,
                                      static_cast<WORD>(wSize > 0 ? wSize - 1 : 0));
        } else if (cbOp == 12) {
            cocos2d::CCDirector::sharedDirector()->drawFrame(b0 / 20.0f);
        } else if (cbOp == 13) {
            const BYTE b2 = payload.size() > 2 ? payload[2] : 0, b3 = payload.size() > 3 ? payload[3] : 0;
            Tap(float((b0 | (b1 << 8)) % 1400), float((b2 | (b3 << 8)) % 900));
        } else if (cbOp == 14) {
            cocos2d::CCMenu* pMenu = pView->m_pButtons[b0 % BRNNGameViewLayer::BUTTON_COUNT];
            if (pMenu != nullptr && pMenu->getChildren() != nullptr && pMenu->getChildren()->count() > 0)
                pView->OnButton(pMenu->getChildren()->objectAtIndex(0));
        } else {
            tagRoomUserData* pUser = users.FindUserByTableChair(0, b1 % 10);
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
    RemoveAlertMessageLayers(s_pScene);
    s_pScene->removeAllChildrenWithCleanup(true);
    cocos2d::CCDirector::sharedDirector()->drawFrame(0);
    return 0;
}
