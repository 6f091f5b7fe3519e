/*
 * Writes the finished document in one pass, between BeginDocumentOutput and EndDocumentOutput.
 * Fixed section heads are put directly, and the collected styles, layouts, frames and body are
 * copied from their queues. It must run after those queues are complete, since nothing is added to
 * them here.
 */
#include "writer/assembly.h"

#include "pvx/queue.h"
#include "writer/document_output.h"
#include "writer/frames.h"

namespace pvx::tarnly::writer {

int32_t LineNumberingValue(int32_t flags) {
    int32_t value = 2;
    // Flags 0x60 give 2 + 128 + 16 = 146; flags 0 give 2 + 1 = 3.
    value += (flags & 0x40) != 0 ? 128 : 1;
    if ((flags & 0x20) != 0) value += 16;
    return value;
}

void AssembleDocument(TarnlyWriter& w) {
    BeginDocumentOutput(w);
    PutDocumentText("[ver]\r\n\t");
    PutDocumentText("4\r\n");
    PutDocumentText("[sty]\r\n");
    PutDocumentText("\r\n");
    if (w.note_options_flag) {
        PutDocumentText("[fopts]\r\n\t");
        PutDocumentText("1\r\n\t");
        PutDocumentText("1\r\n\t");
        PutDocumentText("0\r\n\t");
        PutDocumentText("0\r\n");
    }
    // The low byte alone decides whether the section is written; higher flag bits do not bring it
    // in.
    if ((w.line_number_flags & 0xFF) != 0) {
        PutDocumentText("[lnopts]\r\n\t");
        PutDocumentNumber(LineNumberingValue(w.line_number_flags));
        PutDocumentText("\r\n\r\n\t");
        PutDocumentText("1\r\n");
    }
    if (w.summary_queue != kNoQueue) {
        PutDocumentQueue(w.summary_queue);
        QueueFree(w.summary_queue);
        // Forgetting the handle keeps the freed queue from being used or freed again.
        w.summary_queue = kNoQueue;
    }
    PutDocumentQueue(w.style_queue);
    PutDocumentQueue(w.layout_queue);
    PutDocumentQueue(w.frame_queue);
    PutDocumentText("[l1]\r\n\t");
    PutDocumentNumber(w.layout_number);
    PutDocumentText("\r\n[edoc]\r\n");
    PutDocumentQueue(w.text.body);
    PutDocumentByte('\r');
    PutDocumentByte('\n');
    PutDocumentByte('>');
    // Embedded data goes behind the ">" that ends the body, while the output is still open.
    WriteEmbedded(w);
    EndDocumentOutput();
}

}  // namespace pvx::tarnly::writer
