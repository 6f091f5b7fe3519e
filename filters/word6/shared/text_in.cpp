// Text parameters read by the Word 6 writer, character escapes decoded into its code page.
#include <string>

#include "pvx/catalogue.h"
#include "pvx/codepage.h"
#include "pvx/options.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "word6_shared.h"

namespace word6::writer {
namespace {

constexpr int kEnd = -1;      // the parameter has ended
constexpr int kNothing = -2;  // a nested record that stands for no character
// Stored for an escaped character that has no form in the target code page.
constexpr int kNoForm = '_';

enum class Mode { Text, Bytes, Drop };

int OrNoForm(int c) {
    return c >= 0 ? c : kNoForm;
}

// A CodePageCharacter, ExtendedCharacter or ControlCharacter record inside a text, its ESC
// read: the character it stands for, every other record skipped whole.
int NestedRecord(Mode mode, int target) {
    pvx::InByte();  // GS
    int a = pvx::InByte();
    int b = pvx::InByte();
    int c = pvx::InByte();
    if (c < 0) return kEnd;
    int code = pvx::CodePack(a, b, c);
    if (mode != Mode::Drop && code == pvx::codes::CodePageCharacter) {
        if (mode == Mode::Bytes) {
            // The page is looked at and left in place; a Symbol character, or one of the
            // target page, is kept as stored.
            int page = pvx::ParamDecRead();
            if (page >= 0) UnreadDecimalParam(static_cast<uint32_t>(page));
            if (page == target || page == pvx::kCodePageSymbol)
                return OrNoForm(pvx::ReadForeignChar(code, page));
        }
        return OrNoForm(pvx::ReadForeignChar(code, target));
    }
    if (mode != Mode::Drop &&
        (code == pvx::codes::ExtendedCharacter || code == pvx::codes::ControlCharacter)) {
        int v = pvx::ParamHexRead();
        pvx::CodeSkip();
        if (v < 0 || v > 255) return kNoForm;
        // Control characters are the same in every code page.
        if (v < 32) return v;
        return OrNoForm(pvx::CodePageTranslate(pvx::kCodePage437, target, v));
    }
    pvx::CodeSkip();
    return kNothing;
}

// The next character of a text parameter, kEnd at its end (US consumed, RS given back, or the
// end of the input), kNothing for a record that stands for none.
int NextCharacter(Mode mode, int target) {
    int c = pvx::InByte();
    if (c == -1 || c == pvx::kUs) return kEnd;
    if (c == pvx::kRs) {
        pvx::UnreadByte(c);
        return kEnd;
    }
    if (c == pvx::kEsc) return NestedRecord(mode, target);
    return c;
}

// Reads the whole parameter, storing up to room characters. The number stored.
int ReadText(Mode mode, char* buffer, int room) {
    const int target = TextCodePage();
    int stored = 0;
    for (;;) {
        int c = NextCharacter(mode, target);
        if (c == kEnd) return stored;
        if (c == kNothing) continue;
        if (stored < room) buffer[stored++] = static_cast<char>(c);
    }
}

}  // namespace

int TextCodePage() {
    return pvx::Options().version_code == "0M" ? pvx::kCodePageMac : pvx::kCodePageWindows;
}

void ReadIrText(char* buffer, int size) {
    if (buffer == nullptr || size <= 0) return;
    int stored = ReadText(Mode::Text, buffer, size - 1);
    buffer[stored] = '\0';
}

int ReadIrTextBytes(char* buffer, int size) {
    if (buffer == nullptr) return 0;
    return ReadText(Mode::Bytes, buffer, size < 0 ? 0 : size);
}

void DropIrText() {
    ReadText(Mode::Drop, nullptr, 0);
}

void UnreadDecimalParam(uint32_t value) {
    pvx::UnreadByte(pvx::kUs);
    do {
        pvx::UnreadByte('0' + static_cast<int>(value % 10));
        value /= 10;
    } while (value != 0);
}

}  // namespace word6::writer
