/*
 * Accepts numbered platform requests without acting on them and files each one in a single shared
 * list, which the accessors at the end read and empty.
 */
#include "PlatformBridge.h"

namespace {

// Enough for any test; a long run does not grow the record.
const size_t kCallsKept = 64;

std::vector<PlatformCall>& Calls() {
    static std::vector<PlatformCall> s_Calls;
    return s_Calls;
}

// At 64 records the oldest goes before the new one is added, so the list stays at 64; a null text
// is stored as an empty string.
void Record(bool bCommand, int nCode, const char* pszText) {
    std::vector<PlatformCall>& calls = Calls();
    if (calls.size() >= kCallsKept) calls.erase(calls.begin());
    calls.push_back({bCommand, nCode, pszText != nullptr ? pszText : ""});
}

}  // namespace

void SendPlatformMessage(int nCode, const char* pszText) { Record(false, nCode, pszText); }

CPlatformCommand* CPlatformCommand::getInstance() {
    static CPlatformCommand* s_pInstance = new CPlatformCommand();
    return s_pInstance;
}

void CPlatformCommand::Execute(int nCommand, const char* pszText) { Record(true, nCommand, pszText); }

CThirdLoginBridge* CThirdLoginBridge::getInstance() {
    static CThirdLoginBridge* s_pInstance = new CThirdLoginBridge();
    return s_pInstance;
}

void CThirdLoginBridge::RequestLogin(int nWhich) { SendPlatformMessage(307, ""); }

const std::vector<PlatformCall>& GetPlatformCalls() { return Calls(); }

void ClearPlatformCalls() { Calls().clear(); }
