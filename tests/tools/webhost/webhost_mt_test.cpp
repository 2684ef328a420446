// Our web host: orders signed the two ways the client signs them, refusals, receipts and the
// receipt hook, requests it will not serve, the ledger that a receipt credits, and what the host
// keeps of what it was sent.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <json/json.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <cctype>
#include <string>
#include <vector>
#include <sys/stat.h>

#include "AccountStore.h"
#include "CommonFunction.h"
#include "HttpClient.h"
#include "LobbyServer.h"
#include "MD5.h"
#include "Sessions.h"
#include "WebHost.h"

namespace {

// Hashes up to the first zero byte, since the text is passed as a C string. The buffer holds 32
// hex digits and the terminator. The host compares digests by case: the UpperCaseSign case below
// is refused, so the digits must go into a sign as they come from here.
std::string Md5(const std::string& text) {
    char sz[33];
    MD5String(text.c_str(), sz);
    return sz;
}

// The lobby's sessions with demo01 logged on from 127.0.0.1, where the tests' clients connect from.
struct LoggedOn : hallserver::Sessions {
    // INADDR_LOOPBACK is in host byte order, and so are the addresses Open is given throughout
    // these tests: adding 1 to it gives 127.0.0.2. Passing it through htonl here would open the
    // session for another address.
    LoggedOn() { Open(10001, INADDR_LOOPBACK, Origin::Logon); }
};

std::string Upper(std::string text) {
    // The cast keeps a negative char away from toupper, whose behaviour is undefined for negative
    // values other than EOF.
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// What one request came to. nResult is the client's transfer result, 0 when a reply arrived; json
// is filled just in that case and otherwise stays null. A refusal by the host is still a transfer
// with nResult 0, and its reason is in json["ret"].
struct Answer {
    int nResult = -1;
    Json::Value json;
};

class WebHostTest : public ::testing::Test {
protected:
    // Port 0 lets the system pick a free port, so tests can run side by side. The chosen port has
    // to be read back through GetBaseUrl or GetPort after Start.
    void SetUp() override { ASSERT_TRUE(m_Host.Start("127.0.0.1", 0)); }

    // Sends the request and waits for the answer. The target is appended to the base URL as it
    // stands, so callers encode what needs encoding.
    Answer Post(const std::string& target, const std::string& body = std::string()) {
        char out[10240];
        int nLen = 0;
        Answer a;
        a.nResult = m_Client.Request((m_Host.GetBaseUrl() + target).c_str(), out, &nLen, body.data(),
                                     int(body.size()), sizeof(out) - 1);
        Json::Reader reader;
        if (a.nResult == 0) {
            // Parsing goes by the returned length, not by a terminator. A reply that is not JSON
            // marks the test as failed but lets it go on, with the raw text in the message.
            EXPECT_TRUE(reader.parse(out, out + nLen, a.json)) << std::string(out, size_t(nLen));
        }
        return a;
    }
    // Builds the query of the first signed form. The sign is a parameter of its own so that a test
    // can pair these values with the digest of others.
    static std::string AppleQuery(long long userId, int money, int score, int type, int platform, int kind,
                                  const std::string& sign) {
        return "/PayPhone/CreateApple.aspx?userId=" + std::to_string(userId) + "&money=" + std::to_string(money) +
               "&score=" + std::to_string(score) + "&infullType=" + std::to_string(type) +
               "&platform=" + std::to_string(platform) + "&kindId=" + std::to_string(kind) + "&sign=" + sign;
    }
    // The signed text differs from the query: kindid is in lower case and comes before platform.
    // For 9, 6, 600, 2, 3, 0 the digest is taken over
    // "userId=9&money=6&score=600&infullType=2&kindid=0&platform=3&key=" followed by
    // kOrderSignKey. Making the two strings alike would make the host refuse the orders with ret
    // 1.
    static std::string AppleSign(int userId, int money, int score, int type, int platform, int kind) {
        return Md5("userId=" + std::to_string(userId) + "&money=" + std::to_string(money) +
                   "&score=" + std::to_string(score) + "&infullType=" + std::to_string(type) +
                   "&kindid=" + std::to_string(kind) + "&platform=" + std::to_string(platform) + "&key=" +
                   hallweb::kOrderSignKey);
    }

    // Declared before the client, so the client is destroyed first and the host outlives it.
    hallweb::WebHost m_Host;
    GCHttpClient m_Client;
};

}  // namespace

// Places one order in each of three forms and then reads them back from the host, where they are
// listed in the order they were made.
TEST_F(WebHostTest, CreatesOrdersForEachSignedForm) {
    Answer a = Post(AppleQuery(9, 6, 600, 2, 3, 0, AppleSign(9, 6, 600, 2, 3, 0)));
    ASSERT_EQ(a.nResult, 0);
    EXPECT_EQ(a.json["ret"].asInt(), 0);
    const std::string first = a.json["ordernum"].asString();
    EXPECT_FALSE(a.json.isMember("responseXML"));

    // The shop form digests the bare values with no names or separators: "9", "12" and "1200" give
    // "9121200" and then the key. Its parameter is spelled Sign with a capital, while the longer
    // form uses sign.
    const std::string shopSign = Md5(std::string("9") + "12" + "1200" + hallweb::kShopSignKey);
    a = Post("/PayPhone/CreateApple.aspx?userId=9&money=12&score=1200&Sign=" + shopSign);
    ASSERT_EQ(a.nResult, 0);
    EXPECT_EQ(a.json["ret"].asInt(), 0);

    // This form carries a version and no sign at all. Its answer also has a responseXML text,
    // which must contain the same order number as the ordernum field.
    a = Post("/Bill/Create.aspx?userId=9&money=6&score=600&version=0.1.0.4&infullType=1&platform=3");
    ASSERT_EQ(a.nResult, 0);
    EXPECT_EQ(a.json["ret"].asInt(), 0);
    EXPECT_NE(a.json["responseXML"].asString().find(a.json["ordernum"].asString()), std::string::npos);

    const auto orders = m_Host.GetOrders();
    ASSERT_EQ(orders.size(), 3u);
    EXPECT_EQ(orders[0].strOrderNum, first);
    EXPECT_NE(orders[0].strOrderNum, orders[1].strOrderNum);
    EXPECT_EQ(orders[1].nMoney, 12);
    EXPECT_EQ(orders[2].strPath, "/Bill/Create.aspx");
    EXPECT_EQ(orders[2].nInfullType, 1);
}

// Runs a table of bad orders and checks the code each one gets: 1 for a sign that does not match
// or is absent, 2 for a parameter that is missing or not a number, 3 for an amount that is zero or
// negative.
TEST_F(WebHostTest, RefusesBadSignaturesParametersAndAmounts) {
    struct RefusalCase {
        const char* name;
        std::string target;
        int nRet;
    };
    const std::string good = AppleSign(9, 6, 600, 2, 3, 0);
    // Each case breaks one thing, so the code shows which check refused it. WrongSign is signed
    // for a score of 601 but asks for 600. ChangedAmount keeps the digest for money 6 and sends 7.
    // MissingKind has the digest that kind 0 would need, yet gets 2, so an absent kindId is not
    // read as 0. NoMoney is correctly signed for money 0, which leaves the amount as the reason.
    const RefusalCase cases[] = {
        {"WrongSign", AppleQuery(9, 6, 600, 2, 3, 0, AppleSign(9, 6, 601, 2, 3, 0)), 1},
        {"UpperCaseSign", AppleQuery(9, 6, 600, 2, 3, 0, Upper(good)), 1},
        {"ChangedAmount", AppleQuery(9, 7, 600, 2, 3, 0, good), 1},
        {"NoSign", "/PayPhone/CreateApple.aspx?userId=9&money=6&score=600&infullType=2&platform=3&kindId=0", 1},
        {"WrongShopSign", "/PayPhone/CreateApple.aspx?userId=9&money=6&score=600&Sign=" + good, 1},
        {"MissingKind",
         "/PayPhone/CreateApple.aspx?userId=9&money=6&score=600&infullType=2&platform=3&sign=" + good, 2},
        {"NotANumber", "/Bill/Create.aspx?userId=9x&money=6&score=600&version=0.1.0.4&infullType=1&platform=3", 2},
        {"NoVersion", "/Bill/Create.aspx?userId=9&money=6&score=600&infullType=1&platform=3", 2},
        {"NoMoney", AppleQuery(9, 0, 600, 2, 3, 0, AppleSign(9, 0, 600, 2, 3, 0)), 3},
        {"NegativeScore", "/Bill/Create.aspx?userId=9&money=6&score=-5&version=0.1.0.4&infullType=1&platform=3", 3},
    };
    for (const RefusalCase& c : cases) {
        const Answer a = Post(c.target);
        ASSERT_EQ(a.nResult, 0) << c.name;
        EXPECT_EQ(a.json["ret"].asInt(), c.nRet) << c.name;
        EXPECT_FALSE(a.json["msg"].asString().empty()) << c.name;
        // A refused order must not carry a number, since a caller could take the number for an
        // accepted order.
        EXPECT_FALSE(a.json.isMember("ordernum")) << c.name;
    }
    EXPECT_TRUE(m_Host.GetOrders().empty());
}

// Without a ledger and without a handler, the host answers a receipt with status 1 if it knows the
// order and 2 if it does not. The second half installs a handler, whose return value then becomes
// the status.
TEST_F(WebHostTest, RecordsReceiptsAndLetsAHandlerDecide) {
    const Answer order = Post(AppleQuery(9, 6, 600, 2, 3, 0, AppleSign(9, 6, 600, 2, 3, 0)));
    const std::string num = order.json["ordernum"].asString();

    // The body is form encoded: %7B, %22, %3A and %7D stand for the brace, quote, colon and
    // closing brace, and the plus sign for a space. The host must store {"r": 1}, as checked at
    // the end.
    Answer a = Post("/PayPhone/EnditApple.aspx", "json=%7B%22r%22%3A+1%7D&ordernum=" + num);
    ASSERT_EQ(a.nResult, 0);
    EXPECT_EQ(a.json["ret"].asInt(), 0);
    EXPECT_EQ(a.json["status"].asInt(), 1);
    // A re-sent receipt carries its terminating zero byte.
    a = Post("/PayPhone/EnditApple.aspx", std::string("json=x&ordernum=") + num + std::string(1, '\0'));
    EXPECT_EQ(a.json["status"].asInt(), 1);
    a = Post("/PayPhone/EnditApple.aspx", "json=x&ordernum=NOSUCH");
    EXPECT_EQ(a.json["status"].asInt(), 2);
    // Without an order number the request is malformed, not a refused receipt: it gets a nonzero
    // ret and leaves no record.
    a = Post("/PayPhone/EnditApple.aspx", "json=x");
    EXPECT_NE(a.json["ret"].asInt(), 0);

    // Atomic because the handler runs while this thread is blocked in Post, waiting for the
    // answer. The handler captures this local by reference, so no receipt may be posted once the
    // test body has returned.
    std::atomic<int> calls{0};
    m_Host.SetReceiptHandler([&](const hallweb::ReceiptRecord& r) {
        ++calls;
        EXPECT_EQ(m_Host.GetOrders().size(), 1u);  // the host's lock is free meanwhile
        return r.strReceipt == "good" ? 1 : 2;
    });
    // The handler overrules the host's own view in both directions: an unknown order is confirmed
    // because the receipt says good, and a known one is refused because it says bad.
    EXPECT_EQ(Post("/PayPhone/EnditApple.aspx", "json=good&ordernum=NOSUCH").json["status"].asInt(), 1);
    EXPECT_EQ(Post("/PayPhone/EnditApple.aspx", "json=bad&ordernum=" + num).json["status"].asInt(), 2);
    EXPECT_EQ(calls.load(), 2);

    const auto receipts = m_Host.GetReceipts();
    // Six receipts were posted and five are kept, as the one without an order number is not
    // recorded. Index 2 is therefore the first NOSUCH, and index 4 is the one the handler refused.
    ASSERT_EQ(receipts.size(), 5u);
    EXPECT_EQ(receipts[0].strReceipt, "{\"r\": 1}");
    EXPECT_EQ(receipts[0].strOrderNum, num);
    EXPECT_TRUE(receipts[0].bKnownOrder);
    // The number is stored without the zero byte that ended the body; were it kept, the order
    // would not have been found and the status would have been 2.
    EXPECT_EQ(receipts[1].strOrderNum, num);
    EXPECT_FALSE(receipts[2].bKnownOrder);
    EXPECT_EQ(receipts[4].nStatus, 2);
}

// Checks that bad requests get a 4xx answer and that the host then closes the link, first through
// the client and then over plain sockets.
TEST_F(WebHostTest, AnswersOtherRequestsWithErrors) {
    EXPECT_EQ(Post("/nothing").nResult, HTTP_RESULT_BAD_STATUS);
    EXPECT_NE(m_Client.GetResponseHeader().find("404"), std::string::npos);

    // Raw requests the client never sends.
    for (const std::string& raw : {std::string("GET /Bill/Create.aspx HTTP/1.0\r\n\r\n"),
                                   std::string("POST /Bill/Create.aspx HTTP/1.0\r\nContent-Length: x\r\n\r\n"),
                                   std::string("POST /x HTTP/1.0\r\nX: ") + std::string(9000, 'a'),
                                   std::string("POST /x HTTP/1.0\r\nContent-Length: 2000000\r\n\r\n"),
                                   std::string("NONSENSE\r\n\r\n")}) {
        // The third request never ends its head and the fourth announces 2000000 bytes but sends
        // none. The host has to refuse both by size alone: if it waited for the rest, the read
        // loop below would not end.
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(m_Host.GetPort());
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)), 0);
        // MSG_NOSIGNAL turns a write to a link the host has already closed into an error; without
        // it SIGPIPE would end the whole test program.
        ASSERT_EQ(send(fd, raw.data(), raw.size(), MSG_NOSIGNAL), ssize_t(raw.size()));
        std::string reply;
        char buf[1024];
        ssize_t n;
        while ((n = recv(fd, buf, sizeof(buf), 0)) > 0) reply.append(buf, size_t(n));  // the host closes
        close(fd);
        // Searching backwards from position 0 can match just at the start, so this tests that the
        // reply begins with a 4xx status line.
        EXPECT_EQ(reply.rfind("HTTP/1.0 4", 0), 0u) << raw.substr(0, 40) << " -> " << reply;
    }
}

