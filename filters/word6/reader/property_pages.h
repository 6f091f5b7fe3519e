// What the paragraph and character property pages share: the bin table that lists the pages,
// each page read whole and kept to its 512 bytes, and the run cache of 12-byte entries.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "table_cache.h"

namespace word6::reader {

inline constexpr int kPageSize = 512;
inline constexpr int kRunEntry = 12;

// Calls take(page) for every page the bin table names; a page beyond the stream is skipped
// with warning 5.
void ForEachPropertyPage(uint32_t offset, uint32_t length,
                         const std::function<void(const uint8_t* page)>& take);

// Whether a run cache's entries, as they are appended, stand in the order of their stream
// offsets without overlapping (each first at or after the limit before it, none ending before
// it begins): then at most one entry covers an offset, and a binary search finds it.
//
// Entries out of order (a damaged file) are searched one by one; the offsets they cover
// together are kept, merged and sorted, so that an offset none of them covers is answered at
// once instead of by a walk through every entry for every character.
struct RunOrder {
    bool ordered = true;
    int64_t last_limit = INT32_MIN;
    std::vector<std::pair<int32_t, int32_t>> covered;  // [first, limit) spans, out of order only
    void Add(int32_t first, int32_t limit) {
        if (first < last_limit || limit < first) ordered = false;
        last_limit = limit;
    }
    // After the last entry: for entries out of order, the spans they cover, merged.
    void Finish(const TableCache& runs);
    // Whether some entry may cover f.
    bool MayCover(int64_t f) const;
};

// The run cache entry covering the stream offset f, searched from the kept index in the
// direction of f; -1 when none covers it. An ordered cache is searched by halves instead,
// which finds the same entry: a walk from entry to entry moves the cache's page to and fro
// across a large table, each move a file read.
struct RunHit {
    int index = -1;
    int64_t first = 0, limit = 0;
    uint32_t bytes_at = 0;
};
RunHit FindRun(const TableCache& runs, const RunOrder& order, int64_t f, bool backwards,
               int kept_index);

}  // namespace word6::reader
