/*
 * Scrambles and restores the packets of one TCP connection, with a client and a server codec built
 * on the same shared steps. Sending sums the content, substitutes each byte, then XORs 32-bit
 * words with a key that changes after each word; receiving undoes this in reverse order. The
 * client's first packet carries the connection key behind the header, and both ends start both
 * directions from it. Keys and substitution rounds run on from packet to packet, so each
 * direction's packets must be decoded once each and in the order they were encoded.
 */
#include "PacketCodec.h"

#include <cstdlib>

// P[b] = (b * 167 + 13) mod 256 and its inverse. Our servers use the same pair.
const BYTE SendSubstTable[256] = {
    0x0D, 0xB4, 0x5B, 0x02, 0xA9, 0x50, 0xF7, 0x9E, 0x45, 0xEC, 0x93, 0x3A, 0xE1, 0x88, 0x2F, 0xD6,
    0x7D, 0x24, 0xCB, 0x72, 0x19, 0xC0, 0x67, 0x0E, 0xB5, 0x5C, 0x03, 0xAA, 0x51, 0xF8, 0x9F, 0x46,
    0xED, 0x94, 0x3B, 0xE2, 0x89, 0x30, 0xD7, 0x7E, 0x25, 0xCC, 0x73, 0x1A, 0xC1, 0x68, 0x0F, 0xB6,
    0x5D, 0x04, 0xAB, 0x52, 0xF9, 0xA0, 0x47, 0xEE, 0x95, 0x3C, 0xE3, 0x8A, 0x31, 0xD8, 0x7F, 0x26,
    0xCD, 0x74, 0x1B, 0xC2, 0x69, 0x10, 0xB7, 0x5E, 0x05, 0xAC, 0x53, 0xFA, 0xA1, 0x48, 0xEF, 0x96,
    0x3D, 0xE4, 0x8B, 0x32, 0xD9, 0x80, 0x27, 0xCE, 0x75, 0x1C, 0xC3, 0x6A, 0x11, 0xB8, 0x5F, 0x06,
    0xAD, 0x54, 0xFB, 0xA2, 0x49, 0xF0, 0x97, 0x3E, 0xE5, 0x8C, 0x33, 0xDA, 0x81, 0x28, 0xCF, 0x76,
    0x1D, 0xC4, 0x6B, 0x12, 0xB9, 0x60, 0x07, 0xAE, 0x55, 0xFC, 0xA3, 0x4A, 0xF1, 0x98, 0x3F, 0xE6,
    0x8D, 0x34, 0xDB, 0x82, 0x29, 0xD0, 0x77, 0x1E, 0xC5, 0x6C, 0x13, 0xBA, 0x61, 0x08, 0xAF, 0x56,
    0xFD, 0xA4, 0x4B, 0xF2, 0x99, 0x40, 0xE7, 0x8E, 0x35, 0xDC, 0x83, 0x2A, 0xD1, 0x78, 0x1F, 0xC6,
    0x6D, 0x14, 0xBB, 0x62, 0x09, 0xB0, 0x57, 0xFE, 0xA5, 0x4C, 0xF3, 0x9A, 0x41, 0xE8, 0x8F, 0x36,
    0xDD, 0x84, 0x2B, 0xD2, 0x79, 0x20, 0xC7, 0x6E, 0x15, 0xBC, 0x63, 0x0A, 0xB1, 0x58, 0xFF, 0xA6,
    0x4D, 0xF4, 0x9B, 0x42, 0xE9, 0x90, 0x37, 0xDE, 0x85, 0x2C, 0xD3, 0x7A, 0x21, 0xC8, 0x6F, 0x16,
    0xBD, 0x64, 0x0B, 0xB2, 0x59, 0x00, 0xA7, 0x4E, 0xF5, 0x9C, 0x43, 0xEA, 0x91, 0x38, 0xDF, 0x86,
    0x2D, 0xD4, 0x7B, 0x22, 0xC9, 0x70, 0x17, 0xBE, 0x65, 0x0C, 0xB3, 0x5A, 0x01, 0xA8, 0x4F, 0xF6,
    0x9D, 0x44, 0xEB, 0x92, 0x39, 0xE0, 0x87, 0x2E, 0xD5, 0x7C, 0x23, 0xCA, 0x71, 0x18, 0xBF, 0x66,
};
// Undoes SendSubstTable: byte 0 is sent as 0x0D, and entry 0x0D here is 0x00. Changing one table
// means changing the other, on both ends of the connection.
const BYTE RecvSubstTable[256] = {
    0xD5, 0xEC, 0x03, 0x1A, 0x31, 0x48, 0x5F, 0x76, 0x8D, 0xA4, 0xBB, 0xD2, 0xE9, 0x00, 0x17, 0x2E,
    0x45, 0x5C, 0x73, 0x8A, 0xA1, 0xB8, 0xCF, 0xE6, 0xFD, 0x14, 0x2B, 0x42, 0x59, 0x70, 0x87, 0x9E,
    0xB5, 0xCC, 0xE3, 0xFA, 0x11, 0x28, 0x3F, 0x56, 0x6D, 0x84, 0x9B, 0xB2, 0xC9, 0xE0, 0xF7, 0x0E,
    0x25, 0x3C, 0x53, 0x6A, 0x81, 0x98, 0xAF, 0xC6, 0xDD, 0xF4, 0x0B, 0x22, 0x39, 0x50, 0x67, 0x7E,
    0x95, 0xAC, 0xC3, 0xDA, 0xF1, 0x08, 0x1F, 0x36, 0x4D, 0x64, 0x7B, 0x92, 0xA9, 0xC0, 0xD7, 0xEE,
    0x05, 0x1C, 0x33, 0x4A, 0x61, 0x78, 0x8F, 0xA6, 0xBD, 0xD4, 0xEB, 0x02, 0x19, 0x30, 0x47, 0x5E,
    0x75, 0x8C, 0xA3, 0xBA, 0xD1, 0xE8, 0xFF, 0x16, 0x2D, 0x44, 0x5B, 0x72, 0x89, 0xA0, 0xB7, 0xCE,
    0xE5, 0xFC, 0x13, 0x2A, 0x41, 0x58, 0x6F, 0x86, 0x9D, 0xB4, 0xCB, 0xE2, 0xF9, 0x10, 0x27, 0x3E,
    0x55, 0x6C, 0x83, 0x9A, 0xB1, 0xC8, 0xDF, 0xF6, 0x0D, 0x24, 0x3B, 0x52, 0x69, 0x80, 0x97, 0xAE,
    0xC5, 0xDC, 0xF3, 0x0A, 0x21, 0x38, 0x4F, 0x66, 0x7D, 0x94, 0xAB, 0xC2, 0xD9, 0xF0, 0x07, 0x1E,
    0x35, 0x4C, 0x63, 0x7A, 0x91, 0xA8, 0xBF, 0xD6, 0xED, 0x04, 0x1B, 0x32, 0x49, 0x60, 0x77, 0x8E,
    0xA5, 0xBC, 0xD3, 0xEA, 0x01, 0x18, 0x2F, 0x46, 0x5D, 0x74, 0x8B, 0xA2, 0xB9, 0xD0, 0xE7, 0xFE,
    0x15, 0x2C, 0x43, 0x5A, 0x71, 0x88, 0x9F, 0xB6, 0xCD, 0xE4, 0xFB, 0x12, 0x29, 0x40, 0x57, 0x6E,
    0x85, 0x9C, 0xB3, 0xCA, 0xE1, 0xF8, 0x0F, 0x26, 0x3D, 0x54, 0x6B, 0x82, 0x99, 0xB0, 0xC7, 0xDE,
    0xF5, 0x0C, 0x23, 0x3A, 0x51, 0x68, 0x7F, 0x96, 0xAD, 0xC4, 0xDB, 0xF2, 0x09, 0x20, 0x37, 0x4E,
    0x65, 0x7C, 0x93, 0xAA, 0xC1, 0xD8, 0xEF, 0x06, 0x1D, 0x34, 0x4B, 0x62, 0x79, 0x90, 0xA7, 0xBE,
};

