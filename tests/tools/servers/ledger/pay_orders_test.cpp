// The web host's pay orders in the account store: numbers, one credit per order, what a receipt
// must pay for, and the orders kept in the store's file across a restart.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "AccountStore.h"

using namespace hallserver;

namespace {

// Each test drives an AccountStore directly: AddPayOrder hands out a number, CreditPayOrder takes
// that number with the amount paid, and Bank reads the balance that must or must not have moved.
// Two tests work in memory on the demo accounts, while the restart test opens a store on the
// fixture's path. Balances are compared with one read earlier in the same test, so the demo
// account's starting balance does not matter.
const DWORD kDemo01 = 10001;

class PayOrdersTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* dir = std::getenv("HALL_WRITABLE_PATH");
        // No separator is added, so HALL_WRITABLE_PATH must end with a slash, as the default does.
        path = std::string(dir ? dir : "/tmp/") + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
               "_orders.json";
        std::remove(path.c_str());
    }
    void TearDown() override { std::remove(path.c_str()); }

    static int64 Bank(const AccountStore& store) {
        Account account;
        EXPECT_TRUE(store.FindUser(kDemo01, &account));
        return account.lBankScore;
    }

    std::string path;
};

TEST_F(PayOrdersTest, AnOrderIsCreditedOnceForTheAmountItWasMadeFor) {
    AccountStore store;
    store.AddDemoAccounts();
    const int64 lStart = Bank(store);
    EXPECT_EQ(store.AddPayOrder(4242, 100), "") << "unknown user";
    EXPECT_EQ(store.AddPayOrder(kDemo01, 0), "") << "nothing to buy";
    const std::string first = store.AddPayOrder(kDemo01, 108000);
    const std::string second = store.AddPayOrder(kDemo01, 2304000);
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    EXPECT_LT(first.size(), 40u) << "fits the client's order field";

    DWORD dwUser = 0;
    int64 lBank = 0;
    EXPECT_EQ(store.CreditPayOrder("NOSUCH", 108000, &dwUser, &lBank), LedgerResult::UnknownOrder);
    // This is the second order's amount: a wrong amount must not use the order up, as the right
    // one is still credited below.
    EXPECT_EQ(store.CreditPayOrder(first, 2304000, &dwUser, &lBank), LedgerResult::BadAmount);
    EXPECT_EQ(Bank(store), lStart);
    EXPECT_EQ(store.CreditPayOrder(first, 108000, &dwUser, &lBank), LedgerResult::Ok);
    EXPECT_EQ(dwUser, kDemo01);
    EXPECT_EQ(lBank, lStart + 108000);
    EXPECT_EQ(store.CreditPayOrder(first, 108000, &dwUser, &lBank), LedgerResult::AlreadyDone);
    EXPECT_EQ(lBank, lStart + 108000);
    EXPECT_EQ(Bank(store), lStart + 108000);
}

TEST_F(PayOrdersTest, OrdersOutliveARestartAndStayUnique) {
    std::string pending, credited;
    {
        // The inner scope destroys this store before the next one opens the same path, since an
        // open store holds the file's lock.
        AccountStore store;
        ASSERT_TRUE(store.Open(path));
        pending = store.AddPayOrder(kDemo01, 216000);
        credited = store.AddPayOrder(kDemo01, 324000);
        ASSERT_EQ(store.CreditPayOrder(credited, 324000, nullptr, nullptr), LedgerResult::Ok);
    }
    AccountStore store;
    ASSERT_TRUE(store.Open(path));
    // Already includes the 324000 credited before the restart, so crediting it again would leave
    // the final balance 540000 higher instead of 216000.
    const int64 lBank = Bank(store);
    EXPECT_EQ(store.CreditPayOrder(credited, 324000, nullptr, nullptr), LedgerResult::AlreadyDone);
    std::set<std::string> numbers = {pending, credited};
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(numbers.insert(store.AddPayOrder(kDemo01, 6)).second);
    EXPECT_EQ(store.CreditPayOrder(pending, 216000, nullptr, nullptr), LedgerResult::Ok);
    EXPECT_EQ(Bank(store), lBank + 216000);
}

// A user keeps at most kMaxPayOrders; credited ones go first, so an unpaid order survives.
TEST_F(PayOrdersTest, OldCreditedOrdersMakeRoomFirst) {
    AccountStore store;
    store.AddDemoAccounts();
    // Made first, so dropping orders purely by age would lose this one.
    const std::string waiting = store.AddPayOrder(kDemo01, 500);
    std::string firstCredited;
    // With the waiting order this makes kMaxPayOrders + 6, so six credited orders have to go.
    for (size_t i = 0; i < AccountStore::kMaxPayOrders + 5; ++i) {
        const std::string number = store.AddPayOrder(kDemo01, 7);
        ASSERT_EQ(store.CreditPayOrder(number, 7, nullptr, nullptr), LedgerResult::Ok);
        if (i == 0) firstCredited = number;
    }
    Account account;
    ASSERT_TRUE(store.FindUser(kDemo01, &account));
    EXPECT_EQ(account.payOrders.size(), AccountStore::kMaxPayOrders);
    // A dropped order is forgotten, hence UnknownOrder and not AlreadyDone; either way it is not
    // paid twice.
    EXPECT_EQ(store.CreditPayOrder(firstCredited, 7, nullptr, nullptr), LedgerResult::UnknownOrder);
    EXPECT_EQ(store.CreditPayOrder(waiting, 500, nullptr, nullptr), LedgerResult::Ok);
}

}  // namespace
