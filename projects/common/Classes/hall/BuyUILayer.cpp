/*
 * Runs the shop: the page of packs, the purchase records, the invitation list, and the purchase
 * itself. A pack button leads through IOSPay, which asks the web host for an order number, to the
 * store's Buy; OnBuyResult posts the receipt to the host, and OnReceiptReply ends the wait after
 * ConfirmPurchase has booked an accepted one. The order number, tier and currency of the purchase
 * in progress live in members, so m_bPaying keeps a second one from starting meanwhile.
 * ResendReceipt enters the same chain at the receipt step, from a row of the record page.
 */
#include "BuyUILayer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include <json/json.h>

#include "AlertMessageLayer.h"
#include "BuySuccessLayer.h"
#include "CommonFunction.h"
#include "GlobalUnits.h"
#include "InviteFriendLayer.h"
#include "LoadLayer.h"
#include "LobbyLayer.h"
#include "LobbyViewManager.h"
#include "LocalData.h"
#include "MD5.h"
#include "OrderNum.h"
#include "ResourceNames.h"

USING_NS_CC;
USING_NS_CC_EXT;

// Each entry is an amount and its price, and tier t is entry t - 1. Both tables give 18000 per
// unit of price, as in 108000 / 6 and 90000 / 5.
const tagPackPrice kGoldPackTable[8] = {{108000, 6},    {216000, 12},   {324000, 18},   {1224000, 68},
                                        {2304000, 128}, {3924000, 218}, {5724000, 318}, {11124000, 618}};
const tagPackPrice kCoinPackTable[5] = {{90000, 5}, {360000, 20}, {1800000, 100}, {9000000, 500}, {18000000, 1000}};

namespace {

// These tags travel with a web request and come back in OnWebResponse, where they tell an order
// reply from a receipt reply. They are unrelated to the button tags.
const int kOrderTag = 1;
const int kReceiptTag = 2;
const char kOrderPath[] = "/PayPhone/CreateApple.aspx?";
const char kReceiptPath[] = "/PayPhone/EnditApple.aspx";
const char kShopSignKey[] = "Rw3mPq7ZxkV8eJf";

const char kTextNoOrder[] = "订单编号获取失败！";
const char kTextReceiptTimeout[] = "充值校验超时！";
const char kTextReceiptRefused[] = "充值校验失败！";
const char kTextReceiptOther[] = "充值失败，请联系在线客服！";
const char kTextCoinsOffline[] = "铜钱是单机版游戏专用货币，请进入单机版查看！";

const int kFirstPackTag = 4;   // tiers 1 to 5: tags 4 to 8
const int kSixthPackTag = 35;  // tiers 6 to 8: tags 35 to 37
const int kRestoreNameIndex = 9;
const int kInviteRewardNameIndex = 11;
// The pages are added at z order 0, so the close button stays above them.
const int kCloseMenuZOrder = 3;

// The list of the record and invitation pages, and its scroll bar.
const CCSize kPageListSize(1138, 500);
const CCPoint kPageListPos(64, 65);
const float kScrollBarHeight = 121;
// The bar is anchored at its lower left corner, so its height comes off: 65 + 500 - 121 = 444. It
// travels from there down to 65.
const float kScrollBarTop = kPageListPos.y + kPageListSize.height - kScrollBarHeight;
const float kScrollBarBottom = kPageListPos.y;

const ccColor3B kBlack = {0, 0, 0};

struct PackButton {
    const char* pszName;
    float x, y;
    int nTag;
};

// The order matters: ShowGoldPage leaves out the entries from index 5 on when it sells coins.
// OnButton turns the tags back into tiers, with a jump from 8 to 35 between the fifth and sixth
// pack.
const PackButton kPackButtons[8] = {
    {"money1", 198, 470, 4}, {"money2", 492, 470, 5},  {"money3", 786, 470, 6},  {"money4", 1090, 470, 7},
    {"money5", 198, 200, 8}, {"money6", 492, 200, 35}, {"money7", 786, 200, 36}, {"money8", 1090, 200, 37},
};

// Turns a position in design pixels into points; with a content scale factor of 2, 640 becomes
// 320.
CCPoint Scaled(float x, float y) {
    const float c = CCDirector::sharedDirector()->getContentScaleFactor();
    return CCPoint(x / c, y / c);
}

template <std::size_t N>
std::string FieldText(const char (&szField)[N]) {
    // A record field that is filled to its last byte has no terminating zero, so the search for
    // one stops at the array's size.
    return std::string(szField, strnlen(szField, N));
}

// Receipt bodies too long for a record, kept whole for this run so a re-send sends them whole.
std::map<std::string, std::string>& LongReceipts() {
    // Keyed by order number. OnBuyResult adds an entry, ResendReceipt prefers it to the record's
    // own copy, and ConfirmPurchase erases it. Being static, the map outlives the shop that filled
    // it.
    static std::map<std::string, std::string> s_Bodies;
    return s_Bodies;
}

// The reply as JSON; anything that is not a JSON object reads as an object without keys.
Json::Value ParseReply(const char* pData, int nLength) {
    Json::Value root;
    if (pData == nullptr || nLength <= 0) return Json::Value(Json::objectValue);
    bool bParsed = false;
    try {
        Json::Reader reader;
        bParsed = reader.parse(pData, pData + nLength, root, false);
    } catch (...) {
        bParsed = false;  // the reader gives up on too deeply nested input by throwing
    }
    // An array or a bare number can parse without error too, but looking up a key in it is an
    // error in JsonCpp. Returning an empty object lets callers ask for keys without testing the
    // type.
    return bParsed && root.isObject() ? root : Json::Value(Json::objectValue);
}

// A JSON integer (a real number, even a whole one, is not).
bool IsInteger(const Json::Value& value) { return value.type() == Json::intValue || value.type() == Json::uintValue; }

// A reply text: a JSON string, or the empty text for a missing key or any other type.
std::string TextOf(const Json::Value& root, const char* pszKey) {
    const Json::Value& value = root[pszKey];
    return value.isString() ? value.asString() : std::string();
}

// "ret" and "status" of a receipt reply: a string read as a decimal number, a number taken as
// an integer; a missing key and any other type count as 0.
int NumberOf(const Json::Value& root, const char* pszKey) {
    const Json::Value& value = root[pszKey];
    // Text that does not start with a number gives 0 here, the same as a missing key.
    if (value.isString()) return std::atoi(value.asCString());
    // The convertible test also checks the range, so asInt cannot fail on a number too big for an
    // int; such a number counts as 0. A fraction is cut off, 1.9 to 1.
    if (value.isNumeric() && value.isConvertibleTo(Json::intValue)) return value.asInt();
    return 0;
}

void ShowMessage(const std::string& strText, int nFace) {
    AlertMessageLayer::ShowOnRunningScene(strText.c_str(), nFace);
}

}  // namespace

