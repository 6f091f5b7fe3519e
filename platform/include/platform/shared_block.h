// Named blocks of shared memory for processes of the same user.
//
// A block is either memory of its own (the counterpart of a mapping backed by the paging
// file) or a mapping of a file, and another process opens it by its name. The name stands for
// a POSIX shared-memory object created exclusively with mode 0600; for a file mapping that
// object records which file is mapped, and the file must belong to the same user.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {

class SharedBlock {
  public:
    // A new zero-filled block of size bytes; null when the name is taken or on any failure.
    static std::unique_ptr<SharedBlock> Create(const std::string& name, size_t size);
    // Maps the first size bytes of the regular file at path (it must be at least that long)
    // under the name; null on any failure.
    static std::unique_ptr<SharedBlock> CreateOnFile(const std::string& name,
                                                     const std::string& path, size_t size);
    // Opens the block another process created under the name, when it holds at least
    // min_size bytes; null otherwise.
    static std::unique_ptr<SharedBlock> Open(const std::string& name, size_t min_size);
    // Unmaps the block; the creator also removes the name, when it is still there.
    ~SharedBlock();
    SharedBlock(const SharedBlock&) = delete;
    SharedBlock& operator=(const SharedBlock&) = delete;

    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    // Takes the name away; whoever has the block mapped keeps using it.
    void RemoveName();
    // The creator keeps the name when the block goes (a block that outlives its creator,
    // found again by name; someone removes it later with Remove).
    void KeepName() { owns_name_ = false; }
    const std::string& name() const { return name_; }

    // Marks this process as a user of the block for as long as the object lives (a shared
    // lock on the named object that the system drops when the process ends, however it
    // ends). False when the mark cannot be made.
    bool HoldPresence();
    // Whether no process holds a presence mark on the named block (its users are all gone);
    // false when there is no such block or it cannot be checked.
    static bool Abandoned(const std::string& name);
    // Whether a block of that name exists.
    static bool Exists(const std::string& name);
    // Takes the name of a block away, whoever created it.
    static void Remove(const std::string& name);
    // The names of this user's blocks and events that begin with prefix, sorted.
    static std::vector<std::string> List(const std::string& prefix);

  private:
    SharedBlock(std::string name, std::string path, void* map, size_t map_size, uint8_t* data,
                size_t size, bool creator);

    std::string name_;
    std::string path_;
    void* map_;
    size_t map_size_;
    uint8_t* data_;
    size_t size_;
    bool owns_name_;
    int presence_fd_ = -1;
};

// The size of the memory pages as the platform reports it (0 when it does not).
size_t MemoryPageSize();

}  // namespace plat
