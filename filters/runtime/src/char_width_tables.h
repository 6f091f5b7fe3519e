// The widths the runtime falls back on when the platform has no font.
#pragma once

#include <cstdint>

namespace pvx::detail {

// Per character code, in units that give twips as value * (3 * height / 5) / 144.
extern const uint8_t kSansWidths[256];
extern const uint8_t kSerifWidths[256];

}  // namespace pvx::detail