// Start refuses the wildcard address and an address of the network, takes another address of
// 127.x, and refuses a second call while the host runs.
TEST(WebHostStart, TakesOnlyLoopbackAddresses) {
    hallweb::WebHost host;
    std::string error;
    EXPECT_FALSE(host.Start("0.0.0.0", 0, &error));
    EXPECT_FALSE(error.empty());
    // The error argument may be left out; the refusal is then told by the return value alone.
    EXPECT_FALSE(host.Start("10.0.0.1", 0));
    ASSERT_TRUE(host.Start("127.0.0.3", 0));
    EXPECT_FALSE(host.Start("127.0.0.3", 0));
    EXPECT_EQ(host.GetBaseUrl(), "http://127.0.0.3:" + std::to_string(host.GetPort()));
    host.Stop();
    // A second Stop must do no harm, so callers need not keep track of whether the host still
    // runs.
    host.Stop();
}

// With the lobby's account store as its ledger: orders are the ledger's, a receipt for the
// order's pack credits the bank once, and a host started again still knows the orders.
TEST(WebHostLedger, ReceiptsCreditTheBankOnce) {
    hallserver::AccountStore store;
    store.AddDemoAccounts();
    LoggedOn sessions;
    hallserver::Account before;
    ASSERT_TRUE(store.FindUser(10001, &before));
    // Held by pointer so that the host can be replaced halfway. The lambdas capture the pointer by
    // reference and ask for the base URL on each call, so after the replacement they reach the new
    // host on its new port.
    std::unique_ptr<hallweb::WebHost> host(new hallweb::WebHost());
    // Set before Start, so that no request can be served without the ledger and the sessions.
    host->SetLedger(&store, &sessions);
    ASSERT_TRUE(host->Start("127.0.0.1", 0));
    GCHttpClient client;
    // Returns a null value when the transfer fails. Its status then reads as 0, which is none of
    // the results expected from a receipt here, so a lost answer cannot pass for a confirmation or
    // a refusal.
    auto post = [&](const std::string& target, const std::string& body) {
        char out[4096];
        int nLen = 0;
        Json::Value json;
        if (client.Request((host->GetBaseUrl() + target).c_str(), out, &nLen, body.data(), int(body.size()),
                           sizeof(out) - 1) == 0)
            Json::Reader().parse(out, out + nLen, json);
        return json;
    };
    // Signs in the shop form, values joined without separators: user 10001, money 128 and score
    // 2304000 give "100011282304000" and then the key.
    auto order = [&](unsigned userId, int money, int score) {
        const std::string sign = Md5(std::to_string(userId) + std::to_string(money) + std::to_string(score) +
                                     hallweb::kShopSignKey);
        return post("/PayPhone/CreateApple.aspx?userId=" + std::to_string(userId) + "&money=" +
                        std::to_string(money) + "&score=" + std::to_string(score) + "&Sign=" + sign,
                    "");
    };
    // The receipt is JSON with quotes and braces, so it is encoded before it goes into the form
    // body. Gives back just the status: 1 confirmed, 2 refused.
    auto receipt = [&](const std::string& num, const char* product) {
        return post("/PayPhone/EnditApple.aspx",
                    "json=" + UrlEncode(("{\"product_id\":\"" + std::string(product) + "\"}").c_str()) +
                        "&ordernum=" + num)["status"]
            .asInt();
    };
    // Reads the account afresh on each call, so a comparison sees what the ledger holds at that
    // moment and not the copy taken at the start.
    auto bank = [&] {
        hallserver::Account a;
        store.FindUser(10001, &a);
        return a.lBankScore;
    };

    EXPECT_EQ(order(4242, 6, 108000)["ret"].asInt(), 6) << "no such user, so nobody logged on as him";
    const std::string num = order(10001, 128, 2304000)["ordernum"].asString();
    ASSERT_FALSE(num.empty());
    ASSERT_EQ(host->GetOrders().size(), 1u);
    EXPECT_TRUE(host->GetOrders()[0].bInLedger);

    // The order is for 2304000, which is the gold of b.x5. A receipt for a different product is
    // refused and leaves the order open, so the right receipt can still be credited afterwards.
    EXPECT_EQ(receipt(num, "b.x1"), 2) << "paid for another pack";
    EXPECT_EQ(receipt(num, "com.qv.6w.coins"), 2);
    EXPECT_EQ(bank(), before.lBankScore);
    EXPECT_EQ(receipt(num, "b.x5"), 1);
    EXPECT_EQ(bank(), before.lBankScore + 2304000);
    // Delivered again (the answer was lost): confirmed, not credited twice.
    EXPECT_EQ(receipt(num, "b.x5"), 1);
    EXPECT_EQ(bank(), before.lBankScore + 2304000);

    // A host started again knows the ledger's orders; user 0 (single-player coins) has none.
    const std::string later = order(10001, 6, 108000)["ordernum"].asString();
    const std::string coins = order(0, 5, 90000)["ordernum"].asString();
    // The two orders above have to be placed before this. The new host is constructed first, then
    // the old one is destroyed, taking with it what it alone remembered; what the store holds
    // remains.
    host.reset(new hallweb::WebHost());
    host->SetLedger(&store, &sessions);
    ASSERT_TRUE(host->Start("127.0.0.1", 0));
    // The order was placed through the host that is gone, so the credit of 108000 can come just
    // from what the store knows of it.
    EXPECT_EQ(receipt(later, "b.x1"), 1);
    EXPECT_EQ(bank(), before.lBankScore + 2304000 + 108000);
    EXPECT_EQ(receipt(coins, "com.qv.6w.coins"), 2) << "an order of user 0 lives with the host that made it";
    EXPECT_EQ(receipt("NOSUCH", "b.x1"), 2);
}

