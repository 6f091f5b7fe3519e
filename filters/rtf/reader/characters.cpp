/*
 * Writes characters that need more than a plain byte, as a rule as a record naming the original
 * byte and its code page, followed by a code page 437 form. Running text enters through
 * WriteDocumentByte, which flushes pending changes and then lets double-byte text, line drawing
 * and the text's code page claim the byte, in that order, before r.charset decides. Names cannot
 * hold records, so AppendCarried packs a foreign character into three bytes that the stored-text
 * writers unpack through ReadCarried. Both sides depend on the order of kCarriedPages.
 */
#include "reader/characters.h"

#include <iterator>

#include "pvx/catalogue.h"
#include "pvx/char_widths.h"
#include "pvx/codepage.h"
#include "pvx/stream.h"
#include "reader/code_pages.h"
#include "reader/double_byte.h"
#include "reader/line_layout.h"
#include "reader/pending.h"
#include "reader/record_out.h"
#include "reader/tokenizer.h"
#include "reader/unicode.h"
#include "shared/rtf_charset.h"
#include "shared/rtf_keywords.h"

namespace pvx::rtf {
namespace {

struct SpecialRow {
    int id;
    int windows;  // the byte in the Windows and PC sets
    int mac;      // the byte in the Macintosh set
};

constexpr SpecialRow kSpecials[] = {
    {kw::kLquote, 145, 212},    {kw::kRquote, 146, 213}, {kw::kLdblquote, 147, 210},
    {kw::kRdblquote, 148, 211}, {kw::kBullet, 149, 165}, {kw::kEndash, 150, 208},
    {kw::kEmdash, 151, 209},
};

// The byte of \'hh. A character that is no hexadecimal digit is given back and ends the
// escape: -1 when not even the first digit came, else the first digit's value alone.
int ReadEscapedByte() {
    int high = NextRtfByte();
    if (HexDigitValue(high) < 0) {
        if (high != -1) UnreadByte(high);
        return -1;
    }
    int low = NextRtfByte();
    if (HexDigitValue(low) < 0) {
        if (low != -1) UnreadByte(low);
        return HexDigitValue(high);
    }
    return HexDigitValue(high) * 16 + HexDigitValue(low);
}

// Most callers write the character first, so the soft break falls behind it. A blank may overhang
// the limit: its width is added, but the break waits for a later character that is not a blank.
void CheckLineFull(RtfReader& r, int c) {
    r.doc.line_width += CharWidth(c);
    if (r.doc.line_width > r.doc.line_width_limit && c != ' ') SoftLineBreak(r);
}

// The code pages a carried character may come from, in the order of their mark numbers.
constexpr int kCarriedPages[] = {kCodePageWindows, kCodePageLatin2, kCodePageSymbol, kCodePageMac,
                                 kCodePage850,     kCodePage437,    kCodePage9997};
// Marks run from 1 to this count, 7. Reordering the table changes the meaning of every mark
// already stored in a name, while a page added at the end leaves the old marks valid.
constexpr int kCarriedPageCount = static_cast<int>(std::size(kCarriedPages));

// The byte's CodePageCharacter (none in the PC set) and its code page 437 form. Returns the
// 437 character written, or -1 for a Macintosh byte, which CharOut writes whole.
int WriteCharsetForms(int charset, int byte) {
    switch (charset) {
        case kRtfCharsetMac:
            CharOut(byte, kCodePageMac);
            return -1;
        case kRtfCharsetPc:
            break;
        default:
            CodeBegin(codes::CodePageCharacter);
            ParamDecWord(RtfCharsetCodePage(charset));
            ParamHexByteUs(byte);
            CodeEnd();
            break;
    }
    // The 437 form is split by range: 128 and above or below 32 must travel inside a record, and
    // only 32 to 127 may stand as a raw byte in the stream.
    int c = CharToPc437(byte, charset);
    if (c >= 128) {
        HexByteRecord(codes::ExtendedCharacter, c);
    } else if (c < 32) {
        HexByteRecord(codes::ControlCharacter, c);
    } else {
        OutByte(c);
    }
    return c;
}

// A carried character's records; returns the code page 437 character they end with, for
// the width.
int WriteCarriedForms(int page, int byte) {
    if (page == kCodePageWindows) {
        if (byte >= 32 && byte < 127) {
            OutByte(byte);
            return byte;
        }
        return WriteCharsetForms(kRtfCharsetWindows, byte);
    }
    CharOut(byte, page);
    // CharOut has already written the character; this translation serves the width alone. A result
    // outside 32 to 255 has no usable width, so the character counts as an x.
    int c = CodePageTranslate(page, kCodePage437, byte);
    return c >= 32 && c <= 255 ? c : 'x';
}

// The carried character at p (its mark), or false when the mark is cut short.
bool ReadCarried(const char* p, int& page, int& byte) {
    int index = static_cast<unsigned char>(p[1]);
    // The index is tested first: when the text ends right after the mark, p[1] is the terminator,
    // the index is 0 and p[2] is never read.
    if (index < 1 || index > kCarriedPageCount || p[2] == '\0') return false;
    page = kCarriedPages[index - 1];
    byte = static_cast<unsigned char>(p[2]);
    return true;
}

}  // namespace

void WriteCharsetByte(RtfReader& r, int byte, bool measure) {
    int c = WriteCharsetForms(r.charset, byte);
    // A Macintosh byte has no 437 character to measure and counts as an x, even when measure is
    // false.
    if (c < 0) {
        CheckLineFull(r, 'x');
    } else if (measure) {
        CheckLineFull(r, c);
    }
}

void WriteCarriedCharacter(RtfReader& r, int page, int byte, bool measure) {
    if (!measure) {
        WriteCarriedForms(page, byte);
        return;
    }
    // Stored texts return above without this flush, since they are written as part of a record and
    // a pending change must not land inside it.
    FlushIfPending(r);
    if (page == kCodePageWindows && byte >= 32 && byte < 127) {
        // A plain byte is measured before it is written, unlike the record forms below, which are
        // written first and counted afterwards.
        MeasureBeforeWriting(r, byte);
        OutByte(byte);
        return;
    }
    CheckLineFull(r, WriteCarriedForms(page, byte));
}

bool AppendCarried(char* text, int& length, int capacity, int page, int byte) {
    int index = 0;
    while (index < kCarriedPageCount && kCarriedPages[index] != page)
        ++index;
    // A zero byte is refused because it would end the stored text early; for the same reason the
    // mark's page number starts at 1. Byte 177 of Latin-2, the second page, is stored as 1, 2,
    // 177.
    if (index == kCarriedPageCount || byte <= 0 || byte > 255) return false;
    // Three bytes and the terminator must fit: with a capacity of 32, a length of 28 still takes
    // the character and 29 does not. Nothing is written before this test, so a refused character
    // leaves the text whole.
    if (length + kCarriedLength + 1 > capacity) return false;
    text[length++] = kCarriedMark;
    text[length++] = static_cast<char>(index + 1);
    text[length++] = static_cast<char>(byte);
    text[length] = '\0';
    return true;
}

void WriteNameParameter(int charset, const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        int c = static_cast<unsigned char>(*p);
        int page = 0;
        int byte = 0;
        // The mark is itself a control byte, so this test has to come before the one for bytes
        // below 32. A mark that is cut short falls through to that branch and goes out as a
        // control character.
        if (c == kCarriedMark && ReadCarried(p, page, byte)) {
            WriteCarriedForms(page, byte);
            p += kCarriedLength - 1;
        } else if (c >= 32 && c < 127) {
            OutByte(c);
        } else if (c < 32) {
            // A control byte is no character of a set; it travels as itself.
            HexByteRecord(codes::ControlCharacter, c);
        } else {
            WriteCharsetForms(charset, c);
        }
    }
    OutByte(kUs);
}

