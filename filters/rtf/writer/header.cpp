/*
 * Writes the start of the RTF document in fixed order: character set, font table, colour table,
 * page size and margins. Fonts come from a font-map file if it can be used, else from the listed
 * fonts, else from three defaults, and AddRtfFont gives each a map row for later font changes. At
 * the end the page size and margins are stored as already written. The outer brace opened here is
 * left open for the text that follows.
 */
#include "writer/header.h"

#include <span>
#include <string>

#include "pvx/stream.h"
#include "shared/rtf_keywords.h"
#include "writer/font_map.h"
#include "writer/font_table.h"
#include "writer/rtf_output.h"
#include "writer/writer_state.h"

namespace pvx {

namespace {

constexpr int kRedBit = 4;
constexpr int kGreenBit = 2;
constexpr int kBlueBit = 1;

struct DefaultFont {
    const char* name;
    const char* family;
};
constexpr DefaultFont kDefaultFonts[] = {
    {"Tms Rmn", "roman"},
    {"Helv", "swiss"},
    {"Courier", "modern"},
};

// Keyword with its number and the blank after it taken back: "\red127".
void WriteKeywordTight(int id, int value) {
    WriteKeyword(id, value);
    OutUnbyte();
}

void WriteFonts() {
    RtfWriterState& w = Writer();
    std::string map_text;
    int status = LoadFontMapFile(map_text);
    // A result other than 0 means the map file gave no usable fonts, so the lists below supply
    // them.
    if (ParseFontMap(status, map_text) != 0) {
        if (w.list_font_count > 0) {
            for (int i = 0; i < w.list_font_count; ++i) {
                const RtfListFont& font = w.list_fonts[i];
                const int32_t n = font.number;
                AddRtfFont({n, n}, std::span(font.name, font.name_length), "roman");
            }
            if (w.char_set == kRtfMac && w.list_font_count == 1) {
                AddRtfFont({1, 1}, "Chicago", "swiss");
            }
        } else {
            for (int i = 0; i < 3; ++i) {
                AddRtfFont({i, i}, kDefaultFonts[i].name, kDefaultFonts[i].family);
            }
        }
    }
    if (w.add_line_draw) {
        // The next free number serves as the map row too. AddRtfFont returns -1 when the map is
        // full, and then no font has this role.
        int n = w.font_count;
        w.line_draw_font = AddRtfFont({n, n}, "MS LineDraw", "modern");
    }
    if (w.add_symbol) {
        int n = w.font_count;
        w.symbol_font = AddRtfFont({n, n}, "Symbol", "decor");
    }
}

void WriteColourTable() {
    OutRtfByte('{');
    WriteKeywordTight(kw::kColortbl, -1);
    // The lone semicolon makes entry 0 the reader's automatic colour, which is why colour 0 is
    // written as entry 1.
    OutRtfByte(';');
    for (int i = 0; i < 16; ++i) {
        WriteKeywordTight(kw::kRed, RtfColourComponent(i, kRedBit));
        WriteKeywordTight(kw::kGreen, RtfColourComponent(i, kGreenBit));
        WriteKeywordTight(kw::kBlue, RtfColourComponent(i, kBlueBit));
        OutRtfByte(';');
    }
    OutRtfByte('}');
}

}  // namespace

// The index is read as bits: 4 red, 2 green, 1 blue, and from 8 on full strength. Index 4 gives
// 127, 0, 0 and index 12 gives 255, 0, 0. Index 8 would be a second black, so it is dark grey, 63
// in each part.
int RtfColourComponent(int i, int bit) {
    if (i == 8) return 63;
    if ((i & bit) == 0) return 0;
    return i >= 8 ? 255 : 127;
}

int WriteRtfHeader() {
    RtfWriterState& w = Writer();
    RtfDocumentState& d = w.doc;
    OutRtfByte('{');
    WriteKeywordTight(kw::kRtf, 1);
    // The order must match the values of char_set, which is used as the index.
    static constexpr int kCharSetWords[] = {kw::kAnsi, kw::kPc, kw::kPca, kw::kMac};
    WriteWord(kCharSetWords[w.char_set]);
    WriteKeyword(kw::kDeff, 0);
    OutRtfByte('{');
    WriteWord(kw::kFonttbl);
    WriteFonts();
    OutRtfByte('}');
    WriteLineEnd();
    w.list_font_count = 0;

    WriteColourTable();
    WriteKeyword(kw::kLinex, 0);
    WriteWord(kw::kSbknone);
    WriteLineEnd();

    // Without a margins record before the first text the margins in force are the section's.
    if (d.writer_section_left == -1) d.writer_section_left = w.left_margin;
    if (d.writer_section_right == -1) d.writer_section_right = w.right_edge;
    // Rounds to the nearest column of 144 twips: 1500 gives 10, 1512 gives 11.
    d.left_margin_column = (w.left_margin + 72) / 144;
    d.right_edge_column = (w.right_edge + 72) / 144;
    // The page grows by half an inch at a time until the right edge fits, so the right margin
    // below cannot be negative: an edge of 13000 turns 12240 into 13680.
    while (d.writer_page_width < w.right_edge)
        d.writer_page_width += 720;

    // RTF readers assume 15840 by 12240 twips, so only other sizes are written.
    if (d.writer_page_length != 15840) WriteKeyword(kw::kPaperh, d.writer_page_length);
    if (d.writer_page_width != 12240) WriteKeyword(kw::kPaperw, d.writer_page_width);
    WriteKeywordSigned(kw::kMargl, w.left_margin);
    WriteKeywordSigned(kw::kMargr, d.writer_page_width - w.right_edge);
    WriteKeywordSigned(kw::kMargt, w.top_margin);
    WriteKeywordSigned(kw::kMargb, w.bottom_margin);
    WriteWord(kw::kPlain);

    d.writer_page_width_written = d.writer_page_width;
    d.writer_page_length_written = d.writer_page_length;
    w.left_written = w.left_margin;
    w.right_written = w.right_edge;
    w.top_written = w.top_margin;
    w.bottom_written = w.bottom_margin;
    w.shift_left = 0;
    w.shift_right = 0;
    return 0;
}

}  // namespace pvx
