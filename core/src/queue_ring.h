// The ring of a message queue inside its shared block: messages of (put class, length,
// bytes) back to back, wrapping at the end of the ring. Whatever another process left in it
// is checked before it is believed.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace vlcore {

constexpr uint32_t kQueueMagic = 0x5551514D;  // "MQQU"
constexpr size_t kQueueHeader = 192;
constexpr uint32_t kRecordHeader = 4;  // u16 put class, u16 length

struct QueueHeader {
    std::atomic<uint32_t> magic;  // set last
    uint32_t version;
    uint32_t capacity;  // ring bytes
    uint32_t max_messages;
    uint32_t head;               // offset of the oldest message
    uint32_t used;               // bytes in use
    uint32_t count;              // messages
    uint32_t quit;               // the queue's task is asked to quit
    std::atomic<uint32_t> puts;  // raised by every put (waiters wait on it)
    uint32_t creator;
    uint8_t pad[64 - 40];
    pthread_mutex_t mutex;  // at 64
    uint8_t pad2[128 - 64 - sizeof(pthread_mutex_t)];
    char name[32];  // at 128
};
static_assert(sizeof(QueueHeader) <= kQueueHeader);

struct QueueMessage {
    uint16_t put_class;
    std::string bytes;
};

// The ring's bytes follow the header.
class QueueRing {
  public:
    QueueRing(QueueHeader* header, uint8_t* ring, uint32_t ring_size)
        : h_(header), ring_(ring), size_(ring_size) {}
    // Whether the header's counts fit the ring and each other.
    bool Consistent() const;
    // Empties the queue (after it was found inconsistent).
    void Reset();
    bool HasRoom(uint32_t length) const;
    void Put(uint16_t put_class, const void* bytes, uint16_t length);
    // Takes the oldest message; false when the queue is empty or damaged.
    bool Take(QueueMessage* message);
    // All messages in order without taking them; false when damaged.
    bool ReadAll(std::vector<QueueMessage>* messages) const;
    // Replaces the contents by the messages.
    void Rewrite(const std::vector<QueueMessage>& messages);

  private:
    void Copy(uint32_t offset, void* to, uint32_t n) const;
    void Store(uint32_t offset, const void* from, uint32_t n);
    QueueHeader* h_;
    uint8_t* ring_;
    uint32_t size_;
};

}  // namespace vlcore
