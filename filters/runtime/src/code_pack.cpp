// Unpacking code values into their three characters.
#include <cstdint>

#include "pvx/records.h"

namespace pvx {

namespace {

constexpr int kRingSlots = 16;

// Callers use a result at once or within the next few unpackings (a dispatcher naming the
// code it met and the one it expected), so a small ring of slots serves without allocation.
struct UnpackRing {
    char slots[kRingSlots][4] = {};
    uint32_t next = 0;
};

UnpackRing g_ring;

}  // namespace

const char* CodeUnpack(int value) {
    char* slot = g_ring.slots[g_ring.next % kRingSlots];
    ++g_ring.next;
    for (int i = 0; i < 3; ++i) {
        slot[i] = CodeLetter(value, i);
    }
    slot[3] = '\0';
    return slot;
}

}  // namespace pvx
