/*
 * Ranks five-card hands in which jokers are wild and decides which of two hands wins. A hand is
 * copied, sorted by descending rank and passed to a short-lived evaluator, which tries the
 * strongest types first and writes the display order into a second buffer as it goes. The
 * comparison evaluates both hands and looks at the highest cards just when the types are equal.
 * Nothing is kept between calls.
 */
#include "BRNNGameLogic.h"

#include <cstring>

namespace {

const int N = BRNN_HAND_CARDS;

BYTE Color(BYTE c) { return static_cast<BYTE>((c & 0xF0) >> 4); }
// Adding 15 lifts the jokers to 16 and 17, above a king's 13, so a descending sort by rank puts
// them at the front, where the evaluator looks for them.
BYTE Rank(BYTE c) { return static_cast<BYTE>((c & 0x0F) + (Color(c) == 4 ? 15 : 0)); }
BYTE Point(BYTE c) {
    if (Color(c) == 4) return 11;
    const BYTE v = c & 0x0F;
    return v > 10 ? 10 : v;
}
bool IsJoker(BYTE c) { return Color(c) == 4; }

// Types 3 to 11 pay 1 to 9 and everything from 12 up pays 10. Type 1 would wrap to 255 as a byte,
// so callers keep it out.
BYTE Multiple(BYTE cbType) { return cbType < BRNN_VALUE_OXOX ? static_cast<BYTE>(cbType - 2) : 10; }

// Evaluates a hand already sorted by rank. out holds the sorted hand on entry and receives
// the display order.
class HandEvaluator {
public:
    // Both arrays are borrowed and must be separate: every layout is built by reading s again
    // after out may have been written.
    HandEvaluator(const BRNNGameLogic& logic, const BYTE s[N], BYTE out[N]) : m_Logic(logic), m_s(s), m_out(out) {
        for (int i = 0; i < N; ++i) {
            m_R[i] = Rank(s[i]);
            m_P[i] = Point(s[i]);
        }
    }

