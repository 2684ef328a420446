/*
 * Keeps the lists and records that the client's screens share, and copies some of them to local
 * storage: accounts into numbered slots, purchase records and phone status into files. The
 * purchase and phone lists are read on demand, and a list that isn't empty counts as already read.
 * A purchase record is added with cbState 2, goes to 0 when its receipt arrives and to 1 when
 * CheckBuyRecord uses it up. UpdateBuyRecord and CheckBuyRecord search only the list in memory, so
 * LoadBuyRecords has to run before them. The room part turns server chairs into seats on the local
 * screen and holds a pointer per chair.
 */
#include "GlobalUnits.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "CommonFunction.h"

GlobalUnits g_GlobalUnits;

namespace {

// Copies a text into a fixed field, cut to fit and always terminated.
template <std::size_t N>
void CopyText(char (&szField)[N], const char* pszText) {
    // The text is passed as an argument and not as the format, so a percent sign in it is copied
    // as it stands.
    std::snprintf(szField, N, "%s", pszText ? pszText : "");
}

// Score thresholds of levels 12 down to 2.
const int64 kLevelScore[] = {100000000, 50000000, 20000000, 10000000, 5000000, 1600000,
                             800000,    400000,   100000,   10000,    1000};

}  // namespace

bool ComparisonID(EveryTaskDef a, EveryTaskDef b) { return a.wTaskID < b.wTaskID; }

GlobalUnits::GlobalUnits()
    : m_UserData(),
      m_fSoundVolume(0),
      m_fMusicVolume(0),
      m_bVibrate(false),
      m_bSingleMode(true),
      m_pTableUserItem(),
      m_wChairCount(0),
      m_wTableCount(0),
      m_wMeChairID(1),
      m_nNoticeIndex(0),
      m_bSecurityInfoSet(false),
      m_LoginAccount(),
      m_bHallEntered(false),
      m_szInsurePass(),
      m_szBankPass(),
      m_bBankUnlocked(false),
      m_szNewSignature(),
      m_nSignInDay(),
      m_nPraiseTaskState(0),
      m_bSignedToday(0),
      m_nSignInDayIndex(0),
      m_nPraiseCount(0),
      m_bFunctionVisible(false),
      m_szTablePass(),
      m_bQueryingScore(false),
      m_nQueryKindIndex(0),
      m_bTransferring(false),
      m_nPendingTransfer(0) {
    // The initializer list has zeroed the whole record; a new login starts with remembering the
    // password switched on.
    m_LoginAccount.cbSavePassword = 1;
}

GlobalUnits::~GlobalUnits() {}

BYTE GlobalUnits::GetUserLevel(int64 lScore) const {
    BYTE cbLevel = 12;
    // The thresholds fall, so the first one reached gives the highest level. A score of 450000
    // misses the seven from 100000000 to 800000, which takes the level from 12 to 5, and then
    // reaches 400000: level 5. Scores below 1000, negative ones too, end at level 1.
    for (const int64 lThreshold : kLevelScore) {
        if (lScore >= lThreshold) return cbLevel;
        --cbLevel;
    }
    return 1;
}

// ---- Tasks and rank lists -------------------------------------------------------------------

EveryTaskDef* GlobalUnits::SearchTask(WORD wTaskID) {
    // An id found in both lists gives the daily task. The result points into the vector, so it
    // must not be kept across an insertion, a removal or SortTaskList.
    for (std::vector<EveryTaskDef>* pList : {&m_vecDailyTask, &m_vecGrowTask}) {
        for (EveryTaskDef& task : *pList) {
            if (task.wTaskID == wTaskID) return &task;
        }
    }
    return nullptr;
}

bool GlobalUnits::SetTaskProgress(WORD wTaskID, BYTE cbStatus, int64 lProgress) {
    EveryTaskDef* pTask = SearchTask(wTaskID);
    if (pTask == nullptr) return false;
    pTask->lTaskProgress = lProgress;
    pTask->cbTaskStatus = cbStatus;
    // True only for status 1, a reward waiting to be fetched. A stored update with another status
    // returns false, just as an unknown id does.
    return IsTaskFinished(wTaskID);
}

bool GlobalUnits::IsTaskFinished(WORD wTaskID) {
    EveryTaskDef* pTask = SearchTask(wTaskID);
    if (pTask == nullptr) return false;
    if (pTask->cbTaskStatus == 1 || pTask->cbTaskStatus == 2) {
        // Asking also changes the task: with goal 10, progress 7 and status 1, the progress
        // becomes 10, so a finished task shows as full whatever progress was reported.
        pTask->lTaskProgress = pTask->lTaskGoal;
        return pTask->cbTaskStatus == 1;
    }
    return false;
}

void GlobalUnits::SortTaskList() {
    // Sorting moves the tasks within the vector, so a pointer got earlier from SearchTask may then
    // show another task. Tasks with equal ids may end up in either order.
    std::sort(m_vecDailyTask.begin(), m_vecDailyTask.end(), ComparisonID);
    std::sort(m_vecGrowTask.begin(), m_vecGrowTask.end(), ComparisonID);
}

