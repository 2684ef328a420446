// The audit of our servers' ledger, for tests to call after an end-to-end run:
//   EXPECT_TRUE(ledgertest::Sound(store));
// Sound: what the sources issued equals the sum of all other balances, every balance is what its
// transfers make, and no player's bank, score, hold or seat is below zero. Otherwise the test
// fails with the audit's figures and each violation. bNothingOpen also asks that no stake is
// held, no fish seat open and nothing owed (a run whose rooms have all finished).
// The servers' test fixtures keep their accounts in an AuditedStore: its audit runs when it goes,
// after the servers that use it have stopped, and fails the test that ran them.
#pragma once

#include <gtest/gtest.h>

#include "AccountStore.h"

namespace ledgertest {

inline ::testing::AssertionResult Sound(const hallserver::AccountStore& store, bool bNothingOpen = false) {
    const hallserver::LedgerAudit audit = store.GetLedger().Audit();
    const bool bOpen = !audit.openHolds.empty() || !audit.openSeats.empty() || !audit.owed.empty();
    if (audit.bSound && !(bNothingOpen && bOpen)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << (audit.bSound ? "something is still held, seated or owed\n" : "")
                                         << hallserver::FormatAudit(audit);
}

// An account store that audits its ledger when it goes. Declare it before the servers that use it,
// as they must go first anyway.
class AuditedStore : public hallserver::AccountStore {
public:
    ~AuditedStore() { EXPECT_TRUE(Sound(*this)) << "the ledger's audit when the servers stopped"; }
};

}  // namespace ledgertest
