// Collections: the documents of a view, or the design notes of a database, read in order
// with their summaries.
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "bytes.h"
#include "item_values.h"
#include "memory_blocks.h"
#include "notes_store.h"
#include "sqlite_db.h"
#include "text_util.h"
#include "vlcore/database.h"
#include "vlcore/memory.h"
#include "vlcore/status.h"

namespace vlcore {
namespace {

// Upper bound in bytes of what one CoreCollectionRead packs. With note id (4 bytes) and class (2)
// asked for, 60000 / 6 = 10000 entries fit.
constexpr size_t kReadBuffer = 60000;

// A snapshot taken at opening: entries isn't changed afterwards, so positions stay valid between
// reads. Notes stored later don't appear, and a note deleted later keeps its place.
struct Collection {
    std::shared_ptr<Database> db;
    std::vector<std::pair<CoreNoteId, uint16_t>> entries;  // note id, class
};

// Guards the map and g_next, not the contents of a Collection. Code that calls Collections() must
// hold it.
std::mutex g_mutex;
std::unordered_map<CoreCollection, std::shared_ptr<Collection>>& Collections() {
    static std::unordered_map<CoreCollection, std::shared_ptr<Collection>> map;
    return map;
}
// The number given out last. 0 is never given, since callers see it as "no collection".
CoreCollection g_next = 0;

// Hands out a shared reference, so a read in progress keeps its Collection alive even when another
// thread closes it. Null for an unknown number.
std::shared_ptr<Collection> CollectionOf(CoreCollection c) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = Collections().find(c);
    return it == Collections().end() ? nullptr : it->second;
}

// The "$TITLE" of a design note and its aliases ("Title|alias").
bool TitleMatches(const std::string& title, const std::string& name) {
    // For the title "Inbox|Mail" both "inbox" and "MAIL" match here. The comparison after the loop
    // also accepts the whole text, "Inbox|Mail".
    for (const std::string& part : SplitTrim(title, '|'))
        if (EqualNoCase(part, name)) return true;
    return EqualNoCase(Trim(title), name);
}

}  // namespace
}  // namespace vlcore

using namespace vlcore;

// Walks the titles in note id order and stops at the first match, so of several notes with the
// same title the lowest id wins. *note stays 0 when nothing is found.
VLCORE_API CoreStatus CoreDesignFind(CoreDb db, const char* name, uint16_t note_class,
                                     CoreNoteId* note) {
    auto d = DbOf(db);
    if (d == nullptr) return CORE_ERR_BAD_HANDLE;
    if (name == nullptr || note == nullptr) return CORE_ERR_BAD_ARGUMENT;
    *note = 0;
    const std::string wanted(name, BoundedLength(name, 256));
    // Held until the function returns, because the statement is stepped on the connection that
    // other users of this Database share.
    std::lock_guard<std::recursive_mutex> lock(d->mutex);
    Statement s(d->conn,
                "SELECT notes.id, notes.class, items.type, items.value FROM notes JOIN items ON "
                "items.note = notes.id WHERE items.name = '$TITLE' ORDER BY notes.id");
    if (!s.ok()) return CORE_ERR_DATABASE;
    while (::sqlite3_step(s.get()) == SQLITE_ROW) {
        auto cls = static_cast<uint16_t>(::sqlite3_column_int(s.get(), 1));
        // note_class is a set of bits, and one shared bit is enough: a note of class 8 passes a
        // mask of 12, since 8 & 12 = 8.
        if ((cls & note_class) == 0) continue;
        auto type = static_cast<uint16_t>(::sqlite3_column_int(s.get(), 2));
        const auto* blob = static_cast<const char*>(::sqlite3_column_blob(s.get(), 3));
        // SQLite returns a null pointer for an empty or NULL value, which std::string must not be
        // given. The length comes from the column, as a blob has no terminator.
        std::string value(blob == nullptr ? "" : blob,
                          blob == nullptr ? 0 : ::sqlite3_column_bytes(s.get(), 3));
        std::optional<std::string> title = ItemText(type, value);
        if (title && TitleMatches(*title, wanted)) {
            *note = static_cast<CoreNoteId>(::sqlite3_column_int64(s.get(), 0));
            return CORE_NOERROR;
        }
    }
    return CORE_ERR_NO_SUCH_NOTE;
}

