#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace localplatform {

// localplatform's SQLite store: accounts, wallets, the served package versions and what the HTTP
// interface answers from (notices, mails, rooms, pay catalogue and orders, check-ins, bindings, head
// images, referral figures). Every statement
// that carries a value is prepared and bound; values never become SQL text. One connection shared by
// the server threads: a Statement holds the store's lock for its whole life.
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
        Statement(Store& store, std::string_view sql);

        Store* store_;
        std::unique_lock<std::recursive_mutex> lock_;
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
        execute("BEGIN IMMEDIATE");
        inTransaction_ = true;
        try {
            fn();
        } catch (...) {
            inTransaction_ = false;
            execute("ROLLBACK");
            throw;
        }
        inTransaction_ = false;
        execute("COMMIT");
    }

    static constexpr int kSchemaVersion = 2;
    int schemaVersion();

    std::optional<int64_t> packageVersion(const std::string& name);
    void setPackageVersion(const std::string& name, int64_t version);

    const std::filesystem::path& file() const { return file_; }

private:
    // Fixed SQL text only (schema, transaction control).
    void execute(const char* sql);
    void createSchema();

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    std::recursive_mutex mutex_;
    bool inTransaction_ = false; // guarded by mutex_
};

} // namespace localplatform
