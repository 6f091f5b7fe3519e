// The two editions of the code page translation table, generated from the character sets by
// tools/gen_codepage_table.py.
#pragma once

#include <cstdint>

namespace pvx::detail {

// Rows of 8 column bytes and an 8-bit availability mask.
inline constexpr int kCodePageRowsStandard = 275;
inline constexpr int kCodePageRowSizeStandard = 9;
inline constexpr int kCodePageColumnsStandard = 8;
inline constexpr int kCodePageMaskOffsetStandard = 8;

// The later runtime's rows: 10 column bytes, two zero bytes, a 32-bit little-endian mask.
inline constexpr int kCodePageRowsLater = 277;
inline constexpr int kCodePageRowSizeLater = 16;
inline constexpr int kCodePageColumnsLater = 10;
inline constexpr int kCodePageMaskOffsetLater = 12;

extern const uint8_t kCodePageTableStandard[kCodePageRowsStandard][kCodePageRowSizeStandard];
extern const uint8_t kCodePageTableLater[kCodePageRowsLater][kCodePageRowSizeLater];

}  // namespace pvx::detail
