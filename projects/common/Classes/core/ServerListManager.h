// The lobby's server list: game kinds, server types and game-room servers.
#pragma once

#include <cstddef>
#include <vector>

#include "BaseTypes.h"

#pragma pack(push, 1)

// One game kind of the server list.
struct tagGameKind {
    BYTE cbReserved1[6];
    WORD wKindID;  // game kind id
    BYTE cbReserved2[74];
};

// One server type of the server list; stored as received.
struct tagGameServerType {
    BYTE cbData[38];
};

// One game-room server of the server list.
struct tagGameServer {
    WORD wKindID;           // game kind id of the room
    WORD wSortID;           // order of the stored server list (ascending)
    WORD wRoomSortID;       // order of the hall's room list (ascending)
    BYTE cbReserved1[2];
    WORD wServerPort;       // TCP port of the room server
    std::int32_t nOnLineCount;      // players online in the room
    BYTE cbReserved2[4];
    std::int32_t lMinEnterScore;    // minimum score to enter the room
    char szServerAddr[32];  // address of the room server
    char szServerName[32];  // room name
};

#pragma pack(pop)

static_assert(sizeof(tagGameKind) == 82, "tagGameKind is 82 bytes on the wire");
static_assert(offsetof(tagGameKind, wKindID) == 6, "tagGameKind layout");
static_assert(sizeof(tagGameServerType) == 38, "tagGameServerType is 38 bytes on the wire");
static_assert(sizeof(tagGameServer) == 86, "tagGameServer is 86 bytes on the wire");
static_assert(offsetof(tagGameServer, wServerPort) == 8, "tagGameServer layout");
static_assert(offsetof(tagGameServer, nOnLineCount) == 10, "tagGameServer layout");
static_assert(offsetof(tagGameServer, lMinEnterScore) == 18, "tagGameServer layout");
static_assert(offsetof(tagGameServer, szServerAddr) == 22, "tagGameServer layout");
static_assert(offsetof(tagGameServer, szServerName) == 54, "tagGameServer layout");

// Number of whole records of type T in a payload of nDataSize bytes.
// False when the payload is not a whole number of records (the message must be refused).
template <typename T>
inline bool GetRecordCount(std::size_t nDataSize, WORD& wCount) {
    if (nDataSize % sizeof(T) != 0 || nDataSize / sizeof(T) > 0xFFFF) return false;
    wCount = static_cast<WORD>(nDataSize / sizeof(T));
    return true;
}

class CServerListManager {
public:
    CServerListManager();
    virtual ~CServerListManager();

    // Replaces the kind list with the wCount records.
    bool InsertGameKind(const tagGameKind* pGameKind, WORD wCount);
    // Appends the wCount records to the type list.
    bool InsertGameServerType(const tagGameServerType* pServerType, WORD wCount);
    // Replaces the server list with the wCount records, then sorts it by wSortID
    // (ascending; servers with equal keys keep their order).
    bool InsertGameServer(const tagGameServer* pGameServer, WORD wCount);
    // Empties all three lists.
    void ClearServerList();

    std::vector<tagGameKind> m_vecGameKind;
    std::vector<tagGameServerType> m_vecGameServerType;
    std::vector<tagGameServer> m_vecGameServer;
};
