// The shared tab table.
#include <cstring>

#include "pvx/tabs.h"
#include "tabs_internal.h"

namespace pvx {

namespace {
TabTable g_tabs;
}  // namespace

TabTable& Tabs() {
    return g_tabs;
}

// Index of the first byte unlike value's low eight bits; -1 when all match, bytes is null or
// length is not positive.
int FindNotChar(const void* bytes, int value, int length) {
    if (bytes == nullptr) return -1;
    const auto* p = static_cast<const uint8_t*>(bytes);
    const auto wanted = static_cast<uint8_t>(value);
    for (int i = 0; i < length; ++i) {
        if (p[i] != wanted) return i;
    }
    return -1;
}

namespace detail {

void ResetTabsForRun() {
    // Assigned in place, so references from Tabs() stay valid.
    g_tabs = TabTable{};
    ResetWidthSelection();
}

}  // namespace detail

}  // namespace pvx
