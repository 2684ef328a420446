// Reading HTTP replies byte by byte, in odd chunks and whole, and splitting URLs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HttpClient.h"

namespace {

// What happens once the last chunk has been fed, while the reader still waits: None leaves it
// waiting, so a kMore result can be expected; Close calls End(true), as when the peer closes in
// order; Reset calls End(false), as when the connection breaks.
enum class Ending { None, Close, Reset };

struct ReplyCase {
    const char* name;
    std::vector<std::string> chunks;
    Ending ending;
    // The size handed to Reset with the buffer. Exactly this many body bytes fit: with 100, a body
    // of 100 bytes passes, while 101 give HTTP_RESULT_BODY_TOO_LONG.
    int nCapacity;
    int nExpected;  // a result code, or CHttpReplyReader::kMore
    // Compared on success alone, so the rows that wait or fail leave it empty.
    std::string strBody;
    bool bKeep;  // the connection can carry another request (checked on success)
};

const std::string kOk = "HTTP/1.0 200 OK\r\n";

// A header of exactly nSize bytes, blank line included.
std::string HeaderOfSize(size_t nSize) {
    // The status line has 17 bytes and "X-Pad: " 7, so for 512 the padding is 512 - 24 - 4 = 484
    // letters, the 4 being the two line ends. A size below 28 would wrap around, as size_t has no
    // negative values.
    const std::string start = kOk + "X-Pad: ";
    return start + std::string(nSize - start.size() - 4, 'p') + "\r\n\r\n";
}

std::vector<ReplyCase> Cases() {
    const std::string big(4096, 'b');
    // Limits are tested from both sides: a header of 512 bytes passes and one of 513 is
    // HTTP_RESULT_BAD_HEADER; without a length, 60 + 40 bytes fill the capacity of 100 and 60 + 41
    // exceed it. A new row needs a case name of its own, since failures are reported by it.
    return {
        {"LengthBody", {kOk + "Content-Length: 5\r\n\r\nhello"}, Ending::None, 100, 0, "hello", true},
        {"LengthWithoutSpaceAnyCase", {"HTTP/1.1 200 OK\r\ncontent-LENGTH:3\r\n\r\nabc"}, Ending::None, 100, 0, "abc",
         true},
        {"BlankLineSplitBetweenReads", {kOk + "Content-Length: 5\r\n\r", "\nhel", "lo"}, Ending::None, 100, 0, "hello",
         true},
        {"PartialContent", {"HTTP/1.0 206 Partial Content\r\nContent-Length: 2\r\n\r\nok"}, Ending::None, 100, 0, "ok",
         true},
        {"FullChunkBodyWithLength", {kOk + "Content-Length: 4096\r\n\r\n", big}, Ending::None, 10239, 0, big, true},
        {"NoLengthReadsToClose", {kOk + "\r\nabc", "def"}, Ending::Close, 100, 0, "abcdef", false},
        {"NoLengthStillOpen", {kOk + "\r\nabc"}, Ending::None, 100, CHttpReplyReader::kMore, "", false},
        {"NoLengthNothingBeforeClose", {kOk + "\r\n"}, Ending::Close, 100, HTTP_RESULT_EMPTY_BODY, "", false},
        {"NoLengthReset", {kOk + "\r\nabc"}, Ending::Reset, 100, HTTP_RESULT_BODY_CUT, "", false},
        {"LengthZero", {kOk + "Content-Length: 0\r\n\r\n"}, Ending::None, 100, HTTP_RESULT_EMPTY_BODY, "", true},
        {"NotFound", {"HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n"}, Ending::None, 100, HTTP_RESULT_BAD_STATUS,
         "", true},
        {"OkTextElsewhereInHeader", {"HTTP/1.0 500 Error\r\nX-Note: 200 OK\r\n\r\n"}, Ending::None, 100,
         HTTP_RESULT_BAD_STATUS, "", true},
        {"Found", {"HTTP/1.0 302 Found\r\nLocation: /x\r\n\r\n"}, Ending::None, 100, HTTP_RESULT_REDIRECT, "", true},
        {"NotHttp", {"FOO 200 OK\r\n\r\n"}, Ending::None, 100, HTTP_RESULT_BAD_STATUS, "", true},
        {"StatusCodeTooLong", {"HTTP/1.0 2000 OK\r\n\r\n"}, Ending::None, 100, HTTP_RESULT_BAD_STATUS, "", true},
        {"HeaderOf512", {HeaderOfSize(512) + "x"}, Ending::Close, 100, 0, "x", false},
        {"HeaderOf513", {HeaderOfSize(513) + "x"}, Ending::Close, 100, HTTP_RESULT_BAD_HEADER, "", true},
        {"HeaderCutOff", {kOk + "Content-Length: 5\r\n"}, Ending::Close, 100, HTTP_RESULT_BAD_HEADER, "", true},
        {"NothingAtAll", {}, Ending::Close, 100, HTTP_RESULT_BAD_HEADER, "", true},
        {"BodyCutOff", {kOk + "Content-Length: 10\r\n\r\nhello"}, Ending::Close, 100, HTTP_RESULT_BODY_CUT, "", true},
        {"BodyWaits", {kOk + "Content-Length: 10\r\n\r\nhello"}, Ending::None, 100, CHttpReplyReader::kMore, "", true},
        {"LengthAboveCapacity", {kOk + "Content-Length: 101\r\n\r\n"}, Ending::None, 100, HTTP_RESULT_BODY_TOO_LONG, "",
         true},
        {"BodyFillsCapacity", {kOk + "Content-Length: 100\r\n\r\n" + std::string(100, 'z')}, Ending::None, 100, 0,
         std::string(100, 'z'), true},
        {"NoLengthAboveCapacity", {kOk + "\r\n" + std::string(60, 'a'), std::string(41, 'a')}, Ending::Close, 100,
         HTTP_RESULT_BODY_TOO_LONG, "", false},
        {"NoLengthFillsCapacity", {kOk + "\r\n" + std::string(60, 'a'), std::string(40, 'a')}, Ending::Close, 100, 0,
         std::string(100, 'a'), false},
        {"LengthNotANumber", {kOk + "Content-Length: 12a\r\n\r\n"}, Ending::None, 100, HTTP_RESULT_BAD_HEADER, "",
         true},
        {"LengthNegative", {kOk + "Content-Length: -1\r\n\r\n"}, Ending::None, 100, HTTP_RESULT_BAD_HEADER, "", true},
        {"LengthHuge", {kOk + "Content-Length: 99999999999\r\n\r\n"}, Ending::None, 100, HTTP_RESULT_BAD_HEADER, "",
         true},
        {"LengthsDisagree", {kOk + "Content-Length: 1\r\nContent-Length: 2\r\n\r\nab"}, Ending::None, 100,
         HTTP_RESULT_BAD_HEADER, "", true},
        {"LengthRepeated", {kOk + "Content-Length: 2\r\nContent-Length: 2\r\n\r\nab"}, Ending::None, 100, 0, "ab",
         true},
        {"ConnectionClose", {kOk + "Connection: close\r\nContent-Length: 2\r\n\r\nab"}, Ending::None, 100, 0, "ab",
         false},
        {"BytesBeyondLength", {kOk + "Content-Length: 2\r\n\r\nabEXTRA"}, Ending::None, 100, 0, "ab", false},
    };
}

struct Outcome {
    int nResult;
    std::string strBody;
    bool bKeep;
};

Outcome Read(const ReplyCase& c, const std::vector<std::string>& chunks) {
    // The 16 extra bytes are a guard area. They keep the fill value unless the reader writes past
    // the capacity it was given, which the loop further down looks for.
    std::vector<char> out(size_t(c.nCapacity) + 16, '\x7f');
    CHttpReplyReader reader;
    reader.Reset(out.data(), c.nCapacity);
    // Everything is fed: bytes after the outcome change it no more, but they spoil the
    // connection.
    int r = CHttpReplyReader::kMore;
    for (const std::string& chunk : chunks) {
        const int now = reader.Feed(chunk.data(), int(chunk.size()));
        // The first result other than kMore is kept. While the reader waits, r follows each call;
        // afterwards the check below demands that further chunks return that same result.
        if (r == CHttpReplyReader::kMore) r = now;
        EXPECT_EQ(now, r) << c.name;
    }
    // End is called just for a reply that is still open. A close after a finished reply is tried
    // in the test KeepsTheHeaderAndStopsAfterTheOutcome instead.
    if (r == CHttpReplyReader::kMore && c.ending != Ending::None) r = reader.End(c.ending == Ending::Close);
    // Nothing is written past the capacity.
    for (size_t i = size_t(c.nCapacity); i < out.size(); ++i) EXPECT_EQ(out[i], '\x7f') << c.name;
    Outcome o{r, std::string(), reader.CanKeepConnection()};
    if (r == HTTP_RESULT_OK) o.strBody.assign(out.data(), size_t(reader.GetBodyLength()));
    return o;
}

}  // namespace