void WriteDocumentByte(RtfReader& r, bool from_escape, int byte) {
    FlushIfPending(r);
    if (from_escape) {
        // The byte passed in is ignored for an escape. When no hexadecimal digit follows, nothing
        // is written, though the flush above has already happened.
        byte = ReadEscapedByte();
        if (byte < 0) return;
    }
    const int code_page = TextCodePage(r);
    if (DropDoubleByteCharacter(r, code_page, byte)) return;
    // Line drawing is settled before the code page is asked, because DecodeTextByte could
    // otherwise claim the same bytes as letters of a declared page.
    if (r.chars.line_draw && byte >= 176 && byte <= 223) {
        HexByteRecord(codes::ExtendedCharacter, byte);
        return;
    }
    int page = 0;
    int carried = 0;
    switch (DecodeTextByte(r, code_page, byte, page, carried)) {
        case PageByte::kCarried:
            WriteCarriedCharacter(r, page, carried, true);
            return;
        case PageByte::kNoPage:
            NoteUncarriedCharacter(r);
            return;
        case PageByte::kAsItself:
            break;
    }
    WriteCharsetByte(r, byte, true);
}

bool AppendTextByte(RtfReader& r, int code_page, int byte, char* text, int& length, int capacity) {
    int page = 0;
    int carried = 0;
    switch (DecodeTextByte(r, code_page, byte, page, carried)) {
        case PageByte::kCarried:
            // DecodeTextByte carries characters only when the document is in the Windows set, so a
            // character of the Windows page can be stored as one plain byte instead of a
            // three-byte mark.
            if (page == kCodePageWindows) break;
            return AppendCarried(text, length, capacity, page, carried);
        case PageByte::kNoPage:
            NoteUncarriedCharacter(r);
            return false;
        case PageByte::kAsItself:
            carried = byte;
            break;
    }
    if (length + 2 > capacity) return false;
    text[length++] = static_cast<char>(carried);
    text[length] = '\0';
    return true;
}

