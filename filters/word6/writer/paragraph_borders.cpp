// Paragraph borders, shading and the encoders of borders, shading and numbering.
#include <cstring>

#include "pvx/records.h"
#include "writer/paragraph_rules.h"
#include "writer/paragraphs.h"
#include "writer/sprm_list.h"
#include "writer/writer_state.h"

namespace word6::writer {
namespace {

struct BorderStyle {
    uint8_t width;
    uint8_t kind;
};

// Intermediate border kinds 0-7 as Word 6 draws them; any other kind as kind 7.
constexpr BorderStyle kBorderStyles[8] = {{0, 0}, {2, 1}, {1, 3}, {7, 0},
                                          {6, 0}, {3, 1}, {4, 2}, {1, 1}};

constexpr int kShadingTable = 3;

// The first step whose limit is not below percent wins, so values between steps round up: 12
// passes 0, 5 and 10, stops at 20 and gives pattern 4. The steps must stay in ascending order.
// Above 90 no step matches and the result is solid.
int PatternOf(int percent) {
    struct Step {
        int up_to;
        int pattern;
    };
    static constexpr Step kSteps[] = {{0, 0},   {5, 2},   {10, 3}, {20, 4}, {25, 5},
                                      {30, 6},  {40, 7},  {50, 8}, {60, 9}, {70, 10},
                                      {75, 11}, {80, 12}, {90, 13}};
    for (const Step& s : kSteps) {
        if (percent <= s.up_to) return s.pattern;
    }
    return 1;  // solid
}

// The highest digit belongs to the top side: 0x1203 gives top 1, left 2, bottom 0, right 3. Side
// indexes the shift table, so it must be 0-3.
int Nibble(int word, int side) {
    static constexpr int kShift[4] = {12, 8, 4, 0};  // top, left, bottom, right
    return (word >> kShift[side]) & 0xF;
}

}  // namespace

void SetBorderKind(Border& border, int kind, int colour) {
    const BorderStyle& s = kBorderStyles[kind >= 0 && kind < 8 ? kind : 7];
    border.width = s.width;
    border.kind = s.kind;
    border.colour = static_cast<uint8_t>(colour);
    border.space = 0;
}

// Width takes bits 0-2, kind bits 3-4, colour bits 6-10 and space bits 11-15; bit 5 stays 0.
// Intermediate kind 1 (width 2, kind 1) in colour 2 gives 2 + 8 + 128 = 138.
uint16_t EncodeBorder(const Border& b) {
    return static_cast<uint16_t>((b.width & 7) | (b.kind & 3) << 3 | (b.colour & 0x1F) << 6 |
                                 (b.space & 0x1F) << 11);
}

uint16_t EncodeShading(const Shading& s) {
    return static_cast<uint16_t>((s.foreground & 0x1F) | (s.background & 0x1F) << 5 |
                                 (s.pattern & 0x3F) << 10);
}

// Six single bytes, five words and a long make 20 bytes, and the 32 bytes of text bring the
// descriptor to 52. EncodeParagraphSprms writes that length ahead of it, so a field added here
// changes both places.
int EncodeAnld(uint8_t* out, const NumberingRecord& n) {
    SprmList list(out, 52);
    list.Byte(n.format);
    list.Byte(n.before_length);
    list.Byte(n.after_length);
    list.Byte((n.alignment & 3) | (n.follows_previous & 1) << 2 | 8);  // hanging indent
    list.Byte(0);
    list.Byte(0);
    list.Word(n.font);
    list.Word(n.size);
    list.Word(n.start);
    list.Word(n.indent);
    list.Word(n.space);
    list.Long(0);
    list.Bytes(n.text, sizeof n.text);
    return 52;
}

int HandleParagraphBorder(ParagraphProperties& pap) {
    int word = pvx::ParamHexRead();
    if (word < 0) word = 0;
    // A positive second parameter leaves the record as it was; the colours are then not read.
    if (pvx::ParamDecRead() > 0) return 0;
    int colours[4];
    // All four colours are read before any side is set, since a side without a border still has
    // its place in the parameters.
    for (int& colour : colours) {
        colour = pvx::ParamHexRead();
        if (colour < 0) colour = 0;
    }
    for (int side = 0; side < 4; ++side) {
        Prop<Border>& border = pap.borders[side];
        const int kind = word == 0 ? 0 : Nibble(word, side);
        if (kind == 0) {
            // PrepareNextParagraph does not clear borders, so a side left over from an earlier
            // paragraph is switched off here.
            border.Off();
            continue;
        }
        SetBorderKind(border.value, kind, colours[side]);
        border.present = 1;
    }
    return 1;
}

int HandleShading(ParagraphProperties& pap) {
    WriterState& w = W();
    const int kind = pvx::ParamDecRead();
    if (kind != -1 && kind != 1 && kind != kShadingTable) return 0;
    Shading* target = nullptr;
    if (kind == kShadingTable) {
        // A cell's shading, for the row that holds the cell.
        if (pap.in_table.value == 0) return 0;
        if (w.current_cell_index < 0 || w.current_cell_index >= kMaxCells) return 0;
        target = &pap.cell_shading[w.current_cell_index];
        pap.cell_shading_present = 1;
        // Makes PrepareNextParagraph clear the paragraph's own shading as well, except in a
        // subdocument.
        w.cell_shading_used = 1;
    } else {
        target = &pap.shading.value;
        pap.shading.present = 1;
    }
    int percent = pvx::ParamDecRead();
    int colour = pvx::ParamHexRead();
    if (percent < 0) percent = 0;
    if (colour < 0) colour = 0;
    // Zero percent in colour 0 means no paragraph shading. Cells are exempt: one flag covers the
    // whole row.
    if (percent == 0 && colour == 0 && kind != kShadingTable) pap.shading.present = 0;
    target->pattern = PatternOf(percent);
    // The background is the second hex digit from the right: 0x25 gives 2.
    target->background = (colour >> 4) & 0xF;
    target->foreground = 0;
    return 1;
}

}  // namespace word6::writer
