/*
 * Simulates an app store's purchase flow in the desktop window. A purchase queues a product
 * response; on a later frame Step answers it from a script or puts up a sheet, whose buttons queue
 * a transaction, and a further Step reports that transaction to the result handler. Queue, scripts
 * and counters live in one store shared by all IAP objects, and the object constructed last drives
 * it. Each hop waits for a later frame, so a handler is not called from inside buy.
 */
#include "IAP.h"

#include <cstdio>
#include <ctime>
#include <deque>

USING_NS_CC;

namespace {

const char kBuyFailedText[] = "购买失败了，请稍后重试。";

// The products the program sells: index, the store's identifier, title and price (yuan).
struct Product {
    int nIndex;
    const char* pszID;
    const char* pszTitle;
    int nPrice;
};

// Queued items and sheets keep plain pointers into this table, which stay valid because it lives
// as long as the program.
const Product kProducts[] = {
    {10, "b.x1", "108000金币", 6},
    {11, "b.x2", "216000金币", 12},
    {12, "b.x3", "324000金币", 18},
    {13, "b.x4", "1224000金币", 68},
    {14, "b.x5", "2304000金币", 128},
    {15, "b.x6", "3924000金币", 218},
    {16, "b.x7", "5724000金币", 318},
    {17, "b.x8", "11124000金币", 618},
    {18, "com.qv.6w.coins", "90000铜钱", 5},
    {19, "com.qv.18W.coins", "360000铜钱", 20},
    {20, "com.qv.30w.coins", "1800000铜钱", 100},
    {21, "com.qv.68w.coins", "9000000铜钱", 500},
    {22, "com.qv.168w.coins", "18000000铜钱", 1000},
};

// Gives null for an index that is not in the table; callers must check before reading the product.
const Product* FindProduct(int nIndex) {
    for (const Product& p : kProducts)
        if (p.nIndex == nIndex) return &p;
    return nullptr;
}

// Something the store does on a later frame.
struct Pending {
    enum Kind { ProductResponse, Transaction } eKind;
    const Product* pProduct;
    IAP::Outcome eOutcome;
    std::string strReceipt;  // empty: the store's own receipt
    // Queue overwrites this, so the 0 that callers pass has no effect.
    unsigned int nFrame;     // the frame it was queued in
};

struct ScriptedAnswer {
    IAP::Outcome eOutcome;
    std::string strReceipt;
};

// The simulated store (main thread only).
struct Store {
    // Not owned. The constructor sets it and the destructor of the same object clears it.
    IAP* pObserver = nullptr;
    bool bPaymentsAllowed = true;
    // Answers used front first, one for each product response, in place of a sheet.
    std::deque<ScriptedAnswer> scripts;
    std::deque<Pending> pending;
    // Counts each transaction Step handles, cancelled ones included.
    int nFinished = 0;
    unsigned int nTransactions = 0;
    std::vector<std::string> requested;
};

Store& TheStore() {
    static Store s_Store;
    return s_Store;
}

unsigned int CurrentFrame() { return CCDirector::sharedDirector()->getTotalFrames(); }

// Stamps the item with the current frame, which is how Step tells old work from new. With no
// observer the item just stays in the queue and nothing is scheduled.
void Queue(Pending item) {
    Store& store = TheStore();
    item.nFrame = CurrentFrame();
    store.pending.push_back(item);
    if (store.pObserver == nullptr) return;
    CCScheduler* pScheduler = CCDirector::sharedDirector()->getScheduler();
    // Step is scheduled at interval 0, once a frame, and only if it is not running already; it
    // unschedules itself when the queue is empty.
    if (!pScheduler->isScheduledForTarget(schedule_selector(IAP::Step), store.pObserver))
        pScheduler->scheduleSelector(schedule_selector(IAP::Step), store.pObserver, 0.0f, false);
}

// The store's sheet in the window: a payment to confirm, or an alert to close.
class StoreSheet : public CCLayerColor {
public:
    // Returns null when there is no running scene or the layer fails to initialise, so the caller
    // can settle the purchase another way.
    static StoreSheet* Show(const std::string& strTitle, const std::string& strMessage, const Product* pProduct) {
        CCScene* pScene = CCDirector::sharedDirector()->getRunningScene();
        if (pScene == nullptr) return nullptr;
        // At most one sheet is in the scene: a new one replaces the old under the same tag.
        pScene->removeChildByTag(IAP::kSheetTag, true);
        StoreSheet* pSheet = new StoreSheet(pProduct);
        if (!pSheet->initWithColor(ccc4(0, 0, 0, 140))) {
            delete pSheet;
            return nullptr;
        }
        // From here the autorelease pool gives up the creation reference, and the scene's own
        // reference keeps the sheet alive.
        pSheet->autorelease();
        pSheet->Build(strTitle, strMessage);
        pScene->addChild(pSheet, kSheetZOrder, IAP::kSheetTag);
        pSheet->setTouchEnabled(true);
        return pSheet;
    }

