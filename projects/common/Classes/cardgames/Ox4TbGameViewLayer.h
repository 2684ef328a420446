// The table screen of the four-player compare-all bull-bull game (kind 163): no banker and no
// choice of stake; at the start of a hand the view answers with the table's stake, the cards are
// dealt, every player opens his own hand and the server, which compares every hand with every
// other, sends each chair's result. The rules class (Ox4TbGameLogic) only names the card types.
#pragma once

#include "Ox4TbGameLogic.h"
#include "OxTableViewLayer.h"

class Ox4TbGameViewLayer : public OxTableViewLayer {
public:
    static Ox4TbGameViewLayer* create(cocos2d::CCNode* pOwner);
    explicit Ox4TbGameViewLayer(cocos2d::CCNode* pOwner);

    static const OxTableLayout& Layout();

    bool OnGameMessage(WORD wSubCmdID, const void* pData, WORD wDataSize) override;
    // The scene only shows or hides the start button; its record is not read.
    bool OnGameSceneMessage(BYTE cbGameStatus, const void* pData, WORD wDataSize) override;

    bool OnSubGameStart(const void* pData, WORD wDataSize);
    bool OnSubSendCard(const void* pData, WORD wDataSize);
    bool OnSubOpenCard(const void* pData, WORD wDataSize);
    bool OnSubGameEnd(const void* pData, WORD wDataSize);
    void SendOpenCard() override;

    int64 m_lBaseScore;
    WORD m_wDealFirstChair;

private:
    Ox4TbGameLogic m_Logic;
};
