// User-service, bank, task and rank messages of the lobby (mains 3 and 5).
//
// Each reply is read at its fixed offsets. A reply shorter than the fields its handler reads is
// ignored as a whole (nothing changes, the connection stays); the only refusals are the sizes
// of the task replies 5/102 and 5/103. Counted lists take as many records as the count says and
// the payload holds, never more, and every text stops at its field and at the payload's end.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "AlertMessageLayer.h"
#include "ClientSocketSink.h"
#include "GameBank.h"
#include "GameRank.h"
#include "GlobalUnits.h"
#include "LoadLayer.h"
#include "LobbyLayer.h"
#include "LobbySocketSink.h"
#include "LobbyViewManager.h"
#include "LocalData.h"
#include "NetCommands.h"
#include "PacketCodec.h"
#include "WireReader.h"

USING_NS_CC;

namespace {

// White marks a receiver that was found; red marks the server's lookup error and the fixed
// not-found text.
const ccColor3B kReceiverFound = {255, 255, 255};
const ccColor3B kReceiverMissing = {255, 0, 0};

// Works on whichever scene is running at the moment of the call, so a handler need not know which
// layer put the overlay up.
void RemoveOverlay() { LoadLayer::Remove(CCDirector::sharedDirector()->getRunningScene()); }

// Only the lowest bit counts: a byte of 3 is true, a byte of 2 is false. Callers check first that
// the byte is there.
bool Flag(const CWireReader& Reader, size_t nOffset) { return (Reader.U8(nOffset) & 1) != 0; }

// Records of a counted list that the payload really holds: the count, cut to the whole records
// between nFirst and the payload's end.
size_t RecordsHeld(const CWireReader& Reader, size_t nCount, size_t nFirst, size_t nRecordSize) {
    // Must come before the subtraction: the sizes are unsigned, so a payload shorter than nFirst
    // would wrap to a huge room.
    if (Reader.Size() <= nFirst) return 0;
    // Example with notices (nFirst 4, records of 250 bytes): 760 bytes give 756 / 250 = 3 whole
    // records. A count of 5 is cut to 3, a count of 2 stays 2, and the 6 bytes left over are
    // ignored.
    const size_t nRoom = (Reader.Size() - nFirst) / nRecordSize;
    return nCount < nRoom ? nCount : nRoom;
}

// Taking the array by reference lets N be the field's real size; a pointer would not compile. A
// text that fills the whole field loses its last character, a shorter one is unchanged.
template <size_t N>
void Terminate(char (&szField)[N]) {
    szField[N - 1] = '\0';
}

}  // namespace

// The running scene is the fallback, so a text that arrives while there is no lobby layer is still
// shown.
void LobbySocketSink::ShowServiceText(const std::string& strText, int nFace) {
    if (m_pLobbyLayer != nullptr)
        AlertMessageLayer::ShowMessage(m_pLobbyLayer, strText.c_str(), nFace);
    else
        AlertMessageLayer::ShowOnRunningScene(strText.c_str(), nFace);
}

// ---- main 3 --------------------------------------------------------------------------------

