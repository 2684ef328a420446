/*
 * Gets an order number over HTTP and passes it to CPayManager. RequestOrderNum turns the parameter
 * text into a URL and queues it with GCWebClient, naming this object as the callback. The answer
 * arrives in OnWebResponse, which reads the body through ParseOrderReply and either feeds
 * CPayManager or shows a message and removes LoadPayLayer. The host address is shared state read
 * while a URL is built, so SetWebHostBase affects later requests only.
 */
#include "OrderNum.h"

#include <cstdio>

#include <json/json.h>

#include "AlertMessageLayer.h"
#include "LoadLayer.h"
#include "MD5.h"
#include "PayManager.h"

namespace {

const int kOrderTag = 1;
const char kSignKey[] = "m8cxo27qaz4hvde";
const char kNoOrderText[] = "订单编号获取失败！";

std::string& WebHostBase() {
    static std::string s_strBase = "http://127.0.0.1:8380";
    return s_strBase;
}

// A scalar as text; arrays, objects and null give the empty text.
std::string TextOf(const Json::Value& value) {
    if (value.isString() || value.isNumeric() || value.isBool()) return value.asString();
    return std::string();
}

}  // namespace

COrderNum* COrderNum::GetInstance() {
    // Never deleted, so the callback pointer given to GCWebClient stays valid while a request is
    // pending.
    static COrderNum* s_pInstance = new COrderNum();
    return s_pInstance;
}

const std::string& COrderNum::GetWebHostBase() { return WebHostBase(); }

void COrderNum::SetWebHostBase(const std::string& strBase) { WebHostBase() = strBase; }

void COrderNum::RequestOrderNum(const char* pszParams) {
    int nUserID = 0, nMoney = 0, nScore = 0, nInfullType = 0, nPlatform = 0;
    int nVersion[4] = {0, 0, 0, 0};
    if (pszParams != nullptr) {
        std::sscanf(pszParams, "%d,%d,%d,%d.%d.%d.%d,%d,%d", &nUserID, &nMoney, &nScore, &nVersion[0], &nVersion[1],
                    &nVersion[2], &nVersion[3], &nInfullType, &nPlatform);
    }

    char szSignText[256];
    // The hash covers this exact text, so field order, spelling and letter case all change the
    // sign.
    std::snprintf(szSignText, sizeof(szSignText),
                  "userId=%d&money=%d&score=%d&infullType=%d&kindid=%d&platform=%d&key=%s", nUserID, nMoney, nScore,
                  nInfullType, 0, nPlatform, kSignKey);
    // 32 hex digits and the terminator.
    char szSign[33];
    MD5String(szSignText, szSign);

    char szQuery[320];
    std::string strUrl = GetWebHostBase();
    if (nInfullType == 1) {
        strUrl += "/Bill/Create.aspx?";
        std::snprintf(szQuery, sizeof(szQuery),
                      "userId=%u&money=%d&score=%d&version=%d.%d.%d.%d&infullType=%d&platform=%d",
                      static_cast<unsigned>(nUserID), nMoney, nScore, 0, 1, 0, 4, nInfullType, nPlatform);
    } else {
        strUrl += "/PayPhone/CreateApple.aspx?";
        std::snprintf(szQuery, sizeof(szQuery),
                      "userId=%u&money=%d&score=%d&infullType=%d&platform=%d&kindId=%d&sign=%s",
                      static_cast<unsigned>(nUserID), nMoney, nScore, nInfullType, nPlatform, 0, szSign);
    }
    strUrl += szQuery;
    GCWebClient::GetInstance()->AddRequest(strUrl.c_str(), this, kOrderTag, nullptr, 0);
}

tagOrderReply COrderNum::ParseOrderReply(const char* pData, int nLength) {
    tagOrderReply reply;
    if (pData == nullptr || nLength <= 0) return reply;
    Json::Value root;
    bool bParsed = false;
    try {
        Json::Reader reader;
        bParsed = reader.parse(pData, pData + nLength, root, false);
    } catch (...) {
        // The reader gives up on deeply nested input by throwing: not an order reply.
        bParsed = false;
    }
    // Looking up a member by name is only valid on an object, so arrays and scalars leave here
    // with the default, unsuccessful reply.
    if (!bParsed || !root.isObject()) return reply;

    const Json::Value& ret = root["ret"];
    if (ret.isString()) {
        reply.bSuccess = ret.asString() == "0";
    } else if (ret.type() == Json::intValue || ret.type() == Json::uintValue) {
        reply.bSuccess = ret.asLargestInt() == 0;
    }
    // Must come before the next line: operator[] on a non-const value inserts a missing member as
    // null, after which isMember would always be true.
    reply.bHasExtra = root.isMember("responseXML");
    reply.strExtra = TextOf(root["responseXML"]);
    reply.strOrderNum = TextOf(root["ordernum"]);
    reply.strMsg = TextOf(root["msg"]);
    return reply;
}

void COrderNum::OnWebResponse(const char* pData, int nLength, const char* pszUrl, int nTag, int nStatus) {
    if (nTag != kOrderTag) return;
    if (nLength <= 0 || nStatus != 0 || pData == nullptr) {
        AlertMessageLayer::ShowOnRunningScene(kNoOrderText, 0);
        LoadPayLayer::Remove(nullptr);
        return;
    }
    const tagOrderReply reply = ParseOrderReply(pData, nLength);
    if (reply.bSuccess) {
        CPayManager* pPay = CPayManager::getInstance();
        // The extra text is set first, so it is already in place when OnOrderNum runs.
        if (reply.bHasExtra) pPay->SetOrderExtra(reply.strExtra);
        pPay->OnOrderNum(reply.strOrderNum.c_str());
        return;
    }
    AlertMessageLayer::ShowOnRunningScene(reply.strMsg.c_str(), 0);
    LoadPayLayer::Remove(nullptr);
}
