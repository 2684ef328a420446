/*
 * Shows a fixed screen with a title, a note and a leave button. Leaving takes two steps: the click
 * only asks the exit question, and OnLeaveGame does the actual removal when it is run later.
 */
#include "PlainGameView.h"

#include "CommonFunction.h"
#include "GameTable.h"
#include "LobbyViewManager.h"

USING_NS_CC;

PlainGameView::PlainGameView(CCNode* pOwner, WORD wKindID, const char* pszGameName)
    : IGameView(pOwner), m_strGameName(pszGameName != nullptr ? pszGameName : "") {
    SetKindID(wKindID);
}

PlainGameView* PlainGameView::create(CCNode* pOwner, WORD wKindID, const char* pszGameName) {
    // Checked before the allocation, so a missing owner leaves nothing to free.
    if (pOwner == nullptr) return nullptr;
    return FinishCreate(new PlainGameView(pOwner, wKindID, pszGameName));
}

bool PlainGameView::init() {
    if (!CCLayer::init()) return false;
    // Added first, because children of equal z-order are drawn in the order they were added and
    // the labels must lie over it.
    addChild(CCLayerColor::create(ccc4(18, 30, 60, 255)));

    CCLabelTTF* pTitle = CCLabelTTF::create(m_strGameName.c_str(), "Arial", 56);
    pTitle->setPosition(CCPoint(640, 430));
    addChild(pTitle);
    CCLabelTTF* pNote = CCLabelTTF::create("敬请期待", "Arial", 30);
    pNote->setColor(ccc3(173, 236, 255));
    pNote->setPosition(CCPoint(640, 350));
    addChild(pNote);

    CCMenu* pLeave = CreateMenuButton("back_normal.png", "back_click.png", CCPoint(1180, 725), this,
                                      menu_selector(PlainGameView::OnLeaveClick), kLeaveButtonTag);
    if (pLeave != nullptr) addChild(pLeave, 1, kLeaveButtonTag);
    setTouchEnabled(true);
    setKeypadEnabled(true);
    return true;
}

void PlainGameView::OnLeaveClick(CCObject* pSender) {
    PlayEffect("buttonMusic");
    ConfirmExit();
}

void PlainGameView::OnLeaveGame(CCNode* pNode, void* pData) {
    if (GameTable* pTable = CLobbyViewManager::getInstance()->GetGameTable()) pTable->SetTableRefresh(false);
    // Stays last: leaving the owner may release the final reference and delete this view.
    removeFromParentAndCleanup(true);
}
