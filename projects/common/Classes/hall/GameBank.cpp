/*
 * Runs the bank dialog, whose four pages move score between a game and the bank, send gifts, list
 * past gifts and change the bank password. The buttons and the record table are made once in init;
 * SwitchPage shows, hides or moves them and discards the labels and input fields, which each
 * page's Show method then makes anew. A tap goes through OnMenuClick to a method that checks the
 * input and sends a request through SendLobby. Balances, records and the progress of the save-all
 * run are kept in g_GlobalUnits, so a page shows new values only after it is rebuilt or reloaded.
 */
#include "GameBank.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "AlertMessageLayer.h"
#include "CommonFunction.h"
#include "CursorTextField.h"
#include "GlobalUnits.h"
#include "LoadLayer.h"
#include "LobbyLayer.h"
#include "LobbySocketSink.h"
#include "LobbyViewManager.h"
#include "NetCommands.h"
#include "ResourceNames.h"

USING_NS_CC;
USING_NS_CC_EXT;

namespace {

const char* const kSheet = "SendLayer.plist";
const char* const kButtonSound = "buttonMusic";
// The touch dispatcher asks lower numbers first, so the buttons at -257 get a touch before the
// dialog itself at -256.
const int kTouchPriority = -256;
const int kMenuPriority = -257;
const int kButtonZOrder = 100;
const int kMarkZOrder = 1001;
// Amount fields take at most ten digits.
const int kAmountDigits = 10;
// The largest number of ten digits; it has to change together with kAmountDigits, or sums would be
// accepted that the field cuts.
const int64 kLargestFieldAmount = 9999999999LL;
// The refusal text in CheckGift spells this number out, so both have to change together.
const int64 kLeastGift = 100000;

const ccColor3B kWhite = {255, 255, 255};
const ccColor3B kRecordColour = {6, 235, 255};

// The games the bank shows, with the pass of the icon grid that places them.
struct BankGame {
    int nKindID;
    const char* pszIcon;
    int nTag;
    // Chooses the pass of init that places the icon: true for the first pass, false for the
    // second.
    bool bCardGame;
};
// Kinds and tags are each unique here, so the table is searched in both directions. Their ranges
// overlap: 2003 is the kind of one game and the icon tag of another, so a kind must not be passed
// where a tag is expected.
const BankGame kBankGames[] = {
    {160, "bank_game_hlwz", 2003, true},   {159, "bank_game_ernn", 2000, true},
    {163, "bank_game_srtb", 2001, true},   {166, "bank_game_lrtb", 2002, true},
    {165, "bank_game_brnn", 2004, true},   {2010, "bank_game_lkpy", 2005, true},
    {2003, "bank_game_jsys", 2008, false}, {164, "bank_game_hlzz", 2006, false},
    {1003, "bank_game_brxj", 2007, false}, {2004, "bank_game_qfl", 2009, false},
    {2007, "bank_game_psdh", 2010, false}, {2008, "bank_game_slwh", 2011, false},
    {2009, "bank_game_fqzs", 2012, false}, {1002, "bank_game_hhsw", 2015, false},
    {2011, "bank_game_wknh", 2013, false}, {2012, "bank_game_zyqs", 2014, false},
};

// The amount buttons: tag, amount, and the code that tells a repeat.
struct AmountButton {
    int nTag;
    int64 lAmount;
    // The amount divided by 10000, so 5000000 has code 500. It only has to differ from button to
    // button, and from the 0 that m_nLastAmountCode starts with.
    int nCode;
};
const AmountButton kAmountButtons[] = {
    {GameBank::kTagAmount100Wan, 1000000, 100},     {GameBank::kTagAmount500Wan, 5000000, 500},
    {GameBank::kTagAmount1000Wan, 10000000, 1000},  {GameBank::kTagAmount5000Wan, 50000000, 5000},
    {GameBank::kTagAmount1Yi, 100000000, 10000},    {GameBank::kTagAmount5Yi, 500000000, 50000},
};

// Amount buttons in the order of their base places, and their images.
const int kAmountOrder[8] = {4, 5, 2, 3, 0, 1, 7, 6};
// Runs parallel to kAmountOrder: place 0 has image w100 and tag 4. The two buttons for a whole
// balance stay last, because SwitchPage shows only the first six places on the send page.
const char* const kAmountImage[8] = {"w100", "w500", "w1000", "w5000", "y1", "y5", "wAllGet", "wAllSave"};

// Turns design coordinates into points: with a content scale factor of 2, (640, 384) becomes (320,
// 192).
CCPoint Scaled(float x, float y) {
    const float c = CCDirector::sharedDirector()->getContentScaleFactor();
    return CCPoint(x / c, y / c);
}

// The leading decimal digits of a text as a number; an empty text is 0, a number beyond the
// 64-bit range stays at the largest one.
int64 ParseAmount(const char* pszText) {
    int64 lValue = 0;
    // Reading stops at the first character that is not a digit: "12a3" gives 12, and "-5" or a
    // null text gives 0. The result is therefore never negative.
    for (const char* p = pszText; p != nullptr && *p >= '0' && *p <= '9'; ++p) {
        const int nDigit = *p - '0';
        // The test comes before the multiplication, as a signed overflow would be undefined. With
        // 922337203685477580 read so far, a next digit 7 gives exactly INT64_MAX, while an 8 fails
        // the test and returns the limit.
        if (lValue > (INT64_MAX - nDigit) / 10) return INT64_MAX;
        lValue = lValue * 10 + nDigit;
    }
    return lValue;
}

// A field exists only while its page is shown. A null field reads as an empty text, so the request
// methods need no check of their own.
std::string FieldText(CursorTextField* pField) {
    const char* pszText = pField != nullptr ? pField->GetInputText() : nullptr;
    return pszText != nullptr ? pszText : "";
}

std::string Thousands(int64 lValue) {
    char szText[32];
    FormatThousands(lValue, szText);
    return szText;
}

// N is deduced from the array, so a text that fills its array without a terminator is not read
// past its end.
template <size_t N>
std::string BoundedText(const char (&szText)[N]) {
    return std::string(szText, strnlen(szText, N));
}

}  // namespace

