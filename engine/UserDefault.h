#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// The program's key-value store: one SQLite file in the writable folder. Every set is committed before
// it returns, so a value survives a crash or a restart the moment the setter is done.
//
// Values keep the type they were stored with. A read as another type converts only when the
// conversion is exact: an integer and its decimal text, a decimal text and its number, a bool and
// "true"/"false", an integral real and its integer. Anything else (and a missing key) gives the
// caller's default.
//
// A database that cannot be opened starts empty (kept in memory for the session, logged); a damaged
// file is moved aside next to the store and a fresh one started (logged).
class UserDefault {
public:
    static constexpr const char* kFileName = "UserDefault.sqlite";

    static UserDefault& getInstance();

    // Opens the store in a folder (a path ending with "/" or naming an existing folder: the file
    // kFileName inside it) or at a file path. Without an explicit open the first use opens it in the
    // writable folder of FileUtils.
    void open(const std::string& folderOrPath);
    // Closes the store; the next use opens the default one again.
    void reset();
    // The file in use ("" before the first use; ":memory:" after a failed open).
    std::string path() const;

    bool getBool(std::string_view key, bool defaultValue = false);
    int64_t getInt(std::string_view key, int64_t defaultValue = 0);
    double getDouble(std::string_view key, double defaultValue = 0.0);
    std::string getString(std::string_view key, std::string_view defaultValue = {});

    void setBool(std::string_view key, bool value);
    void setInt(std::string_view key, int64_t value);
    void setDouble(std::string_view key, double value);
    void setString(std::string_view key, std::string_view value);

    void deleteKey(std::string_view key);
    // Every write is already durable; kept for callers that flush after a batch of sets.
    void flush() {}
    // Removes every key (the store's file stays).
    void clear();

    ~UserDefault();
    UserDefault(const UserDefault&) = delete;
    UserDefault& operator=(const UserDefault&) = delete;

private:
    UserDefault() = default;
    struct Stored;

    void ensureOpen();
    void openLocked(const std::string& file);
    void closeLocked();
    bool prepareLocked(std::string* error, int* code);
    bool readLocked(std::string_view key, Stored& out);
    void writeLocked(std::string_view key, const Stored& value);

    mutable std::mutex mutex_;
    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* clear_ = nullptr;
};

} // namespace engine
