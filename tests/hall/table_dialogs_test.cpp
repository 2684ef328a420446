// The two table password dialogs: setting the own table's password (stored for later seat
// requests) and typing the password of a locked table; both are modal and take at most 13
// letters or digits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../net/net_sink_support.h"
#include "CursorTextField.h"
#include "GlobalUnits.h"
#include "LockPassWord.h"
#include "TableLock.h"
#include "screens_test_support.h"

using namespace cocos2d;
using namespace screentest;

namespace {

class TableDialogsTest : public nettest::NetSinkTest {
protected:
    void SetUp() override {
        NetSinkTest::SetUp();
        LoadHallSheets();
    }
    void TearDown() override {
        std::memset(g_GlobalUnits.m_szTablePass, 0, sizeof(g_GlobalUnits.m_szTablePass));
        NetSinkTest::TearDown();
    }

    static void StorePassword(const char* pszText) {
        std::memset(g_GlobalUnits.m_szTablePass, 0, sizeof(g_GlobalUnits.m_szTablePass));
        std::strncpy(g_GlobalUnits.m_szTablePass, pszText, sizeof(g_GlobalUnits.m_szTablePass) - 1);
    }
    // Taps the field open and types the text one key at a time.
    static void TypeInto(CursorTextField* pField, const std::string& strText) {
        const CCPoint p = pField->convertToWorldSpace(CCPoint(20, 10));
        testsupport::tap(p.x, p.y);
        for (char c : strText) testsupport::typeText(std::string(1, c));
    }
    bool Shown(CCNode* pDialog) { return pDialog->getParent() == m_pScene; }
};

TEST_F(TableDialogsTest, TableLockStoresOrClearsThePassword) {
    // Opened with a stored password: the field shows it and the lock is on.
    StorePassword("abc123");
    TableLock* pLock = TableLock::create(m_pScene);
    ASSERT_NE(pLock, nullptr);
    pLock->retain();
    EXPECT_EQ(pLock->getZOrder(), 10);
    EXPECT_STREQ(pLock->m_pPassEdit->GetInputText(), "abc123");
    EXPECT_TRUE(pLock->m_bLockOn);
    EXPECT_TRUE(pLock->m_pLockOnMenu->isVisible());
    EXPECT_FALSE(pLock->m_pLockOffMenu->isVisible());

    // Toggled off and cancelled: nothing changes.
    ASSERT_TRUE(TapItem(pLock, TableLock::kLockOnTag));
    EXPECT_FALSE(pLock->m_bLockOn);
    EXPECT_TRUE(pLock->m_pLockOffMenu->isVisible());
    ASSERT_TRUE(TapItem(pLock, TableLock::kCancelTag));
    EXPECT_FALSE(Shown(pLock));
    EXPECT_STREQ(g_GlobalUnits.m_szTablePass, "abc123");
    pLock->release();

    // Off and confirmed: cleared whatever the field holds.
    pLock = TableLock::create(m_pScene);
    ASSERT_TRUE(TapItem(pLock, TableLock::kLockOnTag));
    ASSERT_TRUE(TapItem(pLock, TableLock::kConfirmTag));
    EXPECT_STREQ(g_GlobalUnits.m_szTablePass, "");
    for (size_t i = 0; i < sizeof(g_GlobalUnits.m_szTablePass); ++i) EXPECT_EQ(g_GlobalUnits.m_szTablePass[i], 0);

    // On with an empty field: an empty password, the table stays unlocked.
    pLock = TableLock::create(m_pScene);
    EXPECT_FALSE(pLock->m_bLockOn);
    EXPECT_STREQ(pLock->m_pPassEdit->GetInputText(), "");
    ASSERT_TRUE(TapItem(pLock, TableLock::kLockOffTag));
    EXPECT_TRUE(pLock->m_bLockOn);
    ASSERT_TRUE(TapItem(pLock, TableLock::kConfirmTag));
    EXPECT_STREQ(g_GlobalUnits.m_szTablePass, "");

    // Typed: letters and digits only, at most 13 of them.
    pLock = TableLock::create(m_pScene);
    ASSERT_TRUE(TapItem(pLock, TableLock::kLockOffTag));
    TypeInto(pLock->m_pPassEdit, "ab-c d_123456789xyzw");
    EXPECT_STREQ(pLock->m_pPassEdit->GetInputText(), "abcd123456789");
    ASSERT_TRUE(TapItem(pLock, TableLock::kConfirmTag));
    EXPECT_STREQ(g_GlobalUnits.m_szTablePass, "abcd123456789");
}

TEST_F(TableDialogsTest, DialogsTakeEveryTouchBelowThem) {
    int nClicks = 0;
    struct Counter : public CCObject {
        int* pCount;
        void Click(CCObject*) { ++*pCount; }
    } counter;
    counter.pCount = &nClicks;
    CCMenu* pBelow = CreateMenuButton("back_normal.png", "back_click.png", CCPoint(640, 384), &counter,
                                      menu_selector(Counter::Click), 77);
    m_pScene->addChild(pBelow);
    const CCPoint p = Centre(FindItem(pBelow, 77));
    testsupport::tap(p.x, p.y);
    ASSERT_EQ(nClicks, 1);

    for (int i = 0; i < 2; ++i) {
        GameLayer* pDialog = i == 0 ? static_cast<GameLayer*>(TableLock::create(m_pScene))
                                    : static_cast<GameLayer*>(LockPassWord::create(m_pScene));
        pDialog->setVisible(false);  // even out of sight
        testsupport::tap(p.x, p.y);
        testsupport::tap(5, 5);
        EXPECT_EQ(nClicks, 1) << i;
        pDialog->removeFromParentAndCleanup(true);
    }
    testsupport::tap(p.x, p.y);
    EXPECT_EQ(nClicks, 2);
}

TEST_F(TableDialogsTest, LockPassWordSendsOnlyATypedPassword) {
    LockPassWord* pDialog = LockPassWord::create(m_pScene);
    ASSERT_NE(pDialog, nullptr);
    pDialog->SetTableChair(4, 3);
    EXPECT_EQ(pDialog->m_nTableID, 4);
    EXPECT_EQ(pDialog->m_nChairID, 3);
    // The buttons sit on the panel.
    EXPECT_NE(FindItem(pDialog, LockPassWord::kConfirmTag), nullptr);
    EXPECT_NE(FindItem(pDialog, LockPassWord::kCancelTag), nullptr);

    // Empty: the dialog closes and asks for nothing.
    pDialog->retain();
    ASSERT_TRUE(TapItem(pDialog, LockPassWord::kConfirmTag));
    EXPECT_FALSE(Shown(pDialog));
    EXPECT_FALSE(nettest::HasLoadLayer(m_pScene));
    pDialog->release();

    pDialog = LockPassWord::create(m_pScene);
    pDialog->retain();
    pDialog->SetTableChair(4, 3);
    TypeInto(pDialog->m_pPassEdit, "Pass!word_12345678");
    EXPECT_STREQ(pDialog->m_pPassEdit->GetInputText(), "Password12345");
    ASSERT_TRUE(TapItem(pDialog, LockPassWord::kConfirmTag));
    EXPECT_FALSE(Shown(pDialog));
    EXPECT_STREQ(pDialog->m_szPassword, "Password12345");
    EXPECT_TRUE(nettest::HasLoadLayer(m_pScene));
    pDialog->release();

    // Cancel only closes.
    nettest::ResetNetState();
    LoadLayer::Remove(m_pScene);
    pDialog = LockPassWord::create(m_pScene);
    pDialog->retain();
    TypeInto(pDialog->m_pPassEdit, "abc");
    ASSERT_TRUE(TapItem(pDialog, LockPassWord::kCancelTag));
    EXPECT_FALSE(Shown(pDialog));
    EXPECT_FALSE(nettest::HasLoadLayer(m_pScene));
    pDialog->release();
}

}  // namespace
