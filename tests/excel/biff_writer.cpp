/*
 * Builds spreadsheet test streams as strings of bytes, one BIFF record after another. Each field
 * goes through U8, which the wider writers chain in little-endian order; Record puts the type and
 * length in front, and Sheet::Add appends the result and returns the sheet so that calls can be
 * chained. The sheet's level selects record numbers and field widths. Records come out in the
 * order of the calls, and nothing checks that order. Worksheet offsets are not yet known when
 * their BOUNDSHEET records are written, so both positions are noted and Bytes joins them at the
 * end.
 */
#include "biff_writer.h"

#include <cstring>

namespace biff {
namespace {

constexpr int kBofNumbers[] = {0x009, 0x209, 0x409, 0x809};

// The level must be 2 to 5, as it indexes the table: 2 gives 0x009, 3 gives 0x209, 5 gives 0x809.
int BofNumber(int level) {
    return kBofNumbers[level == 2 ? 0 : level - 2];
}

// Number format and font share the second byte, six bits and two: format 5 with font 2 gives 0x85.
// The masks keep a value that is too large out of its neighbour's bits.
std::string AttributeBytes(const Attributes& a) {
    return U8(0) + U8((a.format & 0x3F) | (a.font & 3) << 6) + U8(a.alignment & 7);
}

// Tokens that compute the cached result: the number, the text, the boolean or the error as
// a constant; with their length in front.
std::string ResultTokens(int level, const std::string& result, const std::string& text) {
    std::string t;
    // Two 0xFF bytes at the end mark a result that is not a number; no finite double ends that
    // way. The casts matter where char is signed, since 0xFF would otherwise compare as -1. The
    // result must have all 8 bytes.
    const bool special =
        static_cast<uint8_t>(result[6]) == 0xFF && static_cast<uint8_t>(result[7]) == 0xFF;
    if (!special) {
        t = U8(0x1F) + result;
    } else if (result[0] == 0) {
        // The constant's length has one byte, so the text may be at most 255 bytes long.
        t = U8(0x17) + U8(static_cast<int>(text.size())) + text;
    } else if (result[0] == 1) {
        // Byte 2 is where ResultBoolean and ResultError put their value, so these positions must
        // change together.
        t = U8(0x1D) + U8(result[2]);
    } else {
        t = U8(0x1C) + U8(result[2]);
    }
    // The length does not count itself, and has one byte at BIFF2 but two at the later levels.
    return level == 2 ? U8(static_cast<int>(t.size())) + t : U16(static_cast<int>(t.size())) + t;
}

}  // namespace

// The mask lets callers pass whole values: U16 hands over its full argument and only the low byte
// is kept, and -1 becomes 0xFF.
std::string U8(int value) {
    return std::string(1, static_cast<char>(value & 0xFF));
}

std::string U16(int value) {
    return U8(value) + U8(value >> 8);
}

// The low half goes first: 0x12345678 is written as 78 56 34 12.
std::string U32(uint32_t value) {
    return U16(static_cast<int>(value & 0xFFFF)) + U16(static_cast<int>(value >> 16));
}

// The bits are copied out because reading a double through an integer pointer is undefined. For
// 1.0 this gives six zero bytes, then F0 and 3F.
std::string F64(double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return U32(static_cast<uint32_t>(bits)) + U32(static_cast<uint32_t>(bits >> 32));
}

// The length counts the body without the four bytes of the header, and must fit in 16 bits.
std::string Record(int type, const std::string& body) {
    return U16(type) + U16(static_cast<int>(body.size())) + body;
}

// Bit 0 says hundredths, bit 1 says integer, and the value has the 30 bits above: 5 gives 22, or
// 23 with hundredths. The cast comes before the shift so that negative values shift as unsigned;
// -1 gives 0xFFFFFFFE.
uint32_t RkInteger(int32_t value, bool hundredths) {
    return static_cast<uint32_t>(value) << 2 | 2u | (hundredths ? 1u : 0u);
}

uint32_t RkDouble(double value, bool hundredths) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return (static_cast<uint32_t>(bits >> 32) & ~3u) | (hundredths ? 1u : 0u);
}

