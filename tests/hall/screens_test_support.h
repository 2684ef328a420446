// Shared pieces of the kind, room and table screen tests: the hall's sprite sheets, finding a
// button anywhere below a node and tapping it where the player sees it, reading what a row of
// the table list shows, and room users filed in the room sink as the room would send them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ClientSocketSink.h"
#include "CommonFunction.h"
#include "EngineTestSupport.h"
#include "GlobalUnits.h"
#include "LobbyLayer.h"
#include "LoginLayer.h"
#include "UserManager.h"
#include "cocos2d.h"
#include "cocos-ext.h"

namespace screentest {

// A running scene with the hall on it, the login screen closed and the player's own record
// filled as a logon fills it (a user id of 0 leaves that field alone). Null on failure.
inline LobbyLayer* OpenHallAfterLogon(cocos2d::CCScene*& pScene, DWORD dwGameID, DWORD dwUserID = 0) {
    pScene = cocos2d::CCScene::create();
    cocos2d::CCDirector::sharedDirector()->runWithScene(pScene);
    LobbyLayer* pHall = LobbyLayer::create(pScene);
    if (pHall == nullptr) return nullptr;
    testsupport::tick(0);
    if (g_pLoginLayer == nullptr) return nullptr;
    g_pLoginLayer->CloseLogin();
    testsupport::advance(0.5f);
    tagSelfUserData& self = g_GlobalUnits.m_UserData;
    std::strcpy(self.szNickName, "演示玩家一");
    if (dwUserID != 0) self.dwUserID = dwUserID;
    self.dwGameID = dwGameID;
    self.lBankScore = 100000;
    pHall->OnLogonSuccess();
    return pHall;
}

// The sheets the hall layer keeps loaded for the whole run.
inline void LoadHallSheets() {
    LoadSpriteSheet("DaTing/datingui.plist", cocos2d::kCCTexture2DPixelFormat_RGBA8888);
    LoadSpriteSheet("DaTing/datingui2.plist", cocos2d::kCCTexture2DPixelFormat_RGBA8888);
    LoadSpriteSheet("ui_view.plist", cocos2d::kCCTexture2DPixelFormat_RGBA8888);
}

// Every node below pRoot (depth first, pRoot excluded) for which the test holds.
template <class T, class Pred>
void Collect(cocos2d::CCNode* pRoot, Pred pred, std::vector<T*>& out) {
    if (pRoot == nullptr || pRoot->getChildren() == nullptr) return;
    cocos2d::CCArray* pChildren = pRoot->getChildren();
    for (unsigned int i = 0; i < pChildren->count(); ++i) {
        auto* pNode = static_cast<cocos2d::CCNode*>(pChildren->objectAtIndex(i));
        if (T* p = dynamic_cast<T*>(pNode))
            if (pred(p)) out.push_back(p);
        Collect<T>(pNode, pred, out);
    }
}

template <class T>
std::vector<T*> All(cocos2d::CCNode* pRoot) {
    std::vector<T*> out;
    Collect<T>(pRoot, [](T*) { return true; }, out);
    return out;
}

// The first menu item with the tag below pRoot; null when there is none.
inline cocos2d::CCMenuItem* FindItem(cocos2d::CCNode* pRoot, int nTag) {
    std::vector<cocos2d::CCMenuItem*> items;
    Collect<cocos2d::CCMenuItem>(pRoot, [nTag](cocos2d::CCMenuItem* p) { return p->getTag() == nTag; }, items);
    return items.empty() ? nullptr : items.front();
}

// Tags of every menu item below pRoot, in tree order.
inline std::vector<int> ItemTags(cocos2d::CCNode* pRoot) {
    std::vector<int> tags;
    for (cocos2d::CCMenuItem* p : All<cocos2d::CCMenuItem>(pRoot)) tags.push_back(p->getTag());
    return tags;
}

// The window point at the middle of a node.
inline cocos2d::CCPoint Centre(cocos2d::CCNode* pNode) {
    const cocos2d::CCSize size = pNode->getContentSize();
    return pNode->convertToWorldSpace(cocos2d::CCPoint(size.width / 2, size.height / 2));
}

// Taps the menu item with the tag below pRoot where it is drawn; false when there is none.
inline bool TapItem(cocos2d::CCNode* pRoot, int nTag) {
    cocos2d::CCMenuItem* pItem = FindItem(pRoot, nTag);
    EXPECT_NE(pItem, nullptr) << "no button " << nTag;
    if (pItem == nullptr) return false;
    const cocos2d::CCPoint p = Centre(pItem);
    testsupport::tap(p.x, p.y);
    return true;
}

// Whether the node is a sprite that shows the sprite frame of that name.
inline bool ShowsFrame(cocos2d::CCNode* pNode, const char* pszFrame) {
    auto* pSprite = dynamic_cast<cocos2d::CCSprite*>(pNode);
    cocos2d::CCSpriteFrame* pFrame = cocos2d::CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(pszFrame);
    return pSprite != nullptr && pFrame != nullptr && pSprite->isFrameDisplayed(pFrame);
}

// Sprites below pRoot that show the frame.
inline std::vector<cocos2d::CCSprite*> SpritesOf(cocos2d::CCNode* pRoot, const char* pszFrame) {
    std::vector<cocos2d::CCSprite*> out;
    Collect<cocos2d::CCSprite>(pRoot, [pszFrame](cocos2d::CCSprite* p) { return ShowsFrame(p, pszFrame); }, out);
    return out;
}

// Labels below pRoot with that text.
inline std::vector<cocos2d::CCLabelTTF*> LabelsOf(cocos2d::CCNode* pRoot, const std::string& strText) {
    std::vector<cocos2d::CCLabelTTF*> out;
    Collect<cocos2d::CCLabelTTF>(pRoot, [&strText](cocos2d::CCLabelTTF* p) { return strText == p->getString(); },
                                 out);
    return out;
}

// Texts of the labels below pRoot, in tree order.
inline std::vector<std::string> Texts(cocos2d::CCNode* pRoot) {
    std::vector<std::string> texts;
    for (cocos2d::CCLabelTTF* p : All<cocos2d::CCLabelTTF>(pRoot)) texts.push_back(p->getString());
    return texts;
}

// A ranking entry as the lobby sends it.
inline tagRankItem RankItem(WORD wListType, const char* pszNickName, int64 lScore, int64 lGameID, WORD wFace = 0,
                            WORD wGender = 0, const char* pszSignature = "") {
    tagRankItem item;
    std::memset(&item, 0, sizeof(item));
    item.wFaceID = wFace;
    item.wGender = wGender;
    item.wListType = wListType;
    std::strncpy(item.szNickName, pszNickName, sizeof(item.szNickName) - 1);
    item.lRankValue = lScore;
    item.lRankGameID = lGameID;
    std::strncpy(item.szSignature, pszSignature, sizeof(item.szSignature) - 1);
    return item;
}

// A colour as one number (0xRRGGBB), for comparisons.
inline int Rgb(const cocos2d::ccColor3B& c) { return (c.r << 16) | (c.g << 8) | c.b; }

// A point as text, for comparisons.
inline std::string Pos(const cocos2d::CCPoint& p) {
    return "(" + std::to_string(static_cast<int>(p.x)) + ", " + std::to_string(static_cast<int>(p.y)) + ")";
}

// Effects played (looping or not) whose file name ends in the text, e.g. "sound/room.mp3".
inline int EffectCount(const std::string& strEnd, bool bLoop = false) {
    int n = 0;
    for (const cocos2d::backend::SoundRecord& s : testsupport::nullBackend()->sounds) {
        if (s.kind != cocos2d::backend::SoundRecord::Effect || s.loop != bLoop) continue;
        if (s.path.size() >= strEnd.size() && s.path.compare(s.path.size() - strEnd.size(), strEnd.size(), strEnd) == 0)
            ++n;
    }
    return n;
}

// A room user as the room's user-come message leaves it in the room sink.
struct UserSpec {
    DWORD dwUserID;
    const char* pszNickName;
    WORD wTableID;
    WORD wChairID;
    BYTE cbStatus;
    int64 lScore;
    WORD wGender;
    BYTE cbUserClass;
};

inline tagRoomUserData* AddRoomUser(const UserSpec& desc) {
    tagRoomUserData user;
    std::memset(&user, 0, sizeof(user));
    user.dwUserID = desc.dwUserID;
    std::strncpy(user.szNickName, desc.pszNickName, sizeof(user.szNickName) - 1);
    user.wTableID = desc.wTableID;
    user.wChairID = desc.wChairID;
    user.cbUserStatus = desc.cbStatus;
    user.lScore = desc.lScore;
    user.wGender = desc.wGender;
    user.cbUserClass = desc.cbUserClass;
    return ClientSocketSink::GetInstance()->GetUserManager().AddUserItem(user);
}

}  // namespace screentest
