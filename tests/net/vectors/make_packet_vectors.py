#!/usr/bin/env python3
"""Independent model of the TCP packet format, used to work out the fixed byte
vectors pasted into tests/net/packet_codec_test.cpp and tests/net/tcp_socket_test.cpp.

Run: python3 tests/net/vectors/make_packet_vectors.py
It prints the header tests/net/vectors/packet_vectors.h; nothing in the build runs it:
    python3 tests/net/vectors/make_packet_vectors.py > tests/net/vectors/packet_vectors.h
With --fuzz-seeds DIR it writes the seed corpus of fuzz/packet_decoder.cpp instead:
    python3 tests/net/vectors/make_packet_vectors.py --fuzz-seeds fuzz/corpus/packet_decoder
"""

MASK = 0x3C96E1B7

SEND = [(b * 167 + 13) % 256 for b in range(256)]
RECV = [0] * 256
for i, v in enumerate(SEND):
    RECV[v] = i
assert sorted(SEND) == list(range(256))


def next_seed(x):
    return (((x & 0xFFFF) * 241103 + 2533101) & 0xFFFFFFFF) >> 16


def key_step(w):
    return ((next_seed(w >> 16) << 16) | next_seed(w & 0xFFFF)) ^ MASK


def le16(v):
    return bytes([v & 0xFF, (v >> 8) & 0xFF])


def le32(v):
    return bytes([(v >> s) & 0xFF for s in (0, 8, 16, 24)])


def word(buf, off):
    return buf[off] | buf[off + 1] << 8 | buf[off + 2] << 16 | buf[off + 3] << 24


class Side:
    """One end of a connection: a send chain and a receive chain."""

    def __init__(self):
        self.send_round = 0
        self.recv_round = 0
        self.send_key = None
        self.recv_key = None

    def scramble(self, main, sub, payload, first_key=None):
        """Frame and scramble; first_key makes it the client's first packet."""
        plain = le16(main) + le16(sub) + bytes(payload)
        n = 4 + len(plain)
        total = 0
        body = bytearray()
        for b in plain:
            total = (total + b) & 0xFF
            body.append(SEND[(b + self.send_round) & 0xFF])
            self.send_round = (self.send_round + 3) & 0xFF
        pad = (4 - len(body) % 4) % 4
        body += bytes(pad)
        key = first_key if first_key is not None else self.send_key
        if first_key is not None:
            self.send_key = self.recv_key = first_key
        for off in range(0, len(body), 4):
            w = word(body, off) ^ key
            body[off:off + 4] = le32(w)
            key = key_step(w)
        self.send_key = key
        body = bytes(body[:len(body) - pad])
        check = (-total) & 0xFF
        if first_key is not None:
            n += 4
            body = body[:4] + le32(first_key) + body[4:]
        return bytes([5, check]) + le16(n) + body

    def unscramble(self, packet, expect_key=False):
        """Returns (main, sub, payload) or None when the check code fails."""
        packet = bytearray(packet)
        assert packet[0] == 5
        n = packet[2] | packet[3] << 8
        assert n == len(packet)
        if expect_key:
            key = word(packet, 8)
            self.send_key = self.recv_key = key
            del packet[8:12]
            n -= 4
        pad = (4 - n % 4) % 4
        body = bytearray(packet[4:]) + bytes(pad)
        key = self.recv_key
        for off in range(0, len(body), 4):
            if pad and off + 4 == len(body):
                # The pad bytes the peer XORed are the key's upper bytes.
                body[4 - pad + off:off + 4] = le32(key)[4 - pad:]
            w = word(body, off)
            nxt = key_step(w)
            body[off:off + 4] = le32(w ^ key)
            key = nxt
        self.recv_key = key
        total = packet[1]
        plain = bytearray()
        for b in body[:n - 4]:
            v = (RECV[b] - self.recv_round) & 0xFF
            self.recv_round = (self.recv_round + 3) & 0xFF
            plain.append(v)
            total = (total + v) & 0xFF
        if total != 0:
            return None
        return (plain[0] | plain[1] << 8, plain[2] | plain[3] << 8, bytes(plain[4:]))


def conn_key(r):
    return ((next_seed(0) << 16) | next_seed(r & 0xFFFF)) ^ MASK


def cpp(name, data):
    body = ", ".join("0x%02X" % b for b in data)
    lines, line = [], ""
    for tok in body.split(", "):
        if len(line) + len(tok) + 2 > 96:
            lines.append(line.rstrip())
            line = ""
        line += tok + ", "
    lines.append(line.rstrip().rstrip(","))
    print("inline const std::vector<BYTE> %s = {\n    %s};" % (name, "\n    ".join(lines)))


