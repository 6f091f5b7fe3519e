// The directory's lookups and names: servers, persons and groups.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "bytes.h"
#include "directory_data.h"
#include "item_values.h"
#include "lookup_result.h"
#include "memory_blocks.h"
#include "names.h"
#include "notes_store.h"
#include "settings.h"
#include "sqlite_db.h"
#include "text_util.h"
#include "timedate_value.h"
#include "vlcore/directory.h"
#include "vlcore/items.h"
#include "vlcore/memory.h"
#include "vlcore/status.h"
#include "vlcore/task.h"

namespace vlcore {
namespace {

// Finish writes this first and CoreLookupFirstMatch refuses a block that does not start with it.
constexpr uint32_t kLookupMagic = 0x504B4C4C;  // "LLKP"
constexpr uint16_t kLookupType = 0x1B0C;

// The names lie end to end, each closed by a zero byte, so only the count tells where to stop. For
// "A" and "BC" with a count of 2, p moves on by 2 and then by 3. A null pointer gives an empty
// list whatever the count.
std::vector<std::string> PackedNames(const char* packed, uint16_t count) {
    std::vector<std::string> names;
    const char* p = packed;
    for (uint16_t i = 0; p != nullptr && i < count; ++i) {
        size_t n = BoundedLength(p, 256);
        names.emplace_back(p, n);
        p += n + 1;
    }
    return names;
}

// The bytes a lookup reads between a pointer and its block's end (a large bound when the
// block is not one of ours).
size_t Room(const void* p) {
    // A negative answer means the pointer is in none of the core's blocks, so there is no end to
    // measure against and the bound becomes 1 << 30.
    int64_t room = BytesToBlockEnd(p);
    return room < 0 ? size_t{1} << 30 : static_cast<size_t>(room);
}

// Tries the cheap tests first: the wildcards, then the name itself, and only then the groups the
// entry names, whose members are tried the same way. Without a directory the entry can still match
// by its text. The caller passes one set for the whole search, and it is what ends a search
// through groups that contain each other.
bool InList(const Directory* d, const std::string& name, const std::string& entry, int depth,
            std::set<CoreNoteId>* seen) {
    if (entry == "*") return true;
    if (entry.size() > 2 && entry[0] == '*' && entry[1] == '/') {
        std::string abbreviated = AbbreviateName(name);
        std::string org = entry.substr(1);
        return abbreviated.size() > org.size() &&
               EqualNoCase(abbreviated.substr(abbreviated.size() - org.size()), org);
    }
    if (CoreNamesEqual(name.c_str(), entry.c_str())) return true;
    // Entries at depth 9 are still compared as names above, but groups they name are not opened.
    if (d == nullptr || depth > 8) return false;
    for (const DirectoryEntry* e : FindUsers(*d, entry)) {
        // Persons need no step here, because CoreNamesEqual has already looked for an entry that
        // carries both names. The id is recorded before the members are searched, so a group that
        // leads back to itself is skipped the second time.
        if (e->form != "Group" || !seen->insert(e->id).second) continue;
        for (const std::string& member : e->Texts("Members"))
            if (InList(d, name, member, depth + 1, seen)) return true;
    }
    return false;
}

}  // namespace

// Appends one record per looked-up name: a 32-bit size, a 16-bit match count, then the matches,
// each with its own 32-bit size and 16-bit item count. The sizes are written as 0 and filled in
// once the record is complete; they include the header. A name without matches still gets a 6-byte
// record, which keeps the results in step with the names asked for.
void LookupBuilder::AddName(const std::vector<const DirectoryEntry*>& matches) {
    std::string name;
    Append32(name, 0);
    Append16(name, static_cast<uint16_t>(matches.size()));
    for (const DirectoryEntry* e : matches) {
        std::string match;
        Append32(match, 0);
        Append16(match, static_cast<uint16_t>(items_.size()));
        for (const std::string& item : items_) {
            const Item* i = e->Find(item);
            // An item that is missing or too long for a 16-bit length gets length 0 and no type.
            // It must keep its place, since CoreLookupItemValue finds items by position.
            if (i == nullptr || i->value.size() + 2 > 0xFFFF) {
                Append16(match, 0);
                continue;
            }
            // The length covers the two type bytes too: a 5-byte value is stored with length 7.
            Append16(match, static_cast<uint16_t>(i->value.size() + 2));
            Append16(match, i->type);
            match += i->value;
        }
        Put32(match.data(), static_cast<uint32_t>(match.size()));
        name += match;
    }
    Put32(name.data(), static_cast<uint32_t>(name.size()));
    names_.push_back(std::move(name));
}

// The header takes 4 + 2 + 2 = 8 bytes, which is why CoreLookupFirstMatch starts its walk at
// offset 8. Changing the layout means changing the readers below as well.
CoreHandle LookupBuilder::Finish() const {
    std::string out;
    Append32(out, kLookupMagic);
    Append16(out, static_cast<uint16_t>(names_.size()));
    Append16(out, static_cast<uint16_t>(items_.size()));
    for (const std::string& n : names_)
        out += n;
    return NewBlock(kLookupType, out);
}

}  // namespace vlcore

