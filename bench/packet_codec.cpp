// Framing, check code and scrambling of one packet each way, beside a memcpy of the same size.
// Client to server payloads: 1 KiB and 16368 bytes (the largest the client sends); server to
// client: 1 KiB and 16 KiB.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "PacketCodec.h"

namespace {

// Fills the payload with a fixed byte pattern, so every run encodes the same data: 7, 138, then
// 269 cut to 13. As 131 is odd, all 256 byte values appear before the pattern repeats.
std::vector<BYTE> Payload(size_t n) {
    std::vector<BYTE> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<BYTE>(i * 131 + 7);
    return v;
}

// A client and server that have exchanged the keyed first packet.
struct Pair {
    CClientPacketCodec client;
    CServerPacketCodec server;
    // The first packet has no payload, only the framing. Decoding it on the server moves both ends
    // on together, so the benchmarks time later packets and not this one.
    Pair() {
        BYTE buf[64];
        tagPacketView view;
        const size_t n = client.EncodePacket(1, 2, nullptr, 0, buf, sizeof(buf));
        server.DecodePacket(buf, n, sizeof(buf), view);
    }
};

void BM_ClientEncode(benchmark::State& state) {
    const std::vector<BYTE> payload = Payload(static_cast<size_t>(state.range(0)));
    Pair pair;
    std::vector<BYTE> out(TCP_WORK_BUFFER);
    // The codec is kept between iterations, so each packet is encoded from the state the one
    // before it left.
    for (auto _ : state) {
        const size_t n = pair.client.EncodePacket(200, 1, payload.data(), payload.size(), out.data(), out.size());
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(out.data());
    }
    // Only payload bytes count towards the throughput, not the framing added around them.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_ServerDecode(benchmark::State& state) {
    const std::vector<BYTE> payload = Payload(static_cast<size_t>(state.range(0)));
    Pair pair;
    std::vector<BYTE> wire(TCP_WORK_BUFFER);
    // Taken after the first packet and before the timed one, so each copy of it expects exactly
    // the packet encoded below.
    const CServerPacketCodec start = pair.server;
    const size_t n = pair.client.EncodePacket(200, 1, payload.data(), payload.size(), wire.data(), wire.size());
    std::vector<BYTE> work(TCP_WORK_BUFFER);
    for (auto _ : state) {
        CServerPacketCodec server = start;  // the same packet decodes only from the same state
        // Each decode gets a fresh copy of the encoded bytes, and wire stays as it was. This copy
        // and the codec's are inside the timed loop, so they are part of the figure.
        std::memcpy(work.data(), wire.data(), n);
        tagPacketView view;
        if (!server.DecodePacket(work.data(), n, work.size(), view)) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(view.pData);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_ServerEncode(benchmark::State& state) {
    const std::vector<BYTE> payload = Payload(static_cast<size_t>(state.range(0)));
    Pair pair;
    std::vector<BYTE> out(TCP_WORK_BUFFER);
    for (auto _ : state) {
        const size_t n = pair.server.EncodePacket(100, 1, payload.data(), payload.size(), out.data(), out.size());
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_ClientDecode(benchmark::State& state) {
    const std::vector<BYTE> payload = Payload(static_cast<size_t>(state.range(0)));
    Pair pair;
    std::vector<BYTE> wire(TCP_WORK_BUFFER);
    // The client as it stands before any server packet. The packet encoded next is the server's
    // first, so it must be decoded from this state each time.
    const CClientPacketCodec start = pair.client;
    const size_t n = pair.server.EncodePacket(100, 1, payload.data(), payload.size(), wire.data(), wire.size());
    std::vector<BYTE> work(TCP_WORK_BUFFER);
    for (auto _ : state) {
        CClientPacketCodec client = start;
        std::memcpy(work.data(), wire.data(), n);
        tagPacketView view;
        if (!client.DecodePacket(work.data(), n, work.size(), view)) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(view.pData);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_Memcpy(benchmark::State& state) {
    const std::vector<BYTE> payload = Payload(static_cast<size_t>(state.range(0)));
    std::vector<BYTE> out(payload.size());
    for (auto _ : state) {
        std::memcpy(out.data(), payload.data(), payload.size());
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler treat the copied bytes as read, so it can't drop the memcpy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

}  // namespace

BENCHMARK(BM_ClientEncode)->Arg(1024)->Arg(TCP_MAX_SEND_PAYLOAD);
BENCHMARK(BM_ServerDecode)->Arg(1024)->Arg(TCP_MAX_SEND_PAYLOAD);
BENCHMARK(BM_ServerEncode)->Arg(1024)->Arg(16384);
BENCHMARK(BM_ClientDecode)->Arg(1024)->Arg(16384);
// The larger size matches the server's packets and is 16 bytes above the client's largest, so
// compare with the client's by bytes per second, not by time.
BENCHMARK(BM_Memcpy)->Arg(1024)->Arg(16384);

BENCHMARK_MAIN();