void GlobalUnits::AddRankItem(const tagRankItem* pItem) {
    if (pItem == nullptr) return;
    m_vecRankList[pItem->wListType == 0 ? 0 : 1].push_back(*pItem);
}

void GlobalUnits::ClearRankList() {
    m_vecRankList[0].clear();
    m_vecRankList[1].clear();
}

// ---- Accounts ------------------------------------------------------------------------------

void GlobalUnits::AddAccount(const tagAccountInfo* pAccount) {
    if (pAccount == nullptr) return;
    // Working on a copy lets the terminators be set, and keeps the data intact when pAccount
    // points into m_vecAccount, which is rearranged below.
    tagAccountInfo account = *pAccount;
    // Texts of the record are bounded by their fields even if the caller left no NUL.
    account.szAccount[sizeof(account.szAccount) - 1] = '\0';
    account.szPassword[sizeof(account.szPassword) - 1] = '\0';

    for (auto it = m_vecAccount.begin(); it != m_vecAccount.end(); ++it) {
        if (std::strncmp(it->szAccount, account.szAccount, sizeof(account.szAccount)) == 0) {
            // Copied before the erase, which destroys the entry. The function must return after
            // the insert because the loop's iterator is no longer valid.
            tagAccountInfo found = *it;
            std::memcpy(found.szPassword, account.szPassword, sizeof(found.szPassword));
            found.cbSavePassword = account.cbSavePassword;
            m_vecAccount.erase(it);
            m_vecAccount.insert(m_vecAccount.begin(), found);
            return;
        }
    }
    m_vecAccount.insert(m_vecAccount.begin(), account);
}

void GlobalUnits::SaveAccountList() {
    // Five slots: the five most recent accounts are kept, older ones drop out of the store.
    const std::size_t nCount = std::min<std::size_t>(m_vecAccount.size(), 5);
    char szCount[32];
    std::snprintf(szCount, sizeof(szCount), "%d", static_cast<int>(nCount));
    SetDataString(szCount, kUserCountKey);

    for (std::size_t i = 0; i < nCount; ++i) {
        const tagAccountInfo& account = m_vecAccount[i];
        // One byte longer than the field and zeroed, so even a name filling all 32 characters is
        // terminated.
        char szName[sizeof(account.szAccount) + 1] = {};
        char szPassword[sizeof(account.szPassword) + 1] = {};
        std::memcpy(szName, account.szAccount, sizeof(account.szAccount));
        std::memcpy(szPassword, account.szPassword, sizeof(account.szPassword));
        SetDataString(szName, kUserNameKey[i]);
        // The slot is written in both cases: accounts change slots when one moves to the front,
        // and a skipped write would leave another account's password beside this name.
        SetDataPassword(account.cbSavePassword == 1 ? szPassword : "", kPasswordKey[i]);
        SetDataBool(account.cbSavePassword == 1, kSavePasswordKey[i]);
    }
}

// ---- Purchase records -------------------------------------------------------------------------

void GlobalUnits::LoadBuyRecords() {
    // Because a filled list is not read again, ClearBuyRecords has to come first when the records
    // of another user are wanted.
    if (!m_vecBuyRecord.empty()) return;
    LoadBuyRecordFile(BuyRecordUserID(), &m_vecBuyRecord);
}

void GlobalUnits::SaveBuyRecords() {
    // Reads the file first when the list is empty; otherwise saving after ClearBuyRecords would
    // replace the stored records with nothing.
    LoadBuyRecords();
    // One replacement of the whole file: a crash never leaves it with only some records.
    RewriteBuyRecordFile(BuyRecordUserID(), m_vecBuyRecord);
}

void GlobalUnits::AddBuyRecord(DWORD dwUserID, WORD wPackIndex, BYTE cbCurrency, const char* pszOrderNum,
                               int64 lAmount, int64 lPrice) {
    // Must come before the push_back: with one new record in the list, later loads would skip the
    // file, and the next full rewrite would lose the older records.
    LoadBuyRecords();
    tagBuyRecord record;
    std::memset(&record, 0, sizeof(record));
    record.wPackIndex = wPackIndex;
    record.cbCurrency = cbCurrency;
    // State 2 means that no receipt has come yet; CheckBuyRecord passes over such a record.
    record.cbState = 2;
    record.lAmount = lAmount;
    record.lPrice = lPrice;
    CopyText(record.szOrderNum, pszOrderNum);
    FormatDateTime(record.szDateTime);
    m_vecBuyRecord.push_back(record);
    SaveBuyRecordFile(dwUserID, &record, false);
}

void GlobalUnits::UpdateBuyRecord(const char* pszOrderNum, const char* pszReceipt) {
    const char* pszOrder = pszOrderNum ? pszOrderNum : "";
    // The loop goes on after a match, so all records with this order number get the receipt.
    // Saving inside it keeps the reference valid, since the list isn't empty and so isn't loaded
    // again.
    for (std::size_t i = 0; i < m_vecBuyRecord.size(); ++i) {
        tagBuyRecord& record = m_vecBuyRecord[i];
        if (std::strcmp(record.szOrderNum, pszOrder) != 0) continue;
        record.cbState = 0;
        // The field keeps at most 4095 characters; a longer receipt is cut.
        CopyText(record.szReceipt, pszReceipt);
        SaveBuyRecords();
    }
}

