// Checks that a card table can be read: boxes of what the scene graph shows (not pixels), the
// pieces a player must read at a glance (the table's title, the clock, the status bar, the seat
// panels, the win frames), and what keeps them apart: none of them overlaps another, nothing
// shown lies over the title, and a win frame stands on its winner's head and on the screen.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "cocos2d.h"

namespace tablecheck {

// A box in screen points.
struct Box {
    float l = 0, b = 0, r = 0, t = 0;
    bool Empty() const { return r <= l || t <= b; }
    float Width() const { return r - l; }
    float Height() const { return t - b; }
    // Overlapping by more than a point each way (boxes that only touch do not).
    bool Overlaps(const Box& o) const { return !Empty() && !o.Empty() && l < o.r - 1 && o.l < r - 1 && b < o.t - 1 && o.b < t - 1; }
    bool Contains(const Box& o, float fSlack = 1) const {
        return l <= o.l + fSlack && b <= o.b + fSlack && r >= o.r - fSlack && t >= o.t - fSlack;
    }
    Box Union(const Box& o) const {
        if (Empty()) return o;
        if (o.Empty()) return *this;
        return {std::min(l, o.l), std::min(b, o.b), std::max(r, o.r), std::max(t, o.t)};
    }
    std::string Text() const {
        char sz[96];
        std::snprintf(sz, sizeof(sz), "(%.0f,%.0f)-(%.0f,%.0f)", l, b, r, t);
        return sz;
    }
};

inline bool ShownOnScreen(cocos2d::CCNode* pNode) {
    for (cocos2d::CCNode* p = pNode; p != nullptr; p = p->getParent())
        if (!p->isVisible()) return false;
    return true;
}

// The box of a node on the screen (its content, turned by every transform above it).
inline Box BoxOf(cocos2d::CCNode* pNode) {
    const cocos2d::CCSize size = pNode->getContentSize();
    const cocos2d::CCPoint corners[4] = {pNode->convertToWorldSpace(cocos2d::CCPoint(0, 0)),
                                         pNode->convertToWorldSpace(cocos2d::CCPoint(size.width, 0)),
                                         pNode->convertToWorldSpace(cocos2d::CCPoint(0, size.height)),
                                         pNode->convertToWorldSpace(cocos2d::CCPoint(size.width, size.height))};
    Box box{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const cocos2d::CCPoint& c : corners) {
        box.l = std::min(box.l, c.x), box.b = std::min(box.b, c.y);
        box.r = std::max(box.r, c.x), box.t = std::max(box.t, c.y);
    }
    return box;
}

// The union of the shown children of a node with the tag.
inline Box TaggedBox(cocos2d::CCNode* pParent, int nTag) {
    Box box;
    if (pParent->getChildren() == nullptr) return box;
    for (unsigned i = 0; i < pParent->getChildren()->count(); ++i) {
        auto* p = static_cast<cocos2d::CCNode*>(pParent->getChildren()->objectAtIndex(i));
        if (p->getTag() == nTag && ShownOnScreen(p)) box = box.Union(BoxOf(p));
    }
    return box;
}

inline Box TaggedBox(cocos2d::CCNode* pParent, std::initializer_list<int> tags) {
    Box box;
    for (int nTag : tags) box = box.Union(TaggedBox(pParent, nTag));
    return box;
}

// What a table shows of the pieces that must stay apart.
struct TablePieces {
    Box title, clock, status;
    std::vector<Box> seats;   // the head, name and score of each seat with a user
    std::vector<Box> heads;   // by seat, as seats
    std::vector<Box> frames;  // the win frames
};

// Every shown thing drawn on a view, but for those given: a node with a size stands for itself
// and what it holds; one without (a menu, a plain holder) for each of its children.
inline void ShownBoxes(cocos2d::CCNode* pNode, const std::set<cocos2d::CCNode*>& skip,
                       std::vector<std::pair<cocos2d::CCNode*, Box>>& out) {
    if (pNode->getChildren() == nullptr) return;
    for (unsigned i = 0; i < pNode->getChildren()->count(); ++i) {
        auto* p = static_cast<cocos2d::CCNode*>(pNode->getChildren()->objectAtIndex(i));
        if (skip.count(p) || !p->isVisible()) continue;
        const Box box = BoxOf(p);
        if (box.Empty() || dynamic_cast<cocos2d::CCMenu*>(p) != nullptr)
            ShownBoxes(p, skip, out);
        else
            out.push_back({p, box});
    }
}

// The faults of a table's layout; none for a readable table. background: the nodes that may lie
// under everything (the table's background and its title).
inline std::vector<std::string> LayoutFaults(cocos2d::CCNode* pView, const TablePieces& pieces,
                                             const std::set<cocos2d::CCNode*>& background) {
    std::vector<std::string> faults;
    const Box screen{0, 0, 1280, 768};
    std::vector<std::pair<std::string, Box>> named;
    if (pieces.title.Empty()) faults.push_back("no title is shown");
    named.push_back({"title", pieces.title});
    named.push_back({"clock", pieces.clock});
    named.push_back({"status bar", pieces.status});
    for (size_t s = 0; s < pieces.seats.size(); ++s) named.push_back({"seat panel " + std::to_string(s), pieces.seats[s]});
    for (size_t i = 0; i < named.size(); ++i)
        for (size_t j = i + 1; j < named.size(); ++j)
            if (named[i].second.Overlaps(named[j].second))
                faults.push_back(named[i].first + " " + named[i].second.Text() + " overlaps " + named[j].first + " " +
                                 named[j].second.Text());
    for (const Box& frame : pieces.frames) {
        const std::string what = "win frame " + frame.Text();
        if (!screen.Contains(frame, 0)) faults.push_back(what + " is cut by the screen's edge");
        // Its own head: the one whose centre is nearest the frame's centre.
        const Box* pHead = nullptr;
        float fBest = 1e9f;
        for (const Box& head : pieces.heads) {
            const float dx = (head.l + head.r - frame.l - frame.r) / 2, dy = (head.b + head.t - frame.b - frame.t) / 2;
            if (dx * dx + dy * dy < fBest) fBest = dx * dx + dy * dy, pHead = &head;
        }
        if (pHead == nullptr || fBest > 4 || !frame.Contains(*pHead, 2))
            faults.push_back(what + " does not stand round its winner's head" + (pHead ? " " + pHead->Text() : ""));
        for (size_t i = 0; i < named.size(); ++i) {
            if (named[i].first.compare(0, 10, "seat panel") == 0 && pHead != nullptr && named[i].second.Contains(*pHead, 0))
                continue;  // the winner's own panel
            if (named[i].second.Overlaps(frame)) faults.push_back(what + " overlaps " + named[i].first);
        }
    }
    // Nothing else shown lies over the title.
    std::vector<std::pair<cocos2d::CCNode*, Box>> shown;
    ShownBoxes(pView, background, shown);
    for (const auto& node : shown)
        if (node.second.Overlaps(pieces.title))
            faults.push_back("a node tagged " + std::to_string(node.first->getTag()) + " " + node.second.Text() +
                             " lies over the title " + pieces.title.Text());
    return faults;
}

}  // namespace tablecheck
