/*
 * Computes the 16-bit and 32-bit checks of frames, a byte at a time through tables made at compile
 * time. CalculateCrc chooses between them by mode and can trace the result. The check functions
 * keep no state between calls.
 */
#include "link/crc.h"

#include <array>

#include "driver.h"

namespace xpc {
namespace {

// Both checks are reflected: one 256-entry table each, built once.
template <class T, T kPoly>
constexpr std::array<T, 256> ReflectedTable() {
    std::array<T, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        // Each entry is the remainder of one byte value after eight shifts to the right, the
        // direction that suits a reflected polynomial.
        T c = static_cast<T>(i);
        for (int k = 0; k < 8; ++k)
            c = (c & 1) != 0 ? static_cast<T>((c >> 1) ^ kPoly) : static_cast<T>(c >> 1);
        t[i] = c;
    }
    return t;
}

// 0x8408 is 0x1021 reflected; 0xEDB88320 is 0x04C11DB7 reflected.
constexpr auto kTable16 = ReflectedTable<uint16_t, 0x8408>();
constexpr auto kTable32 = ReflectedTable<uint32_t, 0xEDB88320u>();

}  // namespace

uint16_t Crc16X25(const uint8_t* buffer, uint32_t length) {
    if (buffer == nullptr || length == 0) return 0;
    uint16_t c = 0xFFFF;
    for (uint32_t i = 0; i < length; ++i)
        c = static_cast<uint16_t>((c >> 8) ^ kTable16[(c ^ buffer[i]) & 0xFF]);
    return static_cast<uint16_t>(c ^ 0xFFFF);
}

uint32_t Crc32(const uint8_t* buffer, uint32_t length) {
    if (buffer == nullptr || length == 0) return 0;
    uint32_t c = 0xFFFFFFFFu;
    for (uint32_t i = 0; i < length; ++i)
        c = (c >> 8) ^ kTable32[(c ^ buffer[i]) & 0xFF];
    return c ^ 0xFFFFFFFFu;
}

uint32_t CalculateCrc(int mode, const uint8_t* buffer, uint16_t length) {
    // The 16-bit result comes back in the low half, with the upper bits 0.
    const uint32_t crc = mode == 0 ? Crc16X25(buffer, length) : Crc32(buffer, length);
    if (Proc().sds != nullptr && Settings().log_crc > 2) {
        const bool enh = Proc().line != nullptr && (Proc().line->format & 3) == kFmtEnhanced;
        Trace("CalculateCrc: enh=%c, size=%d, crc=0x%08X (%s)", enh ? 'Y' : 'N', length, crc,
              mode == 0 ? "16" : "32");
        HexDump(buffer, length);
    }
    return crc;
}

}  // namespace xpc
