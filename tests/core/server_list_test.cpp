/*
 * Checks how the records of a server list message are counted, stored and ordered. Small helpers
 * build records with recognisable contents, the tests hand them to a CServerListManager, and its
 * public vectors are then read back. Kinds and servers replace the earlier list while types are
 * appended, and servers are also sorted by sort id. The record tests pin the byte layout, because
 * the payload is read directly as an array of these structures.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ServerListManager.h"

namespace {

// Zeroed first, and one byte less than the field is copied, so the name always ends with a zero.
// The port plays no part in sorting; the tests use it to tell the servers apart.
tagGameServer Server(WORD sortId, WORD port, const char* name) {
    tagGameServer s;
    std::memset(&s, 0, sizeof(s));
    s.wKindID = 2010;
    s.wSortID = sortId;
    s.wServerPort = port;
    std::strncpy(s.szServerName, name, sizeof(s.szServerName) - 1);
    return s;
}

tagGameKind Kind(WORD kindId) {
    tagGameKind k;
    // Every byte except the kind id gets a non-zero pattern.
    std::memset(&k, 0xA5, sizeof(k));
    k.wKindID = kindId;
    return k;
}

tagGameServerType Type(BYTE fill) {
    tagGameServerType t;
    // The whole record holds one value, so a single byte is enough to recognise it later.
    std::memset(&t, fill, sizeof(t));
    return t;
}

// Boils the stored list down to its order. The cast copies the value out of the packed record
// before it is pushed.
std::vector<WORD> Ports(const CServerListManager& m) {
    std::vector<WORD> ports;
    for (const tagGameServer& s : m.m_vecGameServer) ports.push_back(static_cast<WORD>(s.wServerPort));
    return ports;
}

}  // namespace

// Packed fields are compared by value (unary +): gtest binds references, which a packed
// field cannot back safely.
// Records are copied from a little-endian byte payload at their wire offsets.
TEST(ServerListRecords, WireLayout) {
    // One server record is 86 bytes. Numbers are stored low byte first: 0xDA, 0x07 is 0x07DA =
    // 2010, and 0x10, 0x27 is 0x2710 = 10000.
    unsigned char payload[86] = {};
    payload[0] = 0xDA; payload[1] = 0x07;                 // kind 2010
    payload[2] = 0x05; payload[3] = 0x00;                 // sort 5
    payload[4] = 0x02; payload[5] = 0x01;                 // room sort 0x0102
    payload[8] = 0xE8; payload[9] = 0x03;                 // port 1000
    payload[10] = 0xFF; payload[11] = 0xFF; payload[12] = 0xFF; payload[13] = 0xFF;  // online -1
    payload[18] = 0x10; payload[19] = 0x27;               // min score 10000
    // The lengths 9 here and 7 below include the closing zero of each text.
    std::memcpy(payload + 22, "10.0.0.1", 9);
    std::memcpy(payload + 54, "\xE6\x96\xB0\xE6\x89\x8B", 7);

    CServerListManager m;
    ASSERT_TRUE(m.InsertGameServer(reinterpret_cast<const tagGameServer*>(payload), 1));
    const tagGameServer& s = m.m_vecGameServer.at(0);
    EXPECT_EQ(2010, +s.wKindID);
    EXPECT_EQ(5, +s.wSortID);
    EXPECT_EQ(0x0102, +s.wRoomSortID);
    EXPECT_EQ(1000, +s.wServerPort);
    EXPECT_EQ(-1, +s.nOnLineCount);
    EXPECT_EQ(10000, +s.lMinEnterScore);
    EXPECT_STREQ("10.0.0.1", s.szServerAddr);
    EXPECT_STREQ("\xE6\x96\xB0\xE6\x89\x8B", s.szServerName);
    // Also covers the bytes that have no check of their own above.
    EXPECT_EQ(0, std::memcmp(&s, payload, sizeof(payload)));  // stored byte for byte

    unsigned char kindPayload[82];
    // Each byte holds its own position, so a shifted or missing byte shows up in the comparison.
    // Positions 6 and 7 are then overwritten with the kind id.
    for (int i = 0; i < 82; ++i) kindPayload[i] = static_cast<unsigned char>(i);
    kindPayload[6] = 0xA5; kindPayload[7] = 0x00;         // kind 165
    ASSERT_TRUE(m.InsertGameKind(reinterpret_cast<const tagGameKind*>(kindPayload), 1));
    EXPECT_EQ(165, +m.m_vecGameKind.at(0).wKindID);
    EXPECT_EQ(0, std::memcmp(&m.m_vecGameKind[0], kindPayload, sizeof(kindPayload)));
}

TEST(ServerListManager, ServersAreReplacedAndStablySortedBySortId) {
    CServerListManager m;
    // The ports number the arrival order. The two servers with key 5 arrived as ports 1 and 3 and
    // must keep that order behind the smaller keys.
    const tagGameServer first[] = {Server(5, 1, "a"), Server(3, 2, "b"), Server(5, 3, "c"), Server(1, 4, "d")};
    ASSERT_TRUE(m.InsertGameServer(first, 4));
    EXPECT_EQ((std::vector<WORD>{4, 2, 1, 3}), Ports(m));  // 1, 3, 5 (first), 5 (second)

    // The sort key is unsigned: 0xFFFF sorts last; the list is replaced, not merged.
    const tagGameServer second[] = {Server(0xFFFF, 10, "x"), Server(7, 11, "y"), Server(7, 12, "z"),
                                    Server(0, 13, "w"), Server(7, 14, "v")};
    ASSERT_TRUE(m.InsertGameServer(second, 5));
    // Read as a signed number, 0xFFFF would be -1 and port 10 would come first instead of last.
    EXPECT_EQ((std::vector<WORD>{13, 11, 12, 14, 10}), Ports(m));

    // No records and a count of zero is a valid, empty message: it succeeds and clears the list.
    ASSERT_TRUE(m.InsertGameServer(nullptr, 0));
    EXPECT_TRUE(m.m_vecGameServer.empty());
}

// Enough servers that an unstable sort would reorder equal keys.
TEST(ServerListManager, LongListKeepsArrivalOrderOfEqualKeys) {
    std::vector<tagGameServer> servers;
    // The keys run 0, 1, 2, 0, 1, 2 and so on, since 7 leaves a remainder of 1 when divided by 3.
    // The port is the arrival number.
    for (WORD i = 0; i < 200; ++i) servers.push_back(Server(static_cast<WORD>((i * 7) % 3), i, "r"));
    CServerListManager m;
    ASSERT_TRUE(m.InsertGameServer(servers.data(), static_cast<WORD>(servers.size())));
    ASSERT_EQ(servers.size(), m.m_vecGameServer.size());
    for (size_t i = 1; i < m.m_vecGameServer.size(); ++i) {
        const tagGameServer& a = m.m_vecGameServer[i - 1];
        const tagGameServer& b = m.m_vecGameServer[i];
        // Within one key the ports must rise, which is the arrival order; between keys the sort id
        // must rise.
        ASSERT_TRUE(a.wSortID < b.wSortID || (a.wSortID == b.wSortID && a.wServerPort < b.wServerPort)) << i;
    }
}

TEST(ServerListManager, KindsReplacedTypesAppended) {
    CServerListManager m;
    const tagGameKind kinds4[] = {Kind(0), Kind(9), Kind(159), Kind(160)};
    const tagGameKind kinds2[] = {Kind(2012), Kind(2010)};
    ASSERT_TRUE(m.InsertGameKind(kinds4, 4));
    ASSERT_TRUE(m.InsertGameKind(kinds2, 2));
    ASSERT_EQ(2u, m.m_vecGameKind.size());
    EXPECT_EQ(2012, +m.m_vecGameKind[0].wKindID);  // message order, not sorted
    EXPECT_EQ(2010, +m.m_vecGameKind[1].wKindID);

    const tagGameServerType types2[] = {Type(1), Type(2)};
    const tagGameServerType types3[] = {Type(3), Type(4), Type(5)};
    ASSERT_TRUE(m.InsertGameServerType(types2, 2));
    ASSERT_TRUE(m.InsertGameServerType(types3, 3));
    ASSERT_EQ(5u, m.m_vecGameServerType.size());
    // Bytes 1 to 5 in order show that the second batch was put behind the first. Index 37 is the
    // last byte of a 38-byte record.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(i + 1, m.m_vecGameServerType[i].cbData[37]);

    // A count of zero empties the kinds, because they are replaced, but leaves the types as they
    // are, because nothing is appended.
    ASSERT_TRUE(m.InsertGameKind(kinds4, 0));
    EXPECT_TRUE(m.m_vecGameKind.empty());
    ASSERT_TRUE(m.InsertGameServerType(types2, 0));
    EXPECT_EQ(5u, m.m_vecGameServerType.size());
}

TEST(ServerListManager, ClearEmptiesEverything) {
    CServerListManager m;
    const tagGameKind kinds[] = {Kind(1)};
    const tagGameServerType types[] = {Type(1)};
    const tagGameServer servers[] = {Server(1, 1, "a")};
    m.InsertGameKind(kinds, 1);
    m.InsertGameServerType(types, 1);
    m.InsertGameServer(servers, 1);

    m.ClearServerList();
    EXPECT_TRUE(m.m_vecGameKind.empty());
    EXPECT_TRUE(m.m_vecGameServerType.empty());
    EXPECT_TRUE(m.m_vecGameServer.empty());

    // The manager can be filled again after clearing, and the other two lists do not come back
    // with the new kind.
    m.InsertGameKind(kinds, 1);
    EXPECT_EQ(1u, m.m_vecGameKind.size());
    EXPECT_TRUE(m.m_vecGameServerType.empty());
    EXPECT_TRUE(m.m_vecGameServer.empty());
}

TEST(ServerListManager, NullRecordsWithCountAreRefusedWithoutChange) {
    CServerListManager m;
    const tagGameKind kinds[] = {Kind(1)};
    const tagGameServer servers[] = {Server(1, 1, "a")};
    m.InsertGameKind(kinds, 1);
    m.InsertGameServer(servers, 1);
    // A null pointer is refused only together with a count above zero. The refusal must come
    // before the old list is emptied, so the single kind and server are still there afterwards.
    EXPECT_FALSE(m.InsertGameKind(nullptr, 3));
    EXPECT_FALSE(m.InsertGameServerType(nullptr, 3));
    EXPECT_FALSE(m.InsertGameServer(nullptr, 3));
    EXPECT_EQ(1u, m.m_vecGameKind.size());
    EXPECT_TRUE(m.m_vecGameServerType.empty());
    EXPECT_EQ(1u, m.m_vecGameServer.size());
}

// A payload must be a whole number of records.
TEST(ServerListRecords, RecordCount) {
    const struct {
        size_t size;
        bool ok;
        WORD count;
    } cases[] = {{0, true, 0}, {86, true, 1}, {86 * 3, true, 3}, {85, false, 0}, {87, false, 0},
                 {86 * 3 + 1, false, 0}, {86 * 65535, true, 65535}, {86 * 65536, false, 0}};
    for (const auto& c : cases) {
        // A marker value that no case expects, so a write on refusal would be noticed.
        WORD count = 0xBEEF;
        EXPECT_EQ(c.ok, GetRecordCount<tagGameServer>(c.size, count)) << c.size;
        if (c.ok) EXPECT_EQ(c.count, count) << c.size;
        else EXPECT_EQ(0xBEEF, count) << c.size;  // untouched on refusal
    }
    WORD count = 0;
    EXPECT_TRUE(GetRecordCount<tagGameKind>(82 * 2, count));
    EXPECT_EQ(2, count);
    // A valid size for one record type is not valid for another: 86 bytes are one server but no
    // whole number of 82-byte kinds.
    EXPECT_FALSE(GetRecordCount<tagGameKind>(86, count));
    EXPECT_TRUE(GetRecordCount<tagGameServerType>(38 * 4, count));
    EXPECT_EQ(4, count);
    EXPECT_FALSE(GetRecordCount<tagGameServerType>(37, count));
}