bool GlobalUnits::CheckBuyRecord(const char* pszOrderNum, bool bTestOnly) {
    const char* pszOrder = pszOrderNum ? pszOrderNum : "";
    for (tagBuyRecord& record : m_vecBuyRecord) {
        // Only state 0 counts, a receipt that is still unused. Once a call with bTestOnly false
        // has set a record to 1, the next call for the same order skips it.
        if (record.cbState != 0 || std::strcmp(record.szOrderNum, pszOrder) != 0) continue;
        if (!bTestOnly) {
            record.cbState = 1;
            SaveBuyRecords();
        }
        return true;
    }
    return false;
}

// Empties the memory only; the file stays, and the next LoadBuyRecords reads it again.
void GlobalUnits::ClearBuyRecords() { m_vecBuyRecord.clear(); }

// ---- Phone status and notice ids ----------------------------------------------------------------

void GlobalUnits::LoadPhoneStatus() {
    if (!m_vecPhoneStatus.empty()) return;
    std::string strData;
    if (!ReadLocalFile(kPhoneStatusFile, strData)) return;
    ParsePhoneStatus(strData.data(), strData.size(), &m_vecPhoneStatus);
}

void GlobalUnits::SavePhoneStatus() {
    // An empty list leaves the existing file as it is.
    if (m_vecPhoneStatus.empty()) return;
    // The structures are written as raw bytes, so a change to the layout of tagPhoneStatus changes
    // the file format that ParsePhoneStatus has to read.
    ReplaceLocalFile(kPhoneStatusFile, m_vecPhoneStatus.data(), m_vecPhoneStatus.size() * sizeof(tagPhoneStatus));
}

void GlobalUnits::SetPhoneStatusDone(const char* pszPhone) {
    const char* pszText = pszPhone ? pszPhone : "";
    for (tagPhoneStatus& status : m_vecPhoneStatus) {
        // The comparison stops at the field's size, so a number that fills the field without a
        // terminator is still compared within bounds.
        if (std::strncmp(status.szPhone, pszText, sizeof(status.szPhone)) == 0) status.cbDone = 1;
    }
    SavePhoneStatus();
}

void GlobalUnits::ApplyPhoneStatus() {
    LoadPhoneStatus();
    for (tagInviteItem& item : m_vecInviteItem) {
        for (const tagPhoneStatus& status : m_vecPhoneStatus) {
            // Items without a match keep the cbReceived they had; nothing is reset to 0 here.
            if (std::strncmp(item.szPhone, status.szPhone, sizeof(item.szPhone)) == 0) {
                item.cbReceived = 1;
                break;
            }
        }
    }
}

void GlobalUnits::SaveNoticeID(int nNoticeID) {
    // A fixed 32-bit type keeps the stored size at four bytes whatever the size of int.
    const std::int32_t nID = nNoticeID;
    WriteLocalFile(kNoticeIDFile, &nID, sizeof(nID), false);
}

bool GlobalUnits::IsNoticeIDKnown(int nNoticeID) const {
    return std::find(m_vecNoticeID.begin(), m_vecNoticeID.end(), nNoticeID) != m_vecNoticeID.end();
}

// ---- Room ----------------------------------------------------------------------------------

WORD GlobalUnits::ChairToViewSeat(WORD wChairID) const {
    const WORD wCount = m_wChairCount;
    // Adding the count first keeps the difference from going negative. The switch then adds half
    // the count, rounded down, which puts the player's own chair at that seat. With 4 chairs and
    // own chair 1, chair 1 gives 4 + 2 = 6, seat 2, and chair 3 gives 6 + 2 = 8, seat 0.
    WORD wSeat = static_cast<WORD>(wChairID + wCount - m_wMeChairID);
    switch (wCount) {
        case 2: case 3: wSeat = static_cast<WORD>(wSeat + 1); break;
        case 4: case 5: wSeat = static_cast<WORD>(wSeat + 2); break;
        case 6: case 7: wSeat = static_cast<WORD>(wSeat + 3); break;
        case 8: wSeat = static_cast<WORD>(wSeat + 4); break;
        default: break;
    }
    // A count of 0, before a room is known, must not reach the modulo, which would divide by zero.
    return wCount == 0 ? wSeat : static_cast<WORD>(wSeat % wCount);
}

bool GlobalUnits::SetUserInfo(WORD wChairID, tagRoomUserData* pUserItem) {
    // Chair 0xFFFF stands for the whole table. Clearing only forgets the pointers; the user
    // records are not deleted here.
    if (wChairID == 0xFFFF) {
        std::fill(std::begin(m_pTableUserItem), std::end(m_pTableUserItem), nullptr);
        return true;
    }
    // The limit is the table's size of 200, not the room's m_wChairCount.
    if (wChairID >= kMaxTableUserItems) return false;
    m_pTableUserItem[wChairID] = pUserItem;
    return true;
}
