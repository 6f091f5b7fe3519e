#include "writer/record_text.h"

#include "pvx/catalogue.h"
#include "pvx/codepage.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "shared/rtf_charset.h"
#include "writer/writer_state.h"

namespace pvx {

namespace {

constexpr int kNoCharacter = -1;

// A control-range glyph of code page 437 as the ANSI character of the same look.
int ControlGlyph(int value) {
    switch (value) {
        case 7:
            return 149;  // bullet
        case 20:
            return 182;  // pilcrow
        case 21:
            return 167;  // section sign
        default:
            return '_';
    }
}

// The character of a CodePageCharacter record in the output character set.
int ForeignCharacter(int page, int byte) {
    const int set = Writer().char_set;
    if ((page == kCodePage850 && set == kRtfPc850) ||
        (page == kCodePageWindows && set == kRtfAnsi) || (page == kCodePageMac && set == kRtfMac)) {
        return byte;
    }
    if (page == kCodePageMac) return CodePageTranslate(kCodePageMac, SelectorCodePage(set), byte);
    return ConvertCodePageChar(page, set, byte);
}

// The code page 437 form behind a CodePageCharacter: a character record, or one plain
// character. A frame or control byte is no fallback and stays for the parameter's reader.
void TakeFallback() {
    if (CodeTakeIf(codes::ExtendedCharacter) == 0) return;
    if (CodeTakeIf(codes::ControlCharacter) == 0) return;
    int byte = InByte();
    if (byte != -1 && byte < 32) UnreadByte(byte);
}

// A record nested in the parameter, its ESC read: the character it stands for, or
// kNoCharacter. The record is consumed through its RS either way.
int NestedCharacter() {
    int gs = InByte();
    if (gs != kGs) {
        if (gs != -1) UnreadByte(gs);
        CodeSkip();
        return kNoCharacter;
    }
    int letters[3];
    for (int& c : letters) {
        c = InByte();
        if (c == -1) return kNoCharacter;
    }
    // The characters themselves are compared, not their code value: a letter outside the
    // code alphabet must not pass for one of these.
    auto is = [&](int code) {
        for (int i = 0; i < 3; ++i) {
            if (letters[i] != CodeLetter(code, i)) return false;
        }
        return true;
    };
    const int set = Writer().char_set;
    if (is(codes::ExtendedCharacter)) {
        int c = ParamHexRead();
        CodeSkip();
        return c < 0 ? kNoCharacter : ConvertCodePageChar(kCodePage437, set, c & 0xFF);
    }
    if (is(codes::CodePageCharacter)) {
        // The PC 437 set reads the code page 437 form that follows.
        if (set == kRtfPc437) {
            CodeSkip();
            return kNoCharacter;
        }
        int page = ParamDecRead();
        int byte = ParamHexRead();
        CodeSkip();
        TakeFallback();
        return byte < 0 ? kNoCharacter : ForeignCharacter(page, byte & 0xFF);
    }
    if (is(codes::ControlCharacter)) {
        int c = ParamHexRead();
        CodeSkip();
        if (c >= 1 && c <= 31) return ControlGlyph(c);
        return c < 0 ? kNoCharacter : c & 0xFF;
    }
    CodeSkip();
    return kNoCharacter;
}

}  // namespace

int ReadRecordText(char* buffer, int char_limit, int byte_limit, int keep_high) {
    int chars = 0;
    int bytes = 0;
    auto room = [&](int length) { return chars < char_limit - 1 && bytes + length < byte_limit; };
    auto store = [&](int c) {
        if (c >= 128 && keep_high != 1) {
            if (!room(4)) return;
            static constexpr char kHex[] = "0123456789abcdef";
            buffer[bytes++] = '\\';
            buffer[bytes++] = '\'';
            buffer[bytes++] = kHex[(c >> 4) & 15];
            buffer[bytes++] = kHex[c & 15];
        } else {
            if (!room(1)) return;
            buffer[bytes++] = static_cast<char>(c);
        }
        ++chars;
    };
    if (byte_limit >= 1) buffer[0] = '\0';
    for (;;) {
        int byte = InByte();
        if (byte == -1 || byte == kUs) break;
        if (byte == kRs) {
            UnreadByte(byte);
            break;
        }
        if (byte == kEsc) {
            int c = NestedCharacter();
            if (c == kNoCharacter) continue;
            if (c <= 0 || c == ' ') c = '_';
            store(c);
            continue;
        }
        // Control bytes have no place in a text; the frame bytes are handled above.
        if (byte >= 32) store(byte);
    }
    if (byte_limit >= 1) buffer[bytes] = '\0';
    return chars;
}

int SkipRecordParam() {
    int level = 0;
    bool first = true;
    for (;;) {
        int byte = InByte();
        if (byte == -1) return first ? -1 : 0;
        if (byte == kEsc) ++level;
        if (byte == kUs && level == 0) return 0;
        if (byte == kRs) {
            if (level == 0) {
                UnreadByte(byte);
                return first ? -1 : 0;
            }
            --level;
        }
        first = false;
    }
}

}  // namespace pvx
