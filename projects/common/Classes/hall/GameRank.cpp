/*
 * Draws the ranking dialog straight from the global rank list, without a copy of its own. The
 * table asks for the row count and the cells when it reloads, so ReloadRank has to follow every
 * refill of the list. A row's index travels in the tag of its praise button, and OnMenuClick turns
 * it back into a list entry to open the player's information and count the praise. The dialog
 * takes touches ahead of the screens below and passes them to the table itself. Close empties the
 * lists and removes the dialog.
 */
#include "GameRank.h"

#include <cstdio>
#include <cstring>

#include "CommonFunction.h"
#include "GameUserInfo.h"
#include "GlobalUnits.h"
#include "LobbyLayer.h"
#include "LobbySocketSink.h"
#include "LobbyViewManager.h"

USING_NS_CC;
USING_NS_CC_EXT;

namespace {

const int kTouchPriority = -256;
// A lower number hears a touch earlier. The buttons need to be ahead of the dialog at -256, which
// swallows what it claims.
const int kButtonPriority = -257;
const int kDialogZOrder = 10;
const int kPraiseTaskCount = 5;
const char* const kSheet = "rank.plist";
const ccColor3B kRowColour = {11, 104, 185};
const ccColor3B kCountColour = {255, 0, 0};

// Converts a design point to the director's points: at a content scale of 2, (30, 10) becomes (15,
// 5).
CCPoint Scaled(float x, float y) {
    const float c = CCDirector::sharedDirector()->getContentScaleFactor();
    return CCPoint(x / c, y / c);
}

// The list the dialog shows.
std::vector<tagRankItem>& ShownList() { return g_GlobalUnits.m_vecRankList[1]; }

}  // namespace

GameRank::~GameRank() {
    LobbySocketSink* pSink = LobbySocketSink::GetInstance();
    // The sink and the hall hold plain pointers to the dialog. Each is cleared only if it still
    // names this one, so a newer dialog stays registered.
    if (pSink->GetRankLayer() == this) pSink->SetRankLayer(nullptr);
    LobbyLayer* pHall = CLobbyViewManager::getInstance()->GetLobbyLayer();
    if (pHall != nullptr && pHall->m_pGameRank == this) pHall->m_pGameRank = nullptr;
}

GameRank* GameRank::create(CCNode* pOwner) {
    if (pOwner == nullptr) return nullptr;
    return FinishCreate(new GameRank(pOwner));
}

bool GameRank::init() {
    if (!CCLayer::init()) return false;
    // Has to come before the first sprite or button: they look up their frames by name, and this
    // dialog's sheet supplies them.
    LoadSpriteSheet(kSheet, kCCTexture2DPixelFormat_RGBA8888);
    setZOrder(kDialogZOrder);
    addChild(CCLayerColor::create(ccc4(0, 0, 0, 150)), 0, kDimTag);

    const struct {
        const char* pszFrame;
        float x, y;
    } backs[] = {{"RankBack.png", 640, 400}, {"rank_list_title.png", 640, 568}, {"RankTitle.png", 640, 690}};
    for (const auto& back : backs) {
        CCSprite* pSprite = CCSprite::createWithSpriteFrameName(back.pszFrame);
        pSprite->setPosition(CCPoint(back.x, back.y));
        addChild(pSprite, 0);
    }
    CCMenu* pClose = MakeButton("bt_close", CCPoint(1170, 680), kCloseTag);
    if (pClose == nullptr) return false;
    addChild(pClose, 3, kCloseTag);
    setTouchEnabled(true);

    m_pTableView = CCTableView::create(this, CCSize(1080, 500));
    if (m_pTableView == nullptr) return false;
    m_pTableView->setDirection(kCCScrollViewDirectionVertical);
    m_pTableView->setVerticalFillOrder(kCCTableViewFillTopDown);
    m_pTableView->setAnchorPoint(CCPoint(0.5f, 0.5f));
    m_pTableView->setPosition(CCPoint(140, 35));
    m_pTableView->setDelegate(this);
    addChild(m_pTableView, 0);
    return true;
}

void GameRank::onExit() {
    // Counterpart of the load in init; a dialog that has left the stage no longer has its sheet
    // loaded.
    UnloadSpriteSheet(kSheet);
    GameLayer::onExit();
}

void GameRank::registerWithTouchDispatcher() {
    CCDirector::sharedDirector()->getTouchDispatcher()->addModalDelegate(this, kTouchPriority);
}

