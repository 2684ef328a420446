// The Show Hand view driven with the server's records: the table and seats, records refused
// without a change, whole hands (to the showdown and to a give-up) with their dealing, chips,
// tips, sounds and requests, the action buttons' limits and amounts, the clock's time-outs,
// the chip and hand displays, and no missing picture or sound over a whole hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "AlertMessageLayer.h"
#include "CCResourceAudit.h"
#include "CommonFunction.h"
#include "GameUILayer.h"
#include "SetUILayer.h"
#include "sh_view_support.h"

using namespace shtest;
using namespace cocos2d;
using testsupport::advance;
using testsupport::tick;

namespace {

typedef ShGameViewLayer V;

long Count(const std::vector<std::string>& v, const std::string& s) { return std::count(v.begin(), v.end(), s); }

const DWORD kSelf = 1001;
const DWORD kOther = 2002;
const WORD kOwnChair = 0;    // view seat 1 (bottom)
const WORD kOtherChair = 1;  // view seat 0 (top)

class ShViewTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        m_pScene = runScene();
        ClearRoom();
        LoadSpriteSheet("DaTing/datingui.plist", kCCTexture2DPixelFormat_RGBA8888);  // the hall's heads
        g_GlobalUnits.m_UserData.dwUserID = kSelf;
        m_pSelf = AddRoomUser(kSelf, "我自己", kOwnChair, 100000);
        m_pSelf->wFaceID = 6;
        ClientSocketSink::GetInstance()->m_pSelfUserItem = m_pSelf;
        m_pOther = AddRoomUser(kOther, "对手", kOtherChair, 50000);
        m_pView = RecordingShView::create(m_pScene);
        ASSERT_NE(nullptr, m_pView);
        m_pView->retain();
        ClientSocketSink::GetInstance()->SetFrameGameView(m_pView);
        testsupport::nullBackend()->clearRecords();
    }
    void TearDown() override {
        if (m_pView != nullptr) {
            m_pView->removeFromParentAndCleanup(true);
            m_pView->release();
        }
        RemoveAlertMessageLayers(m_pScene);
        ClearRoom();
        EngineTest::TearDown();
    }

    // A game started with the own chair to act first (or the other), 100 base, round limit
    // 1000, stake limit 10000; the two cards dealt.
    void Start(WORD wActing = kOwnChair, int64 lStakeLimit = 10000) {
        ASSERT_TRUE(
            m_pView->Feed(SH_SUB_S_GAME_START, GameStart(0x3D, wActing, lStakeLimit, 1000, 0, 100, 0x21, 0x0A)));
        advance(1.0f);
    }
    std::vector<MenuState> Buttons() {
        V* v = m_pView;
        return {StateOf(v->m_pBtnFollow), StateOf(v->m_pBtnPass),   StateOf(v->m_pBtnShowHand),
                StateOf(v->m_pBtnAdd[0]), StateOf(v->m_pBtnAdd[1]), StateOf(v->m_pBtnAdd[2]),
                StateOf(v->m_pBtnGiveUp)};
    }
    bool PanelShown() { return m_pView->getChildByTag(V::TAG_ACTION_PANEL)->isVisible(); }
    std::string Tip() {
        const std::vector<std::string> tips = FrameNames(m_pView, V::TAG_TIP);
        return tips.size() == 1 ? tips[0] : std::to_string(tips.size()) + " tips";
    }
    std::pair<float, float> TipPos() { return XY(m_pView->getChildByTag(V::TAG_TIP)->getPosition()); }
    std::vector<SentRequest> TakeSent() {
        std::vector<SentRequest> out;
        out.swap(m_pView->sent);
        return out;
    }
    bool Left() { return ClientSocketSink::GetInstance()->GetFrameGameView() == nullptr; }

    CCScene* m_pScene = nullptr;
    tagRoomUserData* m_pSelf = nullptr;
    tagRoomUserData* m_pOther = nullptr;
    RecordingShView* m_pView = nullptr;
};

TEST_F(ShViewTest, BuildsTheTableTheSeatsAndTheButtons) {
    RecordingShView* v = m_pView;
    EXPECT_EQ(160, v->m_wKindID);
    EXPECT_EQ(3, v->getZOrder());
    EXPECT_EQ(0, v->m_nGamePhase);
    struct Button {
        CCMenu* pMenu;
        int nTag;
        float x, y;
        bool bOnPanel, bVisible;
    };
    const Button buttons[] = {
        {v->m_pBtnStart, 1, 670, 250, false, false},     {v->m_pBtnBack, 2, 90, 720, false, true},
        {v->m_pBtnSetting, 4, 1190, 720, false, true},   {v->m_pBtnLook, 507, 660, 250, false, false},
        {v->m_pBtnFollow, 501, 285, 226, true, true},    {v->m_pBtnPass, 502, 285, 162, true, true},
        {v->m_pBtnGiveUp, 503, 285, 98, true, true},     {v->m_pBtnShowHand, 500, 200, 35, true, true},
        {v->m_pBtnAdd[0], 504, 114, 226, true, true},    {v->m_pBtnAdd[1], 505, 114, 162, true, true},
        {v->m_pBtnAdd[2], 506, 114, 98, true, true},
    };
    CCNode* pPanel = v->getChildByTag(V::TAG_ACTION_PANEL);
    ASSERT_NE(nullptr, pPanel);
    EXPECT_EQ(XY(900, 0), XY(pPanel->getPosition()));
    EXPECT_FALSE(pPanel->isVisible());
    for (const Button& b : buttons) {
        ASSERT_NE(nullptr, b.pMenu) << b.nTag;
        EXPECT_EQ(b.nTag, b.pMenu->getTag());
        EXPECT_EQ(b.bOnPanel ? pPanel : static_cast<CCNode*>(v), b.pMenu->getParent()) << b.nTag;
        EXPECT_EQ(b.bVisible, b.pMenu->isVisible()) << b.nTag;
        EXPECT_EQ(XY(b.x, b.y), XY(b.pMenu->getPosition())) << b.nTag;
    }
    // Seats: the own chair at the bottom, the other at the top.
    EXPECT_EQ(std::vector<std::string>{"Dating_head3.png"}, FrameNames(v, V::TAG_HEAD + 1));
    EXPECT_EQ(std::vector<std::string>{"Dating_head1.png"}, FrameNames(v, V::TAG_HEAD + 0));
    EXPECT_EQ(XY(480, 133), XY(v->getChildByTag(V::TAG_HEAD + 1)->getPosition()));
    EXPECT_EQ("100,000", Text(v, V::TAG_SCORE + 1));
    EXPECT_EQ("50,000", Text(v, V::TAG_SCORE + 0));
    EXPECT_EQ(XY(480, 33), XY(v->getChildByTag(V::TAG_SCORE + 1)->getPosition()));
    EXPECT_EQ(XY(480, 745), XY(v->getChildByTag(V::TAG_SCORE + 0)->getPosition()));
    EXPECT_EQ("我自己", Text(v, V::TAG_NICKNAME + 1));
    EXPECT_EQ("对手", Text(v, V::TAG_NICKNAME + 0));
    EXPECT_EQ(XY(480, 715), XY(v->getChildByTag(V::TAG_NICKNAME + 0)->getPosition()));
    for (int s = 0; s < 2; ++s) EXPECT_FALSE(v->getChildByTag(V::TAG_READY + s)->isVisible());
    // The clock counts 15 seconds from the start.
    EXPECT_TRUE(v->m_pClock->isVisible());
    EXPECT_EQ("15", ClockDigits(v->m_pClock));
    EXPECT_EQ(XY(900, 490), XY(v->m_pClock->getPosition()));
    // A free scene shows the start button.
    EXPECT_TRUE(v->Scene(0, Bytes(3, 0)));
    EXPECT_TRUE(v->m_pBtnStart->isVisible());
}

TEST_F(ShViewTest, BackSettingAndPopups) {
    RecordingShView* v = m_pView;
    auto count = [&](auto* pSample) {
        int n = 0;
        for (CCNode* p : testsupport::ChildrenOf<CCNode>(m_pScene))
            if (dynamic_cast<decltype(pSample)>(p) != nullptr) ++n;
        return n;
    };
    v->Press(v->m_pBtnBack);
    EXPECT_EQ(1, count(static_cast<AlertMessageLayer*>(nullptr)));
    EXPECT_EQ(std::vector<std::string>{"buttonMusic.mp3"}, EffectsPlayed());
    RemoveAlertMessageLayers(m_pScene);
    v->Press(v->m_pBtnSetting);
    EXPECT_EQ(1, count(static_cast<SetUILayer*>(nullptr)));
    EXPECT_EQ(2, Count(EffectsPlayed(), "buttonMusic.mp3"));
    // A popup opening hides the others but one of layer id 19, and the owner's node 10000 goes.
    GameUILayer* pKept = new GameUILayer(m_pScene);
    pKept->autorelease();
    pKept->SetLayerID(19);
    GameUILayer* pHidden = new GameUILayer(m_pScene);
    pHidden->autorelease();
    pHidden->SetLayerID(5);
    m_pScene->addChild(CCNode::create(), 0, 10000);
    v->OnPopupOpen(nullptr);
    EXPECT_TRUE(pKept->isVisible());
    EXPECT_FALSE(pHidden->isVisible());
    EXPECT_EQ(nullptr, m_pScene->getChildByTag(10000));
    EXPECT_TRUE(v->sent.empty());
}

