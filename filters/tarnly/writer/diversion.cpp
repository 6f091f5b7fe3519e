/*
 * Swaps the writer's current pair of text queues for a fresh pair and back, last in, first out.
 * The caller gets a pair from NewTextQueues, makes it current with DivertTo, and must free what
 * EndDiversion returns.
 */
#include "writer/diversion.h"

#include "pvx/queue.h"

namespace pvx::tarnly::writer {

bool NewTextQueues(TextQueues& fresh) {
    fresh = TextQueues{};
    fresh.body = QueueNew(kQueueSize);
    fresh.paragraph = QueueNew(kQueueSize);
    if (fresh.body != kNoQueue && fresh.paragraph != kNoQueue) return true;
    FreeTextQueues(fresh);
    return false;
}

void FreeTextQueues(TextQueues& queues) {
    if (queues.body != kNoQueue) QueueFree(queues.body);
    if (queues.paragraph != kNoQueue) QueueFree(queues.paragraph);
    // The handles are cleared so that a second call frees nothing twice.
    queues.body = queues.paragraph = kNoQueue;
}

bool DiversionRoom(const TarnlyWriter& w) {
    return 2 * static_cast<int>(w.diverted.size()) + 1 < kDiversionHandles;
}

void DivertTo(TarnlyWriter& w, const TextQueues& fresh) {
    w.diverted.push_back(w.text);
    w.text = fresh;
}

TextQueues EndDiversion(TarnlyWriter& w) {
    // With nothing diverted, w.text stays in use and an empty pair is returned.
    if (w.diverted.empty()) return TextQueues{};
    TextQueues in_use = w.text;
    w.text = w.diverted.back();
    w.diverted.pop_back();
    return in_use;
}

bool OutputDiverted(const TarnlyWriter& w) {
    return !w.diverted.empty();
}

}  // namespace pvx::tarnly::writer
