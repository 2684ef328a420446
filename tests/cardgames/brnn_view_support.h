// Shared pieces of the hundred-player view tests: wire records written byte by byte, a view
// that records its requests instead of sending them, a room of users at table 0, and readers
// of the view's node groups (sprite frame names, label texts, menu states).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "BRNNGameViewLayer.h"
#include "ClientSocketSink.h"
#include "EngineTestSupport.h"
#include "GlobalUnits.h"
#include "UserManager.h"
#include "card_view_support.h"

namespace brnntest {

using namespace cardviewtest;

// The server's records.
inline Bytes GameFree(BYTE cbTime) { return Rec(17).U8(0, cbTime); }
// The fields are packed without padding, so the 64-bit values begin at the uneven offsets 2 and 10
// and the time sits at 18. The record is still 24 bytes long, because the view checks the whole
// size.
inline Bytes GameStart(WORD wBanker, int64 lBankerScore, int64 lUsable, BYTE cbTime) {
    return Rec(24).U16(0, wBanker).I64(2, lBankerScore).I64(10, lUsable).U8(18, cbTime);
}
inline Bytes PlaceJetton(WORD wChair, BYTE cbArea, int64 lScore) {
    return Rec(13).U16(0, wChair).U8(2, cbArea).I64(3, lScore);
}
// The arguments stand in the order the tests need them, not in wire order: the own result goes to
// offset 48, behind the lower-left result at 28, the banker's total at 36 and the rounds at 44.
// The cards fill bytes 1 to 25, and the next field begins at 28.
inline Bytes GameEnd(BYTE cbTime, const BYTE cards[25], int64 lSelf, int64 lLowerLeft = 0, int64 lUpperRight = 0,
                     int64 lLowerRight = 0, int64 lBankerTotal = 0, std::int32_t nRounds = 0) {
    return Rec(72)
        .U8(0, cbTime)
        .Raw(1, cards, 25)
        .I64(28, lLowerLeft)
        .I64(36, lBankerTotal)
        .I32(44, nRounds)
        .I64(48, lSelf)
        .I64(56, lUpperRight)
        .I64(64, lLowerRight);
}
inline Bytes Chair(WORD wChair) { return Rec(2).U16(0, wChair); }
inline Bytes ChangeBanker(WORD wChair, int64 lScore) { return Rec(10).U16(0, wChair).I64(2, lScore); }
// Joins the rounds with no count in front, so the receiver has to derive their number from the
// size: two rounds of four bytes make 8 bytes. An empty list gives an empty record.
inline Bytes Records(const std::vector<std::vector<BYTE>>& rounds) {
    Bytes out;
    for (const auto& r : rounds) out.insert(out.end(), r.begin(), r.end());
    return out;
}
// The defaults describe a table without a banker, 0xFFFF being no chair. A test sets just the
// fields it is about and calls Data() last, since the bytes are built from the values at that
// moment.
struct FreeScene {
    BYTE cbTime = 10;
    int64 lUsable = 0;
    WORD wBanker = 0xFFFF;
    WORD wRounds = 0;
    int64 lBankerTotal = 0;
    int64 lBankerScore = 0;
    int64 lGrabExtra = 0;
    int64 lCondition = 0;
    int64 lLimit = 0;
    Bytes Data() const {
        return Rec(354)
            .U8(0, cbTime)
            .I64(1, lUsable)
            .U16(9, wBanker)
            .U16(11, wRounds)
            .I64(13, lBankerTotal)
            .I64(21, lBankerScore)
            .I64(30, lGrabExtra)
            .I64(38, lCondition)
            .I64(46, lLimit);
    }
};
// The totals are indexed from 0 while areas count from 1, so lTotals[2] belongs to area 3.
// cbStatus travels inside the record, apart from the status handed to Scene(), and a test has to
// keep the two in step.
struct PlayScene {
    int64 lTotals[4] = {0, 0, 0, 0};
    int64 lUsable = 0;
    int64 lCondition = 0;
    int64 lLimit = 0;
    BYTE cards[25] = {};
    WORD wBanker = 0xFFFF;
    WORD wRounds = 0;
    int64 lBankerTotal = 0;
    int64 lBankerScore = 0;
    int64 lGrabExtra = 0;
    BYTE cbTime = 10;
    BYTE cbStatus = 100;
    Bytes Data() const {
        Rec r(200);
        // Four 8-byte totals at 8, 16, 24 and 32; the next field written begins at 80.
        for (int a = 0; a < 4; ++a) r.I64(8 + 8 * a, lTotals[a]);
        r.I64(80, lUsable).I64(88, lCondition).I64(96, lLimit).Raw(104, cards, 25);
        r.U16(129, wBanker).U16(131, wRounds).I64(133, lBankerTotal).I64(141, lBankerScore).I64(150, lGrabExtra);
        r.U8(198, cbTime).U8(199, cbStatus);
        return r;
    }
};


// The view with its requests kept instead of sent.
class RecordingBRNNView : public BRNNGameViewLayer {
public:
    explicit RecordingBRNNView(cocos2d::CCNode* pOwner) : BRNNGameViewLayer(pOwner) {}
    static RecordingBRNNView* create(cocos2d::CCNode* pOwner) { return FinishCreate(new RecordingBRNNView(pOwner)); }
    // Copies the bytes, so a request can be examined after the caller's buffer is gone. A null
    // pointer gives an empty request whatever the size says, and the result is true as for a send
    // that worked.
    bool SendGameData(WORD wSubCmdID, const void* pData, WORD wDataSize) override {
        const BYTE* p = static_cast<const BYTE*>(pData);
        sent.push_back({wSubCmdID, Bytes(p, p + (p != nullptr ? wDataSize : 0))});
        return true;
    }
    // An empty record arrives as a null pointer with size 0. The size is cut to 16 bits, so data
    // must stay below 65536 bytes; 4000 road records take 16000.
    bool Feed(WORD wSub, const Bytes& data) {
        Bytes copy(data);  // exactly its size, so a read past it is caught
        return OnGameMessage(wSub, copy.empty() ? nullptr : copy.data(), static_cast<WORD>(copy.size()));
    }
    bool Scene(BYTE cbStatus, const Bytes& data) {
        Bytes copy(data);
        return OnGameSceneMessage(cbStatus, copy.empty() ? nullptr : copy.data(), static_cast<WORD>(copy.size()));
    }
    std::vector<SentRequest> sent;
};

// Every sprite frame name the view uses.
inline const std::vector<std::string>& ViewFrameNames() {
    // Built once, on the first call, and shared by later lookups.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v = {"jiesuan.png",     "agoldselect.png", "agoldselect1.png", "free time.png",
                                      "bet time.png",    "opening time.png", "backCard.png",    "Ox2backCard.png",
                                      "gou.png",         "cha.png",         "nn.png",           "wuniu.png",
                                      "BRNN_TimeBack.png", "bank_Back.png", "lz_Back.png",      "xiaowang.png",
                                      "dawang.png"};
        for (int i = 0; i <= 9; ++i) {
            v.push_back("bet_" + std::to_string(i) + ".png");
            v.push_back("m" + std::to_string(i) + ".png");
            if (i >= 1) v.push_back("n" + std::to_string(i) + ".png");
            if (i <= 6) v.push_back("TableGold" + std::to_string(i) + ".png");
        }
        // Runs through invalid card bytes too. Many of these share one back picture, and such
        // repeats do no harm because the search stops at the first match.
        for (int b = 0; b < 256; ++b) v.push_back(BRNNGameViewLayer::CardSpriteName(static_cast<BYTE>(b)));
        return v;
    }();
    return names;
}

