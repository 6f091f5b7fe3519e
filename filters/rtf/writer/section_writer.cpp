// The section writer: pending section changes become a "\sect" and the section's properties
// before the next paragraph.
#include "writer/sections.h"

#include "pvx/records.h"
#include "pvx/stream.h"
#include "shared/rtf_keywords.h"
#include "writer/handlers.h"
#include "writer/lookahead.h"
#include "writer/marked_text.h"
#include "writer/rtf_output.h"
#include "writer/writer_state.h"

namespace pvx {

namespace {

constexpr int kNumberingOn = 0x80;
constexpr int kRestartEachPage = 0x40;
constexpr int kIntervalBits = 0x1F;

// Takes a "\page " that ends the output back; true when it was there. Bytes that are not
// that word are written back as they were.
bool TakeBackPageBreak() {
    static constexpr char kWord[] = "\\page ";
    constexpr int kLength = 6;
    int taken[kLength];
    int count = 0;
    while (count < kLength) {
        // Bytes come back last first, so the first one is compared with the blank at kWord[5] and
        // the sixth with the backslash at kWord[0].
        int byte = OutUnbyte();
        if (byte == -1) break;
        taken[count++] = byte;
        if (byte != kWord[kLength - count]) break;
    }
    // A mismatch on the sixth byte also leaves count at 6, so the backslash itself has to be
    // checked.
    if (count == kLength && taken[kLength - 1] == '\\') return true;
    // The byte taken last stood earliest in the output, so it goes back first. OutByte, unlike
    // OutRtfByte, does not add these bytes to the progress total a second time.
    for (int i = count - 1; i >= 0; --i)
        OutByte(taken[i]);
    return false;
}

void WriteColumns() {
    const RtfColumnState& c = Writer().columns;
    WriteKeyword(kw::kCols, c.count);
    WriteKeyword(kw::kColsx, c.gap);
    if (c.line_between) WriteWord(kw::kLinebetcol);
    for (int32_t i = 0; i < c.count; ++i) {
        WriteKeyword(kw::kColno, i + 1);
        // Column edges 0 to 4000 and 4720 to 8720 give a width of 4000 and a gap of 720. The
        // subtraction is done in 64 bits so that extreme edges cannot overflow, and the last
        // column has no gap after it.
        WriteKeywordSigned(kw::kColw, static_cast<int64_t>(c.edges[i].right) - c.edges[i].left);
        if (i + 1 < c.count) {
            WriteKeywordSigned(kw::kColsr,
                               static_cast<int64_t>(c.edges[i + 1].left) - c.edges[i].right);
        }
    }
}

void WritePageNumbering() {
    RtfSectionState& s = Writer().section;
    // A roman setting wins over number_style; when neither matches, no format word is written.
    if (s.roman == 1) {
        WriteWord(kw::kPgnlcrm);
    } else if (s.roman == 2) {
        WriteWord(kw::kPgnucrm);
    } else if (s.number_style == 2) {
        WriteWord(kw::kPgnlcltr);
    } else if (s.number_style == 3) {
        WriteWord(kw::kPgnucltr);
    }
    if (s.restart_start != 0) {
        WriteWord(kw::kPgnrestart);
        WriteKeyword(kw::kPgnstart, s.restart_start);
        WriteKeyword(kw::kPgnstarts, s.restart_start);
        // Clearing the start value ties the restart to this one section; otherwise each later
        // section would restart its numbering too.
        s.restart_start = 0;
    }
}

void WritePageSize() {
    RtfWriterState& w = Writer();
    const RtfDocumentState& d = w.doc;
    if (d.writer_page_length != d.writer_page_length_written ||
        d.writer_page_width != d.writer_page_width_written) {
        WriteKeyword(kw::kPghsxn, d.writer_page_length);
        WriteKeyword(kw::kPgwsxn, d.writer_page_width);
    }
    if (w.top_margin != w.top_written) WriteKeywordSigned(kw::kMargtsxn, w.top_margin);
    if (w.bottom_margin != w.bottom_written) WriteKeywordSigned(kw::kMargbsxn, w.bottom_margin);
    // "\sectd" takes every section back to the document's margins: a section that keeps
    // other margins states them, whatever the section before it had.
    const int64_t right_margin = static_cast<int64_t>(d.writer_page_width) - d.writer_right_edge;
    const int64_t document_right =
        static_cast<int64_t>(d.writer_page_width_written) - w.right_written;
    // Left and right margins are written as a pair as soon as one differs. With a page width of
    // 12240 and a right edge at 10800, the right margin is 1440.
    if (d.writer_left_margin != w.left_written || right_margin != document_right) {
        WriteKeywordSigned(kw::kMarglsxn, d.writer_left_margin);
        WriteKeywordSigned(kw::kMargrsxn, right_margin);
    }
    w.section.left_written = d.writer_left_margin;
    w.section.right_written = ClampTwips(right_margin);
}

}  // namespace

// Only records the change; FlushSectionProps writes it later. A second call before that flush
// replaces the break kind, so several changes end up in one section.
int MarkSectionPending(int, int break_kind) {
    RtfWriterState& w = Writer();
    w.doc.writer_paragraph_pending = 1;
    w.section_pending = true;
    w.section_break_kind = break_kind;
    return 0;
}

int FlushSectionProps(int mode) {
    RtfWriterState& w = Writer();
    RtfSectionState& s = w.section;
    if (!w.section_pending) return 0;
    // Returning here leaves section_pending set, so the change waits for a later call made outside
    // notes, headers, frames and tables.
    if (w.in_note || w.doc.in_header_footer != 0 || w.in_frame || w.table.cell_count > 0) {
        return 0;
    }
    CloseMarkedText();
    w.section_pending = false;
    bool moved_page = false;
    // The first section needs no "\sect" in front of it, as there is nothing to close. Mode 1, or
    // a body paragraph already ended with columns on, forces one even then.
    if (!s.started && mode != 1 && !(w.body_paragraph_ended && w.columns_on)) {
        s.started = true;
    } else {
        s.started = true;
        // This has to come before "\sect" is written, because only a page break at the very end of
        // the output can be taken back. It is written again after the section's properties.
        moved_page = TakeBackPageBreak();
        WriteWord(kw::kSect);
        WriteWord(kw::kSectd);
    }
    WriteKeyword(kw::kLinex, s.line_distance);
    WriteKeyword(kw::kLinemod, s.line_interval);
    if (s.line_restart_page) {
        WriteWord(kw::kLineppage);
        s.line_restart_page = false;
    }
    if (w.columns_on) {
        if (w.section_break_kind == 1) {
            WriteWord(s.page_break_in_section ? kw::kSbkpage : kw::kSbknone);
        } else {
            WriteWord(kw::kSbkcol);
        }
        WriteColumns();
    } else {
        WriteWord(s.page_break_in_section ? kw::kSbkpage : kw::kSbknone);
    }
    // The page break request is used up by this section, and the next one falls back to "\sbknone"
    // unless it is set again.
    s.page_break_in_section = false;
    WritePageNumbering();
    if (w.landscape) WriteWord(kw::kLndscpsxn);
    WritePageSize();
    // 720 is the RTF default for both distances, so only other values are stated.
    if (w.header_margin != 720) WriteKeyword(kw::kHeadery, w.header_margin);
    if (w.footer_margin != 720) WriteKeyword(kw::kFootery, w.footer_margin);
    if (moved_page) WriteWord(kw::kPage);
    return 0;
}

int SetLineNumbering(int, int) {
    RtfWriterState& w = Writer();
    RtfSectionState& s = w.section;
    // The first two parameters are read only to reach the flags behind them.
    ParamHexRead();
    ParamHexRead();
    const int flags = ParamHexRead();
    const int columns = ParamHexRead();
    // The record is consumed before any return, so the input stands behind it even when the
    // setting is ignored. Negative flags mean the parameter was missing.
    CodeSkip();
    if (w.in_note || w.in_frame || flags < 0) return 0;
    if ((flags & kNumberingOn) != 0) {
        // The RTF reader marks a restart at each page with 0x40, as the catalogue has it.
        s.line_restart_page = (flags & kRestartEachPage) != 0;
        // Flags of 0xC5 turn numbering on, restart it at each page and give an interval of 5.
        s.line_interval = flags & kIntervalBits;
        // A missing column count becomes 0, and 2 columns give 288. Multiplying in 64 bits lets
        // ClampTwips see the true product.
        s.line_distance = ClampTwips(int64_t{columns < 0 ? 0 : columns} * 144);
    } else {
        s.line_restart_page = false;
        // Zeros are still written by the next flush, which is how numbering is turned off.
        s.line_interval = 0;
        s.line_distance = 0;
    }
    MarkSectionPending(0, 0);
    return 0;
}

}  // namespace pvx
