/*
 * Maps a function's code and subgroup to its class, length and handler. The table is put together
 * at compile time from three sources: a switch for the single-byte codes, a list of subgroup runs
 * for the variable-length groups, and a switch for the fixed-length codes. BuildTable expands
 * these into one row per code and subgroup, or one wildcard row for a whole group, and sorts them
 * with Compare. FindFunctionRow searches with the same Compare, so the order of the rows and the
 * search cannot drift apart.
 */
#include "reader/function_table.h"

#include <algorithm>
#include <array>

#include "reader/handlers.h"
#include "reader/text_loop.h"
#include "shared/wp6_file.h"

namespace pvx::wp6 {
namespace {

// Codes first; on equal codes a subgroup 0xFF on either side is equal, else subgroups decide.
constexpr int Compare(int code_a, int sub_a, int code_b, int sub_b) {
    if (code_a != code_b) return code_a < code_b ? -1 : 1;
    // The wildcard lets the single 0xD6 row answer for subgroup 3 or any other. It also means a
    // code with a wildcard row must have no other row: the others would all equal the wildcard
    // while differing among themselves, which is no valid order for the sort.
    if (sub_a == kAnySubgroup || sub_b == kAnySubgroup || sub_a == sub_b) return 0;
    return sub_a < sub_b ? -1 : 1;
}

// BuildTable calls this for 0x00 and for 0x80 to 0xCF. Codes that share an effect share a handler,
// and the default gives the remaining codes a handler that is not null, so each of them still gets
// a row.
constexpr Wp6Handler SingleByteHandler(int code) {
    switch (code) {
        case 0x80:
            return HandleSoftSpace;
        case 0x81:
            return HandleHardSpace;
        case 0x82:
            return HandleSoftHyphen;
        case 0x83:
        case 0x85:
            return HandleSoftHyphenLineEnd;
        case 0x84:
            return HandleHyphenCharacter;
        case 0x87:
        case 0xB7:
        case 0xB8:
        case 0xB9:
        case 0xCA:
        case 0xCB:
        case 0xCC:
            return HandleHardReturnByte;
        case 0x88:
            return HandleAlignmentEnd;
        case 0x89:
            return HandleDotFlushRightEnd;
        case 0x90:
            return HandleSingleByte144;
        case 0xB4:
        case 0xC7:
            return HandleHardPageByte;
        case 0xB5:
        case 0xB6:
        case 0xC8:
        case 0xC9:
            return HandleColumnBreakByte;
        case 0xBA:
        case 0xBB:
        case 0xBC:
        case 0xCD:
        case 0xCE:
        case 0xCF:
            return HandleSoftReturnByte;
        // These share their handler with subgroups 0x11 to 0x13 of group 0xD0, so a change to
        // HandleTableEnd affects both forms.
        case 0xBD:
        case 0xBE:
        case 0xBF:
            return HandleTableEnd;
        default:
            // 0x00, 0x86, 0x8A-0x8F, 0x91-0xB3, 0xC0-0xC6.
            return HandleNothing;
    }
}

constexpr Wp6Handler FixedLengthHandler(int code) {
    switch (code) {
        case 0xF0:
            return HandleExtendedCharacter;
        case 0xF1:
            return HandleUndo;
        case 0xF2:
            return HandleAttributeOn;
        case 0xF3:
            return HandleAttributeOff;
        default:
            // Codes 0xF4 to 0xFF come here. They still get a row, with the length from
            // FixedFunctionLength.
            return SkipWp6Function;
    }
}

// One handler for the subgroups first to last, both included; kAnySubgroup in first stands for the
// whole group. Runs of one code must not overlap, since two equal rows would leave it to the
// search path which handler is found.
struct GroupRow {
    uint8_t code;
    uint8_t first;  // a run of subgroups
    uint8_t last;
    Wp6Handler handler;
};

// The variable-length rows.
constexpr GroupRow kGroupRows[] = {
    // End-of-line group.
    {0xD0, 0x01, 0x01, HandleSoftLineEnd},
    {0xD0, 0x02, 0x03, HandleSoftColumnPageEnd},
    {0xD0, 0x04, 0x06, HandleHardReturn},
    {0xD0, 0x07, 0x08, HandleColumnBreak},
    {0xD0, 0x09, 0x09, HandleHardPageBreak},
    {0xD0, 0x0A, 0x0A, HandleTableCell},
    {0xD0, 0x0B, 0x10, HandleTableRow},
    {0xD0, 0x11, 0x13, HandleTableEnd},
    {0xD0, 0x14, 0x16, HandleSoftLineEnd},
    {0xD0, 0x17, 0x19, HandleHardReturn},
    {0xD0, 0x1A, 0x1C, HandleColumnBreak},
    // Page group.
    {0xD1, 0x00, 0x00, HandleTopMargin},
    {0xD1, 0x01, 0x01, HandleBottomMargin},
    {0xD1, 0x02, 0x02, HandlePageSuppression},
    {0xD1, 0x03, 0x03, HandlePageNumberPosition},
    {0xD1, 0x04, 0x05, HandleVerticalCentring},
    {0xD1, 0x06, 0x06, HandleWidowOrphan},
    {0xD1, 0x10, 0x10, HandleBorderFill},
    {0xD1, 0x11, 0x11, HandlePageSize},
    {0xD1, 0x1A, 0x1B, HandleHeaderFooterDistance},
    // Column group.
    {0xD2, 0x00, 0x00, HandleLeftMargin},
    {0xD2, 0x01, 0x01, HandleRightMargin},
    {0xD2, 0x02, 0x02, HandleColumnDefinition},
    {0xD2, 0x03, 0x03, HandleBorderFill},
    // Paragraph group.
    {0xD3, 0x00, 0x00, HandleLineHeight},
    {0xD3, 0x01, 0x01, HandleLineSpacing},
    {0xD3, 0x02, 0x03, HandleMarginAdjust},
    {0xD3, 0x04, 0x04, HandleTabSet},
    {0xD3, 0x05, 0x05, HandleJustification},
    {0xD3, 0x06, 0x06, HandleHyphenation},
    {0xD3, 0x08, 0x09, HandleGeneratedText},
    {0xD3, 0x0A, 0x0A, HandleParagraphSpacing},
    {0xD3, 0x0B, 0x0B, HandleFirstLineIndent},
    {0xD3, 0x0C, 0x0C, HandleLeftIndent},
    {0xD3, 0x0D, 0x0D, HandleRightIndent},
    {0xD3, 0x0E, 0x0E, HandleOutlineDefinition},
    {0xD3, 0x0F, 0x0F, HandleBorderFill},
    {0xD3, 0x12, 0x12, HandleLineNumbering},
    {0xD3, 0x13, 0x13, HandleParagraphFunction19},
    {0xD3, 0x14, 0x14, HandleParagraphFunction20},
    {0xD3, 0x16, 0x16, HandleGeneratedText},
    {0xD3, 0x17, 0x17, HandleInitialCharacters},
    // Character group.
    {0xD4, 0x00, 0x00, HandleCharacterFunction0},
    {0xD4, 0x02, 0x02, HandleUnderlineMode},
    {0xD4, 0x03, 0x03, SkipWp6Function},
    {0xD4, 0x06, 0x06, HandleIndexMark},
    {0xD4, 0x07, 0x07, HandleAuthorityMark},
    {0xD4, 0x08, 0x08, HandleReferenceTarget},
    {0xD4, 0x09, 0x09, HandleSubdocument},
    {0xD4, 0x0A, 0x0B, HandleContentsMark},
    {0xD4, 0x0C, 0x0D, HandleListMark},
    {0xD4, 0x10, 0x11, HandleHiddenAttribute},
    {0xD4, 0x16, 0x16, HandleLetterSpacing},
    {0xD4, 0x18, 0x18, HandleColour},
    {0xD4, 0x19, 0x19, HandleShading},
    {0xD4, 0x1A, 0x1A, HandleFontChange},
    {0xD4, 0x1B, 0x1B, HandleFontSize},
    {0xD4, 0x1C, 0x1C, HandleLanguage},
    {0xD4, 0x1D, 0x1D, HandleComment},
    {0xD4, 0x1E, 0x1E, HandleTabLeader},
    {0xD4, 0x1F, 0x1F, HandleBlockProtect},
    {0xD4, 0x20, 0x21, HandleDateText},
    {0xD4, 0x22, 0x22, HandleDateFormat},
    {0xD4, 0x25, 0x25, HandleBookmark},
    {0xD4, 0x28, 0x28, HandleCharacterFunction40},
    {0xD4, 0x2A, 0x2A, HandleTableDefinition},
    {0xD4, 0x2B, 0x2B, HandleTableOn},
    {0xD4, 0x2C, 0x2C, HandleTableColumn},
    {0xD4, 0x32, 0x33, HandleParagraphNumber},
    {0xD4, 0x34, 0x34, HandleReferenceOpenClose},
    {0xD4, 0x37, 0x37, HandleReferenceOpenClose},
    {0xD4, 0x42, 0x43, HandleHiddenAttribute},
    // Cross-references.
    {0xD5, 0x04, 0x04, HandleCrossReferenceBegin},
    {0xD5, 0x05, 0x05, HandleCrossReferenceEnd},
    {0xD5, 0x0C, 0x0C, HandleCrossReferenceBegin},
    {0xD5, 0x0D, 0x0D, HandleCrossReferenceEnd},
    {0xD5, 0x0E, 0x0E, HandleCrossReferenceBegin},
    {0xD5, 0x0F, 0x0F, HandleCrossReferenceEnd},
    {0xD5, 0x10, 0x10, HandleCrossReferenceBegin},
    {0xD5, 0x11, 0x11, HandleCrossReferenceEnd},
    // Headers and footers, notes, numbering, styles in use, merge commands and boxes.
    {0xD6, kAnySubgroup, kAnySubgroup, HandleHeaderFooter},
    {0xD7, 0x00, 0x00, HandleNote},
    {0xD7, 0x02, 0x02, HandleNote},
    {0xD8, 0x02, 0x02, HandleSetNumber},
    {0xD8, 0x06, 0x08, HandleSetNumber},
    {0xD9, 0x02, 0x02, HandleNumberingMethod},
    {0xD9, 0x07, 0x08, HandleNumberingMethod},
    {0xDA, kAnySubgroup, kAnySubgroup, HandlePageNumberDisplay},
    {0xDB, 0x02, 0x02, HandleNumberStep},
    {0xDB, 0x07, 0x08, HandleNumberStep},
    {0xDC, 0x02, 0x02, HandleNumberStep},
    {0xDC, 0x07, 0x08, HandleNumberStep},
    {0xDD, 0x00, 0x05, HandleStyleMark},
    {0xDD, 0x06, 0x07, SkipWp6Function},
    {0xDD, 0x08, 0x09, HandleStyleMark},
    {0xDD, 0x0A, 0x0B, SkipWp6Function},
    {0xDE, kAnySubgroup, kAnySubgroup, HandleMergeCommand},
    {0xDF, 0x00, 0x02, HandleBoxFunction},
    // Tab group.
    {0xE0, kAnySubgroup, kAnySubgroup, HandleTabGroup},
};

// Fills the rows in three passes and then sorts them. The array has exactly kFunctionRowCount
// places, so adding or widening a run in kGroupRows means changing that constant too.
constexpr std::array<FunctionRow, kFunctionRowCount> BuildTable() {
    std::array<FunctionRow, kFunctionRowCount> rows{};
    size_t n = 0;
    rows[n++] = {0x00, 0, kClassSingleByte, 0, SingleByteHandler(0x00)};
    // Single-byte codes have no subgroup and are stored under 0. With 0x00 placed first, code 0x80
    // lands at index 1 and 0x87 at index 8.
    for (int code = 0x80; code <= 0xCF; ++code)
        rows[n++] = {static_cast<uint8_t>(code), 0, kClassSingleByte, 0, SingleByteHandler(code)};
    for (const GroupRow& g : kGroupRows) {
        // A wildcard must stay one row with subgroup 0xFF. The loop below would store the same
        // value but treat it as an ordinary run.
        if (g.first == kAnySubgroup) {
            rows[n++] = {g.code, kAnySubgroup, kClassVariable, 0, g.handler};
            continue;
        }
        // A run becomes one row for each subgroup: 0x0B to 0x10 of group 0xD0 makes six rows with
        // the same handler. The counter is an int, so it cannot wrap at the top of the byte range.
        for (int sub = g.first; sub <= g.last; ++sub)
            rows[n++] = {g.code, static_cast<uint8_t>(sub), kClassVariable, 0, g.handler};
    }
    for (int code = 0xF0; code <= 0xFF; ++code) {
        // Only this class carries a length in its row; single-byte and variable-length rows store
        // 0 there.
        rows[n++] = {static_cast<uint8_t>(code), 0, kClassFixedLength, FixedFunctionLength(code),
                     FixedLengthHandler(code)};
    }
    // The binary search depends on this order. Sorting here means the runs in kGroupRows may be
    // listed in whatever order reads best.
    std::sort(rows.begin(), rows.end(), [](const FunctionRow& a, const FunctionRow& b) {
        return Compare(a.code, a.subgroup, b.code, b.subgroup) < 0;
    });
    return rows;
}

constexpr int CountRows() {
    // 81 is the row for 0x00 plus the 80 codes from 0x80 to 0xCF; 16 is the fixed-length codes
    // 0xF0 to 0xFF. Both must follow the loops in BuildTable.
    int n = 81 + 16;
    for (const GroupRow& g : kGroupRows)
        n += g.first == kAnySubgroup ? 1 : g.last - g.first + 1;
    return n;
}
// Stops the build when the constant and the sources disagree. With too large a constant,
// BuildTable would leave zeroed rows without a handler, and they would sort to the front beside
// code 0x00.
static_assert(CountRows() == kFunctionRowCount, "every function code has its row");

// Being constexpr, the table is complete before any code runs, so lookups need no setup call and
// no order of initialisation.
constexpr std::array<FunctionRow, kFunctionRowCount> kTable = BuildTable();

}  // namespace

// The view refers to the static table, so it stays valid for the whole run.
std::span<const FunctionRow> Wp6FunctionTable() {
    return kTable;
}

// Single-byte and fixed-length codes have to be looked up with subgroup 0, or with the wildcard,
// because their rows are stored under 0. The result is null for a pair without a row, such as 0xD1
// with subgroup 0x07, so callers must test it.
const FunctionRow* FindFunctionRow(int code, int subgroup) {
    size_t low = 0;
    size_t high = kTable.size();
    // The candidates are the rows from low up to but not including high. Each step either returns
    // or shrinks that range, and an empty range means there is no such row.
    while (low < high) {
        size_t mid = (low + high) / 2;
        int c = Compare(kTable[mid].code, kTable[mid].subgroup, code, subgroup);
        // When the subgroup passed in is 0xFF, every row of the code compares equal, and the one
        // returned is simply the first the halving meets.
        if (c == 0) return &kTable[mid];
        if (c < 0)
            low = mid + 1;
        else
            high = mid;
    }
    return nullptr;
}

}  // namespace pvx::wp6
