// Opening databases and what a database tells about itself.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "database_paths.h"
#include "environment.h"
#include "kept_databases.h"
#include "memory_blocks.h"
#include "object_table.h"
#include "sqlite_db.h"
#include "text_util.h"
#include "vlcore/database.h"
#include "vlcore/directory.h"
#include "vlcore/formula.h"
#include "vlcore/memory.h"
#include "vlcore/status.h"

namespace vlcore {
namespace {

// The result of one directory scan. It isn't refreshed; a new list has to be built to see later
// changes.
struct DbList {
    std::vector<CoreDbListEntry> entries;
};

ObjectTable<DbList>& DbLists() {
    static ObjectTable<DbList> table(HandleKind::DbList);
    return table;
}

// Compares the ending without regard to case, so "Mail.VDB" counts. The strict size test leaves
// out a name that is nothing but the suffix.
bool DatabaseFileName(const std::string& name) {
    auto ends = [&](const char* suffix) {
        size_t n = std::strlen(suffix);
        return name.size() > n && EqualNoCase(name.substr(name.size() - n), suffix);
    };
    return ends(".vdb") || ends(".box") || ends(".vdx");
}

// Every database file below dir (relative names), without following links.
void Walk(const std::string& root, const std::string& relative, int depth,
          std::vector<std::string>* names) {
    // The root is depth 0, so files up to eight directories down are found. The count is tested on
    // entering a directory, so the last one read can carry the list somewhat past 100000.
    if (depth > 8 || names->size() > 100000) return;
    const std::string dir = relative.empty() ? root : root + "/" + relative;
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return;
    while (const dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        // Besides "." and "..", this passes over the hidden files under which
        // CoreDbCreateFromTemplate builds new databases, so an unfinished one isn't listed.
        if (name.empty() || name[0] == '.') continue;
        std::string rel = relative;
        if (!rel.empty()) rel += '/';
        rel += name;
        std::string full = root;
        full += '/';
        full += rel;
        struct stat st {};
        // lstat describes a link itself, which is neither a directory nor a regular file, so links
        // drop out below and a link to a parent can't cause a loop. A file that vanished since
        // readdir is skipped.
        if (::lstat(full.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode))
            Walk(root, rel, depth + 1, names);
        else if (S_ISREG(st.st_mode) && DatabaseFileName(name))
            names->push_back(rel);
    }
    ::closedir(d);
}

// Scans the data directory and opens each database found to read its replica id and options, so
// the cost grows with the number of databases. The result goes into DbLists() and stays there
// until its handle is removed. With fast set, databases with CORE_DBOPTION_NO_BGAGENT are left
// out.
CoreStatus BuildList(bool fast, CoreHandle* list) {
    if (list == nullptr) return CORE_ERR_BAD_ARGUMENT;
    *list = 0;
    std::vector<std::string> names;
    Walk(Env().data_dir, "", 0, &names);
    // readdir gives no particular order. Sorting makes the list repeatable and settles which
    // database CoreDbPathOf finds first.
    std::sort(names.begin(), names.end());
    auto result = std::make_shared<DbList>();
    for (const std::string& name : names) {
        std::string checked = CheckedDbName(name);
        std::shared_ptr<Database> db;
        // A database that can't be opened is left out instead of failing the whole list.
        if (checked.empty() || checked.size() > 256 || OpenDatabase(checked, &db) != 0) continue;
        CoreDbListEntry entry{};
        CopyCut(entry.path, sizeof entry.path, checked);
        entry.replica = ParseReplica(DbKey(*db, "replica").value_or(""));
        entry.options = static_cast<uint32_t>(DbKeyNumber(*db, "options"));
        if (fast && (entry.options & CORE_DBOPTION_NO_BGAGENT) != 0) continue;
        result->entries.push_back(entry);
    }
    *list = DbLists().Add(result);
    return CORE_NOERROR;
}

// Takes the user name out of a run context block, where it starts at CORE_RUN_CONTEXT_NAME. No
// context, an unreadable block or one too short to hold a name gives an empty user.
std::string UserOfRunContext(CoreHandle run_context) {
    if (run_context == 0) return {};
    std::string bytes;
    if (!BlockBytes(run_context, &bytes) || bytes.size() <= CORE_RUN_CONTEXT_NAME) return {};
    const char* name = bytes.data() + CORE_RUN_CONTEXT_NAME;
    // Bounded by what is left of the block, so a name without a terminator isn't read past its
    // end.
    return std::string(name, BoundedLength(name, bytes.size() - CORE_RUN_CONTEXT_NAME));
}

}  // namespace

void TermDatabases() {
    DropKeptDatabases();
    // The handles are collected first and removed afterwards, so the table isn't changed while
    // ForEach walks it.
    std::vector<uint32_t> handles;
    Databases().ForEach([&](uint32_t h, const auto&) { handles.push_back(h); });
    for (uint32_t h : handles)
        Databases().Remove(h);
}

// Shared path from a caller's raw name to an open database: the name is checked before
// OpenDatabase sees it. An empty path means the directory database, whereas a null one is an
// error.
CoreStatus OpenByName(const char* path, std::shared_ptr<Database>* db) {
    if (path == nullptr) return CORE_ERR_BAD_ARGUMENT;
    std::string raw(path, BoundedLength(path, 4096));
    if (raw.empty()) raw = CORE_DIRECTORY_DB;
    std::string name = CheckedDbName(raw);
    if (name.empty()) return CORE_ERR_NO_SUCH_DB;
    return OpenDatabase(name, db);
}

}  // namespace vlcore

