// The San Gong view driven with the server's records: its table and seats, the refusal of
// records of the wrong size or naming chairs and cards that cannot be, a whole hand from the
// start button through grabbing, chips, the deal, opening and the result, the chip values, the
// clock, and the result digits. Every picture and sound asked for over the hand exists.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "CCResourceAudit.h"
#include "CommonFunction.h"
#include "sg_view_support.h"

using namespace sgtest;
using namespace cocos2d;
using testsupport::advance;

namespace {

typedef SGGameViewLayer V;

const DWORD kSelf = 1001;
const WORD kSelfChair = 1;  // view seat 2; chair c sits at view seat (c + 1) % 4

// The hands: chair 0 7 points, chair 1 (own) three picture cards, chair 2 9 points, chair 3 0.
const BYTE kHands[4][3] = {{0x01, 0x12, 0x24}, {0x0B, 0x1C, 0x2D}, {0x34, 0x25, 0x0A}, {0x3A, 0x0B, 0x1D}};

// Seats four users around a fresh view for each test. The view reads the own user and the chair
// count from globals and the room, so these are filled before it is created. Tests then feed
// records through m_pView and look at its children by tag, where a seat's tag is the base tag plus
// the view seat, not the chair.
class SGViewTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        m_pScene = runScene();
        ClearRoom();
        // These globals outlive the test, so the old values are kept for TearDown.
        m_wOldChairCount = g_GlobalUnits.m_wChairCount;
        m_wOldMeChair = g_GlobalUnits.m_wMeChairID;
        g_GlobalUnits.m_wChairCount = 4;
        g_GlobalUnits.m_wMeChairID = kSelfChair;
        g_GlobalUnits.m_UserData.dwUserID = kSelf;
        g_GlobalUnits.m_UserData.lScore = 7000;
        // The portraits come from the hall's sheets, which the hall keeps loaded.
        LoadSpriteSheet("DaTing/datingui.plist", kCCTexture2DPixelFormat_RGBA8888);
        LoadSpriteSheet("DaTing/datingui2.plist", kCCTexture2DPixelFormat_RGBA8888);
        m_pSelf = AddRoomUser(kSelf, "我自己", kSelfChair, 7000);
        // A face number past the four portraits; the seat test expects Dating_head4.png for it.
        m_pSelf->wFaceID = 7;
        ClientSocketSink::GetInstance()->m_pSelfUserItem = m_pSelf;
        m_pUsers[0] = AddRoomUser(2001, "甲", 0, 1234567);
        m_pUsers[1] = m_pSelf;
        m_pUsers[2] = AddRoomUser(2002, "乙", 2, 50000);
        m_pUsers[3] = AddRoomUser(2003, "丙", 3, 90000);
        // Cleared just before the view is made, so the missing names reported later include those
        // asked for while it builds itself.
        clearMissingResourceNames();
        m_pView = RecordingSGView::create(m_pScene);
        ASSERT_NE(nullptr, m_pView);
        // Forgets whatever was recorded while the view was built, so each test starts with an
        // empty record of sounds.
        testsupport::nullBackend()->clearRecords();
    }
    void TearDown() override {
        ClearRoom();
        g_GlobalUnits.m_wChairCount = m_wOldChairCount;
        g_GlobalUnits.m_wMeChairID = m_wOldMeChair;
        EngineTest::TearDown();
    }

    // The view's children in the order they were added, as (tag, frame) of those in the range.
    std::vector<int> TagsInOrder(int nFirst, int nLast) {
        std::vector<int> out;
        // The order of the children shows the order of the deal, since all cards in flight are
        // added to the view itself.
        CCArray* pChildren = m_pView->getChildren();
        for (unsigned i = 0; i < pChildren->count(); ++i) {
            const int nTag = static_cast<CCNode*>(pChildren->objectAtIndex(i))->getTag();
            if (nTag >= nFirst && nTag <= nLast) out.push_back(nTag);
        }
        return out;
    }
    // The texts of the result panel row by row: name, multiple, score. Other children, such as the
    // hand marks, fail the cast and are passed over; without a panel the list is empty.
    std::vector<std::string> PanelTexts() {
        std::vector<std::string> out;
        CCNode* pPanel = m_pView->getChildByTag(V::TAG_RESULT_PANEL);
        if (pPanel == nullptr) return out;
        for (unsigned i = 0; i < pPanel->getChildrenCount(); ++i)
            if (auto* pLabel = dynamic_cast<CCLabelTTF*>(pPanel->getChildren()->objectAtIndex(i)))
                out.push_back(pLabel->getString());
        return out;
    }
    // Grabbing and chips with chair 0 as banker, every chair playing.
    void ToTheDeal(WORD wBanker = 0) {
        // The shortest way to a deal: the view takes these records without any grab answers or
        // chips in between. An assertion that fails here returns only to the calling test, which
        // goes on.
        ASSERT_TRUE(m_pView->Feed(SG_SUB_S_GAME_BANKER, GameBanker(5, {1, 1, 1, 1}, 0)));
        ASSERT_TRUE(m_pView->Feed(SG_SUB_S_BANKER_USER, BankerUser(wBanker)));
        ASSERT_TRUE(m_pView->Feed(SG_SUB_S_SCORE_INFO, ScoreInfo(5000)));
        ASSERT_TRUE(m_pView->Feed(SG_SUB_S_SEND_CARD, SendCard(kHands)));
    }

    CCScene* m_pScene = nullptr;
    tagRoomUserData* m_pSelf = nullptr;
    tagRoomUserData* m_pUsers[4] = {};
    RecordingSGView* m_pView = nullptr;
    WORD m_wOldChairCount = 0, m_wOldMeChair = 0;
};

