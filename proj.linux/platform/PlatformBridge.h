// Hand-offs of numbered requests to the host platform. The desktop has no such platform
// services: every request is accepted and has no effect. The stand-in keeps the last requests
// it was handed, so that tests can see what the program asked of the platform.
#pragma once

#include <string>
#include <vector>

// Codes used: 100 (pay string), 302 ("android"), 305 (share text), 307 (external login).
void SendPlatformMessage(int nCode, const char* pszText);

class CPlatformCommand {
public:
    static CPlatformCommand* getInstance();
    // Commands used: 100, 202 (with a URL) and 230.
    void Execute(int nCommand, const char* pszText);

private:
    CPlatformCommand() {}
};

class CThirdLoginBridge {
public:
    static CThirdLoginBridge* getInstance();
    // Asks for an external-account login (platform message 307 with an empty text).
    void RequestLogin(int nWhich);

private:
    CThirdLoginBridge() {}
};

// ---- the desktop stand-in's record, for tests (main thread only) ----------------------------

struct PlatformCall {
    bool bCommand;  // CPlatformCommand::Execute; else SendPlatformMessage
    int nCode;
    std::string strText;
};

// The requests handed over since the last clear, oldest first; only the newest are kept.
const std::vector<PlatformCall>& GetPlatformCalls();
void ClearPlatformCalls();