void WriteEscapedText(RtfReader& r, const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        int c = static_cast<unsigned char>(*p);
        int page = 0;
        int byte = 0;
        if (c == kCarriedMark && ReadCarried(p, page, byte)) {
            WriteCarriedCharacter(r, page, byte, false);
            p += kCarriedLength - 1;
            continue;
        }
        // The tests run left to right and stop at the terminator, so a text ending in a lone
        // backslash is not read past its end. For \'e9 the byte is 14 * 16 + 9 = 233, and p moves
        // over the other three characters.
        if (c == '\\' && p[1] == '\'' && HexDigitValue(p[2]) >= 0 && HexDigitValue(p[3]) >= 0) {
            c = HexDigitValue(p[2]) * 16 + HexDigitValue(p[3]);
            p += 3;
        } else if (c >= 32 && c < 127) {
            OutByte(c);
            continue;
        }
        WriteCharsetByte(r, c, false);
    }
}

void WriteTextBytes(RtfReader& r, std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        int c = static_cast<unsigned char>(text[i]);
        int page = 0;
        int byte = 0;
        if (c == kCarriedMark && i + kCarriedLength <= text.size()) {
            // A string_view need not end in a zero, which ReadCarried relies on, so the three
            // bytes are copied and terminated first.
            const char mark[] = {text[i], text[i + 1], text[i + 2], '\0'};
            if (ReadCarried(mark, page, byte)) {
                WriteCarriedCharacter(r, page, byte, false);
                i += kCarriedLength - 1;
                continue;
            }
        }
        if (c >= 32 && c < 127) {
            OutByte(c);
        } else {
            WriteCharsetByte(r, c, false);
        }
    }
}

bool ReadUnicodeIntoName(RtfReader& r, const ControlWordArea& word, std::string& name,
                         size_t most) {
    std::string_view letters(word.letters, static_cast<size_t>(word.length));
    if (word.overlong || (letters != "u" && letters != "uc")) return false;
    if (letters == "uc") {
        SetUnicodeSkip(r);
        return true;
    }
    int page = 0;
    int byte = 0;
    // The keyword is consumed even when it yields no character to carry; true tells the caller
    // that the word is dealt with, not that the name grew.
    if (ReadUnicodeKeyword(r, page, byte) != UnicodeResult::kCarried) return true;
    if (page == kCodePageWindows) {
        if (name.size() < most) name.push_back(static_cast<char>(byte));
        return true;
    }
    char carried[kCarriedLength + 1];
    int length = 0;
    // A mark goes in whole or not at all. With a limit of 255, a name of 252 bytes still takes
    // one, while at 253 only a character of the Windows page fits.
    if (name.size() + kCarriedLength <= most &&
        AppendCarried(carried, length, sizeof carried, page, byte)) {
        name.append(carried, static_cast<size_t>(length));
    }
    return true;
}

int SetCharacterSet(RtfReader& r, int id, int) {
    SkipRtfDelimiter();
    RtfKeyboardCodePage();
    switch (id) {
        case kw::kPc:
            r.charset = kRtfCharsetPc;
            break;
        case kw::kPca:
            r.charset = kRtfCharsetPcMultilingual;
            break;
        case kw::kMac:
            r.charset = kRtfCharsetMac;
            break;
        default:
            r.charset = kRtfCharsetWindows;
            break;
    }
    return 0;
}

int SpecialCharacter(RtfReader& r, int id, int) {
    SkipRtfDelimiter();
    // An id that is not in the table writes nothing and flushes nothing.
    for (const SpecialRow& row : kSpecials) {
        if (row.id != id) continue;
        // The byte names the character in the reader's own set, whatever page the text is in.
        FlushIfPending(r);
        WriteCharsetByte(r, r.charset == kRtfCharsetMac ? row.mac : row.windows, true);
        break;
    }
    return 0;
}

}  // namespace pvx::rtf
