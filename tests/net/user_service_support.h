// Shared by the tests of the lobby's user services: the global state of mains 3 and 5 that the
// network reset leaves alone, put back to a fresh login's.
#pragma once

#include <cstring>

#include "GlobalUnits.h"

namespace nettest {

inline void ResetServiceState() {
    GlobalUnits& g = g_GlobalUnits;
    g.m_vecSendRecord.clear();
    g.ClearRankList();
    g.m_vecNotice.clear();
    g.m_vecMobileItem.clear();
    g.m_vecDailyTask.clear();
    g.m_vecGrowTask.clear();
    g.m_vecKindScore.clear();
    g.m_bQueryingScore = false;
    g.m_bTransferring = false;
    g.m_nPendingTransfer = 0;
    std::memset(g.m_szBankPass, 0, sizeof(g.m_szBankPass));
    std::memset(g.m_szNewSignature, 0, sizeof(g.m_szNewSignature));
    std::memset(g.m_nSignInDay, 0, sizeof(g.m_nSignInDay));
    g.m_nSignInDayIndex = 0;
    g.m_bSignedToday = 0;
    g.m_nPraiseTaskState = 0;
}

}  // namespace nettest