GameBank::GameBank(CCNode* pOwner)
    : GameLayer(pOwner),
      m_pTableView(nullptr),
      m_nCurPage(kPageSave),
      m_nBgTag(kTagPageBack),
      m_pSaveEdit(nullptr),
      m_pSaveMenu(nullptr),
      m_pWithdrawMenu(nullptr),
      m_pSaveAllMenu(nullptr),
      m_pReceiverEdit(nullptr),
      m_pGiftEdit(nullptr),
      m_pGiftMenu(nullptr),
      m_pCheckNameMenu(nullptr),
      m_pOldPassEdit(nullptr),
      m_pNewPassEdit(nullptr),
      m_pConfirmPassEdit(nullptr),
      m_pModifyPassMenu(nullptr),
      m_nKindID(0),
      m_nLastAmountCode(0),
      m_lGiftAmount(0),
      m_bTableTouch(false) {
    // Tab tags follow the page numbers, so page i, its tab and its entries in m_ptTab and the
    // image arrays share one index.
    for (int i = 0; i < kPageCount; ++i) m_nTabTag[i] = kTagFirstTab + i;
}

GameBank::~GameBank() {
    // Replies that arrive later must not reach a dialog that is gone.
    LobbySocketSink* pLobby = LobbySocketSink::GetInstance();
    // Each pointer is cleared only if it still names this dialog; another one may have been
    // registered in the meantime.
    if (pLobby->GetBankLayer() == this) pLobby->SetBankLayer(nullptr);
    LobbyLayer* pHall = CLobbyViewManager::getInstance()->GetLobbyLayer();
    if (pHall != nullptr && pHall->m_pGameBank == this) pHall->m_pGameBank = nullptr;
}

GameBank* GameBank::create(CCNode* pOwner) {
    if (pOwner == nullptr) return nullptr;
    return FinishCreate(new GameBank(pOwner));
}

// Builds what lasts as long as the dialog, then opens the save page. ShowSavePage has to come
// last: SwitchPage repositions the amount buttons and hides the action buttons, the icons and the
// table, so they must exist by then.
bool GameBank::init() {
    if (!CCLayer::init()) return false;
    LoadSpriteSheet(kSheet, kCCTexture2DPixelFormat_RGBA8888);
    setZOrder(10);
    setTouchEnabled(true);

    addChild(CCLayerColor::create(ccc4(0, 0, 0, 150)), 0, kTagDim);
    AddSprite("Bank_Back.png", Scaled(640, 384), kCCNodeTagInvalid);

    const CCPoint tabs[kPageCount] = {CCPoint(154, 708), CCPoint(431, 708), CCPoint(706, 708), CCPoint(981, 708)};
    const char* const images[kPageCount] = {"SaveBtn", "SendBtn", "RecordBtn", "PassModify"};
    for (int i = 0; i < kPageCount; ++i) {
        m_ptTab[i] = tabs[i];
        m_strTabImage[i] = std::string(images[i]) + ".png";
        m_strTabSelImage[i] = std::string(images[i]) + "1.png";
    }
    // Without the hall's functions only the save page can be reached.
    AddSprite(m_strTabSelImage[0].c_str(), m_ptTab[0], m_nTabTag[0]);
    // No further check guards the other pages: ccTouchBegan skips a tab that has no sprite, so a
    // page without a tab cannot be opened by touch.
    if (g_GlobalUnits.m_bFunctionVisible)
        for (int i = 1; i < kPageCount; ++i) AddSprite(m_strTabImage[i].c_str(), m_ptTab[i], m_nTabTag[i]);
    AddSprite("keepBtn.png", CCPoint(1193, 708), kTagKeep);

    const float xs[8] = {140, 280, 410, 550, 680, 790, 940, 1140};
    for (int i = 0; i < 8; ++i) {
        // This place is only provisional for the button, as SwitchPage sets the one for each page,
        // but the send page computes its places from the stored point.
        m_ptAmountButton[i] = CCPoint(xs[i], 190);
        if (CCMenu* pMenu = MakeGameButton(kAmountImage[i], m_ptAmountButton[i], kAmountOrder[i]))
            addChild(pMenu, kButtonZOrder, kAmountOrder[i]);
    }

    struct Action {
        const char* pszName;
        CCPoint pos;
        int nTag;
        // The member that keeps the menu so that SwitchPage can hide it. It is null for the close
        // button, which stays visible on every page.
        CCMenu** ppKeep;
    } const actions[] = {
        {"SaveMoney", CCPoint(440, 80), kTagSave, &m_pSaveMenu},
        {"wAllSaveBank", CCPoint(940, 90), kTagSaveAll, &m_pSaveAllMenu},
        {"GetMoney", CCPoint(180, 80), kTagWithdraw, &m_pWithdrawMenu},
        {"bt_confirm", CCPoint(630, 80), kTagGift, &m_pGiftMenu},
        {"checkNickName", CCPoint(910, 390), kTagCheckName, &m_pCheckNameMenu},
        {"Bankclose", CCPoint(1192, 708), kTagClose, nullptr},
        {"BankPswModify", CCPoint(630, 120), kTagModifyPass, &m_pModifyPassMenu},
    };
    for (const Action& action : actions) {
        CCMenu* pMenu = MakeGameButton(action.pszName, action.pos, action.nTag);
        if (pMenu != nullptr) addChild(pMenu, kButtonZOrder, action.nTag);
        // The member does not own the menu; the child list does. It becomes null if the button
        // could not be made, so each later use checks it.
        if (action.ppKeep != nullptr) *action.ppKeep = pMenu;
    }

    // The game icons: card games first, then the others, each pass in the kind list's order,
    // five to a row.
    int nColumn = 0;
    int nRow = 0;
    const std::vector<tagGameKind>& kinds = g_GlobalUnits.m_ServerListManager.m_vecGameKind;
    // Column and row run on from the first pass into the second, so the other games continue in
    // the row where the card games end.
    for (int nPass = 0; nPass < 2; ++nPass) {
        for (const tagGameKind& kind : kinds) {
            // Row and column both count from 0: the seventh icon has column 1 in row 1 and lands
            // at (700 + 120, 490 - 135) = (820, 355).
            const CCPoint pos(700.0f + 120.0f * nColumn, 490.0f - 135.0f * nRow);
            const bool bMade =
                nPass == 0 ? BuildCardGameIcons(kind.wKindID, pos) : BuildOtherGameIcons(kind.wKindID, pos);
            // A kind that belongs to the other pass, or is not in the table, uses up no place, so
            // the grid has no gaps.
            if (!bMade) continue;
            if (++nColumn % 5 == 0) {
                ++nRow;
                nColumn = 0;
            }
        }
    }

    m_pTableView = CCTableView::create(this, CCSize(1242, 565));
    // Without the table the record page could not work, so the whole creation fails here.
    if (m_pTableView == nullptr) return false;
    m_pTableView->setDirection(kCCScrollViewDirectionVertical);
    m_pTableView->setVerticalFillOrder(kCCTableViewFillTopDown);
    m_pTableView->setPosition(CCPoint(30, 25));
    m_pTableView->setDelegate(this);
    addChild(m_pTableView, 0, kTagRecordTable);

    // No game is chosen yet, so there is no game score to show. Until a score arrives the save
    // page shows 0 and SendSave refuses to send.
    g_GlobalUnits.GetGlobalUserData().lScore = 0;
    ShowSavePage();
    return true;
}

