/*
 * Turns the cell records of a worksheet into output cells. A handler reads the fields in record
 * order, drops cells that are not wanted, resets the shared r.cell with BeginCell, builds the
 * display text in r.text, sets font, alignment and style, and emits last. Numbers also carry the
 * format section they were shown by, labels and text results do not. BIFF2 records hold their
 * format and font in attribute bytes, the others point to an XF entry.
 */
#include "reader/cells.h"

#include <cstring>
#include <string>
#include <vector>

#include "pvx/exit_code.h"
#include "pvx/warnings.h"
#include "reader/fonts.h"
#include "reader/formula_tokens.h"
#include "reader/number_formats.h"
#include "reader/number_text.h"
#include "reader/record_input.h"
#include "reader/text_code_page.h"
#include "reader/xf_table.h"
#include "writer/sheet_output.h"

namespace pvx::excel {
namespace {

constexpr int kNoSheetNumbers = 0xFFFF;
constexpr int kStringBiff2 = 0x07;
constexpr int kString = 0x207;
constexpr int kFormula = 0x06;
constexpr char kColumnOutside[] = "cells beyond column 256 were left out";

// What the 8 bytes of a number or formula result hold.
enum class Result { None, Number, Text };

// Bytes 6 and 7 both 0xFF form a NaN pattern that marks a result other than a number. Byte 0 then
// tells a text, which follows in its own record, from results that are left out.
Result ResultKind(const uint8_t bytes[8]) {
    if (bytes[6] == 0xFF && bytes[7] == 0xFF) return bytes[0] == 0 ? Result::Text : Result::None;
    return Result::Number;
}

double DoubleOf(const uint8_t bytes[8]) {
    uint64_t bits = 0;
    // The bytes are stored lowest first, so the loop starts at byte 7 and the value does not
    // depend on the machine's byte order.
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | bytes[i];
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Only a BIFF5 run passes its sheet index to the range check; other levels pass the fixed value.
int SheetNumber(const ExcelRun& r) {
    return r.biff_level == kBiff5 ? r.sheet_index : kNoSheetNumbers;
}

// Whether a cell at row, column is to be converted; a column past the sheet's last is
// damage and is left out with a warning.
bool Wanted(const ExcelRun& r, int row, int column) {
    if (column >= kSheetColumns) {
        Warn(kExitWarningDamaged, kColumnOutside);
        return false;
    }
    return CellInRange(r, row, column, SheetNumber(r));
}

// Must run before the text is built, because NumberText and LabelText write the kind and value
// into r.cell. The kind set here remains for blank cells.
void BeginCell(ExcelRun& r, int row, int column) {
    r.cell = CellRecord{};
    r.cell.row = row;
    r.cell.column = column;
    r.cell.kind = kKindNumber;
    r.format_text.clear();
}

void Emit(ExcelRun& r) {
    CarryDisplayText(r, r.text);
    if (r.text.cut()) NoteTextCut(r);
    // The pointer refers to r.format_text itself, so that string must not change before EmitCell
    // has run.
    r.cell.format_text = r.format_text.c_str();
    r.cell.format_text_length = 0;
    EmitCell(r, r.cell, r.text);
}

// The section the value's unformatted text picks, backslashes removed.
void TakeFormatText(ExcelRun& r, int format) {
    std::string_view section = ChooseFormatSection(r, r.unformatted.view(), format, false);
    r.format_text.clear();
    for (char c : section) {
        if (c != '\\') r.format_text.push_back(c);
    }
}

void EmitWithFormatText(ExcelRun& r) {
    CarryDisplayText(r, r.text);
    if (r.text.cut()) NoteTextCut(r);
    r.cell.format_text = r.format_text.c_str();
    // The length counts the NUL: "0.00" gives 5, and an empty format text gives 1, unlike the 0
    // that Emit sets.
    r.cell.format_text_length = static_cast<int32_t>(r.format_text.size()) + 1;
    EmitCell(r, r.cell, r.text);
}

// A number's text shown by its format: the plain text kept for choosing the section, then
// formatted unless it is in exponent form. Returns whether the chosen section shows text.
bool NumberText(ExcelRun& r, double value, int format) {
    bool exponent = false;
    FloatToText(r.text, value, exponent);
    // The copy is taken before FormatCellValue edits r.text, since the section is chosen by the
    // plain text.
    r.unformatted.Assign(r.text.view());
    r.cell.value = value;
    r.cell.kind = kKindNumber;
    if (!exponent) r.cell.kind = FormatCellValue(r, r.text, format, value, false);
    TakeFormatText(r, format);
    // The section is chosen again because r.format_text has already lost its backslashes.
    return IsTextSection(ChooseFormatSection(r, r.unformatted.view(), format, false));
}

// A text (label or text result) shown by its format.
void LabelText(ExcelRun& r, std::string_view bytes, int format) {
    // Clear also resets the cut mark, so a cut in the previous cell is not reported for this one.
    r.text.Clear();
    AppendLabelBytes(r, bytes, r.text);
    r.cell.value = 0;
    r.cell.kind = FormatCellValue(r, r.text, format, 0, true);
}

// The text of the STRING record that follows a formula with a text result. The records
// looked at stay in the input: the STRING record is skipped later like any other. A shared
// or array formula's own record may come first.
std::string_view FollowingString(std::vector<BiffRecord>& ahead) {
    PeekRecords(ahead, 3);
    for (const BiffRecord& next : ahead) {
        const int type = next.type;
        if (type == kString || type == kStringBiff2) {
            RecordCursor in(next);
            // The BIFF2 record has a one-byte length, the later one two bytes.
            const int length = type == kStringBiff2 ? in.U8() : in.U16();
            return in.Bytes(length);
        }
        // SHRFMLA, ARRAY and TABLE belong to the formula before them.
        if ((type & 0xFF) != 0xBC && (type & 0xFF) != 0x21 && (type & 0xFF) != 0x36) break;
    }
    return {};
}

void TextResult(ExcelRun& r, int format) {
    // Declared here so that the records outlive the view that FollowingString returns from them.
    std::vector<BiffRecord> ahead;
    std::string_view bytes = FollowingString(ahead);
    LabelText(r, bytes, format);
}

}  // namespace

void ReadBiff2Label(ExcelRun& r) {
    RecordCursor in(r.record);
    const int row = in.U16();
    const int column = in.U16();
    in.Skip(1);
    const int attr1 = in.U8();
    const int attr2 = in.U8();
    const int length = in.U8();
    if (length == 0 || !Wanted(r, row, column)) return;
    BeginCell(r, row, column);
    // The low 6 bits of attr1 are the format and the top 2 the font: 0x83 gives format 3 and font
    // 2.
    LabelText(r, in.Bytes(length), attr1 & 0x3F);
    SetCellFont(r, attr1 >> 6);
    r.cell.alignment = TextAlignment(attr2);
    Emit(r);
}

void ReadLabel(ExcelRun& r) {
    RecordCursor in(r.record);
    const int row = in.U16();
    const int column = in.U16();
    const int xf = ReadXfIndex(in);
    const int length = in.U16();
    // An empty label produces no cell at all.
    if (length == 0 || !Wanted(r, row, column)) return;
    const XfEntry& x = Xf(r, xf);
    BeginCell(r, row, column);
    LabelText(r, in.Bytes(length), x.format);
    SetCellFont(r, x.font);
    r.cell.alignment = TextAlignment(x.alignment);
    ApplyCellStyle(r, xf);
    Emit(r);
}

void ReadBiff2Integer(ExcelRun& r) {
    RecordCursor in(r.record);
    const int row = in.U16();
    const int column = in.U16();
    in.Skip(1);
    const int attr1 = in.U8();
    const int attr2 = in.U8();
    const int value = in.U16();
    if (!Wanted(r, row, column)) return;
    BeginCell(r, row, column);
    // The 16-bit integer is widened to a double and shares the path of other numbers.
    const bool text_section = NumberText(r, value, attr1 & 0x3F);
    SetCellFont(r, attr1 >> 6);
    r.cell.alignment = NumberAlignment(attr2, text_section);
    EmitWithFormatText(r);
}

void ReadBiff2Number(ExcelRun& r) {
    RecordCursor in(r.record);
    const int row = in.U16();
    const int column = in.U16();
    in.Skip(1);
    const int attr1 = in.U8();
    const int attr2 = in.U8();
    uint8_t bytes[8];
    in.Bytes8(bytes);
    const Result result = ResultKind(bytes);
    // Results that are neither number nor text are skipped without a warning.
    if (result == Result::None || !Wanted(r, row, column)) return;
    BeginCell(r, row, column);
    if (result == Result::Text) {
        TextResult(r, attr1 & 0x3F);
        SetCellFont(r, attr1 >> 6);
        r.cell.alignment = TextAlignment(attr2);
        Emit(r);
        return;
    }
    const bool text_section = NumberText(r, DoubleOf(bytes), attr1 & 0x3F);
    SetCellFont(r, attr1 >> 6);
    r.cell.alignment = NumberAlignment(attr2, text_section);
    EmitWithFormatText(r);
}

void ReadNumber(ExcelRun& r) {
    RecordCursor in(r.record);
    const int row = in.U16();
    const int column = in.U16();
    const int xf = ReadXfIndex(in);
    uint8_t bytes[8];
    in.Bytes8(bytes);
    const Result result = ResultKind(bytes);
    if (result == Result::None || !Wanted(r, row, column)) return;
    const XfEntry& x = Xf(r, xf);
    BeginCell(r, row, column);
    // A BIFF5 formula carries its tokens, converted, and reads the shared or array formula
    // behind it first: the text of a text result comes after those.
    if (r.biff_level == kBiff5 && r.record.type == kFormula) {
        r.cell.formula_length = ConvertFormulaTokens(r, in, row, column);
        // A length of 0 means there are no converted tokens, and the cell then gets no formula
        // pointer.
        r.cell.formula = r.cell.formula_length > 0 ? r.formula_stream : nullptr;
    }
    if (result == Result::Text) {
        TextResult(r, x.format);
        SetCellFont(r, x.font);
        r.cell.alignment = TextAlignment(x.alignment);
        ApplyCellStyle(r, xf);
        Emit(r);
        return;
    }
    const bool text_section = NumberText(r, DoubleOf(bytes), x.format);
    SetCellFont(r, x.font);
    r.cell.alignment = NumberAlignment(x.alignment, text_section);
    ApplyCellStyle(r, xf);
    EmitWithFormatText(r);
}

// Reads one RK cell, or a run of cells in one row for type 0xBD. In a run each cell is an XF index
// and a 4-byte value, with the column counted up from the first.
void ReadRk(ExcelRun& r) {
    RecordCursor in(r.record);
    const bool multiple = r.record.type == 0xBD;
    const int row = in.U16();
    int column = in.U16();
    int xf = ReadXfIndex(in);
    const int step = multiple ? 6 : 4;
    // The 6 bytes taken off are row, column and one XF index. A run of 3 cells has 24 bytes, so
    // left goes 18, 12, 6 and the loop runs three times; a single cell has 10 bytes and leaves 4.
    for (int left = static_cast<int>(r.record.bytes.size()) - 6; left >= step; left -= step) {
        const uint32_t rk = in.U32();
        double value = 0;
        if ((rk & 2) != 0) {
            // Bit 1 marks a signed 30-bit integer and bit 0 a division by 100: 0xC0E7 shifts to
            // 12345 and becomes 123.45.
            value = static_cast<int32_t>(rk) >> 2;
        } else {
            // Otherwise the value is the upper half of a double with both flag bits cleared and
            // the lower half zero: 0x3FF00000 gives 1.0.
            const uint64_t bits = static_cast<uint64_t>(rk & ~3u) << 32;
            std::memcpy(&value, &bits, sizeof value);
        }
        if ((rk & 1) != 0) value /= 100;
        if (Wanted(r, row, column)) {
            const XfEntry& x = Xf(r, xf);
            BeginCell(r, row, column);
            const bool text_section = NumberText(r, value, x.format);
            SetCellFont(r, x.font);
            r.cell.alignment = NumberAlignment(x.alignment, text_section);
            ApplyCellStyle(r, xf);
            EmitWithFormatText(r);
        }
        if (!multiple) break;
        // These steps also run after a cell that was not wanted, to keep column and XF in line
        // with the data. After the last cell the read takes trailing bytes that are not used.
        xf = ReadXfIndex(in);
        ++column;
    }
}

void ReadBlank(ExcelRun& r) {
    RecordCursor in(r.record);
    const bool multiple = r.record.type == 0xBE;
    const int row = in.U16();
    int column = in.U16();
    int xf = ReadXfIndex(in);
    int left = static_cast<int>(r.record.bytes.size()) - 6;
    do {
        // The column is tested here and not through Wanted, so a blank cell past the last column
        // is dropped without the damage warning.
        if (column < kSheetColumns && CellInRange(r, row, column, SheetNumber(r))) {
            const XfEntry& x = Xf(r, xf);
            BeginCell(r, row, column);
            SetCellFont(r, x.font);
            r.cell.alignment = TextAlignment(x.alignment);
            ApplyCellStyle(r, xf);
            // A blank cell is worth emitting only if its style set one of these two fields; r.text
            // still holds the previous cell's text and is cleared first.
            if (r.cell.top_left != 0 || r.cell.bottom_right != 0) {
                r.text.Clear();
                Emit(r);
            }
        }
        if (!multiple) break;
        xf = ReadXfIndex(in);
        ++column;
        // Each further cell takes only a 2-byte XF index: a run of 3 has 12 bytes, so left goes 6,
        // 4, 2.
        left -= 2;
    } while (left > 0);
}

}  // namespace pvx::excel
