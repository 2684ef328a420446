/*
 * Defines the shared constants that other code reads by index: image name stems, message formats,
 * resolutions and button positions. The header has to be included here, because its extern
 * declarations give these const objects external linkage; without them each would be private to
 * this unit and users would fail to link. An array given fewer entries than its size is silently
 * filled up with empty strings, so size and contents must change together.
 */
#include "ResourceNames.h"

using cocos2d::CCPoint;
using cocos2d::CCSize;

const tagResource kResourcePhone = {CCSize(480, 320), "iphone"};
const tagResource kResourcePad = {CCSize(1024, 768), "ipad"};
const tagResource kResourcePadHD = {CCSize(2048, 1536), "ipadhd"};

// Positions written as offsets from 1280 and 768, such as those in kPlainButtonPos, assume this
// size and must change with it.
const CCSize kDesignSize(1280, 768);

const std::string kSymbolStateName[5] = {"normal", "gray", "shake", "flash", "anim"};
const std::string kResultImageName[3] = {"compare.png", "winscore.png", "congratulation.png"};
const std::string kGamePlistName[2] = {"GameBack.plist", "ui_view.plist"};
const std::string kMenuButtonName[8] = {"bt_menu", "bt_help", "bt_pay",  "bt_rank",
                                        "bt_set",  "bt_shop", "bt_task", "bt_person_info"};
const std::string kFunButtonName[2] = {"bt_fun_bet", "bt_fun"};
const std::string kCompareButtonName[3] = {"bt_score", "bt_compare", "bt_continue"};
const std::string kSlotButtonName[6] = {"bt_bet",   "bt_select_line", "bt_max_start",
                                        "bt_start", "bt_bet_view",    "bt_select_line_view"};
const std::string kTaskButtonName[2] = {"bt_task_close", "bt_task_receive"};
const std::string kSendButtonName[2] = {"bt_send_record", "bt_send"};
const std::string kPayWayButtonName[6] = {"bt_single_pay", "bt_login_net",  "bt_gopay",
                                          "bt_SMPay",      "bt_other_pay", "bt_free_gold"};
const std::string kEarnButtonName[3] = {"bt_daily_task", "bt_earn_gold", "bt_InviteFriends"};

// Five entries, 4 to 8, share the stem "bt_buy", so the index and not the name tells those buttons
// apart. The numbered runs follow a fixed offset: pay_gold_n is at 12 + n and pay_coins_n at 21 +
// n, for n from 0 to 8. Inserting an entry earlier would shift both runs.
const std::string kShopButtonName[30] = {
    "bt_task_close", "bt_buy_record", "bt_gold",     "bt_coins",     "bt_buy",       "bt_buy",
    "bt_buy",        "bt_buy",        "bt_buy",      "bt_restore",   "bt_Invite",    "bt_300_coins",
    "pay_gold_0",    "pay_gold_1",    "pay_gold_2",  "pay_gold_3",   "pay_gold_4",   "pay_gold_5",
    "pay_gold_6",    "pay_gold_7",    "pay_gold_8",  "pay_coins_0",  "pay_coins_1",  "pay_coins_2",
    "pay_coins_3",   "pay_coins_4",   "pay_coins_5", "pay_coins_6",  "pay_coins_7",  "pay_coins_8",
};

const std::string kBuySuccessButtonName[3] = {"bt_back", "bt_buy_record", "bt_buy_again"};
const std::string kConfirmButtonName[2] = {"bt_confirm", "bt_cancel1"};
const std::string kRecordButtonName[2] = {"bt_person_buy_record", "bt_person_send_record"};
const std::string kModeButtonName[2] = {"bt_win_login", "bt_continue_single"};
const std::string kInviteButtonName[9] = {"bt_uc_invited",   "bt_uc_ainvited", "bt_uc_uinvited",
                                          "bt_uc_invited_done", "bt_uc_back",  "bt_uc_confirm",
                                          "bt_uc_cancel",    "bt_uc_unchecked", "bt_uc_checked"};
// These are printf formats with different arguments: the first two take two longs, the third a
// long, a C string and a long. The arguments must match the chosen index.
const std::string kWinBroadcastFormat[3] = {
    "游客%ld在网络版中押中四连线，获得价值￥%ld的黄金。",
    "游客%ld在网络版中押中小玛丽，获得价值￥%ld的黄金。",
    "游客%ld在网络版中运气爆发，获得%s全盘奖，获得价值￥%ld的黄金。",
};
const std::string kTaskReceiveImage[1] = {"get_task_receive"};
const std::string kPlainButtonName[3] = {"bt_plain_close", "bt_left_arrow", "bt_right_arrow"};

// Close button at the top right, arrows at the middle of the sides, for a 124 x 57 button.
const CCPoint kPlainButtonPos[3] = {
    CCPoint(1280 - 45 - 124 / 2.0f, 768 - 15 - 57 / 2.0f),
    CCPoint(5 + 124 / 2.0f, 768 / 2.0f),
    CCPoint(1280 - 5 - 124 / 2.0f, 768 / 2.0f),
};

const std::string kSetupName[5] = {"SOUND", "SHAKE", "LINE_PROMPT", "LOCALPUSH", "ABOUT"};
const std::string kPayOkName[1] = {"pay_ok"};
const std::string kInviteName[1] = {"bt_invite"};
const std::string kBuyName[1] = {"bt_buy"};
const std::string kPayResultName[2] = {"pay_ok", "pay_cancel"};
const std::string kBuyChoiceName[2] = {"bt_buy_0", "bt_buy_1"};
const std::string kSetupTitle[3] = {"声音", "震动", "关于"};
