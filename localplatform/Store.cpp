#include "localplatform/Store.h"

#include <sqlite3.h>

#include <stdexcept>

namespace localplatform {
namespace {

// The schema of this version. Later versions add their tables and columns with migrations keyed by
// the stored schema version.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS meta (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS accounts (
    user_id INTEGER PRIMARY KEY AUTOINCREMENT,
    game_id INTEGER NOT NULL UNIQUE,
    account TEXT NOT NULL UNIQUE,
    password_digest TEXT NOT NULL DEFAULT '',
    nickname TEXT NOT NULL DEFAULT '',
    machine_id TEXT NOT NULL DEFAULT '',
    face_id INTEGER NOT NULL DEFAULT 0,
    custom_id INTEGER NOT NULL DEFAULT 0,
    gender INTEGER NOT NULL DEFAULT 0,
    is_guest INTEGER NOT NULL DEFAULT 0,
    is_social INTEGER NOT NULL DEFAULT 0,
    social_platform INTEGER NOT NULL DEFAULT 0,
    mobile TEXT NOT NULL DEFAULT '',
    dynamic_password TEXT NOT NULL DEFAULT '',
    spreader_id INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL DEFAULT 0,
    last_logon_at INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS accounts_by_machine ON accounts(machine_id);
CREATE INDEX IF NOT EXISTS accounts_by_mobile ON accounts(mobile);
CREATE TABLE IF NOT EXISTS wallets (
    user_id INTEGER PRIMARY KEY REFERENCES accounts(user_id) ON DELETE CASCADE,
    score INTEGER NOT NULL DEFAULT 0 CHECK (score >= 0),
    insure INTEGER NOT NULL DEFAULT 0 CHECK (insure >= 0),
    tradable INTEGER NOT NULL DEFAULT 0 CHECK (tradable >= 0)
);
CREATE TABLE IF NOT EXISTS package_versions (
    name TEXT PRIMARY KEY,
    version INTEGER NOT NULL
);
)sql";

} // namespace

Store::Statement::Statement(Store& store, std::string_view sql)
    : store_(&store)
    , lock_(store.mutex_) {
    if (sqlite3_prepare_v2(store.db_, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) !=
        SQLITE_OK) {
        const std::string why = sqlite3_errmsg(store.db_);
        stmt_ = nullptr;
        throw std::runtime_error("store: cannot prepare statement: " + why);
    }
}

Store::Statement::Statement(Statement&& other) noexcept
    : store_(other.store_)
    , lock_(std::move(other.lock_))
    , stmt_(other.stmt_) {
    other.stmt_ = nullptr;
}

Store::Statement::~Statement() {
    if (stmt_) {
        sqlite3_finalize(stmt_);
    }
}

Store::Statement& Store::Statement::bind(int index, int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
    return *this;
}

Store::Statement& Store::Statement::bind(int index, double value) {
    sqlite3_bind_double(stmt_, index, value);
    return *this;
}

Store::Statement& Store::Statement::bind(int index, std::string_view text) {
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
}

Store::Statement& Store::Statement::bindNull(int index) {
    sqlite3_bind_null(stmt_, index);
    return *this;
}

bool Store::Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    throw std::runtime_error(std::string("store: statement failed: ") + sqlite3_errmsg(store_->db_));
}

void Store::Statement::run() {
    while (step()) {
    }
}

void Store::Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int64_t Store::Statement::integer(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

double Store::Statement::real(int column) const {
    return sqlite3_column_double(stmt_, column);
}

std::string Store::Statement::text(int column) const {
    const auto* p = sqlite3_column_text(stmt_, column);
    const int n = sqlite3_column_bytes(stmt_, column);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

bool Store::Statement::isNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

Store::Store(const std::filesystem::path& file)
    : file_(file) {
    if (sqlite3_open_v2(file.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw std::runtime_error("store: cannot open " + file.string() + ": " + why);
    }
    sqlite3_busy_timeout(db_, 2000);
    execute("PRAGMA foreign_keys = ON");
    execute("PRAGMA journal_mode = WAL");
    createSchema();
}

Store::~Store() {
    if (db_) {
        sqlite3_close(db_);
    }
}

void Store::execute(const char* sql) {
    std::lock_guard lock(mutex_);
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string why = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("store: " + why);
    }
}

void Store::createSchema() {
    transaction([&] {
        execute(kSchema);
        auto stmt = prepare("INSERT OR IGNORE INTO meta(key, value) VALUES ('schema_version', ?1)");
        stmt.bind(1, std::to_string(kSchemaVersion)).run();
    });
}

Store::Statement Store::prepare(std::string_view sql) {
    return Statement(*this, sql);
}

int64_t Store::lastInsertId() {
    std::lock_guard lock(mutex_);
    return sqlite3_last_insert_rowid(db_);
}

int Store::changes() {
    std::lock_guard lock(mutex_);
    return sqlite3_changes(db_);
}

int Store::schemaVersion() {
    auto stmt = prepare("SELECT value FROM meta WHERE key = 'schema_version'");
    return stmt.step() ? std::stoi(stmt.text(0)) : 0;
}

std::optional<int64_t> Store::packageVersion(const std::string& name) {
    auto stmt = prepare("SELECT version FROM package_versions WHERE name = ?1");
    stmt.bind(1, name);
    if (stmt.step()) {
        return stmt.integer(0);
    }
    return std::nullopt;
}

void Store::setPackageVersion(const std::string& name, int64_t version) {
    auto stmt = prepare("INSERT INTO package_versions(name, version) VALUES (?1, ?2) "
                        "ON CONFLICT(name) DO UPDATE SET version = excluded.version");
    stmt.bind(1, name).bind(2, version).run();
}

} // namespace localplatform
