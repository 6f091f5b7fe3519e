/*
 * Keeps open notes behind handles and moves them between memory and the SQLite tables notes and
 * items. Reading takes the note's row and then its items in their stored order; writing replaces
 * both in one transaction and then announces the change. Both work under the database's mutex,
 * because they share its connection and its prepared statements. Helpers find and replace items by
 * name without regard to case.
 */
#include "notes_store.h"

#include <cstring>

#include "bytes.h"
#include "clock.h"
#include "queues.h"
#include "text_util.h"
#include "timedate_value.h"
#include "vlcore/items.h"
#include "vlcore/memory.h"
#include "vlcore/status.h"

namespace vlcore {
namespace {

// Documents and agents are announced in different forms, other classes not at all. A document's
// message is the database name with its NUL, so "a.db" makes 5 bytes.
void PostChange(const Database& db, const Note& note) {
    if (note.note_class == CORE_NOTE_DOCUMENT) {
        std::string message = db.name;
        message.push_back('\0');
        PostIfQueueExists("SKDocUpdateQueue", 0, message.data(),
                          static_cast<uint16_t>(message.size()));
    } else if (note.note_class == CORE_NOTE_AGENT) {
        // The size is 14 bytes of header and 257 for the name. Header bytes that are not set below
        // stay zero.
        uint8_t message[271] = {};
        Put16(message, 1);
        Put32(message + 2, note.id);
        CopyCut(reinterpret_cast<char*>(message + 14), 257, db.name);
        PostIfQueueExists("SKAgentDocQueue", 0, message, sizeof message);
    }
}

// Rolls back on destruction unless Commit succeeded, so StoreNote can return at any failed step
// without leaving half a note behind.
class Transaction {
  public:
    explicit Transaction(sqlite3* conn) : conn_(conn) {
        // IMMEDIATE takes the write lock at once, so a competing writer shows up here and not
        // halfway through the changes.
        ok_ = ::sqlite3_exec(conn_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~Transaction() {
        if (ok_ && !done_) ::sqlite3_exec(conn_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool ok() const { return ok_; }
    bool Commit() {
        // A failed commit leaves done_ false, and the destructor then rolls back.
        done_ = ::sqlite3_exec(conn_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        return done_;
    }

  private:
    sqlite3* conn_;
    bool ok_;
    bool done_ = false;
};

}  // namespace

// Runs when the last shared pointer goes, which may be after CoreNoteClose if another call still
// uses the note.
Note::~Note() {
    for (uint32_t block : read_blocks)
        CoreHandleFree(block);
}

// Built at the first call. The kind is 3, so the first handle is 0x30000001.
ObjectTable<Note>& Notes() {
    static ObjectTable<Note> table(HandleKind::Note);
    return table;
}

// The shared pointer keeps the note alive for the caller even if another thread closes the handle
// meanwhile; an unknown handle gives null.
std::shared_ptr<Note> NoteOf(CoreNote note) {
    return Notes().Get(note);
}

// Looks for the note's row first, so a missing note is told apart from one without items. The list
// is cleared once the row is found; after a later error it may hold the items read so far.
CoreStatus LoadItems(Database& db, CoreNoteId id, bool summary_only, std::vector<Item>* items,
                     uint16_t* note_class) {
    // The mutex is recursive because LoadNote calls this while it already holds it.
    std::lock_guard<std::recursive_mutex> lock(db.mutex);
    sqlite3_stmt* n = Prepared(db, db.select_note, "SELECT class, modified FROM notes WHERE id=?");
    sqlite3_stmt* s =
        Prepared(db, db.select_items,
                 "SELECT name, type, flags, value FROM items WHERE note=? ORDER BY seq");
    if (n == nullptr || s == nullptr) return CORE_ERR_DATABASE;
    ::sqlite3_bind_int64(n, 1, id);
    int r = ::sqlite3_step(n);
    if (r == SQLITE_DONE) return CORE_ERR_NO_SUCH_NOTE;
    if (r != SQLITE_ROW) return CORE_ERR_DATABASE;
    if (note_class != nullptr) *note_class = static_cast<uint16_t>(::sqlite3_column_int(n, 0));
    ::sqlite3_reset(n);
    ::sqlite3_bind_int64(s, 1, id);
    items->clear();
    while ((r = ::sqlite3_step(s)) == SQLITE_ROW) {
        Item item;
        const auto* name = reinterpret_cast<const char*>(::sqlite3_column_text(s, 0));
        item.name = name == nullptr ? "" : name;
        const int64_t type = ::sqlite3_column_int64(s, 1);
        const int64_t flags = ::sqlite3_column_int64(s, 2);
        // Checked before the casts, which would cut the value to 16 bits: 0x10001 would pass as 1.
        if (type < 0 || type > 0xFFFF || flags < 0 || flags > 0xFFFF) return CORE_ERR_NOTE_DAMAGED;
        item.type = static_cast<uint16_t>(type);
        item.flags = static_cast<uint16_t>(flags);
        const void* blob = ::sqlite3_column_blob(s, 3);
        const int size = ::sqlite3_column_bytes(s, 3);
        if (blob != nullptr && size > 0) item.value.assign(static_cast<const char*>(blob), size);
        // Comes before the summary filter, so a damaged item fails the read even if the filter
        // would have dropped it.
        if (item.name.empty() || item.name.size() > 0xFFFF || !ValidValue(item.type, item.value))
            return CORE_ERR_NOTE_DAMAGED;
        if (summary_only && (item.flags & CORE_ITEM_SUMMARY) == 0 &&
            !EqualNoCase(item.name, "$Flags"))
            continue;
        items->push_back(std::move(item));
    }
    ::sqlite3_reset(s);
    // The loop also stops on an error; SQLITE_DONE alone means that the last row was reached.
    return r == SQLITE_DONE ? CORE_NOERROR : CORE_ERR_DATABASE;
}

CoreStatus LoadNote(Database& db, CoreNoteId id, Note* note) {
    std::lock_guard<std::recursive_mutex> lock(db.mutex);
    sqlite3_stmt* n = Prepared(db, db.select_note, "SELECT class, modified FROM notes WHERE id=?");
    if (n == nullptr) return CORE_ERR_DATABASE;
    ::sqlite3_bind_int64(n, 1, id);
    int r = ::sqlite3_step(n);
    if (r == SQLITE_DONE) return CORE_ERR_NO_SUCH_NOTE;
    if (r != SQLITE_ROW) return CORE_ERR_DATABASE;
    // Read before the reset, since LoadItems runs the same statement again for the class.
    note->modified = ::sqlite3_column_int64(n, 1);
    ::sqlite3_reset(n);
    note->id = id;
    return LoadItems(db, id, false, &note->items, &note->note_class);
}

// Writes the whole note: a new row for a fresh one, otherwise the row is replaced and its old
// items deleted before the present ones go in. An id that is not in the table yet gets a row as
// well.
CoreStatus StoreNote(Database& db, Note* note, bool keep_modified, bool quiet) {
    if (db.read_only) return CORE_ERR_READ_ONLY;
    {
        std::lock_guard<std::recursive_mutex> lock(db.mutex);
        // Declared after the lock, so it is destroyed first and a rollback still runs under the
        // mutex.
        Transaction tx(db.conn);
        if (!tx.ok()) return CORE_ERR_DATABASE;
        const bool fresh = note->id == 0 || (note->id & CORE_NOTE_ID_NEW) != 0;
        // A note that has no time yet gets the present one even with keep_modified.
        const int64_t modified = keep_modified && note->modified != 0 ? note->modified : NowTicks();
        if (fresh) {
            sqlite3_stmt* s =
                Prepared(db, db.insert_note, "INSERT INTO notes(class, modified) VALUES(?, ?)");
            if (s == nullptr) return CORE_ERR_DATABASE;
            ::sqlite3_bind_int(s, 1, note->note_class);
            ::sqlite3_bind_int64(s, 2, modified);
            if (::sqlite3_step(s) != SQLITE_DONE) return CORE_ERR_DATABASE;
            const int64_t id = ::sqlite3_last_insert_rowid(db.conn);
            // An id from CORE_NOTE_ID_NEW upwards could be taken for a new note's at the next
            // store.
            if (id <= 0 || id >= int64_t{CORE_NOTE_ID_NEW}) return CORE_ERR_DATABASE;
            note->id = static_cast<CoreNoteId>(id);
        } else {
            sqlite3_stmt* s =
                Prepared(db, db.replace_note,
                         "INSERT OR REPLACE INTO notes(id, class, modified) VALUES(?, ?, ?)");
            sqlite3_stmt* d = Prepared(db, db.delete_items, "DELETE FROM items WHERE note=?");
            if (s == nullptr || d == nullptr) return CORE_ERR_DATABASE;
            ::sqlite3_bind_int64(s, 1, note->id);
            ::sqlite3_bind_int(s, 2, note->note_class);
            ::sqlite3_bind_int64(s, 3, modified);
            if (::sqlite3_step(s) != SQLITE_DONE) return CORE_ERR_DATABASE;
            ::sqlite3_bind_int64(d, 1, note->id);
            if (::sqlite3_step(d) != SQLITE_DONE) return CORE_ERR_DATABASE;
        }
        int seq = 0;
        // seq restarts at 0 and records the order in which LoadItems returns the items.
        // SQLITE_STATIC binds the strings without copying them, so they must stay unchanged until
        // the step.
        for (const Item& item : note->items) {
            sqlite3_stmt* s = Prepared(
                db, db.insert_item,
                "INSERT INTO items(note, seq, name, type, flags, value) VALUES(?,?,?,?,?,?)");
            if (s == nullptr) return CORE_ERR_DATABASE;
            ::sqlite3_bind_int64(s, 1, note->id);
            ::sqlite3_bind_int(s, 2, seq++);
            ::sqlite3_bind_text(s, 3, item.name.data(), static_cast<int>(item.name.size()),
                                SQLITE_STATIC);
            ::sqlite3_bind_int(s, 4, item.type);
            ::sqlite3_bind_int(s, 5, item.flags);
            ::sqlite3_bind_blob(s, 6, item.value.data(), static_cast<int>(item.value.size()),
                                SQLITE_STATIC);
            if (::sqlite3_step(s) != SQLITE_DONE) return CORE_ERR_DATABASE;
        }
        if (!tx.Commit()) return CORE_ERR_DATABASE;
        // Set after the commit, so a failed store keeps the old time.
        note->modified = modified;
    }
    // Posted after the commit, with this function's lock released, so a receiver that reads the
    // note finds it stored.
    if (!quiet) PostChange(db, *note);
    return CORE_NOERROR;
}

// Gives the first match. The iterator is no longer valid once items are added or removed.
std::vector<Item>::iterator FindItem(Note& note, std::string_view name) {
    for (auto it = note.items.begin(); it != note.items.end(); ++it)
        if (EqualNoCase(it->name, name)) return it;
    return note.items.end();
}

// The new item keeps the position of the first match, or goes to the end if there is none.
void ReplaceItem(Note& note, Item item) {
    auto& items = note.items;
    auto first = FindItem(note, item.name);
    if (first == items.end()) {
        items.push_back(std::move(item));
        return;
    }
    const size_t at = static_cast<size_t>(first - items.begin());
    items[at] = std::move(item);
    // Runs backwards so that an erase does not shift items still to be checked. With A, B, a, C, A
    // and a new A, indexes 4 and 2 go and A, B, C remain.
    for (size_t i = items.size(); i-- > at + 1;)
        if (EqualNoCase(items[i].name, items[at].name)) items.erase(items.begin() + i);
}

}  // namespace vlcore