void GameBank::onExit() {
    // Releases the sheet loaded in init.
    UnloadSpriteSheet(kSheet);
    GameLayer::onExit();
}

void GameBank::registerWithTouchDispatcher() {
    CCDirector::sharedDirector()->getTouchDispatcher()->addModalDelegate(this, kTouchPriority);
}

void GameBank::OnAlertConfirm(CCObject* pSender) { GameLayer::OnAlertConfirm(pSender); }

// ---- building ----------------------------------------------------------------------------------

CCSprite* GameBank::AddSprite(const char* pszFrame, const CCPoint& pos, int nTag, int nZOrder) {
    CCSprite* pSprite = CCSprite::createWithSpriteFrameName(pszFrame);
    if (pSprite == nullptr) return nullptr;
    pSprite->setPosition(pos);
    addChild(pSprite, nZOrder, nTag);
    return pSprite;
}

// The frame names come from one base name: "GetMoney" gives GetMoney_normal.png and
// GetMoney_click.png. OnMenuClick tells the buttons apart by nTag alone, so a new button needs a
// tag of its own and a case there.
CCMenu* GameBank::MakeGameButton(const std::string& strName, const CCPoint& pos, int nTag) {
    CCMenu* pMenu = CreateMenuButton((strName + "_normal.png").c_str(), (strName + "_click.png").c_str(), pos, this,
                                     menu_selector(GameBank::OnMenuClick), nTag);
    if (pMenu != nullptr) pMenu->setTouchPriority(kMenuPriority);
    return pMenu;
}

static bool BuildGameIcon(GameBank* pBank, int nKindID, const CCPoint& pos, bool bCardGame) {
    for (const BankGame& game : kBankGames) {
        // Both the kind and the pass must match, so a card game is refused in the second pass and
        // no game gets two icons.
        if (game.nKindID != nKindID || game.bCardGame != bCardGame) continue;
        CCMenu* pMenu = pBank->MakeGameButton(game.pszIcon, pos, game.nTag);
        if (pMenu == nullptr) return false;
        // The menu gets the tag of its item, so getChildByTag on the dialog finds the icon for
        // marking, hiding and reading its position.
        pBank->addChild(pMenu, kButtonZOrder, game.nTag);
        return true;
    }
    return false;
}

bool GameBank::BuildCardGameIcons(int nKindID, const CCPoint& pos) { return BuildGameIcon(this, nKindID, pos, true); }

bool GameBank::BuildOtherGameIcons(int nKindID, const CCPoint& pos) {
    return BuildGameIcon(this, nKindID, pos, false);
}

int GameBank::GetGamePageTag(int nKindID) {
    for (const BankGame& game : kBankGames)
        if (game.nKindID == nKindID) return game.nTag;
    // 0 means that the bank has no icon for the kind; no entry of the table uses 0 as its tag.
    return 0;
}

int GameBank::GetKindOfPageTag(int nTag) {
    for (const BankGame& game : kBankGames)
        if (game.nTag == nTag) return game.nKindID;
    // 0 means that the tag is no game icon, which is how OnGameIconTouched ignores every other
    // button.
    return 0;
}

CCLabelTTF* GameBank::CreateLabel(const std::string& strText, const CCPoint& pos, int nFontSize, ccColor3B color,
                                  bool bValue) {
    CCLabelTTF* pLabel = CCLabelTTF::create(strText.c_str(), "Arial", static_cast<float>(nFontSize));
    pLabel->setHorizontalAlignment(kCCTextAlignmentLeft);
    pLabel->setColor(color);
    // The point given is the lower left corner of the text. Callers that want it centred or
    // aligned on a middle line set another anchor afterwards.
    pLabel->setAnchorPoint(CCPoint(0, 0));
    pLabel->setPosition(Scaled(pos.x, pos.y));
    return pLabel;
}

CCLabelTTF* GameBank::MakeLabel(const char* pszText, const CCPoint& pos, int nFontSize, ccColor3B color,
                                bool bValue) {
    return CreateLabel(pszText != nullptr ? pszText : "", pos, nFontSize, color, bValue);
}

std::string GameBank::GetButtonName(int nIndex) {
    return nIndex >= 0 && nIndex < 2 ? kConfirmButtonName[nIndex] : std::string();
}

void GameBank::AddValueLabel(const std::string& strText, const CCPoint& pos, int nFontSize, int nTag) {
    CCLabelTTF* pLabel = CreateLabel(strText, pos, nFontSize, kWhite, false);
    // With the anchor at half height, pos.y is the middle line of the text, so labels of different
    // font sizes can line up with the page's background.
    pLabel->setAnchorPoint(CCPoint(0, 0.5f));
    addChild(pLabel, 0, nTag);
}

CursorTextField* GameBank::AddField(const char* pszPlaceholder, int nWidth, int nMode, const CCPoint& pos,
                                    ccColor3B color, int nMaxLength, int nTag) {
    CursorTextField* pField = CursorTextField::create(pszPlaceholder, "Arial", nWidth, 40);
    if (pField == nullptr) return nullptr;
    pField->SetInputMode(nMode);
    pField->setPosition(Scaled(pos.x, pos.y));
    pField->setColor(color);
    pField->SetMaxLength(nMaxLength);
    addChild(pField, 0, nTag);
    return pField;
}

// ---- pages -------------------------------------------------------------------------------------

void GameBank::ForgetFields() {
    // These pointers do not own the fields. Once SwitchPage has removed the nodes they would
    // dangle, so both steps belong together.
    m_pSaveEdit = nullptr;
    m_pReceiverEdit = nullptr;
    m_pGiftEdit = nullptr;
    m_pOldPassEdit = nullptr;
    m_pNewPassEdit = nullptr;
    m_pConfirmPassEdit = nullptr;
}