std::string ResultNumber(double value) {
    return F64(value);
}

// Byte 0 tells the kind: 0 for text, 1 for a boolean, 2 for an error. The text itself has no room
// here and needs a String call after the formula.
std::string ResultText() {
    return U8(0) + std::string(5, '\0') + U16(0xFFFF);
}

std::string ResultBoolean(bool value) {
    return U8(1) + U8(0) + U8(value ? 1 : 0) + std::string(3, '\0') + U16(0xFFFF);
}

std::string ResultError(int code) {
    return U8(2) + U8(0) + U8(code) + std::string(3, '\0') + U16(0xFFFF);
}

Sheet& Sheet::Add(int type, const std::string& body) {
    bytes_ += Record(type, body);
    return *this;
}

Sheet& Sheet::Bof() {
    switch (level_) {
        // The body grows with the level: 4 bytes at BIFF2, 6 at BIFF3 and BIFF4, 8 at BIFF5. The
        // BIFF5 one has 0x05 for the globals where SheetBof puts 0x10 for a worksheet.
        case 2:
            return Add(BofNumber(2), U16(7) + U16(0x10));
        case 5:
            return Add(BofNumber(5), U16(0x500) + U16(0x05) + U16(0x096C) + U16(1993));
        default:
            return Add(BofNumber(level_), U16(0) + U16(0x10) + U16(0));
    }
}

Sheet& Sheet::SheetBof() {
    // Noted before Add, while the size is still the offset at which this BOF will begin.
    sheet_starts_.push_back(bytes_.size());
    return Add(BofNumber(5), U16(0x500) + U16(0x10) + U16(0x096C) + U16(1993));
}

Sheet& Sheet::Eof() {
    return Add(0x0A, "");
}

Sheet& Sheet::Dimensions(int first_row, int rows_end, int first_column, int columns_end) {
    std::string body = U16(first_row) + U16(rows_end) + U16(first_column) + U16(columns_end);
    return level_ == 2 ? Add(0x00, body) : Add(0x200, body + U16(0));
}

Sheet& Sheet::Font(int height, const std::string& name, int attributes, int colour, int escapement,
                   int underline) {
    std::string body = U16(height) + U16(attributes);
    if (level_ >= 3) body += U16(colour);
    if (level_ == 5) {
        // The weight is derived from the bold bit of the attributes, 700 or 400, so the two fields
        // agree.
        body += U16(attributes & 1 ? 700 : 400) + U16(escapement) + U8(underline) + U8(0) + U8(0) +
                U8(0);
    }
    body += U8(static_cast<int>(name.size())) + name;
    // BIFF5 goes back to the number of BIFF2; only BIFF3 and BIFF4 use 0x231.
    return Add(level_ == 2 || level_ == 5 ? 0x31 : 0x231, body);
}

// Colours come as 0xRRGGBB and are written red first, so U32 would put them in the wrong order:
// 0xFF8000 becomes FF 80 00 00.
Sheet& Sheet::Palette(const std::vector<uint32_t>& colours) {
    std::string body = U16(static_cast<int>(colours.size()));
    for (uint32_t c : colours)
        body += U8(static_cast<int>(c >> 16)) + U8(static_cast<int>(c >> 8)) +
                U8(static_cast<int>(c)) + U8(0);
    return Add(0x92, body);
}

Sheet& Sheet::ColWidth(int first, int last, int width) {
    return Add(0x24, U8(first) + U8(last) + U16(width));
}

Sheet& Sheet::ColInfo(int first, int last, int width) {
    return Add(0x7D, U16(first) + U16(last) + U16(width) + U16(15) + U16(0) + U8(0) + U8(0));
}

Sheet& Sheet::Header(const std::string& text) {
    return Add(0x14, U8(static_cast<int>(text.size())) + text);
}

