#include "GameBank.h"

#include "AlertMessageLayer.h"
#include "CommonFunction.h"
#include "GlobalUnits.h"

USING_NS_CC;
USING_NS_CC_EXT;

namespace {

const int kCloseButtonTag = 8;

}  // namespace

GameBank::GameBank(CCNode* pOwner) : GameLayer(pOwner), m_nCurPage(0) {}

GameBank* GameBank::create(CCNode* pOwner) { return FinishCreate(new GameBank(pOwner)); }

bool GameBank::init() {
    if (!CCLayer::init()) return false;
    LoadSpriteSheet("SendLayer.plist", kCCTexture2DPixelFormat_RGBA8888);
    ShowSavePage();
    return true;
}

void GameBank::onExit() {
    UnloadSpriteSheet("SendLayer.plist");
    GameLayer::onExit();
}

bool GameBank::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) { return true; }

void GameBank::ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent) {}

void GameBank::ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent) {}

CCMenu* GameBank::MakeGameButton(const std::string& strName, const CCPoint& pos, int nTag) {
    CCMenu* pMenu = CreateMenuButton((strName + "_normal.png").c_str(), (strName + "_click.png").c_str(), pos, this,
                                     menu_selector(GameBank::OnMenuClick), nTag);
    if (pMenu != nullptr) pMenu->setTouchPriority(-257);
    return pMenu;
}

bool GameBank::BuildCardGameIcons(int nKindID, const CCPoint& pos) { return false; }

bool GameBank::BuildOtherGameIcons(int nKindID, const CCPoint& pos) { return false; }

CCLabelTTF* GameBank::CreateLabel(const std::string& strText, const CCPoint& pos, int nFontSize, ccColor3B color,
                                  bool bValue) {
    const float c = CCDirector::sharedDirector()->getContentScaleFactor();
    CCLabelTTF* pLabel = CCLabelTTF::create(strText.c_str(), "Arial", static_cast<float>(nFontSize));
    pLabel->setHorizontalAlignment(kCCTextAlignmentLeft);
    pLabel->setColor(color);
    pLabel->setAnchorPoint(CCPoint(0, 0));
    pLabel->setPosition(CCPoint(pos.x / c, pos.y / c));
    return pLabel;
}

void GameBank::ShowSavePage() { m_nCurPage = 0; }

void GameBank::ShowSendPage() { m_nCurPage = 1; }

void GameBank::OnMenuClick(CCObject* pSender) {
    CCNode* pNode = dynamic_cast<CCNode*>(pSender);
    if (pNode == nullptr || pNode->getTag() != kCloseButtonTag) return;
    PlayEffect("buttonMusic");
    g_GlobalUnits.GetGlobalUserData().lScore = 0;
    removeFromParentAndCleanup(true);
}

void GameBank::OnOperateResult(bool bSuccess, int nValue) {
    AlertMessageLayer::ShowMessage(this, bSuccess ? "操作成功！" : "操作失败！", 1);
    if (!bSuccess) return;
    if (m_nCurPage == 1)
        ShowSendPage();
    else
        ShowSavePage();
}

void GameBank::SetReceiverName(const char* pszText, ccColor3B color) {}

void GameBank::SendNextGameScoreQuery() {}

void GameBank::SelectGame(int nKindID) {}

void GameBank::ReloadRecord() {}

CCTableViewCell* GameBank::tableCellAtIndex(CCTableView* pTable, unsigned int nIndex) {
    if (CCTableViewCell* pShown = pTable->cellAtIndex(nIndex)) return pShown;
    CCTableViewCell* pCell = new CCTableViewCell();
    pCell->autorelease();
    return pCell;
}

unsigned int GameBank::numberOfCellsInTableView(CCTableView* pTable) { return 0; }

void GameBank::tableCellTouched(CCTableView* pTable, CCTableViewCell* pCell) {}
