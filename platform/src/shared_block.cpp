/*
 * Provides named blocks of memory shared between processes, kept either in a shared-memory object
 * or in a regular file that the object names. The object starts with a Descriptor, which Open
 * reads to learn the kind and size before it maps the data. The creating side owns the name and
 * removes it at the latest in its destructor. The object also carries a file lock: HoldPresence
 * takes it shared, and Abandoned probes it to learn whether a user is left.
 */
#include "platform/shared_block.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "shm_object.h"

namespace plat {
namespace {

constexpr char kMagic[8] = {'V', 'L', 'S', 'H', 'B', 'L', 'K', '1'};
// These values are stored in the object and read by other processes, so renumbering them breaks
// blocks already there.
enum class Kind : uint32_t { Memory = 1, File = 2 };

// The first page of the named object says what the block is; a memory block's bytes follow
// it in the same object.
struct Descriptor {
    char magic[8];
    uint32_t kind;
    uint32_t reserved;
    // Counts the data alone, without the descriptor in front of it.
    uint64_t size;
    // Filled for file blocks only.
    char path[PATH_MAX];
};

// With 4096-byte pages, 4120 bytes become (4120 + 4095) / 4096 * 4096 = 8192.
size_t RoundUp(size_t n, size_t page) {
    return (n + page - 1) / page * page;
}

// The span is not stored in the block: Create and Open each work it out and must agree, or the
// data would start at different places.
size_t DescriptorSpan() {
    size_t page = MemoryPageSize();
    return RoundUp(sizeof(Descriptor), page == 0 ? 4096 : page);
}

// Maps size bytes of the file at path when it is a regular file of ours holding that many.
void* MapFile(const char* path, size_t size) {
    int fd = ::open(path, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    void* address = nullptr;
    // The checks run on the open descriptor, not on the path, so they hold for the very file that
    // gets mapped.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        st.st_size >= 0 && static_cast<size_t>(st.st_size) >= size) {
        address = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (address == MAP_FAILED) address = nullptr;
    }
    ::close(fd);
    return address;
}

}  // namespace

size_t MemoryPageSize() {
    long page = ::sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<size_t>(page) : 0;
}

std::unique_ptr<SharedBlock> SharedBlock::Create(const std::string& name, size_t size) {
    std::string path = detail::ShmPath(name);
    const size_t span = DescriptorSpan();
    // Open has the same upper bound, so no block is made that it would refuse as too large.
    if (size == 0 || size > (size_t{1} << 40)) return nullptr;
    // Null also covers a bad name, which gives an empty path, and a name already taken.
    void* map = detail::ShmCreate(path, span + size);
    if (map == nullptr) return nullptr;
    auto* d = static_cast<Descriptor*>(map);
    std::memcpy(d->magic, kMagic, sizeof kMagic);
    d->kind = static_cast<uint32_t>(Kind::Memory);
    d->size = size;
    // The mapping starts at the descriptor and the data a span later; the destructor needs the
    // former with its full length.
    return std::unique_ptr<SharedBlock>(new SharedBlock(
        name, path, map, span + size, static_cast<uint8_t*>(map) + span, size, true));
}

std::unique_ptr<SharedBlock> SharedBlock::CreateOnFile(const std::string& name,
                                                       const std::string& file, size_t size) {
    std::string path = detail::ShmPath(name);
    if (size == 0 || file.empty() || file.size() >= PATH_MAX) return nullptr;
    // The file is mapped first, so one that is missing or too short fails before the name appears.
    void* data = MapFile(file.c_str(), size);
    if (data == nullptr) return nullptr;
    void* map = detail::ShmCreate(path, sizeof(Descriptor));
    if (map == nullptr) {
        ::munmap(data, size);
        return nullptr;
    }
    auto* d = static_cast<Descriptor*>(map);
    std::memcpy(d->magic, kMagic, sizeof kMagic);
    d->kind = static_cast<uint32_t>(Kind::File);
    d->size = size;
    // The extra byte is the NUL; the length check above leaves room for it.
    std::memcpy(d->path, file.c_str(), file.size() + 1);
    // The descriptor is only needed by those who open the block; this side keeps the data.
    detail::ShmUnmap(map, sizeof(Descriptor));
    return std::unique_ptr<SharedBlock>(
        new SharedBlock(name, path, data, size, static_cast<uint8_t*>(data), size, true));
}

std::unique_ptr<SharedBlock> SharedBlock::Open(const std::string& name, size_t min_size) {
    std::string path = detail::ShmPath(name);
    // The full size is unknown until the descriptor is read, so only that much is mapped at first.
    void* map = detail::ShmOpen(path, sizeof(Descriptor));
    if (map == nullptr) return nullptr;
    Descriptor d;
    // The checks and the later use work on one private copy, so a write by another process in
    // between cannot change a checked value.
    std::memcpy(&d, map, sizeof d);
    detail::ShmUnmap(map, sizeof(Descriptor));
    // Whatever the object holds is checked before it is believed.
    d.path[sizeof d.path - 1] = '\0';
    if (std::memcmp(d.magic, kMagic, sizeof kMagic) != 0 || d.size < min_size ||
        d.size > (uint64_t{1} << 40)) {
        return nullptr;
    }
    const auto size = static_cast<size_t>(d.size);
    if (d.kind == static_cast<uint32_t>(Kind::Memory)) {
        const size_t span = DescriptorSpan();
        // This fails when the object is shorter than its descriptor claims.
        void* whole = detail::ShmOpen(path, span + size);
        if (whole == nullptr) return nullptr;
        return std::unique_ptr<SharedBlock>(new SharedBlock(
            name, path, whole, span + size, static_cast<uint8_t*>(whole) + span, size, false));
    }
    // A relative path would depend on the working directory of whoever opens the block.
    if (d.kind != static_cast<uint32_t>(Kind::File) || d.path[0] != '/') return nullptr;
    void* data = MapFile(d.path, size);
    if (data == nullptr) return nullptr;
    return std::unique_ptr<SharedBlock>(
        new SharedBlock(name, path, data, size, static_cast<uint8_t*>(data), size, false));
}

SharedBlock::SharedBlock(std::string name, std::string path, void* map, size_t map_size,
                         uint8_t* data, size_t size, bool creator)
    : name_(std::move(name)),
      path_(std::move(path)),
      map_(map),
      map_size_(map_size),
      data_(data),
      size_(size),
      owns_name_(creator) {}

SharedBlock::~SharedBlock() {
    // The name goes before the presence mark: the other way round, Abandoned could report a block
    // whose owner is still closing it.
    RemoveName();
    if (presence_fd_ >= 0) ::close(presence_fd_);
    detail::ShmUnmap(map_, map_size_);
}

// The lock lasts as long as presence_fd_ stays open, so the kernel also drops it when a process
// dies without running the destructor.
bool SharedBlock::HoldPresence() {
    if (presence_fd_ >= 0) return true;
    int fd = detail::ShmOpenDescriptor(path_);
    if (fd < 0) return false;
    int r;
    do {
        r = ::flock(fd, LOCK_SH);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        ::close(fd);
        return false;
    }
    presence_fd_ = fd;
    return true;
}

// A missing object counts as not abandoned, while one whose users never called HoldPresence counts
// as abandoned. Closing the descriptor gives the probe's lock back, so the answer holds only for
// that moment.
bool SharedBlock::Abandoned(const std::string& name) {
    int fd = detail::ShmOpenDescriptor(detail::ShmPath(name));
    if (fd < 0) return false;
    // Only when no user holds its shared mark can this exclusive one be had.
    bool abandoned = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return abandoned;
}

bool SharedBlock::Exists(const std::string& name) {
    int fd = detail::ShmOpenDescriptor(detail::ShmPath(name));
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

void SharedBlock::Remove(const std::string& name) {
    detail::ShmRemove(detail::ShmPath(name));
}

std::vector<std::string> SharedBlock::List(const std::string& prefix) {
    return detail::ShmList(prefix);
}

void SharedBlock::RemoveName() {
    if (!owns_name_) return;
    // Cleared so that a later call, such as the destructor's, cannot remove a new object that has
    // since taken the name.
    owns_name_ = false;
    detail::ShmRemove(path_);
}

}  // namespace plat
