/*
 * Reads frame sections and later writes the frames at their page or anchor. ReadFrame picks a
 * reader by the flags; ReadTextFrame runs the body loop with output diverted into a queue, so the
 * converted text waits there until its place is reached. EmitPageFrames and EmitAnchored then
 * select frames, and the queue is copied into the current output. The written flags keep a frame
 * from appearing twice, a queue of -1 means none is held, and FreeFrames releases those not
 * copied.
 */
#include "reader/frames.h"

#include <string>

#include "output/output_queue_stack.h"
#include "pvx/catalogue.h"
#include "pvx/exit_code.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/warnings.h"
#include "reader/body.h"
#include "reader/layouts.h"
#include "reader/lines.h"
#include "reader/tab_stops.h"
#include "reader/text_out.h"

namespace pvx::tarnly {

namespace {

constexpr size_t kFieldLine = 41;
constexpr int32_t kTextQueueSize = 250;

constexpr char kTooManyFrames[] = "text frames beyond the 100 a document may hold were left out";

// Line kinds of a frame's border, by the frame kind.
int LineKind(int32_t kind) {
    switch (kind) {
        case 0:
            return 0;
        case 1:
        case 2:
            return 1;
        case 7:
            return 2;
        case 4:
            return 5;
        case 6:
            return 6;
        case 11:
            return 11;
        default:
            return 1;
    }
}

// Drains the queue into the output and frees it. The caller's handle becomes -1, so a second call
// does nothing and FreeFrames does not free it again.
void CopyQueue(int& queue) {
    if (queue == -1) return;
    for (int b = QueueGet(queue); b != -1; b = QueueGet(queue))
        OutByte(b);
    QueueFree(queue);
    queue = -1;
}

}  // namespace

// Fields count from 0 and a missing one gives 0. Leading blanks are skipped, but after that each
// single space is a separator, so two in a row enclose an empty field.
int32_t FieldValue(const std::string& line, int k) {
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos) return 0;
    for (int i = 0; i < k; ++i) {
        at = line.find(' ', at);
        if (at == std::string::npos) return 0;
        ++at;
    }
    return ParseNumber(line.substr(at));
}

int FrameBorderWord(int32_t border_flags, int32_t kind) {
    const int line = LineKind(kind);
    const bool all = (border_flags & 1) != 0;
    int word = 0;
    if (all || (border_flags & 8) != 0) word |= line << 12;
    if (all || (border_flags & 2) != 0) word |= line << 8;
    if (all || (border_flags & 16) != 0) word |= line << 4;
    if (all || (border_flags & 4) != 0) word |= 1;
    return word;
}

void ReadFrame(TarnlyReader& r) {
    r.frame_guard = true;
    const int32_t number = ReadNumber(r);
    const int32_t flags = ReadLong(r);
    // After a failed read the flags mean nothing, so no reader is chosen. Otherwise the first
    // match wins: 0x204 is read as a text frame, not a table.
    if (r.run_error != 0) {
    } else if ((flags & kFrameIsText) != 0) {
        ReadTextFrame(r, flags, number);
    } else if ((flags & kFrameIsTable) != 0) {
        ReadTable(r, flags, number);
    } else if ((flags & kFrameIsPicture) != 0) {
        ReadPictureFrame(r, flags, number);
    }
    r.frame_guard = false;
    r.frame_cut = false;
}

void ReadTextFrame(TarnlyReader& r, int32_t flags, int32_t number) {
    TextFrame f;
    f.flags = flags;
    f.number = number;
    f.x = ReadTwips(r);
    f.y = ReadTwips(r);
    SkipLines(r, 2);
    f.border_flags = ReadNumber(r);
    SkipLines(r, 2);
    std::string line;
    ReadLine(r, line, kFieldLine);
    f.kind = FieldValue(line, 0);
    // The sum is made in 64 bits so that two large fields cannot overflow; 30 and 30 give a width
    // of 10.
    f.line_width = ClampTwips((int64_t{FieldValue(line, 3)} + FieldValue(line, 4)) / 6);
    if ((flags & kFrameInText) != 0) {
        SkipLines(r, 3);
        f.anchor = ReadNumber(r);
    }
    if (r.run_error != 0) return;
    if (static_cast<int>(r.frames.text.size()) >= kMaxTextFrames) {
        Warn(kExitWarningPartial, kTooManyFrames);
        return;
    }
    if (!SkipToLine(r, "[frmlay]", "[txt]")) return;
    // Counted only once the layout section is found, so a frame dropped above does not add to the
    // count.
    if (f.anchor == kNoAnchor) ++r.frames.page_frames;

    // The value read is a position, not a height: with y at 1000, a value of 3000 gives 2000.
    f.height = ClampTwips(int64_t{ReadTwips(r)} - f.y);
    f.width = ReadTwips(r);
    // The result is not needed, but the read moves on to the next field.
    ReadNumber(r);
    const int32_t m4 = ReadTwips(r);
    const int32_t m5 = ReadTwips(r);
    ReadNumber(r);
    const int32_t m7 = ClampTwips(int64_t{ReadTwips(r)} - f.y);
    const int32_t m8 = ReadTwips(r);
    f.margins = {m7, m4, m5, m8};
    f.column_flags = ReadNumber(r);
    SkipLines(r, 5);
    ReadColumns(r, f.columns, false);
    if (r.run_error != 0) return;

    if (SkipToLine(r, "[txt]", ">")) {
        f.queue = QueueNew(kTextQueueSize);
        if (f.queue == -1) {
            r.run_error = 8;
        } else {
            LoadColumnTabs(f.columns.columns[0]);
            // From here to PopOutputQueue the body's output goes into the frame's queue. The saved
            // state and text width keep the frame's formatting out of the surrounding text, and
            // they are restored even when BodyLoop returns an error. StateRestore comes before the
            // pop, so anything it writes also lands in the queue.
            PushOutputQueue(f.queue);
            StateSave(r);
            int count = 0;
            const int64_t width = r.text_width;
            r.text_width = f.width;
            r.run_error = BodyLoop(r, count, false, false);
            r.text_width = width;
            StateRestore(r);
            PopOutputQueue();
        }
    }
    // The frame is stored even after an error, so that FreeFrames can find its queue.
    r.frames.text.push_back(f);
}