namespace {

// Pad bytes that complete the last 32-bit word of the content from offset 4.
inline size_t PadOf(size_t n) { return (4 - n % 4) % 4; }

}  // namespace

// Judges the start of a receive stream. Until a whole header is there the answer is
// FRAME_INCOMPLETE, whatever the bytes are. After that a bad kind or size is FRAME_INVALID even if
// more data is due. *pwPacketSize is written for an incomplete body too, so the caller can tell
// how many bytes to wait for, but is left alone for a short header or an invalid frame.
FrameStatus CheckFrame(const BYTE* pData, size_t cbAvailable, WORD* pwPacketSize) {
    if (pData == nullptr || cbAvailable < TCP_HEAD_SIZE) return FRAME_INCOMPLETE;
    const WORD wPacketSize = ReadWordLE(pData + 2);
    if (pData[0] != TCP_DATA_KIND || wPacketSize < TCP_HEAD_SIZE || wPacketSize > TCP_MAX_PACKET)
        return FRAME_INVALID;
    if (pwPacketSize != nullptr) *pwPacketSize = wPacketSize;
    return cbAvailable < wPacketSize ? FRAME_INCOMPLETE : FRAME_COMPLETE;
}

// ---- shared steps ---------------------------------------------------------------------------

CPacketCodec::CPacketCodec()
    : m_cbSendMapRound(0), m_cbRecvMapRound(0), m_dwSendKey(TCP_INITIAL_KEY), m_dwRecvKey(TCP_INITIAL_KEY) {}

