// Shared pieces of the bank tests: the kind list of the server list, the player as the logon
// leaves him, and taps on the bank's tabs, buttons and fields where they are drawn.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CursorTextField.h"
#include "GameBank.h"
#include "GlobalUnits.h"
#include "WireReader.h"
#include "hall_test_support.h"
#include "screens_test_support.h"

namespace banktest {

inline void SetKinds(const std::vector<WORD>& kinds) {
    std::vector<tagGameKind> records(kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i) {
        std::memset(&records[i], 0, sizeof(records[i]));
        records[i].wKindID = kinds[i];
    }
    g_GlobalUnits.m_ServerListManager.InsertGameKind(records.data(), static_cast<WORD>(records.size()));
}

inline std::string Text(CursorTextField* pField) { return pField != nullptr ? pField->GetInputText() : "(none)"; }

inline std::string LabelText(cocos2d::CCNode* pParent, int nTag) {
    auto* pLabel = dynamic_cast<cocos2d::CCLabelTTF*>(pParent->getChildByTag(nTag));
    return pLabel != nullptr ? pLabel->getString() : std::string("(none)");
}

// The tab of a page, where the player sees it.
inline void TapTab(int nPage) {
    static const float xs[4] = {154, 431, 706, 981};
    testsupport::tap(xs[nPage], 708);
}

// Taps the field open and types the text one key at a time.
inline void TypeKeys(CursorTextField* pField, const std::string& strText) {
    ASSERT_NE(pField, nullptr);
    halltest::TapAt(halltest::FieldPoint(pField));
    for (char c : strText) testsupport::typeText(std::string(1, c));
}

// The player as the logon leaves him, the bank password accepted.
inline void LogOnPlayer(DWORD dwUserID, DWORD dwGameID, int64 lBankScore) {
    tagSelfUserData& user = g_GlobalUnits.GetGlobalUserData();
    user.dwUserID = dwUserID;
    user.dwGameID = dwGameID;
    user.lBankScore = lBankScore;
    user.lScore = 0;
    CopyFieldText(user.szNickName, "演示玩家一");
}

}  // namespace banktest
