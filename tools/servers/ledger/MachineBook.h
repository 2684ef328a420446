// The machines (IPv4 addresses) an account logged on from with its password, or registered from:
// a password request from one of them is the player's own, which the access guard (AccessGuard)
// serves before those of other machines. Kept per account, the newest kPerAccount machines of
// each, so that no other account's logons can push an account's machines out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "BaseTypes.h"

namespace hallserver {

class MachineBook {
public:
    static constexpr size_t kPerAccount = 8;

    virtual ~MachineBook() {}
    // Whether the account logged on from that address (host order) with its password, or
    // registered from it, and it is still among its newest kPerAccount machines.
    virtual bool IsKnownMachine(DWORD dwUserID, uint32_t dwAddress) const = 0;
    // The account logged on from that address with its password (or registered from it). Never
    // fails toward its caller: a machine that cannot be stored is still known until the process
    // ends.
    virtual void RememberMachine(DWORD dwUserID, uint32_t dwAddress) = 0;
};

}  // namespace hallserver
