// The four bull-bull tables as a player reads them, with our art: at the stakes, at their busiest
// (every card out, stakes on the plates, players opening) and at the result, the title, the
// clock, the status bar, the seat panels and the win frames keep apart and the frames stand on
// their winners' heads; and a finished hand's cards, hand names and results stay on the table
// until the next hand starts (but for the cards of a player who gets ready meanwhile). With HALL_SCREENSHOT_DIR set the
// busiest table and the result are also drawn off-screen into PNG files there.
#include <gtest/gtest.h>

#include <string>

#include "CommonFunction.h"
#include "NetCommands.h"
#include "ScreenshotSupport.h"
#include "ox_table_kinds.h"
#include "table_layout_check.h"

using namespace cardviewtest;
using namespace cocos2d;
using testsupport::advance;

namespace {

template <class Kind>
class OxTableReadableTest : public TableKindTest<Kind> {
protected:
    void SetUp() override {
        m_dir = testsupport::screenshotDir();
        testsupport::EngineTest::SetUp();
        if (!m_dir.empty()) {
            testsupport::installOffscreenBackend("bull-bull tables");
            ASSERT_FALSE(this->HasFatalFailure());
        }
        this->m_pScene = this->runScene();
        ClearRoom();
        // The heads come from the hall's sheet, which the hall has loaded when a game opens.
        LoadSpriteSheet("DaTing/datingui.plist", kCCTexture2DPixelFormat_RGBA8888);
    }
    void TearDown() override {
        ClearRoom();
        if (!m_dir.empty()) testsupport::restoreNullBackend();
        testsupport::EngineTest::TearDown();
    }
    // The pieces of the table that must stay apart, and what lies over them.
    void ExpectReadable(const char* pszWhen) {
        OxTableViewLayer* v = this->m_pView;
        tablecheck::TablePieces pieces;
        pieces.title = tablecheck::TaggedBox(v, CardGameView::TAG_LOGO);
        if (v->m_pClockSprite->isVisible()) pieces.clock = tablecheck::BoxOf(v->m_pClockSprite);
        pieces.status = tablecheck::TaggedBox(v, v->TagStatus());
        for (int s = 0; s < Kind::kChairs; ++s) {
            const tablecheck::Box head = tablecheck::TaggedBox(v, v->TagHead(s));
            if (head.Empty()) continue;
            pieces.heads.push_back(head);
            pieces.seats.push_back(head.Union(tablecheck::TaggedBox(v, {v->TagGold(s), v->TagNick(s)})));
        }
        for (CCNode* p : ChildrenWithTag(v, v->TagWinFrame())) pieces.frames.push_back(tablecheck::BoxOf(p));
        std::set<CCNode*> under = {v->m_pBackSprite};
        for (CCNode* p : ChildrenWithTag(v, CardGameView::TAG_LOGO)) under.insert(p);
        const std::vector<std::string> faults = tablecheck::LayoutFaults(v, pieces, under);
        EXPECT_TRUE(faults.empty()) << Kind::kName << " at " << pszWhen << ":\n" << ::testing::PrintToString(faults);
    }
    void Shot(const char* pszWhen) {
        if (!m_dir.empty()) testsupport::saveScreenshot(m_dir + Kind::kName + "_" + pszWhen + ".png", 0);
    }
    // The own chair 1, the banker or first chair 0; the others stake while the own chips are out,
    // all are dealt, the others open.
    void ToBusiestTable() {
        typedef TableKindTest<Kind> T;
        this->SeatUsers();
        this->MakeView();
        ASSERT_TRUE(Kind::Start(this->m_pView, 0));
        for (WORD c = 0; c < Kind::kChairs; ++c)
            if (c != 0 && c != T::kSelfChair) {
                ASSERT_TRUE(Kind::Stake(this->m_pView, c, 20000));
            }
        advance(0.5f);
        ExpectReadable("the stakes");
        Shot("stakes");
        BYTE hands[6][5];
        this->Hands(hands, true);
        ASSERT_TRUE(Kind::Deal(this->m_pView, hands));
        advance(Kind::kDealSeconds + 0.5f);
        for (WORD c = 0; c < Kind::kChairs; ++c)
            if (c != T::kSelfChair) {
                ASSERT_TRUE(Kind::Open(this->m_pView, c));
            }
        advance(0.3f);
    }