void EmitTextFrame(TarnlyReader& r, size_t index) {
    TextFrame& f = r.frames.text[index];
    if (f.written) return;
    // A frame without a queue is still written, as an empty one.
    f.written = true;
    CodeBegin(codes::FrameBegin);
    ParamHexByteUs(0);
    for (int v :
         {FrameAnchorValue(f.flags), 4, 0, 2, (f.flags & kFramePassedOn) != 0 ? 1 : 0, f.width,
          f.height, f.x, f.y, f.margins[0], f.margins[1], f.margins[2], f.margins[3]}) {
        ParamDecWord(v);
    }
    ParamHexWord(FrameBorderWord(f.border_flags, f.kind));
    ParamDecWord(f.line_width);
    ParamDecWord(0);
    CodeEnd();
    const bool columns = f.columns.count >= 2;
    if (!columns) {
        LoadColumnTabs(f.columns.columns[0]);
        // Tabs are written from 0 here, not from the left margin of the surrounding text.
        WriteTabs(0);
    } else {
        EmitColumns(f.columns, f.column_flags);
        CodeBare(codes::ColumnsBegin);
    }
    CopyQueue(f.queue);
    if (columns) CodeBare(codes::ColumnsEnd);
    CodeBare(codes::FrameEnd);
}

void EmitTable(TarnlyReader& r, size_t index) {
    TableFrame& t = r.frames.tables[index];
    if (t.written || t.queue == -1) return;
    t.written = true;
    // The text before the table is a paragraph of its own; a table at the start of a
    // paragraph adds no empty one.
    if (r.state.has_text) CodeBare(codes::HardReturn);
    CopyQueue(t.queue);
    // The text after the table begins a line of its own.
    r.line_x = 0;
}

void EmitPageFrames(TarnlyReader& r, int64_t page) {
    FrameSet& fs = r.frames;
    // The first entry with object -1 ends the scan, so used entries must stand together at the
    // front of the list.
    for (size_t i = 0; i < fs.objects.size() && fs.objects[i].object != -1; ++i) {
        const EmbeddedObject& o = fs.objects[i];
        if (o.anchor == kNoAnchor && o.number == page && !o.written) EmitObject(r, i, false);
    }
    for (size_t i = 0; i < fs.text.size(); ++i) {
        const TextFrame& f = fs.text[i];
        if (f.anchor == kNoAnchor && f.number == page && !f.written) EmitTextFrame(r, i);
    }
    for (size_t i = 0; i < fs.tables.size(); ++i) {
        const TableFrame& t = fs.tables[i];
        if (t.anchor == kNoAnchor && t.number == page && !t.written) EmitTable(r, i);
    }
}

void EmitAnchored(TarnlyReader& r, int32_t anchor) {
    // Frames on a page carry the anchor -1, so a negative argument would match one of them.
    if (anchor < 0) return;
    FrameSet& fs = r.frames;
    for (size_t i = 0; i < fs.objects.size() && fs.objects[i].object != -1; ++i) {
        if (fs.objects[i].anchor == anchor) {
            if (!fs.objects[i].written) EmitObject(r, i, false);
            // The first match ends the search, even if it was already written, so one call writes
            // at most one frame; objects go before text frames and those before tables.
            return;
        }
    }
    for (size_t i = 0; i < fs.text.size(); ++i) {
        if (fs.text[i].anchor == anchor) {
            EmitTextFrame(r, i);
            return;
        }
    }
    for (size_t i = 0; i < fs.tables.size(); ++i) {
        if (fs.tables[i].anchor == anchor) {
            EmitTable(r, i);
            return;
        }
    }
}

// Queues already copied out are -1 and are skipped, which also makes a second call harmless.
void FreeFrames(TarnlyReader& r) {
    for (TextFrame& f : r.frames.text) {
        if (f.queue != -1) QueueFree(f.queue);
        f.queue = -1;
    }
    for (TableFrame& t : r.frames.tables) {
        if (t.queue != -1) QueueFree(t.queue);
        t.queue = -1;
    }
}

}  // namespace pvx::tarnly
