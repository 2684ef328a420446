#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "MD5.h"

namespace {

std::string Hex(const unsigned char digest[16]) {
    static const char kHex[] = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < 16; ++i) {
        s += kHex[digest[i] >> 4];
        s += kHex[digest[i] & 0x0F];
    }
    return s;
}

std::string Md5Hex(const std::string& text) {
    char out[33];
    std::memset(out, 'X', sizeof(out));
    MD5String(text.c_str(), out);
    EXPECT_EQ('\0', out[32]);
    return std::string(out);
}

struct Md5Case {
    std::string text;
    const char* digest;
};

}  // namespace

// The RFC 1321 test suite, plus lengths around the padding boundaries and non-ASCII bytes.
TEST(MD5String, KnownDigests) {
    const Md5Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},  // one padding block
        {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},  // length spills into a second block
        {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
        {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},  // exactly one data block
        {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435"},
        {std::string(119, 'a'), "8a7bd0732ed6a28ce75f6dabc90e1613"},
        {std::string(120, 'a'), "5f61c0ccad4cac44c75ff505e1f1e537"},
        {"\xE5\xAF\x86\xE7\xA0\x81", "a8105204604a0b11e916f3879aae3b0b"},  // UTF-8 bytes as stored
    };
    for (const Md5Case& c : cases) {
        EXPECT_EQ(c.digest, Md5Hex(c.text)) << "length " << c.text.size();
    }
}

TEST(MD5String, NullTextIsTheEmptyText) {
    char out[33];
    MD5String(nullptr, out);
    EXPECT_STREQ("d41d8cd98f00b204e9800998ecf8427e", out);
}

// Feeding in pieces must give the same digest as one call, for every split point,
// and Final must leave the object ready for the next digest.
TEST(CMD5, SplitUpdatesAndReuse) {
    unsigned char data[256];
    for (int i = 0; i < 256; ++i) data[i] = static_cast<unsigned char>(i);
    unsigned char digest[16];

    CMD5 md5;
    for (unsigned int split = 0; split <= 256; split += 7) {
        md5.Update(data, split);
        md5.Update(data + split, 0);
        md5.Update(data + split, 256 - split);
        md5.Final(digest);
        ASSERT_EQ("e2c865db4162bed963bfaa9ef6ac18f0", Hex(digest)) << "split at " << split;
    }

    md5.Update(reinterpret_cast<const unsigned char*>("abc"), 3);
    md5.Final(digest);
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", Hex(digest));
    md5.Final(digest);  // nothing fed since the last digest
    EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", Hex(digest));

    md5.Update(reinterpret_cast<const unsigned char*>("abc"), 3);
    md5.Init();  // discards what was fed
    md5.Final(digest);
    EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", Hex(digest));
}

// One million "a", fed in uneven pieces: the bit count crosses many blocks.
TEST(CMD5, MillionA) {
    const std::string chunk(1000, 'a');
    CMD5 md5;
    unsigned int fed = 0;
    for (unsigned int piece = 1; fed < 1000000; piece = piece % 997 + 1) {
        const unsigned int n = std::min(piece, 1000000 - fed);
        md5.Update(reinterpret_cast<const unsigned char*>(chunk.data()), n);
        fed += n;
    }
    unsigned char digest[16];
    md5.Final(digest);
    EXPECT_EQ("7707d6ae4e027c70eea2a935c2296f21", Hex(digest));
}
