// Wire format of the packet codec, pinned with byte vectors from an independent model
// (tests/net/vectors/make_packet_vectors.py).
#include <gtest/gtest.h>

#include <vector>

#include "PacketCodec.h"
#include "vectors/packet_vectors.h"

using namespace packet_vectors;

namespace {

// Fixes the connection key at 0x3CB0A2A9, the value the key tests below list for 0x1234. The
// expected client packets depend on it.
const int kFixedRandom = 0x1234;
int FixedRandom() { return kFixedRandom; }

// Owns its payload bytes, so a result stays valid after the buffer it was decoded from is gone.
struct Decoded {
    WORD wMain;
    WORD wSub;
    std::vector<BYTE> payload;
};

bool operator==(const Decoded& a, const Decoded& b) {
    return a.wMain == b.wMain && a.wSub == b.wSub && a.payload == b.payload;
}

std::ostream& operator<<(std::ostream& os, const Decoded& d) {
    os << "(" << d.wMain << "," << d.wSub << ") " << d.payload.size() << " bytes:";
    // The cast prints each byte as a number instead of a character.
    for (BYTE b : d.payload) os << " " << int(b);
    return os;
}

// Encoding advances the codec's state, so the order of calls matters even where the result is
// dropped. A refused packet has length 0 and comes back as an empty vector.
std::vector<BYTE> Encode(CClientPacketCodec& codec, WORD main, WORD sub, const std::vector<BYTE>& payload) {
    std::vector<BYTE> buf(TCP_WORK_BUFFER);
    const size_t n = codec.EncodePacket(main, sub, payload.data(), payload.size(), buf.data(), buf.size());
    buf.resize(n);
    return buf;
}

std::vector<BYTE> Encode(CServerPacketCodec& codec, WORD main, WORD sub, const std::vector<BYTE>& payload) {
    std::vector<BYTE> buf(TCP_WORK_BUFFER);
    const size_t n = codec.EncodePacket(main, sub, payload.data(), payload.size(), buf.data(), buf.size());
    buf.resize(n);
    return buf;
}

// Decodes a copy of one wire packet; an empty optional-like result (wMain 0xFFFF) on failure.
template <class Codec>
Decoded Decode(Codec& codec, const std::vector<BYTE>& wire) {
    // Decoding works in place and may need room behind the packet for the pad, hence a full work
    // buffer and a copy that leaves the shared vectors unchanged. The wire bytes must fit in
    // TCP_WORK_BUFFER.
    std::vector<BYTE> buf(TCP_WORK_BUFFER);
    std::copy(wire.begin(), wire.end(), buf.begin());
    tagPacketView view;
    // Command 0xFFFF marks failure; no packet in these tests uses it as a real command.
    if (!codec.DecodePacket(buf.data(), wire.size(), buf.size(), view)) return {0xFFFF, 0xFFFF, {}};
    return {view.wMainCmdID, view.wSubCmdID, std::vector<BYTE>(view.pData, view.pData + view.wDataSize)};
}

// A client that has sent kClientFirst and kClientSecond.
CClientPacketCodec KeyedClient() {
    CClientPacketCodec client;
    client.SetRandomSource(FixedRandom);
    // Both results are dropped: the calls are made to bring the keys to the state in which the
    // server's packets can be decoded.
    Encode(client, 100, 2, {1, 2, 3, 4, 5});
    Encode(client, 3, 14, {});
    return client;
}

// A server that has received kClientFirst and kClientSecond.
CServerPacketCodec KeyedServer() {
    CServerPacketCodec server;
    // The first packet supplies the connection key and the second advances the receive state, so
    // neither can be left out or swapped.
    Decode(server, kClientFirst);
    Decode(server, kClientSecond);
    return server;
}

const std::vector<BYTE> kKeepAlivePayload = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};

}  // namespace

TEST(PacketCodecTables, SendTableIsThePermutationAndRecvTableItsInverse) {
    for (int b = 0; b < 256; ++b) {
        // 167 is odd, so the formula maps the 256 byte values to 256 different ones: 0 gives 13, 1
        // gives 180, 2 gives 347 - 256 = 91.
        EXPECT_EQ(SendSubstTable[b], (b * 167 + 13) % 256) << b;
        EXPECT_EQ(RecvSubstTable[SendSubstTable[b]], b) << b;
    }
}

