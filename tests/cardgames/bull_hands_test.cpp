// Every five-card hand of the bull-bull decks against independent reference rules: each rules
// class gives each hand one type of its own set, lays out the hand the type describes, and the
// hundred-player comparison orders hands consistently and pays the winner's multiple.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "BRNNGameLogic.h"
#include "Ox2GameLogic.h"
#include "Ox4GameLogic.h"
#include "Ox4TbGameLogic.h"
#include "Ox6Messages.h"
#include "OxTableMessages.h"

namespace {

int CapTen(int v) { return v > 10 ? 10 : v; }
bool IsColour4(BYTE c) { return (c >> 4) == 4; }

// Plain bull of five points of 1..10, looked up: 0 without three cards making a multiple of
// ten, else the total modulo ten with 10 for bull-bull.
class PlainBullTable {
public:
    PlainBullTable() : m_Bull(100000), m_pBull(m_Bull.data()) {
        int p[5];
        for (int n = 0; n < 100000; ++n) {
            for (int i = 0, r = n; i < 5; ++i, r /= 10) p[i] = r % 10 + 1;
            bool bBull = false;
            for (int i = 0; i < 5; ++i)
                for (int j = i + 1; j < 5; ++j)
                    for (int k = j + 1; k < 5; ++k) bBull = bBull || (p[i] + p[j] + p[k]) % 10 == 0;
            const int nRest = (p[0] + p[1] + p[2] + p[3] + p[4]) % 10;
            m_Bull[n] = static_cast<BYTE>(!bBull ? 0 : nRest == 0 ? 10 : nRest);
        }
    }
    int operator()(const int p[5]) const {
        return m_pBull[p[0] + 10 * p[1] + 100 * p[2] + 1000 * p[3] + 10000 * p[4] - 11111];
    }

private:
    std::vector<BYTE> m_Bull;
    const BYTE* m_pBull;
};

const PlainBullTable& PlainBull() {
    static const PlainBullTable table;
    return table;
}

// Hundred-player rules stated plainly: a joker is any card.
BYTE ReferenceBRNNType(const BYTE h[5]) {
    int nJokers = 0, nTens = 0, nTenValued = 0, nMaxSame = 0;
    bool bBig = false;
    int nRankCount[16] = {0};
    int p[5];
    for (int i = 0; i < 5; ++i) {
        const int v = h[i] & 0x0F;
        if (IsColour4(h[i])) {
            ++nJokers, ++nTenValued;
            bBig = bBig || h[i] == 0x42;
            p[i] = 0;
        } else {
            if (++nRankCount[v] > nMaxSame) nMaxSame = nRankCount[v];
            nTens += v == 10;
            nTenValued += v >= 10;
            p[i] = CapTen(v);
        }
    }
    if (nMaxSame + nJokers >= 4) return BRNN_BOMB;
    if (nTenValued == 5 && nTens == 0) return BRNN_FIVE_FLOWER;
    if (nTenValued == 5 && nTens == 1) return BRNN_FOUR_FLOWER;
    int nBest = 0;
    const int nFirstMax = nJokers >= 1 ? 10 : 1, nSecondMax = nJokers >= 2 ? 10 : 1;
    for (int a = 1; a <= nFirstMax && nBest < 10; ++a)
        for (int b = 1; b <= nSecondMax && nBest < 10; ++b) {
            int q[5], nJoker = 0;
            for (int i = 0; i < 5; ++i) q[i] = IsColour4(h[i]) ? (nJoker++ == 0 ? a : b) : p[i];
            const int nBull = PlainBull()(q);
            if (nBull > nBest) nBest = nBull;
        }
    if (nBest == 0) return BRNN_VALUE_NONE;
    if (nBest < 10) return static_cast<BYTE>(nBest + 2);
    if (nJokers == 0) return BRNN_VALUE_OXOX;
    return bBig ? BRNN_BIG_JOKER_OXOX : BRNN_SMALL_JOKER_OXOX;
}

// What a hundred-player layout shows: three cards that make a multiple of ten (a joker
// completing them), then the pair that gives the bull.
BYTE TypeShownByLayout(const BYTE h[5], const BYTE laid[5]) {
    auto point = [](BYTE c) { return CapTen(c & 0x0F); };
    const bool bTripleOk = IsColour4(laid[0]) || IsColour4(laid[1]) || IsColour4(laid[2]) ||
                           (point(laid[0]) + point(laid[1]) + point(laid[2])) % 10 == 0;
    if (!bTripleOk) return 0;
    const int nBull = IsColour4(laid[3]) || IsColour4(laid[4]) ? 10 : (point(laid[3]) + point(laid[4]) - 1) % 10 + 1;
    if (nBull < 10) return static_cast<BYTE>(nBull + 2);
    bool bBig = false, bSmall = false;
    for (int i = 0; i < 5; ++i) bBig = bBig || h[i] == BRNN_BIG_JOKER, bSmall = bSmall || h[i] == BRNN_SMALL_JOKER;
    return bBig ? BRNN_BIG_JOKER_OXOX : bSmall ? BRNN_SMALL_JOKER_OXOX : BRNN_VALUE_OXOX;
}

BYTE ReferenceOx2Type(const BYTE h[5]) {
    int nFace = 0, nTen = 0, p[5];
    for (int i = 0; i < 5; ++i) {
        const int v = IsColour4(h[i]) ? 14 : h[i] & 0x0F;
        nFace += v > 10;
        nTen += v == 10;
        p[i] = CapTen(v);
    }
    if (nFace == 5) return OX_FIVE_FLOWER;
    if (nFace == 4 && nTen == 1) return OX_FOUR_FLOWER;
    return static_cast<BYTE>(PlainBull()(p));
}

// Of the game's own deck: the jokers are values 14 and 15, face cards worth ten.
BYTE ReferenceOx4Type(const BYTE h[5]) {
    int nCount[16] = {0}, nTotal = 0, nFace = 0, nTen = 0, p[5];
    bool bFour = false;
    for (int i = 0; i < 5; ++i) {
        const int v = h[i] & 0x0F;
        ++nCount[v];
        p[i] = CapTen(v);
        nTotal += p[i];
        nFace += v > 10;
        nTen += v == 10;
    }
    for (int v = 1; v <= 13; ++v) bFour = bFour || nCount[v] == 4;
    if (bFour) return OX_BOMB;
    if (nTotal >= 5 && nTotal <= 10) return OX_FIVE_SMALL;
    if (nFace == 5) return OX_FIVE_FLOWER;
    if (nFace == 4 && nTen == 1) return OX_FOUR_FLOWER;
    return static_cast<BYTE>(PlainBull()(p));
}

BYTE ReferenceTbType(const BYTE h[5]) {
    int p[5];
    for (int i = 0; i < 5; ++i) p[i] = CapTen(h[i] & 0x0F);
    return static_cast<BYTE>(PlainBull()(p));
}

// Each card byte stands for its own prime, so two hands hold the same cards exactly when the
// products of their primes are equal.
class CardPrimes {
public:
    CardPrimes() {
        int nPrime = 1;
        for (int c = 0; c < 256; ++c) {
            do ++nPrime;
            while (!IsPrime(nPrime));
            m_nPrime[c] = static_cast<uint64_t>(nPrime);
        }
    }
    uint64_t Product(const BYTE h[5]) const {
        return m_nPrime[h[0]] * m_nPrime[h[1]] * m_nPrime[h[2]] * m_nPrime[h[3]] * m_nPrime[h[4]];
    }

private:
    static bool IsPrime(int n) {
        for (int d = 2; d * d <= n; ++d)
            if (n % d == 0) return false;
        return true;
    }
    uint64_t m_nPrime[256];  // the largest, 1619, keeps five of them below 2^64
};

bool SameCards(const BYTE a[5], const BYTE b[5]) {
    static const CardPrimes primes;
    return primes.Product(a) == primes.Product(b);
}

// The layout points of the table games: jokers and cards above 9 are tens (0x4E and 0x4F by
// their values 14 and 15).
int LayoutPoint(BYTE c) { return c == 0x41 || c == 0x42 || (c & 0x0F) > 9 ? 10 : (c & 0x0F); }

// Checks GetOxCardEx of a table game: a permutation, true exactly when three cards make a
// multiple of ten, and then the first three do. Returns the bull its pair shows (0 without).
template <class Logic>
int CheckOxLayout(const Logic& logic, const BYTE hand[5], bool* pOk) {
    BYTE laid[5];
    int p[5];
    for (int i = 0; i < 5; ++i) laid[i] = hand[i], p[i] = LayoutPoint(hand[i]);
    const bool bBull = logic.GetOxCardEx(laid, 5);
    const int nFirst = LayoutPoint(laid[0]) + LayoutPoint(laid[1]) + LayoutPoint(laid[2]);
    *pOk = SameCards(hand, laid) && bBull == (PlainBull()(p) != 0) && (!bBull || nFirst % 10 == 0);
    return bBull ? (LayoutPoint(laid[3]) + LayoutPoint(laid[4]) - 1) % 10 + 1 : 0;
}

std::string Hex(const BYTE h[5]) {
    std::string s;
    char buf[8];
    for (int i = 0; i < 5; ++i) {
        snprintf(buf, sizeof(buf), "%02X ", h[i]);
        s += buf;
    }
    return s;
}

BYTE Multiple(BYTE cbType) { return cbType >= BRNN_VALUE_OXOX ? 10 : static_cast<BYTE>(cbType - 2); }

TEST(BullHandsTest, EveryHandOfEveryDeck) {
    // The decks the games are dealt from: 52 cards and each game's two jokers (the ones our
    // dealers add to the 52).
    static_assert(OX2_SMALL_JOKER == BRNN_SMALL_JOKER && OX2_BIG_JOKER == BRNN_BIG_JOKER, "one deck for both");
    static_assert(OX6_SMALL_JOKER == OX4TB_SMALL_JOKER && OX6_BIG_JOKER == OX4TB_BIG_JOKER, "one deck for both");
    BYTE deck[54], ox4Deck[54], tbDeck[54];
    for (int n = 0; n < 52; ++n) deck[n] = ox4Deck[n] = tbDeck[n] = static_cast<BYTE>((n / 13) << 4 | (n % 13 + 1));
    deck[52] = BRNN_SMALL_JOKER, deck[53] = BRNN_BIG_JOKER;
    ox4Deck[52] = OX4_SMALL_JOKER, ox4Deck[53] = OX4_BIG_JOKER;
    tbDeck[52] = OX4TB_SMALL_JOKER, tbDeck[53] = OX4TB_BIG_JOKER;

    BRNNGameLogic brnn;
    Ox2GameLogic ox2;
    Ox4GameLogic ox4;
    Ox4TbGameLogic tb;
    long brnnTypes[256] = {0};
    long nHands = 0, nFailures = 0;
    auto fail = [&](const char* what, const BYTE h[5]) {
        if (++nFailures <= 10) ADD_FAILURE() << what << ": " << Hex(h);
    };

    int x[5];
    BYTE h[5], o4[5], t[5], laid[5];
    bool bOk = false;
    for (x[0] = 0; x[0] < 54; ++x[0])
        for (x[1] = x[0] + 1; x[1] < 54; ++x[1])
            for (x[2] = x[1] + 1; x[2] < 54; ++x[2])
                for (x[3] = x[2] + 1; x[3] < 54; ++x[3])
                    for (x[4] = x[3] + 1; x[4] < 54; ++x[4]) {
                        ++nHands;
                        for (int i = 0; i < 5; ++i) h[i] = deck[x[i]], o4[i] = ox4Deck[x[i]], t[i] = tbDeck[x[i]];

                        const BYTE cbType = brnn.GetCardType(h, 5, laid);
                        ++brnnTypes[cbType];
                        if (cbType != ReferenceBRNNType(h)) fail("hundred-player type", h);
                        if (!SameCards(h, laid)) fail("hundred-player layout is no permutation", h);
                        if (cbType >= 3 && cbType <= BRNN_BIG_JOKER_OXOX && TypeShownByLayout(h, laid) != cbType)
                            fail("hundred-player layout shows another type", h);

                        // The three table games lay out joker-free hands from the same
                        // values; their own rules differ only on the jokers.
                        const bool bJoker = x[4] >= 52;
                        const BYTE cbOx4 = ox4.GetCardType(o4, 5);
                        const int nOx4Shown = CheckOxLayout(ox4, o4, &bOk);
                        if (cbOx4 != ReferenceOx4Type(o4) || !bOk) fail("four-player type or layout", o4);
                        if (cbOx4 <= OX_VALUE_OXOX && nOx4Shown != cbOx4) fail("four-player layout shows another type", o4);

                        const BYTE cbOx2 = ox2.GetCardType(h, 5);
                        const int nOx2Shown = bJoker ? CheckOxLayout(ox2, h, &bOk) : nOx4Shown;
                        if (cbOx2 != ReferenceOx2Type(h) || !bOk) fail("two-player type or layout", h);
                        if (cbOx2 <= OX_VALUE_OXOX && nOx2Shown != cbOx2) fail("two-player layout shows another type", h);

                        const BYTE cbTb = tb.GetCardType(t, 5);
                        const int nTbShown = bJoker ? CheckOxLayout(tb, t, &bOk) : nOx4Shown;
                        if (cbTb != ReferenceTbType(t) || !bOk || nTbShown != cbTb) fail("compare-all type or layout", t);
                    }
    EXPECT_EQ(3162510, nHands);
    EXPECT_EQ(0, nFailures);
    // Every hundred-player type but 0 and 2 occurs, and no other.
    for (int type = 0; type < 256; ++type) {
        const bool bExpected = type >= BRNN_VALUE_NONE && type <= BRNN_BOMB && type != 2;
        EXPECT_EQ(bExpected, brnnTypes[type] > 0) << "type " << type;
    }

    // The comparison, on hands dealt from one shuffled deck: antisymmetric, transitive, the
    // larger type wins, and the winner's multiple is paid (nothing when neither has a bull).
    std::mt19937 rng(165);
    std::vector<BYTE> shuffled(deck, deck + 54);
    long nCompareFailures = 0;
    for (int deal = 0; deal < 10000; ++deal) {
        std::shuffle(shuffled.begin(), shuffled.end(), rng);
        const BYTE* hands[3] = {&shuffled[0], &shuffled[5], &shuffled[10]};
        BYTE types[3];
        for (int k = 0; k < 3; ++k) types[k] = brnn.GetCardType(hands[k], 5);
        bool beats[3][3] = {};  // beats[a][b]: a wins against b
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) {
                if (a == b) continue;
                BYTE cbMultiple = 0xEE;
                const int r = brnn.CompareCard(hands[a], 5, hands[b], 5, &cbMultiple);
                beats[a][b] = r == -1;
                const BYTE cbWinner = types[r == -1 ? a : b];
                const bool bNoBull = types[a] == BRNN_VALUE_NONE && types[b] == BRNN_VALUE_NONE;
                const bool bTypeOrder = types[a] == types[b] || (types[a] > types[b]) == (r == -1);
                if ((r != 1 && r != -1) || cbMultiple != (bNoBull ? 0xEE : Multiple(cbWinner)) || !bTypeOrder) ++nCompareFailures;
            }
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) {
                if (a == b) continue;
                if (beats[a][b] == beats[b][a]) ++nCompareFailures;
                const int c = 3 - a - b;
                if (beats[a][b] && beats[b][c] && !beats[a][c]) ++nCompareFailures;
            }
    }
    EXPECT_EQ(0, nCompareFailures);
}

}  // namespace
