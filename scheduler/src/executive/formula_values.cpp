// Argument conversions and result values of the formula functions, the platform queries and
// the user's roles.
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/text_cut.h"
#include "executive/formula_functions.h"
#include "vlcore/database.h"
#include "vlcore/items.h"
#include "vlcore/memory.h"
#include "vlcore/status.h"
#include "vlcore/task.h"

namespace skdr {
namespace {

constexpr uint16_t kRoleNote = 0x8040;
constexpr uint16_t kOpenSummary = 1024;
constexpr uint32_t kFeatureQuery215 = 0x100000;
constexpr uint32_t kFeatureQuery216 = 0x2000;
constexpr uint32_t kFeatureQuery217 = 0x1000;
constexpr uint32_t kFeatureQuery218High = 0x10000000;
constexpr uint32_t kFeatureQuery218Low = 0x800;

// A new result block holding the bytes.
CoreStatus Result(const void* bytes, uint32_t size, CoreHandle* result, uint32_t* length) {
    // The outputs are written only on success, and the block then belongs to the caller.
    CoreHandle h = 0;
    CoreStatus status = CoreHandleAlloc(CORE_RESULT_TYPE, size, &h);
    if (status != CORE_NOERROR) return status;
    std::memcpy(CoreHandleLock(h), bytes, size);
    CoreHandleUnlock(h);
    *result = h;
    *length = size;
    return CORE_NOERROR;
}

// The argument's characters: a text, or a text list's first entry.
CoreStatus ArgCharacters(const FormulaArg& arg, const char** text, uint16_t* size) {
    // The text points into the argument's own data and has no NUL of its own, so it is good only
    // as long as that data and must be used with its size.
    if (arg.type == CORE_TYPE_TEXT) {
        *text = reinterpret_cast<const char*>(arg.data);
        *size = static_cast<uint16_t>(arg.length > 0xFFFF ? 0xFFFF : arg.length);
        // Without data the size is 0, whatever length the argument states.
        if (arg.data == nullptr) *size = 0;
        return CORE_NOERROR;
    }
    if (arg.type == CORE_TYPE_TEXT_LIST) {
        // An empty or malformed list counts as an empty text, not as an error; only other types
        // are refused.
        if (!FirstListEntry(arg.data, arg.length, text, size)) {
            *text = "";
            *size = 0;
        }
        return CORE_NOERROR;
    }
    return kFormulaBadArgument;
}

}  // namespace

// A list is a count word, one length word per entry and then all the characters without gaps. The
// whole list is measured, not just the first entry, because UserRoles goes on to walk the rest.
bool FirstListEntry(const uint8_t* list, uint32_t length, const char** text, uint16_t* size) {
    if (list == nullptr || length < 2) return false;
    const uint32_t count = Get16(list);
    if (count == 0 || 2u + 2u * count > length) return false;
    // For the entries "ab" and "c" the header takes 2 + 4 = 6 bytes and the characters 3, so at
    // least 9 bytes are needed; the first text starts at offset 6 with size 2.
    uint32_t total = 2u + 2u * count;
    for (uint32_t i = 0; i < count; ++i)
        total += Get16(list + 2 + 2 * i);
    if (total > length) return false;
    *text = reinterpret_cast<const char*>(list + 2 + 2 * count);
    *size = Get16(list + 2);
    return true;
}

// An empty argument leaves "?" in the buffer, so a caller that must tell it from a real "?" has to
// ask through empty. The buffer needs at least one byte, as its first character is read.
CoreStatus ArgAsText(const FormulaArg& arg, char* buffer, size_t size, bool* empty) {
    const char* text = nullptr;
    uint16_t n = 0;
    CoreStatus status = ArgCharacters(arg, &text, &n);
    if (status != CORE_NOERROR) return status;
    MessageText(text, n, buffer, size);
    const bool none = buffer[0] == '\0';
    if (empty != nullptr) *empty = none;
    // The "?" and its NUL take two bytes, and the copy checks no bounds.
    if (none && size >= 2) CoreStrCopy(buffer, "?");
    return CORE_NOERROR;
}

CoreStatus ArgAsTextValue(const FormulaArg& arg, CoreHandle* value, uint32_t* length) {
    *value = 0;
    *length = 0;
    const char* text = nullptr;
    uint16_t n = 0;
    CoreStatus status = ArgCharacters(arg, &text, &n);
    if (status != CORE_NOERROR) return status;
    // Type word, the characters up to a NUL among them, and a NUL.
    uint16_t chars = 0;
    while (chars < n && text[chars] != '\0')
        ++chars;
    // With the type word and the NUL, 65532 characters make 65535 bytes, the most that a 16-bit
    // length can state.
    if (chars > 0xFFFF - 3) chars = 0xFFFF - 3;
    // The string starts out filled with NULs, so the last byte needs no write. "ab" becomes 5
    // bytes: type word, two characters, NUL.
    std::string v(2u + chars + 1u, '\0');
    Put16(v.data(), CORE_TYPE_TEXT);
    std::memcpy(v.data() + 2, text, chars);
    return Result(v.data(), static_cast<uint32_t>(v.size()), value, length);
}

CoreStatus ArgAsNumber(const FormulaArg& arg, int32_t* value) {
    NUMBER number = 0;
    if (arg.type == CORE_TYPE_NUMBER && arg.length >= 8) {
        std::memcpy(&number, arg.data, 8);
    } else if (arg.type == CORE_TYPE_NUMBER_RANGE && arg.length >= 12 && Get16(arg.data) > 0) {
        // In a range the first number comes after two words, at offset 4, hence the minimum of 12
        // bytes; a range whose first word, the count of single numbers, is 0 is refused. The bytes
        // are copied because the data need not be aligned for a NUMBER.
        std::memcpy(&number, arg.data + 4, 8);
    } else {
        return kFormulaBadArgument;
    }
    return CoreNumberToInt(&number, value);
}

CoreStatus NumberResult(int32_t value, CoreHandle* result, uint32_t* length) {
    // The type word takes 2 bytes and the number 8.
    uint8_t bytes[10];
    Put16(bytes, CORE_TYPE_NUMBER);
    NUMBER number = 0;
    CoreIntToNumber(value, &number);
    std::memcpy(bytes + 2, &number, 8);
    return Result(bytes, sizeof bytes, result, length);
}

CoreStatus EmptyTextResult(CoreHandle* result, uint32_t* length) {
    // A type word with no characters after it; UserRoles answers with this when there are no roles
    // to give.
    uint8_t bytes[2];
    Put16(bytes, CORE_TYPE_TEXT);
    return Result(bytes, sizeof bytes, result, length);
}

CoreStatus PlatformQuery(uint16_t function, CoreHandle* result, uint32_t* length) {
    const uint32_t* word = CoreFeatureFlags();
    // If there is no feature word, every bit reads as clear and each query answers 0.
    const uint32_t features = word != nullptr ? *word : 0;
    int32_t answer = 0;
    switch (function) {
        case 215:
            answer = (features & kFeatureQuery215) != 0 ? 1 : 0;
            break;
        case 216:
            answer = (features & kFeatureQuery216) != 0 ? 1 : 0;
            break;
        case 217:
            answer = (features & kFeatureQuery217) != 0 ? 1 : 0;
            break;
        default:
            // Function 218 lands here, as would any number not listed above. The high bit is
            // tested first, so with both bits set the answer is 2, not 1.
            answer = (features & kFeatureQuery218High) != 0  ? 2
                     : (features & kFeatureQuery218Low) != 0 ? 1
                                                             : 0;
            break;
    }
    return NumberResult(answer, result, length);
}

CoreStatus UserRoles(RunData* data, CoreHandle* result, uint32_t* length) {
    const CoreDb db = RunDataWord(data, rd::kDatabase);
    CoreNoteId id = 0;
    CoreStatus status = CoreDbSpecialNote(db, kRoleNote, &id);
    // A database without this note, or a note without the item below, means no roles and is not a
    // failure; other errors go back to the caller.
    if (status == CORE_ERR_NO_SPECIAL_NOTE) return EmptyTextResult(result, length);
    if (status != CORE_NOERROR) return status;
    CoreNote note = 0;
    status = CoreNoteOpen(db, id, kOpenSummary, &note);
    if (status != CORE_NOERROR) return status;
    uint16_t type = 0;
    CoreHandle item = 0;
    uint32_t item_length = 0;
    status = CoreNoteReadItem(note, "$NameList", 9, 0, &type, &item, &item_length);
    if (status == CORE_ERR_NO_SUCH_ITEM) {
        CoreNoteClose(note);
        return EmptyTextResult(result, length);
    }
    if (status != CORE_NOERROR) {
        CoreNoteClose(note);
        return status;
    }
    // The bracketed entries, as a text list value.
    std::string names;
    // Lengths and characters are collected apart because a text list holds all its lengths before
    // the first character; they are joined at the end.
    std::string texts;
    uint16_t count = 0;
    const auto* value = static_cast<const uint8_t*>(CoreHandleLock(item));
    // Trusts neither size alone: the smaller of the block's size and the item's length limits the
    // reading.
    const uint32_t size = CoreHandleSize(item) < item_length ? CoreHandleSize(item) : item_length;
    if (value != nullptr && size >= 2 && Get16(value) == CORE_TYPE_TEXT_LIST) {
        const uint8_t* list = value + 2;
        const char* first = nullptr;
        uint16_t first_size = 0;
        if (FirstListEntry(list, size - 2, &first, &first_size)) {
            const uint16_t entries = Get16(list);
            const char* at = first;
            for (uint16_t i = 0; i < entries; ++i) {
                const uint16_t n = Get16(list + 2 + 2 * i);
                // From "[Admin]", "Ann" and "[Ops]" the first and the last are kept, with lengths
                // 7 and 5. The size is tested before the character, since an empty last entry has
                // none to read. An entry that would bring the characters to 0xF000 is left out,
                // though a shorter one after it may still fit.
                if (n > 0 && at[0] == '[' && texts.size() + n < 0xF000) {
                    names.push_back(static_cast<char>(n & 0xFF));
                    names.push_back(static_cast<char>(n >> 8));
                    texts.append(at, n);
                    ++count;
                }
                // Moves past skipped entries as well, or the later ones would be read from the
                // wrong place.
                at += n;
            }
        }
    } else if (value != nullptr && size > 2 && Get16(value) == CORE_TYPE_TEXT && value[2] == '[') {
        // A single bracketed text becomes a list of one entry, cut at 0xF000 characters.
        const uint32_t n = size - 2 > 0xF000 ? 0xF000 : size - 2;
        names.push_back(static_cast<char>(n & 0xFF));
        names.push_back(static_cast<char>(n >> 8));
        texts.append(reinterpret_cast<const char*>(value + 2), n);
        count = 1;
    }
    if (value != nullptr) CoreHandleUnlock(item);
    // The kept names have been copied into the strings, so neither the item nor the note is needed
    // any more.
    CoreNoteClose(note);
    if (count == 0) return EmptyTextResult(result, length);
    // Type word and count come first. The two roles above give 4 + 4 + 12 = 20 bytes.
    std::string v(4, '\0');
    Put16(v.data(), CORE_TYPE_TEXT_LIST);
    Put16(v.data() + 2, count);
    v += names;
    v += texts;
    return Result(v.data(), static_cast<uint32_t>(v.size()), result, length);
}

}  // namespace skdr
