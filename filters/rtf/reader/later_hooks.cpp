/*
 * Answers the paragraph, attribute and main-loop code with neutral values, clearing the pending
 * changes a hook settles. What state there is sits in r.later, where a negative style index means
 * none. A style goes from in force to waiting, and is ended from there.
 */
#include "reader/later_hooks.h"

#include "reader/pending.h"
#include "reader/skip_group.h"

namespace pvx::rtf {

void StartTableRow(RtfReader& r) {
    ClearPending(r, pending::kTableRow);
}

void LeaveTable(RtfReader& r) {
    r.later.in_table = false;
    ClearPending(r, pending::kLeaveTable | pending::kTableRow);
}

void SaveTableState(RtfReader&) {}

void RestoreTableState(RtfReader&) {}

void CloseFrame(RtfReader& r) {
    r.later.frame_open = false;
    r.later.in_frame = false;
    ClearPending(r, pending::kFrameStart | pending::kFrameEnd);
}

void WriteFrameBegin(RtfReader& r) {
    ClearPending(r, pending::kFrameStart);
}

void ResetFrameValues(RtfReader&) {}

void ResetParagraphTableAndFrame(RtfReader& r) {
    // Only marks the change; in_table stays true until LeaveTable runs.
    if (r.later.in_table) MarkPending(r, pending::kLeaveTable);
    ResetFrameValues(r);
}

int32_t TableCellWidth(const RtfReader&) {
    // LineLimit takes a negative width as no cell and goes on to columns or margins.
    return -1;
}

bool StyleInForce(const RtfReader& r) {
    return r.later.style_in_force >= 0;
}

int32_t StyleParagraphFlags(const RtfReader&) {
    return 0;
}

void EndStyle(RtfReader&) {}

void EndWaitingStyle(RtfReader& r) {
    // A waiting style keeps its index while another is in force, so a later call can still end it.
    if (r.later.style_waiting < 0 || StyleInForce(r)) return;
    EndStyle(r);
    r.later.style_waiting = -1;
}

void WriteStyleStart(RtfReader& r) {
    ClearPending(r, pending::kStyleStart);
}

void WriteStyleTabs(RtfReader&) {}

bool StyleIndentsMatch(const RtfReader&) {
    return false;
}

void ResetParagraphStyle(RtfReader& r) {
    if (!StyleInForce(r)) return;
    // Copied before the reset: with style 3 in force, waiting becomes 3 and in force -1, which
    // lets EndWaitingStyle proceed.
    r.later.style_waiting = r.later.style_in_force;
    r.later.style_in_force = -1;
    ClearPending(r, pending::kStyleStart);
}

int AllocStyleTable(RtfReader&) {
    return 0;
}

void FreeStyleTable(RtfReader&) {}

void FlushSection(RtfReader& r) {
    ClearPending(r, pending::kSection);
}

int32_t CurrentColumnWidth(const RtfReader&) {
    return -1;
}

void ResetPageSize(RtfReader&) {}

void CountHeaderFooterLine(RtfReader& r) {
    // CountOutputLine returns 0 after this, so these lines never fill the page.
    r.doc.header_line_count += 2;
}

int EndHeaderFooter(RtfReader&) {
    return 0;
}

int EndFootnote(RtfReader&) {
    return 0;
}

void CloseSubDocuments(RtfReader&) {}

void FlushDeferredOutput(RtfReader&) {}

void SkipDestination(RtfReader&, int) {
    SkipGroupContent();
}

void MarkIndexEntryHidden(RtfReader&, bool) {}

}  // namespace pvx::rtf
