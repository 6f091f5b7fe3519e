/* The binary interface between a conversion filter and its host.
 *
 * Every export takes NUL-terminated 8-bit strings and returns a result code (0 success,
 * otherwise an ExitCode). Handles and host values are pointer-sized. The host's file callbacks
 * come as a table of up to eight function pointers ended by a null entry, in slot order:
 *   0 open(name, mode 1-4, tag) -> host handle, 0 or -1 on failure
 *   1 read(handle, buffer, count) -> bytes read, negative on error
 *   2 write(handle, buffer, count) -> bytes written, 0 nothing stored, negative on error
 *   3 close(handle)
 *   4 seek(handle, offset, origin 0 start / 1 current / 2 end) -> new position, -1 on failure
 *   5 delete(name)
 *   6 size(name) -> size in bytes
 *   7 exists(name, 0) -> 0 when the file exists
 * When a run carries an instance value (the i... exports), every callback receives it as a
 * new first argument.
 */
#ifndef PVX_ABI_H
#define PVX_ABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PVX_EXPORT __attribute__((visibility("default")))

typedef void (*PvxCallback)(void);

typedef int32_t (*PvxProgressFn)(int32_t percent);
typedef int32_t (*PvxProgressInstFn)(void* instance, int32_t percent);
/* Returns a movable global-memory handle of at least size bytes, 0 on failure. */
typedef uintptr_t (*PvxAllocFn)(uint32_t flags, uint32_t size);

typedef intptr_t (*PvxIfsOpenFn)(const char* name, int32_t mode, int32_t tag);
typedef int32_t (*PvxIfsReadFn)(intptr_t handle, void* buffer, int32_t count);
typedef int32_t (*PvxIfsWriteFn)(intptr_t handle, const void* buffer, int32_t count);
typedef int32_t (*PvxIfsCloseFn)(intptr_t handle);
typedef int32_t (*PvxIfsSeekFn)(intptr_t handle, int32_t offset, int32_t origin);
typedef int32_t (*PvxIfsDeleteFn)(const char* name);
typedef int32_t (*PvxIfsSizeFn)(const char* name);
typedef int32_t (*PvxIfsExistsFn)(const char* name, int32_t zero);

typedef intptr_t (*PvxIfsOpenInstFn)(void* instance, const char* name, int32_t mode, int32_t tag);
typedef int32_t (*PvxIfsReadInstFn)(void* instance, intptr_t handle, void* buffer, int32_t count);
typedef int32_t (*PvxIfsWriteInstFn)(void* instance, intptr_t handle, const void* buffer,
                                     int32_t count);
typedef int32_t (*PvxIfsCloseInstFn)(void* instance, intptr_t handle);
typedef int32_t (*PvxIfsSeekInstFn)(void* instance, intptr_t handle, int32_t offset,
                                    int32_t origin);
typedef int32_t (*PvxIfsDeleteInstFn)(void* instance, const char* name);
typedef int32_t (*PvxIfsSizeInstFn)(void* instance, const char* name);
typedef int32_t (*PvxIfsExistsInstFn)(void* instance, const char* name, int32_t zero);

/* "From" filters: foreign document -> intermediate format. */
PVX_EXPORT int32_t pvxf(const char* source, const char* intermediate, const char* format,
                        const void* ignored, PvxProgressFn progress);
PVX_EXPORT int32_t PLXFOEMalloc(const char* source, const char* intermediate, const char* format,
                                const void* ignored, PvxProgressFn progress, PvxAllocFn alloc);
PVX_EXPORT int32_t PLXfrom(const char* source, const char* intermediate, const char* format,
                           const char* const* options, PvxProgressFn progress);
PVX_EXPORT int32_t PLXfromIFS(const char* source, const char* intermediate, const char* format,
                              const char* const* options, PvxProgressFn progress,
                              const PvxCallback* callbacks);
PVX_EXPORT int32_t FilterFrom(const char* source, const char* intermediate, const char* format,
                              const char* const* options, PvxProgressFn progress,
                              const PvxCallback* callbacks, const void* ignored);
PVX_EXPORT int32_t GetPLXTempBlock(void* buffer, int32_t size, intptr_t handle);

