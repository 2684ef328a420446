#include "GameRank.h"

#include "LobbySocketSink.h"

USING_NS_CC;

GameRank::~GameRank() {
    LobbySocketSink* pSink = LobbySocketSink::GetInstance();
    if (pSink->GetRankLayer() == this) pSink->SetRankLayer(nullptr);
}

GameRank* GameRank::create(CCNode* pOwner) { return FinishCreate(new GameRank(pOwner)); }

bool GameRank::init() { return CCLayer::init(); }

void GameRank::ReloadRank() {}
