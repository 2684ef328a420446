// The player-information dialog: the own page (the logged-in player, with a recharge button
// that leads to the shop) or the page of a ranked player (with the signature text wrapped over
// several lines). Modal: it dims the screen and takes every touch until it is closed.
#pragma once

#include <string>

#include "BaseTypes.h"
#include "GameLayer.h"

struct tagRankItem;
class LobbyLayer;

class GameUserInfo : public GameLayer {
public:
    enum {
        kRechargeTag = 0,
        kCloseTag = 1,
        kDimTag = 10000,
    };

    explicit GameUserInfo(cocos2d::CCNode* pOwner);
    static GameUserInfo* create(cocos2d::CCNode* pOwner);
    bool init() override;
    void onExit() override;
    // Modal (nothing drawn below it hears a touch while it is shown), priority -257,
    // swallowing; its buttons are at -258.
    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override { return true; }
    void ccTouchMoved(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override {}
    void ccTouchEnded(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override {}

    virtual void OnMenuClick(cocos2d::CCObject* pSender);

    // The hall layer that opens the shop from the recharge button.
    void SetLobbyLayer(LobbyLayer* pLobbyLayer) { m_pLobbyLayer = pLobbyLayer; }
    // The own page. The signature and the face are not shown here; the recharge button is
    // shown only when bRecharge is set.
    void ShowInfoPage(const char* pszNickName, DWORD dwGameID, WORD wGender, const char* pszSignature, WORD wFaceID,
                      bool bRecharge);
    // A ranked player's page; the record is not kept.
    void ShowDetailPage(const tagRankItem* pItem);

    // The text as one label per character, each the child of its left neighbour or of the
    // start of the line above, wrapped before the running line width reaches nWrapWidth.
    // Moving the returned first label moves the whole text.
    static cocos2d::CCLabelTTF* WrapText(const std::string& strText, const char* pszFont,
                                         const cocos2d::ccColor3B& colour, float fFontSize, float fLetterSpacing,
                                         float fLineSpacing, float fWrapWidth);

    // Child tag of the page shown.
    int m_nPageTag;
    LobbyLayer* m_pLobbyLayer;

private:
    cocos2d::CCMenu* MakeButton(const char* pszName, const cocos2d::CCPoint& pos, int nTag);
    cocos2d::CCLabelTTF* CreateLabel(const std::string& strText, const cocos2d::CCPoint& pos);
    // Replaces the page shown by a new page sprite with the head picture, the nickname, the
    // id text and the gender mark.
    cocos2d::CCSprite* BuildPage(const char* pszPage, const char* pszTitle, int nHead, const std::string& strNickName,
                                 const std::string& strID, WORD wGender);
    void CloseAnimated();
    void RemoveFromOwner();
};
