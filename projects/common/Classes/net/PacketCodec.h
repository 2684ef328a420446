// Framing and scrambling of the TCP packets that both servers speak.
//
// Every packet starts with the 8-byte tagTcpHead. Bytes 0-3 travel in plain; from byte 4 on
// each byte is substituted (a table lookup moved by a round counter), then the content is
// XORed as 32-bit words with a rolling key. The client's first packet on a connection carries
// the 32-bit connection key, in plain, at offsets 8-11.
//
// The codec owns no socket: CClientPacketCodec is the client side used by TcpClientSocket,
// CServerPacketCodec the mirror used by our own loopback servers.
#pragma once

#include <cstddef>
#include <cstring>

#include "BaseTypes.h"

#pragma pack(push, 1)
struct tagTcpInfo {
    BYTE cbDataKind;   // always TCP_DATA_KIND
    BYTE cbCheckCode;  // two's complement of the 8-bit sum of the plain bytes from offset 4
    WORD wPacketSize;  // whole packet, header (and a first packet's key) included
};
struct tagTcpCommand {
    WORD wMainCmdID;
    WORD wSubCmdID;
};
struct tagTcpHead {
    tagTcpInfo TcpInfo;
    tagTcpCommand CommandInfo;
};
#pragma pack(pop)
static_assert(sizeof(tagTcpInfo) == 4, "tagTcpInfo is 4 bytes on the wire");
static_assert(sizeof(tagTcpCommand) == 4, "tagTcpCommand is 4 bytes on the wire");
static_assert(sizeof(tagTcpHead) == 8, "tagTcpHead is 8 bytes on the wire");

// Control packets never reach a sink; a keep-alive is sent straight back with its payload.
const WORD MAINID_TCP_CONTROL = 0;
const WORD SUBID_TCP_KEEPALIVE = 1;

const BYTE TCP_DATA_KIND = 5;
const size_t TCP_HEAD_SIZE = 8;
const size_t TCP_KEY_SIZE = 4;
const size_t TCP_MAX_PACKET = 16392;        // largest packet accepted, header included
const size_t TCP_MAX_PAYLOAD = 16384;       // largest payload of a received packet
const size_t TCP_SEND_CAPACITY = 16384;     // capacity the client states when it scrambles
const size_t TCP_MAX_SEND_PAYLOAD = 16368;  // largest payload the client sends
const size_t TCP_WORK_BUFFER = 16392;       // one packet plus its in-memory pad; a multiple of 4
const size_t TCP_RECV_BUFFER = 163840;

const DWORD TCP_KEY_MASK = 0x3C96E1B7;     // XORed into every key the key step makes
const DWORD TCP_INITIAL_KEY = 0x9E0D7C21;  // placeholder until the connection key exists

// SendSubstTable is a permutation P, RecvSubstTable its inverse; both sides use the same pair.
extern const BYTE SendSubstTable[256];
extern const BYTE RecvSubstTable[256];

inline WORD ReadWordLE(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
inline DWORD ReadDwordLE(const BYTE* p) {
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) |
           (static_cast<DWORD>(p[2]) << 16) | (static_cast<DWORD>(p[3]) << 24);
}
inline void WriteWordLE(BYTE* p, WORD v) {
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}
inline void WriteDwordLE(BYTE* p, DWORD v) {
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
    p[2] = static_cast<BYTE>(v >> 16);
    p[3] = static_cast<BYTE>(v >> 24);
}

// The command word a sink receives: main command in the low 16 bits, sub command in the high.
inline DWORD MakeCommandWord(WORD wMainCmdID, WORD wSubCmdID) {
    return static_cast<DWORD>(wMainCmdID) | (static_cast<DWORD>(wSubCmdID) << 16);
}

enum FrameStatus {
    FRAME_INCOMPLETE,  // fewer than 8 bytes, or fewer than the packet's size
    FRAME_COMPLETE,    // a whole packet of *pwPacketSize bytes starts the data
    FRAME_INVALID,     // kind byte not 5, or size outside 8..16392: the stream is unusable
};

// Looks at the packet that starts a received byte stream of cbAvailable bytes.
FrameStatus CheckFrame(const BYTE* pData, size_t cbAvailable, WORD* pwPacketSize);

// One unscrambled packet; pData points into the caller's buffer.
struct tagPacketView {
    WORD wMainCmdID;
    WORD wSubCmdID;
    BYTE* pData;
    WORD wDataSize;
};

// State and steps shared by both sides: rounds and keys of the two directions.
class CPacketCodec {
public:
    CPacketCodec();

    // Seed step: x as 16 bits, x * 241103 + 2533101 in 32-bit arithmetic, upper 16 bits.
    static WORD NextSeed(DWORD x);
    // Key step from a scrambled word.
    static DWORD NextKey(DWORD dwScrambledWord);
    // Connection key from a random value; its upper half is always 0x3CB0.
    static DWORD MakeConnectionKey(DWORD dwRandom);