void GameBank::SwitchPage(int nPage) {
    // Resets the dialog to the bare frame of a page; the Show method that calls it adds labels and
    // fields afterwards. Switching to the current page is allowed and serves as a refresh, which
    // also drops whatever was typed.
    if (nPage < 0 || nPage >= kPageCount) return;
    // The tab of the page left goes back to its normal look (a tab that was never made stays
    // away).
    const int nOld = m_nCurPage;
    if (getChildByTag(m_nTabTag[nOld]) != nullptr) {
        RemoveChildrenByTag(m_nTabTag[nOld]);
        // When the page stays the same, the normal tab is not put back, because the selected one
        // is added just below and would otherwise lie over it.
        if (nOld != nPage) AddSprite(m_strTabImage[nOld].c_str(), m_ptTab[nOld], m_nTabTag[nOld]);
    }
    m_nCurPage = nPage;
    AddSprite(m_strTabSelImage[nPage].c_str(), m_ptTab[nPage], m_nTabTag[nPage]);

    // The old background is removed for every page; the record page has no case below and so shows
    // none.
    RemoveChildrenByTag(m_nBgTag);
    switch (nPage) {
        case kPageSave: AddSprite("SaveBack.png", CCPoint(640, 330), m_nBgTag); break;
        case kPageSend: AddSprite("SendBack.png", CCPoint(620, 390), m_nBgTag); break;
        case kPagePassword: AddSprite("BankPswBank.png", CCPoint(620, 390), m_nBgTag); break;
        default: break;
    }
    ShowGameIcons(nPage == kPageSave);

    // Tags are used instead of the member pointers because most of these nodes, the labels, have
    // no pointer. A new label or field of a page needs its tag in this list, or it would stay on
    // the other pages.
    for (int nTag : {kTagGameScoreLabel, kTagBankScoreLabel, kTagSaveEdit, kTagReceiverEdit, kTagReceiverName,
                     kTagSendBankLabel, kTagGiftEdit, kTagRecordTitle, kTagOldPassEdit, kTagNewPassEdit,
                     kTagConfirmPassEdit})
        RemoveChildrenByTag(nTag);
    ForgetFields();
    // All action buttons are hidden first, so a Show method only has to name those it needs.
    for (CCMenu* pMenu :
         {m_pSaveMenu, m_pWithdrawMenu, m_pSaveAllMenu, m_pGiftMenu, m_pCheckNameMenu, m_pModifyPassMenu})
        if (pMenu != nullptr) pMenu->setVisible(false);
    if (CCNode* pTable = getChildByTag(kTagRecordTable)) pTable->setVisible(false);

    // Amount buttons, in the order of their base places.
    static const CCPoint kSavePlaces[8] = {CCPoint(140, 290), CCPoint(270, 290), CCPoint(400, 290),
                                           CCPoint(140, 200), CCPoint(270, 200), CCPoint(400, 200),
                                           CCPoint(540, 290), CCPoint(540, 200)};
    static const float kSendShift[6] = {150, 145, 150, 150, 150, 170};
    for (int i = 0; i < 8; ++i) {
        CCNode* pButton = getChildByTag(kAmountOrder[i]);
        if (pButton == nullptr) continue;
        if (nPage == kPageSave) {
            pButton->setPosition(Scaled(kSavePlaces[i].x, kSavePlaces[i].y));
            pButton->setVisible(true);
        } else if (nPage == kPageSend && i < 6) {
            // The send page shifts the base place: button 0 moves from (140, 190) to (140 + 150,
            // 190 + 20) = (290, 210).
            const CCPoint& base = m_ptAmountButton[i];
            pButton->setPosition(Scaled(base.x + kSendShift[i], base.y + 20));
            pButton->setVisible(true);
        } else {
            pButton->setVisible(false);
        }
    }
}

void GameBank::ShowSavePage() {
    // SwitchPage has to run first: it removes the old labels and fields by the very tags that the
    // new ones are given below.
    SwitchPage(kPageSave);
    const tagSelfUserData& user = g_GlobalUnits.GetGlobalUserData();
    AddValueLabel(Thousands(user.lBankScore), CCPoint(325, 565), 40, kTagBankScoreLabel);
    AddValueLabel(Thousands(user.lScore), CCPoint(325, 470), 40, kTagGameScoreLabel);
    // One field serves both directions: SendSave and SendWithdraw read the same amount and differ
    // only in the balance that limits it.
    m_pSaveEdit = AddField("请输入金额：", 380, CursorTextField::kInputDigits, CCPoint(325, 360), ccc3(146, 159, 166),
                           kAmountDigits, kTagSaveEdit);
    for (CCMenu* pMenu : {m_pSaveMenu, m_pWithdrawMenu, m_pSaveAllMenu})
        if (pMenu != nullptr) pMenu->setVisible(true);
}

void GameBank::ShowSendPage() {
    SwitchPage(kPageSend);
    AddValueLabel(Thousands(g_GlobalUnits.GetGlobalUserData().lBankScore), CCPoint(500, 560), 35, kTagSendBankLabel);
    m_pReceiverEdit = AddField("请输入用户ID：", 465, CursorTextField::kInputDigits, CCPoint(500, 450),
                               ccc3(173, 230, 242), 8, kTagReceiverEdit);
    // Starts empty and keeps the place for SetReceiverName, which finds the label by its tag.
    AddValueLabel("", CCPoint(500, 385), 40, kTagReceiverName);
    m_pGiftEdit = AddField("请输入金额：", 465, CursorTextField::kInputDigits, CCPoint(500, 279), ccc3(173, 230, 242),
                           kAmountDigits, kTagGiftEdit);
    for (CCMenu* pMenu : {m_pGiftMenu, m_pCheckNameMenu})
        if (pMenu != nullptr) pMenu->setVisible(true);
}

void GameBank::ShowRecordPage() {
    SwitchPage(kPageRecord);
    setZOrder(1);
    // Must come before reloadData below: it empties the record vector from which the table takes
    // its number of rows and their contents.
    RequestRecords();
    AddSprite("BankRecordTitle.png", Scaled(640, 339), kTagRecordTitle, 2);
    if (m_pTableView != nullptr) {
        // The list shows what is held now (nothing until the lobby's records arrive).
        m_pTableView->reloadData();
        m_pTableView->setVisible(true);
    }
}

