// Notes: open, create, write, and their items.
#include <cstring>
#include <memory>
#include <string>

#include "bytes.h"
#include "memory_blocks.h"
#include "notes_store.h"
#include "text_util.h"
#include "timedate_value.h"
#include "vlcore/database.h"
#include "vlcore/memory.h"
#include "vlcore/status.h"

namespace vlcore {
namespace {

// 64 MiB, or 67108864 bytes, compared with the sum from NoteBytes plus the new value.
constexpr size_t kMaxNoteBytes = 64u << 20;

// A null name becomes an empty one, which AddItem refuses. CORE_WHOLE means that the caller gives
// no length and the end of the name has to be found, within 0xFFFF bytes.
std::string NameOf(const char* name, uint16_t length) {
    if (name == nullptr) return {};
    return length == CORE_WHOLE ? std::string(name, BoundedLength(name, 0xFFFF))
                                : std::string(name, BoundedLength(name, length));
}

// Counts 8 bytes for each item on top of its name and value, so many tiny items add up too: a name
// of 4 and a value of 10 count as 22.
size_t NoteBytes(const Note& note) {
    size_t total = 0;
    for (const Item& i : note.items)
        total += i.name.size() + i.value.size() + 8;
    return total;
}

// The common end of the append and write calls. It changes the note in memory; the database sees
// the item at the next CoreNoteUpdate. A refused item leaves the note as it was. With replace the
// item takes the place of those with its name, without it a name may occur several times.
CoreStatus AddItem(CoreNote handle, Item item, bool replace) {
    auto note = NoteOf(handle);
    if (note == nullptr) return CORE_ERR_BAD_HANDLE;
    if (item.name.empty() || item.name.size() > 255) return CORE_ERR_BAD_ARGUMENT;
    if (!ValidValue(item.type, item.value)) return CORE_ERR_BAD_ARGUMENT;
    if (NoteBytes(*note) + item.value.size() > kMaxNoteBytes) return CORE_ERR_TOO_LARGE;
    if (replace)
        ReplaceItem(*note, std::move(item));
    else
        note->items.push_back(std::move(item));
    return CORE_NOERROR;
}

}  // namespace
}  // namespace vlcore

using namespace vlcore;

// Sets the handle to 0 before the other checks, so after a failure the caller holds no stale
// handle.
VLCORE_API CoreStatus CoreNoteOpen(CoreDb db, CoreNoteId id, uint16_t flags, CoreNote* note) {
    (void)flags;
    if (note == nullptr) return CORE_ERR_BAD_ARGUMENT;
    *note = 0;
    auto d = DbOf(db);
    if (d == nullptr) return CORE_ERR_BAD_HANDLE;
    auto n = std::make_shared<Note>();
    // The note is read in full before it goes into the table, so no other thread can reach a
    // half-read one through its handle.
    CoreStatus status = LoadNote(*d, id, n.get());
    if (status != CORE_NOERROR) return status;
    n->db = db;
    // The shared pointer keeps the Database object alive for as long as the note refers to it.
    n->database = d;
    *note = Notes().Add(n);
    return CORE_NOERROR;
}

// A db of 0 makes a note without a database, which can be filled and read but which CoreNoteUpdate
// refuses. The id stays 0, so the first update of a note with a database inserts a new row.
VLCORE_API CoreStatus CoreNoteCreate(CoreDb db, CoreNote* note) {
    if (note == nullptr) return CORE_ERR_BAD_ARGUMENT;
    *note = 0;
    auto n = std::make_shared<Note>();
    if (db != 0) {
        n->database = DbOf(db);
        if (n->database == nullptr) return CORE_ERR_BAD_HANDLE;
        n->db = db;
    }
    *note = Notes().Add(n);
    return CORE_NOERROR;
}

// Takes the note out of the table. When the last reference goes, its destructor frees the blocks
// given out by CoreNoteReadItem, so their handles must not be used after the close. Changes not
// yet stored by CoreNoteUpdate are lost.
VLCORE_API CoreStatus CoreNoteClose(CoreNote note) {
    return Notes().Remove(note) == nullptr ? CORE_ERR_BAD_HANDLE : CORE_NOERROR;
}

VLCORE_API CoreStatus CoreNoteUpdate(CoreNote note, uint16_t flags) {
    (void)flags;
    auto n = NoteOf(note);
    if (n == nullptr) return CORE_ERR_BAD_HANDLE;
    if (n->database == nullptr) return CORE_ERR_NOTE_NOT_IN_DB;
    // Sets a new modification time and posts the change queues. After a first store the note
    // carries its new id, so a second update replaces the same row.
    return StoreNote(*n->database, n.get(), false, false);
}