BuyUILayer* BuyUILayer::create(CCNode* pOwner) { return FinishCreate(new BuyUILayer(pOwner)); }

// Tier 0 stands for no pack: CurrentPack returns null until IOSPay or ResendReceipt sets a real
// tier.
BuyUILayer::BuyUILayer(CCNode* pOwner)
    : ReelUILayer(pOwner),
      m_bOpenRecordPage(false),
      m_pLobbyLayer(nullptr),
      m_cbPayCurrency(1),
      m_wPayTier(0),
      m_pPageTable(nullptr),
      m_bPaying(false),
      m_bRequested(false),
      m_pPayOverlay(nullptr) {}

BuyUILayer::~BuyUILayer() {
    // No reply and no store result may reach a shop that is gone.
    if (m_bRequested) GCWebClient::GetInstance()->RemoveCallback(this);
    CIAPManager* pIAP = CIAPManager::getInstance();
    // The callback is taken back only if it is still this shop's, so one that another object has
    // registered since stays in place. The cast gives the address of the base part, which is the
    // type the manager holds.
    if (pIAP->m_pBuyCallBack == static_cast<CppBuyCallBack*>(this)) pIAP->SetBuyCallBack(nullptr);
    CPayManager* pPay = CPayManager::getInstance();
    if (pPay->m_pJniCallback == static_cast<JniCallback*>(this)) pPay->SetJniCallback(nullptr);
    // The wait shown for a purchase goes with the shop: nothing is left to end it. An owner
    // that is going itself has already let go of its children.
    if (m_pPayOverlay != nullptr) {
        // The parent is tested because the overlay may already have been removed from the owner.
        // StartWait's retain keeps the object valid up to the release below.
        if (m_pPayOverlay->getParent() != nullptr) m_pPayOverlay->removeFromParentAndCleanup(true);
        m_pPayOverlay->release();
    }
}

// ---- the dialog -------------------------------------------------------------------------------

void BuyUILayer::onEnter() {
    LoadSpriteSheet("buy_layer.plist", kCCTexture2DPixelFormat_RGBA8888);
    GameUILayer::onEnter();  // the shop's own frame; the framed dialog's list is not made
    SetLayerID(kShopLayerID);
    setTouchEnabled(true);
    setZOrder(1);
    if (m_bOpenRecordPage)
        ShowRecordPage();
    else
        ShowGoldPage();
}