using namespace vlcore;

VLCORE_API CoreStatus CoreDirectoryStamp(TIMEDATE* stamp) {
    if (stamp == nullptr) return CORE_ERR_BAD_ARGUMENT;
    // Cleared first, so that the caller has a defined stamp on each failure that follows.
    TdSet(stamp, 0);
    std::shared_ptr<Database> db;
    CoreStatus status = OpenDatabase(CORE_DIRECTORY_DB, &db);
    if (status != CORE_NOERROR) return CORE_ERR_NO_DIRECTORY;
    std::lock_guard<std::recursive_mutex> lock(db->mutex);
    // With no notes max() is NULL, and coalesce turns that into 0.
    Statement q(db->conn, "SELECT coalesce(max(modified), 0) FROM notes");
    if (!q.ok() || ::sqlite3_step(q.get()) != SQLITE_ROW) return CORE_ERR_DATABASE;
    TdSet(stamp, ::sqlite3_column_int64(q.get(), 0));
    return CORE_NOERROR;
}

// Collects the wanted names, finds each one's entries by the rule of the view, and packs the
// asked-for items into one block in the order the names came. The matches are pointers into the
// directory's entries, so d has to stay alive until the builder has copied the values.
VLCORE_API CoreStatus CoreDirectoryLookupNames(const char* view, uint16_t name_count,
                                               const char* names, uint16_t item_count,
                                               const char* items, CoreHandle* result) {
    if (result == nullptr || view == nullptr) return CORE_ERR_BAD_ARGUMENT;
    *result = 0;
    CoreStatus status = CORE_NOERROR;
    auto d = CurrentDirectory(&status);
    if (d == nullptr) return status;
    LookupBuilder builder(PackedNames(items, item_count));
    const std::string v(view, BoundedLength(view, 64));
    std::vector<std::string> wanted = PackedNames(names, name_count);
    if (EqualNoCase(v, "$Servers")) {
        // A server lookup without names asks about the server this process belongs to, as
        // CoreServerName gives it.
        if (wanted.empty()) {
            char server[257];
            if (CoreServerName(server) == CORE_NOERROR) wanted.emplace_back(server);
            if (wanted.empty()) return CORE_ERR_NO_SERVER_NAME;
        }
        for (const std::string& n : wanted) {
            std::vector<const DirectoryEntry*> matches;
            for (const DirectoryEntry& e : d->entries)
                if (e.form == "Server" && EntryHasName(e, n)) matches.push_back(&e);
            builder.AddName(matches);
        }
    } else if (EqualNoCase(v, "$Users")) {
        for (const std::string& n : wanted)
            builder.AddName(FindUsers(*d, n));
    } else {
        return CORE_ERR_BAD_ARGUMENT;
    }
    *result = builder.Finish();
    return *result == 0 ? CORE_ERR_TOO_LARGE : CORE_NOERROR;
}

// Takes exactly one view and passes no names on, so "$Servers" answers for the process's own
// server.
VLCORE_API CoreStatus CoreDirectoryLookup(const char* server, uint16_t flags, uint16_t view_count,
                                          const char* views, uint16_t item_count, const char* items,
                                          CoreHandle* result) {
    (void)server;
    (void)flags;
    if (view_count != 1 || views == nullptr) return CORE_ERR_BAD_ARGUMENT;
    return CoreDirectoryLookupNames(views, 0, nullptr, item_count, items, result);
}

