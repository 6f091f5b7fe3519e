/*
 * Keeps a growing table in a temporary paged cache: values are appended at the end and read back
 * by offset. The tracked size is both the next write position and the limit for reads. A failed
 * open or a short write ends the run with 5, whereas reading outside the table gives fewer bytes
 * or none. Numbers are stored low byte first, whatever the machine's order.
 */
#include "table_cache.h"

#include "pvx/byte_order.h"
#include "pvx/cache.h"
#include "reader_state.h"
#include "temp_cache.h"

namespace word6::reader {

void TableCache::Open(int32_t page_size) {
    Close();
    handle_ = cfb::OpenTempCache(page_size, name_);
    if (handle_ < 0) Word6Abort(5);
    size_ = 0;
}

void TableCache::Close() {
    if (handle_ < 0) return;
    cfb::CloseTempCache(handle_, name_.c_str());
    handle_ = -1;
    size_ = 0;
    name_.clear();
}

void TableCache::Append(const void* bytes, int32_t count) {
    if (handle_ < 0 || count <= 0) return;
    pvx::CacheSeek(handle_, size_);
    if (pvx::CacheWrite(handle_, bytes, count) != count) Word6Abort(5);
    size_ += count;
}

void TableCache::Append16(uint16_t value) {
    uint8_t b[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    Append(b, 2);
}

void TableCache::Append32(uint32_t value) {
    uint8_t b[4];
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<uint8_t>(value >> (8 * i));
    Append(b, 4);
}

int32_t TableCache::ReadAt(int32_t offset, void* buffer, int32_t count) const {
    if (handle_ < 0 || offset < 0 || offset >= size_ || count <= 0) return 0;
    // Cuts a read that crosses the end: 4 bytes wanted at offset 8 of 10 become 2, and Read32At
    // leaves the missing bytes 0.
    if (count > size_ - offset) count = size_ - offset;
    pvx::CacheSeek(handle_, offset);
    int32_t got = pvx::CacheRead(handle_, buffer, count);
    return got < 0 ? 0 : got;
}

uint32_t TableCache::Read32At(int32_t offset) const {
    uint8_t b[4] = {};
    ReadAt(offset, b, 4);
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

}  // namespace word6::reader