TEST_F(SGViewTest, BuildsTheTableButtonsAndSeats) {
    EXPECT_EQ(9, m_pView->m_wKindID);
    EXPECT_EQ(3, m_pView->getZOrder());
    EXPECT_EQ(XY(0, 0), XY(m_pView->getPosition()));  // on screen: the hall only makes it visible
    EXPECT_EQ(0, m_pView->GetGameStatus());
    EXPECT_EQ(0, m_pView->m_nGamePhase);
    // The expected tag, place and first visibility of each button. x and y are places on the
    // table, not inside the menu.
    struct Button {
        CCMenu* menu;
        int tag;
        float x, y;
        bool shown;
    } buttons[] = {
        {m_pView->m_pBtnStart, 1, 650, 200, false},     {m_pView->m_pBtnBack, 2, 90, 720, true},
        {m_pView->m_pBtnSetting, 4, 1190, 720, true},   {m_pView->m_pBtnGrab, 11, 580, 250, false},
        {m_pView->m_pBtnPass, 10, 720, 250, false},     {m_pView->m_pBtnOpenCard, 15, 660, 200, false},
        {m_pView->m_pBtnContinue, 16, 660, 200, false}, {m_pView->m_pBtnChip[0], 12, 500, 220, false},
        {m_pView->m_pBtnChip[1], 13, 660, 220, false},  {m_pView->m_pBtnChip[2], 14, 820, 220, false},
    };
    for (const Button& b : buttons) {
        SCOPED_TRACE(b.tag);
        ASSERT_NE(nullptr, b.menu);
        EXPECT_EQ(m_pView, b.menu->getParent());
        EXPECT_EQ(b.tag, b.menu->getTag());
        EXPECT_EQ(b.shown, b.menu->isVisible());
        CCNode* pItem = static_cast<CCNode*>(b.menu->getChildren()->objectAtIndex(0));
        // An item's position is relative to its menu, so it is converted before it is compared.
        const CCPoint p = b.menu->convertToWorldSpace(pItem->getPosition());
        EXPECT_EQ(XY(b.x, b.y), XY(p));
    }
    // The clock counts 15 seconds down from the start.
    EXPECT_TRUE(m_pView->m_pClock->isVisible());
    EXPECT_EQ(XY(640, 430), XY(m_pView->m_pClock->getPosition()));
    EXPECT_EQ((std::vector<std::string>{"sj_1.png", "sj_5.png"}), ClockFrames(m_pView));
    // Slightly more than a second, so that rounding in the added steps cannot leave the first tick
    // undone.
    advance(1.02f, 0.02f);
    EXPECT_EQ((std::vector<std::string>{"sj_1.png", "sj_4.png"}), ClockFrames(m_pView));

    // Seats: chair 1 at the bottom, the others in chair order around.
    struct Seat {
        // Listed in chair order 0 to 3, which gives view seats 1, 2, 3, 0. The own seat at the
        // bottom has its name and score above the head, the others below, hence the opposite
        // signs.
        int seat;
        const char* head;
        const char* name;
        const char* score;
        float nameDy, scoreDy;
    } seats[] = {{1, "Dating_head1.png", "甲", "1,234,567", -75, -100},
                 {2, "Dating_head4.png", "我自己", "7,000", 75, 100},
                 {3, "Dating_head1.png", "乙", "50,000", -75, -100},
                 {0, "Dating_head1.png", "丙", "90,000", -75, -100}};
    for (const Seat& s : seats) {
        SCOPED_TRACE(s.seat);
        ASSERT_EQ((std::vector<std::string>{s.head}), FrameNames(m_pView, V::TAG_HEAD + s.seat));
        const CCPoint head = m_pView->m_ptHead[s.seat];
        EXPECT_EQ(XY(head), XY(ChildrenWithTag(m_pView, V::TAG_HEAD + s.seat)[0]->getPosition()));
        EXPECT_FLOAT_EQ(0.76f, ChildrenWithTag(m_pView, V::TAG_HEAD + s.seat)[0]->getScale());
        EXPECT_EQ(s.name, Text(m_pView, V::TAG_NAME + s.seat));
        EXPECT_EQ(s.score, Text(m_pView, V::TAG_SCORE + s.seat));
        const CCPoint name = ChildrenWithTag(m_pView, V::TAG_NAME + s.seat)[0]->getPosition();
        const CCPoint score = ChildrenWithTag(m_pView, V::TAG_SCORE + s.seat)[0]->getPosition();
        EXPECT_EQ(XY(head.x, head.y + s.nameDy), XY(name));
        EXPECT_EQ(XY(head.x, head.y + s.scoreDy), XY(score));
        // The ready mark is made with the seat and only hidden, so the test looks for one
        // invisible sprite instead of none.
        const std::vector<CCNode*> ready = ChildrenWithTag(m_pView, V::TAG_READY + s.seat);
        ASSERT_EQ(1u, ready.size());
        EXPECT_FALSE(ready[0]->isVisible());
    }
    EXPECT_TRUE(missingResourceNames().empty()) << ::testing::PrintToString(missingResourceNames());
}

TEST_F(SGViewTest, SeatsRedrawOnEnterLeaveAndStatusNotOnScore) {
    // The new score is in the user's record, but OnUserScore leaves the label alone. It appears
    // with the next status change, which draws the seat anew.
    m_pUsers[2]->lScore = 1;
    m_pView->OnUserScore(m_pUsers[2], 2, false);
    EXPECT_EQ("50,000", Text(m_pView, V::TAG_SCORE + 3));
    m_pUsers[2]->cbUserStatus = 3;  // ready
    m_pView->OnUserStatus(m_pUsers[2], 2, false);
    EXPECT_EQ("1", Text(m_pView, V::TAG_SCORE + 3));
    EXPECT_TRUE(ChildrenWithTag(m_pView, V::TAG_READY + 3).at(0)->isVisible());

    // Chair 0 leaves: its seat empties.
    ClientSocketSink::GetInstance()->GetUserManager().DeleteUserItemByUserID(2001);
    // The user is deleted first, because the redraw finds seats empty by asking the room. The call
    // itself passes a null user.
    m_pView->OnUserLeave(nullptr, 0, false);
    // Chair 0 sits at view seat 1, hence the + 1 on each tag.
    for (int nTag : {V::TAG_HEAD, V::TAG_NAME, V::TAG_SCORE, V::TAG_READY})
        EXPECT_TRUE(ChildrenWithTag(m_pView, nTag + 1).empty()) << nTag;

    // Nobody at the own chair stops the refresh: chairs after it keep what they showed.
    m_pUsers[2]->lScore = 2;
    const tagUserStatus offTheChair = {0, 0xFFFF, 2};  // off the chair without leaving the table
    ClientSocketSink::GetInstance()->GetUserManager().UpdateUserItemStatus(m_pUsers[1], &offTheChair);
    m_pView->OnUserEnter(nullptr, 0, false);
    EXPECT_EQ("1", Text(m_pView, V::TAG_SCORE + 3));
    // An own user at no table: nothing is redrawn.
    m_pSelf->wTableID = 0xFFFF;
    m_pView->OnUserEnter(nullptr, 0, false);
    EXPECT_EQ("1", Text(m_pView, V::TAG_SCORE + 3));
}

// Everything a message could change, to see that a refused one changed nothing.
struct Snapshot {
    // Catches any sprite or label added or removed, without naming which.
    unsigned nChildren;
    std::vector<bool> shown;
    WORD wBanker;
    std::vector<BYTE> play, hands;
    int64 lChips[3];
    int nClock;
    BYTE cbStatus;
    bool operator==(const Snapshot& o) const {
        // Every field has to be compared here; one that is added to the struct but not to this
        // line would let a change pass unnoticed.
        return nChildren == o.nChildren && shown == o.shown && wBanker == o.wBanker && play == o.play &&
               hands == o.hands && std::equal(lChips, lChips + 3, o.lChips) && nClock == o.nClock &&
               cbStatus == o.cbStatus;
    }
};
// Reads the view's own fields as well as its buttons, so a refused record that altered only stored
// state is found too.
Snapshot Take(V* v) {
    Snapshot s;
    s.nChildren = v->getChildrenCount();
    for (CCMenu* m : {v->m_pBtnStart, v->m_pBtnGrab, v->m_pBtnPass, v->m_pBtnOpenCard, v->m_pBtnContinue,
                      v->m_pBtnChip[0], v->m_pBtnChip[1], v->m_pBtnChip[2]})
        s.shown.push_back(m->isVisible());
    s.wBanker = v->m_wBankerUser;
    s.play.assign(v->m_cbPlayStatus, v->m_cbPlayStatus + 4);
    // The four rows of three cards lie together in memory and are copied as twelve bytes.
    s.hands.assign(&v->m_cbHandCardData[0][0], &v->m_cbHandCardData[0][0] + 12);
    std::copy(v->m_lChipScore, v->m_lChipScore + 3, s.lChips);
    s.nClock = v->m_nClockSeconds;
    s.cbStatus = v->GetGameStatus();
    return s;
}

