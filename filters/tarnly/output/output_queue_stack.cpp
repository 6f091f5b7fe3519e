#include "output/output_queue_stack.h"

#include "pvx/exit_code.h"
#include "pvx/queue.h"
#include "pvx/stream.h"
#include "pvx/warnings.h"

namespace pvx {

namespace {

struct OutputQueueStack {
    int top = -1;  // index of the top entry, -1 when empty
    int queues[kOutputQueueDepth] = {};
    int refused = 0;  // pushes refused and not yet popped
};

OutputQueueStack g_stack;

}  // namespace

void ResetOutputQueues() {
    if (g_stack.top >= 0) OutputToFile();
    g_stack = OutputQueueStack{};
}

bool OutputQueueActive() {
    return g_stack.top >= 0;
}

int PushOutputQueue(int queue) {
    if (g_stack.refused > 0 || g_stack.top + 1 >= kOutputQueueDepth) {
        // A level inside a refused one is refused too, so that pops stay paired with pushes.
        ++g_stack.refused;
        Warn(kExitWarningPartial, kOutputNestedTooDeep);
        return 0;
    }
    if (g_stack.top < 0) OutputToCallback(OutputQueuePut, OutputQueueTakeBack);
    g_stack.queues[++g_stack.top] = queue;
    return 1;
}

int PopOutputQueue() {
    if (g_stack.refused > 0) {
        --g_stack.refused;
        return 1;
    }
    if (g_stack.top < 0) return 0;
    --g_stack.top;
    if (g_stack.top < 0) OutputToFile();
    return 1;
}

void OutputQueuePut(int byte) {
    if (g_stack.top >= 0) QueuePut(byte & 0xFF, g_stack.queues[g_stack.top]);
}

int OutputQueueTakeBack() {
    if (g_stack.top < 0) return -1;
    return QueuePop(g_stack.queues[g_stack.top]);
}

int OutputQueueTop() {
    return g_stack.top >= 0 ? g_stack.queues[g_stack.top] : -1;
}

}  // namespace pvx