// The web reply of the phone status is taken with its length: it need not end in a NUL.
TEST_F(ShViewTest, PhoneStatusReplyIsReadWithinItsLength) {
    struct Case {
        int tag, status, length;
        bool done;
    };
    const Case cases[] = {{1, 0, 11, true}, {2, 0, 11, false}, {1, 1, 11, false}, {1, 0, 0, false}, {1, 0, 10, false}};
    for (const Case& c : cases) {
        tagPhoneStatus status;
        std::memset(&status, 0, sizeof(status));
        std::strcpy(status.szPhone, "13800000000");
        g_GlobalUnits.m_vecPhoneStatus = {status};
        const std::vector<char> reply = {'1', '3', '8', '0', '0', '0', '0', '0', '0', '0', '0'};  // no NUL
        m_pView->OnWebResponse(reply.data(), c.length, "http://127.0.0.1/", c.tag, c.status);
        EXPECT_EQ(c.done ? 1 : 0, g_GlobalUnits.m_vecPhoneStatus.at(0).cbDone) << c.tag << c.status << c.length;
    }
    g_GlobalUnits.m_vecPhoneStatus.clear();
}

TEST_F(ShViewTest, SeatsFollowEnterLeaveAndStatusButNotScore) {
    RecordingShView* v = m_pView;
    Start(kOtherChair);
    ASSERT_EQ(2u, SeatCards(v, 0).size());
    // A score change alone leaves the label.
    m_pOther->lScore = 777;
    v->OnUserScore(m_pOther, kOtherChair, true);
    EXPECT_EQ("50,000", Text(v, V::TAG_SCORE + 0));
    // The other player ready again: his mark shows, his last hand goes; the own cards stay.
    m_pOther->cbUserStatus = 3;
    v->OnUserStatus(m_pOther, kOtherChair, true);
    EXPECT_EQ("777", Text(v, V::TAG_SCORE + 0));
    EXPECT_TRUE(v->getChildByTag(V::TAG_READY + 0)->isVisible());
    EXPECT_TRUE(SeatCards(v, 0).empty());
    EXPECT_EQ(2u, SeatCards(v, 1).size());
    // He leaves: his seat is emptied.
    ClientSocketSink::GetInstance()->GetUserManager().DeleteUserItemByUserID(kOther);
    v->OnUserLeave(nullptr, kOtherChair, false);
    for (int tag : {V::TAG_HEAD, V::TAG_SCORE, V::TAG_NICKNAME, V::TAG_READY})
        EXPECT_TRUE(ChildrenWithTag(v, tag + 0).empty()) << tag;
    EXPECT_FALSE(Left());
    // The own seat found empty leaves the game without a question.
    m_pSelf->wChairID = 7;
    v->OnUserStatus(m_pSelf, 7, false);
    EXPECT_TRUE(Left());
}

// Everything a message could change, to see that a refused one changed nothing.
struct Snapshot {
    unsigned nChildren;
    int nPhase, nDealCount;
    BYTE cbStatus, cbPlay[2];
    WORD wActing, wCards;
    int64 lLimits[4], lChips[4];
    size_t nSent, nHand[2];
    bool bShowHand;
    bool operator==(const Snapshot& o) const {
        for (int i = 0; i < 4; ++i)
            if (lLimits[i] != o.lLimits[i] || lChips[i] != o.lChips[i]) return false;
        return nChildren == o.nChildren && nPhase == o.nPhase && nDealCount == o.nDealCount &&
               cbStatus == o.cbStatus && cbPlay[0] == o.cbPlay[0] && cbPlay[1] == o.cbPlay[1] &&
               wActing == o.wActing && wCards == o.wCards && nSent == o.nSent && nHand[0] == o.nHand[0] &&
               nHand[1] == o.nHand[1] && bShowHand == o.bShowHand;
    }
};
Snapshot Take(RecordingShView* v) {
    Snapshot s;
    s.nChildren = v->getChildrenCount();
    s.nPhase = v->m_nGamePhase;
    s.nDealCount = v->m_nDealCount;
    s.cbStatus = v->GetGameStatus();
    s.cbPlay[0] = v->m_cbPlayStatus[0];
    s.cbPlay[1] = v->m_cbPlayStatus[1];
    s.wActing = v->m_wActingUser;
    s.wCards = v->m_wCardCount;
    s.lLimits[0] = v->m_lRoundLimit, s.lLimits[1] = v->m_lFollowScore, s.lLimits[2] = v->m_lBaseScore,
    s.lLimits[3] = v->m_lStakeLimit;
    for (int k = 0; k < 2; ++k) {
        s.lChips[k] = v->m_pTableChip[k]->GetAmount();
        s.lChips[2 + k] = v->m_pRoundChip[k]->GetAmount();
    }
    s.nSent = v->sent.size();
    s.nHand[0] = v->m_pCardView[0]->Cards().size();
    s.nHand[1] = v->m_pCardView[1]->Cards().size();
    s.bShowHand = v->m_bShowHand;
    return s;
}

TEST_F(ShViewTest, RecordsOfTheWrongSizeOrOutsideTheGameAreRefusedAndChangeNothing) {
    Start(kOtherChair);
    struct Case {
        const char* what;
        WORD sub;
        Bytes data;
    };
    const Bytes start = GameStart(0x01, 0, 1000, 100, 0, 10, 0x02, 0x03);
    const Bytes end = GameEnd(10, -10, 1, 2);
    const Case cases[] = {
        {"start of 76 bytes", SH_SUB_S_GAME_START, Bytes(start.begin(), start.end() - 1)},
        {"start of 78 bytes", SH_SUB_S_GAME_START, [&] { Bytes b(start); b.push_back(0); return b; }()},
        {"start, chair 2 first", SH_SUB_S_GAME_START, Rec(77).U16(41, 2)},
        {"action of 21 bytes", SH_SUB_S_ADD_SCORE, Bytes(21, 0)},
        {"action of 23 bytes", SH_SUB_S_ADD_SCORE, Bytes(23, 0)},
        {"action by chair 2", SH_SUB_S_ADD_SCORE, AddScore(2, 0, 500, 500)},
        {"action by chair 0xFFFF", SH_SUB_S_ADD_SCORE, AddScore(0xFFFF, 0, 500, 500)},
        {"action, chair 9 next", SH_SUB_S_ADD_SCORE, AddScore(1, 9, 500, 500)},
        {"give up of 3 bytes", SH_SUB_S_GIVE_UP, Bytes(3, 0)},
        {"give up of 0 bytes", SH_SUB_S_GIVE_UP, Bytes()},
        {"give up by chair 2", SH_SUB_S_GIVE_UP, GiveUp(2)},
        {"give up by chair 0xFFFF", SH_SUB_S_GIVE_UP, GiveUp(0xFFFF)},
        {"deal of 25 bytes", SH_SUB_S_SEND_CARD, Bytes(25, 1)},
        {"deal of 3 cards each", SH_SUB_S_SEND_CARD, SendCard(1000, 0, 0, 3, 1, 2, 3, 4)},
        {"deal of 0 cards", SH_SUB_S_SEND_CARD, SendCard(1000, 0, 0, 0, 1, 2)},
        {"deal of 255 cards", SH_SUB_S_SEND_CARD, SendCard(1000, 0, 0, 255, 1, 2)},
        {"deal from nobody", SH_SUB_S_SEND_CARD, SendCard(1000, 0, 0xFFFF, 1, 1, 2)},
        {"deal from chair 2", SH_SUB_S_SEND_CARD, SendCard(1000, 0, 2, 1, 1, 2)},
        {"end of 76 bytes", SH_SUB_S_GAME_END, Bytes(end.begin(), end.end() - 1)},
        {"end of 81 bytes", SH_SUB_S_GAME_END, Bytes(81, 0)},
        {"look of 1 byte", SH_SUB_S_SHOW_CARD, Bytes(1, 0)},
        {"look by chair 3", SH_SUB_S_SHOW_CARD, Look(3)},
    };
    for (const Case& c : cases) {
        testsupport::nullBackend()->clearRecords();
        const Snapshot before = Take(m_pView);
        EXPECT_FALSE(m_pView->Feed(c.sub, c.data)) << c.what;
        EXPECT_TRUE(before == Take(m_pView)) << c.what;
        // Only the give-up sound comes before the check.
        EXPECT_EQ(c.sub == SH_SUB_S_GIVE_UP ? std::vector<std::string>{"giveUp.mp3"} : std::vector<std::string>{},
                  EffectsPlayed())
            << c.what;
        advance(0.5f);
    }
    // Sub ids the game does not know are accepted and change nothing.
    for (WORD sub : {WORD(105), WORD(106), WORD(1), WORD(0xFFFF)}) {
        const Snapshot before = Take(m_pView);
        EXPECT_TRUE(m_pView->Feed(sub, Bytes(7, 0xFF))) << sub;
        EXPECT_TRUE(before == Take(m_pView)) << sub;
    }
    // The look of the own chair changes nothing either.
    const Snapshot before = Take(m_pView);
    EXPECT_TRUE(m_pView->Feed(SH_SUB_S_SHOW_CARD, Look(kOwnChair)));
    EXPECT_TRUE(before == Take(m_pView));
}