void GameBank::ShowPasswordPage() {
    SwitchPage(kPagePassword);
    struct Field {
        const char* pszPlaceholder;
        float y;
        int nMaxLength;
        int nTag;
        // The member that receives the field, so that one loop can build all three.
        CursorTextField** ppField;
    } const fields[] = {
        {"请输入旧密码", 430, 15, kTagOldPassEdit, &m_pOldPassEdit},
        {"请输入新密码", 335, 10, kTagNewPassEdit, &m_pNewPassEdit},
        {"请重新输入新密码", 232, 10, kTagConfirmPassEdit, &m_pConfirmPassEdit},
    };
    for (const Field& field : fields) {
        CursorTextField* pField = CursorTextField::create(field.pszPlaceholder, "Arial", 370, 40);
        *field.ppField = pField;
        if (pField == nullptr) continue;
        pField->SetInputMode(CursorTextField::kInputAlnum);
        pField->setColor(ccc3(188, 217, 246));
        pField->setColorSpaceHolder(ccc3(255, 0, 0));
        pField->setPosition(Scaled(540, field.y));
        pField->SetMaxLength(field.nMaxLength);
        addChild(pField, 0, field.nTag);
    }
    if (m_pModifyPassMenu != nullptr) m_pModifyPassMenu->setVisible(true);
}

void GameBank::ShowGameIcons(bool bVisible) {
    // Runs over the whole tag range, because only games in the player's kind list have an icon;
    // the other tags find nothing.
    for (int nTag = kTagFirstIcon; nTag <= kTagLastIcon; ++nTag)
        if (CCNode* pIcon = getChildByTag(nTag)) pIcon->setVisible(bVisible);
    // The mark is hidden along with the icons but not removed, so the chosen game is still marked
    // when the save page is rebuilt.
    if (CCNode* pMark = getChildByTag(kTagSelectMark)) pMark->setVisible(bVisible);
}

// ---- buttons -----------------------------------------------------------------------------------

void GameBank::OnMenuClick(CCObject* pSender) {
    CCNode* pNode = dynamic_cast<CCNode*>(pSender);
    if (pNode == nullptr) return;
    const int nTag = pNode->getTag();
    // Every tag passes through here on the save page. For a tag that is no game icon the lookup
    // gives 0 and nothing happens, and an icon's tag then falls into the default case below.
    if (m_nCurPage == kPageSave) OnGameIconTouched(nTag);
    tagSelfUserData& user = g_GlobalUnits.GetGlobalUserData();
    switch (nTag) {
        case kTagAmount1Yi:
        case kTagAmount5Yi:
        case kTagAmount1000Wan:
        case kTagAmount5000Wan:
        case kTagAmount100Wan:
        case kTagAmount500Wan:
            PlayEffect(kButtonSound);
            OnAmountButton(nTag);
            break;
        case kTagAllGameScore:
            PlayEffect(kButtonSound);
            // Only fills in the amount; nothing moves until the save or withdraw button is tapped.
            if (m_nCurPage == kPageSave) FillSaveField(user.lScore);
            break;
        case kTagAllBankScore:
            PlayEffect(kButtonSound);
            if (m_nCurPage == kPageSave) FillSaveField(user.lBankScore);
            break;
        case kTagClose:
            PlayEffect(kButtonSound);
            // Leaves no game score behind, just as init starts with none; it has to happen before
            // Close, which may delete the dialog.
            user.lScore = 0;
            Close();  // the dialog may be gone from here on
            return;
        case kTagSave:
            PlayEffect(kButtonSound);
            SendSave();
            break;
        case kTagWithdraw:
            PlayEffect(kButtonSound);
            SendWithdraw();
            break;
        // No sound here, because SaveAllGameScore plays it itself.
        case kTagSaveAll: SaveAllGameScore(); break;
        case kTagGift:
            PlayEffect(kButtonSound);
            CheckGift();
            break;
        case kTagCheckName:
            PlayEffect(kButtonSound);
            SendCheckNickName();
            break;
        case kTagModifyPass:
            PlayEffect(kButtonSound);
            SendChangePassword();
            break;
        default: break;
    }
}

void GameBank::OnAmountButton(int nTag) {
    const AmountButton* pButton = nullptr;
    for (const AmountButton& button : kAmountButtons)
        if (button.nTag == nTag) pButton = &button;
    if (pButton == nullptr) return;
    // The target field depends on the page; on the other two pages it is null and only the code of
    // the button is remembered.
    CursorTextField* pField = m_nCurPage == kPageSave ? m_pSaveEdit : m_nCurPage == kPageSend ? m_pGiftEdit : nullptr;
    if (pField != nullptr) {
        // A repeat adds to what the field holds; another button starts from its own amount.
        int64 lValue = pButton->lAmount;
        if (m_nLastAmountCode == pButton->nCode) {
            const int64 lHeld = ParseAmount(pField->GetInputText());
            // The limit is tested by subtraction. After nineteen taps on the 500000000 button the
            // field holds 9500000000, which is above 9999999999 - 500000000, so the twentieth tap
            // gives -1 and changes nothing.
            lValue = lHeld <= kLargestFieldAmount - pButton->lAmount ? lHeld + pButton->lAmount : -1;
        }
        // A sum the field cannot hold leaves the field as it is.
        if (lValue >= 0) {
            char szText[32];
            std::snprintf(szText, sizeof(szText), "%" PRId64, lValue);
            pField->SetInputText(szText);
        }
    }
    // The code survives a page change. The same button then adds to the new page's field, and an
    // empty field counts as 0, so the first tap there still gives the plain amount.
    m_nLastAmountCode = pButton->nCode;
}

void GameBank::FillSaveField(int64 lValue) {
    if (m_pSaveEdit == nullptr) return;
    // The field takes digits only, so a negative balance is entered as 0.
    if (lValue < 0) lValue = 0;
    // A balance of more digits than the field holds would show cut, as a wrong amount.
    if (lValue > kLargestFieldAmount) return;
    char szText[32];
    std::snprintf(szText, sizeof(szText), "%" PRId64, lValue);
    m_pSaveEdit->SetInputText(szText);
}