def main():
    print("// Written by tests/net/vectors/make_packet_vectors.py from its own model of the")
    print("// packet format; regenerate rather than edit.")
    print("#pragma once")
    print()
    print("#include <vector>")
    print()
    print('#include "BaseTypes.h"')
    print()
    print("namespace packet_vectors {")
    print()
    print("// NextSeed / key step")
    for x in (0, 1, 0x1234, 0xFFFF):
        print("// NextSeed(0x%04X) = %d" % (x, next_seed(x)))
    for w in (0, 0x12345678, 0xFFFFFFFF):
        print("// KeyStep(0x%08X) = 0x%08X" % (w, key_step(w)))
    for r in (0, 1, 2, 12345, 0x1234):
        print("// connection key r=%d: 0x%08X" % (r, conn_key(r)))
    print("// check code of command (3,14) alone: 0x%02X" % ((-(3 + 14)) & 0xFF))

    # Client conversation with rand() = 0x1234.
    R = 0x1234
    client = Side()
    server = Side()
    a1 = client.scramble(100, 2, [1, 2, 3, 4, 5], first_key=conn_key(R))
    a2 = client.scramble(3, 14, [])
    a3 = client.scramble(1, 2, b"abc")
    print("// client packets, rand() = 0x%04X, key 0x%08X" % (R, conn_key(R)))
    cpp("kClientFirst", a1)      # (100,2) payload 01..05
    cpp("kClientSecond", a2)     # (3,14) no payload
    cpp("kClientThird", a3)      # (1,2) "abc"
    assert server.unscramble(a1, expect_key=True) == (100, 2, bytes([1, 2, 3, 4, 5]))
    assert server.unscramble(a2) == (3, 14, b"")
    assert server.unscramble(a3) == (1, 2, b"abc")

    # Server -> client packets after kClientFirst and kClientSecond were sent.
    client = Side()
    server = Side()
    client.scramble(100, 2, [1, 2, 3, 4, 5], first_key=conn_key(R))
    client.scramble(3, 14, [])
    server.send_key = server.recv_key = conn_key(R)
    b = []
    b.append(server.scramble(0, 1, [0x11, 0x22, 0x33, 0x44, 0x55, 0x66]))  # keep-alive
    b.append(server.scramble(2, 101, [0x7F]))                 # 9 bytes, 3 pad
    b.append(server.scramble(3, 100, [0x80, 0x81]))           # 10 bytes, 2 pad
    b.append(server.scramble(3, 101, [0xFD, 0xFE, 0xFF]))     # 11 bytes, 1 pad
    b.append(server.scramble(200, 5, []))                     # 8 bytes
    b.append(server.scramble(200, 6, [9, 8, 7, 6]))           # 12 bytes
    b.append(server.scramble(0, 2, [0xAA]))                   # control, dropped
    b.append(server.scramble(1, 100, b"split-me-over-two-reads"))
    names = ["kServerKeepAlive", "kServerPad3", "kServerPad2", "kServerPad1",
             "kServerEmpty", "kServerWord", "kServerControl2", "kServerSplit"]
    print("// server packets, in this order, after kClientFirst and kClientSecond")
    for name, pkt in zip(names, b):
        cpp(name, pkt)
    # Each decodes on the client side in turn.
    dec = [client.unscramble(p) for p in b[:1]]
    # The client echoes the keep-alive at once, before the later packets.
    echo = client.scramble(0, 1, [0x11, 0x22, 0x33, 0x44, 0x55, 0x66])
    dec += [client.unscramble(p) for p in b[1:]]
    assert all(d is not None for d in dec)
    cpp("kClientKeepAliveEcho", echo)
    # The echo decodes on the server after kClientFirst/kClientSecond.
    srv = Side()
    srv.unscramble(a1, expect_key=True)
    srv.unscramble(a2)
    assert srv.unscramble(echo) == (0, 1, bytes([0x11, 0x22, 0x33, 0x44, 0x55, 0x66]))

    # Bad packets, each sent as the first server packet after kClientFirst/kClientSecond.
    bad_check = bytearray(b[1]); bad_check[1] = (bad_check[1] + 1) & 0xFF
    bad_kind = bytearray(b[1]); bad_kind[0] = 4
    cpp("kBadCheckCode", bad_check)
    cpp("kBadKind", bad_kind)
    cpp("kBadSizeSmall", bytes([5, 0, 7, 0, 0, 0, 0, 0]))
    cpp("kBadSizeLarge", bytes([5, 0]) + le16(16393) + bytes(4))
    c2 = Side(); c2.recv_key = conn_key(R)
    assert c2.unscramble(bad_check) is None
    print()
    print("}  // namespace packet_vectors")


def keyed_pair(r=0x1234):
    """A client that sent (100,2) 01..05 and (3,14), and the server that read them."""
    client, server = Side(), Side()
    a1 = client.scramble(100, 2, [1, 2, 3, 4, 5], first_key=conn_key(r))
    a2 = client.scramble(3, 14, [])
    server.unscramble(a1, expect_key=True)
    server.unscramble(a2)
    return client, server, a1 + a2


def write_fuzz_seeds(out_dir):
    import os
    import struct
    os.makedirs(out_dir, exist_ok=True)

    def put(name, data):
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(data)

    # Mode byte first: 0 client stream, 1 server stream, 2 user-come reader, 3 round trip.
    _, server, _ = keyed_pair()
    batch = b"".join([server.scramble(0, 1, [0x11, 0x22, 0x33]), server.scramble(2, 101, [0x7F]),
                      server.scramble(3, 100, [0x80, 0x81]), server.scramble(200, 5, []),
                      server.scramble(0, 2, [0xAA])])
    put("client_batch", b"\x00" + batch)

    head = struct.pack("<IIH4sBBHHBqq20s", 5000, 42, 3, b"\xee" * 4, 1, 6, 7, 2, 2, 1000, -5, bytes(20))
    nick = b"Alice\0"
    user = (head + struct.pack("<HH", 5, 3) + b"hello" + struct.pack("<HH", len(nick), 10) + nick +
            struct.pack("<HH", 0, 0))
    _, server, _ = keyed_pair()
    put("client_user_come", b"\x00" + server.scramble(3, 100, user) + server.scramble(3, 100, user[:60]))

    client, _, sent = keyed_pair()
    put("server_stream", b"\x01" + sent + client.scramble(1, 2, b"abc"))
    put("user_come", b"\x02" + user)
    put("round_trip", b"\x03" + b"".join(struct.pack("<H", n) + bytes((i * 7) & 255 for i in range(n))
                                          for n in (0, 1, 2, 3, 4, 17, 300)))


if __name__ == "__main__":
    import sys
    if len(sys.argv) == 3 and sys.argv[1] == "--fuzz-seeds":
        write_fuzz_seeds(sys.argv[2])
    else:
        main()
