// The translation table's editions, code page columns and the translation of one character.
#include "codepage_table_internal.h"
#include "pvx/codepage.h"
#include "pvx/filter.h"

namespace pvx {
namespace {

// Column order of both editions; the later one adds the last two.
constexpr int kColumnPages[detail::kCodePageColumnsLater] = {
    kCodePage437,    kCodePageMac,    kCodePage850,  kCodePageWindows, kCodePageLatin1,
    kCodePageSymbol, kCodePageLatin2, kCodePage9997, kCodePage852,     kCodePage1250};

constexpr CodePageTable kStandard(&detail::kCodePageTableStandard[0][0],
                                  detail::kCodePageRowsStandard, detail::kCodePageRowSizeStandard,
                                  detail::kCodePageColumnsStandard,
                                  detail::kCodePageMaskOffsetStandard, 1);
constexpr CodePageTable kLater(&detail::kCodePageTableLater[0][0], detail::kCodePageRowsLater,
                               detail::kCodePageRowSizeLater, detail::kCodePageColumnsLater,
                               detail::kCodePageMaskOffsetLater, 4);

// Pages whose bytes 32-127 are not ASCII: every byte of them goes through the table.
bool IsSymbolic(int code_page) {
    return code_page == kCodePageSymbol || code_page == kCodePage9997;
}

}  // namespace

const CodePageTable& CodePageTable::Standard() {
    return kStandard;
}
const CodePageTable& CodePageTable::Later() {
    return kLater;
}

const CodePageTable& CodePageTable::ForThisFilter() {
    return ThisFilter().later_runtime ? kLater : kStandard;
}

int CodePageTable::ColumnOf(int code_page) const {
    for (int column = 0; column < column_count_; ++column) {
        if (kColumnPages[column] == code_page) return column;
    }
    return -1;
}

uint32_t CodePageTable::Mask(int row) const {
    const uint8_t* mask = rows_ + row * row_size_ + mask_offset_;
    uint32_t value = 0;
    for (int i = 0; i < mask_bytes_; ++i)
        value |= static_cast<uint32_t>(mask[i]) << (8 * i);
    return value;
}

int CodePageTable::Cell(int row, int column) const {
    if (row < 0 || row >= row_count_ || column < 0 || column >= column_count_) return 0;
    return rows_[row * row_size_ + column];
}

bool CodePageTable::Available(int row, int column) const {
    if (row < 0 || row >= row_count_ || column < 0 || column >= column_count_) return false;
    return (Mask(row) >> column) & 1;
}

int CodePageTable::Translate(int from, int to, int c) const {
    // Only bytes are characters; -1 is the readers' "missing" and must not pass as 0xFF.
    if (c < 0 || c > 255) return -1;
    if (from == to) return c;
    if (c >= 32 && c <= 127 && !IsSymbolic(from) && !IsSymbolic(to)) return c;
    int source = ColumnOf(from);
    int target = ColumnOf(to);
    if (source < 0 || target < 0) return -1;
    // The first row wins: where glyph equivalents share a byte, the earlier row is the
    // character's own.
    for (int row = 0; row < row_count_; ++row) {
        const uint8_t* cells = rows_ + row * row_size_;
        if (cells[source] == c && ((Mask(row) >> source) & 1)) return cells[target];
    }
    return -1;
}

int CodePageIndex(int code_page) {
    return CodePageTable::ForThisFilter().ColumnOf(code_page);
}

int CodePageTranslate(int from, int to, int c) {
    return CodePageTable::ForThisFilter().Translate(from, to, c);
}

}  // namespace pvx
