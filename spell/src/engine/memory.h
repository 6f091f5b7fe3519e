// The engine's memory: zero-filled blocks that may be refused, so that every caller of the
// library sees an allocation failure as a result code, never as an exception. Tests and fuzz
// targets install a filter that refuses chosen allocations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace spell {

// A zero-filled block, or null.
void* BlockAlloc(size_t size);
void BlockFree(void* block);

template <class T>
T* NewBlock() {
    void* p = BlockAlloc(sizeof(T));
    return p != nullptr ? new (p) T() : nullptr;
}

template <class T>
void DeleteBlock(T* block) {
    if (block == nullptr) return;
    block->~T();
    BlockFree(block);
}

// An owned byte buffer from BlockAlloc.
class Buffer {
  public:
    Buffer() = default;
    ~Buffer() { Reset(); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    Buffer(Buffer&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    Buffer& operator=(Buffer&& other) noexcept {
        if (this != &other) {
            Reset();
            data_ = std::exchange(other.data_, nullptr);
            size_ = std::exchange(other.size_, 0);
        }
        return *this;
    }

    // Replaces the contents with size zero bytes; false (and empty) when refused.
    bool Allocate(size_t size) {
        Reset();
        if (size == 0) return true;
        data_ = static_cast<uint8_t*>(BlockAlloc(size));
        if (data_ == nullptr) return false;
        size_ = size;
        return true;
    }
    void Reset() {
        BlockFree(data_);
        data_ = nullptr;
        size_ = 0;
    }
    uint8_t* data() { return data_; }
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

  private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

namespace testing {
// Called before every allocation with its size; returning false refuses it. Null removes it.
using AllocationFilter = bool (*)(size_t size, void* data);
void SetAllocationFilter(AllocationFilter filter, void* data);
}  // namespace testing

}  // namespace spell