bool GameRank::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) {
    if (m_pTableView != nullptr) m_pTableView->ccTouchBegan(pTouch, pEvent);
    // The table's own answer is ignored. A touch beside the list is claimed as well, which keeps
    // it from the screens underneath.
    return isVisible();
}

void GameRank::ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent) {
    if (m_pTableView != nullptr) m_pTableView->ccTouchMoved(pTouch, pEvent);
}

void GameRank::ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent) {
    if (m_pTableView != nullptr) m_pTableView->ccTouchEnded(pTouch, pEvent);
}

void GameRank::ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent) {
    if (m_pTableView != nullptr) m_pTableView->ccTouchCancelled(pTouch, pEvent);
}

CCSize GameRank::tableCellSizeForIndex(CCTableView* table, unsigned int idx) { return CCSize(1232, 84); }

CCTableViewCell* GameRank::tableCellAtIndex(CCTableView* table, unsigned int idx) {
    // A row already on show is handed back as it is. Other rows are built from scratch and not
    // taken from the table's queue of used cells, since labels and praise tag belong to one index.
    if (CCTableViewCell* pShown = table->cellAtIndex(idx)) return pShown;
    CCTableViewCell* pCell = CCTableViewCell::create();
    MakeRankCell(pCell, static_cast<int>(idx));
    return pCell;
}

unsigned int GameRank::numberOfCellsInTableView(CCTableView* table) {
    return static_cast<unsigned int>(ShownList().size());
}

void GameRank::ReloadRank() {
    if (m_pTableView != nullptr) m_pTableView->reloadData();
}

// The first two characters stay and size - 1 stars follow, so the result is one character longer
// than the number: 12345 has five characters and becomes "12" plus four stars. A minus sign counts
// as a character: -250 becomes "-2***". The 32 bytes hold any 64-bit value with its sign.
std::string GameRank::MaskScore(int64 lScore) {
    char szScore[32];
    std::snprintf(szScore, sizeof(szScore), "%lld", static_cast<long long>(lScore));
    const std::string strScore = szScore;
    if (strScore.size() <= 1) return strScore;
    return strScore.substr(0, 2) + std::string(strScore.size() - 1, '*');
}

void GameRank::MakeRankCell(CCTableViewCell* pCell, int nIdx) {
    // The list may have shrunk since the table last counted its rows; such a cell stays empty.
    if (nIdx < 0 || static_cast<size_t>(nIdx) >= ShownList().size()) return;
    const tagRankItem& item = ShownList()[static_cast<size_t>(nIdx)];

    CCSprite* pLine = CCSprite::createWithSpriteFrameName("Ranktable_line.png");
    pLine->setAnchorPoint(CCPoint(0, 0));
    pLine->setPosition(CCPoint(0, 0));
    pCell->addChild(pLine);

    char szText[64];
    // Indexes 0 to 2 show RankTrophy_1.png to RankTrophy_3.png. From index 3 on the place is
    // written as a number, starting with 4.
    if (nIdx < 3) {
        std::snprintf(szText, sizeof(szText), "RankTrophy_%d.png", nIdx + 1);
        CCSprite* pTrophy = CCSprite::createWithSpriteFrameName(szText);
        pTrophy->setAnchorPoint(CCPoint(0, 0));
        pTrophy->setPosition(Scaled(30, 10));
        pCell->addChild(pTrophy);
    } else {
        std::snprintf(szText, sizeof(szText), "%d", nIdx + 1);
        CCLabelTTF* pPlace = CreateLabel(szText, CCPoint(60, 18), 30, kRowColour, false);
        pPlace->setAnchorPoint(CCPoint(0.5f, 0));
        pCell->addChild(pPlace);
    }

    std::snprintf(szText, sizeof(szText), "%lld", static_cast<long long>(item.lRankGameID));
    // A nickname that fills the whole field has no terminator, so the length is limited to the
    // field's size.
    const std::string strNickName(item.szNickName, strnlen(item.szNickName, sizeof(item.szNickName)));
    const struct {
        std::string strText;
        // x is the middle of the column: the loop below changes the anchor that CreateLabel sets
        // at the left edge to the centre. The texts are held as strings, so szText is free again
        // afterwards.
        float x;
    } columns[] = {{szText, 220}, {strNickName, 475}, {MaskScore(item.lRankValue), 755}};
    for (const auto& column : columns) {
        CCLabelTTF* pLabel = CreateLabel(column.strText, CCPoint(column.x, 18), 26, kRowColour, false);
        pLabel->setAnchorPoint(CCPoint(0.5f, 0));
        pCell->addChild(pLabel);
    }

    // The row is coded in the tag: index 4 gives 204, and OnMenuClick subtracts the base again.
    // The 1 passed to addChild marks the menu inside the cell, not the item that sends the click.
    if (CCMenu* pPraise = MakeButton("RankSignName", CCPoint(925, 35), kPraiseTagBase + nIdx))
        pCell->addChild(pPraise, 3, 1);
}

