/*
 * Builds a modal dialog whose dim layer, frame and close button stay while the page inside them is
 * swapped. ShowInfoPage and ShowDetailPage each work out a picture number and texts, then hand
 * them to BuildPage, which drops the old page and returns a new sprite that takes the rest of
 * their children. init has to run first because it loads the dialog's sprite sheet. Button taps
 * come back through OnMenuClick, told apart by tag, and closing shrinks the dialog before it is
 * taken off its owner.
 */
#include "GameUserInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "CommonFunction.h"
#include "GlobalUnits.h"
#include "LobbyLayer.h"

USING_NS_CC;

namespace {

const int kTouchPriority = -257;
const int kButtonPriority = -258;
const int kDialogZOrder = 10;
const int kPageTag = 10;
const float kHeadScale = 1.3f;
const char* const kSheet = "GameUserInfo.plist";
const char* const kNoSignature = "此用户很懒，什么也没留下！";
const ccColor3B kWhite = {255, 255, 255};

// Turns design coordinates into points by dividing by the content scale factor: at factor 2, (640,
// 384) becomes (320, 192).
CCPoint Scaled(float x, float y) {
    const float c = CCDirector::sharedDirector()->getContentScaleFactor();
    return CCPoint(x / c, y / c);
}

// Reads a fixed-size record field. strnlen stops at the array's end, so a field filled to its last
// byte without a terminator is not read past.
template <std::size_t N>
std::string FieldText(const char (&szField)[N]) {
    return std::string(szField, strnlen(szField, N));
}

// Bytes of the UTF-8 character that starts with the lead byte; a byte that starts none stands
// alone.
size_t CharLength(unsigned char cbLead) {
    // The tests go from the highest range down. 0xE4 gives 3, while a continuation byte such as
    // 0xA0, or a byte from 0xF8 up, gives 1. The result is at least 1, so the loop in WrapText
    // advances even on damaged text.
    if (cbLead >= 0xF0 && cbLead <= 0xF7) return 4;
    if (cbLead >= 0xE0) return cbLead <= 0xEF ? 3 : 1;
    if (cbLead >= 0xC0) return 2;
    return 1;
}

}  // namespace

GameUserInfo::GameUserInfo(CCNode* pOwner) : GameLayer(pOwner), m_nPageTag(kPageTag), m_pLobbyLayer(nullptr) {}

GameUserInfo* GameUserInfo::create(CCNode* pOwner) {
    if (pOwner == nullptr) return nullptr;
    return FinishCreate(new GameUserInfo(pOwner));
}

bool GameUserInfo::init() {
    if (!CCLayer::init()) return false;
    addChild(CCLayerColor::create(ccc4(0, 0, 0, 150)), 0, kDimTag);
    setZOrder(kDialogZOrder);
    // Must come before the sprites below, which look up their frames by name.
    LoadSpriteSheet(kSheet, kCCTexture2DPixelFormat_RGBA8888);
    m_nPageTag = kPageTag;

    const float c = CCDirector::sharedDirector()->getContentScaleFactor();
    CCSprite* pFrame = CCSprite::createWithSpriteFrameName("GameUserInfoBack.png");
    // Only 640 and 384 are divided by the factor, the 80 is not: at factor 2 the frame is centred
    // on (320, 272).
    pFrame->setPosition(CCPoint(640 / c, 384 / c + 80));
    addChild(pFrame);
    CCMenu* pClose = MakeButton("bt_close", CCPoint(1070, 670), kCloseTag);
    if (pClose == nullptr) return false;
    addChild(pClose, 0, kCloseTag);
    setTouchEnabled(true);
    return true;
}

void GameUserInfo::onExit() {
    GameLayer::onExit();
    UnloadSpriteSheet(kSheet);
}

void GameUserInfo::registerWithTouchDispatcher() {
    CCDirector::sharedDirector()->getTouchDispatcher()->addModalDelegate(this, kTouchPriority);
}

CCMenu* GameUserInfo::MakeButton(const char* pszName, const CCPoint& pos, int nTag) {
    const std::string strName = pszName;
    CCMenu* pMenu = CreateMenuButton((strName + "_normal.png").c_str(), (strName + "_click.png").c_str(), pos, this,
                                     menu_selector(GameUserInfo::OnMenuClick), nTag);
    // Lower numbers hear a touch first. At a menu's usual -128 the button would come after the
    // dialog's own -257, which swallows the tap.
    if (pMenu != nullptr) pMenu->setTouchPriority(kButtonPriority);
    return pMenu;
}

