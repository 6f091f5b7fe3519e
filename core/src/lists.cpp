// Text lists in core memory, numbers, and small value readers.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "bytes.h"
#include "item_values.h"
#include "memory_blocks.h"
#include "text_util.h"
#include "vlcore/items.h"
#include "vlcore/memory.h"
#include "vlcore/status.h"

namespace vlcore {
namespace {

// The list at an address, bounded by the core block it lies in (the whole list it claims
// when it lies outside core memory); its entries, or nothing when it is not whole.
std::optional<std::vector<std::string_view>> ListAt(const void* list, bool prefixed,
                                                    std::string_view* bytes) {
    if (list == nullptr) return std::nullopt;
    // The type word ahead of a prefixed list is stepped over here, so the room and the size below
    // are counted from the entry count onwards.
    const size_t skip = prefixed ? 2 : 0;
    const auto* p = static_cast<const char*>(list) + skip;
    const int64_t block_room = BytesToBlockEnd(list);
    const bool in_block = block_room >= 0;
    // Inside a block every read stays before its end.
    if (in_block && block_room < static_cast<int64_t>(skip) + 2) return std::nullopt;
    // Outside core memory there is no block end to measure against, so the room is made so large
    // that the size tests below cannot fail; the caller must then pass a whole list.
    const size_t room = in_block ? static_cast<size_t>(block_room) - skip : SIZE_MAX;
    const size_t count = Get16(p);
    // The length words have to fit before they are read: 3 entries need 2 + 2 * 3 = 8 bytes.
    if (2 + 2 * count > room) return std::nullopt;
    size_t size = 2 + 2 * count;
    // Adds the text lengths to the header: "ab" and "c" make 2 + 4 + 3 = 9 bytes.
    for (size_t i = 0; i < count; ++i)
        size += Get16(p + 2 + 2 * i);
    if (size > room) return std::nullopt;
    *bytes = std::string_view(p, size);
    return ListEntries(*bytes);
}

}  // namespace
}  // namespace vlcore

using namespace vlcore;

// Makes a list whose entries are all empty texts, so it consists of the count and zero lengths.
// Three entries with a prefix take 2 + 2 + 6 = 10 bytes. The new block belongs to the caller.
VLCORE_API CoreStatus CoreListCreate(uint16_t entries, uint16_t text_size, int prefixed,
                                     CoreHandle* handle, void** locked, uint16_t* size) {
    (void)text_size;
    if (handle == nullptr) return CORE_ERR_BAD_ARGUMENT;
    *handle = 0;
    std::string value;
    if (prefixed) Append16(value, CORE_TYPE_TEXT_LIST);
    value += MakeList(std::vector<std::string>(entries));
    CoreHandle h = NewBlock(CORE_TYPE_TEXT_LIST, value);
    if (h == 0) return CORE_ERR_NO_MEMORY;
    *handle = h;
    if (size != nullptr) *size = static_cast<uint16_t>(value.size());
    // The block stays locked only when the caller asks for its address, and the matching unlock is
    // then the caller's.
    if (locked != nullptr) *locked = CoreHandleLock(h);
    return CORE_NOERROR;
}

// Inserts a text by taking the list apart, adding the entry and writing the whole value back,
// since a new entry moves both the length words and the texts. The text is copied before the block
// is resized, so it may lie in the list itself.
VLCORE_API CoreStatus CoreListAppend(CoreHandle handle, int prefixed, uint16_t* size,
                                     uint16_t index, const char* text, uint16_t length) {
    std::string bytes;
    if (!BlockBytes(handle, &bytes)) return CORE_ERR_BAD_HANDLE;
    if (text == nullptr && length != 0) return CORE_ERR_BAD_ARGUMENT;
    const size_t skip = prefixed ? 2 : 0;
    if (bytes.size() < skip) return CORE_ERR_BAD_ARGUMENT;
    // The list is as long as it says (a block may hold more than the list).
    std::string_view body(bytes.data() + skip, bytes.size() - skip);
    if (body.size() < 2) return CORE_ERR_BAD_ARGUMENT;
    size_t count = Get16(body.data());
    size_t claimed = 2 + 2 * count;
    if (claimed > body.size()) return CORE_ERR_BAD_ARGUMENT;
    for (size_t i = 0; i < count; ++i)
        claimed += Get16(body.data() + 2 + 2 * i);
    if (claimed > body.size()) return CORE_ERR_BAD_ARGUMENT;
    auto entries = ListEntries(body.substr(0, claimed));
    if (!entries) return CORE_ERR_BAD_ARGUMENT;
    // The entry count is a 16-bit word, so a list of 65535 entries has no number left for one
    // more.
    if (count >= 0xFFFF) return CORE_ERR_CANNOT_GROW;
    std::vector<std::string> texts(entries->begin(), entries->end());
    // An index past the end appends. At most 65534 entries get this far, so 0xFFFF is past the end
    // of any list here and serves callers as "at the end".
    const size_t at = index > texts.size() ? texts.size() : index;
    texts.insert(texts.begin() + static_cast<std::ptrdiff_t>(at), std::string(text, length));
    std::string value = bytes.substr(0, skip) + MakeList(texts);
    // Refused before the block is touched, so a list that cannot grow stays as it was.
    if (value.size() > CORE_HANDLE_MAX_SIZE) return CORE_ERR_CANNOT_GROW;
    CoreStatus status = CoreHandleRealloc(handle, static_cast<uint32_t>(value.size()));
    if (status != CORE_NOERROR) return status;
    std::memcpy(CoreHandleLock(handle), value.data(), value.size());
    CoreHandleUnlock(handle);
    if (size != nullptr) *size = static_cast<uint16_t>(value.size());
    return CORE_NOERROR;
}

