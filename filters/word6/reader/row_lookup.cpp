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

}  // namespace

TableState& Tables() {
    return g_tables.Get();
}

int FindRowEndAhead(int32_t c, ParagraphProperties& row) {
    KeptRowEnd& kept = Tables().ahead;
    if (kept.valid && kept.start <= c && c <= kept.end) {
        row = kept.row;
        CollapseMergedCells(row);
        return 0;
    }
    const int stream = DocStream();
    const int64_t t = cfb::CfbReadTell(stream);
    const int32_t end = StoryEndOf(c);
    int found = 1;
    InitPap(row);
    for (int32_t q = c; q < end; ++q) {
        int ch = TextCharAt(q);
        if (ch < 0) break;
        GetPapAt(q, row);
        if (!row.fInTable.v) break;
        if (IsRowEnd(ch, row)) {
            kept.valid = true;
            kept.start = c;
            kept.end = q;
            kept.row = row;
            found = 0;
            break;
        }
    }
    if (found != 0) kept.valid = false;
    cfb::CfbReadSeek(stream, t);
    CollapseMergedCells(row);
    return found;
}

int FindRowEndBehind(int32_t c, ParagraphProperties& row) {
    KeptRowEnd& kept = Tables().behind;
    if (kept.valid && kept.start <= c && c <= kept.end) {
        row = kept.row;
        CollapseMergedCells(row);
        return 0;
    }
    const int stream = DocStream();
    const int64_t t = cfb::CfbReadTell(stream);
    const int32_t start = StoryStartOf(c - 1);
    int found = 1;
    InitPap(row);
    for (int32_t q = c - 1; q >= start; --q) {
        int ch = TextCharAt(q);
        if (ch < 0) break;
        GetPapAt(q, row);
        if (!row.fInTable.v) break;
        if (IsRowEnd(ch, row)) {
            kept.valid = true;
            kept.start = q;
            kept.end = c;
            kept.row = row;
            found = 0;
            break;
        }
    }
    if (found != 0) kept.valid = false;
    cfb::CfbReadSeek(stream, t);
    CollapseMergedCells(row);
    return found;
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
