/*
 * Keeps variable-length messages in a circular byte buffer, with the positions and counts in the
 * shared header, so that processes mapping the block share one queue. Put appends at head plus
 * used, Take consumes at head, and both go through Store and Copy, which split at the ring's end.
 * Nothing here locks: the caller holds the queue's mutex and asks HasRoom before Put.
 */
#include "queue_ring.h"

#include <algorithm>
#include <cstring>

#include "bytes.h"

namespace vlcore {

bool QueueRing::Consistent() const {
    if (h_->capacity != size_ || h_->head >= size_ || h_->used > size_) return false;
    if (h_->count > h_->max_messages) return false;
    if (h_->count == 0) return h_->used == 0;
    // Even empty messages cost a header, so 3 messages need used to be at least 12. The 64-bit
    // product cannot wrap for a large count.
    return uint64_t{h_->count} * kRecordHeader <= h_->used;
}

void QueueRing::Reset() {
    h_->head = 0;
    h_->used = 0;
    h_->count = 0;
}

bool QueueRing::HasRoom(uint32_t length) const {
    return h_->count < h_->max_messages && h_->used + kRecordHeader + length <= size_;
}

// With size_ 100, offset 98 and n 4, two bytes come from 98 and 99 and two from 0 and 1. The
// second memcpy has length 0 when nothing wraps.
void QueueRing::Copy(uint32_t offset, void* to, uint32_t n) const {
    offset %= size_;
    uint32_t first = std::min(n, size_ - offset);
    std::memcpy(to, ring_ + offset, first);
    std::memcpy(static_cast<uint8_t*>(to) + first, ring_, n - first);
}

void QueueRing::Store(uint32_t offset, const void* from, uint32_t n) {
    offset %= size_;
    uint32_t first = std::min(n, size_ - offset);
    std::memcpy(ring_ + offset, from, first);
    std::memcpy(ring_, static_cast<const uint8_t*>(from) + first, n - first);
}

void QueueRing::Put(uint16_t put_class, const void* bytes, uint16_t length) {
    uint8_t header[kRecordHeader];
    Put16(header, put_class);
    Put16(header + 2, length);
    const uint32_t tail = (h_->head + h_->used) % size_;
    Store(tail, header, kRecordHeader);
    if (length != 0) Store(tail + kRecordHeader, bytes, length);
    h_->used += kRecordHeader + length;
    ++h_->count;
}

bool QueueRing::Take(QueueMessage* message) {
    if (h_->count == 0 || !Consistent()) return false;
    uint8_t header[kRecordHeader];
    Copy(h_->head, header, kRecordHeader);
    const uint32_t length = Get16(header + 2);
    // The length comes from shared memory, so it is held against used before the string is sized.
    if (kRecordHeader + length > h_->used) return false;
    message->put_class = Get16(header);
    message->bytes.resize(length);
    if (length != 0) Copy(h_->head + kRecordHeader, message->bytes.data(), length);
    h_->head = (h_->head + kRecordHeader + length) % size_;
    h_->used -= kRecordHeader + length;
    --h_->count;
    if (h_->count == 0) {
        if (h_->used != 0) return false;
        h_->head = 0;
    }
    return true;
}

bool QueueRing::ReadAll(std::vector<QueueMessage>* messages) const {
    messages->clear();
    if (!Consistent()) return false;
    uint32_t offset = h_->head;
    uint32_t left = h_->used;
    for (uint32_t i = 0; i < h_->count; ++i) {
        if (left < kRecordHeader) return false;
        uint8_t header[kRecordHeader];
        Copy(offset, header, kRecordHeader);
        const uint32_t length = Get16(header + 2);
        if (kRecordHeader + length > left) return false;
        QueueMessage m;
        m.put_class = Get16(header);
        m.bytes.resize(length);
        if (length != 0) Copy(offset + kRecordHeader, m.bytes.data(), length);
        messages->push_back(std::move(m));
        offset = (offset + kRecordHeader + length) % size_;
        left -= kRecordHeader + length;
    }
    return left == 0;
}

// Put does not check for room, so the messages must fit; a subset of what ReadAll returned does.
void QueueRing::Rewrite(const std::vector<QueueMessage>& messages) {
    Reset();
    for (const QueueMessage& m : messages)
        Put(m.put_class, m.bytes.data(), static_cast<uint16_t>(m.bytes.size()));
}

}  // namespace vlcore
