// Our loopback lobby server: registration, logon, the server list and the room hand-over.
//
// Conversation of a logon (or of a registration, which first sends the registration success):
//   client (100,2) logon  ->  (100,100) logon success, (101,100) types, (101,101) kinds,
//                             (101,103) rooms, (100,102) logon finish
//   client (1,5) ack      ->  (100,103) enter hall
//   client (5,508)        ->  (5,508) security information (none)
// A refused logon or registration is answered with (100,101): code and text.
#pragma once

#include <string>
#include <vector>

#include "AccountStore.h"
#include "PacketServer.h"
#include "ServerListManager.h"

namespace hallserver {

class RoomServer;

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

    // The store must outlive the server. The three server types of KindType are listed.
    explicit LobbyServer(AccountStore& store);
    ~LobbyServer() override;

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

protected:
    bool OnMessage(ConnId conn, WORD wMainCmdID, WORD wSubCmdID, const BYTE* pData, WORD wDataSize) override;

private:
    bool OnLogon(ConnId conn, const BYTE* pData, WORD wDataSize);
    bool OnRegister(ConnId conn, const BYTE* pData, WORD wDataSize);
    void SendLogonError(ConnId conn, DWORD dwCode, const char* pszText);
    void SendLogonSequence(ConnId conn, const Account& account);
    std::vector<tagGameServerType> TypeRecordsLocked() const;
    std::vector<tagGameKind> KindRecordsLocked() const;
    std::vector<tagGameServer> ServerRecordsLocked() const;

    AccountStore& m_Store;
    std::vector<TypeListing> m_Types;
    std::vector<KindListing> m_Kinds;
    std::vector<RoomListing> m_Rooms;
};

}  // namespace hallserver
