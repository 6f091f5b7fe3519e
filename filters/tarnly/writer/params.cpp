/*
 * Reads record parameters for the handlers. A failed number becomes 0 with handler_status set to
 * -1, so a caller can save the status, read several values and compare afterwards. Text ends at
 * kUs, which is consumed, or at kRs, which is pushed back so that the caller's CodeSkip still
 * meets it.
 */
#include "writer/params.h"

#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "writer/dispatch.h"

namespace pvx::tarnly::writer {

namespace {

int32_t Checked(TarnlyWriter& w, int value) {
    if (value == -1) {
        w.handler_status = -1;
        return 0;
    }
    return value;
}

void Keep(std::string& text, size_t size, int b) {
    // Size 4 keeps three bytes and drops the rest; adding to the length instead of subtracting
    // from size lets size 0 keep nothing.
    if (text.size() + 1 < size) text.push_back(static_cast<char>(b));
}

}  // namespace

int32_t ParamDec(TarnlyWriter& w) {
    return Checked(w, ParamDecRead());
}

int32_t ParamDecOpt(TarnlyWriter& w) {
    return Checked(w, ParamDecReadOpt());
}

int32_t ParamHex(TarnlyWriter& w) {
    return Checked(w, ParamHexRead());
}

bool RecordEnded() {
    const int b = InByte();
    if (b == -1) return true;
    UnreadByte(b);
    return b == kRs;
}

int ReadTextParam(TarnlyWriter& w, std::string& text, size_t size) {
    text.clear();
    // The depth limit bounds recursion through DispatchCode; past it, embedded codes are skipped.
    const int rendered = w.text_parameter_depth < kTextParameterDepth ? QueueNew(kQueueSize) : -1;
    const int previous = w.text.paragraph;
    const bool previous_mode = w.in_text_parameter;
    ++w.text_parameter_depth;
    if (rendered != kNoQueue) w.text.paragraph = rendered;
    w.in_text_parameter = true;
    int end = -1;
    for (;;) {
        const int b = InByte();
        if (b == -1 || b == kUs) {
            end = b;
            break;
        }
        if (b == kRs) {
            UnreadByte(b);
            end = b;
            break;
        }
        if (b != kEsc) {
            Keep(text, size, b);
            continue;
        }
        if (rendered == kNoQueue) {
            CodeSkip();
            continue;
        }
        DispatchCode(w);
        // Draining after each code keeps its rendered text in order with the plain bytes around
        // it.
        for (int r = QueueGet(rendered); r != -1; r = QueueGet(rendered))
            Keep(text, size, r);
    }
    // The paragraph is put back before the temporary queue is freed, so it never names a freed
    // queue.
    w.text.paragraph = previous;
    w.in_text_parameter = previous_mode;
    --w.text_parameter_depth;
    if (rendered != kNoQueue) QueueFree(rendered);
    if (end == -1) w.handler_status = -1;
    return end;
}

int ReadRawTextParam(TarnlyWriter& w, std::string& text, size_t size) {
    text.clear();
    for (;;) {
        const int b = InByte();
        if (b == -1) {
            w.handler_status = -1;
            return b;
        }
        if (b == kUs) return b;
        if (b == kRs) {
            UnreadByte(b);
            return b;
        }
        // Embedded codes add nothing here, and their handlers do not run.
        if (b == kEsc) {
            CodeSkip();
            continue;
        }
        Keep(text, size, b);
    }
}

}  // namespace pvx::tarnly::writer
