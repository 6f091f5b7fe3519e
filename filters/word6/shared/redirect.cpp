// Output into byte queues (the reader) and input from them (the writer): two stacks of up to
// 20 queues, the innermost in use.
#include "pvx/queue.h"
#include "pvx/run.h"
#include "pvx/stream.h"
#include "word6_shared.h"

namespace word6 {
namespace {

struct RedirectStack {
    int queues[kRedirectDepth] = {};
    int depth = 0;
    // Pushes refused on a full stack; each takes its own pop, so the pairs stay matched.
    int refused = 0;

    int Innermost() const { return queues[depth - 1]; }
    // true when this push makes the first redirection.
    bool Push(int queue) {
        if (depth == kRedirectDepth) {
            ++refused;
            return false;
        }
        queues[depth++] = queue;
        return depth == 1;
    }
    // true when this pop ends the last redirection.
    bool Pop() {
        if (refused > 0) {
            --refused;
            return false;
        }
        if (depth == 0) return false;
        return --depth == 0;
    }
};

struct Redirections {
    RedirectStack output;
    RedirectStack input;
};

Redirections& Stacks() {
    static pvx::PerRun<Redirections> stacks;
    return stacks.Get();
}

void QueuePutCallback(int byte) {
    pvx::QueuePut(byte, Stacks().output.Innermost());
}

int QueuePopCallback() {
    return pvx::QueuePop(Stacks().output.Innermost());
}

int QueueGetCallback() {
    return pvx::QueueGet(Stacks().input.Innermost());
}

void QueueUngetCallback(int byte) {
    pvx::QueueUnget(byte, Stacks().input.Innermost());
}

}  // namespace

namespace reader {

void PushOutputTarget(int queue) {
    if (Stacks().output.Push(queue)) pvx::OutputToCallback(QueuePutCallback, QueuePopCallback);
}

void PopOutputTarget() {
    if (Stacks().output.Pop()) pvx::OutputToFile();
}

}  // namespace reader

namespace writer {

void PushInputSource(int queue) {
    if (Stacks().input.Push(queue)) {
        pvx::InputFromCallbackPair(QueueGetCallback, QueueUngetCallback);
    }
}

void PopInputSource() {
    if (Stacks().input.Pop()) pvx::InputFromFile();
}

}  // namespace writer
}  // namespace word6
