// Our loopback lobby server: registration, logon, the server list, the room hand-over, and the
// user services of a real ledger per account (kept by the AccountStore).
//
// Conversation of a logon (or of a registration, which first sends the registration success):
//   client (100,2) logon  ->  (100,100) logon success, (101,100) types, (101,101) kinds,
//                             (101,103) rooms, (100,102) logon finish
//   client (1,5) ack      ->  (100,103) enter hall
//   client (5,508)        ->  (5,508) security information (none), (5,507) functions shown,
//                             (3,510) announcements
// A refused logon or registration is answered with (100,101): code and text.
//
// Passwords and registrations (AccessGuard, shared with the rooms). A request that carries a
// password (the logon; the bank password's check (3,512), its change (3,513), a withdrawal
// (3,501) and a gift (3,502)) is checked in its turn, no faster than the guard lets the account
// and the address: until then it is held, the lobby serving the other links meanwhile. Only a
// password compared counts: a bank password is compared before the store is asked to move
// anything, so a store that fails neither passes nor fails it. A wrong password (or an account
// that does not exist) is answered and ends the link. One address registers at most the guard's
// number of accounts an hour; one more is refused with code 7. A connection the lobby has no
// room for (PacketServer) has its first request refused in its failure form below (a logon with
// code 8) with kTextServerFull.
//   The one rule on granted gold: a gift that the bank covers is refused with (3,206)
// when it would leave the bank below what the start grants and the rewards gave the giver.
//
// Who a request acts for. A logon or a registration opens a session for the user (Sessions),
// bound to the connection and to its peer address. The client's link is short: later requests
// come on fresh connections that never log on, each naming its user. A request naming a user acts
// for him when its connection has logged on as him, or has not logged on and comes from the
// address of his live session (the client's own fresh links; the first such request binds the
// connection to him). A session lives until the user logs on or registers again, from any
// address, or for Sessions::kIdleLifetime (12 hours) without a use. Any other request is refused,
// logged, and answered as below.
//   This protects every user from a program on any other address, and every user without a live
// session (one who has not logged on, or whose session ended) from every program. It cannot tell
// the user's own client from another program on the same address while his session lives: the
// client's fresh links carry nothing but the user id, and every local client comes from
// 127.0.0.1.
//   request                              refused with
//   (3,304) bank refresh {game id}       nothing: the request is ignored (no failure answer)
//   (3,305), (3,307) free coins          (3,206) {0, text}
//   (3,309) sign-in                      (3,310) {text, result 1, 0}
//   (3,311) praise reward                (3,312) {text, result 1, 0}
//   (3,404), (3,415) balances            (3,206) {0, text}
//   (3,500), (3,501) bank moves          (3,406) {0, text}
//   (3,502) gift                         (3,206) {0, text}
//   (3,509) gift records                 (3,206) {0, text}
//   (3,512) bank password check          (3,414) {0, text}
//   (3,513) bank password change         (3,901) {0, text}
//   (5,100) task list                    (3,206) {0, text}
//   (5,101) task reward                  (5,103) {task, text}
//   (5,502) scores, (5,503) gift records (3,206) {0, text}
//   (5,508) security information         nothing: the request is ignored (no failure answer)
// The receiver lookup (3,507) and the rank lists (3,514), (5,200) act for nobody: what they show
// is public in the hall.
//
// User services (main 3); bank moves out of the bank need the bank password's digest.
//   (3,304) {u32 game id}                -> (3,902) bank balance
//   (3,305) {u32 user}                   -> (3,306) sign-in calendar of this month, today's day
//   (3,307) {char[33], u32 user}         -> (3,308) {signed today, praise state 1 = reward taken}
//   (3,309) {char[33], u32 user} sign in -> (3,310) {text, result 0 = done, new bank}
//   (3,311) same, praise reward          -> (3,312) {text, result, new bank}
//   (3,404) {u32 user, u16}              -> (3,416) {0, bank}
//   (3,415) {u32 user, u16 kind}         -> (3,416) {game score of the kind, bank}
//   (3,500) deposit {user, kind, amount} -> (3,405) {0, game score, bank} or (3,406) {0, text}
//   (3,501) withdraw {.., bank pass}     -> (3,405) or (3,406)
//   (3,502) gift {user, 0, amount, bank pass, receiver game id text}
//                                        -> (3,417) {0, bank} to the giver and (3,902) to the
//                                           receiver's open lobby link, or (3,206) {0, text}
//   (3,507) {u32 receiver game id}       -> (5,501) {found, nickname}, or (3,408) {0, text} for
//                                           the own id
//   (3,509) {u32 user}                   -> (3,410) per gift record, newest first, then (3,411)
//   (3,512) {user, bank pass, 33}        -> (3,413) or (3,414) {0, text}
//   (3,513) {user, new pass, old pass}   -> (3,900) or (3,901) {0, text}
//   (3,514) no data                      -> (3,514) rank lists
// Mobile services (main 5):
//   (5,100) {u32 user}                   -> (5,100) task list, (5,101) today's progress
//   (5,101) {u32 user, u16 task}         -> (5,102) {task} and (3,902), or (5,103) {task, text}
//   (5,200) no data                      -> (5,200) rank lists
//   (5,502) {u32 user, char[33]}         -> (5,502) {0, total game score, bank}
//   (5,503) {u32 user, char[33]}         -> (5,503) gift records
// A request of the wrong size drops the connection; an unknown user gets the failure text. The
// bank moves only the scores of kinds that a listed room serves (the store is told them).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AccountStore.h"
#include "PacketServer.h"
#include "ServerListManager.h"
#include "ServerProtocol.h"
#include "Sessions.h"

