// The line-position tracker: where lines and pages end, estimated from the runtime's
// character widths, so that soft line, page and column breaks can be written.
#include <algorithm>

#include "pvx/align.h"
#include "pvx/char_widths.h"
#include "pvx/run.h"
#include "structure.h"
#include "writers.h"

namespace word6::reader {
namespace {

// Estimates where each line ends by adding up character widths from the left indent.
// TrackLineWidth returns 0 while the text fits, 1 after a line break and 2 after a column or page
// break, and AdvanceToTabStop moves the same width on at a tab. The width is reset by
// ResetLineTracker, while the height used on the page carries on from paragraph to paragraph.
struct Tracker {
    int64_t width = 0;     // twips from the paragraph's left indent
    int64_t position = 0;  // twips from the top margin
};
pvx::PerRun<Tracker> g_tracker;

}  // namespace

void ResetLineTracker() {
    g_tracker.Get().width = 0;
}

int TrackLineWidth(int c, const SectionProperties& s, const ParagraphProperties& p,
                   const CharacterProperties& chp, int32_t position) {
    if (chp.fVanish.v) return 0;
    Tracker& t = g_tracker.Get();
    int64_t left = static_cast<int64_t>(s.dxaLeft.v) + p.dxaLeft.v;
    int64_t columns = std::max(1, s.ccolM1.v + 1);
    // The space is divided evenly among the columns: 12240 - 1800 - 0 over two columns gives 5220.
    int64_t right =
        static_cast<int64_t>(static_cast<uint32_t>(s.xaPage.v - s.dxaRight.v - p.dxaRight.v)) /
        columns;
    t.width += pvx::CharWidth(c);
    if (p.fInTable.v) {
        // The width of the cell being converted, from its row's definition.
        ParagraphProperties row;
        int cell = CurrentCellNumber();
        // Without a usable row definition the cell is taken to be 3600 twips wide.
        if (FindRowEndAhead(position, row) == 0 && row.itcMac.v > 0 && cell >= 1 &&
            cell <= std::min(row.itcMac.v, kMaxCells))
            right = left + row.boundaries[cell] - row.boundaries[cell - 1];
        else
            right = left + 3600;
        right -= 300;
    } else {
        right += 432;
    }
    if (t.width + left < right) return 0;
    int jc = p.jc.v <= 2 ? p.jc.v : 0;
    int size = std::max(1, chp.hps.v);
    // The size is in half-points of 10 twips, so size 24 adds a line of 240 twips.
    t.position += static_cast<int64_t>(size) * 10;
    int kind = 0;
    if (t.position + s.dyaTop.v >= s.yaPage.v - s.dyaBottom.v) {
        t.position = 0;
        kind = s.ccolM1.v > 0 ? pvx::kBreakColumn : pvx::kBreakPage;
    }
    int carried = pvx::AlignTabInsert(kind, jc, static_cast<int>((left + 72) / 144),
                                      static_cast<int>((right + 72) / 144));
    // What was carried past the break starts the new line, each unit counting 120 twips at size
    // 20.
    t.width = static_cast<int64_t>(carried) * size * 6;
    return kind != 0 ? 2 : 1;
}

int AdvanceToTabStop(const SectionProperties& s, const ParagraphProperties& p) {
    Tracker& t = g_tracker.Get();
    // In a hanging indent, a tab before the left indent moves to that indent, where the width is
    // 0.
    if (p.dxaLeft1.v < 0 && -static_cast<int64_t>(p.dxaLeft1.v) > t.width) {
        t.width = 0;
        return 0;
    }
    for (int i = 0; i < std::clamp(p.tabs.count, 0, kMaxTabs); ++i) {
        int32_t stop = p.tabs.positions[i];
        if (stop > s.xaPage.v) {
            t.width += 720;
            return 0;
        }
        // Stops count from the margin but the width from the left indent: with an indent of 720
        // and a width of 500, a stop at 1440 is reached and the width becomes 720.
        if (stop > p.dxaLeft.v + t.width) {
            t.width = stop - p.dxaLeft.v;
            return p.tabs.descriptors[i].alignment;
        }
    }
    t.width = 0;
    return 0;
}

}  // namespace word6::reader
