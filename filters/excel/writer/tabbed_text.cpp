// Mode 0: tabbed text. Each cell stands behind an AdvanceToNextStop (or in a flush-right
// run for a number) and the row's tab stops go ahead of its line, written again only when
// they change.
#include <algorithm>

#include "pvx/catalogue.h"
#include "pvx/exit_code.h"
#include "pvx/records.h"
#include "pvx/tabs.h"
#include "pvx/warnings.h"
#include "writer/row_writers.h"
#include "writer/sheet_output.h"

namespace pvx::excel {
namespace {

constexpr int kFlushRightKind = 46;
constexpr int32_t kMaxStopTwips = 65535;

bool SameStops(const TabTable& a, const TabTable& b) {
    if (a.count != b.count) return false;
    for (int i = 0; i < a.count && i < kTabStopsMax; ++i) {
        if (a.positions[i] != b.positions[i] || a.kinds[i] != b.kinds[i]) return false;
    }
    return true;
}

}  // namespace

void WriteRowTabStops(ExcelRun& r) {
    SheetOutput& o = r.out;
    if (o.force_tabs || !SameStops(Tabs(), o.previous_tabs)) {
        o.previous_tabs = Tabs();
        o.force_tabs = false;
        EmitTabStops(0);
    }
}

void WriteTabbedCell(ExcelRun& r, const CellRecord& cell, const CellText& text) {
    SheetOutput& o = r.out;
    TabTable& tabs = Tabs();
    if (tabs.count >= kTabStopsMax) {
        Warn(kExitWarningPartial, kRowFull);
        return;
    }
    const int32_t left = o.positions[cell.column];
    const int32_t right = o.positions[cell.column + 1];
    const int slot = tabs.count;
    auto stop = [&](int32_t position, char kind) {
        // The stops' twips hold 16 bits: a column beyond them keeps its stop at the end
        // rather than one that wraps round to the left.
        tabs.positions[slot] = std::min(position, kMaxStopTwips);
        tabs.kinds[slot] = kind;
    };
    bool flush_right = false;
    switch (cell.alignment) {
        case kAlignCentre: {
            const int32_t half = (right - left + 72) / 2;
            if (half >= kTwipsPerColumn) {
                CodeBare(codes::CenterTabPrefix);
                CodeBare(codes::AdvanceToNextStop);
                stop(left + half, 'C');
            } else {
                stop(left, 'N');
                CodeBare(codes::AdvanceToNextStop);
            }
            break;
        }
        case kAlignRight: {
            const int32_t edge = right - 2 * kTwipsPerColumn;
            if (edge - left >= kTwipsPerColumn) {
                CodeBegin(codes::FlushRightBegin);
                ParamDecWord(kFlushRightKind);
                ParamDecWord(edge / kTwipsPerColumn);
                ParamDecWord(
                    std::max(edge / kTwipsPerColumn - text.size(), left / kTwipsPerColumn));
                CodeEnd();
                stop(edge, 'R');
                flush_right = true;
            } else {
                stop(left, 'N');
            }
            break;
        }
        default:
            if (cell.column > 0) {
                CodeBare(codes::AdvanceToNextStop);
                stop(left, 'N');
            }
            break;
    }
    WriteAttributeChanges(r);
    WriteCellText(o.text_code_page, text.view());
    if (flush_right) CodeBare(codes::FlushRightEnd);
    ++tabs.count;
}

}  // namespace pvx::excel
