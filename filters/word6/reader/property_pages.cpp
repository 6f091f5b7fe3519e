#include "property_pages.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "le_bytes.h"
#include "pvx/warnings.h"
#include "reader_state.h"

namespace word6::reader {
namespace {

constexpr char kPageMissing[] = "a property page lies beyond the end of the document";
constexpr char kBinTableCut[] = "a property table runs past the end of the document";
// Entries tried one by one from the kept one before an ordered cache is searched by halves.
constexpr int kNearRuns = 8;

}  // namespace

void ForEachPropertyPage(uint32_t offset, uint32_t length,
                         const std::function<void(const uint8_t* page)>& take) {
    if (length < 4) return;
    const int64_t size = Doc().stream_size;
    int64_t wanted = std::min<int64_t>(length, std::max<int64_t>(0, size - offset));
    std::vector<uint8_t> table(static_cast<size_t>(wanted));
    int64_t got = ReadStreamAt(offset, table.data(), wanted);
    if (got < static_cast<int64_t>(length)) pvx::Warn(pvx::kExitWarningDamaged, kBinTableCut);
    int64_t n = (static_cast<int64_t>(length) - 4) / 6;
    uint8_t page[kPageSize];
    for (int64_t i = 0; i < n; ++i) {
        int64_t at = 4 * n + 4 + 2 * i;
        if (at + 2 > got) break;
        int64_t page_at = static_cast<int64_t>(U16(&table[at])) * kPageSize;
        if (ReadStreamAt(page_at, page, kPageSize) != kPageSize) {
            pvx::Warn(pvx::kExitWarningDamaged, kPageMissing);
            continue;
        }
        take(page);
    }
}

void RunOrder::Finish(const TableCache& runs) {
    covered = {};
    if (ordered) return;
    const int n = runs.Size() / kRunEntry;
    covered.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const auto first = static_cast<int32_t>(runs.Read32At(kRunEntry * i));
        const auto limit = static_cast<int32_t>(runs.Read32At(kRunEntry * i + 4));
        if (first < limit) covered.emplace_back(first, limit);
    }
    std::sort(covered.begin(), covered.end());
    size_t merged = 0;
    for (const auto& span : covered) {
        if (merged > 0 && span.first <= covered[merged - 1].second)
            covered[merged - 1].second = std::max(covered[merged - 1].second, span.second);
        else
            covered[merged++] = span;
    }
    covered.resize(merged);
    covered.shrink_to_fit();
}

bool RunOrder::MayCover(int64_t f) const {
    if (ordered) return true;
    // The last span beginning at or before f.
    auto after = std::upper_bound(covered.begin(), covered.end(), f,
                                  [](int64_t v, const auto& span) { return v < span.first; });
    return after != covered.begin() && f < std::prev(after)->second;
}

RunHit FindRun(const TableCache& runs, const RunOrder& order, int64_t f, bool backwards, int kept) {
    if (!order.MayCover(f)) return {};
    int n = runs.Size() / kRunEntry;
    RunHit hit;
    auto covers = [&](int i) {
        auto first = static_cast<int32_t>(runs.Read32At(kRunEntry * i));
        auto limit = static_cast<int32_t>(runs.Read32At(kRunEntry * i + 4));
        if (first <= f && f < limit) {
            hit = {i, first, limit, runs.Read32At(kRunEntry * i + 8)};
            return true;
        }
        return false;
    };
    bool inside = kept >= 0 && kept < n;
    if (order.ordered) {
        // Text is mostly read in order: the next few entries from the kept one first, on the
        // page the cache holds. Past them, the last entry beginning at or before f is the
        // only one that can cover it.
        if (inside) {
            for (int step = 0; step < kNearRuns; ++step) {
                int i = backwards ? kept - step : kept + step;
                if (i < 0 || i >= n) break;
                if (covers(i)) return hit;
            }
        }
        int low = 0, high = n;  // entries below low begin at or before f, from high on after
        while (low < high) {
            int mid = low + (high - low) / 2;
            if (static_cast<int32_t>(runs.Read32At(kRunEntry * mid)) <= f)
                low = mid + 1;
            else
                high = mid;
        }
        if (low > 0 && covers(low - 1)) return hit;
        return {};
    }
    if (backwards) {
        for (int i = inside ? kept : n - 1; i >= 0; --i)
            if (covers(i)) return hit;
    } else {
        for (int i = inside ? kept : 0; i < n; ++i)
            if (covers(i)) return hit;
    }
    return {};
}

}  // namespace word6::reader
