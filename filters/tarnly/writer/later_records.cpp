// Frames, tables, text columns, page set-up, pictures and objects: this writer does not
// convert them yet. Their records are passed over; the text of frames and cells goes on in
// the body, each cell's text a paragraph of its own. Losing frames, tables and pictures is a
// warning; the page set-up of the default layout simply stays, but for the left and right
// margins given before the first text, which are the layout's (indents are measured from
// them).
#include <algorithm>
#include <cstdint>

#include "pvx/exit_code.h"
#include "pvx/records.h"
#include "pvx/warnings.h"
#include "shared/tarnly_tables.h"
#include "writer/diversion.h"
#include "writer/format_state.h"
#include "writer/handlers.h"
#include "writer/layouts.h"
#include "writer/params.h"

namespace pvx::tarnly::writer {

namespace {

constexpr int32_t kTableFlag = 0x08;

}  // namespace

int HandleLeftRightMargins(TarnlyWriter& w) {
    ParamDec(w);
    ParamDec(w);
    const int32_t left_columns = ParamDec(w);
    const int32_t right_columns = ParamDec(w);
    const int status = w.handler_status;
    int32_t left = ParamDec(w);
    int32_t right = ParamDec(w);
    if (w.handler_status != status) {
        left = static_cast<int32_t>(std::min<int64_t>(int64_t{left_columns} * 144, INT32_MAX));
        right = static_cast<int32_t>(std::min<int64_t>(int64_t{right_columns} * 144, INT32_MAX));
        w.handler_status = status;
    }
    CodeSkip();
    // The margins in force before the body's first text are the layout's; changes inside the
    // text (new layouts at the next page) are not converted yet.
    if (w.body_text_seen || OutputDiverted(w) || FormatSaved(w)) return w.handler_status;
    w.new_text_left = left;
    w.new_text_right = right;
    w.state.pending_left_indent = 0;
    w.state.pending_right_indent = 0;
    LayoutMargins(w, w.current_layout);
    w.margin_change_pending = false;
    return w.handler_status;
}

int HandleSkippedLayout(TarnlyWriter& w) {
    CodeSkip();
    return w.handler_status;
}

int HandleColumnDefinition(TarnlyWriter& w) {
    const int32_t flags = ParamHex(w);
    const int32_t count = ParamDec(w);
    CodeSkip();
    w.no_columns = count < 1;
    if (!w.no_columns && (flags & kTableFlag) != 0) {
        w.in_table = true;
        Warn(kExitWarningPartial, kFramesNotConverted);
    }
    return w.handler_status;
}

int HandleColumnsEnd(TarnlyWriter& w) {
    CodeSkip();
    w.in_table = false;
    return w.handler_status;
}

int HandleFrameBegin(TarnlyWriter& w) {
    CodeSkip();
    Warn(kExitWarningPartial, kFramesNotConverted);
    return w.handler_status;
}

int HandlePictureRecord(TarnlyWriter& w) {
    CodeSkip();
    Warn(kExitWarningPartial, kFramesNotConverted);
    return w.handler_status;
}

}  // namespace pvx::tarnly::writer
