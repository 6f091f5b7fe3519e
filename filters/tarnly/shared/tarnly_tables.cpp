/*
 * Holds constant tables that translate between the document's tag letters, bits and line numbers
 * and the codes and field numbers of the intermediate format. Lookups are linear searches from the
 * first row, so where rows could both match, the earlier one wins. Attribute lookups report a miss
 * with -1, while the date and header or footer lookups fall back to a fixed row. Nothing here
 * changes at run time, so returned spans and references stay valid.
 */
#include "shared/tarnly_tables.h"

#include "pvx/catalogue.h"

namespace pvx::tarnly {

namespace {

using E = AttributeEffect;

// Row order matters: kFirstAlignmentRow and the writer's underline row are indexes into this
// table. From row 1 on, the bit is 1 shifted left by the row less one; row 14 has 1 << 13 = 8192.
constexpr Attribute kAttributes[kAttributeCount] = {
    {' ', 0, kNoCode, kNoCode, false, E::None},
    {'!', 1, codes::BoldOn, codes::BoldOff, false, E::None},
    {'"', 2, codes::ItalicOn, codes::ItalicOff, false, E::None},
    {'#', 4, codes::UnderlineOn, codes::UnderlineOff, false, E::None},
    {'$', 8, kNoCode, kNoCode, false, E::WordUnderline},
    {'+', 16, codes::AllCapsOn, codes::AllCapsOff, false, E::None},
    {'(', 32, codes::SmallCapsOn, codes::SmallCapsOff, false, E::None},
    {')', 64, codes::DoubleUnderlineOn, codes::DoubleUnderlineOff, false, E::None},
    {'%', 128, codes::StrikeoutOn, codes::StrikeoutOff, false, E::None},
    {'&', 256, codes::SuperscriptOn, codes::SuperscriptOff, false, E::None},
    {'\'', 512, codes::SubscriptOn, codes::SubscriptOff, false, E::None},
    {',', 1024, kNoCode, kNoCode, false, E::None},
    {'-', 2048, kNoCode, kNoCode, false, E::None},
    {'*', 4096, kNoCode, kNoCode, false, E::None},
    {'@', 8192, codes::JustifyLeft, codes::JustifyLeft, true, E::None},
    {'A', 16384, codes::JustifyRight, codes::JustifyLeft, true, E::FlushRightLine},
    {'B', 32768, codes::JustifyCenter, codes::JustifyLeft, true, E::CentredLine},
    {'C', 65536, codes::JustifyFull, codes::JustifyLeft, true, E::None},
};

// Row "b" must stay second, because DatePicture falls back to index 1.
constexpr DateFormat kDateFormats[] = {
    {'a', "2/1/5"}, {'b', "3 1, 4"}, {'c', "1 3 4"}, {'d', "6, 3 1, 4"}, {'e', "3 1"},
    {'f', "6 1"},   {'g', "2/1"},    {'h', "2/1/4"}, {'i', "1.3"},       {'j', "1.3 5"},
};

// The first row is the fallback of both lookups below, so reordering changes what an unknown
// selector or selection gives.
constexpr HeaderFooterKind kHeaderFooterKinds[] = {
    {13, 4, true}, {14, 6, false}, {5, 16, true}, {6, 18, false}, {10, 10, false}, {9, 8, true},
};

constexpr int kSummaryFields[kSummaryFieldLines] = {1,  2,  3, 5, 6, 0, 19, 0,  18, 15,
                                                    17, 16, 0, 0, 4, 0, 9,  10, 11, 12};

}  // namespace

std::span<const Attribute> Attributes() {
    return kAttributes;
}

int AttributeRowOfCharacter(int c) {
    for (int i = 0; i < kAttributeCount; ++i) {
        if (kAttributes[i].character == c) return i;
    }
    return -1;
}

int AttributeRowOfBit(int32_t bit) {
    for (int i = 0; i < kAttributeCount; ++i) {
        // The match is on the whole value: a combination of bits gives -1, and 0 finds row 0,
        // which has no bit.
        if (kAttributes[i].bit == bit) return i;
    }
    return -1;
}

std::span<const DateFormat> DateFormats() {
    return kDateFormats;
}

const char* DatePicture(int letter) {
    for (const DateFormat& f : kDateFormats) {
        if (f.id == letter) return f.picture;
    }
    return kDateFormats[1].picture;
}

std::span<const HeaderFooterKind> HeaderFooterKinds() {
    return kHeaderFooterKinds;
}

const HeaderFooterKind& HeaderFooterKindOfSelector(int selector) {
    for (const HeaderFooterKind& k : kHeaderFooterKinds) {
        if (k.selector == selector) return k;
    }
    return kHeaderFooterKinds[0];
}

const HeaderFooterKind& HeaderFooterKindOfSelection(int selection) {
    for (const HeaderFooterKind& k : kHeaderFooterKinds) {
        // Clearing the lowest bit joins an odd selection to its even neighbour: 17 becomes 16 and
        // finds the row with selector 5.
        if (k.selection == (selection & ~1)) return k;
    }
    return kHeaderFooterKinds[0];
}

int SummaryFieldOfLine(int line) {
    // The range test keeps the index within the table; 0 and 21 both answer 0.
    return line >= 1 && line <= kSummaryFieldLines ? kSummaryFields[line - 1] : 0;
}

}  // namespace pvx::tarnly
