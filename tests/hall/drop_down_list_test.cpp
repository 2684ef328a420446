// The remembered-account list of the login panel, driven by taps: rows, choosing, deleting
// (also in the persisted settings) and closing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DropDownList.h"
#include "LocalData.h"
#include "hall_test_support.h"

using namespace cocos2d;
using namespace halltest;
using testsupport::advance;
using testsupport::tick;

namespace {

const int kDropDownTag = 12;

// Drives the list through taps on a real login screen. Helpers look the list and its rows up by
// tag on each call instead of keeping pointers, because a tap may remove the list or rebuild which
// row sits at an index.
class DropDownTest : public HallTest {
protected:
    // The login screen with the list opened by its button.
    DropDownList* Open() {
        m_pLogin = ShowLogin();
        TapButton(LoginPanel(m_pLogin), kLoginDropButtonTag);
        return List();
    }
    // Null once the list has closed, which is how the tests tell open from closed.
    DropDownList* List() { return dynamic_cast<DropDownList*>(m_pScene->getChildByTag(kDropDownTag)); }
    // Rows are tagged 100 plus their index, so row 2 is tag 102. The list must be open, since its
    // pointer is not checked here; an index past the last row gives null.
    CCNode* Row(int i) { return List()->getChildByTag(100 + i); }
    CCPoint RowPoint(int i) { return World(Row(i), CCPoint(100, 25)); }
    // The label is found by type, not by tag: the first text label among the row's children wins.
    // The row must exist.
    std::string RowText(int i) {
        CCArray* pChildren = Row(i)->getChildren();
        for (unsigned int k = 0; k < pChildren->count(); ++k)
            if (auto* pLabel = dynamic_cast<CCLabelTTF*>(pChildren->objectAtIndex(k))) return pLabel->getString();
        return std::string();
    }
    // The persisted list as the next start reads it.
    std::vector<std::string> Persisted() {
        // The live list is parked in a local so that loading starts from an empty vector; the
        // second swap puts it back. Without this the test would read memory instead of the
        // settings, or lose the running state.
        std::vector<tagAccountInfo> saved;
        saved.swap(g_GlobalUnits.m_vecAccount);
        LoginLayer::LoadAccounts();
        std::vector<std::string> names;
        for (const tagAccountInfo& a : g_GlobalUnits.m_vecAccount) names.push_back(a.szAccount);
        g_GlobalUnits.m_vecAccount.swap(saved);
        return names;
    }

