/*
 * Serves the lobby conversation: it answers logon and registration requests from the account
 * store, then sends the client the lists of game types, kinds and rooms. Messages enter through
 * OnMessage, which picks the handler by main and sub command; a successful logon or registration
 * ends in SendLogonSequence. The lists come from m_Types, m_Kinds and m_Rooms, which m_Mutex
 * guards and which are turned into fixed-layout records when asked for. Handlers run with that
 * mutex held and use the Locked methods, while the public list methods take it themselves.
 */
#include "LobbyServer.h"

#include <cstring>

#include "RoomServer.h"
#include "ServerProtocol.h"

namespace hallserver {

std::string KindName(WORD wKindID) {
    switch (wKindID) {
    case 0: return "四人抢庄牛牛";
    case 9: return "三公";
    case 159: return "二人牛牛";
    case 160: return "梭哈";
    case 163: return "四人通比牛牛";
    case 165: return "百人牛牛";
    case 166: return "六人牛牛";
    case 2003: return "转盘游戏";
    case 2010: return "捕鱼·深海";
    case 2011: return "捕鱼·龙宫";
    case 2012: return "捕鱼·星海";
    // A kind without a name here shows its number, so 2020 gives "2020".
    default: return std::to_string(wKindID);
    }
}

// The results must match the type ids set up in the LobbyServer constructor. Any kind not named
// here falls under type 1.
WORD KindType(WORD wKindID) {
    if (wKindID >= 2010 && wKindID <= 2012) return 2;
    if (wKindID == 2003) return 3;
    return 1;
}

LobbyServer::LobbyServer(AccountStore& store) : m_Store(store) {
    m_Types.push_back({1, 1, "棋牌游戏"});
    m_Types.push_back({2, 2, "捕鱼游戏"});
    m_Types.push_back({3, 3, "休闲游戏"});
}

// The destructor body runs while the kind and room lists still exist, and message handlers read
// both.
LobbyServer::~LobbyServer() { Stop(); }

bool LobbyServer::AddKind(const KindListing& kind) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    // A kind already listed is replaced where it stands, which keeps its position and works even
    // when the list is full.
    for (KindListing& listed : m_Kinds)
        if (listed.wKindID == kind.wKindID) {
            listed = kind;
            return true;
        }
    if (m_Kinds.size() >= kMaxKinds) return false;
    m_Kinds.push_back(kind);
    return true;
}

bool LobbyServer::AddRoom(const RoomListing& room) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Rooms.size() >= kMaxRooms) return false;
    // Adds no kind, unlike the overload for a RoomServer; the room's kind has to be listed with
    // AddKind.
    m_Rooms.push_back(room);
    return true;
}

bool LobbyServer::AddRoom(const RoomServer& room, WORD wSortID) {
    // The room is queried before m_Mutex is taken. Address, port, name and minimum score are
    // copied now, so later changes to them do not reach the listing.
    const RoomConfig config = room.GetConfig();
    RoomListing listing;
    listing.wKindID = config.wKindID;
    listing.wSortID = wSortID;
    listing.wRoomSortID = wSortID;
    listing.strAddress = room.GetAddress();
    listing.wPort = room.GetPort();
    listing.strName = config.strName.empty() ? KindName(config.wKindID) : config.strName;
    listing.lMinEnterScore = config.lMinEnterScore;
    // The listing keeps a bare pointer to read the live user count, so the room must outlive it or
    // ClearServerList must be called first.
    listing.pRoom = &room;

    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Rooms.size() >= kMaxRooms) return false;
    bool bKindListed = false;
    for (const KindListing& kind : m_Kinds) bKindListed = bKindListed || kind.wKindID == config.wKindID;
    if (!bKindListed) {
        // Both limits are checked before anything is added, so a refusal leaves neither a kind
        // without its room nor a room without its kind.
        if (m_Kinds.size() >= kMaxKinds) return false;
        KindListing kind;
        kind.wKindID = config.wKindID;
        kind.wTypeID = KindType(config.wKindID);
        // New kinds sort behind those present: with two listed, the third gets 3.
        kind.wSortID = static_cast<WORD>(m_Kinds.size() + 1);
        kind.strName = KindName(config.wKindID);
        m_Kinds.push_back(kind);
    }
    m_Rooms.push_back(listing);
    return true;
}

