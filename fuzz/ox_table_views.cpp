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
#include "sink_fuzz_support.h"

namespace {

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

void AddUser(DWORD dwUserID, const char* pszNick, WORD wChair, int64 lScore, BYTE cbStatus) {
    tagRoomUserData user;
    std::memset(&user, 0, sizeof(user));
    user.dwUserID = dwUserID;
    std::strncpy(user.szNickName, pszNick, sizeof(user.szNickName) - 1);
    user.lScore = lScore;
    user.wTableID = 0;
    user.wChairID = wChair;
    user.wFaceID = static_cast<WORD>(dwUserID * 7);
    user.cbUserStatus = cbStatus;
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

OxTableViewLayer* MakeView(int nKind) {
    ClientSocketSink* pSink = ClientSocketSink::GetInstance();
    pSink->ResetUserItems();
    g_GlobalUnits.m_UserData.dwUserID = 1;
    g_GlobalUnits.m_wChairCount = nKind == 1 ? 2 : nKind == 3 ? 6 : 4;
    g_GlobalUnits.m_wMeChairID = 1;
    AddUser(1, "me", 1, 1000000, 2);
    AddUser(2, "other", 0, 5000, 3);
    if (nKind != 1) AddUser(3, "third", 3, 0, 4);
    if (nKind == 3) AddUser(4, "fourth", 5, 900, 2);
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
    // The view may leave its table by itself (its clock runs out): then the input ends.
    while (i + 3 <= nSize && pView->getParent() != nullptr) {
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
        if (cbOp < 8) {
            pView->OnGameMessage(WORD(100 + cbOp), p, wSize);
        } else if (cbOp == 8) {
            if (payload.size() < 2) continue;
            pView->OnGameMessage(WORD(b0 | (b1 << 8)), payload.size() > 2 ? p + 2 : nullptr, WORD(wSize - 2));
        } else if (cbOp <= 10) {
            const BYTE cbStatus = b0 < 240 ? kStatuses[b0 % 4] : b0;
            pView->OnGameSceneMessage(cbStatus, payload.size() > 1 ? p + 1 : nullptr,
                                      static_cast<WORD>(wSize > 0 ? wSize - 1 : 0));
        } else if (cbOp <= 12) {
            cocos2d::CCDirector::sharedDirector()->drawFrame(b0 / 20.0f);
        } else if (cbOp == 13) {
            const BYTE b2 = payload.size() > 2 ? payload[2] : 0, b3 = payload.size() > 3 ? payload[3] : 0;
            Tap(float((b0 | (b1 << 8)) % 1400), float((b2 | (b3 << 8)) % 900));
        } else if (cbOp == 14) {
            cocos2d::CCMenu* pMenu = pView->Button(b0 % 21);
            if (pMenu != nullptr && pMenu->getChildren() != nullptr && pMenu->getChildren()->count() > 0)
                pView->OnButton(pMenu->getChildren()->objectAtIndex(0));
        } else {
            tagRoomUserData* pUser = users.FindUserByTableChair(0, b1 % 6);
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
    RemoveAlertMessageLayers(s_pScene);
    s_pScene->removeAllChildrenWithCleanup(true);
    cocos2d::CCDirector::sharedDirector()->drawFrame(0);
    ClientSocketSink::GetInstance()->SetFrameGameView(nullptr);
    return 0;
}
