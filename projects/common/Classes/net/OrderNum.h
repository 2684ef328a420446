// The recharge order request: asks the web host for an order number for the pay-order
// controller's parameters, and hands the number to the controller or tells the player that
// none could be had. One object for the whole run; both operations run on the main thread.
#pragma once

#include <string>

#include "WebClient.h"

// What an order reply says.
struct tagOrderReply {
    bool bSuccess = false;  // "ret" is the text "0" or the integer 0
    bool bHasExtra = false;  // "responseXML" is present
    std::string strOrderNum;  // "ordernum"
    std::string strExtra;     // "responseXML"
    std::string strMsg;       // "msg"
};

class COrderNum : public WebclientCallback {
public:
    static COrderNum* GetInstance();

    // Queues the order request for the text "%d,%d,%d,%d.%d.%d.%d,%d,%d": user id, money,
    // score, the four numbers of the client version (not used), recharge type, platform.
    // Numbers missing from the text count as 0.
    void RequestOrderNum(const char* pszParams);

    void OnWebRequestState(bool bPending) override {}
    void OnWebResponse(const char* pData, int nLength, const char* pszUrl, int nTag, int nStatus) override;

    // Reads a reply body; anything that is not a JSON object reads as an empty object.
    static tagOrderReply ParseOrderReply(const char* pData, int nLength);

    // The web host's base address: "http://" and the host, without a trailing "/".
    static const std::string& GetWebHostBase();
    static void SetWebHostBase(const std::string& strBase);

private:
    COrderNum() {}
};