// Drops the pointers to the rooms as well. The types stay, since they are set only in the
// constructor.
void LobbyServer::ClearServerList() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Kinds.clear();
    m_Rooms.clear();
}

std::vector<tagGameServerType> LobbyServer::GetTypeRecords() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return TypeRecordsLocked();
}

std::vector<tagGameKind> LobbyServer::GetKindRecords() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return KindRecordsLocked();
}

std::vector<tagGameServer> LobbyServer::GetServerRecords() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return ServerRecordsLocked();
}

bool LobbyServer::SendEnterRoom(ConnId conn, WORD wKindID, WORD wResult, const std::string& address, WORD wPort) {
    RecordWriter record(ENTER_ROOM_SIZE);
    // Fields are placed by byte offset: kind at 0, result at 4, port at 14 and the address in 32
    // bytes from 28.
    record.U16(0, wKindID).U16(4, wResult).U16(14, wPort).Text(28, 32, address);
    return SendTo(conn, MAINID_MB_LOGON, SUBID_GP_ENTER_ROOM, record.Bytes(), record.Size());
}

// ---- conversation (loop thread, m_Mutex held) ------------------------------------------------

bool LobbyServer::OnMessage(ConnId conn, WORD wMainCmdID, WORD wSubCmdID, const BYTE* pData, WORD wDataSize) {
    // False is returned only for a request of the wrong size. Refused logons and commands without
    // a handler return true.
    if (wMainCmdID == MAINID_MB_LOGON && wSubCmdID == SUBID_MB_LOGON_ACCOUNTS) return OnLogon(conn, pData, wDataSize);
    if (wMainCmdID == MAINID_MB_LOGON && wSubCmdID == SUBID_MB_REGISTER_ACCOUNTS)
        return OnRegister(conn, pData, wDataSize);
    // The client's answer to the logon sequence. The hall is opened only if the id it names is the
    // one SendLogonSequence bound to this connection; otherwise there is no reply.
    if (wMainCmdID == MAINID_GP_LOGON && wSubCmdID == SUBID_GP_LOGON_ACK) {
        if (wDataSize != LOGON_ACK_SIZE) return false;
        const DWORD dwUserID = ReadDwordLE(pData);
        // Only the user who logged on here enters the hall.
        if (dwUserID != 0 && dwUserID == GetBoundUserLocked(conn))
            SendLocked(conn, MAINID_MB_LOGON, SUBID_GP_ENTER_HALL, nullptr, 0);
        return true;
    }
    if (wMainCmdID == MAINID_GP_MOBILE && wSubCmdID == SUBID_GP_SECURITY_INFO) {
        if (wDataSize != 4) return false;
        RecordWriter record(SECURITY_INFO_SIZE);  // no security information stored
        SendLocked(conn, MAINID_GP_MOBILE, SUBID_GP_SECURITY_INFO, record.Bytes(), record.Size());
        return true;
    }
    return true;  // logged, not served
}

bool LobbyServer::OnLogon(ConnId conn, const BYTE* pData, WORD wDataSize) {
    // The size must match exactly before any field is read, because the offsets below are not
    // checked one by one.
    if (wDataSize != LOGON_REQUEST_SIZE) return false;
    // 33 bytes hold 32 digits and a NUL, so the digest ends at byte 39 and the account field
    // starts at 40.
    const std::string passwordMD5 = ReadFixedText(pData + 7, 33);
    const std::string account = ReadFixedText(pData + 40, 32);
    Account found;
    switch (m_Store.CheckLogon(account, passwordMD5, &found)) {
    case LogonCheck::UnknownAccount:
        SendLogonError(conn, LOGON_ERROR_UNKNOWN_ACCOUNT, kTextUnknownAccount);
        return true;
    case LogonCheck::WrongPassword:
        SendLogonError(conn, LOGON_ERROR_WRONG_PASSWORD, kTextWrongPassword);
        return true;
    case LogonCheck::Ok:
        break;
    }
    // Reached only on Ok, the one result for which the store fills found.
    SendLogonSequence(conn, found);
    return true;
}

