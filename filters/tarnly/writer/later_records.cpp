// Frames, tables, text columns, page set-up, pictures and objects: this writer does not
// convert them yet. Their records are passed over; the text of frames and cells goes on in
// the body, each cell's text a paragraph of its own. Losing frames, tables and pictures is a
// warning; the page set-up of the default layout simply stays.
#include "pvx/exit_code.h"
#include "pvx/records.h"
#include "pvx/warnings.h"
#include "shared/tarnly_tables.h"
#include "writer/handlers.h"
#include "writer/params.h"

namespace pvx::tarnly::writer {

namespace {

constexpr int32_t kTableFlag = 0x08;

}  // namespace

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