bool LobbySocketSink::OnSocketMainUserService(WORD wSubCmdID, const void* pData, WORD wDataSize) {
    const CWireReader Reader(pData, wDataSize);
    tagSelfUserData& UserData = g_GlobalUnits.m_UserData;
    // Every path returns true, unknown sub commands included, so a short or unexpected reply of
    // this main is dropped without being refused.
    switch (wSubCmdID) {
        case SUBID_GP_SERVICE_NOTIFY:
            if (!Reader.Has(0, 1)) return true;
            // The room stops handing messages on; nothing switches it on again.
            if (Flag(Reader, 0)) ClientSocketSink::GetInstance()->SetDispatchEnabled(false);
            // The overlay goes whatever the flag says; only an empty payload leaves it up.
            RemoveOverlay();
            return true;
        case SUBID_GP_SERVICE_MESSAGE:
            if (wDataSize >= SERVICE_MESSAGE_OFFSET) ShowServiceText(Reader.Text(SERVICE_MESSAGE_OFFSET), 3);
            return true;
        case SUBID_GP_SIGNIN_INFO: OnSignInInfo(pData, wDataSize); return true;
        case SUBID_GP_FREEGOLD_INFO:
            if (wDataSize < FREEGOLD_INFO_SIZE) return true;
            // Both states are stored before the layer is told, so it finds the new values. The
            // casts keep the sign: FFFFFFFF on the wire becomes -1.
            g_GlobalUnits.m_bSignedToday = static_cast<std::int32_t>(Reader.U32(0));
            g_GlobalUnits.m_nPraiseTaskState = static_cast<std::int32_t>(Reader.U32(4));
            if (m_pLobbyLayer != nullptr) m_pLobbyLayer->ShowFreeGold();
            return true;
        case SUBID_GP_SIGNIN_RESULT: {
            // One check covers both branches below: text in bytes 0-255, result in 256-259,
            // balance in 260-267.
            if (wDataSize < SIGNIN_RESULT_SIZE) return true;
            // A non-zero result is a refusal: its text is shown, and neither the balance nor the
            // sign-in marks change.
            if (Reader.U32(256) != 0) {
                ShowServiceText(Reader.Text(0, 256), 3);
                return true;
            }
            UserData.lBankScore = Reader.I64(260);
            g_GlobalUnits.m_bSignedToday = 1;
            // The day index counts from 1; one outside the month marks no day.
            const int nDay = g_GlobalUnits.m_nSignInDayIndex;
            // Day 1 is slot 0 and day 31 is slot 30. The index was stored by OnSignInInfo; 0 or 32
            // would write outside the 31 slots.
            if (nDay >= 1 && nDay <= 31) g_GlobalUnits.m_nSignInDay[nDay - 1] = 1;
            if (m_pLobbyLayer != nullptr) m_pLobbyLayer->OnSignInSuccess();
            // The member is tested again, so a layer that went away during the call before is not
            // used.
            if (m_pLobbyLayer != nullptr) m_pLobbyLayer->OnUserInfoChanged();
            return true;
        }
        case SUBID_GP_FREEGOLD_TASK_RESULT:
            if (wDataSize < FREEGOLD_TASK_RESULT_SIZE) return true;
            // Same pattern as the sign-in result with a shorter text: result at 128, balance at
            // 132. The task state is set to 1 only on success.
            if (Reader.U32(128) != 0) {
                ShowServiceText(Reader.Text(0, 128), 3);
                return true;
            }
            UserData.lBankScore = Reader.I64(132);
            g_GlobalUnits.m_nPraiseTaskState = 1;
            if (m_pLobbyLayer != nullptr) m_pLobbyLayer->OnFreeGoldTaskDone();
            if (m_pLobbyLayer != nullptr) m_pLobbyLayer->OnUserInfoChanged();
            return true;
        case SUBID_GP_TRANSFER_SUCCESS: OnTransferSuccess(pData, wDataSize); return true;
        case SUBID_GP_TRANSFER_FAILURE:
            if (wDataSize < SERVICE_TEXT_OFFSET) return true;
            ShowServiceText(Reader.Text(SERVICE_TEXT_OFFSET), 3);
            RemoveOverlay();
            return true;
        case SUBID_GP_LOOKUP_FAILURE:
            // The server's error text takes the place of the receiver's name, in red.
            if (wDataSize >= SERVICE_TEXT_OFFSET && m_pBankLayer != nullptr)
                m_pBankLayer->SetReceiverName(Reader.Text(SERVICE_TEXT_OFFSET).c_str(), kReceiverMissing);
            return true;
        case SUBID_GP_GIFT_RECORD: OnGiftRecord(pData, wDataSize); return true;
        case SUBID_GP_GIFT_RECORD_END:
            // OnGiftRecord only collects, one record per message; the bank layer reloads once,
            // when this end marker arrives.
            if (m_pBankLayer != nullptr) m_pBankLayer->ReloadRecord();
            return true;
        case SUBID_GP_BANK_PASS_OK:
            // m_szBankPass holds the password that waits for the server's answer. When it is empty
            // nothing is waiting, and going on would overwrite the accepted password with an empty
            // one.
            if (g_GlobalUnits.m_szBankPass[0] == '\0') return true;
            // The length is that of the destination, so m_szBankPass must be at least as large as
            // m_szInsurePass.
            std::memcpy(g_GlobalUnits.m_szInsurePass, g_GlobalUnits.m_szBankPass, sizeof(g_GlobalUnits.m_szInsurePass));
            Terminate(g_GlobalUnits.m_szInsurePass);
            // Clearing the waiting password uses up the answer: a second reply stops at the test
            // above and does not open the bank again.
            std::memset(g_GlobalUnits.m_szBankPass, 0, sizeof(g_GlobalUnits.m_szBankPass));
            if (m_pLobbyLayer != nullptr) m_pLobbyLayer->ShowBank();
            return true;
        case SUBID_GP_BANK_PASS_ERROR:
            if (wDataSize >= SERVICE_TEXT_OFFSET) ShowServiceText(Reader.Text(SERVICE_TEXT_OFFSET), 3);
            return true;
        case SUBID_GP_GAME_SCORE: OnGameScore(pData, wDataSize); return true;
        case SUBID_GP_GIFT_SUCCESS:
            if (wDataSize < GIFT_SUCCESS_SIZE) return true;
            // The balance is stored before the layers are called, so what they read from the user
            // data is already the new value.
            UserData.lBankScore = Reader.I64(8);
            if (m_pBankLayer != nullptr) m_pBankLayer->ShowSendPage();
            if (m_pLobbyLayer != nullptr) m_pLobbyLayer->OnUserInfoChanged();
            ShowServiceText("赠送成功！", 3);
            return true;
        case SUBID_GP_NOTICE_LIST: OnNoticeList(pData, wDataSize); return true;
        case SUBID_GP_QUERY_RANK:
            // The command word names the request being answered; OnRankList hands it on to
            // CloseAfterReply. Main 5 uses the same handler with its own word.
            OnRankList(MakeCommandWord(MAINID_GP_USER_SERVICE, wSubCmdID), pData, wDataSize);
            return true;
        case SUBID_GP_SIGNATURE_RESULT:
            if (wDataSize < SIGNATURE_RESULT_OFFSET) return true;
            // Zero means accepted: only then does the waiting signature become the player's own.
            // The server's text is shown either way.
            if (Reader.I64(0) == 0) {
                // strnlen stops at the field's end, so a signature that fills the field without a
                // NUL is not read past it. The string then supplies the NUL for CopyFieldText.
                const std::string strSignature(g_GlobalUnits.m_szNewSignature,
                                               strnlen(g_GlobalUnits.m_szNewSignature,
                                                       sizeof(g_GlobalUnits.m_szNewSignature)));
                CopyFieldText(UserData.szSignature, strSignature.c_str());
            }
            ShowServiceText(Reader.Text(SIGNATURE_RESULT_OFFSET), 3);
            return true;
        case SUBID_GP_CHANGE_PASS_OK:
            if (wDataSize < SERVICE_TEXT_OFFSET) return true;
            ShowServiceText(Reader.Text(SERVICE_TEXT_OFFSET), 1);
            // The waiting password becomes the accepted one as after a password check, but the
            // bank is not opened. With nothing waiting, the stored one stays.
            if (g_GlobalUnits.m_szBankPass[0] != '\0') {
                std::memcpy(g_GlobalUnits.m_szInsurePass, g_GlobalUnits.m_szBankPass,
                            sizeof(g_GlobalUnits.m_szInsurePass));
                Terminate(g_GlobalUnits.m_szInsurePass);
                std::memset(g_GlobalUnits.m_szBankPass, 0, sizeof(g_GlobalUnits.m_szBankPass));
            }
            return true;
        case SUBID_GP_CHANGE_PASS_ERROR:
            if (wDataSize >= SERVICE_TEXT_OFFSET) ShowServiceText(Reader.Text(SERVICE_TEXT_OFFSET), 0);
            return true;
        case SUBID_GP_SCORE_CHANGED:
            if (wDataSize < SCORE_CHANGED_SIZE) return true;
            UserData.lBankScore = Reader.I64(0);
            if (m_pLobbyLayer != nullptr) m_pLobbyLayer->OnUserInfoChangedWithEffect();
            return true;
        default: return true;
    }
}

