// The room's user list: the user-come reader, the block reader and CUserManager.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "RecvPacketHelper.h"
#include "UserManager.h"

namespace {

// Builds user messages and block data byte by byte in little-endian order and checks how the two
// readers take them apart. Head lays out the 57 fixed bytes, AddBlock appends described blocks
// behind them, and ReadRoomUserData turns the result into a record. The CUserManager tests skip
// the wire and start from records made by User. The last test comes in two forms, chosen by
// NDEBUG, because its calls run into assertions only when those are compiled in.
void Put16(std::vector<BYTE>& v, size_t off, WORD x) {
    v[off] = BYTE(x);
    v[off + 1] = BYTE(x >> 8);
}
void Put32(std::vector<BYTE>& v, size_t off, DWORD x) {
    for (int i = 0; i < 4; ++i) v[off + i] = BYTE(x >> (8 * i));
}
void Put64(std::vector<BYTE>& v, size_t off, int64 x) {
    // The cast to unsigned keeps the right shift well defined for a negative score, whose bytes
    // come out in two's complement.
    for (int i = 0; i < 8; ++i) v[off + i] = BYTE(static_cast<uint64_t>(x) >> (8 * i));
}

// A 57-byte head written byte by byte at the offsets of the wire record.
std::vector<BYTE> Head(DWORD dwUserID = 0x01020304) {
    std::vector<BYTE> v(57, 0xEE);  // the unread fields are filled with noise
    Put32(v, 0, 0x0A0B0C0D);        // game id
    Put32(v, 4, dwUserID);
    Put16(v, 8, 0x1122);            // face
    v[14] = 1;                      // gender
    v[15] = 6;                      // class
    Put16(v, 16, 7);                // table
    Put16(v, 18, 0xFFFF);           // chair
    v[20] = 3;                      // status
    Put64(v, 21, -1234567890123LL);
    Put64(v, 29, 0x0102030405060708LL);
    return v;
}

// A block is its data size, its type and then the data, and the size leaves out those first 4
// bytes: type 3 with A1 A2 becomes 02 00 03 00 A1 A2.
void AddBlock(std::vector<BYTE>& v, WORD wDescribe, const std::vector<BYTE>& data) {
    const size_t off = v.size();
    v.resize(off + 4);
    Put16(v, off, WORD(data.size()));
    Put16(v, off + 2, wDescribe);
    v.insert(v.end(), data.begin(), data.end());
}

std::vector<BYTE> Text(const std::string& s) { return std::vector<BYTE>(s.begin(), s.end()); }

tagRoomUserData User(DWORD id, WORD table, WORD chair) {
    tagRoomUserData u{};
    u.dwUserID = id;
    u.wTableID = table;
    u.wChairID = chair;
    u.lScore = id * 10;
    return u;
}

}  // namespace

TEST(RecvPacketHelper, ReadsWholeBlocksAndStopsAtTheFirstThatDoesNotFit) {
    std::vector<BYTE> data;
    AddBlock(data, 3, {0xA1, 0xA2});
    AddBlock(data, 9, {});
    AddBlock(data, 10, {0xB1, 0xB2, 0xB3});
    // The blocks take 6 + 4 + 7 = 17 bytes. Cutting 1 leaves the third block short of data;
    // cutting 5 leaves 12 bytes, the first two blocks and half a descriptor.
    const size_t whole = data.size();

    struct Case {
        const char* name;
        size_t size;         // bytes of the data handed to the helper
        int blocksRead;      // blocks returned before {0, 0}
    } cases[] = {
        {"all", whole, 3},
        {"last block's data cut", whole - 1, 2},
        {"last descriptor cut", whole - 3 - 2, 2},
        {"nothing", 0, 0},
        {"only 3 bytes", 3, 0},
    };
    for (const Case& c : cases) {
        CRecvPacketHelper helper(data.data(), WORD(c.size));
        tagDescribeBlock d;
        int n = 0;
        while (true) {
            void* p = helper.GetData(d);
            // The end is marked by a describe value of 0 and not by a null pointer, because an
            // empty block returns null too.
            if (d.wDataDescribe == 0) {
                EXPECT_EQ(p, nullptr) << c.name;
                EXPECT_EQ(d.wDataSize, 0) << c.name;
                break;
            }
            ++n;
            if (n == 1) {
                EXPECT_EQ(d.wDataSize, 2) << c.name;
                EXPECT_EQ(p, data.data() + 4) << c.name;
            }
            if (n == 2) {
                EXPECT_EQ(p, nullptr) << c.name;  // empty block: no data pointer
            }
            if (n == 3) {
                EXPECT_EQ(static_cast<BYTE*>(p)[2], 0xB3) << c.name;
            }
        }
        EXPECT_EQ(n, c.blocksRead) << c.name;
        // The end stays the end.
        EXPECT_EQ(helper.GetData(d), nullptr) << c.name;
        EXPECT_EQ(d.wDataDescribe, 0) << c.name;
    }
}

