/*
 * Turns a score into a small burst of coins that fly from a fish's point to a target. AddCoins
 * picks the number of coins, lays them out in one or two rows along the fish's angle and gives
 * each coin a straight path of points. Update then moves each coin one point per call and deletes
 * it when its path is used up. The manager owns the coins through raw pointers in firing order,
 * and each coin holds its own references to its sprite and animation.
 */
#include "lkpy_CoinManager.h"

#include <cmath>
#include <cstddef>

#include "lkpy_AnimationFactory.h"

using namespace cocos2d;

namespace {

lkpy_CoinManager* s_pCoinManager = nullptr;

const double kPi = 3.14159265358979323846;
const int kCoinFrames = 12;
const float kCoinAnimDelay = 0.6f;
const int kMaxCoins = 20;
const int kRowLength = 10;

// Searched from the highest threshold down.
const long long kThresholds[] = {0, 100, 1000, 10000, 100000};
// Paired by index with kThresholds, so both tables must keep the same length and order.
const int kCounts[] = {1, 2, 3, 4, 5};

// The screen's width over the server's field width, computed once.
float Scale() {
    static const float fScale = 1280.0f / 1366.0f;
    return fScale;
}

}  // namespace

// ---- one coin ----------------------------------------------------------------------------------

lkpy_CoinItem::lkpy_CoinItem()
    : m_pOwner(nullptr), m_fAngle(0.0f), m_nStepIndex(0), m_pAnimate(nullptr), m_pSprite(nullptr) {}

// The two releases balance the retains in CreateSprite; a coin that never got its sprite skips
// both.
lkpy_CoinItem::~lkpy_CoinItem() {
    std::vector<CCPoint>().swap(m_vecPath);
    if (m_pSprite != nullptr) {
        m_pSprite->stopAllActions();
        m_pSprite->removeFromParentAndCleanup(true);
        m_pSprite->release();
        m_pSprite = nullptr;
    }
    if (m_pAnimate != nullptr) {
        m_pAnimate->release();
        m_pAnimate = nullptr;
    }
}

// Needs the owner set beforehand, because the sprite is attached here only; a second call does
// nothing.
void lkpy_CoinItem::CreateSprite() {
    if (m_pSprite != nullptr) return;
    m_pSprite = CCSprite::createWithSpriteFrameName("coin2_000.png");
    m_pSprite->retain();
    m_pAnimate = lkpy_AnimationFactory::getInstance()->CreateCoinAnimate("coin2", kCoinFrames, kCoinAnimDelay);
    m_pAnimate->retain();
    m_pSprite->runAction(m_pAnimate);
    if (m_pOwner != nullptr) m_pOwner->addChild(m_pSprite);
    m_nStepIndex = 0;
}

// The index advances before the sprite is placed, so point 0 is left to AddCoins. With 3 points,
// two calls place points 1 and 2 and the third returns true; an empty path returns true at once.
bool lkpy_CoinItem::Step() {
    const int nLength = static_cast<int>(m_vecPath.size());
    if (m_nStepIndex < nLength) {
        ++m_nStepIndex;
        if (m_nStepIndex < nLength) {
            if (m_pSprite != nullptr) {
                m_pSprite->setPosition(m_vecPath[m_nStepIndex]);
                m_pSprite->setRotation(static_cast<float>(m_fAngle * 180.0 / kPi));
            }
            return false;
        }
    }
    return true;
}

// ---- the manager -------------------------------------------------------------------------------

lkpy_CoinManager* lkpy_CoinManager::getInstance() {
    if (s_pCoinManager == nullptr) s_pCoinManager = new lkpy_CoinManager();
    return s_pCoinManager;
}

lkpy_CoinManager* lkpy_CoinManager::peekInstance() { return s_pCoinManager; }

void lkpy_CoinManager::destroyInstance() {
    delete s_pCoinManager;
    s_pCoinManager = nullptr;
}

lkpy_CoinManager::~lkpy_CoinManager() {
    for (lkpy_CoinItem* pCoin : m_vecCoins) delete pCoin;
    m_vecCoins.clear();
}

float lkpy_CoinManager::CoinSpacing() {
    static const float fSpacing = 90.0f * Scale();
    return fSpacing;
}

float lkpy_CoinManager::CoinStep() {
    static const float fStep = 10.0f * Scale();
    return fStep;
}

