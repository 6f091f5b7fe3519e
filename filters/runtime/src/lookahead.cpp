// The paragraph look-ahead: reads to the end of the first line, adds up the indent records,
// and gives every byte back.
//
// Every byte read goes into a byte queue in input order; at the end the queue is emptied
// newest first into UnreadByte, so the input reads them again in their first order. What the
// scan drops for good it takes back out of the queue before that.
#include "pvx/lookahead.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "pvx/catalogue.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/stream.h"

namespace pvx {

namespace {

constexpr int kQueueSize = 1024;
constexpr int64_t kTwipsPerColumn = 144;
constexpr int kNoStepEnd = -1;

struct Switches {
    bool exact = false;    // columns times 144, twips parameters where present
    bool no_tabs = false;  // hanging blanks and covered tabs left alone
    int stop_mode = 0;
};

// Values from the stream are unbounded; sums and products are held in 64 bits and stored
// clamped to the 32 bits of the results.
int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

enum class After { Go, End, Dropped };

class Scan {
  public:
    Scan(int queue, int32_t left_edge, Switches s)
        : queue_(queue), edge_(left_edge), s_(s), unit_(s.exact ? kTwipsPerColumn : 1) {}

    After Act(int code);
    // A text byte; false when it ends the scan.
    bool Text(int byte);

    int32_t first() const { return first_; }
    int32_t left() const { return left_; }
    int32_t right() const { return right_; }

  private:
    int64_t P() { return ParamDecReadQueued(queue_); }
    bool FirstLineOpen() const { return !text_seen_ && line_ends_ == 0; }
    void Indent();
    void DoubleIndent();
    void FirstLineIndent();
    void MarginRelease();
    void RightIndent();
    After CoveredTab();