void GameBank::OnGameIconTouched(int nTag) {
    const int nKindID = GetKindOfPageTag(nTag);
    if (nKindID == 0) return;
    // SendSave and SendWithdraw name this kind in their requests, so the icon touched last decides
    // which game the money leaves or enters.
    m_nKindID = static_cast<DWORD>(nKindID);
    CCNode* pIcon = getChildByTag(nTag);
    if (pIcon == nullptr) return;
    // The old mark goes first, so that one game at most is marked.
    RemoveChildrenByTag(kTagSelectMark);
    const CCPoint pos = pIcon->getPosition();
    AddSprite("game_select.png", CCPoint(pos.x, pos.y + 12), kTagSelectMark, kMarkZOrder);
    PlayEffect(kButtonSound);
    CMD_GP_QueryGameScore Query;
    // Clears the whole struct, since all its bytes are sent, including those not set below.
    std::memset(&Query, 0, sizeof(Query));
    Query.dwUserID = g_GlobalUnits.GetUserID();
    Query.wKindID = static_cast<WORD>(nKindID);
    SendLobby(SUBID_GP_GAME_SCORE_QUERY, &Query, sizeof(Query));
}

void GameBank::SelectGame(int nKindID) {
    // Chooses a game from code instead of by touch: it sets the same mark and kind, but plays no
    // sound and asks for no score.
    const int nTag = GetGamePageTag(nKindID);
    if (nTag != 0) {
        if (CCNode* pIcon = getChildByTag(nTag)) {
            RemoveChildrenByTag(kTagSelectMark);
            const CCPoint pos = pIcon->getPosition();
            CCSprite* pMark = AddSprite("game_select.png", CCPoint(pos.x, pos.y + 12), kTagSelectMark, kMarkZOrder);
            // The mark follows its icon, so choosing a game while another page is open does not
            // make the mark appear there.
            if (pMark != nullptr) pMark->setVisible(pIcon->isVisible());
        }
    }
    // Set even if the bank has no icon for this kind; later requests then name a game that is not
    // marked.
    m_nKindID = static_cast<DWORD>(nKindID);
}

void GameBank::Close() {
    LobbySocketSink* pLobby = LobbySocketSink::GetInstance();
    // Done before removeChild, after which the dialog may be deleted and its members may no longer
    // be used.
    if (pLobby->GetBankLayer() == this) pLobby->SetBankLayer(nullptr);
    m_pOwner->removeChild(this, true);
}

// ---- requests ----------------------------------------------------------------------------------

bool GameBank::SendLobby(WORD wSubCmdID, const void* pData, WORD wDataSize) {
    // False means that nothing was sent. SendNextGameScoreQuery relies on this to stop waiting for
    // an answer that cannot come.
    if (!LobbyLayer::ReachLobby(this)) return false;
    return LobbySocketSink::GetTcpSocket()->SendData(MAINID_GP_USER_SERVICE, wSubCmdID, pData, wDataSize);
}

void GameBank::SendSave() {
    const int64 lGameScore = g_GlobalUnits.GetGlobalUserData().lScore;
    if (lGameScore <= 0) {
        AlertMessageLayer::ShowMessage(this, "您账号上的金额为零，无需存入", 1);
        return;
    }
    int64 lAmount = ParseAmount(FieldText(m_pSaveEdit).c_str());
    // An amount above the balance is cut to it instead of refused: 5000000 typed with a game score
    // of 1200000 sends 1200000.
    if (lAmount > lGameScore) lAmount = lGameScore;
    CMD_GP_SaveScore Request;
    BuildSaveScore(Request, g_GlobalUnits.GetUserID(), static_cast<WORD>(m_nKindID), lAmount);
    SendLobby(SUBID_GP_SCORE_TO_BANK, &Request, sizeof(Request));
}

void GameBank::SendWithdraw() {
    const int64 lBankScore = g_GlobalUnits.GetGlobalUserData().lBankScore;
    if (lBankScore <= 0) {
        AlertMessageLayer::ShowMessage(this, "银行余额不足，请充值！", 1);
        return;
    }
    int64 lAmount = ParseAmount(FieldText(m_pSaveEdit).c_str());
    // Cut to the bank balance in the same way as SendSave cuts to the game score.
    if (lAmount > lBankScore) lAmount = lBankScore;
    CMD_GP_TakeScore Request;
    BuildTakeScore(Request, g_GlobalUnits.GetUserID(), static_cast<WORD>(m_nKindID), lAmount,
                   BoundedText(g_GlobalUnits.m_szInsurePass).c_str());
    SendLobby(SUBID_GP_SCORE_TO_GAME, &Request, sizeof(Request));
}

void GameBank::CheckGift() {
    const std::string strTarget = FieldText(m_pReceiverEdit);
    const std::string strAmount = FieldText(m_pGiftEdit);
    if (strTarget.empty()) {
        AlertMessageLayer::ShowMessage(this, "请输入用户ID", 1);
        return;
    }
    if (strAmount.empty()) {
        AlertMessageLayer::ShowMessage(this, "赠送数量为空是不能赠送成功的哦~~", 0);
        return;
    }
    // One reading of the amount serves the checks, the question and the request.
    const int64 lAmount = ParseAmount(strAmount.c_str());
    if (lAmount < kLeastGift) {
        AlertMessageLayer::ShowMessage(this, "赠送数额不能低于100000", 0);
        return;
    }
    if (lAmount > g_GlobalUnits.GetGlobalUserData().lBankScore) {
        AlertMessageLayer::ShowMessage(this, "您的银行余额不足！", 0);
        return;
    }
    // The amount and the receiver are stored because the gift is sent from OnGiftConfirm, after
    // the question; the request then carries what the question showed, whatever the fields hold by
    // that time.
    m_lGiftAmount = lAmount;
    m_strGiftTarget = strTarget;
    const int64 lTarget = ParseAmount(strTarget.c_str());
    char szText[256];
    // A receiver name of "0" is not shown as a name; the question then gives only the ID. In both
    // forms snprintf cuts a long text to the buffer.
    if (m_strReceiverName == "0")
        std::snprintf(szText, sizeof(szText), "您将赠送 %" PRId64 " 金豆给 （ID:%" PRId64 "）", lAmount, lTarget);
    else
        std::snprintf(szText, sizeof(szText), "您将赠送 %" PRId64 " 金豆给 %s（ID:%" PRId64 "）", lAmount,
                      m_strReceiverName.c_str(), lTarget);
    AlertMessageLayer::ShowQuestion(this, szText, menu_selector(GameBank::OnGiftConfirm), 1, true);
}

