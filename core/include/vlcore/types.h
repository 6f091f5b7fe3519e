/* The basic types of the core library: status codes, handles, the time value and NUMBER.
 *
 * Every core function is a C function named Core...; status codes are 16 bits, the code in
 * the low 14 bits and 0 for success. Handles are 32-bit names of objects the library keeps
 * for the calling process; none of them is an address. */
#ifndef VLCORE_TYPES_H
#define VLCORE_TYPES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define VLCORE_EXTERN_C extern "C"
#else
#define VLCORE_EXTERN_C
#endif

#define VLCORE_API VLCORE_EXTERN_C __attribute__((visibility("default")))

/* A core status code: the code in the low 14 bits (CORE_STATUS_CODE), 0 for success. Bit
 * 0x8000 marks a status whose text has been shown already; such a status is never printed
 * again. */
typedef uint16_t CoreStatus;
#define CORE_STATUS_CODE(s) ((CoreStatus)((s)&0x3FFF))
#define CORE_STATUS_SHOWN 0x8000

/* A movable block of core memory, tagged with a 16-bit type word; lock it for its address.
 * Also the handle kind of ID tables, queues, rich-text builders, database lists, lookup
 * results and character-set tables. 0 is no handle. */
typedef uint32_t CoreHandle;
/* An open database of the calling process. */
typedef uint32_t CoreDb;
/* A note held in memory by the calling process. */
typedef uint32_t CoreNote;
/* The number of a note inside its database. */
typedef uint32_t CoreNoteId;
/* A collection (view) opened by the calling process. */
typedef uint16_t CoreCollection;

/* The 8-byte time value: a little-endian signed 64-bit count of hundredths of a second since
 * 1970-01-01 00:00 UTC. 0 is the earliest value, INT64_MAX the latest. A value with bit 62
 * set (and below the latest) is a time of day on any date: its low bits hold the hundredths
 * since midnight. Set, compared, adjusted and formatted only through the core. */
typedef struct TIMEDATE {
    uint8_t bytes[8];
} TIMEDATE;

/* An 8-byte floating value (IEEE double, little-endian in stored values). */
typedef double NUMBER;

/* A value handed to a callback: its bytes after the type word, and their count. */
typedef struct CoreValueRef {
    const void* data;
    uint32_t length;
} CoreValueRef;

/* A database's 8-byte replica id. */
typedef struct CoreDbId {
    uint8_t bytes[8];
} CoreDbId;

#endif
