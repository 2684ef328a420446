// The bank dialog and the bank-password dialog without a lobby: the layout and the icon grid,
// the tabs, the amount buttons, the game selection, the record rows, what the lobby sink's
// answers do to the open bank, and that a closed or destroyed bank is never reached again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameBank.h"
#include "GameBankPass.h"
#include "LobbyLayer.h"
#include "LobbySocketSink.h"
#include "MD5.h"
#include "NetCommands.h"
#include "../net/loopback_peer.h"
#include "bank_test_support.h"

using namespace cocos2d;
using namespace cocos2d::extension;
using namespace banktest;
using screentest::Pos;
using testsupport::advance;
using testsupport::tick;

namespace {

// The bank's screens over a lobby that takes the requests and never answers (a lobby that can't
// be reached at all ends every request in the hall's message, see the hall layer's tests).
class BankTest : public halltest::HallTest {
protected:
    // The listener must be up before the client is pointed at it. The balance of 1234567 given
    // here is what the label checks below expect to see as 1,234,567. The records and the waiting
    // password digest are globals that an earlier test may have filled.
    void SetUp() override {
        HallTest::SetUp();
        ASSERT_TRUE(m_SilentLobby.Ok());
        PointLobbyAt(m_SilentLobby.Port());
        screentest::LoadHallSheets();
        LogOnPlayer(10001, 210001, 1234567);
        g_GlobalUnits.m_vecSendRecord.clear();
        std::memset(g_GlobalUnits.m_szBankPass, 0, sizeof(g_GlobalUnits.m_szBankPass));
    }
    // The globals are emptied here as well, so that no test in the same program starts with the
    // functions shown or with records of this one.
    void TearDown() override {
        g_GlobalUnits.m_vecSendRecord.clear();
        g_GlobalUnits.m_bFunctionVisible = false;
        std::memset(g_GlobalUnits.m_szBankPass, 0, sizeof(g_GlobalUnits.m_szBankPass));
        HallTest::TearDown();
    }

    loopback::Listener m_SilentLobby;

    // The bank as the hall opens it: on the scene, registered with the lobby sink.
    GameBank* Open() {
        // Registering with the sink is what lets the tests feed lobby answers to this bank. The
        // backend's records are cleared last, so sounds counted later are those of the test's own
        // taps.
        GameBank* pBank = GameBank::create(m_pScene);
        EXPECT_NE(pBank, nullptr);
        LobbySocketSink::GetInstance()->SetBankLayer(pBank);
        tick(0);
        testsupport::nullBackend()->clearRecords();
        return pBank;
    }

    // The hall without its login screen.
    LobbyLayer* Hall() {
        LobbyLayer* pHall = LobbyLayer::create(m_pScene);
        tick(0);
        // The login screen is closed only if the hall put one up. The time that follows lets it go
        // before a test taps the hall's buttons.
        if (g_pLoginLayer != nullptr) g_pLoginLayer->CloseLogin();
        advance(0.3f);
        testsupport::nullBackend()->clearRecords();
        return pHall;
    }

