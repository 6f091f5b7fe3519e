// Bounded reading of bytes held in memory (a function's data, a block of a packet): every
// field that would lie beyond the bytes counts as absent.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace pvx::wp6 {

class ByteView {
  public:
    ByteView() = default;
    explicit ByteView(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    size_t size() const { return bytes_.size(); }
    // The bytes from at, at most count of them (none when at lies beyond the end).
    ByteView Sub(size_t at, size_t count) const {
        if (at >= bytes_.size()) return ByteView();
        return ByteView(bytes_.subspan(at, std::min(count, bytes_.size() - at)));
    }
    std::optional<int32_t> U8(size_t at) const {
        if (at >= bytes_.size()) return std::nullopt;
        return bytes_[at];
    }
    std::optional<int32_t> U16(size_t at) const {
        if (at + 1 >= bytes_.size() || at + 1 < at) return std::nullopt;
        return static_cast<int32_t>(bytes_[at] | bytes_[at + 1] << 8);
    }
    std::optional<int32_t> S16(size_t at) const {
        std::optional<int32_t> v = U16(at);
        if (!v) return v;
        return static_cast<int16_t>(*v);
    }
    int32_t U8Or(size_t at, int32_t absent) const { return U8(at).value_or(absent); }
    int32_t U16Or(size_t at, int32_t absent) const { return U16(at).value_or(absent); }
    int32_t S16Or(size_t at, int32_t absent) const { return S16(at).value_or(absent); }
    std::span<const uint8_t> bytes() const { return bytes_; }

  private:
    std::span<const uint8_t> bytes_;
};

// Reads a view front to back; a read beyond the end gives the absent value and leaves the
// cursor at the end.
class ByteCursor {
  public:
    explicit ByteCursor(ByteView view) : view_(view) {}
    size_t position() const { return at_; }
    size_t left() const { return at_ < view_.size() ? view_.size() - at_ : 0; }
    void Skip(size_t n) { at_ = n > left() ? view_.size() : at_ + n; }
    int32_t U8() { return Take(1, view_.U8(at_)); }
    int32_t U16() { return Take(2, view_.U16(at_)); }
    int32_t S16() { return Take(2, view_.S16(at_)); }
    // A block of n bytes from here, the cursor moved behind it.
    ByteView Block(size_t n) {
        ByteView b = view_.Sub(at_, n);
        Skip(n);
        return b;
    }

  private:
    int32_t Take(size_t n, std::optional<int32_t> v) {
        Skip(n);
        return v.value_or(0);
    }
    ByteView view_;
    size_t at_ = 0;
};

}  // namespace pvx::wp6