void LobbySocketSink::OnSignInInfo(const void* pData, WORD wDataSize) {
    if (wDataSize < SIGNIN_INFO_SIZE) return;
    const CWireReader Reader(pData, wDataSize);
    // One byte per day of the month: slot i belongs to day i + 1.
    for (int i = 0; i < 31; ++i) g_GlobalUnits.m_nSignInDay[i] = Reader.U8(static_cast<size_t>(i));
    g_GlobalUnits.m_nSignInDayIndex = static_cast<int>(Reader.U32(31));
    // The follow-up goes straight onto the link the data came on.
    CMD_GP_FreeGoldInfoQuery Query;
    // The random number becomes the decimal tail of the query's machine text, so the text usually
    // differs from query to query.
    BuildFreeGoldInfoQuery(Query, g_GlobalUnits.m_UserData.dwUserID, static_cast<unsigned int>(std::rand()));
    // The answer comes back as SUBID_GP_FREEGOLD_INFO, which fills the two free-gold states and
    // shows the page.
    GetTcpSocket()->SendData(MAINID_GP_USER_SERVICE, SUBID_GP_FREEGOLD_INFO_QUERY, &Query, sizeof(Query));
}

// The end of one score transfer of the hall's or the bank's transfer loop.
void LobbySocketSink::OnTransferSuccess(const void* pData, WORD wDataSize) {
    if (wDataSize < TRANSFER_SUCCESS_SIZE) return;
    const CWireReader Reader(pData, wDataSize);
    tagSelfUserData& UserData = g_GlobalUnits.m_UserData;
    // Both scores are stored first because the branches below decide by the new bank balance, not
    // the old one.
    UserData.lScore = Reader.I64(4);
    UserData.lBankScore = Reader.I64(12);

    if (g_GlobalUnits.m_bTransferring) {
        // Each success takes one off the counter. Example with 2 pending and no bank layer: the
        // first reply gives 1 and only refreshes, the second gives 0 and sends the bank balance to
        // the game, and the reply to that gives -1 and enters the room.
        const int nPending = --g_GlobalUnits.m_nPendingTransfer;
        CLobbyViewManager* pViews = CLobbyViewManager::getInstance();
        if (nPending == 0) {
            if (m_pBankLayer != nullptr) {
                // With the bank open the loop ends at 0: the money stays in the bank and no room
                // is entered.
                g_GlobalUnits.m_bTransferring = false;
                pViews->StopWaitTimer();
                RemoveOverlay();
            } else if (UserData.lBankScore > 0) {
                // The whole bank balance goes into the selected room's game; its reply is the -1.
                if (m_pLobbyLayer != nullptr) m_pLobbyLayer->SendScoreToGame();
            } else {
                // An empty bank leaves nothing to send, so no further reply would bring the
                // counter to -1; the loop is wound up here.
                RemoveOverlay();
                pViews->StopWaitTimer();
                g_GlobalUnits.m_bTransferring = false;
            }
        } else if (nPending == -1) {
            // The flag, overlay and timer are settled before the room is entered, so the transfer
            // loop is over by then.
            g_GlobalUnits.m_bTransferring = false;
            RemoveOverlay();
            pViews->StopWaitTimer();
            pViews->EnterGameRoom();
        }
    }
    // Reached by single transfers too, which skip the countdown because m_bTransferring is not
    // set.
    if (m_pBankLayer != nullptr) m_pBankLayer->ShowSavePage();
    if (m_pLobbyLayer != nullptr) m_pLobbyLayer->OnUserInfoChanged();
}