TEST_F(ShViewTest, ScenesShowOrHideTheStartButton) {
    struct Case {
        bool before;
        BYTE status;
        size_t size;
        bool ok, startShown;
    };
    // A refused scene (a running game of any size but 81) leaves the button and the status; a
    // scene of another status leaves the button.
    const Case cases[] = {{false, 0, 0, true, true},     {false, 0, 500, true, true},   {true, 100, 81, true, false},
                          {true, 100, 80, false, true},  {false, 100, 0, false, false}, {true, 100, 82, false, true},
                          {true, 7, 3, true, true},      {false, 7, 0, true, false}};
    for (const Case& c : cases) {
        const BYTE cbBefore = m_pView->GetGameStatus();
        m_pView->m_pBtnStart->setVisible(c.before);
        EXPECT_EQ(c.ok, m_pView->Scene(c.status, Bytes(c.size, 0x42))) << int(c.status) << "/" << c.size;
        EXPECT_EQ(c.startShown, m_pView->m_pBtnStart->isVisible()) << int(c.status) << "/" << c.size;
        EXPECT_EQ(c.ok ? c.status : cbBefore, m_pView->GetGameStatus());
        EXPECT_EQ(0u, SeatCards(m_pView, 0).size() + SeatCards(m_pView, 1).size());
    }
}

