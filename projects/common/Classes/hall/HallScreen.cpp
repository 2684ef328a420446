/*
 * Serves ready-made cells to a table view, runs the announcement marquee and switches the sound
 * horns. The marquee is a loop between two functions: Start places the current text, the scheduled
 * tick calls Step until it returns false, and StartMarquee then begins again with whatever the
 * index points at. The list and its index live in g_GlobalUnits, so the position in the list
 * outlasts any one screen.
 */
#include "HallScreen.h"

#include <cstring>
#include <string>

#include "GameKind.h"
#include "GameRoom.h"
#include "GlobalUnits.h"
#include "LobbyViewManager.h"
#include "SoundManager.h"

USING_NS_CC;
USING_NS_CC_EXT;

namespace {

const float kMarqueeInterval = 0.01f;
const int kMarqueeClipTag = 31;

}  // namespace

HallScreen::HallScreen(CCNode* pOwner)
    : GameLayer(pOwner),
      m_pSoundOnButton(nullptr),
      m_pSoundOffButton(nullptr),
      m_pAnnounceBack(nullptr),
      m_fMarqueeWidth(0),
      m_pMarqueeLabel(nullptr),
      m_pTableView(nullptr),
      m_pCellArray(nullptr) {}

// The array is held by a retain of its own, so code that replaces m_pCellArray has to release the
// old one and retain the new one.
HallScreen::~HallScreen() { CC_SAFE_RELEASE(m_pCellArray); }

CCTableViewCell* HallScreen::tableCellAtIndex(CCTableView* table, unsigned int idx) {
    // Covers a list not built yet and an index past its end. The cells are handed out as they are,
    // not recycled through the table's queue.
    if (m_pCellArray == nullptr || idx >= m_pCellArray->count()) return nullptr;
    return static_cast<CCTableViewCell*>(m_pCellArray->objectAtIndex(idx));
}

unsigned int HallScreen::numberOfCellsInTableView(CCTableView* table) {
    return m_pCellArray != nullptr ? m_pCellArray->count() : 0;
}

void HallScreen::SetSoundButtons(bool bOn) {
    if (m_pSoundOnButton != nullptr) m_pSoundOnButton->setVisible(bOn);
    if (m_pSoundOffButton != nullptr) m_pSoundOffButton->setVisible(!bOn);
}

void HallScreen::StartMarquee() {
    // Taken off first so that a restart from within the tick does not schedule it twice, and so
    // that the tick stays off when Start has nothing to show.
    unschedule(schedule_selector(HallScreen::OnMarqueeTick));
    if (hallmarquee::Start(m_pAnnounceBack, m_pMarqueeLabel, m_fMarqueeWidth))
        schedule(schedule_selector(HallScreen::OnMarqueeTick), kMarqueeInterval);
}

void HallScreen::StopMarquee() {
    unschedule(schedule_selector(HallScreen::OnMarqueeTick));
    hallmarquee::Stop(m_pMarqueeLabel);
}

void HallScreen::OnMarqueeTick(float dt) {
    // A hidden screen stands still. Otherwise it would also move the shared index on behind the
    // visible screen's back.
    if (!isVisible()) return;
    if (!hallmarquee::Step(m_pMarqueeLabel)) StartMarquee();
}

// ---- the shared marquee ------------------------------------------------------------------------

namespace hallmarquee {

bool Start(CCNode* pBack, CCLabelTTF*& pLabel, float fVisibleWidth) {
    GlobalUnits& g = g_GlobalUnits;
    const int nIndex = g.m_nNoticeIndex;
    if (pBack == nullptr || !g.m_bFunctionVisible || g.m_vecNotice.empty() || nIndex < 0 ||
        static_cast<size_t>(nIndex) >= g.m_vecNotice.size()) {
        // pLabel is a reference, so this also clears the caller's pointer and the next successful
        // Start makes a new label.
        Stop(pLabel);
        return false;
    }
    const tagNoticeItem& item = g.m_vecNotice[static_cast<size_t>(nIndex)];
    const std::string strText(item.szText, strnlen(item.szText, sizeof(item.szText)));
    if (pLabel == nullptr) {
        // The text runs in the background's own space, seen only over its visible part.
        CCNode* pClip = pBack->getChildByTag(kMarqueeClipTag);
        if (pClip == nullptr) {
            CCNode* pWindow = CCNode::create();
            pWindow->setContentSize(CCSize(fVisibleWidth > 0 ? fVisibleWidth : pBack->getContentSize().width,
                                           pBack->getContentSize().height));
            pClip = CCClippingNode::create(pWindow);
            pBack->addChild(pClip, 0, kMarqueeClipTag);
        }
        pLabel = CCLabelTTF::create(strText.c_str(), "Arial", 30);
        pLabel->setAnchorPoint(CCPoint(0, 0));
        pClip->addChild(pLabel);
    } else {
        pLabel->setString(strText.c_str());
    }
    pLabel->setColor(ccc3(0, 255, 255));
    pLabel->setPosition(CCPoint(1280, 30));
    return true;
}

bool Step(CCLabelTTF* pLabel) {
    // False sends the tick to StartMarquee, which makes the missing label or ends the ticking.
    if (pLabel == nullptr) return false;
    const float x = static_cast<float>(static_cast<int>(pLabel->getPositionX() - 3));
    if (x > -pLabel->getContentSize().width / 2) {
        pLabel->setPositionX(x);
        return true;
    }
    // The text has passed: a show-once item goes, any other makes way for the next.
    GlobalUnits& g = g_GlobalUnits;
    int nIndex = g.m_nNoticeIndex;
    if (nIndex >= 0 && static_cast<size_t>(nIndex) < g.m_vecNotice.size()) {
        // Erasing moves the next item into the same index, so only the other branch steps on. Of
        // three items at index 0, a show-once item leaves the index at 0 and a lasting one makes
        // it 1.
        if (g.m_vecNotice[static_cast<size_t>(nIndex)].nShowOnce == 1)
            g.m_vecNotice.erase(g.m_vecNotice.begin() + nIndex);
        else
            ++nIndex;
    }
    // Wraps round after the last item, and also repairs an index left outside a list that has
    // become shorter.
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= g.m_vecNotice.size()) nIndex = 0;
    g.m_nNoticeIndex = nIndex;
    return false;
}

void Stop(CCLabelTTF*& pLabel) {
    if (pLabel != nullptr) pLabel->removeFromParentAndCleanup(true);
    pLabel = nullptr;
}

}  // namespace hallmarquee

// ---- the shared horns --------------------------------------------------------------------------

namespace hallsound {

void Switch(bool bOn) {
    CSoundManager* pSound = CSoundManager::getInstance();
    if (bOn) {
        g_GlobalUnits.m_fSoundVolume = 100;
        pSound->PlayEffect("sound/hello", true);
        pSound->SetEffectsVolume(100);
    } else {
        g_GlobalUnits.m_fSoundVolume = 0;
        pSound->StopAllEffects();
        pSound->SetEffectsVolume(0);
    }
    // Either screen may be absent. Both are updated so that their horns agree when the player goes
    // from one to the other.
    CLobbyViewManager* pManager = CLobbyViewManager::getInstance();
    if (GameKind* pKind = pManager->GetGameKind()) pKind->SetSoundButtons(bOn);
    if (GameRoom* pRoom = pManager->GetGameRoom()) pRoom->SetSoundButtons(bOn);
}

}  // namespace hallsound
