// What the four bull-bull table views do alike, each kind driven with its own records: a player
// who sits down while a hand runs sees every hand at its own seat and is offered nothing to open,
// the deal stops with the hand that it belongs to, a clock running out during the deal opens the
// hand only once it is dealt, and a popup opening hides the others.
#include <gtest/gtest.h>

#include "GameUILayer.h"
#include "ox_table_kinds.h"

using namespace cardviewtest;
using namespace cocos2d;
using testsupport::advance;

namespace {

template <class Kind>
class OxTableViewsTest : public TableKindTest<Kind> {
protected:
    // Every chair taken, the view made, a hand for every chair (the own one too).
    void SeatAndMakeView() {
        this->SeatUsers();
        this->MakeView();
        this->Hands(m_Hands, true);
    }
    BYTE m_Hands[6][5];
};

TYPED_TEST_SUITE(OxTableViewsTest, AllTableKinds);

// Dealers keep a chair free, so a person often sits down in the middle of a hand: the cards that
// are dealt and shown then belong at the seats of their chairs, and a hand he was not dealt is
// not his to open, neither by a button nor by the clock.
TYPED_TEST(OxTableViewsTest, AJoinerSeesEveryHandAtItsSeatAndHasNothingToOpen) {
    typedef TypeParam K;
    this->SeatUsers();
    this->MakeView();
    auto* v = this->m_pView;
    ASSERT_TRUE(K::JoinScene(v));
    BYTE hands[6][5];
    this->Hands(hands, false);
    ASSERT_TRUE(K::Deal(v, hands));
    advance(K::kDealSeconds + 0.4f);
    for (int c = 0; c < K::kChairs; ++c) {
        const int s = v->SeatOf(static_cast<WORD>(c));
        EXPECT_LE(this->Count(v->TagDealt(s)), 5u) << "seat " << s;
    }
    EXPECT_EQ(0u, this->Count(v->TagDealt(v->m_Layout.nOwnSeat)));
    EXPECT_FALSE(v->IsButtonShown(TableKindTest<K>::View::BTN_OPEN));
    // No clock, the one of the deal or the one the view started with, opens an empty hand.
    advance(31);
    EXPECT_FALSE(this->OpenSent());
    EXPECT_EQ(0u, this->Count(v->TagOwnType()));

    const int64 results[6] = {100, 0, -100, 0, 0, 0};
    ASSERT_TRUE(K::End(v, results));
    for (int c = 0; c < K::kChairs; ++c) {
        if (c == TableKindTest<K>::kSelfChair) continue;
        const int s = v->SeatOf(static_cast<WORD>(c));
        EXPECT_EQ(5u, this->Count(v->TagShown(s))) << "chair " << c << " at seat " << s;
        EXPECT_EQ(1u, this->Count(v->TagType(s))) << "chair " << c << " at seat " << s;
        EXPECT_EQ(0u, this->Count(v->TagDealt(s))) << "chair " << c << " at seat " << s;
    }
}

// The deal belongs to its hand: an end or a new start while cards are still being dealt stops it,
// so no open button or open clock comes after the result and no card flies into the next hand.
TYPED_TEST(OxTableViewsTest, TheDealStopsAtTheEndAndAtTheNextStart) {
    typedef TypeParam K;
    typedef typename TableKindTest<K>::View V;
    this->SeatAndMakeView();
    auto* v = this->m_pView;
    const auto& hands = this->m_Hands;
    const int64 results[6] = {100, -100, 0, 0, 0, 0};

    struct Case {
        const char* pszWhat;
        bool bEnd;  // else a new start
    } cases[] = {{"end", true}, {"start", false}};
    for (const Case& c : cases) {
        ASSERT_TRUE(K::Start(v, 0)) << c.pszWhat;
        ASSERT_TRUE(K::Deal(v, hands)) << c.pszWhat;
        advance(0.25f);
        ASSERT_TRUE(c.bEnd ? K::End(v, results) : K::Start(v, 0)) << c.pszWhat;
        const int nPhase = v->m_nGamePhase;
        size_t nCards[6];
        for (int s = 0; s < K::kChairs; ++s) nCards[s] = this->Count(v->TagDealt(s));
        const size_t nOwnFaces = this->Count(v->TagOwnCards());
        advance(2.5f);
        EXPECT_FALSE(v->IsButtonShown(V::BTN_OPEN)) << c.pszWhat;
        EXPECT_EQ(nPhase, v->m_nGamePhase) << c.pszWhat;
        for (int s = 0; s < K::kChairs; ++s) EXPECT_EQ(nCards[s], this->Count(v->TagDealt(s))) << c.pszWhat << s;
        EXPECT_EQ(nOwnFaces, this->Count(v->TagOwnCards())) << c.pszWhat;
        if (c.bEnd) {
            EXPECT_TRUE(v->IsButtonShown(V::BTN_START));
            EXPECT_EQ("13", ClockDigits(v->m_pClockSprite));  // the 15 s of the end, not a new clock
        }
    }
    EXPECT_FALSE(this->OpenSent());
}

// The clock that runs out while the cards are still flying (the stake clock of a banker table,
// the first clock of a compare-all one) does not open a hand of three or four cards: the hand
// opens, once, as soon as its last card has landed, laid out whole with nothing face down.
TYPED_TEST(OxTableViewsTest, AClockRunningOutDuringTheDealOpensTheHandOnceItIsDealt) {
    typedef TypeParam K;
    this->SeatAndMakeView();
    auto* v = this->m_pView;
    const auto& hands = this->m_Hands;
    ASSERT_TRUE(K::Start(v, 0));
    // The clock's last second: it runs out one second after it shows "01".
    for (int i = 0; i < 40 * 33 && v->m_nClockSeconds > 0; ++i) advance(1.0f / 33);
    ASSERT_EQ(0, v->m_nClockSeconds);
    advance(0.7f);
    ASSERT_TRUE(K::Deal(v, hands));
    advance(0.35f);
    ASSERT_LT(v->m_nOwnShownCount, 5) << "the clock ran out after the deal";
    EXPECT_FALSE(this->OpenSent());
    EXPECT_EQ(0u, this->Count(v->TagOwnType()));

    advance(K::kDealSeconds + 0.25f);
    size_t nOpens = 0;
    for (const SentRequest& r : v->sent) nOpens += r.wSubCmdID == 3 ? 1 : 0;
    EXPECT_EQ(1u, nOpens);
    EXPECT_EQ(1u, this->Count(v->TagOwnType()));
    EXPECT_EQ(5u, this->Count(v->TagOwnLaid()));
    EXPECT_EQ(0u, this->Count(v->TagDealt(v->m_Layout.nOwnSeat)));
    if (v->TagOwnLaid() != v->TagOwnCards()) EXPECT_EQ(0u, this->Count(v->TagOwnCards()));
    EXPECT_FALSE(v->IsButtonShown(TableKindTest<K>::View::BTN_OPEN));
    // Opened before the open clock ran out, not by it.
    EXPECT_TRUE(v->m_pClockSprite->isVisible());
}

// The open button shows at the deal's last round, when the last own card may still be flying:
// pressed at once, the hand is laid out whole and that card does not land face up on top of it.
TYPED_TEST(OxTableViewsTest, AHandOpenedAsSoonAsTheButtonShowsIsLaidOutWhole) {
    typedef TypeParam K;
    typedef typename TableKindTest<K>::View V;
    this->SeatAndMakeView();
    auto* v = this->m_pView;
    const auto& hands = this->m_Hands;
    ASSERT_TRUE(K::Start(v, 0));
    ASSERT_TRUE(K::Deal(v, hands));
    for (int i = 0; i < 3 * 33 && !v->IsButtonShown(V::BTN_OPEN); ++i) advance(1.0f / 33);
    ASSERT_TRUE(v->IsButtonShown(V::BTN_OPEN));
    this->Press(V::BTN_OPEN);
    advance(0.5f);
    EXPECT_EQ(5u, this->Count(v->TagOwnLaid()));
    EXPECT_EQ(0u, this->Count(v->TagDealt(v->m_Layout.nOwnSeat)));
    if (v->TagOwnLaid() != v->TagOwnCards()) EXPECT_EQ(0u, this->Count(v->TagOwnCards()));
}

// Opening a popup hides every other popup of the owner; the six-player table keeps the one of
// layer id 19 on screen.
TYPED_TEST(OxTableViewsTest, APopupHidesTheOthers) {
    typedef TypeParam K;
    this->SeatUsers();
    this->MakeView();
    GameUILayer* pKept = new GameUILayer(this->m_pScene);
    pKept->autorelease();
    pKept->SetLayerID(19);
    GameUILayer* pHidden = new GameUILayer(this->m_pScene);
    pHidden->autorelease();
    pHidden->SetLayerID(5);
    this->m_pScene->addChild(CCNode::create(), 0, 10000);
    this->m_pView->OnPopupOpen(nullptr);
    EXPECT_EQ(K::kKind == 166, pKept->isVisible());
    EXPECT_FALSE(pHidden->isVisible());
    EXPECT_EQ(nullptr, this->m_pScene->getChildByTag(10000));
}

}  // namespace
