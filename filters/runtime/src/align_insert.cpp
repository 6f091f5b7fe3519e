// Soft breaks inserted into text already written: the take-back to the last break point.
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

// Breaks a line that is already written by taking output back until a place to break is found.
// AlignTabInsertCore moves the bytes through a BackWalk into a queue, newest first, then puts back
// what stays on the old line. EmitBreak closes an open alignment, writes the break and reopens the
// alignment, and WriteMovedText empties the queue behind it. The result counts the characters
// moved to the new line, without footnote text.
constexpr int kQueueSize = 1024;

// A line may break directly behind these records.
bool BreaksAfter(int code) {
    switch (code) {
        case codes::AdvanceToNextStop:
        case codes::DecimalTab:
        case codes::CenterBegin:
        case codes::SoftHyphen:
        case codes::FlushRightBegin:
        case codes::HardHyphen:
        case codes::Indent:
        case codes::ColumnsEnd:
            return true;
        default:
            return false;
    }
}

// The line began at these: there is no break point before them.
bool StartsLine(int code) {
    switch (code) {
        case codes::HardReturn:
        case codes::SoftReturn:
        case codes::SoftHyphenLineEnd:
        case codes::LineBreak:
        case codes::TabStopTable:
        case codes::LeftRightMargins:
        case codes::ColumnBreak:
            return true;
        default:
            return false;
    }
}

void EmitRecord3(int code, int a, int b, int c) {
    CodeBegin(code);
    ParamDecWord(a);
    ParamDecWord(b);
    ParamDecWord(c);
    CodeEnd();
}

void EmitBreak(int type, int kind, int left, int right, bool no_blank) {
    // Must run before the end record is written: its backward search for the opening record stops
    // at CenterEnd or FlushRightEnd.
    if (kind == kAlignCentre || kind == kAlignRight) AlignTabPosition(left, right);
    if (kind == kAlignCentre) CodeBare(codes::CenterEnd);
    if (kind == kAlignRight || kind == kAlignRightClose) CodeBare(codes::FlushRightEnd);
    if (no_blank) {
        CodeBegin(codes::SoftReturn);
        ParamDecWord(1);
        CodeEnd();
    } else {
        CodeBare(codes::SoftReturn);
    }
    if (type == kBreakPage) CodeBare(codes::SoftPageBreak);
    if (type == kBreakColumn) CodeBare(codes::SoftColumnBreak);
    if (kind == kAlignCentre) {
        // The middle of 10 and 70 is 40, summed in 64 bits against overflow. The last parameter is
        // provisional: AlignTabPosition replaces it once the line's width is known.
        EmitRecord3(codes::CenterBegin, 0, static_cast<int>((int64_t{left} + right) >> 1), left);
    }
    if (kind == kAlignRight) EmitRecord3(codes::FlushRightBegin, 10, right, left);
}

// Writes the moved text back behind the break; the characters in it, each record one.
int64_t WriteMovedText(int queue) {
    int64_t characters = 0;
    int depth = 0;
    for (int b = QueuePop(queue); b != -1; b = QueuePop(queue)) {
        OutByte(b);
        if (b == kEsc) {
            ++depth;
        } else if (b == kRs) {
            // Only the RS that closes the outermost record counts, so "ab" and a record with
            // another nested in it make 3.
            if (depth > 0 && --depth == 0) ++characters;
        } else if (depth == 0) {
            ++characters;
        }
    }
    return characters;
}

}  // namespace

int AlignTabInsertCore(int type, int kind, int left, int right, int no_blank) {
    const int queue = QueueNew(kQueueSize);
    if (queue == -1) return 0;
    detail::BackWalk walk(queue);
    bool mark = no_blank != 0;
    bool in_footnote = false;  // going backwards, a note's end comes first
    int64_t footnote_bytes = 0;
    for (;;) {
        int b = walk.Step();
        if (b == -1) {
            detail::WriteBackAll(queue);
            mark = true;
            break;
        }
        if (int code = walk.Code(); code != -1) {
            if (code == codes::FootnoteBegin || code == codes::FootnoteBeginAlt) {
                in_footnote = false;
            } else if (code == codes::FootnoteEnd || code == codes::FootnoteEndAlt) {
                in_footnote = true;
            } else if (!in_footnote && BreaksAfter(code)) {
                // The record's ESC was never taken back, so restoring GS to RS makes it whole
                // again in front of the break.
                detail::WriteBack(queue, walk.RecordBytes());
                break;
            } else if (!in_footnote && StartsLine(code)) {
                // With no break point the whole line stays, the queue is left empty and the break
                // follows the line.
                detail::WriteBackAll(queue);
                mark = true;
                break;
            }
        } else if (walk.InText()) {
            if (in_footnote) {
                ++footnote_bytes;
            } else if (b == ' ') {
                // The blank stays at the end of the old line.
                detail::WriteBack(queue, 1);
                break;
            }
        }
    }
    EmitBreak(type, kind, left, right, mark);
    // WriteMovedText also counted the text of notes passed on the way back.
    int64_t moved = WriteMovedText(queue) - footnote_bytes;
    QueueFree(queue);
    // Negative when a line with a note was put back whole: 0 moved less 12 note bytes gives 0.
    return static_cast<int>(std::clamp<int64_t>(moved, 0, INT32_MAX));
}

int AlignTabInsert(int type, int kind, int left, int right) {
    return AlignTabInsertCore(type, kind, left, right, 0);
}

int AlignTabInsertFlagged(int type, int kind, int left, int right) {
    return AlignTabInsertCore(type, kind, left, right, 1);
}

}  // namespace pvx
