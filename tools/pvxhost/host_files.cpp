/*
 * Serves the file callbacks with POSIX calls. Open gives out a handle that Read, Write, Close and
 * Seek turn back into a descriptor through Fd, while Delete, Size and Exists work on names. Each
 * callback first bumps one shared counter, which HostFileCalls reads.
 */
#include "host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <atomic>

namespace pvxhost {
namespace {

// Atomic because conversions may run on several threads at once.
std::atomic<uint64_t> g_calls{0};

// Host handles are file descriptors plus one, so that 0 never stands for a file.
int Fd(intptr_t handle) {
    return static_cast<int>(handle - 1);
}

intptr_t Open(const char* name, int32_t mode, int32_t tag) {
    ++g_calls;
    int flags;
    // Mode 1 needs an existing file, 2 empties it, 3 keeps its contents and 4 writes at its end.
    switch (mode) {
        case 1:
            flags = O_RDONLY;
            break;
        case 2:
            flags = O_RDWR | O_CREAT | O_TRUNC;
            break;
        case 3:
            flags = O_RDWR | O_CREAT;
            break;
        case 4:
            flags = O_RDWR | O_CREAT | O_APPEND;
            break;
        default:
            return -1;
    }
    mode_t perms = 0666;
    if (tag == 3 && mode == 2) {
        // Replaces the flags of mode 2: a file or symbolic link already under that name makes the
        // open fail instead of being truncated, and only the owner gets access.
        flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
        perms = 0600;
    }
    int fd = ::open(name, flags | O_CLOEXEC, perms);
    // Descriptor 0 becomes handle 1.
    return fd < 0 ? -1 : static_cast<intptr_t>(fd) + 1;
}

int32_t Read(intptr_t handle, void* buffer, int32_t count) {
    ++g_calls;
    ssize_t n;
    // Retries only when a signal interrupted the call before any data moved; a short count goes
    // back to the caller.
    do {
        n = ::read(Fd(handle), buffer, static_cast<size_t>(count));
    } while (n < 0 && errno == EINTR);
    return static_cast<int32_t>(n);
}

int32_t Write(intptr_t handle, const void* buffer, int32_t count) {
    ++g_calls;
    ssize_t n;
    do {
        n = ::write(Fd(handle), buffer, static_cast<size_t>(count));
    } while (n < 0 && errno == EINTR);
    return static_cast<int32_t>(n);
}

int32_t Close(intptr_t handle) {
    ++g_calls;
    return ::close(Fd(handle));
}

int32_t Seek(intptr_t handle, int32_t offset, int32_t origin) {
    ++g_calls;
    int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
    off_t pos = ::lseek(Fd(handle), offset, whence);
    // The result has 32 bits, so a position above 2147483647 is answered with -1.
    return pos < 0 || pos > INT32_MAX ? -1 : static_cast<int32_t>(pos);
}

int32_t Delete(const char* name) {
    ++g_calls;
    return ::unlink(name);
}

int32_t Size(const char* name) {
    ++g_calls;
    struct stat st {};
    // A name that stat cannot resolve gives 0, just as an empty file does.
    return ::stat(name, &st) == 0 ? static_cast<int32_t>(st.st_size) : 0;
}

int32_t Exists(const char* name, int32_t) {
    ++g_calls;
    struct stat st {};
    // Zero means that the file exists.
    return ::stat(name, &st) == 0 ? 0 : 1;
}

}  // namespace

const PvxCallback* HostFileTable() {
    // A callback's position is its slot number, so the order must not change.
    static const PvxCallback table[] = {reinterpret_cast<PvxCallback>(&Open),
                                        reinterpret_cast<PvxCallback>(&Read),
                                        reinterpret_cast<PvxCallback>(&Write),
                                        reinterpret_cast<PvxCallback>(&Close),
                                        reinterpret_cast<PvxCallback>(&Seek),
                                        reinterpret_cast<PvxCallback>(&Delete),
                                        reinterpret_cast<PvxCallback>(&Size),
                                        reinterpret_cast<PvxCallback>(&Exists),
                                        nullptr};
    return table;
}

uint64_t HostFileCalls() {
    return g_calls.load();
}

}  // namespace pvxhost
