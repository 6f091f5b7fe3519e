// The start column of the alignment that opened the line, recomputed from the width of the
// text written behind it.
#include <algorithm>
#include <cstdint>

#include "align_walk.h"
#include "pvx/align.h"
#include "pvx/catalogue.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/stream.h"

namespace pvx {

namespace {

constexpr int kQueueSize = 1024;
// Text this much wider than the right column is not an aligned line: leave it.
constexpr int64_t kWidthSlack = 10;

// The columns a record takes on the line.
int64_t RecordWidth(int code, int params) {
    switch (code) {
        case codes::ExtendedCharacter:
            return params;
        case codes::ControlCharacter:
        case codes::SoftHyphen:
        case codes::HardHyphen:
            return 1;
        case codes::AdvanceToNextStop:
        case codes::DecimalTab:
            return 3;
        default:
            return 0;
    }
}

// An earlier alignment or line ended here: the line has no open alignment.
bool EndsSearch(int code) {
    switch (code) {
        case codes::FlushRightEnd:
        case codes::CenterEnd:
        case codes::HardReturn:
        case codes::HardPageBreak:
        case codes::ColumnBreak:
            return true;
        default:
            return false;
    }
}

int64_t StartColumn(int code, int64_t left, int64_t right, int64_t width) {
    if (code == codes::FlushRightBegin) return std::max(right - width + 1, left);
    return left + std::max<int64_t>(0, (right - left - width) / 2);
}

// Writes the alignment record back from its GS with the third parameter replaced. The queue
// holds it newest first: GS, the letters, the parameters, RS.
void RewriteStart(int queue, int64_t column) {
    detail::WriteBack(queue, 4);
    int depth = 0;
    int params = 0;
    while (params < 3) {
        int b = QueuePop(queue);
        if (b == -1) return;
        if (b == kEsc) ++depth;
        if (b == kRs && depth-- == 0) {
            OutByte(b);  // fewer parameters than counted: leave the rest as it is
            return;
        }
        if (b == kUs && depth == 0) ++params;
        if (params < 2 || (params == 2 && b == kUs)) OutByte(b);
    }
    ParamDecWord(static_cast<int>(column));
}

}  // namespace

int AlignTabPosition(int left, int right) {
    const int queue = QueueNew(kQueueSize);
    if (queue == -1) return 0;
    detail::BackWalk walk(queue);
    int64_t width = 0;
    bool text_met = false;  // blanks at the end of the line do not count
    const int64_t widest = int64_t{right} + kWidthSlack;
    for (;;) {
        int b = walk.Step();
        if (b == -1) break;
        if (int code = walk.Code(); code != -1) {
            if (EndsSearch(code)) break;
            if (code == codes::FlushRightBegin || code == codes::CenterBegin) {
                if (walk.Params() >= 3) RewriteStart(queue, StartColumn(code, left, right, width));
                break;
            }
            width += RecordWidth(code, walk.Params());
        } else if (walk.InText()) {
            if (b != ' ') text_met = true;
            if (text_met) ++width;
        } else {
            continue;
        }
        if (width >= widest) break;
    }
    detail::WriteBackAll(queue);
    QueueFree(queue);
    return 0;
}

}  // namespace pvx
