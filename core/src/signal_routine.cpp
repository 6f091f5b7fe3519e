// The process's signal-message routine, which drivers get from CoreProgramText (3) and call
// with the texts they want shown.
#include <atomic>

#include "vlcore/task.h"

namespace {
std::atomic<CoreSignalRoutine> g_routine{nullptr};
}  // namespace

void* CoreProgramText(uint16_t which) {
    if (which != 3) return nullptr;
    return reinterpret_cast<void*>(g_routine.load());
}

void CoreSetSignalRoutine(CoreSignalRoutine routine) {
    g_routine.store(routine);
}