CCLabelTTF* GameUserInfo::CreateLabel(const std::string& strText, const CCPoint& pos) {
    CCLabelTTF* pLabel = CCLabelTTF::create(strText.c_str(), "Arial", 30, CCSizeZero, kCCTextAlignmentLeft);
    pLabel->setColor(kWhite);
    // With the anchor in the corner, pos is the lower left of the text, so longer texts grow to
    // the right only.
    pLabel->setAnchorPoint(CCPoint(0, 0));
    pLabel->setPosition(Scaled(pos.x, pos.y));
    return pLabel;
}

CCSprite* GameUserInfo::BuildPage(const char* pszPage, const char* pszTitle, int nHead, const std::string& strNickName,
                                  const std::string& strID, WORD wGender) {
    // The old page is found by m_nPageTag but the new one is added under kPageTag. The two must
    // stay equal, or pages would pile up on each other.
    RemoveChildrenByTag(m_nPageTag);
    CCSprite* pPage = CCSprite::createWithSpriteFrameName(pszPage);
    pPage->setPosition(Scaled(640, 384));
    addChild(pPage, 0, kPageTag);

    CCSprite* pTitle = CCSprite::createWithSpriteFrameName(pszTitle);
    // From here on positions are in the page's own space, counted from its lower left corner, so
    // the children move with the page.
    pTitle->setPosition(CCPoint(400, 500));
    pPage->addChild(pTitle);
    char szHead[32];
    std::snprintf(szHead, sizeof(szHead), "Dating_head%d.png", nHead);
    CCSprite* pHead = CCSprite::createWithSpriteFrameName(szHead);
    pHead->setPosition(CCPoint(105, 275));
    pHead->setScale(kHeadScale);
    pPage->addChild(pHead);
    // The nickname runs from x 370 to the page's right border.
    CCLabelTTF* pNickName = CreateLabel(strNickName, CCPoint(370, 302));
    FitLabelWidth(pNickName, 400);
    pPage->addChild(pNickName);
    pPage->addChild(CreateLabel(strID, CCPoint(70, 90)));
    CCSprite* pMark = CCSprite::createWithSpriteFrameName("person_ tick.png");
    // Gender 1 puts the mark at x 640; every other value, 0 included, puts it at 466.
    pMark->setPosition(wGender == 1 ? CCPoint(640, 225) : CCPoint(466, 225));
    pPage->addChild(pMark);
    return pPage;
}

void GameUserInfo::ShowInfoPage(const char* pszNickName, DWORD dwGameID, WORD wGender, const char* pszSignature,
                                WORD wFaceID, bool bRecharge) {
    char szText[32];
    std::snprintf(szText, sizeof(szText), "%u", static_cast<unsigned>(dwGameID));
    CCSprite* pPage = BuildPage("GameUserInfoBack1.png", "person_tiltle11.png", wGender == 1 ? 24 : 12,
                                pszNickName != nullptr ? pszNickName : "", szText, wGender);
    // szText can be used again because BuildPage received the id as a std::string of its own. The
    // score is read from the global user data, not from an argument, so this page fits the
    // logged-in player only.
    std::snprintf(szText, sizeof(szText), "%lld", static_cast<long long>(g_GlobalUnits.m_UserData.lBankScore));
    pPage->addChild(CreateLabel(szText, CCPoint(425, 50)));

    if (CCMenu* pRecharge = MakeButton("bt_person_recharge", CCPoint(710, 65), kRechargeTag)) {
        pPage->addChild(pRecharge, 0, kRechargeTag);
        if (!bRecharge) {
            // Out of sight and out of reach.
            pRecharge->setScale(0);
            pRecharge->setEnabled(false);
        }
    }
}

void GameUserInfo::ShowDetailPage(const tagRankItem* pItem) {
    if (pItem == nullptr) return;
    // Folds any face number into 0 to 11; gender 1 then moves it to 12 to 23. Face 29 gives 5, so
    // the picture is 17 for gender 1 and 5 otherwise.
    const int nFace = pItem->wFaceID % 12;
    char szID[32];
    std::snprintf(szID, sizeof(szID), "%lld", static_cast<long long>(pItem->lRankGameID));
    CCSprite* pPage = BuildPage("GameUserInfoBack2.png", "person_tiltle.png", pItem->wGender == 1 ? nFace + 12 : nFace,
                                FieldText(pItem->szNickName), szID, pItem->wGender);
    std::string strSignature = FieldText(pItem->szSignature);
    if (strSignature.empty()) strSignature = kNoSignature;
    CCLabelTTF* pText = WrapText(strSignature, "Arial", kWhite, 26, 5, 3, 410);
    // The first label keeps its centred anchor, so this is the middle of the first character; the
    // text runs right and down from there.
    pText->setPosition(CCPoint(270, 110));
    pText->setColor(kWhite);
    pPage->addChild(pText);
}