    BYTE Evaluate() {
        const BYTE* R = m_R;
        const BYTE* P = m_P;
        const bool bJoker0 = IsJoker(m_s[0]);
        const bool bJoker1 = IsJoker(m_s[1]);

        // Four of one rank, a joker standing in for a missing card.
        if (R[0] == R[3] || R[1] == R[4]) return BRNN_BOMB;
        // The sort makes equal ranks neighbours, so with two jokers one pair among the last three
        // cards is enough for four of a kind.
        if (bJoker0 && bJoker1) {
            if (R[2] == R[3]) return Lay(BRNN_BOMB, 2, 3, 0, 1, 4);
            if (R[3] == R[4]) return Lay(BRNN_BOMB, 0, 1, 3, 4, 2);
        }
        if (bJoker0) {
            if (R[1] == R[3]) return Lay(BRNN_BOMB, 1, 2, 3, 0, 4);
            if (R[2] == R[4]) return Lay(BRNN_BOMB, 2, 3, 4, 0, 1);
        }

        // Flowers: every card ten-valued, at most one of them a ten.
        bool bFlower = true;
        int nTens = 0;
        // Jokers rank 16 or 17 and so count as flowers here, not as tens; two or more tens match
        // neither type and go on to the ten-valued test below.
        for (int i = 0; i < N && bFlower; ++i) {
            if (P[i] != 10 && P[i] != 11) bFlower = false;
            else if (R[i] == 10) ++nTens;
        }
        if (bFlower && nTens == 0) return BRNN_FIVE_FLOWER;
        if (bFlower && nTens == 1) return BRNN_FOUR_FLOWER;

        int nTenValued = 0;
        for (int i = 0; i < N; ++i) nTenValued += P[i] >= 10 ? 1 : 0;  // tens, faces and jokers
        const BYTE cbJokerOxOx = m_s[0] == BRNN_BIG_JOKER ? BRNN_BIG_JOKER_OXOX : BRNN_SMALL_JOKER_OXOX;

        // Ranks descend, so s0 to s2 are worth ten or are jokers. A joker completes s3 and s4, and
        // s1 with s2 makes the full pair; without a joker the first three make 30 and the rest
        // score, so K Q J 5 3 is bull 8, type 10.
        if (nTenValued >= 3) {
            if (bJoker0 && bJoker1) return Lay(BRNN_BIG_JOKER_OXOX, 0, 3, 4, 1, 2);
            if (bJoker0) return Lay(cbJokerOxOx, 0, 3, 4, 1, 2);
            return m_Logic.PointToType(P[3] + P[4]);
        }

        int nBest = 0;
        if (nTenValued == 2 || (nTenValued == 1 && bJoker0)) {
            if (bJoker0 && bJoker1) return Lay(BRNN_BIG_JOKER_OXOX, 0, 3, 4, 1, 2);
            if (bJoker0) {
                // Three of the other four make a multiple of ten: the joker makes the pair.
                for (int i = 1; i < N; ++i)
                    for (int j = 1; j < N; ++j)
                        for (int k = 1; k < N; ++k) {
                            if (i == j || i == k || j == k || (P[i] + P[j] + P[k]) % 10 != 0) continue;
                            // The positions 1 to 4 add up to 10, so the subtraction yields the one
                            // left over.
                            return Lay(cbJokerOxOx, i, j, k, 0, 10 - i - j - k);
                        }
                // No pair making ten is missed here: s1 is worth ten, so such a pair among s2 to
                // s4 would have made a multiple of ten together with s1 above.
                if (nTenValued == 2) return LayBestPair();
            } else {
                // s0 and s1 are the two ten-valued cards.
                if ((P[2] + P[3] + P[4]) % 10 == 0) return Lay(BRNN_VALUE_OXOX, 2, 3, 4, 0, 1);
                for (int i = 2; i < N; ++i)
                    for (int j = 2; j < N; ++j) {
                        if (i == j || (P[i] + P[j]) % 10 != 0) continue;
                        const int r = 9 - i - j;
                        // s0 and the found pair are multiples of ten and s1 adds ten, so the score
                        // is the point of r. It equals the sum of all five modulo 10, the same for
                        // every pair found; <= therefore only lets the last find set the layout.
                        if (nBest <= P[r] % 10) {
                            nBest = P[r] % 10;
                            Arrange(0, i, j, 1, r);
                        }
                    }
                if (nBest != 0) return m_Logic.PointToType(nBest);
            }
        }

        if (nTenValued >= 1) {
            if (bJoker0) {
                // A pair of the other four makes a multiple of ten: the joker completes three.
                for (int i = 1; i < N; ++i)
                    for (int j = 1; j < N; ++j) {
                        if (i == j || (P[i] + P[j]) % 10 != 0) continue;
                        int c = 0, d = 0;
                        OtherTwo(i, j, &c, &d);
                        return Lay(cbJokerOxOx, 0, c, d, i, j);
                    }
                return LayBestPair();
            }
            // s0 and a pair of the others make a multiple of ten.
            for (int i = 1; i < N; ++i)
                for (int j = 1; j < N; ++j) {
                    if (i == j || (P[i] + P[j]) % 10 != 0) continue;
                    int c = 0, d = 0;
                    OtherTwo(i, j, &c, &d);
                    // For K 8 6 2 1 the pair is 8 and 2, leaving 6 and 1: q is 7 and the type 9.
                    const int q = (P[c] + P[d]) % 10;
                    if (nBest <= q) {
                        nBest = q;
                        Arrange(0, j, i, c, d);
                        if (nBest == 0) return BRNN_VALUE_OXOX;
                    }
                }
            if (nBest != 0) return m_Logic.PointToType(nBest);
        }

        // Any three cards making a multiple of ten.
        for (int i = 0; i < N; ++i)
            for (int j = 0; j < N; ++j)
                for (int k = 0; k < N; ++k) {
                    if (i == j || i == k || j == k || (P[i] + P[j] + P[k]) % 10 != 0) continue;
                    int c = -1, d = -1;
                    for (int x = 0; x < N; ++x) {
                        if (x == i || x == j || x == k) continue;
                        if (c < 0) c = x;
                        else d = x;
                    }
                    const int q = (P[c] + P[d]) % 10;
                    if (nBest <= q) {
                        nBest = q;
                        Arrange(i, j, k, c, d);
                        if (nBest == 0) return BRNN_VALUE_OXOX;
                    }
                }
        // A score of zero has already returned as bull-bull, so zero here means that no three
        // cards fit; the layout is then still the sorted hand.
        return nBest == 0 ? BRNN_VALUE_NONE : m_Logic.PointToType(nBest);
    }

private:
    void Arrange(int a, int b, int c, int d, int e) {
        const BYTE cbOrder[N] = {m_s[a], m_s[b], m_s[c], m_s[d], m_s[e]};
        std::memcpy(m_out, cbOrder, N);
    }

    BYTE Lay(BYTE cbType, int a, int b, int c, int d, int e) {
        Arrange(a, b, c, d, e);
        return cbType;
    }

    // The two positions of 1..4 other than i and j, in order.
    static void OtherTwo(int i, int j, int* c, int* d) {
        *c = -1;
        // The two positions must differ; 1 and 3 leave 2 and 4.
        for (int x = 1; x < N; ++x) {
            if (x == i || x == j) continue;
            if (*c < 0) *c = x;
            else *d = x;
        }
    }

    // s0 is a joker that completes three with two of the others; the pair of the others with
    // the greatest point (the first one found) scores.
    BYTE LayBestPair() {
        int nBestI = 1, nBestJ = 2, nBestQ = 0;
        for (int i = 1; i < N; ++i)
            for (int j = 1; j < N; ++j) {
                if (i == j) continue;
                const int q = (m_P[i] + m_P[j]) % 10;
                // Strictly greater keeps the first of equal pairs. A joker with K 8 7 4 takes K
                // and 8 for 18 points, type 10, and lays 7 and 4 beside the joker.
                if (q > nBestQ) nBestQ = q, nBestI = i, nBestJ = j;
            }
        int c = 0, d = 0;
        OtherTwo(nBestI, nBestJ, &c, &d);
        Arrange(0, c, d, nBestI, nBestJ);
        return m_Logic.PointToType(m_P[nBestI] + m_P[nBestJ]);
    }