// Appends one 96-byte wire record to the list that OnGiftRecords replaces as a whole. The fields
// are picked out one by one because this wire layout is not that of tagSendRecord.
void LobbySocketSink::OnGiftRecord(const void* pData, WORD wDataSize) {
    if (wDataSize < GIFT_RECORD_WIRE_SIZE) return;
    // The test comes before the append: a list of 20 still takes one more, so this handler stops
    // at 21 records.
    if (g_GlobalUnits.m_vecSendRecord.size() > GIFT_RECORD_KEEP_LIMIT) return;
    const CWireReader Reader(pData, wDataSize);
    tagSendRecord Record;
    std::memset(&Record, 0, sizeof(Record));
    Record.dwGameID = Reader.U32(4);
    // Given by the player: the receiver is the other party; received: the giver.
    const bool bGiven = Record.dwGameID == g_GlobalUnits.m_UserData.dwGameID;
    Record.wKind = bGiven ? 3 : 4;
    // The giver's name is in bytes 12-43, the receiver's in 44-75; the amount follows at 76.
    Reader.CopyText(bGiven ? 44 : 12, 32, Record.szNickName, sizeof(Record.szNickName));
    Record.lAmount = Reader.I64(76);
    // Six 16-bit values from 84 to 95 make up date and time. Numbers are not padded: 2015, 3, 7
    // gives "2015-3-7".
    std::snprintf(Record.szDate, sizeof(Record.szDate), "%d-%d-%d", Reader.U16(84), Reader.U16(86), Reader.U16(88));
    std::snprintf(Record.szTime, sizeof(Record.szTime), "%d:%d:%d", Reader.U16(90), Reader.U16(92), Reader.U16(94));
    g_GlobalUnits.m_vecSendRecord.push_back(Record);
}