// A whole hand to the showdown: pass, raise, follow, look, a deal of two, show hand and the
// result, with the cards, chips, pot, tips, sounds and requests on the way.
TEST_F(ShViewTest, AWholeHandToTheShowdown) {
    RecordingShView* v = m_pView;
    ASSERT_TRUE(v->Feed(SH_SUB_S_GAME_START, GameStart(0x3D, kOwnChair, 10000, 1000, 0, 100, 0x21, 0x0A)));
    EXPECT_EQ(std::vector<std::string>{"GAME_START.mp3"}, EffectsPlayed());
    EXPECT_EQ(1, v->m_nGamePhase);
    EXPECT_EQ(100, v->GetGameStatus());
    EXPECT_EQ("100", Text(v->getChildByTag(V::TAG_TABLE_CHIP + 0), -1));
    EXPECT_EQ(XY(470, 410), XY(v->getChildByTag(V::TAG_TABLE_CHIP + 1)->getPosition()));
    EXPECT_EQ(100, v->m_pTableChip[0]->GetAmount());
    EXPECT_EQ(100, v->m_pTableChip[1]->GetAmount());
    EXPECT_EQ("200", Text(v, V::TAG_POT));
    EXPECT_EQ(XY(640, 355), XY(v->getChildByTag(V::TAG_POT)->getPosition()));
    CCNode* pPanel = v->getChildByTag(V::TAG_ACTION_PANEL);
    EXPECT_EQ("100", Text(pPanel, V::TAG_ADD_LABEL));
    EXPECT_EQ("200", Text(pPanel, V::TAG_ADD_LABEL + 1));
    EXPECT_EQ("300", Text(pPanel, V::TAG_ADD_LABEL + 2));
    EXPECT_TRUE(v->m_pBtnLook->isVisible());
    // The own chair opens: pass, no follow, no show hand with two cards.
    EXPECT_TRUE(PanelShown());
    EXPECT_EQ((std::vector<MenuState>{kButtonOff, kButtonOn, kButtonOff, kButtonOn, kButtonOn, kButtonOn, kButtonOn}), Buttons());
    EXPECT_EQ("15", ClockDigits(v->m_pClock));

    // Two dealing steps 0.2 s apart, one card to each seat each; the own face-down card is a back.
    advance(0.21f);
    EXPECT_EQ(2u, ChildrenWithTag(v, V::TAG_FLYING_CARD).size() + ChildrenWithTag(v, V::TAG_FLYING_CARD + 1).size());
    advance(0.8f);
    EXPECT_EQ(2, Count(EffectsPlayed(), "SEND_CARD.mp3"));
    EXPECT_EQ((std::vector<std::string>{"ShowhandCardBack.png", "hongtao_01.png"}), SeatCards(v, 1));
    EXPECT_EQ((std::vector<std::string>{"ShowhandCardBack.png", "fangkuai_10.png"}), SeatCards(v, 0));
    EXPECT_EQ((std::vector<BYTE>{0x3D, 0x21}), v->m_pCardView[1]->Cards());
    EXPECT_EQ((std::vector<BYTE>{0x00, 0x0A}), v->m_pCardView[0]->Cards());
    EXPECT_EQ(XY(590, 126), XY(v->getChildByTag(V::TAG_CARDS_SEAT1 + 1)->getPosition()));
    EXPECT_EQ(XY(625, 620), XY(v->getChildByTag(V::TAG_CARDS_SEAT0 + 2)->getPosition()));

    // Pass.
    v->Press(v->m_pBtnPass);
    EXPECT_EQ(std::vector<SentRequest>{Stake(0)}, TakeSent());
    EXPECT_FALSE(PanelShown());
    EXPECT_FALSE(v->m_bFirstAction);
    testsupport::nullBackend()->clearRecords();
    ASSERT_TRUE(v->Feed(SH_SUB_S_ADD_SCORE, AddScore(kOwnChair, kOtherChair, 0, 0)));
    EXPECT_EQ("Tips_Pass.png", Tip());
    EXPECT_EQ(XY(350, 260), TipPos());
    EXPECT_EQ(std::vector<std::string>{"follow.mp3"}, EffectsPlayed());
    EXPECT_TRUE(ChildrenWithTag(v, V::TAG_ROUND_CHIP + 1).empty());
    // The other raises to 200: his round chip slides from his seat; the own chair follows.
    testsupport::nullBackend()->clearRecords();
    ASSERT_TRUE(v->Feed(SH_SUB_S_ADD_SCORE, AddScore(kOtherChair, kOwnChair, 200, 200)));
    EXPECT_EQ("Tips_Add.png", Tip());
    EXPECT_EQ(XY(350, 670), TipPos());
    EXPECT_EQ(std::vector<std::string>{"add.mp3"}, EffectsPlayed());
    CCNode* pChip = v->getChildByTag(V::TAG_ROUND_CHIP + 0);
    ASSERT_NE(nullptr, pChip);
    EXPECT_EQ(XY(680, 650), XY(pChip->getPosition()));
    advance(0.5f);
    EXPECT_EQ(XY(810, 357), XY(pChip->getPosition()));
    EXPECT_EQ("200", Text(pChip, -1));
    EXPECT_EQ("200", Text(v, V::TAG_POT));  // a round's stakes join the pot at the next deal
    EXPECT_TRUE(PanelShown());
    EXPECT_EQ((std::vector<MenuState>{kButtonOn, kButtonOff, kButtonOff, kButtonOn, kButtonOn, kButtonOn, kButtonOn}), Buttons());
    v->Press(v->m_pBtnFollow);
    EXPECT_EQ(std::vector<SentRequest>{Stake(200)}, TakeSent());
    testsupport::nullBackend()->clearRecords();
    ASSERT_TRUE(v->Feed(SH_SUB_S_ADD_SCORE, AddScore(kOwnChair, SH_NO_CHAIR, 200, 200)));
    EXPECT_EQ("Tips_Follow.png", Tip());
    EXPECT_EQ(std::vector<std::string>{"add.mp3"}, EffectsPlayed());

    // A deal of one: the round's stakes join the table chips and the pot.
    testsupport::nullBackend()->clearRecords();
    ASSERT_TRUE(v->Feed(SH_SUB_S_SEND_CARD, SendCard(3000, kOtherChair, kOtherChair, 1, 0x05, 0x3C)));
    EXPECT_EQ(3, v->m_nGamePhase);
    EXPECT_EQ(300, v->m_pTableChip[0]->GetAmount());
    EXPECT_EQ(300, v->m_pTableChip[1]->GetAmount());
    EXPECT_EQ(0, v->m_pRoundChip[1]->GetAmount());
    EXPECT_EQ("600", Text(v, V::TAG_POT));
    EXPECT_FALSE(PanelShown());
    advance(0.6f);
    EXPECT_TRUE(ChildrenWithTag(v, V::TAG_ROUND_CHIP + 0).empty());
    EXPECT_TRUE(ChildrenWithTag(v, V::TAG_ROUND_CHIP + 1).empty());
    EXPECT_EQ(std::vector<std::string>{"SEND_CARD.mp3"}, EffectsPlayed());
    EXPECT_EQ((std::vector<std::string>{"ShowhandCardBack.png", "hongtao_01.png", "fangkuai_05.png"}), SeatCards(v, 1));
    EXPECT_EQ((std::vector<std::string>{"ShowhandCardBack.png", "fangkuai_10.png", "heitao_12.png"}), SeatCards(v, 0));

    // The other raises to 500; the own chair raises by two base stakes: 700.
    ASSERT_TRUE(v->Feed(SH_SUB_S_ADD_SCORE, AddScore(kOtherChair, kOwnChair, 500, 500)));
    EXPECT_EQ((std::vector<MenuState>{kButtonOn, kButtonOff, kButtonOn, kButtonOn, kButtonOn, kButtonOn, kButtonOn}), Buttons());
    v->Press(v->m_pBtnAdd[1]);
    EXPECT_EQ(std::vector<SentRequest>{Stake(700)}, TakeSent());
    ASSERT_TRUE(v->Feed(SH_SUB_S_ADD_SCORE, AddScore(kOwnChair, kOtherChair, 700, 700)));
    EXPECT_EQ("Tips_Add.png", Tip());
    EXPECT_EQ(700, v->m_pRoundChip[1]->GetAmount());
    ASSERT_TRUE(v->Feed(SH_SUB_S_ADD_SCORE, AddScore(kOtherChair, SH_NO_CHAIR, 700, 700)));
    EXPECT_EQ("Tips_Follow.png", Tip());

    // A look at the own face-down card: it rises face up and comes back face down.
    testsupport::nullBackend()->clearRecords();
    v->Press(v->m_pBtnLook);
    EXPECT_EQ(std::vector<std::string>{"buttonMusic.mp3"}, EffectsPlayed());
    EXPECT_EQ((std::vector<SentRequest>{{SH_SUB_C_OPEN_CARD, Bytes()}}), TakeSent());
    EXPECT_FALSE(v->m_pBtnLook->isVisible());
    EXPECT_EQ("heitao_13.png", FrameNames(v, V::TAG_CARDS_SEAT1 + 1).at(0));
    advance(0.36f);
    EXPECT_NEAR(480, v->getChildByTag(V::TAG_CARDS_SEAT1 + 1)->getPosition().x, 10);
    EXPECT_NEAR(160, v->getChildByTag(V::TAG_CARDS_SEAT1 + 1)->getPosition().y, 10);
    advance(0.45f);
    EXPECT_EQ("ShowhandCardBack.png", FrameNames(v, V::TAG_CARDS_SEAT1 + 1).at(0));
    advance(0.3f);
    EXPECT_TRUE(v->m_pBtnLook->isVisible());
    // The other player's look lifts his card back.
    ASSERT_TRUE(v->Feed(SH_SUB_S_SHOW_CARD, Look(kOtherChair)));
    advance(0.36f);
    EXPECT_NEAR(490, v->getChildByTag(V::TAG_CARDS_SEAT0 + 1)->getPosition().x, 10);
    EXPECT_NEAR(700, v->getChildByTag(V::TAG_CARDS_SEAT0 + 1)->getPosition().y, 10);
    EXPECT_EQ("ShowhandCardBack.png", FrameNames(v, V::TAG_CARDS_SEAT0 + 1).at(0));
    advance(0.5f);
    EXPECT_EQ(XY(590, 620), XY(v->getChildByTag(V::TAG_CARDS_SEAT0 + 1)->getPosition()));

    // A deal of two (the last two cards), the own chair opens and shows hand: 10000 - 1000.
    ASSERT_TRUE(v->Feed(SH_SUB_S_SEND_CARD, SendCard(10000, kOwnChair, kOwnChair, 2, 0x09, 0x19, 0x2B, 0x4F)));
    EXPECT_EQ(5, v->m_wCardCount);
    EXPECT_EQ("2000", Text(v, V::TAG_POT));
    EXPECT_EQ((std::vector<MenuState>{kButtonOff, kButtonOn, kButtonOn, kButtonOn, kButtonOn, kButtonOn, kButtonOn}), Buttons());
    testsupport::nullBackend()->clearRecords();
    advance(0.6f);
    EXPECT_EQ(2, Count(EffectsPlayed(), "SEND_CARD.mp3"));
    EXPECT_EQ((std::vector<std::string>{"ShowhandCardBack.png", "hongtao_01.png", "fangkuai_05.png", "fangkuai_09.png",
                                        "hongtao_11.png"}),
              SeatCards(v, 1));
    EXPECT_EQ((std::vector<std::string>{"ShowhandCardBack.png", "fangkuai_10.png", "heitao_12.png", "meihua_09.png",
                                        "dawang.png"}),
              SeatCards(v, 0));
    v->Press(v->m_pBtnShowHand);
    EXPECT_EQ(std::vector<SentRequest>{Stake(9000)}, TakeSent());
    EXPECT_TRUE(v->m_bShowHand);
    testsupport::nullBackend()->clearRecords();
    ASSERT_TRUE(v->Feed(SH_SUB_S_ADD_SCORE, AddScore(kOwnChair, kOtherChair, 9000, 9000, 1)));
    EXPECT_EQ("Tips_ShowHand.png", Tip());
    EXPECT_EQ(std::vector<std::string>{"SHOW_HAND.mp3"}, EffectsPlayed());
    ASSERT_TRUE(v->Feed(SH_SUB_S_ADD_SCORE, AddScore(kOtherChair, SH_NO_CHAIR, 9000, 9000, 1)));

    // The result: the own chair won; chips to the own seat, both face-down cards turned up.
    testsupport::nullBackend()->clearRecords();
    ASSERT_TRUE(v->Feed(SH_SUB_S_GAME_END, GameEnd(10000, -10000, 0x3D, 0x07)));
    EXPECT_EQ(5, v->m_nGamePhase);
    EXPECT_EQ(0, v->GetGameStatus());
    EXPECT_EQ(std::vector<std::string>{"GAME_WIN.mp3"}, EffectsPlayed());
    EXPECT_EQ("heitao_13.png", SeatCards(v, 1).at(0));
    EXPECT_EQ("fangkuai_07.png", SeatCards(v, 0).at(0));
    EXPECT_FALSE(PanelShown());
    EXPECT_FALSE(v->m_pBtnLook->isVisible());
    EXPECT_TRUE(v->m_pBtnStart->isVisible());
    EXPECT_TRUE(ChildrenWithTag(v, V::TAG_TIP).empty());
    EXPECT_EQ(SH_NO_CHAIR, v->m_wActingUser);
    EXPECT_EQ("20", ClockDigits(v->m_pClock));
    advance(0.2f);
    EXPECT_LT(v->getChildByTag(V::TAG_TABLE_CHIP + 0)->getPosition().y, 410);  // on its way to (650, 200)
    advance(0.3f);
    for (int tag : {V::TAG_TABLE_CHIP, V::TAG_ROUND_CHIP})
        for (int s = 0; s < 2; ++s) EXPECT_TRUE(ChildrenWithTag(v, tag + s).empty()) << tag + s;
    EXPECT_EQ("2000", Text(v, V::TAG_POT));  // until the next game
    EXPECT_EQ(5u, SeatCards(v, 0).size());
    EXPECT_TRUE(TakeSent().empty());
}

