#include "reader/unicode.h"

#include <algorithm>

#include "pvx/codepage.h"
#include "pvx/stream.h"
#include "reader/characters.h"
#include "reader/double_byte.h"
#include "reader/tokenizer.h"
#include "shared/rtf_page_unicode.h"

namespace pvx::rtf {
namespace {

// Stand-ins are at most a few characters; a larger count is taken as this.
constexpr int32_t kMostStandIns = 16;

struct UnicodeByte {
    int32_t code;
    int byte;
};

// The characters of the Windows character set between 0x80 and 0x9F.
constexpr UnicodeByte kWindowsExtras[] = {
    {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
    {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
    {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95},
    {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
    {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F},
};

// The keyword's number: an optional sign and digits, held within 32 bits; a blank behind
// it is consumed, anything else given back. False when no digit came.
bool ReadSignedNumber(int32_t& value) {
    int c = NextRtfByte();
    bool negative = c == '-';
    if (negative) c = NextRtfByte();
    bool digits = false;
    value = 0;
    for (; IsDigit(c); c = NextRtfByte()) {
        digits = true;
        value = std::min<int32_t>(value * 10 + (c - '0'), 10000000);
    }
    if (c != kBlank && c != -1) UnreadByte(c);
    if (negative) value = -value;
    return digits;
}

// Skips `count` stand-in characters: a plain byte, a \'hh escape or a control word each. A
// brace ends the stand-in early: it belongs to the group structure.
void SkipStandIn(RtfReader& r, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        int c = NextRtfByte();
        if (c == -1) return;
        if (c == '{' || c == '}') {
            UnreadByte(c);
            return;
        }
        if (c != '\\') continue;
        int next = NextRtfByte();
        if (next == '\'') {
            for (int digit = 0; digit < 2; ++digit) {
                int h = NextRtfByte();
                if (HexDigitValue(h) < 0) {
                    if (h != -1) UnreadByte(h);
                    break;
                }
            }
        } else if (IsLetter(next)) {
            UnreadByte(next);
            ReadWordLetters(r.word, NextRtfByte);
            int after = DropParameterDigits();
            if (after != kBlank && after != -1) UnreadByte(after);
        }
    }
}

}  // namespace

int WindowsByteOfUnicode(int32_t code) {
    if ((code >= 32 && code < 127) || (code >= 0xA0 && code <= 0xFF)) return code;
    for (const UnicodeByte& e : kWindowsExtras) {
        if (e.code == code) return e.byte;
    }
    return -1;
}

bool CarriedPageOf(int32_t code, int& page, int& byte) {
    if (int windows = WindowsByteOfUnicode(code); windows >= 0) {
        page = kCodePageWindows;
        byte = windows;
        return true;
    }
    const UnicodePageByte* begin = kUnicodePageBytes;
    const UnicodePageByte* end = kUnicodePageBytes + kUnicodePageByteCount;
    const UnicodePageByte* at = std::lower_bound(
        begin, end, code, [](const UnicodePageByte& e, int32_t c) { return e.code < c; });
    if (at == end || at->code != code) return false;
    page = at->page;
    byte = at->byte;
    return true;
}

UnicodeResult ReadUnicodeKeyword(RtfReader& r, int& page, int& byte) {
    int32_t code;
    if (!ReadSignedNumber(code)) return UnicodeResult::kNoNumber;
    if (code < 0) code += 65536;  // writers give characters above 32767 as negative numbers
    SkipStandIn(r, r.chars.unicode_skip);
    if (CarriedPageOf(code, page, byte)) return UnicodeResult::kCarried;
    NoteUncarriedCharacter(r);
    return UnicodeResult::kDropped;
}

void ReadUnicodeCharacter(RtfReader& r) {
    int page = 0;
    int byte = 0;
    if (ReadUnicodeKeyword(r, page, byte) == UnicodeResult::kCarried)
        WriteCarriedCharacter(r, page, byte, true);
}

void SetUnicodeSkip(RtfReader& r) {
    int32_t count;
    if (ReadSignedNumber(count))
        r.chars.unicode_skip = std::clamp<int32_t>(count, 0, kMostStandIns);
}

}  // namespace pvx::rtf
