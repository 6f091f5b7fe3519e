// Line ends, special spaces and hyphens, characters given with a code page, attributes and
// relative sizes.
#include <cstdint>

#include "pvx/catalogue.h"
#include "pvx/codepage.h"
#include "pvx/exit_code.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "shared/wp6_charsets.h"
#include "writer/handlers.h"
#include "writer/output.h"
#include "writer/writer_run.h"

namespace pvx::wp6::writer {

namespace {

namespace c = codes;

// The pages tried, in order, for a character that has no pair in its own page.
constexpr int kFallbackPages = 7;
constexpr char kBrokenFallback[] =
    "a character's fallback holds a broken record; the rest was left out";

// The on and off fields are the source's codes, attribute is the number written to the output, and
// bit marks the attribute in attribute_bits.
struct AttributeRow {
    int on;
    int off;
    int attribute;
    uint32_t bit;
};
// The bit is 1 shifted left by attribute minus 5: underline, 14, has 1 << 9 = 0x0200. Underline()
// repeats the numbers and bits of rows 11 and 14 as literals, so they must change together.
constexpr AttributeRow kAttributes[] = {
    {c::SuperscriptOn, c::SuperscriptOff, 5, 0x0001},
    {c::SubscriptOn, c::SubscriptOff, 6, 0x0002},
    {c::OutlineOn, c::OutlineOff, 7, 0x0004},
    {c::ItalicOn, c::ItalicOff, 8, 0x0008},
    {c::ShadowOn, c::ShadowOff, 9, 0x0010},
    {c::RedlineOn, c::RedlineOff, 10, 0x0020},
    {c::DoubleUnderlineOn, c::DoubleUnderlineOff, 11, 0x0040},
    {c::BoldOn, c::BoldOff, 12, 0x0080},
    {c::StrikeoutOn, c::StrikeoutOff, 13, 0x0100},
    {c::UnderlineOn, c::UnderlineOff, 14, 0x0200},
    {c::SmallCapsOn, c::SmallCapsOff, 15, 0x0400},
    {c::BlinkOn, c::BlinkOff, 16, 0x0800},
};

// A size has one code for both on and off, so the bit in size_bits is what tells which of the two
// a code means.
struct SizeRow {
    int code;
    int attribute;
    uint8_t bit;
};
constexpr SizeRow kSizes[] = {
    {c::SizeExtraLargeToggle, 0, 0x01}, {c::SizeVeryLargeToggle, 1, 0x02},
    {c::SizeLargeToggle, 2, 0x04},      {c::SizeSmallToggle, 3, 0x08},
    {c::SizeFineToggle, 4, 0x10},
};

// Header and footer lines are counted separately, each only while its own flag is set.
void CountLineEnd() {
    FormatState& s = W().state;
    if (s.counting_header_lines != 0) ++s.header_lines;
    if (s.counting_footer_lines != 0) ++s.footer_lines;
}

// The number goes before the set, the reverse of the parameters: set 1, number 35 gives F0 23 01
// F0.
void WriteCharacter(int set, int number) {
    OutByte(0xF0);
    OutByte(number);
    OutByte(set);
    OutByte(0xF0);
}

// The soft return's blank, unless the output already ends in a break of its own.
void SoftBreak(bool page) {
    // The last byte is taken back only to look at it, so it must be put out again before anything
    // else. With -1 there was none, and the blank is written at once.
    const int last = OutUnbyte();
    if (last == -1) {
        OutByte(0x80);
        return;
    }
    OutByte(last);
    if (last == 0x80 || last == 0x82 || last == 0x84 || last == 0xC7) return;
    // After a hard return (0xCC) only a page break leaves out the blank; a soft return still
    // writes it.
    if (page && last == 0xCC) return;
    OutByte(0x80);
}

// A character of page p through the fallback pages; true when written.
bool WriteThroughPages(int from, int ch) {
    // Each try has two steps: translate the character into the candidate page, then look for a
    // pair there. If either fails, the next page is tried, so the order of kCodePageList decides
    // between several matches.
    for (int i = 0; i < kFallbackPages; ++i) {
        const int page = wp6::kCodePageList[i];
        const int t = CodePageTranslate(from, page, ch);
        int set = 0;
        int number = 0;
        if (t != -1 && TextCharToWp6(page, t, &set, &number) == 0) {
            WriteCharacter(set, number);
            return true;
        }
    }
    return false;
}

// After a written code-page character its fallback is consumed.
void ConsumeFallback() {
    const int b = InByte();
    // A plain byte is the whole fallback and is dropped by having been read; the end of the stream
    // returns here too.
    if (b != kEsc) return;
    if (InByte() != kGs) {
        // The rest of the stream cannot be trusted: the document ends here, written whole.
        NoteWarning(kExitWarningDamaged, kBrokenFallback);
        W().stopped = true;
        return;
    }
    int letters[3];
    for (int& l : letters) {
        l = InByte();
        if (l == -1) return;
    }
    const int code = CodePack(letters[0], letters[1], letters[2]);
    // The fallback is itself a coded character. It is skipped whole, or the same character would
    // be written twice.
    if (code == c::CodePageCharacter || code == c::ExtendedCharacter ||
        code == c::ControlCharacter) {
        CodeSkip();
        return;
    }
    // Another code is no fallback and must be handled normally. The bytes go back last first, so
    // that the next reads give Esc, Gs and the three letters in their old order.
    for (int i = 2; i >= 0; --i)
        UnreadByte(letters[i]);
    UnreadByte(kGs);
    UnreadByte(kEsc);
}

// Null means that the code has no row; the callers then write nothing.
const AttributeRow* AttributeOf(int code, bool on) {
    for (const AttributeRow& row : kAttributes)
        if ((on ? row.on : row.off) == code) return &row;
    return nullptr;
}

// Writes only real changes: turning on what is on, or off what is off, gives no output. Bold on
// gives F2 0C F2 and sets 0x0080; bold off gives F3 0C F3 and clears it.
void SetAttribute(int attribute, uint32_t bit, bool on) {
    FormatState& s = W().state;
    const bool set = (s.attribute_bits & bit) != 0;
    if (on == set) return;
    const int f = on ? 0xF2 : 0xF3;
    OutByte(f);
    OutByte(attribute);
    OutByte(f);
    if (on) {
        s.attribute_bits |= bit;
    } else {
        s.attribute_bits &= ~bit;
    }
}

// Underlining writes double underline while the mode asks for double lines.
void Underline(bool on) {
    if ((W().underline_mode & 1) != 0) {
        SetAttribute(11, 0x0040, on);
    } else {
        SetAttribute(14, 0x0200, on);
    }
}

}  // namespace

// These codes carry nothing that is used, so the record is passed over first and the code alone
// selects the bytes. Line ends that matter to header and footer heights also go through
// CountLineEnd.
void HandleLineEnd(int code) {
    SkipToCodeEnd();
    switch (code) {
        case c::HardSpace:
            OutByte(0x81);
            break;
        case c::SoftHyphen:
            OutByte(0x82);
            break;
        case c::HardHyphen:
            OutByte(0x84);
            break;
        case c::SoftHyphenLineEnd:
            OutByte(0x83);
            break;
        case c::SoftHyphenPageEnd:
            // A hyphen at a page end needs two bytes, the hyphen and then the page break 0xC7.
            OutByte(0x82);
            OutByte(0xC7);
            break;
        case c::HardHyphenLineEnd:
            OutByte(0x84);
            OutByte(0xCF);
            CountLineEnd();
            break;
        case c::HardHyphenPageEnd:
            OutByte(0x84);
            OutByte(0xC7);
            break;
        case c::HardPageBreak:
            OutByte(0xC7);
            break;
        case c::SoftReturn:
        case c::SoftReturnAlt:
            SoftBreak(false);
            CountLineEnd();
            break;
        case c::SoftPageBreak:
            SoftBreak(true);
            break;
        default:
            break;
    }
}

void HandleHardReturn(int /*code*/) {
    Run& w = W();
    // A first field of 1 marks a return that writes nothing, counts no line and leaves indent and
    // spacing as they are.
    if (ReadOptionalDec() == 1) {
        CodeSkip();
        return;
    }
    SkipToCodeEnd();
    OutByte(0xCC);
    w.state.right_indent = 0;
    CountLineEnd();
    // Paragraph spacing ends with the return, so its reset follows 0xCC. Both values are cleared,
    // so the next return writes no second reset.
    if (w.state.space_after != 0 || w.state.space_before != 0) {
        Bytes b;
        b.U16(4).U16(0).U16(1).U32(0);
        WriteFunction(0xD3, 0x0A, 0, b);
        w.state.space_after = 0;
        w.state.space_before = 0;
    }
}

void HandleCodePageCharacter(int /*code*/) {
    const int page = ReadDec();
    const int ch = ReadHex();
    SkipToCodeEnd();
    // An unknown page returns before ConsumeFallback; the fallback stays in the stream and is read
    // as ordinary text. Page 866 is let through even when CodePageIndex does not list it.
    if (page != 866 && CodePageIndex(page) < 0) return;
    int set = 0;
    int number = 0;
    // The character's own page comes first, the fallback pages only after it. If nothing fits, the
    // return leaves the fallback to stand in for the character.
    if (ch >= 0 && TextCharToWp6(page, ch, &set, &number) == 0) {
        WriteCharacter(set, number);
    } else if (ch < 0 || !WriteThroughPages(page, ch)) {
        return;
    }
    ConsumeFallback();
}

// The record lists candidates, best first. The first that can be written through the pages ends
// the loop, a negative value ends the list, and the remaining candidates are skipped.
void HandleExtendedCharacter(int /*code*/) {
    for (;;) {
        const int ch = ReadHex();
        if (ch < 0) break;
        if (WriteThroughPages(437, ch)) break;
    }
    SkipToCodeEnd();
}

// Like HandleExtendedCharacter, but a candidate must have a pair in page 437 itself; the fallback
// pages are not tried.
void HandleControlCharacter(int /*code*/) {
    for (;;) {
        const int ch = ReadHex();
        if (ch < 0) break;
        int set = 0;
        int number = 0;
        if (TextCharToWp6(437, ch, &set, &number) == 0) {
            WriteCharacter(set, number);
            break;
        }
    }
    SkipToCodeEnd();
}

void HandleAttributeOn(int code) {
    if (code == c::UnderlineOn) {
        const int words = ReadOptionalDec();
        int kind = ReadOptionalDec();
        if (kind < 0) kind = 1;
        SkipToCodeEnd();
        // Without the first field the mode in force stays.
        if (words >= 0) {
            // Bit 1 is set when words is 0, bit 0 when kind is 2: fields 0 and 2 give mode 3,
            // fields 1 and 1 give mode 0. The mode has to be stored before Underline(), which
            // picks the attribute by it.
            const int mode = (words == 0 ? 2 : 0) + (kind == 2 ? 1 : 0);
            if (mode != W().underline_mode) WriteUnderlineMode(mode);
        }
        Underline(true);
        return;
    }
    SkipToCodeEnd();
    if (const AttributeRow* row = AttributeOf(code, true))
        SetAttribute(row->attribute, row->bit, true);
}

void HandleAttributeOff(int code) {
    SkipToCodeEnd();
    if (code == c::UnderlineOff) {
        Underline(false);
        return;
    }
    if (const AttributeRow* row = AttributeOf(code, false))
        SetAttribute(row->attribute, row->bit, false);
}

// Only bit 1 reaches the output; bit 0 is kept in underline_mode for Underline(). Mode 3 writes 1,
// mode 1 writes 0. It writes even when the mode is unchanged, so a caller that minds must compare
// first.
void WriteUnderlineMode(int mode) {
    Bytes b;
    b.U16(1).U8((mode & 2) != 0 ? 1 : 0);
    WriteFunction(0xD4, 2, 0, b);
    W().underline_mode = mode;
}

void HandleUnderlineMode(int /*code*/) {
    ReadOptionalDec();
    const int mode = ReadOptionalDec();
    SkipToCodeEnd();
    // A missing mode counts as 0.
    WriteUnderlineMode(mode < 0 ? 0 : mode);
}

void HandleSizeToggle(int code) {
    SkipToCodeEnd();
    FormatState& s = W().state;
    for (const SizeRow& row : kSizes) {
        if (row.code != code) continue;
        // The bit still holds the state before this code, so a clear bit means on. The first
        // SizeLargeToggle writes F2 02 F2 and sets 0x04, the second writes F3 02 F3 and clears it.
        const bool on = (s.size_bits & row.bit) == 0;
        const int f = on ? 0xF2 : 0xF3;
        OutByte(f);
        OutByte(row.attribute);
        OutByte(f);
        s.size_bits = static_cast<uint8_t>(on ? s.size_bits | row.bit : s.size_bits & ~row.bit);
        return;
    }
}

}  // namespace pvx::wp6::writer
