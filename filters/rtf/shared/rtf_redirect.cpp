/*
 * Routes the byte streams through caller-supplied queues, with one stack for output and one for
 * input. The stream callbacks look up the top queue at each call, so a nested push or pop only
 * moves the depth. The stream itself is switched only when a stack leaves or returns to depth 0.
 */
#include "shared/rtf_redirect.h"

#include "pvx/queue.h"
#include "pvx/stream.h"

namespace pvx {
namespace {

struct RedirectStack {
    int queues[kRtfRedirectDepth + 1] = {};  // slots 1 to 5 are used
    // Also the index of the queue in use; 0 means that none is.
    int depth = 0;
};

RedirectStack g_output;
RedirectStack g_input;

void QueuePutCallback(int byte) {
    QueuePut(byte, g_output.queues[g_output.depth]);
}

int QueuePopCallback() {
    return QueuePop(g_output.queues[g_output.depth]);
}

int QueueGetCallback() {
    return QueueGet(g_input.queues[g_input.depth]);
}

void QueueUngetCallback(int byte) {
    QueueUnget(byte, g_input.queues[g_input.depth]);
}

}  // namespace

int PushOutputRedirect(int queue) {
    if (g_output.depth >= kRtfRedirectDepth) return -1;
    if (g_output.depth == 0) OutputToCallback(QueuePutCallback, QueuePopCallback);
    g_output.queues[++g_output.depth] = queue;
    return 0;
}

int PopOutputRedirect() {
    if (g_output.depth == 0) return 0;
    // Going from 2 to 1 uncovers the queue below with the callbacks still installed; only 1 to 0
    // restores the file.
    if (--g_output.depth == 0) OutputToFile();
    return 0;
}

int PushInputRedirect(int queue) {
    if (g_input.depth >= kRtfRedirectDepth) return -1;
    if (g_input.depth == 0) InputFromCallbackPair(QueueGetCallback, QueueUngetCallback);
    g_input.queues[++g_input.depth] = queue;
    return queue;
}

int PopInputRedirect() {
    if (g_input.depth == 0) return 0;
    if (--g_input.depth == 0) InputFromFile();
    return 0;
}

int RtfOutputRedirectDepth() {
    return g_output.depth;
}

void ResetRtfRedirects() {
    g_output = RedirectStack{};
    g_input = RedirectStack{};
}

}  // namespace pvx
