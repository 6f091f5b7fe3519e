// A property list being written into a buffer: sprm numbers and little-endian operands.
// Every list the writer makes has a known longest form; the buffer is sized for it, and a
// write that would pass its end is dropped rather than let through.
#pragma once

#include <cstdint>

namespace word6::writer {

class SprmList {
  public:
    SprmList(uint8_t* out, int capacity) : out_(out), capacity_(capacity) {}

    void Byte(int value) {
        if (size_ < capacity_) out_[size_] = static_cast<uint8_t>(value);
        ++size_;
    }
    void Word(int32_t value) {
        Byte(value & 0xFF);
        Byte((value >> 8) & 0xFF);
    }
    void Long(int32_t value) {
        Word(value & 0xFFFF);
        Word(static_cast<int32_t>(static_cast<uint32_t>(value) >> 16));
    }
    void Bytes(const void* bytes, int count) {
        for (int i = 0; i < count; ++i)
            Byte(static_cast<const uint8_t*>(bytes)[i]);
    }
    // A sprm with a one-byte or a two-byte operand.
    void SprmByte(int sprm, int value) {
        Byte(sprm);
        Byte(value);
    }
    void SprmWord(int sprm, int32_t value) {
        Byte(sprm);
        Word(value);
    }

    // The bytes written; never more than the capacity.
    int Size() const { return size_ < capacity_ ? size_ : capacity_; }

  private:
    uint8_t* out_;
    int capacity_;
    int size_ = 0;
};

}  // namespace word6::writer
