/*
 * Collects frame keywords into one set of values and brackets paragraphs with records when pending
 * changes are flushed. FrameKeyword fills r.frame.values and marks a start; WriteFrameBegin
 * compares them with the values last written and opens, replaces or keeps the frame; CloseFrame
 * and EndFrame end it. in_frame says that a frame is wanted, open that its FrameBegin is out
 * without a FrameEnd, so the two differ between request and flush.
 */
#include "reader/frames.h"

#include <cstdlib>

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "reader/pending.h"
#include "reader/styles.h"
#include "reader/sub_documents.h"
#include "reader/tokenizer.h"
#include "shared/rtf_keywords.h"

namespace pvx::rtf {
namespace {

// A number as the frame keeps it: none counts as 0.
int32_t FrameNumber() {
    int32_t v = ReadTwips();
    return v == -1 ? 0 : v;
}

// Gives 0 only for an exact vertical position with neither reference set to the page; \posyc, for
// example, gives 1 whatever the references.
int Anchor(const RtfFrame& f) {
    if (f.vertical_reference == 1 || f.horizontal_reference == 1) return 1;
    return f.vertical_kind == 0 ? 0 : 1;
}

int VerticalAlignment(const RtfFrame& f) {
    switch (f.vertical_kind) {
        case 1:
            return 1;
        case 2:
            return 2;
        case 3:
            return 3;
        default:
            return 4;  // exact and inline
    }
}

int HorizontalAlignment(const RtfFrame& f) {
    switch (f.horizontal_kind) {
        case 0:
            return 4;  // exact
        case 2:
            return 2;
        case 3:
        case 5:
            return 1;  // right and outside
        default:
            return 0;  // left and inside
    }
}

int HorizontalReference(const RtfFrame& f) {
    if (f.horizontal_reference == 2) return 1;  // the column
    // With the page as reference but no horizontal position the answer is 0, and WriteFrameBegin
    // then writes the left margin as the position.
    if (f.horizontal_reference == 1) return f.horizontal != 0 ? 2 : 0;
    return 0;
}

}  // namespace

int FrameKeyword(RtfReader& r, int id, int) {
    RtfFrame& f = r.frame.values;
    switch (id) {
        case kw::kPosx:
            f.horizontal = FrameNumber();
            f.horizontal_kind = 0;
            break;
        case kw::kPosy:
            f.vertical = FrameNumber();
            f.vertical_kind = 0;
            break;
        case kw::kAbsw:
            // The size and distance keywords return without asking for a frame: \absw alone stores
            // a width and opens nothing. The sign of a width or height is dropped, so -480 is kept
            // as 480.
            f.width = std::abs(FrameNumber());
            return 0;
        case kw::kAbsh:
            f.height = std::abs(FrameNumber());
            return 0;
        case kw::kDxfrtext:
            f.distance = FrameNumber();
            return 0;
        default:
            SkipRtfDelimiter();
            switch (id) {
                case kw::kPosxl:
                    f.horizontal_kind = 1;
                    break;
                case kw::kPosxc:
                    f.horizontal_kind = 2;
                    break;
                case kw::kPosxr:
                    f.horizontal_kind = 3;
                    break;
                case kw::kPosxi:
                    f.horizontal_kind = 4;
                    break;
                case kw::kPosxo:
                    f.horizontal_kind = 5;
                    break;
                case kw::kPosyt:
                    f.vertical_kind = 1;
                    break;
                case kw::kPosyc:
                    f.vertical_kind = 2;
                    break;
                case kw::kPosyb:
                    f.vertical_kind = 3;
                    break;
                case kw::kPosyil:
                    f.vertical_kind = 4;
                    break;
                case kw::kPhmrg:
                    f.horizontal_reference = 0;
                    break;
                case kw::kPhpg:
                    f.horizontal_reference = 1;
                    break;
                case kw::kPhcol:
                    f.horizontal_reference = 2;
                    break;
                case kw::kPvmrg:
                    f.vertical_reference = 0;
                    break;
                case kw::kPvpg:
                    f.vertical_reference = 1;
                    break;
                default:
                    break;
            }
            break;
    }
    r.frame.in_frame = true;
    MarkPending(r, pending::kFrameStart);
    // After \pard an open frame has both marks set; a repeated keyword withdraws the end, and
    // WriteFrameBegin then decides by the values whether the frame goes on.
    ClearPending(r, pending::kFrameEnd);
    return 0;
}

void WriteFrameBegin(RtfReader& r) {
    FrameState& fs = r.frame;
    ClearPending(r, pending::kFrameStart);
    if (!fs.in_frame || r.table.region_open) return;
    // Equal values let the open frame run on over the next paragraph; with other values it is
    // ended before the new one begins, so the two do not nest.
    if (fs.open && fs.values == fs.written) return;
    if (fs.open) CodeBare(codes::FrameEnd);
    fs.open = true;
    const RtfFrame& f = fs.values;
    const RtfDocumentState& d = r.doc;
    CodeBegin(codes::FrameBegin);
    ParamHexByteUs(0);
    ParamDecWord(Anchor(f));
    ParamDecWord(VerticalAlignment(f));
    ParamDecWord(HorizontalAlignment(f));
    ParamDecWord(HorizontalReference(f));
    ParamDecWord(f.wrap);
    // Without \absw the frame takes the text width: a page of 12240 with margins of 1800 each
    // gives 8640.
    ParamDecWord(f.width != 0 ? f.width : d.page_width - d.left_margin - d.right_margin);
    ParamDecWord(f.height);
    AddHeaderFooterHeight(r, f.height != 0 ? f.height : 240);
    ParamDecWord(f.horizontal != 0 ? f.horizontal : d.left_margin);
    // The record measures from the top of the page; a position the document gives from the
    // page already does, one from the margin gets the top margin added, in twips as \margt
    // gave it (its value in whole lines would move the frame by the rounding).
    ParamDecWord(f.vertical_reference == 1 ? f.vertical : r.page.top_twips + f.vertical);
    for (int i = 0; i < 4; ++i)
        ParamDecWord(0);
    ParamHexWord(r.para.border);
    ParamDecWord(r.para.shading);
    ParamDecWord(f.vertical);
    CodeEnd();
    fs.written = f;
}

void CloseFrame(RtfReader& r) {
    FrameState& fs = r.frame;
    ClearPending(r, pending::kFrameEnd);
    if (!fs.open || !fs.in_frame) return;
    // The pending end is already cleared, so when the style keeps the frame open the request is
    // used up, not left for the next flush.
    if (StyleInForce(r) && (StyleParagraphFlags(r) & kStyleHasFrame) != 0) return;
    EndFrame(r);
}

// The marks and in_frame are cleared even when no frame is open, so a request not yet written is
// dropped too and a second call writes nothing.
void EndFrame(RtfReader& r) {
    FrameState& fs = r.frame;
    if (fs.open) CodeBare(codes::FrameEnd);
    fs.open = false;
    fs.in_frame = false;
    ClearPending(r, pending::kFrameStart | pending::kFrameEnd);
}

void ResetFrameValues(RtfReader& r) {
    r.frame.values = RtfFrame{};
}

void ResetParagraphFrame(RtfReader& r) {
    FrameState& fs = r.frame;
    if (fs.in_frame) {
        if (fs.open) {
            // in_frame stays true here because CloseFrame does nothing without it; clearing it
            // would leave the open frame without its end.
            MarkPending(r, pending::kFrameStart | pending::kFrameEnd);
        } else {
            fs.in_frame = false;
            ClearPending(r, pending::kFrameStart | pending::kFrameEnd);
        }
    }
    ResetFrameValues(r);
}

// The collected values are left alone, so ResumeFrameRequest has only the flag and the mark to set
// again.
bool SuspendFrameRequest(RtfReader& r) {
    FrameState& fs = r.frame;
    if (!fs.in_frame || fs.open || !IsPending(r, pending::kFrameStart)) return false;
    fs.in_frame = false;
    ClearPending(r, pending::kFrameStart);
    return true;
}

// Call it only after SuspendFrameRequest returned true; otherwise it asks for a frame the document
// did not request.
void ResumeFrameRequest(RtfReader& r) {
    r.frame.in_frame = true;
    MarkPending(r, pending::kFrameStart);
}

}  // namespace pvx::rtf