void GameBank::OnGiftConfirm(CCObject* pSender) {
    // The question goes first, so a second tap cannot send the gift twice.
    CloseAlertMessage();
    // A positive amount means that a checked gift is waiting. CheckGift never stores one below
    // 100000, so 0 can stand for none.
    if (m_lGiftAmount <= 0) return;
    CMD_GP_TransferScore Request;
    BuildTransferScore(Request, g_GlobalUnits.GetUserID(), m_lGiftAmount,
                       BoundedText(g_GlobalUnits.m_szInsurePass).c_str(), m_strGiftTarget.c_str());
    // Cleared only after the request is built, as the request takes both values from these
    // members, and before sending, so that another confirmation finds nothing waiting.
    m_lGiftAmount = 0;
    m_strGiftTarget.clear();
    SendLobby(SUBID_GP_GIFT_SCORE, &Request, sizeof(Request));
}

void GameBank::SendCheckNickName() {
    const std::string strTarget = FieldText(m_pReceiverEdit);
    if (strTarget.empty()) {
        AlertMessageLayer::ShowMessage(this, "请输入用户ID", 1);
        return;
    }
    CMD_GP_QueryNickName Request;
    // The field allows eight digits, so the ID is at most 99999999 and fits the 32 bits of the
    // DWORD.
    Request.dwTargetID = static_cast<DWORD>(ParseAmount(strTarget.c_str()));
    SendLobby(SUBID_GP_LOOKUP_USER, &Request, sizeof(Request));
}

void GameBank::SendChangePassword() {
    const std::string strNew = FieldText(m_pNewPassEdit);
    // Only the two entries of the new password are compared here; the old one goes into the
    // request unchecked.
    if (strNew != FieldText(m_pConfirmPassEdit)) {
        AlertMessageLayer::ShowMessage(this, "两次输入的密码不一样！", 1);
        return;
    }
    std::memset(g_GlobalUnits.m_szBankPass, 0, sizeof(g_GlobalUnits.m_szBankPass));
    CMD_GP_ModifyInsurePass Request;
    BuildModifyInsurePass(Request, g_GlobalUnits.GetUserID(), strNew.c_str(), FieldText(m_pOldPassEdit).c_str());
    // The new digest waits for the lobby's acceptance.
    std::memcpy(g_GlobalUnits.m_szBankPass, Request.szNewPass, sizeof(Request.szNewPass));
    g_GlobalUnits.m_szBankPass[sizeof(g_GlobalUnits.m_szBankPass) - 1] = '\0';
    SendLobby(SUBID_GP_CHANGE_BANK_PASS, &Request, sizeof(Request));
}

void GameBank::RequestRecords() {
    // Emptied before the request, so that the records of the answer are not added to those of an
    // earlier visit.
    g_GlobalUnits.m_vecSendRecord.clear();
    CMD_GP_UserRequest Request;
    Request.dwUserID = g_GlobalUnits.GetUserID();
    SendLobby(SUBID_GP_QUERY_GIFT_RECORDS, &Request, sizeof(Request));
}

void GameBank::SaveAllGameScore() {
    PlayEffect(kButtonSound);
    // With no game kinds there is nothing to ask, and returning before the loading layer is shown
    // leaves no wait to end.
    if (g_GlobalUnits.m_ServerListManager.m_vecGameKind.empty()) return;
    LoadLayer::Show(m_pOwner);
    CLobbyViewManager::getInstance()->StartWaitTimer();
    // The run's state is reset before the first query: scores are paired with kinds by position,
    // so one left from an earlier run would shift all the others.
    g_GlobalUnits.m_vecKindScore.clear();
    g_GlobalUnits.m_nQueryKindIndex = 0;
    g_GlobalUnits.m_bQueryingScore = true;
    SendNextGameScoreQuery();
}

void GameBank::SendNextGameScoreQuery() {
    // One step of the save-all run. While kinds remain, each call sends a single score query; the
    // call after the last kind starts the transfers. With three kinds, calls one to three ask and
    // the fourth moves the scores.
    const std::vector<tagGameKind>& kinds = g_GlobalUnits.m_ServerListManager.m_vecGameKind;
    const int nIndex = g_GlobalUnits.m_nQueryKindIndex;
    if (nIndex >= 0 && static_cast<size_t>(nIndex) < kinds.size()) {
        // Advanced before sending, so the next call is already set to the next kind.
        g_GlobalUnits.m_nQueryKindIndex = nIndex + 1;
        CMD_GP_QueryGameScore Query;
        std::memset(&Query, 0, sizeof(Query));
        Query.dwUserID = g_GlobalUnits.GetUserID();
        Query.wKindID = kinds[static_cast<size_t>(nIndex)].wKindID;
        // Without the lobby no answer comes: the loop ends here, and the hall's wait removes
        // the loading layer when it runs out. A late score answer then refreshes the page only.
        if (!SendLobby(SUBID_GP_GAME_SCORE_QUERY, &Query, sizeof(Query))) g_GlobalUnits.m_bQueryingScore = false;
        return;
    }

    // The query phase ends before the transfer phase begins, so the two flags are not both set by
    // this run.
    g_GlobalUnits.m_bQueryingScore = false;
    g_GlobalUnits.m_bTransferring = true;
    g_GlobalUnits.m_nPendingTransfer = 0;
    const std::vector<int64>& scores = g_GlobalUnits.m_vecKindScore;
    // Each score belongs to the kind at its place; lists of different lengths (a stray score
    // answer) cannot be paired and move nothing.
    if (scores.size() == kinds.size()) {
        const DWORD dwUserID = g_GlobalUnits.GetUserID();
        for (size_t i = 0; i < scores.size(); ++i) {
            // Games without a score need no transfer and are not counted: scores of 500, 0 and 300
            // give two requests and a pending count of 2.
            if (scores[i] <= 0) continue;
            ++g_GlobalUnits.m_nPendingTransfer;
            CMD_GP_SaveScore Request;
            BuildSaveScore(Request, dwUserID, kinds[i].wKindID, scores[i]);
            SendLobby(SUBID_GP_SCORE_TO_BANK, &Request, sizeof(Request));
        }
    }
    // With nothing to transfer no result would ever end the wait, so it ends here.
    if (g_GlobalUnits.m_nPendingTransfer <= 0) EndTransferWait();
}