TEST(ReadRoomUserData, CopiesEveryHeadFieldFromItsOffset) {
    std::vector<BYTE> msg = Head();
    AddBlock(msg, DTP_USER_NICKNAME, Text(std::string("玩家一号") + '\0'));
    tagRoomUserData u;
    std::memset(&u, 0x55, sizeof(u));
    ASSERT_TRUE(ReadRoomUserData(msg.data(), WORD(msg.size()), u));
    EXPECT_EQ(u.dwGameID, 0x0A0B0C0Du);
    EXPECT_EQ(u.dwUserID, 0x01020304u);
    EXPECT_EQ(u.wFaceID, 0x1122);
    EXPECT_EQ(u.wGender, 1);
    EXPECT_EQ(u.cbUserClass, 6);
    EXPECT_EQ(u.wTableID, 7);
    EXPECT_EQ(u.wChairID, 0xFFFF);
    EXPECT_EQ(u.cbUserStatus, 3);
    EXPECT_EQ(u.lScore, -1234567890123LL);
    EXPECT_EQ(u.lBankScore, 0x0102030405060708LL);
    EXPECT_STREQ(u.szNickName, "玩家一号");

    tagRoomUserData untouched = User(9, 1, 1);
    // One byte short of the 57-byte head, the call fails and leaves the record as it was.
    EXPECT_FALSE(ReadRoomUserData(msg.data(), 56, untouched));
    EXPECT_EQ(untouched.dwUserID, 9u);
    EXPECT_FALSE(ReadRoomUserData(nullptr, 57, untouched));
}

TEST(ReadRoomUserData, NicknameBlocks) {
    // A name block of 32 bytes is the longest one taken, and its last byte gives way to the
    // terminator, which leaves 31. A longer block is skipped, so a name read before it stays.
    const std::string s32(32, 'x');
    struct Case {
        const char* name;
        std::vector<std::pair<WORD, std::vector<BYTE>>> blocks;
        bool cutLast;  // drop the last byte of the message
        std::string nick;
    } cases[] = {
        {"no extension data", {}, false, ""},
        {"32 bytes keep 31", {{10, Text(s32)}}, false, std::string(31, 'x')},
        {"33 bytes are ignored", {{10, Text(s32 + "y")}}, false, ""},
        {"33 bytes leave an earlier name", {{10, Text("abc")}, {10, Text(s32 + "y")}}, false, "abc"},
        {"other types skipped", {{7, Text("zzzz")}, {10, Text("bob")}}, false, "bob"},
        {"describe 0 ends the data", {{0, Text("q")}, {10, Text("bob")}}, false, ""},
        {"a cut block ends reading", {{10, Text("ann")}, {10, Text("bob")}}, true, "ann"},
        {"empty name block", {{10, {}}}, false, ""},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> msg = Head();
        for (const auto& b : c.blocks) AddBlock(msg, b.first, b.second);
        // The last descriptor then promises 3 bytes with 2 left, so bob is not read and ann
        // remains.
        if (c.cutLast) msg.pop_back();
        // Nothing is written to u beforehand, so the cases that expect an empty name depend on the
        // reader clearing szNickName itself.
        tagRoomUserData u;
        ASSERT_TRUE(ReadRoomUserData(msg.data(), WORD(msg.size()), u)) << c.name;
        EXPECT_EQ(std::string(u.szNickName), c.nick) << c.name;
    }
}

TEST(UserManager, AddKeepsTheFirstRecordOfAUser) {
    CUserManager users;
    tagRoomUserData* a = users.AddUserItem(User(1, 0, 0));
    tagRoomUserData* b = users.AddUserItem(User(2, 0, 1));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    tagRoomUserData again = User(1, 5, 5);
    std::strcpy(again.szNickName, "new");
    // The second add hands back the stored record and drops the new table and name, so changes to
    // a known user have to go through the update methods.
    EXPECT_EQ(users.AddUserItem(again), a);
    EXPECT_EQ(a->wTableID, 0);
    EXPECT_STREQ(a->szNickName, "");
    EXPECT_EQ(users.GetUserCount(), 2u);
    // Records are owned copies whose addresses survive later additions.
    for (DWORD id = 3; id < 100; ++id) users.AddUserItem(User(id, 1, WORD(id)));
    EXPECT_EQ(users.EnumUserItem(0), a);
    EXPECT_EQ(users.EnumUserItem(1), b);
    EXPECT_EQ(users.FindUserByUserID(2), b);
}