TEST_F(SGViewTest, RecordsOfTheWrongSizeOrNamingImpossibleChairsOrCardsChangeNothing) {
    ToTheDeal();
    // Lets the deal land first, so the snapshot holds a full table with hands, cards and a running
    // clock that a wrongly accepted record could disturb.
    advance(1.0f, 0.05f);
    const Snapshot before = Take(m_pView);
    EndRecord end;
    // Each record is well formed; the loop spoils only its size, so a refusal can have no other
    // cause.
    struct Case {
        WORD sub;
        Bytes valid;
    } cases[] = {
        {SG_SUB_S_SCORE_INFO, ScoreInfo(100)},       {SG_SUB_S_BANKER_USER, BankerUser(2)},
        {SG_SUB_S_CHANGE_INFO, ChangeInfo(2, 1)},    {SG_SUB_S_GAME_BANKER, GameBanker(5, {1, 1, 1, 1}, 1)},
        {SG_SUB_S_USER_CHIPIN, UserChipin(2, 100)},  {SG_SUB_S_SEND_CARD, SendCard(kHands)},
        {SG_SUB_S_GAME_END, end.Data()},             {SG_SUB_S_OPEN_CARD, OpenCard(2, 5, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sub);
        // One byte too few and one too many: the size has to match exactly, not merely suffice.
        Bytes shorter(c.valid.begin(), c.valid.end() - 1);
        Bytes longer(c.valid);
        longer.push_back(0);
        EXPECT_FALSE(m_pView->Feed(c.sub, Bytes()));
        EXPECT_FALSE(m_pView->Feed(c.sub, shorter));
        EXPECT_FALSE(m_pView->Feed(c.sub, longer));
        // 81 bytes is the size of a playing scene, which is no valid size for any of these
        // messages.
        EXPECT_FALSE(m_pView->Feed(c.sub, Bytes(81, 0)));
        EXPECT_TRUE(Take(m_pView) == before);
    }
    // Chairs past the fourth and bytes that are no card.
    const BYTE joker[4][3] = {{0x01, 0x02, 0x03}, {0x41, 0x02, 0x03}, {0, 0, 0}, {0, 0, 0}};
    const BYTE noValue[4][3] = {{0x01, 0x02, 0x03}, {0x10, 0x02, 0x03}, {0, 0, 0}, {0, 0, 0}};
    const BYTE high[4][3] = {{0x01, 0x02, 0x03}, {0x0E, 0x02, 0x03}, {0, 0, 0}, {0, 0, 0}};
    // Chair 4 is the first one past the table. 0x8000 and 0xFFFF would be negative in a signed
    // 16-bit number and so slip under a check for the upper end alone.
    const Case hostile[] = {
        {SG_SUB_S_CHANGE_INFO, ChangeInfo(4, 1)}, {SG_SUB_S_CHANGE_INFO, ChangeInfo(0xFFFF, 0)},
        {SG_SUB_S_BANKER_USER, BankerUser(4)},    {SG_SUB_S_BANKER_USER, BankerUser(0x8000)},
        {SG_SUB_S_USER_CHIPIN, UserChipin(7, 5)}, {SG_SUB_S_OPEN_CARD, OpenCard(4, 1, 1)},
        {SG_SUB_S_OPEN_CARD, OpenCard(0xFFFF, 9, 3)}, {SG_SUB_S_SEND_CARD, SendCard(joker)},
        {SG_SUB_S_SEND_CARD, SendCard(noValue)},  {SG_SUB_S_SEND_CARD, SendCard(high)},
    };
    for (const Case& h : hostile) {
        EXPECT_FALSE(m_pView->Feed(h.sub, h.valid)) << h.sub;
        EXPECT_TRUE(Take(m_pView) == before) << h.sub;
    }
    // Sub ids the game does not know: accepted, nothing done.
    for (WORD sub : {0, 1, 2, 3, 100, 105, 150, 200, 205, 0xFFFF})
        EXPECT_TRUE(m_pView->Feed(sub, Bytes(9, 0xFF))) << sub;
    EXPECT_TRUE(Take(m_pView) == before);
    // A playing scene of the wrong size is refused before anything changes.
    EXPECT_FALSE(m_pView->Scene(100, Bytes(80)));
    EXPECT_FALSE(m_pView->Scene(100, Bytes(82)));
    EXPECT_FALSE(m_pView->Scene(100, Bytes()));
    EXPECT_TRUE(Take(m_pView) == before);
    // Nothing in the test presses a button, so neither accepted nor refused records may cause a
    // request.
    EXPECT_TRUE(m_pView->sent.empty());
}

// Status 0 shows the start button with any size of data, status 100 hides it, and other values
// leave it as it was while the status itself is still stored.
TEST_F(SGViewTest, ScenesShowOrHideTheStartButtonOnly) {
    struct Case {
        BYTE status;
        size_t size;
        bool start;
    } cases[] = {{0, 0, true}, {100, 81, false}, {0, 300, true}, {7, 3, false}, {0, 81, true}, {5, 0, true}};
    // Carries the expected state from row to row. For status 7 and 5 the start column is not read;
    // the button keeps what the row before left.
    bool bShown = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        const unsigned nChildren = m_pView->getChildrenCount();
        // The bytes are filler: no child is added or removed, whatever they hold.
        EXPECT_TRUE(m_pView->Scene(c.status, Bytes(c.size, 0xAB)));
        if (c.status == 0 || c.status == 100) bShown = c.start;
        EXPECT_EQ(bShown, m_pView->m_pBtnStart->isVisible());
        EXPECT_EQ(c.status, m_pView->GetGameStatus());
        EXPECT_EQ(nChildren, m_pView->getChildrenCount());
    }
}

