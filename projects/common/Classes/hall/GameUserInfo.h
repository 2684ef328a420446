// The player-information dialog.
#pragma once

#include "GameLayer.h"

struct tagRankItem;

class GameUserInfo : public GameLayer {
public:
    explicit GameUserInfo(cocos2d::CCNode* pOwner) : GameLayer(pOwner) {}
    static GameUserInfo* create(cocos2d::CCNode* pOwner);
    bool init() override;
    virtual void OnMenuClick(cocos2d::CCObject* pSender);

    // Shows a ranked player's page; the record is not kept.
    void ShowDetailPage(const tagRankItem* pItem);
};
