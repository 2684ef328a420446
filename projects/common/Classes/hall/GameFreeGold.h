// The hall's free-coins dialog: four pages chosen with tabs on its left (the daily sign-in
// calendar, the praise task, sharing, trial tickets). It shows the sign-in and task state the
// lobby delivered into the global state and sends two requests (sign in, claim the praise
// reward); the lobby's answers come back through the hall layer.
#pragma once

#include "BaseTypes.h"
#include "GameLayer.h"

class LobbyLayer;

class GameFreeGold : public GameLayer {
public:
    // Tags of the buttons (both trial-ticket tabs carry kTicketTag).
    enum {
        kTicketTag = 100,
        kSignTabTag = 102,
        kSignTabOnTag = 103,
        kPraiseTabTag = 104,
        kPraiseTabOnTag = 105,
        kShareTabTag = 106,
        kShareTabOnTag = 107,
        kChatTag = 108,
        kFollowTag = 109,
        kPraiseTag = 110,
        kClaimTag = 111,
        kShare1Tag = 112,
        kShare2Tag = 113,
        kSignTag = 114,
        kCloseTag = 115,
        kClaimedTag = 117,
        kSignedTag = 118,
        kDimTag = 10000,
        kGoldRainTag = 1,
    };
    static constexpr int kDayCount = 31;

    explicit GameFreeGold(cocos2d::CCNode* pOwner);
    // The hall forgets the dialog when it goes.
    ~GameFreeGold() override;
    static GameFreeGold* create(cocos2d::CCNode* pOwner);
    bool init() override;
    void onExit() override;
    // Modal (nothing drawn below it hears a touch while it is shown), priority -256,
    // swallowing; the buttons (-257) are served first.
    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override { return true; }
    void ccTouchMoved(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override {}
    void ccTouchEnded(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override {}

    virtual void OnMenuClick(cocos2d::CCObject* pSender);
    // After a successful sign-in reply (the value is not used).
    void OnSignInSuccess(int nValue);
    // After the praise task became claimable or was claimed.
    void OnTaskDone();
    void ShowSignPage();
    void ShowPraisePage();
    void ShowSharePage();
    void ShowTicketPage();
    // The end of the closing shrink: the hall forgets the dialog, the owner removes it.
    void OnCloseFinished();

    cocos2d::CCMenu* m_pTabSign;
    cocos2d::CCMenu* m_pTabSignOn;
    cocos2d::CCMenu* m_pBtnSign;
    cocos2d::CCMenu* m_pBtnSigned;
    cocos2d::CCSprite* m_pSignPage;
    cocos2d::CCSprite* m_pDayCell[kDayCount];
    cocos2d::CCMenu* m_pTabPraise;
    cocos2d::CCMenu* m_pTabPraiseOn;
    cocos2d::CCMenu* m_pBtnPraise;
    cocos2d::CCMenu* m_pBtnClaim;
    cocos2d::CCMenu* m_pBtnClaimed;
    cocos2d::CCSprite* m_pPraisePage;
    cocos2d::CCMenu* m_pTabShare;
    cocos2d::CCMenu* m_pTabShareOn;
    cocos2d::CCMenu* m_pBtnShare1;
    cocos2d::CCMenu* m_pBtnShare2;
    cocos2d::CCSprite* m_pSharePage;
    cocos2d::CCMenu* m_pTabTicket;
    cocos2d::CCMenu* m_pTabTicketOn;
    cocos2d::CCMenu* m_pBtnChat;
    cocos2d::CCMenu* m_pBtnFollowPage;
    cocos2d::CCSprite* m_pTicketPage;
    int m_nEffectTag;
    int m_nGlowTag;
    int m_nSignedCount;

private:
    cocos2d::CCMenu* MakeButton(const char* pszName, const cocos2d::CCPoint& pos, int nTag);
    // A tab and its highlighted look, 8 points to the right, on the dialog.
    void MakeTabPair(const char* pszName, float y, int nTag, int nOnTag, cocos2d::CCMenu** ppTab,
                     cocos2d::CCMenu** ppTabOn);
    cocos2d::CCSprite* MakePage(const char* pszFrame);
    // Shows the page with its highlighted tab; the others hidden with their normal tabs.
    void ShowPage(cocos2d::CCSprite* pPage);
    void SendRequest(WORD wSubCmdID);
    // Whether today's calendar entry is marked; false when no valid day is known.
    static bool TodaySigned();
    cocos2d::CCSprite* MakeDayCell(int nIndex, const char* pszFrame);
    void ShowGoldRain();
    void OnGoldRainSound(float dt);
    void RunButtonGlow(cocos2d::CCNode* pParent, const cocos2d::CCPoint& origin, const cocos2d::CCSize& size);
    void RunButtonEffect(cocos2d::CCNode* pParent, const cocos2d::CCPoint& pos, int nTag);
    static LobbyLayer* Hall();
    static void ShowButton(cocos2d::CCMenu* pMenu, bool bShown);
    // An enabled button in white, or a disabled one, greyed when bGrey is set.
    static void EnableButton(cocos2d::CCMenu* pMenu, bool bEnabled, bool bGrey);
};
