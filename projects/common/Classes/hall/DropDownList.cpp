/*
 * Shows remembered accounts as coloured rows and acts on the row or delete button that is touched.
 * Rows carry no account of their own: row i stands for entry i of g_GlobalUnits.m_vecAccount, and
 * tags derived from i lead back to that entry. The rows must therefore be rebuilt whenever the
 * vector changes, as OnMenuClick does after a deletion. SetRowSize has to come before BuildRows,
 * which takes the width, height and spacing of the rows from it.
 */
#include "DropDownList.h"

#include <cstring>
#include <string>

#include "CommonFunction.h"
#include "LoginLayer.h"

USING_NS_CC;

namespace {

const int kTouchPriority = -257;
const int kFirstRowTag = 100;
const int kFirstDeleteTag = 200;
// Row 0 sits here and each later row one row height lower: with a height of 60, row 2 is at 189 -
// 120 = 69.
const float kTopRowY = 189;
// An account's text runs from x 9 of its row to the delete button at x 260.
const float kAccountTextWidth = 243;

// strnlen stops at the end of the array, so an account that fills szAccount without a terminator
// is still read within bounds.
std::string AccountText(const tagAccountInfo& account) {
    return std::string(account.szAccount, strnlen(account.szAccount, sizeof(account.szAccount)));
}

}  // namespace

DropDownList::DropDownList(CCNode* pOwner) : GameLayer(pOwner), m_pLoginLayer(nullptr) {
    for (int i = 0; i < kMaxRows; ++i) {
        m_nRowTag[i] = kFirstRowTag + i;
        m_nDeleteTag[i] = kFirstDeleteTag + i;
    }
}

DropDownList* DropDownList::create(CCNode* pOwner) { return FinishCreate(new DropDownList(pOwner)); }

bool DropDownList::init() {
    if (!CCLayer::init()) return false;
    setZOrder(10);
    setTouchEnabled(true);
    for (int i = 0; i < kMaxRows; ++i) {
        m_nRowTag[i] = kFirstRowTag + i;
        m_nDeleteTag[i] = kFirstDeleteTag + i;
    }
    m_RowSize = CCSize(0, 0);
    m_pLoginLayer = nullptr;
    return true;
}

void DropDownList::registerWithTouchDispatcher() {
    CCDirector::sharedDirector()->getTouchDispatcher()->addModalDelegate(this, kTouchPriority);
}

void DropDownList::SetRowSize(const CCSize& size) {
    m_RowSize = size;
    setContentSize(size);
}

CCMenu* DropDownList::MakeButton(const char* pszName, const CCPoint& pos, int nTag) {
    const std::string strNormal = std::string(pszName) + "_normal.png";
    const std::string strClick = std::string(pszName) + "_click.png";
    CCMenu* pMenu = CreateMenuButton(strNormal.c_str(), strClick.c_str(), pos, this,
                                     menu_selector(DropDownList::OnMenuClick), nTag);
    if (pMenu != nullptr) pMenu->setTouchPriority(kTouchPriority);
    return pMenu;
}

void DropDownList::BuildRows(const std::vector<tagAccountInfo>& accounts) {
    const int nRows = accounts.size() < static_cast<size_t>(kMaxRows) ? static_cast<int>(accounts.size()) : kMaxRows;
    for (int i = 0; i < nRows; ++i) {
        const ccColor4B color = i % 2 == 0 ? ccc4(19, 154, 210, 235) : ccc4(255, 154, 210, 235);
        CCLayerColor* pRow = CCLayerColor::create(color, m_RowSize.width, m_RowSize.height);
        pRow->setPosition(CCPoint(0, kTopRowY - i * m_RowSize.height));
        addChild(pRow, 0, m_nRowTag[i]);

        // Added after the list itself, the button's menu is asked first among equal
        // priorities, so a tap on it neither chooses the row nor closes the list.
        if (CCMenu* pDelete = MakeButton("DownListclose", CCPoint(260, 30), m_nDeleteTag[i])) {
            // The item inside the menu has the same tag as the menu; its left edge, not its
            // centre, is to lie at x 260, where the account text ends.
            if (CCNode* pItem = pDelete->getChildByTag(m_nDeleteTag[i])) pItem->setAnchorPoint(CCPoint(0, 0.5f));
            pRow->addChild(pDelete, 0, m_nDeleteTag[i]);
        }
        CCLabelTTF* pLabel = CCLabelTTF::create(AccountText(accounts[i]).c_str(), "Arial", 25);
        pLabel->setColor(ccc3(220, 220, 220));
        pLabel->setAnchorPoint(CCPoint(0, 0.5f));
        pLabel->setPosition(CCPoint(9, 30));
        FitLabelWidth(pLabel, kAccountTextWidth);
        pRow->addChild(pLabel);
    }
}

void DropDownList::Rebuild() {
    // Fewer than five rows may exist, so each tag is looked up before its removal. Without the
    // removal, new rows would share tags with old ones and getChildByTag could find the wrong one.
    for (int i = 0; i < kMaxRows; ++i) {
        if (getChildByTag(m_nRowTag[i]) != nullptr) removeChildByTag(m_nRowTag[i], true);
    }
    BuildRows(std::vector<tagAccountInfo>(g_GlobalUnits.m_vecAccount));
}

bool DropDownList::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) {
    const CCPoint point = convertTouchToNodeSpace(pTouch);
    for (int i = 0; i < kMaxRows; ++i) {
        CCNode* pRow = getChildByTag(m_nRowTag[i]);
        if (pRow == nullptr || !pRow->isVisible()) continue;
        if (!pRow->boundingBox().containsPoint(point)) continue;
        const std::vector<tagAccountInfo>& accounts = g_GlobalUnits.m_vecAccount;
        // Only the screen shown now takes the account: a closed one may be gone.
        if (static_cast<size_t>(i) < accounts.size() && m_pLoginLayer != nullptr && m_pLoginLayer == g_pLoginLayer)
            m_pLoginLayer->SelectAccount(AccountText(accounts[i]).c_str());
        PlayEffect("buttonMusic");
        break;
    }
    // The owner may hold the last reference to the list, so no member is used after this call.
    RemoveFromOwner();
    return true;
}

void DropDownList::ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent) {}

void DropDownList::ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent) {}

void DropDownList::OnMenuClick(CCObject* pSender) {
    CCNode* pNode = dynamic_cast<CCNode*>(pSender);
    if (pNode == nullptr) return;
    // Delete tags start at 200, so tag 202 names entry 2. The check below refuses an index the
    // vector no longer has.
    const int nIndex = pNode->getTag() - kFirstDeleteTag;
    std::vector<tagAccountInfo>& accounts = g_GlobalUnits.m_vecAccount;
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= accounts.size()) return;
    accounts.erase(accounts.begin() + nIndex);
    g_GlobalUnits.SaveAccountList();
    // Erasing moves the later entries up: after entry 1 goes, old entry 2 is entry 1, and only new
    // rows match that again.
    Rebuild();
}

void DropDownList::RemoveFromOwner() {
    if (getParent() != nullptr) getParent()->removeChild(this, true);
}