    BYTE MapSendByte(BYTE cbData);
    BYTE MapRecvByte(BYTE cbData);

    BYTE GetSendRound() const { return m_cbSendMapRound; }
    BYTE GetRecvRound() const { return m_cbRecvMapRound; }
    DWORD GetSendKey() const { return m_dwSendKey; }
    DWORD GetRecvKey() const { return m_dwRecvKey; }

protected:
    // Substitutes bytes 4..n-1 of a plain packet, writes the header and XORs the words from
    // offset 4 starting with dwKey. The caller guarantees room for the pad after n bytes.
    // Returns the key that follows the last word.
    DWORD ScrambleContent(BYTE* pBuffer, size_t n, DWORD dwKey);
    // Undoes ScrambleContent with the receive key and round; true when the check code holds.
    // The caller guarantees room for the pad after n bytes.
    bool UnscrambleContent(BYTE* pBuffer, size_t n);
    // Splits an unscrambled packet of n bytes (n >= 8).
    static void ViewPacket(BYTE* pBuffer, size_t n, tagPacketView& Packet);

    BYTE m_cbSendMapRound;
    BYTE m_cbRecvMapRound;
    DWORD m_dwSendKey;
    DWORD m_dwRecvKey;
};

// Client side: makes the connection key with its first packet and inserts it.
class CClientPacketCodec : public CPacketCodec {
public:
    typedef int (*RandomFunc)();

    CClientPacketCodec();

    // Rounds to 0 and both keys to the initial key (a new connection).
    void ResetKeys();
    // The next packet scrambled is the connection's first again.
    void ResetSentPackets() { m_dwSentPackets = 0; }
    DWORD GetSentPackets() const { return m_dwSentPackets; }
    // The source of the connection key's random half; rand() unless set.
    void SetRandomSource(RandomFunc pfnRandom) { m_pfnRandom = pfnRandom ? pfnRandom : DefaultRandom; }

    // Frames and scrambles the packet of n bytes in pBuffer (command at 4, payload at 8) in place.
    // nCapacity is the buffer's size as the caller states it. Returns the bytes to send (n, or
    // n + 4 for the first packet), or 0 with nothing changed when n < 8, n + 8 > nCapacity or
    // n > 16392.
    size_t ScramblePacket(BYTE* pBuffer, size_t n, size_t nCapacity);
    // Unscrambles and checks one received packet of n bytes in place; nBufferSize must cover the
    // pad up to the next multiple of 4. Returns n when valid, 0 otherwise (nothing sent yet,
    // n outside 8..16392, wPacketSize not n, buffer too small, wrong check code).
    size_t DecryptBuffer(BYTE* pBuffer, size_t n, size_t nBufferSize);

    // Builds a whole packet (command and payload) in pOut and scrambles it with a capacity of
    // min(nOutSize, 16384). Returns the bytes to send, or 0 with nothing changed.
    size_t EncodePacket(WORD wMainCmdID, WORD wSubCmdID, const void* pData, size_t nDataSize,
                        BYTE* pOut, size_t nOutSize);
    // DecryptBuffer, then the packet's parts. False when the packet is not valid.
    bool DecodePacket(BYTE* pBuffer, size_t n, size_t nBufferSize, tagPacketView& Packet);

private:
    static int DefaultRandom();

    DWORD m_dwSentPackets;
    RandomFunc m_pfnRandom;
};

// Server side: takes the connection key from the client's first packet and never sends before
// it; its own packets carry no key.
class CServerPacketCodec : public CPacketCodec {
public:
    CServerPacketCodec();

    // A new connection: rounds to 0, no key yet.
    void Reset();
    bool IsKeyed() const { return m_bKeyed; }
    DWORD GetConnectionKey() const { return m_dwConnectionKey; }

    // Unscrambles and checks one received packet of n bytes in place. The first packet must
    // carry the key (n >= 12): it is taken out, the rest moves down 4 bytes and wPacketSize is
    // lowered. nBufferSize must cover the pad of the resulting packet. Returns the size of the
    // plain packet, or 0 when it is not valid (then the connection should be dropped).
    size_t DecryptBuffer(BYTE* pBuffer, size_t n, size_t nBufferSize);
    // Frames and scrambles the packet of n bytes in place (no key inserted). Returns n, or 0
    // with nothing changed when not keyed yet, n outside 8..16392, or the pad does not fit.
    size_t ScramblePacket(BYTE* pBuffer, size_t n, size_t nBufferSize);

    // Builds and scrambles a whole packet in pOut; payload up to 16384 bytes.
    size_t EncodePacket(WORD wMainCmdID, WORD wSubCmdID, const void* pData, size_t nDataSize,
                        BYTE* pOut, size_t nOutSize);
    bool DecodePacket(BYTE* pBuffer, size_t n, size_t nBufferSize, tagPacketView& Packet);

private:
    bool m_bKeyed;
    DWORD m_dwConnectionKey;
};
