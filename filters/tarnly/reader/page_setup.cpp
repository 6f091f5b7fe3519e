// The page set-up of the layout in force: page records, columns, headers and footers.
#include "pvx/catalogue.h"
#include "pvx/exit_code.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/warnings.h"
#include "reader/layouts.h"
#include "reader/tab_stops.h"
#include "reader/text_out.h"

namespace pvx::tarnly {

namespace {

constexpr int kHeaderQueueSize = 512;
constexpr char kHeadersLeftOut[] =
    "headers and footers repeated past the output a document of this size may give were left out";

// One header or footer place: the queue slot it takes its text from, the code that opens its
// record, and the selection value written behind its text.
struct HeaderFooterPlace {
    HeaderFooterSlot slot;
    int begin;
    int selection;
};

// The order in which a layout's headers and footers are written, and their selections.
constexpr HeaderFooterPlace kPlaces[] = {
    {kEveryHeader, codes::HeaderBegin, 4}, {kLeftHeader, codes::HeaderBegin, 16},
    {kRightHeader, codes::HeaderBegin, 8}, {kEveryFooter, codes::FooterBegin, 6},
    {kLeftFooter, codes::FooterBegin, 18}, {kRightFooter, codes::FooterBegin, 10},
};

// Writes a header or footer from its queue and keeps its text for the next application.
void WriteHeaderFooter(TarnlyReader& r, int& queue, int begin, int selection) {
    // The text edges in r.state go into the opening record, so ApplyLayout must have set left and
    // right before it calls this.
    CodeBegin(begin);
    ParamHexByteUs(0);
    ParamHexByteUs(0);
    ParamDecWord(Columns(r.state.left));
    ParamDecWord(Columns(r.state.right));
    ParamDecWord(0);
    ParamDecWord(1);
    CodeEnd();
    // QueueGet empties the queue as it reads, so each byte is also put in a new queue that takes
    // the slot's place. If no new queue can be had, the text is still written this time, but the
    // slot becomes -1 and later applications of the layout pass over it.
    int copy = QueueNew(kHeaderQueueSize);
    for (int b = QueueGet(queue); b != -1; b = QueueGet(queue)) {
        OutByte(b);
        if (copy != -1) QueuePut(b, copy);
    }
    CodeBegin(codes::HeaderFooterEnd);
    ParamDecWord(2);
    ParamHexByteUs(selection);
    ParamDecWord(0);
    CodeEnd();
    QueueFree(queue);
    queue = copy;
}

}  // namespace

// Writes the column definition and returns the sum of the column widths, which ApplyLayout divides
// by the count. With fewer than two columns it writes nothing and returns 0.
int64_t EmitColumns(const ColumnSet& set, int32_t flags) {
    const int n = set.count;
    if (n < 2) return 0;
    // Bit 1 of the flags becomes 0x10 and bit 0 becomes 0x20, so flags of 3 give 0x30.
    int hex = ((flags & 2) != 0 ? 0x10 : 0) | ((flags & 1) != 0 ? 0x20 : 0);
    auto gap = [&](int i) {
        // The last column repeats the gap before it.
        const auto j = static_cast<size_t>(i + 1 < n ? i : i - 1);
        // With three columns, gaps 0 and 1 are measured between neighbours and gap 2 repeats gap
        // 1. The early return for fewer than two columns keeps j from going below 0.
        return set.columns[j + 1].left - set.columns[j].right;
    };
    CodeBegin(codes::ColumnDefinition);
    ParamHexByteUs(hex);
    ParamDecWord(n);
    int64_t sum = 0;
    for (int i = 0; i < n; ++i) {
        const ColumnEntry& c = set.columns[static_cast<size_t>(i)];
        ParamDecWord(Columns(c.left));
        ParamDecWord(Columns(c.right));
        ParamDecWord(Columns(gap(i)));
        sum += int64_t{c.right} - c.left;
    }
    // The same three values per column follow again, now as stored and not passed through
    // Columns().
    for (int i = 0; i < n; ++i) {
        const ColumnEntry& c = set.columns[static_cast<size_t>(i)];
        ParamDecWord(c.left);
        ParamDecWord(c.right);
        ParamDecWord(gap(i));
    }
    CodeEnd();
    return sum;
}

void ApplyLayout(TarnlyReader& r) {
    // An index that names no layout read falls back to 0, so r.layouts must hold at least one
    // entry.
    if (r.layout_in_force < 0 || r.layout_in_force >= r.layouts_read ||
        r.layout_in_force >= static_cast<int>(r.layouts.size())) {
        r.layout_in_force = 0;
    }
    PageLayout& layout = r.layouts[static_cast<size_t>(r.layout_in_force)];
    // The columns of the layout before are ended before anything of the new page set-up is
    // written.
    if (r.columns_open) {
        CodeBare(codes::ColumnsEnd);
        r.columns_open = false;
    }
    const int32_t length = layout.page_length;
    const int32_t top = layout.top_margin;
    const int32_t bottom = layout.bottom_margin;
    const int32_t text_height = length - bottom - top;
    r.state.left = layout.left_margin;
    r.page_text_height = text_height;
    LoadColumnTabs(layout.columns.columns[0]);
    WriteTabs(r.state.left);
    // The right edge is counted from the page's left edge, not from its right: 12240 wide with a
    // margin of 1440 gives 10800.
    r.state.right = layout.page_width - layout.right_margin;

    DecRecord(codes::PageWidth, {Columns(layout.page_width), layout.page_width});
    DecRecord(codes::LeftRightMargins,
              {Columns(r.state.left), Columns(r.state.right), Columns(r.state.left),
               Columns(r.state.right), layout.left_margin, r.state.right});
    DecRecord(codes::TopMargin, {0, top / 240, top});
    DecRecord(codes::BottomMargin, {bottom / 240, bottom});
    // Lengths go out in whole lines of 240 twips and in twips. The default page of 15840 gives 66
    // lines, and its text height of 15840 - 1440 - 1440 = 12960 gives 54.
    DecRecord(codes::PageLength, {0, 0, length / 240, text_height / 240, length, text_height});
    DecRecord(codes::PageOrientation, {(layout.flags >> 8) & 1});

    if (layout.columns.count < 2) {
        r.text_width = int64_t{r.state.right} - r.state.left;
    } else {
        int64_t sum = EmitColumns(layout.columns, layout.column_flags);
        CodeBare(codes::ColumnsBegin);
        r.columns_open = true;
        // The line estimate works with one width, so columns of unequal width count with their
        // mean.
        r.text_width = sum / layout.columns.count;
    }

    // Every application writes the texts again: a budget keeps a crafted document that
    // switches layouts over and over from writing without end.
    for (const HeaderFooterPlace& place : kPlaces) {
        int& queue = layout.queues[place.slot];
        if (queue == -1) continue;
        int64_t length = QueueLength(queue);
        // A text that no longer fits costs nothing and keeps its queue, so a shorter one after it
        // may still be written. With 1000 bytes left, texts of 600, 600 and 300 give the first and
        // the third, and 100 remain.
        if (length > r.header_budget) {
            Warn(kExitWarningPartial, kHeadersLeftOut);
            continue;
        }
        r.header_budget -= length;
        WriteHeaderFooter(r, queue, place.begin, place.selection);
    }
}

}  // namespace pvx::tarnly
