// Characters outside plain text: code page 437 characters 128-255 and 1-31, characters of
// other code pages, and the control symbols.
#include <string>

#include "pvx/catalogue.h"
#include "pvx/codepage.h"
#include "pvx/page_unicode.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "shared/rtf_charset.h"
#include "shared/rtf_keywords.h"
#include "writer/characters.h"
#include "writer/handlers.h"
#include "writer/paragraph_props.h"
#include "writer/record_text.h"
#include "writer/rtf_output.h"
#include "writer/writer_state.h"

namespace pvx {

namespace {

constexpr int kLastCharLineEnd = 255;

struct MacSymbol {
    uint8_t mac;
    uint8_t symbol;
};
// Macintosh characters that only the Symbol font has in the other character sets.
constexpr MacSymbol kMacToSymbol[] = {
    {0xC6, 0x44}, {0xB8, 0x50}, {0xA7, 0x62}, {0xB6, 0x64}, {0xB9, 0x70},
    {0xB2, 0xA3}, {0xB0, 0xA5}, {0xC4, 0xA6}, {0xB3, 0xB3}, {0xE1, 0xB7},
    {0xAD, 0xB9}, {0xC5, 0xBB}, {0xD7, 0xE0}, {0xBA, 0xF2},
};

// What a code page 437 control-range glyph becomes, by output character set.
struct ControlGlyph {
    int value;
    const char* mac;
    const char* pc;
    const char* ansi;  // null: the Symbol field for the bullet
};
constexpr ControlGlyph kControlGlyphs[] = {
    {7, "\\'a5", "\\'07", nullptr},
    {9, "\\'a1", "\\'09", "\\'b0"},
    {20, "\\'a6", "\\'14", "\\'b6"},
    {21, "\\'a4", "\\'15", "\\'a7"},
};

void WriteSymbolField(int value) {
    OutRtfString("{\\field{\\*\\fldinst SYMBOL ");
    OutRtfString(std::to_string(value).c_str());
    OutRtfString(" \\\\f \"Symbol\"}{\\fldrslt }}");
}

// One character from a record, counted on the line: "_" for a blank and for what no set
// has, escapes for RTF's own bytes, "\'" and two hex digits from 128 on.
void WriteRecordChar(TextChar t) {
    if (t.byte == ' ') t.byte = 0;
    WriteTextChar(t);
    ++Writer().doc.line_width;
}

void WriteOutputChar(int c) {
    WriteRecordChar({static_cast<uint8_t>(c >= 1 && c <= 255 ? c : 0), 0});
}

// A character of a code page that the output set lacks is named by its Unicode number ahead
// of the stand-in the set can show, so that a reader that knows \u gets it back and one
// that does not shows the stand-in alone.
void WriteUnicodeIfLost(int page, int c) {
    if (int32_t code = OutputCharOf(page, c).unicode; code > 0) WriteUnicodeKeyword(code);
}

// A Symbol font character. With the Symbol font added it is written in that font, its
// Unicode number first (a field would not come back as the character); a byte that names no
// Unicode character keeps the SYMBOL field. Without the font: "_", named the same way. Each
// way it is one character of the line, so that a paragraph of nothing else is not taken for
// an empty one.
void WriteSymbolChar(int c) {
    RtfWriterState& w = Writer();
    int32_t code = UnicodeOfPageByte(kCodePageSymbol, c);
    if (!w.add_symbol) {
        if (code > 0) WriteUnicodeKeyword(code);
        OutRtfText('_');
        ++w.doc.line_width;
        return;
    }
    if (code <= 0) {
        WriteSymbolField(c);
        ++w.doc.line_width;
        return;
    }
    OutRtfByte('{');
    WriteKeyword(kw::kF, w.symbol_font);
    WriteUnicodeKeyword(code);
    WriteOutputChar(c);
    OutRtfByte('}');
}

void WriteControlGlyph(int value) {
    const RtfWriterState& w = Writer();
    for (const ControlGlyph& g : kControlGlyphs) {
        if (g.value != value) continue;
        if (w.char_set == kRtfMac) {
            OutRtfString(g.mac);
        } else if (w.char_set == kRtfPc437 || w.char_set == kRtfPc850) {
            OutRtfString(g.pc);
        } else if (g.ansi != nullptr) {
            OutRtfString(g.ansi);
        } else {
            WriteSymbolField(183);
        }
        return;
    }
    if (w.char_set == kRtfPc437 || w.char_set == kRtfPc850) {
        static constexpr char kHex[] = "0123456789abcdef";
        OutRtfByte('\\');
        OutRtfByte('\'');
        OutRtfByte(kHex[(value >> 4) & 15]);
        OutRtfByte(kHex[value & 15]);
    } else {
        OutRtfByte('_');
    }
}

bool IsBoxDrawing(int page, int c) {
    switch (page) {
        case kCodePage437:
            return c >= 0xB0 && c <= 0xDF;
        case kCodePage850:
            return (c >= 0xB0 && c <= 0xB4) || (c >= 0xB9 && c <= 0xBC) ||
                   (c >= 0xBF && c <= 0xC5) || (c >= 0xC8 && c <= 0xCE) ||
                   (c >= 0xD9 && c <= 0xDC) || c == 0xDF;
        case kCodePageLatin1:
            return c >= 0x92 && c <= 0x9C;
        default:
            return false;
    }
}

}  // namespace

TextChar OutputCharOf(int page, int c) {
    const int set = Writer().char_set;
    TextChar t;
    // The page of the output set itself, Macintosh included, gives the byte unchanged.
    const int out = ConvertCodePageChar(page, set, c);
    if (out >= 1 && out <= 255) t.byte = static_cast<uint8_t>(out);
    if (!CodePageHolds(page, SelectorCodePage(set), c)) {
        if (int32_t code = UnicodeOfPageByte(page, c); code > 0) t.unicode = code;
    }
    return t;
}

void WriteTextChar(TextChar t) {
    if (t.unicode > 0) WriteUnicodeKeyword(t.unicode);
    const int c = t.byte;
    if (c >= 128) {
        WriteHexEscape(c);
    } else if (c == 0) {
        OutRtfText('_');
    } else {
        if (c == '\\' || c == '{' || c == '}') OutRtfByte('\\');
        OutRtfText(c);
    }
}

void WriteTextChars(std::span<const TextChar> text) {
    for (const TextChar& t : text)
        WriteTextChar(t);
}

void WriteTextCharOf437(int value) {
    WriteRecordChar(OutputCharOf(kCodePage437, value));
}

int ExtendedCharWriter(int, int) {
    RtfWriterState& w = Writer();
    WritePendingParagraph();
    int value;
    for (;;) {
        value = ParamHexRead();
        if (value < 32) break;
        value &= 0xFF;
        if (w.add_line_draw && value >= 0xB0 && value <= 0xDF) {
            OutRtfByte('{');
            WriteKeyword(kw::kF, w.line_draw_font);
            WriteHexEscape(value);
            OutRtfByte('}');
            ++w.doc.line_width;
            continue;
        }
        if (value < 128) {
            WriteOutputChar(value);
        } else {
            WriteTextCharOf437(value);
        }
    }
    CodeSkip();
    if (value >= 1 && value <= 31) {
        WriteControlGlyph(value);
        ++w.doc.line_width;
    }
    return 0;
}

int CodePageCharWriter(int, int) {
    RtfWriterState& w = Writer();
    int page = ParamDecRead();
    int c = ParamHexRead();
    CodeSkip();
    if (c < 0 || c > 255) c = 0;
    WritePendingParagraph();
    // The PC 437 set writes the code page 437 form that follows as it stands; a character
    // that form does not hold is named ahead of it.
    if (w.char_set == kRtfPc437) {
        WriteUnicodeIfLost(page, c);
        return 0;
    }
    if (w.add_line_draw && IsBoxDrawing(page, c)) return 0;  // the fallback is drawn instead

    if (w.char_set != kRtfPc850 && page == kCodePage850 && c == 0xF5) {
        page = kCodePageWindows;
        c = 0xA7;
    }
    if (w.char_set == kRtfAnsi && w.output_level == 1 && page == kCodePageWindows && c == 0x99) {
        page = kCodePageSymbol;
        c = 0xD4;
    }
    if (w.char_set != kRtfMac && page == kCodePageMac) {
        for (const MacSymbol& m : kMacToSymbol) {
            if (m.mac == c) {
                page = kCodePageSymbol;
                c = m.symbol;
                break;
            }
        }
    }
    if (page == kCodePageSymbol) {
        WriteSymbolChar(c);
        SkipCharFallback();
        return 0;
    }

    const TextChar out = OutputCharOf(page, c);
    if (out.byte == 0 && w.add_symbol) {
        int symbol = CodePageTranslate(page, kCodePageSymbol, c);
        if (symbol >= 1) {
            WriteSymbolChar(symbol);
        } else {
            WriteRecordChar({0, out.unicode});
        }
        SkipCharFallback();
        return 0;
    }
    WriteRecordChar(out);
    TakeCharFallback();  // the character itself has been written
    return 0;
}

int ControlSymbol(int parameter, int) {
    const char* word = RtfKeywordName(parameter);
    if (word != nullptr) {
        WritePendingParagraph();
        OutRtfByte('\\');
        OutRtfString(word);
        Writer().doc.writer_last_character = kLastCharLineEnd;
    }
    return CodeSkip();
}

}  // namespace pvx
