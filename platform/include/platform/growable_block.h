// A named block of shared memory that grows in place.
//
// Every process maps the block's whole reserve at once, however much of it exists yet; the
// block grows by lengthening the object behind the mapping, so its bytes never move and an
// offset into it means the same byte in every process. Bytes beyond the current size must not
// be touched (the caller keeps the size where every process can read it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace plat {

class GrowableBlock {
  public:
    // A new zero-filled block of size bytes that may grow to reserve bytes; null when the
    // name is taken or on any failure.
    static std::unique_ptr<GrowableBlock> Create(const std::string& name, size_t size,
                                                 size_t reserve);
    // Maps the block another process created, with the same reserve; null when there is no
    // such block of this user or it is larger than the reserve.
    static std::unique_ptr<GrowableBlock> Open(const std::string& name, size_t reserve);
    ~GrowableBlock();
    GrowableBlock(const GrowableBlock&) = delete;
    GrowableBlock& operator=(const GrowableBlock&) = delete;

    uint8_t* data() const { return data_; }
    size_t reserve() const { return reserve_; }
    // Lengthens the block to size bytes (never shortens it); false beyond the reserve or when
    // the system refuses.
    bool Grow(size_t size);
    // The block's size as the system knows it (0 when it cannot be read).
    size_t CurrentSize() const;
    // Marks this process as a user for as long as the object lives (see SharedBlock).
    bool HoldPresence();
    static bool Abandoned(const std::string& name);
    static bool Exists(const std::string& name);
    static void Remove(const std::string& name);

  private:
    GrowableBlock(int fd, uint8_t* data, size_t reserve);
    int fd_;
    int presence_fd_ = -1;
    uint8_t* data_;
    size_t reserve_;
};

}  // namespace plat
