/* Core memory: movable blocks behind handles, plain blocks, and the byte and text routines.
 *
 * A handle's block holds at most 65535 bytes (CORE_ERR_CANNOT_GROW beyond). Locks nest;
 * unlock before free. Reallocating may move the block: lock it again afterwards. */
#ifndef VLCORE_MEMORY_H
#define VLCORE_MEMORY_H

#include <stdarg.h>

#include "vlcore/types.h"

#define CORE_HANDLE_MAX_SIZE 65535u

/* A zero-filled block of size bytes tagged with the type word. */
VLCORE_API CoreStatus CoreHandleAlloc(uint16_t type, uint32_t size, CoreHandle* handle);
/* New bytes of a grown block are zero. */
VLCORE_API CoreStatus CoreHandleRealloc(CoreHandle handle, uint32_t size);
/* The block's address (never null for a live handle, also for size 0); null for a bad one. */
VLCORE_API void* CoreHandleLock(CoreHandle handle);
VLCORE_API CoreStatus CoreHandleUnlock(CoreHandle handle);
VLCORE_API CoreStatus CoreHandleFree(CoreHandle handle);
VLCORE_API uint32_t CoreHandleSize(CoreHandle handle);
VLCORE_API uint16_t CoreHandleType(CoreHandle handle);

/* Plain blocks, zero-filled; null (or 263 from CoreAllocStatus) when memory runs out. */
VLCORE_API void* CoreAlloc(uint32_t size);
VLCORE_API CoreStatus CoreAllocStatus(uint32_t size, void** block);
VLCORE_API void* CoreRealloc(void* block, uint32_t size);
VLCORE_API void CoreFree(void* block);

/* Bytes. */
VLCORE_API void CoreMemSet(void* destination, uint32_t count, uint8_t byte);
/* Returns destination + count. */
VLCORE_API void* CoreMemCopy(const void* source, void* destination, uint32_t count);
/* 0 when equal, below 0 when a sorts first. */
VLCORE_API int CoreMemCompare(const void* a, const void* b, uint32_t count);
/* Nonzero when equal. */
VLCORE_API int CoreMemEqual(const void* a, const void* b, uint32_t count);
/* 0 when all count bytes equal byte. */
VLCORE_API int CoreMemCompareFill(const void* address, uint32_t count, uint8_t byte);

/* NUL-terminated texts (UTF-8 in the core). A maximum of 0xFFFF means "the whole text". */
#define CORE_WHOLE 0xFFFF
/* Nonzero when equal over at most maximum bytes; mode 0 ignores case, mode 1 compares bytes. */
VLCORE_API int CoreStrEqual(const char* a, const char* b, uint16_t maximum, uint16_t mode);
/* 0 when equal, below 0 when a sorts first (bytes). */
VLCORE_API int CoreStrCompare(const char* a, const char* b);
/* The same over counted texts; mode 0 ignores case, mode 1 compares bytes. */
VLCORE_API int CoreTextCompare(const char* a, uint16_t a_length, const char* b, uint16_t b_length,
                               uint16_t mode);
/* The length, at most 0xFFFF. */
VLCORE_API uint16_t CoreStrLength(const char* text);
/* Copies the whole text (the destination must hold it); returns its length. */
VLCORE_API uint16_t CoreStrCopy(char* destination, const char* source);
/* Copies at most size - 1 bytes, cut at a whole character, and a NUL; returns the length. */
VLCORE_API uint16_t CoreStrCopyMax(char* destination, const char* source, uint16_t size);
/* Appends text (the destination must hold both); returns destination. */
VLCORE_API char* CoreStrAppend(char* destination, const char* text);
/* Removes leading and trailing blanks and tabs in place; returns the new length. */
VLCORE_API uint16_t CoreStrTrim(char* text);
/* The first c in text, or null. */
VLCORE_API char* CoreStrChr(const char* text, char c);
/* Nonzero when c occurs among the first length bytes (stopping at a NUL). */
VLCORE_API int CoreStrHasChar(const char* text, uint16_t length, char c);
/* The index of the first c, or 0xFFFF. */
VLCORE_API uint16_t CoreStrFindChar(const char* text, char c);
/* A decimal number (blanks, a sign, digits) from at most maximum characters. */
VLCORE_API int32_t CoreTextToInt(const char* text, uint16_t maximum, uint16_t flags);
/* Writes the decimal text (at most 12 bytes with the NUL); returns its length. */
VLCORE_API uint16_t CoreIntToText(int32_t number, char* destination);
/* Text in the platform's character set into the core's, NUL-terminated in size bytes. */
VLCORE_API uint16_t CoreTextFromNative(const char* source, uint16_t length, char* destination,
                                       uint16_t size);
/* The core's text into the platform's character set. */
VLCORE_API uint16_t CoreTextToNative(const char* source, uint16_t length, char* destination,
                                     uint16_t size);

/* Formatting, printf-like: %s %d %i %u %x %X %c %l (as a length modifier), %%, flags "-0 +",
 * widths and precisions (also *), and the core's own conversions:
 *   %e  a string id (unsigned): its text from the string table
 *   %p  a database path (text), shown relative to the data directory
 *   %a  a user or server name (text), shown in its abbreviated form
 *   %h  a database information record (CoreDbInfo): its path
 *   %Z  a TIMEDATE (address), as CoreTimeToText writes it
 * A format whose address has 0x8888 in its high 16 bits (and nothing above) stands for the
 * string id in its low 16 bits. CoreFormatText writes at most CORE_FORMAT_MAX bytes with the
 * NUL; CoreFormatBounded at most size. Both return the length written. */
#define CORE_FORMAT_MAX 256
#define CORE_FORMAT_ID(id) ((const char*)(uintptr_t)(0x88880000u | (uint16_t)(id)))
VLCORE_API uint16_t CoreFormatText(char* buffer, const char* format, ...);
VLCORE_API uint16_t CoreFormatBounded(char* buffer, uint16_t size, const char* format, ...);
VLCORE_API uint16_t CoreFormatArgs(char* buffer, uint16_t size, const char* format, va_list args);

#endif
