/*
 * Keeps section state and turns it into records. The keyword handlers mostly just store values in
 * SectionState and PageState; FlushSection later compares them with what was last written and
 * writes what changed. SectionDefaults is different in that it writes some of its resets at once.
 * SectionBreak looks ahead for the next section's kind and defaults, then flushes itself, with the
 * break as the last step.
 */
#include "reader/sections.h"

#include <algorithm>

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "reader/frames.h"
#include "reader/line_layout.h"
#include "reader/look_ahead.h"
#include "reader/page_numbering.h"
#include "reader/page_setup.h"
#include "reader/pending.h"
#include "reader/record_out.h"
#include "reader/tokenizer.h"
#include "shared/rtf_keywords.h"

namespace pvx::rtf {
namespace {

struct BreakWord {
    int id;
    int kind;
};

// In the order the section break looks for them.
constexpr BreakWord kBreaks[] = {
    {kw::kSbknone, 0}, {kw::kSbkpage, 1}, {kw::kSbkcol, 2}, {kw::kSbkeven, 3}, {kw::kSbkodd, 4},
};

// An even or odd break counts as a plain new page: each of the three kinds gives the same
// HardPageBreak, and kinds 0 and 2 give no record here.
bool NewPage(int kind) {
    return kind == 1 || kind == 3 || kind == 4;
}

void MarkNumbering(RtfReader& r) {
    r.section.numbering_pending = true;
    MarkPending(r, pending::kSection);
}

// LineNumbering's flags: 0x80 on, the interval in the low five bits, 0x40 for a count that
// restarts on each page and 0x20 for one that does not.
void WriteLineNumbering(RtfReader& r) {
    SectionState& s = r.section;
    // With a restart on each page and interval 5 this gives 0x80 | 0x40 | 5 = 0xC5.
    int flags = 0x80 | (s.numbering_restart ? 0x40 : 0x20) | (s.numbering_interval & 31);
    CodeBegin(codes::LineNumbering);
    ParamHexByteUs(0);
    ParamHexByteUs(0);
    ParamHexByteUs(flags);
    ParamHexByteUs(s.numbering_distance);
    CodeEnd();
    s.numbering_pending = false;
}

void WriteSectionPageBreak(RtfReader& r) {
    // An open frame is ended first, so that the page break stands behind the frame's end.
    if (r.frame.open) EndFrame(r);
    CodeBare(codes::HardPageBreak);
    ++r.doc.page_number;
    r.doc.line_count = 0;
}

}  // namespace

void WriteBreakIfPending(RtfReader& r) {
    SectionState& s = r.section;
    if (!s.break_pending) return;
    if (NewPage(s.break_kind)) WriteSectionPageBreak(r);
    // The break is used up even when its kind writes nothing; otherwise a later flush would meet
    // it again under a changed kind.
    s.break_pending = false;
}

int SectionDefaults(RtfReader& r, int, int) {
    SectionState& s = r.section;
    PageState& page = r.page;
    if (page.number_style != 0) ChangePageNumberStyle(r, 0);
    // A record is written only when the distance differs from 720, so a repeated \sectd adds
    // nothing to the output.
    if (page.header_distance != 720) {
        DecRecord(codes::HeaderDistance, {3});
        page.header_distance = 720;
    }
    if (page.footer_distance != 720) {
        DecRecord(codes::FooterDistance, {3});
        page.footer_distance = 720;
    }
    if (s.numbering_pending) {
        if (s.numbering_interval != 1 || s.numbering_distance != 2 || s.numbering_start != 1) {
            CodeBegin(codes::LineNumbering);
            for (int i = 0; i < 4; ++i)
                ParamHexByteUs(0);
            CodeEnd();
            s.numbering_interval = 1;
            s.numbering_distance = 2;
            s.numbering_start = 1;
        }
        // Numbering still waiting to be written is dropped here; if its values are already 1, 2
        // and 1, no record is needed.
        s.numbering_pending = false;
    }
    if (r.doc.columns_active) ResetColumns(r);
    s.break_kind = 1;
    // The section falls back to the document's page size and orientation. No record is written
    // here: FlushSection compares these values with the written ones.
    page.section_width = page.document_width;
    page.section_height = page.document_height;
    page.section_landscape = page.document_landscape;
    SkipRtfDelimiter();
    return 0;
}

int SectionBreak(RtfReader& r, int, int) {
    SectionState& s = r.section;
    SkipRtfDelimiter();
    s.break_pending = true;
    // The position in this list is the bit in the result: bit 0 is \sectd, bits 1 to 5 follow
    // kBreaks in its order, and bit 6 is \cols. The shifts below rely on it, so both lists must
    // change together.
    constexpr int kAhead[] = {kw::kSectd,   kw::kSbknone, kw::kSbkpage, kw::kSbkcol,
                              kw::kSbkeven, kw::kSbkodd,  kw::kCols};
    // What follows the next \sect belongs to the section after that one.
    uint32_t ahead = KeywordsAhead(kAhead, kw::kSect);
    bool defaults = (ahead & 1u) != 0;
    // \sectd sets kind 1 first, so a break word found ahead still overrides it; with neither
    // ahead, the kind stays as it was.
    if (defaults) s.break_kind = 1;
    for (size_t i = 0; i < std::size(kBreaks); ++i) {
        // \sbkcol ahead sets bit 3, which matches i = 2 and gives kind 2.
        if ((ahead & (1u << (i + 1))) != 0) {
            s.break_kind = kBreaks[i].kind;
            break;
        }
    }
    bool columns_ahead = (ahead & (1u << 6)) != 0;
    // When \cols is ahead the columns are left alone, since that word sets them itself.
    if (defaults && r.doc.columns_active && !columns_ahead) ResetColumns(r);
    FlushSection(r);
    return 0;
}

int SetBreakKind(RtfReader& r, int id, int) {
    for (const BreakWord& w : kBreaks) {
        if (w.id == id) r.section.break_kind = w.kind;
    }
    SkipRtfDelimiter();
    return 0;
}

int LineNumberingKeyword(RtfReader& r, int id, int) {
    SectionState& s = r.section;
    switch (id) {
        case kw::kLinemod: {
            int32_t n = std::max(ReadRtfNumber(), 0);
            s.numbering_interval = n;
            // An interval of 0 marks nothing by itself, but it does renew a change that is already
            // waiting.
            if (n != 0 || s.numbering_pending) MarkNumbering(r);
            return 0;
        }
        case kw::kLinex:
            // The clamp keeps the quotient within 255, which fits the hex byte of the record; 360
            // twips give 2.
            s.numbering_distance = std::clamp(ReadTwips(), 0, 255 * 144) / 144;
            return 0;
        case kw::kLinestarts:
        case kw::kLinestart: {
            int32_t n = ReadRtfNumber();
            if (n >= 0) s.numbering_start = n;
            if (n > 0 || s.numbering_pending) MarkNumbering(r);
            return 0;
        }
        default:
            s.numbering_restart = id == kw::kLineppage;
            MarkNumbering(r);
            SkipRtfDelimiter();
            return 0;
    }
}

void FlushSection(RtfReader& r) {
    SectionState& s = r.section;
    PageState& page = r.page;
    ClearPending(r, pending::kSection);
    if (s.numbering_pending) WriteLineNumbering(r);
    if (page.section_width != r.doc.page_width) {
        r.doc.page_width = page.section_width;
        WritePageWidth(r);
    }
    if (page.section_landscape != page.written_landscape) {
        page.written_landscape = page.section_landscape;
        DecRecord(codes::PageOrientation, {page.section_landscape ? 1 : 0});
    }
    if (s.columns_changed) FlushColumns(r);
    // The break comes last, behind the width, orientation and column records of the same flush.
    WriteBreakIfPending(r);
}

}  // namespace pvx::rtf
