// The driver's shared pool: a pool of the core (CorePool*), mapped by every process of the
// machine, in which port blocks, frame blocks, channel blocks, rings and saved reads live.
// Blocks are named by 32-bit handles whose low 16 bits are never 0 or 0xFFFF; a block never
// moves, and a handle means the same block in every process. Lists of blocks use the 12-byte
// heads and links of blocks.h.
#pragma once

#include <cstdint>
#include <memory>

#include "blocks.h"
#include "vlcore/network.h"

namespace xpc {

class Pool {
  public:
    // Creates the pool of the driver (at least size bytes, growing by 4 MB) and attaches it;
    // *handle receives the pool's handle for the other processes.
    static std::unique_ptr<Pool> Create(uint32_t size, uint32_t* handle);
    // Attaches the pool another process created.
    static std::unique_ptr<Pool> Attach(uint32_t handle);
    // Detaches: the last process of the machine takes the pool's name away.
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
    uint32_t size() const;
    uint32_t in_use() const;
    CorePool* descriptor() const { return pool_; }

    static void ListInit(PoolList* head);
    void ListAppend(PoolList* head, uint32_t block);
    void ListRemove(PoolList* head, uint32_t block);
    // The entry after block in its list (0 at the end).
    uint32_t ListNext(uint32_t block) const;

  private:
    explicit Pool(CorePool* pool) : pool_(pool) {}
    CorePool* pool_;
};

}  // namespace xpc