// Above the top threshold each further 10000 adds a coin: 250000 gives 5 + 15 = 20, the cap. A
// score of 99 gives 1, 100 gives 2, and a negative one gives 0.
int lkpy_CoinManager::CoinCount(long long score) {
    for (int i = 4; i >= 0; --i) {
        if (score < kThresholds[i]) continue;
        if (i < 4) return kCounts[i];
        // Kept as long long until capped, so a huge score cannot overflow the int.
        const long long n = kCounts[i] + (score - kThresholds[i]) / 10000;
        return n > kMaxCoins ? kMaxCoins : static_cast<int>(n);
    }
    return 0;
}

void lkpy_CoinManager::AddCoins(const TracePoint& fishPoint, const CCPoint& target, WORD chair, long long score) {
    const int n = CoinCount(score);
    if (n == 0) return;
    const float a = fishPoint.angle;
    const float fSpacing = CoinSpacing();
    const CCPoint u(std::cos(a), std::sin(a));
    const CCPoint centre(fishPoint.x, fishPoint.y);

    // Each coin's start: its row's centre moved along the heading by its offset (in spacings).
    std::vector<CCPoint> starts;
    starts.reserve(n);
    // Offsets fall by one spacing per coin; starting at (count - 1) / 2 centres the row. Four
    // coins sit at 1.5, 0.5, -0.5 and -1.5.
    auto row = [&](const CCPoint& rowCentre, float fFirstOffset, int nCount) {
        for (int i = 0; i < nCount; ++i) {
            const float d = (fFirstOffset - static_cast<float>(i)) * fSpacing;
            starts.push_back(CCPoint(rowCentre.x + d * u.x, rowCentre.y + d * u.y));
        }
    };
    if (n <= kRowLength) {
        row(centre, static_cast<float>(n - 1) / 2.0f, n);
    } else {
        // Two rows lie one spacing to either side of the fish, at right angles to its heading. The
        // first is full and the second takes the rest, centred too: for n = 15, five coins start
        // at offset 2.
        const float fUp = static_cast<float>(a + kPi / 2);
        const float fDown = static_cast<float>(a - kPi / 2);
        row(CCPoint(centre.x + fSpacing * std::cos(fUp), centre.y + fSpacing * std::sin(fUp)), 4.5f, kRowLength);
        row(CCPoint(centre.x + fSpacing * std::cos(fDown), centre.y + fSpacing * std::sin(fDown)),
            static_cast<float>(n - 11) / 2.0f, n - kRowLength);
    }

    for (const CCPoint& start : starts) {
        lkpy_CoinItem* pCoin = new lkpy_CoinItem();
        pCoin->SetOwner(m_pOwner);
        pCoin->CreateSprite();
        const float x[2] = {start.x, target.x};
        const float y[2] = {start.y, target.y};
        CPathMath::MakeLinePoints(x, y, 2, pCoin->GetPathPoints(), CoinStep());
        pCoin->SetAngle(a);
        // Shown at its start until the first step moves it, never at the owner's origin.
        if (!pCoin->GetPathPoints().empty() && pCoin->GetSprite() != nullptr) {
            pCoin->GetSprite()->setPosition(pCoin->GetPathPoints().front());
            pCoin->GetSprite()->setRotation(static_cast<float>(a * 180.0 / kPi));
        }
        m_vecCoins.push_back(pCoin);
    }
    // New coins go to the back, so the front holds the oldest; these vanish before reaching their
    // target.
    if (m_vecCoins.size() > COIN_MAX_LIVE) {
        const size_t nOver = m_vecCoins.size() - COIN_MAX_LIVE;
        for (size_t i = 0; i < nOver; ++i) delete m_vecCoins[i];
        m_vecCoins.erase(m_vecCoins.begin(), m_vecCoins.begin() + static_cast<std::ptrdiff_t>(nOver));
    }
}

// Compacts the vector in place: survivors slide forward in order, and the resize cuts off the
// leftover slots, which may hold deleted pointers.
void lkpy_CoinManager::Update(float dt) {
    size_t nKept = 0;
    for (size_t i = 0; i < m_vecCoins.size(); ++i) {
        lkpy_CoinItem* pCoin = m_vecCoins[i];
        if (pCoin->Step()) {
            delete pCoin;
            continue;
        }
        m_vecCoins[nKept++] = pCoin;
    }
    m_vecCoins.resize(nKept);
}
