// The lobby sink's handling of each lobby message, fed directly (no socket), the request
// records the login screen sends, and the lobby's connection order over loopback listeners.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>

#include <poll.h>
#include <string>
#include <vector>

#include "CommonFunction.h"
#include "LobbyLayer.h"
#include "LocalData.h"
#include "MD5.h"
#include "NetCommands.h"
#include "ServerProtocol.h"
#include "loopback_peer.h"
#include "net_sink_support.h"

using hallserver::RecordWriter;
using namespace nettest;

namespace {

// An MD5 digest as text is 32 hexadecimal digits, so the buffer has 33 bytes with the NUL. The
// same width is used by the digest fields of the requests.
std::string Digest(const char* pszText) {
    char sz[33];
    MD5String(pszText, sz);
    return sz;
}

// Text up to the first NUL, or the whole width when there is none; strnlen keeps the read inside
// the field.
std::string Field(const BYTE* p, size_t nOffset, size_t nWidth) {
    const char* s = reinterpret_cast<const char*>(p + nOffset);
    return std::string(s, strnlen(s, nWidth));
}

// Looks at the full width. Field stops at the first NUL and would miss leftover bytes behind it.
bool AllZero(const BYTE* p, size_t nOffset, size_t nWidth) {
    for (size_t i = 0; i < nWidth; ++i)
        if (p[nOffset + i] != 0) return false;
    return true;
}

// The last field, the signature, starts at 67 and is 32 bytes wide, so a complete record has 99
// bytes. Callers pass other sizes to test shorter and longer records.
std::vector<BYTE> LogonSuccess(size_t nSize, const std::string& nick) {
    RecordWriter r(nSize);
    r.U16(0, 7).U8(2, 1).U32(3, 10001).U32(7, 880001).I64(19, 123456789).U32(27, 11).U32(31, 22);
    r.Text(35, 32, nick).Text(67, 32, "sig");
    return r.Data();
}

class LobbySinkTest : public NetSinkTest {
protected:
    LobbySocketSink* Sink() { return LobbySocketSink::GetInstance(); }
};

TEST(LobbyRequests, LogonRecordCarriesDigestsAtTheirOffsets) {
    CMD_MB_LogonRequest request;
    BuildLogonRequest(request, "demo01", "123456", nullptr);
    // The record is read by raw offset and not by member name, so padding between members would
    // show. The fields follow each other without gaps: 7 + 33 = 40 for the account, 40 + 32 = 72
    // for the device digest, 72 + 33 = 105 for the channel.
    const BYTE* p = reinterpret_cast<const BYTE*>(&request);
    EXPECT_EQ(0, ReadWordLE(p));
    EXPECT_EQ(1000002u, ReadDwordLE(p + 2));
    EXPECT_EQ(64, p[6]);
    EXPECT_EQ(Digest("123456"), Field(p, 7, 33));
    EXPECT_EQ("demo01", Field(p, 40, 32));
    EXPECT_TRUE(AllZero(p, 72, 33));  // no device identifier
    EXPECT_EQ(std::string(kLobbyChannelID), Field(p, 105, 12));
    // "demo01" takes 6 of the 32 bytes. The rest must be cleared, because the structure is a local
    // variable and its old contents would go out with the request.
    EXPECT_TRUE(AllZero(p, 40 + 6, 32 - 6));

    // An empty identifier counts as none: the field stays zero instead of holding the digest of an
    // empty text.
    BuildLogonRequest(request, "demo01", "123456", "");
    EXPECT_TRUE(AllZero(p, 72, 33));
    BuildLogonRequest(request, "demo01", "123456", "0A1B2C3D-0000-4000-8000-00000000ABCD");
    EXPECT_EQ(Digest("0A1B2C3D-0000-4000-8000-00000000ABCD"), Field(p, 72, 33));
}

TEST(LobbyRequests, RegistrationRecordRepeatsAccountAndChannel) {
    CMD_MB_RegisterRequest request;
    std::set<int> faces, genders;
    // No argument gives the face or the gender, so the builder picks them. 300 records are built
    // to check the ranges: at most 11 for the face and at most 1 for the gender.
    for (int i = 0; i < 300; ++i) {
        // Null and empty text take turns for the fourth argument. The last round, i = 299, passes
        // the empty one, and the check at offset 204 finds "0" for it.
        BuildRegisterRequest(request, "newbie", "pw1234", i % 2 ? "" : nullptr, nullptr);
        faces.insert(request.wFaceID);
        genders.insert(request.cbGender);
    }
    EXPECT_LE(*faces.rbegin(), 11);
    EXPECT_LE(*genders.rbegin(), 1);
    const BYTE* p = reinterpret_cast<const BYTE*>(&request);
    EXPECT_EQ(101056515u, ReadDwordLE(p + 2));
    EXPECT_EQ(16, p[6]);
    EXPECT_EQ(Digest("pw1234"), Field(p, 7, 33));
    // The same password digest is written twice, at 7 and again right behind it at 40.
    EXPECT_EQ(Digest("pw1234"), Field(p, 40, 33));
    EXPECT_EQ("newbie", Field(p, 76, 32));
    EXPECT_EQ("newbie", Field(p, 108, 32));
    EXPECT_TRUE(AllZero(p, 140, 33));
    EXPECT_EQ(std::string(kLobbyChannelID), Field(p, 173, 12));
    EXPECT_EQ(std::string(kLobbyChannelID), Field(p, 185, 19));
    EXPECT_EQ("0", Field(p, 204, 32));
    BuildRegisterRequest(request, "newbie", "pw1234", "12345", "device");
    EXPECT_EQ("12345", Field(p, 204, 32));
    EXPECT_EQ(Digest("device"), Field(p, 140, 33));
}

TEST_F(LobbySinkTest, LogonSuccessFillsTheUserRecordAndRemembersTheAccount) {
    std::strcpy(g_GlobalUnits.m_LoginAccount.szAccount, "demo01");
    std::strcpy(g_GlobalUnits.m_LoginAccount.szPassword, "123456");
    g_GlobalUnits.m_LoginAccount.cbSavePassword = 1;
    // An old game score that the logon has to reset to 0. The record itself does not carry one.
    g_GlobalUnits.m_UserData.lScore = 55;

    // 98 bytes are one short of the 99 that the fields need. The record is refused as a whole, and
    // the user ID stays 0.
    EXPECT_FALSE(FeedLobby(100, 100, LogonSuccess(98, "nick")));
    EXPECT_EQ(0u, g_GlobalUnits.m_UserData.dwUserID);

    std::vector<BYTE> record = LogonSuccess(120, "nick");
    record[110] = 0xAB;  // beyond the 99 bytes read
    // Main command 1 leads to the same handling as 100, which the last part of this test uses.
    ASSERT_TRUE(FeedLobby(1, 100, record));
    const tagSelfUserData& u = g_GlobalUnits.m_UserData;
    EXPECT_EQ(7, u.wFaceID);
    EXPECT_EQ(1, u.wGender);
    EXPECT_EQ(10001u, u.dwUserID);
    EXPECT_EQ(880001u, u.dwGameID);
    EXPECT_EQ(123456789, u.lBankScore);
    EXPECT_EQ(11u, u.dwLogonValue1);
    EXPECT_EQ(22u, u.dwLogonValue2);
    EXPECT_STREQ("nick", u.szNickName);
    EXPECT_STREQ("sig", u.szSignature);
    EXPECT_EQ(0, u.lScore);
    ASSERT_FALSE(g_GlobalUnits.m_vecAccount.empty());
    EXPECT_STREQ("demo01", g_GlobalUnits.m_vecAccount.front().szAccount);

    // A nickname that fills its field keeps 31 bytes and its NUL.
    std::vector<BYTE> full = LogonSuccess(99, "");
    // Fills all 32 bytes of the nickname, offsets 35 to 66, so that no NUL is left in the field.
    std::fill(full.begin() + 35, full.begin() + 67, 'n');
    ASSERT_TRUE(FeedLobby(100, 100, full));
    EXPECT_EQ(std::string(31, 'n'), u.szNickName);
}

TEST_F(LobbySinkTest, LogonErrorsRemoveTheOverlayAndShowTheServersText) {
    struct Case {
        int nCode;
        std::vector<BYTE> text;
        std::vector<std::string> shown;
    };
    const std::string message = "密码错误";
    // Code 2 shows the text up to its first NUL, and an empty text still brings an alert. Codes 9,
    // 10 and 11 show no alert here, with or without a text, but the overlay goes in each case.
    const Case cases[] = {
        {2, std::vector<BYTE>(message.begin(), message.end()), {message}},
        {2, {'a', 'b', 0, 'c'}, {"ab"}},
        {2, {}, {""}},
        {9, std::vector<BYTE>(message.begin(), message.end()), {}},
        {10, std::vector<BYTE>(message.begin(), message.end()), {}},  // version dialog (hall only)
        {11, {}, {}},
    };
    for (const Case& c : cases) {
        // Alerts from the case before would otherwise appear in this case's list.
        RemoveAlertMessageLayers(m_pScene);
        LoadLayer::Show(m_pScene);
        RecordWriter head(4);
        head.U32(0, DWORD(c.nCode));
        std::vector<BYTE> record = head.Data();
        // The text follows the 4 bytes of the code directly, without a length or a closing NUL.
        // Its end is the end of the record.
        record.insert(record.end(), c.text.begin(), c.text.end());
        ASSERT_TRUE(FeedLobby(100, 101, record)) << c.nCode;
        EXPECT_FALSE(HasLoadLayer(m_pScene)) << c.nCode;
        EXPECT_EQ(c.shown, AlertTexts(m_pScene)) << c.nCode;
    }
    // Three bytes cannot hold the code, so the record is refused.
    EXPECT_FALSE(FeedLobby(100, 101, {1, 0, 0}));
}

TEST_F(LobbySinkTest, RegistrationSuccessSetsTheAccountOrPersistsTheGuest) {
    // Sizes of 70 and 72 bytes are refused, while records of REGISTER_SUCCESS_SIZE pass below.
    for (size_t nSize : {70u, 72u}) EXPECT_FALSE(FeedLobby(100, 107, std::vector<BYTE>(nSize))) << nSize;

    // The success record does not bring the account name. For a normal account the sink takes it
    // from m_UserData over to m_LoginAccount, and it empties the password there.
    std::strcpy(g_GlobalUnits.m_UserData.szAccount, "player7");
    std::strcpy(g_GlobalUnits.m_LoginAccount.szPassword, "secret");
    RecordWriter normal(REGISTER_SUCCESS_SIZE);
    normal.U32(0, 4321).Text(4, 33, "pw").U8(37, ACCOUNT_TYPE_NORMAL);
    ASSERT_TRUE(FeedLobby(100, 107, normal.Data()));
    EXPECT_EQ(ACCOUNT_TYPE_NORMAL, g_GlobalUnits.m_UserData.cbAccountType);
    EXPECT_STREQ("player7", g_GlobalUnits.m_LoginAccount.szAccount);
    EXPECT_STREQ("", g_GlobalUnits.m_LoginAccount.szPassword);
    EXPECT_EQ(1, g_GlobalUnits.m_LoginAccount.cbSavePassword);

    RecordWriter guest(REGISTER_SUCCESS_SIZE);
    guest.U32(0, 4321).Text(4, 33, "guestpass").U8(37, ACCOUNT_TYPE_GUEST);
    ASSERT_TRUE(FeedLobby(1, 107, guest.Data()));
    std::string strGuestID;
    // A guest's user ID is stored as decimal text and the password under a key of its own. Both
    // are read back from local storage, since later runs have to find them there.
    GetEncodedString(kGuestUserIDKey, strGuestID);
    EXPECT_EQ("4321", strGuestID);
    char szPassword[33];
    GetDataPassword(szPassword, kGuestPasswordKey);
    EXPECT_STREQ("guestpass", szPassword);
}

TEST_F(LobbySinkTest, EnterHallClearsPasswordsAndBankDigestKeepsOnlyWhenItComesAfter) {
    // 32 digits without room for the closing NUL are too short and are refused.
    EXPECT_FALSE(FeedLobby(100, 301, std::vector<BYTE>(32, 'a')));
    RecordWriter digest(INSURE_PASS_MIN_SIZE);
    digest.Text(0, 33, Digest("bank"));
    ASSERT_TRUE(FeedLobby(100, 301, digest.Data()));
    EXPECT_EQ(Digest("bank"), g_GlobalUnits.m_szInsurePass);
    std::strcpy(g_GlobalUnits.m_szTablePass, "table");
    g_GlobalUnits.m_bQueryingScore = true;
    LoadLayer::Show(m_pScene);

    // The order matters: entering the hall wipes the bank digest that came before it. A digest
    // that arrives afterwards, as below, stays.
    ASSERT_TRUE(FeedLobby(100, 103, {}));
    EXPECT_TRUE(g_GlobalUnits.m_bHallEntered);
    EXPECT_FALSE(g_GlobalUnits.m_bQueryingScore);
    EXPECT_STREQ("", g_GlobalUnits.m_szInsurePass);
    EXPECT_STREQ("", g_GlobalUnits.m_szTablePass);
    EXPECT_FALSE(HasLoadLayer(m_pScene));

    // 40 bytes without a NUL: the first 32 are kept and a NUL is added behind them.
    std::vector<BYTE> unterminated(40, 'z');
    ASSERT_TRUE(FeedLobby(100, 301, unterminated));
    EXPECT_EQ(std::string(32, 'z'), g_GlobalUnits.m_szInsurePass);
}

TEST_F(LobbySinkTest, ServerListFillsTheStore) {
    CServerListManager& list = g_GlobalUnits.m_ServerListManager;
    struct Case {
        WORD wSub;
        size_t nSize;
        bool bAccepted;
    } cases[] = {{100, 37, false}, {100, 39, false}, {100, 76, true},  {100, 38, true}, {101, 83, false},
                 {101, 164, true}, {103, 87, false}, {103, 85, false}, {105, 3, true},  {104, 1, true}};
    for (const Case& c : cases)
        EXPECT_EQ(c.bAccepted, FeedLobby(101, c.wSub, std::vector<BYTE>(c.nSize))) << c.wSub << " " << c.nSize;
    // Two types from the 76 bytes and one from the 38.
    EXPECT_EQ(3u, list.m_vecGameServerType.size());  // types are appended
    EXPECT_EQ(2u, list.m_vecGameKind.size());
    // Unlike the types, kinds are replaced by each message, so an empty list removes the two from
    // before.
    ASSERT_TRUE(FeedLobby(101, 101, {}));
    EXPECT_TRUE(list.m_vecGameKind.empty());

    // Two servers, stored sorted, their texts ending inside their fields.
    RecordWriter servers(2 * sizeof(tagGameServer));
    // The word at offset 2 is 9 in the first record and 2 in the second, and the list comes out in
    // that order: the second record, with port 4001, first.
    servers.U16(0, 163).U16(2, 9).U16(8, 4000).Text(22, 32, "127.0.0.1");
    servers.U16(86, 163).U16(88, 2).U16(94, 4001);
    std::vector<BYTE> data = servers.Data();
    // From offset 22 to the end of the 86 bytes lie two text fields of 32 bytes. Each must be cut
    // to 31 characters, so that the address does not run on into the name.
    std::fill(data.begin() + 86 + 22, data.begin() + 86 + 86, 'x');  // address and name without NUL
    ASSERT_TRUE(FeedLobby(101, 103, data));
    ASSERT_EQ(2u, list.m_vecGameServer.size());
    EXPECT_EQ(4001, list.m_vecGameServer[0].wServerPort);
    EXPECT_EQ(std::string(31, 'x'), list.m_vecGameServer[0].szServerAddr);
    EXPECT_EQ(std::string(31, 'x'), list.m_vecGameServer[0].szServerName);
    EXPECT_STREQ("127.0.0.1", list.m_vecGameServer[1].szServerAddr);
}

TEST_F(LobbySinkTest, EnterRoomRefusedOrMalformedOnlyRemovesTheOverlay) {
    // Four ways not to enter: a refusal (0 at offset 4) although an address is given, an empty
    // record, one of 10 bytes, and a permission (1 at offset 4) that ends before the address at
    // offset 28.
    const std::vector<std::vector<BYTE>> records = {
        [] {
            RecordWriter r(60);
            r.U16(4, 0).U16(14, 4000).Text(28, 32, "127.0.0.1");
            return r.Data();
        }(),
        {},
        std::vector<BYTE>(10, 1),
        [] {
            RecordWriter r(28);  // enter, but no address
            r.U16(4, 1).U16(14, 4000);
            return r.Data();
        }(),
    };
    for (const std::vector<BYTE>& record : records) {
        LoadLayer::Show(m_pScene);
        ASSERT_TRUE(FeedLobby(100, 106, record));
        EXPECT_FALSE(HasLoadLayer(m_pScene));
        EXPECT_FALSE(ClientSocketSink::GetClientThread()->IsConnected());
        EXPECT_EQ(nullptr, Sink()->getParent());
    }
    // Unknown main and sub commands are passed over and count as handled.
    EXPECT_TRUE(FeedLobby(77, 1, {}));
    EXPECT_TRUE(FeedLobby(100, 999, {}));
}

// Listeners on some of the six loopback addresses, on one port.
class LobbyConnectTest : public LobbySinkTest {
protected:
    void SetUp() override {
        LobbySinkTest::SetUp();
        // Port and addresses are static in LobbySocketSink, so changes would reach later tests
        // unless TearDown puts them back.
        m_wSavedPort = LobbySocketSink::GetServerPort();
        for (int i = 0; i < LobbySocketSink::LOBBY_SERVER_COUNT; ++i)
            m_SavedAddresses.push_back(LobbySocketSink::GetServerAddress(i));
    }
    void TearDown() override {
        for (int i = 0; i < LobbySocketSink::LOBBY_SERVER_COUNT; ++i)
            LobbySocketSink::SetServerAddress(i, m_SavedAddresses[size_t(i)].c_str());
        LobbySocketSink::SetServerPort(m_wSavedPort);
        for (int fd : m_Listeners)
            if (fd >= 0) close(fd);
        LobbySinkTest::TearDown();
    }

