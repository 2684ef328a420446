// Shared pieces of the Show Hand view tests: the server's records written byte by byte at their
// offsets, a view that records its requests instead of sending them, and the names of the
// frames the view draws.
#pragma once

#include <string>
#include <vector>

#include "ShGameViewLayer.h"
#include "card_view_support.h"

namespace shtest {

using namespace cardviewtest;

inline Bytes GameStart(BYTE cbHidden, WORD wActing, int64 lStakeLimit, int64 lRoundLimit, int64 lFollow, int64 lBase,
                       BYTE cbFaceUp0, BYTE cbFaceUp1) {
    return Rec(77)
        .U8(40, cbHidden)
        .U16(41, wActing)
        .I64(43, lStakeLimit)
        .I64(51, lRoundLimit)
        .I64(59, lFollow)
        .I64(67, lBase)
        .U8(75, cbFaceUp0)
        .U8(76, cbFaceUp1);
}
inline Bytes AddScore(WORD wBet, WORD wActing, int64 lStake, int64 lFollow, BYTE cbShowHand = 0) {
    return Rec(22).U16(0, wBet).U16(2, wActing).I64(4, lStake).I64(12, lFollow).U8(20, cbShowHand);
}
inline Bytes GiveUp(WORD wChair) { return Rec(2).U16(0, wChair); }
inline Bytes Look(WORD wChair) { return Rec(2).U16(0, wChair); }
// Cards of chair 0 and chair 1, the first cbCount of each read.
inline Bytes SendCard(int64 lRoundLimit, WORD wActing, WORD wFirst, BYTE cbCount, BYTE c0a, BYTE c1a, BYTE c0b = 0,
                      BYTE c1b = 0) {
    return Rec(26)
        .I64(0, lRoundLimit)
        .U16(16, wActing)
        .U16(18, wFirst)
        .U8(20, cbCount)
        .U8(21, c0a)
        .U8(22, c0b)
        .U8(23, c1a)
        .U8(24, c1b);
}
inline Bytes GameEnd(int64 lResult0, int64 lResult1, BYTE cbHidden0, BYTE cbHidden1) {
    return Rec(77).I64(40, lResult0).I64(48, lResult1).U8(72, cbHidden0).U8(73, cbHidden1);
}

inline SentRequest Stake(int64 lStake) { return {SH_SUB_C_ADD_SCORE, Rec(8).I64(0, lStake)}; }

// The view with its requests kept instead of sent, and its buttons pressed as a touch would.
class RecordingShView : public RecordingView<ShGameViewLayer> {
public:
    explicit RecordingShView(cocos2d::CCNode* pOwner) : RecordingView<ShGameViewLayer>(pOwner) {}
    static RecordingShView* create(cocos2d::CCNode* pOwner) { return FinishCreate(new RecordingShView(pOwner)); }
    bool SendGameCmd(WORD wSubCmdID) override {
        sent.push_back({wSubCmdID, Bytes()});
        return true;
    }
    void Press(cocos2d::CCMenu* pMenu) {
        ASSERT_NE(pMenu, nullptr);
        ASSERT_NE(pMenu->getChildren(), nullptr);
        OnButton(pMenu->getChildren()->objectAtIndex(0));
    }
};

// A game of the own chair 0 against chair 1 played to the third betting round with the own
// player to act: chips on both sides, the pot, a tip, five cards of each hand out but one.
inline void PlayToTheThirdRound(RecordingShView* v) {
    ASSERT_TRUE(v->Feed(SH_SUB_S_GAME_START, GameStart(0x3D, 1, 50000, 2000, 0, 500, 0x21, 0x0A)));
    testsupport::advance(1.0f);
    ASSERT_TRUE(v->Feed(SH_SUB_S_ADD_SCORE, AddScore(1, 0, 500, 500)));
    ASSERT_TRUE(v->Feed(SH_SUB_S_ADD_SCORE, AddScore(0, SH_NO_CHAIR, 500, 500)));
    ASSERT_TRUE(v->Feed(SH_SUB_S_SEND_CARD, SendCard(6000, 1, 1, 1, 0x05, 0x3C)));
    testsupport::advance(1.0f);
    ASSERT_TRUE(v->Feed(SH_SUB_S_ADD_SCORE, AddScore(1, 0, 1000, 1000)));
    ASSERT_TRUE(v->Feed(SH_SUB_S_ADD_SCORE, AddScore(0, 1, 2000, 2000)));
    ASSERT_TRUE(v->Feed(SH_SUB_S_ADD_SCORE, AddScore(1, SH_NO_CHAIR, 2000, 2000)));
    ASSERT_TRUE(v->Feed(SH_SUB_S_SEND_CARD, SendCard(20000, 1, 1, 1, 0x19, 0x4F)));
    testsupport::advance(1.0f);
    ASSERT_TRUE(v->Feed(SH_SUB_S_ADD_SCORE, AddScore(1, 0, 1500, 1500)));
    testsupport::advance(0.5f);
}

// ... then the own follow, the last card and the result: the own chair wins 5500 and both
// face-down cards are turned up.
inline void PlayToTheResult(RecordingShView* v) {
    ASSERT_TRUE(v->Feed(SH_SUB_S_ADD_SCORE, AddScore(0, SH_NO_CHAIR, 1500, 1500)));
    ASSERT_TRUE(v->Feed(SH_SUB_S_SEND_CARD, SendCard(20000, SH_NO_CHAIR, 1, 1, 0x2B, 0x33)));
    testsupport::advance(1.0f);
    ASSERT_TRUE(v->Feed(SH_SUB_S_GAME_END, GameEnd(5500, -5500, 0x3D, 0x07)));
}

// Every sprite frame name the view draws.
inline const std::vector<std::string>& ShFrameNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v = {"ShowhandCardBack.png", "Goldback1.png",  "timeback.png",  "game_ready.png",
                                      "Tips_Pass.png",        "Tips_Add.png",   "Tips_Follow.png", "Tips_ShowHand.png",
                                      "xiaowang.png",         "dawang.png"};
        for (int i = 0; i <= 9; ++i) v.push_back("sj_" + std::to_string(i) + ".png");
        for (int i = 1; i <= 4; ++i) v.push_back("Dating_head" + std::to_string(i) + ".png");
        const char* const prefix[4] = {"fangkuai_", "meihua_", "hongtao_", "heitao_"};
        for (const char* p : prefix)
            for (int n = 1; n <= 13; ++n)
                v.push_back(std::string(p) + (n < 10 ? "0" : "") + std::to_string(n) + ".png");
        return v;
    }();
    return names;
}

inline std::string FrameName(cocos2d::CCNode* pNode) { return FrameOf(pNode, ShFrameNames()); }

inline std::vector<std::string> FrameNames(cocos2d::CCNode* pNode, int nTag) {
    std::vector<std::string> out;
    for (cocos2d::CCNode* p : ChildrenWithTag(pNode, nTag)) out.push_back(FrameName(p));
    return out;
}

// The cards a seat shows, in order (tags base + 1 ..).
inline std::vector<std::string> SeatCards(cocos2d::CCNode* pView, int nSeat) {
    std::vector<std::string> out;
    const int nBase = nSeat == 0 ? ShGameViewLayer::TAG_CARDS_SEAT0 : ShGameViewLayer::TAG_CARDS_SEAT1;
    for (int k = 1; k <= CShowHandCardView::MAX_CARDS; ++k)
        for (const std::string& s : FrameNames(pView, nBase + k)) out.push_back(s);
    return out;
}

// The action panel's buttons dim to their own tint when they cannot be pressed.
const MenuState kButtonOn = {true, 255, 255, 255};
const MenuState kButtonOff = {false, 20, 70, 70};

}  // namespace shtest
