/*
 * Keeps a snapshot of the directory's server, person and group documents in memory and matches
 * names against it. CurrentDirectory compares the database's stamp with the cached snapshot and
 * builds a new one when they differ. A finished snapshot is not changed again, so the matching
 * functions read it without a lock. The pointers they return lead into the snapshot and last only
 * as long as the caller holds its shared pointer.
 */
#include "directory_data.h"

#include <mutex>
#include <set>

#include "environment.h"
#include "names.h"
#include "notes_store.h"
#include "sqlite_db.h"
#include "text_util.h"
#include "vlcore/directory.h"
#include "vlcore/items.h"
#include "vlcore/status.h"

namespace vlcore {
namespace {

// Guards g_directory, including the whole rebuild.
std::mutex g_mutex;
std::shared_ptr<const Directory> g_directory;

// Appends the members depth first, putting a group's members in place of its name. If A lists Ann
// and B, and B lists Bob and A, the result is Ann, Bob: the second visit to A adds nothing, yet A
// still counts as a group and is not listed by name.
void Expand(const Directory& d, const DirectoryEntry& group, int depth, std::set<CoreNoteId>* seen,
            std::vector<std::string>* members) {
    if (depth > 8 || !seen->insert(group.id).second) return;
    for (const std::string& member : group.Texts("Members")) {
        bool was_group = false;
        for (const DirectoryEntry* e : FindUsers(d, member)) {
            if (e->form == "Group") {
                was_group = true;
                Expand(d, *e, depth + 1, seen, members);
            }
        }
        if (!was_group) members->push_back(member);
    }
}

}  // namespace

const Item* DirectoryEntry::Find(std::string_view name) const {
    for (const Item& i : items)
        if (EqualNoCase(i.name, name)) return &i;
    return nullptr;
}

std::vector<std::string> DirectoryEntry::Texts(std::string_view name) const {
    const Item* i = Find(name);
    return i == nullptr ? std::vector<std::string>() : ItemTexts(i->type, i->value);
}

// A missing item and an empty first text both give "", so use Find to tell them apart.
std::string DirectoryEntry::Text(std::string_view name) const {
    std::vector<std::string> t = Texts(name);
    return t.empty() ? std::string() : t.front();
}

std::shared_ptr<const Directory> CurrentDirectory(CoreStatus* status) {
    if (status != nullptr) *status = CORE_NOERROR;
    std::shared_ptr<Database> db;
    CoreStatus s = OpenDatabase(CORE_DIRECTORY_DB, &db);
    if (s != CORE_NOERROR) {
        if (status != nullptr) *status = s == CORE_ERR_NO_SUCH_DB ? CORE_ERR_NO_DIRECTORY : s;
        return nullptr;
    }
    int64_t stamp = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(db->mutex);
        // The count makes a removed note visible even when the latest change stays the same: 3
        // notes last modified at 10 give 655363, and 2 give 655362.
        Statement q(db->conn, "SELECT coalesce(max(modified), 0) * 65536 + count(*) FROM notes");
        if (q.ok() && ::sqlite3_step(q.get()) == SQLITE_ROW)
            stamp = ::sqlite3_column_int64(q.get(), 0);
    }
    // Taken only after db->mutex is released, because the rebuild below locks in the order
    // g_mutex, then db->mutex. Nesting them the other way round above could deadlock.
    std::lock_guard<std::mutex> lock(g_mutex);
    const std::string& data_dir = Env().data_dir;
    // Two data directories can have equal stamps, so the path has to match as well.
    if (g_directory != nullptr && g_directory->stamp == stamp && g_directory->data_dir == data_dir)
        return g_directory;
    auto d = std::make_shared<Directory>();
    d->stamp = stamp;
    d->data_dir = data_dir;
    std::vector<CoreNoteId> ids;
    {
        std::lock_guard<std::recursive_mutex> dblock(db->mutex);
        Statement q(db->conn, "SELECT id FROM notes WHERE class = 1 ORDER BY id");
        while (q.ok() && ::sqlite3_step(q.get()) == SQLITE_ROW)
            ids.push_back(static_cast<CoreNoteId>(::sqlite3_column_int64(q.get(), 0)));
    }
    for (CoreNoteId id : ids) {
        DirectoryEntry e;
        e.id = id;
        // A note that cannot be loaded is left out, and the others still make up the directory.
        if (LoadItems(*db, id, false, &e.items, nullptr) != CORE_NOERROR) continue;
        e.form = e.Text("Form");
        if (e.form == "Server" || e.form == "Person" || e.form == "Group")
            d->entries.push_back(std::move(e));
    }
    g_directory = d;
    return g_directory;
}

// The form decides which items hold the names; a blank name matches no entry.
bool EntryHasName(const DirectoryEntry& entry, const std::string& name) {
    const std::string wanted = Trim(name);
    if (wanted.empty()) return false;
    std::vector<std::string> names;
    if (entry.form == "Person") {
        names = entry.Texts("FullName");
        std::string short_name = entry.Text("ShortName");
        if (!short_name.empty()) names.push_back(short_name);
    } else if (entry.form == "Server") {
        names = entry.Texts("ServerName");
    } else if (entry.form == "Group") {
        names = entry.Texts("ListName");
    }
    for (const std::string& n : names) {
        if (SameNameText(n, wanted)) return true;
        // A flat name stands for the common name of a hierarchical one.
        if (wanted.find('/') == std::string::npos && n.find('/') != std::string::npos &&
            EqualNoCase(CommonName(n), wanted))
            return true;
        // The reverse case: an entry that lists only "Ann Lee" also answers to "Ann
        // Lee/Sales/Acme".
        if (n.find('/') == std::string::npos && wanted.find('/') != std::string::npos &&
            EqualNoCase(CommonName(wanted), n))
            return true;
    }
    return false;
}

std::vector<const DirectoryEntry*> FindUsers(const Directory& d, const std::string& name) {
    std::vector<const DirectoryEntry*> found;
    for (const DirectoryEntry& e : d.entries)
        if ((e.form == "Person" || e.form == "Group") && EntryHasName(e, name)) found.push_back(&e);
    return found;
}

std::vector<std::string> ExpandGroup(const Directory& d, const DirectoryEntry& group) {
    std::set<CoreNoteId> seen;
    std::vector<std::string> members;
    Expand(d, group, 0, &seen, &members);
    return members;
}

}  // namespace vlcore
