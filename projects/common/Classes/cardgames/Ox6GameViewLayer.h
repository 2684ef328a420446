// The table screen of the six-player compare-all bull-bull game (kind 166): up to six players,
// no banker and no choice of stake; at the start of a hand the view answers with the hand's
// stake, the cards are dealt in five passes, every player opens his own hand and the server,
// which compares every hand with every other, sends each chair's result. The rules class
// (Ox6GameLogic) only names and lays out the hands. Chairs read from the wire index nothing
// unless they are one of the six.
#pragma once

#include "Ox6GameLogic.h"
#include "Ox6Messages.h"
#include "OxTableViewLayer.h"

class Ox6GameViewLayer : public OxTableViewLayer {
public:
    static Ox6GameViewLayer* create(cocos2d::CCNode* pOwner);
    explicit Ox6GameViewLayer(cocos2d::CCNode* pOwner);

    static const OxTableLayout& Layout();

    bool OnGameMessage(WORD wSubCmdID, const void* pData, WORD wDataSize) override;
    // The scene only shows or hides the start button; its record is not read.
    bool OnGameSceneMessage(BYTE cbGameStatus, const void* pData, WORD wDataSize) override;
    // The open button goes when the room connection is lost; the view keeps it, hidden.
    void OnNetworkReconnect() override;

    bool OnSubGameStart(const void* pData, WORD wDataSize);
    bool OnSubSendCard(const void* pData, WORD wDataSize);
    bool OnSubOpenCard(const void* pData, WORD wDataSize);
    bool OnSubGameEnd(const void* pData, WORD wDataSize);
    void SendOpenCard() override;

    int64 m_lStakeScore;
    WORD m_wStartChair;

private:
    Ox6GameLogic m_Logic;
};
