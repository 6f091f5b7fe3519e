// Records that one filter library hands to another loaded in the same process by a 32-bit
// number: the parent block a sibling reports picture sizes into, and the progress callback a
// sibling receives for the "subdisp" option.
//
// The option texts carry eight hex digits, so a record must have an address below 4 GiB and
// the receiving library must be able to tell a genuine live record from any other number
// without touching memory that may not be there. Records therefore live in pages mapped low,
// are read through a probe that fails instead of faulting, and carry a keyed check value
// that only copies of this runtime in this process can compute. The owner clears a record's
// live flag the moment the sibling call is over.
#pragma once

#include <cstdint>

namespace pvx::detail {

enum class SharedRecordKind : uint32_t {
    ParentBlock = 1,  // two ints a sibling reports
    Progress = 2,     // a host progress callback
};

struct SharedRecordView {
    int32_t first = 0;
    int32_t second = 0;
    uintptr_t callback = 0;
};

// A live record of kind with its two ints 0; its 32-bit address, or 0 when no low page can
// be had or every slot is in use.
uint32_t SharedRecordCreate(SharedRecordKind kind, uintptr_t callback);
// Clears the record (it no longer verifies). An address this library did not hand out is
// ignored.
void SharedRecordRelease(uint32_t address);
// Whether address names a live record of kind made by any copy of the runtime in this
// process; its contents go to view. Never faults, whatever the address.
bool SharedRecordRead(uint32_t address, SharedRecordKind kind, SharedRecordView& view);
// Stores the two ints into a verified live parent block; false when it is not one.
bool SharedRecordWriteInts(uint32_t address, int32_t first, int32_t second);

// The eight-digit text of an address: its four bytes in memory order, two lower-case hex
// digits each, high digit first.
void AddressText(uint32_t address, char text[9]);

}  // namespace pvx::detail