bool LobbyServer::OnRegister(ConnId conn, const BYTE* pData, WORD wDataSize) {
    if (wDataSize != REGISTER_REQUEST_SIZE) return false;
    // The fields follow one another: digests at 7 and 40, face at 73, gender at 75, account at 76,
    // nickname at 108. Their contents are checked by Register, not here.
    const std::string passwordMD5 = ReadFixedText(pData + 7, 33);
    const std::string secondMD5 = ReadFixedText(pData + 40, 33);
    const WORD wFaceID = ReadWordLE(pData + 73);
    const BYTE cbGender = pData[75];
    // An account that fills its whole field has no NUL: too long in any case.
    const std::string account = ReadFixedText(pData + 76, 32);
    const std::string nickName = ReadFixedText(pData + 108, 32);
    Account created;
    switch (m_Store.Register(account, passwordMD5, secondMD5, nickName, wFaceID, cbGender, &created)) {
    case RegisterCheck::BadAccount:
        SendLogonError(conn, LOGON_ERROR_BAD_ACCOUNT, kTextBadAccount);
        return true;
    case RegisterCheck::BadPassword:
        SendLogonError(conn, LOGON_ERROR_BAD_PASSWORD, kTextBadPassword);
        return true;
    case RegisterCheck::AccountTaken:
        SendLogonError(conn, LOGON_ERROR_ACCOUNT_TAKEN, kTextAccountTaken);
        return true;
    case RegisterCheck::Ok:
        break;
    }
    // Sent ahead of the logon sequence, so a new user is logged on at once without a second
    // request.
    RecordWriter success(REGISTER_SUCCESS_SIZE);
    success.U32(0, created.dwUserID).Text(4, 33, created.strPasswordMD5).U8(37, 1);  // 1: a normal account
    SendLocked(conn, MAINID_MB_LOGON, SUBID_GP_REGISTER_SUCCESS, success.Bytes(), success.Size());
    SendLogonSequence(conn, created);
    return true;
}

void LobbyServer::SendLogonError(ConnId conn, DWORD dwCode, const char* pszText) {
    const size_t nText = std::strlen(pszText);
    // The record is as long as its text: 4 bytes of code, the text and its NUL, so a text of 12
    // bytes gives 17.
    RecordWriter record(4 + nText + 1);
    record.U32(0, dwCode).Text(4, nText + 1, pszText);
    SendLocked(conn, MAINID_MB_LOGON, SUBID_GP_LOGON_ERROR, record.Bytes(), record.Size());
}

void LobbyServer::SendLogonSequence(ConnId conn, const Account& account) {
    // Binding comes before anything is sent, as the client's acknowledgement is compared with it.
    // The mark is what CheckRoomLogon looks up later. The store's mutex is taken here inside
    // m_Mutex; the store does not call back, so the two cannot block each other.
    BindUserLocked(conn, account.dwUserID);
    m_Store.MarkLobbyLogon(account.dwUserID);

    RecordWriter success(LOGON_SUCCESS_SIZE);
    // The fields are packed without alignment: the user id starts at byte 3, right after the
    // gender, and the game id at 7. The bank score takes bytes 19 to 26, the two texts 32 bytes
    // each from 35 and 67.
    success.U16(0, account.wFaceID)
        .U8(2, account.cbGender)
        .U32(3, account.dwUserID)
        .U32(7, account.dwGameID)
        .I64(19, account.lBankScore)
        .Text(35, 32, account.strNickName)
        .Text(67, 32, account.strSignature);
    SendLocked(conn, MAINID_MB_LOGON, SUBID_GP_LOGON_SUCCESS, success.Bytes(), success.Size());

    // The three lists are built under one hold of the lock, so they describe the same state. An
    // empty list is still sent, with size 0.
    const std::vector<tagGameServerType> types = TypeRecordsLocked();
    const std::vector<tagGameKind> kinds = KindRecordsLocked();
    const std::vector<tagGameServer> servers = ServerRecordsLocked();
    SendLocked(conn, MAINID_MB_SERVER_LIST, SUBID_MB_LIST_TYPE, types.data(), types.size() * sizeof(tagGameServerType));
    SendLocked(conn, MAINID_MB_SERVER_LIST, SUBID_MB_LIST_KIND, kinds.data(), kinds.size() * sizeof(tagGameKind));
    SendLocked(conn, MAINID_MB_SERVER_LIST, SUBID_MB_LIST_SERVER, servers.data(),
               servers.size() * sizeof(tagGameServer));
    SendLocked(conn, MAINID_MB_LOGON, SUBID_GP_LOGON_FINISH, nullptr, 0);
}

