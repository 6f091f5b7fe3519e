// The document summary ("[desc]"), the line numbering ("[lnopts]") and generated text.
#include <array>
#include <string>

#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "shared/tarnly_tables.h"
#include "writer/dispatch.h"
#include "writer/handlers.h"
#include "writer/params.h"
#include "writer/queue_text.h"
#include "writer/text_chars.h"

namespace pvx::tarnly::writer {

namespace {

constexpr size_t kFieldMax = 200;
constexpr int kLastField = 20;

// The "[desc]" line that carries a summary field, or 0 when no line does.
int LineOfField(int field) {
    for (int line = 1; line <= kSummaryFieldLines; ++line) {
        if (SummaryFieldOfLine(line) == field) return line;
    }
    return 0;
}

// Bytes beyond the 200th are dropped without a sign, while the caller goes on reading so that the
// next field starts at the right place.
void Keep(std::string& text, int b) {
    if (text.size() < kFieldMax) text.push_back(static_cast<char>(b));
}

}  // namespace

// Only the first summary is written; a later one is skipped whole. The new queue serves twice,
// first as the paragraph that codes inside a field write to, then as the finished "[desc]"
// section.
int HandleDocumentSummary(TarnlyWriter& w) {
    if (w.summary_written) {
        CodeSkip();
        return w.handler_status;
    }
    const int fresh = QueueNew(kQueueSize);
    if (fresh == kNoQueue) {
        CodeSkip();
        return w.handler_status;
    }
    const int previous = w.text.paragraph;
    w.text.paragraph = fresh;
    w.in_text_parameter = true;
    std::array<std::string, kSummaryFieldLines + 1> lines;  // by line, from 1
    int field = 1;
    bool input_ended = false;
    for (;;) {
        const int b = InByte();
        if (b == -1) {
            input_ended = true;
            break;
        }
        if (b == kRs) break;
        if (b == kUs) {
            // Separators move to the next field, so an empty field still counts. With the 21st
            // field the rest of the record is skipped and what was gathered is written.
            if (++field > kLastField) {
                CodeSkip();
                break;
            }
            continue;
        }
        const int line = LineOfField(field);
        if (b != kEsc) {
            if (line != 0) Keep(lines[static_cast<size_t>(line)], b);
            continue;
        }
        if (line == 0) {
            CodeSkip();
            continue;
        }
        // The handler's output lands in the borrowed paragraph queue. It is drained at once, which
        // keeps it in order with the plain bytes around it and leaves the queue empty for the
        // section.
        DispatchCode(w);
        for (int r = QueueGet(fresh); r != -1; r = QueueGet(fresh))
            Keep(lines[static_cast<size_t>(line)], r);
    }
    w.in_text_parameter = false;
    w.text.paragraph = previous;
    // Input that ends inside the record writes no section: the queue is freed here and
    // summary_written stays false.
    if (input_ended) {
        w.handler_status = -1;
        QueueFree(fresh);
        return w.handler_status;
    }
    const int saved_level = w.line_indent_level;
    w.line_indent_level = 0;
    QueueLine(w, "[desc]", fresh);
    w.line_indent_level = 1;
    for (int line = 1; line <= kSummaryFieldLines; ++line) {
        std::string text;
        // Characters are converted after collection, so the limit of 200 counts bytes as gathered,
        // not their longer written forms.
        for (char c : lines[static_cast<size_t>(line)])
            AppendBodyChar(text, static_cast<unsigned char>(c));
        QueueLine(w, text, fresh);
    }
    QueueLine(w, "1", fresh);
    w.line_indent_level = saved_level;
    // The queue now belongs to the writer state and must not be freed here.
    w.summary_queue = fresh;
    w.summary_written = true;
    return w.handler_status;
}

int HandleLineNumbering(TarnlyWriter& w) {
    // The first two values are read only to reach the third.
    ParamHex(w);
    ParamHex(w);
    w.line_number_flags = ParamHex(w);
    CodeSkip();
    return w.handler_status;
}

int HandleGeneratedTextBegin(TarnlyWriter& w) {
    // The status is tested after the read, so a failed parameter does not pass for kind 0.
    w.generated_kind0_open = ParamDec(w) == 0 && w.handler_status == 0;
    CodeSkip();
    return w.handler_status;
}

int HandleGeneratedTextEnd(TarnlyWriter& w) {
    w.generated_kind0_open = false;
    CodeSkip();
    return w.handler_status;
}

}  // namespace pvx::tarnly::writer
