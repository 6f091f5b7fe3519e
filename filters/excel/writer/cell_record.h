// What a cell handler hands the sheet emitter for one cell: its place, look, value and the
// number format its text was made with. The emitter also reads the current cell font.
#pragma once

#include <cstdint>

namespace pvx::excel {

// A colour of the cell record: present flag, red, green, blue.
struct CellColour {
    uint8_t present = 0;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

enum Alignment : int32_t { kAlignLeft = 0, kAlignCentre = 1, kAlignRight = 2, kAlignFill = 3 };

// Value kinds of a cell.
inline constexpr int32_t kKindText = 2;
inline constexpr int32_t kKindNumber = 4;
inline constexpr int32_t kKindTime = 64;
inline constexpr int32_t kKindDate = 128;

struct CellRecord {
    int32_t column = 0;  // 0-255
    int32_t row = 0;
    int32_t alignment = kAlignLeft;
    // Line styles: top (high nibble) and left (low nibble); bottom (high) and right (low).
    uint8_t top_left = 0;
    uint8_t bottom_right = 0;
    CellColour font_colour;
    CellColour pattern_background;
    CellColour pattern_foreground;
    int32_t shading = 0;  // percent
    int32_t fill_pattern = 0;
    CellColour border_colours[4];  // top, left, right, bottom
    int32_t kind = 0;
    int32_t font_attributes = 0;
    // The number-format section the value was shown with, backslashes removed; empty with a
    // length of 0 when the cell has none (labels, blanks).
    const char* format_text = nullptr;
    int32_t format_text_length = 0;  // the text's length + 1, or 0
    double value = 0;
    // The converted formula token stream of a BIFF5 formula cell, or none.
    const uint8_t* formula = nullptr;
    int32_t formula_length = 0;
};

// Character attribute slots of a font, in the order the output and the binary structure use.
enum FontSlot {
    kSlotBold,
    kSlotItalic,
    kSlotUnderline,
    kSlotSubscript,
    kSlotSuperscript,
    kSlotDoubleUnderline,
    kSlotStrikeout,
    kFontSlots
};

// The font a cell is written in: its number in the font-name list, height in twips (0: the
// default size), colour class (bits 4 red, 2 green, 1 blue) and the attribute slots.
struct CellFont {
    int32_t number = 0;
    int32_t height = 0;
    int32_t colour_class = 0;
    uint8_t attributes[kFontSlots] = {};
};

}  // namespace pvx::excel