    int queue_;
    int64_t edge_;
    Switches s_;
    int64_t unit_;
    int32_t left_ = 0;
    int32_t first_ = 0;
    int32_t right_ = 0;
    int64_t step_end_ = kNoStepEnd;
    int line_ends_ = 0;
    bool text_seen_ = false;
    bool first_line_indent_ = false;
    int64_t blanks_to_drop_ = 0;
    int64_t blanks_dropped_ = 0;
    bool hanging_ = false;
    bool styled_ = false;
};

bool EndsScan(int code) {
    switch (code) {
        case codes::HardReturn:
        case codes::NamedFormatOffCodes:
        case codes::NamedFormatDefinition:
        case codes::ColumnBreak:
        case codes::SoftColumnBreak:
        case codes::ColumnsEnd:
        case codes::FrameBegin:
        case codes::FooterBegin:
        case codes::HeaderBegin:
            return true;
        default:
            return false;
    }
}

bool IsLineEnd(int code) {
    return code == codes::SoftReturn || code == codes::HardHyphenLineEnd ||
           code == codes::SoftHyphenLineEnd || code == codes::LineBreak;
}

After Scan::Act(int code) {
    if (EndsScan(code)) return After::End;
    if (styled_) {
        if (code == codes::NamedFormatCodesEnd) styled_ = false;
        return After::Go;
    }
    if (IsLineEnd(code)) {
        text_seen_ = false;
        return ++line_ends_ >= 2 ? After::End : After::Go;
    }
    switch (code) {
        case codes::NamedFormatBegin:
        case codes::NamedFormatEnd:
            if (s_.stop_mode == kScanSkipStyleCodes) styled_ = true;
            break;
        case codes::Indent:
            Indent();
            break;
        case codes::DoubleIndent:
            DoubleIndent();
            break;
        case codes::FirstLineIndent:
            FirstLineIndent();
            break;
        case codes::MarginRelease:
            MarginRelease();
            break;
        case codes::RightIndent:
            RightIndent();
            break;
        case codes::IndentReset:
            left_ = 0;
            first_ = 0;
            first_line_indent_ = false;
            step_end_ = kNoStepEnd;
            break;
        case codes::AdvanceToNextStop:
            if (!s_.no_tabs && hanging_) return CoveredTab();
            break;
        default:
            break;
    }
    return After::Go;
}

void Scan::Indent() {
    int64_t start = P() * unit_;
    int64_t end = P() * unit_;
    if (s_.exact) {
        int64_t start_twips = P();
        int64_t end_twips = P();
        if (start_twips != -1 && end_twips != -1) {
            start = start_twips;
            end = end_twips;
        }
    }
    if (step_end_ != kNoStepEnd && start < step_end_) start = step_end_;
    step_end_ = end;
    if (end >= start && start >= 0 && !first_line_indent_) {
        if (start < edge_ && edge_ < end) start = edge_;
        left_ = Clamp32(left_ + (end - start));
        if (FirstLineOpen()) first_ = Clamp32(first_ + (end - start));
    }
}

void Scan::DoubleIndent() {
    P();
    int64_t amount = P() * unit_;
    if (s_.exact) {
        int64_t twips = P();
        if (twips != -1) amount = twips;
    }
    if (amount < 0) return;
    left_ = Clamp32(left_ + amount);
    right_ = Clamp32(right_ + amount);
    if (FirstLineOpen()) first_ = Clamp32(first_ + amount);
}

void Scan::FirstLineIndent() {
    int64_t start = P() * unit_;
    int64_t end = P() * unit_;
    if (s_.exact) {
        int64_t start_twips = P();
        int64_t end_twips = P();
        if (start_twips != -1 && end_twips != -1) {
            start = start_twips - edge_;
            end = end_twips - edge_;
        }
    }
    if (start >= 0 && end >= 0) {
        left_ = Clamp32(start);
        first_ = Clamp32(end);
        first_line_indent_ = true;
    }
    if (end > start && !s_.no_tabs) {
        hanging_ = true;
        blanks_to_drop_ = (end - start) / unit_;
    }
}

void Scan::MarginRelease() {
    int64_t amount = P() * unit_;
    if (s_.exact) {
        int64_t twips = P();
        if (twips != -1) amount = twips;
    }
    if (amount >= 0 && !first_line_indent_) first_ = Clamp32(first_ - amount);
}

void Scan::RightIndent() {
    int64_t columns = P() * unit_;
    int64_t twips = P();
    if (twips > 0)
        right_ = Clamp32(twips);
    else if (columns > 0)
        right_ = Clamp32(columns);
}

// A tab that an indent covers goes from the input for good, and the blanks of the hanging
// indent are no longer dropped.
After Scan::CoveredTab() {
    if (P() != 1) return After::Go;
    blanks_to_drop_ = 0;
    CodeSkip();  // the rest of the record, read past the queue
    for (int b = QueuePop(queue_); b != -1 && b != kEsc; b = QueuePop(queue_)) {
    }
    return After::Dropped;
}

bool Scan::Text(int byte) {
    if (line_ends_ >= 1) return false;
    if (!text_seen_ && byte == ' ' && blanks_dropped_ < blanks_to_drop_) {
        QueuePop(queue_);
        ++blanks_dropped_;
    } else {
        text_seen_ = true;
    }
    return true;
}

void GiveBack(int queue) {
    for (int b = QueuePop(queue); b != -1; b = QueuePop(queue))
        UnreadByte(b);
}

int ScanCore(int32_t left_edge, int32_t* first, int32_t* left, int32_t* right, int code,
             Switches switches) {
    for (int32_t* out : {first, left, right}) {
        if (out != nullptr) *out = 0;
    }
    const int queue = QueueNew(kQueueSize);
    if (queue == -1) return -1;
    Scan scan(queue, left_edge, switches);
    int depth = 0;
    // The window of the last four bytes inside records: GS and the three letters.
    int window[4] = {kGs, 0, 0, 0};
    bool go = true;
    if (code != 0) {
        depth = 1;
        After after = scan.Act(code);
        if (after == After::End) go = false;
        if (after == After::Dropped) depth = 0;
    }
    while (go) {
        int b = InByte();
        if (b == -1) break;
        QueuePut(b, queue);
        if (b == kEsc) ++depth;
        if (depth > 0) {
            window[0] = window[1];
            window[1] = window[2];
            window[2] = window[3];
            window[3] = b;
            if (window[0] == kGs) {
                After after = scan.Act(CodePack(window[1], window[2], window[3]));
                if (after == After::End) break;
                if (after == After::Dropped) {
                    // Its RS went with it; what follows it is read as from outside it.
                    --depth;
                    continue;
                }
            }
        }
        if (b == kRs && depth > 0) --depth;
        if (depth > 0 || b == kRs) continue;
        if (!scan.Text(b)) break;
    }
    GiveBack(queue);
    QueueFree(queue);
    if (first != nullptr) *first = scan.first();
    if (left != nullptr) *left = scan.left();
    if (right != nullptr) *right = scan.right();
    return 0;
}

}  // namespace

int ParamDecReadQueued(int queue) {
    int64_t value = 0;
    for (;;) {
        int b = InByte();
        if (b == -1) return value >= 1 ? static_cast<int>(value) : -1;
        QueuePut(b, queue);
        if (b >= '0' && b <= '9') {
            value = std::min<int64_t>(value * 10 + (b - '0'), INT_MAX);
        } else if (b == kUs) {
            return static_cast<int>(value);
        } else if (b == kRs || b == kEsc) {
            // The end of the record is the scan's to read; so is a nested record, whose
            // nesting it counts.
            QueuePop(queue);
            UnreadByte(b);
            return value >= 1 ? static_cast<int>(value) : -1;
        }
    }
}

int ScanParagraphFormat(int32_t left_edge, int32_t* first, int32_t* left, int32_t* right,
                        int code) {
    return ScanCore(left_edge, first, left, right, code, Switches{});
}

int ScanParagraphFormatExact(int32_t left_edge, int32_t* first, int32_t* left, int32_t* right,
                             int code) {
    return ScanCore(left_edge, first, left, right, code, Switches{.exact = true});
}

int ScanParagraphFormatNoTabs(int32_t left_edge, int32_t* first, int32_t* left, int32_t* right,
                              int code) {
    return ScanCore(left_edge, first, left, right, code, Switches{.exact = true, .no_tabs = true});
}

int ScanParagraphFormatUntil(int32_t left_edge, int32_t* first, int32_t* left, int32_t* right,
                             int code, int stop_mode) {
    return ScanCore(left_edge, first, left, right, code,
                    Switches{.exact = true, .stop_mode = stop_mode});
}

}  // namespace pvx