// The ledger's database cannot be written: an order and a credit are refused with a failure, not
// a confirmation nor a refused receipt, nothing changes, and the receipt delivered again once the
// disk is back is credited once.
TEST(WebHostLedger, AnOrderOrCreditThatCannotBeStoredIsRefused) {
    // The file name is appended directly, so a directory given by the variable must end with a
    // slash, as the fallback does.
    const char* dir = std::getenv("HALL_WRITABLE_PATH");
    const std::string path = std::string(dir ? dir : "/tmp/") + "WebHostLedgerStoreFails.db";
    // Removes what an earlier run may have left, with the write-ahead log files beside the
    // database. An old order of this user would break the count of one order below.
    for (const char* pszSuffix : {"", "-wal", "-shm"}) std::remove((path + pszSuffix).c_str());
    hallserver::AccountStore store;
    ASSERT_TRUE(store.Open(path));
    LoggedOn sessions;
    hallweb::WebHost host;
    host.SetLedger(&store, &sessions);
    ASSERT_TRUE(host.Start("127.0.0.1", 0));
    GCHttpClient client;
    auto post = [&](const std::string& target, const std::string& body) {
        char out[4096];
        int nLen = 0;
        Json::Value json;
        if (client.Request((host.GetBaseUrl() + target).c_str(), out, &nLen, body.data(), int(body.size()),
                           sizeof(out) - 1) == 0)
            Json::Reader().parse(out, out + nLen, json);
        return json;
    };
    auto order = [&](int score) {
        // Money is fixed at 6, so an order of 108000 is signed over "100016108000" and then the
        // key.
        const std::string sign = Md5("10001" + std::to_string(6) + std::to_string(score) + hallweb::kShopSignKey);
        return post("/PayPhone/CreateApple.aspx?userId=10001&money=6&score=" + std::to_string(score) + "&Sign=" + sign,
                    "");
    };
    // Gives back the whole answer, not just the status, because a failed credit is told by a
    // nonzero ret and the absence of a status.
    auto receipt = [&](const std::string& num) {
        return post("/PayPhone/EnditApple.aspx",
                    "json=" + UrlEncode("{\"product_id\":\"b.x1\"}") + "&ordernum=" + num);
    };
    auto bank = [&] {
        hallserver::Account a;
        store.FindUser(10001, &a);
        return a.lBankScore;
    };
    // Measured before the first order; each later balance is compared with this one, so the test
    // does not depend on what the account starts with.
    const int64_t lBefore = bank();
    const std::string num = order(108000)["ordernum"].asString();
    ASSERT_FALSE(num.empty());

    // While the callback returns true, commits of the store fail. The order above was placed
    // before this, so the receipt meets a known order and fails at the credit alone.
    store.SetCommitFault([] { return true; });
    Json::Value refused = receipt(num);
    EXPECT_NE(0, refused["ret"].asInt()) << refused;
    // A status of 2 would mean that the receipt itself was refused. The answer has to leave status
    // out, so that this failure can be told from such a verdict.
    EXPECT_FALSE(refused.isMember("status")) << refused;
    EXPECT_EQ(lBefore, bank());
    refused = order(216000);
    EXPECT_NE(0, refused["ret"].asInt()) << refused;
    EXPECT_FALSE(refused.isMember("ordernum")) << refused;
    hallserver::Account account;
    ASSERT_TRUE(store.FindUser(10001, &account));
    // The one order is that of 108000 from before the fault. The order of 216000 must not remain
    // in the account in memory after its commit failed, nor may the first be marked as credited.
    ASSERT_EQ(1u, account.payOrders.size());
    EXPECT_FALSE(account.payOrders[0].bCredited);

    // Takes the fault away. The first receipt after it is credited; the second is confirmed too,
    // but the balance rises by 108000 once.
    store.SetCommitFault(nullptr);
    EXPECT_EQ(1, receipt(num)["status"].asInt());
    EXPECT_EQ(1, receipt(num)["status"].asInt());
    EXPECT_EQ(lBefore + 108000, bank());
    host.Stop();
    // A second store on the same path reads the balance from the database, which shows that the
    // credit was written and is not just in the first store's memory.
    hallserver::AccountStore reopened;
    ASSERT_TRUE(reopened.Open(path));
    ASSERT_TRUE(reopened.FindUser(10001, &account));
    EXPECT_EQ(lBefore + 108000, account.lBankScore);
    std::remove(path.c_str());
}