// Gives 0 for an empty list and also for one that is null or not whole.
VLCORE_API uint16_t CoreListCount(const void* list, int prefixed) {
    std::string_view bytes;
    auto entries = ListAt(list, prefixed != 0, &bytes);
    return entries ? static_cast<uint16_t>(entries->size()) : 0;
}

// ListAt measures without the type word, so it is added back: a 9-byte list with a prefix gives
// 11.
VLCORE_API uint16_t CoreListSize(const void* list, int prefixed) {
    std::string_view bytes;
    auto entries = ListAt(list, prefixed != 0, &bytes);
    return entries ? static_cast<uint16_t>(bytes.size() + (prefixed ? 2 : 0)) : 0;
}

VLCORE_API CoreStatus CoreListGetEntry(const void* list, int prefixed, uint16_t index,
                                       const char** text, uint16_t* length) {
    if (text != nullptr) *text = nullptr;
    if (length != nullptr) *length = 0;
    std::string_view bytes;
    auto entries = ListAt(list, prefixed != 0, &bytes);
    if (!entries) return CORE_ERR_BAD_ARGUMENT;
    if (index >= entries->size()) return CORE_ERR_NO_SUCH_ITEM;
    // The address points into the caller's list, not to a copy, and no zero byte ends the text: it
    // is good only with its length and while the list stays in place.
    if (text != nullptr) *text = (*entries)[index].data();
    if (length != nullptr) *length = static_cast<uint16_t>((*entries)[index].size());
    return CORE_NOERROR;
}

// Compares without regard to case and stops at the first match, so of two equal entries the lower
// index is given. The index is left alone when nothing matches.
VLCORE_API int CoreListFind(const void* list, int prefixed, const char* text, uint16_t length,
                            uint16_t* index) {
    std::string_view bytes;
    auto entries = ListAt(list, prefixed != 0, &bytes);
    if (!entries || text == nullptr) return 0;
    std::string_view wanted(text, length);
    for (size_t i = 0; i < entries->size(); ++i) {
        if (EqualNoCase((*entries)[i], wanted)) {
            if (index != nullptr) *index = static_cast<uint16_t>(i);
            return 1;
        }
    }
    return 0;
}

VLCORE_API CoreStatus CoreListCopy(const void* list, int prefixed, CoreHandle* copy) {
    if (copy == nullptr) return CORE_ERR_BAD_ARGUMENT;
    *copy = 0;
    std::string_view bytes;
    auto entries = ListAt(list, prefixed != 0, &bytes);
    if (!entries) return CORE_ERR_BAD_ARGUMENT;
    std::string value;
    // The copy keeps the type word found in the source. Only the list's own bytes follow it, not
    // what else its block may hold.
    if (prefixed) Append16(value, Get16(list));
    value += std::string(bytes);
    *copy = NewBlock(CORE_TYPE_TEXT_LIST, value);
    return *copy == 0 ? CORE_ERR_NO_MEMORY : CORE_NOERROR;
}

VLCORE_API CoreStatus CoreNumberToInt(const NUMBER* number, int32_t* value) {
    if (number == nullptr || value == nullptr) return CORE_ERR_BAD_ARGUMENT;
    double d = *number;
    // NaN fails both range tests below and would reach the cast, which is undefined for it.
    if (std::isnan(d)) return CORE_ERR_BAD_ARGUMENT;
    // Values out of range, the infinities among them, are held at the limits because casting them
    // is undefined. In between, the fraction is cut towards zero: -2.9 gives -2.
    if (d >= 2147483647.0)
        *value = INT32_MAX;
    else if (d <= -2147483648.0)
        *value = INT32_MIN;
    else
        *value = static_cast<int32_t>(d);
    return CORE_NOERROR;
}

VLCORE_API void CoreIntToNumber(int32_t value, NUMBER* number) {
    if (number != nullptr) *number = static_cast<double>(value);
}

VLCORE_API void CoreOdsReadValue(const void** cursor, uint16_t kind, void* value, uint16_t count) {
    if (cursor == nullptr || *cursor == nullptr || value == nullptr) return;
    const auto* p = static_cast<const uint8_t*>(*cursor);
    auto* out = static_cast<uint16_t*>(value);
    // Both kinds read 16-bit words: a word, or the count that heads a text list.
    (void)kind;
    // A count of 0 reads one word; a count of 3 reads three and moves the cursor on by 6 bytes.
    const uint32_t n = count == 0 ? 1 : count;
    for (uint32_t i = 0; i < n; ++i) {
        out[i] = Get16(p);
        p += 2;
    }
    *cursor = p;
}
