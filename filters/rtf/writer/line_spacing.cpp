// Line spacing: a multiple of the line (240 single, 480 double), the pitch of a line, and
// exact line heights.
#include <algorithm>

#include "pvx/records.h"
#include "writer/handlers.h"
#include "writer/lookahead.h"
#include "writer/writer_state.h"

namespace pvx {

namespace {

// Beyond 22 inches a line spacing is no spacing RTF readers keep.
constexpr int64_t kMaxSpacing = 31680;

int32_t Spacing(int64_t height, int64_t multiple) {
    return static_cast<int32_t>(std::clamp<int64_t>(height * multiple / 240, 0, kMaxSpacing));
}

}  // namespace

int TakeLineSpacing(int, int) {
    RtfWriterState& w = Writer();
    ParamDecRead();
    const int half_lines = ParamDecRead();
    const int twips = ParamDecRead();
    CodeSkip();
    if (half_lines > 0) {
        w.spacing_multiple = ClampTwips(int64_t{half_lines} * 120);
        w.doc.writer_paragraph_pending = 1;
    }
    if (twips > 0) {
        w.spacing_multiple = twips;
        w.doc.writer_paragraph_pending = 1;
    }
    const int32_t exact = w.section.exact_height;
    w.line_spacing = Spacing(exact != -1 ? exact : w.line_pitch, w.spacing_multiple);
    return 0;
}

int TakeLineHeight(int, int) {
    RtfWriterState& w = Writer();
    const int height = ParamDecRead();
    CodeSkip();
    if (height <= 0) return 0;
    w.doc.writer_paragraph_pending = 1;
    if (height == 240) {
        // A single line: the height is automatic again.
        w.section.exact_height = -1;
        w.line_pitch = 240;
        w.line_spacing = 240;
        return 0;
    }
    w.section.exact_height = static_cast<int32_t>(std::min<int64_t>(height, kMaxSpacing));
    w.line_spacing = w.section.exact_height;
    return 0;
}

int TakeLinesPerInch(int, int) {
    RtfWriterState& w = Writer();
    const int first = ParamDecRead();
    const int per_inch = ParamDecRead();
    CodeSkip();
    if (first > 0 && per_inch > 0) {
        w.line_pitch = 1440 / per_inch;
        w.line_spacing = Spacing(w.line_pitch, w.spacing_multiple);
        w.doc.writer_paragraph_pending = 1;
    }
    w.section.exact_height = -1;
    return 0;
}

}  // namespace pvx
