// SipHash-2-4: a keyed 64-bit hash, used as the check value of shared records.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pvx::detail {

struct SipKey {
    uint64_t k0 = 0;
    uint64_t k1 = 0;
};

uint64_t SipHash24(const SipKey& key, const uint8_t* data, size_t length);

}  // namespace pvx::detail