/* "To" filters: intermediate format -> foreign document. */
PVX_EXPORT int32_t pvxt(const char* intermediate, const char* document, const char* format,
                        const void* ignored, PvxProgressFn progress);
PVX_EXPORT int32_t PLXTOEMalloc(const char* intermediate, const char* document, const char* format,
                                const void* ignored, PvxProgressFn progress, PvxAllocFn alloc);
PVX_EXPORT int32_t PLXto(const char* intermediate, const char* document, const char* format,
                         const char* const* options, PvxProgressFn progress);
PVX_EXPORT int32_t PLXtoIFS(const char* intermediate, const char* document, const char* format,
                            const char* const* options, PvxProgressFn progress,
                            const PvxCallback* callbacks);
PVX_EXPORT int32_t FilterTo(const char* intermediate, const char* document, const char* format,
                            const char* const* options, PvxProgressFn progress,
                            const PvxCallback* callbacks, const void* ignored);
PVX_EXPORT int32_t PutPLXTempBlock(const void* block, int32_t length, intptr_t handle);

/* Both directions. A "from" filter's StartPLXConverter takes (source, intermediate, format,
 * options, callbacks), a "to" filter's (intermediate, document, format, options, callbacks).
 * The result is 1 for an in-process run, another non-zero handle for a run in the separate
 * converter program, 0 when the start fails. */
PVX_EXPORT intptr_t StartPLXConverter(const char* first, const char* second, const char* format,
                                      const char* const* options, const PvxCallback* callbacks);
PVX_EXPORT int32_t StopPLXConverter(intptr_t handle);
/* Information queries; argument is an index, a language or a global-memory handle.
 * Besides the product's types 1-12, our own hosts ask four more:
 *   PVX_INFO_CONVERTS       -> 1 when the filter's format side is built, 0 when every
 *                              conversion still answers 16
 *   PVX_INFO_WARNING_TEXT   argument i, buffer of PVX_INFO_TEXT_SIZE bytes -> the length of
 *                           the i-th reason the last run gave for its warnings (0: none)
 *   PVX_INFO_WARNING_AT     argument i -> the input bytes read when that reason was first
 *                           met, -1 when unknown or when there is no such reason
 *   PVX_INFO_OPTION_KNOWN   buffer holding an option -> 1 when an option form matches it */
#define PVX_INFO_CONVERTS 1000
#define PVX_INFO_WARNING_TEXT 1001
#define PVX_INFO_WARNING_AT 1002
#define PVX_INFO_OPTION_KNOWN 1003
#define PVX_INFO_TEXT_SIZE 256
PVX_EXPORT int32_t PLXGetInfo(int32_t type, intptr_t argument, char* buffer);
PVX_EXPORT void FilterGetDescriptor(void* unused);
PVX_EXPORT void FilterCleanup(void* unused);
PVX_EXPORT int32_t FilterRun(void* a, void* b, void* c);
PVX_EXPORT int32_t WEP(int32_t unused);

/* Instance forms of the Tarnly Pro writer: the host's instance value comes first. */
PVX_EXPORT int32_t iPLXto(void* instance, const char* intermediate, const char* document,
                          const char* format, const char* const* options,
                          PvxProgressInstFn progress);
PVX_EXPORT int32_t iPLXtoIFS(void* instance, const char* intermediate, const char* document,
                             const char* format, const char* const* options,
                             PvxProgressInstFn progress, const PvxCallback* callbacks);
PVX_EXPORT intptr_t iStartPLXConverter(void* instance, const char* intermediate,
                                       const char* document, const char* format,
                                       const char* const* options, const PvxCallback* callbacks);
PVX_EXPORT int32_t iPutPLXTempBlock(void* instance, const void* block, int32_t length,
                                    intptr_t handle);
PVX_EXPORT int32_t iStopPLXConverter(void* instance, intptr_t handle);
PVX_EXPORT int32_t iPLXGetInfo(void* instance, int32_t type, intptr_t argument, char* buffer);

#ifdef __cplusplus
}
#endif

#endif /* PVX_ABI_H */
