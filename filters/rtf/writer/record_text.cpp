#include "writer/record_text.h"

#include "pvx/catalogue.h"
#include "pvx/codepage.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "shared/rtf_charset.h"
#include "writer/characters.h"
#include "writer/writer_state.h"

namespace pvx {

namespace {

// The code page 437 glyphs of the control range that a name can show, by the Windows
// character of the same look: bullet, pilcrow and section sign. Others show as "_".
int ControlGlyph(int value) {
    switch (value) {
        case 7:
            return 149;
        case 20:
            return 182;
        case 21:
            return 167;
        default:
            return 0;
    }
}

TextChar ControlCharOf(int value) {
    if (value >= 1 && value <= 31) {
        const int glyph = ControlGlyph(value);
        return glyph == 0 ? TextChar{} : OutputCharOf(kCodePageWindows, glyph);
    }
    return {static_cast<uint8_t>(value & 0xFF), 0};
}

bool IsCode(const int (&letters)[3], int code) {
    for (int i = 0; i < 3; ++i) {
        if (letters[i] != CodeLetter(code, i)) return false;
    }
    return true;
}

// The character of a record nested in the parameter, its ESC read; false when it stands for
// none. The record is consumed through its RS either way.
bool NestedCharacter(TextChar& out) {
    int gs = InByte();
    if (gs != kGs) {
        if (gs != -1) UnreadByte(gs);
        CodeSkip();
        return false;
    }
    int letters[3];
    for (int& c : letters) {
        c = InByte();
        if (c == -1) return false;
    }
    // The characters themselves are compared, not their code value: a letter outside the
    // code alphabet must not pass for one of these.
    if (IsCode(letters, codes::ExtendedCharacter)) {
        int c = ParamHexRead();
        CodeSkip();
        if (c < 0) return false;
        out = OutputCharOf(kCodePage437, c & 0xFF);
        return true;
    }
    if (IsCode(letters, codes::CodePageCharacter)) {
        int page = ParamDecRead();
        int byte = ParamHexRead();
        CodeSkip();
        const TextChar fallback = TakeCharFallback();
        if (Writer().char_set == kRtfPc437) {
            // The PC 437 set shows the code page 437 form behind the record, as the text
            // does, named by its Unicode number when that form is only a replacement.
            out = fallback;
            if (byte >= 0) out.unicode = OutputCharOf(page, byte & 0xFF).unicode;
            return out.byte != 0 || out.unicode != 0;
        }
        if (byte < 0) return false;
        out = OutputCharOf(page, byte & 0xFF);
        return true;
    }
    if (IsCode(letters, codes::ControlCharacter)) {
        int c = ParamHexRead();
        CodeSkip();
        if (c < 0) return false;
        out = ControlCharOf(c);
        return true;
    }
    CodeSkip();
    return false;
}

}  // namespace

TextChar TakeCharFallback() {
    for (int code : {codes::ExtendedCharacter, codes::ControlCharacter}) {
        if (CodeIs(code) != 0) continue;
        CodeRead();
        const int c = ParamHexRead();
        CodeSkip();
        if (c < 0) return {};
        return code == codes::ExtendedCharacter ? OutputCharOf(kCodePage437, c & 0xFF)
                                                : ControlCharOf(c);
    }
    const int byte = InByte();
    if (byte == -1) return {};
    if (byte < 32) {
        UnreadByte(byte);
        return {};
    }
    return {static_cast<uint8_t>(byte), 0};
}

void ReadRecordChars(const std::function<void(TextChar)>& take) {
    for (;;) {
        int byte = InByte();
        if (byte == -1 || byte == kUs) break;
        if (byte == kRs) {
            UnreadByte(byte);
            break;
        }
        if (byte == kEsc) {
            TextChar c;
            if (!NestedCharacter(c)) continue;
            if (c.byte == ' ') c.byte = 0;
            if (c.byte == 0) c.byte = '_';
            take(c);
            continue;
        }
        // Control bytes have no place in a text; the frame bytes are handled above.
        if (byte >= 32) take({static_cast<uint8_t>(byte), 0});
    }
}

std::vector<TextChar> ReadRecordChars(size_t most) {
    std::vector<TextChar> text;
    ReadRecordChars([&](TextChar t) {
        if (text.size() < most) text.push_back(t);
    });
    return text;
}

int ReadRecordText(char* buffer, int char_limit, int byte_limit, int keep_high) {
    int chars = 0;
    int bytes = 0;
    auto room = [&](int length) { return chars < char_limit - 1 && bytes + length < byte_limit; };
    if (byte_limit >= 1) buffer[0] = '\0';
    ReadRecordChars([&](TextChar t) {
        const int c = t.byte;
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
    });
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
