#include "lkpy_FishManager.h"

#include <cstring>

namespace {

lkpy_FishManager* s_pFishManager = nullptr;

void CopyName(char (&field)[FISH_INFO_NAME_SIZE], const char* pszName) {
    std::memset(field, 0, sizeof(field));
    if (pszName == nullptr) return;
    const size_t n = strnlen(pszName, FISH_INFO_NAME_SIZE - 1);
    std::memcpy(field, pszName, n);
}

}  // namespace

lkpy_FishManager* lkpy_FishManager::getInstance() {
    if (s_pFishManager == nullptr) s_pFishManager = new lkpy_FishManager();
    return s_pFishManager;
}

void lkpy_FishManager::destroyInstance() {
    delete s_pFishManager;
    s_pFishManager = nullptr;
}

lkpy_FishManager::lkpy_FishManager() {}

lkpy_FishManager::~lkpy_FishManager() { ClearFishInfo(); }

void lkpy_FishManager::ClearFishInfo() { std::vector<tagFishInfo>().swap(m_vecFishInfo); }

void lkpy_FishManager::AddFishInfo(short id, const char* spriteName, const char* animName, unsigned short animCount,
                                   const char* deadAnimName, unsigned short deadAnimCount, float animSpeed,
                                   float moveSpeed) {
    tagFishInfo info;
    std::memset(&info, 0, sizeof(info));
    info.nKindID = id;
    info.fAnimSpeed = animSpeed;
    CopyName(info.szSprName, spriteName);
    CopyName(info.szAnimName, animName);
    info.wAnimCount = animCount;
    CopyName(info.szDeadAnimName, deadAnimName);
    info.wDeadAnimCount = deadAnimCount;
    info.fMoveSpeed = moveSpeed;
    m_vecFishInfo.push_back(info);
}

const tagFishInfo* lkpy_FishManager::FindFishInfo(int kind) const {
    const short nKind = static_cast<short>(static_cast<unsigned short>(kind & 0xFFFF));
    for (const tagFishInfo& info : m_vecFishInfo)
        if (info.nKindID == nKind) return &info;
    return nullptr;
}
