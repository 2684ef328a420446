// Shared resource-name tables and screen geometry. Entries are looked up by index,
// so their order is part of their meaning. A button name is the stem of its image
// names ("_normal.png" and "_click.png" are appended by the caller).
#pragma once

#include <string>

#include "CCGeometry.h"

// One entry of the resolution table: a screen size and the resource directory for it.
struct tagResource {
    cocos2d::CCSize size;
    char directory[100];
};

extern const tagResource kResourcePhone;  // 480 x 320, "iphone"
extern const tagResource kResourcePad;    // 1024 x 768, "ipad"
extern const tagResource kResourcePadHD;  // 2048 x 1536, "ipadhd"

// Design resolution of every screen.
extern const cocos2d::CCSize kDesignSize;

extern const std::string kSymbolStateName[5];
extern const std::string kResultImageName[3];
extern const std::string kGamePlistName[2];
extern const std::string kMenuButtonName[8];
extern const std::string kFunButtonName[2];
extern const std::string kCompareButtonName[3];
extern const std::string kSlotButtonName[6];
extern const std::string kTaskButtonName[2];
extern const std::string kSendButtonName[2];
extern const std::string kPayWayButtonName[6];
extern const std::string kEarnButtonName[3];
extern const std::string kShopButtonName[30];  // the shop dialog's buttons
extern const std::string kBuySuccessButtonName[3];
extern const std::string kConfirmButtonName[2];  // the bank's buttons
extern const std::string kRecordButtonName[2];
extern const std::string kModeButtonName[2];
extern const std::string kInviteButtonName[9];
extern const std::string kWinBroadcastFormat[3];
extern const std::string kTaskReceiveImage[1];
extern const std::string kPlainButtonName[3];
extern const cocos2d::CCPoint kPlainButtonPos[3];  // positions of the kPlainButtonName buttons
extern const std::string kSetupName[5];            // key suffixes of the setup flags
extern const std::string kPayOkName[1];            // the purchase-success dialog's buttons
extern const std::string kInviteName[1];           // the invitation dialog's buttons
extern const std::string kBuyName[1];
extern const std::string kPayResultName[2];
extern const std::string kBuyChoiceName[2];
extern const std::string kSetupTitle[3];  // row titles of the settings dialog
