// Notes in memory, and their reading from and writing to a database.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "item_values.h"
#include "object_table.h"
#include "sqlite_db.h"
#include "vlcore/types.h"

namespace vlcore {

struct Note {
    ~Note();
    CoreDb db = 0;  // 0 for a note of no database
    std::shared_ptr<Database> database;
    CoreNoteId id = 0;
    uint16_t note_class = 1;
    int64_t modified = 0;
    std::vector<Item> items;
    std::vector<uint32_t> read_blocks;  // blocks given out by CoreNoteReadItem
};

ObjectTable<Note>& Notes();
std::shared_ptr<Note> NoteOf(CoreNote note);

// Reads a note; CORE_ERR_NO_SUCH_NOTE, CORE_ERR_NOTE_DAMAGED.
CoreStatus LoadNote(Database& db, CoreNoteId id, Note* note);
// Only the items that pass the filter (summary: the summary items and "$Flags").
CoreStatus LoadItems(Database& db, CoreNoteId id, bool summary_only, std::vector<Item>* items,
                     uint16_t* note_class);
// Writes a note in one transaction (a new id for id 0 or CORE_NOTE_ID_NEW); keep_modified
// leaves the modification time as it was. Posts the change queues unless quiet.
CoreStatus StoreNote(Database& db, Note* note, bool keep_modified, bool quiet);
// The items of a name (ignoring case).
std::vector<Item>::iterator FindItem(Note& note, std::string_view name);
void ReplaceItem(Note& note, Item item);

}  // namespace vlcore