namespace hallserver {

class RoomServer;

// Sizes of the requests (exact: the client's records) and of our answers; the command numbers
// and the sizes the client reads are the client's (NetCommands.h).
const size_t USER_ID_REQUEST_SIZE = sizeof(CMD_GP_UserRequest);            // 304, 305, 507, 509, 5/100
const size_t FREEGOLD_REQUEST_SIZE = sizeof(CMD_GP_FreeGoldRequest);       // 307, 309, 311
const size_t SCORE_QUERY_REQUEST_SIZE = sizeof(CMD_GP_QueryBank);          // 404, 415
const size_t SAVE_SCORE_REQUEST_SIZE = sizeof(CMD_GP_SaveScore);
const size_t TAKE_SCORE_REQUEST_SIZE = sizeof(CMD_GP_TakeScore);
const size_t GIFT_REQUEST_SIZE = sizeof(CMD_GP_TransferScore);
const size_t BANK_PASS_REQUEST_SIZE = sizeof(CMD_GP_VerifyInsurePass);     // 512, 513
const size_t TASK_REWARD_REQUEST_SIZE = 6;                                  // 5/101
const size_t MOBILE_QUERY_REQUEST_SIZE = sizeof(CMD_GP_QueryScore);        // 5/502, 5/503
const size_t RANK_ITEM_SIZE = 194;
const size_t SEND_RECORD_SIZE = 126;
const size_t TASK_ITEM_SIZE = 78;            // our task-list record: u16 id, i32 goal, i64 reward, char[64]
const size_t TASK_PROGRESS_ITEM_SIZE = TASK_PROGRESS_RECORD_SIZE;
// Largest list of each kind in one answer.
const size_t kMaxRankPerList = 20;
const size_t kMaxListedGifts = 20;

// The lobby's texts of the user services.
extern const char* const kTextUnknownUser;
extern const char* const kTextBankPassWrong;
extern const char* const kTextBankPassChanged;
extern const char* const kTextOldBankPassWrong;
extern const char* const kTextNewBankPassBad;
extern const char* const kTextAmountNotPositive;
extern const char* const kTextGameScoreShort;
extern const char* const kTextBankScoreShort;
extern const char* const kTextScoreTooLarge;
extern const char* const kTextGiftTooSmall;
extern const char* const kTextNoReceiver;
extern const char* const kTextGiftToSelf;
extern const char* const kTextSignInDone;      // "%lld": the reward
extern const char* const kTextSignedAlready;
extern const char* const kTextPraiseDone;      // "%lld": the reward
extern const char* const kTextPraiseTaken;
extern const char* const kTextTaskNotFinished;
extern const char* const kTextTaskTaken;
extern const char* const kTextUnknownTask;
extern const char* const kTextStoreFailed;     // the ledger could not store the change
extern const char* const kTextNotLoggedOn;     // a request for a user it may not act for
extern const char* const kTextGameNotServed;   // a bank move of a kind no room serves
extern const char* const kTextGiftGranted;     // a gift that would give away granted gold
extern const char* const kDefaultNotices[];
extern const size_t kDefaultNoticeCount;

struct TypeListing {
    WORD wTypeID = 0;
    WORD wSortID = 0;
    std::string strName;
};

struct KindListing {
    WORD wKindID = 0;
    WORD wTypeID = 1;
    WORD wSortID = 0;
    std::string strName;
};

struct RoomListing {
    WORD wKindID = 0;
    WORD wSortID = 0;       // order of the client's stored list
    WORD wRoomSortID = 0;   // order of the hall's room list
    std::string strAddress;
    WORD wPort = 0;
    std::string strName;
    std::int32_t lMinEnterScore = 0;
    std::int32_t nOnLineCount = 0;        // used when no room server is attached
    const RoomServer* pRoom = nullptr;    // when set, its user count is the online count
};

// Our names of the game kinds; the kind id in decimal for an unknown kind.
std::string KindName(WORD wKindID);
// Our server type of a kind: 1 card games, 2 fish games, 3 other games.
WORD KindType(WORD wKindID);

class LobbyServer : public PacketServer {
public:
    // Largest lists that fit one message.
    static constexpr size_t kMaxRooms = TCP_MAX_PAYLOAD / sizeof(tagGameServer);
    static constexpr size_t kMaxKinds = TCP_MAX_PAYLOAD / sizeof(tagGameKind);

