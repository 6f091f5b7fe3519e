/*
 * Matches byte strings against the 16-bit names of directory entries; both public comparisons
 * share one loop and differ only in how much of each unit they compare.
 */
#include "cfb_format.h"

namespace cfb {

int NameUnits(const uint8_t* entry) {
    for (int i = 0; i < kEntNameUnits; ++i) {
        if (Get16(entry + kEntName + 2 * i) == 0) return i;
    }
    return -1;
}

namespace {

template <typename Unit>
bool Compare(const uint8_t* entry, const char* name, Unit unit) {
    int units = NameUnits(entry);
    if (units < 0 || name == nullptr) return false;
    for (int i = 0; i <= units; ++i) {
        auto byte = static_cast<unsigned char>(name[i]);
        uint16_t u = Get16(entry + kEntName + 2 * i);
        // The whole unit is tested, so 0x0100, whose low byte is zero, does not end a name.
        if (byte == 0) return u == 0;
        if (unit(u) != byte) return false;
    }
    return false;  // the name goes on past the entry's zero unit
}

}  // namespace

bool NameEquals(const uint8_t* entry, const char* name) {
    return Compare(entry, name, [](uint16_t u) { return unsigned{u}; });
}

// A unit 0x0141 matches "A" here but not in NameEquals.
bool NameEqualsLowBytes(const uint8_t* entry, const char* name) {
    return Compare(entry, name, [](uint16_t u) { return unsigned{u} & 0xFFu; });
}

}  // namespace cfb
