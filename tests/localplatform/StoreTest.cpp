/*
 * Runs the store against real database files and checks that what it promises holds: values bound
 * to statements stay data, constraints and failed transactions keep accounts and wallets whole,
 * threads share one store, and the write-ahead log is copied back and kept short. Each test opens
 * its own Store on a path in the fixture's directory, and several close and reopen it to prove the
 * data came from disk. Most rows come from one helper that writes an account with its wallet.
 */
#include "localplatform/Store.h"

#include "Fixture.h"

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using localplatform::Store;

// GoogleTest builds a new fixture for each test, so dir is set anew each time. The stores are
// locals of the test bodies and are gone before TearDown removes the directory.
class StoreTest : public ::testing::Test {
protected:
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::filesystem::remove_all(dir, ec);
    }
    // Two separate inserts, atomic only if the caller wraps them in a transaction. Later checks
    // count on the starting score of 1000 and insure of 50.
    int64_t addAccount(Store& store, const std::string& account, int64_t gameId) {
        store.prepare("INSERT INTO accounts(game_id, account, nickname, machine_id) VALUES (?1, ?2, ?3, ?4)")
            .bind(1, gameId)
            .bind(2, account)
            .bind(3, "nick " + account)
            .bind(4, "machine")
            .run();
        // Read before the wallet insert, which could itself change the last insert id.
        const int64_t id = store.lastInsertId();
        store.prepare("INSERT INTO wallets(user_id, score, insure) VALUES (?1, 1000, 50)").bind(1, id).run();
        return id;
    }
    std::filesystem::path dir = lptest::freshDir("store");
};

TEST_F(StoreTest, ValuesStayDataAndSurviveAReopen) {
    const std::string hostile = "x'); DROP TABLE accounts; --";
    int64_t id = 0;
    {
        Store store(dir / "s.sqlite");
        EXPECT_EQ(store.schemaVersion(), Store::kSchemaVersion);
        id = addAccount(store, hostile, 100001);
    }
    Store store(dir / "s.sqlite");
    auto row = store.prepare("SELECT a.account, a.game_id, w.score, w.insure, w.tradable FROM accounts a "
                             "JOIN wallets w ON w.user_id = a.user_id WHERE a.user_id = ?1");
    row.bind(1, id);
    ASSERT_TRUE(row.step());
    EXPECT_EQ(row.text(0), hostile);
    EXPECT_EQ(row.integer(1), 100001);
    EXPECT_EQ(row.integer(2), 1000);
    EXPECT_EQ(row.integer(3), 50);
    // addAccount never names tradable, so this 0 is the column's default.
    EXPECT_EQ(row.integer(4), 0);
    EXPECT_FALSE(row.step());
}

TEST_F(StoreTest, ConstraintsGuardAccountsAndWallets) {
    Store store(dir / "s.sqlite");
    const int64_t id = addAccount(store, "alice", 100001);
    struct Case {
        const char* name;
        const char* sql;
    };
    // Each insert breaks one rule and keeps its other values free: 100002 is unused, so only the
    // name alice clashes. The updates need no WHERE because alice's wallet is the only row.
    const Case cases[] = {
        {"same account twice", "INSERT INTO accounts(game_id, account) VALUES (100002, 'alice')"},
        {"same game id twice", "INSERT INTO accounts(game_id, account) VALUES (100001, 'bob')"},
        {"negative score", "UPDATE wallets SET score = -1"},
        {"negative bank", "UPDATE wallets SET insure = -1"},
        {"wallet without account", "INSERT INTO wallets(user_id) VALUES (999)"},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(store.prepare(c.sql).run(), std::runtime_error) << c.name;
    }
    store.prepare("DELETE FROM accounts WHERE user_id = ?1").bind(1, id).run();
    auto left = store.prepare("SELECT COUNT(*) FROM wallets");
    ASSERT_TRUE(left.step());
    EXPECT_EQ(left.integer(0), 0) << "a wallet goes with its account";
}

TEST_F(StoreTest, AFailedTransactionLeavesNothingBehind) {
    Store store(dir / "s.sqlite");
    EXPECT_THROW(store.transaction([&] {
        addAccount(store, "carol", 100003);
        // 1000 - 5000 is -4000, so run() throws inside the lambda after carol's rows went in. A
        // count of 0 below shows they were rolled back.
        store.prepare("UPDATE wallets SET score = score - 5000").run(); // would go negative
    }),
                 std::runtime_error);
    auto count = store.prepare("SELECT COUNT(*) FROM accounts");
    ASSERT_TRUE(count.step());
    EXPECT_EQ(count.integer(0), 0);
}

TEST_F(StoreTest, ServerThreadsShareOneStore) {
    Store store(dir / "s.sqlite");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while the threads run. Names and game
        // ids cannot clash: thread 3 writes u300 to u324 with ids 200300 to 200324.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                // The transaction holds both inserts and the id read between them together, so no
                // other thread's insert comes in between.
                store.transaction(
                    [&] { addAccount(store, "u" + std::to_string(t * 100 + i), 200000 + t * 100 + i); });
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    auto count =
        store.prepare("SELECT COUNT(*), SUM(w.score) FROM accounts a JOIN wallets w USING (user_id)");
    ASSERT_TRUE(count.step());
    EXPECT_EQ(count.integer(0), 100);
    EXPECT_EQ(count.integer(1), 100 * 1000);
}