// Follows one hand through all its phases on a single view, so each block depends on the state the
// one before left. Chairs 0, 1 and 2 play, at view seats 1, 2 and 3; chair 3 sits out. The records
// of sounds and requests are cleared between steps so that a check sees only its own step.
TEST_F(SGViewTest, AWholeHandFromStartToResult) {
    ASSERT_TRUE(m_pView->Scene(0, Bytes()));
    ASSERT_TRUE(m_pView->m_pBtnStart->isVisible());
    m_pView->Press(m_pView->m_pBtnStart);
    EXPECT_EQ(1, m_pView->nReady);
    EXPECT_TRUE(Played("buttonMusic"));
    EXPECT_FALSE(m_pView->m_pBtnStart->isVisible());
    EXPECT_FALSE(m_pView->m_pClock->isVisible());

    // Grabbing: the own chair plays, a new player joined.
    testsupport::nullBackend()->clearRecords();
    // Nine seconds show as 0 and 9, and reason 1 chooses the notice about a new player.
    ASSERT_TRUE(m_pView->Feed(SG_SUB_S_GAME_BANKER, GameBanker(9, {1, 1, 1, 0}, 1)));
    EXPECT_TRUE(Played("SG/SG_start"));
    EXPECT_TRUE(m_pView->m_pBtnGrab->isVisible());
    EXPECT_TRUE(m_pView->m_pBtnPass->isVisible());
    EXPECT_TRUE(m_pView->m_pClock->isVisible());
    EXPECT_EQ((std::vector<std::string>{"sj_0.png", "sj_9.png"}), ClockFrames(m_pView));
    EXPECT_EQ((std::vector<std::string>{"有新玩家加入，需要重新抢庄！"}), Texts(m_pView, V::TAG_TIP));
    ASSERT_TRUE(m_pView->Feed(SG_SUB_S_CHANGE_INFO, ChangeInfo(0, 1)));
    ASSERT_TRUE(m_pView->Feed(SG_SUB_S_CHANGE_INFO, ChangeInfo(2, 2)));  // any byte but 1 passes
    EXPECT_EQ((std::vector<std::string>{"BankYes.png"}), FrameNames(m_pView, V::TAG_GRAB_MARK + 1));
    EXPECT_EQ((std::vector<std::string>{"BankNo.png"}), FrameNames(m_pView, V::TAG_GRAB_MARK + 3));
    EXPECT_EQ(XY(245, 405), XY(ChildrenWithTag(m_pView, V::TAG_GRAB_MARK + 1)[0]->getPosition()));
    m_pView->Press(m_pView->m_pBtnGrab);
    // One request with a single byte 1 for grabbing; the two buttons then go at once, without
    // waiting for the server's answer.
    EXPECT_EQ((std::vector<SentRequest>{{SG_SUB_C_GRAB_BANKER, Bytes{1}}}), m_pView->sent);
    EXPECT_FALSE(m_pView->m_pBtnGrab->isVisible());
    EXPECT_FALSE(m_pView->m_pBtnPass->isVisible());
    advance(1.6f, 0.05f);  // the notice floats away
    EXPECT_TRUE(ChildrenWithTag(m_pView, V::TAG_TIP).empty());

    // The banker: chair 0, at view seat 1.
    testsupport::nullBackend()->clearRecords();
    ASSERT_TRUE(m_pView->Feed(SG_SUB_S_BANKER_USER, BankerUser(0)));
    EXPECT_TRUE(Played("SG/SG_qman"));
    CCNode* pMark = m_pView->getChildByTag(V::TAG_BANKER_MARK);
    ASSERT_NE(nullptr, pMark);
    // The mark starts in the middle of the table and flies to the banker's seat, so its place is
    // checked before and after the flight.
    EXPECT_EQ(XY(640, 384), XY(pMark->getPosition()));
    advance(0.3f, 0.05f);
    EXPECT_EQ(XY(76, 510), XY(pMark->getPosition()));

    // Chips: a score of 7000 offers 1000, 500 and 250 under a limit of 5000.
    ASSERT_TRUE(m_pView->Feed(SG_SUB_S_SCORE_INFO, ScoreInfo(5000, 100)));
    // The answers of the grabbing are off the table by the time chips are chosen.
    EXPECT_TRUE(ChildrenWithTag(m_pView, V::TAG_GRAB_MARK + 1).empty());
    // The chip labels carry the tags 105 to 107 and have no thousands separators, unlike the
    // scores at the seats.
    EXPECT_EQ("1000", Text(m_pView, 105));
    EXPECT_EQ("500", Text(m_pView, 106));
    EXPECT_EQ("250", Text(m_pView, 107));
    for (CCMenu* pChip : m_pView->m_pBtnChip) EXPECT_TRUE(pChip->isVisible());
    m_pView->sent.clear();
    testsupport::nullBackend()->clearRecords();
    m_pView->Press(m_pView->m_pBtnChip[1]);
    EXPECT_TRUE(Played("add"));
    // The button sends the amount it stands for, not its index: chip 1 is worth 500 here.
    EXPECT_EQ((std::vector<SentRequest>{{SG_SUB_C_CHIPIN, Rec(4).I32(0, 500)}}), m_pView->sent);
    // One choice is allowed a hand, so all three chips and their labels go with the first press.
    for (CCMenu* pChip : m_pView->m_pBtnChip) EXPECT_FALSE(pChip->isVisible());
    EXPECT_TRUE(ChildrenWithTag(m_pView, 106).empty());
    ASSERT_TRUE(m_pView->Feed(SG_SUB_S_USER_CHIPIN, UserChipin(1, 500)));
    // The largest 32-bit amount shows that the view reads it as unsigned: the label below is
    // 4294967295, not -1.
    ASSERT_TRUE(m_pView->Feed(SG_SUB_S_USER_CHIPIN, UserChipin(2, 0xFFFFFFFFu)));
    EXPECT_TRUE(Played("SG/SG_addbet"));
    const std::vector<CCNode*> chip = ChildrenWithTag(m_pView, V::TAG_CHIPIN + 3);
    ASSERT_EQ(1u, chip.size());
    EXPECT_EQ("ScoreBack.png", FrameName(chip[0]));
    EXPECT_EQ(XY(1050, 470), XY(chip[0]->getPosition()));
    EXPECT_EQ(std::string("4294967295"),
              static_cast<CCLabelTTF*>(chip[0]->getChildren()->objectAtIndex(0))->getString());

    // The deal: banker first, one card a chair every 0.1 s, chair 3 not playing.
    ASSERT_TRUE(m_pView->Feed(SG_SUB_S_SEND_CARD, SendCard(kHands)));
    // Just past the first tick at 0.1 s: one card is out for each of chairs 0, 1 and 2, with the
    // tags 171 to 173 of their view seats. 170, the seat of chair 3, is absent.
    advance(0.11f, 0.01f);
    EXPECT_EQ((std::vector<int>{171, 172, 173}), TagsInOrder(170, 173));
    advance(0.12f, 0.01f);
    // After two ticks there are six cards. The own card that has landed carries the face tag 182
    // instead of 172, so both are counted.
    EXPECT_EQ(6u, TagsInOrder(170, 173).size() + ChildrenWithTag(m_pView, 182).size());
    advance(0.5f, 0.01f);  // every flight has landed
    EXPECT_EQ(3u, ChildrenWithTag(m_pView, V::TAG_CARD_BACK + 1).size());
    EXPECT_EQ(3u, ChildrenWithTag(m_pView, V::TAG_CARD_BACK + 3).size());
    // Seat 0 has no backs because chair 3 does not play, seat 2 none because the own cards lie
    // face up.
    EXPECT_TRUE(ChildrenWithTag(m_pView, V::TAG_CARD_BACK + 0).empty());
    EXPECT_TRUE(ChildrenWithTag(m_pView, V::TAG_CARD_BACK + 2).empty());
    // 0x0B, 0x1C and 0x2D: suits 0, 1 and 2 with values 11, 12 and 13.
    EXPECT_EQ((std::vector<std::string>{"fangkuai_11.png", "meihua_12.png", "hongtao_13.png"}),
              FrameNames(m_pView, V::TAG_CARD_FACE + 2));
    const std::vector<CCNode*> own = ChildrenWithTag(m_pView, V::TAG_CARD_FACE + 2);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(XY(630.0f + 35 * k, 100), XY(own[k]->getPosition()));
        EXPECT_FLOAT_EQ(0.7f, own[k]->getScale());
    }
    const std::vector<CCNode*> right = ChildrenWithTag(m_pView, V::TAG_CARD_BACK + 3);
    // At the right seat the backs are laid from right to left, at 1075, 1050 and 1025.
    for (int d = 0; d < 3; ++d) EXPECT_EQ(XY(1075.0f - 25 * d, 400), XY(right[d]->getPosition()));
    EXPECT_TRUE(m_pView->m_pBtnOpenCard->isVisible());
    // The end of the deal starts a new clock of ten seconds without any record from the server.
    EXPECT_EQ((std::vector<std::string>{"sj_1.png", "sj_0.png"}), ClockFrames(m_pView));
    EXPECT_TRUE(Played("SEND_CARD"));

    // Opening: the own player by the button, the others as the server reports them.
    m_pView->sent.clear();
    // The request has no data. Pressing hides the button but opens nothing; the hand marks come
    // with the server's records below.
    m_pView->Press(m_pView->m_pBtnOpenCard);
    EXPECT_EQ((std::vector<SentRequest>{{SG_SUB_C_OPEN_CARD, Bytes()}}), m_pView->sent);
    EXPECT_FALSE(m_pView->m_pBtnOpenCard->isVisible());
    ASSERT_TRUE(m_pView->Feed(SG_SUB_S_OPEN_CARD, OpenCard(0, 7, 1)));
    ASSERT_TRUE(m_pView->Feed(SG_SUB_S_OPEN_CARD, OpenCard(1, 0, 3)));
    ASSERT_TRUE(m_pView->Feed(SG_SUB_S_OPEN_CARD, OpenCard(2, 9, 1)));
    EXPECT_TRUE(ChildrenWithTag(m_pView, V::TAG_CARD_BACK + 1).empty());
    EXPECT_EQ((std::vector<std::string>{"fangkuai_01.png", "meihua_02.png", "hongtao_04.png"}),
              FrameNames(m_pView, V::TAG_CARD_FACE + 1));
    EXPECT_EQ((std::vector<std::string>{"heitao_04.png", "hongtao_05.png", "fangkuai_10.png"}),
              FrameNames(m_pView, V::TAG_CARD_FACE + 3));
    // The first face lies where the third back was, the leftmost place of the hand.
    EXPECT_EQ(XY(1025, 400), XY(ChildrenWithTag(m_pView, V::TAG_CARD_FACE + 3)[0]->getPosition()));
    EXPECT_EQ(3u, ChildrenWithTag(m_pView, V::TAG_CARD_FACE + 2).size());  // not redrawn
    EXPECT_EQ((std::vector<std::string>{"A_L7.png"}), FrameNames(m_pView, V::TAG_HAND_MARK + 1));
    // Type 3 gets picture 11 whatever its points are; the type 1 hands beside it show their
    // points.
    EXPECT_EQ((std::vector<std::string>{"A_L11.png"}), FrameNames(m_pView, V::TAG_HAND_MARK + 2));
    EXPECT_EQ((std::vector<std::string>{"A_L9.png"}), FrameNames(m_pView, V::TAG_HAND_MARK + 3));
    // The mark lies over the cards.
    EXPECT_EQ(100, ChildrenWithTag(m_pView, V::TAG_HAND_MARK + 2)[0]->getZOrder());

    // The result: chair 0 the banker; the own chair won 1203, chair 2 lost 50.
    testsupport::nullBackend()->clearRecords();
    // The scores add up to nothing: -1153 + 1203 - 50 = 0. Points and types repeat what was
    // opened, as the panel takes them from this record.
    EndRecord end;
    end.lScore[0] = -1153;
    end.lScore[1] = 1203;
    end.lScore[2] = -50;
    end.cbPoint[0] = 7;
    end.cbPoint[2] = 9;
    end.cbType[1] = 3;
    end.cbReason = 2;
    ASSERT_TRUE(m_pView->Feed(SG_SUB_S_GAME_END, end.Data()));
    EXPECT_EQ((std::vector<std::string>{"庄家退出游戏，游戏结束！"}), Texts(m_pView, V::TAG_TIP));
    // A row for each playing chair in chair order; chair 3 has none. The multiples follow the
    // hands: 7 points x2, type 3 x6, 9 points x4.
    EXPECT_EQ((std::vector<std::string>{"甲", "x2", "-1153", "我自己", "x6", "1203", "乙", "x4", "-50"}), PanelTexts());
    CCNode* pPanel = m_pView->getChildByTag(V::TAG_RESULT_PANEL);
    EXPECT_EQ(XY(640, 390), XY(pPanel->getPosition()));
    // The marks inside the panel carry the panel's own tag. Winners are drawn from the A pictures
    // and losers from the B ones.
    EXPECT_EQ((std::vector<std::string>{"B_L7.png", "A_L11.png", "B_L9.png"}),
              FrameNames(pPanel, V::TAG_RESULT_PANEL));
    EXPECT_TRUE(m_pView->m_pBtnContinue->isVisible());
    const std::vector<std::string> effects = EffectsPlayed();
    // As many coin sounds as amounts set travelling: one from the loser and one to the winner.
    EXPECT_EQ(2, std::count(effects.begin(), effects.end(), "SG/SG_gold.mp3"));
    // The first element is the sign, 100 for plus and 101 for minus, and the digits follow from
    // the highest.
    EXPECT_EQ((std::vector<int>{100, 1, 2, 0, 3}), m_pView->m_vecScoreDigits[2]);
    EXPECT_EQ((std::vector<int>{101, 1, 1, 5, 3}), m_pView->m_vecScoreDigits[1]);
    EXPECT_EQ((std::vector<int>{101, 5, 0}), m_pView->m_vecScoreDigits[3]);
    // A loser's sign at once, a winner's once its amount left the banker; the banker's at 0.4 s.
    EXPECT_EQ((std::vector<std::string>{"A_ScoreSub.png"}), FrameNames(m_pView, V::TAG_SEAT_RESULT + 3));
    EXPECT_TRUE(ChildrenWithTag(m_pView, V::TAG_SEAT_RESULT + 2).empty());
    EXPECT_TRUE(ChildrenWithTag(m_pView, V::TAG_SEAT_RESULT + 1).empty());
    // Chair 2's loss on its way to the banker and the own win on its way from him. The banker's
    // own total does not travel.
    EXPECT_EQ(2u, ChildrenWithTag(m_pView, V::TAG_TRAVELLING).size());
    advance(0.45f, 0.01f);
    EXPECT_EQ((std::vector<std::string>{"A_ScoreSub.png"}), FrameNames(m_pView, V::TAG_SEAT_RESULT + 1));
    // At 0.55 s in all the amounts have arrived, and the winner's sign takes their place.
    advance(0.1f, 0.01f);
    EXPECT_TRUE(ChildrenWithTag(m_pView, V::TAG_TRAVELLING).empty());
    EXPECT_EQ((std::vector<std::string>{"A_ScoreAdd.png"}), FrameNames(m_pView, V::TAG_SEAT_RESULT + 2));
    advance(2.0f, 0.01f);  // every digit has rolled
    EXPECT_TRUE(ChildrenWithTag(m_pView, V::TAG_ROLLING).empty());
    EXPECT_EQ((std::vector<std::string>{"A_ScoreAdd.png", "A_Score1.png", "A_Score2.png", "A_Score0.png",
                                        "A_Score3.png"}),
              FrameNames(m_pView, V::TAG_SEAT_RESULT + 2));
    EXPECT_EQ((std::vector<std::string>{"A_ScoreSub.png", "B_Score5.png", "B_Score0.png"}),
              FrameNames(m_pView, V::TAG_SEAT_RESULT + 3));
    // The banker's sign and the four digits of 1153.
    EXPECT_EQ(5u, ChildrenWithTag(m_pView, V::TAG_SEAT_RESULT + 1).size());
    const std::vector<CCNode*> digits = ChildrenWithTag(m_pView, V::TAG_SEAT_RESULT + 2);
    // Sixteen apart from 765 on, with the sign in the first place.
    for (size_t k = 0; k < digits.size(); ++k) EXPECT_EQ(XY(765.0f + 16 * k, 70), XY(digits[k]->getPosition()));

    // Continue: ready again; the next grabbing clears the table but keeps the banker mark.
    m_pView->Press(m_pView->m_pBtnContinue);
    // The second ready: the start button gave the first.
    EXPECT_EQ(2, m_pView->nReady);
    EXPECT_FALSE(m_pView->m_pBtnContinue->isVisible());
    ASSERT_TRUE(m_pView->Feed(SG_SUB_S_GAME_BANKER, GameBanker(5, {1, 0, 1, 1}, 3)));
    EXPECT_FALSE(m_pView->m_pBtnGrab->isVisible());  // the own chair sits this hand out
    EXPECT_EQ((std::vector<std::string>{"庄家0点，需要重新抢庄！"}), Texts(m_pView, V::TAG_TIP));
    // Checks all four seats, so that a leftover is found even at the chair that sat out.
    for (int s = 0; s < 4; ++s)
        for (int nTag : {V::TAG_CHIPIN, V::TAG_CARD_BACK, V::TAG_CARD_FACE, V::TAG_HAND_MARK, V::TAG_SEAT_RESULT})
            EXPECT_TRUE(ChildrenWithTag(m_pView, nTag + s).empty()) << nTag << " " << s;
    EXPECT_EQ(nullptr, m_pView->getChildByTag(V::TAG_RESULT_PANEL));
    EXPECT_NE(nullptr, m_pView->getChildByTag(V::TAG_BANKER_MARK));

    // Every picture and sound the hand asked for exists.
    EXPECT_TRUE(missingResourceNames().empty()) << ::testing::PrintToString(missingResourceNames());
}