// Steps through the name records: null as previous_name gives the first, a returned pointer gives
// the one after it, and null marks the end. A name nobody matched is returned too, with a match
// count of 0, so the caller must look at the count.
VLCORE_API const void* CoreLookupFirstMatch(const void* result, const void* previous_name,
                                            uint16_t* match_count) {
    if (match_count != nullptr) *match_count = 0;
    if (result == nullptr) return nullptr;
    const auto* base = static_cast<const uint8_t*>(result);
    const size_t room = Room(result);
    if (room < 8 || Get32(base) != kLookupMagic) return nullptr;
    const size_t names = Get16(base + 4);
    size_t at = 8;
    size_t index = 0;
    if (previous_name != nullptr) {
        const auto* prev = static_cast<const uint8_t*>(previous_name);
        // The previous record must lie inside this block and behind its header, or the offsets
        // below would mean nothing.
        if (prev < base + 8 || prev >= base + room) return nullptr;
        at = static_cast<size_t>(prev - base);
        if (room - at < 6) return nullptr;
        // Count which name it was, so the walk stops after the last one.
        size_t walk = 8;
        while (walk < at && index < names) {
            walk += Get32(base + walk);
            ++index;
        }
        // The record's own size leads to the next one. With two names of 40 and 6 bytes, the first
        // is at 8 and the second at 8 + 40 = 48; after the second, index becomes 2 and the check
        // below ends the walk.
        at += Get32(base + at);
        ++index;
    }
    if (index >= names || room < at + 6) return nullptr;
    const size_t size = Get32(base + at);
    if (size < 6 || size > room - at) return nullptr;
    if (match_count != nullptr) *match_count = Get16(base + at + 4);
    return base + at;
}

// Walks the matches inside one name record, starting behind its 6-byte header. Each next match
// begins where the size of the previous one ends. A record of just 6 bytes holds no match and
// gives null at once.
VLCORE_API const void* CoreLookupNextMatch(const void* result, const void* name,
                                           const void* previous_match) {
    (void)result;
    if (name == nullptr) return nullptr;
    const auto* n = static_cast<const uint8_t*>(name);
    const size_t room = Room(name);
    if (room < 6) return nullptr;
    // The stored size is cut to the room left in the block, so the checks below cannot allow a
    // match beyond it.
    const size_t name_size = std::min<size_t>(Get32(n), room);
    size_t at = 6;
    if (previous_match != nullptr) {
        const auto* prev = static_cast<const uint8_t*>(previous_match);
        if (prev < n + 6 || prev >= n + name_size) return nullptr;
        at = static_cast<size_t>(prev - n) + Get32(prev);
    }
    if (at + 6 > name_size) return nullptr;
    const size_t size = Get32(n + at);
    if (size < 6 || size > name_size - at) return nullptr;
    return n + at;
}

// Returns a pointer to the item's type word; the value itself starts two bytes later, and the
// length counts those two bytes. Items vary in length, so the ones before it must be stepped over.
// With stored lengths 7, 0 and 4, item 2 is reached by way of offsets 6, 15 and 17, and the
// pointer is at 19.
VLCORE_API const void* CoreLookupItemValue(const void* match, uint16_t item, uint16_t* type,
                                           uint16_t* length) {
    if (type != nullptr) *type = 0;
    if (length != nullptr) *length = 0;
    if (match == nullptr) return nullptr;
    const auto* m = static_cast<const uint8_t*>(match);
    const size_t size = std::min<size_t>(Get32(m), Room(match));
    if (size < 6 || item >= Get16(m + 4)) return nullptr;
    size_t at = 6;
    for (uint16_t i = 0;; ++i) {
        if (at + 2 > size) return nullptr;
        const size_t n = Get16(m + at);
        if (n > size - at - 2) return nullptr;
        if (i == item) {
            // Length 0 is what AddName stores for an item the entry lacks, so it is reported as
            // null.
            if (n < 2) return nullptr;
            if (type != nullptr) *type = Get16(m + at + 2);
            if (length != nullptr) *length = static_cast<uint16_t>(n);
            return m + at + 2;
        }
        at += 2 + n;
    }
}

VLCORE_API CoreStatus CoreLookupListText(const void* match, uint16_t item, uint16_t entry,
                                         char* buffer, uint16_t size) {
    if (buffer != nullptr && size != 0) buffer[0] = '\0';
    uint16_t type = 0, length = 0;
    const auto* value = static_cast<const char*>(CoreLookupItemValue(match, item, &type, &length));
    if (value == nullptr) return CORE_ERR_NO_SUCH_ITEM;
    // The subtraction cannot wrap, because CoreLookupItemValue gives a value only when its length
    // is at least 2.
    std::vector<std::string> texts = ItemTexts(type, std::string_view(value + 2, length - 2));
    if (entry >= texts.size()) return CORE_ERR_NO_SUCH_ITEM;
    // A null buffer is allowed and makes the call a test of whether the entry exists.
    if (buffer != nullptr) CopyCut(buffer, size, texts[entry]);
    return CORE_NOERROR;
}

