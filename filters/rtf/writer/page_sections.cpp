// Page, sections, columns, tables and frames.
//
// Not converted yet: each record is skipped whole. The section hooks keep the pending flags
// the paragraph code sets and clears.
#include "pvx/records.h"
#include "writer/handlers.h"
#include "writer/later_hooks.h"
#include "writer/writer_state.h"

namespace pvx {

// The handlers below end here: both arguments are ignored and CodeSkip's result becomes the
// handler's own, so a skipped record leaves the writer state it would set as it was.
int SkipLaterRecord(int, int) {
    return CodeSkip();
}

// Sets both flags because the flush hangs on the paragraph: the next WritePendingParagraph sees
// writer_paragraph_pending, enters WriteParagraphProps, and that calls FlushSectionProps ahead of
// "\pard". The first argument is ignored; when calls follow one another, the last break_kind
// stands.
int MarkSectionPending(int, int break_kind) {
    RtfWriterState& w = Writer();
    w.doc.writer_paragraph_pending = 1;
    w.section_pending = true;
    w.section_break_kind = break_kind;
    return 0;
}

// Writes nothing and leaves section_break_kind and writer_paragraph_pending alone;
// WriteParagraphProps clears the latter itself once the properties are out.
int FlushSectionProps(int) {
    Writer().section_pending = false;
    return 0;
}

// Adds no words, so a paragraph in a frame gets "\pard" and its ordinary properties alone.
int WriteFrameProps(int) {
    return 0;
}

// Drops the flag without moving a byte of input.
void PutBackHeldFrameInput() {
    Writer().frame_input_held = false;
}

void EndOpenTableAtDocumentEnd() {}

void ReplayHeldFrameAtDocumentEnd() {}

int WritePageBreak(int p, int c) {
    return SkipLaterRecord(p, c);
}
int SoftPageEnd(int p, int c) {
    return SkipLaterRecord(p, c);
}
// Does not call WritePendingParagraph, so a paragraph still pending here stays pending for the
// text that follows.
int WritePageNumberField(int p, int c) {
    return SkipLaterRecord(p, c);
}
// line_spacing is not touched, so WriteParagraphProps goes on with the value already in force.
int TakeLineSpacing(int p, int c) {
    return SkipLaterRecord(p, c);
}
int TakeLineHeight(int p, int c) {
    return SkipLaterRecord(p, c);
}
int TakeLinesPerInch(int p, int c) {
    return SkipLaterRecord(p, c);
}
int TakePageLength(int p, int c) {
    return SkipLaterRecord(p, c);
}
int SetTopMargin(int p, int c) {
    return SkipLaterRecord(p, c);
}
int SetBottomMargin(int p, int c) {
    return SkipLaterRecord(p, c);
}
int SetLeftRightMargins(int p, int c) {
    return SkipLaterRecord(p, c);
}
int SetPageNumberStart(int p, int c) {
    return SkipLaterRecord(p, c);
}
int SetHeaderDistance(int p, int c) {
    return SkipLaterRecord(p, c);
}
int SetFooterDistance(int p, int c) {
    return SkipLaterRecord(p, c);
}
int SetHeaderMargin(int p, int c) {
    return SkipLaterRecord(p, c);
}
int SetFooterMargin(int p, int c) {
    return SkipLaterRecord(p, c);
}
int DefineColumns(int p, int c) {
    return SkipLaterRecord(p, c);
}
int BeginColumns(int p, int c) {
    return SkipLaterRecord(p, c);
}
int EndColumns(int p, int c) {
    return SkipLaterRecord(p, c);
}
int ColumnOrCellBreak(int p, int c) {
    return SkipLaterRecord(p, c);
}
int BeginTableRow(int p, int c) {
    return SkipLaterRecord(p, c);
}
int BeginTableCell(int p, int c) {
    return SkipLaterRecord(p, c);
}
int SetLineNumbering(int p, int c) {
    return SkipLaterRecord(p, c);
}
int SkipSpacingRecord(int p, int c) {
    return SkipLaterRecord(p, c);
}
int WriteGutter(int p, int c) {
    return SkipLaterRecord(p, c);
}
int TakePageWidth(int p, int c) {
    return SkipLaterRecord(p, c);
}
int BeginFrame(int p, int c) {
    return SkipLaterRecord(p, c);
}
int EndFrame(int p, int c) {
    return SkipLaterRecord(p, c);
}
int WritePageCountField(int p, int c) {
    return SkipLaterRecord(p, c);
}

}  // namespace pvx
