// The cells to convert: a range given by the options ("/RB2.C3") or the rectangle of a
// defined name they give ("/NRprices").
#include <algorithm>
#include <cctype>
#include <string>

#include "writer/sheet_output.h"

namespace pvx::excel {
namespace {

constexpr int32_t kLastColumn = kSheetColumns - 1;
// With this limit row * 10 + 9 still fits 32 bits, and adding kDefaultExtent to a first row cannot
// overflow.
constexpr int32_t kMostRow = 0x7FFFFFFF / 10 - 1;
constexpr int32_t kMostSheet = 0x7FFF;
constexpr int32_t kDefaultExtent = 5;  // a last corner before the first lies this far on

bool IsLetter(char c) {
    return c >= 'A' && c <= 'Z';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Letters as a number: A is 0, Z 25, AA 26 ..., at most most.
int32_t LetterNumber(std::string_view letters, int32_t most) {
    // The value counts from 1 while it is built, so the limit is most + 1: IV is 9 * 26 + 22 = 256
    // and gives 255. Holding it there at each letter keeps long input from overflowing, and no
    // letters at all give 0.
    int64_t value = 0;
    for (char c : letters)
        value = std::min<int64_t>(value * 26 + (c - 'A' + 1), int64_t{most} + 1);
    return static_cast<int32_t>(std::clamp<int64_t>(value - 1, 0, most));
}

struct Corner {
    int32_t sheet = 0;
    int32_t column = 0;
    int32_t row = 0;
};

// A corner: a sheet's letters and ":" first, if any, then the column's letters and the
// row's digits (1 is the first row).
Corner ParseCorner(std::string_view text) {
    // "B:C9" gives sheet 1, column 2, row 8. The text must be in capitals already, as IsLetter
    // takes no others. A missing part stays 0, and whatever follows the digits is ignored.
    Corner c;
    size_t at = 0;
    while (at < text.size() && IsLetter(text[at]))
        ++at;
    // The first letters name a sheet only if a colon follows; otherwise at stays behind them and
    // they are read as the column.
    if (at > 0 && at < text.size() && text[at] == ':') {
        c.sheet = LetterNumber(text.substr(0, at), kMostSheet);
        text.remove_prefix(at + 1);
        at = 0;
        while (at < text.size() && IsLetter(text[at]))
            ++at;
    }
    c.column = LetterNumber(text.substr(0, at), kLastColumn);
    int64_t row = 0;
    for (; at < text.size() && IsDigit(text[at]); ++at)
        row = std::min<int64_t>(row * 10 + (text[at] - '0'), kMostRow);
    c.row = static_cast<int32_t>(std::max<int64_t>(row - 1, 0));
    return c;
}

bool SameName(std::string_view a, std::string_view b) {
    // Names match whole, never by a prefix, and without regard to case.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

}  // namespace

void ParseRangeText(RangeSelection& s, std::string_view text) {
    std::string clean;
    bool started = false;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // Anything before the first letter or digit is skipped, and blanks are dropped throughout,
        // so " =b2 . c3" is read as "B2.C3".
        started = started || std::isalnum(c) != 0;
        if (!started || c == ' ') continue;
        clean.push_back(static_cast<char>(std::toupper(c)));
    }
    s.on = !clean.empty();
    s.first_sheet = s.last_sheet = s.first_column = s.last_column = s.first_row = s.last_row = 0;
    if (!s.on) return;
    const size_t dot = clean.find('.');
    const Corner first = ParseCorner(std::string_view(clean).substr(0, dot));
    // One corner alone is one cell.
    Corner last = first;
    if (dot != std::string::npos) {
        // A run of dots and colons counts as one separator. With nothing behind it the last corner
        // is all zeros, and the rules below extend it from the first.
        const size_t after = clean.find_first_not_of(".:", dot);
        last = ParseCorner(after == std::string::npos ? "" : std::string_view(clean).substr(after));
    }
    s.first_sheet = first.sheet;
    s.first_column = first.column;
    s.first_row = first.row;
    // Each part is mended on its own: "C5.B9" has its last column before its first, so columns 2
    // to 7 are taken, while rows 4 to 8 stand. A last corner without a sheet, as in "B:B2.C9",
    // stays on the first corner's sheet.
    s.last_sheet = last.sheet < first.sheet ? first.sheet : last.sheet;
    s.last_column = last.column < first.column
                        ? std::min(first.column + kDefaultExtent, kLastColumn)
                        : last.column;
    s.last_row = last.row < first.row ? first.row + kDefaultExtent : last.row;
}

void SelectNamedRange(ExcelRun& r, std::string_view name, int32_t first_row, int32_t last_row,
                      int32_t first_column, int32_t last_column) {
    RangeSelection& s = r.out.selection;
    // Without a name from the options no record may match, not even one with an empty name. Until
    // a match turns the selection on, CellInRange accepts every cell; a later match replaces the
    // rectangle.
    if (s.name.empty() || !SameName(name, s.name)) return;
    s.on = true;
    s.first_sheet = 0;
    s.last_sheet = 255;
    s.first_column = first_column;
    s.last_column = last_column;
    s.first_row = first_row;
    s.last_row = last_row;
}

bool CellInRange(const ExcelRun& r, int32_t row, int32_t column, int32_t sheet) {
    const RangeSelection& s = r.out.selection;
    if (!s.on) return true;
    // The bounds are inclusive and in the sheet's own numbering, so the test must be made with the
    // cell's place as read, before EmitCell shifts it.
    if (sheet != 0xFFFF && (sheet < s.first_sheet || sheet > s.last_sheet)) return false;
    return column >= s.first_column && column <= s.last_column && row >= s.first_row &&
           row <= s.last_row;
}

}  // namespace pvx::excel
