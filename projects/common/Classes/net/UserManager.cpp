/*
 * Decodes a user-come message into a flat record and keeps the room's records as heap objects
 * owned through a vector of pointers. Lookups scan that vector from the oldest entry, and a
 * returned pointer stays valid while other users come and go, because only the vector's slots
 * move. Nothing here locks, so calls must not overlap between threads.
 */
#include "UserManager.h"

#include <cassert>
#include <cstring>

#include "RecvPacketHelper.h"

// Expands its argument before assert sees it, so the message names the condition as compiled.
#define USER_LIST_ASSERT(cond) assert(cond)

bool ReadRoomUserData(const void* pData, WORD wDataSize, tagRoomUserData& UserData) {
    if (pData == nullptr || wDataSize < sizeof(tagUserInfoHead)) return false;
    // The bytes may sit at any address, so the head is copied out instead of being read through a
    // cast pointer.
    tagUserInfoHead Head;
    std::memcpy(&Head, pData, sizeof(Head));

    // Clearing first leaves the nickname empty when no nickname block follows.
    std::memset(&UserData, 0, sizeof(UserData));
    UserData.dwUserID = Head.dwUserID;
    UserData.dwGameID = Head.dwGameID;
    UserData.wTableID = Head.wTableID;
    UserData.wChairID = Head.wChairID;
    UserData.cbUserStatus = Head.cbUserStatus;
    UserData.wFaceID = Head.wFaceID;
    UserData.wGender = Head.cbGender;
    UserData.cbUserClass = Head.cbUserClass;
    UserData.lScore = Head.lScore;
    UserData.lBankScore = Head.lBankScore;

    // The length check above keeps this subtraction from wrapping: a 100-byte message leaves 43
    // bytes of blocks, a 57-byte one leaves 0.
    CRecvPacketHelper Helper(static_cast<const BYTE*>(pData) + sizeof(tagUserInfoHead),
                             static_cast<WORD>(wDataSize - sizeof(tagUserInfoHead)));
    tagDescribeBlock Describe;
    for (;;) {
        const void* pBlock = Helper.GetData(Describe);
        // Type 0 ends the walk; blocks of other unused types, and nicknames over 32 bytes, are
        // passed over.
        if (Describe.wDataDescribe == 0) break;
        if (Describe.wDataDescribe == DTP_USER_NICKNAME && Describe.wDataSize <= USER_NICKNAME_BLOCK_MAX) {
            if (pBlock != nullptr) std::memcpy(UserData.szNickName, pBlock, Describe.wDataSize);
            // A full 32-byte block fills the array, so its last byte gives way to the terminator
            // and 31 remain.
            UserData.szNickName[sizeof(UserData.szNickName) - 1] = 0;
        }
    }
    return true;
}

CUserManager::~CUserManager() { ClearUserItems(); }

tagRoomUserData* CUserManager::AddUserItem(const tagRoomUserData& UserData) {
    if (tagRoomUserData* pExisting = FindUserByUserID(UserData.dwUserID)) return pExisting;
    tagRoomUserData* pUserData = new tagRoomUserData(UserData);
    m_vecUserData.push_back(pUserData);
    return pUserData;
}

bool CUserManager::DeleteUserItem(tagRoomUserData* pUserData) {
    // Only the id is read, so a copy of the record works as well; the listed record itself is gone
    // afterwards.
    return pUserData != nullptr && DeleteUserItemByUserID(pUserData->dwUserID);
}

bool CUserManager::DeleteUserItemByUserID(DWORD dwUserID) {
    for (auto it = m_vecUserData.begin(); it != m_vecUserData.end(); ++it) {
        if ((*it)->dwUserID == dwUserID) {
            delete *it;
            // Erasing invalidates the iterator, hence the immediate return. Later records move
            // down one position, which matters to a caller stepping through EnumUserItem.
            m_vecUserData.erase(it);
            return true;
        }
    }
    return false;
}

// The result is true even when a null argument means nothing was written.
bool CUserManager::UpdateUserItemScore(tagRoomUserData* pUserData, const int64* pUserScore) {
    USER_LIST_ASSERT(pUserScore!=NULL);
    if (pUserData != nullptr && pUserScore != nullptr) pUserData->lScore = *pUserScore;
    return true;
}

bool CUserManager::UpdateUserItemStatus(tagRoomUserData* pUserData, const tagUserStatus* pUserStatus) {
    USER_LIST_ASSERT(pUserStatus!=NULL);
    if (pUserData != nullptr && pUserStatus != nullptr) {
        pUserData->wTableID = pUserStatus->wTableID;
        pUserData->wChairID = pUserStatus->wChairID;
        pUserData->cbUserStatus = pUserStatus->cbUserStatus;
    }
    return true;
}

tagRoomUserData* CUserManager::EnumUserItem(WORD wEnumIndex) {
    USER_LIST_ASSERT(m_vecUserData.size() > wEnumIndex);
    return wEnumIndex < m_vecUserData.size() ? m_vecUserData[wEnumIndex] : nullptr;
}

tagRoomUserData* CUserManager::FindUserByUserID(DWORD dwUserID) {
    for (tagRoomUserData* pUserData : m_vecUserData)
        if (pUserData->dwUserID == dwUserID) return pUserData;
    return nullptr;
}

// The oldest match wins. Users without a seat share 0xFFFF for table and chair, so asking for that
// pair finds the first unseated user.
tagRoomUserData* CUserManager::FindUserByTableChair(WORD wTableID, WORD wChairID) {
    for (tagRoomUserData* pUserData : m_vecUserData)
        if (pUserData->wTableID == wTableID && pUserData->wChairID == wChairID) return pUserData;
    return nullptr;
}

bool CUserManager::ClearUserItems() {
    for (tagRoomUserData* pUserData : m_vecUserData) delete pUserData;
    m_vecUserData.clear();
    return true;
}
