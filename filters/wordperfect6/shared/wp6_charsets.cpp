/*
 * Translates between WordPerfect character pairs (set, number) and code-page characters, using one
 * table per set. Towards text, a pair is found by binary search and written in the first code page
 * that has it; towards WordPerfect, the tables are scanned row by row for a character in one
 * page's column. The low bytes of the document area map through a small array of their own.
 */
#include "shared/wp6_charsets.h"

#include <algorithm>
#include <iterator>

#include "pvx/catalogue.h"
#include "pvx/codepage.h"
#include "pvx/records.h"
#include "pvx/stream.h"

namespace pvx::wp6 {
namespace {

// The set 1 numbers of the document area's bytes 0x01 to 0x20.
constexpr uint8_t kLowNumbers[32] = {35, 34, 37, 36, 31, 30, 27, 33, 29, 77, 76,
                                     39, 38, 45, 41, 40, 47, 43, 49, 57, 56, 81,
                                     80, 83, 82, 63, 62, 71, 70, 67, 73, 23};

// The writer searches the sets in this order.
constexpr int kSearchOrder[kCharsetTableCount] = {1, 3, 4, 5, 6, 7, 8, 10};

void ControlCharacter(int value) {
    CodeBegin(codes::ControlCharacter);
    ParamHexByte(value, 1);
    CodeEnd();
}

const CharsetTable* TableOf(int set) {
    for (const CharsetTable& t : CharsetTables()) {
        if (t.set == set) return &t;
    }
    return nullptr;
}

}  // namespace

std::span<const CharsetTable> CharsetTables() {
    return {kCharsetTables, std::size(kCharsetTables)};
}

const CharsetRow* FindCharsetRow(int set, int number) {
    const CharsetTable* t = TableOf(set);
    if (t == nullptr) return nullptr;
    const CharsetRow* end = t->rows + t->count;
    // The binary search depends on the rows ascending by number; a row out of order could be
    // missed.
    const CharsetRow* row = std::lower_bound(
        t->rows, end, number, [](const CharsetRow& r, int n) { return r.number < n; });
    return row != end && row->number == number ? row : nullptr;
}

LowChar LowCharOf(int byte) {
    if (byte < 0x01 || byte > 0x20) return {0, 0};
    // Byte 0x01 gives number 35 and byte 0x20 gives number 23.
    return {1, kLowNumbers[byte - 1]};
}

bool CodeCharOf(int byte, LowChar* pair) {
    if (byte < 0x01 || byte > 0x20) return false;
    *pair = LowCharOf(byte);
    return true;
}

int Wp6CharToText(int set, int number) {
    // The record goes out before the set is examined, so the pair is preserved even when -1 is
    // returned.
    CodeBegin(codes::WpCharacter);
    ParamDecWord(set);
    ParamDecWord(number & 0xFFFF);
    CodeEnd();
    switch (set) {
        case 0:
            if (number < 32 || number > 127) return -1;
            OutByte(number);
            return 0;
        case 12:
            if (number < 32) {
                ControlCharacter(number);
            } else if (number <= 127) {
                OutByte(number);
            } else {
                CharOut(number, kCodePageWindows);
            }
            return 0;
        case 2:
        case 9:
        case 11:
        case 13:
        case 14:
            return -1;
        default:
            break;
    }
    if (set >= 15) return 0;
    const CharsetRow* row = FindCharsetRow(set, number);
    if (row == nullptr) return -1;
    // The column order is the order of preference: a character present in both 437 and 819 is
    // written as 437.
    for (int column = 0; column < kCodePageColumns; ++column) {
        int value = row->codes[column];
        if (value == -1) continue;
        if (value < 32) {
            ControlCharacter(value);
        } else {
            CharOut(value, kCodePageList[column]);
        }
        return 0;
    }
    return -1;
}

int TextCharToWp6(int page, int c, int* set, int* number) {
    const int* at = std::find(std::begin(kCodePageList), std::end(kCodePageList), page);
    if (at == std::end(kCodePageList)) return -1;
    const auto column = static_cast<size_t>(at - std::begin(kCodePageList));
    // Page 437 characters 32 to 126 are their own numbers in set 0, which has no table: 'A' gives
    // set 0, number 65.
    if (page == kCodePage437 && c >= 32 && c <= 126) {
        *set = 0;
        *number = c;
        return 0;
    }
    // A character found in several sets gets the pair of the first set in the search order.
    for (int s : kSearchOrder) {
        const CharsetTable* t = TableOf(s);
        if (t == nullptr) continue;
        for (int i = 0; i < t->count; ++i) {
            if (t->rows[i].codes[column] == c) {
                *set = s;
                *number = t->rows[i].number;
                return 0;
            }
        }
    }
    return -1;
}

}  // namespace pvx::wp6