// One generator step: the product wraps modulo 2^32 and bits 16 to 31 are the result. For x = 0
// that is 2533101 >> 16 = 38, for x = 1 it is 2774204 >> 16 = 42. Both ends need the same
// constants, or their keys part after the first word.
WORD CPacketCodec::NextSeed(DWORD x) {
    const DWORD v = (x & 0xFFFF) * 241103u + 2533101u;
    return static_cast<WORD>(v >> 16);
}

// Derives the next key from the scrambled word, which sender and receiver both have, so no further
// key needs to be sent. The halves are stepped separately: 0x00010000 gives 42 for the high half
// and 38 for the low one, before the mask.
DWORD CPacketCodec::NextKey(DWORD dwScrambledWord) {
    const DWORD hi = NextSeed(dwScrambledWord >> 16);
    const DWORD lo = NextSeed(dwScrambledWord & 0xFFFF);
    return ((hi << 16) | lo) ^ TCP_KEY_MASK;
}

// Only the low 16 bits of dwRandom count; the high half always comes from NextSeed(0).
DWORD CPacketCodec::MakeConnectionKey(DWORD dwRandom) {
    return ((static_cast<DWORD>(NextSeed(0)) << 16) | NextSeed(dwRandom & 0xFFFF)) ^ TCP_KEY_MASK;
}

// The round is added before the lookup and grows by 3 per byte, modulo 256, so equal bytes map
// differently: two zero bytes from round 0 become entry 0 (0x0D) and entry 3 (0x02).
BYTE CPacketCodec::MapSendByte(BYTE cbData) {
    const BYTE cbResult = SendSubstTable[static_cast<BYTE>(cbData + m_cbSendMapRound)];
    m_cbSendMapRound = static_cast<BYTE>(m_cbSendMapRound + 3);
    return cbResult;
}

// Looks up first and subtracts the round afterwards, the reverse of MapSendByte. With round 3,
// 0x02 looks up 0x03, and 0x03 - 3 gives back 0. It stays in step only if it runs once for each
// byte the peer mapped.
BYTE CPacketCodec::MapRecvByte(BYTE cbData) {
    const BYTE cbResult = static_cast<BYTE>(RecvSubstTable[cbData] - m_cbRecvMapRound);
    m_cbRecvMapRound = static_cast<BYTE>(m_cbRecvMapRound + 3);
    return cbResult;
}