    // Binds 127.0.0.(10 + i) for the listed indexes on one free port; the others have no
    // listener. Returns false when the port could not be had on every address.
    bool Listen(const std::set<int>& indexes) {
        // A test may call this several times; the listeners of the last call are closed first, so
        // that addresses outside the new set refuse again.
        for (int fd : m_Listeners)
            if (fd >= 0) close(fd);
        m_Listeners.assign(LobbySocketSink::LOBBY_SERVER_COUNT, -1);
        loopback::Listener probe;
        if (!probe.Ok()) return false;
        const WORD wPort = probe.Port();
        LobbySocketSink::SetServerPort(wPort);
        for (int i = 0; i < LobbySocketSink::LOBBY_SERVER_COUNT; ++i) {
            const std::string address = "127.0.0." + std::to_string(10 + i);
            // Set for the skipped indexes too: without a listener, a connect to that address is
            // refused at once.
            LobbySocketSink::SetServerAddress(i, address.c_str());
            if (indexes.count(i) == 0) continue;
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(wPort);
            inet_pton(AF_INET, address.c_str(), &a.sin_addr);
            if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || listen(fd, 16) != 0) {
                if (fd >= 0) close(fd);
                // Descriptors opened before the failure are already in m_Listeners, so the next
                // call or TearDown closes them.
                return false;
            }
            m_Listeners[size_t(i)] = fd;
        }
        return true;
    }

