// Numbered byte queues: held in memory, spilled half a block at a time to a temporary file
// beside the intermediate file. Read oldest first (get), take back newest first (pop), or
// give bytes back in front of the read position (unget).
#pragma once

#include <cstdint>

namespace pvx {

inline constexpr int kMaxQueues = 500;
// A queue's spill positions are 32-bit: it holds at most this many bytes (less a block).
inline constexpr int64_t kQueueMostBytes = INT32_MAX;

int QueueNew(int32_t size);     // queue number, or -1
int QueueCreate(int32_t size);  // the same
int QueuePut(int byte, int queue);
int QueueGet(int queue);  // 0-255, or -1 when empty
int QueuePop(int queue);  // the newest unread byte, or -1
int QueueUnget(int byte, int queue);
int32_t QueueGetBytes(int queue, uint8_t* buffer, int32_t count);
int QueuePutBytes(int queue, const uint8_t* buffer, int32_t count);
int QueuePopBytes(int queue, uint8_t* buffer, int32_t count);
int32_t QueueLength(int queue);
int QueueFree(int queue);
int QueueFreeAll();
int QueueFreeAllExcept(int keep);

}  // namespace pvx
