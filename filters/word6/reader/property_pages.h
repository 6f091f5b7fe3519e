// What the paragraph and character property pages share: the bin table that lists the pages,
// each page read whole and kept to its 512 bytes, and the run cache of 12-byte entries.
#pragma once

#include <cstdint>
#include <functional>

#include "table_cache.h"

namespace word6::reader {

inline constexpr int kPageSize = 512;
inline constexpr int kRunEntry = 12;

// Calls take(page) for every page the bin table names; a page beyond the stream is skipped
// with warning 5.
void ForEachPropertyPage(uint32_t offset, uint32_t length,
                         const std::function<void(const uint8_t* page)>& take);

// The run cache entry covering the stream offset f, searched from the kept index in the
// direction of f; -1 when none covers it.
struct RunHit {
    int index = -1;
    int64_t first = 0, limit = 0;
    uint32_t bytes_at = 0;
};
RunHit FindRun(const TableCache& runs, int64_t f, bool backwards, int kept_index);

}  // namespace word6::reader