void BuyUILayer::onExit() {
    UnloadSpriteSheet("buy_layer.plist");
    CPayManager::getInstance()->SetJniCallback(nullptr);
    ReelUILayer::onExit();
}

void BuyUILayer::InitUI() {
    // A black layer at alpha 120 of 255 dims what lies behind the shop. The frame has the same z
    // order of -1 but is added later, so it is drawn on top of it.
    addChild(CCLayerColor::create(ccc4(0, 0, 0, 120)), -1);
    CCSprite* pFrame = CCSprite::createWithSpriteFrameName("shop_bg.png");
    pFrame->setPosition(Scaled(640, 384));
    addChild(pFrame, -1);
    if (CCMenu* pClose = CreateButton("shop_bgClose", CCPoint(1190, 665), kCloseTag))
        addChild(pClose, kCloseMenuZOrder, kCloseTag);
    // The two pages' tabs: the purchase page and the purchase records.
    if (CCMenu* pGold = CreateButton(GetButtonName(2), CCPoint(150, 665), kGoldPageButtonTag))
        addChild(pGold, 0, kGoldPageButtonTag);
    if (CCMenu* pRecords = CreateButton(GetButtonName(1), CCPoint(350, 665), kRecordPageButtonTag))
        addChild(pRecords, 0, kRecordPageButtonTag);
}

void BuyUILayer::ShowLayer(CCObject* pSender) { GameUILayer::ShowLayer(pSender); }

std::string BuyUILayer::GetButtonName(int nIndex) {
    return nIndex >= 0 && nIndex < 30 ? kShopButtonName[nIndex] : std::string();
}

bool BuyUILayer::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) {
    // The list gets its touches by hand from the shop. A touch is claimed only while the shop is
    // visible, and cocos2d-x sends the moves and the end of a touch only to a delegate that
    // claimed it.
    if (m_pPageTable != nullptr) m_pPageTable->ccTouchBegan(pTouch, pEvent);
    return isVisible();
}

void BuyUILayer::ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent) {
    if (m_pPageTable != nullptr) m_pPageTable->ccTouchMoved(pTouch, pEvent);
}

void BuyUILayer::ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent) {
    if (m_pPageTable != nullptr) m_pPageTable->ccTouchEnded(pTouch, pEvent);
}

// ---- pages ------------------------------------------------------------------------------------

void BuyUILayer::ClearPage() {
    // Other methods tell which page is open by looking for its tag among the children, so the old
    // page has to go before the next one is added.
    for (int nTag : {kGoldPageTag, kUnusedPageTag, kRecordPageTag, kInvitePageTag}) removeChildByTag(nTag, true);
    UnloadSpriteSheet("buy_gold.plist");
    UnloadSpriteSheet("ios_pay.plist");
    // The list was a child of the page just removed. The touch handlers and
    // ReloadPageKeepingOffset test this pointer, so it must not keep the old address.
    m_pPageTable = nullptr;
    m_bScrollBar = false;
}

void BuyUILayer::ShowGoldPage() {
    ClearPage();
    LoadSpriteSheet("buy_gold.plist", kCCTexture2DPixelFormat_RGBA8888);
    CCNode* pPage = CCNode::create();
    addChild(pPage, 0, kGoldPageTag);
    LoadSpriteSheet("ios_pay.plist", kCCTexture2DPixelFormat_RGBA4444);
    // The same buttons serve both currencies: in single mode the taps buy coins, otherwise gold.
    const bool bCoins = g_GlobalUnits.m_bSingleMode;
    for (int i = 0; i < 8; ++i) {
        // The coin page has five packs: the three upper price buttons are not offered.
        if (bCoins && i >= 5) continue;
        const PackButton& b = kPackButtons[i];
        if (CCMenu* pMenu = CreateButton(b.pszName, CCPoint(b.x, b.y), b.nTag)) pPage->addChild(pMenu);
    }
}

void BuyUILayer::ShowRecordPage() {
    ClearPage();
    // The records are loaded before the list is made, because the list takes its row count from
    // them.
    g_GlobalUnits.LoadBuyRecords();
    CCNode* pPage = CCNode::create();
    addChild(pPage, 0, kRecordPageTag);
    // The picture of the pressed tab lies over the tab button but belongs to the page, so
    // ClearPage removes it along with the page.
    if (CCNode* pTab = getChildByTag(kRecordPageButtonTag)) {
        CCSprite* pDisabled = CCSprite::createWithSpriteFrameName("bt_buy_record_disable.png");
        pDisabled->setPosition(pTab->getPosition());
        pPage->addChild(pDisabled);
    }
    CCSprite* pHeader = CCSprite::createWithSpriteFrameName("pay_record_plain.png");
    pHeader->setAnchorPoint(CCPoint(0, 0));
    pHeader->setPosition(Scaled(187, 590));
    pPage->addChild(pHeader);
    AddPageList(pPage);
}

