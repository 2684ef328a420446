// The turntable view in tests: its requests kept instead of sent, and the server's records
// written byte by byte.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "GameViewTestSupport.h"
#include "JSYSGameViewLayer.h"

namespace jsystest {

using viewtest::Bytes;
using viewtest::Rec;

using viewtest::SentRequest;

// Overrides the two sending methods, so the game logic of the real view runs unchanged while its
// requests end up in one list, in the order they were made.
class RecordingJSYSView : public JSYSGameViewLayer {
public:
    explicit RecordingJSYSView(cocos2d::CCNode* pOwner) : JSYSGameViewLayer(pOwner) {}
    static RecordingJSYSView* create(cocos2d::CCNode* pOwner) { return FinishCreate(new RecordingJSYSView(pOwner)); }
    // The bytes are copied, so a request built in a local buffer can be compared later. A null
    // pointer gives an empty record whatever size is passed, and the result reports success.
    bool SendGameData(WORD wSubCmdID, const void* pData, WORD wDataSize) override {
        const BYTE* p = static_cast<const BYTE*>(pData);
        sent.push_back({wSubCmdID, Bytes(p, p + (p != nullptr ? wDataSize : 0))});
        return true;
    }
    // Requests without data join the same list with empty bytes, so a test can check that a
    // renewal sends its clear before the twelve bets.
    bool SendGameCmd(WORD wSubCmdID) override {
        sent.push_back({wSubCmdID, Bytes()});
        return true;
    }
    // Returns the view's own answer, so a test can tell a refused record from an accepted one.
    bool Feed(WORD wSub, const Bytes& data) {
        Bytes copy(data);  // exactly its size, so a read past it is caught
        return OnGameMessage(wSub, copy.empty() ? nullptr : copy.data(), static_cast<WORD>(copy.size()));
    }
    bool Scene(BYTE cbStatus, const Bytes& data) {
        Bytes copy(data);
        return OnGameSceneMessage(cbStatus, copy.empty() ? nullptr : copy.data(), static_cast<WORD>(copy.size()));
    }
    // Nothing here empties the list; a test clears it before the step whose requests it counts.
    std::vector<SentRequest> sent;
};

inline Bytes GameFree(BYTE cbTime) { return Rec(1).U8(0, cbTime); }
// Area a gets nMultiple + a, by default 6 for area 0 up to 17 for area 11, so each label can be
// told apart.
inline Bytes GameStart(int64 lGold, BYTE cbTime, std::int32_t nMultiple = 6) {
    Rec r(57);
    for (int a = 0; a < JSYS_AREA_COUNT; ++a) r.I32(4 * a, nMultiple + a);
    return r.I64(48, lGold).U8(56, cbTime);
}
// bSecondRun is written as given and not derived from the slots, so the caller must pass true
// along with a shark as the first slot. Byte 16 is not set.
inline Bytes GameEnd(BYTE cbFirst, BYTE cbSecond, int64 lWin, bool bSecondRun = false, std::int32_t nPrize = 0,
                     int64 lFigure = 1234000) {
    return Rec(27).I64(0, lWin).I64(8, lFigure).I32(17, bSecondRun ? 1 : 0).U8(21, cbFirst).U8(22, cbSecond).I32(23, nPrize);
}
inline Bytes PlayBet(WORD wChair, std::int32_t nArea, int64 lAmount) {
    return Rec(14).U16(0, wChair).I32(2, nArea).I64(6, lAmount);
}
inline Bytes BetClear(WORD wChair, const std::vector<int64>& amounts) {
    Rec r(98);
    r.U16(0, wChair);
    // Amounts after the twelfth are dropped, as the last one already fills bytes 90 to 97 of the
    // 98.
    for (size_t a = 0; a < amounts.size() && a < 12; ++a) r.I64(2 + 8 * a, amounts[a]);
    return r;
}
// The record holds score, area limit and own limit in that order, though the two limits come last
// among the parameters.
inline Bytes FreeScene(int64 lScore, const std::vector<std::int32_t>& history, BYTE cbTime = 5, int64 lAreaLimit = 0,
                       int64 lOwnLimit = 0) {
    Rec r(69);
    r.I64(0, lScore).I64(8, lAreaLimit).I64(16, lOwnLimit).U8(68, cbTime);
    // A short history is filled up with JSYS_NO_SLOT, because 0 is a real slot and would be taken
    // for a past result.
    for (int i = 0; i < 11; ++i) r.I32(24 + 4 * i, i < static_cast<int>(history.size()) ? history[i] : JSYS_NO_SLOT);
    return r;
}
// A play scene with usable defaults: a test changes just the fields it cares about and then calls
// Data().
struct PlayScene {
    int64 lScore = 1000000, lGold = 1000000, lAreaLimit = 0, lOwnLimit = 0;
    std::int32_t nMultiple[12] = {6, 8, 8, 6, 6, 8, 8, 6, 24, 48, 2, 2};
    int64 lTotals[12] = {};
    int64 lOwn[12] = {};
    std::vector<std::int32_t> history;
    BYTE cbTime = 9;
    Bytes Data() const {
        Rec r(317);
        r.I64(0, lScore).I64(8, lGold).I64(16, lAreaLimit).I64(24, lOwnLimit).U8(316, cbTime);
        // The three arrays start at 32, 80 and 176 and have strides of 4, 8 and 8: area 3 goes to
        // 44, 104 and 200.
        for (int a = 0; a < 12; ++a) r.I32(32 + 4 * a, nMultiple[a]).I64(80 + 8 * a, lTotals[a]).I64(176 + 8 * a, lOwn[a]);
        for (int i = 0; i < 11; ++i)
            r.I32(272 + 4 * i, i < static_cast<int>(history.size()) ? history[i] : JSYS_NO_SLOT);
        return r;
    }
};

// The table at its busiest: betting open with bets from the own chair and another on every
// area, a full history, chip 10000 chosen and the clock counting.
inline void BusyBetting(RecordingJSYSView* pView, WORD wSelfChair, WORD wOtherChair) {
    // The scene comes first because it sets up the table, and the game start then opens the
    // betting that the bets below belong to.
    pView->Scene(0, FreeScene(4986000, {5, 12, 0, 19, 27, 4, 9, 16, 23, 1, 25}, 5));
    pView->Feed(JSYS_SUB_S_GAME_START, GameStart(4986000, 20));
    const int64 amounts[] = {1000, 10000, 100000, 1000000};
    // Each area gets three bets of one amount, since 12 is a multiple of 4: area 1 gets 10000 at i
    // = 1, 13 and 25.
    for (int i = 0; i < 36; ++i) pView->Feed(JSYS_SUB_S_PLAY_BET, PlayBet(wOtherChair, i % 12, amounts[i % 4]));
    // The own chair bets on areas 0, 3, 6 and 9, 40000 in all. These count as own bets only if
    // wSelfChair is the chair of the view's own user.
    for (int a = 0; a < 12; a += 3) pView->Feed(JSYS_SUB_S_PLAY_BET, PlayBet(wSelfChair, a, 10000));
    pView->SelectChip(10000);
}

// Where the clock, its caption and every part of the result plates that is shown lie.
struct TableBoxes {
    cocos2d::CCRect clock, caption;
    std::vector<std::pair<std::string, cocos2d::CCRect>> result;
};

inline TableBoxes BoxesOf(JSYSGameViewLayer* pView) {
    TableBoxes b;
    b.clock = viewtest::ScreenBox(pView->m_pClock);
    b.caption = viewtest::ScreenBox(pView->m_pClock->getChildByTag(JSYSGameViewLayer::TAG_CLOCK_CAPTION));
    cocos2d::CCArray* pChildren = pView->m_pPlateLayer->getChildren();
    // getChildren() may be null for a node that never had a child, hence the check in the loop
    // condition.
    for (unsigned int i = 0; pChildren != nullptr && i < pChildren->count(); ++i) {
        auto* pPart = static_cast<cocos2d::CCNode*>(pChildren->objectAtIndex(i));
        if (!viewtest::Shown(pPart)) continue;
        const int nTag = pPart->getTag();
        const char* pszPart = nTag == JSYSGameViewLayer::TAG_GLOW ? "glow" : nTag == JSYSGameViewLayer::TAG_PLATE_LABEL
                                                                             ? "label"
                                                                             : "picture";
        // Children are numbered in threes, and hidden ones count too, so a part keeps its group
        // number whatever is shown: child 7 belongs to group 2.
        b.result.push_back({std::string(pszPart) + " " + std::to_string(i / 3), viewtest::ScreenBox(pPart)});
    }
    return b;
}

// What overlaps what of the clock (with its caption) and the shown result.
inline std::vector<std::string> ClockAndResultOverlaps(JSYSGameViewLayer* pView) {
    const TableBoxes b = BoxesOf(pView);
    std::vector<std::string> out;
    // A hidden clock overlaps nothing, so an empty answer means little unless the test also checks
    // that the clock is shown.
    if (!viewtest::Shown(pView->m_pClock)) return out;
    for (const auto& part : b.result) {
        // Clock and caption are tested apart, so one part of the result can be listed twice.
        if (viewtest::Overlap(b.clock, part.second)) out.push_back("clock / " + part.first);
        if (viewtest::Overlap(b.caption, part.second)) out.push_back("caption / " + part.first);
    }
    return out;
}

}  // namespace jsystest
