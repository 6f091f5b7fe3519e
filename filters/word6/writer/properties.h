// The property records of the Word 6 writer: character, paragraph and section properties as
// the intermediate codes build them up and the encoders turn them into Word 6 sprm lists.
//
// Every property carries a presence byte beside its value; an encoder writes a property only
// while its presence byte is set, so a property that is off falls back to the style's value.
#pragma once

#include <cstdint>

#include "word6_shared.h"

namespace word6::writer {

// A value and the byte that says whether the record gives it.
template <typename T>
struct Prop {
    T value{};
    uint8_t present = 0;

    void Set(T v) {
        value = v;
        present = 1;
    }
    void Off() {
        value = T{};
        present = 0;
    }
};

// --- Character properties ---------------------------------------------------------------------

struct CharacterProperties {
    Prop<uint8_t> bold;
    Prop<uint8_t> italic;
    Prop<uint8_t> deleted_strike;  // revision strike; nothing sets it yet
    Prop<uint8_t> outline;
    Prop<uint8_t> field_vanish;  // hidden text of contents and index entries
    Prop<uint8_t> small_caps;
    Prop<uint8_t> all_caps;
    Prop<uint8_t> hidden;
    Prop<uint8_t> revision;
    uint8_t special = 0;  // value and presence in one: a special character
    Prop<uint8_t> strike;
    Prop<uint8_t> shadow;
    Prop<int32_t> font;       // index into the document's font table
    Prop<int32_t> size;       // half-points
    Prop<int32_t> spacing;    // letter spacing, twips; negative condenses
    Prop<uint8_t> position;   // 0 normal, 1 superscript, 2 subscript
    Prop<uint8_t> colour;     // Word 6 colour index 0-16
    Prop<uint8_t> underline;  // Word 6 underline kind
    Prop<int32_t> raise;      // half-points; negative lowers
    Prop<int32_t> language;   // Windows language id
    Prop<int32_t> picture;    // a picture number until the pages are written
    Prop<int32_t> style;      // character style index
    int32_t symbol_font = 0;
    uint8_t symbol_present = 0;
    uint8_t symbol_char = 0;
    uint8_t symbol_present2 = 0;
};

// Word 6 colour indexes and underline kinds.
inline constexpr uint8_t kColourLightGrey = 16;
inline constexpr uint8_t kUnderlineSingle = 1, kUnderlineWords = 2, kUnderlineDouble = 3,
                         kUnderlineDotted = 4, kUnderlineHidden = 5;

// --- Paragraph properties ---------------------------------------------------------------------

inline constexpr int kMaxCells = 32;

// A border as Word 6 draws it: line width code 0-7, line kind 0-3, colour index, space to the
// text in points.
struct Border {
    uint8_t width = 0;
    uint8_t kind = 0;
    uint8_t colour = 0;
    uint8_t space = 0;
};

struct Shading {
    int32_t pattern = 0;
    int32_t background = 0;
    int32_t foreground = 0;
};

// One level of single-level numbering, as the paragraph's autonumber descriptor carries it.
struct NumberingRecord {
    uint8_t format = 0;  // 0 arabic, 1/2 upper/lower roman, 3/4 upper/lower letters, 255 bullet
    uint8_t before_length = 0;
    uint8_t after_length = 0;
    uint8_t alignment = 0;
    uint8_t follows_previous = 0;
    int32_t font = 0;
    int32_t size = 0;
    int32_t start = 0;
    int32_t indent = 0;  // twips
    int32_t space = 0;   // twips
    char text[32] = {};  // the text before the number, then the text after it
};

struct CellDefinition {
    uint8_t first_merged = 0;
    uint8_t merged = 0;
    Border top, left, bottom, right;
};

enum Side : int { kTop = 0, kLeft = 1, kBottom = 2, kRight = 3 };

struct ParagraphProperties {
    int32_t style = 0;
    Prop<uint8_t> justification;  // 0 left, 1 centre, 2 right, 3 both
    Prop<uint8_t> keep_together;
    Prop<uint8_t> keep_with_next;
    Prop<uint8_t> vertical_anchor;    // frames: 0 margin, 1 page, 2 paragraph
    Prop<uint8_t> horizontal_anchor;  // frames: 0 column, 1 margin, 2 page
    Prop<uint8_t> level;              // 1-9 outline level, 10 numbered, 11 bulleted
    Prop<int32_t> right_indent;
    Prop<int32_t> left_indent;
    Prop<int32_t> first_indent;
    Prop<int32_t> line;  // positive at least, negative exact, 240 single
    int32_t line_multiple = 0;
    Prop<int32_t> space_before;
    Prop<int32_t> space_after;
    Prop<uint8_t> no_auto_hyphenation;
    Prop<uint8_t> widow_control;
    Prop<uint8_t> in_table;
    uint8_t row_end_value = 0;  // written as the table-terminating paragraph property
    uint8_t row_end = 0;        // marks the paragraph that ends a table row
    // The row definition, carried by the row-end paragraph.
    int32_t row_alignment = 0;               // 0 left, 1 centre, 2 right
    int32_t gap_half = 0;                    // twips
    int32_t cell_count = 0;                  // 0 to 32
    int32_t boundaries[kMaxCells + 1] = {};  // twips from the left margin
    CellDefinition cells[kMaxCells];
    Shading cell_shading[kMaxCells];
    uint8_t cell_shading_present = 0;
    // Frames.
    Prop<int32_t> frame_x;  // twips, or a special position (-4 centre, -8 right, ...)
    Prop<int32_t> frame_y;
    Prop<int32_t> frame_width;
    Prop<Border> borders[4];  // by Side
    Prop<uint8_t> wrap;
    Prop<int32_t> frame_height;
    Prop<Shading> shading;
    Prop<NumberingRecord> numbering;
    TabList tabs;
};

// --- Section properties -----------------------------------------------------------------------

inline constexpr int kMaxColumns = 45;
inline constexpr int kOutlineLevels = 9;
inline constexpr int kOutlineText = 64;

struct OutlineLevel {
    uint8_t format = 0;
    uint8_t before_length = 0;
    uint8_t after_length = 0;
    uint8_t alignment = 0;
    uint8_t follows_previous = 0;
    int32_t font = 0;
    int32_t size = 0;
    int32_t start = 0;
    int32_t indent = 0;
    int32_t space = 0;
};

struct SectionProperties {
    Prop<uint8_t> break_kind;
    Prop<uint8_t> title_page;
    Prop<int32_t> columns_minus_one;
    Prop<uint8_t> page_number_format;
    Prop<int32_t> page_number_start;
    Prop<uint8_t> restart_page_numbers;
    Prop<uint8_t> header_set;
    Prop<int32_t> header_distance;
    Prop<int32_t> footer_distance;
    Prop<uint8_t> line_between;
    Prop<uint8_t> orientation;  // 1 portrait, 2 landscape
    Prop<int32_t> page_width;
    Prop<int32_t> page_height;
    Prop<int32_t> left_margin;
    Prop<int32_t> right_margin;
    Prop<int32_t> top_margin;
    Prop<int32_t> bottom_margin;
    Prop<uint8_t> evenly_spaced;
    int32_t column_widths[kMaxColumns] = {};
    int32_t column_spacings[kMaxColumns - 1] = {};
    uint8_t columns_present = 0;
    OutlineLevel outline[kOutlineLevels];
    char outline_text[kOutlineText] = {};
    uint8_t outline_present = 0;
};

}  // namespace word6::writer