// A hand that ends with a give-up: the own chair gives up, the other player wins by it.
TEST_F(ShViewTest, AHandThatEndsWithAGiveUp) {
    RecordingShView* v = m_pView;
    Start(kOtherChair);
    EXPECT_FALSE(PanelShown());
    ASSERT_TRUE(v->Feed(SH_SUB_S_ADD_SCORE, AddScore(kOtherChair, kOwnChair, 300, 300)));
    EXPECT_TRUE(PanelShown());
    v->Press(v->m_pBtnGiveUp);
    EXPECT_EQ((std::vector<SentRequest>{{SH_SUB_C_GIVE_UP, Bytes()}}), TakeSent());
    EXPECT_FALSE(PanelShown());
    testsupport::nullBackend()->clearRecords();
    ASSERT_TRUE(v->Feed(SH_SUB_S_GIVE_UP, GiveUp(kOwnChair)));
    EXPECT_EQ(std::vector<std::string>{"giveUp.mp3"}, EffectsPlayed());
    EXPECT_EQ(0, v->GetGameStatus());
    EXPECT_EQ(0, v->m_cbPlayStatus[kOwnChair]);
    EXPECT_EQ(1, v->m_cbPlayStatus[kOtherChair]);
    EXPECT_EQ((std::vector<std::string>{"ShowhandCardBack.png", "ShowhandCardBack.png"}), SeatCards(v, 1));
    EXPECT_EQ((std::vector<BYTE>{0, 0}), v->m_pCardView[1]->Cards());
    // The result: the own chair lost; chips to the other seat; a chair with result 0 keeps its
    // card hidden, the winner's is turned up.
    testsupport::nullBackend()->clearRecords();
    ASSERT_TRUE(v->Feed(SH_SUB_S_GAME_END, GameEnd(-400, 400, 0x3D, 0x07)));
    EXPECT_EQ(std::vector<std::string>{"GAME_LOST.mp3"}, EffectsPlayed());
    EXPECT_EQ("fangkuai_07.png", SeatCards(v, 0).at(0));
    EXPECT_EQ("heitao_13.png", SeatCards(v, 1).at(0));  // turned up again by the result
    advance(0.2f);
    CCNode* pChip = v->getChildByTag(V::TAG_TABLE_CHIP + 1);
    ASSERT_NE(nullptr, pChip);
    EXPECT_GT(pChip->getPosition().y, 410);  // on its way up to (680, 650)
    advance(0.3f);
    EXPECT_TRUE(ChildrenWithTag(v, V::TAG_TABLE_CHIP + 1).empty());
}

TEST_F(ShViewTest, AResultOfZeroGoesToTheOtherSeatAndKeepsTheCardHidden) {
    RecordingShView* v = m_pView;
    Start(kOtherChair);
    testsupport::nullBackend()->clearRecords();
    ASSERT_TRUE(v->Feed(SH_SUB_S_GAME_END, GameEnd(0, 0, 0x3D, 0x07)));
    EXPECT_EQ(std::vector<std::string>{"GAME_LOST.mp3"}, EffectsPlayed());
    EXPECT_EQ("ShowhandCardBack.png", SeatCards(v, 0).at(0));
    EXPECT_EQ("ShowhandCardBack.png", SeatCards(v, 1).at(0));
    advance(0.2f);
    EXPECT_GT(v->getChildByTag(V::TAG_TABLE_CHIP + 1)->getPosition().y, 410);
}

// Which buttons the own player may press, from the round's limits and the own stakes.
TEST_F(ShViewTest, ActionButtonsKeepWithinTheLimits) {
    struct Case {
        const char* what;
        int64 roundLimit, follow, table, base, ownScore;
        WORD cards;
        bool showHand, first;
        std::vector<MenuState> expected;  // follow, pass, show hand, raise 1, 2, 3, give up
    };
    const Case cases[] = {
        {"250 left: raises 1 and 2", 1000, 200, 550, 100, 100000, 3, false, false,
         {kButtonOn, kButtonOff, kButtonOn, kButtonOn, kButtonOn, kButtonOff, kButtonOn}},
        {"follow reaching the limit exactly", 1000, 200, 550, 100, 750, 3, false, false,
         {kButtonOff, kButtonOff, kButtonOn, kButtonOff, kButtonOff, kButtonOff, kButtonOn}},
        {"raises within what the player has", 1000, 200, 550, 100, 900, 3, false, false,
         {kButtonOn, kButtonOff, kButtonOn, kButtonOn, kButtonOff, kButtonOff, kButtonOn}},
        {"two cards: no show hand", 1000, 200, 550, 100, 100000, 2, false, false,
         {kButtonOn, kButtonOff, kButtonOff, kButtonOn, kButtonOn, kButtonOff, kButtonOn}},
        {"two cards, following takes all he has: show hand", 1000, 300, 100, 100, 400, 2, false, false,
         {kButtonOff, kButtonOff, kButtonOn, kButtonOff, kButtonOff, kButtonOff, kButtonOn}},
        {"two cards, too poor to follow: show hand", 1000, 300, 100, 100, 350, 2, false, false,
         {kButtonOff, kButtonOff, kButtonOn, kButtonOff, kButtonOff, kButtonOff, kButtonOn}},
        {"two cards after a show hand", 1000, 300, 100, 100, 100000, 2, true, false,
         {kButtonOff, kButtonOff, kButtonOn, kButtonOff, kButtonOff, kButtonOff, kButtonOn}},
        {"after a show hand", 1000, 200, 550, 100, 100000, 4, true, false,
         {kButtonOff, kButtonOff, kButtonOn, kButtonOff, kButtonOff, kButtonOff, kButtonOn}},
        {"opening the round", 1000, 0, 550, 100, 100000, 3, false, true,
         {kButtonOff, kButtonOn, kButtonOn, kButtonOn, kButtonOn, kButtonOn, kButtonOn}},
        {"round limit reached, nothing to follow", 550, 0, 550, 100, 100000, 3, false, false,
         {kButtonOn, kButtonOff, kButtonOff, kButtonOff, kButtonOff, kButtonOff, kButtonOn}},
        {"round limit reached, show hand made", 550, 0, 550, 100, 100000, 3, true, false,
         {kButtonOff, kButtonOff, kButtonOn, kButtonOff, kButtonOff, kButtonOff, kButtonOn}},
        {"hostile amounts do not overflow", INT64_MAX, INT64_MIN, -5, INT64_MAX, INT64_MAX, 3, false, false,
         {kButtonOn, kButtonOff, kButtonOn, kButtonOn, kButtonOff, kButtonOff, kButtonOn}},
    };
    RecordingShView* v = m_pView;
    for (const Case& c : cases) {
        v->m_lRoundLimit = c.roundLimit;
        v->m_lFollowScore = c.follow;
        v->m_pTableChip[1]->SetAmount(c.table);
        v->m_lBaseScore = c.base;
        v->m_lUserScore[kOwnChair] = c.ownScore;
        v->m_lStakeLimit = 10000;
        v->m_wCardCount = c.cards;
        v->m_bShowHand = c.showHand;
        v->m_bFirstAction = c.first;
        v->UpdateActionButtons();
        EXPECT_TRUE(PanelShown()) << c.what;
        EXPECT_EQ(c.expected, Buttons()) << c.what;
    }
}

// The follow button says what it does: following an amount, or a check when the own round stake
// already matches the follow amount; whose each stack of stakes is stands above it while a game
// runs.
TEST_F(ShViewTest, TheFollowButtonAndTheStakesSayWhatTheyAre) {
    RecordingShView* v = m_pView;
    Start(kOwnChair);
    struct Case {
        int64 follow, ownRound;
        bool first;
        const char* label;
        bool enabled;
    } cases[] = {
        {200, 0, false, "跟注", true},  {200, 100, false, "跟注", true}, {0, 0, false, "过牌", true},
        {200, 200, false, "过牌", true}, {0, 0, true, "过牌", false},
    };
    CCNode* pPanel = v->getChildByTag(V::TAG_ACTION_PANEL);
    for (const Case& c : cases) {
        v->m_lFollowScore = c.follow;
        v->m_pRoundChip[1]->SetAmount(c.ownRound);
        v->m_bFirstAction = c.first;
        v->UpdateActionButtons();
        EXPECT_EQ(c.label, Text(pPanel, V::TAG_FOLLOW_LABEL)) << c.follow << "/" << c.ownRound;
        EXPECT_EQ(c.enabled, v->m_pBtnFollow->isEnabled()) << c.follow << "/" << c.ownRound;
    }
    EXPECT_EQ("对方下注", Text(v, V::TAG_STAKE_CAPTION + 0));
    EXPECT_EQ("我的下注", Text(v, V::TAG_STAKE_CAPTION + 1));
    EXPECT_GT(v->getChildByTag(V::TAG_STAKE_CAPTION + 0)->getPositionX(), 640);  // over the other's chips
    ASSERT_TRUE(v->Feed(SH_SUB_S_GAME_END, GameEnd(300, -300, 0x3D, 0x07)));
    for (int s = 0; s < 2; ++s) EXPECT_TRUE(ChildrenWithTag(v, V::TAG_STAKE_CAPTION + s).empty());
}

