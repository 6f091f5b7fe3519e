/*
 * Builds contents and index entries and bookmarks in the paragraph queue. A begin record writes
 * the tag up to its opening quote, either straight into the paragraph (quoted_run_mode 1) or into
 * a separate queue (mode 2); mode 0 means no entry is open. The end record, or the next begin
 * record, adds the closing quote.
 */
#include "writer/marks.h"

#include <string>

#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "writer/handlers.h"
#include "writer/layouts.h"
#include "writer/params.h"
#include "writer/queue_text.h"
#include "writer/text_chars.h"

namespace pvx::tarnly::writer {

namespace {

constexpr int kIndexKind = 32;       // the kinds from here on are index entries
constexpr int kDeepestContents = 8;  // contents levels are held at nine and less
constexpr size_t kBookmarkName = 101;

std::string EntryEnd(const TarnlyWriter& w) {
    return w.quoted_run_kind >= kIndexKindLimit ? "\" #>" : "\">";
}

}  // namespace

void CloseQuotedRun(TarnlyWriter& w) {
    if (w.quoted_run_mode != 2) return;
    // The queue already holds the tag's opening, so the closing quote can only follow after the
    // move.
    QueueMove(w.quoted_run_queue, w.text.paragraph);
    QueueText(EntryEnd(w), w.text.paragraph);
    w.quoted_run_mode = 0;
    w.quoted_run_count = -1;
}

void CloseOpenEntry(TarnlyWriter& w) {
    if (w.quoted_run_mode == 1) {
        QueueText(EntryEnd(w), w.text.paragraph);
        w.quoted_run_mode = 0;
        w.quoted_run_count = -1;
    }
    CloseQuotedRun(w);
}

int HandleMarkedTextBegin(TarnlyWriter& w) {
    w.quoted_run_count = 0;
    // An open entry is closed before the new kind is stored, because EntryEnd picks the closing
    // text from the old quoted_run_kind.
    CloseQuotedRun(w);
    if (w.quoted_run_mode == 1) CloseOpenEntry(w);
    int kind = ParamHex(w);
    if (w.page_break_pending) WritePageBreak(w);
    const int next = InByte();
    int target = w.text.paragraph;
    if (next == kRs || next == kUs) {
        if (w.quoted_run_queue == kNoQueue) w.quoted_run_queue = QueueNew(kQueueSize);
        target = w.quoted_run_queue;
        // With no queue to be had, mode 0 drops the entry: no tag is written.
        w.quoted_run_mode = target == kNoQueue ? 0 : 2;
    } else {
        if (next != -1) UnreadByte(next);
        w.quoted_run_mode = 1;
    }
    if (w.quoted_run_mode != 0) {
        std::string tag;
        if (kind >= kIndexKind) {
            tag = "<:X8,-32768;Index \"";
        } else {
            // Kind 12 is held at 8 and gives level 9; kind 0 gives level 1.
            if (kind > kDeepestContents) kind = kDeepestContents;
            tag = "<:X11,-32768;TOC " + std::to_string(kind + 1) + " \"";
        }
        w.quoted_run_kind = kind;
        QueueText(tag, target);
    } else {
        w.quoted_run_count = -1;
    }
    // A kRs read above was itself the record's end, so only kUs leaves a rest to skip.
    if (next == kUs && w.quoted_run_mode != 1) CodeSkip();
    return w.handler_status;
}

int HandleMarkedTextEnd(TarnlyWriter& w) {
    CloseOpenEntry(w);
    w.quoted_run_mode = 0;
    w.quoted_run_count = -1;
    CodeSkip();
    return w.handler_status;
}

int HandleCrossReference(TarnlyWriter& w) {
    const int32_t kind = ParamHex(w);
    if (kind == 0) {
        CodeSkip();
        return w.handler_status;
    }
    ParamDec(w);
    std::string raw;
    // A size of 101 keeps at most 100 bytes of the name.
    ReadTextParam(w, raw, kBookmarkName);
    CodeSkip();
    const std::string name = TagTextOf(raw, false);
    if (kind == 1 || kind == 3) QueueText("<:Z" + name + ">", w.text.paragraph);
    if (kind == 2 || kind == 3) QueueText("<:Z~" + name + ">", w.text.paragraph);
    return w.handler_status;
}

}  // namespace pvx::tarnly::writer
