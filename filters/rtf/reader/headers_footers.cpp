/*
 * Writes headers and footers as sub-documents between their own records, and can hold them back in
 * a queue. StartHeaderFooter settles the main text, opens the sub-document and writes the opening
 * record; EndHeaderFooter closes what is still open and writes the measured half-lines and height.
 * Output redirected to the title queue stays there until FlushDeferredOutput copies it out, which
 * needs every deferred header or footer to be closed.
 */
#include "reader/headers_footers.h"

#include "pvx/catalogue.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "reader/attribute_flush.h"
#include "reader/frames.h"
#include "reader/paragraph_layout.h"
#include "reader/pending.h"
#include "reader/record_out.h"
#include "reader/skip_group.h"
#include "reader/styles.h"
#include "reader/sub_documents.h"
#include "reader/tables.h"
#include "reader/tokenizer.h"
#include "shared/rtf_keywords.h"
#include "shared/rtf_redirect.h"

namespace pvx::rtf {
namespace {

// selection is the code kept in sub.selection and written with HeaderFooterEnd; first marks the
// words for the first page's own text, which are never deferred.
struct HeaderWord {
    int id;
    bool header;
    bool first;
    int32_t selection;
};

constexpr HeaderWord kWords[] = {
    {kw::kHeader, true, false, 4},    {kw::kHeaderf, true, true, 4},
    {kw::kHeaderl, true, false, 16},  {kw::kHeaderr, true, false, 9},
    {kw::kFooter, false, false, 6},   {kw::kFooterf, false, true, 6},
    {kw::kFooterl, false, false, 18}, {kw::kFooterr, false, false, 11},
};

constexpr int32_t kTitleQueueBlock = 1000;

// A bare HardReturn that ends the header's text is its last paragraph's end, not a blank
// line: it is taken back.
void DropFinalParagraphEnd(RtfReader& r) {
    const int code = codes::HardReturn;
    const int record[6] = {kEsc, kGs, CodeLetter(code, 0), CodeLetter(code, 1), CodeLetter(code, 2),
                           kRs};
    int taken[6];
    int count = 0;
    // Bytes come off the end of the output, so they are compared with the record from its last
    // byte back. One that does not match has been taken as well, and all go back in their old
    // order.
    while (count < 6) {
        int b = OutUnbyte();
        if (b == -1) break;
        taken[count++] = b;
        if (b != record[5 - (count - 1)]) break;
    }
    if (count == 6) {
        // The HardReturn had counted as two half-lines and 240 of height: 6 and 720 become 4 and
        // 480.
        r.sub.half_lines -= 2;
        r.sub.height -= 240;
        return;
    }
    for (int i = count - 1; i >= 0; --i)
        OutByte(taken[i]);
}

bool DeferToTitleQueue(RtfReader& r) {
    SubDocumentState& sub = r.sub;
    if (sub.title_queue < 0) sub.title_queue = QueueNew(kTitleQueueBlock);
    if (sub.title_queue < 0) return false;
    return PushOutputRedirect(sub.title_queue) == 0;
}

// A header or footer whose output goes to the title-page queue is still open: a page ended
// inside a note within it cannot write the queue out, as the bytes would go straight back in.
bool CollectingTitlePage(const RtfReader& r) {
    for (const SubDocument& s : r.sub.open) {
        if (s.deferred) return true;
    }
    return false;
}

}  // namespace

int SetTitlePage(RtfReader& r, int, int) {
    SkipRtfDelimiter();
    r.sub.title_page = true;
    return 0;
}

int StartHeaderFooter(RtfReader& r, int id, int) {
    const HeaderWord* word = nullptr;
    for (const HeaderWord& w : kWords) {
        if (w.id == id) word = &w;
    }
    if (word == nullptr) return 0;
    if (!SubDocumentRoom(r)) {
        SkipGroupContent();
        return 0;
    }
    RtfDocumentState& d = r.doc;
    SubDocumentState& sub = r.sub;
    SkipRtfDelimiter();
    ClearAttributeBits(r, attr::kHidden);
    FlushIfPending(r);
    CloseWrappersAtBoundary(r);
    SubDocument& s = OpenSubDocument(r, SubDocumentKind::kHeaderFooter, d.group_depth - 1);
    s.first_page = word->first;
    d.line_spacing = 240;
    d.last_line_spacing_written = 240;
    // The redirection starts after the main text's flush and before the opening record, so the
    // queue gets the whole bracket and nothing of the text around it. A \titlepg read later than
    // this does not defer it.
    if (sub.title_page && d.page_number == 1 && !word->first) s.deferred = DeferToTitleQueue(r);
    CodeBegin(word->header ? codes::HeaderBegin : codes::FooterBegin);
    ParamHexByteUs(sub.selection);
    ParamDecWord(sub.half_lines);
    ParamDecWord(d.left_margin_column);
    ParamDecWord(d.right_edge_column);
    ParamDecWord(1);
    ParamDecWord((word->header ? r.page.header_distance : r.page.footer_distance) / 240);
    ParamDecWord(d.left_margin);
    ParamDecWord(d.page_width - d.right_margin);
    CodeEnd();
    // Reset only now, as the opening record carries the selection and half-lines left from before.
    sub.height = 0;
    sub.half_lines = 0;
    sub.selection = word->selection;
    return 0;
}

int EndHeaderFooter(RtfReader& r) {
    SubDocumentState& sub = r.sub;
    // This must come first: a record written by the steps below would stand behind the HardReturn
    // and hide it.
    DropFinalParagraphEnd(r);
    FlushAttributesOff(r);
    CloseWrappersAtBoundary(r);
    EndAlignment(r);
    if (r.frame.open) EndFrame(r);
    if (r.table.in_table) LeaveTable(r);
    if (StyleInForce(r)) {
        EndStyle(r);
        r.styles.in_force = -1;
    }
    bool first_page = sub.open.back().first_page;
    bool deferred = sub.open.back().deferred;
    CodeBegin(codes::HeaderFooterEnd);
    // An empty header still counts as one line: 2 half-lines, and 240 of height.
    ParamDecWord(sub.half_lines <= 0 ? 2 : sub.half_lines);
    ParamHexByteUs(sub.selection);
    ParamDecWord(sub.height < 240 ? 240 : sub.height);
    if (first_page) ParamDecWord(1);
    CodeEnd();
    CloseSubDocument(r);
    if (deferred) PopOutputRedirect();
    return 1;
}

void FlushDeferredOutput(RtfReader& r) {
    SubDocumentState& sub = r.sub;
    if (sub.title_queue < 0 || CollectingTitlePage(r)) return;
    for (int c = QueueGet(sub.title_queue); c != -1; c = QueueGet(sub.title_queue))
        OutByte(c);
    QueueFree(sub.title_queue);
    // With -1 a second call does nothing, and a later deferral makes a new queue.
    sub.title_queue = -1;
}

}  // namespace pvx::rtf