namespace {

// One HTTP/1.0 POST from a local address (127.x) to the host; the answer's JSON.
Json::Value PostFrom(const char* pszFrom, uint16_t wPort, const std::string& target, const std::string& body) {
    Json::Value json;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    inet_pton(AF_INET, pszFrom, &sa.sin_addr);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0) return json;
    // The same structure served as the local address with port 0, meaning any free port. From here
    // on it is the destination, so both port and address are overwritten after bind has used them.
    sa.sin_port = htons(wPort);
    inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
    const std::string request = "POST " + target + " HTTP/1.0\r\nContent-Length: " + std::to_string(body.size()) +
                                "\r\n\r\n" + body;
    std::string in;
    if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) == 0 &&
        send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
        char buf[4096];
        for (ssize_t n; (n = recv(fd, buf, sizeof(buf), 0)) > 0;) in.append(buf, size_t(n));  // closed after the answer
    }
    close(fd);
    // The body starts after the first empty line, four bytes past the position found. The request
    // does not ask for Keep-Alive, so the host's closing marks the end of the answer.
    const size_t headEnd = in.find("\r\n\r\n");
    if (headEnd != std::string::npos) Json::Reader().parse(in.substr(headEnd + 4), json);
    return json;
}

}  // namespace

// Another program on the machine, from an address where the user has no lobby session: it can
// neither order for him nor have his order's receipt credited, and a receipt for his order
// credits him, never the sender; each refusal is logged. The player, from the address of his
// session, orders and is credited; once his session moved elsewhere, his old address no more.
TEST(WebHostLedger, OnlyTheUserLoggedOnFromTheAddressOrdersAndIsCredited) {
    hallserver::AccountStore store;
    store.AddDemoAccounts();
    hallserver::Sessions sessions;
    std::vector<std::string> log;
    // The callback collects the lines the sessions log, to be counted against the refusals at the
    // end.
    sessions.SetLogWriter([&log](const std::string& line) { log.push_back(line); });
    const DWORD kPlayer = 10001, kOther = 10002;
    sessions.Open(kPlayer, INADDR_LOOPBACK, hallserver::Sessions::Origin::Logon);  // 127.0.0.1
    sessions.Open(kOther, INADDR_LOOPBACK + 1, hallserver::Sessions::Origin::Logon);  // 127.0.0.2
    hallweb::WebHost host;
    host.SetLedger(&store, &sessions);
    ASSERT_TRUE(host.Start("127.0.0.1", 0));
    const uint16_t wPort = host.GetPort();
    const auto order = [&](const char* pszFrom, DWORD dwUserID) {
        const std::string user = std::to_string(dwUserID);
        // "6108000" is money 6 and score 108000 run together, as the shop form signs them. The
        // sign is valid for whoever is named, so a refusal below can be due just to the address.
        const std::string sign = Md5(user + "6108000" + hallweb::kShopSignKey);
        return PostFrom(pszFrom, wPort, "/PayPhone/CreateApple.aspx?userId=" + user + "&money=6&score=108000&Sign=" + sign,
                        "");
    };
    const auto receipt = [&](const char* pszFrom, const std::string& num) {
        return PostFrom(pszFrom, wPort, "/PayPhone/EnditApple.aspx",
                        "json=" + UrlEncode("{\"product_id\":\"b.x1\"}") + "&ordernum=" + num);
    };
    const auto bank = [&](DWORD dwUserID) {
        hallserver::Account a;
        store.FindUser(dwUserID, &a);
        return a.lBankScore;
    };
    const int64_t lPlayer = bank(kPlayer), lOther = bank(kOther);

    // The first address has a session, but another user's; the second has none. Both must get the
    // same answer, so a session of one user does not help to order for another.
    for (const char* pszFrom : {"127.0.0.2", "127.0.0.3"}) {
        SCOPED_TRACE(pszFrom);
        const Json::Value refused = order(pszFrom, kPlayer);
        EXPECT_EQ(6, refused["ret"].asInt()) << refused;
        EXPECT_EQ(hallserver::kTextNotLoggedOn, refused["msg"].asString());
        EXPECT_FALSE(refused.isMember("ordernum"));
    }
    EXPECT_EQ(6, order("127.0.0.1", 10003)["ret"].asInt()) << "a user logged on nowhere";
    EXPECT_TRUE(host.GetOrders().empty());

    const std::string num = order("127.0.0.1", kPlayer)["ordernum"].asString();
    ASSERT_FALSE(num.empty());
    const std::string otherNum = order("127.0.0.2", kOther)["ordernum"].asString();
    ASSERT_FALSE(otherNum.empty());
    // The other program, logged on as itself, delivers the player's receipt; and its own
    // receipt from the player's address, where it has no session.
    Json::Value refused = receipt("127.0.0.2", num);
    EXPECT_EQ(6, refused["ret"].asInt()) << refused;
    EXPECT_FALSE(refused.isMember("status"));
    EXPECT_EQ(6, receipt("127.0.0.1", otherNum)["ret"].asInt());
    EXPECT_EQ(lPlayer, bank(kPlayer));
    EXPECT_EQ(lOther, bank(kOther));
    // Both receipts were turned away before being recorded. The orders stay open, which the
    // credits below depend on.
    EXPECT_TRUE(host.GetReceipts().empty());

    EXPECT_EQ(1, receipt("127.0.0.1", num)["status"].asInt());
    EXPECT_EQ(lPlayer + 108000, bank(kPlayer));
    // The same receipt from the owner's own address is credited, so the earlier refusal used
    // nothing up.
    EXPECT_EQ(1, receipt("127.0.0.2", otherNum)["status"].asInt());
    EXPECT_EQ(lOther + 108000, bank(kOther));

    sessions.Open(kPlayer, INADDR_LOOPBACK + 4, hallserver::Sessions::Origin::Logon);  // logged on from 127.0.0.5
    EXPECT_EQ(6, order("127.0.0.1", kPlayer)["ret"].asInt());
    EXPECT_EQ(0, order("127.0.0.5", kPlayer)["ret"].asInt()) << "served from the new address";
    // Two orders in the loop, one for the user logged on nowhere, two receipts from the wrong
    // address and one order from the old address make six, with one log line for each.
    EXPECT_EQ(6u, sessions.GetRefusalCount());
    EXPECT_EQ(6u, log.size());
    host.Stop();
}

