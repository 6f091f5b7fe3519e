// Table caches: a paged cache on a temporary beside the intermediate file for each table the
// document grows, appended to while the input is read and read back at the end.
#pragma once

#include <cstdint>

#include "writer/writer_state.h"

namespace word6::writer {

// Creates the cache; the run ends with 3 when no temporary can be made.
void OpenTableCache(TableCache& cache, int32_t page_size);
// Closes the cache and deletes its file; nothing for a cache that is not open. Safe to repeat.
void CloseTableCache(TableCache& cache);

int32_t CacheBytes(const TableCache& cache);
void CacheAppend(TableCache& cache, const void* bytes, int32_t count);
void CacheAppend16(TableCache& cache, int32_t value);
void CacheAppend32(TableCache& cache, int32_t value);

int32_t CachePosition(const TableCache& cache);
void CacheMoveTo(TableCache& cache, int32_t position);
// count bytes at the position, or false (nothing certain read) when fewer remain.
bool CacheTake(TableCache& cache, void* bytes, int32_t count);
bool CacheTake16(TableCache& cache, int32_t& value);
bool CacheTake32(TableCache& cache, int32_t& value);

}  // namespace word6::writer
