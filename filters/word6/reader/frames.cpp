// Positioned paragraphs as frames: FrameBegin with the paragraph's position, size, wrapping
// and borders, FrameEnd where the frame ends. No frame begins inside a table row.
#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "pvx/warnings.h"
#include "reader_state.h"
#include "table_state.h"
#include "writers.h"

namespace word6::reader {
namespace codes = pvx::codes;
namespace {

constexpr char kFrameAnchor[] = "a frame is anchored in a way Word 6 does not define";

int VerticalAlign(int32_t dya) {
    switch (dya) {
        case -4:
            return 1;
        case -8:
            return 2;
        case -12:
            return 3;
        default:
            return 4;
    }
}

int HorizontalAlign(int32_t dxa) {
    switch (dxa) {
        case 0:
        case -12:
            return 0;
        case -8:
        case -16:
            return 1;
        case -4:
            return 2;
        default:
            return 4;
    }
}

}  // namespace

void SetFrameInTable() {
    Tables().frame_in_table = true;
}

void StartFrame(const ParagraphProperties& p) {
    CloseBookmarksBeforeFrame();
    TableState& t = Tables();
    if (t.row_open) return;
    int horizontal_reference = 0;
    switch (p.pcHorz.v) {
        case 0:
            horizontal_reference = 1;
            break;
        case 1:
            horizontal_reference = 0;
            break;
        case 2:
            horizontal_reference = 2;
            break;
        default:
            pvx::Warn(pvx::kExitWarningDamaged, kFrameAnchor);
            Word6Abort(pvx::kExitWarningDamaged);
    }
    pvx::CodeBegin(codes::FrameBegin);
    pvx::ParamHexByteUs(0);
    pvx::ParamDecWord(p.pcVert.v == 2 ? 0 : 1);
    pvx::ParamDecWord(VerticalAlign(p.dyaAbs.v));
    pvx::ParamDecWord(HorizontalAlign(p.dxaAbs.v));
    pvx::ParamDecWord(horizontal_reference);
    pvx::ParamDecWord(p.wr.v == 2 ? 1 : 0);
    pvx::ParamDecWord(p.dxaWidth.v);
    pvx::ParamDecWord(p.dyaHeight);
    pvx::ParamDecWord(p.dxaAbs.v > 0 ? p.dxaAbs.v : 0);
    pvx::ParamDecWord(p.dyaAbs.v > 0 ? p.dyaAbs.v : 0);
    for (const Border& b : {p.brcTop.v, p.brcLeft.v, p.brcBottom.v, p.brcRight.v})
        pvx::ParamDecWord(b.space * 20);
    pvx::ParamHexWord(BorderKindOf(p.brcTop.v) << 12 | BorderKindOf(p.brcLeft.v) << 8 |
                      BorderKindOf(p.brcBottom.v) << 4 | BorderKindOf(p.brcRight.v));
    pvx::ParamDecWord(0);
    pvx::ParamDecWord(0);
    pvx::OutByte(pvx::kUs);
    pvx::ParamDecWord(0);
    pvx::CodeEnd();
    t.frame_open = true;
}

void FinishFrame() {
    CloseBookmarksAfterFrame();
    TableState& t = Tables();
    if (!t.row_open && t.frame_open) {
        pvx::CodeBare(codes::FrameEnd);
        t.frame_open = false;
    }
}

}  // namespace word6::reader