void BuyUILayer::AddPageList(CCNode* pPage) {
    // The page must already be a child of the shop under its tag: reloadData asks for the row
    // count and sizes, and those answers depend on finding the tag. Without it the list would come
    // out empty.
    m_pPageTable = CreateTableView(kPageListSize);
    m_pPageTable->setPosition(Scaled(kPageListPos.x, kPageListPos.y));
    pPage->addChild(m_pPageTable, -1);
    m_bScrollBar = true;
    CCSprite* pBar = CCSprite::createWithSpriteFrameName("ui_scroll.png");
    pBar->setAnchorPoint(CCPoint(0, 0));
    pBar->setPosition(Scaled(kPageListPos.x + kPageListSize.width, kScrollBarTop));
    pPage->addChild(pBar, -1, kScrollBarTag);
    m_pPageTable->reloadData();
}

// Adds the list to an invitation page that is already open; if that page is not there, nothing
// happens.
void BuyUILayer::ShowInviteList() {
    if (CCNode* pPage = getChildByTag(kInvitePageTag)) AddPageList(pPage);
}

void BuyUILayer::UpdateScrollBar(float fFraction) {
    CCNode* pPage = getChildByTag(kRecordPageTag);
    if (pPage == nullptr) pPage = getChildByTag(kInvitePageTag);
    CCNode* pBar = pPage != nullptr ? pPage->getChildByTag(kScrollBarTag) : nullptr;
    if (pBar == nullptr) return;
    // Fraction 0 puts the bar at 444, 0.5 at 254.5 and 1 at 65, before scaling.
    pBar->setPositionY(Scaled(0, kScrollBarTop - fFraction * (kScrollBarTop - kScrollBarBottom)).y);
}

unsigned int BuyUILayer::numberOfCellsInTableView(CCTableView* pTable) {
    if (getChildByTag(kRecordPageTag) != nullptr) return static_cast<unsigned int>(g_GlobalUnits.m_vecBuyRecord.size());
    // Two invitations share a row, and the added 1 rounds up: five items need three rows, the last
    // one half full.
    if (getChildByTag(kInvitePageTag) != nullptr)
        return static_cast<unsigned int>((g_GlobalUnits.m_vecInviteItem.size() + 1) / 2);
    return 0;
}

CCSize BuyUILayer::tableCellSizeForIndex(CCTableView* pTable, unsigned int nIdx) {
    if (getChildByTag(kRecordPageTag) != nullptr) return CCSize(1135, nIdx == 0 ? 75 : 77);
    if (getChildByTag(kInvitePageTag) != nullptr) return CCSize(1135, 176);
    return CCSize(0, 0);
}

// Rows run backwards through the records: with five records, row 0 is element 4. A row past the
// end gives null. The pointer leads into the vector, so it is good only until records are added or
// reloaded.
tagBuyRecord* BuyUILayer::RecordOfRow(unsigned int nRow) {
    std::vector<tagBuyRecord>& records = g_GlobalUnits.m_vecBuyRecord;
    return nRow < records.size() ? &records[records.size() - 1 - nRow] : nullptr;
}

std::string BuyUILayer::AmountText(BYTE cbCurrency, int64 lAmount) {
    const bool bGold = cbCurrency == 1;
    // Whole multiples of 10000 are shown in units of ten thousand: 360000 coins become "36万文",
    // while 108000 gold is not a multiple and stays "108000两".
    const bool bTenThousands = lAmount % 10000 == 0;
    char szText[48];
    std::snprintf(szText, sizeof(szText), "%lld%s", static_cast<long long>(bTenThousands ? lAmount / 10000 : lAmount),
                  bTenThousands ? (bGold ? "万两" : "万文") : (bGold ? "两" : "文"));
    return szText;
}

