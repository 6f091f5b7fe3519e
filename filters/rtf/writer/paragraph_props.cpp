/*
 * Writes the control words that stand in front of a paragraph's text, taken from the writer state
 * that the record handlers fill in. WritePendingParagraph is the usual way in and does nothing
 * unless writer_paragraph_pending is set; WriteParagraphProps settles a pending section change,
 * writes "\pard" and the properties, then clears the flag. It may also read from the input stream,
 * to drop blanks an indent has replaced.
 */
#include "writer/paragraph_props.h"

#include "pvx/stream.h"
#include "shared/rtf_keywords.h"
#include "writer/frames.h"
#include "writer/rtf_output.h"
#include "writer/sections.h"
#include "writer/writer_state.h"

namespace pvx {

namespace {

// Entry 0 is a filler that the range check keeps out. Other values need no word, since "\pard" has
// just restored left alignment.
void WriteAlignment(int alignment) {
    static constexpr int kWords[] = {0, kw::kQr, kw::kQc, kw::kQj};
    if (alignment >= kRtfAlignRight && alignment <= kRtfAlignJustify) WriteWord(kWords[alignment]);
}

// A left or right indent: inside frames, tables and columns the indent alone, elsewhere
// together with the distance of the margins from the section margins.
void WriteSideIndent(int id, int32_t indent, int32_t shift, bool boxed) {
    // Added in 64 bits so that two large values cannot overflow. A shift of 720 with an indent of
    // -720 gives 0, and no word is written.
    int64_t value = boxed ? indent : static_cast<int64_t>(shift) + indent;
    if (value != 0) WriteKeywordSigned(id, value);
}

}  // namespace

void WritePendingParagraph() {
    if (Writer().doc.writer_paragraph_pending != 0) WriteParagraphProps(0);
}

int WriteParagraphProps(int) {
    RtfWriterState& w = Writer();
    RtfDocumentState& d = w.doc;
    if (w.section_pending) FlushSectionProps(0);
    WriteWord(kw::kPard);
    const bool in_table = w.table.cell_count > 0;
    if (in_table && !w.in_table_note) WriteWord(kw::kIntbl);
    if (w.style != -1) WriteKeyword(kw::kS, w.style);
    if (w.in_frame) WriteFrameProps(0);

    // The override wins; the table's alignment fills in only inside a cell and outside headers and
    // footers.
    int alignment = w.alignment_override;
    if (alignment == kRtfAlignNone && in_table && d.in_header_footer == 0) {
        alignment = w.table.alignment;
    }
    WriteAlignment(alignment);

    if (w.left_indent != 0 || w.right_indent != 0 || w.first_indent != 0 || w.shift_left != 0 ||
        w.shift_right != 0) {
        const bool boxed = w.in_frame || in_table || w.columns_on;
        WriteSideIndent(kw::kLi, w.left_indent, w.shift_left, boxed);
        // "\fi" counts from the left indent, so the shift is not added here.
        if (w.first_indent != 0) WriteKeywordSigned(kw::kFi, w.first_indent);
        WriteSideIndent(kw::kRi, w.right_indent, w.shift_right, boxed);
    }
    // RTF reads a negative "\sl" as an exact height, so an exact 240 must still be written, while
    // a plain 240 is single spacing and is left out.
    const bool exact = w.section.exact_height != -1;
    if (w.line_spacing != 240 || exact) {
        if (exact) {
            WriteKeywordNegative(kw::kSl, w.line_spacing);
        } else {
            WriteKeywordSigned(kw::kSl, w.line_spacing);
        }
    }
    WriteTabStops();
    if (w.space_before != 0) WriteKeyword(kw::kSb, w.space_before);
    if (d.space_after != 0) WriteKeyword(kw::kSa, d.space_after);

    d.writer_paragraph_pending = 0;
    // With 5 to drop and three blanks before an "A", three are consumed, the "A" is given back and
    // the count still goes to 0, so later blanks are kept.
    if (w.blanks_to_drop > 0) {
        for (int32_t i = 0; i < w.blanks_to_drop; ++i) {
            int byte = InByte();
            if (byte != ' ') {
                UnreadByte(byte);
                break;
            }
        }
        w.blanks_to_drop = 0;
    }
    return 0;
}

}  // namespace pvx
