// Reading a file at given offsets, through the host's file callbacks when a table was handed
// on, else directly.
#pragma once

#include <cstdint>
#include <vector>

#include "pvx/abi.h"

namespace standin {

class FileReader {
  public:
    FileReader(const char* path, const PvxCallback* callbacks);
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    bool Open() const { return open_; }
    // Up to count bytes at offset; fewer at the end of the file, none on failure.
    std::vector<uint8_t> ReadAt(uint32_t offset, uint32_t count);

  private:
    bool host_ = false;
    bool open_ = false;
    intptr_t host_handle_ = 0;
    int fd_ = -1;
    PvxIfsReadFn read_ = nullptr;
    PvxIfsSeekFn seek_ = nullptr;
    PvxIfsCloseFn close_ = nullptr;
};

}  // namespace standin