    void registerWithTouchDispatcher() override {
        // Above everything of the program: the store's sheet is the system's.
        CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kSheetPriority, true);
    }
    // Claiming each touch, together with the swallow flag given at registration, keeps the program
    // underneath from reacting while the sheet is up. The dispatcher serves lower priorities
    // first, hence the large negative number.
    bool ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) override { return true; }
    // Acts on release, not on press. The buttons are direct children, so their bounding boxes are
    // in the same space as the converted point; a release outside them leaves the sheet open.
    void ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent) override {
        const CCPoint where = convertToNodeSpace(pTouch->getLocation());
        for (int nTag : {IAP::kSheetBuyTag, IAP::kSheetCancelTag, IAP::kSheetCloseTag}) {
            CCNode* pButton = getChildByTag(nTag);
            if (pButton == nullptr || !pButton->boundingBox().containsPoint(where)) continue;
            // Removal may drop the last reference while m_pProduct is still to be read, so the
            // sheet holds itself until release().
            retain();  // the sheet leaves the scene here
            removeFromParentAndCleanup(true);
            // An alert has no product and queues nothing when closed.
            if (nTag != IAP::kSheetCloseTag && m_pProduct != nullptr) {
                CCLog("IAP: %s %s", nTag == IAP::kSheetBuyTag ? "购买" : "取消", m_pProduct->pszID);
                Queue({Pending::Transaction, m_pProduct,
                       nTag == IAP::kSheetBuyTag ? IAP::Outcome::Purchased : IAP::Outcome::Cancelled, std::string(),
                       0});
            }
            release();
            return;
        }
    }

private:
    enum { kSheetZOrder = 1 << 24, kSheetPriority = -4096 };

    explicit StoreSheet(const Product* pProduct) : m_pProduct(pProduct) {}

    static CCLabelTTF* Label(const std::string& strText, float fSize, const ccColor3B& colour, const CCPoint& pos) {
        CCLabelTTF* pLabel = CCLabelTTF::create(strText.c_str(), "Arial", fSize);
        pLabel->setColor(colour);
        pLabel->setPosition(pos);
        return pLabel;
    }

    void AddButton(int nTag, const char* pszText, const ccColor4B& colour, const CCPoint& centre) {
        const CCSize size(200, 64);
        CCLayerColor* pButton = CCLayerColor::create(colour, size.width, size.height);
        // A colour layer is placed by its lower left corner, so the centre is moved back by half
        // the size: centre (510, 289) gives (410, 257).
        pButton->setPosition(CCPoint(centre.x - size.width / 2, centre.y - size.height / 2));
        pButton->addChild(Label(pszText, 28, ccc3(255, 255, 255), CCPoint(size.width / 2, size.height / 2)));
        addChild(pButton, 2, nTag);
    }

    void Build(const std::string& strTitle, const std::string& strMessage) {
        const CCSize panel(600, 300);
        // The panel is centred on (640, 384), the middle of a 1280 by 768 area, which puts its
        // corner at (340, 234).
        const CCPoint origin(640 - panel.width / 2, 384 - panel.height / 2);
        CCLayerColor* pPanel = CCLayerColor::create(ccc4(246, 246, 248, 255), panel.width, panel.height);
        pPanel->setPosition(origin);
        addChild(pPanel, 1);
        const ccColor3B ink = ccc3(30, 30, 36);
        addChild(Label(strTitle, 32, ink, CCPoint(640, origin.y + 250)), 2);
        CCLabelTTF* pMessage = CCLabelTTF::create(strMessage.c_str(), "Arial", 26, CCSize(540, 110),
                                                  kCCTextAlignmentCenter, kCCVerticalTextAlignmentCenter);
        pMessage->setColor(ink);
        pMessage->setPosition(CCPoint(640, origin.y + 160));
        addChild(pMessage, 2);
        if (m_pProduct == nullptr) {
            // The alert's one button: its title is the key of a text the bundle does not translate.
            AddButton(IAP::kSheetCloseTag, "Close（关闭）", ccc4(0, 122, 255, 255), CCPoint(640, origin.y + 55));
        } else {
            // Centres 130 to either side give buttons from 410 to 610 and from 670 to 870, so
            // their touch areas do not overlap.
            AddButton(IAP::kSheetCancelTag, "取消", ccc4(142, 142, 147, 255), CCPoint(640 - 130, origin.y + 55));
            AddButton(IAP::kSheetBuyTag, "购买", ccc4(0, 122, 255, 255), CCPoint(640 + 130, origin.y + 55));
        }
    }

    const Product* m_pProduct;  // null for an alert
};

