// Arbitrary bytes into the receive side: the client's stream unpacker (with the user-come
// reader behind it), the server codec, the user-come reader alone, and a round trip of
// arbitrary payloads through both codecs.
//
// The first byte picks the mode; the client is keyed the way the test vectors are (rand() =
// 0x1234, then (100,2) with 01..05 and (3,14) sent), so captured server packets make seeds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "PacketCodec.h"
#include "TcpClientSocket.h"
#include "UserManager.h"

namespace {

int FixedRandom() { return 0x1234; }

void KeyClient(CClientPacketCodec& codec) {
    codec.SetRandomSource(FixedRandom);
    BYTE buf[64];
    const BYTE first[] = {1, 2, 3, 4, 5};
    codec.EncodePacket(100, 2, first, sizeof(first), buf, sizeof(buf));
    codec.EncodePacket(3, 14, nullptr, 0, buf, sizeof(buf));
}

// Feeds a socket-less client its received bytes directly.
class FuzzSocket : public TcpClientSocket {
public:
    FuzzSocket() { KeyClient(m_Codec); }

    // Appends up to the free room and unpacks; false once the stream was refused.
    bool Feed(const BYTE* pData, size_t nSize) {
        const size_t nRoom = sizeof(m_RecvBuffer) - m_dwBuffered;
        if (nSize > nRoom) nSize = nRoom;
        std::memcpy(m_RecvBuffer + m_dwBuffered, pData, nSize);
        m_dwBuffered += nSize;
        return UnpackRecvBuffer([this](DWORD dwCommand, void* p, WORD wSize) {
            if ((dwCommand & 0xFFFF) == 3 && (dwCommand >> 16) == 100) {
                tagRoomUserData User;
                if (!ReadRoomUserData(p, wSize, User)) return false;
                m_Users.AddUserItem(User);
            }
            return true;
        });
    }

private:
    CUserManager m_Users;
};

void RunClientStream(const BYTE* pData, size_t nSize) {
    std::unique_ptr<FuzzSocket> pSocket(new FuzzSocket);
    // Chunk sizes vary with the data so packets get split across passes.
    size_t nOffset = 0;
    while (nOffset < nSize) {
        const size_t nChunk = 1 + (pData[nOffset] % 97) * 3;
        const size_t nTake = nChunk < nSize - nOffset ? nChunk : nSize - nOffset;
        if (!pSocket->Feed(pData + nOffset, nTake)) break;
        nOffset += nTake;
    }
}

void RunServerStream(const BYTE* pData, size_t nSize) {
    CServerPacketCodec server;
    std::vector<BYTE> work(TCP_WORK_BUFFER);
    size_t nOffset = 0;
    while (nOffset < nSize) {
        WORD wSize = 0;
        if (CheckFrame(pData + nOffset, nSize - nOffset, &wSize) != FRAME_COMPLETE) break;
        std::memcpy(work.data(), pData + nOffset, wSize);
        nOffset += wSize;
        tagPacketView view;
        if (!server.DecodePacket(work.data(), wSize, work.size(), view)) break;
        if (view.pData + view.wDataSize > work.data() + work.size()) std::abort();
    }
}

void RunUserCome(const BYTE* pData, size_t nSize) {
    CUserManager users;
    tagRoomUserData User;
    if (ReadRoomUserData(pData, static_cast<WORD>(nSize > 0xFFFF ? 0xFFFF : nSize), User)) {
        if (User.szNickName[sizeof(User.szNickName) - 1] != 0) std::abort();
        users.AddUserItem(User);
        if (users.FindUserByTableChair(User.wTableID, User.wChairID) == nullptr) std::abort();
    }
}

// Arbitrary payloads, sized by the data, must come back unchanged both ways.
void RunRoundTrip(const BYTE* pData, size_t nSize) {
    CClientPacketCodec client;
    CServerPacketCodec server;
    client.SetRandomSource(FixedRandom);
    std::vector<BYTE> buf(TCP_WORK_BUFFER);
    size_t nOffset = 0;
    for (bool bUp = true; nOffset + 2 <= nSize; bUp = !bUp) {
        size_t n = ReadWordLE(pData + nOffset) % (TCP_MAX_SEND_PAYLOAD + 1);
        nOffset += 2;
        if (n > nSize - nOffset) n = nSize - nOffset;
        const BYTE* pPayload = pData + nOffset;
        nOffset += n;
        const WORD wSub = static_cast<WORD>(n);
        size_t nWire = bUp ? client.EncodePacket(200, wSub, pPayload, n, buf.data(), buf.size())
                           : server.EncodePacket(100, wSub, pPayload, n, buf.data(), buf.size());
        if (nWire == 0) std::abort();
        tagPacketView view;
        const bool bOk = bUp ? server.DecodePacket(buf.data(), nWire, buf.size(), view)
                             : client.DecodePacket(buf.data(), nWire, buf.size(), view);
        if (!bOk || view.wSubCmdID != wSub || view.wDataSize != n || (n > 0 && std::memcmp(view.pData, pPayload, n) != 0))
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    if (nSize == 0) return 0;
    const BYTE* pRest = pData + 1;
    const size_t nRest = nSize - 1;
    switch (pData[0] % 4) {
        case 0: RunClientStream(pRest, nRest); break;
        case 1: RunServerStream(pRest, nRest); break;
        case 2: RunUserCome(pRest, nRest); break;
        default: RunRoundTrip(pRest, nRest); break;
    }
    return 0;
}