using namespace vlcore;

VLCORE_API CoreStatus CoreDbOpen(const char* path, CoreDb* db) {
    return CoreDbOpenEx(path, 0, 0, 0, db, nullptr, nullptr);
}

// *db is 0 after any failure, and a handle exists only once the open has succeeded.
VLCORE_API CoreStatus CoreDbOpenEx(const char* path, uint16_t options, CoreHandle run_context,
                                   uint16_t reserved1, CoreDb* db, void* reserved2,
                                   void* reserved3) {
    (void)reserved1;
    (void)reserved2;
    (void)reserved3;
    if (db == nullptr) return CORE_ERR_BAD_ARGUMENT;
    *db = 0;
    std::shared_ptr<Database> opened;
    CoreStatus status = OpenByName(path, &opened);
    if (status != CORE_NOERROR) return status;
    // Options and user are filled in before Add, so nobody can reach the database through its
    // handle while they are unset.
    opened->open_options = options;
    opened->user = UserOfRunContext(run_context);
    *db = Databases().Add(opened);
    return CORE_NOERROR;
}

// Opens the same database by name under a second handle. OpenDatabase takes just the name, so the
// options and user of the first handle are carried over here. Each handle needs its own
// CoreDbClose.
VLCORE_API CoreStatus CoreDbReopen(CoreDb db, CoreDb* other) {
    if (other == nullptr) return CORE_ERR_BAD_ARGUMENT;
    *other = 0;
    auto d = DbOf(db);
    if (d == nullptr) return CORE_ERR_BAD_HANDLE;
    std::shared_ptr<Database> opened;
    CoreStatus status = OpenDatabase(d->name, &opened);
    if (status != CORE_NOERROR) return status;
    opened->open_options = d->open_options;
    opened->user = d->user;
    *other = Databases().Add(opened);
    return CORE_NOERROR;
}

// Removes the handle, not necessarily the Database: a collection opened on it holds its own
// reference and goes on reading.
VLCORE_API CoreStatus CoreDbClose(CoreDb db) {
    return Databases().Remove(db) == nullptr ? CORE_ERR_BAD_HANDLE : CORE_NOERROR;
}

VLCORE_API CoreStatus CoreDbInfo(CoreDb db, CoreDbInfoRecord* info) {
    auto d = DbOf(db);
    if (d == nullptr) return CORE_ERR_BAD_HANDLE;
    if (info == nullptr) return CORE_ERR_BAD_ARGUMENT;
    // Clears the whole record, so fields not set below and the bytes after the texts don't carry
    // old memory to the caller.
    std::memset(info, 0, sizeof *info);
    info->replica = ParseReplica(DbKey(*d, "replica").value_or(""));
    info->flags1 = static_cast<uint8_t>(DbKeyNumber(*d, "flags"));
    info->version = static_cast<uint16_t>(DbKeyNumber(*d, "version"));
    info->options = static_cast<uint32_t>(DbKeyNumber(*d, "options"));
    CopyCut(info->path, sizeof info->path, d->name);
    CopyCut(info->title, sizeof info->title, DbKey(*d, "title").value_or(""));
    return CORE_NOERROR;
}

// Code 13 asks whether the database is read-only. An invalid handle answers 1, as if read-only,
// and every other code answers 0.
VLCORE_API uint32_t CoreDbQueryState(CoreDb db, uint16_t code, void* reserved1, void* reserved2) {
    (void)reserved1;
    (void)reserved2;
    auto d = DbOf(db);
    if (d == nullptr) return code == 13 ? 1 : 0;
    return code == 13 && d->read_only ? 1 : 0;
}

