// The core's one string table.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vlcore {

struct StringEntry {
    uint16_t id;
    const char* text;
};
extern const StringEntry kStrings[];
extern const size_t kStringCount;

// The text of an id, or null.
const char* StringText(uint16_t id);

}  // namespace vlcore
