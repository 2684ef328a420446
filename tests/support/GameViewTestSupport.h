// Pieces shared by the tests of the game views: wire records written byte by byte, the room's
// users at a table, a view with its requests kept, readers of a view's node groups (children by
// tag, label texts, frames shown), the sounds played and the state of a menu.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ClientSocketSink.h"
#include "EngineTestSupport.h"
#include "FrameGameView.h"
#include "GlobalUnits.h"
#include "UserManager.h"

namespace viewtest {

typedef std::vector<BYTE> Bytes;

// A zero-filled record written at fixed offsets, little-endian.
class Rec {
public:
    explicit Rec(size_t nSize) : m_Data(nSize, 0) {}
    Rec& U8(size_t off, BYTE v) { return Put(off, &v, 1); }
    Rec& U16(size_t off, WORD v) { return Put(off, &v, 2); }
    Rec& I32(size_t off, std::int32_t v) { return Put(off, &v, 4); }
    Rec& I64(size_t off, int64 v) { return Put(off, &v, 8); }
    Rec& Raw(size_t off, const BYTE* p, size_t n) { return Put(off, p, n); }
    const Bytes& Data() const { return m_Data; }
    operator const Bytes&() const { return m_Data; }

private:
    Rec& Put(size_t off, const void* p, size_t n) {
        EXPECT_LE(off + n, m_Data.size());
        if (off + n <= m_Data.size()) std::memcpy(&m_Data[off], p, n);  // little-endian host
        return *this;
    }
    Bytes m_Data;
};

// Room users at table 0.
inline tagRoomUserData* AddRoomUser(DWORD dwUserID, const char* pszNick, WORD wChair, int64 lScore,
                                    WORD wTable = 0) {
    tagRoomUserData user;
    std::memset(&user, 0, sizeof(user));
    user.dwUserID = dwUserID;
    std::strncpy(user.szNickName, pszNick, sizeof(user.szNickName) - 1);
    user.lScore = lScore;
    user.wTableID = wTable;
    user.wChairID = wChair;
    user.cbUserStatus = 2;
    return ClientSocketSink::GetInstance()->GetUserManager().AddUserItem(user);
}

inline void ClearRoom() {
    ClientSocketSink* pSink = ClientSocketSink::GetInstance();
    pSink->SetFrameGameView(nullptr);
    pSink->ResetUserItems();
    std::memset(&g_GlobalUnits.m_UserData, 0, sizeof(g_GlobalUnits.m_UserData));
    g_GlobalUnits.m_bSingleMode = false;
    FrameGameView::s_cbGameStatus = 0;
}

// Readers of the scene graph.
inline std::vector<cocos2d::CCNode*> ChildrenWithTag(cocos2d::CCNode* pNode, int nTag) {
    std::vector<cocos2d::CCNode*> out;
    if (pNode == nullptr || pNode->getChildren() == nullptr) return out;
    cocos2d::CCArray* pChildren = pNode->getChildren();
    for (unsigned int i = 0; i < pChildren->count(); ++i) {
        auto* pChild = static_cast<cocos2d::CCNode*>(pChildren->objectAtIndex(i));
        if (pChild->getTag() == nTag) out.push_back(pChild);
    }
    return out;
}

inline std::vector<std::string> Texts(cocos2d::CCNode* pNode, int nTag) {
    std::vector<std::string> out;
    for (cocos2d::CCNode* p : ChildrenWithTag(pNode, nTag))
        if (auto* pLabel = dynamic_cast<cocos2d::CCLabelTTF*>(p)) out.push_back(pLabel->getString());
    return out;
}

inline std::string Text(cocos2d::CCNode* pNode, int nTag) {
    const std::vector<std::string> texts = Texts(pNode, nTag);
    return texts.size() == 1 ? texts[0] : "<" + std::to_string(texts.size()) + " labels>";
}

// The sound files played since the records were cleared, without the resource folder.
inline std::vector<std::string> EffectsPlayed() {
    std::vector<std::string> out;
    for (const auto& s : testsupport::nullBackend()->sounds) {
        if (s.kind != cocos2d::backend::SoundRecord::Effect) continue;
        std::string path = s.path;
        const size_t at = path.find("Resources/");
        if (at != std::string::npos) path = path.substr(at + 10);
        out.push_back(path);
    }
    return out;
}

inline bool Played(const std::string& strSound) {
    for (const std::string& s : EffectsPlayed())
        if (s == strSound + ".mp3") return true;
    return false;
}

struct SentRequest {
    WORD wSubCmdID;
    Bytes data;
    bool operator==(const SentRequest& o) const { return wSubCmdID == o.wSubCmdID && data == o.data; }
};
inline std::ostream& operator<<(std::ostream& os, const SentRequest& r) {
    return os << "{sub " << r.wSubCmdID << ", " << r.data.size() << " bytes}";
}

// A view with its game requests kept instead of sent.
template <class View>
class RecordingView : public View {
public:
    explicit RecordingView(cocos2d::CCNode* pOwner) : View(pOwner) {}
    static RecordingView* create(cocos2d::CCNode* pOwner) { return View::FinishCreate(new RecordingView(pOwner)); }
    bool SendGameData(WORD wSubCmdID, const void* pData, WORD wDataSize) override {
        const BYTE* p = static_cast<const BYTE*>(pData);
        sent.push_back({wSubCmdID, Bytes(p, p + (p != nullptr ? wDataSize : 0))});
        return true;
    }
    bool Feed(WORD wSub, const Bytes& data) {
        Bytes copy(data);  // exactly its size, so a read past it is caught
        return this->OnGameMessage(wSub, copy.empty() ? nullptr : copy.data(), static_cast<WORD>(copy.size()));
    }
    bool Scene(BYTE cbStatus, const Bytes& data) {
        Bytes copy(data);
        return this->OnGameSceneMessage(cbStatus, copy.empty() ? nullptr : copy.data(), static_cast<WORD>(copy.size()));
    }
    std::vector<SentRequest> sent;
};

// A point as a comparable pair.
inline std::pair<float, float> XY(float x, float y) { return {x, y}; }
inline std::pair<float, float> XY(const cocos2d::CCPoint& p) { return {p.x, p.y}; }

// The frame a sprite shows, among the names given ("missing ..." for a placeholder).
inline std::string FrameOf(cocos2d::CCNode* pNode, const std::vector<std::string>& names) {
    auto* pSprite = dynamic_cast<cocos2d::CCSprite*>(pNode);
    if (pSprite == nullptr) return "";
    if (pSprite->isPlaceholder()) return "missing " + pSprite->getPlaceholderName();
    for (const std::string& name : names) {
        cocos2d::CCSpriteFrame* pFrame = cocos2d::CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name.c_str());
        if (pFrame != nullptr && pSprite->isFrameDisplayed(pFrame)) return name;
    }
    return "?";
}