VLCORE_API CoreStatus CoreDbVersion(CoreDb db, uint16_t* version) {
    auto d = DbOf(db);
    if (d == nullptr) return CORE_ERR_BAD_HANDLE;
    if (version == nullptr) return CORE_ERR_BAD_ARGUMENT;
    *version = static_cast<uint16_t>(DbKeyNumber(*d, "version"));
    return CORE_NOERROR;
}

VLCORE_API CoreStatus CoreDbGetOptions(CoreDb db, uint32_t* options) {
    auto d = DbOf(db);
    if (d == nullptr) return CORE_ERR_BAD_HANDLE;
    if (options == nullptr) return CORE_ERR_BAD_ARGUMENT;
    *options = static_cast<uint32_t>(DbKeyNumber(*d, "options"));
    return CORE_NOERROR;
}

// Changes just the bits named in mask. With options 12, mask 6 and bits 2: 12 & ~6 = 8, 2 & 6 = 2,
// so 10 is stored. Bits outside the mask are ignored.
VLCORE_API CoreStatus CoreDbSetOptions(CoreDb db, uint32_t bits, uint32_t mask) {
    auto d = DbOf(db);
    if (d == nullptr) return CORE_ERR_BAD_HANDLE;
    if (d->read_only) return CORE_ERR_READ_ONLY;
    // Held over both the read and the write; otherwise two callers on this Database could read the
    // same value and one change would be lost.
    std::lock_guard<std::recursive_mutex> lock(d->mutex);
    uint32_t options = static_cast<uint32_t>(DbKeyNumber(*d, "options"));
    options = (options & ~mask) | (bits & mask);
    return SetDbKey(*d, "options", std::to_string(options)) ? CORE_NOERROR : CORE_ERR_DATABASE;
}

VLCORE_API CoreStatus CoreDbReplicaId(CoreDb db, CoreDbId* id) {
    auto d = DbOf(db);
    if (d == nullptr) return CORE_ERR_BAD_HANDLE;
    if (id == nullptr) return CORE_ERR_BAD_ARGUMENT;
    *id = ParseReplica(DbKey(*d, "replica").value_or(""));
    return CORE_NOERROR;
}

// Both buffers receive the same relative name. Either may be null, and one that is given must have
// room for 257 bytes.
VLCORE_API CoreStatus CoreDbPathInfo(CoreDb db, char* canonical, char* buffer) {
    auto d = DbOf(db);
    if (d == nullptr) return CORE_ERR_BAD_HANDLE;
    if (canonical != nullptr) CopyCut(canonical, 257, d->name);
    if (buffer != nullptr) CopyCut(buffer, 257, d->name);
    return CORE_NOERROR;
}

// Finds a database by replica id. It builds a full list on each call, so it is slow with many
// databases. db only has to be a valid handle; the search covers the whole data directory.
VLCORE_API CoreStatus CoreDbPathOf(CoreDb db, const CoreDbId* id, char* buffer, uint16_t size) {
    if (DbOf(db) == nullptr) return CORE_ERR_BAD_HANDLE;
    if (id == nullptr || buffer == nullptr) return CORE_ERR_BAD_ARGUMENT;
    CoreHandle list = 0;
    CoreStatus status = BuildList(false, &list);
    if (status != CORE_NOERROR) return status;
    // Takes the list out of the table at once, so no return below can leave its handle behind. l
    // keeps the entries alive for the loop.
    auto l = DbLists().Remove(list);
    for (const CoreDbListEntry& e : l->entries) {
        // Copies with the same replica id are possible; the first in name order is returned.
        if (std::memcmp(e.replica.bytes, id->bytes, 8) == 0) {
            CopyCut(buffer, size, e.path);
            return CORE_NOERROR;
        }
    }
    return CORE_ERR_NO_SUCH_DB;
}

// Looks up the note registered under code. A code without a row gives CORE_ERR_NO_SPECIAL_NOTE and
// leaves *note at 0, which is distinct from a database failure.
VLCORE_API CoreStatus CoreDbSpecialNote(CoreDb db, uint16_t code, CoreNoteId* note) {
    auto d = DbOf(db);
    if (d == nullptr) return CORE_ERR_BAD_HANDLE;
    if (note == nullptr) return CORE_ERR_BAD_ARGUMENT;
    *note = 0;
    std::lock_guard<std::recursive_mutex> lock(d->mutex);
    Statement s(d->conn, "SELECT note FROM special WHERE code=?");
    if (!s.ok()) return CORE_ERR_DATABASE;
    ::sqlite3_bind_int(s.get(), 1, code);
    if (::sqlite3_step(s.get()) != SQLITE_ROW) return CORE_ERR_NO_SPECIAL_NOTE;
    *note = static_cast<CoreNoteId>(::sqlite3_column_int64(s.get(), 0));
    return CORE_NOERROR;
}