// What each action sends: the own stake in the round after it.
TEST_F(ShViewTest, ActionsSendTheOwnRoundStake) {
    struct Case {
        const char* what;
        int button;  // tag
        int64 round, table, follow, ownScore;
        int64 sent;
        bool showHand;
    };
    const Case cases[] = {
        {"follow raises the stake to the follow amount", V::BTN_FOLLOW, 0, 550, 200, 100000, 200, false},
        {"follow keeps a higher own stake", V::BTN_FOLLOW, 300, 550, 200, 100000, 300, false},
        {"follow to exactly the limit is a show hand", V::BTN_FOLLOW, 0, 550, 200, 750, 200, true},
        {"follow past the limit keeps the own stake", V::BTN_FOLLOW, 100, 550, 400, 600, 100, false},
        {"raise by one", V::BTN_ADD_1, 0, 550, 200, 100000, 300, false},
        {"raise by three", V::BTN_ADD_3, 0, 550, 200, 100000, 500, false},
        {"show hand: the limit less the table stake", V::BTN_SHOW_HAND, 0, 550, 200, 100000, 9450, true},
        {"show hand with a low score", V::BTN_SHOW_HAND, 0, 550, 200, 2000, 1450, true},
        {"pass", V::BTN_PASS, 300, 550, 200, 100000, 0, false},
    };
    RecordingShView* v = m_pView;
    for (const Case& c : cases) {
        v->m_pRoundChip[1]->SetAmount(c.round);
        v->m_pTableChip[1]->SetAmount(c.table);
        v->m_lFollowScore = c.follow;
        v->m_lBaseScore = 100;
        v->m_lUserScore[kOwnChair] = c.ownScore;
        v->m_lStakeLimit = 10000;
        v->m_bShowHand = false;
        v->m_bFirstAction = true;
        v->ShowActionPanel(true);
        testsupport::nullBackend()->clearRecords();
        CCMenu* pMenu = static_cast<CCMenu*>(v->getChildByTag(V::TAG_ACTION_PANEL)->getChildByTag(c.button));
        v->Press(pMenu);
        EXPECT_EQ(std::vector<SentRequest>{Stake(c.sent)}, TakeSent()) << c.what;
        EXPECT_EQ(c.showHand, v->m_bShowHand) << c.what;
        EXPECT_FALSE(PanelShown()) << c.what;
        EXPECT_FALSE(v->m_bFirstAction) << c.what;
        EXPECT_TRUE(EffectsPlayed().empty()) << c.what;  // betting buttons are silent
    }
}

// The dealer answers a stake it refuses with an action record that names the same player to act
// again. The panel comes back with the clock anew, and the own round stake is the one the dealer
// stated, so the next follow sends what a follow sends, not the refused amount.
TEST_F(ShViewTest, ARefusedStakeBringsThePanelBackWithTheClockAnew) {
    struct Case {
        const char* what;
        WORD wOpener;
        std::vector<std::pair<WORD, Bytes>> before;  // records before the own turn
        int nPressed;       // the button whose stake is refused
        int64 lRefused;     // the stake it sends
        Bytes refusal;      // the dealer's answer
        std::vector<MenuState> buttons;  // follow, pass, show hand, raise 1, 2, 3, give up
        int nThen;          // the button pressed next
        int64 lThen;        // and its stake
    };
    const Case cases[] = {
        {"the opener's raise", kOwnChair, {}, V::BTN_ADD_3, 300, AddScore(kOwnChair, kOwnChair, 0, 0),
         {kButtonOn, kButtonOff, kButtonOff, kButtonOn, kButtonOn, kButtonOn, kButtonOn}, V::BTN_FOLLOW, 0},
        {"a raise over the other's", kOtherChair, {{SH_SUB_S_ADD_SCORE, AddScore(kOtherChair, kOwnChair, 300, 300)}},
         V::BTN_ADD_3, 600,
         AddScore(kOwnChair, kOwnChair, 0, 300),
         {kButtonOn, kButtonOff, kButtonOff, kButtonOn, kButtonOn, kButtonOn, kButtonOn}, V::BTN_FOLLOW, 300},
        {"a show hand against the other's, which keeps its mark", kOtherChair,
         {{SH_SUB_S_ADD_SCORE, AddScore(kOtherChair, kOwnChair, 0, 0)},
          {SH_SUB_S_ADD_SCORE, AddScore(kOwnChair, SH_NO_CHAIR, 0, 0)},
          {SH_SUB_S_SEND_CARD, SendCard(2000, kOtherChair, kOtherChair, 1, 0x05, 0x3C)},
          {SH_SUB_S_ADD_SCORE, AddScore(kOtherChair, kOwnChair, 9900, 9900, 1)}},
         V::BTN_SHOW_HAND, 9900,
         AddScore(kOtherChair, kOwnChair, 9900, 9900, 1),
         {kButtonOff, kButtonOff, kButtonOn, kButtonOff, kButtonOff, kButtonOff, kButtonOn}, V::BTN_SHOW_HAND, 9900},
    };
    RecordingShView* v = m_pView;
    CCNode* pPanel = v->getChildByTag(V::TAG_ACTION_PANEL);
    auto press = [&](int nTag) { v->Press(static_cast<CCMenu*>(pPanel->getChildByTag(nTag))); };
    for (const Case& c : cases) {
        Start(c.wOpener);
        for (const auto& r : c.before) ASSERT_TRUE(v->Feed(r.first, r.second)) << c.what;
        ASSERT_TRUE(PanelShown()) << c.what;
        TakeSent();
        const std::vector<std::string> tips = FrameNames(v, V::TAG_TIP);
        const int64 lLastStake = v->m_lLastStake;
        press(c.nPressed);
        EXPECT_EQ(std::vector<SentRequest>{Stake(c.lRefused)}, TakeSent()) << c.what;
        EXPECT_FALSE(PanelShown()) << c.what;
        advance(10.0f);
        testsupport::nullBackend()->clearRecords();
        ASSERT_TRUE(v->Feed(SH_SUB_S_ADD_SCORE, c.refusal)) << c.what;
        EXPECT_TRUE(PanelShown()) << c.what;
        // Nothing was staked: no tip or sound of an action, and the next stake's tip still
        // compares with the last real one.
        EXPECT_EQ(tips, FrameNames(v, V::TAG_TIP)) << c.what;
        EXPECT_TRUE(EffectsPlayed().empty()) << c.what;
        EXPECT_EQ(lLastStake, v->m_lLastStake) << c.what;
        EXPECT_EQ("15", ClockDigits(v->m_pClock)) << c.what;
        EXPECT_EQ(XY(900, 490), XY(v->m_pClock->getPosition())) << c.what;
        EXPECT_EQ(c.buttons, Buttons()) << c.what;
        press(c.nThen);
        EXPECT_EQ(std::vector<SentRequest>{Stake(c.lThen)}, TakeSent()) << c.what;
        ASSERT_TRUE(v->Feed(SH_SUB_S_GAME_END, GameEnd(-100, 100, 0, 0))) << c.what;
    }

    // The other's refused stake, as the own view sees it: his turn again with the clock anew,
    // no tip; his next raise is a raise.
    Start(kOtherChair);
    advance(10.0f);
    testsupport::nullBackend()->clearRecords();
    ASSERT_TRUE(v->Feed(SH_SUB_S_ADD_SCORE, AddScore(kOtherChair, kOtherChair, 0, 0)));
    EXPECT_FALSE(PanelShown());
    EXPECT_EQ("15", ClockDigits(v->m_pClock));
    EXPECT_TRUE(FrameNames(v, V::TAG_TIP).empty());
    EXPECT_TRUE(EffectsPlayed().empty());
    ASSERT_TRUE(v->Feed(SH_SUB_S_ADD_SCORE, AddScore(kOtherChair, kOwnChair, 300, 300)));
    EXPECT_EQ("Tips_Add.png", Tip());
    EXPECT_TRUE(PanelShown());
}

// What tells the dealer's restated turn from an action is the record itself (it names its own
// player to act next, or repeats the action before it), not who the view last saw to act: after
// a reconnect, where the view missed what happened meanwhile, the next action is an action, with
// its tip, its sound and its chip.
TEST_F(ShViewTest, AfterAReconnectTheNextActionIsShownLikeAnyOther) {
    struct Case {
        const char* what;
        WORD wOpener;
        std::vector<Bytes> before;  // the actions the view saw before the link dropped
        const char* tip;            // of the first action after the scene
    };
    // The first action after the scene: the other raises to 300 and names the own player to act.
    const Bytes raise = AddScore(kOtherChair, kOwnChair, 300, 300);
    const Case cases[] = {
        // The own player was to act; his follow reached the dealer, its record did not.
        {"the own turn, whose follow was lost", kOwnChair, {}, "Tips_Add.png"},
        // The other raised; the own follow, the deal and the next round's opening were lost, and
        // the other raises just as he did before.
        {"the same raise a round later", kOtherChair, {raise}, "Tips_Follow.png"},
    };
    RecordingShView* v = m_pView;
    for (const Case& c : cases) {
        Start(c.wOpener);
        for (const Bytes& action : c.before) ASSERT_TRUE(v->Feed(SH_SUB_S_ADD_SCORE, action)) << c.what;
        advance(0.5f);
        ASSERT_TRUE(v->Scene(SH_GS_PLAYING, Bytes(SH_PLAY_SCENE_SIZE, 0))) << c.what;
        testsupport::nullBackend()->clearRecords();
        ASSERT_TRUE(v->Feed(SH_SUB_S_ADD_SCORE, raise)) << c.what;
        ASSERT_EQ(c.tip, Tip()) << c.what;
        EXPECT_EQ(XY(350, 670), TipPos()) << c.what;
        EXPECT_TRUE(Played("add")) << c.what;
        EXPECT_EQ(300, v->m_lLastStake) << c.what;
        EXPECT_EQ(300, v->m_pRoundChip[0]->GetAmount()) << c.what;
        EXPECT_TRUE(PanelShown()) << c.what;
        ASSERT_TRUE(v->Feed(SH_SUB_S_GAME_END, GameEnd(-100, 100, 0, 0))) << c.what;
    }
}