    // The index whose listener has a connection waiting (accepted and closed); -1 for none.
    int Accepted() {
        for (int i = 0; i < LobbySocketSink::LOBBY_SERVER_COUNT; ++i) {
            if (m_Listeners[size_t(i)] < 0) continue;
            pollfd p = {m_Listeners[size_t(i)], POLLIN, 0};
            // A timeout of 0 is enough, because a successful connect is already in the listener's
            // queue when ConnectServer returns.
            if (poll(&p, 1, 0) == 1) {
                close(accept(m_Listeners[size_t(i)], nullptr, nullptr));
                return i;
            }
        }
        return -1;
    }

    std::vector<int> m_Listeners;
    std::vector<std::string> m_SavedAddresses;
    WORD m_wSavedPort = 0;
};

TEST_F(LobbyConnectTest, EveryAddressIsTriedOnceAndTheLastGoodOneFirst) {
    // Wherever the one reachable server is, a connect finds it.
    for (int nOnly = 0; nOnly < LobbySocketSink::LOBBY_SERVER_COUNT; ++nOnly) {
        ASSERT_TRUE(Listen({nOnly}));
        for (int nRound = 0; nRound < 3; ++nRound) {
            // -1 stands for no remembered server, so each round has to find the one listener by
            // trying addresses.
            LobbySocketSink::SetLastServerIndex(-1);
            ASSERT_TRUE(Sink()->ConnectServer()) << nOnly;
            EXPECT_EQ(nOnly, LobbySocketSink::GetLastServerIndex());
            EXPECT_EQ(nOnly, Accepted());
            Sink()->CloseSocket();
        }
    }

    // All reachable: the remembered one is taken every time.
    ASSERT_TRUE(Listen({0, 1, 2, 3, 4, 5}));
    // Closing the socket must not forget the index: the same server is taken in all five rounds.
    LobbySocketSink::SetLastServerIndex(4);
    for (int nRound = 0; nRound < 5; ++nRound) {
        ASSERT_TRUE(Sink()->ConnectServer());
        EXPECT_EQ(4, Accepted());
        Sink()->CloseSocket();
    }

    // None reachable: false, nothing remembered, and a mobile request reports the failure.
    ASSERT_TRUE(Listen({}));
    // A remembered index that fails has to be dropped. It must not stay at 2 when no address could
    // be reached.
    LobbySocketSink::SetLastServerIndex(2);
    EXPECT_FALSE(Sink()->ConnectServer());
    EXPECT_EQ(-1, LobbySocketSink::GetLastServerIndex());
    BYTE cbUserID[4] = {1, 0, 0, 0};
    EXPECT_FALSE(Sink()->SendMobileData(508, cbUserID, sizeof(cbUserID)));
}

