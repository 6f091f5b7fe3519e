/*
 * Keeps up to 49 integers in push order in file-level state; a push onto a full list returns -1
 * and changes nothing.
 */
#include <algorithm>
#include <array>

#include "int_stack_internal.h"
#include "pvx/run.h"

namespace pvx {
namespace {

constexpr int kCapacity = 49;
std::array<int, kCapacity> g_values{};
int g_count = 0;

}  // namespace

namespace detail {
void IntStackReset() {
    g_count = 0;
}
}  // namespace detail

int IntStackPush(int value) {
    if (g_count >= kCapacity) return -1;
    g_values[static_cast<size_t>(g_count++)] = value;
    return 0;
}

int IntStackRemove(int value) {
    auto end = g_values.begin() + g_count;
    auto it = std::find(g_values.begin(), end, value);
    if (it != end) {
        // Closes the gap and keeps the order: removing 5 from 3, 5, 5 leaves 3, 5, as only the
        // first match goes.
        std::move(it + 1, end, it);
        --g_count;
    }
    return 0;
}

int IntStackCount() {
    return g_count;
}

int IntStackAt(int index) {
    return index >= 0 && index < g_count ? g_values[static_cast<size_t>(index)] : 0;
}

}  // namespace pvx