// Finds the gold of the pack a receipt names. Other fields are ignored, and 0 stands for no pack:
// an unknown product, a product_id that is not a string, text that is not JSON, or an empty
// receipt.
TEST(WebHostLedger, ReceiptGoldReadsTheProduct) {
    EXPECT_EQ(hallweb::WebHost::ReceiptGold(R"({"product_id":"b.x8","quantity":"1"})"), 11124000);
    EXPECT_EQ(hallweb::WebHost::ReceiptGold(R"({"product_id":"b.x9"})"), 0);
    EXPECT_EQ(hallweb::WebHost::ReceiptGold(R"({"product_id":5})"), 0);
    EXPECT_EQ(hallweb::WebHost::ReceiptGold("b.x1"), 0);
    EXPECT_EQ(hallweb::WebHost::ReceiptGold(""), 0);
}

namespace {

// A browser's request: GET of the target, the whole reply (the host closes an HTTP/1.0 link).
std::string Get(uint16_t wPort, const std::string& target) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(wPort);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0) {
        close(fd);
        return std::string();
    }
    const std::string request = "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    std::string reply;
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
        char buf[4096];
        ssize_t n;
        while ((n = recv(fd, buf, sizeof(buf), 0)) > 0) reply.append(buf, size_t(n));
    }
    close(fd);
    return reply;
}

}  // namespace