// "Opens this round" is the own player's first action of a round: a game that ends before he
// acts, or a new game over an unfinished one, leaves nothing of it, so the next game's answer to
// a raise offers the follow and no pass (which the dealer would refuse).
TEST_F(ShViewTest, TheOpeningFlagEndsWithItsGame) {
    struct Case {
        const char* what;
        bool bEnded;  // the first game ends (the other gave up before the own player acted)
    };
    RecordingShView* v = m_pView;
    for (const Case& c : {Case{"a game ended before the opener acted", true}, Case{"a new game over an old", false}}) {
        Start(kOwnChair);
        ASSERT_TRUE(v->m_bFirstAction) << c.what;
        if (c.bEnded) {
            ASSERT_TRUE(v->Feed(SH_SUB_S_GIVE_UP, GiveUp(kOtherChair))) << c.what;
            ASSERT_TRUE(v->Feed(SH_SUB_S_GAME_END, GameEnd(100, -100, 0, 0))) << c.what;
            EXPECT_FALSE(v->m_bFirstAction) << c.what;
        }
        Start(kOtherChair);
        ASSERT_TRUE(v->Feed(SH_SUB_S_ADD_SCORE, AddScore(kOtherChair, kOwnChair, 300, 300))) << c.what;
        const std::vector<MenuState> followAndRaises = {kButtonOn, kButtonOff, kButtonOff, kButtonOn,
                                                        kButtonOn, kButtonOn,  kButtonOn};
        EXPECT_EQ(followAndRaises, Buttons()) << c.what;
        TakeSent();
        v->Press(v->m_pBtnFollow);
        EXPECT_EQ(std::vector<SentRequest>{Stake(300)}, TakeSent()) << c.what;
        ASSERT_TRUE(v->Feed(SH_SUB_S_GAME_END, GameEnd(-100, 100, 0, 0))) << c.what;
    }
}

TEST_F(ShViewTest, TheClockLeavesAnIdleTableAndGivesUpOnlyTheOwnTurn) {
    RecordingShView* v = m_pView;
    // Opened: 15 s to press start, then the player leaves without a question.
    advance(14.5f);
    EXPECT_EQ("01", ClockDigits(v->m_pClock));
    EXPECT_FALSE(Left());
    advance(1.0f);
    EXPECT_TRUE(Left());
    EXPECT_TRUE(v->sent.empty());

    // During a game the clock gives up the own turn only: the other's slow turn is the dealer's
    // to end, and a give-up crossing his late action would fold the own player instead. The
    // other's turn is counted up to an action record that names the own chair.
    struct Turn {
        const char* what;
        WORD wStart;            // the chair the game start names
        bool bOtherActsLate;    // the other's action names the own chair after the count ran out
        bool bGivesUp;
    };
    const Turn turns[] = {
        {"own turn", kOwnChair, false, true},
        {"the other's turn", kOtherChair, false, false},
        {"the other's late action", kOtherChair, true, true},
    };
    for (const Turn& t : turns) {
        ClientSocketSink::GetInstance()->SetFrameGameView(v);
        Start(t.wStart);
        TakeSent();
        advance(13.5f);
        EXPECT_TRUE(TakeSent().empty()) << t.what;
        advance(1.0f);
        if (t.bOtherActsLate) {
            EXPECT_TRUE(TakeSent().empty()) << t.what;
            advance(0.5f);
            ASSERT_TRUE(v->Feed(SH_SUB_S_ADD_SCORE, AddScore(kOtherChair, kOwnChair, 300, 300)));
            EXPECT_TRUE(PanelShown()) << t.what;
            advance(15.5f);
        }
        const std::vector<SentRequest> giveUp = {{SH_SUB_C_GIVE_UP, Bytes()}};
        EXPECT_EQ(t.bGivesUp ? giveUp : std::vector<SentRequest>(), TakeSent()) << t.what;
        EXPECT_FALSE(PanelShown()) << t.what;
        EXPECT_FALSE(v->m_bFirstAction) << t.what;
        EXPECT_FALSE(Left()) << t.what;
        advance(5.0f);
        EXPECT_TRUE(TakeSent().empty()) << t.what << ": once";
    }
    // An action message restarts the 15 s.
    Start(kOtherChair);
    advance(10.0f);
    ASSERT_TRUE(v->Feed(SH_SUB_S_ADD_SCORE, AddScore(kOtherChair, kOtherChair, 0, 0)));
    EXPECT_EQ("15", ClockDigits(v->m_pClock));
    advance(10.0f);
    EXPECT_TRUE(TakeSent().empty());
}

TEST_F(ShViewTest, AfterAGameTheScoreDecidesBetweenTheCountdownAndTheAlert) {
    struct Case {
        int64 score;
        bool alert;
    };
    for (const Case& c : {Case{99, true}, Case{100, false}}) {
        ClientSocketSink::GetInstance()->SetFrameGameView(m_pView);
        RemoveAlertMessageLayers(m_pScene);
        Start(kOtherChair);
        m_pSelf->lScore = c.score;
        ASSERT_TRUE(m_pView->Feed(SH_SUB_S_GAME_END, GameEnd(-100, 100, 0, 0)));
        EXPECT_TRUE(m_pView->m_pBtnStart->isVisible());
        bool bAlert = false;
        for (CCNode* p : testsupport::ChildrenOf<CCNode>(m_pScene))
            if (dynamic_cast<AlertMessageLayer*>(p) != nullptr) bAlert = true;
        EXPECT_EQ(c.alert, bAlert) << c.score;
        EXPECT_EQ(!c.alert, m_pView->m_pClock->isVisible()) << c.score;
        advance(21.0f);
        EXPECT_EQ(!c.alert, Left()) << c.score;
    }
    // Start within the 20 s: ready, the clock stops.
    ClientSocketSink::GetInstance()->SetFrameGameView(m_pView);
    m_pSelf->lScore = 5000;
    Start(kOtherChair);
    ASSERT_TRUE(m_pView->Feed(SH_SUB_S_GAME_END, GameEnd(-100, 100, 0, 0)));
    testsupport::nullBackend()->clearRecords();
    m_pView->Press(m_pView->m_pBtnStart);
    EXPECT_EQ(std::vector<std::string>{"buttonMusic.mp3"}, EffectsPlayed());
    EXPECT_FALSE(m_pView->m_pBtnStart->isVisible());
    EXPECT_FALSE(m_pView->m_pClock->isVisible());
    advance(25.0f);
    EXPECT_FALSE(Left());
}

// Messages that come faster than the dealing: a deal still running is finished at once.
TEST_F(ShViewTest, DealsThatComeTogetherKeepEveryCard) {
    RecordingShView* v = m_pView;
    ASSERT_TRUE(v->Feed(SH_SUB_S_GAME_START, GameStart(0x3D, kOtherChair, 10000, 1000, 0, 100, 0x21, 0x0A)));
    ASSERT_TRUE(v->Feed(SH_SUB_S_SEND_CARD, SendCard(1000, SH_NO_CHAIR, 0, 1, 0x05, 0x3C)));
    advance(0.05f);
    ASSERT_TRUE(v->Feed(SH_SUB_S_SEND_CARD, SendCard(1000, SH_NO_CHAIR, 0, 2, 0x09, 0x19, 0x2B, 0x4F)));
    ASSERT_TRUE(v->Feed(SH_SUB_S_GAME_END, GameEnd(100, -100, 0x3D, 0x07)));
    EXPECT_EQ((std::vector<BYTE>{0x3D, 0x21, 0x05, 0x09, 0x2B}), v->m_pCardView[1]->Cards());
    EXPECT_EQ((std::vector<BYTE>{0x07, 0x0A, 0x3C, 0x19, 0x4F}), v->m_pCardView[0]->Cards());
    advance(1.0f);
    EXPECT_EQ(5u, SeatCards(v, 0).size());
    EXPECT_EQ(5u, SeatCards(v, 1).size());
    EXPECT_TRUE(ChildrenWithTag(v, V::TAG_FLYING_CARD).empty());
    // Endless deals never grow a hand past six cards.
    ASSERT_TRUE(v->Feed(SH_SUB_S_GAME_START, GameStart(0x3D, kOtherChair, 10000, 1000, 0, 100, 0x21, 0x0A)));
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(v->Feed(SH_SUB_S_SEND_CARD, SendCard(1000, 0, 1, 2, 1, 2, 3, 4)));
    advance(1.0f);
    EXPECT_EQ(6u, v->m_pCardView[0]->Cards().size());
    EXPECT_EQ(6u, SeatCards(v, 1).size());
}

