// WordPerfect 6 characters: a character set and a number within it.
//
// Both WordPerfect filters carry the same tables: for each set with one, the bytes of every
// number in the eight code pages below (-1 where a page has no equivalent). The reader turns a
// pair into intermediate-format text (Wp6CharToText); the writer turns a code-page character
// back into a pair (TextCharToWp6).
#pragma once

#include <cstdint>
#include <span>

namespace pvx::wp6 {

// The code pages of the table columns, in column order: 819 is the Windows character set,
// 9999 Macintosh, 9998 the Symbol font. The runtime's translation table knows all but 866, so
// a character written in 866 gets "_" as its code page 437 form.
inline constexpr int kCodePageColumns = 8;
inline constexpr int kCodePageList[kCodePageColumns] = {437, 819, 850, 9999, 8591, 8592, 9998, 866};

struct CharsetRow {
    int16_t number;
    int16_t codes[kCodePageColumns];  // -1: no equivalent in that page
    uint16_t unicode;                 // the character the pair stands for
};

struct CharsetTable {
    int set;
    const CharsetRow* rows;  // ascending by number
    int count;
};

// Sets 1, 3, 4, 5, 6, 7, 8 and 10.
inline constexpr int kCharsetTableCount = 8;
extern const CharsetTable kCharsetTables[kCharsetTableCount];

std::span<const CharsetTable> CharsetTables();
// The row of (set, number), or null when the set has no table or no such row.
const CharsetRow* FindCharsetRow(int set, int number);

// A pair for a byte 0x01-0x20 of the document area (all in set 1).
struct LowChar {
    uint8_t set;
    uint8_t number;
};
// The pair of byte 0x01-0x20; any other byte gives {0, 0}.
LowChar LowCharOf(int byte);
// The same mapping for strings held in single bytes: true and the pair for bytes 0x01-0x20,
// false for any other byte (which such strings drop).
bool CodeCharOf(int byte, LowChar* pair);

// Writes the character of (set, number) to the intermediate output, always behind a
// WpCharacter record naming the pair. 0, or -1 when no text character was written (the caller
// decides what stands in its place).
int Wp6CharToText(int set, int number);

// The pair for character c of code page page: 0 and the pair, or -1 with the outputs left as
// they were.
int TextCharToWp6(int page, int c, int* set, int* number);

}  // namespace pvx::wp6