void GameBank::EndTransferWait() {
    // Undoes what the run set up: the pending count, the loading layer, the wait timer and the
    // transfer flag. It uses global state only.
    g_GlobalUnits.m_nPendingTransfer = 0;
    LoadLayer::Remove(CCDirector::sharedDirector()->getRunningScene());
    CLobbyViewManager::getInstance()->StopWaitTimer();
    g_GlobalUnits.m_bTransferring = false;
}

// ---- lobby answers -----------------------------------------------------------------------------

void GameBank::OnOperateResult(bool bSuccess, int nValue) {
    if (!bSuccess) {
        AlertMessageLayer::ShowMessage(this, "操作失败！", 1);
        return;
    }
    // The page is rebuilt to show the balances now held and to empty the fields. A success on the
    // record page leads to the send page, and the password page stays as it is.
    if (m_nCurPage == kPageSave)
        ShowSavePage();
    else if (m_nCurPage == kPageSend || m_nCurPage == kPageRecord)
        ShowSendPage();
    AlertMessageLayer::ShowMessage(this, "操作成功！", 1);
}

void GameBank::SetReceiverName(const char* pszText, ccColor3B color) {
    CCLabelTTF* pLabel = dynamic_cast<CCLabelTTF*>(getChildByTag(kTagReceiverName));
    // The label exists only on the send page. If the answer arrives after the player has left it,
    // the answer is dropped and the stored name stays unchanged.
    if (pLabel == nullptr) return;
    m_strReceiverName = pszText != nullptr ? pszText : "";
    pLabel->setString(m_strReceiverName.c_str());
    pLabel->setColor(color);
}

void GameBank::ReloadRecord() {
    if (m_pTableView != nullptr) m_pTableView->reloadData();
}

// ---- touches -----------------------------------------------------------------------------------

bool GameBank::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) {
    // The dialog passes the touch on to the table itself and remembers whether the table took it;
    // only then do the later move, end and cancel events go there too.
    m_bTableTouch = m_pTableView != nullptr && m_pTableView->ccTouchBegan(pTouch, pEvent);
    const CCPoint point = convertTouchToNodeSpace(pTouch);
    for (int i = 0; i < kPageCount; ++i) {
        CCNode* pTab = getChildByTag(m_nTabTag[i]);
        if (pTab == nullptr || !pTab->boundingBox().containsPoint(point)) continue;
        // A touch on the current page's tab does nothing, so it does not wipe what was typed.
        if (i == m_nCurPage) break;
        switch (i) {
            case kPageSave: ShowSavePage(); break;
            case kPageSend: ShowSendPage(); break;
            case kPageRecord: ShowRecordPage(); break;
            default: ShowPasswordPage(); break;
        }
        PlayEffect(kButtonSound);
        break;
    }
    // The touch is claimed wherever it falls while the dialog is visible, tab or not.
    return isVisible();
}

void GameBank::ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent) {
    if (m_bTableTouch && m_pTableView != nullptr) m_pTableView->ccTouchMoved(pTouch, pEvent);
}

void GameBank::ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent) {
    if (m_bTableTouch && m_pTableView != nullptr) m_pTableView->ccTouchEnded(pTouch, pEvent);
    m_bTableTouch = false;
}

void GameBank::ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent) {
    if (m_bTableTouch && m_pTableView != nullptr) m_pTableView->ccTouchCancelled(pTouch, pEvent);
    m_bTableTouch = false;
}

// ---- the record list ---------------------------------------------------------------------------

unsigned int GameBank::numberOfCellsInTableView(CCTableView* pTable) {
    // Counted from the live vector, so every change to the records has to be followed by
    // reloadData before the table draws or scrolls again.
    return static_cast<unsigned int>(g_GlobalUnits.m_vecSendRecord.size());
}

CCSize GameBank::tableCellSizeForIndex(CCTableView* pTable, unsigned int nIdx) { return CCSize(1200, 100); }

CCTableViewCell* GameBank::tableCellAtIndex(CCTableView* pTable, unsigned int nIdx) {
    if (CCTableViewCell* pShown = pTable->cellAtIndex(nIdx)) return pShown;
    // Cells are made new instead of being reused, so MakeRecordCell can add its children without
    // first removing those of another row.
    CCTableViewCell* pCell = new CCTableViewCell();
    pCell->autorelease();
    MakeRecordCell(pCell, static_cast<int>(nIdx));
    return pCell;
}

void GameBank::MakeRecordCell(CCTableViewCell* pCell, int nIdx) {
    if (CCSprite* pLine = CCSprite::createWithSpriteFrameName("Banktable_line.png")) {
        pLine->setAnchorPoint(CCPoint(0, 0));
        pLine->setPosition(CCPoint(25, 0));
        pCell->addChild(pLine);
    }
    const std::vector<tagSendRecord>& records = g_GlobalUnits.m_vecSendRecord;
    // An index past the records leaves a row with just its dividing line.
    if (nIdx < 0 || static_cast<size_t>(nIdx) >= records.size()) return;
    const tagSendRecord& record = records[static_cast<size_t>(nIdx)];
    pCell->addChild(MakeLabel(BoundedText(record.szDate).c_str(), CCPoint(68, 42), 30, kRecordColour, false));
    pCell->addChild(MakeLabel(BoundedText(record.szTime).c_str(), CCPoint(98, 12), 24, kRecordColour, false));
    std::string strAmount;
    // Kind 3 is a gift sent and shows a minus, kind 4 one received: an amount of 200 reads "-200"
    // or "200". Any other kind shows neither a direction nor an amount.
    if (record.wKind == 3 || record.wKind == 4) {
        pCell->addChild(MakeLabel(record.wKind == 3 ? "赠送" : "收到", CCPoint(420, 28), 35, kRecordColour, false));
        strAmount = (record.wKind == 3 ? "-" : "") + Thousands(record.lAmount);
    }
    CCLabelTTF* pAmount = MakeLabel(strAmount.c_str(), CCPoint(750, 45), 35, kRecordColour, false);
    // Amount and name are centred on their points, so texts of different lengths stay in the
    // middle of their columns.
    pAmount->setAnchorPoint(CCPoint(0.5f, 0.5f));
    pCell->addChild(pAmount);
    CCLabelTTF* pName = MakeLabel(BoundedText(record.szNickName).c_str(), CCPoint(1065, 45), 35, kRecordColour, false);
    pName->setAnchorPoint(CCPoint(0.5f, 0.5f));
    pCell->addChild(pName);
}
