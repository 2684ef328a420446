/*
 * Pins the shared name tables and layout constants to fixed values, so that a moved entry, a
 * changed size or a shifted position fails here. It reads constants only and needs no running
 * engine.
 */
#include <gtest/gtest.h>

#include <string>

#include "ResourceNames.h"

// Dialogs look names up by index, so the positions matter.
TEST(ResourceNames, IndexedEntries) {
    // Stops the test on a wrong size, so the reads below stay inside the array.
    ASSERT_EQ(30u, sizeof(kShopButtonName) / sizeof(kShopButtonName[0]));
    EXPECT_EQ("bt_task_close", kShopButtonName[0]);
    EXPECT_EQ("bt_coins", kShopButtonName[3]);
    for (int i = 4; i <= 8; ++i) EXPECT_EQ("bt_buy", kShopButtonName[i]) << i;
    EXPECT_EQ("bt_restore", kShopButtonName[9]);
    EXPECT_EQ("bt_300_coins", kShopButtonName[11]);
    // Two runs of nine names end the table: 12 to 20 for gold and 21 to 29 for coins, which gives
    // the 30 entries.
    for (int i = 0; i <= 8; ++i) {
        EXPECT_EQ("pay_gold_" + std::to_string(i), kShopButtonName[12 + i]);
        EXPECT_EQ("pay_coins_" + std::to_string(i), kShopButtonName[21 + i]);
    }
    EXPECT_EQ("SOUND", kSetupName[0]);  // the vibration switch's key suffix
    EXPECT_EQ("ABOUT", kSetupName[4]);
    EXPECT_EQ("bt_cancel1", kConfirmButtonName[1]);
    EXPECT_EQ("\xE9\x9C\x87\xE5\x8A\xA8", kSetupTitle[1]);  // 震动
}

TEST(ResourceNames, Geometry) {
    EXPECT_TRUE(kDesignSize.equals(cocos2d::CCSize(1280, 768)));
    EXPECT_TRUE(kResourcePad.size.equals(cocos2d::CCSize(1024, 768)));
    EXPECT_STREQ("ipad", kResourcePad.directory);
    EXPECT_STREQ("iphone", kResourcePhone.directory);
    EXPECT_TRUE(kResourcePadHD.size.equals(cocos2d::CCSize(2048, 1536)));
    EXPECT_TRUE(kPlainButtonPos[0].equals(cocos2d::CCPoint(1173, 724.5f)));
    EXPECT_TRUE(kPlainButtonPos[1].equals(cocos2d::CCPoint(67, 384)));
    EXPECT_TRUE(kPlainButtonPos[2].equals(cocos2d::CCPoint(1213, 384)));
}
