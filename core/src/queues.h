// Message queues, for the rest of the core.
#pragma once

#include <cstdint>

#include "vlcore/types.h"

namespace vlcore {

// The process's console queue (the first "MQ$" queue it opened), 0 when none.
CoreHandle ConsoleQueue();
// Waits up to real_ms for a put on the queue.
void WaitForPut(CoreHandle queue, int32_t real_ms);
// Puts into the named queue when it exists (quietly nothing otherwise; the answer is kept
// for a second so that frequent posts do not look the queue up each time).
void PostIfQueueExists(const char* name, uint16_t put_class, const void* message, uint16_t length);
void TermQueues();

}  // namespace vlcore
