// Text columns as the document gives them: the edges and tab stops of each column.
#pragma once

#include <array>
#include <cstdint>

namespace pvx::tarnly {

inline constexpr int kMaxColumns = 8;
inline constexpr int kMaxColumnStops = 25;

// A tab stop as the document gives it: the tab word (alignment in the low three bits, the
// leader in 0xFFF8) and the position in twips.
struct TabPair {
    int32_t word = 0;
    int32_t position = 0;
};

struct ColumnEntry {
    int32_t left = 0;
    int32_t right = 0;
    int tab_count = 0;
    std::array<TabPair, kMaxColumnStops> tabs{};
};

struct ColumnSet {
    int count = 0;  // as stored: at most kMaxColumns
    std::array<ColumnEntry, kMaxColumns> columns{};
};

}  // namespace pvx::tarnly
