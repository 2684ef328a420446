// HTTP replies and order replies from the network: no crash, no write past the buffer, and
// the same outcome however the reply is split into reads.
//
// Input: byte 0 picks the buffer size, byte 1 the read sizes, the rest is the reply. The
// reply's body (when read) is also taken as an order reply.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "HttpClient.h"
#include "OrderNum.h"

namespace {

struct Outcome {
    int nResult;
    std::string strBody;
    std::string strHeader;
};

// Feeds the reply in reads of the given sizes (cycling), then closes.
Outcome Read(const uint8_t* pData, size_t nSize, int nCapacity, const uint8_t* pSplits, size_t nSplits) {
    // Exactly the capacity, so that a write past it is caught.
    std::unique_ptr<char[]> out(new char[size_t(nCapacity > 0 ? nCapacity : 1)]);
    CHttpReplyReader reader;
    reader.Reset(out.get(), nCapacity);
    int r = CHttpReplyReader::kMore;
    size_t at = 0, k = 0;
    while (at < nSize && r == CHttpReplyReader::kMore) {
        size_t n = nSplits ? size_t(pSplits[k++ % nSplits] % 64) + 1 : nSize;
        if (n > nSize - at) n = nSize - at;
        r = reader.Feed(reinterpret_cast<const char*>(pData + at), int(n));
        at += n;
    }
    if (r == CHttpReplyReader::kMore) r = reader.End(true);
    if (reader.GetBodyLength() < 0 || reader.GetBodyLength() > nCapacity) std::abort();
    if (reader.GetHeader().size() > size_t(CHttpReplyReader::kMaxHeader)) std::abort();
    Outcome o{r, std::string(), reader.GetHeader()};
    if (r == HTTP_RESULT_OK) o.strBody.assign(out.get(), size_t(reader.GetBodyLength()));
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int nCapacity = int(data[0]) * 41;  // 0 to 10455
    const uint8_t splits[1] = {data[1]};
    const uint8_t* pReply = data + 2;
    const size_t nReply = size - 2;

    const Outcome whole = Read(pReply, nReply, nCapacity, nullptr, 0);
    const Outcome split = Read(pReply, nReply, nCapacity, splits, 1);
    const Outcome bytes = Read(pReply, nReply, nCapacity, pReply, nReply);
    if (whole.nResult != split.nResult || whole.nResult != bytes.nResult) std::abort();
    if (whole.strBody != split.strBody || whole.strBody != bytes.strBody) std::abort();
    if (whole.nResult == HTTP_RESULT_OK && whole.strBody.empty()) std::abort();

    COrderNum::ParseOrderReply(reinterpret_cast<const char*>(pReply), int(nReply));
    if (!whole.strBody.empty()) COrderNum::ParseOrderReply(whole.strBody.data(), int(whole.strBody.size()));
    return 0;
}
