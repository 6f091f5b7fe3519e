// The run state of the Excel reader.
//
// One ExcelRun lives for one conversion run: the document routine creates it and every
// record handler and the sheet emitter receive it. It starts from the values below in every
// run, so nothing one workbook sets can reach the next. Its tables have the sizes of the
// workbook model: 300 cell formats, 300 number formats of four sections, 100 fonts, 56
// palette colours, 99 defined names, 35 font names and 256 column widths.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reader/cell_text.h"
#include "reader/formula_store.h"
#include "reader/formula_tokens.h"
#include "writer/cell_record.h"
#include "writer/output_state.h"

namespace pvx::excel {

// BIFF levels.
inline constexpr int kBiff2 = 1;
inline constexpr int kBiff3 = 3;
inline constexpr int kBiff4 = 4;
inline constexpr int kBiff5 = 5;

inline constexpr int kXfEntries = 300;
inline constexpr int kFormatEntries = 300;
inline constexpr int kFormatSections = 4;
inline constexpr int kFontEntries = 100;
inline constexpr int kPaletteEntries = 56;
inline constexpr int kNameEntries = 99;
inline constexpr int kFontNames = 35;
inline constexpr int kFontNameBytes = 30;  // a name's characters; a NUL follows
inline constexpr int kLiteralBytes = 99;   // a number format's literal texts

// A cell format (XF record).
struct XfEntry {
    int32_t font = 0;
    int32_t format = 0;
    int32_t alignment = 0;  // bits 0-2: the horizontal alignment
    int32_t colour_word = 0;
    int32_t border_word = 0;
    int32_t top_left = 0;      // left line style << 4 | top line style
    int32_t bottom_right = 0;  // bottom line style << 4 | right line style
    int32_t top_colour = 0;
    int32_t left_colour = 0;
    int32_t bottom_colour = 0;
    int32_t right_colour = 0;
    int32_t pattern_foreground = 0;
    int32_t pattern_background = 0;
    int32_t fill_pattern = 0;
};

// A number format: up to four sections (positive, negative, zero, text), in order.
struct NumberFormat {
    std::vector<std::string> sections;
};

struct FontEntry {
    std::string face;
    int32_t height = 0;  // twips
    int32_t colour = 0;  // palette index
    int32_t flags = 0;   // kFont... bits
};

struct PaletteColour {
    uint8_t red = 0, green = 0, blue = 0;
};

// A defined name of a BIFF5 workbook, referred to by formulas by its one-based number.
struct DefinedName {
    std::string name;
    std::vector<uint8_t> tokens;
};

// The record being handled: its number and its bytes, read whole before the handler runs.
struct BiffRecord {
    int type = 0;
    std::vector<uint8_t> bytes;
};

struct RunFiles {
    int32_t input = -1;   // the plain input file, or -1 when the stream is attached
    int32_t output = -1;  // the intermediate file
    int stream = -1;      // the attached "Book" stream, or -1
};

struct ExcelRun {
    // --- The workbook ---
    int biff_level = 0;  // 0 until the BOF is checked
    bool sheet_started = false;
    bool any_sheet_started = false;
    int sheet_index = -1;  // raised at every EOF: 0 is the first sheet
    int sheet_count = 0;   // BOUNDSHEET records seen
    bool date_1904 = false;
    int stored_code_page = 0;      // as the CODEPAGE record gives it; 0 without one
    int text_code_page = 819;      // the runtime's code page the texts are written in
    bool foreign_texts = false;    // the stored page is none the runtime has
    bool code_page_noted = false;  // the warning about the texts' code page was given
    bool text_cut_noted = false;
    std::string source;        // the document's path
    std::string version_code;  // the V option's text
    RunFiles files;

    // --- Tables ---
    XfEntry xf[kXfEntries];  // entries not read stay zero
    int xf_count = 0;
    NumberFormat formats[kFormatEntries];
    int formats_read = 0;          // FORMAT records of BIFF2-4, which fill the table in order
    std::vector<FontEntry> fonts;  // at most kFontEntries
    bool font_read = false;        // a FONT record or the default font is in the table
    std::vector<std::string> font_names;  // at most kFontNames, in order of first appearance
    PaletteColour palette[kPaletteEntries];
    int palette_count = kPaletteEntries;  // the colours a PALETTE record gave, at most 56
    std::vector<DefinedName> names;       // at most kNameEntries
    bool names_cleared = false;
    FormulaDefinitions formulas;  // the current sheet's shared and array formulas

    // --- Collected output, written later ---
    int header_queue = -1;    // the sheet's header, written at its start
    int footer_queue = -1;    // the sheet's footer
    int text_box_queue = -1;  // the text boxes of every sheet, written at the document's end
    // What the text boxes' collection last said about the character attributes.
    OutputAttributes text_box_said;

    // --- The record and the cell in hand ---
    BiffRecord record;
    CellText text;            // the cell's display text
    CellText unformatted;     // the number's text before formatting, which picks its section
    CellText number_copy;     // formatting's copy of the number while literal texts go around it
    std::string format_text;  // the chosen section, backslashes removed
    CellRecord cell;
    CellFont cell_font;                                // the current cell font
    uint8_t formula_stream[kFormulaStreamBytes] = {};  // the cell's converted formula

    // --- Output ---
    SheetOutput out;
};

}  // namespace pvx::excel