TEST_F(LobbyConnectTest, ConnectedSinkPollsUnderTheSceneAndStopsWhenMoved) {
    ASSERT_TRUE(Listen({0}));
    ASSERT_TRUE(Sink()->ConnectServer());
    cocos2d::CCScheduler* pScheduler = cocos2d::CCDirector::sharedDirector()->getScheduler();
    const cocos2d::SEL_SCHEDULE poll = schedule_selector(LobbySocketSink::update);
    EXPECT_EQ(m_pScene, Sink()->getParent());
    EXPECT_TRUE(pScheduler->isScheduledForTarget(poll, Sink()));
    EXPECT_TRUE(Sink()->ConnectServer());  // already up: no new connection
    // Takes the one connection out of its queue. That the next call finds none shows that the
    // second ConnectServer opened no other.
    Accepted();
    EXPECT_EQ(-1, Accepted());

    cocos2d::CCLayer* pLayer = cocos2d::CCLayer::create();
    m_pScene->addChild(pLayer);
    Sink()->SetOwnerNode(pLayer);
    EXPECT_EQ(pLayer, Sink()->getParent());
    // Moving the sink to another parent stops its polling although the link is still up. Sending
    // through the sink starts it again, which the last check of this block shows.
    EXPECT_FALSE(pScheduler->isScheduledForTarget(poll, Sink()));
    Sink()->SetOwnerNode(pLayer);  // same owner: nothing moves
    EXPECT_EQ(pLayer, Sink()->getParent());
    EXPECT_TRUE(Sink()->SendMobileCmd(100));
    EXPECT_TRUE(pScheduler->isScheduledForTarget(poll, Sink()));

    Sink()->CloseSocket();
    EXPECT_EQ(nullptr, Sink()->getParent());
    EXPECT_FALSE(LobbySocketSink::GetTcpSocket()->IsConnected());
}