    // Set by Open, so null until a test has called it.
    LoginLayer* m_pLogin = nullptr;
};

TEST_F(DropDownTest, FiveAccountsGiveFiveAlternatingRowsNewestOnTop) {
    Remember({Account("acct0001", "p1", true), Account("acct0002", "p2", true), Account("acct0003", "p3", true),
              Account("acct0004", "p4", true), Account("acct0005", "p5", true)});
    DropDownList* pList = Open();
    ASSERT_NE(pList, nullptr);
    EXPECT_TRUE(pList->getPosition().equals(CCPoint(640, 176)));
    EXPECT_TRUE(pList->getContentSize().equals(CCSize(285, 50)));
    for (int i = 0; i < 5; ++i) {
        auto* pRow = dynamic_cast<CCLayerColor*>(Row(i));
        ASSERT_NE(pRow, nullptr) << i;
        // Rows go downwards in steps of 50 from 189, so the fifth sits at 189 - 200 = -11.
        EXPECT_EQ(pRow->getPositionY(), 189 - 50 * i) << i;
        EXPECT_EQ(pRow->getColor().r, i % 2 == 0 ? 19 : 255) << i;
        EXPECT_EQ(pRow->getOpacity(), 235) << i;
        EXPECT_EQ(RowText(i), "acct000" + std::to_string(i + 1));
        EXPECT_NE(Row(i)->getChildByTag(200 + i), nullptr) << "delete button of row " << i;
    }
    EXPECT_EQ(Row(5), nullptr);
}

// Choosing takes account, password and save flag from the entry, with the button sound; a
// row over the password field does not open its keyboard.
TEST_F(DropDownTest, ChoosingARowFillsTheLoginPanel) {
    // The middle entry has no password and a cleared save flag, so choosing it must change all
    // three values in the panel.
    Remember({Account("acct0001", "pass01", true), Account("acct0002", "", false), Account("acct0003", "pass03", true)});
    Open();
    ASSERT_NE(List(), nullptr);
    const CCPoint overField = World(m_pLogin->m_pPasswordField, CCPoint(20, 10));
    int nRowOverField = -1;
    // A row's bounding box is in its parent's coordinates, hence the conversion into the list's
    // space before the check.
    for (int i = 0; i < 3; ++i)
        if (Row(i)->boundingBox().containsPoint(List()->convertToNodeSpace(overField))) nRowOverField = i;
    // The tap below only proves something if row 1 and the field share this point, so a changed
    // layout stops the test here.
    ASSERT_EQ(nRowOverField, 1) << "the second row lies over the password field";

    TapAt(overField);
    EXPECT_EQ(List(), nullptr);
    EXPECT_STREQ(m_pLogin->m_pAccountField->GetInputText(), "acct0002");
    EXPECT_STREQ(m_pLogin->m_pPasswordField->GetInputText(), "");
    EXPECT_FALSE(m_pLogin->m_bSavePassword);
    EXPECT_EQ(EffectsPlayed("buttonMusic.mp3"), 2);  // the drop button and the row
    testsupport::typeText("zz");
    EXPECT_STREQ(m_pLogin->m_pPasswordField->GetInputText(), "") << "the keyboard stayed closed";

    // The next tap on the field opens it again.
    TypeInto(m_pLogin->m_pPasswordField, "abc123");
    EXPECT_STREQ(m_pLogin->m_pPasswordField->GetInputText(), "abc123");

    TapButton(LoginPanel(m_pLogin), kLoginDropButtonTag);
    TapAt(RowPoint(2));
    EXPECT_STREQ(m_pLogin->m_pAccountField->GetInputText(), "acct0003");
    EXPECT_STREQ(m_pLogin->m_pPasswordField->GetInputText(), "pass03");
    EXPECT_TRUE(m_pLogin->m_bSavePassword);
}

TEST_F(DropDownTest, DeletingMovesTheRowsUpAndRewritesTheSettings) {
    Remember({Account("acct0001", "p1", true), Account("acct0002", "p2", true), Account("acct0003", "p3", true)});
    Open();
    // Drops the sound of the drop button that Open tapped, so the count of 0 below covers the
    // delete alone.
    testsupport::nullBackend()->clearRecords();
    // The delete button's tag is 200 plus the row index, here 200 + 1.
    TapButton(Row(1), 201);
    ASSERT_NE(List(), nullptr) << "the list stays open";
    EXPECT_EQ(RowText(0), "acct0001");
    EXPECT_EQ(RowText(1), "acct0003");
    EXPECT_EQ(Row(2), nullptr);
    EXPECT_EQ(Persisted(), (std::vector<std::string>{"acct0001", "acct0003"}));
    char szPassword[33];
    // Slot 1 held "p2" before; finding "p3" there shows that passwords move up together with their
    // accounts.
    GetDataPassword(szPassword, kPasswordKey[1]);
    EXPECT_STREQ(szPassword, "p3");
    EXPECT_EQ(EffectsPlayed("buttonMusic.mp3"), 0);
    EXPECT_STREQ(m_pLogin->m_pAccountField->GetInputText(), "acct0001") << "the panel is not changed";
}

TEST_F(DropDownTest, DeletingTheOnlyAccountLeavesAnEmptyListUntilTheNextTap) {
    Remember({Account("acct0001", "p1", true)});
    Open();
    TapButton(Row(0), 200);
    // Deleting the last row does not close the list; it stays open with no rows until the tap
    // below.
    ASSERT_NE(List(), nullptr);
    EXPECT_EQ(Row(0), nullptr);
    EXPECT_TRUE(Persisted().empty());
    std::string strCount;
    GetEncodedString(kUserCountKey, strCount);
    EXPECT_EQ(strCount, "0");

    // This tap must not bring back the deleted entry; it only closes the empty list.
    TapAt(CCPoint(700, 390));  // where the row was
    EXPECT_EQ(List(), nullptr);
    EXPECT_STREQ(m_pLogin->m_pAccountField->GetInputText(), "acct0001");
}

TEST_F(DropDownTest, ATapBesideTheRowsClosesQuietly) {
    Remember({Account("acct0001", "p1", true), Account("acct0002", "p2", true)});
    Open();
    testsupport::nullBackend()->clearRecords();
    TapAt(CCPoint(200, 700));
    EXPECT_EQ(List(), nullptr);
    EXPECT_EQ(EffectsPlayed("buttonMusic.mp3"), 0);
    EXPECT_STREQ(m_pLogin->m_pAccountField->GetInputText(), "acct0001");
    EXPECT_STREQ(m_pLogin->m_pPasswordField->GetInputText(), "p1");
    // The tap outside the rows must not set off a quit either.
    EXPECT_EQ(s_nQuits, 0);
}

// A list left open when its login screen went away chooses nothing.
TEST_F(DropDownTest, ClosedLoginScreenTakesNothing) {
    Remember({Account("acct0001", "p1", true), Account("acct0002", "p2", true)});
    Open();
    m_pLogin->CloseLogin();
    // Lets the closing finish, after which the global login pointer is null. From here on the test
    // leaves m_pLogin alone.
    advance(0.5f);
    ASSERT_EQ(g_pLoginLayer, nullptr);
    // The list is a child of the scene, not of the login screen, so it outlives it and can still
    // be tapped.
    ASSERT_NE(List(), nullptr);
    TapAt(RowPoint(1));
    EXPECT_EQ(List(), nullptr);
}

}  // namespace
