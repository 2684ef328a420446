// Shared pieces of the game view fuzz targets: users at the table, taps, the input read as a
// sequence of operations, and the calls into the view most operations make.
//
// Input: a sequence of [op: 1 byte][size: u16 little-endian][payload: size bytes, cut at the
// input's end]; the target decides what each op (taken modulo its count of ops) does.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "AlertMessageLayer.h"
#include "ClientSocketSink.h"
#include "GlobalUnits.h"
#include "UserManager.h"
#include "sink_fuzz_support.h"

namespace viewfuzz {

// A user sitting at table 0.
inline void AddUser(DWORD dwUserID, const char* pszNick, WORD wChair, int64 lScore, BYTE cbStatus = 2,
                    WORD wFaceID = 0) {
    tagRoomUserData user;
    std::memset(&user, 0, sizeof(user));
    user.dwUserID = dwUserID;
    std::strncpy(user.szNickName, pszNick, sizeof(user.szNickName) - 1);
    user.lScore = lScore;
    user.wTableID = 0;
    user.wChairID = wChair;
    user.wFaceID = wFaceID;
    user.cbUserStatus = cbStatus;
    ClientSocketSink::GetInstance()->GetUserManager().AddUserItem(user);
}

struct SeatedUser {
    DWORD dwUserID;
    const char* pszNick;
    WORD wChair;
    int64 lScore;
};

// Empties the user list and seats the users at table 0: the first of them is this client's own.
inline void SeatUsers(std::initializer_list<SeatedUser> users) {
    ClientSocketSink* pSink = ClientSocketSink::GetInstance();
    pSink->ResetUserItems();
    g_GlobalUnits.m_UserData.dwUserID = users.begin()->dwUserID;
    for (const SeatedUser& u : users) AddUser(u.dwUserID, u.pszNick, u.wChair, u.lScore);
    pSink->m_pSelfUserItem = pSink->GetUserManager().FindUserByUserID(users.begin()->dwUserID);
}

// A touch going down and up at (x, y), then a frame that hands it out.
inline void Tap(float x, float y) {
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

// One operation of the input.
struct Op {
    BYTE cbOp = 0;              // the op byte modulo the target's count of ops
    std::vector<BYTE> payload;  // exactly its size, so a read past it is caught
    const BYTE* p = nullptr;    // the payload, null when empty
    WORD wSize = 0;             // its size, at most 0xFFFF
    BYTE b0 = 0, b1 = 0;        // its first two bytes, 0 where missing

    // Payload bytes 2..3 as a u16, the second coordinate of a tap.
    WORD U16At2() const {
        const BYTE b2 = payload.size() > 2 ? payload[2] : 0, b3 = payload.size() > 3 ? payload[3] : 0;
        return WORD(b2 | (b3 << 8));
    }
};

// Reads the op at i into op and moves i past it; false when fewer than three bytes are left.
inline bool NextOp(const uint8_t* pData, size_t nSize, size_t& i, BYTE cbOps, Op& op) {
    if (i + 3 > nSize) return false;
    op.cbOp = pData[i] % cbOps;
    size_t n = pData[i + 1] | (pData[i + 2] << 8);
    i += 3;
    if (n > nSize - i) n = nSize - i;
    op.payload = std::vector<BYTE>(pData + i, pData + i + n);
    i += n;
    op.p = op.payload.empty() ? nullptr : op.payload.data();
    op.wSize = static_cast<WORD>(op.payload.size() > 0xFFFF ? 0xFFFF : op.payload.size());
    op.b0 = op.payload.size() > 0 ? op.payload[0] : 0;
    op.b1 = op.payload.size() > 1 ? op.payload[1] : 0;
    return true;
}

// A game message whose sub id is the payload's first two bytes (none when shorter).
template <class View>
void RawSubMessage(View* pView, const Op& op) {
    if (op.payload.size() < 2) return;
    pView->OnGameMessage(WORD(op.b0 | (op.b1 << 8)), op.payload.size() > 2 ? op.p + 2 : nullptr,
                         WORD(op.wSize - 2));
}

// A scene whose status is the payload's first byte: one of the target's statuses unless the
// byte is 240 or more, then the byte itself.
template <class View, size_t N>
void SceneMessage(View* pView, const Op& op, const BYTE (&statuses)[N]) {
    const BYTE cbStatus = op.b0 < 240 ? statuses[op.b0 % N] : op.b0;
    pView->OnGameSceneMessage(cbStatus, op.payload.size() > 1 ? op.p + 1 : nullptr,
                              static_cast<WORD>(op.wSize > 0 ? op.wSize - 1 : 0));
}

// Presses the first item of a button of the view, when it has one.
template <class View>
void Press(View* pView, cocos2d::CCMenu* pMenu) {
    if (pMenu != nullptr && pMenu->getChildren() != nullptr && pMenu->getChildren()->count() > 0)
        pView->OnButton(pMenu->getChildren()->objectAtIndex(0));
}

// A user event of cbEvent % 4 (enter, leave, score, status) for the user, when there is one.
template <class View>
void UserEvent(View* pView, tagRoomUserData* pUser, BYTE cbEvent) {
    if (pUser == nullptr) return;
    switch (cbEvent % 4) {
        case 0: pView->OnUserEnter(pUser, pUser->wChairID, false); break;
        case 1: pView->OnUserLeave(pUser, pUser->wChairID, false); break;
        case 2: pView->OnUserScore(pUser, pUser->wChairID, true); break;
        default: pView->OnUserStatus(pUser, pUser->wChairID, true); break;
    }
}

// Clears the scene after an input: alerts the view left, everything else, and a frame.
inline void ClearScene(cocos2d::CCScene* pScene) {
    RemoveAlertMessageLayers(pScene);
    pScene->removeAllChildrenWithCleanup(true);
    cocos2d::CCDirector::sharedDirector()->drawFrame(0);
}

}  // namespace viewfuzz
