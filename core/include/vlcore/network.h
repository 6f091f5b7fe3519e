/* The network side of the core library that the port drivers use: the product's canonical
 * byte order for values on the wire, the network tick clock and driver threads. */
#ifndef VLCORE_NETWORK_H
#define VLCORE_NETWORK_H

#include "vlcore/types.h"

/* Byte order kinds: 0 a 16-bit value, 1 a 32-bit value. The canonical order is little-endian:
 * both ends of a link convert the same way. Another kind gives the value unchanged. */
#define CORE_WIRE_16 0
#define CORE_WIRE_32 1
VLCORE_API uint32_t CoreHostToWire(uint16_t kind, uint32_t value);
VLCORE_API uint32_t CoreWireToHost(uint16_t kind, uint32_t value);

/* The network tick: 10 ms, counted from a monotonic clock of the machine (never the fake
 * clock of VLCORE_CLOCK), the same in every process. */
VLCORE_API uint32_t CoreTicks(void);

/* Starts routine(argument) on a new thread with at least stack_size bytes of stack (never
 * less than the system's minimum). Nonzero when the thread could not be started. The thread
 * is detached: it ends when its routine returns. */
typedef void (*CoreThreadRoutine)(void* argument);
VLCORE_API CoreStatus CoreThreadCreate(CoreThreadRoutine routine, uint32_t stack_size,
                                       void* argument, uint32_t flags);

#endif
