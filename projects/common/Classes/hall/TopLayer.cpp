#include "TopLayer.h"

USING_NS_CC;

TopLayer* TopLayer::create(CCNode* pOwner) { return FinishCreate(new TopLayer(pOwner)); }

bool TopLayer::init() { return CCLayer::init(); }

void TopLayer::AddMessage(const char* pszText, bool bValue) {
    if (pszText != nullptr) m_vecMessage.push_back(pszText);
}
