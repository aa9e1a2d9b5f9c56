/*
 * Keeps typed key-value settings in one SQLite table and converts between types on reading where
 * no information is lost. Public methods take the mutex and then call the Locked helpers, which
 * expect it to be held. The store opens on first use or through open, and the prepared statements
 * live as long as the connection. A damaged file is moved aside and replaced by an empty one; if
 * no file can be opened, an in-memory store takes over. Failed reads and writes are logged, and
 * getters then return the caller's default.
 */
#include "engine/UserDefault.h"

#include "engine/FileUtils.h"
#include "engine/Log.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace engine {

// One stored value with the type it was set with.
struct UserDefault::Stored {
    // These numbers are written to the kind column, so changing one would make existing files read
    // wrongly. The initial kind 0 matches none of them.
    enum Kind { Bool = 1, Integer = 2, Real = 3, Text = 4 };
    int kind = 0;
    int64_t integer = 0;
    double real = 0.0;
    std::string text;
};

namespace {

// SQLite's name for a database without a file. openLocked makes no folder for it and never moves
// it aside.
constexpr const char* kMemory = ":memory:";

// The whole text must be a number that fits: "42" gives 42, while "", "42a", " 42" and
// "99999999999999999999" give nothing.
std::optional<int64_t> integerOfText(std::string_view text) {
    int64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> realOfText(std::string_view text) {
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also accepts "inf" and "nan", which the finite check turns away.
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::string textOfReal(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Converts whole values only: 3.0 gives 3 and 3.5 gives nothing. The range is checked before the
// cast, which is undefined for values outside it; -2^63 still fits, 2^63 does not.
std::optional<int64_t> integerOfReal(double value) {
    // 2^63 is exactly representable; every integral double below it in magnitude fits an int64.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(value) || std::trunc(value) != value || value >= limit || value < -limit) {
        return std::nullopt;
    }
    return static_cast<int64_t>(value);
}

// Up to 2^53 in magnitude each integer has an exact double. Beyond that some do not,
// 9007199254740993 being the first, so the whole range beyond is refused.
std::optional<double> realOfInteger(int64_t value) {
    constexpr int64_t exact = int64_t{1} << 53;
    if (value > exact || value < -exact) {
        return std::nullopt;
    }
    return static_cast<double>(value);
}

// The low byte of an extended SQLite code is its primary code: 267 & 0xff = 11, SQLITE_CORRUPT.
// Other failures, such as a locked file, do not count as damage.
bool isDamage(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Finds the first free name, so earlier damaged files are kept: ".corrupt", then ".corrupt.1",
// ".corrupt.2" and so on.
std::string asideName(const std::string& file) {
    std::string candidate = file + ".corrupt";
    std::error_code ec;
    for (int n = 1; fs::exists(candidate, ec); ++n) {
        candidate = file + ".corrupt." + std::to_string(n);
    }
    return candidate;
}

} // namespace

UserDefault& UserDefault::getInstance() {
    static UserDefault instance;
    return instance;
}

UserDefault::~UserDefault() {
    closeLocked();
}

// An empty argument means the writable path. A trailing slash or an existing folder gets the
// standard file name added; anything else is taken as the file itself.
void UserDefault::open(const std::string& folderOrPath) {
    std::lock_guard lock(mutex_);
    std::error_code ec;
    std::string file = folderOrPath.empty() ? FileUtils::getInstance().getWritablePath() : folderOrPath;
    if (file.back() == '/' || fs::is_directory(file, ec)) {
        if (file.back() != '/') {
            file.push_back('/');
        }
        file += kFileName;
    }
    openLocked(file);
}

// Closes the store without deleting its file. The next read or write opens the default one again
// through ensureOpen.
void UserDefault::reset() {
    std::lock_guard lock(mutex_);
    closeLocked();
    path_.clear();
}

std::string UserDefault::path() const {
    std::lock_guard lock(mutex_);
    return path_;
}

void UserDefault::ensureOpen() {
    if (!db_) {
        openLocked(FileUtils::getInstance().getWritablePath() + kFileName);
    }
}

void UserDefault::closeLocked() {
    // Statements go first, because sqlite3_close refuses to close a connection that still has
    // some. Finalizing null does nothing, so this also works after only part of them were
    // prepared.
    for (sqlite3_stmt** stmt : {&select_, &upsert_, &delete_, &clear_}) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
    if (db_) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

// Checks the file, creates the table and prepares the four statements. After a failure some
// statements may be left, and the caller has to run closeLocked.
bool UserDefault::prepareLocked(std::string* error, int* code) {
    // Code and message are read from the connection here, before the caller closes it.
    auto failed = [&](int rc) {
        *code = sqlite3_extended_errcode(db_) ? sqlite3_extended_errcode(db_) : rc;
        *error = sqlite3_errmsg(db_);
        return false;
    };
    // Waits up to 2000 milliseconds for another connection's lock before a call fails as busy.
    sqlite3_busy_timeout(db_, 2000);

    // A damaged file often opens fine and fails only when its pages are read.
    sqlite3_stmt* check = nullptr;
    int rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr);
    if (rc != SQLITE_OK) {
        return failed(rc);
    }
    // The first row is enough: it is "ok" for a sound file and otherwise describes a problem.
    rc = sqlite3_step(check);
    std::string verdict;
    if (rc == SQLITE_ROW) {
        const auto* text = sqlite3_column_text(check, 0);
        // Copied now, since the text belongs to the statement and goes away when it is finalized.
        verdict = text ? reinterpret_cast<const char*>(text) : "";
    }
    sqlite3_finalize(check);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        return failed(rc);
    }
    if (rc == SQLITE_ROW && verdict != "ok") {
        *code = SQLITE_CORRUPT;
        *error = verdict;
        return false;
    }

    // The value column has no declared type, so SQLite keeps each value as it was bound and the
    // text "12" does not become a number. The primary key lets INSERT OR REPLACE overwrite an
    // entry.
    rc = sqlite3_exec(db_,
                      "CREATE TABLE IF NOT EXISTS entries ("
                      " key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)",
                      nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        return failed(rc);
    }
    const struct {
        sqlite3_stmt** target;
        const char* sql;
    } statements[] = {
        {&select_, "SELECT kind, value FROM entries WHERE key = ?1"},
        {&upsert_, "INSERT OR REPLACE INTO entries (key, kind, value) VALUES (?1, ?2, ?3)"},
        {&delete_, "DELETE FROM entries WHERE key = ?1"},
        {&clear_, "DELETE FROM entries"},
    };
    for (const auto& s : statements) {
        // The persistent flag tells SQLite that these statements will be kept and used many times.
        rc = sqlite3_prepare_v3(db_, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.target, nullptr);
        if (rc != SQLITE_OK) {
            return failed(rc);
        }
    }
    return true;
}

// Tries the file itself, then a new file once a damaged one is moved aside, then memory. path_
// follows what is really in use.
void UserDefault::openLocked(const std::string& file) {
    closeLocked();
    path_ = file;
    if (file != kMemory) {
        std::error_code ec;
        // An error here is ignored; the open that follows then fails and is reported.
        fs::create_directories(fs::path(file).parent_path(), ec);
    }

    // Leaves either a fully prepared store or no connection at all, so the file is closed before
    // it is renamed and a retry starts afresh.
    auto attempt = [this](const std::string& target, std::string* error, int* code) {
        const int rc =
            sqlite3_open_v2(target.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) {
            *code = rc;
            *error = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            // SQLite usually hands out a connection even when opening fails, and it has to be
            // closed as well. The error text is taken first because it belongs to that connection.
            closeLocked();
            return false;
        }
        if (!prepareLocked(error, code)) {
            closeLocked();
            return false;
        }
        return true;
    };

    std::string error;
    int code = SQLITE_OK;
    if (attempt(file, &error, &code)) {
        return;
    }
    // Only damage moves the file. One that is locked or not accessible stays where it is, and the
    // session runs in memory.
    if (file != kMemory && isDamage(code)) {
        const std::string aside = asideName(file);
        std::error_code moved;
        fs::rename(file, aside, moved);
        if (!moved) {
            std::error_code ignored;
            // A journal left under the old name could be played back into the new empty file.
            // Often there is none, so a failure is ignored.
            fs::rename(file + "-journal", aside + "-journal", ignored);
            log(LogLevel::Error, "key-value store \"" + file + "\" is damaged (" + error +
                                     "); moved aside to \"" + aside + "\", starting empty");
            if (attempt(file, &error, &code)) {
                return;
            }
        }
    }
    log(LogLevel::Error,
        "key-value store \"" + file + "\" cannot be opened (" + error + "); starting empty for this session");
    // From here on path() reports ":memory:", and values last only until the store is closed.
    path_ = kMemory;
    attempt(kMemory, &error, &code);
}

// Returns false for an absent key, a failed read or an unknown kind, and the getters treat these
// alike. The caller holds the mutex.
bool UserDefault::readLocked(std::string_view key, Stored& out) {
    ensureOpen();
    // Statements exist only after a successful open, so null here means that not even the memory
    // store could be opened.
    if (!select_) {
        return false;
    }
    // The length is passed because a string_view need not end in a null; SQLITE_TRANSIENT makes
    // SQLite take its own copy.
    sqlite3_bind_text(select_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(select_);
    bool found = false;
    if (rc == SQLITE_ROW) {
        found = true;
        out.kind = sqlite3_column_int(select_, 0);
        switch (out.kind) {
        case Stored::Bool:
        case Stored::Integer:
            out.integer = sqlite3_column_int64(select_, 1);
            break;
        case Stored::Real:
            out.real = sqlite3_column_double(select_, 1);
            break;
        case Stored::Text: {
            // An empty value comes back as a null pointer with length 0, hence the "" below.
            // Taking the length from SQLite keeps null characters inside the text.
            const auto* text = static_cast<const char*>(sqlite3_column_blob(select_, 1));
            out.text.assign(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(select_, 1)));
            break;
        }
        default:
            found = false;
            break;
        }
    } else if (rc != SQLITE_DONE) {
        log(LogLevel::Error, std::string("key-value store read failed: ") + sqlite3_errmsg(db_));
    }
    // Comes after the values are copied, as it invalidates them. Without the reset the statement
    // could not be bound again and its read would stay open.
    sqlite3_reset(select_);
    sqlite3_clear_bindings(select_);
    return found;
}

// Replaces value and kind together, so setInt on a key that held text changes its type. There is
// no surrounding transaction: each write is committed by its own step.
void UserDefault::writeLocked(std::string_view key, const Stored& value) {
    ensureOpen();
    if (!upsert_) {
        return;
    }
    sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(upsert_, 2, value.kind);
    switch (value.kind) {
    case Stored::Bool:
    case Stored::Integer:
        sqlite3_bind_int64(upsert_, 3, value.integer);
        break;
    case Stored::Real:
        sqlite3_bind_double(upsert_, 3, value.real);
        break;
    default:
        sqlite3_bind_text(upsert_, 3, value.text.data(), static_cast<int>(value.text.size()),
                          SQLITE_TRANSIENT);
        break;
    }
    if (sqlite3_step(upsert_) != SQLITE_DONE) {
        log(LogLevel::Error, std::string("key-value store write failed: ") + sqlite3_errmsg(db_));
    }
    sqlite3_reset(upsert_);
    sqlite3_clear_bindings(upsert_);
}

// Accepts a stored bool or exactly "true" or "false" as text. Numbers are not converted: a stored
// integer 1 gives the default.
bool UserDefault::getBool(std::string_view key, bool defaultValue) {
    std::lock_guard lock(mutex_);
    Stored v;
    if (!readLocked(key, v)) {
        return defaultValue;
    }
    if (v.kind == Stored::Bool) {
        return v.integer != 0;
    }
    if (v.kind == Stored::Text && (v.text == "true" || v.text == "false")) {
        return v.text == "true";
    }
    return defaultValue;
}

// A real counts if it is whole and in range (3.0 gives 3, 2.5 the default), and text if all of it
// is an integer. A stored bool gives the default.
int64_t UserDefault::getInt(std::string_view key, int64_t defaultValue) {
    std::lock_guard lock(mutex_);
    Stored v;
    if (!readLocked(key, v)) {
        return defaultValue;
    }
    std::optional<int64_t> result;
    switch (v.kind) {
    case Stored::Integer:
        result = v.integer;
        break;
    case Stored::Real:
        result = integerOfReal(v.real);
        break;
    case Stored::Text:
        result = integerOfText(v.text);
        break;
    default:
        break;
    }
    return result.value_or(defaultValue);
}

// Integers beyond 2^53 in magnitude give the default instead of a rounded value, as do bools and
// text that is not a finite number.
double UserDefault::getDouble(std::string_view key, double defaultValue) {
    std::lock_guard lock(mutex_);
    Stored v;
    if (!readLocked(key, v)) {
        return defaultValue;
    }
    std::optional<double> result;
    switch (v.kind) {
    case Stored::Real:
        result = v.real;
        break;
    case Stored::Integer:
        result = realOfInteger(v.integer);
        break;
    case Stored::Text:
        result = realOfText(v.text);
        break;
    default:
        break;
    }
    return result.value_or(defaultValue);
}

// Every kind has a text form: 7 gives "7", and a bool gives "true" or "false", which getBool would
// accept back as text. A real that is not finite gives the default.
std::string UserDefault::getString(std::string_view key, std::string_view defaultValue) {
    std::lock_guard lock(mutex_);
    Stored v;
    if (!readLocked(key, v)) {
        return std::string(defaultValue);
    }
    switch (v.kind) {
    case Stored::Text:
        return v.text;
    case Stored::Integer:
        return std::to_string(v.integer);
    case Stored::Real:
        return std::isfinite(v.real) ? textOfReal(v.real) : std::string(defaultValue);
    case Stored::Bool:
        return v.integer != 0 ? "true" : "false";
    default:
        return std::string(defaultValue);
    }
}

void UserDefault::setBool(std::string_view key, bool value) {
    std::lock_guard lock(mutex_);
    Stored v;
    v.kind = Stored::Bool;
    // Bools share the integer field and column; only the kind tells them apart from numbers.
    v.integer = value ? 1 : 0;
    writeLocked(key, v);
}

void UserDefault::setInt(std::string_view key, int64_t value) {
    std::lock_guard lock(mutex_);
    Stored v;
    v.kind = Stored::Integer;
    v.integer = value;
    writeLocked(key, v);
}

void UserDefault::setDouble(std::string_view key, double value) {
    std::lock_guard lock(mutex_);
    Stored v;
    v.kind = Stored::Real;
    v.real = value;
    writeLocked(key, v);
}

void UserDefault::setString(std::string_view key, std::string_view value) {
    std::lock_guard lock(mutex_);
    Stored v;
    v.kind = Stored::Text;
    v.text = std::string(value);
    writeLocked(key, v);
}

void UserDefault::deleteKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    ensureOpen();
    if (!delete_) {
        return;
    }
    sqlite3_bind_text(delete_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    // Deleting an absent key also ends in SQLITE_DONE, so it is not an error.
    if (sqlite3_step(delete_) != SQLITE_DONE) {
        log(LogLevel::Error, std::string("key-value store delete failed: ") + sqlite3_errmsg(db_));
    }
    sqlite3_reset(delete_);
    sqlite3_clear_bindings(delete_);
}

// Removes the rows and keeps the table, so the other statements stay usable. This one has no
// parameters, hence no bindings to clear.
void UserDefault::clear() {
    std::lock_guard lock(mutex_);
    ensureOpen();
    if (!clear_) {
        return;
    }
    if (sqlite3_step(clear_) != SQLITE_DONE) {
        log(LogLevel::Error, std::string("key-value store clear failed: ") + sqlite3_errmsg(db_));
    }
    sqlite3_reset(clear_);
}

} // namespace engine
