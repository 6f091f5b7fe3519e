/*
 * Gives the network layer its host services: byte order conversion, a mode kept per thread, a
 * coarse tick counter and detached threads. The conversions and the mode are single steps. A
 * thread start hands a small heap record from CoreThreadCreate to Run, which frees it before
 * calling the routine.
 */
#include "vlcore/network.h"

#include <pthread.h>
#include <time.h>

#include <climits>
#include <new>

namespace {

// On a little-endian host the canonical order is the host's own: a 16-bit value keeps its
// low 16 bits, a 32-bit value stays as it is.
uint32_t ToLittle(uint16_t kind, uint32_t value) {
    // With CORE_WIRE_16, 0x12345678 becomes 0x5678; with another kind it comes back whole.
    return kind == CORE_WIRE_16 ? (value & 0xFFFFu) : value;
}

struct ThreadStart {
    CoreThreadRoutine routine;
    void* argument;
};

// Copies the record and frees it first, so nothing leaks even if the routine ends the thread
// itself.
void* Run(void* p) {
    ThreadStart start = *static_cast<ThreadStart*>(p);
    delete static_cast<ThreadStart*>(p);
    start.routine(start.argument);
    return nullptr;
}

}  // namespace

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the canonical order is the host's on little-endian machines only");

uint32_t CoreHostToWire(uint16_t kind, uint32_t value) {
    return ToLittle(kind, value);
}

uint32_t CoreWireToHost(uint16_t kind, uint32_t value) {
    return ToLittle(kind, value);
}

namespace {
// Each thread has its own copy, which starts at 0.
thread_local uint16_t t_thread_mode = 0;
}

uint16_t CoreGetThreadMode(void) {
    return t_thread_mode;
}

void CoreSetThreadMode(uint16_t mode) {
    t_thread_mode = mode;
}

uint32_t CoreTicks(void) {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const uint64_t ms =
        static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    // Units of 10 ms: 12 s and 345678901 ns make 12345 ms, so 1234. The 32-bit count wraps after
    // about 497 days.
    return static_cast<uint32_t>(ms / 10u);
}

CoreStatus CoreThreadCreate(CoreThreadRoutine routine, uint32_t stack_size, void* argument,
                            uint32_t flags) {
    (void)flags;
    if (routine == nullptr) return 1;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return 1;
    size_t stack = stack_size < PTHREAD_STACK_MIN ? PTHREAD_STACK_MIN : stack_size;
    // Our routines call the C library's formatting, which needs more than a bare minimum.
    if (stack < 256 * 1024) stack = 256 * 1024;
    pthread_attr_setstacksize(&attr, stack);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    auto* start = new (std::nothrow) ThreadStart{routine, argument};
    pthread_t thread;
    // Once the thread starts, Run owns the record; if it does not, the delete below frees it.
    const bool ok = start != nullptr && pthread_create(&thread, &attr, Run, start) == 0;
    pthread_attr_destroy(&attr);
    if (!ok) {
        delete start;
        return 1;
    }
    return 0;
}