void BuyUILayer::FillCell(CCTableViewCell* pCell, unsigned int nIdx) {
    if (getChildByTag(kInvitePageTag) != nullptr) {
        std::vector<tagInviteItem>& items = g_GlobalUnits.m_vecInviteItem;
        // Row n holds items 2n and 2n + 1, the second one moved 580 to the right. Each item is
        // checked against the size, since an odd count leaves the last row with one.
        const std::size_t nFirst = 2 * static_cast<std::size_t>(nIdx);
        if (nFirst < items.size()) pCell->addChild(MakeInviteCell(&items[nFirst], static_cast<int>(nFirst)));
        if (nFirst + 1 < items.size()) {
            CCNode* pSecond = MakeInviteCell(&items[nFirst + 1], static_cast<int>(nFirst + 1));
            pSecond->setPositionX(pSecond->getPositionX() + 580);
            pCell->addChild(pSecond);
        }
        return;
    }
    const tagBuyRecord* pRecord = RecordOfRow(nIdx);
    if (pRecord == nullptr) return;
    CCSprite* pBack = CCSprite::createWithSpriteFrameName("pay_record_bg.png");
    pBack->setAnchorPoint(CCPoint(0, 0));
    pBack->setPosition(CCPoint(0, 0));
    pCell->addChild(pBack);
    pCell->addChild(CreateLabelString(FieldText(pRecord->szOrderNum), CCPoint(110, 22), 26, kBlack, false));
    pCell->addChild(
        CreateLabelString(AmountText(pRecord->cbCurrency, pRecord->lAmount), CCPoint(470, 20), 26, kBlack, false));
    pCell->addChild(CreateLabelString(FieldText(pRecord->szDateTime), CCPoint(710, 20), 26, kBlack, false));
    if (pRecord->cbState == 1) {
        pCell->addChild(CreateLabel("已完成", CCPoint(980, 20), 26, kBlack, false));
    } else if (pRecord->cbState == 2) {
        pCell->addChild(CreateLabel("未付款", CCPoint(980, 20), 26, kBlack, false));
    } else if (pRecord->cbState == 0) {
        // Only a record in state 0 gets the button that sends its receipt again. Its tag carries
        // the row number, which OnButton takes out again and passes to ResendReceipt.
        const int nTag = kFirstRowButtonTag + static_cast<int>(nIdx);
        if (CCMenu* pResend = CreateButton(GetButtonName(kRestoreNameIndex), CCPoint(1030, 41), nTag))
            pCell->addChild(pResend, 0, nTag);
    }
}

// nIndex is the item's place in the whole list, not its row, because OnButton uses it to find the
// item for OpenInvite. The returned cell is autoreleased, so the caller has to add it to a parent
// right away.
CCNode* BuyUILayer::MakeInviteCell(tagInviteItem* pItem, int nIndex) {
    CCLayer* pCell = CCLayer::create();
    CCSprite* pBack = CCSprite::createWithSpriteFrameName("invite_friend_bg.png");
    pBack->setPosition(Scaled(270, 104.5f));
    pCell->addChild(pBack);
    pCell->addChild(CreateLabelString(FieldText(pItem->szName), CCPoint(146, 86), 30, ccc3(58, 58, 58), false));
    if (pItem->cbReceived == 1) {
        pCell->addChild(CreateLabel("已领取", CCPoint(404, 86), 30, ccc3(2, 44, 84), false));
    } else if (CCMenu* pReward = CreateButton(GetButtonName(kInviteRewardNameIndex), CCPoint(444, 106),
                                              kFirstRowButtonTag + nIndex)) {
        pCell->addChild(pReward);
    }
    return pCell;
}

void BuyUILayer::ReloadPageKeepingOffset() {
    if (m_pPageTable == nullptr) return;
    // The offset is read before the reload and put back after it, so the list stays where the
    // player had scrolled it. With no list open there is nothing to do.
    const CCPoint offset = m_pPageTable->getContentOffset();
    m_pPageTable->reloadData();
    m_pPageTable->setContentOffset(offset, false);
}

// ---- buttons ----------------------------------------------------------------------------------

void BuyUILayer::OnButton(CCObject* pSender) {
    CCNode* pNode = dynamic_cast<CCNode*>(pSender);
    if (pNode == nullptr || IsHidden() || !isVisible()) return;
    const int nTag = pNode->getTag();
    switch (nTag) {
        case kCloseTag:
            if (LobbyLayer* pHall = dynamic_cast<LobbyLayer*>(m_pLobbyLayer)) pHall->SendQueryScore();
            // Closing from now on: the shrinking shop takes no more taps. A purchase tapped now
            // would outlive the shop, with nobody to end its wait.
            MarkHidden(this);
            // A shop whose purchase is still under way only hides: it takes the purchase's
            // answers and the hall shows it again.
            if (m_bPaying)
                CloseLayerAnimated(false);
            else
                CloseLayer();
            return;
        case kRecordPageButtonTag: ShowRecordPage(); return;
        case kGoldPageButtonTag: ShowGoldPage(); return;
        default: break;
    }
    // Tags 4 to 8 are tiers 1 to 5 and tags 35 to 37 are tiers 6 to 8, so tag 6 gives 6 - 4 + 1 =
    // 3 and tag 36 gives 36 - 35 + 6 = 7. Tier 0 means that the tag is not a pack button.
    int nTier = 0;
    if (nTag >= kFirstPackTag && nTag < kFirstPackTag + 5) nTier = nTag - kFirstPackTag + 1;
    if (nTag >= kSixthPackTag && nTag < kSixthPackTag + 3) nTier = nTag - kSixthPackTag + 6;
    if (nTier != 0) {
        // One purchase at a time: a tap while one runs would change the tier it is paid for.
        if (m_bPaying) return;
        IOSPay(g_GlobalUnits.m_bSingleMode ? 2 : 1, static_cast<WORD>(nTier));
        return;
    }
    if (nTag < kFirstRowButtonTag) return;
    const unsigned int nIndex = static_cast<unsigned int>(nTag - kFirstRowButtonTag);
    // The row buttons of both lists use the same range of tags, so the open page decides what the
    // number refers to.
    if (getChildByTag(kRecordPageTag) != nullptr)
        ResendReceipt(nIndex);
    else if (getChildByTag(kInvitePageTag) != nullptr)
        OpenInvite(nIndex);
}

