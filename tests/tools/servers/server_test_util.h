// Requests as the client builds them, and readers of the servers' answers, for the server tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "AccessGuard.h"
#include "AccountStore.h"
#include "MD5.h"
#include "RawTestClient.h"
#include "ServerProtocol.h"

namespace servertest {

// The whole file as it is ("" when missing). Read only where no connection of this process is
// open on it: closing a descriptor of a file drops the process's locks on it, SQLite's too.
inline std::string Bytes(const std::string& name) {
    std::ifstream file(name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

inline void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
}

// Anything at name, a link not followed.
inline bool Exists(const std::string& name) {
    struct stat info;
    return lstat(name.c_str(), &info) == 0;
}

const int kWaitMs = 5000;  // upper bound of every wait; a passing test returns far sooner

inline std::string Digest(const std::string& text) {
    char sz[33];
    MD5String(text.c_str(), sz);
    return sz;
}

// A guard that counts failures but lets every check through at once: for the tests of what the
// servers answer, not of how fast they let passwords be tried.
inline hallserver::AccessRules NoWaits() {
    hallserver::AccessRules rules;
    rules.firstDelay = std::chrono::milliseconds(0);
    return rules;
}

inline std::vector<BYTE> LogonRequest(const std::string& account, const std::string& password) {
    hallserver::RecordWriter r(hallserver::LOGON_REQUEST_SIZE);
    r.U32(2, LOGON_CLIENT_VERSION).U8(6, 64).Text(7, 33, Digest(password)).Text(40, 32, account);
    r.Text(72, 33, Digest("device")).Text(105, 12, "ch0000001");
    return r.Data();
}

// deviceDigest: the client's device identifier (none: all zero, as a client without one sends).
inline std::vector<BYTE> RegisterRequest(const std::string& account, const std::string& firstDigest,
                                         const std::string& secondDigest, WORD wFaceID = 3, BYTE cbGender = 1,
                                         const std::string& deviceDigest = std::string()) {
    hallserver::RecordWriter r(hallserver::REGISTER_REQUEST_SIZE);
    r.U32(2, REGISTER_CLIENT_VERSION).U8(6, 16).Text(7, 33, firstDigest).Text(40, 33, secondDigest);
    r.U16(73, wFaceID).U8(75, cbGender).Text(76, 32, account).Text(108, 32, account).Text(140, 33, deviceDigest);
    r.Text(173, 12, "ch0000001").Text(185, 12, "ch0000001").Text(204, 32, "0");
    return r.Data();
}

inline std::vector<BYTE> RoomLogonRequest(DWORD dwUserID, const std::string& password) {
    hallserver::RecordWriter r(hallserver::ROOM_LOGON_REQUEST_SIZE);
    r.U32(11, dwUserID).Text(15, 33, Digest(password)).Text(48, 33, password);
    return r.Data();
}

inline std::vector<BYTE> SitDownRequest(WORD wTableID, WORD wChairID, const std::string& password = "") {
    hallserver::RecordWriter r(hallserver::SIT_DOWN_REQUEST_SIZE);
    r.U16(0, wTableID).U16(2, wChairID).Text(4, 33, password);
    return r.Data();
}

inline std::vector<BYTE> ClientInfo() {
    hallserver::RecordWriter r(hallserver::CLIENT_INFO_SIZE);
    r.U32(1, 0x06060003);
    return r.Data();
}

// A bet of the turntable (area, amount) and of the hundred-player game (area, chip), as the clients send them.
inline std::vector<BYTE> TurntableBet(int nArea, int64 lAmount) {
    std::vector<BYTE> b(12);
    std::memcpy(&b[0], &nArea, 4);
    std::memcpy(&b[4], &lAmount, 8);
    return b;
}
inline std::vector<BYTE> BrnnBet(BYTE cbArea, int64 lAmount) {
    std::vector<BYTE> b(9);
    b[0] = cbArea;
    std::memcpy(&b[1], &lAmount, 8);
    return b;
}

inline WORD U16(const std::vector<BYTE>& d, size_t off) { return off + 2 <= d.size() ? ReadWordLE(&d[off]) : 0xDEAD; }
inline DWORD U32(const std::vector<BYTE>& d, size_t off) {
    return off + 4 <= d.size() ? ReadDwordLE(&d[off]) : 0xDEADBEEF;
}
inline int64 I64(const std::vector<BYTE>& d, size_t off) {
    return off + 8 <= d.size() ? hallserver::ReadInt64LE(&d[off]) : -1;
}
inline std::string Text(const std::vector<BYTE>& d, size_t off, size_t width) {
    if (off >= d.size()) return std::string();
    const size_t n = width < d.size() - off ? width : d.size() - off;
    return std::string(reinterpret_cast<const char*>(&d[off]), strnlen(reinterpret_cast<const char*>(&d[off]), n));
}

// The next packet must be (main, sub); its payload is returned through *pPacket.
inline ::testing::AssertionResult Next(hallserver::RawTestClient& client, WORD wMain, WORD wSub,
                                       hallserver::ClientPacket* pPacket = nullptr) {
    hallserver::ClientPacket packet;
    const hallserver::RecvResult result = client.Receive(packet, kWaitMs);
    if (result != hallserver::RecvResult::Packet)
        return ::testing::AssertionFailure() << "no packet (" << wMain << "," << wSub << "), result "
                                             << static_cast<int>(result);
    if (packet.wMainCmdID != wMain || packet.wSubCmdID != wSub)
        return ::testing::AssertionFailure() << "expected (" << wMain << "," << wSub << "), got ("
                                             << packet.wMainCmdID << "," << packet.wSubCmdID << ")";
    if (pPacket) *pPacket = packet;
    return ::testing::AssertionSuccess();
}

// Logs a raw client on to the room on port as the user (password 123456), sits him down at table
// and chair (0xFFFF: anywhere) and sends the frame's client info; succeeds once the scene is there.
inline ::testing::AssertionResult SitInRoom(hallserver::RawTestClient& client, WORD wPort, DWORD dwUserID,
                                            WORD wTableID, WORD wChairID) {
    using namespace hallserver;
    if (!client.Connect("127.0.0.1", wPort)) return ::testing::AssertionFailure() << "no connection";
    if (!client.Send(MAINID_GR_LOGON, SUBID_GR_LOGON_USERID, RoomLogonRequest(dwUserID, "123456")) ||
        !client.WaitFor(MAINID_GR_LOGON, SUBID_GR_LOGON_FINISH, nullptr, kWaitMs))
        return ::testing::AssertionFailure() << "user " << dwUserID << " not logged on";
    if (!client.Send(MAINID_GR_USER, SUBID_GR_USER_SIT_REQ, SitDownRequest(wTableID, wChairID)) ||
        !client.Send(MAINID_GF_FRAME, SUBID_GF_CLIENT_INFO, ClientInfo()) ||
        !client.WaitFor(MAINID_GF_FRAME, SUBID_GF_SCENE, nullptr, kWaitMs))
        return ::testing::AssertionFailure() << "user " << dwUserID << " has no scene at " << wTableID << "," << wChairID;
    return ::testing::AssertionSuccess();
}

// A store's database and the files SQLite, the ledger and the store's lock keep beside it.
inline void RemoveStoreFiles(const std::string& path) {
    std::remove(path.c_str());
    for (const char* const* ppszSuffix = hallserver::kStoreCompanions; *ppszSuffix; ++ppszSuffix)
        std::remove((path + *ppszSuffix).c_str());
}

// A scratch file in the writable folder, named after the running test and the suffix; it is
// gone before and after each test.
class ScratchFileTest : public ::testing::Test {
protected:
    explicit ScratchFileTest(const char* pszSuffix) : m_pszSuffix(pszSuffix) {}

    void SetUp() override {
        const char* dir = std::getenv("HALL_WRITABLE_PATH");
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');  // a parameterised test's "/index"
        path = std::string(dir ? dir : "/tmp/") + name + m_pszSuffix;
        RemoveStoreFiles(path);
    }
    void TearDown() override { RemoveStoreFiles(path); }

    void Write(const std::string& text) { Put(path, text); }
    std::string Read() const { return Bytes(path); }

    std::string path;

private:
    const char* m_pszSuffix;
};

// A JSON store of an earlier version at path, and the database it is imported into.
class JsonImportTest : public ScratchFileTest {
protected:
    explicit JsonImportTest(const char* pszSuffix) : ScratchFileTest(pszSuffix) {}

    void SetUp() override {
        ScratchFileTest::SetUp();
        database = path + ".db";
        RemoveStoreFiles(database);
    }
    void TearDown() override {
        RemoveStoreFiles(database);
        std::remove(hallserver::AccountStore::ImportedName(path).c_str());
        ScratchFileTest::TearDown();
    }

    std::string database;
};

}  // namespace servertest
