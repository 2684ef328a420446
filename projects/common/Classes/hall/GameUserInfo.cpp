#include "GameUserInfo.h"

USING_NS_CC;

GameUserInfo* GameUserInfo::create(CCNode* pOwner) { return FinishCreate(new GameUserInfo(pOwner)); }

bool GameUserInfo::init() { return CCLayer::init(); }

void GameUserInfo::OnMenuClick(CCObject* pSender) {}

void GameUserInfo::ShowDetailPage(const tagRankItem* pItem) {}
