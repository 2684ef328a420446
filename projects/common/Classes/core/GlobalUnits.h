// The process-wide state of the client: the logged-in player, the remembered accounts,
// the room's seats, the lists the lobby sends, the purchase and phone-status records and
// the server list. One object, g_GlobalUnits, lives from before main to the end.
#pragma once

#include <cstddef>
#include <vector>

#include "BaseTypes.h"
#include "LocalData.h"
#include "ServerListManager.h"

struct tagRoomUserData;

// The logged-in player.
struct tagSelfUserData {
    WORD wFaceID;            // head picture id
    WORD wGender;            // 1 selects the second set of head pictures
    DWORD dwUserID;          // key of every request
    DWORD dwGameID;          // id shown to the player
    DWORD dwLogonValue1;
    DWORD dwLogonValue2;
    char szAccount[32];
    char szNickName[32];
    char szServiceKey[33];   // sent with the user id in the lobby's mobile requests
    char szSignature[32];
    BYTE cbAccountType;      // 4 guest, 1 normal account
    int64 lScore;            // the score carried into games
    int64 lBankScore;        // the bank balance
    int64 lRoomValue1;
    int64 lRoomValue2;
    int64 lRoomValue3;
    int64 lRoomValue4;
};

// A login account.
struct tagAccountInfo {
    char szAccount[32];
    char szPassword[33];
    BYTE cbSavePassword;  // 1 = remember the password
};
static_assert(sizeof(tagAccountInfo) == 66, "tagAccountInfo is 66 bytes");

#pragma pack(push, 1)

// A task; sorted by its id.
struct EveryTaskDef {
    WORD wTaskID;
    BYTE cbTaskData[269];  // not interpreted by the client
    BYTE cbTaskStatus;     // 1 finished (reward available), 2 reward received, other: in progress
    int64 lTaskGoal;
    int64 lTaskProgress;
};

// One rank-list entry, as the lobby sends it.
struct tagRankItem {
    WORD wFaceID;
    WORD wGender;
    WORD wListType;  // 0 = rank list 0, other = rank list 1
    char szNickName[32];
    int64 lRankValue;
    int64 lRankGameID;
    char szRankText[12];
    char szSignature[128];
};

// One gift or transfer record.
struct tagSendRecord {
    DWORD dwGameID;       // game id of the other party
    char szNickName[48];
    int64 lAmount;
    char szDate[32];      // "%d-%d-%d"
    char szTime[32];      // "%d:%d:%d"
    WORD wKind;           // 3 given by the player, 4 received
};

// A record of the lobby's mobile-item reply, kept unchanged.
struct tagMobileItem {
    BYTE cbData[136];
};

#pragma pack(pop)

static_assert(sizeof(EveryTaskDef) == 288, "EveryTaskDef is 288 bytes");
static_assert(sizeof(tagRankItem) == 194, "tagRankItem is 194 bytes on the wire");
static_assert(sizeof(tagSendRecord) == 126, "tagSendRecord is 126 bytes");
static_assert(sizeof(tagMobileItem) == 136, "tagMobileItem is 136 bytes on the wire");

// An announcement of the hall's marquee.
struct tagNoticeItem {
    char szText[256];
    int nShowOnce;  // 1 = removed after it has been shown once
};

// An invitation entry of the shop.
struct tagInviteItem {
    char szName[32];
    char szPhone[16];
    BYTE cbReceived;  // 1 = reward received
};
static_assert(sizeof(tagInviteItem) == 49, "tagInviteItem is 49 bytes");

// Orders two tasks by id (unsigned 16-bit).
bool ComparisonID(EveryTaskDef a, EveryTaskDef b);

// Size of the room's chair table.
constexpr WORD kMaxTableUserItems = 200;

class GlobalUnits {
public:
    GlobalUnits();
    ~GlobalUnits();
    GlobalUnits(const GlobalUnits&) = delete;
    GlobalUnits& operator=(const GlobalUnits&) = delete;

