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
    if (sub_a == kAnySubgroup || sub_b == kAnySubgroup || sub_a == sub_b) return 0;
    return sub_a < sub_b ? -1 : 1;
}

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
        default:
            // 0x00, 0x86, 0x8A-0x8F, 0x91-0xB3, 0xC0-0xC6; and the table ends 0xBD-0xBF,
            // whose tables are not converted yet.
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
            return SkipWp6Function;
    }
}

struct GroupRow {
    uint8_t code;
    uint8_t first;  // a run of subgroups
    uint8_t last;
    Wp6Handler handler;
};

// The variable-length rows. Subgroups whose functions are not converted yet are skipped by
// their size; their text, where they carry any, is left out with them.
constexpr GroupRow kGroupRows[] = {
    // End-of-line group.
    {0xD0, 0x01, 0x01, HandleSoftLineEnd},
    {0xD0, 0x02, 0x03, HandleSoftColumnPageEnd},
    {0xD0, 0x04, 0x06, HandleHardReturn},
    {0xD0, 0x07, 0x08, HandleColumnBreak},
    {0xD0, 0x09, 0x09, HandleHardPageBreak},
    {0xD0, 0x0A, 0x13, SkipWp6Function},  // table cells, rows and ends
    {0xD0, 0x14, 0x16, HandleSoftLineEnd},
    {0xD0, 0x17, 0x19, HandleHardReturn},
    {0xD0, 0x1A, 0x1C, HandleColumnBreak},
    // Page group.
    {0xD1, 0x00, 0x00, HandleTopMargin},
    {0xD1, 0x01, 0x01, HandleBottomMargin},
    {0xD1, 0x02, 0x05, SkipWp6Function},
    {0xD1, 0x06, 0x06, HandleWidowOrphan},
    {0xD1, 0x10, 0x10, SkipWp6Function},
    {0xD1, 0x11, 0x11, HandlePageSize},
    {0xD1, 0x1A, 0x1B, SkipWp6Function},
    // Column group.
    {0xD2, 0x00, 0x00, HandleLeftMargin},
    {0xD2, 0x01, 0x01, HandleRightMargin},
    {0xD2, 0x02, 0x02, HandleColumnDefinition},
    {0xD2, 0x03, 0x03, SkipWp6Function},
    // Paragraph group.
    {0xD3, 0x00, 0x00, HandleLineHeight},
    {0xD3, 0x01, 0x01, HandleLineSpacing},
    {0xD3, 0x02, 0x03, SkipWp6Function},
    {0xD3, 0x04, 0x04, HandleTabSet},
    {0xD3, 0x05, 0x05, HandleJustification},
    {0xD3, 0x06, 0x06, SkipWp6Function},
    {0xD3, 0x08, 0x09, SkipWp6Function},
    {0xD3, 0x0A, 0x0A, HandleParagraphSpacing},
    {0xD3, 0x0B, 0x0B, HandleFirstLineIndent},
    {0xD3, 0x0C, 0x0C, HandleLeftIndent},
    {0xD3, 0x0D, 0x0D, HandleRightIndent},
    {0xD3, 0x0E, 0x0F, SkipWp6Function},
    {0xD3, 0x12, 0x14, SkipWp6Function},
    {0xD3, 0x16, 0x17, SkipWp6Function},
    // Character group.
    {0xD4, 0x00, 0x00, SkipWp6Function},
    {0xD4, 0x02, 0x02, HandleUnderlineMode},
    {0xD4, 0x03, 0x03, SkipWp6Function},
    {0xD4, 0x06, 0x0D, SkipWp6Function},
    {0xD4, 0x10, 0x11, SkipWp6Function},
    {0xD4, 0x16, 0x16, SkipWp6Function},
    {0xD4, 0x18, 0x18, HandleColour},
    {0xD4, 0x19, 0x19, HandleShading},
    {0xD4, 0x1A, 0x1A, HandleFontChange},
    {0xD4, 0x1B, 0x1B, HandleFontSize},
    {0xD4, 0x1C, 0x1C, HandleLanguage},
    {0xD4, 0x1D, 0x1D, SkipWp6Function},
    {0xD4, 0x1E, 0x1E, HandleTabLeader},
    {0xD4, 0x1F, 0x22, SkipWp6Function},
    {0xD4, 0x25, 0x25, SkipWp6Function},
    {0xD4, 0x28, 0x28, SkipWp6Function},
    {0xD4, 0x2A, 0x2C, SkipWp6Function},
    {0xD4, 0x32, 0x34, SkipWp6Function},
    {0xD4, 0x37, 0x37, SkipWp6Function},
    {0xD4, 0x42, 0x43, SkipWp6Function},
    // Groups whose functions are all converted later.
    {0xD5, 0x04, 0x05, SkipWp6Function},
    {0xD5, 0x0C, 0x11, SkipWp6Function},
    {0xD6, kAnySubgroup, kAnySubgroup, SkipWp6Function},
    {0xD7, 0x00, 0x00, SkipWp6Function},
    {0xD7, 0x02, 0x02, SkipWp6Function},
    {0xD8, 0x02, 0x02, SkipWp6Function},
    {0xD8, 0x06, 0x08, SkipWp6Function},
    {0xD9, 0x02, 0x02, SkipWp6Function},
    {0xD9, 0x07, 0x08, SkipWp6Function},
    {0xDA, kAnySubgroup, kAnySubgroup, SkipWp6Function},
    {0xDB, 0x02, 0x02, SkipWp6Function},
    {0xDB, 0x07, 0x08, SkipWp6Function},
    {0xDC, 0x02, 0x02, SkipWp6Function},
    {0xDC, 0x07, 0x08, SkipWp6Function},
    {0xDD, 0x00, 0x0B, SkipWp6Function},
    {0xDE, kAnySubgroup, kAnySubgroup, SkipWp6Function},
    {0xDF, 0x00, 0x02, SkipWp6Function},
    // Tab group.
    {0xE0, kAnySubgroup, kAnySubgroup, HandleTabGroup},
};