    // The store must outlive the server, and so must the sessions, which the rooms of the
    // process share; without them the lobby keeps its own. The three server types of KindType
    // are listed.
    explicit LobbyServer(AccountStore& store, Sessions* pSessions = nullptr);
    ~LobbyServer() override;

    Sessions& GetSessions() { return m_Sessions; }

    // A kind with the id of a listed one replaces it. False when the list is full.
    bool AddKind(const KindListing& kind);
    bool AddRoom(const RoomListing& room);
    // Lists a started room server (its kind, name, minimum score, address and live user
    // count); adds its kind when missing. The room must outlive the lobby, or the list must
    // be cleared before the room goes.
    bool AddRoom(const RoomServer& room, WORD wSortID);
    // Empties the kind and room lists (the types stay).
    void ClearServerList();

    // The records a logon sends, as they would go out now.
    std::vector<tagGameServerType> GetTypeRecords() const;
    std::vector<tagGameKind> GetKindRecords() const;
    std::vector<tagGameServer> GetServerRecords() const;

    // Tells the client to enter a room (result 1) or not (any other result).
    bool SendEnterRoom(ConnId conn, WORD wKindID, WORD wResult, const std::string& address, WORD wPort);

    // The announcements sent on entering the hall (our Chinese defaults at first); texts longer
    // than a slot are cut.
    void SetNotices(const std::vector<std::string>& notices);
    // The answer to a rank request as it would go out now: u16 count, then the records. The rank
    // lists, which anyone may ask for without logging on, are read from the store at most once per
    // kRankListLifetime on the lobby's clock however many ask, and answered from that read
    // meanwhile: a new or richer player shows within that while.
    static constexpr std::chrono::seconds kRankListLifetime{1};
    std::vector<BYTE> BuildRankPayload() const;

protected:
    bool OnMessage(ConnId conn, WORD wMainCmdID, WORD wSubCmdID, const BYTE* pData, WORD wDataSize) override;
    void OnRefusedRequest(ConnId conn, WORD wMainCmdID, WORD wSubCmdID, const BYTE* pData, WORD wDataSize) override;
    void OnConnectionClosed(ConnId conn) override;

private:
    bool OnRequest(ConnId conn, WORD wMainCmdID, WORD wSubCmdID, const BYTE* pData, WORD wDataSize);
    bool OnUserService(ConnId conn, WORD wSubCmdID, const BYTE* pData, WORD wDataSize);
    bool OnMobile(ConnId conn, WORD wSubCmdID, const BYTE* pData, WORD wDataSize);
    // The handlers of requests that act for a user get the acting user.
    void OnSaveScore(ConnId conn, DWORD dwUserID, const BYTE* pData);
    void OnTakeScore(ConnId conn, DWORD dwUserID, const BYTE* pData);
    void OnGift(ConnId conn, DWORD dwUserID, const BYTE* pData);
    void OnLookupUser(ConnId conn, const BYTE* pData);
    void OnGiftRecordQuery(ConnId conn, DWORD dwUserID);
    void OnChangeBankPass(ConnId conn, DWORD dwUserID, const BYTE* pData);
    void OnFreeGold(ConnId conn, WORD wSubCmdID, DWORD dwUserID);
    void OnTaskQuery(ConnId conn, DWORD dwUserID);
    void OnTaskReward(ConnId conn, DWORD dwUserID, WORD wTaskID);
    void SendGiftRecords(ConnId conn, DWORD dwUserID);
    void SendTransferFailure(ConnId conn, LedgerResult eResult);
    // A reply of a 4- or 8-byte head and a text.
    void SendText(ConnId conn, WORD wMainCmdID, WORD wSubCmdID, size_t nHead, const std::string& text);
    // The answers of the sign-in (310) and of the praise reward (312).
    void SendFreeGoldResult(ConnId conn, WORD wSubCmdID, const std::string& text, bool bDone, int64 lBank);
    void SendTaskError(ConnId conn, WORD wTaskID, const char* pszText);
    void SendNotices(ConnId conn);
    // The user the request (main, sub) naming dwRequestedUserID acts for (see the header), noted
    // for the answers pushed to him later; 0 when refused, once the refusal is answered and
    // logged.
    DWORD ActingUserLocked(ConnId conn, WORD wMainCmdID, WORD wSubCmdID, DWORD dwRequestedUserID,
                           const BYTE* pData, WORD wDataSize);
    void SendRefusal(ConnId conn, WORD wMainCmdID, WORD wSubCmdID, const BYTE* pData, WORD wDataSize,
                     const char* pszText);