// Scrambles n bytes in place, header included, and returns the key for the packet after this one;
// storing it is left to the caller. The buffer must have room for the pad behind n. For n = 10 the
// pad is 2 and the words at offsets 4 and 8 are XORed; the size field still says 10, as the pad is
// not part of the packet.
DWORD CPacketCodec::ScrambleContent(BYTE* pBuffer, size_t n, DWORD dwKey) {
    const size_t pad = PadOf(n - 4);
    std::memset(pBuffer + n, 0, pad);

    BYTE cbSum = 0;
    for (size_t i = 4; i < n; ++i) {
        // Summed before the substitution, because the receiver checks the restored bytes.
        cbSum = static_cast<BYTE>(cbSum + pBuffer[i]);
        pBuffer[i] = MapSendByte(pBuffer[i]);
    }
    pBuffer[0] = TCP_DATA_KIND;
    // The negated sum makes byte 1 plus all content bytes come to 0 modulo 256: a sum of 0x30 is
    // stored as 0xD0.
    pBuffer[1] = static_cast<BYTE>(-cbSum);
    WriteWordLE(pBuffer + 2, static_cast<WORD>(n));

    for (size_t off = 4; off < n + pad; off += 4) {
        const DWORD dwWord = ReadDwordLE(pBuffer + off) ^ dwKey;
        WriteDwordLE(pBuffer + off, dwWord);
        // Chained on the scrambled word, not the plain one, since that is what the receiver reads.
        dwKey = NextKey(dwWord);
    }
    return dwKey;
}

// Restores a packet in place and checks its sum. The receive key and round move on even when the
// sum is wrong. The buffer must have room for the pad, which is written behind n.
bool CPacketCodec::UnscrambleContent(BYTE* pBuffer, size_t n) {
    const size_t pad = PadOf(n);
    const size_t end = n + pad;
    DWORD dwKey = m_dwRecvKey;
    for (size_t off = 4; off < end; off += 4) {
        if (pad > 0 && off + 4 == end) {
            // The peer XORed zero pad bytes with this word's key: rebuild them from the key.
            BYTE cbKey[4];
            WriteDwordLE(cbKey, dwKey);
            // The last pad bytes of the key are what the peer got there: for n = 10, key bytes 2
            // and 3 go to offsets 10 and 11. Without them NextKey would see another word than the
            // peer did, and the next packet would start with a wrong key.
            std::memcpy(pBuffer + n, cbKey + 4 - pad, pad);
        }
        const DWORD dwWord = ReadDwordLE(pBuffer + off);
        const DWORD dwNext = NextKey(dwWord);
        WriteDwordLE(pBuffer + off, dwWord ^ dwKey);
        dwKey = dwNext;
    }
    m_dwRecvKey = dwKey;

    BYTE cbSum = pBuffer[1];
    for (size_t i = 4; i < n; ++i) {
        pBuffer[i] = MapRecvByte(pBuffer[i]);
        cbSum = static_cast<BYTE>(cbSum + pBuffer[i]);
    }
    return cbSum == 0;
}

// Copies nothing: pData points into pBuffer, so the view lasts only as long as that buffer is left
// untouched.
void CPacketCodec::ViewPacket(BYTE* pBuffer, size_t n, tagPacketView& Packet) {
    Packet.wMainCmdID = ReadWordLE(pBuffer + 4);
    Packet.wSubCmdID = ReadWordLE(pBuffer + 6);
    Packet.pData = pBuffer + TCP_HEAD_SIZE;
    Packet.wDataSize = static_cast<WORD>(n - TCP_HEAD_SIZE);
}

// ---- client side ------------------------------------------------------------------------------

CClientPacketCodec::CClientPacketCodec() : m_dwSentPackets(0), m_pfnRandom(DefaultRandom) {}

int CClientPacketCodec::DefaultRandom() { return std::rand(); }

