/*
 * While the hold is active, output is redirected into a queue; releasing pops the redirection and
 * copies the queue into the stream, and suspending lifts it for a while without emptying the
 * queue.
 */
#include "reader/output_hold.h"

#include "pvx/queue.h"
#include "pvx/stream.h"
#include "shared/rtf_redirect.h"

namespace pvx::rtf {
namespace {

constexpr int32_t kHoldBlock = 8192;

}  // namespace

void BeginOutputHold(RtfReader& r) {
    OutputHold& h = r.hold;
    h.queue = QueueNew(kHoldBlock);
    if (h.queue < 0) return;
    if (PushOutputRedirect(h.queue) != 0) {
        QueueFree(h.queue);
        h.queue = -1;
        return;
    }
    h.active = true;
}

void ReleaseOutputHold(RtfReader& r) {
    OutputHold& h = r.hold;
    if (!h.active || RtfOutputRedirectDepth() != 1) return;
    // The redirection has to go first, or OutByte would put the drained bytes back into the same
    // queue.
    PopOutputRedirect();
    uint8_t block[512];
    for (;;) {
        int32_t n = QueueGetBytes(h.queue, block, sizeof block);
        if (n <= 0) break;
        for (int32_t i = 0; i < n; ++i)
            OutByte(block[i]);
    }
    QueueFree(h.queue);
    h.queue = -1;
    h.active = false;
}

bool SuspendOutputHold(RtfReader& r) {
    if (!r.hold.active || RtfOutputRedirectDepth() != 1) return false;
    PopOutputRedirect();
    return true;
}

void ResumeOutputHold(RtfReader& r) {
    PushOutputRedirect(r.hold.queue);
}

}  // namespace pvx::rtf