    bool OnLogon(ConnId conn, const BYTE* pData, WORD wDataSize);
    // A request carrying a password of the user (0: an account that does not exist): true when it
    // is its turn to be checked now; else false, and it is held until its turn (AccessGuard).
    bool CheckTurnLocked(ConnId conn, DWORD dwUserID);
    // The comparison's outcome counted; after a wrong password the link closes once answered.
    void PasswordCheckedLocked(ConnId conn, DWORD dwUserID, bool bRight);
    // How a bank password compares with the user's, counted as above. Only a password compared
    // passes or fails: an account the store cannot read compares nothing (the turn just ends).
    enum class BankPassword { Right, Wrong, NotCompared };
    BankPassword CompareBankPasswordLocked(ConnId conn, DWORD dwUserID, const std::string& passMD5);
    bool OnRegister(ConnId conn, const BYTE* pData, WORD wDataSize);
    void SendLogonError(ConnId conn, DWORD dwCode, const char* pszText);
    // Opens the user's session (for the client of that device identifier), binds the connection to
    // him and sends what a logon answers.
    void SendLogonSequence(ConnId conn, const Account& account, Sessions::Origin eOrigin, const std::string& device);
    std::vector<tagGameServerType> TypeRecordsLocked() const;
    std::vector<tagGameKind> KindRecordsLocked() const;
    std::vector<tagGameServer> ServerRecordsLocked() const;
    // Tells the store the kinds of the listed rooms.
    void ServeListedKindsLocked();
    // The rank lists' answer, read again from the store when the last read is kRankListLifetime old.
    const std::vector<BYTE>& RankPayloadLocked() const;

    AccountStore& m_Store;
    std::unique_ptr<Sessions> m_pOwnSessions;  // when none were given
    Sessions& m_Sessions;
    std::vector<TypeListing> m_Types;
    std::vector<KindListing> m_Kinds;
    std::vector<RoomListing> m_Rooms;
    std::vector<std::string> m_Notices;
    std::map<DWORD, ConnId> m_UserConns;  // the newest connection of each user
    bool m_bCheckTurnTaken = false;       // the request being served has its turn to check a password
    // The rank lists' answer as last read from the store, and when (none yet: m_bRankRead false).
    mutable std::vector<BYTE> m_RankPayload;
    mutable Clock::time_point m_RankReadAt;
    mutable bool m_bRankRead = false;
};

}  // namespace hallserver