constexpr std::array<FunctionRow, kFunctionRowCount> BuildTable() {
    std::array<FunctionRow, kFunctionRowCount> rows{};
    size_t n = 0;
    rows[n++] = {0x00, 0, kClassSingleByte, 0, SingleByteHandler(0x00)};
    for (int code = 0x80; code <= 0xCF; ++code)
        rows[n++] = {static_cast<uint8_t>(code), 0, kClassSingleByte, 0, SingleByteHandler(code)};
    for (const GroupRow& g : kGroupRows) {
        if (g.first == kAnySubgroup) {
            rows[n++] = {g.code, kAnySubgroup, kClassVariable, 0, g.handler};
            continue;
        }
        for (int sub = g.first; sub <= g.last; ++sub)
            rows[n++] = {g.code, static_cast<uint8_t>(sub), kClassVariable, 0, g.handler};
    }
    for (int code = 0xF0; code <= 0xFF; ++code) {
        rows[n++] = {static_cast<uint8_t>(code), 0, kClassFixedLength, FixedFunctionLength(code),
                     FixedLengthHandler(code)};
    }
    std::sort(rows.begin(), rows.end(), [](const FunctionRow& a, const FunctionRow& b) {
        return Compare(a.code, a.subgroup, b.code, b.subgroup) < 0;
    });
    return rows;
}

constexpr int CountRows() {
    int n = 81 + 16;
    for (const GroupRow& g : kGroupRows)
        n += g.first == kAnySubgroup ? 1 : g.last - g.first + 1;
    return n;
}
static_assert(CountRows() == kFunctionRowCount, "every function code has its row");

constexpr std::array<FunctionRow, kFunctionRowCount> kTable = BuildTable();

}  // namespace

std::span<const FunctionRow> Wp6FunctionTable() {
    return kTable;
}

const FunctionRow* FindFunctionRow(int code, int subgroup) {
    size_t low = 0;
    size_t high = kTable.size();
    while (low < high) {
        size_t mid = (low + high) / 2;
        int c = Compare(kTable[mid].code, kTable[mid].subgroup, code, subgroup);
        if (c == 0) return &kTable[mid];
        if (c < 0)
            low = mid + 1;
        else
            high = mid;
    }
    return nullptr;
}

}  // namespace pvx::wp6