    tagSelfUserData& GetGlobalUserData() { return m_UserData; }
    DWORD GetUserID() const { return m_UserData.dwUserID; }

    // Level 1 to 12 of a score.
    BYTE GetUserLevel(int64 lScore) const;

    // Tasks (daily list first, then the growth list).
    EveryTaskDef* SearchTask(WORD wTaskID);
    bool SetTaskProgress(WORD wTaskID, BYTE cbStatus, int64 lProgress);
    bool IsTaskFinished(WORD wTaskID);
    void SortTaskList();

    // Rank lists.
    void AddRankItem(const tagRankItem* pItem);
    void ClearRankList();

    // Remembered accounts: the account moves to the front; up to five are persisted.
    void AddAccount(const tagAccountInfo* pAccount);
    void SaveAccountList();

    // Purchase records of the current user (user id 0 in single-player mode).
    void LoadBuyRecords();
    void SaveBuyRecords();
    void AddBuyRecord(DWORD dwUserID, WORD wPackIndex, BYTE cbCurrency, const char* pszOrderNum, int64 lAmount,
                      int64 lPrice);
    void UpdateBuyRecord(const char* pszOrderNum, const char* pszReceipt);
    bool CheckBuyRecord(const char* pszOrderNum, bool bTestOnly);
    void ClearBuyRecords();

    // Phone status and notice ids.
    void LoadPhoneStatus();
    void SavePhoneStatus();
    void SetPhoneStatusDone(const char* pszPhone);
    void ApplyPhoneStatus();
    void SaveNoticeID(int nNoticeID);
    bool IsNoticeIDKnown(int nNoticeID) const;

    // Room: local seat of a server chair, and the chair table.
    WORD ChairToViewSeat(WORD wChairID) const;
    bool SetUserInfo(WORD wChairID, tagRoomUserData* pUserItem);

    tagSelfUserData m_UserData;
    std::vector<EveryTaskDef> m_vecDailyTask;
    std::vector<EveryTaskDef> m_vecGrowTask;
    std::vector<tagRankItem> m_vecRankList[2];
    std::vector<tagMobileItem> m_vecMobileItem;
    float m_fSoundVolume;
    float m_fMusicVolume;
    bool m_bVibrate;
    std::vector<tagBuyRecord> m_vecBuyRecord;
    std::vector<tagInviteItem> m_vecInviteItem;
    std::vector<tagPhoneStatus> m_vecPhoneStatus;
    std::vector<int> m_vecNoticeID;
    std::vector<tagSendRecord> m_vecSendRecord;
    CServerListManager m_ServerListManager;
    std::vector<tagAccountInfo> m_vecAccount;
    bool m_bSingleMode;
    tagRoomUserData* m_pTableUserItem[kMaxTableUserItems];
    WORD m_wChairCount;
    WORD m_wTableCount;
    WORD m_wMeChairID;
    std::vector<tagNoticeItem> m_vecNotice;
    int m_nNoticeIndex;
    bool m_bSecurityInfoSet;
    tagAccountInfo m_LoginAccount;
    bool m_bHallEntered;
    char m_szInsurePass[33];
    char m_szBankPass[33];
    bool m_bBankUnlocked;
    char m_szNewSignature[128];
    int m_nSignInDay[31];
    std::int32_t m_nPraiseTaskState;
    std::int32_t m_bSignedToday;
    int m_nSignInDayIndex;
    std::int32_t m_nPraiseCount;
    bool m_bFunctionVisible;
    char m_szTablePass[33];
    bool m_bQueryingScore;
    int m_nQueryKindIndex;
    std::vector<int64> m_vecKindScore;
    bool m_bTransferring;
    int m_nPendingTransfer;

private:
    // The purchase-record file of the current user.
    DWORD BuyRecordUserID() const { return m_bSingleMode ? 0 : GetUserID(); }
};

extern GlobalUnits g_GlobalUnits;
