/*
 * Keeps the three lobby lists as plain copies of the records passed in. Kinds and servers are
 * replaced by each insert, while server types pile up until ClearServerList, so a fresh set of
 * types needs a clear first.
 */
#include "ServerListManager.h"

#include <algorithm>

CServerListManager::CServerListManager() {}

CServerListManager::~CServerListManager() {}

// A null record pointer with a non-zero count is refused and changes nothing.

bool CServerListManager::InsertGameKind(const tagGameKind* pGameKind, WORD wCount) {
    // Null with a count of 0 is valid: it empties the list and returns true. The records must not
    // point into the list itself, which is cleared before they are copied.
    if (pGameKind == nullptr && wCount > 0) return false;
    m_vecGameKind.clear();
    if (wCount > 0) m_vecGameKind.assign(pGameKind, pGameKind + wCount);
    return true;
}

bool CServerListManager::InsertGameServerType(const tagGameServerType* pServerType, WORD wCount) {
    if (pServerType == nullptr && wCount > 0) return false;
    if (wCount > 0) m_vecGameServerType.insert(m_vecGameServerType.end(), pServerType, pServerType + wCount);
    return true;
}

bool CServerListManager::InsertGameServer(const tagGameServer* pGameServer, WORD wCount) {
    if (pGameServer == nullptr && wCount > 0) return false;
    m_vecGameServer.clear();
    if (wCount > 0) m_vecGameServer.assign(pGameServer, pGameServer + wCount);
    std::stable_sort(m_vecGameServer.begin(), m_vecGameServer.end(),
                     [](const tagGameServer& a, const tagGameServer& b) { return a.wSortID < b.wSortID; });
    return true;
}

void CServerListManager::ClearServerList() {
    m_vecGameKind.clear();
    m_vecGameServerType.clear();
    m_vecGameServer.clear();
}