// The name of the frame a sprite shows (of those the view uses), or of the missing picture it
// stands in for.
inline std::string FrameName(cocos2d::CCNode* pNode) {
    auto* pSprite = dynamic_cast<cocos2d::CCSprite*>(pNode);
    if (pSprite == nullptr) return "";
    // Must come before the cache search: a placeholder has no real frame to compare, but it knows
    // the name that was asked for. This lets the tests check names without the art being loaded.
    if (pSprite->isPlaceholder()) return pSprite->getPlaceholderName();
    cocos2d::CCSpriteFrameCache* pCache = cocos2d::CCSpriteFrameCache::sharedSpriteFrameCache();
    for (const std::string& name : ViewFrameNames()) {
        cocos2d::CCSpriteFrame* pFrame = pCache->spriteFrameByName(name.c_str());
        if (pFrame != nullptr && pSprite->isFrameDisplayed(pFrame)) return name;
    }
    // A real frame outside the list gives a visible mismatch rather than an empty name, which is
    // kept for nodes that are not sprites.
    return "?";
}

// Keeps one entry per node, so the size of the result is also the number of nodes with that tag.
inline std::vector<std::string> FrameNames(cocos2d::CCNode* pNode, int nTag) {
    std::vector<std::string> out;
    for (cocos2d::CCNode* p : ChildrenWithTag(pNode, nTag)) out.push_back(FrameName(p));
    return out;
}


// Cards: colour in the high nibble.
inline BYTE Card(int nColour, int nValue) { return static_cast<BYTE>(nColour << 4 | nValue); }

}  // namespace brnntest
