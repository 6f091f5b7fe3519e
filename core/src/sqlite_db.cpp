/*
 * Opens SQLite files as databases of the process and reads and writes the settings in their db
 * table. OpenDatabase turns a name into a file path and hands it to OpenDatabaseFile, which
 * connects, checks that the expected tables exist and reads the "readonly" setting through
 * DbKeyNumber and DbKey. DbKey and SetDbKey hold the database's mutex and use a statement of their
 * own for each call. Prepared instead keeps statements in slots of the Database and takes no lock,
 * so its caller must hold the mutex for as long as it uses the statement. The destructor of
 * Database ends those statements and then the connection.
 */
#include "sqlite_db.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "database_paths.h"
#include "vlcore/status.h"

namespace vlcore {

// Failure is not thrown but shown by a null stmt_, so every user must test ok() before binding or
// stepping. The length of -1 makes SQLite read sql up to its zero byte, and only the first
// statement in it is compiled.
Statement::Statement(sqlite3* db, const char* sql) {
    if (::sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
        ::sqlite3_finalize(stmt_);
        // ok() judges by this pointer alone, and the destructor will finalize it again, which does
        // nothing for null.
        stmt_ = nullptr;
    }
}

// A Statement has to go before its connection is closed. Finalizing null does nothing, so one that
// failed to prepare needs no special case.
Statement::~Statement() {
    ::sqlite3_finalize(stmt_);
}

// Both calls are needed: sqlite3_reset rewinds the statement but keeps its bound values. Clearing
// them turns each parameter to NULL, so a value from the previous use cannot slip into the next
// one.
void Statement::Reset() {
    if (stmt_ != nullptr) {
        ::sqlite3_reset(stmt_);
        ::sqlite3_clear_bindings(stmt_);
    }
}

// Members are destroyed only after this body has run, so the statements are dropped by hand to
// have them finalized before the connection closes. Otherwise sqlite3_close_v2 would put off the
// real close until the last statement was gone.
Database::~Database() {
    insert_note.reset();
    replace_note.reset();
    delete_items.reset();
    insert_item.reset();
    select_note.reset();
    select_items.reset();
    // SQLite usually sets conn even when opening fails, so a Database abandoned by
    // OpenDatabaseFile is closed here too.
    if (conn != nullptr) ::sqlite3_close_v2(conn);
}

// The table is built on the first call, which the language makes safe between threads, and is the
// one table for the whole process.
ObjectTable<Database>& Databases() {
    static ObjectTable<Database> table(HandleKind::Database);
    return table;
}

// The caller shares ownership through the returned pointer, so the Database cannot be destroyed
// while the caller holds it.
std::shared_ptr<Database> DbOf(CoreDb db) {
    return Databases().Get(db);
}

// sql counts only while the slot is empty; later calls reuse what was prepared first, so a slot
// must be given the same text each time. The slot owns the returned statement, and callers must
// not finalize it. The next call with the same slot resets it, which ends any reading of rows
// still under way.
sqlite3_stmt* Prepared(Database& db, std::unique_ptr<Statement>& slot, const char* sql) {
    if (slot == nullptr) slot = std::make_unique<Statement>(db.conn, sql);
    if (!slot->ok()) {
        // A failed statement is not kept, so the next call tries to prepare it again.
        slot.reset();
        return nullptr;
    }
    // The last user may have stopped before the final row or left values bound, so the statement
    // is cleared before it is handed out.
    slot->Reset();
    return slot->get();
}

// The statements run in order and stop at the first error. CREATE TABLE without IF NOT EXISTS
// fails on a file that already has the schema. No transaction is begun here, so unless the caller
// has one open, a failure leaves the tables created before it.
bool CreateSchema(sqlite3* conn) {
    // OpenDatabaseFile looks for these four table names, so renaming or dropping one makes files
    // fail its check. The key of items lets a note hold several items of the same name, told apart
    // by seq. NOCASE makes item names compare without regard to ASCII letter case, also in the
    // index, so "Subject" and "SUBJECT" match.
    const char* sql =
        "CREATE TABLE db(key TEXT PRIMARY KEY, value);"
        "CREATE TABLE notes(id INTEGER PRIMARY KEY, class INTEGER NOT NULL,"
        " modified INTEGER NOT NULL);"
        "CREATE TABLE items(note INTEGER NOT NULL, seq INTEGER NOT NULL,"
        " name TEXT NOT NULL COLLATE NOCASE, type INTEGER NOT NULL, flags INTEGER NOT NULL,"
        " value BLOB NOT NULL, PRIMARY KEY(note, seq));"
        "CREATE INDEX items_name ON items(name, note);"
        "CREATE TABLE special(code INTEGER PRIMARY KEY, note INTEGER NOT NULL);";
    return ::sqlite3_exec(conn, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Sets *out only on success. On each error return the local shared pointer goes out of scope, and
// the destructor of Database closes whatever was opened.
CoreStatus OpenDatabaseFile(const std::string& file, bool writable,
                            std::shared_ptr<Database>* out) {
    auto db = std::make_shared<Database>();
    db->file = file;
    // A file the process may not write is opened read-only instead of being refused, even when
    // writable was asked for. A caller that needs to write must therefore look at read_only
    // afterwards.
    db->read_only = !writable || ::access(file.c_str(), W_OK) != 0;
    // SQLITE_OPEN_CREATE is left out, so a missing file is an error and is not created. FULLMUTEX
    // makes SQLite serialize its own calls on the connection; sequences of calls still need the
    // mutex of Database.
    int flags =
        (db->read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_FULLMUTEX;
    if (::sqlite3_open_v2(file.c_str(), &db->conn, flags, nullptr) != SQLITE_OK)
        return CORE_ERR_DATABASE;
    ::sqlite3_extended_result_codes(db->conn, 1);
    ::sqlite3_busy_timeout(db->conn, 10000);
    // Setting the journal mode can write to the file, so a read-only connection skips it. The
    // results are ignored: if WAL cannot be set, the database goes on in its present mode.
    if (!db->read_only) {
        ::sqlite3_exec(db->conn, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr);
        ::sqlite3_exec(db->conn, "PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    }
    // Ours only when it has our tables.
    Statement check(db->conn,
                    "SELECT count(*) FROM sqlite_master WHERE type='table' AND name IN "
                    "('db','notes','items','special')");
    // SQLite reads a file lazily, so opening one that is no database can succeed and the error
    // appears only here. Table names are unique in a schema, so a count of 4 means that all four
    // exist; further tables do no harm. An error while reading the schema gives the same status.
    if (!check.ok() || ::sqlite3_step(check.get()) != SQLITE_ROW ||
        ::sqlite3_column_int(check.get(), 0) != 4)
        return CORE_ERR_NOT_A_DATABASE;
    // The database can declare itself read-only by a nonzero "readonly" value, even though the
    // connection was opened for writing. A missing key counts as 0 and changes nothing.
    if (DbKeyNumber(*db, "readonly") != 0) db->read_only = true;
    *out = std::move(db);
    return CORE_NOERROR;
}

// An empty path, a missing file and anything but a regular file, such as a directory, give the
// same "no such database" status. Errors from the opening itself are passed on unchanged.
CoreStatus OpenDatabase(const std::string& name, std::shared_ptr<Database>* out) {
    std::string file = DbFilePath(name);
    if (file.empty()) return CORE_ERR_NO_SUCH_DB;
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return CORE_ERR_NO_SUCH_DB;
    // Write access is always asked for here; OpenDatabaseFile falls back to read-only when the
    // file does not permit it.
    CoreStatus status = OpenDatabaseFile(file, true, out);
    // On failure *out has not been set by the call, so the name may be filled in only after
    // success.
    if (status == CORE_NOERROR) (*out)->name = name;
    return status;
}

// Returns nullopt when the key is missing and also when the query fails, so the two look alike. A
// row whose value is NULL gives an empty string instead. The mutex is recursive, so a caller that
// already holds it may call this.
std::optional<std::string> DbKey(Database& db, const char* key) {
    std::lock_guard<std::recursive_mutex> lock(db.mutex);
    Statement s(db.conn, "SELECT value FROM db WHERE key=?");
    if (!s.ok()) return std::nullopt;
    ::sqlite3_bind_text(s.get(), 1, key, -1, SQLITE_STATIC);
    if (::sqlite3_step(s.get()) != SQLITE_ROW) return std::nullopt;
    // SQLite owns this text and frees it with the statement, so it is copied into a string before
    // s is finalized on return. The copy ends at the first zero byte.
    const auto* text = reinterpret_cast<const char*>(::sqlite3_column_text(s.get(), 0));
    return text == nullptr ? std::string() : std::string(text);
}

// The key is the primary key, so an existing row is replaced and a key never has two values. The
// value is bound as text up to its first zero byte. The result is false when the write fails, for
// example on a connection opened read-only.
bool SetDbKey(Database& db, const char* key, const std::string& value) {
    std::lock_guard<std::recursive_mutex> lock(db.mutex);
    Statement s(db.conn, "INSERT OR REPLACE INTO db(key, value) VALUES(?, ?)");
    if (!s.ok()) return false;
    ::sqlite3_bind_text(s.get(), 1, key, -1, SQLITE_STATIC);
    ::sqlite3_bind_text(s.get(), 2, value.c_str(), -1, SQLITE_TRANSIENT);
    return ::sqlite3_step(s.get()) == SQLITE_DONE;
}

// A missing key, an empty value and text that does not start with a number all give 0, so callers
// that must tell these from a stored 0 need DbKey.
long long DbKeyNumber(Database& db, const char* key) {
    std::optional<std::string> v = DbKey(db, key);
    if (!v || v->empty()) return 0;
    // Base 0 lets the prefix choose the base: "16" and "0x10" both give 16, while "010" is octal
    // and gives 8. Reading stops at the first character that does not fit, so "12ab" gives 12.
    return std::strtoll(v->c_str(), nullptr, 0);
}

// Each pair of digits fills one byte in the order written, so "0123456789ABCDEF" starts with the
// bytes 0x01 and 0x23 whatever the byte order of the machine. Lower-case digits are accepted as
// well.
CoreDbId ParseReplica(const std::string& hex) {
    CoreDbId id{};
    if (hex.size() != 16) return id;
    for (size_t i = 0; i < 8; ++i) {
        unsigned value = 0;
        // The width of 2 keeps sscanf from running on into the next pair. When a pair cannot be
        // read, a fresh zero id is returned, so the bytes already filled do not escape as half an
        // id.
        if (std::sscanf(hex.c_str() + 2 * i, "%2x", &value) != 1) return CoreDbId{};
        id.bytes[i] = static_cast<uint8_t>(value);
    }
    return id;
}

// The inverse of ParseReplica: always 16 upper-case digits, with 0x0A written as "0A" so that
// every byte keeps its place.
std::string ReplicaText(const CoreDbId& id) {
    // Sixteen digits and a zero byte. Each snprintf writes two digits and a terminator that the
    // next pair overwrites; the last starts at offset 14 and ends exactly at index 16.
    char text[17];
    for (size_t i = 0; i < 8; ++i)
        std::snprintf(text + 2 * i, 3, "%02X", id.bytes[i]);
    return std::string(text, 16);
}

}  // namespace vlcore
