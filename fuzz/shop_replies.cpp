// Replies of any content from the web host to the shop: the order reply and the receipt reply,
// with "ret", "status", "ordernum" and "msg" of any JSON type or no JSON at all. The shop shows a
// message or goes on; nothing may crash or read past the reply.
//
// Input: the first byte picks the reply (bit 0: order or receipt) and the transfer status
// (bit 1: failed); the rest is the reply's body.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "AlertMessageLayer.h"
#include "BuyUILayer.h"
#include "LoadLayer.h"
#include "sink_fuzz_support.h"

namespace {
cocos2d::CCScene* s_pScene = nullptr;
BuyUILayer* s_pShop = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    s_pScene = sinkfuzz::StartEngine();
    s_pShop = BuyUILayer::create(s_pScene);
    if (s_pShop == nullptr) std::abort();
    s_pShop->retain();
    cocos2d::CCDirector::sharedDirector()->drawFrame(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    if (nSize == 0) return 0;
    // The body exactly as long as the reply, so that a read past it is caught.
    std::vector<char> body(pData + 1, pData + nSize);
    const int nTag = pData[0] & 1 ? 2 : 1;
    const int nStatus = pData[0] & 2 ? 1 : 0;
    s_pShop->OnWebResponse(body.data(), static_cast<int>(body.size()), "http://127.0.0.1/", nTag, nStatus);
    RemoveAlertMessageLayers(s_pScene);
    LoadPayLayer::Remove(s_pScene);
    cocos2d::CCDirector::sharedDirector()->drawFrame(0);
    return 0;
}