// Each row fits one rule: the first chip is a seventh of the own score but no more than the limit,
// and the other two are its half and quarter, cut toward zero. 7000 gives 1000, 500, 250; with a
// limit of 600 it gives 600, 300, 150; a limit of -5 gives -5, -2, -1.
TEST_F(SGViewTest, ChipValuesFollowTheOwnScoreAndTheLimit) {
    struct Case {
        int64 score;
        std::int32_t limit;
        int64 chips[3];
    } cases[] = {
        {7000, 5000, {1000, 500, 250}},  {7000, 600, {600, 300, 150}},   {6, 5000, {0, 0, 0}},
        {7000, -5, {-5, -2, -1}},        {-70, 5000, {-10, -5, -2}},     {7000, 1000, {1000, 500, 250}},
        {70000000000LL, 2147483647, {2147483647, 1073741823, 536870911}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        g_GlobalUnits.m_UserData.lScore = c.score;
        // Makes chair 0 the banker, since the own player is offered chips only when another chair
        // banks.
        ASSERT_TRUE(m_pView->Feed(SG_SUB_S_BANKER_USER, BankerUser(0)));
        ASSERT_TRUE(m_pView->Feed(SG_SUB_S_SCORE_INFO, ScoreInfo(c.limit)));
        EXPECT_EQ((std::vector<int64>(c.chips, c.chips + 3)),
                  (std::vector<int64>(m_pView->m_lChipScore, m_pView->m_lChipScore + 3)));
        // The chips are shown even when they are worth 0 or less; the view leaves such amounts on
        // offer.
        for (CCMenu* pChip : m_pView->m_pBtnChip) EXPECT_TRUE(pChip->isVisible());
        EXPECT_EQ(std::to_string(c.chips[0]), Text(m_pView, 105));
    }
    // A chip beyond 32 bits is sent as its low 32 bits.
    m_pView->sent.clear();
    m_pView->SendChipin(0x100000005LL);
    EXPECT_EQ((std::vector<SentRequest>{{SG_SUB_C_CHIPIN, Rec(4).I32(0, 5)}}), m_pView->sent);
    // The own banker gets no chips to choose.
    ASSERT_TRUE(m_pView->Feed(SG_SUB_S_SCORE_INFO, ScoreInfo(100)));
    ASSERT_TRUE(m_pView->Feed(SG_SUB_S_BANKER_USER, BankerUser(kSelfChair)));
    ASSERT_TRUE(m_pView->Feed(SG_SUB_S_SCORE_INFO, ScoreInfo(100)));
    for (CCMenu* pChip : m_pView->m_pBtnChip) EXPECT_FALSE(pChip->isVisible());
    EXPECT_TRUE(ChildrenWithTag(m_pView, 105).empty());
}

TEST_F(SGViewTest, TheDealStartsWithTheBankerAndSkipsChairsNotPlaying) {
    struct Case {
        WORD banker;
        std::vector<BYTE> playing;
        // View seats, not chairs: 170 plus the seat. With chair 2 as banker the order of chairs 2,
        // 3, 0, 1 gives 173, 170, 171, 172. In the last row the banker, chair 3, does not play, so
        // the deal begins with the next chair that does.
        std::vector<int> firstRound;  // tags of the cards of the first tick, in order
    } cases[] = {
        {2, {1, 1, 1, 1}, {173, 170, 171, 172}},  // chairs 2, 3, 0, 1
        {0, {1, 1, 1, 1}, {171, 172, 173, 170}},
        {3, {1, 2, 1, 0}, {171, 173}},           // chairs 0 and 2: flag 2 plays, yet is not dealt
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.banker);
        ASSERT_TRUE(m_pView->Feed(SG_SUB_S_GAME_BANKER, GameBanker(5, c.playing, 0)));
        ASSERT_TRUE(m_pView->Feed(SG_SUB_S_BANKER_USER, BankerUser(c.banker)));
        ASSERT_TRUE(m_pView->Feed(SG_SUB_S_SEND_CARD, SendCard(kHands)));
        // Stops after the first tick and before the second, so the list holds one round only.
        advance(0.11f, 0.01f);
        std::vector<int> tags = TagsInOrder(170, 173);
        EXPECT_EQ(c.firstRound, tags);
        // Lets the rest of this deal land before the next row starts its own.
        advance(1.0f, 0.05f);
    }
    // Card bytes 0 are not dealt; no seat gets more than three cards.
    const BYTE gaps[4][3] = {{0x01, 0, 0x03}, {0, 0, 0}, {0x21, 0x22, 0}, {0, 0, 0}};
    ASSERT_TRUE(m_pView->Feed(SG_SUB_S_GAME_BANKER, GameBanker(5, {1, 1, 1, 1}, 0)));
    ASSERT_TRUE(m_pView->Feed(SG_SUB_S_SEND_CARD, SendCard(gaps)));
    advance(1.0f, 0.05f);
    EXPECT_EQ(2u, ChildrenWithTag(m_pView, V::TAG_CARD_BACK + 1).size());
    EXPECT_EQ(2u, ChildrenWithTag(m_pView, V::TAG_CARD_BACK + 3).size());
    EXPECT_TRUE(ChildrenWithTag(m_pView, V::TAG_CARD_FACE + 2).empty());
    // Seat 1 holds two cards here, so only the first of the five calls adds one. Seats 4 and -1
    // lie outside the table and are ignored.
    for (int i = 0; i < 5; ++i) m_pView->DealCard(1, 0x05);
    m_pView->DealCard(4, 0x05);
    m_pView->DealCard(-1, 0x05);
    EXPECT_EQ(3u, ChildrenWithTag(m_pView, V::TAG_CARD_BACK + 1).size());
}

