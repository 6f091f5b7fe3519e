/*
 * Checks the table's numbers and bounds once, so that the header's readers can walk the groups
 * without testing them against the table's size; a table that fails leaves valid_ false and the
 * view without groups.
 */
#include "suggest/generator.h"

namespace spell::suggest {

Generator::Generator(const uint8_t* table, uint32_t size) : table_(table) {
    if (table == nullptr || size < 6) return;
    const uint32_t a = (static_cast<uint32_t>(table[0]) << 8) | table[1];
    const uint32_t g = (static_cast<uint32_t>(table[2]) << 8) | table[3];
    const uint32_t c = (static_cast<uint32_t>(table[4]) << 8) | table[5];
    if (a < 1 || g < 1 || c < 2) return;
    const uint32_t l = a - 1;
    if (l < 6 || l + 4 * g > size) return;
    const uint32_t t3 = c - 2;
    if (t3 < 6 || t3 + 512 > size) return;
    groups_ = static_cast<int>(g);
    letters_ = l;
    bounds_ = l + 2 * g;
    pairs_ = t3;
    uint32_t previous = 0;
    for (uint32_t k = 0; k < g; ++k) {
        const uint32_t b = Bound(static_cast<int>(k));
        // Stored bounds are one too high, hence b - 1; equal neighbours make an empty group.
        if (b < 1 || b - 1 > size || b < previous) return;
        previous = b;
    }
    valid_ = true;
}

int Generator::KeyLength(const uint8_t key[4]) {
    int n = 4;
    while (n > 1 && key[n - 1] == ' ')
        --n;
    return n;
}

}  // namespace spell::suggest
