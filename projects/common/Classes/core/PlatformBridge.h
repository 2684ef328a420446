// Hand-offs of numbered requests to the host platform. The desktop has no such
// platform services: every request is accepted and has no effect.
#pragma once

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