TEST_F(SGViewTest, ClockNoticesAndCardPictures) {
    // The digits right after the start and after two seconds. A clock at 1 stays there, and 255 is
    // cut to 99, which two seconds later is 97.
    struct Clock {
        int start;
        std::vector<std::string> shown, afterTwo;
    } clocks[] = {
        {15, {"sj_1.png", "sj_5.png"}, {"sj_1.png", "sj_3.png"}},
        {1, {"sj_0.png", "sj_1.png"}, {"sj_0.png", "sj_1.png"}},
        {255, {"sj_9.png", "sj_9.png"}, {"sj_9.png", "sj_7.png"}},  // two digits: at most 99
    };
    for (const Clock& c : clocks) {
        SCOPED_TRACE(c.start);
        m_pView->StartClock(c.start);
        EXPECT_EQ(c.shown, ClockFrames(m_pView));
        // Two ticks with some room to spare, still short of the third.
        advance(2.2f, 0.05f);
        EXPECT_EQ(c.afterTwo, ClockFrames(m_pView));
    }
    // 0 keeps the digits it last had.
    m_pView->StartClock(0);
    EXPECT_EQ((std::vector<std::string>{"sj_9.png", "sj_7.png"}), ClockFrames(m_pView));
    m_pView->StopClock();
    EXPECT_FALSE(m_pView->m_pClock->isVisible());
    // Stopping takes the digit pictures away as well as hiding the clock.
    EXPECT_TRUE(ClockFrames(m_pView).empty());

    // Only reasons 1 to 3 have a notice at the grabbing; 0 and numbers beyond are accepted in
    // silence.
    for (BYTE reason : {0, 4, 255})
        ASSERT_TRUE(m_pView->Feed(SG_SUB_S_GAME_BANKER, GameBanker(5, {1, 1, 1, 1}, reason)));
    EXPECT_TRUE(ChildrenWithTag(m_pView, V::TAG_TIP).empty());
    // No time passes between the two records, so both notices are still floating and are listed in
    // the order they came.
    ASSERT_TRUE(m_pView->Feed(SG_SUB_S_GAME_BANKER, GameBanker(5, {1, 1, 1, 1}, 2)));
    EndRecord end;
    end.cbReason = 1;
    ASSERT_TRUE(m_pView->Feed(SG_SUB_S_GAME_END, end.Data()));
    EXPECT_EQ((std::vector<std::string>{"有玩家离开，需要重新抢庄！", "用户强行退出，游戏结束！"}),
              Texts(m_pView, V::TAG_TIP));
    EXPECT_EQ(XY(640, 250), XY(ChildrenWithTag(m_pView, V::TAG_TIP)[0]->getPosition()));

    // The last five are no cards and fall back to the card back: no value (0x00, 0x30), suit 4
    // (0x41), value 14 (0x0E), and both halves out of range (0xFF).
    struct Picture {
        BYTE card;
        const char* name;
    } pictures[] = {{0x2B, "hongtao_11.png"}, {0x05, "fangkuai_05.png"}, {0x1A, "meihua_10.png"},
                    {0x3D, "heitao_13.png"},  {0x00, "SGCardBack.png"},  {0x41, "SGCardBack.png"},
                    {0x0E, "SGCardBack.png"}, {0x30, "SGCardBack.png"},  {0xFF, "SGCardBack.png"}};
    for (const Picture& p : pictures) EXPECT_EQ(p.name, V::SetCardSprite(p.card)) << int(p.card);
}