// Splits the text into UTF-8 characters, then hangs each label on its left neighbour, or on the
// first label of the line above when the line is full. Positions are therefore relative to the
// parent label.
CCLabelTTF* GameUserInfo::WrapText(const std::string& strText, const char* pszFont, const ccColor3B& colour,
                                   float fFontSize, float fLetterSpacing, float fLineSpacing, float fWrapWidth) {
    std::vector<std::string> chars;
    for (size_t i = 0; i < strText.size();) {
        // Cut to the bytes left, so a last character that was truncated is not counted past the
        // end.
        const size_t n = std::min(CharLength(static_cast<unsigned char>(strText[i])), strText.size() - i);
        chars.push_back(strText.substr(i, n));
        i += n;
    }
    // An empty text still yields one empty label, so chars[0] exists and the caller gets a label
    // to place.
    if (chars.empty()) chars.push_back("");

    auto makeLabel = [&](const std::string& strChar) {
        CCLabelTTF* pLabel = CCLabelTTF::create(strChar.c_str(), pszFont, fFontSize);
        pLabel->setColor(colour);
        return pLabel;
    };
    CCLabelTTF* pFirst = makeLabel(chars[0]);
    const float fFirstWidth = pFirst->getContentSize().width;
    float fLineWidth = fFirstWidth;
    CCLabelTTF* pPrevious = pFirst;
    CCLabelTTF* pLineStart = pFirst;
    for (size_t i = 1; i < chars.size(); ++i) {
        CCLabelTTF* pLabel = makeLabel(chars[i]);
        pLabel->setAnchorPoint(CCPoint(0, 0.5f));
        // Adds character widths only, without the letter spacing. With 26-wide characters and a
        // limit of 410, fifteen make 390 and stay; the sixteenth makes 416 and starts a new line.
        fLineWidth += pLabel->getContentSize().width;
        if (fLineWidth >= fWrapWidth) {
            // Measured from the parent's lower left corner. With labels 30 high and a spacing of
            // 3, the centre lies at -18 and the top at -3, which leaves a gap of 3 between the
            // lines.
            pLabel->setPosition(CCPoint(0, -pLineStart->getContentSize().height * 0.5f - fLineSpacing));
            pLineStart->addChild(pLabel);
            pLineStart = pLabel;
            fLineWidth = fFirstWidth;
        } else {
            const CCSize previous = pPrevious->getContentSize();
            pLabel->setPosition(CCPoint(previous.width + fLetterSpacing, previous.height * 0.5f));
            pPrevious->addChild(pLabel);
        }
        pPrevious = pLabel;
    }
    return pFirst;
}

void GameUserInfo::OnMenuClick(CCObject* pSender) {
    CCNode* pNode = dynamic_cast<CCNode*>(pSender);
    if (pNode == nullptr) return;
    switch (pNode->getTag()) {
        case kCloseTag:
            PlayEffect("buttonMusic");
            CloseAnimated();
            break;
        case kRechargeTag:
            PlayEffect("buttonMusic");
            // This only starts the 0.2 s shrink. The dialog still exists on the next line, so
            // m_pLobbyLayer can be read.
            CloseAnimated();
            if (m_pLobbyLayer != nullptr) m_pLobbyLayer->ShowShop();
            break;
        default: break;
    }
}

void GameUserInfo::CloseAnimated() {
    // A second tap while shrinking starts nothing new.
    stopAllActions();
    setScale(1);
    // The removal is the last action of the sequence, so the dialog stays on its owner, still
    // modal, until the shrink has ended.
    runAction(CCSequence::create(CCScaleTo::create(0.2f, 0),
                                 CCCallFunc::create(this, callfunc_selector(GameUserInfo::RemoveFromOwner)), nullptr));
}

// May free this object, so nothing may use the dialog afterwards.
void GameUserInfo::RemoveFromOwner() { m_pOwner->removeChild(this, true); }
