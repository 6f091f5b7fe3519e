/*
 * Keeps a stack of open headers, footers and notes, each entry holding the main text's state while
 * the inner text uses the live fields. OpenSubDocument pushes an entry and CloseSubDocument copies
 * it back and pops it, so the two must pair up. EndSubDocumentAtBrace compares the group depth
 * with the innermost entry's level and passes the ending to the handler for its kind.
 */
#include "reader/sub_documents.h"

#include "reader/footnotes.h"
#include "reader/headers_footers.h"
#include "reader/tab_stops.h"
#include "reader/tables.h"

namespace pvx::rtf {

bool InHeaderFooter(const RtfReader& r) {
    return !r.sub.open.empty() && r.sub.open.back().kind == SubDocumentKind::kHeaderFooter;
}

bool InFootnote(const RtfReader& r) {
    return !r.sub.open.empty() && r.sub.open.back().kind == SubDocumentKind::kFootnote;
}

void CountHeaderFooterLine(RtfReader& r) {
    r.sub.half_lines += 2;
    AddHeaderFooterHeight(r, 240);
}

void AddHeaderFooterHeight(RtfReader& r, int32_t twips) {
    constexpr int32_t kMost = 0x7FFF0000;
    // Stops at kMost instead of overflowing. The test subtracts first, so the sum is formed only
    // when it fits: 480 and 240 give 720, while a height already at kMost stays there.
    r.sub.height = r.sub.height > kMost - twips ? kMost : r.sub.height + twips;
}

// Does not check for room itself; SubDocumentRoom answers that beforehand. The returned reference
// points into a vector, so it holds only until another sub-document is opened or this one is
// closed.
SubDocument& OpenSubDocument(RtfReader& r, SubDocumentKind kind, int32_t level) {
    SubDocument& s = r.sub.open.emplace_back();
    ParagraphState& p = r.para;
    RtfDocumentState& d = r.doc;
    s.kind = kind;
    s.level = level;
    SaveTabState(r, s.tabs);
    SaveTableState(r, s.table);
    s.line_width = d.line_width;
    // Width, alignment and borders start from zero, but line spacing and paragraph flags are only
    // copied, so the sub-document begins with the main text's values.
    d.line_width = 0;
    s.line_spacing = d.line_spacing;
    s.last_line_spacing_written = d.last_line_spacing_written;
    s.centre_open = p.centre_open;
    s.flush_right_open = p.flush_right_open;
    s.right_tab_open = p.right_tab_open;
    s.full_justification = p.full_justification;
    s.paragraph_flags = d.paragraph_flags;
    s.border = p.border;
    s.last_border_written = p.last_border_written;
    p.centre_open = false;
    p.flush_right_open = false;
    p.right_tab_open = false;
    p.full_justification = false;
    p.border = 0;
    p.last_border_written = 0;
    return s;
}

void CloseSubDocument(RtfReader& r) {
    if (r.sub.open.empty()) return;
    const SubDocument& s = r.sub.open.back();
    ParagraphState& p = r.para;
    RtfDocumentState& d = r.doc;
    RestoreTabState(r, s.tabs);
    RestoreTableState(r, s.table);
    d.line_width = s.line_width;
    d.line_spacing = s.line_spacing;
    d.last_line_spacing_written = s.last_line_spacing_written;
    p.centre_open = s.centre_open;
    p.flush_right_open = s.flush_right_open;
    p.right_tab_open = s.right_tab_open;
    p.full_justification = s.full_justification;
    d.paragraph_flags = s.paragraph_flags;
    p.border = s.border;
    p.last_border_written = s.last_border_written;
    // Popped last, because s refers to this entry until here.
    r.sub.open.pop_back();
}

// Sub-documents begun in one group end together at its closing brace, the last begun first.
int EndSubDocumentAtBrace(RtfReader& r) {
    int ended = 0;
    // The loop ends only if the end handlers remove the entry. With a header at level 2 and a note
    // in it at level 3, depth 3 ends the note alone and depth 2 ends the header.
    while (!r.sub.open.empty() && r.doc.group_depth <= r.sub.open.back().level)
        ended = InHeaderFooter(r) ? EndHeaderFooter(r) : EndFootnote(r);
    return ended;
}

bool SubDocumentRoom(const RtfReader& r) {
    return r.sub.open.size() < kMaxSubDocuments;
}

void CloseSubDocuments(RtfReader& r) {
    while (!r.sub.open.empty()) {
        // Pretends that the innermost group's brace has arrived, so the depth test holds and each
        // round ends at least one entry.
        r.doc.group_depth = r.sub.open.back().level;
        EndSubDocumentAtBrace(r);
    }
}

}  // namespace pvx::rtf
