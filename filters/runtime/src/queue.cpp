// Byte queues.
//
// A queue's block has two halves. Bytes are put from index 1 on; once the block is full, the
// second half (the write window) goes to the queue's spill file and the window starts again.
// Its content, oldest first: the unread bytes of the first half, the spilled half-blocks not
// yet read back, then the window up to `put`. Getting past the first half reloads it from the
// file, or moves the window down when nothing is spilled. Only one spill file is open at a
// time across all queues; a queue that needs its own closes the other and reopens its by name.
#include "pvx/queue.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <string>

#include "pvx/exit_code.h"
#include "pvx/files.h"
#include "pvx/memory.h"
#include "pvx/options.h"
#include "pvx/warnings.h"
#include "pvx/run.h"

namespace pvx {
namespace {

constexpr int32_t kSizeStep = 128;
constexpr int32_t kMinSize = 2;
// A larger block would only delay the spill; the bound also keeps the retry loop below short
// when memory is tight.
constexpr int32_t kMaxSize = 1 << 20;

struct ByteQueue {
    uint8_t* block = nullptr;
    int32_t put = 0;      // index of the last byte put (0: none)
    int32_t get = 0;      // index of the last byte got (0: none)
    int32_t spilled = 0;  // half-blocks in the spill file
    int32_t read_back = 0;
    int32_t half = 0;
    int32_t block_size = 0;
    bool unget_active = false;
    int unget_queue = -1;
    std::string spill_name;
    FileHandle spill_handle = kNoFile;
};

struct QueueTable {
    std::array<ByteQueue*, kMaxQueues> slots{};
    int live = 0;
    // The one open spill file: its queue, and where the file stands.
    int open_owner = -1;
    int32_t open_position = 0;
};

QueueTable g_q;

ByteQueue* Q(int queue) {
    if (queue < 0 || queue >= kMaxQueues) return nullptr;
    return g_q.slots[static_cast<size_t>(queue)];
}

void CloseOpenSpill() {
    ByteQueue* owner = Q(g_q.open_owner);
    if (owner != nullptr && owner->spill_handle != kNoFile) {
        FileClose(owner->spill_handle);
        owner->spill_handle = kNoFile;
    }
    g_q.open_owner = -1;
}

// Makes this queue's spill file the open one, reopening it by name when another queue's file
// was open. A file that cannot be reopened ends the run with 3.
void UseSpill(int queue, ByteQueue& q) {
    if (g_q.open_owner == queue && q.spill_handle != kNoFile) return;
    CloseOpenSpill();
    q.spill_handle = FileOpenTracked(q.spill_name.c_str(), 3, kTagTemporary);
    if (q.spill_handle == kNoFile) AbortConverter(kExitCannotCreate);
    g_q.open_owner = queue;
    g_q.open_position = 0;
}

void SeekSpill(ByteQueue& q, int32_t position) {
    if (g_q.open_position == position) return;
    if (FileSeek(q.spill_handle, position, 0) < 0) AbortConverter(kExitReadError);
    g_q.open_position = position;
}

void ReadSpill(ByteQueue& q, uint8_t* into) {
    int32_t n = FileRead(q.spill_handle, into, q.half);
    if (n != q.half) AbortConverter(kExitReadError);
    g_q.open_position += n;
}

void DeleteSpill(int queue, ByteQueue& q) {
    if (g_q.open_owner == queue) CloseOpenSpill();
    if (q.spill_handle != kNoFile) {
        FileClose(q.spill_handle);
        q.spill_handle = kNoFile;
    }
    if (!q.spill_name.empty()) FileDelete(q.spill_name.c_str());
    q.spill_name.clear();
    q.spilled = q.read_back = 0;
}

void SpillWindow(int queue, ByteQueue& q) {
    // A queue's spill positions are 32-bit: its file cannot take more than 2 GiB. That is
    // a limit of the queue, not of the disk.
    if ((int64_t{q.spilled} + 1) * q.half > kQueueMostBytes - q.block_size) {
        Fail(kExitNoMemory, why::kQueueLimit);
    }
    if (q.spilled == 0) {
        CloseOpenSpill();
        q.spill_handle = TempCreate(Options().intermediate_name.c_str(), q.spill_name);
        if (q.spill_handle == kNoFile) AbortConverter(kExitCannotCreate);
        g_q.open_owner = queue;
        g_q.open_position = 0;
    } else {
        UseSpill(queue, q);
        SeekSpill(q, q.spilled * q.half);
    }
    int32_t n = FileWrite(q.spill_handle, q.block + q.half, q.half);
    if (n < 0) AbortConverter(kExitWriteError);
    // Part of a half-block stored is as bad as none: the rest of the bytes would be lost.
    if (n < q.half) AbortConverter(kExitDiskFull);
    g_q.open_position += n;
    ++q.spilled;
}

}  // namespace

int QueueNew(int32_t size) {
    return QueueCreate(size);
}

int QueueCreate(int32_t size) {
    if (g_q.live >= kMaxQueues) return -1;
    size = std::clamp(size, kMinSize, kMaxSize);
    auto* record = static_cast<ByteQueue*>(MemAlloc(sizeof(ByteQueue)));
    if (record == nullptr) return -1;
    uint8_t* block = nullptr;
    for (; size >= kMinSize; size -= kSizeStep) {
        block = static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(size)));
        if (block != nullptr) break;
    }
    if (block == nullptr) {
        MemFree(record);
        return -1;
    }
    auto free_slot = std::find(g_q.slots.begin(), g_q.slots.end(), nullptr);
    auto* q = new (record) ByteQueue{};
    q->block = block;
    q->half = size / 2;
    q->block_size = 2 * q->half;
    *free_slot = q;
    ++g_q.live;
    return static_cast<int>(free_slot - g_q.slots.begin());
}