// A node's box on the screen: its content rectangle carried through its own and its parents'
// transforms (the box round it when it is turned).
inline cocos2d::CCRect ScreenBox(cocos2d::CCNode* pNode) {
    const cocos2d::CCSize size = pNode->getContentSize();
    return cocos2d::CCRectApplyAffineTransform(cocos2d::CCRect(0, 0, size.width, size.height),
                                               pNode->nodeToWorldTransform());
}

// Do two boxes share any area (touching edges do not)?
inline bool Overlap(const cocos2d::CCRect& a, const cocos2d::CCRect& b) {
    return a.getMinX() < b.getMaxX() && b.getMinX() < a.getMaxX() && a.getMinY() < b.getMaxY() &&
           b.getMinY() < a.getMaxY();
}

// Is the node drawn: it and every parent up to the running scene visible?
inline bool Shown(cocos2d::CCNode* pNode) {
    for (; pNode != nullptr; pNode = pNode->getParent())
        if (!pNode->isVisible()) return false;
    return true;
}

// A chip menu's state: enabled and its tint.
struct MenuState {
    bool bEnabled;
    int r, g, b;
    bool operator==(const MenuState& o) const { return bEnabled == o.bEnabled && r == o.r && g == o.g && b == o.b; }
};
inline MenuState StateOf(cocos2d::CCMenu* pMenu) {
    const cocos2d::ccColor3B c = pMenu->getColor();
    return {pMenu->isEnabled(), c.r, c.g, c.b};
}
const MenuState kOn = {true, 255, 255, 255};
const MenuState kOff = {false, 100, 100, 100};

}  // namespace viewtest
