// The paragraph record as a style index and a Word 6 sprm list: only the table sprms for the
// paragraph that ends a row, every property that is present for any other.
#include "writer/disk_pages.h"
#include "writer/paragraphs.h"
#include "writer/sprm_list.h"

namespace word6::writer {
namespace {

// The row's definition. Its length word counts one byte more than follow it, as Word's own
// files have it and readers expect: 2 + 2 (cells + 1) + 10 cells.
void EncodeRowEnd(SprmList& list, const ParagraphProperties& pap) {
    // The count is held to 0-kMaxCells because it bounds every array read below.
    const int n =
        pap.cell_count < 0 ? 0 : (pap.cell_count > kMaxCells ? kMaxCells : pap.cell_count);
    list.SprmByte(24, pap.in_table.value);  // sprmPFInTable
    list.SprmByte(25, pap.row_end_value);   // sprmPFTtp
    list.SprmWord(182, pap.row_alignment);  // sprmTJc
    list.SprmWord(184, pap.gap_half);       // sprmTDxaGapHalf
    list.Byte(190);                         // sprmTDefTable
    // For two cells the word is 28, while 1 count byte, 6 bytes of boundaries and 20 of cells, 27
    // in all, follow it.
    list.Word(12 * n + 4);
    list.Byte(n);
    // Cells share their inner edges, so n cells need n + 1 boundaries and this loop runs one step
    // further than the next.
    for (int i = 0; i <= n; ++i)
        list.Word(pap.boundaries[i]);
    for (int i = 0; i < n; ++i) {
        const CellDefinition& c = pap.cells[i];
        // Bit 0 marks the first cell of a merged group, bit 1 a cell merged into it. With the four
        // borders this makes the 10 bytes a cell has in the length above.
        list.Word((c.first_merged != 0 ? 1 : 0) | (c.merged != 0 ? 2 : 0));
        list.Word(EncodeBorder(c.top));
        list.Word(EncodeBorder(c.left));
        list.Word(EncodeBorder(c.bottom));
        list.Word(EncodeBorder(c.right));
    }
    if (pap.cell_shading_present != 0) {
        list.Byte(191);  // sprmTDefTableShd
        list.Byte(2 * n);
        for (int i = 0; i < n; ++i)
            list.Word(EncodeShading(pap.cell_shading[i]));
    }
}

// Each stop takes a position word and a descriptor byte, and the two count bytes are added: 4
// stops give a length of 14. All positions come before the first descriptor, so the two loops
// cannot be joined.
void EncodeTabs(SprmList& list, const TabList& tabs) {
    const int n = tabs.count < 0 ? 0 : (tabs.count > kMaxTabs ? kMaxTabs : tabs.count);
    list.Byte(15);  // sprmPChgTabsPapx
    list.Byte(3 * n + 2);
    list.Byte(0);  // no stops deleted
    list.Byte(n);
    for (int i = 0; i < n; ++i)
        list.Word(tabs.positions[i]);
    // Alignment fills bits 0-2 and leader bits 3-5: alignment 2 with leader 1 gives 10.
    for (int i = 0; i < n; ++i)
        list.Byte((tabs.descriptors[i].alignment & 7) | (tabs.descriptors[i].leader & 7) << 3);
}

}  // namespace

int EncodeParagraphSprms(uint8_t* out, const ParagraphProperties& pap) {
    SprmList list(out, kParaListMax);
    list.Word(pap.style);
    // A row's end returns here, so properties still pending from the cells' paragraphs are not
    // written with it.
    if (pap.row_end != 0) {
        EncodeRowEnd(list, pap);
        return list.Size();
    }
    // The present flag alone decides: a value stored without it is not written.
    auto flag = [&](int sprm, const Prop<uint8_t>& p) {
        if (p.present != 0) list.SprmByte(sprm, p.value);
    };
    auto word = [&](int sprm, const Prop<int32_t>& p) {
        if (p.present != 0) list.SprmWord(sprm, p.value);
    };
    flag(5, pap.justification);
    flag(7, pap.keep_together);
    flag(8, pap.keep_with_next);
    // One sprm holds both anchors, so an anchor that is not present is written as 3. Vertical
    // anchor 1 alone gives 16 + 192 = 208.
    if (pap.vertical_anchor.present != 0 || pap.horizontal_anchor.present != 0) {
        const int v = pap.vertical_anchor.present != 0 ? pap.vertical_anchor.value : 3;
        const int h = pap.horizontal_anchor.present != 0 ? pap.horizontal_anchor.value : 3;
        list.SprmByte(29, (v & 3) << 4 | (h & 3) << 6);  // sprmPPc
    }
    flag(13, pap.level);
    word(16, pap.right_indent);
    word(17, pap.left_indent);
    word(19, pap.first_indent);
    // LineHeight stores a negative value without setting present, so a height is written only
    // where spacing was already given. The second word completes this sprm's operand and must
    // follow directly.
    if (pap.line.present != 0) {
        list.SprmWord(20, pap.line.value);  // sprmPDyaLine
        list.Word(pap.line_multiple);
    }
    word(21, pap.space_before);
    word(22, pap.space_after);
    flag(44, pap.no_auto_hyphenation);
    flag(51, pap.widow_control);
    flag(24, pap.in_table);
    word(26, pap.frame_x);
    word(27, pap.frame_y);
    word(28, pap.frame_width);
    flag(37, pap.wrap);
    const TabList& tabs = pap.tabs;
    // A count given as 0 still writes the sprm, with length 2 and no stops.
    if (tabs.count_given != 0 || tabs.positions_given != 0 || tabs.descriptors_given != 0)
        EncodeTabs(list, tabs);
    // Sprms 38-41 stand for top, left, bottom and right, the order in which Nibble numbers the
    // sides.
    for (int side = 0; side < 4; ++side) {
        if (pap.borders[side].present != 0)
            list.SprmWord(38 + side, EncodeBorder(pap.borders[side].value));
    }
    // The top bit of the height word is cleared, leaving 15 bits for the height.
    if (pap.frame_height.present != 0) list.SprmWord(45, pap.frame_height.value & 0x7FFF);
    if (pap.shading.present != 0) list.SprmWord(47, EncodeShading(pap.shading.value));
    if (pap.numbering.present != 0) {
        list.Byte(12);  // sprmPAnld
        list.Byte(52);
        uint8_t anld[52];
        EncodeAnld(anld, pap.numbering.value);
        list.Bytes(anld, sizeof anld);
    }
    return list.Size();
}

}  // namespace word6::writer
