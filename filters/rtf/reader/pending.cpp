#include "reader/pending.h"

#include "reader/attribute_flush.h"
#include "reader/frames.h"
#include "reader/output_hold.h"
#include "reader/paragraph_layout.h"
#include "reader/sections.h"
#include "reader/styles.h"
#include "reader/tables.h"

namespace pvx::rtf {

// The order matters: attributes end before any paragraph, section or table code and begin
// after them all, so that every attribute pair encloses text and never a paragraph code.
void FlushPendingChanges(RtfReader& r) {
    if (r.entry.in_entry) return;
    // The document's text begins: nothing is held for the information group any longer.
    if (r.hold.active) ReleaseOutputHold(r);
    if (IsPending(r, pending::kAttributes)) FlushAttributesOff(r);
    if (IsPending(r, pending::kSection)) FlushSection(r);
    if (IsPending(r, pending::kTableRow)) StartTableRow(r);
    if (IsPending(r, pending::kLeaveTable)) LeaveTable(r);
    EndWaitingStyle(r);
    if (IsPending(r, pending::kFrameEnd)) CloseFrame(r);
    if (IsPending(r, pending::kFrameStart)) WriteFrameBegin(r);
    // The style the paragraph before carried over does not start inside a number text that
    // stands ahead of the paragraph's own \pard: the start waits for the paragraph's text.
    const bool carried_style_held = r.para.in_number_text && r.para.style_carried_over;
    if (IsPending(r, pending::kStyleStart) && StyleInForce(r) && !carried_style_held) {
        WriteStyleStart(r);
    }
    if (IsPending(r, pending::kLayout)) WriteParagraphLayout(r, false);
    if (IsPending(r, pending::kIndents) && !StyleIndentsMatch(r)) WriteIndentSteps(r);
    if (IsPending(r, pending::kAlignment)) WriteJustification(r, false);
    const bool style_waits = carried_style_held && IsPending(r, pending::kStyleStart);
    if (IsPending(r, pending::kAttributes)) FlushAttributesOn(r);
    r.doc.pending_changes = 0;
    if (style_waits) MarkPending(r, pending::kStyleStart);
}

void SetAttributeBits(RtfReader& r, int32_t bits) {
    if ((r.chars.requested & bits) == bits) return;
    r.chars.requested |= bits;
    MarkPending(r, pending::kAttributes);
}

void ClearAttributeBits(RtfReader& r, int32_t bits) {
    if ((r.chars.requested & bits) != bits) return;
    r.chars.requested &= ~bits;
    MarkPending(r, pending::kAttributes);
}

int AddParaFlags(RtfReader& r, int32_t bits) {
    if ((r.doc.paragraph_flags & bits) == bits) return 0;
    r.doc.paragraph_flags |= bits;
    return 1;
}

}  // namespace pvx::rtf
