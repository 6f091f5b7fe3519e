// Probe reports: texts that the components of the network layer append to a report that the
// caller holds in a memory handle.
#include <cstring>

#include "vlcore/memory.h"
#include "vlcore/status.h"
#include "vlcore/task.h"

// Joins the text to the NUL-terminated report in the block and returns the new length and the line
// breaks of the whole report. With "ab\n" in 4 bytes and "cd\n" to add, the block grows to 7, the
// length is 6 and the lines are 2.
VLCORE_API CoreStatus CoreProbeAppend(const char* text, CoreHandle target, uint32_t* length,
                                      uint32_t* lines) {
    if (length != nullptr) *length = 0;
    if (lines != nullptr) *lines = 0;
    if (text == nullptr) return CORE_ERR_BAD_ARGUMENT;
    const uint32_t size = CoreHandleSize(target);
    auto* old = static_cast<const char*>(CoreHandleLock(target));
    if (old == nullptr) return CORE_ERR_BAD_HANDLE;
    // Bounded by the block's size, so a report without a NUL counts as filling the block.
    const uint32_t have = static_cast<uint32_t>(strnlen(old, size));
    // The lock is given up before the block may be resized; the old pointer is not used again, and
    // the report is locked anew.
    CoreHandleUnlock(target);
    const size_t add = strnlen(text, CORE_HANDLE_MAX_SIZE);
    if (have + add + 1 > CORE_HANDLE_MAX_SIZE) return CORE_ERR_CANNOT_GROW;
    const auto total = static_cast<uint32_t>(have + add + 1);
    if (total > size) {
        const CoreStatus s = CoreHandleRealloc(target, total);
        if (s != CORE_NOERROR) return s;
    }
    auto* report = static_cast<char*>(CoreHandleLock(target));
    std::memcpy(report + have, text, add);
    report[have + add] = '\0';
    uint32_t count = 0;
    for (uint32_t i = 0; i < have + add; ++i)
        count += report[i] == '\n' ? 1 : 0;
    CoreHandleUnlock(target);
    if (length != nullptr) *length = static_cast<uint32_t>(have + add);
    if (lines != nullptr) *lines = count;
    return CORE_NOERROR;
}