TEST_F(SGViewTest, ResultDigitsMultiplesAndHandMarks) {
    // A sign element, then the digits; a score of 0 is the plus sign alone. 10000000000 does not
    // fit in 32 bits, and INT64_MIN has no positive counterpart in 64 bits, so its digits cannot
    // come from simply negating it.
    struct Digits {
        int64 score;
        std::vector<int> list;
    } digits[] = {{1203, {100, 1, 2, 0, 3}},
                  {-50, {101, 5, 0}},
                  {0, {100}},
                  {10000000000LL, {100, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},  // every element a digit
                  {INT64_MIN, {101, 9, 2, 2, 3, 3, 7, 2, 0, 3, 6, 8, 5, 4, 7, 7, 5, 8, 0, 8}}};
    for (const Digits& d : digits) {
        m_pView->BuildScoreDigits(0, d.score);
        EXPECT_EQ(d.list, m_pView->m_vecScoreDigits[0]) << d.score;
    }
    // openMark is the picture for an opened hand, panelMark the one in the result panel. They
    // differ for types other than 1 to 3: an opened hand then gets none (-1), while the panel
    // still shows the points. 12 points have no picture in either.
    struct Hand {
        BYTE type, point;
        const char* multiple;
        int openMark, panelMark;
    } hands[] = {{3, 0, "x6", 11, 11}, {2, 8, "x5", 10, 10}, {1, 9, "x4", 9, 9},  {1, 8, "x3", 8, 8},
                 {1, 7, "x2", 7, 7},   {1, 6, "x1", 6, 6},   {1, 0, "x1", 0, 0},  {0, 7, "x2", -1, 7},
                 {9, 4, "x1", -1, 4},  {1, 12, "x1", -1, -1}};
    for (const Hand& h : hands) {
        SCOPED_TRACE(std::to_string(h.type) + "/" + std::to_string(h.point));
        // Type 3 counts x6 and type 2 x5 whatever the points; otherwise 9 gives x4, 8 gives x3, 7
        // gives x2 and the rest x1.
        EXPECT_STREQ(h.multiple, V::MultipleLabel(h.type, h.point));
        EXPECT_EQ(h.openMark, V::HandMarkNumber(h.type, h.point, true));
        EXPECT_EQ(h.panelMark, V::HandMarkNumber(h.type, h.point, false));
    }
}

// Chair 3 the banker with 0, chair 0 lost 300, chair 2 won 300, the own chair sits out: three
// rows; the loser's amount travels to the banker, the winner's from it; the banker shows only
// the plus sign.
TEST_F(SGViewTest, AResultWithTheOwnChairSittingOut) {
    ASSERT_TRUE(m_pView->Feed(SG_SUB_S_GAME_BANKER, GameBanker(5, {1, 0, 1, 1}, 0)));
    ASSERT_TRUE(m_pView->Feed(SG_SUB_S_BANKER_USER, BankerUser(3)));
    // Chair 3 keeps the default score of 0, as -300 and 300 cancel out for the banker.
    EndRecord end;
    end.lScore[0] = -300;
    end.lScore[2] = 300;
    end.cbType[2] = 2;
    end.cbPoint[2] = 8;
    testsupport::nullBackend()->clearRecords();
    ASSERT_TRUE(m_pView->Feed(SG_SUB_S_GAME_END, end.Data()));
    // The own chair 1 has no row, and the banker's 0 is written without a sign. Type 2 brings
    // chair 2 its x5.
    EXPECT_EQ((std::vector<std::string>{"甲", "x1", "-300", "乙", "x5", "300", "丙", "x1", "0"}), PanelTexts());
    const std::vector<std::string> effects = EffectsPlayed();
    EXPECT_EQ(2, std::count(effects.begin(), effects.end(), "SG/SG_gold.mp3"));
    const std::vector<CCNode*> moving = ChildrenWithTag(m_pView, V::TAG_TRAVELLING);
    // The loser's amount is added before the winner's, which fixes which of the two is moving[0].
    ASSERT_EQ(2u, moving.size());
    EXPECT_EQ(XY(165, 330), XY(moving[0]->getPosition()));  // from the loser (seat 1)
    EXPECT_EQ(XY(745, 650), XY(moving[1]->getPosition()));  // from the banker (seat 0)
    // Just past the 0.4 s at which the banker's sign appears.
    advance(0.42f, 0.01f);
    EXPECT_EQ((std::vector<std::string>{"A_ScoreAdd.png"}), FrameNames(m_pView, V::TAG_SEAT_RESULT + 0));
    advance(2.0f, 0.01f);
    // Checked again once all digits would have rolled: a total of 0 has none to add to the sign.
    EXPECT_EQ((std::vector<std::string>{"A_ScoreAdd.png"}), FrameNames(m_pView, V::TAG_SEAT_RESULT + 0));
    EXPECT_EQ((std::vector<std::string>{"A_ScoreSub.png", "B_Score3.png", "B_Score0.png", "B_Score0.png"}),
              FrameNames(m_pView, V::TAG_SEAT_RESULT + 1));
    EXPECT_EQ((std::vector<std::string>{"A_ScoreAdd.png", "A_Score3.png", "A_Score0.png", "A_Score0.png"}),
              FrameNames(m_pView, V::TAG_SEAT_RESULT + 3));
    EXPECT_TRUE(ChildrenWithTag(m_pView, V::TAG_SEAT_RESULT + 2).empty());
    EXPECT_TRUE(missingResourceNames().empty()) << ::testing::PrintToString(missingResourceNames());
}

// The web reply of a phone number is read to its length only: it need not end in a NUL.
TEST_F(SGViewTest, AWebReplyIsReadToItsLengthOnly) {
    // The list is global and goes back at the end. The checks in between use EXPECT, which does
    // not leave the test, so the last line is reached even when one fails.
    const std::vector<tagPhoneStatus> saved = g_GlobalUnits.m_vecPhoneStatus;
    tagPhoneStatus first = {}, second = {};
    std::strcpy(first.szPhone, "13800000000");
    // Differs from the first number in its last digit only, so a comparison that stopped early
    // would mark this one too.
    std::strcpy(second.szPhone, "13800000001");
    g_GlobalUnits.m_vecPhoneStatus = {first, second};
    const std::string number = "13800000000";
    std::vector<char> reply(number.begin(), number.end());  // exactly the bytes, no NUL after them
    struct Case {
        int tag, status, length;
        // Each of the first three rows breaks one condition: the tag must be 1, the status 0 and
        // the length more than nothing. The row that succeeds stands last because cbDone stays set
        // afterwards.
        bool done;
    } cases[] = {{2, 0, 11, false}, {1, 1, 11, false}, {1, 0, 0, false}, {1, 0, 11, true}};
    for (const Case& c : cases) {
        m_pView->OnWebResponse(reply.data(), c.length, "", c.tag, c.status);
        EXPECT_EQ(c.done, g_GlobalUnits.m_vecPhoneStatus[0].cbDone == 1) << c.tag << " " << c.status << " " << c.length;
        EXPECT_EQ(0, g_GlobalUnits.m_vecPhoneStatus[1].cbDone);
    }
    g_GlobalUnits.m_vecPhoneStatus = saved;
}

// Time-outs are the server's: a clock that runs out stops on its last digits, and the buttons of
// the phase stay, with nothing sent.
TEST_F(SGViewTest, AClockThatRunsOutSendsNothing) {
    ASSERT_TRUE(m_pView->Feed(SG_SUB_S_GAME_BANKER, GameBanker(3, {1, 1, 1, 1}, 0)));
    // Twice the three seconds of the clock, so a late reaction to its end would show.
    advance(6.0f, 0.05f);
    EXPECT_EQ((std::vector<std::string>{"sj_0.png", "sj_1.png"}), ClockFrames(m_pView));
    EXPECT_TRUE(m_pView->m_pClock->isVisible());
    EXPECT_TRUE(m_pView->m_pBtnGrab->isVisible());
    ToTheDeal();
    advance(0.5f, 0.05f);
    // Asserted first, because the wait below proves nothing unless the button was there.
    ASSERT_TRUE(m_pView->m_pBtnOpenCard->isVisible());
    advance(12.0f, 0.05f);  // the opening's 10 s run out
    EXPECT_EQ((std::vector<std::string>{"sj_0.png", "sj_1.png"}), ClockFrames(m_pView));
    EXPECT_TRUE(m_pView->m_pBtnOpenCard->isVisible());
    EXPECT_TRUE(m_pView->sent.empty());
    // Ready commands are counted apart from sent, so an automatic ready would be seen only here.
    EXPECT_EQ(0, m_pView->nReady);
}

}  // namespace