TEST(HttpReplyReader, EveryReplyGivesTheSameOutcomeHoweverItIsSplit) {
    for (const ReplyCase& c : Cases()) {
        std::string all;
        for (const std::string& chunk : c.chunks) all += chunk;
        std::vector<std::string> bytes;
        // One string per byte puts a read boundary at each possible place, such as inside a line
        // end or in the middle of a length's digits.
        for (char ch : all) bytes.push_back(std::string(1, ch));

        // The same reply goes in as scripted, byte by byte, and in one piece. For NothingAtAll the
        // first two forms make no Feed call, while the third makes one with a length of 0.
        for (const auto& chunks : {c.chunks, bytes, std::vector<std::string>{all}}) {
            const Outcome o = Read(c, chunks);
            EXPECT_EQ(o.nResult, c.nExpected) << c.name << " in " << chunks.size() << " chunks";
            // After a failure the table's body and bKeep are not compared, so those values carry
            // no promise in the failing rows.
            if (c.nExpected == HTTP_RESULT_OK) {
                EXPECT_EQ(o.strBody, c.strBody) << c.name;
                EXPECT_EQ(o.bKeep, c.bKeep) << c.name;
            }
        }
    }
}

TEST(HttpReplyReader, KeepsTheHeaderAndStopsAfterTheOutcome) {
    char out[16];
    CHttpReplyReader reader;
    reader.Reset(out, sizeof(out));
    EXPECT_FALSE(reader.HasBytes());
    const std::string head = kOk + "Content-Length: 2\r\n\r\n";
    // The complete header alone is no outcome yet, because two body bytes are still due.
    EXPECT_EQ(reader.Feed(head.data(), int(head.size())), CHttpReplyReader::kMore);
    EXPECT_TRUE(reader.HasBytes());
    EXPECT_EQ(reader.GetHeader(), head);
    EXPECT_EQ(reader.Feed("ab", 2), HTTP_RESULT_OK);
    EXPECT_TRUE(reader.CanKeepConnection());
    // Later bytes and a later close change the outcome no more; the bytes spoil the connection.
    EXPECT_EQ(reader.Feed("cd", 2), HTTP_RESULT_OK);
    EXPECT_FALSE(reader.CanKeepConnection());
    // End(false) stands for a broken connection. It must not turn a reply that is already complete
    // into HTTP_RESULT_BODY_CUT.
    EXPECT_EQ(reader.End(false), HTTP_RESULT_OK);
    EXPECT_EQ(reader.GetBodyLength(), 2);
}