Sheet& Sheet::Footer(const std::string& text) {
    return Add(0x15, U8(static_cast<int>(text.size())) + text);
}

// The box spans two columns and three rows from its cell: at row 4, column 1 the anchor ends at
// row 7, column 3.
Sheet& Sheet::TextBox(int row, int column, const std::string& text,
                      const std::vector<std::pair<int, int>>& runs, int alignment) {
    // The fields every object has: count, type, id, flags, the anchor (left column and its
    // offset, top row and its offset, right column, its offset, bottom row, its offset) and
    // the macro and picture fields.
    std::string body = U32(1) + U16(6) + U16(1) + U16(0x4000) + U16(column) + U16(0) + U16(row) +
                       U16(0) + U16(column + 2) + U16(0) + U16(row + 3) + U16(0) + U16(0) + U16(0);
    // A text box's: fill and line fields, the text's length, its runs' length, the font,
    // alignment options and reserved fields.
    body += std::string(8, '\0') + U16(0) + U16(static_cast<int>(text.size())) + U16(0) +
            U16(static_cast<int>(runs.size()) * 8) + U16(0) + U8(0) + U8(0) +
            U16((alignment & 7) << 1) + U16(0) + std::string(8, '\0');
    body += text;
    // The padding byte brings the runs to an even offset within the text and is not counted in the
    // length field: a text of 5 bytes is stored in 6 but announced as 5.
    if (text.size() % 2 == 1) body += U8(0);
    // Each run takes 8 bytes, as the runs' length above assumes. No closing run is added; a caller
    // that needs one passes it.
    for (const auto& [first, font] : runs)
        body += U16(first) + U16(font) + U32(0);
    return Add(0x5D, body);
}

Sheet& Sheet::RangeName(const std::string& name, int first_row, int last_row, int first_column,
                        int last_column) {
    // One token byte, two rows of two bytes and two columns of one byte make the 7 written as the
    // token length. Columns therefore go up to 255.
    const std::string area =
        U8(0x25) + U16(first_row) + U16(last_row) + U8(first_column) + U8(last_column);
    const int n = static_cast<int>(name.size());
    // BIFF2 has one-byte fields and repeats the token length after the tokens.
    if (level_ == 2) return Add(0x18, U8(0) + U8(0) + U8(n) + U8(7) + name + area + U8(7));
    return Add(level_ == 5 ? 0x18 : 0x218, U16(0) + U8(0) + U8(n) + U16(7) + name + area);
}

// Both lengths come before the name and the tokens, which follow each other without a separator.
Sheet& Sheet::Name(const std::string& name, const std::string& tokens) {
    return Add(0x18, U16(0) + U8(0) + U8(static_cast<int>(name.size())) +
                         U16(static_cast<int>(tokens.size())) + U16(0) + U16(0) + U8(0) + U8(0) +
                         U8(0) + U8(0) + name + tokens);
}

Sheet& Sheet::Format(const std::string& text, int index) {
    std::string body = U8(static_cast<int>(text.size())) + text;
    // Only here does the index reach the record, so BIFF5 callers have to pass one; at the lower
    // levels the order of the calls numbers the formats.
    if (level_ == 5) return Add(0x41E, U16(index) + body);
    if (level_ == 4) return Add(0x41E, U16(0) + body);
    return Add(0x1E, body);
}

