/*
 * Shares a named memory object between processes and lets it grow without moving. Create or Open
 * maps the whole reserve at once, so Grow just lengthens the object behind the mapping and the
 * data address stays valid. Processes that call HoldPresence keep a shared file lock, which
 * Abandoned probes by trying for an exclusive one. The GrowableBlock owns its descriptors and
 * mapping, but its destructor leaves the name in place; Remove is a separate call.
 */
#include "platform/growable_block.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "shm_object.h"

namespace plat {
namespace {

int Truncate(int fd, size_t size) {
    int r;
    do {
        r = ::ftruncate(fd, static_cast<off_t>(size));
    } while (r != 0 && errno == EINTR);
    return r;
}

// Reserves the whole span in one shared mapping of the object: pages behind the object's end
// exist only once the object is lengthened.
uint8_t* MapReserve(int fd, size_t reserve) {
    // Touching a page wholly past the object's end raises SIGBUS, so users must stay within
    // CurrentSize.
    void* a = ::mmap(nullptr, reserve, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_NORESERVE, fd, 0);
    return a == MAP_FAILED ? nullptr : static_cast<uint8_t*>(a);
}

}  // namespace

GrowableBlock::GrowableBlock(int fd, uint8_t* data, size_t reserve)
    : fd_(fd), data_(data), reserve_(reserve) {}

GrowableBlock::~GrowableBlock() {
    if (presence_fd_ >= 0) ::close(presence_fd_);
    ::munmap(data_, reserve_);
    ::close(fd_);
}

std::unique_ptr<GrowableBlock> GrowableBlock::Create(const std::string& name, size_t size,
                                                     size_t reserve) {
    const std::string path = detail::ShmPath(name);
    if (path.empty() || size == 0 || size > reserve || reserve > (size_t{1} << 36)) return nullptr;
    const int fd =
        ::shm_open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    uint8_t* data = Truncate(fd, size) == 0 ? MapReserve(fd, reserve) : nullptr;
    // O_EXCL means this call created the name, so a failed set-up also removes it.
    if (data == nullptr) {
        ::close(fd);
        ::shm_unlink(path.c_str());
        return nullptr;
    }
    return std::unique_ptr<GrowableBlock>(new GrowableBlock(fd, data, reserve));
}

std::unique_ptr<GrowableBlock> GrowableBlock::Open(const std::string& name, size_t reserve) {
    const std::string path = detail::ShmPath(name);
    if (path.empty() || reserve == 0 || reserve > (size_t{1} << 36)) return nullptr;
    const int fd = ::shm_open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    struct stat st {};
    uint8_t* data = nullptr;
    // The object must belong to this user, have some content and fit in reserve; the tail of a
    // larger one would lie outside the mapping.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        st.st_size > 0 && static_cast<size_t>(st.st_size) <= reserve)
        data = MapReserve(fd, reserve);
    if (data == nullptr) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<GrowableBlock>(new GrowableBlock(fd, data, reserve));
}

bool GrowableBlock::Grow(size_t size) {
    if (size > reserve_) return false;
    // A smaller request succeeds without shrinking: at 64 KiB, asking for 32 KiB changes nothing,
    // while 128 KiB lengthens the object if the reserve allows.
    if (size <= CurrentSize()) return true;
    return Truncate(fd_, size) == 0;
}

size_t GrowableBlock::CurrentSize() const {
    // The size is asked of the system, not remembered, because another process may have grown the
    // object.
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || st.st_size < 0) return 0;
    return static_cast<size_t>(st.st_size);
}

bool GrowableBlock::HoldPresence() {
    // Repeated calls keep the lock already held.
    if (presence_fd_ >= 0) return true;
    const int fd = ::dup(fd_);
    if (fd < 0) return false;
    // A lock on a descriptor of its own, so that it lasts exactly as long as this object.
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

bool GrowableBlock::Abandoned(const std::string& name) {
    const int fd = detail::ShmOpenDescriptor(detail::ShmPath(name));
    if (fd < 0) return false;
    // The exclusive lock is refused while a presence lock exists, and LOCK_NB turns that into an
    // immediate false. Closing the descriptor drops the probe's own lock. A block on which nobody
    // called HoldPresence also counts as abandoned.
    const bool abandoned = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return abandoned;
}

bool GrowableBlock::Exists(const std::string& name) {
    const int fd = detail::ShmOpenDescriptor(detail::ShmPath(name));
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

void GrowableBlock::Remove(const std::string& name) {
    detail::ShmRemove(detail::ShmPath(name));
}

}  // namespace plat