// The code decides how many bytes are written to value, so the caller must pass room for the
// matching type. The plain fields are copied with memcpy, which asks no alignment of the caller's
// pointer.
VLCORE_API CoreStatus CoreNoteInfo(CoreNote note, uint16_t code, void* value) {
    auto n = NoteOf(note);
    if (n == nullptr) return CORE_ERR_BAD_HANDLE;
    if (value == nullptr) return CORE_ERR_BAD_ARGUMENT;
    switch (code) {
        case CORE_NOTE_INFO_ID:
            std::memcpy(value, &n->id, sizeof n->id);
            return CORE_NOERROR;
        case CORE_NOTE_INFO_DB:
            std::memcpy(value, &n->db, sizeof n->db);
            return CORE_NOERROR;
        case CORE_NOTE_INFO_CLASS:
            std::memcpy(value, &n->note_class, sizeof n->note_class);
            return CORE_NOERROR;
        case CORE_NOTE_INFO_MODIFIED:
            TdSet(static_cast<TIMEDATE*>(value), n->modified);
            return CORE_NOERROR;
        default:
            return CORE_ERR_BAD_ARGUMENT;
    }
}

// Changes the note in memory until the next CoreNoteUpdate. The database and the modification time
// cannot be set here.
VLCORE_API CoreStatus CoreNoteWriteInfo(CoreNote note, uint16_t code, const void* value) {
    auto n = NoteOf(note);
    if (n == nullptr) return CORE_ERR_BAD_HANDLE;
    if (value == nullptr) return CORE_ERR_BAD_ARGUMENT;
    switch (code) {
        case CORE_NOTE_INFO_ID:
            // The id steers the next update: 0 or one with CORE_NOTE_ID_NEW inserts a new note,
            // another id replaces the note stored under it.
            std::memcpy(&n->id, value, sizeof n->id);
            return CORE_NOERROR;
        case CORE_NOTE_INFO_CLASS:
            std::memcpy(&n->note_class, value, sizeof n->note_class);
            return CORE_NOERROR;
        default:
            return CORE_ERR_BAD_ARGUMENT;
    }
}

// Returns 1 if the item exists and 0 if it does not, so a null buffer serves to test for an item.
// The buffer is emptied first and holds an empty string when nothing is found.
VLCORE_API int CoreNoteGetText(CoreNote note, const char* name, char* buffer, uint16_t size) {
    if (buffer != nullptr && size != 0) buffer[0] = '\0';
    auto n = NoteOf(note);
    if (n == nullptr || name == nullptr) return 0;
    auto it = FindItem(*n, NameOf(name, CORE_WHOLE));
    if (it == n->items.end()) return 0;
    std::optional<std::string> text = ItemText(it->type, it->value);
    // An item whose value has no text form still counts as found and gives an empty string.
    if (buffer != nullptr) CopyCut(buffer, size, text.value_or(""));
    return 1;
}

// Hands out a copy of the first item of that name in a new memory block: two bytes of type, then
// the value. The length includes the type, so a value of 5 bytes gives 7. With a null value
// pointer the call reports the type alone and the length stays 0.
VLCORE_API CoreStatus CoreNoteReadItem(CoreNote note, const char* name, uint16_t name_length,
                                       uint16_t reserved, uint16_t* type, CoreHandle* value,
                                       uint32_t* length) {
    (void)reserved;
    if (value != nullptr) *value = 0;
    if (length != nullptr) *length = 0;
    auto n = NoteOf(note);
    if (n == nullptr) return CORE_ERR_BAD_HANDLE;
    auto it = FindItem(*n, NameOf(name, name_length));
    if (it == n->items.end()) return CORE_ERR_NO_SUCH_ITEM;
    if (type != nullptr) *type = it->type;
    if (value == nullptr) return CORE_NOERROR;
    std::string bytes;
    Append16(bytes, it->type);
    bytes += it->value;
    if (bytes.size() > CORE_HANDLE_MAX_SIZE) return CORE_ERR_CANNOT_GROW;
    CoreHandle block = NewBlock(it->type, bytes);
    if (block == 0) return CORE_ERR_NO_MEMORY;
    // The note owns the block from here and frees it in its destructor.
    n->read_blocks.push_back(block);
    *value = block;
    if (length != nullptr) *length = static_cast<uint32_t>(bytes.size());
    return CORE_NOERROR;
}