std::string PaymentText(const Product* pProduct) {
    char szText[160];
    std::snprintf(szText, sizeof(szText), "您要以 ¥%d 购买 %s 吗？\n[桌面商店]", pProduct->nPrice, pProduct->pszTitle);
    return szText;
}

}  // namespace

// The newest object takes over the store; items already waiting will be reported through its
// handler.
IAP::IAP(ResultHandler pfnHandler) : m_pfnHandler(pfnHandler) {
    Store& store = TheStore();
    store.pObserver = this;
}

IAP::~IAP() {
    Store& store = TheStore();
    // Cleared only if this object is still the observer, so destroying an older one does not cut
    // off its successor.
    if (store.pObserver == this) store.pObserver = nullptr;
    CCDirector::sharedDirector()->getScheduler()->unscheduleAllForTarget(this);
}

const char* IAP::ProductIdentifier(int nProductIndex) {
    const Product* pProduct = FindProduct(nProductIndex);
    return pProduct != nullptr ? pProduct->pszID : nullptr;
}

// Nothing is reported before this returns. A refused payment queues a failed transaction at once
// and skips the product response, so it uses up no script.
void IAP::buy(int nProductIndex) {
    Store& store = TheStore();
    if (!store.bPaymentsAllowed) {
        CCLog("不允许程序内付费购买");
        StoreSheet::Show("Alert", "You can‘t purchase in app store（你没允许应用程序内购买）", nullptr);
        // The purchase ends here: the waiting player is told (on a later frame, as any outcome).
        Queue({Pending::Transaction, FindProduct(nProductIndex), Outcome::Failed, std::string(), 0});
        return;
    }
    const Product* pProduct = FindProduct(nProductIndex);
    CCLog("---------请求对应的产品信息------------");
    // An unknown index ends here with a log line: nothing is queued or recorded, and the handler
    // gets no call.
    if (pProduct == nullptr) {
        CCLog("IAP: no product of index %d", nProductIndex);
        return;
    }
    // The product travels with its request: a second purchase never changes the first one's.
    store.requested.push_back(pProduct->pszID);
    // The outcome is a filler, since Step does not read it for a product response.
    Queue({Pending::ProductResponse, pProduct, Outcome::Purchased, std::string(), 0});
    CCLog("允许程序内付费购买");
}

