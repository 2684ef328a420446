/*
 * Takes numbered host requests and does nothing with them; each getInstance creates its object on
 * first use and keeps it, and RequestLogin ignores nWhich.
 */
#include "PlatformBridge.h"

void SendPlatformMessage(int nCode, const char* pszText) {}

CPlatformCommand* CPlatformCommand::getInstance() {
    static CPlatformCommand* s_pInstance = new CPlatformCommand();
    return s_pInstance;
}

void CPlatformCommand::Execute(int nCommand, const char* pszText) {}

CThirdLoginBridge* CThirdLoginBridge::getInstance() {
    static CThirdLoginBridge* s_pInstance = new CThirdLoginBridge();
    return s_pInstance;
}

void CThirdLoginBridge::RequestLogin(int nWhich) { SendPlatformMessage(307, ""); }
