/*
 * Fills the request records that the client sends to the lobby. Each builder zeroes the whole
 * record first, so reserved fields and the unused ends of texts go out as zero, and then sets ids,
 * amounts and texts. Typed passwords and the device identifier go in as MD5 texts, while an
 * already stored bank password is copied as it is. Nothing is sent here: the caller passes the
 * finished record and its size to the socket, as LobbySocketSink::OnSignInInfo does.
 */
#include "NetCommands.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "MD5.h"
#include "WireReader.h"

// Nine characters and the NUL fit the smallest channel field, which has 12 bytes; a longer
// identifier than 11 would be cut.
const char* const kLobbyChannelID = "ch0000001";

namespace {

const int FACE_COUNT = 12;

// MD5 of the device identifier, or nothing (the field stays zero) without one.
void DigestDeviceID(char (&szField)[33], const char* pszDeviceID) {
    // Writes nothing without an identifier, so the record must be zeroed before the call. A digest
    // of 32 hex digits and its NUL fills the 33 bytes exactly.
    if (pszDeviceID != nullptr && pszDeviceID[0] != '\0') MD5String(pszDeviceID, szField);
}

}  // namespace

void BuildLogonRequest(CMD_MB_LogonRequest& Request, const char* pszAccount, const char* pszPassword,
                       const char* pszDeviceID) {
    std::memset(&Request, 0, sizeof(Request));
    Request.wFixedZero = 0;
    Request.dwClientVersion = LOGON_CLIENT_VERSION;
    Request.cbClientKind = LOGON_CLIENT_KIND;
    CopyFieldText(Request.szChannel, kLobbyChannelID);
    DigestDeviceID(Request.szDeviceMD5, pszDeviceID);
    CopyFieldText(Request.szAccount, pszAccount);
    // A null password is digested as an empty text, so this field holds a digest in any case,
    // unlike the device field.
    MD5String(pszPassword != nullptr ? pszPassword : "", Request.szPasswordMD5);
}

void BuildRegisterRequest(CMD_MB_RegisterRequest& Request, const char* pszAccount, const char* pszPassword,
                          const char* pszNumber, const char* pszDeviceID) {
    std::memset(&Request, 0, sizeof(Request));
    Request.wFixedZero = 0;
    Request.dwClientVersion = REGISTER_CLIENT_VERSION;
    Request.cbClientKind = REGISTER_CLIENT_KIND;
    const char* pszPass = pszPassword != nullptr ? pszPassword : "";
    MD5String(pszPass, Request.szPasswordMD5);
    // Both password fields get the digest of the same text; the form's password is not asked for
    // twice here.
    MD5String(pszPass, Request.szSecondPasswordMD5);
    // Integer draws: a face of 0-11 and a gender of 0 or 1, never out of range.
    Request.wFaceID = static_cast<WORD>(std::rand() % FACE_COUNT);
    Request.cbGender = static_cast<BYTE>(std::rand() % 2);
    DigestDeviceID(Request.szDeviceMD5, pszDeviceID);
    CopyFieldText(Request.szAccount, pszAccount);
    CopyFieldText(Request.szNickName, pszAccount);
    CopyFieldText(Request.szChannel, kLobbyChannelID);
    CopyFieldText(Request.szChannel2, kLobbyChannelID);
    CopyFieldText(Request.szNumber, pszNumber != nullptr && pszNumber[0] != '\0' ? pszNumber : "0");
}

void BuildFreeGoldInfoQuery(CMD_GP_FreeGoldInfoQuery& Request, DWORD dwUserID, unsigned int nNumber) {
    std::memset(&Request, 0, sizeof(Request));
    // The prefix and at most ten digits of a 32-bit number fit the 33 bytes with room to spare.
    std::snprintf(Request.szMachineID, sizeof(Request.szMachineID), "111111111111%u", nNumber);
    Request.dwUserID = dwUserID;
}

void BuildFreeGoldRequest(CMD_GP_FreeGoldRequest& Request, DWORD dwUserID, const char* pszDeviceID) {
    std::memset(&Request, 0, sizeof(Request));
    DigestDeviceID(Request.szDeviceMD5, pszDeviceID);
    Request.dwUserID = dwUserID;
}

void BuildSaveScore(CMD_GP_SaveScore& Request, DWORD dwUserID, WORD wKindID, int64 lScore) {
    std::memset(&Request, 0, sizeof(Request));
    Request.dwUserID = dwUserID;
    Request.wKindID = wKindID;
    Request.lScore = lScore;
}

void BuildTakeScore(CMD_GP_TakeScore& Request, DWORD dwUserID, WORD wKindID, int64 lScore, const char* pszInsurePass) {
    std::memset(&Request, 0, sizeof(Request));
    Request.dwUserID = dwUserID;
    Request.wKindID = wKindID;
    Request.lScore = lScore;
    // Copied without hashing: the caller passes a digest, and a second MD5 would no longer match
    // it.
    CopyFieldText(Request.szInsurePass, pszInsurePass);
}

void BuildTransferScore(CMD_GP_TransferScore& Request, DWORD dwUserID, int64 lScore, const char* pszInsurePass,
                        const char* pszTargetID) {
    std::memset(&Request, 0, sizeof(Request));
    Request.dwUserID = dwUserID;
    Request.lScore = lScore;
    CopyFieldText(Request.szInsurePass, pszInsurePass);
    CopyFieldText(Request.szTargetID, pszTargetID);
}

void BuildVerifyInsurePass(CMD_GP_VerifyInsurePass& Request, DWORD dwUserID, const char* pszPassword) {
    std::memset(&Request, 0, sizeof(Request));
    Request.dwUserID = dwUserID;
    MD5String(pszPassword != nullptr ? pszPassword : "", Request.szPassMD5);
}

void BuildModifyInsurePass(CMD_GP_ModifyInsurePass& Request, DWORD dwUserID, const char* pszNewPassword,
                           const char* pszOldPassword) {
    std::memset(&Request, 0, sizeof(Request));
    Request.dwUserID = dwUserID;
    // New comes before old, in the parameters as in the record. Both are plain text pointers, so
    // the compiler would not notice a swap.
    MD5String(pszNewPassword != nullptr ? pszNewPassword : "", Request.szNewPass);
    MD5String(pszOldPassword != nullptr ? pszOldPassword : "", Request.szOldPass);
}

void BuildQueryScore(CMD_GP_QueryScore& Request, DWORD dwUserID, const char* pszServiceKey) {
    std::memset(&Request, 0, sizeof(Request));
    Request.dwUserID = dwUserID;
    CopyFieldText(Request.szServiceKey, pszServiceKey);
}