    std::string m_dir;
};

TYPED_TEST_SUITE(OxTableReadableTest, AllTableKinds);

TYPED_TEST(OxTableReadableTest, TheBusiestTableAndTheResultCanBeRead) {
    this->ToBusiestTable();
    if (this->HasFatalFailure()) return;
    this->ExpectReadable("the busiest");
    this->Shot("busiest");
    this->m_pView->SendOpenCard();
    // Every chair won: a win frame on every seat, those at the screen's edges too.
    const int64 results[6] = {120000, 3456, 20000, 20000, 20000, 20000};
    ASSERT_TRUE(TypeParam::End(this->m_pView, results));
    advance(0.5f);
    this->ExpectReadable("the result");
    this->Shot("result");
}

// A finished hand's hands, their names, the results and the win frames stay while the own player
// reads, also through his own start; a player who gets ready takes only his own cards and hand
// name from his seat (he starts over); the next hand clears the table.
TYPED_TEST(OxTableReadableTest, AFinishedHandStaysUntilTheNextStarts) {
    typedef TypeParam K;
    this->ToBusiestTable();
    if (this->HasFatalFailure()) return;
    auto* v = this->m_pView;
    v->SendOpenCard();
    const int64 results[6] = {300, -100, -100, -100, 300, -300};
    ASSERT_TRUE(K::End(v, results));
    const auto shown = [&] {
        std::vector<size_t> counts;
        for (int s = 0; s < K::kChairs; ++s)
            for (int nTag : {v->TagShown(s), v->TagType(s), v->TagPlate(s)}) counts.push_back(this->Count(nTag));
        counts.push_back(this->Count(v->TagOwnLaid()));
        counts.push_back(this->Count(v->TagWinFrame()));
        return counts;
    };
    const std::vector<size_t> atTheEnd = shown();
    for (int s = 0; s < K::kChairs; ++s)
        if (s != v->m_Layout.nOwnSeat) {
            EXPECT_EQ(5u, this->Count(v->TagShown(s))) << "seat " << s;
        }
    // The own player reads for ten seconds, then presses start.
    advance(10);
    this->Press(OxTableViewLayer::BTN_START);
    advance(3);
    EXPECT_EQ(atTheEnd, shown());
    // Another player gets ready: his cards and hand name go, his plate and the win frames stay.
    CUserManager& users = ClientSocketSink::GetInstance()->GetUserManager();
    WORD wOther = INVALID_CHAIR;
    for (WORD c = 0; c < K::kChairs && wOther == INVALID_CHAIR; ++c)
        if (c != TableKindTest<K>::kSelfChair && users.FindUserByTableChair(0, c) != nullptr) wOther = c;
    ASSERT_NE(INVALID_CHAIR, wOther);
    tagRoomUserData* pOther = users.FindUserByTableChair(0, wOther);
    pOther->cbUserStatus = US_READY;
    v->OnUserStatus(pOther, wOther, false);
    const int nOtherSeat = v->m_wSeatOfChair[wOther];
    EXPECT_EQ(0u, this->Count(v->TagShown(nOtherSeat)));
    EXPECT_EQ(0u, this->Count(v->TagType(nOtherSeat)));
    EXPECT_EQ(atTheEnd[3 * nOtherSeat + 2], this->Count(v->TagPlate(nOtherSeat)));
    EXPECT_EQ(atTheEnd.back(), this->Count(v->TagWinFrame()));
    EXPECT_EQ(atTheEnd[atTheEnd.size() - 2], this->Count(v->TagOwnLaid()));
    // The next hand clears the table.
    ASSERT_TRUE(K::Start(v, 0));
    for (int s = 0; s < K::kChairs; ++s)
        for (int nTag : {v->TagShown(s), v->TagType(s)}) EXPECT_EQ(0u, this->Count(nTag)) << s;
    EXPECT_EQ(0u, this->Count(v->TagWinFrame()));
}

}  // namespace