// A lobby played by the test on one loopback connection: it reads the client's requests and
// writes its replies when the test says so.
class ScriptedLobbyTest : public LobbySinkTest {
protected:
    void SetUp() override {
        LobbySinkTest::SetUp();
        ASSERT_TRUE(m_Listener.Ok());
        m_wSavedPort = LobbySocketSink::GetServerPort();
        for (int i = 0; i < LobbySocketSink::LOBBY_SERVER_COUNT; ++i) {
            m_SavedAddresses.push_back(LobbySocketSink::GetServerAddress(i));
            // All indexes lead to the same listener, so the tests do not depend on which one the
            // sink tries first.
            LobbySocketSink::SetServerAddress(i, "127.0.0.1");
        }
        LobbySocketSink::SetServerPort(m_Listener.Port());
    }
    void TearDown() override {
        if (m_nPeer >= 0) close(m_nPeer);
        for (int i = 0; i < LobbySocketSink::LOBBY_SERVER_COUNT; ++i)
            LobbySocketSink::SetServerAddress(i, m_SavedAddresses[size_t(i)].c_str());
        LobbySocketSink::SetServerPort(m_wSavedPort);
        LobbySinkTest::TearDown();
    }

    void Connect() {
        ASSERT_TRUE(Sink()->ConnectServer());
        m_nPeer = m_Listener.Accept();
        ASSERT_GE(m_nPeer, 0);
        // Codec state and buffered bytes belong to one connection. Left over from the last one,
        // they would spoil the decoding and the count of sent packets.
        m_Codec.Reset();
        m_Received.clear();
        m_Sent.clear();
    }
    // Takes in what the client has sent so far; the commands of its packets, in order.
    const std::vector<DWORD>& Sent() {
        BYTE cbChunk[4096];
        for (;;) {
            pollfd p = {m_nPeer, POLLIN, 0};
            if (poll(&p, 1, 0) != 1) break;
            const ssize_t r = recv(m_nPeer, cbChunk, sizeof(cbChunk), 0);
            if (r <= 0) break;
            m_Received.insert(m_Received.end(), cbChunk, cbChunk + r);
        }
        WORD wSize = 0;
        // One read can hold several packets or part of one. Complete frames are taken off the
        // front, and an incomplete rest stays for the next call.
        while (CheckFrame(m_Received.data(), m_Received.size(), &wSize) == FRAME_COMPLETE) {
            // Decoding works on a copy with the full work buffer as its room, as the call is told
            // the buffer's size besides the packet's.
            std::vector<BYTE> work(TCP_WORK_BUFFER);
            std::copy(m_Received.begin(), m_Received.begin() + wSize, work.begin());
            m_Received.erase(m_Received.begin(), m_Received.begin() + wSize);
            tagPacketView view;
            if (!m_Codec.DecodePacket(work.data(), wSize, work.size(), view)) break;
            m_Sent.push_back(MakeCommandWord(view.wMainCmdID, view.wSubCmdID));
        }
        return m_Sent;
    }
    bool WaitForSent(size_t n) {
        return WaitFor([&] { return Sent().size() >= n; });
    }
    // Encodes with the codec of the current connection, so packets should be built in the order in
    // which they go out. The braced list given to Reply does this, as its elements are evaluated
    // from left to right.
    std::vector<BYTE> Packet(WORD wMain, WORD wSub, const std::vector<BYTE>& data) {
        std::vector<BYTE> out(TCP_WORK_BUFFER);
        out.resize(m_Codec.EncodePacket(wMain, wSub, data.data(), data.size(), out.data(), out.size()));
        return out;
    }
    bool Reply(std::initializer_list<std::vector<BYTE>> packets) {
        return loopback::WriteAll(m_nPeer, loopback::Concat(packets));
    }
    void Request(WORD wMain, WORD wSub) {
        // Little-endian 0x2711, which is user ID 10001.
        const BYTE cbUserID[4] = {0x11, 0x27, 0, 0};
        ASSERT_TRUE(LobbySocketSink::GetTcpSocket()->SendData(wMain, wSub, cbUserID, sizeof(cbUserID)));
    }
    // Polling frames until the condition holds.
    bool Poll(const std::function<bool()>& done) { return TickUntil(done, 1.0f / 33); }

