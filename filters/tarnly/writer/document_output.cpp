/*
 * Passes bytes one at a time to OutByte and adds them to a writer's count. The writer is held in a
 * file-wide pointer, so only one is counted at a time; outside Begin and End bytes are still
 * written, but uncounted.
 */
#include "writer/document_output.h"

#include "output/out_string.h"
#include "pvx/queue.h"
#include "pvx/stream.h"
#include "writer/queue_text.h"

namespace pvx::tarnly::writer {

namespace {

constexpr int32_t kCopyBlock = 4096;

// OutString hands each byte to a plain function: the writer whose bytes are counted.
TarnlyWriter* g_counting = nullptr;

}  // namespace

void BeginDocumentOutput(TarnlyWriter& w) {
    g_counting = &w;
}

void EndDocumentOutput() {
    g_counting = nullptr;
}

int PutDocumentByte(int byte) {
    if (g_counting != nullptr) ++g_counting->output_byte_count;
    OutByte(byte);
    return 0;
}

void PutDocumentText(const char* text) {
    OutString(text, PutDocumentByte);
}

void PutDocumentNumber(int32_t value) {
    PutDocumentText(FullDecimal(value).c_str());
}

void PutDocumentQueue(int queue) {
    if (queue == kNoQueue) return;
    uint8_t block[kCopyBlock];
    for (;;) {
        int32_t n = QueueGetBytes(queue, block, kCopyBlock);
        // Zero or a negative result ends the copy, an empty queue included.
        if (n <= 0) return;
        for (int32_t i = 0; i < n; ++i)
            PutDocumentByte(block[i]);
    }
}

}  // namespace pvx::tarnly::writer
