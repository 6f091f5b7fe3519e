// The paged file cache: random access to many files at once, each through one page of memory.
//
// A pool of numbered slots; each slot caches one file. Reads and writes go through the slot's
// page, which moves to wherever an access falls outside it (written back first when it holds
// changes). The file is opened for each page transfer and closed at once, so no file is open
// between calls however many slots are in use. Files are reached through six callbacks per
// slot, by default the file layer's.
//
// Failures go to the pool's error callback with 5 (a file operation failed, or an argument
// was wrong) or 8 (no memory); the callers' callbacks end the run. Without one, the call
// returns -1 (CacheSize, CacheTell and CacheSeek return 0).
#pragma once

#include <cstdint>

#include "pvx/files.h"

namespace pvx {

inline constexpr int kCacheErrorFile = 5;
inline constexpr int kCacheErrorMemory = 8;
inline constexpr int kCacheMaxSlots = 1024;
inline constexpr int32_t kCacheMaxPage = 1 << 20;

// Slot modes: 1 read an existing file, 2 create it, 3 read and write it.
inline constexpr int kCacheRead = 1;
inline constexpr int kCacheCreate = 2;
inline constexpr int kCacheUpdate = 3;

using CacheOpenFn = FileHandle (*)(const char* name, int mode, int tag);  // negative: failed
using CacheCloseFn = int32_t (*)(FileHandle handle);                      // 0: closed
using CacheReadFn = int32_t (*)(FileHandle handle, void* buffer, int32_t count);
using CacheWriteFn = int32_t (*)(FileHandle handle, const void* buffer, int32_t count);
using CacheSeekFn = int32_t (*)(FileHandle handle, int32_t offset, int32_t origin);
using CacheExistsFn = int (*)(const char* name);  // 0 when the file exists
using CacheErrorFn = void (*)(int code);

// Each callback left null is the file layer's: FileOpenTracked, FileClose, FileRead,
// FileWrite, FileSeek, FileMissing.
struct CacheCallbacks {
    CacheOpenFn open = nullptr;
    CacheCloseFn close = nullptr;
    CacheReadFn read = nullptr;
    CacheWriteFn write = nullptr;
    CacheSeekFn seek = nullptr;
    CacheExistsFn exists = nullptr;
};

// A pool of count slots, replacing any earlier pool (whose slots are forgotten without being
// written back). 0, or -1.
int CacheInit(int count, CacheErrorFn on_error);
// The slot now caching the file, or -1. The file's size is learnt and its first page read.
int CacheOpen(const char* name, int32_t page_size, int mode, const CacheCallbacks& callbacks = {});
int32_t CacheSize(int slot);
// Positions at or before the end only; the new position.
int32_t CacheSeek(int slot, int32_t position);
int32_t CacheTell(int slot);
// Bytes read (never past the end), or -1.
int32_t CacheRead(int slot, void* buffer, int32_t count);
// Bytes written, growing the file as they pass its end; -1 for a read-only slot.
int32_t CacheWrite(int slot, const void* buffer, int32_t count);
// Writes the page back to the file. 0, or -1.
int CachePageFlush(int slot);
// Moves the page to start at position (written back first when it holds changes). 0, or -1.
int CachePageLoad(int slot, int32_t position);
// Writes back a changed page and frees the slot; the file stays. 0, or -1.
int CacheClose(int slot);
// Closes every slot, releases the pool and forgets its error callback. 0.
int CacheCloseAll();

}  // namespace pvx
