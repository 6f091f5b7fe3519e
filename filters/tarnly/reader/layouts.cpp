/*
 * Reads a layout section strictly by position: name, sizes and margins, columns, then header and
 * footer frames, then repeated frames. Header and footer text goes through the normal body loop
 * into an output queue of its own, which the layout then owns until FreeQueuesOf releases it. The
 * steps share two signals: run_error stops the reading, and layout_closed records that the closing
 * "[elay]" line has already been consumed, so that no later search runs past it into the next
 * section.
 */
#include "reader/layouts.h"

#include <string>

#include "output/output_queue_stack.h"
#include "pvx/exit_code.h"
#include "pvx/queue.h"
#include "pvx/warnings.h"
#include "reader/body.h"
#include "reader/frames.h"
#include "reader/lines.h"
#include "reader/tab_stops.h"
#include "shared/tarnly_tables.h"

namespace pvx::tarnly {

namespace {

constexpr size_t kNameLine = 13;
constexpr size_t kAnyLine = 64;
constexpr int kFrameQueueSize = 512;

constexpr char kTooManyColumns[] = "text columns beyond the 8 a page may hold were left out";
constexpr char kTooManyStops[] = "tab stops beyond the 25 a column may hold were left out";

// Whether a tab stop of a layout's own column can stand in its list.
bool ValidLayoutStop(const TabPair& pair, const TabPair* previous) {
    // Bits 3 to 13 must be clear and the low three bits at most 4: 0x4001 passes, 0x4005 and
    // 0x0009 do not. Two stops at the same position are accepted.
    const int32_t leader = pair.word & 0xFFF8;
    if ((pair.word & 7) >= 5) return false;
    if (leader != 0 && leader != 0x4000 && leader != 0x8000 && leader != 0xC000) return false;
    if (pair.position >= 32768) return false;
    return previous == nullptr || pair.position >= previous->position;
}

// Reads one header or footer frame: its kind (0 "[hlft]", 1 "[hrght]", 2 "[flft]", 3
// "[frght]", -1 none) and its text as a queue (-1 none).
int ReadHeaderFooterFrame(TarnlyReader& r, HeaderFooterFrame& frame, int& kind) {
    int stopped = -1;
    kind =
        SkipToOneOf(r, {"[hlft]", "[hrght]", "[flft]", "[frght]"}, {"[lyfrm]", "[elay]"}, &stopped);
    if (stopped == 1) {
        // The "[elay]" line is gone from the input now; the callers test this flag before they
        // look for another line of the layout.
        r.layout_closed = true;
        return -1;
    }
    if (r.run_error != 0 || !SkipToLine(r, "[frmlay]", "[l1]")) return -1;
    for (size_t i = 0; i < frame.values.size(); ++i)
        frame.values[i] = ReadTwips(r);
    frame.values[2] = frame.values[5] = 0;  // not kept
    SkipLines(r, 5);
    ReadColumns(r, frame.columns, false);
    if (r.run_error != 0 || !SkipToLine(r, "[txt]", "[l1]")) return -1;

    int queue = QueueNew(kFrameQueueSize);
    if (queue == -1) {
        r.run_error = 8;
        return -1;
    }
    // The queue is pushed before WriteTabs so that the tab record lands in it with the text. State
    // and output are put back in the reverse order afterwards, also when BodyLoop reports an
    // error.
    PushOutputQueue(queue);
    StateSave(r);
    int count = 0;
    r.state.left = frame.values[3];
    r.state.right = frame.values[1] - frame.values[7];
    r.text_width = int64_t{r.state.right} - r.state.left;
    LoadColumnTabs(frame.columns.columns[0]);
    WriteTabs(r.state.left);
    r.run_error = BodyLoop(r, count, false, false);
    StateRestore(r);
    PopOutputQueue();
    // A count of 0 means no text, so the queue is freed even though WriteTabs has already run, and
    // the slot stays at -1.
    if (count == 0) {
        QueueFree(queue);
        return -1;
    }
    return queue;
}

// Takes over the queue: one already in the slot is freed first, and -1 leaves the slot as it is.
void Place(PageLayout& layout, HeaderFooterSlot slot, int queue) {
    if (queue == -1) return;
    if (layout.queues[slot] != -1) QueueFree(layout.queues[slot]);
    layout.queues[slot] = queue;
}

void Drop(int queue) {
    if (queue != -1) QueueFree(queue);
}

void ReadHeadersAndFooters(TarnlyReader& r, PageLayout& layout) {
    int kind = -1;
    int queue = ReadHeaderFooterFrame(r, layout.frames[0], kind);
    // A "[hrght]" with no "[hlft]" before it stands for both sides, so its text and that of the
    // next frame serve every page.
    if (kind == 1) {
        Place(layout, kEveryHeader, queue);
        if (r.layout_closed || r.run_error != 0) return;
        queue = ReadHeaderFooterFrame(r, layout.frames[1], kind);
        Place(layout, kEveryFooter, queue);
        return;
    }
    // Left and right pages: the four frames in order, each only after the one before.
    constexpr HeaderFooterSlot kSides[] = {kLeftHeader, kRightHeader, kLeftFooter, kRightFooter};
    for (int step = 0; step < 4; ++step) {
        // With kinds 0 and then 2, the left header is placed, step 1 meets kind 2 and the reading
        // ends. The queue just read has no owner yet and must be freed here.
        if (kind != step) {
            Drop(queue);
            return;
        }
        Place(layout, kSides[step], queue);
        if (step == 3 || r.layout_closed || r.run_error != 0) return;
        queue = ReadHeaderFooterFrame(r, layout.frames[0], kind);
    }
}

}  // namespace

bool ReadColumns(TarnlyReader& r, ColumnSet& set, bool layout_rules) {
    bool valid = true;
    int32_t count = ReadNumber(r);
    set = ColumnSet{};
    set.count = count < 0 ? 0 : count > kMaxColumns ? kMaxColumns : count;
    if (count > kMaxColumns) Warn(kExitWarningPartial, kTooManyColumns);
    // The loop runs to the count in the input, not the capped one: of 10 columns the last two are
    // read into a scratch entry to keep the following lines in step. The frame_cut test matters
    // because a cut gives its line back, and a huge count would keep meeting that same line.
    for (int32_t c = 0; c < count && r.run_error == 0 && !r.frame_cut; ++c) {
        ColumnEntry dropped;
        ColumnEntry& column = c < kMaxColumns ? set.columns[static_cast<size_t>(c)] : dropped;
        column.left = ReadTwips(r);
        column.right = ReadTwips(r);
        int32_t stops = ReadNumber(r);
        int kept = 0;
        for (int32_t i = 0; i < stops && r.run_error == 0 && !r.frame_cut; ++i) {
            TabPair pair;
            pair.word = ReadNumber(r);
            pair.position = ReadTwips(r);
            // The order is checked against the last stop kept, so stops beyond the limit are still
            // compared with that one.
            const TabPair* previous =
                kept > 0 ? &column.tabs[static_cast<size_t>(kept - 1)] : nullptr;
            if (layout_rules && !ValidLayoutStop(pair, previous)) {
                valid = false;
                break;
            }
            if (kept < kMaxColumnStops)
                column.tabs[static_cast<size_t>(kept++)] = pair;
            else
                Warn(kExitWarningPartial, kTooManyStops);
        }
        column.tab_count = kept;
    }
    return valid;
}

void DefaultLayout(TarnlyReader& r) {
    r.layouts.clear();
    r.layouts.emplace_back();
    r.layout_in_force = 0;
}

void ReadLayout(TarnlyReader& r) {
    // Beyond the limit nothing is read here and the section's lines stay in the input.
    if (r.layouts_read >= kMaxLayouts) return;
    const size_t index = static_cast<size_t>(r.layouts_read);
    // The first section read replaces the default layout, which sits at index 0 while layouts_read
    // is still 0. Queues are freed before the entry is overwritten, or their numbers would be
    // lost.
    if (index < r.layouts.size()) {
        FreeQueuesOf(r.layouts[index]);
        r.layouts[index] = PageLayout{};
    } else {
        r.layouts.emplace_back();
    }
    // This reference stays valid only while nothing called below adds to r.layouts.
    PageLayout& layout = r.layouts[index];
    std::string line;
    ReadLine(r, layout.name, kNameLine);
    layout.flags = ReadNumber(r);
    ReadLine(r, line, kAnyLine);  // "[rght]"
    layout.page_length = ReadTwips(r);
    layout.page_width = ReadTwips(r);
    // Values are known by their place alone; this read and the one after the bottom margin discard
    // a line to keep the rest aligned.
    ReadNumber(r);
    layout.left_margin = ReadTwips(r);
    layout.bottom_margin = ReadTwips(r);
    ReadNumber(r);
    layout.top_margin = ReadTwips(r);
    layout.right_margin = ReadTwips(r);
    layout.column_flags = ReadNumber(r);
    SkipLines(r, 5);
    const bool stops_valid = ReadColumns(r, layout.columns, true);
    // A layout with a bad tab stop still counts and keeps the values read so far, but its headers,
    // footers and repeated frames are not read.
    ++r.layouts_read;
    if (!stops_valid || r.run_error != 0) return;

    r.layout_closed = false;
    ReadHeadersAndFooters(r, layout);
    if (r.layout_closed || r.run_error != 0) return;
    while (SkipToLine(r, "[repfrm]", "[elay]")) {
        if (!SkipToLine(r, "[lyfrm]", "[elay]")) break;
        ReadFrame(r);
        if (r.run_error != 0) return;
    }
}

void FreeQueuesOf(PageLayout& layout) {
    for (int& queue : layout.queues) {
        if (queue != -1) QueueFree(queue);
        // Resetting to -1 makes a second call harmless.
        queue = -1;
    }
}

void FreeLayoutQueues(TarnlyReader& r) {
    for (PageLayout& layout : r.layouts)
        FreeQueuesOf(layout);
}

}  // namespace pvx::tarnly
