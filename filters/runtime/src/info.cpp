// Information queries (PLXGetInfo): the variants, their codes and the filter's other strings.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "format_table_internal.h"
#include "info_internal.h"
#include "platform/global_memory.h"
#include "pvx/abi.h"
#include "pvx/byte_order.h"
#include "pvx/filter.h"
#include "pvx/format_table.h"
#include "pvx/options.h"
#include "pvx/warnings.h"

namespace pvx::detail {
namespace {

// Returns the length without the terminator, and does so even for a null buffer, so a caller can
// ask for the length first. The buffer must have room for that length plus one byte.
int32_t CopyOut(const std::string& text, char* buffer) {
    if (buffer != nullptr) std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<int32_t>(text.size());
}

// Four bytes for the count, eight per variant for its two offsets, then the strings with a
// terminator each. One variant with the name "AB" and the code "1" needs 4 + 8 + 2 + 1 + 2 = 17
// bytes.
size_t BlockSize(const FormatList& formats) {
    size_t size = 4 + 8 * formats.size();
    for (const FormatEntry& f : formats)
        size += f.name.size() + f.code.size() + 2;
    return size;
}

// Type 5: the count, then for each variant the offsets of its name and code, then the
// strings; little-endian 32-bit integers. The block must be large enough for all of it.
int32_t FillBlock(const FormatList& formats, intptr_t handle) {
    // For this query the argument carries a global memory handle that the caller allocated; its
    // size can be had beforehand from type 2 with a nonzero argument.
    auto h = static_cast<plat::GlobalHandle>(handle);
    auto* block = static_cast<uint8_t*>(plat::GlobalLock(h));
    if (block == nullptr) return 0;
    size_t need = BlockSize(formats);
    // The size is checked before the first write, and the refusal unlocks too, so that each
    // successful lock is paired with one unlock.
    if (plat::GlobalSize(h) < need) {
        plat::GlobalUnlock(h);
        return 0;
    }
    PutInt32(static_cast<int32_t>(formats.size()), block, 0);
    // The strings start right behind the offset table. With two variants that is 4 + 16 = 20; a
    // first name of two letters then puts its code at offset 23. Offsets count from the start of
    // the block, so they hold wherever it is locked.
    size_t at = 4 + 8 * formats.size();
    for (size_t i = 0; i < formats.size(); ++i) {
        PutInt32(static_cast<int32_t>(at), block + 4 + 8 * i, 0);
        std::memcpy(block + at, formats[i].name.c_str(), formats[i].name.size() + 1);
        at += formats[i].name.size() + 1;
        PutInt32(static_cast<int32_t>(at), block + 8 + 8 * i, 0);
        std::memcpy(block + at, formats[i].code.c_str(), formats[i].code.size() + 1);
        at += formats[i].code.size() + 1;
    }
    plat::GlobalUnlock(h);
    return static_cast<int32_t>(formats.size());
}

bool InVariantRange(intptr_t index) {
    return index >= 0 && index < kMaxVariants;
}

const WarningNote* NoteAt(intptr_t index) {
    const auto& notes = WarningNotes();
    if (index < 0 || static_cast<size_t>(index) >= notes.size()) return nullptr;
    return &notes[static_cast<size_t>(index)];
}

// Our own hosts' questions; no product host asks them.
int32_t GetOwnInfo(int32_t type, intptr_t argument, char* buffer) {
    switch (type) {
        case PVX_INFO_CONVERTS:
            return ThisFilter().document_routine != &FormatSideNotBuilt ? 1 : 0;
        case PVX_INFO_WARNING_TEXT: {
            const WarningNote* note = NoteAt(argument);
            if (note == nullptr) return 0;
            // Cut one byte short so that the text and its terminator fit in PVX_INFO_TEXT_SIZE
            // bytes.
            return CopyOut(note->reason.substr(0, PVX_INFO_TEXT_SIZE - 1), buffer);
        }
        case PVX_INFO_WARNING_AT: {
            const WarningNote* note = NoteAt(argument);
            // An index past the notes and a note without a position give the same answer, -1.
            if (note == nullptr || note->input_position < 0) return -1;
            return static_cast<int32_t>(std::min<int64_t>(note->input_position, INT32_MAX));
        }
        case PVX_INFO_OPTION_KNOWN:
            // Here the buffer is input: it holds the option to look up, and nothing is written to
            // it.
            return OptionIsKnown(buffer) ? 1 : 0;
        default:
            return -1;
    }
}

}  // namespace

int32_t GetInfo(int32_t type, intptr_t argument, char* buffer) {
    // These types are told apart by range and answered before the string table is read, so a new
    // one must lie between the two constants to reach GetOwnInfo.
    if (type >= PVX_INFO_CONVERTS && type <= PVX_INFO_OPTION_KNOWN) {
        return GetOwnInfo(type, argument, buffer);
    }
    const bool later = ThisFilter().later_runtime;
    // Read afresh for each query, so a language set through type 8 shows in the next answer and no
    // earlier LoadFormatTable is needed.
    const FormatList formats = LoadFormats();
    const auto n = static_cast<intptr_t>(formats.size());
    switch (type) {
        case 1:
            return static_cast<int32_t>(n);
        case 2: {
            // A nonzero argument asks for the size of the type 5 block. Zero asks for the longest
            // single name or code, without its terminator, so a buffer for types 3 and 4 needs one
            // byte more.
            if (argument != 0) return static_cast<int32_t>(BlockSize(formats));
            size_t longest = 0;
            for (const FormatEntry& f : formats) {
                longest = std::max({longest, f.name.size(), f.code.size()});
            }
            return static_cast<int32_t>(longest);
        }
        case 3:
        case 4: {
            if (argument < 0 || argument >= n) return 0;
            const FormatEntry& f = formats[static_cast<size_t>(argument)];
            return CopyOut(type == 3 ? f.name : f.code, buffer);
        }
        case 5:
            return FillBlock(formats, argument);
        case 6: {
            if (buffer == nullptr) return -1;
            int language = LanguageIndex();
            std::string family;
            // Each language has a run of 20 ids with the family first and the variant names after
            // it: for language 1 the family is 100 and the names start at 101. An empty string
            // falls back to 99.
            if (language > 0) family = LoadFilterString(80 + 20 * static_cast<unsigned>(language));
            if (family.empty()) family = LoadFilterString(99);
            return CopyOut(family, buffer);
        }
        case 7:
            // A missing string is empty, which strtol turns into 0.
            return static_cast<int32_t>(std::strtol(LoadFilterString(98, 8).c_str(), nullptr, 10));
        case 8:
            SetLanguageIndex(static_cast<int>(argument));
            return -1;
        case 9:
            if (!InVariantRange(argument)) return 0;
            return CopyOut(LoadFilterString(60 + static_cast<unsigned>(argument), 9), buffer);
        case 10:
            if (!InVariantRange(argument)) return 0;
            return CopyOut(LoadFilterString(80 + static_cast<unsigned>(argument), 9), buffer);
        case 11:
            // The argument is the buffer size including the terminator: 10 allows nine bytes of
            // text. Sizes above 4096 are treated as 4096.
            if (!later || argument <= 0) return later ? 0 : -1;
            return CopyOut(
                LoadFilterString(90, static_cast<int>(std::min<intptr_t>(argument, 4096)) - 1),
                buffer);
        case 12:
            if (!later) return -1;
            if (argument < 0 || argument > 0xFFFF) return 0;
            // The default limit of 79 bytes applies, so a buffer of 80 holds any answer.
            return CopyOut(LoadFilterString(2000 + static_cast<unsigned>(argument)), buffer);
        default:
            return -1;
    }
}

}  // namespace pvx::detail
