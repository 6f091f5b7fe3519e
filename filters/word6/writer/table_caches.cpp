/*
 * Keeps each growing table in a paged cache on a temporary file and moves raw bytes or 16- and
 * 32-bit values in and out of it. Appending seeks to the end first, so it disturbs any read
 * position: a reader calls CacheMoveTo before its first take. Opening and appending end the run on
 * failure, while taking reports a short table by returning false.
 */
#include "writer/table_caches.h"

#include "pvx/byte_order.h"
#include "pvx/cache.h"
#include "pvx/exit_code.h"
#include "temp_cache.h"
#include "writer/writer_main.h"

namespace word6::writer {

void OpenTableCache(TableCache& cache, int32_t page_size) {
    cache.handle = cfb::OpenTempCache(page_size, cache.name);
    if (cache.handle < 0) Word6ExportAbort(pvx::kExitCannotCreate);
}

// A negative handle alone does not mean there is nothing to do: a name still held goes on to
// CloseTempCache.
void CloseTableCache(TableCache& cache) {
    if (cache.handle < 0 && cache.name.empty()) return;
    const int handle = cache.handle;
    const std::string name = std::move(cache.name);
    // Marked closed first: a close that fails and ends the run finds nothing left to close.
    cache.handle = -1;
    cache.name.clear();
    cfb::CloseTempCache(handle, name.c_str());
}

int32_t CacheBytes(const TableCache& cache) {
    return cache.handle < 0 ? 0 : pvx::CacheSize(cache.handle);
}

void CacheAppend(TableCache& cache, const void* bytes, int32_t count) {
    pvx::CacheSeek(cache.handle, pvx::CacheSize(cache.handle));
    if (pvx::CacheWrite(cache.handle, bytes, count) != count)
        Word6ExportAbort(pvx::kExitWriteError);
}

void CacheAppend16(TableCache& cache, int32_t value) {
    uint8_t b[2];
    pvx::PutInt16(value, b, 0);
    CacheAppend(cache, b, 2);
}

void CacheAppend32(TableCache& cache, int32_t value) {
    uint8_t b[4];
    pvx::PutInt32(value, b, 0);
    CacheAppend(cache, b, 4);
}

int32_t CachePosition(const TableCache& cache) {
    return pvx::CacheTell(cache.handle);
}

void CacheMoveTo(TableCache& cache, int32_t position) {
    pvx::CacheSeek(cache.handle, position);
}

// The size is checked before reading, so a table with too few bytes left keeps its position.
bool CacheTake(TableCache& cache, void* bytes, int32_t count) {
    if (count == 0) return true;
    if (pvx::CacheSize(cache.handle) - pvx::CacheTell(cache.handle) < count) return false;
    return pvx::CacheRead(cache.handle, bytes, count) == count;
}

bool CacheTake16(TableCache& cache, int32_t& value) {
    uint8_t b[2];
    if (!CacheTake(cache, b, 2)) return false;
    // Read unsigned, unlike the 32-bit form: -1 appended comes back as 65535.
    value = pvx::GetUInt16(b, 0);
    return true;
}

bool CacheTake32(TableCache& cache, int32_t& value) {
    uint8_t b[4];
    if (!CacheTake(cache, b, 4)) return false;
    value = pvx::GetInt32(b, 0);
    return true;
}

}  // namespace word6::writer
