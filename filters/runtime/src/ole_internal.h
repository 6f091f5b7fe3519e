#pragma once

#include <cstdint>
#include <functional>

#include "pvx/byte_callbacks.h"
#include "pvx/ole.h"

namespace pvx::detail {

// The part that holds the presentation: the node itself for kinds 3 and 5, the child of
// kinds 1 and 2; null when there is none.
const OleObject* PresentationPart(const OleObject* node);
OleObject* PresentationPart(OleObject* node);

// Hands every byte of a queue holding size bytes to sink; each byte is taken out and put
// back at the end, so the queue holds the same bytes afterwards.
void ForEachQueueByte(int queue, uint32_t size, const std::function<void(int)>& sink);
// A new queue of everything source delivers, its length in count; -1 when no queue can be
// had.
int QueueFromSource(const ByteSource& source, uint32_t& count);
// The fresh queue and its count in place of *queue and *size, whose old queue is freed.
void ReplaceQueue(int* queue, uint32_t* size, int fresh, uint32_t count);

}  // namespace pvx::detail
