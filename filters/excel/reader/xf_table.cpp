/*
 * Reads the workbook's cell formats into a table and applies an entry to the current cell. ReadXf
 * brings the record layouts to one form, with line styles in BIFF5 numbering and two sides packed
 * in a byte; ApplyCellStyle turns that into the output's styles, nibble order and colours. Cells
 * refer to entries by the order of their records, so each record must take its place in the table
 * even if nothing uses it.
 */
#include "reader/xf_table.h"

#include "reader/fonts.h"

namespace pvx::excel {
namespace {

// BIFF3 and BIFF4 number the line styles medium, thick and double differently.
int MapBiff34LineStyle(int style) {
    // The three styles change places in a ring, so each must be mapped exactly once.
    switch (style) {
        case 2:
            return 5;
        case 5:
            return 6;
        case 6:
            return 2;
        default:
            return style;
    }
}

int PackStyles(int high, int low) {
    return (high & 0xF) << 4 | (low & 0xF);
}

// The output's line styles: hair (7) becomes 4, dotted (4) becomes 9.
int MapOutputLineStyle(int style) {
    // To be applied once only: hair becomes 4, and a second pass would take that for dotted and
    // make it 9.
    if (style == 7) return 4;
    if (style == 4) return 9;
    return style;
}

uint8_t MapBorderByte(int byte) {
    return static_cast<uint8_t>(MapOutputLineStyle(byte >> 4 & 0xF) << 4 |
                                MapOutputLineStyle(byte & 0xF));
}

// A palette index of a font, a pattern or a line: 0-7 and 8-63 both name entries 0-55.
int32_t PaletteEntry(int32_t index) {
    return index > 7 ? index - 8 : index;
}

int Luminance(const CellColour& c) {
    // The weights add up to about 1 << 15, so the result stays on the scale of the components: 0
    // for black, 255 for white.
    return (c.red * 9798 + c.green * 19235 + c.blue * 3736) >> 15;
}

}  // namespace

void ReadXf(ExcelRun& r) {
    // Further records are ignored once the table is full; entries already read keep their indexes.
    if (r.xf_count >= kXfEntries) return;
    RecordCursor in(r.record);
    XfEntry& x = r.xf[r.xf_count++];
    x = XfEntry{};
    if (r.biff_level == kBiff5) {
        x.font = in.U16();
        x.format = in.U16();
        in.Skip(2);
        x.alignment = in.U16();
        int a = in.U16();
        int b = in.U16();
        int c = in.U16();
        int d = in.U16();
        x.colour_word = a;
        x.pattern_foreground = a & 0x7F;
        x.pattern_background = a >> 7 & 0x7F;
        x.border_word = b;
        x.fill_pattern = b & 0x3F;
        x.bottom_colour = b >> 9 & 0x7F;
        x.top_colour = c >> 9 & 0x7F;
        x.left_colour = d & 0x7F;
        x.right_colour = d >> 7 & 0x7F;
        // Left goes in the high nibble and top in the low one; the byte below has bottom high and
        // right low. ApplyCellStyle unpacks them in this order.
        x.top_left = PackStyles(c >> 3 & 7, c & 7);
        x.bottom_right = PackStyles(b >> 6 & 7, c >> 6 & 7);
        return;
    }
    x.font = in.U8();
    x.format = in.U8();
    in.Skip(2);
    x.alignment = in.U16();
    x.border_word = in.U16();
    // The four sides: top, left, bottom and right style in the low three bits of each byte.
    uint32_t sides = in.U32();
    // Sides of 0x00020105 give top 5, left 1, bottom 2 and right 0. Mapped, top is 6 and bottom 5,
    // so top_left is 0x16 and bottom_right 0x50.
    int top = MapBiff34LineStyle(sides & 7);
    int left = MapBiff34LineStyle(sides >> 8 & 7);
    int bottom = MapBiff34LineStyle(sides >> 16 & 7);
    int right = MapBiff34LineStyle(sides >> 24 & 7);
    x.top_left = PackStyles(left, top);
    x.bottom_right = PackStyles(bottom, right);
}

int ReadXfIndex(RecordCursor& in) {
    int index = in.U16();
    // An index beyond the table falls back to entry 0, as in Xf().
    return index >= kXfEntries ? 0 : index;
}

const XfEntry& Xf(const ExcelRun& r, int index) {
    return r.xf[index >= 0 && index < kXfEntries ? index : 0];
}

int32_t TextAlignment(int32_t alignment) {
    int a = alignment & 7;
    // The low three bits hold the alignment: 1 to 4 come out as 0 to 3, while 0 (general) and 5 to
    // 7 become left.
    return a >= 1 && a <= 4 ? a - 1 : kAlignLeft;
}

int32_t NumberAlignment(int32_t alignment, bool text_section) {
    int a = alignment & 7;
    // General alignment puts numbers on the right, unless the format's text section is what shows
    // the value.
    if (a == 0) return text_section ? kAlignLeft : kAlignRight;
    return TextAlignment(alignment);
}

void ApplyCellStyle(ExcelRun& r, int xf_index) {
    const XfEntry& x = Xf(r, xf_index);
    CellRecord& cell = r.cell;
    // Font and colours are taken from the entry for BIFF5 only; for earlier levels just the
    // borders at the end are set.
    if (r.biff_level == kBiff5) {
        int font = FontEntryIndex(r, x.font);
        // An entry whose font is not found leaves the cell's font as it was.
        if (font >= 0) {
            const FontEntry& f = r.fonts[static_cast<size_t>(font)];
            cell.font_attributes = f.flags;
            cell.font_colour = PaletteColourAt(r, PaletteEntry(f.colour));
        }
        if (x.fill_pattern != 0) {
            cell.pattern_background = PaletteColourAt(r, PaletteEntry(x.pattern_background));
            cell.pattern_foreground = PaletteColourAt(r, PaletteEntry(x.pattern_foreground));
        }
        // Brightness in percent, the mean of both pattern colours: two whites give 100, black with
        // white gives 255 / 2 = 127 and then 49. Without a pattern, the colours already in the
        // cell count.
        cell.shading = (Luminance(cell.pattern_background) + Luminance(cell.pattern_foreground)) /
                       2 * 100 / 255;
        cell.fill_pattern = x.fill_pattern;
        const int top = x.top_left & 0xF;
        const int left = x.top_left >> 4 & 0xF;
        const int bottom = x.bottom_right >> 4 & 0xF;
        const int right = x.bottom_right & 0xF;
        // Both arrays must list the sides in the same order, which is also that of border_colours.
        const int32_t colours[4] = {x.top_colour, x.left_colour, x.right_colour, x.bottom_colour};
        const int styles[4] = {top, left, right, bottom};
        for (int side = 0; side < 4; ++side) {
            // A side without a line gets the default colour, so none stays from an earlier cell.
            cell.border_colours[side] =
                styles[side] != 0 ? PaletteColourAt(r, PaletteEntry(colours[side])) : CellColour{};
        }
    }
    // Top in the high nibble and left in the low one; bottom and right as stored.
    uint8_t top_left = MapBorderByte(x.top_left);
    // Swaps the nibbles, as the table keeps left high: 0x16 becomes 0x61.
    cell.top_left = static_cast<uint8_t>(top_left << 4 | top_left >> 4);
    cell.bottom_right = MapBorderByte(x.bottom_right);
}

}  // namespace pvx::excel
