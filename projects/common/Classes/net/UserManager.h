// The room's users: the user-come record, the room's copy of each user and the list of them.
#pragma once

#include <cstddef>
#include <vector>

#include "BaseTypes.h"

#pragma pack(push, 1)
// Fixed part of the user-come message; tagged extension blocks follow it.
struct tagUserInfoHead {
    DWORD dwGameID;
    DWORD dwUserID;
    WORD wFaceID;
    BYTE cbUnused1[4];
    BYTE cbGender;      // 1: head picture from the second set
    BYTE cbUserClass;   // 6: nickname drawn in the special style
    WORD wTableID;      // 0xFFFF: no table
    WORD wChairID;      // 0xFFFF: no chair
    BYTE cbUserStatus;
    int64 lScore;
    int64 lBankScore;
    DWORD dwUnused2[5];
};
#pragma pack(pop)
static_assert(sizeof(tagUserInfoHead) == 57, "tagUserInfoHead is 57 bytes on the wire");

// Extension block types of the user-come message.
const WORD DTP_USER_NICKNAME = 10;  // nickname text, at most 32 bytes
const size_t USER_NICKNAME_BLOCK_MAX = 32;

// One user present in the room.
struct tagRoomUserData {
    WORD wFaceID;
    DWORD dwUserID;
    DWORD dwGameID;
    char szNickName[32];  // zero-terminated
    WORD wGender;
    BYTE cbUserClass;
    int64 lBankScore;
    int64 lScore;
    WORD wTableID;
    WORD wChairID;
    BYTE cbUserStatus;
};

// Argument of CUserManager::UpdateUserItemStatus.
struct tagUserStatus {
    WORD wTableID;
    WORD wChairID;
    BYTE cbUserStatus;
};

// Builds the record of a user-come message: the 57-byte head, then the extension data up to
// wDataSize, of which a nickname block of at most 32 bytes is used (its 32nd byte becomes 0).
// False, with UserData untouched, when the message is shorter than the head.
bool ReadRoomUserData(const void* pData, WORD wDataSize, tagRoomUserData& UserData);

class CUserManager {
public:
    CUserManager() {}
    ~CUserManager();

    // Appends an owned copy; a user already in the list is returned unchanged instead.
    tagRoomUserData* AddUserItem(const tagRoomUserData& UserData);
    // Frees and removes the record with the same user id; false when there is none.
    bool DeleteUserItem(tagRoomUserData* pUserData);
    bool DeleteUserItemByUserID(DWORD dwUserID);
    bool UpdateUserItemScore(tagRoomUserData* pUserData, const int64* pUserScore);
    bool UpdateUserItemStatus(tagRoomUserData* pUserData, const tagUserStatus* pUserStatus);
    // The record at that position; null (and an assertion in debug builds) beyond the count.
    tagRoomUserData* EnumUserItem(WORD wEnumIndex);
    tagRoomUserData* FindUserByUserID(DWORD dwUserID);
    tagRoomUserData* FindUserByTableChair(WORD wTableID, WORD wChairID);
    // Frees every record; every pointer handed out before becomes invalid.
    bool ClearUserItems();
    size_t GetUserCount() const { return m_vecUserData.size(); }

    CUserManager(const CUserManager&) = delete;
    CUserManager& operator=(const CUserManager&) = delete;

    // Owned records in the order they were added.
    std::vector<tagRoomUserData*> m_vecUserData;
};
