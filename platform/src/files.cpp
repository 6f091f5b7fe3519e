/*
 * Gives callers integer file handles over POSIX descriptors, a handle being the descriptor plus
 * kFileHandleBase. The opening calls go through OpenRetry and then ToHandle; reading, writing,
 * seeking and closing turn the handle back with ToFd and fail on one below the base. The functions
 * at the end work on path names and need no handle.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdio>

namespace plat {
namespace {

int32_t ToHandle(int fd) {
    if (fd < 0) return -1;
    // A descriptor whose handle would overflow int32_t is closed here, since the caller gets just
    // -1 and could not close it.
    if (fd > INT32_MAX - kFileHandleBase) {
        ::close(fd);
        return -1;
    }
    return fd + kFileHandleBase;
}

int ToFd(int32_t handle) {
    return handle >= kFileHandleBase ? handle - kFileHandleBase : -1;
}

int OpenRetry(const char* name, int flags, mode_t mode) {
    if (name == nullptr) return -1;
    int fd;
    do {
        fd = ::open(name, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

int32_t lopen_read(const char* name) {
    return ToHandle(OpenRetry(name, O_RDONLY, 0));
}

int32_t lopen_readwrite(const char* name, bool no_follow) {
    return ToHandle(OpenRetry(name, O_RDWR | (no_follow ? O_NOFOLLOW : 0), 0));
}

int32_t lcreat(const char* name, CreateKind kind) {
    if (kind == CreateKind::Exclusive) {
        // O_EXCL makes an existing name fail instead of being emptied, and mode 0600 keeps the new
        // file to its owner.
        return ToHandle(OpenRetry(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600));
    }
    return ToHandle(OpenRetry(name, O_RDWR | O_CREAT | O_TRUNC, 0666));
}

int32_t AdoptFd(int fd) {
    return ToHandle(fd);
}

int32_t lread(int32_t handle, void* buffer, int32_t count) {
    int fd = ToFd(handle);
    if (fd < 0 || count < 0 || (buffer == nullptr && count > 0)) return -1;
    auto* p = static_cast<char*>(buffer);
    int32_t done = 0;
    // read may deliver less than asked, so it is repeated up to count bytes or end of file: 100
    // wanted, with 60 and then 0 delivered, returns 60.
    while (done < count) {
        ssize_t n = ::read(fd, p + done, static_cast<size_t>(count - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            // Bytes already in the buffer are reported instead of the error.
            return done > 0 ? done : -1;
        }
        if (n == 0) break;
        done += static_cast<int32_t>(n);
    }
    return done;
}

int32_t lwrite(int32_t handle, const void* buffer, int32_t count) {
    int fd = ToFd(handle);
    if (fd < 0 || count < 0 || (buffer == nullptr && count > 0)) return -1;
    auto* p = static_cast<const char*>(buffer);
    int32_t done = 0;
    while (done < count) {
        ssize_t n = ::write(fd, p + done, static_cast<size_t>(count - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            if (done > 0) return done;
            // A full disk or quota with nothing written returns 0, not -1, so callers must compare
            // the result with count.
            return (errno == ENOSPC || errno == EDQUOT) ? 0 : -1;
        }
        if (n == 0) break;
        done += static_cast<int32_t>(n);
    }
    return done;
}

int64_t llseek(int32_t handle, int64_t offset, int32_t origin) {
    int fd = ToFd(handle);
    int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : -1;
    if (fd < 0 || whence < 0) return -1;
    off_t pos = ::lseek(fd, static_cast<off_t>(offset), whence);
    return pos < 0 ? -1 : static_cast<int64_t>(pos);
}

int32_t lclose(int32_t handle) {
    int fd = ToFd(handle);
    if (fd < 0) return -1;
    // Not repeated on EINTR: Linux has released the descriptor by then, and its number may already
    // belong to another open file.
    return ::close(fd) == 0 ? 0 : -1;
}

bool FileExists(const char* name) {
    struct stat st {};
    return name != nullptr && *name != '\0' && ::stat(name, &st) == 0;
}

int64_t FileSize(const char* name) {
    struct stat st {};
    if (name == nullptr || ::stat(name, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<int64_t>(st.st_size);
}

bool DeleteFile(const char* name) {
    return name != nullptr && ::unlink(name) == 0;
}

bool MoveFile(const char* from, const char* to) {
    return from != nullptr && to != nullptr && ::rename(from, to) == 0;
}

}  // namespace plat