void BuyUILayer::OpenInvite(unsigned int nItem) {
    std::vector<tagInviteItem>& items = g_GlobalUnits.m_vecInviteItem;
    // The number comes from a button made when the list was filled, so it is checked against the
    // items as they are now.
    if (nItem >= items.size()) return;
    CPayManager::getInstance()->SetJniCallback(this);
    InviteFriendLayer* pInvite = InviteFriendLayer::create(m_pOwner);
    if (pInvite == nullptr) return;
    pInvite->SetInviteItem(&items[nItem]);
    if (m_pOwner->isRunning()) pInvite->onEnter();
    pInvite->OpenLayer();
}

// ---- the purchase -----------------------------------------------------------------------------

const tagPackPrice* BuyUILayer::CurrentPack() const {
    // Currency 1 is gold with eight tiers; any other value is read as coins with five. A tier
    // outside its table gives null, which callers must check.
    if (m_cbPayCurrency == 1) return m_wPayTier >= 1 && m_wPayTier <= 8 ? &kGoldPackTable[m_wPayTier - 1] : nullptr;
    return m_wPayTier >= 1 && m_wPayTier <= 5 ? &kCoinPackTable[m_wPayTier - 1] : nullptr;
}

void BuyUILayer::PostRequest(const std::string& strPath, int nTag, const void* pBody, int nBodyLen) {
    // Lets the destructor know that it may have a callback to withdraw from the web client.
    m_bRequested = true;
    const std::string strUrl = COrderNum::GetWebHostBase() + strPath;
    GCWebClient::GetInstance()->AddRequest(strUrl.c_str(), this, nTag, pBody, nBodyLen);
}

void BuyUILayer::StartWait() {
    m_bPaying = true;
    LoadPayLayer* pOverlay = LoadPayLayer::Show(m_pOwner);
    // The new overlay is retained before the old one is released, so it survives even if both are
    // the same object. The shop's own reference lets the destructor reach the overlay after the
    // owner has dropped it.
    if (pOverlay != nullptr) pOverlay->retain();
    if (m_pPayOverlay != nullptr) m_pPayOverlay->release();
    m_pPayOverlay = pOverlay;
}

// Undoes StartWait and opens the shop for the next purchase. It can also be called when no overlay
// is held.
void BuyUILayer::EndWait() {
    m_bPaying = false;
    LoadPayLayer::Remove(m_pOwner);
    if (m_pPayOverlay != nullptr) m_pPayOverlay->release();
    m_pPayOverlay = nullptr;
}

void BuyUILayer::IOSPay(BYTE cbCurrency, WORD wTier) {
    if (m_bPaying) return;
    // CurrentPack reads the members, so the new choice has to be stored before it can be looked
    // up. The old values are kept to put back if there is no such pack.
    const BYTE cbOldCurrency = m_cbPayCurrency;
    const WORD wOldTier = m_wPayTier;
    m_cbPayCurrency = cbCurrency;
    m_wPayTier = wTier;
    const tagPackPrice* pPack = CurrentPack();
    if (pPack == nullptr) {
        // No pack of that tier (the coin page has five).
        m_cbPayCurrency = cbOldCurrency;
        m_wPayTier = wOldTier;
        return;
    }
    const int nScore = static_cast<int>(pPack->lAmount);
    const int nMoney = static_cast<int>(pPack->lPrice);
    const DWORD dwUserID = g_GlobalUnits.GetUserID();
    char szSignText[96];
    // The signature covers user id, price and amount run together without separators, then the
    // key. User 7 buying the first gold pack gives "76108000" followed by the key.
    std::snprintf(szSignText, sizeof(szSignText), "%d%d%d%s", static_cast<int>(dwUserID), nMoney, nScore, kShopSignKey);
    // Room for the 32 hex digits of an MD5 and the terminating zero.
    char szSign[33];
    MD5String(szSignText, szSign);
    char szQuery[160];
    std::snprintf(szQuery, sizeof(szQuery), "userId=%u&money=%d&score=%d&Sign=%s", static_cast<unsigned>(dwUserID),
                  nMoney, nScore, szSign);
    m_bPaying = true;
    PostRequest(std::string(kOrderPath) + szQuery, kOrderTag, nullptr, 0);
    StartWait();
}

