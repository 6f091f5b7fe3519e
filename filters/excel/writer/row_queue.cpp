/*
 * Switches the output between the row queue and the target below it; a flush pops the queue first,
 * so that its bytes do not go back into it.
 */
#include "writer/row_queue.h"

#include <cstdint>

#include "output/output_queue_stack.h"
#include "pvx/queue.h"
#include "pvx/stream.h"

namespace pvx::excel {

void PushRowQueue(ExcelRun& r) {
    // The binary mode has no row queue (-1), and nothing is pushed.
    if (r.out.row_queue >= 0) PushOutputQueue(r.out.row_queue);
}

bool PopOutputTarget() {
    return PopOutputQueue() != 0;
}

void FlushRowQueue(ExcelRun& r) {
    PopOutputTarget();
    uint8_t block[1024];
    for (int32_t n; (n = QueueGetBytes(r.out.row_queue, block, sizeof block)) > 0;)
        OutBytes(kNoFile, block, n);
    PushRowQueue(r);
}

}  // namespace pvx::excel