TEST(PacketCodecKeys, SeedKeyStepAndConnectionKeyKnownAnswers) {
    // Only the low 16 bits count: 0x10001 gives 42, the same as 1.
    struct { DWORD x; WORD seed; } seeds[] = {{0, 38}, {1, 42}, {0x1234, 17182}, {0xFFFF, 44529}, {0x10001, 42}};
    for (auto& c : seeds) EXPECT_EQ(CPacketCodec::NextSeed(c.x), c.seed) << c.x;

    struct { DWORD w; DWORD key; } steps[] = {
        {0x00000000, 0x3CB0E191}, {0x12345678, 0x7F88DFF4}, {0xFFFFFFFF, 0x91674C46}};
    for (auto& c : steps) EXPECT_EQ(CPacketCodec::NextKey(c.w), c.key) << std::hex << c.w;

    // The upper half of the random number is ignored here too: 0x7FFF1234 and 0x1234 give the same
    // key. For 0 the key equals NextKey(0).
    struct { DWORD r; DWORD key; } keys[] = {
        {0, 0x3CB0E191}, {1, 0x3CB0E19D}, {12345, 0x3CB05038}, {0x1234, 0x3CB0A2A9}, {0x7FFF1234, 0x3CB0A2A9}};
    for (auto& c : keys) EXPECT_EQ(CPacketCodec::MakeConnectionKey(c.r), c.key) << c.r;
}

TEST(PacketCodecClient, PacketsMatchTheIndependentModel) {
    CClientPacketCodec client;
    client.SetRandomSource(FixedRandom);

    const std::vector<BYTE> first = Encode(client, 100, 2, {1, 2, 3, 4, 5});
    EXPECT_EQ(first, kClientFirst);
    // The first packet carries the key in plain at 8..11 and counts it in its size.
    ASSERT_EQ(first.size(), 17u);
    // 8 header bytes, 4 key bytes and 5 payload bytes make 17.
    EXPECT_EQ(ReadWordLE(&first[2]), 17);
    EXPECT_EQ(ReadDwordLE(&first[8]), 0x3CB0A2A9u);
    EXPECT_EQ(client.GetSentPackets(), 1u);

    // Header only: no key any more; check code of (3,14) is -(3+14).
    const std::vector<BYTE> second = Encode(client, 3, 14, {});
    EXPECT_EQ(second, kClientSecond);
    // -17 as a byte is 256 - 17 = 239, or 0xEF.
    EXPECT_EQ(second[1], 0xEF);

    // Matches only if the two packets before it advanced the send state correctly.
    EXPECT_EQ(Encode(client, 1, 2, {'a', 'b', 'c'}), kClientThird);
}

// Each refusal returns 0 and must leave the packet count and keys alone, which the final encode
// proves by still producing the first-packet vector.
TEST(PacketCodecClient, RefusedPacketChangesNothing) {
    CClientPacketCodec client;
    client.SetRandomSource(FixedRandom);
    std::vector<BYTE> buf(TCP_WORK_BUFFER);
    const std::vector<BYTE> big(TCP_MAX_SEND_PAYLOAD + 1, 0x5A);

    EXPECT_EQ(client.EncodePacket(1, 1, big.data(), big.size(), buf.data(), buf.size()), 0u);
    EXPECT_EQ(client.ScramblePacket(buf.data(), 7, 16384), 0u);       // shorter than the header
    // One byte too many: 16377 + 8 = 16385, while 16376 would just fit in 16384.
    EXPECT_EQ(client.ScramblePacket(buf.data(), 16377, 16384), 0u);   // n + 8 over the capacity
    // The capacity is ample here (16393 + 8 = 16401), so only the packet size limit can refuse it.
    EXPECT_EQ(client.ScramblePacket(buf.data(), 16393, 20000), 0u);   // over 16392
    EXPECT_EQ(client.EncodePacket(1, 1, nullptr, 4, buf.data(), buf.size()), 0u);
    EXPECT_EQ(client.EncodePacket(1, 1, big.data(), 8, buf.data(), 23), 0u);  // 16 + 8 > 23
    EXPECT_EQ(client.GetSentPackets(), 0u);

    // Still a first packet with the same key and rounds as a fresh codec.
    EXPECT_EQ(Encode(client, 100, 2, {1, 2, 3, 4, 5}), kClientFirst);
}

TEST(PacketCodecClient, LargestPayloadFitsTheWorkBuffer) {
    CClientPacketCodec client;
    client.SetRandomSource(FixedRandom);
    CServerPacketCodec server;
    std::vector<BYTE> payload(TCP_MAX_SEND_PAYLOAD);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = BYTE(i * 7);

    // A fresh client is needed because only the first packet carries the key: 8 + 4 + 16368 =
    // 16380 bytes.
    const std::vector<BYTE> wire = Encode(client, 200, 1, payload);
    ASSERT_EQ(wire.size(), 16380u);  // 16376 plus the key
    EXPECT_EQ(Decode(server, wire), (Decoded{200, 1, payload}));
}

