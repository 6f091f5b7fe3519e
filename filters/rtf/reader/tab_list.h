// A list of tab stops: positions in twips from the left margin, kinds 'N' left, 'R' right,
// 'C' centre, 'D' decimal, leaders '.', '-', '_', '=' or 0.
#pragma once

#include <cstdint>

namespace pvx::rtf {

inline constexpr int kMaxTabStops = 50;

struct TabList {
    int count = 0;
    int32_t positions[kMaxTabStops] = {};
    char kinds[kMaxTabStops] = {};
    uint8_t leaders[kMaxTabStops] = {};
};

// The paragraph's stops and those last written, set aside while a sub-document is read.
struct TabSnapshot {
    TabList current;
    TabList written;
    bool tabs_defined = false;
};

}  // namespace pvx::rtf
