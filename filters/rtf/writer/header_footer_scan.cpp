/*
 * Reads ahead through a header or footer to its end record and notes its alignment, its lines and
 * the pages it is for. The bytes read are kept in a queue and put back at the end, so the real
 * conversion finds the input as it was. Without a queue the default shape is returned and nothing
 * is read.
 */
#include "writer/header_footer_scan.h"

#include <algorithm>

#include "pvx/catalogue.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "writer/queued_params.h"

namespace pvx {

namespace {

constexpr int32_t kScanQueueSize = 2048;

void ReadEndRecord(HeaderFooterShape& shape, int queue) {
    QueuedDecParam(queue);
    shape.selection = QueuedHexParam(queue);
    QueuedDecParam(queue);
    shape.first_page = QueuedDecParam(queue) == 1;
}

}  // namespace

HeaderFooterShape ScanHeaderFooter() {
    HeaderFooterShape shape;
    const int queue = QueueNew(kScanQueueSize);
    if (queue == -1) return shape;
    QueuedHexParam(queue);
    for (int i = 0; i < 3; ++i)
        QueuedDecParam(queue);
    shape.alignment = QueuedDecParam(queue);
    QueueToRecordEnd(queue);

    int depth = 0;
    int window[4] = {0, 0, 0, 0};
    for (;;) {
        int byte = InByte();
        if (byte == -1) break;
        QueuePut(byte, queue);
        // ESC opens a record and RS closes one, so depth 1 is a record standing directly in the
        // text. Returns and end codes inside nested records, at depth 2 or more, are not counted.
        if (byte == kEsc) ++depth;
        if (depth > 0) {
            std::copy(window + 1, window + 4, window);
            window[3] = byte;
            if (window[0] == kGs) {
                window[0] = 0;
                const int code = CodePack(window[1], window[2], window[3]);
                if (depth == 1) {
                    if (code == codes::HardReturn || code == codes::SoftReturn) ++shape.lines;
                    if (code == codes::HeaderFooterEnd) {
                        ReadEndRecord(shape, queue);
                        break;
                    }
                }
            }
        }
        if (byte == kRs) depth = std::max(depth - 1, 0);
    }
    // Newest first, so that the input reads them again in their order.
    for (int byte = QueuePop(queue); byte != -1; byte = QueuePop(queue))
        UnreadByte(byte);
    QueueFree(queue);
    return shape;
}

}  // namespace pvx