TEST(PacketCodecClient, ServerPacketsDecodeInOrderWithPadRebuilt) {
    CClientPacketCodec client = KeyedClient();

    // Each packet decodes only in its turn, since every decode advances the receive key; leaving
    // one out would break those after it.
    EXPECT_EQ(Decode(client, kServerKeepAlive), (Decoded{0, 1, kKeepAlivePayload}));
    // The echo goes out before anything later is read.
    EXPECT_EQ(Encode(client, 0, 1, kKeepAlivePayload), kClientKeepAliveEcho);

    // The names give the bytes missing to a multiple of four: 8 + 1 = 9 needs 3 to reach 12. The
    // pad is not sent, so the receiver has to rebuild it.
    EXPECT_EQ(Decode(client, kServerPad3), (Decoded{2, 101, {0x7F}}));
    EXPECT_EQ(Decode(client, kServerPad2), (Decoded{3, 100, {0x80, 0x81}}));
    EXPECT_EQ(Decode(client, kServerPad1), (Decoded{3, 101, {0xFD, 0xFE, 0xFF}}));
    EXPECT_EQ(Decode(client, kServerEmpty), (Decoded{200, 5, {}}));
    EXPECT_EQ(Decode(client, kServerWord), (Decoded{200, 6, {9, 8, 7, 6}}));
    EXPECT_EQ(Decode(client, kServerControl2), (Decoded{0, 2, {0xAA}}));
    const std::string text = "split-me-over-two-reads";
    EXPECT_EQ(Decode(client, kServerSplit), (Decoded{1, 100, std::vector<BYTE>(text.begin(), text.end())}));
}

// Each block builds its own client, so keys disturbed by one failure cannot influence the next.
TEST(PacketCodecClient, RejectsBadPackets) {
    const Decoded kFailed{0xFFFF, 0xFFFF, {}};
    {
        CClientPacketCodec fresh;  // nothing sent yet: no key to undo the scrambling with
        EXPECT_EQ(Decode(fresh, kServerPad3), kFailed);
    }
    {
        CClientPacketCodec client = KeyedClient();
        EXPECT_EQ(Decode(client, kBadCheckCode), kFailed);
    }
    {
        CClientPacketCodec client = KeyedClient();
        std::vector<BYTE> buf(kServerPad3);
        // Gives the 9-byte packet room for its pad, so the call with length 10 fails on the length
        // and not on the capacity.
        buf.resize(16);
        EXPECT_EQ(client.DecryptBuffer(buf.data(), 10, buf.size()), 0u);  // wPacketSize says 9
        // The padded packet needs 12 bytes and the capacity is 11.
        EXPECT_EQ(client.DecryptBuffer(buf.data(), 9, 11), 0u);           // no room for the pad
        EXPECT_EQ(client.DecryptBuffer(buf.data(), 7, buf.size()), 0u);
        EXPECT_EQ(client.DecryptBuffer(nullptr, 9, 12), 0u);
        // None of these touched the keys: the real packet still decodes.
        EXPECT_EQ(Decode(client, kServerKeepAlive), (Decoded{0, 1, kKeepAlivePayload}));
    }
}

// An incomplete frame reports its size as soon as the 8 header bytes are there, so the reader
// knows how much to wait for; with fewer bytes or an invalid header the size stays 0. The limit is
// inclusive: bytes 0x08, 0x40 read as 0x4008 = 16392, which is accepted, while 16393 is not.
TEST(PacketCodecFrame, CheckFrameCases) {
    struct Case {
        const char* name;
        std::vector<BYTE> data;
        FrameStatus status;
        WORD size;
    } cases[] = {
        {"complete", kServerPad3, FRAME_COMPLETE, 9},
        {"two packets: the first", [] { auto v = kServerPad3; v.insert(v.end(), kServerPad2.begin(), kServerPad2.end()); return v; }(), FRAME_COMPLETE, 9},
        {"fewer than 8 bytes", std::vector<BYTE>(kServerPad3.begin(), kServerPad3.begin() + 7), FRAME_INCOMPLETE, 0},
        {"fewer than the size", std::vector<BYTE>(kServerPad3.begin(), kServerPad3.begin() + 8), FRAME_INCOMPLETE, 9},
        {"kind byte 4", kBadKind, FRAME_INVALID, 0},
        {"size 7", kBadSizeSmall, FRAME_INVALID, 0},
        {"size 16393", kBadSizeLarge, FRAME_INVALID, 0},
        {"size 16392 header", {5, 0, 0x08, 0x40, 0, 0, 0, 0}, FRAME_INCOMPLETE, 16392},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so a size left from the one before cannot pass for a result.
        WORD size = 0;
        EXPECT_EQ(CheckFrame(c.data.data(), c.data.size(), &size), c.status) << c.name;
        EXPECT_EQ(size, c.size) << c.name;
    }
}

