// The row-end mark of a table row, looked up ahead of a position or behind it, with the
// row's merged cells collapsed; the last answer of each direction is kept, so that the
// questions asked at every character of a row read the stream once.
#include <algorithm>

#include "cfb_read.h"
#include "reader_state.h"
#include "table_state.h"
#include "tables.h"

namespace word6::reader {
namespace {

pvx::PerRun<TableState> g_tables;

bool IsRowEnd(int c, const ParagraphProperties& p) {
    return c == 7 && p.fTtp.v;
}

// The kept answer for c, when it has one: 0 found (row filled), 1 not found.
int KeptAnswer(const KeptRowEnd& kept, int32_t c, ParagraphProperties& row) {
    if (!kept.valid || c < kept.start || c > kept.end) return -1;
    if (kept.found) {
        row = kept.row;
    } else {
        InitPap(row);
    }
    CollapseMergedCells(row);
    return kept.found ? 0 : 1;
}

// Walks from c one position at a time in the direction step (up to, not including, stop),
// while the paragraphs are in a table, to the first row-end mark. The answer is kept for the
// positions walked over, so the questions asked at every character of a row (or of a table
// that has no row end, in a damaged document) read the stream once.
int Search(KeptRowEnd& kept, int32_t c, int32_t first, int32_t stop, int step,
           ParagraphProperties& row) {
    const int stream = DocStream();
    const int64_t t = cfb::CfbReadTell(stream);
    InitPap(row);
    kept.valid = true;
    kept.found = false;
    int32_t q = first;
    for (; step > 0 ? q < stop : q > stop; q += step) {
        int ch = TextCharAt(q);
        if (ch < 0) break;
        GetPapAt(q, row);
        if (!row.fInTable.v) break;
        if (IsRowEnd(ch, row)) {
            kept.found = true;
            kept.row = row;
            break;
        }
    }
    // Behind, a search from q itself would begin before q, and one from the story's start
    // would go back into the story before it; ahead, one from the story's end would go on into
    // the next story.
    kept.start = step > 0 ? c : (q == stop ? q + 2 : q + 1);
    kept.end = step > 0 ? (q == stop ? q - 1 : q) : c;
    if (kept.end < kept.start) kept.valid = false;
    if (!kept.found) InitPap(row);
    cfb::CfbReadSeek(stream, t);
    CollapseMergedCells(row);
    return kept.found ? 0 : 1;
}

}  // namespace

TableState& Tables() {
    return g_tables.Get();
}

int FindRowEndAhead(int32_t c, ParagraphProperties& row) {
    KeptRowEnd& kept = Tables().ahead;
    if (int answer = KeptAnswer(kept, c, row); answer >= 0) return answer;
    return Search(kept, c, c, StoryEndOf(c), 1, row);
}

int FindRowEndBehind(int32_t c, ParagraphProperties& row) {
    KeptRowEnd& kept = Tables().behind;
    if (int answer = KeptAnswer(kept, c, row); answer >= 0) return answer;
    return Search(kept, c, c - 1, StoryStartOf(c - 1) - 1, -1, row);
}

void CollapseMergedCells(ParagraphProperties& r) {
    TableState& t = Tables();
    int n = std::clamp(r.itcMac.v, 0, kMaxCells);
    t.cells_before_merge = n;
    std::fill(std::begin(t.continuation), std::end(t.continuation), 0);
    for (int i = 0; i < n; ++i)
        t.continuation[i + 1] = r.cells[i].merged;
    for (int i = 0; i < n; ++i) {
        if (!r.cells[i].first_merged) continue;
        int j = i;
        while (j + 1 < n && r.cells[j + 1].merged)
            ++j;
        int gone = j - i;
        if (gone > 0) {
            r.boundaries[i + 1] = r.boundaries[j + 1];
            for (int k = i + 2; k + gone <= n; ++k)
                r.boundaries[k] = r.boundaries[k + gone];
            for (int k = i + 1; k + gone < n; ++k) {
                r.cells[k] = r.cells[k + gone];
                r.cell_shadings[k] = r.cell_shadings[k + gone];
            }
            n -= gone;
        }
        r.cells[i].first_merged = r.cells[i].merged = 0;
    }
    if (r.itcMac.v != n) r.itcMac.v = n;
}

}  // namespace word6::reader