TEST_F(StoreTest, ReadsGoOnBesideATransactionAndSeeOnlyWhatWasCommitted) {
    Store store(dir / "s.sqlite");
    const int64_t id = addAccount(store, "dora", 100004);
    // A stored score cannot be negative, so -1 can only mean that the row is missing.
    auto score = [&] {
        auto row = store.prepare("SELECT score FROM wallets WHERE user_id = ?1");
        row.bind(1, id);
        return row.step() ? row.integer(0) : -1;
    };
    std::promise<void> written;
    std::promise<void> release;
    std::thread writer([&] {
        store.transaction([&] {
            store.prepare("UPDATE wallets SET score = 2000 WHERE user_id = ?1").bind(1, id).run();
            // Inside its own transaction a thread reads what it wrote.
            EXPECT_EQ(score(), 2000);
            written.set_value();
            // The wait is bounded so that a read blocked by this open transaction ends in a failed
            // check and not in a deadlock.
            release.get_future().wait_for(std::chrono::seconds(10));
        });
    });
    written.get_future().wait();
    // The transaction is open: another thread's read does not wait for it and sees the committed state.
    EXPECT_EQ(score(), 1000);
    release.set_value();
    writer.join();
    EXPECT_EQ(score(), 2000);
}

TEST_F(StoreTest, OneStatementTextMayBeInUseSeveralTimesAtOnce) {
    Store store(dir / "s.sqlite");
    for (int i = 0; i < 3; ++i) {
        addAccount(store, "e" + std::to_string(i), 100010 + i);
    }
    const char* sql = "SELECT account FROM accounts WHERE game_id >= ?1 ORDER BY game_id";
    for (int round = 0; round < 3; ++round) {
        auto outer = store.prepare(sql);
        outer.bind(1, 100010);
        std::vector<std::string> pairs;
        while (outer.step()) {
            // The same text is prepared while outer is halfway through its rows. Its own binding,
            // 100012, matches only e2, so every pair ends in e2 and outer must still go on to its
            // next row.
            auto inner = store.prepare(sql);
            inner.bind(1, 100012);
            ASSERT_TRUE(inner.step());
            pairs.push_back(outer.text(0) + "/" + inner.text(0));
        }
        EXPECT_EQ(pairs, (std::vector<std::string>{"e0/e2", "e1/e2", "e2/e2"}));
    }
    // A statement used again starts without the bindings of its last use.
    const char* count = "SELECT COUNT(*) FROM accounts WHERE game_id = ?1";
    {
        auto bound = store.prepare(count);
        bound.bind(1, 100010);
        ASSERT_TRUE(bound.step());
        EXPECT_EQ(bound.integer(0), 1);
    }
    // SQLite treats an unbound parameter as NULL, and nothing equals NULL, so the count is 0. A
    // leftover 100010 would give 1.
    auto unbound = store.prepare(count);
    ASSERT_TRUE(unbound.step());
    EXPECT_EQ(unbound.integer(0), 0);
}

// Commits only append to the write-ahead log; the store's own thread copies the log into the store file
// once it has grown, while the store stays open.
TEST_F(StoreTest, CommittedPagesReachTheStoreFileWhileItIsOpen) {
    const auto file = dir / "s.sqlite";
    Store store(file);
    // The rows hold 1500 x 3000 bytes of values, and the test asks for growth of only 1000 x 3000,
    // since the newest commits may still be in the log.
    const auto before = std::filesystem::file_size(file);
    const std::string value(3000, 'v');
    for (int i = 0; i < 1500; ++i) {
        store.prepare("INSERT INTO meta(key, value) VALUES (?1, ?2)").bind(1, "k" + std::to_string(i)).bind(2, value).run();
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The copying happens on another thread, so the size is polled, for at most 20 seconds.
    while (std::filesystem::file_size(file) < before + 1000 * value.size() &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(std::filesystem::file_size(file), before + 1000 * value.size());
    auto count = store.prepare("SELECT COUNT(*) FROM meta WHERE key LIKE 'k%'");
    ASSERT_TRUE(count.step());
    EXPECT_EQ(count.integer(0), 1500);
}

// Writes without a pause leave the store's thread no moment to let the log start again; the log still
// stays within its bound.
TEST_F(StoreTest, TheLogStaysBoundedUnderWritesWithoutAPause) {
    const auto file = dir / "s.sqlite";
    Store store(file);
    const std::string value(3000, 'w');
    // A SQLite log has a 32-byte header, then a 24-byte header before each page, here 4096 bytes.
    // A file of 41,232 bytes thus holds (41,232 - 32) / 4120 = 10 frames. A log that cannot be
    // read counts as 0.
    const auto frames = [&] {
        std::error_code ec;
        const auto size = std::filesystem::file_size(file.string() + "-wal", ec);
        return ec ? 0 : (size - 32) / (4096 + 24);
    };
    uintmax_t most = 0;
    for (int i = 0; i < 20000; ++i) {
        store.prepare("INSERT INTO meta(key, value) VALUES (?1, ?2)").bind(1, "w" + std::to_string(i)).bind(2, value).run();
        most = std::max(most, frames());
    }
    // The lower bound proves the loop wrote enough to need a checkpoint; without it the upper
    // bound could pass on a log that hardly grew.
    EXPECT_GT(most, static_cast<uintmax_t>(Store::kCheckpointPages));
    EXPECT_LT(most, static_cast<uintmax_t>(Store::kMostLogPages) * 5 / 4); // 20,000 commits write twice as much
}

TEST_F(StoreTest, PackageVersionsAreKept) {
    {
        Store store(dir / "s.sqlite");
        EXPECT_FALSE(store.packageVersion("client"));
        store.setPackageVersion("client", 3);
        // The second call must replace the first value, as the reopened store has to give 4.
        store.setPackageVersion("client", 4);
    }
    Store store(dir / "s.sqlite");
    EXPECT_EQ(store.packageVersion("client"), 4);
}

} // namespace
