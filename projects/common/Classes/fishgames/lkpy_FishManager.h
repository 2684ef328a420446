// The fish of an open fish game view: the fish-kind table read from the theme's data file
// (how each kind is drawn). Process-wide while a fish game view is open: the view creates it
// on first use and deletes it with destroyInstance when it closes.
#pragma once

#include <cstddef>
#include <vector>

const int FISH_INFO_NAME_SIZE = 128;  // 127 characters and a terminator

// How one fish kind is drawn.
struct tagFishInfo {
    short nKindID;
    float fAnimSpeed;                     // delay per unit of the swimming animation
    char szSprName[FISH_INFO_NAME_SIZE];  // sprite frame of the still picture
    char szAnimName[FISH_INFO_NAME_SIZE]; // frame-name stem of the swimming animation
    unsigned short wAnimCount;
    char szDeadAnimName[FISH_INFO_NAME_SIZE];
    unsigned short wDeadAnimCount;
    float fMoveSpeed;
};

class lkpy_FishManager {
public:
    static lkpy_FishManager* getInstance();
    static void destroyInstance();

    // The fish-kind table, in the order the data file gives it.
    void ClearFishInfo();
    // Appends one record; names longer than 127 characters are cut, never overrun.
    void AddFishInfo(short id, const char* spriteName, const char* animName, unsigned short animCount,
                     const char* deadAnimName, unsigned short deadAnimCount, float animSpeed, float moveSpeed);
    // The first record whose kind equals the low 16 bits of kind, or null.
    const tagFishInfo* FindFishInfo(int kind) const;
    size_t GetFishInfoCount() const { return m_vecFishInfo.size(); }

private:
    lkpy_FishManager();
    ~lkpy_FishManager();
    lkpy_FishManager(const lkpy_FishManager&) = delete;
    lkpy_FishManager& operator=(const lkpy_FishManager&) = delete;

    std::vector<tagFishInfo> m_vecFishInfo;
};
