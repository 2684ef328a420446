// The table screen of the four-player bull-bull game with a banker (kind 0): every player calls
// or passes for the banker, the players other than the banker pick one of four stakes, five
// cards are dealt to each, every player opens his hand and the server sends each chair's result.
// The view shows what the server says; the rules class (Ox4GameLogic) only names the card types.
#pragma once

#include "Ox4GameLogic.h"
#include "OxTableViewLayer.h"

class Ox4GameViewLayer : public OxTableViewLayer {
public:
    static Ox4GameViewLayer* create(cocos2d::CCNode* pOwner);
    explicit Ox4GameViewLayer(cocos2d::CCNode* pOwner);

    static const OxTableLayout& Layout();

    // Game messages (main 200): false for a message of the wrong size, which changes nothing.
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

    bool m_bWatching;

protected:
    bool Watching() const override { return m_bWatching; }

private:
    Ox4GameLogic m_Logic;
};