// One step of the per-game score query of the bank or of the hall.
void LobbySocketSink::OnGameScore(const void* pData, WORD wDataSize) {
    if (wDataSize < GAME_SCORE_SIZE) return;
    const CWireReader Reader(pData, wDataSize);
    const int64 lGameScore = Reader.I64(0);
    g_GlobalUnits.m_UserData.lScore = lGameScore;
    g_GlobalUnits.m_UserData.lBankScore = Reader.I64(8);
    // While a query runs, each reply adds one score and asks for the next, so m_vecKindScore keeps
    // the order in which the games were asked.
    if (g_GlobalUnits.m_bQueryingScore) {
        // Only one layer may drive the query, the bank first; serving both would store the score
        // twice and send two queries.
        if (m_pBankLayer != nullptr) {
            g_GlobalUnits.m_vecKindScore.push_back(lGameScore);
            m_pBankLayer->SendNextGameScoreQuery();
        } else if (m_pLobbyLayer != nullptr) {
            g_GlobalUnits.m_vecKindScore.push_back(lGameScore);
            m_pLobbyLayer->SendNextGameScoreQuery();
        }
    } else if (m_pBankLayer != nullptr) {
        m_pBankLayer->ShowSavePage();
    }
}

void LobbySocketSink::OnNoticeList(const void* pData, WORD wDataSize) {
    const CWireReader Reader(pData, wDataSize);
    if (!Reader.Has(0, 4)) return;
    // The 32-bit count can claim any number, but the payload is at most 65535 bytes, so no more
    // than 262 notices are taken.
    const size_t nCount = RecordsHeld(Reader, Reader.U32(0), 4, NOTICE_TEXT_SIZE);
    // A count of 0 empties the list; a payload too short to hold the count has returned above and
    // keeps the old notices.
    g_GlobalUnits.m_vecNotice.clear();
    for (size_t i = 0; i < nCount; ++i) {
        tagNoticeItem Item;
        std::memset(&Item, 0, sizeof(Item));
        Reader.CopyText(4 + i * NOTICE_TEXT_SIZE, NOTICE_TEXT_SIZE, Item.szText, sizeof(Item.szText));
        g_GlobalUnits.m_vecNotice.push_back(Item);
    }
    if (m_pLobbyLayer != nullptr) m_pLobbyLayer->StartKindMarquee();
}

// Rank reply (main 3 sub 514 and main 5 sub 200): the rank cache file, both rank lists, the end
// of the lobby link and the ranking dialog.
void LobbySocketSink::OnRankList(DWORD dwCommand, const void* pData, WORD wDataSize) {
    const CWireReader Reader(pData, wDataSize);
    if (!Reader.Has(0, 2)) return;
    // The records are the memory image of tagRankItem, so changing that structure changes what is
    // read here and what the cache holds.
    const size_t nCount = RecordsHeld(Reader, Reader.U16(0), 2, sizeof(tagRankItem));
    const BYTE* pBytes = static_cast<const BYTE*>(pData);

    // The cache holds the count and the records that were taken (for a well-formed reply, the
    // payload byte for byte). It replaces the old file in one step, so a failed write leaves the
    // old cache whole; nothing else depends on it.
    std::vector<BYTE> File(2 + nCount * sizeof(tagRankItem));
    // Writes the number taken, not the number claimed, so the file's count matches the records
    // behind it.
    WriteWordLE(File.data(), static_cast<WORD>(nCount));
    if (nCount > 0) std::memcpy(File.data() + 2, pBytes + 2, nCount * sizeof(tagRankItem));
    ReplaceLocalFile(kRankFile, File.data(), File.size());

    g_GlobalUnits.ClearRankList();
    for (size_t i = 0; i < nCount; ++i) {
        tagRankItem Item;
        // Copied out rather than cast in place, because the records start at offset 2 and may be
        // unaligned.
        std::memcpy(&Item, pBytes + 2 + i * sizeof(tagRankItem), sizeof(Item));
        // A text from the wire may fill its field without a NUL. Only the copy is changed; the
        // cache has the bytes as they came.
        Terminate(Item.szNickName);
        Terminate(Item.szRankText);
        Terminate(Item.szSignature);
        g_GlobalUnits.AddRankItem(&Item);
    }
    // Called once the payload is used up; nothing after it reads pData.
    CloseAfterReply(dwCommand);
    if (m_pRankLayer != nullptr) m_pRankLayer->ReloadRank();
}