Sheet& Sheet::Xf(int font, int format, int alignment, const Borders& b, int fill_pattern,
                 int foreground, int background) {
    if (level_ == 5) {
        // Colours take 7 bits here, enough for the defaults 64 and 65. With no fill and no borders
        // this word is 0x100020C0: 64, 65 shifted by 7, and the bottom colour 8 shifted by 25.
        uint32_t first = static_cast<uint32_t>(foreground & 0x7F) |
                         static_cast<uint32_t>(background & 0x7F) << 7 |
                         static_cast<uint32_t>(fill_pattern & 0x3F) << 16 |
                         static_cast<uint32_t>(b.bottom & 7) << 22 |
                         static_cast<uint32_t>(b.bottom_colour & 0x7F) << 25;
        uint32_t second = static_cast<uint32_t>(b.top & 7) |
                          static_cast<uint32_t>(b.left & 7) << 3 |
                          static_cast<uint32_t>(b.right & 7) << 6 |
                          static_cast<uint32_t>(b.top_colour & 0x7F) << 9 |
                          static_cast<uint32_t>(b.left_colour & 0x7F) << 16 |
                          static_cast<uint32_t>(b.right_colour & 0x7F) << 23;
        return Add(0xE0,
                   U16(font) + U16(format) + U16(0) + U16(alignment) + U32(first) + U32(second));
    }
    // BIFF3 and BIFF4: the cell area, then a style and a colour for each side in a byte.
    uint32_t sides =
        static_cast<uint32_t>(b.top & 7) | static_cast<uint32_t>(b.top_colour & 0x1F) << 3 |
        static_cast<uint32_t>(b.left & 7) << 8 | static_cast<uint32_t>(b.left_colour & 0x1F) << 11 |
        static_cast<uint32_t>(b.bottom & 7) << 16 |
        static_cast<uint32_t>(b.bottom_colour & 0x1F) << 19 |
        static_cast<uint32_t>(b.right & 7) << 24 |
        static_cast<uint32_t>(b.right_colour & 0x1F) << 27;
    // Colours have only 5 bits here, so the defaults 64 and 65 come out as 0 and 1 and the area as
    // 0x0800.
    int area = (fill_pattern & 0x3F) | (foreground & 0x1F) << 6 | (background & 0x1F) << 11;
    if (level_ == 3) {
        return Add(0x243,
                   U8(font) + U8(format) + U8(0) + U8(0) + U16(alignment) + U16(area) + U32(sides));
    }
    return Add(0x443,
               U8(font) + U8(format) + U16(0) + U8(alignment) + U8(0) + U16(area) + U32(sides));
}

Sheet& Sheet::CodePage(int code_page) {
    return Add(0x42, U16(code_page));
}

Sheet& Sheet::DateMode(int mode) {
    return Add(0x22, U16(mode));
}

// The record only announces encryption; Add goes on writing later records in plain bytes.
Sheet& Sheet::FilePass() {
    return Add(0x2F, U16(0x1234) + U16(0x5678));
}

Sheet& Sheet::BoundSheet(const std::string& name) {
    // Skips the four header bytes so that the position is that of the first field, the zero which
    // Bytes replaces.
    sheet_positions_.push_back(bytes_.size() + 4);
    return Add(0x85, U32(0) + U16(0) + U8(static_cast<int>(name.size())) + name);
}

Sheet& Sheet::Label2(int row, int column, const std::string& text, const Attributes& a) {
    return Add(0x04, U16(row) + U16(column) + AttributeBytes(a) +
                         U8(static_cast<int>(text.size())) + text);
}

Sheet& Sheet::Integer2(int row, int column, int value, const Attributes& a) {
    return Add(0x02, U16(row) + U16(column) + AttributeBytes(a) + U16(value));
}

Sheet& Sheet::Number2(int row, int column, double value, const Attributes& a) {
    return Add(0x03, U16(row) + U16(column) + AttributeBytes(a) + F64(value));
}

Sheet& Sheet::Formula2(int row, int column, const std::string& result, const Attributes& a,
                       const std::string& text) {
    return Add(0x06, U16(row) + U16(column) + AttributeBytes(a) + result + U8(0) +
                         ResultTokens(2, result, text));
}

Sheet& Sheet::Label(int row, int column, const std::string& text, int xf) {
    return Add(0x204, U16(row) + U16(column) + U16(xf) + U16(static_cast<int>(text.size())) + text);
}

Sheet& Sheet::Number(int row, int column, double value, int xf) {
    return Add(0x203, U16(row) + U16(column) + U16(xf) + F64(value));
}