TEST(UserManager, LookupsCompareTableAndChairExactly) {
    CUserManager users;
    tagRoomUserData* standing = users.AddUserItem(User(1, 4, 0xFFFF));
    tagRoomUserData* seated = users.AddUserItem(User(2, 4, 2));
    users.AddUserItem(User(3, 4, 2));  // a second user at the same seat: the first one wins
    EXPECT_EQ(users.FindUserByTableChair(4, 0xFFFF), standing);
    EXPECT_EQ(users.FindUserByTableChair(4, 2), seated);
    // 0xFFFF is no wildcard: user 1 has that chair, but at table 4, so this pair matches nobody.
    EXPECT_EQ(users.FindUserByTableChair(0xFFFF, 0xFFFF), nullptr);
    EXPECT_EQ(users.FindUserByTableChair(2, 4), nullptr);
    EXPECT_EQ(users.FindUserByUserID(42), nullptr);
}

TEST(UserManager, UpdateDeleteAndClear) {
    CUserManager users;
    tagRoomUserData* a = users.AddUserItem(User(1, 0, 0));
    users.AddUserItem(User(2, 0, 1));
    users.AddUserItem(User(3, 0, 2));

    const int64 score = -77;
    EXPECT_TRUE(users.UpdateUserItemScore(a, &score));
    EXPECT_EQ(a->lScore, -77);
    const tagUserStatus status = {9, 3, 4};
    // The initializer's order is table, chair, status. The change is made in the stored record, so
    // the lookup below finds the user at the new seat at once.
    EXPECT_TRUE(users.UpdateUserItemStatus(a, &status));
    EXPECT_EQ(a->wTableID, 9);
    EXPECT_EQ(a->wChairID, 3);
    EXPECT_EQ(a->cbUserStatus, 4);
    EXPECT_EQ(users.FindUserByTableChair(9, 3), a);

    EXPECT_FALSE(users.DeleteUserItemByUserID(42));
    EXPECT_FALSE(users.DeleteUserItem(nullptr));
    EXPECT_EQ(users.GetUserCount(), 3u);
    tagRoomUserData stranger = User(2, 0, 0);  // a copy: deletion goes by user id
    EXPECT_TRUE(users.DeleteUserItem(&stranger));
    EXPECT_EQ(users.FindUserByUserID(2), nullptr);
    EXPECT_FALSE(users.DeleteUserItem(&stranger));
    // Deleting user 2 moves user 3 from index 2 to 1, so an index must not be kept across a
    // deletion.
    EXPECT_EQ(users.EnumUserItem(1)->dwUserID, 3u);  // order of the rest kept

    EXPECT_TRUE(users.ClearUserItems());
    EXPECT_EQ(users.GetUserCount(), 0u);
    EXPECT_EQ(users.FindUserByUserID(1), nullptr);
}

#ifndef NDEBUG
TEST(UserManagerDeathTest, ProgrammingErrorsAssert) {
    CUserManager users;
    tagRoomUserData* a = users.AddUserItem(User(1, 0, 0));
    // The patterns match the assertion text. GCC and Clang expand NULL to __null, so these
    // patterns are tied to that spelling.
    EXPECT_DEATH(users.UpdateUserItemScore(a, nullptr), "pUserScore!=__null");
    EXPECT_DEATH(users.UpdateUserItemStatus(a, nullptr), "pUserStatus!=__null");
    // Index 1 is one past the only user. EXPECT_DEATH takes a regular expression, hence the
    // escaped parentheses.
    EXPECT_DEATH(users.EnumUserItem(1), "m_vecUserData.size\\(\\) > wEnumIndex");
}
#else
TEST(UserManager, ProgrammingErrorsAreHarmlessWithoutAssertions) {
    CUserManager users;
    tagRoomUserData* a = users.AddUserItem(User(1, 0, 0));
    // With assertions compiled out, a null pointer leaves the record alone and the call still
    // returns true, so the score stays at 1 * 10.
    EXPECT_TRUE(users.UpdateUserItemScore(a, nullptr));
    EXPECT_TRUE(users.UpdateUserItemStatus(a, nullptr));
    EXPECT_EQ(users.EnumUserItem(1), nullptr);
    EXPECT_EQ(a->lScore, 10);
}
#endif