    loopback::Listener m_Listener;
    int m_nPeer = -1;
    CServerPacketCodec m_Codec;
    std::vector<BYTE> m_Received;
    std::vector<DWORD> m_Sent;
    std::vector<std::string> m_SavedAddresses;
    WORD m_wSavedPort = 0;
};

std::vector<BYTE> ScoreChanged(int64 lBank) {
    RecordWriter r(8);
    r.I64(0, lBank);
    return r.Data();
}

// The replies that end the lobby conversation, and the requests they answer.
struct ClosingReply {
    const char* pszName;
    WORD wMain, wSub;
    std::vector<BYTE> payload;
    WORD wRequestSub;  // of the same main command
};

// In the last row request and reply differ: a task list request is answered with the task progress
// command. The pairing therefore has to be given and cannot be read from the reply.
std::vector<ClosingReply> ClosingReplies() {
    RecordWriter score(20);
    score.I64(4, 700).I64(12, 5000);
    return {
        {"score", MAINID_GP_MOBILE, SUBID_GP_QUERY_SCORE, score.Data(), SUBID_GP_QUERY_SCORE},
        {"rank", MAINID_GP_USER_SERVICE, SUBID_GP_QUERY_RANK, {0, 0}, SUBID_GP_QUERY_RANK},
        {"rank list", MAINID_GP_MOBILE, SUBID_GP_RANK_LIST, {0, 0}, SUBID_GP_RANK_LIST},
        {"task progress", MAINID_GP_MOBILE, SUBID_GP_TASK_PROGRESS, {0, 0}, SUBID_GP_TASK_PROGRESS},
        {"task list", MAINID_GP_MOBILE, SUBID_GP_TASK_PROGRESS, {0, 0}, SUBID_GP_TASK_LIST},
    };
}

