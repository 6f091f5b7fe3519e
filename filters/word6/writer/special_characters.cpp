// Characters given as records: bytes of code page 437 beyond ASCII, and control characters.
// Box-drawing characters and two others are Word's in fonts of their own, for the one
// character.
#include "pvx/codepage.h"
#include "pvx/records.h"
#include "word6_shared.h"
#include "writer/dispatch.h"
#include "writer/fonts.h"
#include "writer/writer_state.h"

namespace word6::writer {
namespace {

constexpr char kLineDraw[] = "MS LineDraw";
constexpr char kSymbol[] = "Symbol";

// The pending font for this one character; the driver gives the old one back after it.
void FontForOneCharacter(const char* face) {
    WriterState& w = W();
    if (!w.font_saved) {
        w.saved_font = w.char_pending.font;
        w.font_saved = true;
    }
    w.char_pending.font.Set(FontIndex(face, 0, 1));
    w.char_changed = 1;
}

}  // namespace

int ExtendedCharacter() {
    const int x = pvx::ParamHexRead();
    pvx::CodeSkip();
    if (x < 0 || x > 255) return -1;
    if (x == 0x9E) {
        FontForOneCharacter(kLineDraw);
        return 158;
    }
    if (x == 0x9F) {
        FontForOneCharacter(kSymbol);
        return 166;
    }
    if (x >= 0xB0 && x <= 0xDF) {
        FontForOneCharacter(kLineDraw);
        return x;
    }
    return pvx::CodePageTranslate(pvx::kCodePage437, TextCodePage(), x);
}

int ControlCharacter() {
    const int x = pvx::ParamHexRead();
    pvx::CodeSkip();
    if (x < 0 || x > 255) return -1;
    int ch = pvx::CodePageTranslate(pvx::kCodePage437, TextCodePage(), x);
    // Word's own marks of paragraphs, cells, pages and lines come only from their codes.
    if (ch == 7 || ch == 11 || ch == 12 || ch == 13) return -1;
    return ch;
}

}  // namespace word6::writer