// Compares in three steps: the texts, then a flat name against the common name of a hierarchical
// one, and last whether one person or server in the directory goes by both. Blank names equal
// nothing, not even each other. InList relies on this for its entries.
VLCORE_API int CoreNamesEqual(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return 0;
    const std::string x(a, BoundedLength(a, 512)), y(b, BoundedLength(b, 512));
    if (Trim(x).empty() || Trim(y).empty()) return 0;
    if (SameNameText(x, y)) return 1;
    auto flat_matches = [](const std::string& flat, const std::string& full) {
        return flat.find('/') == std::string::npos && full.find('/') != std::string::npos &&
               EqualNoCase(Trim(flat), CommonName(full));
    };
    if (flat_matches(x, y) || flat_matches(y, x)) return 1;
    auto d = CurrentDirectory();
    if (d == nullptr) return 0;
    for (const DirectoryEntry& e : d->entries)
        if (e.form != "Group" && EntryHasName(e, x) && EntryHasName(e, y)) return 1;
    return 0;
}

// Sets restricts when the list has entries, so a caller can tell an empty list from one the name
// is not on; found is 0 in both cases. The search stops at the first entry that matches.
VLCORE_API CoreStatus CoreNameInList(const char* name, void* reserved, const char* list,
                                     uint16_t mode, int* restricts, int* found) {
    (void)reserved;
    (void)mode;
    if (restricts != nullptr) *restricts = 0;
    if (found != nullptr) *found = 0;
    if (name == nullptr || list == nullptr) return CORE_ERR_BAD_ARGUMENT;
    std::vector<std::string> entries =
        SplitTrim(std::string(list, BoundedLength(list, 0xFFFF)), ',');
    if (restricts != nullptr) *restricts = entries.empty() ? 0 : 1;
    auto d = CurrentDirectory();
    const std::string n(name, BoundedLength(name, 512));
    for (const std::string& entry : entries) {
        // Each entry starts with a fresh set. A group that was reached at the depth limit under an
        // earlier entry can then be searched fully when it is listed itself.
        std::set<CoreNoteId> seen;
        if (InList(d.get(), n, entry, 0, &seen)) {
            if (found != nullptr) *found = 1;
            break;
        }
    }
    return CORE_NOERROR;
}

// Answers the same question as CoreNameInList for a list in its stored binary form. An empty list
// is valid and restricts nothing, while one that ListEntries cannot read is a bad argument.
VLCORE_API CoreStatus CoreNameInTextList(const char* name, const void* list, uint16_t size,
                                         int* restricts, int* found) {
    if (restricts != nullptr) *restricts = 0;
    if (found != nullptr) *found = 0;
    if (name == nullptr || (list == nullptr && size != 0)) return CORE_ERR_BAD_ARGUMENT;
    if (size == 0) return CORE_NOERROR;
    auto entries = ListEntries(std::string_view(static_cast<const char*>(list), size));
    if (!entries) return CORE_ERR_BAD_ARGUMENT;
    bool any = false;
    // Blank entries do not count, so a list made up only of them leaves restricts at 0. The search
    // below skips them as well.
    for (std::string_view e : *entries)
        any = any || !Trim(std::string(e)).empty();
    if (restricts != nullptr) *restricts = any ? 1 : 0;
    auto d = CurrentDirectory();
    const std::string n(name, BoundedLength(name, 512));
    for (std::string_view e : *entries) {
        const std::string entry = Trim(std::string(e));
        if (entry.empty()) continue;
        std::set<CoreNoteId> seen;
        if (InList(d.get(), n, entry, 0, &seen)) {
            if (found != nullptr) *found = 1;
            break;
        }
    }
    return CORE_NOERROR;
}

VLCORE_API CoreStatus CoreNameConvertA(void* reserved1, void* reserved2, const char* source,
                                       char* destination, uint16_t size, uint16_t* length) {
    (void)reserved1;
    (void)reserved2;
    if (source == nullptr || destination == nullptr) return CORE_ERR_BAD_ARGUMENT;
    // The source is copied into a string before the destination is written, so both may be the
    // same buffer.
    size_t n = CopyCut(destination, size,
                       AbbreviateName(std::string(source, BoundedLength(source, 0xFFFF))));
    if (length != nullptr) *length = static_cast<uint16_t>(n);
    return CORE_NOERROR;
}

// The counterpart of CoreNameConvertA: it writes the canonical form, with the same rules for the
// buffers and the length.
VLCORE_API CoreStatus CoreNameConvertB(void* reserved1, void* reserved2, const char* source,
                                       char* destination, uint16_t size, uint16_t* length) {
    (void)reserved1;
    (void)reserved2;
    if (source == nullptr || destination == nullptr) return CORE_ERR_BAD_ARGUMENT;
    size_t n = CopyCut(destination, size,
                       CanonicalName(std::string(source, BoundedLength(source, 0xFFFF))));
    if (length != nullptr) *length = static_cast<uint16_t>(n);
    return CORE_NOERROR;
}