    // A missing icon gives "(none)", so a failed comparison shows that it was missing instead of
    // crashing. Ask only for kinds the bank has: for the others the tag is 0, and that is the tag
    // of an amount button.
    static std::string IconPos(GameBank* pBank, int nKind) {
        CCNode* pIcon = pBank->getChildByTag(GameBank::GetGamePageTag(nKind));
        return pIcon != nullptr ? Pos(pIcon->getPosition()) : "(none)";
    }
    // Goes through the whole range of icon tags, so an icon that should not be there is counted
    // too.
    static int Icons(GameBank* pBank) {
        int n = 0;
        for (int nTag = GameBank::kTagFirstIcon; nTag <= GameBank::kTagLastIcon; ++nTag)
            n += pBank->getChildByTag(nTag) != nullptr;
        return n;
    }
    static std::string MarkPos(GameBank* pBank) {
        CCNode* pMark = pBank->getChildByTag(GameBank::kTagSelectMark);
        return pMark != nullptr ? Pos(pMark->getPosition()) : "(none)";
    }
    // Counts the children with a tag, where getChildByTag stops at the first. It is what shows
    // that a tab or marker was replaced and not added a second time. A node without children may
    // have no array at all.
    static int Tagged(CCNode* pParent, int nTag) {
        int n = 0;
        if (CCArray* pChildren = pParent->getChildren())
            for (unsigned int i = 0; i < pChildren->count(); ++i)
                n += static_cast<CCNode*>(pChildren->objectAtIndex(i))->getTag() == nTag;
        return n;
    }
};

// Card games come first and the other games after them, each group in the order of the server's
// list. Five icons make a row, 120 apart from x 700, and rows go down by 135 from y 490. In the
// last case 2008 is the eleventh icon: index 10 gives row 2, column 0, so (700, 220). Kinds the
// bank does not know, such as 0 and 9, get no icon and leave no gap.
TEST_F(BankTest, IconGridPlacesCardGamesFirstInRowsOfFive) {
    struct Case {
        std::vector<WORD> kinds;
        std::vector<std::pair<int, std::string>> icons;  // kind, position
    } const cases[] = {
        {{2003, 159, 2010}, {{159, "(700, 490)"}, {2010, "(820, 490)"}, {2003, "(940, 490)"}}},
        {{0, 9}, {}},
        {{163, 166, 160, 165, 2010, 159}, {{2010, "(1180, 490)"}, {159, "(700, 355)"}}},
        {{164, 163, 166, 160, 165, 2010}, {{2010, "(1180, 490)"}, {164, "(700, 355)"}}},
        {{1002, 2012, 2011, 2009, 2008, 2007, 2004, 2003, 1003, 164, 2010, 165, 160, 166, 163, 159},
         {{2010, "(700, 490)"}, {163, "(1180, 490)"}, {159, "(700, 355)"}, {1002, "(820, 355)"},
          {2008, "(700, 220)"}, {164, "(700, 85)"}}},
    };
    for (const Case& c : cases) {
        SetKinds(c.kinds);
        GameBank* pBank = Open();
        size_t nBankKinds = 0;
        // A kind the bank has no icon for gives tag 0. The expected number is thus taken from the
        // same mapping the bank uses, while the positions are written out by hand.
        for (WORD k : c.kinds) nBankKinds += GameBank::GetGamePageTag(k) != 0;
        EXPECT_EQ(Icons(pBank), static_cast<int>(nBankKinds)) << c.kinds.size() << " kinds";
        for (const auto& icon : c.icons) EXPECT_EQ(IconPos(pBank, icon.first), icon.second) << "kind " << icon.first;
        // Closed before the next case, or two banks with the same tags would stand on the scene.
        pBank->Close();
        tick(0);
    }
}

// Opening must drop the score carried in the globals, since no game is selected yet for it to
// belong to. The bank balance is kept and shown.
TEST_F(BankTest, OpensOnTheSavePageWithTheCarriedScoreCleared) {
    g_GlobalUnits.GetGlobalUserData().lScore = 500;
    GameBank* pBank = Open();
    EXPECT_EQ(g_GlobalUnits.GetGlobalUserData().lScore, 0);
    EXPECT_EQ(pBank->getZOrder(), 10);
    EXPECT_EQ(pBank->m_nCurPage, GameBank::kPageSave);
    EXPECT_EQ(LabelText(pBank, GameBank::kTagBankScoreLabel), "1,234,567");
    EXPECT_EQ(LabelText(pBank, GameBank::kTagGameScoreLabel), "0");
    ASSERT_NE(pBank->m_pSaveEdit, nullptr);
    // The buttons of the other pages exist from the start and are only hidden. The text fields
    // work differently: they are made for the page shown and removed with it.
    EXPECT_TRUE(pBank->m_pSaveMenu->isVisible() && pBank->m_pWithdrawMenu->isVisible() &&
                pBank->m_pSaveAllMenu->isVisible());
    EXPECT_FALSE(pBank->m_pGiftMenu->isVisible() || pBank->m_pCheckNameMenu->isVisible() ||
                 pBank->m_pModifyPassMenu->isVisible());
    EXPECT_FALSE(pBank->getChildByTag(GameBank::kTagRecordTable)->isVisible());
    // Tags 0 to 7 are the amount buttons and the two fill buttons. On this page they stand in two
    // rows, 130 apart for the first three.
    const std::pair<int, const char*> places[] = {{4, "(140, 290)"}, {5, "(270, 290)"}, {2, "(400, 290)"},
                                                  {3, "(140, 200)"}, {0, "(270, 200)"}, {1, "(400, 200)"},
                                                  {7, "(540, 290)"}, {6, "(540, 200)"}};
    for (const auto& place : places) EXPECT_EQ(Pos(pBank->getChildByTag(place.first)->getPosition()), place.second);

    // Without the hall's functions only the save tab exists; the other tabs' places do nothing.
    EXPECT_TRUE(screentest::ShowsFrame(pBank->getChildByTag(30), "SaveBtn1.png"));
    // The flag was not set before opening, so the tabs were not made at all rather than hidden.
    // Taps at their places must then change no page and play no sound.
    for (int nTag : {31, 32, 33}) EXPECT_EQ(pBank->getChildByTag(nTag), nullptr);
    for (int nPage : {1, 2, 3}) TapTab(nPage);
    EXPECT_EQ(pBank->m_nCurPage, GameBank::kPageSave);
    EXPECT_EQ(halltest::EffectsPlayed("buttonMusic.mp3"), 0);
    pBank->Close();
}

// Goes through the four pages in turn and back to the first. What must be checked at each step is
// both sides of the change: the new page's fields and buttons are there, and those of the page
// left are gone or hidden.
TEST_F(BankTest, TabsSwitchPages) {
    // Has to be set before the bank opens, since the tabs are made only when the hall's functions
    // are visible.
    g_GlobalUnits.m_bFunctionVisible = true;
    SetKinds({159});
    GameBank* pBank = Open();
    for (int nTag : {31, 32, 33}) EXPECT_NE(pBank->getChildByTag(nTag), nullptr);

    // The tab of the page shown: nothing, not even the sound.
    TapTab(0);
    EXPECT_EQ(halltest::EffectsPlayed("buttonMusic.mp3"), 0);

    TapTab(1);
    EXPECT_EQ(pBank->m_nCurPage, GameBank::kPageSend);
    EXPECT_EQ(halltest::EffectsPlayed("buttonMusic.mp3"), 1);
    EXPECT_TRUE(screentest::ShowsFrame(pBank->getChildByTag(GameBank::kTagPageBack), "SendBack.png"));
    // The pointer must be null as well as the child gone. Code that reads the field through the
    // pointer would otherwise reach a removed node.
    EXPECT_EQ(pBank->m_pSaveEdit, nullptr);
    EXPECT_EQ(pBank->getChildByTag(GameBank::kTagSaveEdit), nullptr);
    ASSERT_NE(pBank->m_pReceiverEdit, nullptr);
    ASSERT_NE(pBank->m_pGiftEdit, nullptr);
    EXPECT_EQ(LabelText(pBank, GameBank::kTagSendBankLabel), "1,234,567");
    EXPECT_FALSE(pBank->getChildByTag(GameBank::GetGamePageTag(159))->isVisible());
    // The same six amount buttons as on the save page, moved into one row. They are not made anew
    // under other tags, so code that looks them up by tag works on both pages.
    const std::pair<int, const char*> places[] = {{4, "(290, 210)"}, {5, "(425, 210)"}, {2, "(560, 210)"},
                                                  {3, "(700, 210)"}, {0, "(830, 210)"}, {1, "(960, 210)"}};
    for (const auto& place : places) {
        EXPECT_EQ(Pos(pBank->getChildByTag(place.first)->getPosition()), place.second);
        EXPECT_TRUE(pBank->getChildByTag(place.first)->isVisible());
    }
    // The two buttons that fill in a whole balance belong to the save page only.
    EXPECT_FALSE(pBank->getChildByTag(6)->isVisible() || pBank->getChildByTag(7)->isVisible());
    // The old tab is back to its plain look, the new one selected.
    EXPECT_TRUE(screentest::ShowsFrame(pBank->getChildByTag(30), "SaveBtn.png"));
    // A tab changes its look by being replaced under its tag. One left behind would stay hidden
    // from getChildByTag, so the children are counted.
    EXPECT_EQ(Tagged(pBank, 30), 1);

    TapTab(2);
    EXPECT_EQ(pBank->m_nCurPage, GameBank::kPageRecord);
    // The bank opens at order 10 and the record page lowers it to 1. Showing another page does not
    // raise it again.
    EXPECT_EQ(pBank->getZOrder(), 1);
    EXPECT_TRUE(pBank->getChildByTag(GameBank::kTagRecordTable)->isVisible());
    EXPECT_NE(pBank->getChildByTag(GameBank::kTagRecordTitle), nullptr);
    EXPECT_EQ(pBank->getChildByTag(GameBank::kTagPageBack), nullptr);
    // Hidden, not removed: a lookup by tag still has to find all eight.
    for (int nTag = 0; nTag < 8; ++nTag) EXPECT_FALSE(pBank->getChildByTag(nTag)->isVisible()) << nTag;

    TapTab(3);
    EXPECT_EQ(pBank->m_nCurPage, GameBank::kPagePassword);
    EXPECT_EQ(pBank->getZOrder(), 1);  // stays where the record page put it
    EXPECT_FALSE(pBank->getChildByTag(GameBank::kTagRecordTable)->isVisible());
    EXPECT_EQ(pBank->getChildByTag(GameBank::kTagRecordTitle), nullptr);
    EXPECT_TRUE(pBank->m_pModifyPassMenu->isVisible());
    // Letters and digits only; 15, 10 and 10 of them.
    TypeKeys(pBank->m_pOldPassEdit, "abc-DEF_1234567890xyz");
    TypeKeys(pBank->m_pNewPassEdit, "abcdefghijklmn");
    TypeKeys(pBank->m_pConfirmPassEdit, "x.y.z");
    EXPECT_EQ(Text(pBank->m_pOldPassEdit), "abcDEF123456789");
    EXPECT_EQ(Text(pBank->m_pNewPassEdit), "abcdefghij");
    EXPECT_EQ(Text(pBank->m_pConfirmPassEdit), "xyz");

    TapTab(0);
    EXPECT_EQ(pBank->m_nCurPage, GameBank::kPageSave);
    EXPECT_EQ(pBank->m_pOldPassEdit, nullptr);
    EXPECT_TRUE(pBank->getChildByTag(GameBank::GetGamePageTag(159))->isVisible());
    // Four taps changed the page. The first one, on the tab already shown, made no sound.
    EXPECT_EQ(halltest::EffectsPlayed("buttonMusic.mp3"), 4);
    pBank->Close();
}

// The same button tapped again adds its amount, while another button starts from its own amount.
// The bank thus has to remember which button was last, not only what the field holds.
TEST_F(BankTest, AmountButtonsAddOnRepeatAndStartOverOnAnother) {
    g_GlobalUnits.m_bFunctionVisible = true;
    GameBank* pBank = Open();
    // Each row is one tap and the field after it. The third row has 3000000, and the 500 Wan
    // button then gives 5000000, not 8000000. The game score is 0 because opening the bank cleared
    // it.
    struct Step {
        int nTag;
        const char* pszField;
    } const steps[] = {
        {GameBank::kTagAmount100Wan, "1000000"},   {GameBank::kTagAmount100Wan, "2000000"},
        {GameBank::kTagAmount100Wan, "3000000"},   {GameBank::kTagAmount500Wan, "5000000"},
        {GameBank::kTagAmount500Wan, "10000000"},  {GameBank::kTagAmount1Yi, "100000000"},
        {GameBank::kTagAllBankScore, "1234567"},   {GameBank::kTagAllGameScore, "0"},
        {GameBank::kTagAmount5000Wan, "50000000"}, {GameBank::kTagAmount1000Wan, "10000000"},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(screentest::TapItem(pBank, step.nTag));
        EXPECT_EQ(Text(pBank->m_pSaveEdit), step.pszField) << "button " << step.nTag;
    }
    // Sums stop where the field's ten digits end: the field keeps the last amount that fits.
    for (int i = 0; i < 19; ++i) screentest::TapItem(pBank, GameBank::kTagAmount5Yi);
    EXPECT_EQ(Text(pBank->m_pSaveEdit), "9500000000");
    screentest::TapItem(pBank, GameBank::kTagAmount5Yi);
    EXPECT_EQ(Text(pBank->m_pSaveEdit), "9500000000");
    // A balance of more digits than the field holds is not shown cut; a negative one is 0.
    g_GlobalUnits.GetGlobalUserData().lBankScore = 12345678901LL;
    screentest::TapItem(pBank, GameBank::kTagAllBankScore);
    EXPECT_EQ(Text(pBank->m_pSaveEdit), "9500000000");
    g_GlobalUnits.GetGlobalUserData().lScore = -20;
    screentest::TapItem(pBank, GameBank::kTagAllGameScore);
    EXPECT_EQ(Text(pBank->m_pSaveEdit), "0");
    // The odd balances are put back before the send page is built from them.
    g_GlobalUnits.GetGlobalUserData().lScore = 0;
    g_GlobalUnits.GetGlobalUserData().lBankScore = 1234567;

    // On the send page the amounts go to the gift field; the fill buttons have no effect there.
    TapTab(1);
    screentest::TapItem(pBank, GameBank::kTagAmount1Yi);
    screentest::TapItem(pBank, GameBank::kTagAmount1Yi);
    EXPECT_EQ(Text(pBank->m_pGiftEdit), "200000000");
    for (int nTag : {GameBank::kTagAllBankScore, GameBank::kTagAllGameScore}) {
        EXPECT_FALSE(pBank->getChildByTag(nTag)->isVisible());
        // A hidden button can't be tapped, so the handler is called directly. It has to check the
        // page itself and not rely on the button being out of reach.
        pBank->OnMenuClick(screentest::FindItem(pBank, nTag));
    }
    EXPECT_EQ(Text(pBank->m_pGiftEdit), "200000000");
    EXPECT_EQ(Text(pBank->m_pReceiverEdit), "");
    pBank->Close();
}

// A selection is a stored kind and a marker over its icon, and the two can part: the kind may be
// set without an icon to mark. The test follows both through taps, the sink's call and page
// changes.
TEST_F(BankTest, IconsSelectAGameOnlyOnTheSavePage) {
    g_GlobalUnits.m_bFunctionVisible = true;
    // Kind 0 has no icon, so the grid holds two: 159 at x 700 and 163 at x 820.
    SetKinds({159, 163, 0});
    GameBank* pBank = Open();
    EXPECT_EQ(MarkPos(pBank), "(none)");
    // 0 means that no game is chosen yet, which is also why there is no marker.
    EXPECT_EQ(pBank->m_nKindID, 0u);

    ASSERT_TRUE(screentest::TapItem(pBank, GameBank::GetGamePageTag(159)));
    EXPECT_EQ(pBank->m_nKindID, 159u);
    // The marker stands 12 above the centre of its icon, which is at (700, 490).
    EXPECT_EQ(MarkPos(pBank), "(700, 502)");
    EXPECT_EQ(halltest::EffectsPlayed("buttonMusic.mp3"), 1);
    ASSERT_TRUE(screentest::TapItem(pBank, GameBank::GetGamePageTag(163)));
    // Choosing the same game again must not leave a second marker, as the count below shows.
    ASSERT_TRUE(screentest::TapItem(pBank, GameBank::GetGamePageTag(163)));
    EXPECT_EQ(pBank->m_nKindID, 163u);
    EXPECT_EQ(MarkPos(pBank), "(820, 502)");
    EXPECT_EQ(Tagged(pBank, GameBank::kTagSelectMark), 1);

    // The lobby sink's selection: a kind without an icon is stored and moves no marker.
    LobbySocketSink::GetInstance()->SelectBankGame("", 2010);
    EXPECT_EQ(pBank->m_nKindID, 2010u);
    EXPECT_EQ(MarkPos(pBank), "(820, 502)");
    pBank->SelectGame(159);
    EXPECT_EQ(MarkPos(pBank), "(700, 502)");

    // Another page: an icon's tag selects nothing.
    TapTab(1);
    EXPECT_FALSE(pBank->getChildByTag(GameBank::kTagSelectMark)->isVisible());
    // The icon is hidden here, so the handler is called directly. 159 has to stay selected, or the
    // save page would come back with another game than the one marked.
    pBank->OnMenuClick(screentest::FindItem(pBank, GameBank::GetGamePageTag(163)));
    EXPECT_EQ(pBank->m_nKindID, 159u);
    TapTab(0);
    EXPECT_TRUE(pBank->getChildByTag(GameBank::kTagSelectMark)->isVisible());
    pBank->Close();
}

// Checks the rows without drawing the table: the cells are made by hand and filled by the same
// method for each index. A record's kind decides the word and the sign, so the amount itself is
// stored positive for gifts made and received alike.
TEST_F(BankTest, RecordRowsShowGiftsAndReceipts) {
    auto record = [](WORD wKind, int64 lAmount, const char* pszName) {
        tagSendRecord r;
        std::memset(&r, 0, sizeof(r));
        r.wKind = wKind;
        r.lAmount = lAmount;
        CopyFieldText(r.szNickName, pszName);
        CopyFieldText(r.szDate, "2024-5-17");
        CopyFieldText(r.szTime, "9:5:3");
        return r;
    };
    GameBank* pBank = Open();
    // The third record has a kind that is neither 3 nor 4. Its row shows no word and an empty
    // amount, and the 500 does not appear, but date, time and name do.
    g_GlobalUnits.m_vecSendRecord = {record(3, 1234567, "演示玩家二"), record(4, 1234567, "演示玩家三"),
                                     record(7, 500, "某人")};
    EXPECT_EQ(pBank->numberOfCellsInTableView(pBank->m_pTableView), 3u);
    EXPECT_EQ(pBank->tableCellSizeForIndex(pBank->m_pTableView, 0).width, 1200);
    EXPECT_EQ(pBank->tableCellSizeForIndex(pBank->m_pTableView, 0).height, 100);

    struct Row {
        const char* pszWord;
        const char* pszAmount;
        const char* pszName;
    } const rows[] = {{"赠送", "-1,234,567", "演示玩家二"}, {"收到", "1,234,567", "演示玩家三"}, {nullptr, "", "某人"}};
    for (int i = 0; i < 3; ++i) {
        CCTableViewCell* pCell = CCTableViewCell::create();
        pBank->MakeRecordCell(pCell, i);
        EXPECT_EQ(screentest::SpritesOf(pCell, "Banktable_line.png").size(), 1u);
        EXPECT_EQ(screentest::LabelsOf(pCell, "2024-5-17").size(), 1u);
        EXPECT_EQ(screentest::LabelsOf(pCell, "9:5:3").size(), 1u);
        for (const char* pszWord : {"赠送", "收到"}) {
            // The null test comes first, since a std::string must not be compared with a null
            // pointer. Looking for both words in each row also catches a row that shows the wrong
            // one or both.
            const size_t nWanted = rows[i].pszWord != nullptr && std::string(pszWord) == rows[i].pszWord ? 1 : 0;
            EXPECT_EQ(screentest::LabelsOf(pCell, pszWord).size(), nWanted) << i << " " << pszWord;
        }
        // For the unknown kind this looks for the empty text and wants exactly one such label. So
        // the amount label is still made, while no empty label stands in for the missing word.
        ASSERT_EQ(screentest::LabelsOf(pCell, rows[i].pszAmount).size(), 1u) << i;
        EXPECT_EQ(Pos(screentest::LabelsOf(pCell, rows[i].pszAmount)[0]->getPosition()), "(750, 45)");
        ASSERT_EQ(screentest::LabelsOf(pCell, rows[i].pszName).size(), 1u) << i;
        EXPECT_EQ(screentest::Rgb(screentest::LabelsOf(pCell, rows[i].pszName)[0]->getColor()), 0x06EBFF);
    }
    // A row past the records keeps its line only.
    CCTableViewCell* pCell = CCTableViewCell::create();
    // Index 3 is one past the last of three records, as can happen when the list gets shorter
    // while the table still asks for a row. The method has to check the index before it reads the
    // record.
    pBank->MakeRecordCell(pCell, 3);
    EXPECT_EQ(pCell->getChildrenCount(), 1u);
    pBank->Close();
}

// The sink and the hall each keep a plain pointer to the open bank. Both must be cleared however
// the bank goes, or the next lobby answer would be handed to a destroyed layer. The test takes the
// two ways in turn: the close button, and removal by the scene.
TEST_F(BankTest, AClosedOrDestroyedBankIsNeverReachedAgain) {
    LobbyLayer* pHall = Hall();
    pHall->ShowBank();
    GameBank* pBank = pHall->m_pGameBank;
    ASSERT_NE(pBank, nullptr);
    EXPECT_EQ(LobbySocketSink::GetInstance()->GetBankLayer(), pBank);
    // Closing clears the game score just as opening does, so the amount does not stay behind in
    // the globals.
    g_GlobalUnits.GetGlobalUserData().lScore = 777;
    ASSERT_TRUE(screentest::TapItem(pBank, GameBank::kTagClose));
    EXPECT_EQ(halltest::EffectsPlayed("buttonMusic.mp3"), 1);
    EXPECT_EQ(g_GlobalUnits.GetGlobalUserData().lScore, 0);
    EXPECT_EQ(LobbySocketSink::GetInstance()->GetBankLayer(), nullptr);
    EXPECT_EQ(pHall->m_pGameBank, nullptr);
    EXPECT_TRUE(screentest::All<GameBank>(m_pScene).empty());

    // Taken away without its close button: the sink forgets it all the same, and a late
    // answer reaches only the hall.
    pHall->ShowBank();
    // Bypasses Close, so clearing the pointers has to happen as the layer leaves the scene or is
    // destroyed. Only the hall's pointer still names the bank here, and the checks below expect it
    // to be null afterwards.
    m_pScene->removeChild(pHall->m_pGameBank, true);
    tick(0);
    EXPECT_EQ(LobbySocketSink::GetInstance()->GetBankLayer(), nullptr);
    EXPECT_EQ(pHall->m_pGameBank, nullptr);
    // A bank result with its first byte set to 1. It must still be accepted as a valid answer when
    // there is no bank, and must put up no box.
    std::vector<BYTE> result(17, 0);
    result[0] = 1;
    result[1] = 0x10;
    EXPECT_TRUE(FeedLobby(MAINID_GP_MOBILE, SUBID_GP_BANK_RESULT, result));
    EXPECT_TRUE(halltest::Boxes(m_pScene).empty());
}

// Feeds answers to an open bank, directly or through the sink, and checks which page it ends on.
// An answer may change the page under the player, so the widgets of the old page must not be used
// after it.
TEST_F(BankTest, LobbyAnswersRebuildTheOpenPage) {
    g_GlobalUnits.m_bFunctionVisible = true;
    GameBank* pBank = Open();

    // Success on the record page comes back to the send page; failure changes no page.
    TapTab(2);
    // Called without going through the sink. A failure leaves the player where he was, with the
    // failure text in a box.
    pBank->OnOperateResult(false, 0);
    EXPECT_EQ(pBank->m_nCurPage, GameBank::kPageRecord);
    ASSERT_EQ(halltest::Boxes(m_pScene).size(), 1u);
    EXPECT_EQ(halltest::Boxes(m_pScene)[0].text, "操作失败！");
    EXPECT_EQ(halltest::Boxes(m_pScene)[0].face, 1);
    g_GlobalUnits.GetGlobalUserData().lBankScore = 5000;
    // The balance is set before the call, because the send page is built anew and takes its label
    // from the globals.
    pBank->OnOperateResult(true, 0);
    EXPECT_EQ(pBank->m_nCurPage, GameBank::kPageSend);
    EXPECT_EQ(LabelText(pBank, GameBank::kTagSendBankLabel), "5,000");
    // Still one box: the success text has taken the place of the failure text, which nobody
    // closed.
    ASSERT_EQ(halltest::Boxes(m_pScene).size(), 1u);
    EXPECT_EQ(halltest::Boxes(m_pScene)[0].text, "操作成功！");
    pBank->CloseAlertMessage();

    // The receiver lookup answers: the name, or the lobby's text, in red.
    std::vector<BYTE> found = {1};
    const std::string strName = "演示玩家二";
    found.insert(found.end(), strName.begin(), strName.end());
    found.push_back(0);
    EXPECT_TRUE(FeedLobby(MAINID_GP_MOBILE, SUBID_GP_RECEIVER_RESULT, found));
    EXPECT_EQ(LabelText(pBank, GameBank::kTagReceiverName), strName);
    EXPECT_EQ(pBank->m_strReceiverName, strName);
    // The pointer is used again after the second answer, so the label has to be updated in place
    // and not made anew.
    auto* pName = static_cast<CCLabelTTF*>(pBank->getChildByTag(GameBank::kTagReceiverName));
    EXPECT_EQ(screentest::Rgb(pName->getColor()), 0xFFFFFF);
    // Not found, and without a text from the lobby: the bank shows its own words.
    EXPECT_TRUE(FeedLobby(MAINID_GP_MOBILE, SUBID_GP_RECEIVER_RESULT, {0}));
    EXPECT_EQ(LabelText(pBank, GameBank::kTagReceiverName), "此用户不存在");
    EXPECT_EQ(screentest::Rgb(pName->getColor()), 0xFF0000);

    // A game score answer rebuilds the save page with the new amounts.
    std::vector<BYTE> score(16, 0);
    score[0] = 0x39;  // 12345
    score[1] = 0x30;
    score[8] = 0x10;  // 10000
    score[9] = 0x27;
    EXPECT_TRUE(FeedLobby(MAINID_GP_USER_SERVICE, SUBID_GP_GAME_SCORE, score));
    // The send page was showing, so the answer has also changed the page.
    EXPECT_EQ(pBank->m_nCurPage, GameBank::kPageSave);
    EXPECT_EQ(LabelText(pBank, GameBank::kTagGameScoreLabel), "12,345");
    EXPECT_EQ(LabelText(pBank, GameBank::kTagBankScoreLabel), "10,000");
    // No name label on this page: the name is not taken.
    pBank->SetReceiverName("某人", ccc3(255, 255, 255));
    // The text of the failed lookup is still stored. A name that can't be shown must not replace
    // it, or a later gift question could name someone the player never saw.
    EXPECT_EQ(pBank->m_strReceiverName, "此用户不存在");
    pBank->Close();
}

// Whether the button asks for the password depends on one flag in the globals. The typed
// password's digest waits in another field until the lobby accepts it, and the silent lobby leaves
// it waiting, which lets the test look at it.
TEST_F(BankTest, TheHallAsksForTheBankPasswordUntilItIsAccepted) {
    LobbyLayer* pHall = Hall();
    halltest::TapAt(halltest::ButtonCentre(pHall, kHallBankButtonTag));
    std::vector<GameBankPass*> dialogs = screentest::All<GameBankPass>(m_pScene);
    ASSERT_EQ(dialogs.size(), 1u);
    GameBankPass* pPass = dialogs[0];
    EXPECT_EQ(pHall->m_pBankPass, pPass);
    EXPECT_EQ(pPass->getZOrder(), 10);
    EXPECT_TRUE(screentest::All<GameBank>(m_pScene).empty());

    // At most 16 letters or digits, shown masked.
    TypeKeys(pPass->m_pPassEdit, "Ab1!@#cdefghijklmnopq");
    // The filter works before the limit: "!@#" is dropped, and of the 18 characters left the first
    // 16 end at the letter o. Text gives what was typed, while getString gives what the screen
    // shows.
    EXPECT_EQ(Text(pPass->m_pPassEdit), "Ab1cdefghijklmno");
    EXPECT_EQ(std::string(pPass->m_pPassEdit->getString()), std::string(16, '*'));

    // Cancel leaves the waiting digest alone.
    CopyFieldText(g_GlobalUnits.m_szBankPass, "waiting");
    ASSERT_TRUE(screentest::TapItem(pPass, GameBankPass::kCancelTag));
    EXPECT_STREQ(g_GlobalUnits.m_szBankPass, "waiting");
    EXPECT_TRUE(screentest::All<GameBankPass>(m_pScene).empty());
    // The hall has to let go of the dialog here too, since the next tap on the button opens a new
    // one.
    EXPECT_EQ(pHall->m_pBankPass, nullptr);

    // Confirm without a lobby: the digest waits, nothing opens, the dialog is gone. An empty
    // password is hashed like any other.
    for (const char* pszPassword : {"123456", ""}) {
        halltest::TapAt(halltest::ButtonCentre(pHall, kHallBankButtonTag));
        ASSERT_EQ(screentest::All<GameBankPass>(m_pScene).size(), 1u);
        pPass = screentest::All<GameBankPass>(m_pScene)[0];
        if (*pszPassword) TypeKeys(pPass->m_pPassEdit, pszPassword);
        ASSERT_TRUE(screentest::TapItem(pPass, GameBankPass::kConfirmTag));
        char szDigest[33];
        MD5String(pszPassword, szDigest);
        // The digest is stored, not the typed text. The bank stays closed because only the lobby's
        // acceptance opens it.
        EXPECT_STREQ(g_GlobalUnits.m_szBankPass, szDigest);
        EXPECT_TRUE(screentest::All<GameBankPass>(m_pScene).empty());
        EXPECT_TRUE(screentest::All<GameBank>(m_pScene).empty());
    }

    // Accepted once in this login: the button opens the bank at once.
    g_GlobalUnits.m_bBankUnlocked = true;
    halltest::TapAt(halltest::ButtonCentre(pHall, kHallBankButtonTag));
    EXPECT_TRUE(screentest::All<GameBankPass>(m_pScene).empty());
    ASSERT_EQ(screentest::All<GameBank>(m_pScene).size(), 1u);
    pHall->m_pGameBank->Close();
}

}  // namespace
