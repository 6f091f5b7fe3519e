// Ordinary and special characters of the text.
#include <algorithm>
#include <cstring>

#include "cfb_read.h"
#include "pvx/catalogue.h"
#include "pvx/codepage.h"
#include "pvx/page_unicode.h"
#include "pvx/records.h"
#include "pvx/run.h"
#include "pvx/stream.h"
#include "pvx/warnings.h"
#include "reader_state.h"
#include "records_out.h"
#include "structure.h"
#include "tables.h"
#include "writers.h"

namespace word6::reader {
namespace codes = pvx::codes;
namespace {

// The byte of the Windows character set (code page 1252) that holds a character beyond Latin 1,
// or -1.
int WindowsByteOf(int unicode) {
    // Entry i is the Unicode value of byte 0x80 + i, so 0x2022 at index 21 comes back as 0x95. A 0
    // marks a byte without a character; it can never match, because WriteCharacter asks only about
    // values above 255.
    static constexpr uint16_t kHigh[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == unicode) return 0x80 + i;
    return -1;
}

// A byte of a font whose character set is not Western: carried as its letter in a code page
// of the intermediate format that holds it, or left out when none does. False for the
// Western and symbol sets (and the two-byte ones), whose bytes keep the document's reading.
bool FontSetCharacter(int c) {
    // The character set comes from the font now in force in CharState, not from the run's
    // properties, so the run's font must have been set before its characters are written.
    const int code_page = pvx::WindowsCodePageOfCharset(FontCharset(CharState().font));
    // These three code pages exist under the same numbering of bytes in the intermediate format,
    // so the byte goes out unchanged and needs no detour through Unicode.
    switch (code_page) {
        case 437:
            pvx::CharOut(c, pvx::kCodePage437);
            return true;
        case 850:
            pvx::CharOut(c, pvx::kCodePage850);
            return true;
        case 10000:
            pvx::CharOut(c, pvx::kCodePageMac);
            return true;
        default:
            break;
    }
    // False sends the byte back to WriteCharacter, which goes on to its own hard space test and
    // code page.
    if (!pvx::KnowsWindowsCodePage(code_page)) return false;
    int32_t code = pvx::UnicodeOfWindowsCodePage(code_page, c);
    int page = 0, byte = 0;
    // A no-break space is a code of its own in the output, not a character of a page, so it is
    // caught before the page lookup.
    if (code == 0xA0) {
        pvx::CodeBare(codes::HardSpace);
    } else if (code >= 0 && pvx::PageByteOfUnicode(code, page, byte)) {
        pvx::CharOut(byte, page);
    } else {
        pvx::Warn(pvx::kExitWarningPartial, pvx::why::kCharactersLeftOut);
    }
    // True also after the warning: the byte counts as dealt with, otherwise WriteCharacter would
    // write it again as a Windows character.
    return true;
}

// The run's own character set wins over the document's; 256 selects the Macintosh page and every
// other value the Windows page.
int CodePageOf(const CharacterProperties& c) {
    int chse = c.chse.set ? c.chse.v : Doc().chse;
    return chse == 256 ? pvx::kCodePageMac : pvx::kCodePageWindows;
}

void DateTime(const char* picture) {
    WriteFixedDateTime(picture);
}

// Writes one symbol in its own font between two font changes. The size is read without asking
// whether it is set, which works because DropIfStyles clears only the set mark and leaves the
// value.
void SymbolCharacter(const CharacterProperties& c) {
    SetFont(c.ftcSym.v);
    SetFontSize(c.hps.v);
    const char* face = GetFontEntry(c.ftcSym.v);
    int ch = c.chSym.v;
    // The face name decides how the byte is read. The comparison is exact, so a face spelt
    // otherwise falls through to the Windows page, or to a plain byte for 32 to 127.
    if (std::strcmp(face, "Symbol") == 0)
        pvx::CharOut(ch, pvx::kCodePageSymbol);
    else if (std::strcmp(face, "MS LineDraw") == 0)
        pvx::CharOut(ch, pvx::kCodePage437);
    else if (ch < 32 || ch >= 128)
        pvx::CharOut(ch, pvx::kCodePageWindows);
    else
        pvx::OutByte(ch);
    // The run's font and size are put back so that the text after the symbol does not go on in the
    // symbol font.
    SetFont(c.ftc.v);
    SetFontSize(c.hps.v);
}

// The codes here overlap the ordinary control characters: 14 writes a date here but a column break
// in WriteCharacter. The position is passed by reference because a field can move it.
void WriteSpecialCharacter(int c, int kind, const CharacterProperties& chp,
                           const ParagraphProperties& pap, const SectionProperties& sep,
                           int32_t& position) {
    switch (c) {
        case 1:
            ConvertWord6Picture(chp);
            break;
        case 10:
        case 39:
            DateTime("\x36\x2C\x33\x20\x31\x2C\x34\x20");
            break;
        case 11:
        case 28:
        case 38:
            DateTime("\x37\x3A\x39\x20");
            break;
        case 14:
        case 15:
            DateTime("\x36\x20");
            break;
        case 16:
            DateTime("\x31\x20");
            break;
        case 19:
            // Fields nest through the walks of their results; deeper down a field's result
            // stays as text.
            if (RangeDepth() < kMaxRangeDepth)
                ConvertField(position, kind, sep, pap, chp);
            else
                SkipFieldCode(position);
            break;
        case 22:
        case 23:
            DateTime("\x38\x20");
            break;
        case 24:
        case 25:
            DateTime("\x39\x20");
            break;
        case 27:
            DateTime("\x30\x20");
            break;
        case 29:
            DateTime("\x33\x20\x31\x2C\x34\x20");
            break;
        case 30:
            DateTime("\x32\x2F\x31\x2F\x35\x20");
            break;
        case 33:
            DateTime("\x32\x20");
            break;
        case 34:
            DateTime("\x34\x20");
            break;
        case 35:
            DateTime("\x35\x20");
            break;
        case 36:
        case 37:
            DateTime("\x33\x20");
            break;
        case 40:
            SymbolCharacter(chp);
            break;
        // The rest write nothing here.
        default:
            break;
    }
}

}  // namespace

// Writes exactly 30 parameters, the picture first and zeros after it: 8 characters are followed by
// 22 zeros. Characters past 30 would be dropped; ParseDatePicture flushes at 29, which keeps at
// least one closing zero.
void WriteFixedDateTime(const char* picture) {
    pvx::CodeBegin(codes::DateTime);
    size_t n = std::strlen(picture);
    for (size_t i = 0; i < 30; ++i)
        pvx::ParamHexByteUs(i < n ? static_cast<uint8_t>(picture[i]) : 0);
    pvx::CodeEnd();
}

void WriteCharacter(int kind, int c, const CharacterProperties& chp, const ParagraphProperties& pap,
                    const SectionProperties& sep, int32_t& position) {
    // This test comes before all others, since the same small numbers mean something else in a run
    // marked special.
    if (chp.fSpec.set && chp.fSpec.v) {
        WriteSpecialCharacter(c, kind, chp, pap, sep, position);
        return;
    }
    if (c < 32) {
        switch (c) {
            case 9:
                // The kind of stop reached picks the code: 1 centred, 2 flush right, 3 decimal,
                // anything else a plain advance.
                switch (AdvanceToTabStop(sep, pap)) {
                    case 1:
                        pvx::CodeBare(codes::CenterTabPrefix);
                        pvx::CodeBare(codes::AdvanceToNextStop);
                        break;
                    case 2:
                        Dec(codes::FlushRightBegin, {44, 0, 0});
                        pvx::CodeBare(codes::FlushRightEnd);
                        break;
                    case 3:
                        pvx::CodeBare(codes::DecimalTab);
                        break;
                    default:
                        pvx::CodeBare(codes::AdvanceToNextStop);
                        break;
                }
                return;
            case 14:
                // Inside a table the column break is dropped without a trace; outside, the line
                // tracker starts afresh because the text goes on at the top of a new column.
                if (!pap.fInTable.v) {
                    pvx::CodeBare(codes::ColumnBreak);
                    ResetLineTracker();
                }
                return;
            case 30:
                pvx::CodeBare(codes::HardHyphen);
                return;
            case 31:
                pvx::CodeBare(codes::SoftHyphen);
                return;
            default:
                pvx::CharOut(c, CodePageOf(chp));
                return;
        }
    }
    if (c > 255) {
        // A character of a wide text: the Windows character set holds the punctuation and
        // signs beyond Latin 1; the rest has no code page in the intermediate format.
        int windows = WindowsByteOf(c);
        // For example 0x2022 is found and written as byte 0x95, while 0x03A9 is not in the table
        // and is left out with a warning.
        if (windows < 0) {
            pvx::Warn(pvx::kExitWarningPartial, pvx::why::kCharactersLeftOut);
            return;
        }
        pvx::CharOut(windows, pvx::kCodePageWindows);
        return;
    }
    // Bytes 32 to 127 need no code page and go out as they are, whatever the font's character set.
    if (c < 128) {
        pvx::OutByte(c);
    } else if (CodePageOf(chp) == pvx::kCodePageWindows && FontSetCharacter(c)) {
        // Nothing is left to write: FontSetCharacter has written the byte or warned about it. It
        // is asked only for text in the Windows page, so Macintosh text goes straight to the tests
        // below.
        return;
    } else if (c == 160) {
        pvx::CodeBare(codes::HardSpace);
    } else {
        pvx::CharOut(c, CodePageOf(chp));
    }
}

}  // namespace word6::reader