void CClientPacketCodec::ResetKeys() {
    m_cbSendMapRound = 0;
    m_cbRecvMapRound = 0;
    m_dwSendKey = TCP_INITIAL_KEY;
    m_dwRecvKey = TCP_INITIAL_KEY;
}

// Scrambles a packet whose command ids and payload are already in the buffer, and returns the
// length to send, or 0 if refused. A refusal happens before any key or round changes. The first
// packet comes out TCP_KEY_SIZE longer than it went in.
size_t CClientPacketCodec::ScramblePacket(BYTE* pBuffer, size_t n, size_t nCapacity) {
    // n + 8 <= capacity leaves room for both the pad and the inserted key.
    if (pBuffer == nullptr || n < TCP_HEAD_SIZE || n + 8 > nCapacity || n > TCP_MAX_PACKET) return 0;

    const bool bFirst = m_dwSentPackets == 0;
    DWORD dwKey = m_dwSendKey;
    if (bFirst) {
        dwKey = MakeConnectionKey(static_cast<DWORD>(m_pfnRandom()));
        m_dwSendKey = dwKey;
        // Replies are scrambled from this same key, so the receive side is set here too.
        m_dwRecvKey = dwKey;
    }
    const DWORD dwNextKey = ScrambleContent(pBuffer, n, dwKey);
    if (bFirst) {
        // Inserted after scrambling, so the key is covered by neither the XOR nor the sum. The
        // regions overlap, hence memmove. The size field is then rewritten to count the key.
        std::memmove(pBuffer + TCP_HEAD_SIZE + TCP_KEY_SIZE, pBuffer + TCP_HEAD_SIZE, n - TCP_HEAD_SIZE);
        WriteDwordLE(pBuffer + TCP_HEAD_SIZE, dwKey);
        n += TCP_KEY_SIZE;
        WriteWordLE(pBuffer + 2, static_cast<WORD>(n));
    }
    ++m_dwSentPackets;
    m_dwSendKey = dwNextKey;
    return n;
}

size_t CClientPacketCodec::DecryptBuffer(BYTE* pBuffer, size_t n, size_t nBufferSize) {
    // Before the first packet is sent there is no connection key to decode with.
    if (pBuffer == nullptr || m_dwSentPackets == 0 || n < TCP_HEAD_SIZE || n > TCP_MAX_PACKET) return 0;
    if (n + PadOf(n) > nBufferSize || ReadWordLE(pBuffer + 2) != n) return 0;
    return UnscrambleContent(pBuffer, n) ? n : 0;
}

size_t CClientPacketCodec::EncodePacket(WORD wMainCmdID, WORD wSubCmdID, const void* pData, size_t nDataSize,
                                        BYTE* pOut, size_t nOutSize) {
    if (pOut == nullptr || (pData == nullptr && nDataSize > 0)) return 0;
    if (nDataSize > TCP_MAX_PAYLOAD || TCP_HEAD_SIZE + nDataSize > nOutSize) return 0;
    const size_t n = TCP_HEAD_SIZE + nDataSize;
    // The smaller of the caller's buffer and TCP_SEND_CAPACITY is the limit.
    const size_t nCapacity = nOutSize < TCP_SEND_CAPACITY ? nOutSize : TCP_SEND_CAPACITY;
    if (n + 8 > nCapacity) return 0;
    WriteWordLE(pOut + 4, wMainCmdID);
    WriteWordLE(pOut + 6, wSubCmdID);
    if (nDataSize > 0) std::memcpy(pOut + TCP_HEAD_SIZE, pData, nDataSize);
    return ScramblePacket(pOut, n, nCapacity);
}

bool CClientPacketCodec::DecodePacket(BYTE* pBuffer, size_t n, size_t nBufferSize, tagPacketView& Packet) {
    if (DecryptBuffer(pBuffer, n, nBufferSize) == 0) return false;
    ViewPacket(pBuffer, n, Packet);
    return true;
}

