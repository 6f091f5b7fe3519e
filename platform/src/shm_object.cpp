/*
 * Creates, opens, lists and removes the shared-memory objects that carry this program's prefix.
 * Paths come from ShmPath, whose empty result for a bad name needs no check by callers: the other
 * functions take it as a failure or do nothing. Mappings outlive both the descriptor, closed as
 * soon as they are made, and the name.
 */
#include "shm_object.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace plat::detail {
namespace {

// With the 8 characters of the prefix, a path stays at 208 or less, below the 255 Linux allows for
// a file name.
constexpr size_t kMaxNameLength = 200;
constexpr const char* kPrefix = "/vorlin-";

// A slash is refused, so a name cannot point into another directory.
bool NameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' ||
           c == '.' || c == '_' || c == '-';
}

void* MapFd(int fd, size_t size) {
    void* address = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return address == MAP_FAILED ? nullptr : address;
}

}  // namespace

std::string ShmPath(const std::string& name) {
    if (name.empty() || name.size() > kMaxNameLength) return {};
    for (char c : name) {
        if (!NameCharacter(c)) return {};
    }
    return kPrefix + name;
}

void* ShmCreate(const std::string& path, size_t size) {
    if (path.empty() || size == 0) return nullptr;
    int fd = ::shm_open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    void* address = nullptr;
    int sized;
    do {
        // A new object has length 0; growing it supplies the zero bytes that callers rely on.
        sized = ::ftruncate(fd, static_cast<off_t>(size));
    } while (sized != 0 && errno == EINTR);
    if (sized == 0) address = MapFd(fd, size);
    ::close(fd);
    // Creation was exclusive, so the name removed here is the one just made, and a retry does not
    // find it taken.
    if (address == nullptr) ::shm_unlink(path.c_str());
    return address;
}

// The size may be less than the object holds: SharedBlock::Open first maps just the descriptor.
void* ShmOpen(const std::string& path, size_t size) {
    if (path.empty() || size == 0) return nullptr;
    int fd = ::shm_open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    struct stat st {};
    void* address = nullptr;
    // Only an object of our own user, and only as much as it really holds: a short object
    // would fault on the first access behind its end.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        st.st_size >= 0 && static_cast<size_t>(st.st_size) >= size) {
        address = MapFd(fd, size);
    }
    ::close(fd);
    return address;
}

// The size must be the one that was mapped, or part of the mapping stays behind.
void ShmUnmap(void* address, size_t size) {
    if (address != nullptr) ::munmap(address, size);
}

void ShmRemove(const std::string& path) {
    if (!path.empty()) ::shm_unlink(path.c_str());
}

// Read access is enough for flock and for a test of existence. The size is not checked here.
int ShmOpenDescriptor(const std::string& path) {
    if (path.empty()) return -1;
    int fd = ::shm_open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::vector<std::string> ShmList(const std::string& prefix) {
    // The objects live as files of /dev/shm on this platform.
    std::vector<std::string> names;
    DIR* dir = ::opendir("/dev/shm");
    if (dir == nullptr) return names;
    // Directory entries lack the leading slash, so prefix ab is sought as vorlin-ab.
    const std::string full = std::string(kPrefix + 1) + prefix;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, full.c_str(), full.size()) != 0) continue;
        std::string path = std::string("/") + entry->d_name;
        // Opening each entry drops objects of other users and those removed since the directory
        // was read.
        int fd = ShmOpenDescriptor(path);
        if (fd < 0) continue;
        ::close(fd);
        names.emplace_back(entry->d_name + std::strlen(kPrefix + 1));
    }
    ::closedir(dir);
    // readdir returns entries in no set order.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace plat::detail
