// Margins, paragraph indents and text columns (the column group 0xD2 and the paragraph
// group's indents).
#include <algorithm>

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "reader/emitters.h"
#include "reader/function_record.h"
#include "reader/handlers.h"
#include "reader/text_loop.h"
#include "shared/wp6_file.h"

namespace pvx::wp6 {
namespace {

// Entry e is a flag byte at 6 + 3 * e with a 16-bit amount behind it: entry 2, the second column's
// width, starts at 12.
constexpr int kColumnCountPos = 5;
constexpr int kColumnEntriesPos = 6;
constexpr int kColumnEntrySize = 3;

// A margin or indent from the function's first value; false when it has none.
bool TakeLength(Wp6Reader& r, int32_t DocumentState::*field) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return false;
    std::optional<int32_t> value = f->Twips(0);
    if (!value) return false;
    // Stored only once the value is known: a failed read leaves the old length in place, and the
    // callers then write no margin record.
    r.state.*field = *value;
    return true;
}

// Resets the column state and writes the end record even if no columns were on, as a definition
// with fewer than two columns comes here directly.
void EndColumns(Wp6Reader& r) {
    CloseLineAlignment(r);
    r.state.columns_on = 0;
    r.state.current_column = 0;
    CodeBare(codes::ColumnsEnd);
}

}  // namespace

int HandleLeftMargin(Wp6Reader& r) {
    if (!TakeLength(r, &DocumentState::left_margin)) return 0;
    EmitLeftRightMargins(r);
    // Relative tabs depend on the left margin, so the tab set is written again after the margin
    // has changed.
    if (r.state.tabs_relative != 0) EmitTabSet(r);
    return 0;
}

int HandleRightMargin(Wp6Reader& r) {
    if (TakeLength(r, &DocumentState::right_margin)) EmitLeftRightMargins(r);
    return 0;
}

int HandleLeftIndent(Wp6Reader& r) {
    if (TakeLength(r, &DocumentState::left_indent)) EmitLeftRightMargins(r);
    return 0;
}

int HandleRightIndent(Wp6Reader& r) {
    if (TakeLength(r, &DocumentState::right_indent)) EmitLeftRightMargins(r);
    return 0;
}

int HandleColumnDefinition(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    std::optional<int32_t> count = f->Byte(kColumnCountPos);
    if (!count) return 0;
    DocumentState& s = r.state;
    if (*count < 2) {
        EndColumns(r);
        return 0;
    }
    // Columns still running are ended before the new definition replaces their widths and count.
    if (s.columns_on != 0) EndColumns(r);
    // The table holds 25 columns; further ones are cut.
    const int n = std::min(*count, kColumnsMax);

    // Widths (even entries) and gutters (odd ones): fixed lengths, or shares of what the
    // fixed ones leave of the text width, in 16-bit fractions.
    int32_t value[2 * kColumnsMax] = {};
    bool fixed[2 * kColumnsMax] = {};
    int64_t free_width = int64_t{s.page_width} - s.right_margin - s.left_margin;
    // n columns have n - 1 gutters between them, hence 2 * n - 1 entries: 3 columns take 5. If the
    // function ends early, the entries left keep the value 0.
    for (int e = 0; e < 2 * n - 1; ++e) {
        const int pos = kColumnEntriesPos + kColumnEntrySize * e;
        std::optional<int32_t> flag = f->Byte(pos);
        std::optional<int32_t> amount = f->U16(pos + 1);
        if (!flag || !amount) break;
        fixed[e] = *flag != 0;
        value[e] = fixed[e] ? WpuToTwips(*amount) : *amount;
        if (fixed[e]) free_width -= value[e];
    }
    // Shares need a second pass, because free_width is final only when all the fixed entries have
    // been subtracted.
    for (int e = 0; e < 2 * n - 1; ++e) {
        if (!fixed[e]) value[e] = MulFixed16(value[e], static_cast<int32_t>(free_width));
    }
    for (int i = 0; i < n; ++i) {
        s.column_widths[i] = value[2 * i];
        s.column_width_fixed[i] = fixed[2 * i] ? 1 : 0;
        s.gutter_widths[i] = i + 1 < n ? value[2 * i + 1] : 0;
        s.gutter_fixed[i] = i + 1 < n && fixed[2 * i + 1] ? 1 : 0;
    }
    s.column_count = n;

    const int32_t flags = f->Byte(0).value_or(0);
    // Bit 0x02 wins over the others: flags 0x03 give 2, flags 0x01 give 0x20, and no flags give 0.
    const int kind = (flags & 0x02) != 0 ? 2 : flags != 0 ? 0x20 : 0;
    CodeBegin(codes::ColumnDefinition);
    ParamHexByteUs(kind);
    ParamDecWord(n);
    int32_t x = s.left_margin;
    for (int i = 0; i < n; ++i) {
        // Column edges in tenths of an inch, rounded to the nearest. With a left margin of 1440, a
        // width of 4320 and a gutter of 720, the first column gets 10 and 40, and the second
        // starts at 6480, written as 45.
        ParamDecWord((x + 72) / 144);
        x += s.column_widths[i];
        ParamDecWord((x + 72) / 144);
        ParamDecWord(0);
        x += s.gutter_widths[i];
    }
    // The same edges follow once more, this time in unrounded twips.
    uint16_t at = static_cast<uint16_t>(s.left_margin);
    for (int i = 0; i < n; ++i) {
        ParamDecWord(at);
        ParamDecWord(at + s.column_widths[i]);
        ParamDecWord(0);
        at = static_cast<uint16_t>(at + s.column_widths[i] + s.gutter_widths[i]);
    }
    CodeEnd();
    CodeBare(codes::ColumnsBegin);
    // From here the line-end handlers write column breaks and advance current_column, so it has to
    // start at the first column.
    s.columns_on = 1;
    s.current_column = 0;
    return 0;
}

}  // namespace pvx::wp6
