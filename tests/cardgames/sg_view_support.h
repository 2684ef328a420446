// Shared pieces of the San Gong view tests: the game's wire records, a view that records its
// requests instead of sending them, a table of four with the own player at chair 1 (view seat
// 2), and the frame names the view uses.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CardViewHelpers.h"
#include "SGGameViewLayer.h"
#include "card_view_support.h"

namespace sgtest {

using namespace cardviewtest;

// The server's records.
inline Bytes GameBanker(BYTE cbTime, std::vector<BYTE> playing, BYTE cbReason) {
    // Six bytes: the seconds at 0, a play flag for each chair at 1 to 4, the reason at 5. A list
    // shorter than four leaves the flags of the later chairs unwritten.
    Rec r(6);
    r.U8(0, cbTime).U8(5, cbReason);
    for (size_t c = 0; c < 4 && c < playing.size(); ++c) r.U8(1 + c, playing[c]);
    return r;
}
// The chair stands at offset 2, not directly behind the one-byte answer; byte 1 is left unwritten.
inline Bytes ChangeInfo(WORD wChair, BYTE cbGrab) { return Rec(4).U8(0, cbGrab).U16(2, wChair); }
inline Bytes BankerUser(WORD wChair) { return Rec(16).U16(12, wChair); }
inline Bytes ScoreInfo(std::int32_t lMax, std::int32_t lMin = 0) { return Rec(12).I32(0, lMax).I32(4, lMin); }
// The amount is taken unsigned so that a test can pass 0xFFFFFFFF; the cast keeps its 32 bits for
// the record.
inline Bytes UserChipin(WORD wChair, std::uint32_t uScore) {
    return Rec(8).U16(0, wChair).I32(4, static_cast<std::int32_t>(uScore));
}
// The rows lie one after the other, so card k of chair c is byte 3 * c + k: the second card of
// chair 2 is byte 7.
inline Bytes SendCard(const BYTE cards[4][3]) { return Rec(12).Raw(0, &cards[0][0], 12); }
inline Bytes OpenCard(WORD wChair, BYTE cbPoint, BYTE cbType) {
    return Rec(4).U16(0, wChair).U8(2, cbPoint).U8(3, cbType);
}
// The result record with defaults for a hand of type 1, no points and no score; a test sets only
// what differs and calls Data.
struct EndRecord {
    std::int32_t lScore[4] = {0, 0, 0, 0};
    BYTE cbPoint[4] = {0, 0, 0, 0};
    BYTE cbType[4] = {1, 1, 1, 1};
    BYTE cbReason = 0;
    Bytes Data() const {
        Rec r(44);
        // Scores are four bytes each from 16, so chair 3 has its score at 28, its points at 35 and
        // its type at 39.
        for (int c = 0; c < 4; ++c) r.I32(16 + 4 * c, lScore[c]).U8(32 + c, cbPoint[c]).U8(36 + c, cbType[c]);
        r.U8(40, cbReason);
        return r;
    }
};

// The view with its requests kept instead of sent.
class RecordingSGView : public SGGameViewLayer {
public:
    explicit RecordingSGView(cocos2d::CCNode* pOwner) : SGGameViewLayer(pOwner) {}
    static RecordingSGView* create(cocos2d::CCNode* pOwner) { return FinishCreate(new RecordingSGView(pOwner)); }
    bool SendGameData(WORD wSubCmdID, const void* pData, WORD wDataSize) override {
        const BYTE* p = static_cast<const BYTE*>(pData);
        // The bytes are copied, so the record outlives the caller's buffer. A null pointer gives
        // an empty record whatever size is named.
        sent.push_back({wSubCmdID, Bytes(p, p + (p != nullptr ? wDataSize : 0))});
        return true;
    }
    bool SendGameCmd(WORD wSubCmdID) override {
        sent.push_back({wSubCmdID, Bytes()});
        return true;
    }
    // Counted apart from sent, so a test that nothing was requested has to look at both.
    void SendReadyCommand() override { ++nReady; }
    bool Feed(WORD wSub, const Bytes& data) {
        Bytes copy(data);  // exactly its size, so a read past it is caught
        // Returns the view's own answer, false for a refused record. An empty record goes in as a
        // null pointer with size 0.
        return OnGameMessage(wSub, copy.empty() ? nullptr : copy.data(), static_cast<WORD>(copy.size()));
    }
    bool Scene(BYTE cbStatus, const Bytes& data) {
        Bytes copy(data);
        return OnGameSceneMessage(cbStatus, copy.empty() ? nullptr : copy.data(), static_cast<WORD>(copy.size()));
    }
    // Presses a button as its menu item would.
    void Press(cocos2d::CCMenu* pMenu) {
        // A failed assertion leaves only Press; the calling test goes on. Visibility is not looked
        // at, so a hidden button can be pressed too.
        ASSERT_NE(nullptr, pMenu);
        OnButton(pMenu->getChildren()->objectAtIndex(0));
    }
    std::vector<SentRequest> sent;
    int nReady = 0;
};

// Every sprite frame name the view uses.
inline const std::vector<std::string>& ViewFrameNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v = {"timeback.png",   "game_ready.png", "SGBank.png",       "BankYes.png",
                                      "BankNo.png",     "ScoreBack.png",  "SGCardBack.png",   "A_ScoreAdd.png",
                                      "A_ScoreSub.png", "GameOverScoreBack.png"};
        // Numbers 0 to 9 are points, 10 and 11 the marks of hand types 2 and 3.
        for (int i = 0; i <= 11; ++i) {
            v.push_back("A_L" + std::to_string(i) + ".png");
            v.push_back("B_L" + std::to_string(i) + ".png");
        }
        for (int i = 0; i <= 9; ++i) {
            v.push_back("sj_" + std::to_string(i) + ".png");
            v.push_back("A_Score" + std::to_string(i) + ".png");
            v.push_back("B_Score" + std::to_string(i) + ".png");
        }
        for (int i = 1; i <= 4; ++i) v.push_back("Dating_head" + std::to_string(i) + ".png");
        // The counter is an int because a BYTE would wrap at 255 and never end the loop. Values
        // above 13 are left out.
        for (int b = 0; b < 256; ++b) {
            const std::string face = CardFaceFrameName(static_cast<BYTE>(b));
            if (!face.empty() && (b & 0x0F) <= 13) v.push_back(face);
        }
        return v;
    }();
    return names;
}

// FrameOf is given this list to search, so a picture new to the view must be added to
// ViewFrameNames before a test can name it.
inline std::string FrameName(cocos2d::CCNode* pNode) { return FrameOf(pNode, ViewFrameNames()); }

inline std::vector<std::string> FrameNames(cocos2d::CCNode* pNode, int nTag) {
    std::vector<std::string> out;
    for (cocos2d::CCNode* p : ChildrenWithTag(pNode, nTag)) out.push_back(FrameName(p));
    return out;
}

// The two digit pictures the table clock shows.
inline std::vector<std::string> ClockFrames(SGGameViewLayer* pView) {
    std::vector<std::string> out;
    cocos2d::CCArray* pChildren = pView->m_pClock->getChildren();
    // cocos2d-x makes the child array with the first child, so a node that never had one returns
    // null here.
    for (unsigned i = 0; pChildren != nullptr && i < pChildren->count(); ++i)
        out.push_back(FrameName(static_cast<cocos2d::CCNode*>(pChildren->objectAtIndex(i))));
    return out;
}

}  // namespace sgtest
