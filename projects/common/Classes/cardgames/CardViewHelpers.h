// What the card game views share: the frame of a card view (CardGameView: creation with its
// sheets and music, the frame's hooks that every view answers alike, buttons, the settings
// dialog, leaving), and small drawing helpers: labels, head pictures, card pictures, the decimal
// digits of a number for digit pictures, and a random fraction as the views use it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "BaseTypes.h"
#include "FrameGameView.h"
#include "WebClient.h"
#include "cocos2d.h"

struct tagRoomUserData;

// A card game view: a layer of the game frame that the hall makes for a room's kind and removes
// through OnLeaveGame. Each game's view derives from it and builds its table in InitView.
class CardGameView : public IGameView, public WebclientCallback {
public:
    // The tag of the table's title.
    static const int TAG_LOGO = 88;

    // pszSheet is the game's sprite sheet (loaded with the card pictures); pszMusic its music
    // or null. bRefreshFirst: the leave handler restarts the table list's refresh before the
    // view leaves its owner, else after.
    CardGameView(cocos2d::CCNode* pOwner, WORD wKindID, const char* pszSheet, const char* pszMusic,
                 bool bRefreshFirst);
    // The pay controller forgets the view.
    ~CardGameView() override;

    // The layer, its sheets and music, the frame entered once, the view as the pay controller's
    // layer and the game status free; then the game's InitView. False only when the layer fails.
    bool init() override;
    // The frame was entered by init.
    void onEnter() override {}
    void onExit() override;
    bool ccTouchBegan(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override { return true; }
    void ccTouchMoved(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override {}
    void ccTouchEnded(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent) override {}
    void keyMenuClicked() override {}
    void OnAlertConfirm(cocos2d::CCObject* pSender) override;
    void OnAlertCancel(cocos2d::CCObject* pSender) override;
    // The seats are drawn again whenever a user comes, goes or changes his status (a score
    // alone changes nothing on the table).
    void OnUserEnter(tagRoomUserData* pUserData, WORD wChairID, bool bPlaying) override { RefreshSeats(); }
    void OnUserLeave(tagRoomUserData* pUserData, WORD wChairID, bool bPlaying) override { RefreshSeats(); }
    void OnUserStatus(tagRoomUserData* pUserData, WORD wChairID, bool bPlaying) override;
    bool OnMobileMessage(WORD wSubCmdID, const void* pData, WORD wDataSize) override { return true; }
    void OnNetworkResumed() override {}
    void OnNetworkReconnect() override {}
    void OnSinglePlayerStart() override {}
    void OnExitGame(cocos2d::CCObject* pSender) override { IGameView::OnExitGame(pSender); }
    bool onTextFieldAttachWithIME(cocos2d::CCTextFieldTTF* pSender) override { return false; }
    bool onTextFieldDetachWithIME(cocos2d::CCTextFieldTTF* pSender) override { return false; }
    bool onTextFieldInsertText(cocos2d::CCTextFieldTTF* pSender, const char* pszText, int nLen) override {
        return true;
    }
    bool onTextFieldDeleteBackward(cocos2d::CCTextFieldTTF* pSender, const char* pszText, int nLen) override {
        return true;
    }
    void keyboardWillShow(cocos2d::CCIMEKeyboardNotificationInfo& info) override {}
    void keyboardDidShow(cocos2d::CCIMEKeyboardNotificationInfo& info) override {}
    // The view moves back to (0, 0) in 0.15 s.
    void keyboardWillHide(cocos2d::CCIMEKeyboardNotificationInfo& info) override;
    void keyboardDidHide(cocos2d::CCIMEKeyboardNotificationInfo& info) override {}
    // The phone status reply (tag 1, status 0), read to its length only: it need not end in a NUL.
    void OnWebResponse(const char* pData, int nLength, const char* pszUrl, int nTag, int nStatus) override;
    void OnWebRequestState(bool bPending) override {}

    // The hall's leave handler: the view leaves its owner and the table list refreshes again.
    void OnLeaveGame(cocos2d::CCNode* pSender, void* pData);
    // Every button's callback; acts on the sender's tag.
    virtual void OnButton(cocos2d::CCObject* pSender) = 0;

protected:
    // Makes a view of the class T as a child of pOwner and runs its init; null when it fails.
    template <class T>
    static T* CreateView(cocos2d::CCNode* pOwner) {
        return pOwner != nullptr ? FinishCreate(new T(pOwner)) : nullptr;
    }
    // The game's table, buttons and seats, the last step of init.
    virtual void InitView() = 0;
    // Draws the seats of the users at the own table again.
    virtual void RefreshSeats() = 0;
    // A one-item menu of the pictures named by the name with "_normal.png" and "_click.png", at
    // the point as given, calling OnButton; the menu and its item carry the tag.
    cocos2d::CCMenu* MakeButton(const char* pszName, const cocos2d::CCPoint& pt, int nTag);
    // The table's title: a picture of the game's sheet at a point free of the rest of the table.
    void ShowLogo(const char* pszFrame, const cocos2d::CCPoint& pt);
    // The exit question, with the button sound.
    void AskExit();
    // The settings dialog, with the button sound.
    void OpenSettings();
    // Leaves the table without a question (a clock ran out with no hand running).
    void LeaveTable();

private:
    const char* m_pszSheet;
    const char* m_pszMusic;
    bool m_bRefreshFirst;
};

// The two digits of a clock (the tens and the units of nSeconds, "sj_%d.png") in place of the
// clock face's children.
void ShowClockDigits(cocos2d::CCNode* pClock, int nSeconds, const cocos2d::CCPoint& ptTens,
                     const cocos2d::CCPoint& ptUnits);

// The head picture of a face id among the hall's nFaces portraits, at a point and a scale.
cocos2d::CCSprite* MakeHeadPicture(WORD wFaceID, int nFaces, const cocos2d::CCPoint& pt, float fScale);

// An Arial label of the text with its colour, anchor and position; null when it cannot be made.
cocos2d::CCLabelTTF* MakeGameLabel(const char* pszText, float fSize, const cocos2d::ccColor3B& color,
                                   const cocos2d::CCPoint& anchor, const cocos2d::CCPoint& pos);

// Removes every direct child of the node with the tag.
void RemoveNodeChildrenByTag(cocos2d::CCNode* pNode, int nTag, bool bCleanup);

// The nickname of a room user, never read past its field.
std::string RoomUserNickName(const tagRoomUserData* pUser);

// The sprite frame of "Common/CardSprite.plist" that shows the card (colour 0..3 and value
// 1..13, e.g. 0x2B "hongtao_11.png"); empty for any other byte, which has no face picture.
std::string CardFaceFrameName(BYTE cbCard);

// The decimal digits of the value, most significant first, without leading zeros; none for 0.
// Each is 0..9 however large the value, so it always names an existing digit picture.
std::vector<int> DecimalDigits(std::uint64_t uValue);

// Before a popup opens on the owner: every popup dialog of the owner is hidden, but one of the
// layer id nKeptLayerID (-1: none) is shown again; the owner's dimming layer (tag 10000) goes.
void HideOwnerPopups(cocos2d::CCNode* pOwner, int nKeptLayerID);

// rand() as a fraction of 2^31 (glibc's RAND_MAX is 2^31 - 1): 0 <= f < 1.
double RandomFraction();
