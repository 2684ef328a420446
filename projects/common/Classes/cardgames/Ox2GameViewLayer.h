// The table screen of the two-player bull-bull game with a banker (kind 159): the server asks one
// player to call the banker, the other player picks one of four stakes, both hands are dealt,
// each player opens his own and the server sends the result. The view shows what the server
// says; the rules class (Ox2GameLogic) only names the card types.
#pragma once

#include "Ox2GameLogic.h"
#include "OxTableViewLayer.h"

class Ox2GameViewLayer : public OxTableViewLayer {
public:
    static Ox2GameViewLayer* create(cocos2d::CCNode* pOwner);
    explicit Ox2GameViewLayer(cocos2d::CCNode* pOwner);

    static const OxTableLayout& Layout();

    bool OnGameMessage(WORD wSubCmdID, const void* pData, WORD wDataSize) override;
    bool OnGameSceneMessage(BYTE cbGameStatus, const void* pData, WORD wDataSize) override;

    bool OnSubCallBanker(const void* pData, WORD wDataSize);
    bool OnSubGameStart(const void* pData, WORD wDataSize);
    bool OnSubAddScore(const void* pData, WORD wDataSize);
    bool OnSubSendCard(const void* pData, WORD wDataSize);
    bool OnSubOpenCard(const void* pData, WORD wDataSize);
    bool OnSubGameEnd(const void* pData, WORD wDataSize);
    void SendOpenCard() override;
    void SendCallAnswer(bool bCall) override;
    void SendStakeRequest(int64 lStake) override;

private:
    Ox2GameLogic m_Logic;
};
