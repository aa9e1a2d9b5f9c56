#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace localplatform {

// localplatform's SQLite store: accounts, wallets, the served package versions and what the HTTP
// interface answers from (notices, mails, rooms, pay catalogue and orders, check-ins, bindings, head
// images, referral figures). Every statement
// that carries a value is prepared and bound; values never become SQL text.
//
// One writing connection shared by the server threads: a Statement that writes, and every statement
// inside a transaction, holds the store's lock for its whole life. A statement that only reads, outside
// a transaction of its thread, runs on one of a few reading connections beside it (the store keeps a
// write-ahead log, so readers see every committed change and never wait for a writer). Prepared
// statements are kept per connection and used again. The log is copied back into the store file
// (a checkpoint, with its syncs to the disk) by a thread of the store's own once it has grown, so that
// no commit waits for the disk.
class Store {
public:
    class Statement {
    public:
        Statement(Statement&& other) noexcept;
        Statement& operator=(Statement&&) = delete;
        ~Statement();

        // Parameters count from 1, as SQLite's do.
        Statement& bind(int index, int64_t value);
        Statement& bind(int index, int value) { return bind(index, static_cast<int64_t>(value)); }
        Statement& bind(int index, double value);
        Statement& bind(int index, std::string_view text);
        Statement& bindBlob(int index, std::string_view bytes);
        Statement& bindNull(int index);

        // One step: true while it yields a row. Throws std::runtime_error on failure (constraint
        // violations included), naming the statement's table operation but never its values.
        bool step();
        // Runs to the end.
        void run();
        void reset();

        int64_t integer(int column) const;
        double real(int column) const;
        std::string text(int column) const;
        std::string blob(int column) const;
        bool isNull(int column) const;

        // What the last run of this statement did; read under the statement's own lock, so no other
        // thread's statement comes in between.
        int changes() const;
        int64_t lastInsertId() const;

    private:
        friend class Store;
        struct Connection;
        Statement(Store& store, std::string_view sql);

        Store* store_;
        Connection* connection_ = nullptr;
        std::unique_lock<std::recursive_mutex> lock_; // the writing connection's, when it runs there
        std::string sql_;
        sqlite3_stmt* stmt_ = nullptr;
    };

    // Opens or creates the store and its schema. Throws std::runtime_error.
    explicit Store(const std::filesystem::path& file);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    Statement prepare(std::string_view sql);
    // Of the connection's last statement: call while that statement or a transaction holds the lock.
    int64_t lastInsertId();
    int changes();

    // Runs fn inside one transaction; an exception rolls it back and propagates. Called inside a
    // transaction (the lock is held, so only by its own thread) it joins that one: the outer call commits
    // or rolls back the whole.
    template <class F>
    void transaction(F&& fn) {
        std::lock_guard lock(mutex_);
        if (inTransaction_) {
            fn();
            return;
        }
        control("BEGIN IMMEDIATE");
        inTransaction_ = true;
        transactionThread_ = std::this_thread::get_id();
        try {
            fn();
        } catch (...) {
            inTransaction_ = false;
            transactionThread_ = std::thread::id();
            control("ROLLBACK");
            throw;
        }
        inTransaction_ = false;
        transactionThread_ = std::thread::id();
        control("COMMIT");
    }

    // New log pages after which the store's thread checkpoints (SQLite's own mark for its automatic
    // checkpoint).
    static constexpr int kCheckpointPages = 1000;
    // The log starts again from its beginning only after a checkpoint that copied all of it before the
    // next write; under writes without a pause that never happens beside the writer. At this size a
    // commit checkpoints itself, holding the writers back, as SQLite's automatic checkpoint would.
    static constexpr int kMostLogPages = 16000;

    static constexpr int kSchemaVersion = 2;
    int schemaVersion();

    std::optional<int64_t> packageVersion(const std::string& name);
    void setPackageVersion(const std::string& name, int64_t version);

    const std::filesystem::path& file() const { return file_; }

private:
    using Connection = Statement::Connection;
    // Fixed SQL text only (schema, transaction control).
    void execute(const char* sql);
    // One transaction control statement, prepared once.
    void control(const char* sql);
    void createSchema();
    // A reading connection of the pool, or none when every one is lent out (and no more may be opened).
    Connection* takeReader();
    void giveBack(Connection* reader);
    // Whether a statement only reads: known once it was prepared; nothing before.
    std::optional<bool> readsOnly(const std::string& sql);
    void noteReadsOnly(const std::string& sql, bool readOnly);

    static constexpr size_t kMostReaders = 16;

    // Called by SQLite after each commit of the writer, with the pages now in the log.
    static int onCommit(void* store, sqlite3* db, const char* name, int pages);
    void startCheckpoints();
    void stopCheckpoints();
    void runCheckpoints();

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    std::unique_ptr<Connection> writer_;
    std::recursive_mutex mutex_;
    bool inTransaction_ = false;                         // guarded by mutex_
    std::atomic<std::thread::id> transactionThread_{};   // the thread inside a transaction, if any
    std::mutex readersMutex_;
    std::vector<std::unique_ptr<Connection>> readers_;   // guarded by readersMutex_
    std::vector<Connection*> idleReaders_;               // guarded by readersMutex_
    std::unordered_map<std::string, bool> readOnly_;     // guarded by readersMutex_
    bool readersBroken_ = false;                         // guarded by readersMutex_
    sqlite3* checkpointDb_ = nullptr;                    // the checkpoint thread's own connection
    std::thread checkpointer_;
    std::mutex checkpointMutex_;
    std::condition_variable checkpointWake_;
    std::mutex checkpointRunning_; // held through every checkpoint of the store's own
    std::atomic<int> checkpointed_{0}; // log pages copied by the last checkpoint of the store's thread
    bool checkpointDue_ = false;       // guarded by checkpointMutex_
    bool stopping_ = false;      // guarded by checkpointMutex_
};

} // namespace localplatform