// The view is checked in view_db, while the entries and later the summaries come from data_db; the
// two may be different databases.
VLCORE_API CoreStatus CoreCollectionOpen(CoreDb view_db, CoreDb data_db, CoreNoteId view,
                                         uint16_t flags, CoreHandle id_table,
                                         CoreCollection* collection, void* reserved1,
                                         void* reserved2, void* reserved3, void* reserved4) {
    (void)flags;
    (void)id_table;
    (void)reserved1;
    (void)reserved2;
    (void)reserved3;
    (void)reserved4;
    if (collection == nullptr) return CORE_ERR_BAD_ARGUMENT;
    *collection = 0;
    auto vd = DbOf(view_db);
    auto dd = DbOf(data_db);
    if (vd == nullptr || dd == nullptr) return CORE_ERR_BAD_HANDLE;
    auto c = std::make_shared<Collection>();
    c->db = dd;
    // This special value stands in place of a view note id, so there is no note to load. It
    // selects every class except 1 instead of class 1.
    const bool design = view == CORE_DESIGN_COLLECTION;
    if (!design) {
        // A view must be a view note of the view database.
        Note v;
        CoreStatus status = LoadNote(*vd, view, &v);
        if (status != CORE_NOERROR) return status;
        if ((v.note_class & CORE_NOTE_VIEW) == 0) return CORE_ERR_NO_SUCH_NOTE;
    }
    {
        // The inner block releases the database lock before g_mutex is taken, so this function
        // never holds both and can't create a lock order between them.
        std::lock_guard<std::recursive_mutex> lock(dd->mutex);
        Statement s(dd->conn, design ? "SELECT id, class FROM notes WHERE class != 1 ORDER BY id"
                                     : "SELECT id, class FROM notes WHERE class = 1 ORDER BY id");
        if (!s.ok()) return CORE_ERR_DATABASE;
        while (::sqlite3_step(s.get()) == SQLITE_ROW)
            c->entries.emplace_back(static_cast<CoreNoteId>(::sqlite3_column_int64(s.get(), 0)),
                                    static_cast<uint16_t>(::sqlite3_column_int(s.get(), 1)));
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    // Looks for the next free number. Should the counter come round again, 0 and the numbers of
    // collections still open are skipped, so an open one is never replaced.
    for (;;) {
        if (++g_next == 0) continue;
        if (Collections().count(g_next) == 0) break;
    }
    Collections()[g_next] = c;
    *collection = g_next;
    return CORE_NOERROR;
}

// *position is the index of the next entry to read. A caller starts at 0 and repeats with the same
// variable while CORE_SIGNAL_MORE is set. The outputs are cleared first and *position moves only
// on success, so a failed call can be repeated from the same place.
VLCORE_API CoreStatus CoreCollectionRead(CoreCollection collection, uint32_t* position,
                                         uint32_t max_entries, uint32_t mask, CoreHandle* buffer,
                                         uint32_t* buffer_length, uint32_t* entries,
                                         uint16_t* signal) {
    if (buffer != nullptr) *buffer = 0;
    if (buffer_length != nullptr) *buffer_length = 0;
    if (entries != nullptr) *entries = 0;
    if (signal != nullptr) *signal = 0;
    auto c = CollectionOf(collection);
    if (c == nullptr) return CORE_ERR_BAD_HANDLE;
    if (position == nullptr || buffer == nullptr) return CORE_ERR_BAD_ARGUMENT;
    std::string out;
    uint32_t count = 0;
    size_t at = *position;
    // A position at or past the end packs no entries and is not an error.
    while (at < c->entries.size() && count < max_entries) {
        const auto& [id, cls] = c->entries[at];
        std::string entry;
        // The parts of an entry follow in this fixed order: id, class, summary. There are no
        // separators, so a reader needs the same mask to take the buffer apart.
        if ((mask & CORE_READ_NOTEID) != 0) Append32(entry, id);
        if ((mask & CORE_READ_FLAGS) != 0) Append16(entry, cls);
        if ((mask & CORE_READ_SUMMARY) != 0) {
            std::vector<Item> items;
            CoreStatus status = LoadItems(*c->db, id, true, &items, nullptr);
            if (status == CORE_ERR_DATABASE) return status;
            entry += BuildSummary(items);  // gone or damaged: an empty summary
        }
        // Checked before appending, so an entry goes in whole or waits for the next call.
        if (out.size() + entry.size() > kReadBuffer) {
            // An entry that exceeds the limit by itself has to be an error: returning zero entries
            // with more to come would make the caller loop forever.
            if (count == 0) return CORE_ERR_TOO_LARGE;
            break;
        }
        out += entry;
        ++count;
        ++at;
    }
    *buffer = NewBlock(0, out);
    if (*buffer == 0) return CORE_ERR_NO_MEMORY;
    *position = static_cast<uint32_t>(at);
    if (buffer_length != nullptr) *buffer_length = static_cast<uint32_t>(out.size());
    if (entries != nullptr) *entries = count;
    // Set whether max_entries or the size limit ended the loop.
    if (signal != nullptr && at < c->entries.size()) *signal = CORE_SIGNAL_MORE;
    return CORE_NOERROR;
}

// Drops the table's reference only. A read still running finishes on its own.
VLCORE_API CoreStatus CoreCollectionClose(CoreCollection collection) {
    std::lock_guard<std::mutex> lock(g_mutex);
    return Collections().erase(collection) == 0 ? CORE_ERR_BAD_HANDLE : CORE_NOERROR;
}
