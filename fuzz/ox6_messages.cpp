// Arbitrary payloads into the readers of the six-player bull-bull game's messages and scene,
// and the card bytes they carry into the game's rules class (cards come from the server, so any
// byte is possible); chairs read from the wire go through the chair check before any indexing.
//
// Byte 0 picks a game message (even) or the scene (odd); byte 1 picks the sub id (an index
// into the sub ids below 8, else the byte itself) or the game status. The rest is the payload.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Ox6GameLogic.h"
#include "Ox6Messages.h"

namespace {

void Check(bool bCondition) {
    if (!bCondition) std::abort();
}

void RunHand(const Ox6GameLogic& logic, const BYTE* pHand) {
    const BYTE cbType = logic.GetCardType(pHand, OX_TABLE_CARDS);
    Check(cbType <= OX_BOMB);
    BYTE cbLaid[OX_TABLE_CARDS];
    std::memcpy(cbLaid, pHand, OX_TABLE_CARDS);
    logic.GetOxCardEx(cbLaid, OX_TABLE_CARDS);
    int nCount[256] = {0};
    for (int i = 0; i < OX_TABLE_CARDS; ++i) ++nCount[pHand[i]], --nCount[cbLaid[i]];
    for (int i = 0; i < 256; ++i) Check(nCount[i] == 0);
}

void RunMessage(WORD wSub, const BYTE* p, WORD wSize) {
    const bool bRule = Ox6GameMessageSizeOk(wSub, wSize);
    Ox6GameLogic logic;
    int nSeatOfChair[OX6_CHAIRS] = {0};
    switch (wSub) {
        case OX6_SUB_S_GAME_START: {
            const auto r = ReadGameRecord<OX6_CMD_S_GameStart>(p, wSize);
            Check(r.has_value() == bRule);
            if (r && Ox6ChairOk(r->wStartChair)) Check(nSeatOfChair[r->wStartChair] == 0);
            break;
        }
        case OX6_SUB_S_SEND_CARD: {
            const auto r = ReadGameRecord<OX6_CMD_S_SendCard>(p, wSize);
            Check(r.has_value() == bRule);
            if (r)
                for (int c = 0; c < OX6_CHAIRS; ++c) {
                    RunHand(logic, r->cbCardData[c]);
                    for (int k = 0; k < OX_TABLE_CARDS; ++k) Ox6CardOk(r->cbCardData[c][k]);
                }
            break;
        }
        case OX6_SUB_S_GAME_END: {
            const auto r = ReadGameRecord<OX6_CMD_S_GameEnd>(p, wSize);
            Check(r.has_value() == bRule);
            break;
        }
        case OX6_SUB_S_OPEN_CARD: {
            const auto r = ReadGameRecord<OX6_CMD_S_OpenCard>(p, wSize);
            Check(r.has_value() == bRule);
            if (r && Ox6ChairOk(r->wChairID)) Check(nSeatOfChair[r->wChairID] == 0);
            break;
        }
        default: Check(bRule); break;
    }
}

const WORD kSubs[] = {100, 101, 102, 103, 104, 105, 106, 99};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    if (nSize < 2) return 0;
    const bool bScene = pData[0] % 2 == 1;
    const BYTE cbPick = pData[1];
    // The payload in a buffer of exactly its size, so a read past it is caught.
    const size_t nPayload = nSize - 2 > 0xFFFF ? 0xFFFF : nSize - 2;
    std::vector<BYTE> payload(pData + 2, pData + 2 + nPayload);
    const BYTE* p = payload.empty() ? nullptr : payload.data();
    const WORD wSize = static_cast<WORD>(nPayload);
    if (bScene) {
        Check(Ox6SceneSizeOk(cbPick, wSize));
        return 0;
    }
    RunMessage(cbPick < 8 ? kSubs[cbPick] : cbPick, p, wSize);
    return 0;
}
