/*
 * Hashes a byte string under a 128-bit key: four key-seeded words absorb the data eight bytes at a
 * time, then extra rounds mix them before they fold into one result.
 */
#include "siphash.h"

namespace pvx::detail {
namespace {

constexpr uint64_t Rotl(uint64_t x, int b) {
    // b must stay within 1 to 63, as shifting by 64 is undefined.
    return (x << b) | (x >> (64 - b));
}

struct SipState {
    uint64_t v0, v1, v2, v3;

    void Round() {
        v0 += v1;
        v1 = Rotl(v1, 13);
        v1 ^= v0;
        v0 = Rotl(v0, 32);
        v2 += v3;
        v3 = Rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = Rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = Rotl(v1, 17);
        v1 ^= v2;
        v2 = Rotl(v2, 32);
    }

    void Absorb(uint64_t m) {
        v3 ^= m;
        Round();
        Round();
        v0 ^= m;
    }
};

// Shifting gives the same value on any byte order or alignment; n is at most 8, and 0 yields 0.
uint64_t LoadLe64(const uint8_t* p, size_t n) {
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i)
        v |= uint64_t{p[i]} << (8 * i);
    return v;
}

}  // namespace

uint64_t SipHash24(const SipKey& key, const uint8_t* data, size_t length) {
    SipState s{key.k0 ^ 0x736f6d6570736575ULL, key.k1 ^ 0x646f72616e646f6dULL,
               key.k0 ^ 0x6c7967656e657261ULL, key.k1 ^ 0x7465646279746573ULL};
    size_t whole = length - length % 8;
    for (size_t i = 0; i < whole; i += 8)
        s.Absorb(LoadLe64(data + i, 8));
    // The tail has at most 7 bytes, leaving the top byte for the length: 32 bytes give 0x20 there
    // and zeros below.
    uint64_t last = LoadLe64(data + whole, length % 8) | (uint64_t{length & 0xFF} << 56);
    s.Absorb(last);
    s.v2 ^= 0xFF;
    for (int i = 0; i < 4; ++i)
        s.Round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace pvx::detail