// A reply that ends the conversation while a later request still waits for its answer (a
// score refresh sent after the shop's score query, say) keeps the link until that answer.
TEST_F(ScriptedLobbyTest, AClosingReplyKeepsTheLinkForAnswersStillDue) {
    for (const ClosingReply& c : ClosingReplies()) {
        // A failed ASSERT in Connect leaves only Connect; this wrapper stops the test as well,
        // before it uses a missing peer.
        ASSERT_NO_FATAL_FAILURE(Connect());
        g_GlobalUnits.m_UserData.lBankScore = 5000;
        Request(c.wMain, c.wRequestSub);
        // Sent after the closing request, so its answer is still due when the closing reply
        // arrives.
        Request(MAINID_GP_USER_SERVICE, SUBID_GP_REFRESH_SCORE);
        ASSERT_TRUE(WaitForSent(2)) << c.pszName;

        // Answered in order: the closing reply first (a keep-alive behind it shows when it was
        // handled), the refresh's answer later.
        ASSERT_TRUE(Reply({Packet(c.wMain, c.wSub, c.payload), Packet(MAINID_TCP_CONTROL, SUBID_TCP_KEEPALIVE, {})}));
        // Two requests plus the client's own answer to the keep-alive make three. By then the
        // closing reply ahead of it has been handled, so the check of the link below does not come
        // too early.
        ASSERT_TRUE(Poll([&] { return Sent().size() == 3; })) << c.pszName;
        ASSERT_TRUE(LobbySocketSink::GetTcpSocket()->IsConnected()) << c.pszName;
        ASSERT_TRUE(Reply({Packet(MAINID_GP_USER_SERVICE, SUBID_GP_SCORE_CHANGED, ScoreChanged(2309000))}));
        EXPECT_TRUE(Poll([] { return g_GlobalUnits.m_UserData.lBankScore == 2309000; })) << c.pszName;
        Sink()->CloseSocket();
        close(m_nPeer);
        // Marks the descriptor as closed, so that TearDown does not close the same number again.
        m_nPeer = -1;
    }
}

// A reply that answers the last request closes the link, but only after the packets that came
// in with it were handled.
TEST_F(ScriptedLobbyTest, AClosingReplyEndsTheLinkAfterThePacketsThatCameWithIt) {
    for (const ClosingReply& c : ClosingReplies()) {
        ASSERT_NO_FATAL_FAILURE(Connect());
        g_GlobalUnits.m_UserData.lBankScore = 5000;
        Request(MAINID_GP_USER_SERVICE, SUBID_GP_REFRESH_SCORE);
        // The reverse of the test above: the closing request goes last, so its reply leaves
        // nothing else to wait for.
        Request(c.wMain, c.wRequestSub);
        ASSERT_TRUE(WaitForSent(2)) << c.pszName;
        // All three packets go out in one write. The balance of 7000 comes behind the closing
        // reply, so finding it shows that the link was not cut in the middle of what had arrived.
        ASSERT_TRUE(Reply({Packet(MAINID_GP_USER_SERVICE, SUBID_GP_SCORE_CHANGED, ScoreChanged(6000)),
                           Packet(c.wMain, c.wSub, c.payload),
                           Packet(MAINID_GP_USER_SERVICE, SUBID_GP_SCORE_CHANGED, ScoreChanged(7000))}));
        EXPECT_TRUE(Poll([] { return !LobbySocketSink::GetTcpSocket()->IsConnected(); })) << c.pszName;
        EXPECT_EQ(g_GlobalUnits.m_UserData.lBankScore, 7000) << c.pszName;
        EXPECT_TRUE(loopback::SeesClose(m_nPeer)) << c.pszName;
        EXPECT_EQ(Sink()->getParent(), nullptr) << c.pszName;
        close(m_nPeer);
        m_nPeer = -1;
    }
}


