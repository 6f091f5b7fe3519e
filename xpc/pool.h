// The driver's shared pool: one named block of shared memory that every process of the
// machine maps, in which port blocks, frame blocks, channel blocks, rings and saved reads
// live. Blocks are named by 32-bit handles (the block's offset + 1, so that the low 16 bits of
// a handle are never 0 or 0xFFFF); a block never moves, and a handle means the same block in
// every process. Lists of blocks use the 12-byte heads and links of blocks.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "blocks.h"

namespace plat {
class SharedBlock;
}

namespace xpc {

class Pool {
  public:
    // Creates the pool of size bytes under the name (a creator's name is removed with it).
    static std::unique_ptr<Pool> Create(const std::string& name, uint32_t size);
    // Maps the pool another process created.
    static std::unique_ptr<Pool> Attach(const std::string& name);
    ~Pool();
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    // A zero-filled block of size bytes; 0 when the pool has no room.
    uint32_t Alloc(uint32_t size);
    // Gives a block back; a handle that names no live block is ignored.
    void Free(uint32_t handle);
    // The block's address in this process; null for a handle that names no live block.
    uint8_t* Ptr(uint32_t handle) const;
    template <class T>
    T* As(uint32_t handle) const {
        uint8_t* p = Ptr(handle);
        return p != nullptr && Size(handle) >= sizeof(T) ? reinterpret_cast<T*>(p) : nullptr;
    }
    // The address of size bytes at a handle that may lie inside a block (a frame or channel
    // embedded in another block); null when they do not lie within the pool's blocks.
    uint8_t* Raw(uint32_t handle, uint32_t size) const;
    uint32_t RawHandle(const void* address) const;
    // The handle of an address inside the pool's blocks (0 when it is not the start of one).
    uint32_t Handle(const void* address) const;
    // The block's size as allocated (0 for no live block).
    uint32_t Size(uint32_t handle) const;
    // Walks every block: false when a block's head was overwritten (a block overran).
    bool Check() const;
    // The pool's name outlives this process's mapping (it goes with the segment's).
    void KeepName();
    uint32_t size() const;
    uint32_t in_use() const;

    // Lists: heads and links live in pool blocks (or in blocks.h structures inside them).
    static void ListInit(PoolList* head);
    void ListAppend(PoolList* head, uint32_t block);
    void ListRemove(PoolList* head, uint32_t block);
    // The entry after block in its list (0 at the end).
    uint32_t ListNext(uint32_t block) const;

  private:
    struct Header;
    explicit Pool(std::unique_ptr<plat::SharedBlock> block);
    Header* header() const;
    PoolLinks* Links(uint32_t handle) const;
    std::unique_ptr<plat::SharedBlock> block_;
};

}  // namespace xpc
