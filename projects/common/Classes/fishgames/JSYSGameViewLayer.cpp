/*
 * Draws the betting table and plays each round on it as the server's messages arrive. Each message
 * handler checks the record, copies it into m_State, marks the changed label groups dirty and
 * repaints them. Buttons only send requests: amounts on screen change when the server's answer
 * comes back. The result is a chain of timed actions, from the light run to the result plates and,
 * after a shark, a second run, all reading m_State. The start of the next round clears what the
 * result left behind, so the widgets must be built before a message is handled.
 */
#include "JSYSGameViewLayer.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AlertMessageLayer.h"
#include "ClientSocketSink.h"
#include "CommonFunction.h"
#include "GameTable.h"
#include "LobbyViewManager.h"
#include "PayManager.h"
#include "SetUILayer.h"
#include "SoundManager.h"

USING_NS_CC;

namespace {

const WORD KIND_ID_JSYS = 2003;
// init loads this list and onExit unloads the same list, so a sheet added here is also released.
const char* const kSheets[3] = {"JSYS/JSYS.plist", "JSYS/water.plist", "lkpy/UI/lkpy_fish.plist"};
const char* const kFontNumber = "JSYS/Number.fnt";
const char* const kFontWin = "JSYS/WinNumber.fnt";
const char* const kSoundAdd = "add";
const char* const kSoundButton = "buttonMusic";
const char* const kMusicTurn = "JSYS/sound/TURN_TABLE";

const ccColor3B kWhite = {255, 255, 255};

// Indexed by area number, not by place on the screen: area 11 at 796 stands between area 8 at 691
// and area 0 at 901. The values follow the button positions in kButtons closely, so a moved button
// needs its column moved too.
const float kLabelColumn[JSYS_AREA_COUNT] = {901, 1006, 1111, 1216, 376, 271, 167, 59, 691, 587, 482, 796};

struct ButtonDef {
    int nTag;
    const char* pszName;
    float x, y;
};
// The tag alone decides what a button does. Tags 0 to 11 are betting areas and a chip's tag is its
// value, so the BTN_ tags must stay clear of both ranges.
const ButtonDef kButtons[] = {
    {0, "bt_animal_loin", 901, 50},
    {1, "bt_animal_panda", 1006, 50},
    {2, "bt_animal_monkey", 1111, 50},
    {3, "bt_animal_rabbit", 1216, 50},
    {4, "bt_animal_eagle", 377, 50},
    {5, "bt_animal_peacock", 272, 50},
    {6, "bt_animal_pigeon", 167, 50},
    {7, "bt_animal_swallow", 62, 50},
    {8, "bt_animal_silver_shark", 691, 50},
    {9, "bt_animal_gold_shark", 587, 50},
    {10, "bt_animal_bird", 482, 50},
    {11, "bt_animal_beast", 796, 50},
    {JSYSGameViewLayer::BTN_RENEWAL, "bt_operation_renewal", 980, 240},
    {JSYSGameViewLayer::BTN_CANCEL, "bt_operation_cancel", 1163, 240},
    {JSYSGameViewLayer::BTN_SET, "bt_set", 980, 709},
    {JSYSGameViewLayer::BTN_CLOSE, "bt_jsys_close", 1163, 709},
    {1000, "bt_chip_1000", 981, 407},
    {10000, "bt_chip_10000", 1162, 407},
    {100000, "bt_chip_100000", 981, 322},
    {1000000, "bt_chip_1000000", 1162, 322},
};

// The pulse of won areas has one phase for the whole program.
float s_fPulsePhase = 0.0f;

// Wide enough to add up twelve int64 bets in RenewBets without overflow.
typedef __int128 Wide;

// Amounts from the server are added as the device's two's-complement arithmetic would, without
// undefined behaviour for a hostile value.
int64 Plus(int64 a, int64 b) {
    return static_cast<int64>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
int64 Minus(int64 a, int64 b) {
    return static_cast<int64>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}

// The format must take exactly one int. Text beyond 63 characters is cut off.
std::string Format(const char* pszFormat, int n) {
    char szText[64];
    std::snprintf(szText, sizeof(szText), pszFormat, n);
    return szText;
}

std::string Format64(int64 l) {
    // The longest int64 has 20 characters with its sign, so 32 bytes hold any value and the ending
    // zero.
    char szText[32];
    std::snprintf(szText, sizeof(szText), "%" PRId64, l);
    return szText;
}

// Gives null for a name that is not in the cache, so callers test the result before they use it.
CCSpriteFrame* Frame(const std::string& strName) {
    return CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(strName.c_str());
}

CCAnimation* CachedAnimation(const char* pszName) {
    return CCAnimationCache::sharedAnimationCache()->animationByName(pszName);
}

// Caches an animation of the frames of the names that exist; bAll: only when every one exists;
// nExactly > 0: only when exactly that many exist.
void CacheAnimation(const char* pszName, const std::vector<std::string>& frames, float fDelay, bool bAll,
                    unsigned int nExactly = 0) {
    CCArray* pArray = CCArray::create();
    for (const std::string& name : frames)
        if (CCSpriteFrame* pFrame = Frame(name)) pArray->addObject(pFrame);
    // Leaving the animation out of the cache is the failure signal: Forever then returns null and
    // the callers skip the effect.
    if (bAll && pArray->count() != frames.size()) return;
    if (nExactly > 0 && pArray->count() != nExactly) return;
    CCAnimationCache::sharedAnimationCache()->addAnimation(CCAnimation::createWithSpriteFrames(pArray, fDelay), pszName);
}

// Makes a new action on each call, since a running action belongs to one node. The result is
// autoreleased, so run it at once or retain it.
CCAction* Forever(const char* pszAnimation) {
    CCAnimation* pAnimation = CachedAnimation(pszAnimation);
    return pAnimation != nullptr ? CCRepeatForever::create(CCAnimate::create(pAnimation)) : nullptr;
}

// Visits direct children only, and a negative tag matches all of them. The callback must not add
// or remove children, because the loop walks the live array by index.
void ForEachChild(CCNode* pNode, int nTag, void (*f)(CCNode*, void*), void* pContext) {
    if (pNode == nullptr || pNode->getChildren() == nullptr) return;
    CCArray* pChildren = pNode->getChildren();
    for (unsigned int i = 0; i < pChildren->count(); ++i) {
        CCNode* pChild = static_cast<CCNode*>(pChildren->objectAtIndex(i));
        if (nTag < 0 || pChild->getTag() == nTag) f(pChild, pContext);
    }
}

}  // namespace

// ---- construction ---------------------------------------------------------------------------------

JSYSGameViewLayer* JSYSGameViewLayer::create(CCNode* pOwner) {
    // The owner is needed until the end: OnLeaveGame removes the view through it.
    if (pOwner == nullptr) return nullptr;
    return FinishCreate(new JSYSGameViewLayer(pOwner));
}

JSYSGameViewLayer::JSYSGameViewLayer(CCNode* pOwner)
    : IGameView(pOwner),
      m_nCountdown(0),
      m_nDirty(0),
      m_pBackground(nullptr),
      m_pClock(nullptr),
      m_pLabelLayer(nullptr),
      m_pRollingLabel(nullptr),
      m_pHistoryLayer(nullptr),
      m_pLampLayer(nullptr),
      m_pPlateLayer(nullptr),
      m_pSharkLayer(nullptr),
      m_pChipHighlight(nullptr),
      m_pRenewalButton(nullptr),
      m_pCancelButton(nullptr),
      m_pSetButton(nullptr),
      m_pCloseButton(nullptr),
      m_pFishScene(nullptr) {
    // Null means that the widget does not exist yet. SelectChip, MarkWinningArea and OnPulseTick
    // rely on this when a button could not be made.
    std::fill(m_pPulsing, m_pPulsing + JSYS_AREA_COUNT, nullptr);
    std::fill(m_pAreaButtons, m_pAreaButtons + JSYS_AREA_COUNT, nullptr);
    std::fill(m_pChipButtons, m_pChipButtons + JSYS_CHIP_COUNT, nullptr);
    m_nGamePhase = 0;
    SetKindID(KIND_ID_JSYS);
}

JSYSGameViewLayer::~JSYSGameViewLayer() {
    CPayManager* pPay = CPayManager::getInstance();
    // Another layer may have registered itself in the meantime, and its entry must stay.
    if (pPay->m_pCurLayer == this) pPay->SetCurLayer(nullptr);
}

// The order matters. The sheets come first because the sprites are created from their frames, and
// the buttons come before SelectChip because it moves the highlight onto one of them.
bool JSYSGameViewLayer::init() {
    if (!CCLayer::init()) return false;
    setZOrder(3);
    for (const char* pszSheet : kSheets) LoadSpriteSheet(pszSheet, kCCTexture2DPixelFormat_RGBA4444);
    // The base entry work runs here, once, while the view is being built. The view's own onEnter
    // is empty, so adding the view to a scene does not repeat it.
    IGameView::onEnter();
    CPayManager::getInstance()->SetCurLayer(this);
    SetGameStatus(0);
    InitBackground();
    InitBetButtons();
    setTouchEnabled(true);
    SelectChip(1000);
    StartPulse();
    for (int k = 0; k < JSYS_KIND_COUNT; ++k) CSoundManager::getInstance()->PreloadEffect(m_Logic.AnimalSound(k));
    return true;
}

void JSYSGameViewLayer::onEnter() {}

// Undoes the work of init: the pulse action is stopped and the three sheets are given back before
// the base class finishes.
void JSYSGameViewLayer::onExit() {
    StopPulse();
    for (const char* pszSheet : kSheets) UnloadSpriteSheet(pszSheet);
    IGameView::onExit();
}

// The children share z order 0, so they are drawn in the order they are added: background, fish
// tank, clock, history, labels, then the turntable layers. Changing the order of these calls
// changes what covers what.
void JSYSGameViewLayer::InitBackground() {
    m_pBackground = CCSprite::create("JSYS/JSYS_Back.jpg");
    m_pBackground->setPosition(CCPoint(640, 384));
    addChild(m_pBackground, 0);

    m_pFishScene = JSYSGameFishScene::create();
    // The tank is decoration and may be missing. ShowTurnResult and ResetForRound test the pointer
    // for the same reason.
    if (m_pFishScene != nullptr) {
        m_pFishScene->setPosition(CCPoint(439.5f, 473));
        addChild(m_pFishScene, 0);
        m_pFishScene->StartSchedules();
    }

    m_pClock = CCSprite::createWithSpriteFrameName("time_back.png");
    m_pClock->setAnchorPoint(CCPoint(0, 0));
    m_pClock->setPosition(CCPoint(406, 439));
    m_pClock->setVisible(false);
    addChild(m_pClock, 0);
    // Child 0 is the right-hand digit at x 34 and child 1 the left-hand one at x 17.
    for (int i = 0; i < 2; ++i) {
        CCSprite* pDigit = CCSprite::create();
        pDigit->setAnchorPoint(CCPoint(0, 0));
        pDigit->setPosition(i == 0 ? CCPoint(34, 24) : CCPoint(17, 24));
        pDigit->setVisible(false);
        m_pClock->addChild(pDigit, 0, i);
    }
    // Beside the digits, what they count: without it a player cannot tell the free time before
    // betting from the betting time, and bets tapped after the betting time are lost unnoticed.
    CCSprite* pCaption = CCSprite::create();
    pCaption->setAnchorPoint(CCPoint(0, 0));
    pCaption->setPosition(CCPoint(62, 6));
    m_pClock->addChild(pCaption, 0, TAG_CLOCK_CAPTION);

    m_nDirty = 0;
    ClearPulse();
    InitHistoryRow();
    InitScoreLabels();
    InitAnimations();
    InitTurnTable();
}

void JSYSGameViewLayer::InitHistoryRow() {
    m_pHistoryLayer = CCNode::create();
    m_pHistoryLayer->setAnchorPoint(CCPoint(0, 0));
    m_pHistoryLayer->setPosition(CCPoint(0, 0));
    addChild(m_pHistoryLayer, 0);
    // The tag k is the position in m_History that the sprite shows, so ShowHistory can match the
    // two without a separate table. Entry 2, for example, stands at x 248.
    for (int k = 0; k < kHistoryLength; ++k) {
        CCSprite* pSprite = CCSprite::create();
        pSprite->setAnchorPoint(CCPoint(0, 0));
        pSprite->setPosition(CCPoint(140 + 54 * k, 275));
        pSprite->setColor(kWhite);
        pSprite->setVisible(false);
        m_pHistoryLayer->addChild(pSprite, 0, k);
    }
}

void JSYSGameViewLayer::InitScoreLabels() {
    m_pLabelLayer = CCNode::create();
    m_pLabelLayer->setPosition(CCPoint(0, 0));
    addChild(m_pLabelLayer, 0);
    // No width: a number of any length shows whole, on one line, about its anchor.
    const struct {
        float y, scale;
        ccColor3B color;
        int nTag;
    } rows[] = {{156, 0.72f, {0, 255, 23}, TAG_MULTIPLE},
                {131, 0.62f, {255, 48, 0}, TAG_OWN_BET},
                {108, 0.62f, {255, 180, 0}, TAG_AREA_TOTAL}};
    // Each label's tag is the base of its row plus the area number, and UpdateScores subtracts the
    // base to find the area again. The bases must therefore lie at least 12 apart.
    for (int i = 0; i < JSYS_AREA_COUNT; ++i) {
        for (const auto& row : rows) {
            CCLabelBMFont* pLabel = CCLabelBMFont::create("0", kFontNumber);
            pLabel->setAnchorPoint(CCPoint(0.5f, 0.5f));
            pLabel->setPosition(CCPoint(kLabelColumn[i], row.y));
            pLabel->setScale(row.scale);
            pLabel->setColor(row.color);
            m_pLabelLayer->addChild(pLabel, 0, row.nTag + i);
        }
    }
    // Right-aligned in a box of 20 points centred on x 1133.5: the numbers end at its right edge.
    const struct {
        float y;
        ccColor3B color;
        int nTag;
    } right[] = {{631, {255, 251, 135}, TAG_OWN_GOLD}, {558, {255, 48, 0}, TAG_ROLLING}, {487, {255, 48, 0}, TAG_OWN_WIN}};
    for (const auto& r : right) {
        CCLabelBMFont* pLabel = CCLabelBMFont::create("0", kFontNumber);
        pLabel->setAnchorPoint(CCPoint(1.0f, 0.5f));
        pLabel->setPosition(CCPoint(1133.5f + 10, r.y));
        pLabel->setColor(r.color);
        m_pLabelLayer->addChild(pLabel, 0, r.nTag);
        // Kept apart because OnRollingTick rewrites this one label several times a second and need
        // not search the whole layer.
        if (r.nTag == TAG_ROLLING) m_pRollingLabel = pLabel;
    }
}

void JSYSGameViewLayer::InitAnimations() {
    for (int k = 0; k < JSYS_KIND_COUNT; ++k) {
        const char* pszName = m_Logic.AnimalName(k);
        std::vector<std::string> frames;
        const bool bShark = k >= 8;
        // The frames run up and back down. A shark takes only the first five, 1 to 5, for a cycle
        // of 5 * 0.15 = 0.75 s; the other animals use all nine, for 9 * 0.12 = 1.08 s.
        const int order[] = {1, 2, 3, 4, 5, 4, 3, 2, 1};
        const int nCount = bShark ? 5 : 9;
        for (int i = 0; i < nCount; ++i) frames.push_back(std::string(pszName) + "_" + std::to_string(order[i]) + ".png");
        CacheAnimation(pszName, frames, bShark ? 0.15f : 0.12f, false);
    }
    for (const char* pszStem : {"flicker_red", "flicker_green", "flicker_yellow"})
        CacheAnimation(pszStem, {std::string(pszStem) + "1.png", std::string(pszStem) + "2.png"}, 0.13f, true);
    // Six numbers are tried but exactly five pictures must exist, so a set numbered 0 to 4 and one
    // numbered 1 to 5 both work. With any other count, the effect is not cached.
    for (const char* pszName : {"WIN_BRIGHT", "WIN_PRIZES"}) {
        std::vector<std::string> frames;
        for (int i = 0; i <= 5; ++i) frames.push_back(std::string(pszName) + "_" + std::to_string(i) + ".png");
        CacheAnimation(pszName, frames, 0.13f, false, 5);
    }
}

void JSYSGameViewLayer::InitTurnTable() {
    m_pLampLayer = CCNode::create();
    m_pPlateLayer = CCNode::create();
    m_pSharkLayer = CCNode::create();
    for (CCNode* pLayer : {m_pLampLayer, m_pPlateLayer, m_pSharkLayer}) {
        pLayer->setAnchorPoint(CCPoint(0, 0));
        pLayer->setPosition(CCPoint(0, 0));
        addChild(pLayer, 0);
    }
    // The position in m_Lamps is the slot number, first the flicker and second the animal.
    // OnTurnStep and ShowTurnResult index it that way.
    m_Lamps.clear();
    for (int s = 0; s < JSYS_SLOT_COUNT; ++s) {
        const CCPoint pos = m_Logic.SlotPosition(s);
        CCSprite* pFlicker =
            CCSprite::createWithSpriteFrameName((std::string(m_Logic.FlickerName(m_Logic.TurnTableAnimalType(s))) + "1.png").c_str());
        pFlicker->setPosition(pos);
        pFlicker->setVisible(false);
        // Added before the animal so that the light is drawn behind it.
        m_pLampLayer->addChild(pFlicker);
        // The pictures are numbered from 1 and the kinds from 0, so kind 9 uses
        // MAIN_ANIMALS_10.png.
        CCSprite* pAnimal =
            CCSprite::createWithSpriteFrameName(Format("MAIN_ANIMALS_%d.png", m_Logic.TurnTableAnimal(s) + 1).c_str());
        pAnimal->setPosition(pos);
        m_pLampLayer->addChild(pAnimal);
        m_Lamps.push_back(std::make_pair(pFlicker, pAnimal));
    }

    m_pPlateLayer->setVisible(false);
    // Each of the four plates adds a glow, a picture and a label with the same three tags. Looking
    // up one child by tag would therefore find just the first plate's, and the methods that change
    // the plates loop over the children instead.
    for (int i = 0; i < 4; ++i) {
        const CCPoint picture = m_Logic.AreaPosition(i, false), label = m_Logic.AreaPosition(i, true);
        CCSprite* pGlow = CCSprite::create();
        pGlow->setPosition(picture);
        pGlow->setScale(1.2f);
        // Plates 0 to 3 lie at the bottom, left, top and right, so a quarter turn for each makes
        // them face their own side of the table.
        pGlow->setRotation(90.0f * i);
        m_pPlateLayer->addChild(pGlow, 0, TAG_GLOW);
        CCSprite* pPicture = CCSprite::create();
        pPicture->setPosition(picture);
        pPicture->setRotation(90.0f * i);
        m_pPlateLayer->addChild(pPicture, 0, TAG_PLATE_PICTURE);
        // The text is a filler: ShowTurnResult and ShowGoldPrize set the real multiple in the same
        // call that shows the layer.
        CCLabelBMFont* pLabel = CCLabelBMFont::create("x99", kFontWin);
        pLabel->setAnchorPoint(CCPoint(0.5f, 0.5f));
        pLabel->setPosition(label);
        pLabel->setRotation(90.0f * i);
        m_pPlateLayer->addChild(pLabel, 0, TAG_PLATE_LABEL);
    }

    m_pSharkLayer->setVisible(false);
    const CCPoint first = m_Logic.AreaPosition(1, false);
    for (int i = 0; i < 3; ++i) {
        // The three sharks stand at x 204.5, 439 and 673.5, in one row from the left plate to the
        // right one. The middle one is silver and the outer two are gold.
        const CCPoint pos(first.x + 234.5f * i, first.y);
        CCSprite* pGlow = CCSprite::create();
        pGlow->setPosition(pos);
        pGlow->setScale(1.5f);
        m_pSharkLayer->addChild(pGlow, 0, TAG_GLOW);
        CCSprite* pShark = CCSprite::create();
        pShark->setPosition(pos);
        m_pSharkLayer->addChild(pShark, 0, i == 1 ? TAG_SHARK_SILVER : TAG_SHARK_GOLD);
    }
}

// Builds the buttons from the table and files each under the member its tag belongs to. The tag
// goes to the menu and through MakeButton to the button inside it, where OnButton reads it.
void JSYSGameViewLayer::InitBetButtons() {
    for (const ButtonDef& def : kButtons) {
        CCMenu* pMenu = MakeButton(def.pszName, CCPoint(def.x, def.y), def.nTag);
        // A button that could not be made leaves its pointer null, and the others are still built.
        if (pMenu == nullptr) continue;
        addChild(pMenu, 0, def.nTag);
        if (def.nTag >= 0 && def.nTag < JSYS_AREA_COUNT) m_pAreaButtons[def.nTag] = pMenu;
        else if (def.nTag == BTN_RENEWAL) m_pRenewalButton = pMenu;
        else if (def.nTag == BTN_CANCEL) m_pCancelButton = pMenu;
        else if (def.nTag == BTN_SET) m_pSetButton = pMenu;
        else if (def.nTag == BTN_CLOSE) m_pCloseButton = pMenu;
        // Stored by chip index rather than by value, so that SelectChip can find the button with
        // the index at which it found the value.
        for (int c = 0; c < JSYS_CHIP_COUNT; ++c)
            if (def.nTag == JSYS_CHIP_VALUES[c]) m_pChipButtons[c] = pMenu;
    }
    std::vector<std::string> frames;
    for (int i = 1; i <= 7; ++i) frames.push_back(Format("bt_chip_effect_%d.png", i));
    CacheAnimation("bt_chip_effect", frames, 0.11f, false);
    // Added after the buttons so that it is drawn over the chip. It gets its place when init calls
    // SelectChip.
    m_pChipHighlight = CCSprite::create();
    addChild(m_pChipHighlight, 0, TAG_CHIP_HIGHLIGHT);
    if (CCAction* pAction = Forever("bt_chip_effect")) m_pChipHighlight->runAction(pAction);
    // Betting stays off until a start message or a scene in the betting phase turns it on.
    SetBetButtonsEnabled(false);
}

// The name is a stem: both pictures, _normal and _click, must be in the resources under it.
CCMenu* JSYSGameViewLayer::MakeButton(const std::string& strName, const CCPoint& pos, int nTag) {
    return CreateMenuButton((strName + "_normal.png").c_str(), (strName + "_click.png").c_str(), pos, this,
                            menu_selector(JSYSGameViewLayer::OnButton), nTag);
}

// ---- frame hooks ------------------------------------------------------------------------------------

void JSYSGameViewLayer::OnAlertConfirm(CCObject* pSender) {
    CloseAlertMessage();
    SetTouchEnabledAll(true);
}

void JSYSGameViewLayer::OnAlertCancel(CCObject* pSender) {
    CloseAlertMessage();
    SetTouchEnabledAll(true);
}

void JSYSGameViewLayer::OnUserScore(tagRoomUserData* pUserData, WORD wChairID, bool bPlaying) {
    IGameView::OnUserScore(pUserData, wChairID, bPlaying);
}

void JSYSGameViewLayer::OnUserStatus(tagRoomUserData* pUserData, WORD wChairID, bool bPlaying) {
    FrameGameView::OnUserStatus(pUserData, wChairID, bPlaying);
}

void JSYSGameViewLayer::OnExitGame(CCObject* pSender) { IGameView::OnExitGame(pSender); }

void JSYSGameViewLayer::OnLeaveGame(CCNode* pSender, void* pData) {
    if (GameTable* pTable = CLobbyViewManager::getInstance()->GetGameTable()) pTable->SetTableRefresh(false);
    // This can drop the last reference and destroy the view, so nothing may touch a member after
    // it.
    m_pOwner->removeChild(this, true);
}

// ---- buttons and bets -------------------------------------------------------------------------------

void JSYSGameViewLayer::OnButton(CCObject* pSender) {
    CCNode* pNode = dynamic_cast<CCNode*>(pSender);
    if (pNode == nullptr) return;
    const int nTag = pNode->getTag();
    CSoundManager* pSound = CSoundManager::getInstance();
    if (nTag >= 0 && nTag < JSYS_AREA_COUNT) {
        // The sound follows whether or not PlaceBet sends anything, so it confirms the tap and not
        // the bet.
        PlaceBet(nTag);
        pSound->PlayEffect(kSoundAdd, false);
        return;
    }
    switch (nTag) {
        case BTN_CLOSE:
            pSound->PlayEffect(kSoundButton, false);
            ConfirmExit();
            break;
        case BTN_SET:
            if (SetUILayer* pLayer = SetUILayer::create(m_pOwner)) OnPopupEnter(pLayer);
            break;
        case BTN_CANCEL:
            // Only asks for the clearing. The player's gold and bets change in OnSubBetClear when
            // the server answers.
            if (m_State.cbPhase == JSYS_PHASE_BET) SendGameCmd(JSYS_SUB_C_CLEAR_BET);
            pSound->PlayEffect(kSoundButton, false);
            break;
        case BTN_RENEWAL:
            RenewBets();
            pSound->PlayEffect(kSoundButton, false);
            break;
        default:
            if (JSYSGameLogic::IsChip(nTag)) {
                SelectChip(nTag);
                pSound->PlayEffect(kSoundButton, false);
            }
            break;
    }
}

// A value that is not a chip leaves the old selection and highlight in place.
void JSYSGameViewLayer::SelectChip(int nValue) {
    for (int c = 0; c < JSYS_CHIP_COUNT; ++c) {
        if (JSYS_CHIP_VALUES[c] != nValue) continue;
        m_State.nSelectedChip = nValue;
        // The choice is stored even when the highlight or the button is missing, so betting does
        // not depend on the pictures.
        if (m_pChipHighlight != nullptr && m_pChipButtons[c] != nullptr)
            m_pChipHighlight->setPosition(m_pChipButtons[c]->getPosition());
        return;
    }
}

// Checks a bet against the state on the screen and sends it. Nothing is booked here: the amounts
// move in OnSubPlayBet, so a bet that the server refuses leaves no trace.
void JSYSGameViewLayer::PlaceBet(int nArea) {
    const int64 lChip = m_State.nSelectedChip;
    // The area is checked first because it indexes the arrays below.
    if (nArea < 0 || nArea >= JSYS_AREA_COUNT || m_State.lOwnGold < lChip || m_State.cbPhase != JSYS_PHASE_BET) return;
    tagRoomUserData* pSelf = GetSelfUserData();
    if (pSelf == nullptr) return;
    // The limits are those of the last scene message. With an area limit of 100000 and 95000
    // already on the area, a chip of 10000 is not sent, while one of 1000 is.
    if (!JSYSGameLogic::BetWithinLimits(lChip, pSelf->lScore, m_State.lOwnBetTotal, m_State.lOwnBet[nArea],
                                        m_State.lAreaTotal[nArea], m_State.lAreaLimit, m_State.lOwnAreaLimit))
        return;
    JSYS_CMD_C_PlaceBet Bet;
    Bet.nArea = nArea;
    Bet.lAmount = lChip;
    SendGameData(JSYS_SUB_C_PLACE_BET, &Bet, sizeof(Bet));
}

void JSYSGameViewLayer::RenewBets() {
    if (m_State.cbPhase != JSYS_PHASE_BET) return;
    // Affordable against what the player has once the round's own bets are back; otherwise
    // nothing is sent, so that the bets on the table are not lost for nothing.
    Wide sum = 0;
    for (int64 lBet : m_State.lLastRoundBet) sum += lBet;
    // lOwnGold has already been reduced by the bets on the table, so they are added back. With
    // 3000 gold and 2000 on the table, a last round of 5000 can be renewed and one of 6000 cannot.
    if (sum > Wide(m_State.lOwnGold) + m_State.lOwnBetTotal) return;
    // The clear request must go out before the bets, or it would take the renewed bets away as
    // well.
    SendGameCmd(JSYS_SUB_C_CLEAR_BET);
    for (int a = 0; a < JSYS_AREA_COUNT; ++a) {
        JSYS_CMD_C_PlaceBet Bet;
        Bet.nArea = a;
        // The whole amount of an area goes in one message, not chip by chip.
        Bet.lAmount = m_State.lLastRoundBet[a];
        SendGameData(JSYS_SUB_C_PLACE_BET, &Bet, sizeof(Bet));
    }
}

// Covers the twelve areas, renewal and cancel. The chips, settings and close buttons are not
// switched, so a chip can be chosen between rounds.
void JSYSGameViewLayer::SetBetButtonsEnabled(bool bEnabled) {
    for (CCMenu* pMenu : m_pAreaButtons) SetBetMenuEnabled(pMenu, bEnabled);
    SetBetMenuEnabled(m_pRenewalButton, bEnabled);
    SetBetMenuEnabled(m_pCancelButton, bEnabled);
}

// ---- clock, history, labels -------------------------------------------------------------------------

void JSYSGameViewLayer::StartCountdown(int nSeconds) {
    m_nCountdown = nSeconds;
    schedule(schedule_selector(JSYSGameViewLayer::OnCountdownTick), 1.0f);
    m_pClock->setVisible(true);
    for (int i = 0; i < 2; ++i)
        if (CCNode* pDigit = m_pClock->getChildByTag(i)) pDigit->setVisible(true);
    // Paints the first number at once, since the timer fires only after a full second. From 3 the
    // clock shows 3 now, then 2, 1 and 0 at one-second steps.
    OnCountdownTick(0);
}

void JSYSGameViewLayer::OnCountdownTick(float dt) {
    // The counter is one below the number on the clock, so it turns negative right after 0 was
    // painted. The next tick then removes the timer and leaves 0 standing.
    if (m_nCountdown < 0) {
        unschedule(schedule_selector(JSYSGameViewLayer::OnCountdownTick));
        return;
    }
    // Two digits: a longer time shows 99 until it comes down to two digits.
    const int nShown = std::min(m_nCountdown, static_cast<int>(kClockMax));
    CCSprite* pUnits = static_cast<CCSprite*>(m_pClock->getChildByTag(TAG_CLOCK_UNITS));
    CCSprite* pTens = static_cast<CCSprite*>(m_pClock->getChildByTag(TAG_CLOCK_TENS));
    // Both digits are painted even below ten, so 7 appears as 07. If a picture is missing, that
    // digit keeps its old one.
    if (CCSpriteFrame* pFrame = Frame(Format("time_number_%d.png", nShown / 10))) pTens->setDisplayFrame(pFrame);
    if (CCSpriteFrame* pFrame = Frame(Format("time_number_%d.png", nShown % 10))) pUnits->setDisplayFrame(pFrame);
    --m_nCountdown;
}

// Hides the clock at once and leaves the counter as it is, since StartCountdown sets it anew.
void JSYSGameViewLayer::StopCountdown() {
    unschedule(schedule_selector(JSYSGameViewLayer::OnCountdownTick));
    m_pClock->setVisible(false);
    for (int i = 0; i < 2; ++i)
        if (CCNode* pDigit = m_pClock->getChildByTag(i)) pDigit->setVisible(false);
}

// Keeps the phase that PlaceBet, RenewBets and the cancel button test, and shows the matching
// caption. A phase other than betting or result gets the free-time caption.
void JSYSGameViewLayer::SetPhase(BYTE cbPhase) {
    m_State.cbPhase = cbPhase;
    const char* pszCaption = cbPhase == JSYS_PHASE_BET      ? "time_title_bet.png"
                             : cbPhase == JSYS_PHASE_RESULT ? "time_title_result.png"
                                                            : "time_title_free.png";
    CCSprite* pCaption = static_cast<CCSprite*>(m_pClock->getChildByTag(TAG_CLOCK_CAPTION));
    if (CCSpriteFrame* pFrame = Frame(pszCaption)) pCaption->setDisplayFrame(pFrame);
}

// Takes a kind, not a slot. The newest entry goes to the end and the oldest drops off the front.
void JSYSGameViewLayer::AddHistory(int nKind) {
    m_History.push_back(nKind);
    while (m_History.size() > static_cast<size_t>(kHistoryLength)) m_History.pop_front();
}

void JSYSGameViewLayer::ShowHistory() {
    CCArray* pChildren = m_pHistoryLayer->getChildren();
    if (pChildren == nullptr) return;
    for (unsigned int i = 0; i < pChildren->count(); ++i) {
        CCSprite* pSprite = static_cast<CCSprite*>(pChildren->objectAtIndex(i));
        const int k = pSprite->getTag();
        // Entry 0, the oldest, stands on the left. Sprites past the end of a short history are
        // hidden.
        if (k >= 0 && static_cast<size_t>(k) < m_History.size()) {
            if (CCSpriteFrame* pFrame = Frame(Format("history_animal_%d.png", m_History[k] + 1)))
                pSprite->setDisplayFrame(pFrame);
            pSprite->setVisible(true);
        } else {
            pSprite->setVisible(false);
        }
    }
}

// Repaints only the groups flagged in m_nDirty, so a handler must call SetDirty first; without a
// flag the labels keep their old text.
void JSYSGameViewLayer::UpdateScores() {
    CCArray* pChildren = m_pLabelLayer->getChildren();
    for (unsigned int i = 0; pChildren != nullptr && i < pChildren->count(); ++i) {
        CCLabelBMFont* pLabel = dynamic_cast<CCLabelBMFont*>(static_cast<CCNode*>(pChildren->objectAtIndex(i)));
        if (pLabel == nullptr) continue;
        const int nTag = pLabel->getTag();
        if (m_nDirty & DIRTY_RIGHT) {
            // A label has one tag, so once it matches, the other tests can be skipped.
            if (nTag == TAG_OWN_GOLD) { pLabel->setString(Format64(m_State.lOwnGold).c_str()); continue; }
            if (nTag == TAG_OWN_WIN) { pLabel->setString(Format64(m_State.lShownWin).c_str()); continue; }
            if (nTag == TAG_ROLLING) { pLabel->setString(Format64(m_State.lRollingFigure).c_str()); continue; }
        }
        if ((m_nDirty & DIRTY_MULTIPLES) && nTag >= TAG_MULTIPLE && nTag < TAG_MULTIPLE + JSYS_AREA_COUNT)
            pLabel->setString(Format("%d", m_State.nAreaMultiple[nTag - TAG_MULTIPLE]).c_str());
        if (m_nDirty & DIRTY_BETS) {
            if (nTag >= TAG_OWN_BET && nTag < TAG_OWN_BET + JSYS_AREA_COUNT)
                pLabel->setString(Format64(m_State.lOwnBet[nTag - TAG_OWN_BET]).c_str());
            else if (nTag >= TAG_AREA_TOTAL && nTag < TAG_AREA_TOTAL + JSYS_AREA_COUNT)
                pLabel->setString(Format64(m_State.lAreaTotal[nTag - TAG_AREA_TOTAL]).c_str());
        }
    }
    // Clears just the three groups painted here and leaves other bits of the mask alone.
    m_nDirty &= ~(DIRTY_RIGHT | DIRTY_BETS | DIRTY_MULTIPLES);
}

void JSYSGameViewLayer::OnRollingTick(float dt) {
    if (m_pRollingLabel == nullptr) return;
    // A random multiple of 1000 from 0 to 69,999,000. It is kept in the state too, so that a
    // repaint through UpdateScores shows the same figure until the next tick.
    m_State.lRollingFigure = static_cast<int64>(std::rand() % 70000) * 1000;
    m_pRollingLabel->setString(Format64(m_State.lRollingFigure).c_str());
}

// ---- messages -----------------------------------------------------------------------------------------

bool JSYSGameViewLayer::OnGameMessage(WORD wSubCmdID, const void* pData, WORD wDataSize) {
    if (!JSYSGameMessageSizeOk(wSubCmdID, wDataSize)) return false;
    switch (wSubCmdID) {
        case JSYS_SUB_S_GAME_FREE: return OnSubGameFree(pData, wDataSize);
        case JSYS_SUB_S_GAME_START: return OnSubGameStart(pData, wDataSize);
        case JSYS_SUB_S_GAME_END: return OnSubGameEnd(pData, wDataSize);
        case JSYS_SUB_S_PLAY_BET: return OnSubPlayBet(pData, wDataSize);
        case JSYS_SUB_S_BET_CLEAR: return OnSubBetClear(pData, wDataSize);
        default: return false;
    }
}

// Play and end share one handler, because their records have the same layout and differ only in
// how the view goes on.
bool JSYSGameViewLayer::OnGameSceneMessage(BYTE cbGameStatus, const void* pData, WORD wDataSize) {
    if (!JSYSSceneSizeOk(cbGameStatus, wDataSize)) return false;
    switch (cbGameStatus) {
        case JSYS_STATUS_FREE: return OnSubGameSceneFree(pData, wDataSize);
        case JSYS_STATUS_PLAY: return OnSubGameScenePlay(pData, wDataSize, false);
        case JSYS_STATUS_END: return OnSubGameScenePlay(pData, wDataSize, true);
        default: return false;
    }
}

bool JSYSGameViewLayer::IsOwnChair(WORD wChairID) {
    tagRoomUserData* pSelf = GetSelfUserData();
    // Without data of the player himself no chair counts as his own, so the message changes just
    // the area totals.
    return pSelf != nullptr && pSelf->wChairID == wChairID;
}

void JSYSGameViewLayer::PlayMusicOfRound() {
    // One of two tracks, numbered 0 and 1, picked at random and looped.
    CSoundManager::getInstance()->PlayBackMusic(Format("JSYS/sound/BACK_GROUND_%d", std::rand() % 2).c_str(), true);
}

bool JSYSGameViewLayer::OnSubGameFree(const void* pData, WORD wDataSize) {
    const auto Free = ReadGameRecord<JSYS_CMD_S_GameFree>(pData, wDataSize);
    if (!Free) return false;
    StartCountdown(Free->cbTimeLeft);
    SetPhase(JSYS_PHASE_FREE);
    // The figure rolls through the free time and the betting time until OnSubGameEnd stops it and
    // shows the server's number.
    schedule(schedule_selector(JSYSGameViewLayer::OnRollingTick), 0.15f);
    return true;
}

bool JSYSGameViewLayer::OnSubGameStart(const void* pData, WORD wDataSize) {
    const auto Start = ReadGameRecord<JSYS_CMD_S_GameStart>(pData, wDataSize);
    if (!Start) return false;
    StartCountdown(Start->cbTimeLeft);
    m_State.lOwnGold = Start->lUserGold;
    m_State.lShownWin = 0;
    m_State.lRoundWin = 0;
    SetPhase(JSYS_PHASE_BET);
    // The finished round's bets are saved for renewal only if there were any. A player who bets
    // 5000, sits out a round and then renews still gets the 5000.
    bool bBet = false;
    for (int64 lBet : m_State.lOwnBet) bBet = bBet || lBet != 0;
    if (bBet) std::copy(m_State.lOwnBet, m_State.lOwnBet + JSYS_AREA_COUNT, m_State.lLastRoundBet);
    // Must come after the copy above, which reads the same array.
    std::fill(m_State.lOwnBet, m_State.lOwnBet + JSYS_AREA_COUNT, 0);
    m_State.lOwnBetTotal = 0;
    std::fill(m_State.lAreaTotal, m_State.lAreaTotal + JSYS_AREA_COUNT, 0);
    for (int a = 0; a < JSYS_AREA_COUNT; ++a) m_State.nAreaMultiple[a] = Start->nAreaMultiple[a];
    // The last result enters the history only now, when a new round starts. Adding it in
    // OnSubGameEnd would let the row give away the result while the light is still running.
    if (m_State.nPendingHistorySlot != JSYS_NO_SLOT) {
        if (JSYSGameLogic::IsSlot(m_State.nPendingHistorySlot))
            AddHistory(m_Logic.TurnTableAnimal(m_State.nPendingHistorySlot));
        // Resetting the mark keeps one result from being added twice.
        m_State.nPendingHistorySlot = JSYS_NO_SLOT;
    }
    ShowHistory();
    SetDirty(DIRTY_RIGHT | DIRTY_BETS | DIRTY_MULTIPLES);
    UpdateScores();
    SetBetButtonsEnabled(true);
    // Removes the last result's lamps, plates and pulsing areas, which stay on the screen until
    // this point.
    ResetForRound();
    PlayMusicOfRound();
    return true;
}

bool JSYSGameViewLayer::OnSubGameEnd(const void* pData, WORD wDataSize) {
    const auto End = ReadGameRecord<JSYS_CMD_S_GameEnd>(pData, wDataSize);
    if (!End) return false;
    // Checked before any state changes. The slots later choose a kind, and the kind indexes the
    // multiples, so a bad slot must not get past here.
    if (!JSYSGameEndSlotsOk(*End)) return false;
    StopCountdown();
    // The first slot alone goes into the history, also when a second run follows.
    m_State.nPendingHistorySlot = End->cbFirstSlot;
    m_State.lRoundWin = End->lUserWin;
    // The win is held back in lRoundWin, and the label shows 0 until the last light run has
    // stopped.
    m_State.lShownWin = 0;
    m_State.lRollingFigure = End->lRollingFigure;
    m_State.bSecondRun = End->nSecondRun != 0;
    m_State.nGoldPrizeMultiple = End->nGoldPrizeMultiple;
    SetPhase(JSYS_PHASE_RESULT);
    // Both slots must be stored before StartResult, which reads the first one at once to choose
    // between the intro and the light.
    m_State.cbResultSlot[0] = End->cbFirstSlot;
    m_State.cbResultSlot[1] = End->cbSecondSlot;
    StartResult();
    SetDirty(DIRTY_RIGHT);
    UpdateScores();
    unschedule(schedule_selector(JSYSGameViewLayer::OnRollingTick));
    SetBetButtonsEnabled(false);
    return true;
}

bool JSYSGameViewLayer::OnSubPlayBet(const void* pData, WORD wDataSize) {
    const auto Bet = ReadGameRecord<JSYS_CMD_S_PlayBet>(pData, wDataSize);
    if (!Bet) return false;
    const int nArea = Bet->nArea;
    // True because the message itself was well formed; only the display has nothing to do.
    if (nArea < 0 || nArea >= JSYS_AREA_COUNT) return true;  // no such area: nothing to show
    const int64 lAmount = Bet->lAmount;
    // Players' bets on an area count towards its total, whoever placed them, and PlaceBet checks
    // this total against the area limit.
    m_State.lAreaTotal[nArea] = Plus(m_State.lAreaTotal[nArea], lAmount);
    if (IsOwnChair(Bet->wChairID)) {
        m_State.lOwnBetTotal = Plus(m_State.lOwnBetTotal, lAmount);
        // The amount moves from the gold to the bets, so their sum stays the same. RenewBets
        // depends on that when it adds the two together.
        m_State.lOwnGold = Minus(m_State.lOwnGold, lAmount);
        m_State.lOwnBet[nArea] = Plus(m_State.lOwnBet[nArea], lAmount);
    }
    SetDirty(DIRTY_RIGHT | DIRTY_BETS);
    UpdateScores();
    return true;
}

bool JSYSGameViewLayer::OnSubBetClear(const void* pData, WORD wDataSize) {
    const auto Clear = ReadGameRecord<JSYS_CMD_S_BetClear>(pData, wDataSize);
    if (!Clear) return false;
    const bool bOwn = IsOwnChair(Clear->wChairID);
    for (int a = 0; a < JSYS_AREA_COUNT; ++a) {
        const int64 lAmount = Clear->lAreaAmount[a];
        // Areas without a positive amount are left untouched.
        if (lAmount <= 0) continue;
        if (bOwn) {
            m_State.lOwnBetTotal = Minus(m_State.lOwnBetTotal, lAmount);
            m_State.lOwnGold = Plus(m_State.lOwnGold, lAmount);
            // The own bet is set to 0 rather than reduced, while the total loses only the cleared
            // amount and keeps the other players' bets.
            m_State.lOwnBet[a] = 0;
        }
        m_State.lAreaTotal[a] = Minus(m_State.lAreaTotal[a], lAmount);
    }
    SetDirty(DIRTY_RIGHT | DIRTY_BETS);
    UpdateScores();
    return true;
}

void JSYSGameViewLayer::LoadSceneHistory(const int32_t nHistorySlot[JSYS_HISTORY_COUNT]) {
    // A second scene (after a reconnection) brings the whole history again.
    m_History.clear();
    for (int i = 0; i < JSYS_HISTORY_COUNT; ++i) {
        const int nSlot = nHistorySlot[i];
        // Empty entries hold JSYS_NO_SLOT, which fails the slot test, so a short history leaves no
        // gaps in the row.
        if (JSYSGameLogic::IsSlot(nSlot)) AddHistory(m_Logic.TurnTableAnimal(nSlot));
    }
}

// Sets up the view for a player who comes in during the free time. The area limits arrive only in
// scene messages, so they stay in force for the rounds that follow.
bool JSYSGameViewLayer::OnSubGameSceneFree(const void* pData, WORD wDataSize) {
    const auto Scene = ReadGameRecord<JSYS_CMD_S_StatusFree>(pData, wDataSize);
    if (!Scene) return false;
    StartCountdown(Scene->cbTimeLeft);
    m_State.lSceneScore = Scene->lUserScore;
    m_State.lAreaLimit = Scene->lAreaLimit;
    m_State.lOwnAreaLimit = Scene->lUserAreaLimit;
    m_State.lOwnGold = Scene->lUserScore;
    SelectChip(1000);
    SetPhase(JSYS_PHASE_FREE);
    LoadSceneHistory(Scene->nHistorySlot);
    ShowHistory();
    SetDirty(DIRTY_RIGHT);
    UpdateScores();
    schedule(schedule_selector(JSYSGameViewLayer::OnRollingTick), 0.15f);
    return true;
}

bool JSYSGameViewLayer::OnSubGameScenePlay(const void* pData, WORD wDataSize, bool bEnd) {
    const auto Scene = ReadGameRecord<JSYS_CMD_S_StatusPlay>(pData, wDataSize);
    if (!Scene) return false;
    StartCountdown(Scene->cbTimeLeft);
    m_State.lSceneScore = Scene->lUserScore;
    m_State.lAreaLimit = Scene->lAreaLimit;
    m_State.lOwnAreaLimit = Scene->lUserAreaLimit;
    m_State.lOwnGold = Scene->lUserGold;
    SelectChip(1000);
    SetPhase(bEnd ? JSYS_PHASE_RESULT : JSYS_PHASE_BET);
    int64 lTotal = 0;
    for (int a = 0; a < JSYS_AREA_COUNT; ++a) {
        m_State.lAreaTotal[a] = Scene->lAreaTotal[a];
        m_State.lOwnBet[a] = Scene->lUserBet[a];
        m_State.nAreaMultiple[a] = Scene->nAreaMultiple[a];
        // The total is not taken from a field of the record but added up from the player's bets
        // per area, so the two agree.
        lTotal = Plus(lTotal, m_State.lOwnBet[a]);
    }
    m_State.lOwnBetTotal = lTotal;
    LoadSceneHistory(Scene->nHistorySlot);
    ShowHistory();
    SetDirty(DIRTY_RIGHT | DIRTY_BETS | DIRTY_MULTIPLES);
    UpdateScores();
    // When the player comes in during a result, the view shows the amounts but runs no light and
    // starts no music. The betting buttons stay off.
    if (bEnd) {
        unschedule(schedule_selector(JSYSGameViewLayer::OnRollingTick));
        SetBetButtonsEnabled(false);
        return true;
    }
    schedule(schedule_selector(JSYSGameViewLayer::OnRollingTick), 0.15f);
    SetBetButtonsEnabled(true);
    // After a reconnection the table may still show an earlier result, so it is cleared here as at
    // the start of a round.
    ResetForRound();
    PlayMusicOfRound();
    return true;
}

// ---- the light and the result -------------------------------------------------------------------------

float JSYSGameViewLayer::Tween(int nType, float a, float b, float t) {
    const double d = double(b) - a, u = 2.0 * t;
    switch (nType) {
        case 3:
            return static_cast<float>(u < 1 ? a + d / 2 * std::pow(u, 3) : a + d / 2 * (std::pow(u - 2, 3) + 2));
        case 2: {
            if (u < 1) return static_cast<float>(a + d / 2 * std::pow(u, 2));
            const double v = u - 1;
            return static_cast<float>(a - d / 2 * (v * (v - 2) - 1));
        }
        case -3: return static_cast<float>(u < 1 ? a + d * std::pow(u, 3) : a - d * std::pow(u - 2, 3));
        case -2: return static_cast<float>(u < 1 ? a + d * std::pow(u, 2) : a + d * std::pow(2 - u, 2));
        case -1: return static_cast<float>(t <= 0.5f ? a + 2.0 * t * d : a + (2.0 - 2.0 * t) * d);
        default: return static_cast<float>(a + t * d);
    }
}

// A shark as first result gets a 12 second intro before the light starts; for the other kinds the
// light starts at once. The run number is set first, because StartTurnTable uses it to choose the
// slot and the preset.
void JSYSGameViewLayer::StartResult() {
    m_State.nRunNumber = 1;
    const int nKind = m_Logic.TurnTableAnimal(m_State.cbResultSlot[0]);
    if (nKind == JSYS_AREA_SILVER_SHARK || nKind == JSYS_AREA_GOLD_SHARK) {
        runAction(CCSequence::create(CCCallFunc::create(this, callfunc_selector(JSYSGameViewLayer::ShowSharkIntro)),
                                     CCDelayTime::create(12.0f),
                                     CCCallFunc::create(this, callfunc_selector(JSYSGameViewLayer::HideSharkIntro)),
                                     CCCallFunc::create(this, callfunc_selector(JSYSGameViewLayer::StartTurnTable)),
                                     nullptr));
    } else {
        StartTurnTable();
    }
}

void JSYSGameViewLayer::ShowSharkIntro() {
    // Without the glow animation the layer stays hidden, but the 12 seconds in StartResult still
    // pass.
    if (CachedAnimation("WIN_BRIGHT") == nullptr) return;
    m_pSharkLayer->setVisible(true);
    CCArray* pChildren = m_pSharkLayer->getChildren();
    for (unsigned int i = 0; pChildren != nullptr && i < pChildren->count(); ++i) {
        CCSprite* pSprite = static_cast<CCSprite*>(pChildren->objectAtIndex(i));
        const int nTag = pSprite->getTag();
        if (nTag == TAG_SHARK_GOLD || nTag == TAG_SHARK_SILVER) {
            // An earlier intro was stopped at whatever angle it had reached, so each spin starts
            // upright again.
            pSprite->setRotation(0);
            if (CCSpriteFrame* pFrame = Frame(nTag == TAG_SHARK_GOLD ? "WIN_SHARK_GOLD.png" : "WIN_SHARK_SLIVER.png"))
                pSprite->setDisplayFrame(pFrame);
            pSprite->runAction(CCRepeatForever::create(CCRotateBy::create(1.0f, 180.0f)));
        } else if (nTag == TAG_GLOW) {
            if (CCAction* pAction = Forever("WIN_BRIGHT")) pSprite->runAction(pAction);
        }
    }
}

void JSYSGameViewLayer::HideSharkIntro() {
    m_pSharkLayer->setVisible(false);
    // Hiding a node does not end its actions. Left running, the endless ones would pile up with
    // those of the next intro.
    ForEachChild(m_pSharkLayer, -1, [](CCNode* p, void*) { p->stopAllActions(); }, nullptr);
}

// Plays one run as a single sequence: n pairs of delay and step, then the result, a pause of 4.5 s
// and the follow-up. The first run has 150 steps and lasts about 7.5 s, the second 80 steps and
// about 4 s.
void JSYSGameViewLayer::StartTurnTable() {
    const bool bSecond = m_State.nRunNumber == 2;
    const int nTarget = m_State.cbResultSlot[bSecond ? 1 : 0];
    // The preset must be loaded before StepCount, which divides its run time by its step time.
    m_State.SetTurnMode(bSecond);
    // Turns the previous target into the start, so the second run sets off from the slot of the
    // first result.
    m_State.SetResult(nTarget);
    const int n = m_State.StepCount();
    // Two entries for each step and three closing ones: 303 for 150 steps.
    CCArray* pSteps = CCArray::createWithCapacity(2 * n + 3);
    for (int i = 0; i < n; ++i) {
        pSteps->addObject(CCDelayTime::create(m_State.fStepTime));
        pSteps->addObject(CCCallFunc::create(this, callfunc_selector(JSYSGameViewLayer::OnTurnStep)));
    }
    pSteps->addObject(CCCallFunc::create(this, callfunc_selector(JSYSGameViewLayer::ShowTurnResult)));
    pSteps->addObject(CCDelayTime::create(4.5f));
    pSteps->addObject(CCCallFunc::create(this, callfunc_selector(JSYSGameViewLayer::OnAfterResult)));
    runAction(CCSequence::create(pSteps));
    CSoundManager::getInstance()->PlayBackMusic(kMusicTurn, true);
}

// Moves the light one step. The head eases along a line of slots that is not wrapped, the tail
// length is worked out from the progress, and the lamps are then switched to match.
void JSYSGameViewLayer::OnTurnStep() {
    tagJSYSTurnState& s = m_State;
    s.fProgress += s.fStepTime / s.fRunTime;
    // The laps are added as whole rings of 28. From slot 5 to slot 2 with 6 laps, the head runs
    // from 5 to 170, and 170 % 28 is 2 again. Adding 0.5 rounds to the nearest slot.
    const int nHead = static_cast<int>(Tween(3, s.nStartSlot, s.fLaps * JSYS_SLOT_COUNT + s.nTargetSlot, s.fProgress) + 0.5f);
    const int nTail = static_cast<int>(Tween(-2, 1, s.fLongestTail, s.fProgress) + 0.5f);
    // While the light speeds up, the tail may grow only by the slots the head has passed since the
    // last step, up to the eased length. In the second half it follows the eased length back down
    // to 1.
    if (s.fProgress <= 0.5f)
        s.nTailLength = std::min(s.nTailLength + nHead - s.nLastHead, nTail);
    else
        s.nTailLength = nTail;
    // The head itself must stay lit. On the first step nLastHead still holds the new target, so
    // the difference above can be negative.
    if (s.nTailLength < 1) s.nTailLength = 1;
    s.nLastHead = nHead;
    // In a second run the first result's lamp keeps flickering.
    const int nKept = s.nRunNumber == 2 ? s.nStartSlot : -1;
    for (int i = 0; i < JSYS_SLOT_COUNT; ++i)
        if (i != nKept) m_Lamps[i].first->setVisible(false);
    // Stops after one full ring, so that no slot is visited twice.
    for (int j = 0; j < s.nTailLength && j < JSYS_SLOT_COUNT; ++j) {
        // The second addition handles a tail that reaches back past slot 0: head 1 and j 3 give
        // -2, which becomes slot 26.
        const int nSlot = ((nHead - j) % JSYS_SLOT_COUNT + JSYS_SLOT_COUNT) % JSYS_SLOT_COUNT;
        if (nSlot != nKept) m_Lamps[nSlot].first->setVisible(true);
    }
}

CCAction* JSYSGameViewLayer::MakeWinAction(int nKind) { return Forever(m_Logic.AnimalName(nKind)); }

// Shows where the light stopped: the lamp and the animal, the four plates, the pulsing areas, the
// tank picture and the sound. It runs once for each light run, so after a shark it is called twice
// in a round.
void JSYSGameViewLayer::ShowTurnResult() {
    const int nSlot = ((m_State.nTargetSlot % JSYS_SLOT_COUNT) + JSYS_SLOT_COUNT) % JSYS_SLOT_COUNT;
    const int nKind = m_Logic.TurnTableAnimal(nSlot);
    const int nGroup = m_Logic.AnimalGroup(nKind);
    if (CCAction* pWin = MakeWinAction(nKind)) {
        m_Lamps[nSlot].second->runAction(pWin);
        // Made smaller only together with the win animation. ResetTurnTable finds the animal by
        // that running action and sets the scale back to 1.
        m_Lamps[nSlot].second->setScale(0.4f);
    }
    if (CCAction* pFlicker = Forever(m_Logic.FlickerName(nGroup))) m_Lamps[nSlot].first->runAction(pFlicker);
    m_pPlateLayer->setVisible(true);
    const bool bShark = nKind == JSYS_AREA_SILVER_SHARK || nKind == JSYS_AREA_GOLD_SHARK;
    CCArray* pChildren = m_pPlateLayer->getChildren();
    for (unsigned int i = 0; pChildren != nullptr && i < pChildren->count(); ++i) {
        CCNode* pChild = static_cast<CCNode*>(pChildren->objectAtIndex(i));
        switch (pChild->getTag()) {
            case TAG_PLATE_PICTURE:
                if (CCAction* pWin = MakeWinAction(nKind)) pChild->runAction(pWin);
                break;
            case TAG_PLATE_LABEL:
                // Areas 0 to 9 carry the same numbers as the kinds, so the kind can index the
                // multiples directly.
                static_cast<CCLabelBMFont*>(pChild)->setString(Format("x%d", m_State.nAreaMultiple[nKind]).c_str());
                break;
            case TAG_GLOW:
                if (bShark) {
                    if (CCAction* pBright = Forever("WIN_BRIGHT")) pChild->runAction(pBright);
                    pChild->setVisible(true);
                } else {
                    // An earlier shark may have left the glow visible, so it has to be hidden for
                    // other animals.
                    pChild->setVisible(false);
                }
                break;
            default: break;
        }
    }
    // Pulses the same areas that AreaWins counts as won: the kind's own and, for a beast or a
    // bird, the shared one. A shark has no shared area. In a second run these are added to the
    // areas of the first.
    MarkWinningArea(nKind);
    if (nGroup == JSYS_GROUP_BEAST) MarkWinningArea(JSYS_AREA_BEAST);
    if (nGroup == JSYS_GROUP_BIRD) MarkWinningArea(JSYS_AREA_BIRD);
    if (m_pFishScene != nullptr) m_pFishScene->SetBackground(std::rand() % 2 + 1);
    CSoundManager::getInstance()->PlayEffect(m_Logic.AnimalSound(nKind), false);
    // The win appears with the last run of the round. When a second run follows, the label stays
    // at 0 through the first result, since the amount would give away that more is to come.
    if ((m_State.bSecondRun && m_State.nRunNumber == 2) || (!m_State.bSecondRun && m_State.nRunNumber == 1)) {
        m_State.lShownWin = m_State.lRoundWin;
        SetDirty(DIRTY_RIGHT);
        UpdateScores();
    }
}

void JSYSGameViewLayer::OnAfterResult() {
    // The number becomes 2 after the first run and 3 after the second, so the test below keeps a
    // second shark from starting a third run.
    ++m_State.nRunNumber;
    if (m_State.nRunNumber != 2) return;
    const int nKind = m_Logic.TurnTableAnimal(m_State.cbResultSlot[0]);
    if (nKind == JSYS_AREA_GOLD_SHARK) {
        // The first result was a gold shark: the prize is shown for 9 seconds, then the second run
        // starts.
        runAction(CCSequence::create(CCCallFunc::create(this, callfunc_selector(JSYSGameViewLayer::ShowGoldPrize)),
                                     CCDelayTime::create(9.0f),
                                     CCCallFunc::create(this, callfunc_selector(JSYSGameViewLayer::HideGoldPrize)),
                                     CCCallFunc::create(this, callfunc_selector(JSYSGameViewLayer::StartTurnTable)),
                                     nullptr));
        // runAction only queues the sequence, so ShowGoldPrize runs after this method has
        // returned. The reset therefore clears the first result's plates and not the prize.
        ResetTurnTable(false);
    } else if (nKind == JSYS_AREA_SILVER_SHARK) {
        StartTurnTable();
        // The first light step waits 0.05 s, so the order of these two calls does not matter to
        // the lamps. A partial reset takes down the plates but keeps the first winner's lamp and
        // pulsing areas.
        ResetTurnTable(false);
    }
}

// Uses the four plates again with the prize animation and the gold prize multiple. The first
// result's actions on them must have been stopped before, or two animations would change the same
// picture.
void JSYSGameViewLayer::ShowGoldPrize() {
    m_pPlateLayer->setVisible(true);
    CCArray* pChildren = m_pPlateLayer->getChildren();
    for (unsigned int i = 0; pChildren != nullptr && i < pChildren->count(); ++i) {
        CCNode* pChild = static_cast<CCNode*>(pChildren->objectAtIndex(i));
        switch (pChild->getTag()) {
            case TAG_PLATE_PICTURE:
                if (CCAction* pPrize = Forever("WIN_PRIZES")) pChild->runAction(pPrize);
                break;
            case TAG_PLATE_LABEL:
                static_cast<CCLabelBMFont*>(pChild)->setString(Format("x%d", m_State.nGoldPrizeMultiple).c_str());
                break;
            case TAG_GLOW:
                if (CCAction* pBright = Forever("WIN_BRIGHT")) pChild->runAction(pBright);
                pChild->setVisible(true);
                break;
            default: break;
        }
    }
}

void JSYSGameViewLayer::HideGoldPrize() {
    m_pPlateLayer->setVisible(false);
    // ShowTurnResult starts new animations on these nodes after the second run, so the endless
    // prize actions must end here.
    ForEachChild(m_pPlateLayer, TAG_PLATE_PICTURE, [](CCNode* p, void*) { p->stopAllActions(); }, nullptr);
    ForEachChild(m_pPlateLayer, TAG_GLOW, [](CCNode* p, void*) { p->stopAllActions(); }, nullptr);
}

// The plates are cleared in both modes. The full mode, used when a round starts, also puts back
// the lamps, the animals and the pulsing areas; the partial mode leaves them for the second run.
void JSYSGameViewLayer::ResetTurnTable(bool bFull) {
    if (bFull) {
        for (int s = 0; s < static_cast<int>(m_Lamps.size()); ++s) {
            CCSprite* pFlicker = m_Lamps[s].first;
            // A lamp that flickers is also visible, because the run ends with the head on it, so
            // hidden lamps can be skipped.
            if (pFlicker->isVisible()) {
                pFlicker->setVisible(false);
                pFlicker->stopAllActions();
            }
            CCSprite* pAnimal = m_Lamps[s].second;
            // A running action marks the animal as a winner. Stopping it leaves the last animation
            // frame standing, so the normal picture is set again as well as the scale.
            if (pAnimal->numberOfRunningActions() > 0) {
                pAnimal->setScale(1.0f);
                pAnimal->stopAllActions();
                if (CCSpriteFrame* pFrame = Frame(Format("MAIN_ANIMALS_%d.png", m_Logic.TurnTableAnimal(s) + 1)))
                    pAnimal->setDisplayFrame(pFrame);
            }
        }
        ClearPulse();
    }
    if (m_pPlateLayer->isVisible()) {
        m_pPlateLayer->setVisible(false);
        ForEachChild(m_pPlateLayer, TAG_PLATE_PICTURE, [](CCNode* p, void*) { p->stopAllActions(); }, nullptr);
        ForEachChild(m_pPlateLayer, TAG_GLOW, [](CCNode* p, void*) { p->stopAllActions(); }, nullptr);
    }
}

void JSYSGameViewLayer::ResetForRound() {
    ResetTurnTable(true);
    // Goes back to the first tank picture; ShowTurnResult had chosen the second or third.
    if (m_pFishScene != nullptr) m_pFishScene->SetBackground(0);
}

// Runs the tick every 0.05 s for as long as the view is shown, also when no area has won. The tag
// lets StopPulse end this action without touching the light sequences, which run on the same node.
void JSYSGameViewLayer::StartPulse() {
    CCAction* pPulse = CCRepeatForever::create(static_cast<CCActionInterval*>(
        CCSequence::create(CCCallFunc::create(this, callfunc_selector(JSYSGameViewLayer::OnPulseTick)),
                           CCDelayTime::create(0.05f), nullptr)));
    pPulse->setTag(TAG_PULSE_ACTION);
    runAction(pPulse);
}

void JSYSGameViewLayer::StopPulse() { stopActionByTag(TAG_PULSE_ACTION); }

void JSYSGameViewLayer::MarkWinningArea(int nArea) {
    if (nArea < 0 || nArea >= JSYS_AREA_COUNT) return;
    // Just a second reference to a button that the node tree owns. It may be null if the button
    // could not be made, and OnPulseTick skips it then.
    m_pPulsing[nArea] = m_pAreaButtons[nArea];
}

void JSYSGameViewLayer::ClearPulse() { std::fill(m_pPulsing, m_pPulsing + JSYS_AREA_COUNT, nullptr); }

void JSYSGameViewLayer::OnPulseTick() {
    // The phase grows by 0.05 a tick, so one pulse takes about a second.
    if (s_fPulsePhase > 1) s_fPulsePhase = 0;
    // Brightness rises from 200 to 255 and falls back: phase 0.25 gives 214 and phase 0.5 gives
    // 255. The values stay within a GLubyte.
    const int b = static_cast<int>(Tween(-2, 200, 255, s_fPulsePhase) + 0.5f);
    const ccColor3B color = {static_cast<GLubyte>(b), static_cast<GLubyte>(b), static_cast<GLubyte>(b)};
    for (CCNode* pMenu : m_pPulsing) {
        if (pMenu == nullptr) continue;
        pMenu->setColor(color);
        // The first child of the menu is coloured too, so the effect does not depend on the menu
        // passing its colour on.
        if (pMenu->getChildren() != nullptr && pMenu->getChildren()->count() > 0)
            static_cast<CCNode*>(pMenu->getChildren()->objectAtIndex(0))->setColor(color);
    }
    s_fPulsePhase += 0.05f;
}