// Note 0 removes the entry, and doing so for a code that has none still succeeds, since a DELETE
// of no rows ends with SQLITE_DONE. Any other note replaces what was there.
VLCORE_API CoreStatus CoreDbSetSpecialNote(CoreDb db, uint16_t code, CoreNoteId note) {
    auto d = DbOf(db);
    if (d == nullptr) return CORE_ERR_BAD_HANDLE;
    if (d->read_only) return CORE_ERR_READ_ONLY;
    std::lock_guard<std::recursive_mutex> lock(d->mutex);
    Statement s(d->conn, note == 0 ? "DELETE FROM special WHERE code=?"
                                   : "INSERT OR REPLACE INTO special(code, note) VALUES(?, ?)");
    if (!s.ok()) return CORE_ERR_DATABASE;
    ::sqlite3_bind_int(s.get(), 1, code);
    // The DELETE has a single parameter, so the second is bound just for the INSERT.
    if (note != 0) ::sqlite3_bind_int64(s.get(), 2, note);
    return ::sqlite3_step(s.get()) == SQLITE_DONE ? CORE_NOERROR : CORE_ERR_DATABASE;
}

VLCORE_API CoreStatus CoreDbSetProperty(CoreDb db, const char* key, const char* value) {
    auto d = DbOf(db);
    if (d == nullptr) return CORE_ERR_BAD_HANDLE;
    if (key == nullptr || value == nullptr) return CORE_ERR_BAD_ARGUMENT;
    const std::string k(key, BoundedLength(key, 16));
    // Keys outside this list can't be changed here: the replica id is refused, and options go
    // through CoreDbSetOptions, which applies a mask.
    if (k != "title" && k != "version" && k != "flags" && k != "readonly")
        return CORE_ERR_BAD_ARGUMENT;
    if (d->read_only) return CORE_ERR_READ_ONLY;
    // Reads at most 127 bytes, so a longer value is stored cut, without an error.
    const std::string v(value, BoundedLength(value, 127));
    return SetDbKey(*d, k.c_str(), v) ? CORE_NOERROR : CORE_ERR_DATABASE;
}

// Only checks the handle; no data is written or changed.
VLCORE_API CoreStatus CoreContainerFinish(CoreDb db, uint16_t flags) {
    (void)flags;
    return DbOf(db) == nullptr ? CORE_ERR_BAD_HANDLE : CORE_NOERROR;
}

VLCORE_API CoreStatus CoreDbListBuild(uint16_t, uint16_t, uint16_t, uint16_t, CoreHandle* list) {
    return BuildList(false, list);
}

// Differs from CoreDbListBuild in leaving out databases that opted out with
// CORE_DBOPTION_NO_BGAGENT. They still have to be opened to read that option.
VLCORE_API CoreStatus CoreDbListBuildFast(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t,
                                          CoreHandle* list, CoreHandle option_word, uint16_t) {
    (void)option_word;
    return BuildList(true, list);
}

// Calls routine for the entries in name order. The first status other than CORE_NOERROR stops the
// walk and is returned as it is, so a routine can use it to end early. The entry belongs to the
// list, so a routine must copy what it wants to keep.
VLCORE_API CoreStatus CoreDbListEnum(CoreHandle list, CoreDbListRoutine routine, void* context) {
    auto l = DbLists().Get(list);
    if (l == nullptr) return CORE_ERR_BAD_HANDLE;
    if (routine == nullptr) return CORE_ERR_BAD_ARGUMENT;
    for (const CoreDbListEntry& e : l->entries) {
        CoreStatus status = routine(context, &e);
        if (status != CORE_NOERROR) return status;
    }
    return CORE_NOERROR;
}

// Every handle from the two build functions has to be given back here. A second call for the same
// list finds nothing and returns CORE_ERR_BAD_HANDLE.
VLCORE_API CoreStatus CoreDbListFree(CoreHandle list) {
    return DbLists().Remove(list) == nullptr ? CORE_ERR_BAD_HANDLE : CORE_NOERROR;
}
