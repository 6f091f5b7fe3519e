// One database: an SQLite file of the data directory behind a handle of the process.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "object_table.h"
#include "vlcore/types.h"

namespace vlcore {

// A prepared statement, reset when the holder goes.
class Statement {
  public:
    Statement(sqlite3* db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return stmt_ != nullptr; }
    sqlite3_stmt* get() const { return stmt_; }
    void Reset();

  private:
    sqlite3_stmt* stmt_ = nullptr;
};

struct Database {
    ~Database();
    std::recursive_mutex mutex;  // one user of the connection at a time
    sqlite3* conn = nullptr;
    std::string name;  // relative to the data directory
    std::string file;  // absolute
    bool read_only = false;
    uint16_t open_options = 0;
    std::string user;  // the owner of the run context it was opened with
    // Statements of the note store, prepared on first use.
    std::unique_ptr<Statement> insert_note, replace_note, delete_items, insert_item;
    std::unique_ptr<Statement> select_note, select_items;
};

ObjectTable<Database>& Databases();
std::shared_ptr<Database> DbOf(CoreDb db);

// Opens the database of a checked name.
CoreStatus OpenDatabase(const std::string& name, std::shared_ptr<Database>* out);
// Opens a file already known to be one of ours (creation, templates).
CoreStatus OpenDatabaseFile(const std::string& file, bool writable, std::shared_ptr<Database>* out);
// Creates the schema in a new, empty file.
bool CreateSchema(sqlite3* conn);
// Values of the db table.
std::optional<std::string> DbKey(Database& db, const char* key);
bool SetDbKey(Database& db, const char* key, const std::string& value);
long long DbKeyNumber(Database& db, const char* key);
// The statement kept in slot, prepared on first use (null when it cannot be).
sqlite3_stmt* Prepared(Database& db, std::unique_ptr<Statement>& slot, const char* sql);
// The replica id from its 16 hex digits (zero when missing or malformed).
CoreDbId ParseReplica(const std::string& hex);
std::string ReplicaText(const CoreDbId& id);

}  // namespace vlcore