// The pages the hall opens in the browser: customer service, the agent centre of the player
// (only with the digest of his id and the hall's agent key; his nickname escaped), the share
// and follow page and the download page.
TEST(WebHostPages, ServeTheHallsLinksAndCheckTheAgentDigest) {
    hallserver::AccountStore store;
    store.AddDemoAccounts();
    hallserver::Account player;
    const std::string pass = Md5("123456");
    // The nickname holds angle brackets, an ampersand and quotes, so a page that wrote it
    // unescaped would show it in the checks below.
    ASSERT_EQ(store.Register("webpage1", pass, pass, "<b>&\"牛\"", 1, 0, &player), hallserver::RegisterCheck::Ok);
    hallweb::WebHost host;
    // No sessions are given: the agent page is reached through the digest in its link and not
    // through a lobby session.
    host.SetLedger(&store, nullptr);
    ASSERT_TRUE(host.Start("127.0.0.1", 0));
    const std::string demoAgent = "/gameweb/AgentCenter.aspx?u=10001&k=" + Md5("10001Hn2Tz6Wq9LmRb3Xv8K");
    const std::string id = std::to_string(player.dwUserID);
    const std::string playerAgent = "/gameweb/AgentCenter.aspx?u=" + id + "&k=" + Md5(id + "Hn2Tz6Wq9LmRb3Xv8K");
    // Three links to the agent page must fail: one with the digest of another id, one with no
    // digest, and one whose digest matches but whose id is not a number. The last shows that a
    // matching digest does not spare the id its own check.
    struct Case {
        std::string target;
        int nCode;
        std::string text;  // in the page
    } cases[] = {
        {"/cgi/wpa.php?ln=1&key=TmV3U2FtcGxlQ2hhdExpbmtWYWx1ZV9BQkNERUZH", 200, "客服中心"},
        {"/wx/follow.html", 200, "分享"},
        {"/download", 200, "下载"},
        {demoAgent, 200, "演示玩家一"},
        {playerAgent, 200, "&lt;b&gt;&amp;&quot;牛&quot;"},
        {"/gameweb/AgentCenter.aspx?u=10001&k=" + Md5("10002Hn2Tz6Wq9LmRb3Xv8K"), 403, "链接无效"},
        {"/gameweb/AgentCenter.aspx?u=10001", 403, "链接无效"},
        {"/gameweb/AgentCenter.aspx?u=x&k=" + Md5("xHn2Tz6Wq9LmRb3Xv8K"), 403, "链接无效"},
        {"/nothing.html", 404, "页面不存在"},
    };
    for (const Case& c : cases) {
        const std::string reply = Get(host.GetPort(), c.target);
        EXPECT_EQ(reply.rfind("HTTP/1.0 " + std::to_string(c.nCode), 0), 0u) << c.target << " -> " << reply;
        EXPECT_NE(reply.find("Content-Type: text/html; charset=utf-8\r\n"), std::string::npos) << c.target;
        EXPECT_NE(reply.find(c.text), std::string::npos) << c.target << " -> " << reply;
        // Checked on all pages, not just the player's: the raw tag of the nickname must not appear
        // anywhere in a reply.
        EXPECT_EQ(reply.find("<b>"), std::string::npos) << c.target;
    }
    host.Stop();
}

