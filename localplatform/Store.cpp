#include "localplatform/Store.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <stdexcept>

namespace localplatform {
namespace {

// The schema of version 1. Each later version adds its tables below; a store of an earlier version
// gets them when it is opened (every statement is idempotent), and the stored version is raised.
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

// Added in version 2: what the HTTP interface answers from. Configuration tables (notices, rooms, pay
// catalogue, check-in rewards, referral levels, dataset) are loaded from the seed at every start; the
// others hold what players did. Money columns hold score units as the client's doubles (SQLite keeps a
// fraction in a column of integer affinity too).
constexpr const char* kSchemaV2 = R"sql(
CREATE TABLE IF NOT EXISTS dataset (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS notices (
    notice_id INTEGER PRIMARY KEY,
    title TEXT NOT NULL DEFAULT '',
    content TEXT NOT NULL DEFAULT '',
    pop INTEGER NOT NULL DEFAULT 0,
    scroll INTEGER NOT NULL DEFAULT 0,
    status INTEGER NOT NULL DEFAULT 0,
    date TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS mails (
    mail_id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER NOT NULL REFERENCES accounts(user_id) ON DELETE CASCADE,
    title TEXT NOT NULL DEFAULT '',
    sender TEXT NOT NULL DEFAULT '',
    content TEXT NOT NULL DEFAULT '',
    sent_at INTEGER NOT NULL DEFAULT 0,
    status INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS mails_by_user ON mails(user_id);
CREATE TABLE IF NOT EXISTS rooms (
    server_id INTEGER PRIMARY KEY,
    kind_id INTEGER NOT NULL,
    sort_id INTEGER NOT NULL,
    name TEXT NOT NULL,
    cell_score REAL NOT NULL DEFAULT 0,
    enter_score REAL NOT NULL DEFAULT 0,
    game_server INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS checkin_rewards (
    day INTEGER PRIMARY KEY CHECK (day BETWEEN 1 AND 7),
    reward REAL NOT NULL CHECK (reward >= 0)
);
CREATE TABLE IF NOT EXISTS checkins (
    user_id INTEGER NOT NULL REFERENCES accounts(user_id) ON DELETE CASCADE,
    day_number INTEGER NOT NULL,
    run_day INTEGER NOT NULL CHECK (run_day >= 1),
    reward REAL NOT NULL,
    PRIMARY KEY (user_id, day_number)
);
CREATE TABLE IF NOT EXISTS pay_channels (
    channel_id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE,
    img_id TEXT NOT NULL DEFAULT '',
    sort INTEGER NOT NULL DEFAULT 0,
    is_web INTEGER NOT NULL DEFAULT 0,
    open_type INTEGER NOT NULL DEFAULT 0,
    needs_payer INTEGER NOT NULL DEFAULT 0,
    pay_url TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS pay_limits (
    limit_id INTEGER PRIMARY KEY AUTOINCREMENT,
    channel_id INTEGER NOT NULL,
    limit_amount REAL NOT NULL,
    gift REAL NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS pay_orders (
    order_id TEXT PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES accounts(user_id) ON DELETE CASCADE,
    kind TEXT NOT NULL,
    amount REAL NOT NULL CHECK (amount > 0),
    channel TEXT NOT NULL DEFAULT '',
    real_name TEXT NOT NULL DEFAULT '',
    status TEXT NOT NULL DEFAULT 'created',
    bonus REAL NOT NULL DEFAULT 0,
    credited REAL NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL,
    settled_at INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS pay_orders_by_user ON pay_orders(user_id);
CREATE TABLE IF NOT EXISTS payer_details (
    user_id INTEGER PRIMARY KEY REFERENCES accounts(user_id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    phone TEXT NOT NULL,
    email TEXT NOT NULL,
    updated_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS pay_failures (
    failure_id INTEGER PRIMARY KEY AUTOINCREMENT,
    received_at INTEGER NOT NULL,
    report TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS cash_orders (
    order_id TEXT PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES accounts(user_id) ON DELETE CASCADE,
    amount REAL NOT NULL CHECK (amount > 0),
    account_type INTEGER NOT NULL DEFAULT 0,
    status INTEGER NOT NULL DEFAULT 1,
    reject_reason TEXT NOT NULL DEFAULT '',
    created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS bindings (
    user_id INTEGER NOT NULL REFERENCES accounts(user_id) ON DELETE CASCADE,
    kind TEXT NOT NULL,
    value TEXT NOT NULL,
    details TEXT NOT NULL DEFAULT '{}',
    bound_at INTEGER NOT NULL,
    PRIMARY KEY (user_id, kind)
);
CREATE UNIQUE INDEX IF NOT EXISTS one_facebook_per_account ON bindings(value) WHERE kind = 'facebook';
CREATE TABLE IF NOT EXISTS verify_codes (
    mobile TEXT NOT NULL,
    purpose INTEGER NOT NULL,
    code TEXT NOT NULL,
    issued_at INTEGER NOT NULL,
    used INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (mobile, purpose)
);
CREATE TABLE IF NOT EXISTS head_images (
    custom_id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER NOT NULL REFERENCES accounts(user_id) ON DELETE CASCADE,
    content_type TEXT NOT NULL,
    image BLOB NOT NULL,
    uploaded_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS referral_levels (
    level INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    limit_amount REAL NOT NULL,
    return_text TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS referral_streams (
    user_id INTEGER NOT NULL REFERENCES accounts(user_id) ON DELETE CASCADE,
    date_id INTEGER NOT NULL,
    stream_score REAL NOT NULL DEFAULT 0,
    revenue REAL NOT NULL DEFAULT 0,
    PRIMARY KEY (user_id, date_id)
);
CREATE TABLE IF NOT EXISTS referral_claims (
    claim_id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER NOT NULL REFERENCES accounts(user_id) ON DELETE CASCADE,
    amount REAL NOT NULL CHECK (amount > 0),
    claimed_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS feedback (
    feedback_id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER NOT NULL REFERENCES accounts(user_id) ON DELETE CASCADE,
    content TEXT NOT NULL,
    sent_at INTEGER NOT NULL
);
)sql";

// A query (SELECT or WITH first): the only statements a reading connection may take.
bool looksLikeQuery(std::string_view sql) {
    size_t i = 0;
    while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) {
        ++i;
    }
    auto startsWith = [&](std::string_view word) {
        if (sql.size() - i < word.size()) {
            return false;
        }
        for (size_t k = 0; k < word.size(); ++k) {
            if (std::toupper(static_cast<unsigned char>(sql[i + k])) != word[k]) {
                return false;
            }
        }
        return true;
    };
    return startsWith("SELECT") || startsWith("WITH");
}

} // namespace

// One SQLite connection and the statements it prepared, kept by their SQL text for use again. The
// writing connection's are used under the store's lock, a reading connection's by the one thread it is
// lent to.
struct Store::Statement::Connection {
    static constexpr size_t kKeptPerText = 4;

    sqlite3* db = nullptr;
    bool ownsDb = false;
    std::unordered_map<std::string, std::vector<sqlite3_stmt*>> kept;

    ~Connection() {
        for (auto& [sql, list] : kept) {
            for (sqlite3_stmt* s : list) {
                sqlite3_finalize(s);
            }
        }
        if (ownsDb) {
            sqlite3_close(db);
        }
    }

    // A kept statement of that text, or a new one; null when it does not prepare.
    sqlite3_stmt* take(const std::string& sql) {
        if (auto it = kept.find(sql); it != kept.end() && !it->second.empty()) {
            sqlite3_stmt* s = it->second.back();
            it->second.pop_back();
            return s;
        }
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &s,
                               nullptr) != SQLITE_OK) {
            sqlite3_finalize(s);
            return nullptr;
        }
        return s;
    }

    void keep(const std::string& sql, sqlite3_stmt* s) {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        auto& list = kept[sql];
        if (list.size() < kKeptPerText) {
            list.push_back(s);
        } else {
            sqlite3_finalize(s);
        }
    }
};

Store::Statement::Statement(Store& store, std::string_view sql)
    : store_(&store)
    , sql_(sql) {
    // A query outside a transaction of this thread reads beside the writer.
    if (looksLikeQuery(sql_) && store.transactionThread_.load() != std::this_thread::get_id()) {
        const std::optional<bool> known = store.readsOnly(sql_);
        if (known.value_or(true)) {
            if (Connection* reader = store.takeReader()) {
                sqlite3_stmt* s = reader->take(sql_);
                const bool readOnly = s && sqlite3_stmt_readonly(s) != 0;
                if (s && !known) {
                    store.noteReadsOnly(sql_, readOnly);
                }
                if (readOnly) {
                    connection_ = reader;
                    stmt_ = s;
                    return;
                }
                sqlite3_finalize(s);
                store.giveBack(reader);
            }
        }
    }
    lock_ = std::unique_lock(store.mutex_);
    connection_ = store.writer_.get();
    stmt_ = connection_->take(sql_);
    if (!stmt_) {
        throw std::runtime_error(std::string("store: cannot prepare statement: ") + sqlite3_errmsg(store.db_));
    }
}

Store::Statement::Statement(Statement&& other) noexcept
    : store_(other.store_)
    , connection_(other.connection_)
    , lock_(std::move(other.lock_))
    , sql_(std::move(other.sql_))
    , stmt_(other.stmt_) {
    other.stmt_ = nullptr;
    other.connection_ = nullptr;
}

Store::Statement::~Statement() {
    if (!stmt_) {
        return;
    }
    connection_->keep(sql_, stmt_);
    if (connection_ != store_->writer_.get()) {
        store_->giveBack(connection_);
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

Store::Statement& Store::Statement::bindBlob(int index, std::string_view bytes) {
    sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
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
    throw std::runtime_error(std::string("store: statement failed: ") + sqlite3_errmsg(connection_->db));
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

std::string Store::Statement::blob(int column) const {
    const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
    const int n = sqlite3_column_bytes(stmt_, column);
    return p ? std::string(p, static_cast<size_t>(n)) : std::string();
}

int Store::Statement::changes() const {
    return sqlite3_changes(connection_->db);
}

int64_t Store::Statement::lastInsertId() const {
    return sqlite3_last_insert_rowid(connection_->db);
}

bool Store::Statement::isNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

Store::Store(const std::filesystem::path& file)
    : file_(file) {
    // The store holds accounts and their credentials: only its owner may read it. SQLite gives its
    // journal files the mode of the database file.
    if (const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600); fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        ::chmod((file.string() + suffix).c_str(), 0600);
    }
    if (sqlite3_open_v2(file.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw std::runtime_error("store: cannot open " + file.string() + ": " + why);
    }
    sqlite3_busy_timeout(db_, 2000);
    writer_ = std::make_unique<Connection>();
    writer_->db = db_;
    execute("PRAGMA foreign_keys = ON");
    execute("PRAGMA journal_mode = WAL");
    // With the write-ahead log a commit is synced to the disk at the log's checkpoints, not at every
    // commit: a killed process loses nothing that was committed, and the store is never damaged; only a
    // crash of the whole machine may take the last commits back.
    execute("PRAGMA synchronous = NORMAL");
    createSchema();
    startCheckpoints();
}

Store::~Store() {
    stopCheckpoints();
    readers_.clear();
    idleReaders_.clear();
    writer_.reset();
    if (db_) {
        sqlite3_close(db_);
    }
}

// The writer's automatic checkpoint would run inside a commit, holding the store's lock through both
// syncs; on a busy disk that stalls every logon behind it. A checkpoint that only copies what no reader
// still needs ("passive") runs beside the writer and the readers, on a connection of its own. Without
// that connection the writer keeps SQLite's automatic checkpoint.
void Store::startCheckpoints() {
    // A connection takes up the log with its first read; a checkpoint before that copies nothing.
    if (sqlite3_open_v2(file_.c_str(), &checkpointDb_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK ||
        sqlite3_exec(checkpointDb_, "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(checkpointDb_);
        checkpointDb_ = nullptr;
        return;
    }
    {
        std::lock_guard lock(mutex_);
        sqlite3_wal_hook(db_, &Store::onCommit, this); // in place of the automatic checkpoint
    }
    checkpointer_ = std::thread([this] { runCheckpoints(); });
}

void Store::stopCheckpoints() {
    if (!checkpointer_.joinable()) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        sqlite3_wal_hook(db_, nullptr, nullptr);
    }
    {
        std::lock_guard lock(checkpointMutex_);
        stopping_ = true;
    }
    checkpointWake_.notify_one();
    checkpointer_.join();
    sqlite3_close(checkpointDb_);
    checkpointDb_ = nullptr;
}

int Store::onCommit(void* store, sqlite3* db, const char* name, int pages) {
    auto* self = static_cast<Store*>(store);
    if (pages >= kMostLogPages) {
        // Only one checkpoint runs at a time: one of the store's thread under way would make this one
        // busy, and the log would go on growing while the writes go on. So this commit waits for it.
        std::lock_guard running(self->checkpointRunning_);
        sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        return SQLITE_OK;
    }
    const int copied = self->checkpointed_.load();
    if (pages - (copied <= pages ? copied : 0) >= kCheckpointPages) {
        {
            std::lock_guard lock(self->checkpointMutex_);
            self->checkpointDue_ = true;
        }
        self->checkpointWake_.notify_one();
    }
    return SQLITE_OK;
}

void Store::runCheckpoints() {
    for (;;) {
        {
            std::unique_lock lock(checkpointMutex_);
            checkpointWake_.wait(lock, [this] { return stopping_ || checkpointDue_; });
            if (stopping_) {
                return; // closing the writer checkpoints what is left
            }
            checkpointDue_ = false;
        }
        // Busy (another checkpoint under way) and other failures leave the log as it is: a later
        // commit asks again.
        std::lock_guard running(checkpointRunning_);
        int log = 0;
        int copied = 0;
        if (sqlite3_wal_checkpoint_v2(checkpointDb_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &copied) ==
            SQLITE_OK) {
            checkpointed_ = copied;
        }
    }
}

Store::Connection* Store::takeReader() {
    std::lock_guard lock(readersMutex_);
    if (!idleReaders_.empty()) {
        Connection* reader = idleReaders_.back();
        idleReaders_.pop_back();
        return reader;
    }
    if (readersBroken_ || readers_.size() >= kMostReaders) {
        return nullptr;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        readersBroken_ = true; // the writer serves every statement then
        return nullptr;
    }
    sqlite3_busy_timeout(db, 2000);
    auto reader = std::make_unique<Connection>();
    reader->db = db;
    reader->ownsDb = true;
    readers_.push_back(std::move(reader));
    return readers_.back().get();
}

void Store::giveBack(Connection* reader) {
    std::lock_guard lock(readersMutex_);
    idleReaders_.push_back(reader);
}

std::optional<bool> Store::readsOnly(const std::string& sql) {
    std::lock_guard lock(readersMutex_);
    if (const auto it = readOnly_.find(sql); it != readOnly_.end()) {
        return it->second;
    }
    return std::nullopt;
}

void Store::noteReadsOnly(const std::string& sql, bool readOnly) {
    std::lock_guard lock(readersMutex_);
    readOnly_.emplace(sql, readOnly);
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

void Store::control(const char* sql) {
    std::lock_guard lock(mutex_);
    const std::string text(sql);
    sqlite3_stmt* stmt = writer_->take(text);
    if (!stmt) {
        throw std::runtime_error(std::string("store: ") + sqlite3_errmsg(db_));
    }
    const int rc = sqlite3_step(stmt);
    writer_->keep(text, stmt);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        throw std::runtime_error(std::string("store: ") + sqlite3_errmsg(db_));
    }
}

void Store::createSchema() {
    transaction([&] {
        execute(kSchema);
        execute(kSchemaV2);
        auto stmt = prepare("INSERT INTO meta(key, value) VALUES ('schema_version', ?1) "
                            "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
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