TEST_F(ShViewTest, ChipDisplaysSlideAndGoOnlyWhenCollected) {
    RecordingShView* v = m_pView;
    CShowHandChip* pChip = v->m_pRoundChip[0];
    pChip->SetAmount(1234567890123LL);
    EXPECT_TRUE(ChildrenWithTag(v, V::TAG_ROUND_CHIP).empty());  // the amount alone draws nothing
    pChip->MoveBet(CCPoint(0, 0), CCPoint(100, 0), 0, true);
    EXPECT_EQ("1234567890123", Text(v->getChildByTag(V::TAG_ROUND_CHIP), -1));
    advance(0.2f);
    // Moved again before it arrived: the first sprite goes without its arrival call.
    pChip->MoveBet(CCPoint(500, 500), CCPoint(600, 500), 0, false);
    ASSERT_EQ(1u, ChildrenWithTag(v, V::TAG_ROUND_CHIP).size());
    EXPECT_EQ(XY(500, 500), XY(v->getChildByTag(V::TAG_ROUND_CHIP)->getPosition()));
    advance(0.5f);
    // Without collect it stays where it arrived.
    ASSERT_EQ(1u, ChildrenWithTag(v, V::TAG_ROUND_CHIP).size());
    EXPECT_EQ(XY(600, 500), XY(v->getChildByTag(V::TAG_ROUND_CHIP)->getPosition()));
    EXPECT_TRUE(pChip->IsShown());
    pChip->Clear();
    EXPECT_EQ(1u, ChildrenWithTag(v, V::TAG_ROUND_CHIP).size());
    EXPECT_EQ(1234567890123LL, pChip->GetAmount());
    // With collect it goes on arrival, its amount 0.
    pChip->MoveBet(CCPoint(600, 500), CCPoint(0, 0), 0, true);
    advance(0.5f);
    EXPECT_TRUE(ChildrenWithTag(v, V::TAG_ROUND_CHIP).empty());
    EXPECT_FALSE(pChip->IsShown());
    EXPECT_EQ(0, pChip->GetAmount());
    // The arrival of another type leaves this chip alone.
    pChip->MoveBet(CCPoint(0, 0), CCPoint(1, 1), 0, true);
    v->OnChipArrived(nullptr, reinterpret_cast<void*>(intptr_t(7)));
    v->OnChipArrived(nullptr, reinterpret_cast<void*>(intptr_t(2)));
    EXPECT_EQ(1u, ChildrenWithTag(v, V::TAG_ROUND_CHIP).size());
}

TEST_F(ShViewTest, HandDisplaysDrawTheirCardsAndTheHoleCard) {
    RecordingShView* v = m_pView;
    CShowHandCardView* pHand = v->m_pCardView[0];
    pHand->PeekHoleCard(true);  // an empty hand: nothing
    EXPECT_TRUE(SeatCards(v, 0).empty());
    pHand->SetHoleCard(0x11);
    EXPECT_EQ(std::vector<BYTE>{0x11}, pHand->Cards());
    EXPECT_TRUE(SeatCards(v, 0).empty());  // nothing redrawn
    const BYTE more[] = {0x22, 0x33};
    pHand->AddCards(more, 2);
    EXPECT_EQ((std::vector<std::string>{"ShowhandCardBack.png", "hongtao_02.png", "heitao_03.png"}), SeatCards(v, 0));
    pHand->SetHoleCard(0x0C);
    EXPECT_EQ((std::vector<BYTE>{0x0C, 0x22, 0x33}), pHand->Cards());
    pHand->SetHoleShown(true);
    EXPECT_EQ("fangkuai_12.png", SeatCards(v, 0).at(0));
    pHand->RedrawHidden();
    EXPECT_EQ("ShowhandCardBack.png", SeatCards(v, 0).at(0));
    // All backs lose the values: only a card set again shows.
    pHand->ShowAllBacks();
    pHand->SetHoleShown(true);
    EXPECT_EQ(std::vector<std::string>(3, "ShowhandCardBack.png"), SeatCards(v, 0));
    pHand->SetHoleCard(0x3E);
    pHand->SetHoleShown(true);
    EXPECT_EQ((std::vector<std::string>{"xiaowang.png", "ShowhandCardBack.png", "ShowhandCardBack.png"}),
              SeatCards(v, 0));
    EXPECT_EQ(XY(660, 620), XY(v->getChildByTag(V::TAG_CARDS_SEAT0 + 3)->getPosition()));
    EXPECT_FLOAT_EQ(0.7f, v->getChildByTag(V::TAG_CARDS_SEAT0 + 3)->getScale());
    pHand->Clear();
    EXPECT_TRUE(SeatCards(v, 0).empty());
    EXPECT_TRUE(pHand->Cards().empty());

    struct Card {
        BYTE card;
        const char* frame;
    };
    const Card cards[] = {
        {0x00, "ShowhandCardBack.png"}, {0x01, "fangkuai_01.png"}, {0x0A, "fangkuai_10.png"},
        {0x19, "meihua_09.png"},        {0x2D, "hongtao_13.png"},  {0x3C, "heitao_12.png"},
        {0x4E, "xiaowang.png"},         {0x4F, "dawang.png"},      {0x0E, "xiaowang.png"},
        {0x3F, "dawang.png"},           {0x41, "ShowhandCardBack.png"}, {0x50, "ShowhandCardBack.png"},
        {0x10, "ShowhandCardBack.png"}, {0xFD, "ShowhandCardBack.png"},
    };
    for (const Card& c : cards) EXPECT_EQ(c.frame, pHand->CardSprite(c.card)) << int(c.card);
}

// Every picture and sound of a whole hand is there: no placeholder, no silence.
TEST_F(ShViewTest, AWholeHandFindsEveryPictureAndSound) {
    RecordingShView* v = m_pView;
    cocos2d::clearMissingResourceNames();
    v->Scene(0, Bytes());
    ASSERT_TRUE(v->Feed(SH_SUB_S_GAME_START, GameStart(0x3D, kOwnChair, 10000, 1000, 0, 100, 0x21, 0x0A)));
    advance(1.0f);
    v->Press(v->m_pBtnPass);
    ASSERT_TRUE(v->Feed(SH_SUB_S_ADD_SCORE, AddScore(kOwnChair, kOtherChair, 0, 0)));
    ASSERT_TRUE(v->Feed(SH_SUB_S_ADD_SCORE, AddScore(kOtherChair, kOwnChair, 200, 200)));
    v->Press(v->m_pBtnFollow);
    ASSERT_TRUE(v->Feed(SH_SUB_S_ADD_SCORE, AddScore(kOwnChair, SH_NO_CHAIR, 200, 200)));
    ASSERT_TRUE(v->Feed(SH_SUB_S_SEND_CARD, SendCard(3000, kOwnChair, 0, 1, 0x05, 0x3C)));
    advance(1.0f);
    v->Press(v->m_pBtnLook);
    ASSERT_TRUE(v->Feed(SH_SUB_S_SHOW_CARD, Look(kOtherChair)));
    advance(1.2f);
    v->Press(v->m_pBtnShowHand);
    ASSERT_TRUE(v->Feed(SH_SUB_S_ADD_SCORE, AddScore(kOwnChair, kOtherChair, 9700, 9700, 1)));
    ASSERT_TRUE(v->Feed(SH_SUB_S_ADD_SCORE, AddScore(kOtherChair, SH_NO_CHAIR, 9700, 9700, 1)));
    ASSERT_TRUE(v->Feed(SH_SUB_S_SEND_CARD, SendCard(10000, SH_NO_CHAIR, 0, 2, 0x09, 0x4E, 0x2B, 0x4F)));
    advance(1.0f);
    ASSERT_TRUE(v->Feed(SH_SUB_S_GIVE_UP, GiveUp(kOtherChair)));
    ASSERT_TRUE(v->Feed(SH_SUB_S_GAME_END, GameEnd(10000, -10000, 0x3D, 0x07)));
    advance(1.0f);
    ASSERT_TRUE(v->Feed(SH_SUB_S_GAME_END, GameEnd(-10, 10, 0x3D, 0x07)));
    advance(1.0f);
    for (int i = 0; i < 10; ++i) {
        m_pOther->cbUserStatus = 3;
        v->OnUserStatus(m_pOther, kOtherChair, true);
    }
    v->Press(v->m_pBtnStart);
    const std::set<std::string> missing = cocos2d::missingResourceNames();
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}

}  // namespace
