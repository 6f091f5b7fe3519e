/*
 * Turns the page keywords into records and keeps the reader's page measures in step with them.
 * Vertical lengths are held twice, in twips in the page state and in whole lines in the document
 * state. A new page length or vertical margin leads to a new count of text lines, and a new paper
 * width to a new right margin column. Section page sizes are only stored here.
 */
#include "reader/page_setup.h"

#include <algorithm>

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "reader/attribute_flush.h"
#include "reader/frames.h"
#include "reader/headers_footers.h"
#include "reader/line_layout.h"
#include "reader/record_out.h"
#include "reader/sub_documents.h"
#include "reader/tokenizer.h"
#include "shared/rtf_keywords.h"

namespace pvx::rtf {
namespace {

// Sixth-inch lines of a length, rounded up.
int32_t LinesOf(int32_t twips) {
    // A remainder adds a line only above 120 twips: 360 gives 479 / 240 = 1, 361 gives 480 / 240 =
    // 2.
    return (twips + 119) / 240;
}

// Lines the text of a page holds; soft page breaks come every so many lines, so never fewer
// than one.
void RecomputeLinesPerPage(RtfDocumentState& d) {
    d.lines_per_page =
        std::max(d.page_length_lines - d.top_margin_lines - d.bottom_margin_lines, 1);
}

}  // namespace

int PageBreak(RtfReader& r, int, int) {
    RtfDocumentState& d = r.doc;
    SkipRtfDelimiter();
    // This comes before the header and footer check, so a break that is dropped there still closes
    // an open frame.
    if (r.frame.in_frame) CloseFrame(r);
    if (InHeaderFooter(r)) return 0;
    ++d.page_number;
    d.line_count = 0;
    if (d.columns_active) {
        CodeBare(codes::ColumnBreak);
    } else {
        EndHiddenAtBreak(r);
        CodeBare(codes::HardPageBreak);
    }
    ResetLineWidth(r);
    FlushDeferredOutput(r);
    return 0;
}

int SetPageLength(RtfReader& r, int id, int) {
    RtfDocumentState& d = r.doc;
    PageState& page = r.page;
    int32_t v = ReadTwips();
    int32_t before = d.lines_per_page;
    if (v >= 0) {
        int32_t lines = LinesOf(v);
        if (id == kw::kPaperh) {
            page.length_twips = v;
            // Written before page_length_lines is replaced, because the record gives the old line
            // counts ahead of the new ones.
            DecRecord(codes::PageLength, {d.page_length_lines, d.lines_per_page, lines,
                                          lines - d.top_margin_lines - d.bottom_margin_lines, v,
                                          v - page.top_twips - page.bottom_twips});
            d.page_length_lines = lines;
        } else if (id == kw::kMargt) {
            page.top_twips = v;
            DecRecord(codes::TopMargin, {d.top_margin_lines, lines, v});
            d.top_margin_lines = lines;
        } else {
            page.bottom_twips = v;
            DecRecord(codes::BottomMargin, {lines, v});
            d.bottom_margin_lines = lines;
        }
        RecomputeLinesPerPage(d);
    }
    // Margins change the text lines too. With 66 lines and margins of 6 and 6, a top margin of
    // 2160 twips makes 9 lines: the count falls from 54 to 51, and the record repeats 66 as old
    // and new length.
    if (d.lines_per_page != before) {
        DecRecord(codes::PageLength,
                  {d.page_length_lines, before, d.page_length_lines, d.lines_per_page,
                   page.length_twips, page.length_twips - page.top_twips - page.bottom_twips});
    }
    return 0;
}

void WritePageWidth(RtfReader& r) {
    RtfDocumentState& d = r.doc;
    int32_t width = d.page_width;
    DecRecord(codes::PageWidth, {Columns(width), width});
    int32_t old_right = d.right_edge_column;
    // Columns are 144 twips wide: a width of 12240 with a right margin of 1440 gives 10728 / 144 =
    // 74.
    int32_t right = (width - d.right_margin - 72) / 144;
    if (right < d.left_margin_column) right = d.left_margin_column + 5;
    d.right_edge_column = right;
    int32_t right_edge = width - d.right_margin;
    DecRecord(codes::LeftRightMargins, {d.left_margin_column, old_right, d.left_margin_column,
                                        right, d.left_margin, right_edge});
    d.last_left_margin_written = d.left_margin;
    d.last_right_edge_written = right_edge;
    ComputeLineLimit(r);
}

int SetPaperWidth(RtfReader& r, int, int) {
    int32_t n = ReadTwips();
    // A negative number keeps the old width, but the section width still returns to it and the
    // records are written again.
    if (n >= 0) r.doc.page_width = n;
    r.page.document_width = r.doc.page_width;
    r.page.section_width = r.doc.page_width;
    WritePageWidth(r);
    return 0;
}

int SetSectionPageSize(RtfReader& r, int id, int) {
    int32_t n = ReadTwips();
    if (n < 0) return 0;
    (id == kw::kPgwsxn ? r.page.section_width : r.page.section_height) = n;
    return 0;
}

int SetOrientation(RtfReader& r, int id, int) {
    SkipRtfDelimiter();
    PageState& page = r.page;
    // The section keyword writes no record here and only sets the section's mark.
    if (id == kw::kLandscape) {
        DecRecord(codes::PageOrientation, {1});
        page.document_landscape = true;
        page.written_landscape = true;
    }
    page.section_landscape = true;
    return 0;
}

void ResetPageSize(RtfReader& r) {
    PageState& page = r.page;
    // 8.5 by 11 inches, at 1440 twips to the inch.
    page.document_width = page.section_width = 12240;
    page.document_height = page.section_height = 15840;
    page.document_landscape = page.section_landscape = page.written_landscape = false;
}

}  // namespace pvx::rtf