Sheet& Sheet::Rk(int row, int column, uint32_t rk, int xf) {
    return Add(0x27E, U16(row) + U16(column) + U16(xf) + U32(rk));
}

Sheet& Sheet::MulRk(int row, int first_column, const std::vector<std::pair<int, uint32_t>>& cells) {
    std::string body = U16(row) + U16(first_column);
    for (const auto& [xf, rk] : cells)
        body += U16(xf) + U32(rk);
    // The last column follows from the number of cells: three cells from column 2 end at 4. The
    // list should have at least one, or the last column would lie before the first.
    return Add(0xBD, body + U16(first_column + static_cast<int>(cells.size()) - 1));
}

Sheet& Sheet::Blank(int row, int column, int xf) {
    return Add(0x201, U16(row) + U16(column) + U16(xf));
}

Sheet& Sheet::MulBlank(int row, int first_column, const std::vector<int>& xfs) {
    std::string body = U16(row) + U16(first_column);
    for (int xf : xfs)
        body += U16(xf);
    return Add(0xBE, body + U16(first_column + static_cast<int>(xfs.size()) - 1));
}

Sheet& Sheet::Formula(int row, int column, const std::string& result, int xf,
                      const std::string& text) {
    // BIFF2 cells have attributes instead of an XF index, so the low six bits become the number
    // format and font and alignment stay 0.
    if (level_ == 2) return Formula2(row, column, result, Attributes{xf & 0x3F, 0, 0}, text);
    std::string body = U16(row) + U16(column) + U16(xf) + result + U16(0);
    // BIFF5 has four more bytes between the flags and the tokens.
    if (level_ == 5) body += U32(0);
    body += ResultTokens(level_, result, text);
    const int number = level_ == 5 ? 0x06 : level_ == 4 ? 0x406 : 0x206;
    return Add(number, body);
}

// The result is not compared with the tokens, so a test can make the two differ and see which one
// a reader uses.
Sheet& Sheet::FormulaTokens(int row, int column, const std::string& tokens,
                            const std::string& result, int flags) {
    return Add(0x06, U16(row) + U16(column) + U16(0) + result + U16(flags) + U32(0) +
                         U16(static_cast<int>(tokens.size())) + tokens);
}

Sheet& Sheet::SharedFormula(int first_row, int last_row, int first_column, int last_column,
                            const std::string& tokens) {
    return Add(0x4BC, U16(first_row) + U16(last_row) + U8(first_column) + U8(last_column) + U16(0) +
                          U16(static_cast<int>(tokens.size())) + tokens);
}

// Laid out like the shared formula but with four more bytes before the token length, so the two
// bodies are not interchangeable.
Sheet& Sheet::ArrayFormula(int first_row, int last_row, int first_column, int last_column,
                           const std::string& tokens) {
    return Add(0x221, U16(first_row) + U16(last_row) + U8(first_column) + U8(last_column) + U16(0) +
                          U32(0) + U16(static_cast<int>(tokens.size())) + tokens);
}

Sheet& Sheet::String(const std::string& text) {
    if (level_ == 2) return Add(0x07, U8(static_cast<int>(text.size())) + text);
    return Add(0x207, U16(static_cast<int>(text.size())) + text);
}

}  // namespace biff

namespace biff {

// Works on a copy, so it can be called midway and again after more records. The first BOUNDSHEET
// gets the first worksheet's offset and so on; with unequal counts the rest keep 0. Four bytes
// replace four, so later positions stay valid: a worksheet beginning at byte 100 puts 64 00 00 00
// in its field.
std::string Sheet::Bytes() const {
    std::string bytes = bytes_;
    for (size_t i = 0; i < sheet_positions_.size() && i < sheet_starts_.size(); ++i)
        bytes.replace(sheet_positions_[i], 4, U32(static_cast<uint32_t>(sheet_starts_[i])));
    return bytes;
}

}  // namespace biff