void BuyUILayer::OnWebResponse(const char* pData, int nLength, const char* pszUrl, int nTag, int nStatus) {
    if (nTag == kOrderTag)
        OnOrderReply(pData, nLength, nStatus);
    else if (nTag == kReceiptTag)
        OnReceiptReply(pData, nLength, nStatus);
}

void BuyUILayer::OnOrderReply(const char* pData, int nLength, int nStatus) {
    // An empty reply or a nonzero status means that no order was made. Nothing has been paid yet,
    // so ending the wait is enough.
    if (nLength < 1 || nStatus != 0) {
        ShowMessage(kTextNoOrder, 0);
        EndWait();
        return;
    }
    const Json::Value root = ParseReply(pData, nLength);
    const Json::Value& ret = root["ret"];
    const std::string strRet = ret.isString() ? ret.asString() : std::string();
    // The host's success code is accepted as the text "0" or as the integer 0. A missing key, a
    // real 0.0 or any other text counts as a refusal, and the reply's own message is shown.
    const bool bNumberZero = IsInteger(ret) && ret.isConvertibleTo(Json::intValue) && ret.asInt() == 0;
    if (strRet != "0" && !bNumberZero) {
        ShowMessage(TextOf(root, "msg"), 0);
        EndWait();
        return;
    }
    const tagPackPrice* pPack = CurrentPack();
    m_strOrderNum = TextOf(root, "ordernum");
    if (m_strOrderNum.empty() || pPack == nullptr) {
        // Nothing is paid for that the web host could not match to an order.
        ShowMessage(kTextNoOrder, 0);
        EndWait();
        return;
    }
    CIAPManager* pIAP = CIAPManager::getInstance();
    // The shop registers for the store's answer before Buy is called, so that OnBuyResult can
    // reach it.
    pIAP->SetBuyCallBack(this);
    const bool bGold = m_cbPayCurrency == 1;
    // The record is made before the store is asked for money, so that the order is already on file
    // when OnBuyResult attaches the receipt to it. Coin purchases are filed under user id 0.
    g_GlobalUnits.AddBuyRecord(bGold ? g_GlobalUnits.GetUserID() : 0, m_wPayTier, m_cbPayCurrency,
                               m_strOrderNum.c_str(), pPack->lAmount, pPack->lPrice);
    // Gold tiers 1 to 8 become store numbers 10 to 17 and coin tiers 1 to 5 become 18 to 22, so
    // the two ranges do not overlap.
    pIAP->Buy(m_wPayTier + (bGold ? 9 : 17));
}

void BuyUILayer::OnBuyResult(bool bSuccess, const char* pszText) {
    // A failed store purchase ends here, with no receipt to check. After a success the wait stays
    // up until OnReceiptReply ends it.
    if (!bSuccess) {
        EndWait();
        ShowMessage(pszText != nullptr ? pszText : "", 0);
        return;
    }
    const std::string strBody = "json=" + UrlEncode(pszText) + "&ordernum=" + m_strOrderNum;
    // The body is saved with the record before it is sent, so if the reply is lost the receipt can
    // be sent again from the record page.
    g_GlobalUnits.UpdateBuyRecord(m_strOrderNum.c_str(), strBody.c_str());
    // The field also needs room for a terminating zero, so a body exactly as long as the field is
    // already too long and goes into the map as well.
    if (strBody.size() >= sizeof(tagBuyRecord().szReceipt)) LongReceipts()[m_strOrderNum] = strBody;
    m_bPaying = true;  // the receipt is on its way
    PostRequest(kReceiptPath, kReceiptTag, strBody.data(), static_cast<int>(strBody.size()));
}

