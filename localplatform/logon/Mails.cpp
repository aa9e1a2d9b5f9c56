/*
 * Keeps mails as rows of one table and turns those rows back into Mail values. Construction
 * creates the table, filing inserts a row and returns the mail with the id the database gave it,
 * and both lookups share one select text and one row reader. The object holds only a reference to
 * the store, so the store must outlive it.
 */
#include "localplatform/logon/Mails.h"

#include "localplatform/Store.h"

namespace localplatform {
namespace {

// AUTOINCREMENT keeps the id of a deleted mail from being given out again. IF NOT EXISTS leaves an
// existing table as it is, so a column added here does not reach a database that already has the
// table.
constexpr const char* kSchema = R"sql(CREATE TABLE IF NOT EXISTS mails (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER NOT NULL REFERENCES accounts(user_id) ON DELETE CASCADE,
    kind TEXT NOT NULL,
    title TEXT NOT NULL DEFAULT '',
    sender TEXT NOT NULL DEFAULT '',
    content TEXT NOT NULL DEFAULT '',
    send_time TEXT NOT NULL DEFAULT '',
    status INTEGER NOT NULL DEFAULT 0,
    amount INTEGER NOT NULL DEFAULT 0
))sql";

// readMail takes the columns by position, so this order and its indexes must change together. The
// trailing space lets callers append a WHERE clause directly.
constexpr const char* kSelect =
    "SELECT id, user_id, kind, title, sender, content, send_time, status, amount FROM mails ";

Mails::Mail readMail(const Store::Statement& s) {
    Mails::Mail m;
    m.id = static_cast<uint32_t>(s.integer(0));
    m.userId = static_cast<uint32_t>(s.integer(1));
    m.kind = s.text(2);
    m.title = s.text(3);
    m.sender = s.text(4);
    m.content = s.text(5);
    m.sendTime = s.text(6);
    m.status = static_cast<int>(s.integer(7));
    m.amount = s.integer(8);
    return m;
}

} // namespace

Mails::Mails(Store& store)
    : store_(store) {
    store_.prepare(kSchema).run();
}

// Works on its own copy of the mail, which the transaction completes. The insert names neither id
// nor status: the id comes from the row just inserted, and status is set to 0 to match the column
// default, whatever the caller passed.
Mails::Mail Mails::file(Mail mail) {
    store_.transaction([&] {
        store_
            .prepare("INSERT INTO mails(user_id, kind, title, sender, content, send_time, amount) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
            .bind(1, static_cast<int64_t>(mail.userId))
            .bind(2, mail.kind)
            .bind(3, mail.title)
            .bind(4, mail.sender)
            .bind(5, mail.content)
            .bind(6, mail.sendTime)
            .bind(7, mail.amount)
            .run();
        mail.id = static_cast<uint32_t>(store_.lastInsertId());
        mail.status = 0;
    });
    return mail;
}

std::optional<Mails::Mail> Mails::find(uint32_t id) {
    auto stmt = store_.prepare(std::string(kSelect) + "WHERE id = ?1");
    stmt.bind(1, static_cast<int64_t>(id));
    if (stmt.step()) {
        return readMail(stmt);
    }
    return std::nullopt;
}

std::vector<Mails::Mail> Mails::of(uint32_t userId) {
    std::vector<Mail> out;
    // Ids grow with each insert, so descending id gives newest first without comparing the
    // send_time texts.
    auto stmt = store_.prepare(std::string(kSelect) + "WHERE user_id = ?1 ORDER BY id DESC");
    stmt.bind(1, static_cast<int64_t>(userId));
    while (stmt.step()) {
        out.push_back(readMail(stmt));
    }
    return out;
}

} // namespace localplatform
