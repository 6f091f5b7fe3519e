/*
 * Hands out zeroed blocks from calloc, after an optional process-wide filter has had its chance to
 * refuse.
 */
#include "engine/memory.h"

#include <atomic>
#include <cstdlib>

namespace spell {
namespace {

std::atomic<testing::AllocationFilter> g_filter{nullptr};
std::atomic<void*> g_filter_data{nullptr};

}  // namespace

void* BlockAlloc(size_t size) {
    testing::AllocationFilter filter = g_filter.load();
    if (filter != nullptr && !filter(size, g_filter_data.load())) return nullptr;
    // calloc may answer a zero size with null, so one byte is asked for and null means refusal
    // alone.
    return std::calloc(1, size == 0 ? 1 : size);
}

void BlockFree(void* block) {
    std::free(block);
}

namespace testing {
void SetAllocationFilter(AllocationFilter filter, void* data) {
    g_filter_data.store(data);
    g_filter.store(filter);
}
}  // namespace testing

}  // namespace spell