// ---- main 5 --------------------------------------------------------------------------------

bool LobbySocketSink::OnSocketMainMobile(WORD wSubCmdID, const void* pData, WORD wDataSize) {
    const CWireReader Reader(pData, wDataSize);
    tagSelfUserData& UserData = g_GlobalUnits.m_UserData;
    // False comes back in two cases only: a task success that is not 2 bytes long and a task error
    // that is not 130.
    switch (wSubCmdID) {
        // The payload is not read; the reply only has the tasks already held put in order.
        case SUBID_GP_TASK_LIST: g_GlobalUnits.SortTaskList(); return true;
        case SUBID_GP_TASK_PROGRESS: OnTaskProgress(pData, wDataSize); return true;
        case SUBID_GP_TASK_SUCCESS:
            if (wDataSize != TASK_SUCCESS_SIZE) return false;
            // The reply carries just the task id; status 2 and progress 0 are set here.
            g_GlobalUnits.SetTaskProgress(Reader.U16(0), 2, 0);
            return true;
        case SUBID_GP_TASK_ERROR: return wDataSize == TASK_ERROR_SIZE;
        case SUBID_GP_RANK_LIST: OnRankList(MakeCommandWord(MAINID_GP_MOBILE, wSubCmdID), pData, wDataSize); return true;
        case SUBID_GP_MOBILE_ITEMS: {
            if (!Reader.Has(0, 2)) return true;
            // The records start at 4, although only the 2-byte count was checked. A payload of 2
            // to 4 bytes is fine: RecordsHeld finds no room and returns 0.
            const size_t nCount = RecordsHeld(Reader, Reader.U16(0), MOBILE_ITEMS_OFFSET, sizeof(tagMobileItem));
            const BYTE* pBytes = static_cast<const BYTE*>(pData);
            for (size_t i = 0; i < nCount; ++i) {
                tagMobileItem Item;
                std::memcpy(&Item, pBytes + MOBILE_ITEMS_OFFSET + i * sizeof(Item), sizeof(Item));
                g_GlobalUnits.m_vecMobileItem.push_back(Item);
            }
            return true;
        }
        case SUBID_GP_SCORE_RESULT: {
            if (wDataSize < SCORE_RESULT_SIZE) return true;
            const bool bSuccess = Flag(Reader, 0);
            // A failed operation keeps the old score, yet both layers are still told, so the bank
            // can react to the failure.
            if (bSuccess) UserData.lScore = Reader.I64(1);
            if (m_pLobbyLayer != nullptr) m_pLobbyLayer->UpdateGoldText(false);
            if (m_pBankLayer != nullptr) m_pBankLayer->OnOperateResult(bSuccess, 0);
            return true;
        }
        case SUBID_GP_RECEIVER_RESULT:
            if (!Reader.Has(0, 1) || m_pBankLayer == nullptr) return true;
            // The name follows the flag directly, from byte 1 on.
            if (Flag(Reader, 0))
                m_pBankLayer->SetReceiverName(Reader.Text(1).c_str(), kReceiverFound);
            else
                m_pBankLayer->SetReceiverName("此用户不存在", kReceiverMissing);
            return true;
        case SUBID_GP_QUERY_SCORE:
            if (wDataSize < QUERY_SCORE_SIZE) return true;
            UserData.lScore = Reader.I64(4);
            UserData.lBankScore = Reader.I64(12);
            if (m_pLobbyLayer != nullptr) m_pLobbyLayer->UpdateGoldText(true);
            // The scores are stored and shown before the link that brought them is closed.
            CloseAfterReply(MakeCommandWord(MAINID_GP_MOBILE, SUBID_GP_QUERY_SCORE));
            return true;
        case SUBID_GP_GIFT_RECORDS: OnGiftRecords(pData, wDataSize); return true;
        // Both subs carry the same record; the quiet one leaves the hall's gold text alone.
        case SUBID_GP_BANK_RESULT: OnBankResult(pData, wDataSize, true); return true;
        case SUBID_GP_BANK_RESULT_QUIET: OnBankResult(pData, wDataSize, false); return true;
        case SUBID_GP_FUNCTION_SWITCH:
            if (Reader.Has(0, 1) && m_pLobbyLayer != nullptr) m_pLobbyLayer->SetFunctionVisible(Flag(Reader, 0));
            return true;
        case SUBID_GP_SECURITY_INFO:
            // Only the presence of a text matters, not its content: an empty one sets the flag to
            // false.
            if (wDataSize >= SECURITY_INFO_TEXT_OFFSET && m_pLobbyLayer != nullptr)
                m_pLobbyLayer->SetSecurityInfoFlag(!Reader.Text(SECURITY_INFO_TEXT_OFFSET).empty());
            return true;
        case SUBID_GP_SECURITY_RESULT:
            if (Reader.Has(0, 1) && m_pLobbyLayer != nullptr) m_pLobbyLayer->OnSecurityInfoResult(Flag(Reader, 0));
            return true;
        default: return true;
    }
}

