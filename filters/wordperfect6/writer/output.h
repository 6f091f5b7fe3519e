// What every handler of the writer uses: units, little-endian byte building, functions written
// into the current output, and the parameter readers.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace pvx::wp6::writer {

// Twips to WordPerfect units (1/1200 inch), in unsigned 32-bit arithmetic as the format has it.
inline uint32_t TwipsToWpu(int32_t twips) {
    return static_cast<uint32_t>(twips) * 5u / 6u;
}

// Lengths and counts from the stream go up to 2^31 - 1: their products, sums and differences
// are kept within 32 bits.
inline int32_t Within32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}
inline int32_t Scaled(int32_t a, int32_t b) {
    return Within32(static_cast<int64_t>(a) * b);
}
inline int32_t Plus(int32_t a, int32_t b) {
    return Within32(static_cast<int64_t>(a) + b);
}
inline int32_t Minus(int32_t a, int32_t b) {
    return Within32(static_cast<int64_t>(a) - b);
}

// Bytes of a function's data or a packet, little-endian.
class Bytes {
  public:
    Bytes& U8(int v) {
        b_.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    Bytes& U16(int v) {
        U8(v & 0xFF);
        return U8((v >> 8) & 0xFF);
    }
    Bytes& U32(uint32_t v) {
        U16(static_cast<int>(v & 0xFFFF));
        return U16(static_cast<int>(v >> 16));
    }
    // Characters as 16-bit values; a byte from 0x80 on has 0xFF in the high half.
    Bytes& Chars(const std::string& text);
    Bytes& Append(const std::vector<uint8_t>& more) {
        b_.insert(b_.end(), more.begin(), more.end());
        return *this;
    }
    void Set16(size_t at, int v) {
        b_[at] = static_cast<uint8_t>(v & 0xFF);
        b_[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
    }
    size_t size() const { return b_.size(); }
    const std::vector<uint8_t>& data() const { return b_; }
    std::vector<uint8_t>& data() { return b_; }

  private:
    std::vector<uint8_t> b_;
};

void OutInt16(int value);
// A variable-length function: group, subgroup, size, flags, data, size, group.
void WriteFunction(int group, int subgroup, int flags, const std::vector<uint8_t>& data);
inline void WriteFunction(int group, int subgroup, int flags, const Bytes& data) {
    WriteFunction(group, subgroup, flags, data.data());
}

// One text parameter, at most limit bytes kept (nested records skipped, the rest dropped); a
// US is consumed, an RS left for the caller.
std::string ReadTextParam(size_t limit);
// Whether the record's parameters are used up: its RS or the end of the input is next
// (nothing consumed).
bool AtRecordEnd();
// The next decimal or hex parameter; -1, and nothing read, once the record's parameters are
// used up, so that no reader runs on past the end of a cut-off stream.
int ReadDec();
int ReadHex();
// The next decimal parameter, or -1 when it is missing or a word stands in its place.
int ReadOptionalDec();

}  // namespace pvx::wp6::writer