// Lobby addresses that neither accept nor refuse do not hold the window: the connect goes on
// while frames turn (the waiting overlay shows), requests wait for the link, and when no
// address answers the wait ends after each address's second with the failure message.
class SilentLobbyTest : public ScriptedLobbyTest {
protected:
    // The six addresses: the given one silent, the others the scripted lobby's (or all silent).
    void Aim(int nSilent, bool bAllSilent) {
        ASSERT_TRUE(m_Hole.Ok());
        for (int i = 0; i < LobbySocketSink::LOBBY_SERVER_COUNT; ++i)
            LobbySocketSink::SetServerAddress(i, bAllSilent || i == nSilent ? "127.0.0.2" : "127.0.0.1");
        LobbySocketSink::SetServerPort(m_Listener.Port());
        // The remembered server is tried first, so the connect is sure to meet the silent address
        // before another one.
        LobbySocketSink::SetLastServerIndex(nSilent);
    }
    // Frames until the condition holds; the longest frame, in seconds.
    double LongestFrameUntil(const std::function<bool()>& done) {
        typedef std::chrono::steady_clock Clock;
        Clock::time_point last = Clock::now();
        double longest = 0;
        EXPECT_TRUE(TickUntil(
            [&] {
                // The time is taken at each call of the condition, so the gap between two calls
                // covers a whole frame. A connect that blocked inside a frame would show as a long
                // gap.
                const Clock::time_point now = Clock::now();
                longest = std::max(longest, std::chrono::duration<double>(now - last).count());
                last = now;
                return done();
            },
            1.0f / 33, 15000));
        return longest;
    }

    // Uses the listener's port, which is known by now because members of the base class are built
    // first.
    loopback::BlackHole m_Hole{"127.0.0.2", m_Listener.Port()};
};

TEST_F(SilentLobbyTest, NoAnswerFromAnyAddressEndsInTheFailureMessageWithoutHoldingTheWindow) {
    ASSERT_NO_FATAL_FAILURE(Aim(0, true));
    const auto start = std::chrono::steady_clock::now();
    int nFailures = 0;
    EXPECT_TRUE(LobbyLayer::ReachLobby(nullptr));
    // A second caller joins the connect that is already under way, and its callback still has to
    // run once when the wait fails.
    EXPECT_TRUE(Sink()->ConnectServer([&] { ++nFailures; }));
    // Below the one second that a single address may take, so neither call can have waited for an
    // answer.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    EXPECT_TRUE(Sink()->IsConnecting());
    EXPECT_TRUE(HasLoadLayer(m_pScene));
    // Request asserts that SendData accepts the record although there is no link yet.
    Request(MAINID_GP_USER_SERVICE, SUBID_GP_QUERY_BANK);  // waits for the link

    const double longest = LongestFrameUntil([&] { return !Sink()->IsConnecting(); });
    EXPECT_LT(longest, 0.9) << "a frame waited for the lobby (an address waits 1 s)";
    // Six addresses at 1 s each are 6000 ms; 100 ms are left for timer inaccuracy.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5900)) << "six addresses, 1 s each";
    EXPECT_EQ(nFailures, 1);
    // One message in all, although two callers asked for the connection.
    EXPECT_EQ(AlertTexts(m_pScene), std::vector<std::string>{"网络连接失败"});
    EXPECT_FALSE(HasLoadLayer(m_pScene));
    EXPECT_FALSE(LobbySocketSink::GetTcpSocket()->IsConnected());
    EXPECT_EQ(LobbySocketSink::GetLastServerIndex(), -1);
}

TEST_F(SilentLobbyTest, RequestsWaitingForASilentAddressGoOutOnceAnotherConnects) {
    ASSERT_NO_FATAL_FAILURE(Aim(3, false));
    int nFailures = 0;
    EXPECT_TRUE(Sink()->ConnectServer([&] { ++nFailures; }));
    EXPECT_TRUE(Sink()->IsConnecting());
    Request(MAINID_GP_USER_SERVICE, SUBID_GP_QUERY_BANK);
    // A second request of another main command, to see below that the waiting requests go out in
    // the order they were made.
    Request(MAINID_GP_MOBILE, SUBID_GP_QUERY_SCORE);
    const double longest = LongestFrameUntil([&] { return LobbySocketSink::GetTcpSocket()->IsConnected(); });
    EXPECT_LT(longest, 0.9) << "a frame waited for the lobby (an address waits 1 s)";
    // The client is connected before this call, as its connection waits in the listener's queue.
    // Connect is not used here because it would expect the link at once.
    m_nPeer = m_Listener.Accept();
    ASSERT_GE(m_nPeer, 0);
    ASSERT_TRUE(WaitForSent(2));
    EXPECT_EQ(Sent(), (std::vector<DWORD>{MakeCommandWord(MAINID_GP_USER_SERVICE, SUBID_GP_QUERY_BANK),
                                          MakeCommandWord(MAINID_GP_MOBILE, SUBID_GP_QUERY_SCORE)}));
    EXPECT_EQ(nFailures, 0);
    EXPECT_FALSE(HasLoadLayer(m_pScene));
    // Another address than the silent one must be remembered, or the next connect would start with
    // the same wait.
    EXPECT_NE(LobbySocketSink::GetLastServerIndex(), 3);
    EXPECT_NE(LobbySocketSink::GetLastServerIndex(), -1);
}

}  // namespace
