#include "reader/double_byte.h"

#include "pvx/codepage.h"
#include "pvx/exit_code.h"
#include "pvx/page_unicode.h"
#include "pvx/run.h"
#include "pvx/stream.h"
#include "pvx/warnings.h"
#include "reader/tokenizer.h"

namespace pvx::rtf {
namespace {

int32_t CurrentFontCharset(const RtfReader& r) {
    const RtfFontTable& table = r.fonts;
    for (int i = 0; i < table.count && i < kFontEntries; ++i) {
        if (table.entries[i].rtf_number == r.chars.rtf_font) return table.entries[i].charset;
    }
    return -1;
}

// The trail byte behind a lead byte, read and dropped. A brace, a control word or a byte
// below 0x40 is no trail byte and stays in the input.
void DropTrailByte() {
    int c = NextRtfByte();
    if (c == -1) return;
    if (c == '{' || c == '}' || c < 0x40) {
        UnreadByte(c);
        return;
    }
    if (c != '\\') return;
    int next = NextRtfByte();
    if (next == '\\' || next == '{' || next == '}') return;
    if (next != '\'') {
        if (next != -1) UnreadByte(next);
        UnreadByte(c);
        return;
    }
    for (int digit = 0; digit < 2; ++digit) {
        int h = NextRtfByte();
        if (HexDigitValue(h) < 0) {
            if (h != -1) UnreadByte(h);
            return;
        }
    }
}

}  // namespace

void SetAnsiCodePage(RtfReader& r) {
    int32_t page = ReadRtfNumber();
    if (page > 0) r.ansi_code_page = page;
}

int FontCharsetCodePage(int32_t charset) {
    return WindowsCodePageOfCharset(charset);
}

int TextCodePage(const RtfReader& r) {
    if (!r.chars.fontless_text) {
        // A font that names its charset decides; the default charset (1) and a font without
        // one leave the bytes to the document's code page.
        int32_t charset = CurrentFontCharset(r);
        if (charset >= 0 && charset != 1) return FontCharsetCodePage(charset);
    }
    return r.ansi_code_page;
}

bool DropDoubleByteCharacter(RtfReader& r, int code_page, int byte) {
    if (byte < 0x80 || !IsDoubleByteCodePage(code_page)) return false;
    if (IsLeadByte(code_page, byte)) DropTrailByte();
    NoteUncarriedCharacter(r);
    return true;
}

void NoteUncarriedCharacter(RtfReader& r) {
    if (r.uncarried_noted) return;
    r.uncarried_noted = true;
    Warn(kExitWarningPartial, why::kCharactersLeftOut);
}

}  // namespace pvx::rtf
