// A table cache: a table copied out of the document stream into a temporary beside the
// intermediate file, read back through the runtime's paged cache, so that memory stays
// bounded however large the document's tables are.
#pragma once

#include <cstdint>
#include <string>

namespace word6::reader {

class TableCache {
  public:
    // Creates the temporary; a cache that cannot be had ends the run with 5.
    void Open(int32_t page_size);
    // Closes the cache and deletes its file; harmless when it is not open.
    void Close();
    bool IsOpen() const { return handle_ >= 0; }
    int32_t Size() const { return size_; }
    void Append(const void* bytes, int32_t count);
    void Append8(uint8_t value) { Append(&value, 1); }
    void Append16(uint16_t value);
    void Append32(uint32_t value);
    // Bytes at offset into buffer: the number read, fewer at the end.
    int32_t ReadAt(int32_t offset, void* buffer, int32_t count) const;
    uint32_t Read32At(int32_t offset) const;

  private:
    int handle_ = -1;
    int32_t size_ = 0;
    std::string name_;
};

}  // namespace word6::reader
