// A paragraph's left, right and first-line indents in the intermediate format's tab-stop
// model: bar stops at the indent positions of the shared tab table, stepped over with Indent,
// MarginRelease and AdvanceToNextStop records.
#include <algorithm>

#include "pvx/catalogue.h"
#include "pvx/tabs.h"
#include "records_out.h"
#include "writers.h"

namespace word6::reader {
namespace codes = pvx::codes;
namespace {

// Turns a paragraph's indents into records whose steps land on stops of the shared tab table.
// WriteIndentCodes first narrows the right margin; for a positive left indent it then puts the
// indent positions into the table and steps from stop to stop up to them. A hanging first line
// steps back again, a first line set further in steps forward. Stops inserted here stay in the
// table, and RestoreMarginCodes later widens the right margin again.
int NonNegative(int v) {
    return std::max(v, 0);
}

// The count is shared with other code, so it is clamped before it bounds an index into the table's
// arrays.
int StopCount() {
    return std::clamp(pvx::Tabs().count, 0, pvx::kTabStopsMax);
}

// The index of the stop at position, inserting a bar stop there when there is none.
int InsertStop(int32_t position) {
    pvx::TabTable& t = pvx::Tabs();
    // A full table gives up its last stop, which leaves a free slot for the shift below.
    if (StopCount() >= pvx::kTabStopsMax) t.count = pvx::kTabStopsMax - 1;
    int n = StopCount();
    int at = 0;
    while (at < n && t.positions[at] < position)
        ++at;
    if (at < n && t.positions[at] == position) return at;
    for (int i = n; i > at; --i) {
        t.positions[i] = t.positions[i - 1];
        t.kinds[i] = t.kinds[i - 1];
        t.leaders[i] = t.leaders[i - 1];
    }
    t.positions[at] = position;
    t.kinds[at] = 'V';
    t.leaders[at] = ' ';
    t.count = n + 1;
    return at;
}

}  // namespace

// Inserts b first because its index is the base of the count. With stops at 720 and 1000 in the
// table, (720, 1440) puts 1440 at index 2, walks back to 720 at index 0 and returns 2. When b lies
// below a, the stops from b up to but not including a are counted instead.
int InsertIndentStops(int32_t a, int32_t b) {
    int k = InsertStop(b);
    if (a == b) return 0;
    InsertStop(a);
    const pvx::TabTable& t = pvx::Tabs();
    if (a < b) {
        int j = std::min(k, StopCount() - 1);
        while (j > 0 && t.positions[j] > a)
            --j;
        return k - j;
    }
    int n = 0;
    for (int i = k; i < StopCount(); ++i)
        if (t.positions[i] < a) ++n;
    return n;
}

int WriteIndentCodes(const SectionProperties& s, const ParagraphProperties& p) {
    const int32_t L = s.dxaLeft.v;
    const int32_t R = s.xaPage.v - s.dxaRight.v;
    const int32_t r = p.dxaRight.v;
    const int32_t R2 = R - r;
    int result = 0;
    if (r > 0) {
        Dec(codes::RightIndent, {Columns(r), r});
        // A right indent wider than the distance to R makes R2 negative, and the record then
        // carries 0.
        Dec(codes::LeftRightMargins,
            {NonNegative(Columns(L)), NonNegative(Columns(R)), NonNegative(Columns(L)),
             NonNegative(Columns(R2)), NonNegative(L), NonNegative(R2)});
        result = 2;
    }
    const int32_t f = L + p.dxaLeft.v;
    const int32_t g = f + p.dxaLeft1.v;
    if (f < g)
        Dec(codes::FirstLineIndent,
            {Columns(p.dxaLeft.v), Columns(p.dxaLeft.v + p.dxaLeft1.v), f, g, r + s.dxaRight.v});
    const pvx::TabTable& t = pvx::Tabs();
    // With an empty table, L at 1440, a left indent of 720 and a first line of -360, f is 2160 and
    // g is 1800. The stops become 1440, 1800 and 2160, so two Indent records lead to 2160 and one
    // MarginRelease of 360 leads back to 1800.
    if (L < f) {
        InsertIndentStops(L, f);
        if (g < f) InsertIndentStops(g, g);
        int i = 0;
        while (i < StopCount() && t.positions[i] < L)
            ++i;
        for (; i + 1 < StopCount() && t.positions[i] < f; ++i) {
            int32_t low = t.positions[i], high = t.positions[i + 1];
            Dec(codes::Indent, {Columns(low), Columns(high), low, high});
        }
    }
    if (g < f) {
        int i = StopCount() - 1;
        while (i >= 0 && t.positions[i] > f)
            --i;
        for (; i > 0 && t.positions[i] > g; --i) {
            int32_t distance = t.positions[i] - t.positions[i - 1];
            Dec(codes::MarginRelease, {Columns(distance), distance, t.positions[i - 1]});
        }
    }
    if (f < g) {
        Dec(codes::AdvanceToNextStop, {1});
        // Each further step is counted afresh; the table holds at most 256 stops, so the
        // steps end.
        for (int written = 1; written < pvx::kTabStopsMax; ++written) {
            int n = InsertIndentStops(f, g);
            if (written >= n) break;
            Dec(codes::AdvanceToNextStop, {1});
        }
    }
    return result;
}

void RestoreMarginCodes(const SectionProperties& s, const ParagraphProperties& p) {
    // The same test on the right indent as in WriteIndentCodes, so a margin that was not narrowed
    // is not restored.
    if (p.dxaRight.v <= 0 || p.fInTable.v) return;
    const int32_t L = s.dxaLeft.v;
    const int32_t R = s.xaPage.v - s.dxaRight.v;
    const int32_t R2 = R - p.dxaRight.v;
    Dec(codes::LeftRightMargins,
        {NonNegative(Columns(L)), NonNegative(Columns(R2)), NonNegative(Columns(L)),
         NonNegative(Columns(R)), NonNegative(L), NonNegative(R)});
}

}  // namespace word6::reader