namespace {

// Target of a signed shop order for the 108000 pack, which a receipt for b.x1 pays. For user 10001
// the digest is over "100016108000" and then the key.
std::string ShopOrderTarget(DWORD dwUserID) {
    const std::string user = std::to_string(dwUserID);
    return "/PayPhone/CreateApple.aspx?userId=" + user + "&money=6&score=108000&Sign=" +
           Md5(user + "6108000" + hallweb::kShopSignKey);
}

// Just the receipt is encoded; the order number is taken as it stands.
std::string ReceiptBody(const std::string& num, const std::string& receipt) {
    return "json=" + UrlEncode(receipt.c_str()) + "&ordernum=" + num;
}

}  // namespace

// What strangers post, large bodies, to the receipt path (whose receipt text the receipts' log
// keeps too) and to a path that does not exist. The log (the tests' view of what came: the
// requests, and the orders and receipts they made) keeps the newest within its bound in bytes.
// Turned off, as hallserverd runs, it is emptied and keeps nothing more, while every answer is
// what it was: an order of user 0 (kept nowhere) has its receipt confirmed again and again, a
// made-up order is refused, an order for a user without a session is refused, and the player's
// order is the ledger's and credited once.
TEST(WebHostMemory, TheLogKeepsTheNewestWithinItsBoundAndOffKeepsNothing) {
    hallserver::AccountStore store;
    store.AddDemoAccounts();
    LoggedOn sessions;  // demo01 from 127.0.0.1
    sessions.SetLogWriter([](const std::string&) {});
    hallweb::WebHost host;
    host.SetLedger(&store, &sessions);
    ASSERT_TRUE(host.Start("127.0.0.1", 0));
    const uint16_t wPort = host.GetPort();
    // The bound is 1048576 bytes and a body is a quarter of it, 262144. That makes kPosts 4 + 3 =
    // 7, so the loop sends 14 bodies, about 3.5 times the bound, and the seven receipts alone
    // exceed it too. Older entries therefore have to be dropped in both logs.
    const size_t kLogBytes = 1 << 20, kBody = kLogBytes / 4;
    host.SetRequestLog(kLogBytes);
    // No order has been made yet, so this number is unknown and the receipt gets status 2.
    // Encoding leaves the letters unchanged, so the text stays kBody long.
    const std::string largeReceipt = ReceiptBody("HW00000001", std::string(kBody, 'r'));
    const std::string largeBody(kBody, 'x');
    const size_t kPosts = kLogBytes / kBody + 3;
    for (size_t i = 0; i < kPosts; ++i) {
        ASSERT_EQ(2, PostFrom("127.0.0.7", wPort, "/PayPhone/EnditApple.aspx", largeReceipt)["status"].asInt()) << i;
        ASSERT_EQ(1, PostFrom("127.0.0.8", wPort, "/nothing", largeBody)["ret"].asInt()) << i;
    }
    // An order for user 0 needs no session, and this address has none. Being small and last, it
    // shows that the newest request is kept even when the log is full of large ones.
    ASSERT_EQ(0, PostFrom("127.0.0.9", wPort, ShopOrderTarget(0), "")["ret"].asInt());
    const std::vector<hallweb::RequestRecord> requests = host.GetRequests();
    const std::vector<hallweb::ReceiptRecord> receipts = host.GetReceipts();
    size_t nRequestBytes = 0, nReceiptBytes = 0;
    // Requests and receipts are summed apart, because each log has to stay within the bound by
    // itself.
    for (const hallweb::RequestRecord& r : requests) nRequestBytes += r.strHead.size() + r.strBody.size();
    for (const hallweb::ReceiptRecord& r : receipts) nReceiptBytes += r.strOrderNum.size() + r.strReceipt.size();
    std::printf("[ figures  ] %zu posts of %zu KB: a log of %zu KB keeps %zu requests (%zu bytes), %zu receipts "
                "(%zu bytes)\n",
                2 * kPosts, kBody >> 10, kLogBytes >> 10, requests.size(), nRequestBytes, receipts.size(),
                nReceiptBytes);
    EXPECT_LE(nRequestBytes, kLogBytes);
    EXPECT_LE(nReceiptBytes, kLogBytes);
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(ShopOrderTarget(0), requests.back().strTarget) << "the newest is kept";
    // The request before the order was the last post to the missing path, and its body must be
    // kept whole, not cut to fit.
    EXPECT_EQ(largeBody, requests[requests.size() - 2].strBody);
    ASSERT_FALSE(receipts.empty());
    EXPECT_EQ(kBody, receipts.back().strReceipt.size());
    EXPECT_EQ(1u, host.GetOrders().size());

    // Zero both empties the log and stops it. Orders and receipts go with the requests, so from
    // here on the answers alone can show what the host still knows.
    host.SetRequestLog(0);
    EXPECT_TRUE(host.GetRequests().empty());
    EXPECT_TRUE(host.GetOrders().empty());
    EXPECT_TRUE(host.GetReceipts().empty());
    hallserver::Account before;
    ASSERT_TRUE(store.FindUser(10001, &before));
    const std::string pack = "{\"product_id\":\"b.x1\"}";
    // Repeats the same posts to show that the answers do not change with what came before. One
    // ledger order is credited in each round.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(2, PostFrom("127.0.0.7", wPort, "/PayPhone/EnditApple.aspx", largeReceipt)["status"].asInt());
        EXPECT_EQ(1, PostFrom("127.0.0.8", wPort, "/nothing", largeBody)["ret"].asInt());
        EXPECT_EQ(6, PostFrom("127.0.0.8", wPort, ShopOrderTarget(10002), "")["ret"].asInt()) << "no session";
        const std::string coins = PostFrom("127.0.0.9", wPort, ShopOrderTarget(0), "")["ordernum"].asString();
        ASSERT_FALSE(coins.empty());
        // With the log off the host still has to recognise the number of a user 0 order, and
        // sending the receipt a second time must not turn the answer into a refusal.
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(1, PostFrom("127.0.0.9", wPort, "/PayPhone/EnditApple.aspx", ReceiptBody(coins, pack))["status"]
                             .asInt());
        std::string madeUp = coins;
        // Changes just the last character, and to one it cannot already be, so the number keeps
        // its form but is not the one the host gave out.
        madeUp.back() = madeUp.back() == '0' ? '1' : '0';
        EXPECT_EQ(2, PostFrom("127.0.0.9", wPort, "/PayPhone/EnditApple.aspx", ReceiptBody(madeUp, pack))["status"]
                         .asInt());
        const std::string num = PostFrom("127.0.0.1", wPort, ShopOrderTarget(10001), "")["ordernum"].asString();
        ASSERT_FALSE(num.empty());
        EXPECT_EQ(1, PostFrom("127.0.0.1", wPort, "/PayPhone/EnditApple.aspx", ReceiptBody(num, pack))["status"].asInt());
        EXPECT_EQ(1, PostFrom("127.0.0.1", wPort, "/PayPhone/EnditApple.aspx", ReceiptBody(num, pack))["status"].asInt());
    }
    hallserver::Account after;
    ASSERT_TRUE(store.FindUser(10001, &after));
    // Three rounds each credit 108000 once, though each receipt was sent twice: 324000 in all. The
    // user 0 orders add nothing here.
    EXPECT_EQ(before.lBankScore + 3 * 108000, after.lBankScore);
    EXPECT_TRUE(host.GetRequests().empty());
    EXPECT_TRUE(host.GetOrders().empty());
    EXPECT_TRUE(host.GetReceipts().empty());
    host.Stop();
}

