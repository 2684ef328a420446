#include "CardViewHelpers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "GameUILayer.h"
#include "UserManager.h"

USING_NS_CC;

CCLabelTTF* MakeGameLabel(const char* pszText, float fSize, const ccColor3B& color, const CCPoint& anchor,
                          const CCPoint& pos) {
    CCLabelTTF* pLabel = CCLabelTTF::create(pszText, "Arial", fSize);
    if (pLabel == nullptr) return nullptr;
    pLabel->setColor(color);
    pLabel->setAnchorPoint(anchor);
    pLabel->setPosition(pos);
    return pLabel;
}

void RemoveNodeChildrenByTag(CCNode* pNode, int nTag, bool bCleanup) {
    if (pNode == nullptr) return;
    while (CCNode* pChild = pNode->getChildByTag(nTag)) pNode->removeChild(pChild, bCleanup);
}

std::string RoomUserNickName(const tagRoomUserData* pUser) {
    return std::string(pUser->szNickName, strnlen(pUser->szNickName, sizeof(pUser->szNickName)));
}

std::string CardFaceFrameName(BYTE cbCard) {
    static const char* const kColours[4] = {"fangkuai_", "meihua_", "hongtao_", "heitao_"};
    const int nColour = (cbCard & 0xF0) >> 4;
    const int nValue = cbCard & 0x0F;
    if (nColour > 3 || nValue < 1 || nValue > 13) return std::string();
    char szName[32];
    std::snprintf(szName, sizeof(szName), "%s%02d.png", kColours[nColour], nValue);
    return szName;
}

std::vector<int> DecimalDigits(std::uint64_t uValue) {
    std::vector<int> digits;
    for (; uValue != 0; uValue /= 10) digits.push_back(static_cast<int>(uValue % 10));
    std::reverse(digits.begin(), digits.end());
    return digits;
}

void HideOwnerPopups(CCNode* pOwner, int nKeptLayerID) {
    if (pOwner == nullptr) return;
    if (CCArray* pChildren = pOwner->getChildren()) {
        for (unsigned int i = 0; i < pChildren->count(); ++i) {
            auto* pPopup = dynamic_cast<GameUILayer*>(static_cast<CCObject*>(pChildren->objectAtIndex(i)));
            if (pPopup == nullptr) continue;
            pPopup->HideLayer(nullptr);
            if (nKeptLayerID >= 0 && pPopup->GetLayerID() == nKeptLayerID) pPopup->ShowLayer(nullptr);
        }
    }
    if (CCNode* pDim = pOwner->getChildByTag(10000)) pOwner->removeChild(pDim, true);
}

double RandomFraction() { return std::rand() / 2147483648.0; }
