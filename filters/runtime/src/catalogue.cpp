// The code catalogue as data, built from the one table in catalogue_table.h.
#include "pvx/catalogue.h"

#include <algorithm>
#include <array>

namespace pvx {

namespace {

// The letters of the From and To columns and the bits they stand for.
struct DirectionLetter {
    char letter;
    uint8_t bit;
};
constexpr DirectionLetter kFromLetters[] = {
    {'W', kFromWord6},  {'R', kFromRtf},   {'P', kFromWordPerfect},
    {'T', kFromTarnly}, {'X', kFromExcel}, {'S', kFromShared},
};
constexpr DirectionLetter kToLetters[] = {
    {'r', kToRtf}, {'w', kToWord6}, {'p', kToWordPerfect}, {'t', kToTarnly}};

// ORs together the bits of the table rows whose letter occurs in letters, so "WR" against
// kFromLetters gives kFromWord6 | kFromRtf. Order and repeats do not matter, but case does: From
// letters are capitals, To letters small. A letter the table lacks adds no bit and raises no
// error.
template <size_t N>
constexpr uint8_t Mask(const char* letters, const DirectionLetter (&table)[N]) {
    uint8_t mask = 0;
    for (const char* p = letters; *p != '\0'; ++p) {
        for (const DirectionLetter& d : table) {
            if (d.letter == *p) mask |= d.bit;
        }
    }
    return mask;
}

// clang-format off
#define PVX_CODE_ROW(name, letters, signature, from, to)                    \
    CodeInfo{codes::name, letters, #name, signature, Mask(from, kFromLetters), \
             Mask(to, kToLetters)},
// clang-format on
constexpr CodeInfo kCatalogue[] = {PVX_CATALOGUE(PVX_CODE_ROW)};
#undef PVX_CODE_ROW

// A code that has a name but no CodeInfo row.
struct QuietCode {
    int value;
    const char* name;
};
// The letters argument is dropped here; only the value and the name are kept.
#define PVX_QUIET_ROW(name, letters) QuietCode{codes::name, #name},
constexpr QuietCode kQuietCodes[] = {PVX_QUIET_CODES(PVX_QUIET_ROW)};
#undef PVX_QUIET_ROW

// The exception list's order; QuietCode1924 stands twice, as the list has it.
constexpr int kIgnoreCodes[] = {
    codes::InvisibleMark,         codes::HeaderFooterDiscontinue,
    codes::QuietCode11E5,         codes::QuietCode21AD,
    codes::QuietCode5AF0,         codes::QuietCode5890,
    codes::QuietCode5AE9,         codes::QuietCode5889,
    codes::HeaderFooterEnd,       codes::TabStopScale,
    codes::QuietCode22F6,         codes::QuietCode26F6,
    codes::QuietCode20CF,         codes::QuietCode0464,
    codes::QuietCode50D2,         codes::QuietCode3E82,
    codes::QuietCode4C2D,         codes::QuietCode126D,
    codes::QuietCode2217,         codes::QuietCode5F38,
    codes::QuietCode7E77,         codes::QuietCode8277,
    codes::QuietCode1924,         codes::FirstLineIndent,
    codes::TabStopTableAlt,       codes::TabStopTable,
    codes::QuietCode2031,         codes::QuietCode8217,
    codes::DocumentSummary,       codes::QuietCode1924,
    codes::TableCalculation,      codes::QuietCode5DAD,
    codes::QuietCode42F4,         codes::MacintoshImage,
    codes::QuietCode4C6D,         codes::QuietCode12ED,
    codes::PassedRecord,          codes::QuietCode1E17,
    codes::SourceFilterId,        codes::QuietCode760D,
    codes::NamedFormatDefinition, codes::NamedFormatOffCodes,
    codes::UnconvertedGroup,      codes::QuietCode7677,
    codes::QuietCode41E5,
};

// Every value the catalogue and the quiet codes name, with its row, sorted for lookup.
struct Entry {
    int value;
    const CodeInfo* info;  // null for a quiet code
    const char* name;
};
// Must equal the number of entries the two loops in Entries() write, since they fill the array
// without a bounds check.
constexpr size_t kEntryCount = std::size(kCatalogue) + std::size(kQuietCodes);

// Built on the first call and kept for the life of the program. The info pointers point into
// kCatalogue, which is static, so they stay valid as well.
const std::array<Entry, kEntryCount>& Entries() {
    static const std::array<Entry, kEntryCount> entries = [] {
        std::array<Entry, kEntryCount> e{};
        size_t n = 0;
        for (const CodeInfo& info : kCatalogue) {
            e[n++] = Entry{info.value, &info, info.name};
        }
        for (const QuietCode& q : kQuietCodes) {
            e[n++] = Entry{q.value, nullptr, q.name};
        }
        // FindEntry searches by halves and depends on this order. Entries with equal values would
        // land in no fixed order and only one would be found, so a value should have a single row
        // across both lists.
        std::sort(e.begin(), e.end(),
                  [](const Entry& a, const Entry& b) { return a.value < b.value; });
        return e;
    }();
    return entries;
}

const Entry* FindEntry(int value) {
    const auto& entries = Entries();
    // Finds the first entry not below value, which may be a larger one or the end, hence both
    // checks below. With values 10 and 20, asking for 15 lands on 20 and gives null.
    auto it = std::lower_bound(entries.begin(), entries.end(), value,
                               [](const Entry& e, int v) { return e.value < v; });
    return it != entries.end() && it->value == value ? &*it : nullptr;
}

}  // namespace

std::span<const CodeInfo> Catalogue() {
    return kCatalogue;
}

// Null means either an unknown value or a quiet code; IsQuietCode tells the two apart.
const CodeInfo* FindCode(int value) {
    const Entry* e = FindEntry(value);
    return e != nullptr ? e->info : nullptr;
}

const char* CodeName(int value) {
    const Entry* e = FindEntry(value);
    return e != nullptr ? e->name : nullptr;
}

// An unknown value is not quiet: the entry must exist and lack a catalogue row.
bool IsQuietCode(int value) {
    const Entry* e = FindEntry(value);
    return e != nullptr && e->info == nullptr;
}

// The span keeps the list's order and its repeat, so its size is one more than the number of
// distinct codes.
std::span<const int> ExceptionIgnoreCodes() {
    return kIgnoreCodes;
}

// Scans linearly because the list is in its own order, not sorted by value.
bool IsIgnoredCode(int value) {
    return std::find(std::begin(kIgnoreCodes), std::end(kIgnoreCodes), value) !=
           std::end(kIgnoreCodes);
}

}  // namespace pvx