VLCORE_API CoreStatus CoreNoteDeleteItem(CoreNote note, const char* name, uint16_t name_length) {
    auto n = NoteOf(note);
    if (n == nullptr) return CORE_ERR_BAD_HANDLE;
    const std::string wanted = NameOf(name, name_length);
    size_t before = n->items.size();
    // Removes every item of the name, not just the first; an unchanged count means there was none.
    std::erase_if(n->items, [&](const Item& i) { return EqualNoCase(i.name, wanted); });
    return n->items.size() == before ? CORE_ERR_NO_SUCH_ITEM : CORE_NOERROR;
}

// Takes a block in the layout that CoreNoteReadItem gives out, the type in its first two bytes. On
// failure the handle stays with the caller.
VLCORE_API CoreStatus CoreNoteAppendItem(CoreNote note, uint16_t flags, const char* name,
                                         uint16_t name_length, CoreHandle value, uint32_t length) {
    std::string bytes;
    if (!BlockBytes(value, &bytes)) return CORE_ERR_BAD_HANDLE;
    // The type alone needs 2 bytes, so a length of 2 is an item with an empty value, and a length
    // of 7 takes 5 bytes from offset 2.
    if (length < 2 || length > bytes.size()) return CORE_ERR_BAD_ARGUMENT;
    Item item{NameOf(name, name_length), Get16(bytes.data()), flags, bytes.substr(2, length - 2)};
    CoreStatus status = AddItem(note, std::move(item), false);
    if (status == CORE_NOERROR) CoreHandleFree(value);  // the note has taken the value over
    return status;
}

// Despite its name it takes a value of the type the caller passes, which AddItem checks against
// the bytes. Items already there under the name stay.
VLCORE_API CoreStatus CoreNoteAppendText(CoreNote note, uint16_t flags, const char* name,
                                         uint16_t name_length, uint16_t type, const void* value,
                                         uint32_t length) {
    if (value == nullptr && length != 0) return CORE_ERR_BAD_ARGUMENT;
    Item item{NameOf(name, name_length), type, flags,
              std::string(static_cast<const char*>(value), value == nullptr ? 0 : length)};
    return AddItem(note, std::move(item), false);
}

// Leaves one item of the name, with the new text. A null text with length 0 stores an empty value;
// a length other than CORE_WHOLE is taken as it is, NUL bytes included.
VLCORE_API CoreStatus CoreNoteWriteText(CoreNote note, const char* name, const char* text,
                                        uint16_t length) {
    if (text == nullptr && length != 0) return CORE_ERR_BAD_ARGUMENT;
    std::string value = text == nullptr        ? std::string()
                        : length == CORE_WHOLE ? std::string(text, BoundedLength(text, 0xFFFF))
                                               : std::string(text, length);
    return AddItem(note, Item{NameOf(name, CORE_WHOLE), CORE_TYPE_TEXT, CORE_ITEM_DEFAULT, value},
                   true);
}

VLCORE_API CoreStatus CoreNoteWriteTime(CoreNote note, const char* name, const TIMEDATE* time) {
    if (time == nullptr) return CORE_ERR_BAD_ARGUMENT;
    // The 8 bytes of the time are stored as they stand, without conversion.
    return AddItem(note,
                   Item{NameOf(name, CORE_WHOLE), CORE_TYPE_TIME, CORE_ITEM_DEFAULT,
                        std::string(reinterpret_cast<const char*>(time->bytes), 8)},
                   true);
}

VLCORE_API CoreStatus CoreNoteWriteNumber(CoreNote note, const char* name, const NUMBER* number) {
    if (number == nullptr) return CORE_ERR_BAD_ARGUMENT;
    char bytes[8];
    PutDouble(bytes, *number);
    return AddItem(
        note,
        Item{NameOf(name, CORE_WHOLE), CORE_TYPE_NUMBER, CORE_ITEM_DEFAULT, std::string(bytes, 8)},
        true);
}

// Calls the routine for each item in order; a status other than CORE_NOERROR ends the scan and is
// returned. The name and value pointers lead into the local copy, so the routine must not keep
// them after the scan.
VLCORE_API CoreStatus CoreNoteItemScan(CoreNote note, CoreItemRoutine routine, void* context) {
    auto n = NoteOf(note);
    if (n == nullptr) return CORE_ERR_BAD_HANDLE;
    if (routine == nullptr) return CORE_ERR_BAD_ARGUMENT;
    const std::vector<Item> items = n->items;  // the routine may change the note
    for (const Item& i : items) {
        CoreStatus status = routine(context, i.name.c_str(), i.type, i.flags, i.value.data(),
                                    static_cast<uint32_t>(i.value.size()));
        if (status != CORE_NOERROR) return status;
    }
    return CORE_NOERROR;
}