// A kept connection (Keep-Alive) that posted a megabyte and stays open does not keep the buffer
// its request took once it is answered.
TEST(WebHostMemory, AKeptConnectionGivesBackTheBufferOfALargeRequest) {
    const size_t kLargeBody = 1024 * 1024 - 64;  // about the most the host takes
    hallweb::WebHost host;
    host.SetRequestLog(0);
    ASSERT_TRUE(host.Start("127.0.0.1", 0));
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(host.GetPort());
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)));
    const std::string request = "POST /nothing HTTP/1.0\r\nConnection: Keep-Alive\r\nContent-Length: " +
                                std::to_string(kLargeBody) + "\r\n\r\n" + std::string(kLargeBody, 'x');
    // The socket blocks, so this returns once the whole request has been handed over, which needs
    // the host to read while it is being sent.
    ASSERT_EQ(ssize_t(request.size()), send(fd, request.data(), request.size(), MSG_NOSIGNAL));
    std::string reply;
    char buf[4096];
    // The host leaves this link open, so waiting for it to close would block. The closing brace of
    // the JSON answer ends the loop instead.
    for (ssize_t n; reply.find("}") == std::string::npos && (n = recv(fd, buf, sizeof(buf), 0)) > 0;)
        reply.append(buf, size_t(n));
    EXPECT_EQ(0u, reply.rfind("HTTP/1.0 404", 0)) << reply;
    EXPECT_NE(std::string::npos, reply.find("Connection: Keep-Alive")) << reply;
    // Another connection's answer: the loop has ended the pass that answered the first.
    EXPECT_EQ(1, PostFrom("127.0.0.1", host.GetPort(), "/nothing", "")["ret"].asInt());
    // Read while the connection is still open. Closing it first would do away with its buffer and
    // the check would show nothing.
    const size_t nBytes = host.GetReceiveBufferBytes();
    std::printf("[ figures  ] a kept connection that posted %zu bytes keeps a buffer of %zu bytes\n", kLargeBody,
                nBytes);
    // The limit is about a sixteenth of what was posted, so a buffer still at the size of the
    // request would fail it clearly.
    EXPECT_LT(nBytes, size_t(64 * 1024));
    close(fd);
    host.Stop();
}
