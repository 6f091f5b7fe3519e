/*
 * Turns a sheet's page set-up, used range, fonts and cells into binary records, sent byte by byte
 * through OutByte. The Put helpers fix the byte order, and each public function writes one record.
 * Nothing is kept between calls, so the caller alone decides the order of the records. Lengths and
 * counts go out before the data they describe, so they are worked out first and must match the
 * bytes that follow.
 */
#include "writer/sheet_structure.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "pvx/stream.h"

namespace pvx::excel {
namespace {

enum RecordType {
    kHeaderRecord = 0,
    kPageRecord = 1,
    kRangeRecord = 3,
    kFontRecord = 4,
    kFontNameRecord = 5,
    kCellRecord = 6,
    kEndOfSheet = 7,
    kEndOfFile = 8,
};

// Counts everything in a cell record but its text, format and formula, so the type and length
// words and the text's closing zero are included. With four border colours of four bytes each, the
// fields in WriteCellRecord add up to 76; a field added or dropped there changes this number.
constexpr int kCellFixedBytes = 76;
constexpr int kColumnEntry = 2;

// Keeps the low 16 bits only: 0x1234 goes out as 34 12, and -1 as FF FF.
void Put16(int32_t value) {
    OutByte(value & 0xFF);
    OutByte(value >> 8 & 0xFF);
}

void Put32(uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        OutByte(static_cast<int>(value >> shift & 0xFF));
}

void PutDouble(double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int shift = 0; shift < 64; shift += 8)
        OutByte(static_cast<int>(bits >> shift & 0xFF));
}

void PutBytes(std::string_view bytes) {
    for (char c : bytes)
        OutByte(static_cast<unsigned char>(c));
}

void PutColour(const CellColour& c) {
    OutByte(c.present);
    OutByte(c.red);
    OutByte(c.green);
    OutByte(c.blue);
}

}  // namespace

void WriteHeaderRecord(const ExcelRun& r) {
    Put16(kHeaderRecord);
    PutBytes("KVT ");
    Put16(r.out.sheet_count);
}

void WritePageRecord(const ExcelRun& r) {
    const SheetOutput& o = r.out;
    // This record has no length word, so its end follows from the count: 18 bytes, then 6 for each
    // differing column. The count must use the same test as the loop that writes the entries.
    int differing = 0;
    for (int32_t width : o.column_widths) {
        if (width != o.default_width) ++differing;
    }
    Put16(kPageRecord);
    Put16(o.left_margin);
    Put16(o.right_margin);
    Put16(o.top_margin);
    Put16(o.bottom_margin);
    Put16(o.page_value);
    Put16(0);  // landscape
    Put16(o.default_width);
    Put16(differing);
    for (int column = 0; column < kSheetColumns; ++column) {
        if (o.column_widths[column] == o.default_width) continue;
        Put16(kColumnEntry);
        Put16(column);
        Put16(o.column_widths[column]);
    }
}

void WriteRangeRecord(const ExcelRun& r) {
    const SheetOutput& o = r.out;
    Put16(kRangeRecord);
    Put16(o.first_column);
    Put16(o.first_row);
    Put16(o.last_column);
    Put16(o.last_row);
}

void WriteFontRecord() {
    Put16(kFontRecord);
    Put16(6);
    Put16(0);
}

void WriteFontNameRecord(const ExcelRun& r) {
    // Six bytes for the type, length and count words, then each name with its closing zero: Arial
    // and Courier give 6 + 6 + 8 = 20.
    int32_t length = 6;
    for (const std::string& name : r.font_names)
        length += static_cast<int32_t>(name.size()) + 1;
    Put16(kFontNameRecord);
    Put16(length);
    Put16(static_cast<int32_t>(r.font_names.size()));
    for (const std::string& name : r.font_names) {
        PutBytes(name);
        OutByte(0);
    }
}

namespace {

// A text as a NUL-terminated field holds it: its zero bytes (a damaged label's) are left out,
// as the text modes leave them out, so that a reader finds the field's end where it is.
std::string WithoutZeros(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (char c : text) {
        if (c != '\0') kept.push_back(c);
    }
    return kept;
}

}  // namespace

void WriteCellRecord(const ExcelRun& r, const CellRecord& cell, std::string_view shown) {
    const CellFont& font = r.cell_font;
    const std::string text = WithoutZeros(shown);
    const auto t = static_cast<int32_t>(text.size());
    const std::string format =
        cell.format_text_length > 0 && cell.format_text != nullptr
            ? WithoutZeros(std::string_view(cell.format_text,
                                            static_cast<size_t>(cell.format_text_length - 1)))
            : std::string();
    // The cell's own length includes a closing byte, so 5 for 0.00 gives four characters and f =
    // 5. The size is taken after zero bytes are dropped, which keeps the record length true. With
    // f = 0 not even a closing zero is written.
    const int32_t f = cell.format_text_length > 0 ? static_cast<int32_t>(format.size()) + 1 : 0;
    const int32_t m = cell.formula_length;
    int32_t attributes = cell.font_attributes;
    for (int slot = 0; slot < kFontSlots; ++slot) {
        if (font.attributes[slot] != 0) attributes |= 1 << slot;
    }
    Put16(kCellRecord);
    Put16(t + f + m + kCellFixedBytes);
    Put16(cell.row);
    Put16(cell.column);
    Put16(attributes);
    OutByte(font.colour_class >> 2 & 1);
    OutByte(font.colour_class >> 1 & 1);
    OutByte(font.colour_class & 1);
    // Put16 sends the low byte first, so bottom_right comes before top_left in the stream.
    Put16(cell.top_left << 8 | cell.bottom_right);
    Put16(cell.alignment);
    Put16(font.number);
    Put16(font.height != 0 ? font.height : 240);
    PutBytes(text);
    OutByte(0);
    PutColour(cell.font_colour);
    PutColour(cell.pattern_background);
    PutColour(cell.pattern_foreground);
    Put16(cell.shading);
    Put16(cell.fill_pattern);
    for (const CellColour& c : cell.border_colours)
        PutColour(c);
    Put16(0);
    Put16(cell.kind);
    Put32(0);
    PutDouble(cell.value);
    Put16(cell.font_attributes);
    Put16(f);
    if (f > 0) {
        PutBytes(format);
        OutByte(0);
    }
    Put16(m);
    for (int32_t i = 0; i < m && cell.formula != nullptr; ++i)
        OutByte(cell.formula[i]);
}

void WriteEndOfSheet() {
    Put16(kEndOfSheet);
}

void WriteEndOfFile() {
    Put16(kEndOfFile);
}

}  // namespace pvx::excel