CCMenu* GameRank::MakeButton(const std::string& strName, const CCPoint& pos, int nTag) {
    CCMenu* pMenu = CreateMenuButton((strName + "_normal.png").c_str(), (strName + "_click.png").c_str(), pos, this,
                                     menu_selector(GameRank::OnMenuClick), nTag);
    // Menus listen at -128 by default. There the dialog would swallow the touch first and the
    // button would never react.
    if (pMenu != nullptr) pMenu->setTouchPriority(kButtonPriority);
    return pMenu;
}

CCLabelTTF* GameRank::CreateLabel(const std::string& strText, const CCPoint& pos, int nFontSize, ccColor3B colour,
                                  bool bValue) {
    CCLabelTTF* pLabel = CCLabelTTF::create(strText.c_str(), "Arial", static_cast<float>(nFontSize), CCSizeZero,
                                            kCCTextAlignmentLeft);
    pLabel->setColor(colour);
    pLabel->setAnchorPoint(CCPoint(0, 0));
    pLabel->setPosition(Scaled(pos.x, pos.y));
    return pLabel;
}

CCLabelTTF* GameRank::CreateLabel(const char* pszText, const CCPoint& pos, int nFontSize, ccColor3B colour,
                                  bool bValue) {
    // A std::string must not be built from a null pointer, so null becomes an empty text.
    return CreateLabel(std::string(pszText != nullptr ? pszText : ""), pos, nFontSize, colour, bValue);
}

void GameRank::OnMenuClick(CCObject* pSender) {
    CCNode* pNode = dynamic_cast<CCNode*>(pSender);
    if (pNode == nullptr) return;
    const int nTag = pNode->getTag();
    if (nTag == kCloseTag) {
        PlayEffect("buttonMusic");
        // The dialog may be destroyed inside Close, so no member may be touched after it.
        Close();
        return;
    }
    const int nRow = nTag - kPraiseTagBase;
    // Turns away tags below the praise range, and rows that have dropped out of the list since the
    // button was built.
    if (nRow < 0 || static_cast<size_t>(nRow) >= ShownList().size()) return;

    // The information dialog gets its own copy: the lists may be refilled while it is open.
    const tagRankItem item = ShownList()[static_cast<size_t>(nRow)];
    if (GameUserInfo* pInfo = GameUserInfo::create(m_pOwner)) {
        pInfo->setTag(kUserInfoTag);
        pInfo->ShowDetailPage(&item);
    }

    // Every praise counts, from the fifth on the task can be claimed.
    const int nCount = ++g_GlobalUnits.m_nPraiseCount;
    if (nCount >= kPraiseTaskCount) {
        g_GlobalUnits.m_nPraiseTaskState = 2;
        if (LobbyLayer* pHall = CLobbyViewManager::getInstance()->GetLobbyLayer()) pHall->OnFreeGoldTaskDone();
    }

    char szCount[16];
    std::snprintf(szCount, sizeof(szCount), "+%d", nCount);
    CCLabelTTF* pCount = CreateLabel(szCount, CCPoint(1150, 400), 100, kCountColour, false);
    pCount->setAnchorPoint(CCPoint(0.5f, 0));
    addChild(pCount, 1000);
    // Starts at a tenth of its size, grows to full size in 0.2 seconds, stays for one second and
    // is then removed by RemoveNode. Quick praises may overlap: every label runs its own sequence,
    // and the callback receives the label it belongs to.
    pCount->setScale(0.1f);
    pCount->runAction(CCSequence::create(CCScaleTo::create(0.2f, 1.0f), CCDelayTime::create(1.0f),
                                         CCCallFuncN::create(this, callfuncN_selector(GameRank::RemoveNode)), nullptr));
}

void GameRank::Close() {
    g_GlobalUnits.ClearRankList();
    // The cleanup also stops running actions, so a praise count still on show does not call
    // RemoveNode later. This must stay the last statement, because it can release the final
    // reference to the dialog.
    removeFromParentAndCleanup(true);
}

void GameRank::RemoveNode(CCNode* pNode) {
    if (pNode != nullptr) removeChild(pNode, true);
}
