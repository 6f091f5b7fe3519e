// The rows of a table buffer laid out on one grid of columns: the collected records read back
// from the queue and written again for the grid, every cell spanning the grid columns it
// covers.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "pvx/catalogue.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "records_out.h"
#include "table_state.h"
#include "word6_shared.h"

namespace word6::reader {
namespace codes = pvx::codes;
namespace {

constexpr int kMaxGridColumns = 250;
// Right edges closer than this are one edge.
constexpr int32_t kSnap = 144;

struct GridColumn {
    int32_t left = 0, right = 0;
};

// Rounds to the nearest 144 twips, a tenth of an inch: 1440 gives 10, and 1000 gives 1072 / 144 =
// 7. The sum is made in 64 bits so that adding 72 cannot overflow.
int Column(int32_t twips) {
    return static_cast<int>(static_cast<uint32_t>(static_cast<int64_t>(twips) + 72) / 144);
}

// Text inside these can hold table records of its own, which must not be taken for the rows and
// cells being laid out.
bool OpensNestedText(int code) {
    return code == codes::FrameBegin || code == codes::FootnoteBegin ||
           code == codes::FooterBegin || code == codes::HeaderBegin;
}

// Headers and footers share one end code, so whatever is neither frame nor footnote falls through
// to it.
int EndOf(int opening) {
    if (opening == codes::FrameBegin) return codes::FrameEnd;
    if (opening == codes::FootnoteBegin) return codes::FootnoteEnd;
    return codes::HeaderFooterEnd;
}

// The code of a record whose ESC was just read: GS and three letters. -1 (with what was
// read written out) when the bytes are no record head.
int ReadCode(int queue) {
    int gs = pvx::QueueGet(queue);
    if (gs != pvx::kGs) {
        pvx::OutByte(pvx::kEsc);
        // The byte behind a lone ESC goes back to the queue, so the caller's loop meets it again
        // as ordinary input; it may itself be an ESC.
        if (gs >= 0) pvx::QueueUnget(gs, queue);
        return -1;
    }
    int letters[3];
    for (int& l : letters) {
        l = pvx::QueueGet(queue);
        if (l < 0) return -1;
    }
    return pvx::CodePack(letters[0], letters[1], letters[2]);
}

// The record under way: ESC GS and its code written, then its bytes up to the RS that closes
// it, nested records counted.
void CopyQueuedRecord(int queue, int code) {
    pvx::CodeBegin(code);
    int64_t depth = 1;
    for (int c; (c = pvx::QueueGet(queue)) >= 0;) {
        pvx::OutByte(c);
        if (c == pvx::kGs) ++depth;
        if (c == pvx::kRs && --depth == 0) return;
    }
}

// Everything up to the end record that matches the opening, nested openings with theirs.
void CopyNestedText(int queue, int opening) {
    std::vector<int> open{opening};
    for (int c; !open.empty() && (c = pvx::QueueGet(queue)) >= 0;) {
        if (c != pvx::kEsc) {
            pvx::OutByte(c);
            continue;
        }
        int code = ReadCode(queue);
        if (code < 0) continue;
        CopyQueuedRecord(queue, code);
        if (OpensNestedText(code))
            open.push_back(code);
        else if (code == EndOf(open.back()))
            open.pop_back();
    }
}

int32_t Decimal(int queue) {
    return std::max(0, ReadDecimalFrom(queue));
}

// The grid columns from g that a cell ending at right covers: at least one, never past the
// grid.
int Span(const std::vector<GridColumn>& grid, int g, int32_t right) {
    const int m = static_cast<int>(grid.size());
    int s = 1;
    for (int col = g; col < m - 1 && grid[col].right < right; ++col)
        ++s;
    return s;
}

// The first row is the model, and only rows with as many cells are compared, cell by cell. An edge
// at 2950 against 2880 differs by 70 and moves to 2880; a difference of 144 or more stays. This
// spares the grid narrow slivers between nearly equal edges.
void SnapCellEdges(int n, LaidRow* rows) {
    const LaidRow& first = rows[0];
    for (int i = 1; i < n; ++i) {
        if (rows[i].cells != first.cells) continue;
        for (int j = 0; j < first.cells; ++j) {
            int64_t d = std::abs(static_cast<int64_t>(rows[i].right[j]) - first.right[j]);
            if (d >= 1 && d < kSnap) rows[i].right[j] = first.right[j];
        }
    }
}

// Writes one column definition for the whole grid, then passes through the queue once. The
// definitions, begins and ends found there are dropped in favour of the single set written here.
int RewriteTableRows(const LaidRow* rows, int n, const std::vector<GridColumn>& grid, int queue) {
    const int m = static_cast<int>(grid.size());
    pvx::CodeBegin(codes::ColumnDefinition);
    pvx::ParamHexByteUs(0x0A);
    pvx::ParamDecWord(m);
    for (const GridColumn& col : grid) {
        pvx::ParamDecWord(Column(col.left));
        pvx::ParamDecWord(Column(col.right));
        pvx::ParamDecWord(0);
    }
    // The same columns a second time, now in twips; the first list gave them in the units of
    // Column.
    for (const GridColumn& col : grid) {
        pvx::ParamDecWord(col.left);
        pvx::ParamDecWord(col.right);
        pvx::ParamDecWord(0);
    }
    pvx::CodeEnd();
    pvx::CodeBare(codes::ColumnsBegin);

    // cell counts the cells of the collected row, g is the grid column where the current one
    // starts, and span is how many columns it covers. The four numbers below are kept from the
    // cell record for the filler cells that follow.
    int row_index = -1, cell = 0, g = 0, span = 1;
    int32_t third = 0, fifth = 0, sixth = 0, seventh = 0;
    static const LaidRow kNoRow;
    auto row = [&]() -> const LaidRow& {
        return row_index >= 0 && row_index < n ? rows[row_index] : kNoRow;
    };
    // A row or cell the layout has no edge for counts as ending at INT32_MAX, so it takes in the
    // rest of the grid.
    auto cell_right = [&](int j) {
        const LaidRow& r = row();
        return j >= 0 && j < r.cells ? r.right[j] : INT32_MAX;
    };
    for (int c; (c = pvx::QueueGet(queue)) >= 0;) {
        if (c != pvx::kEsc) {
            pvx::OutByte(c);
            continue;
        }
        int code = ReadCode(queue);
        if (code < 0) continue;
        if (code == codes::ColumnDefinition || code == codes::ColumnsBegin ||
            code == codes::ColumnsEnd) {
            SkipRecordFrom(queue);
        } else if (code == codes::TableRow) {
            ++row_index;
            g = 0;
            cell = 0;
            int32_t l = Decimal(queue);
            // A row that already has the grid's column count is copied with its borders unchanged.
            // Otherwise the borders are spread out: two cells on three columns, the first spanning
            // two, become first border, 0, second border.
            if (l != m) {
                int32_t lines = Decimal(queue), twips = Decimal(queue);
                pvx::CodeBegin(codes::TableRow);
                pvx::ParamDecWord(m);
                pvx::ParamDecWord(lines);
                pvx::ParamDecWord(twips);
                int written = 0, col = 0;
                for (int j = 0; j < std::min(l, kMaxCells); ++j) {
                    int32_t border = std::max(0, ReadHexFrom(queue));
                    if (written < m) {
                        pvx::ParamHexWord(border);
                        ++written;
                    }
                    int s = Span(grid, col, cell_right(j));
                    for (int k = 1; k < s && written < m; ++k, ++written)
                        pvx::ParamHexWord(0);
                    col += s;
                }
                // Tops the list up to the m borders announced above, for rows whose cells end
                // before the grid does.
                for (; written < m; ++written)
                    pvx::ParamHexWord(0);
                pvx::ParamDecWord(0);
                SkipRecordFrom(queue);
                pvx::CodeEnd();
            } else {
                pvx::CodeBegin(codes::TableRow);
                pvx::ParamDecWord(l);
                // The code and the first parameter are already out, so CopyQueuedRecord, which
                // would write a new record head, cannot take over here; the loop copies the rest
                // by the same depth count.
                int64_t depth = 1;
                for (int b; (b = pvx::QueueGet(queue)) >= 0;) {
                    pvx::OutByte(b);
                    if (b == pvx::kGs) ++depth;
                    if (b == pvx::kRs && --depth == 0) break;
                }
            }
        } else if (code == codes::TableCell) {
            // The old column and span are read past and dropped; g + 1 and the new span take their
            // place.
            Decimal(queue);
            Decimal(queue);
            third = Decimal(queue);
            int32_t fourth = Decimal(queue);
            fifth = Decimal(queue);
            sixth = Decimal(queue);
            seventh = Decimal(queue);
            SkipRecordFrom(queue);
            span = Span(grid, g, cell_right(cell));
            Dec(codes::TableCell, {g + 1, span, third, fourth, fifth, sixth, seventh});
            ++cell;
        } else if (code == codes::ColumnBreak) {
            SkipRecordFrom(queue);
            pvx::CodeBare(codes::ColumnBreak);
            // Each further column a cell covers gets a filler cell and its own break. A cell with
            // g = 2 and span 3 is written as column 3, and fillers follow in columns 4 and 5.
            for (int k = 1; k < span; ++k) {
                Dec(codes::TableCell, {g + k + 1, 1, third, 1, fifth, sixth, seventh});
                pvx::CodeBare(codes::ColumnBreak);
            }
            // The next cell starts behind the covered columns. Setting span back to 1 makes a
            // break without a cell record move on by a single column.
            g += span;
            span = 1;
        } else if (OpensNestedText(code)) {
            CopyQueuedRecord(queue, code);
            CopyNestedText(queue, code);
        } else {
            CopyQueuedRecord(queue, code);
        }
    }
    pvx::CodeBare(codes::ColumnsEnd);
    return 1;
}

// The grid: column boundaries where any row has a cell edge, one column between each two.
bool BuildGrid(int n, const LaidRow* rows, std::vector<GridColumn>& grid) {
    grid.push_back({rows[0].left[0], 0});
    const int32_t end = rows[0].right[rows[0].cells - 1];
    int32_t d = 0, b = 0;
    // Each round builds a column or moves a column's left edge below the next right edge;
    // a grid that cannot be built ends the rounds.
    for (int round = 0; d != end; ++round) {
        if (static_cast<int>(grid.size()) > kMaxGridColumns || round > 4 * kMaxGridColumns)
            return false;
        int32_t f = INT32_MAX;
        for (int i = 0; i < n; ++i) {
            const LaidRow& r = rows[i];
            for (int j = 0; j < r.cells; ++j) {
                if (r.right[j] <= d) continue;
                if (r.right[j] < f) {
                    f = r.right[j];
                    // The cell behind the nearest edge gives the left edge of the next column.
                    // When that edge ends its row there is no such cell, and b keeps its earlier
                    // value.
                    if (j + 1 < r.cells) b = r.left[j + 1];
                }
                // Right edges are taken to rise along a row, so the first one beyond d is the only
                // one of this row that matters in this round.
                break;
            }
        }
        if (f == INT32_MAX) return false;
        GridColumn& building = grid.back();
        if (f >= building.left) {
            building.right = f;
            d = f;
            if (d != end) grid.push_back({b, 0});
        } else {
            if (grid.size() < 2) return false;
            const GridColumn& previous = grid[grid.size() - 2];
            // The next edge lies left of where this column would start, so the start moves to
            // halfway between. With the previous right at 1000, f at 1100 and the left at 1200 it
            // becomes 1050, and the next round can close the column at 1100.
            building.left = previous.right + (f - previous.right) / 2;
        }
    }
    return static_cast<int>(grid.size()) < kMaxGridColumns;
}

}  // namespace

// Returns 0 when the rows do not fit one grid, before anything is read from the queue or written,
// so the caller still has the records whole. The right edges in rows may already have been changed
// by then. 1 means the table has been written.
int LayoutTableRows(int n, LaidRow* rows, int queue) {
    if (n <= 0) return 0;
    for (int i = 0; i < n; ++i)
        if (rows[i].cells <= 0) return 0;
    for (int i = 0; i + 1 < n; ++i) {
        const LaidRow &a = rows[i], &b = rows[i + 1];
        if (a.left[0] != b.left[0]) return 0;
        // Only neighbouring rows are compared, so ends may drift: 1000, 1100 and 1200 pass
        // although the outer two are 200 apart. That is why the widest end is then given to all
        // rows.
        if (std::abs(static_cast<int64_t>(a.right[a.cells - 1]) - b.right[b.cells - 1]) > kSnap)
            return 0;
    }
    int32_t widest = rows[0].right[rows[0].cells - 1];
    for (int i = 1; i < n; ++i)
        widest = std::max(widest, rows[i].right[rows[i].cells - 1]);
    for (int i = 0; i < n; ++i)
        rows[i].right[rows[i].cells - 1] = widest;
    SnapCellEdges(n, rows);
    std::vector<GridColumn> grid;
    grid.reserve(kMaxGridColumns + 1);
    if (!BuildGrid(n, rows, grid)) return 0;
    return RewriteTableRows(rows, n, grid, queue);
}

}  // namespace word6::reader