TEST(PacketCodecServer, DecodesClientPacketsAndTakesTheKey) {
    CServerPacketCodec server;
    EXPECT_FALSE(server.IsKeyed());
    EXPECT_EQ(Decode(server, kClientFirst), (Decoded{100, 2, {1, 2, 3, 4, 5}}));
    EXPECT_TRUE(server.IsKeyed());
    // The same value the client wrote in plain into its first packet; the server has no other
    // source for it.
    EXPECT_EQ(server.GetConnectionKey(), 0x3CB0A2A9u);
    EXPECT_EQ(Decode(server, kClientSecond), (Decoded{3, 14, {}}));
    EXPECT_EQ(Decode(server, kClientThird), (Decoded{1, 2, {'a', 'b', 'c'}}));
}

// The packets must be encoded in the order the vectors were made, as each one advances the
// server's send key.
TEST(PacketCodecServer, EncodesTheModelsServerPackets) {
    CServerPacketCodec server = KeyedServer();
    EXPECT_EQ(Encode(server, 0, 1, kKeepAlivePayload), kServerKeepAlive);
    EXPECT_EQ(Encode(server, 2, 101, {0x7F}), kServerPad3);
    EXPECT_EQ(Encode(server, 3, 100, {0x80, 0x81}), kServerPad2);
    EXPECT_EQ(Encode(server, 3, 101, {0xFD, 0xFE, 0xFF}), kServerPad1);
    EXPECT_EQ(Encode(server, 200, 5, {}), kServerEmpty);
    EXPECT_EQ(Encode(server, 200, 6, {9, 8, 7, 6}), kServerWord);
    // The client's echo arrives after the two packets that keyed the server.
    CServerPacketCodec peer = KeyedServer();
    // This peer has sent nothing itself, so the echo decodes from the client's earlier packets
    // alone.
    EXPECT_EQ(Decode(peer, kClientKeepAliveEcho), (Decoded{0, 1, kKeepAlivePayload}));
}

TEST(PacketCodecServer, RefusesToSendUnkeyedAndRejectsAShortFirstPacket) {
    CServerPacketCodec server;
    std::vector<BYTE> buf(64);
    // 64 bytes are plenty for an empty packet, so the missing key is what refuses it.
    EXPECT_EQ(server.EncodePacket(1, 100, nullptr, 0, buf.data(), buf.size()), 0u);
    // A keyless 8-byte packet cannot be a client's first packet.
    std::vector<BYTE> wire(kClientSecond);
    wire.resize(16);
    // Refused without becoming keyed, so a later, proper first packet can still set the key.
    EXPECT_EQ(server.DecryptBuffer(wire.data(), 8, wire.size()), 0u);
    EXPECT_FALSE(server.IsKeyed());
    // Reset forgets the key.
    Decode(server, kClientFirst);
    server.Reset();
    EXPECT_FALSE(server.IsKeyed());
    // The packet that carries the key is accepted as a first packet again, which shows that the
    // receive state was reset along with the key.
    EXPECT_EQ(Decode(server, kClientFirst), (Decoded{100, 2, {1, 2, 3, 4, 5}}));
}

// Both directions over many sizes (every pad) and the largest payloads each way.
TEST(PacketCodecRoundTrip, EverySizeBothWays) {
    CClientPacketCodec client;
    CServerPacketCodec server;
    std::vector<size_t> sizes;
    // Sizes 0 to 40 pass through every remainder of four many times, and 1021 to 1024 do so once
    // more for larger packets.
    for (size_t n = 0; n <= 40; ++n) sizes.push_back(n);
    sizes.insert(sizes.end(), {1021, 1022, 1023, 1024, TCP_MAX_SEND_PAYLOAD});
    for (size_t n : sizes) {
        std::vector<BYTE> payload(n);
        // Mixing n into the bytes makes payloads of different sizes differ from their first byte
        // on, within a period of 256.
        for (size_t i = 0; i < n; ++i) payload[i] = BYTE(i * 31 + n);
        const WORD sub = WORD(n);
        // The client must go first in each round: its first packet, here with an empty payload,
        // keys the server, which could not encode the reply otherwise.
        EXPECT_EQ(Decode(server, Encode(client, 200, sub, payload)), (Decoded{200, sub, payload})) << n;
        EXPECT_EQ(Decode(client, Encode(server, 100, sub, payload)), (Decoded{100, sub, payload})) << n;
    }
    std::vector<BYTE> largest(TCP_MAX_PAYLOAD, 0xC3);
    EXPECT_EQ(Decode(client, Encode(server, 100, 1, largest)), (Decoded{100, 1, largest}));
    // One byte over the server's limit is refused, so Encode returns an empty vector.
    EXPECT_TRUE(Encode(server, 100, 1, std::vector<BYTE>(TCP_MAX_PAYLOAD + 1)).empty());
}