void BuyUILayer::OnReceiptReply(const char* pData, int nLength, int nStatus) {
    // No answer does not mean that the payment failed. The record is left untouched.
    if (nLength < 1 || nStatus != 0) {
        ShowMessage(kTextReceiptTimeout, 0);
        EndWait();
        return;
    }
    const Json::Value root = ParseReply(pData, nLength);
    // With ret 0 the status decides: 1 confirms the purchase, 2 shows the refusal, and anything
    // else shows the text that sends the player to support. A reply without either key ends up at
    // that last text too, since both read as 0.
    if (NumberOf(root, "ret") == 0) {
        const int nResult = NumberOf(root, "status");
        if (nResult == 1)
            ConfirmPurchase(true);
        else
            ShowMessage(nResult == 2 ? kTextReceiptRefused : kTextReceiptOther, 0);
    } else if (g_GlobalUnits.m_bSingleMode) {
        ConfirmPurchase(false);
    } else {
        ShowMessage(TextOf(root, "msg"), 0);
    }
    EndWait();
}

void BuyUILayer::ConfirmPurchase(bool bNotifyHall) {
    const char* pszOrder = m_strOrderNum.c_str();
    // Only a paid purchase of this order that is not confirmed yet counts, once.
    if (!g_GlobalUnits.CheckBuyRecord(pszOrder, true)) return;
    g_GlobalUnits.CheckBuyRecord(pszOrder, false);
    // A confirmed order is not sent again, so its long receipt body can go.
    LongReceipts().erase(m_strOrderNum);
    const tagPackPrice* pPack = CurrentPack();
    // Coins are credited here, in memory and in the saved score; coin tier 2 adds 360000. For gold
    // the client adds nothing itself, and the hall is asked to refresh the score instead.
    if (m_cbPayCurrency == 2 && pPack != nullptr) {
        tagSelfUserData& user = g_GlobalUnits.GetGlobalUserData();
        user.lScore += pPack->lAmount;
        SetDataScore(user.lScore);
    }
    if (bNotifyHall) {
        // There may be no lobby layer at this point; the purchase still counts without one.
        if (LobbyLayer* pHall = CLobbyViewManager::getInstance()->GetLobbyLayer()) {
            pHall->SendScoreRefresh();
            pHall->AddRechargeNotice();
        }
    }
    OnPaySuccess(m_strOrderNum.c_str());
}

void BuyUILayer::OnPaySuccess(const char* pszOrderNum) {
    if (BuySuccessLayer* pSuccess = BuySuccessLayer::create(m_pOwner)) {
        if (m_pOwner->isRunning()) pSuccess->onEnter();
        pSuccess->OpenLayer();
    }
    // The rows are built again so that they show the record's present state. On the pack page
    // there is no list, and the call does nothing.
    ReloadPageKeepingOffset();
}

void BuyUILayer::ResendReceipt(unsigned int nRow) {
    // The members set below belong to the purchase in progress, so a re-send has to wait until
    // that one is over.
    if (m_bPaying) return;
    const tagBuyRecord* pRecord = RecordOfRow(nRow);
    if (pRecord == nullptr || pRecord->cbState != 0) return;
    // Order number, tier and currency come from the record, because ConfirmPurchase uses them to
    // find the order and the pack. The store is not called, so the player is not charged again;
    // the reply goes through OnReceiptReply as for a new purchase.
    m_strOrderNum = FieldText(pRecord->szOrderNum);
    m_wPayTier = pRecord->wPackIndex;
    m_cbPayCurrency = pRecord->cbCurrency;
    // The map is asked first, since it has the whole body when that was too long for the record's
    // field.
    const auto itLong = LongReceipts().find(m_strOrderNum);
    const std::string strBody = itLong != LongReceipts().end() ? itLong->second : FieldText(pRecord->szReceipt);
    m_bPaying = true;
    // Sent with its terminating zero byte.
    PostRequest(kReceiptPath, kReceiptTag, strBody.c_str(), static_cast<int>(strBody.size()) + 1);
    StartWait();
}

void BuyUILayer::OnPhoneStatusChanged(void* pValue) {
    if (!g_GlobalUnits.m_bSingleMode) ShowMessage(kTextCoinsOffline, 2);
    // The message above appears on any page, but the status is applied only while a list is open,
    // which is then redrawn at the same scroll position.
    if (m_pPageTable == nullptr) return;
    g_GlobalUnits.ApplyPhoneStatus();
    ReloadPageKeepingOffset();
}

void BuyUILayer::StartPlatformPay() {
    CloseAlertMessage();
    // Single mode pays under user id 0, as the coin records in OnOrderReply do, and with a
    // different amount from the online game.
    const bool bSingle = g_GlobalUnits.m_bSingleMode;
    CPayManager::getInstance()->StartPay(bSingle ? 0 : g_GlobalUnits.GetUserID(), 1, 4, bSingle ? 40000 : 400000, "",
                                         12, 14);
}
