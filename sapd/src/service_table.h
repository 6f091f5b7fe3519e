// The services the daemon advertises.
//
// An entry is free, in use (advertised), or in use and going down (withdrawn, to be broadcast
// once more with hops 16 and then freed by the broadcaster). The counts are recounted from the
// entries under the table's mutex after every change, so they never drift: the in-use count
// is every entry in use, the active count those in use and not going down.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "sapd/request_block.h"

namespace sapd {

struct SapEntry {
    int32_t in_use;
    int32_t going_down;
    char name[kNameSize];  // NUL-padded; no NUL when 48 long
    uint8_t type[2];       // as on the wire
    uint8_t address[kAddressSize];
};

struct SapTable {
    static constexpr size_t kFirstSize = 10;
    static constexpr size_t kMaxSize = 0xFFFF;  // the sizes and counts are 16-bit

    std::mutex mutex;  // guards everything below
    std::vector<SapEntry> entries;
    uint16_t in_use_count = 0;
    uint16_t active_count = 0;

    void Recount();
    bool SameService(const SapEntry& e, const char* name, const uint8_t* type) const;
};

class SapDaemon;

// The first call makes room for 10 entries, each later one for one more: 0, or 20.
uint32_t GrowTable(SapDaemon& d);
// Advertises a service (name: 48 bytes, type: 2, address: 12), or refreshes the address of
// one already there (which revives it when it was going down): 0, or 20.
uint32_t AddToSapTable(SapDaemon& d, const char* name, const uint8_t* type, const uint8_t* address);
// Withdraws a service: 0, also for one already going down; 4 when there is none.
uint32_t ShutdownService(SapDaemon& d, const char* name, const uint8_t* type);
uint16_t ActiveCount(SapDaemon& d);
uint16_t InUseCount(SapDaemon& d);

}  // namespace sapd
