// The core's side of the port drivers' daemon: the daemon mark, the poll loop's yield and log
// hooks, and a stopwatch.
#include <sched.h>
#include <signal.h>
#include <time.h>

#include <atomic>
#include <cstdint>

#include "vlcore/network.h"
#include "vlcore/status.h"

namespace {

std::atomic<int> g_service{0};

}  // namespace

// Bit 1 sets the daemon mark and its absence clears it. Bit 2 makes the process ignore SIGHUP, but
// leaving it out does not undo that. Mode 3 does both.
VLCORE_API CoreStatus CoreSetDaemon(uint16_t mode) {
    g_service.store((mode & 1) != 0 ? 1 : 0);
    if ((mode & 2) != 0) ::signal(SIGHUP, SIG_IGN);
    return CORE_NOERROR;
}

VLCORE_API int CoreIsService(void) {
    return g_service.load();
}

VLCORE_API void CorePulseYield(void) {
    ::sched_yield();
}

VLCORE_API CoreStatus CoreLogReady(void) {
    return CORE_NOERROR;
}

VLCORE_API void CorePollDone(void) {}

namespace {

uint32_t Milliseconds() {
    timespec ts{};
    // The monotonic clock does not jump when the system time is set.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u +
                                 static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

}  // namespace

VLCORE_API void CoreStopwatchStart(uint32_t* watch) {
    if (watch != nullptr) *watch = Milliseconds();
}

VLCORE_API uint32_t CoreStopwatchRead(const uint32_t* watch) {
    // Unsigned subtraction survives one wrap of the 32-bit count, which comes about every 49.7
    // days: from 4294967290 to 10 is 16.
    return watch != nullptr ? Milliseconds() - *watch : 0;
}

VLCORE_API uint32_t CoreStopwatchStop(uint32_t* watch) {
    // Read before the watch is cleared.
    const uint32_t ms = CoreStopwatchRead(watch);
    if (watch != nullptr) *watch = 0;
    return ms;
}