void IAP::Step(float dt) {
    Store& store = TheStore();
    const unsigned int nFrame = CurrentFrame();
    // What was queued in an earlier frame, in order; what this work queues waits a frame.
    std::deque<Pending> due;
    // Items are appended in frame order, so the first one from the current frame ends the search:
    // with items from frames 7, 7 and 8, a Step in frame 8 takes two. They are moved out first
    // because the work below, and the handler, may change the pending queue.
    while (!store.pending.empty() && store.pending.front().nFrame != nFrame) {
        due.push_back(store.pending.front());
        store.pending.pop_front();
    }
    for (const Pending& item : due) {
        if (item.eKind == Pending::ProductResponse) {
            CCLog("-----------收到产品反馈信息--------------");
            CCLog("产品Product ID:()");
            CCLog("产品付费数量: 1");
            CCLog("product info");
            CCLog("产品标题 %s", item.pProduct->pszTitle);
            CCLog("价格: %d", item.pProduct->nPrice);
            CCLog("Product id: %s", item.pProduct->pszID);
            CCLog("---------发送购买请求------------");
            CCLog("-----paymentQueue--------");
            CCLog("-----商品添加进列表 --------");
            if (!store.scripts.empty()) {
                // Copied, because pop_front destroys the element.
                const ScriptedAnswer answer = store.scripts.front();
                store.scripts.pop_front();
                Queue({Pending::Transaction, item.pProduct, answer.eOutcome, answer.strReceipt, 0});
            } else if (StoreSheet::Show("确认购买", PaymentText(item.pProduct), item.pProduct) == nullptr) {
                // With no sheet to press, the purchase is settled as cancelled, so the handler
                // still hears of it.
                Queue({Pending::Transaction, item.pProduct, Outcome::Cancelled, std::string(), 0});
            }
            continue;
        }
        CCLog("-----paymentQueue--------");
        ++store.nFinished;  // purchased and failed transactions are finished before they are reported
        if (item.eOutcome == Outcome::Purchased) {
            CCLog("-----completeTransaction--------");
            CCLog("-----记录交易--------");
            CCLog("-----下载--------");
            CCLog("-----交易完成 --------");
            // The handler gets a pointer into this local string, good only until Step moves on; a
            // handler that needs the text later must copy it.
            const std::string strReceipt =
                item.strReceipt.empty() ? MakeReceipt(item.pProduct->pszID) : item.strReceipt;
            if (m_pfnHandler != nullptr) m_pfnHandler(true, strReceipt.c_str());
            CCLog("JSON=%s", strReceipt.c_str());
        } else {
            // The product may be null here, since a refused payment is queued even for an unknown
            // index, so this branch must not read it.
            CCLog("失败");
            CCLog("%s", item.eOutcome == Outcome::Cancelled ? "用户取消了付款" : "无法连接到商店");
            CCLog("-----交易失败 --------");
            if (m_pfnHandler != nullptr) m_pfnHandler(false, kBuyFailedText);
        }
    }
    // Anything queued during this call keeps Step scheduled for the next frame.
    if (store.pending.empty())
        CCDirector::sharedDirector()->getScheduler()->unscheduleSelector(schedule_selector(IAP::Step), this);
}

// The transaction id is the time in seconds followed by a six-digit counter: second 1700000000 and
// counter 7 give 1700000000000007. The counter goes up before it is used and wraps at a million;
// the time in front still tells the ids apart. The purchase date is local time.
std::string IAP::MakeReceipt(const char* pszProductID) {
    const std::time_t now = std::time(nullptr);
    struct tm parts = {};
    localtime_r(&now, &parts);
    char szReceipt[320];
    std::snprintf(szReceipt, sizeof(szReceipt),
                  "{\"product_id\":\"%s\",\"quantity\":\"1\",\"transaction_id\":\"%lld%06u\","
                  "\"purchase_date\":\"%04d-%02d-%02d %02d:%02d:%02d\",\"bid\":\"desktop.gamehall\"}",
                  pszProductID != nullptr ? pszProductID : "", static_cast<long long>(now),
                  ++TheStore().nTransactions % 1000000u, parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                  parts.tm_hour, parts.tm_min, parts.tm_sec);
    return szReceipt;
}

// Queues one answer for a coming product response; an empty receipt makes Step build one.
void IAP::Script(Outcome eOutcome, const std::string& strReceipt) {
    TheStore().scripts.push_back({eOutcome, strReceipt});
}

// Checked only in buy, so purchases already queued go on as before.
void IAP::SetPaymentsAllowed(bool bAllowed) { TheStore().bPaymentsAllowed = bAllowed; }

// Keeps the observer and the transaction counter, so the handler stays connected and receipt
// numbers go on rising. A Step still scheduled finds the queue empty and stops itself.
void IAP::ResetStore() {
    Store& store = TheStore();
    store.bPaymentsAllowed = true;
    store.scripts.clear();
    store.pending.clear();
    store.nFinished = 0;
    store.requested.clear();
    // Taking the sheet away directly queues no transaction, so the cleared queue stays empty.
    if (CCScene* pScene = CCDirector::sharedDirector()->getRunningScene()) pScene->removeChildByTag(kSheetTag, true);
}

int IAP::GetFinishedCount() { return TheStore().nFinished; }

// A copy in order of purchase, repeats included; refused payments and unknown indexes are absent.
std::vector<std::string> IAP::GetRequestedProducts() { return TheStore().requested; }