    const BRNNGameLogic& m_Logic;
    const BYTE* m_s;
    BYTE* m_out;
    BYTE m_R[N];
    BYTE m_P[N];
};

}  // namespace

BYTE BRNNGameLogic::GetCardRankValue(BYTE cbCardData) const { return Rank(cbCardData); }

BYTE BRNNGameLogic::GetCardPoint(BYTE cbCardData) const { return Point(cbCardData); }

void BRNNGameLogic::SortHandCards(BYTE cbCardData[], BYTE cbCardCount, BYTE cbSortType) const {
    if (cbCardCount == 0) return;
    BYTE cbKey[256];
    for (int i = 0; i < cbCardCount; ++i) {
        const BYTE c = cbCardData[i];
        cbKey[i] = cbSortType == BRNN_SORT_VALUE ? GetCardValue(c) : cbSortType == BRNN_SORT_RANK ? Rank(c) : Point(c);
    }
    // Bubble sort, stopping after the first pass without a swap.
    for (int nLast = cbCardCount - 1; nLast > 0; --nLast) {
        bool bSwapped = false;
        for (int i = 0; i < nLast; ++i) {
            // Identical cards count as being in order, so a hand of duplicates ends after one
            // pass.
            if (cbKey[i] > cbKey[i + 1] || (cbKey[i] == cbKey[i + 1] && cbCardData[i] >= cbCardData[i + 1])) continue;
            const BYTE cbCard = cbCardData[i], cbK = cbKey[i];
            cbCardData[i] = cbCardData[i + 1], cbKey[i] = cbKey[i + 1];
            cbCardData[i + 1] = cbCard, cbKey[i + 1] = cbK;
            bSwapped = true;
        }
        if (!bSwapped) break;
    }
}

BYTE BRNNGameLogic::PointToType(int nPointSum) const {
    // Adding 10 after the first remainder brings a negative sum into 0 to 9 too: 18 leaves 8, and
    // -3 leaves 7.
    const int nRest = ((nPointSum % 10) + 10) % 10;
    return nRest == 0 ? BRNN_VALUE_OXOX : static_cast<BYTE>(nRest + 2);
}

BYTE BRNNGameLogic::GetCardType(const BYTE cbCardData[], BYTE cbCardCount, BYTE* pArrangement) const {
    if (cbCardCount != BRNN_HAND_CARDS) return 0;
    BYTE cbSorted[N], cbLayout[N];
    std::memcpy(cbSorted, cbCardData, N);
    SortHandCards(cbSorted, N, BRNN_SORT_RANK);
    // The layout starts as the sorted hand because several results, such as a natural four of a
    // kind or no bull, return without laying cards out.
    std::memcpy(cbLayout, cbSorted, N);
    const BYTE cbType = HandEvaluator(*this, cbSorted, cbLayout).Evaluate();
    if (pArrangement != nullptr) std::memcpy(pArrangement, cbLayout, N);
    return cbType;
}

int BRNNGameLogic::CompareCard(const BYTE cbFirstData[], BYTE cbFirstCardCount, const BYTE cbNextData[],
                               BYTE cbNextCardCount, BYTE* pMultiple) const {
    if (cbFirstCardCount != BRNN_HAND_CARDS || cbNextCardCount != BRNN_HAND_CARDS) return 0;
    const BYTE cbFirstType = GetCardType(cbFirstData, N);
    const BYTE cbNextType = GetCardType(cbNextData, N);
    if (cbFirstType != cbNextType) {
        const BYTE cbWinner = cbFirstType > cbNextType ? cbFirstType : cbNextType;
        if (pMultiple != nullptr) *pMultiple = Multiple(cbWinner);
        return cbFirstType > cbNextType ? -1 : 1;
    }

    // Same type: the highest card decides, by rank and then by colour; a full tie goes to
    // the first hand.
    BYTE cbFirst[N], cbNext[N];
    std::memcpy(cbFirst, cbFirstData, N);
    std::memcpy(cbNext, cbNextData, N);
    SortHandCards(cbFirst, N, BRNN_SORT_RANK);
    SortHandCards(cbNext, N, BRNN_SORT_RANK);
    // Equal ranks are sorted by card byte, so position 0 holds the highest colour of the top rank.
    const BYTE cbFirstRank = Rank(cbFirst[0]), cbNextRank = Rank(cbNext[0]);
    const bool bFirstLoses =
        cbFirstRank < cbNextRank || (cbFirstRank == cbNextRank && Color(cbFirst[0]) < Color(cbNext[0]));
    // Two hands without a bull leave the multiple alone, since Multiple has no value for type 1.
    if (cbFirstType != BRNN_VALUE_NONE && pMultiple != nullptr) *pMultiple = Multiple(cbFirstType);
    return bFirstLoses ? 1 : -1;
}
