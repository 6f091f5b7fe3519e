#include "reader/unicode.h"

#include <algorithm>

#include "pvx/codepage.h"
#include "pvx/page_unicode.h"
#include "pvx/stream.h"
#include "reader/characters.h"
#include "reader/double_byte.h"
#include "reader/tokenizer.h"

namespace pvx::rtf {
namespace {

// Stand-ins are at most a few characters; a larger count is taken as this.
constexpr int32_t kMostStandIns = 16;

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

UnicodeResult ReadUnicodeKeyword(RtfReader& r, int& page, int& byte) {
    int32_t code;
    if (!ReadSignedNumber(code)) return UnicodeResult::kNoNumber;
    if (code < 0) code += 65536;  // writers give characters above 32767 as negative numbers
    SkipStandIn(r, r.chars.unicode_skip);
    if (PageByteOfUnicode(code, page, byte)) return UnicodeResult::kCarried;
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