void LobbySocketSink::OnTaskProgress(const void* pData, WORD wDataSize) {
    const CWireReader Reader(pData, wDataSize);
    if (!Reader.Has(0, 2)) return;
    const size_t nCount = RecordsHeld(Reader, Reader.U16(0), 2, TASK_PROGRESS_RECORD_SIZE);
    for (size_t i = 0; i < nCount; ++i) {
        // Record 2 starts at 2 + 2 * 7 = 16: id in 16-17, status in 18, progress in 19-22.
        const size_t nAt = 2 + i * TASK_PROGRESS_RECORD_SIZE;
        // Going through int32 keeps the sign: FFFFFFFF becomes -1, not 4294967295.
        const int64 lProgress = static_cast<std::int32_t>(Reader.U32(nAt + 3));
        g_GlobalUnits.SetTaskProgress(Reader.U16(nAt), Reader.U8(nAt + 2), lProgress);
    }
    // The answer to a task-list query as well as to a progress query.
    CloseAfterReply(MakeCommandWord(MAINID_GP_MOBILE, SUBID_GP_TASK_PROGRESS),
                    MakeCommandWord(MAINID_GP_MOBILE, SUBID_GP_TASK_LIST));
}

// Takes the whole list in one message, so it replaces the old records and reloads the view at
// once. The keep limit of OnGiftRecord does not apply; the payload's size is the bound.
void LobbySocketSink::OnGiftRecords(const void* pData, WORD wDataSize) {
    const CWireReader Reader(pData, wDataSize);
    if (!Reader.Has(0, 2)) return;
    // Here the wire record is tagSendRecord itself, so its layout must not change.
    const size_t nCount = RecordsHeld(Reader, Reader.U16(0), 2, sizeof(tagSendRecord));
    const BYTE* pBytes = static_cast<const BYTE*>(pData);
    g_GlobalUnits.m_vecSendRecord.clear();
    for (size_t i = 0; i < nCount; ++i) {
        tagSendRecord Record;
        std::memcpy(&Record, pBytes + 2 + i * sizeof(Record), sizeof(Record));
        // The texts are shown as they are: each must end inside its field.
        Terminate(Record.szNickName);
        Terminate(Record.szDate);
        Terminate(Record.szTime);
        g_GlobalUnits.m_vecSendRecord.push_back(Record);
    }
    if (m_pBankLayer != nullptr) m_pBankLayer->ReloadRecord();
}

void LobbySocketSink::OnBankResult(const void* pData, WORD wDataSize, bool bUpdateHall) {
    if (wDataSize < BANK_RESULT_SIZE) return;
    const CWireReader Reader(pData, wDataSize);
    const bool bSuccess = Flag(Reader, 0);
    // The new scores stand at 1 and 9 behind the flag byte. On failure they are ignored, and the
    // bank layer still learns the outcome.
    if (bSuccess) {
        g_GlobalUnits.m_UserData.lScore = Reader.I64(1);
        g_GlobalUnits.m_UserData.lBankScore = Reader.I64(9);
    }
    if (m_pBankLayer != nullptr) m_pBankLayer->OnOperateResult(bSuccess, 0);
    if (bUpdateHall && m_pLobbyLayer != nullptr) m_pLobbyLayer->UpdateGoldText(false);
}