// Our layout of the type record: u16 sort, u16 type id, char[32] name, 2 bytes zero.
std::vector<tagGameServerType> LobbyServer::TypeRecordsLocked() const {
    std::vector<tagGameServerType> records;
    for (const TypeListing& type : m_Types) {
        // The record is built by offset and then copied over the struct, so the layout does not
        // depend on the struct's member names. The writer is given the struct's size, which keeps
        // the copy within its bytes.
        RecordWriter record(sizeof(tagGameServerType));
        record.U16(0, type.wSortID).U16(2, type.wTypeID).Text(4, 32, type.strName);
        tagGameServerType item;
        std::memcpy(&item, record.Bytes(), sizeof(item));
        records.push_back(item);
    }
    return records;
}

// Our layout of the kind record: u16 sort, u16 type id, u16 0, u16 kind id, u32 players online,
// u32 client version, u16 0, char[32] kind name (the hall reads it at 18), 32 bytes zero.
std::vector<tagGameKind> LobbyServer::KindRecordsLocked() const {
    std::vector<tagGameKind> records;
    for (const KindListing& kind : m_Kinds) {
        // Sums the rooms of this kind: two rooms with 5 and 7 users give 12, and a kind without
        // rooms gives 0. Rooms with a RoomServer are counted live, the others by their listed
        // number. GetUserCount is called while m_Mutex is held.
        DWORD dwOnline = 0;
        for (const RoomListing& room : m_Rooms)
            if (room.wKindID == kind.wKindID)
                dwOnline += room.pRoom ? static_cast<DWORD>(room.pRoom->GetUserCount())
                                       : static_cast<DWORD>(room.nOnLineCount);
        RecordWriter record(sizeof(tagGameKind));
        record.U16(0, kind.wSortID)
            .U16(2, kind.wTypeID)
            .U16(6, kind.wKindID)
            .U32(8, dwOnline)
            .U32(12, LOGON_CLIENT_VERSION)
            .Text(18, 32, kind.strName);
        tagGameKind item;
        std::memcpy(&item, record.Bytes(), sizeof(item));
        records.push_back(item);
    }
    return records;
}

std::vector<tagGameServer> LobbyServer::ServerRecordsLocked() const {
    std::vector<tagGameServer> records;
    for (size_t i = 0; i < m_Rooms.size(); ++i) {
        const RoomListing& room = m_Rooms[i];
        tagGameServer item;
        // Clears fields not set below and supplies the closing NULs, since the texts are copied
        // without one.
        std::memset(&item, 0, sizeof(item));
        item.wKindID = room.wKindID;
        item.wSortID = room.wSortID;
        item.wRoomSortID = room.wRoomSortID;
        // The id is the position in m_Rooms counted from 1. After ClearServerList the numbering
        // starts again, so an id is not tied to a room for good.
        WriteWordLE(item.cbReserved1, static_cast<WORD>(i + 1));  // our server id
        item.wServerPort = room.wPort;
        item.nOnLineCount = room.pRoom ? static_cast<std::int32_t>(room.pRoom->GetUserCount()) : room.nOnLineCount;
        item.lMinEnterScore = room.lMinEnterScore;
        // Cut to one byte less than the field so that a NUL remains. The room name may hold
        // Chinese characters and is therefore cut at a character boundary instead.
        const std::string address = room.strAddress.substr(0, sizeof(item.szServerAddr) - 1);
        std::memcpy(item.szServerAddr, address.data(), address.size());
        const std::string name = TruncateUtf8(room.strName, sizeof(item.szServerName) - 1);
        std::memcpy(item.szServerName, name.data(), name.size());
        records.push_back(item);
    }
    return records;
}

}  // namespace hallserver