// ---- server side ------------------------------------------------------------------------------

CServerPacketCodec::CServerPacketCodec() : m_bKeyed(false), m_dwConnectionKey(0) {}

// Clearing m_bKeyed makes the next packet count as a first one, from which a new connection key is
// read.
void CServerPacketCodec::Reset() {
    m_cbSendMapRound = 0;
    m_cbRecvMapRound = 0;
    m_dwSendKey = TCP_INITIAL_KEY;
    m_dwRecvKey = TCP_INITIAL_KEY;
    m_bKeyed = false;
    m_dwConnectionKey = 0;
}

// Returns the plain length, which for the first packet is TCP_KEY_SIZE less than n, or 0 on
// failure.
size_t CServerPacketCodec::DecryptBuffer(BYTE* pBuffer, size_t n, size_t nBufferSize) {
    if (pBuffer == nullptr || n < TCP_HEAD_SIZE || n > TCP_MAX_PACKET || n > nBufferSize) return 0;
    if (ReadWordLE(pBuffer + 2) != n) return 0;
    if (!m_bKeyed) {
        if (n < TCP_HEAD_SIZE + TCP_KEY_SIZE) return 0;
        const DWORD dwKey = ReadDwordLE(pBuffer + TCP_HEAD_SIZE);
        // Closes the gap left by the key, so the packet is laid out as it was when the client
        // scrambled it: 18 bytes sent as 22 are 18 again. This has to precede unscrambling, as the
        // key words would otherwise chain over the inserted bytes.
        std::memmove(pBuffer + TCP_HEAD_SIZE, pBuffer + TCP_HEAD_SIZE + TCP_KEY_SIZE,
                     n - TCP_HEAD_SIZE - TCP_KEY_SIZE);
        n -= TCP_KEY_SIZE;
        WriteWordLE(pBuffer + 2, static_cast<WORD>(n));
        m_dwConnectionKey = dwKey;
        m_dwSendKey = dwKey;
        m_dwRecvKey = dwKey;
        m_bKeyed = true;
    }
    if (n + PadOf(n) > nBufferSize) return 0;
    return UnscrambleContent(pBuffer, n) ? n : 0;
}

size_t CServerPacketCodec::ScramblePacket(BYTE* pBuffer, size_t n, size_t nBufferSize) {
    // The server has no key of its own making, so it cannot send until a client packet has
    // supplied one.
    if (pBuffer == nullptr || !m_bKeyed || n < TCP_HEAD_SIZE || n > TCP_MAX_PACKET) return 0;
    if (n + PadOf(n - 4) > nBufferSize) return 0;
    m_dwSendKey = ScrambleContent(pBuffer, n, m_dwSendKey);
    return n;
}

size_t CServerPacketCodec::EncodePacket(WORD wMainCmdID, WORD wSubCmdID, const void* pData, size_t nDataSize,
                                        BYTE* pOut, size_t nOutSize) {
    if (pOut == nullptr || (pData == nullptr && nDataSize > 0) || !m_bKeyed) return 0;
    if (nDataSize > TCP_MAX_PAYLOAD) return 0;
    const size_t n = TCP_HEAD_SIZE + nDataSize;
    if (n + PadOf(n - 4) > nOutSize) return 0;
    WriteWordLE(pOut + 4, wMainCmdID);
    WriteWordLE(pOut + 6, wSubCmdID);
    if (nDataSize > 0) std::memcpy(pOut + TCP_HEAD_SIZE, pData, nDataSize);
    return ScramblePacket(pOut, n, nOutSize);
}

bool CServerPacketCodec::DecodePacket(BYTE* pBuffer, size_t n, size_t nBufferSize, tagPacketView& Packet) {
    // ViewPacket needs this length, not n, or the first packet's payload would seem to include the
    // removed key bytes.
    const size_t nPlain = DecryptBuffer(pBuffer, n, nBufferSize);
    if (nPlain == 0) return false;
    ViewPacket(pBuffer, nPlain, Packet);
    return true;
}