// The result digits of a seat are those of the hand just ended and nothing of an earlier one:
// a seat whose user left before the end shows none, and digits still rolling or travelling when
// the next hand clears the table do not land on it.
TEST_F(SGViewTest, ResultDigitsNeverShowAnEarlierHand) {
    // Counts the signs and digits of all four seats together.
    const auto shown = [this] {
        size_t n = 0;
        for (int s = 0; s < 4; ++s) n += ChildrenWithTag(m_pView, V::TAG_SEAT_RESULT + s).size();
        return n;
    };
    EndRecord first;
    first.lScore[0] = 600;  // chair 0, the banker, at seat 1
    first.lScore[2] = -300;
    first.lScore[3] = -300;
    struct Case {
        const char* pszWhat;
        // At 0.2 s amounts are still travelling and a loser's digits rolling, so their later steps
        // fall into the next hand. After 3 s all is finished and only the stored digits of the
        // first hand remain.
        float fBeforeNext;  // seconds from the first end to the next grabbing
        bool bBankerLeaves;
    } cases[] = {{"digits still rolling", 0.2f, false}, {"the banker gone at the next end", 3.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        ASSERT_TRUE(m_pView->Feed(SG_SUB_S_GAME_BANKER, GameBanker(5, {1, 1, 1, 1}, 0)));
        ASSERT_TRUE(m_pView->Feed(SG_SUB_S_BANKER_USER, BankerUser(0)));
        ASSERT_TRUE(m_pView->Feed(SG_SUB_S_GAME_END, first.Data()));
        advance(c.fBeforeNext, 0.01f);
        ASSERT_TRUE(m_pView->Feed(SG_SUB_S_GAME_BANKER, GameBanker(5, {1, 1, 1, 1}, 0)));
        // Longer than the old result would have needed to finish, so any step of it that survived
        // the clearing has had time to draw.
        advance(2.0f, 0.01f);
        EXPECT_EQ(0u, shown());
        if (!c.bBankerLeaves) continue;
        ASSERT_TRUE(m_pView->Feed(SG_SUB_S_BANKER_USER, BankerUser(0)));
        // User 2001 is the banker at chair 0. He goes before the end record, so seat 1 has nobody
        // to show a result for, though the 600 of the first hand was shown there.
        ClientSocketSink::GetInstance()->GetUserManager().DeleteUserItemByUserID(2001);
        m_pView->OnUserLeave(nullptr, 0, false);
        ASSERT_TRUE(m_pView->Feed(SG_SUB_S_GAME_END, EndRecord().Data()));
        advance(2.0f, 0.01f);
        EXPECT_TRUE(ChildrenWithTag(m_pView, V::TAG_SEAT_RESULT + 1).empty());
    }
}