TEST(HttpReplyReader, NoOutputBufferTakesNoBody) {
    CHttpReplyReader reader;
    // Without a buffer the capacity of 100 must not count as room: one body byte already gives
    // HTTP_RESULT_BODY_TOO_LONG, and nothing may be written through the null pointer.
    reader.Reset(nullptr, 100);
    const std::string reply = kOk + "Content-Length: 1\r\n\r\nx";
    EXPECT_EQ(reader.Feed(reply.data(), int(reply.size())), HTTP_RESULT_BODY_TOO_LONG);
}

TEST(HttpClientUrl, SplitsHostPortAndPath) {
    struct UrlCase {
        const char* url;
        const char* host;
        int port;
        const char* path;
    };
    // A URL without a port gives 80. A colon followed by something that is no port from 1 to 65535
    // gives 0, be it empty, followed by letters or too large; the host is still filled in. The
    // path comes back without its leading slash and with its query.
    const UrlCase cases[] = {
        {"http://example.test:8080/a/b?x=1", "example.test", 8080, "a/b?x=1"},
        {"example.test/p", "example.test", 80, "p"},
        {"http://example.test", "example.test", 80, ""},
        {"https://secure.test/pay?x=1", "secure.test", 80, "pay?x=1"},
        {"http://127.0.0.1:8380/Bill/Create.aspx?userId=1", "127.0.0.1", 8380, "Bill/Create.aspx?userId=1"},
        {"http://h:0/", "h", 0, ""},
        {"http://h:65536/", "h", 0, ""},
        {"http://h:65535/", "h", 65535, ""},
        {"http://h:80x/", "h", 0, ""},
        {"http://h:/", "h", 0, ""},
        {"http://", "", 80, ""},
        {"", "", 80, ""},
        {"/", "/", 80, ""},
    };
    for (const UrlCase& c : cases) {
        // The start values differ from each expected result, so an output that ParseUrl leaves
        // unset fails even where the table expects an empty text.
        std::string host = "?", path = "?";
        int port = -1;
        GCHttpClient::ParseUrl(c.url, &host, &port, &path);
        EXPECT_EQ(host, c.host) << c.url;
        EXPECT_EQ(port, c.port) << c.url;
        EXPECT_EQ(path, c.path) << c.url;
    }
    std::string host = "?";
    // A null URL still clears the host, and outputs the caller does not want may be null.
    GCHttpClient::ParseUrl(nullptr, &host, nullptr, nullptr);
    EXPECT_EQ(host, "");
}
