// Code pages of document text, and the character escapes of the intermediate format.
//
// Text in the intermediate format is code page 437. A "from" filter that reads another code
// page writes each character with CharOut: a CodePageCharacter record naming the page and the
// byte, then the character's code page 437 form. A "to" filter that knows CodePageCharacter
// takes the byte straight into its own code page (ReadForeignChar) and skips the 437 form;
// one that does not simply reads the 437 form.
#pragma once

#include <cstdint>

namespace pvx {

// The code page numbers the translation table knows, in column order.
inline constexpr int kCodePage437 = 437;      // IBM PC; the intermediate format's text
inline constexpr int kCodePageMac = 9999;     // Macintosh Roman (0xDB the currency sign)
inline constexpr int kCodePage850 = 850;      // IBM PC multilingual
inline constexpr int kCodePageWindows = 819;  // the Windows character set (code page 1252)
inline constexpr int kCodePageLatin1 = 8591;  // ISO 8859-1
inline constexpr int kCodePageSymbol = 9998;  // the Symbol font
inline constexpr int kCodePageLatin2 = 8592;  // ISO 8859-2
inline constexpr int kCodePage9997 = 9997;    // seven characters of their own, bytes 1-7
inline constexpr int kCodePage852 = 852;      // IBM PC Latin 2; the later runtime only
inline constexpr int kCodePage1250 = 1250;    // Windows Central European; later runtime only

// One edition of the translation table. Each row is one character: its byte in each column's
// code page, and whether the character exists there. A cell where it does not exist holds a
// replacement byte for that code page (a base letter, "+" for a box corner, ...) or 0.
class CodePageTable {
  public:
    // 275 rows over the first eight code pages.
    static const CodePageTable& Standard();
    // The Tarnly Pro writer's edition: 277 rows, and 852 and 1250 as well.
    static const CodePageTable& Later();
    // The edition of the runtime this filter carries.
    static const CodePageTable& ForThisFilter();

    int RowCount() const { return row_count_; }
    int ColumnCount() const { return column_count_; }
    // The column of a code page number, or -1 when this edition does not know it.
    int ColumnOf(int code_page) const;
    // The byte of a row in a column, and whether the row's character exists there. Both
    // answer 0 / false outside the table.
    int Cell(int row, int column) const;
    bool Available(int row, int column) const;
    // c from code page `from` in code page `to`, or -1 (CodePageTranslate).
    int Translate(int from, int to, int c) const;

    constexpr CodePageTable(const uint8_t* rows, int row_count, int row_size, int column_count,
                            int mask_offset, int mask_bytes)
        : rows_(rows),
          row_count_(row_count),
          row_size_(row_size),
          column_count_(column_count),
          mask_offset_(mask_offset),
          mask_bytes_(mask_bytes) {}

  private:
    uint32_t Mask(int row) const;

    const uint8_t* rows_;
    int row_count_;
    int row_size_;
    int column_count_;
    int mask_offset_;
    int mask_bytes_;
};

// The column of a code page in this filter's table (0-7; 0-9 in the later runtime), or -1.
int CodePageIndex(int code_page);
// c from one code page in another: unchanged between equal pages, and for 32-127 unless the
// Symbol font or code page 9997 is involved; otherwise the target byte of the first row that
// holds c in the source page (a replacement when the character is missing there); -1 when
// a page is unknown, no row holds c, or c is no byte at all.
int CodePageTranslate(int from, int to, int c);

// The two-byte code pages of Windows (932 Japanese, 936 and 950 Chinese, 949 and 1361 Korean):
// a byte below 128 is a character of its own, a lead byte and the byte behind it make one
// character, and none of them is in the table above.
bool IsDoubleByteCodePage(int code_page);
// Whether a byte begins a two-byte character of the code page.
bool IsLeadByte(int code_page, int byte);

// Writes one document character of a code page. For a page other than 437 a
// CodePageCharacter record with the page and the byte comes first; then the code page 437
// form: 32-127 as itself, 128-255 as ExtendedCharacter, 1-31 as ControlCharacter, and "_"
// for 0 or a character with no 437 form. Returns 0.
int CharOut(int c, int code_page);

// Called right after the code of a CodePageCharacter record has been read: reads its page
// and byte, consumes the rest of the record and the 437 form behind it, and returns the
// character in the target page (from the 437 form when the byte does not translate), or -1.
// The first argument (the code just read) is not used.
int ReadForeignChar(int ignored, int target);
// The second half of ReadForeignChar, for a caller that has read the page and the byte
// itself: c of page `source` in page `target`, else the 437 form that follows, or -1.
int TranslateForeignChar(int c, int source, int target);
// Skips the code page 437 form behind a CodePageCharacter record: an ExtendedCharacter or
// ControlCharacter record, or one plain character (a record or control byte stays unread).
// Returns 0.
int SkipCharFallback();

}  // namespace pvx