int QueuePut(int byte, int queue) {
    ByteQueue* q = Q(queue);
    if (q == nullptr) return 0;
    if (++q->put < q->block_size) {
        q->block[q->put] = static_cast<uint8_t>(byte);
        return 0;
    }
    SpillWindow(queue, *q);
    q->put = q->half;
    q->block[q->put] = static_cast<uint8_t>(byte);
    return 0;
}

int QueueGet(int queue) {
    ByteQueue* q = Q(queue);
    if (q == nullptr) return -1;
    if (q->unget_active) {
        int b = QueuePop(q->unget_queue);
        if (b != -1) return b;
        QueueFree(q->unget_queue);
        q->unget_queue = -1;
        q->unget_active = false;
    }
    if (q->put <= q->get && q->spilled == q->read_back) {
        q->put = q->get = 0;
        if (q->spilled != 0) DeleteSpill(queue, *q);
        q->spilled = q->read_back = 0;
        return -1;
    }
    if (++q->get >= q->half) {
        if (q->read_back < q->spilled) {
            UseSpill(queue, *q);
            SeekSpill(*q, q->read_back * q->half);
            ReadSpill(*q, q->block);
            ++q->read_back;
            q->get = 0;
            if (q->read_back == q->spilled) DeleteSpill(queue, *q);
        } else {
            std::memmove(q->block, q->block + q->get, static_cast<size_t>(q->put - q->get) + 1);
            q->put -= q->get;
            q->get = 0;
        }
    }
    return q->block[q->get];
}

int QueuePop(int queue) {
    ByteQueue* q = Q(queue);
    if (q == nullptr) return -1;
    if (q->put <= q->get && q->spilled == q->read_back) {
        if (!q->unget_active) return -1;
        int b = QueueGet(q->unget_queue);
        if (b != -1) return b;
        QueueFree(q->unget_queue);
        q->unget_queue = -1;
        q->unget_active = false;
        return -1;
    }
    int b = q->block[q->put];
    bool window_emptied = q->put-- <= q->half;
    if (window_emptied && q->read_back < q->spilled) {
        --q->spilled;
        UseSpill(queue, *q);
        SeekSpill(*q, q->spilled * q->half);
        ReadSpill(*q, q->block + q->half);
        q->put = q->block_size - 1;
        if (q->spilled == q->read_back) DeleteSpill(queue, *q);
    }
    return b;
}

int QueueUnget(int byte, int queue) {
    ByteQueue* q = Q(queue);
    if (q == nullptr) return 0;
    if (!q->unget_active && q->get > 0) {
        q->block[q->get--] = static_cast<uint8_t>(byte);
        return 0;
    }
    if (q->unget_queue == -1) {
        q->unget_queue = QueueCreate(std::clamp(q->half, 128, 2048));
        // The caller counts on getting the byte back next: without a queue for it the run
        // cannot go on correctly.
        if (q->unget_queue == -1) AbortConverter(kExitNoMemory);
    }
    QueuePut(byte, q->unget_queue);
    q->unget_active = true;
    return 0;
}

int32_t QueueGetBytes(int queue, uint8_t* buffer, int32_t count) {
    if (buffer == nullptr) return 0;
    int32_t n = 0;
    while (n < count) {
        int b = QueueGet(queue);
        if (b == -1) break;
        buffer[n++] = static_cast<uint8_t>(b);
    }
    return n;
}

int QueuePutBytes(int queue, const uint8_t* buffer, int32_t count) {
    if (buffer == nullptr) return 0;
    for (int32_t i = 0; i < count; ++i)
        QueuePut(buffer[i], queue);
    return 0;
}

int QueuePopBytes(int queue, uint8_t* buffer, int32_t count) {
    if (buffer == nullptr) return 0;
    for (int32_t i = 0; i < count; ++i) {
        int b = QueuePop(queue);
        buffer[i] = static_cast<uint8_t>(b == -1 ? 0 : b);
    }
    return 0;
}

int32_t QueueLength(int queue) {
    const ByteQueue* q = Q(queue);
    if (q == nullptr) return 0;
    return q->put + (q->spilled - q->read_back) * q->half - q->get;
}

int QueueFree(int queue) {
    ByteQueue* q = Q(queue);
    if (q == nullptr || g_q.live == 0) return 0;
    if (q->unget_queue != -1) QueueFree(q->unget_queue);
    // The open spill file is closed whichever queue it belongs to, so no handle is left
    // behind when its owner is forgotten.
    CloseOpenSpill();
    if (!q->spill_name.empty()) DeleteSpill(queue, *q);
    MemFree(q->block);
    q->~ByteQueue();
    MemFree(q);
    g_q.slots[static_cast<size_t>(queue)] = nullptr;
    --g_q.live;
    return 0;
}

int QueueFreeAll() {
    // Unget queues go with their parents; a slot already freed that way is skipped.
    for (int i = 0; i < kMaxQueues && g_q.live > 0; ++i) {
        if (g_q.slots[static_cast<size_t>(i)] != nullptr) QueueFree(i);
    }
    g_q.slots.fill(nullptr);
    g_q.live = 0;
    g_q.open_owner = -1;
    return 0;
}

int QueueFreeAllExcept(int keep) {
    // The kept queue's bytes given back live in its unget queue, which must stay too.
    const ByteQueue* kept = Q(keep);
    int kept_unget = kept != nullptr ? kept->unget_queue : -1;
    for (int i = 0; i < kMaxQueues && g_q.live > 0; ++i) {
        if (i == keep || i == kept_unget) continue;
        if (g_q.slots[static_cast<size_t>(i)] != nullptr) QueueFree(i);
    }
    return 0;
}

}  // namespace pvx
