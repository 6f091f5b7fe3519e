// Searches of a database's notes, and the summaries they hand out.
#include <string>
#include <vector>

#include "bytes.h"
#include "item_values.h"
#include "notes_store.h"
#include "sqlite_db.h"
#include "text_util.h"
#include "vlcore/database.h"
#include "vlcore/items.h"
#include "vlcore/status.h"

namespace vlcore {
namespace {

// Whether an agent note is marked private in its flag word.
bool Private(const std::vector<Item>& items) {
    // The item counts only as an 8-byte number. A note without it, or with another type or size,
    // is taken as not private.
    for (const Item& i : items)
        if (EqualNoCase(i.name, "$AssistFlagWord") && i.type == CORE_TYPE_NUMBER &&
            i.value.size() == 8)
            return (static_cast<uint32_t>(GetDouble(i.value.data())) & 0x10) != 0;
    return false;
}

std::string FlagsOf(const std::vector<Item>& items) {
    // The first item of the name decides. A missing one, or one without a text form, gives an
    // empty string, which is still put to the pattern.
    for (const Item& i : items)
        if (EqualNoCase(i.name, "$Flags")) return ItemText(i.type, i.value).value_or("");
    return {};
}

}  // namespace
}  // namespace vlcore

using namespace vlcore;

VLCORE_API CoreStatus CoreDbSearch(CoreDb db, uint16_t note_class, const char* flags_pattern,
                                   uint16_t search_flags, CoreSearchRoutine routine,
                                   void* context) {
    auto d = DbOf(db);
    if (d == nullptr) return CORE_ERR_BAD_HANDLE;
    if (routine == nullptr) return CORE_ERR_BAD_ARGUMENT;
    // The ids first: the routine may use the database itself.
    std::vector<std::pair<CoreNoteId, uint16_t>> notes;
    {
        // The lock and the statement both end with this block, so neither is held while notes are
        // loaded or the routine runs.
        std::lock_guard<std::recursive_mutex> lock(d->mutex);
        Statement s(d->conn, "SELECT id, class FROM notes ORDER BY id");
        if (!s.ok()) return CORE_ERR_DATABASE;
        int r;
        while ((r = ::sqlite3_step(s.get())) == SQLITE_ROW) {
            auto cls = static_cast<uint16_t>(::sqlite3_column_int(s.get(), 1));
            // note_class is a mask: a note passes when it shares a bit with it. CORE_NOTE_ANY is
            // tested apart, so it also lets through a note whose class is 0.
            if (note_class != CORE_NOTE_ANY && (cls & note_class) == 0) continue;
            notes.emplace_back(static_cast<CoreNoteId>(::sqlite3_column_int64(s.get(), 0)), cls);
        }
        // The loop also ends on an error; without this test a list cut short would pass for a
        // complete one.
        if (r != SQLITE_DONE) return CORE_ERR_DATABASE;
    }
    const bool match_flags = flags_pattern != nullptr && flags_pattern[0] != '\0';
    for (const auto& [id, cls] : notes) {
        std::vector<Item> items;
        CoreStatus status = LoadItems(*d, id, true, &items, nullptr);
        if (status == CORE_ERR_NO_SUCH_NOTE) continue;  // gone meanwhile
        if (status == CORE_ERR_NOTE_DAMAGED) continue;  // a damaged note is not found
        if (status != CORE_NOERROR) return status;
        // CORE_SEARCH_PRIVATE swaps one set for the other: with it only private notes pass,
        // without it only the rest. CORE_SEARCH_ALL passes both and makes the private bit
        // meaningless.
        if ((search_flags & CORE_SEARCH_ALL) == 0 &&
            Private(items) != ((search_flags & CORE_SEARCH_PRIVATE) != 0))
            continue;
        if (match_flags) {
            std::string flags = FlagsOf(items);
            if (!CoreFlagsMatch(flags.c_str(), static_cast<uint16_t>(flags.size()), flags_pattern))
                continue;
        }
        // The summary lives for one turn of the loop, so the routine must copy whatever it wants
        // to keep after it returns.
        std::string summary = BuildSummary(items);
        status = routine(context, summary.data(), id, cls);
        // The routine can end the search early with any status other than CORE_NOERROR; the caller
        // gets that status unchanged.
        if (status != CORE_NOERROR) return status;
    }
    return CORE_NOERROR;
}

VLCORE_API int CoreNoteGetTextSummary(const void* summary, const char* name, char* buffer,
                                      uint16_t size) {
    // Emptied before anything can fail, so a return of 0 leaves an empty string and not old
    // contents.
    if (buffer != nullptr && size != 0) buffer[0] = '\0';
    if (name == nullptr) return 0;
    auto item = FindSummaryItem(summary, name);
    if (!item) return 0;
    std::optional<std::string> text = ItemText(item->type, item->value);
    if (!text) return 0;
    // Without a buffer the call only tells whether the item exists and has a text form.
    if (buffer != nullptr) CopyCut(buffer, size, *text);
    return 1;
}

VLCORE_API int CoreDesignSummaryItem(const void* summary, const char* name, const void** value,
                                     uint16_t* type, uint16_t* length) {
    if (name == nullptr) return 0;
    auto item = FindSummaryItem(summary, name);
    if (!item) return 0;
    // Each output may be null when the caller does not need it. None is written when the item is
    // missing, unlike the buffer of CoreNoteGetTextSummary.
    if (value != nullptr) *value = item->value.data();
    if (type != nullptr) *type = item->type;
    if (length != nullptr) *length = static_cast<uint16_t>(item->value.size());
    return 1;
}
