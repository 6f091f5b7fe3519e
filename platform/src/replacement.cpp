/*
 * Replaces a file by writing a new one beside it and renaming that over the target, so readers see
 * the old content or the new, not a mixture. BeginReplacement makes the new file, unnamed where
 * the system allows and otherwise under a hidden name; OpenReplacement gives out descriptors to
 * write it; CommitReplacement or AbandonReplacement ends it. The Replacement struct carries the
 * state between them: fd is open while one is under way, and temp_name is set only while a name
 * exists on disk to be removed.
 */
#include "platform/replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/files.h"
#include "platform/random.h"

namespace plat {
namespace {

constexpr int kNameTries = 100;

// Gives "." for a bare name and "/" for a file in the root, so the result can always be opened as
// a directory.
std::string DirectoryOf(const std::string& path) {
    size_t cut = path.rfind('/');
    if (cut == std::string::npos) return ".";
    if (cut == 0) return "/";
    return path.substr(0, cut);
}

std::string BaseOf(const std::string& path) {
    size_t cut = path.rfind('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// A name for the file aside that no user file will have: hidden, marked with random digits.
std::string AsideName(const std::string& target) {
    unsigned char bytes[4] = {};
    // Weak digits are enough here: a clash shows up as EEXIST and the callers try another name.
    if (!RandomBytes(bytes, sizeof bytes)) {
        auto v = static_cast<unsigned>(::getpid()) ^ static_cast<unsigned>(::time(nullptr));
        std::memcpy(bytes, &v, sizeof bytes);
    }
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02x%02x%02x%02x", bytes[0], bytes[1], bytes[2],
                  bytes[3]);
    std::string base = BaseOf(target);
    // With two dots, eight digits and ".part" the name is at most 215 bytes.
    if (base.size() > 200) base.resize(200);  // stay well inside NAME_MAX
    return DirectoryOf(target) + "/." + base + "." + digits + ".part";
}

std::string FdPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

int OpenRetry(const char* name, int flags, mode_t mode) {
    int fd;
    do {
        fd = ::open(name, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// The permissions a new file gets here: 0644 less the process's umask.
mode_t NewFileMode() {
    // Calling umask() would change the mask for the whole process while reading it, so the value
    // comes from /proc; 022 stands in if that can't be read. A mask of 027 gives 0640.
    mode_t mask = 022;
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[128];
        while (std::fgets(line, sizeof line, status) != nullptr) {
            unsigned value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value);
                break;
            }
        }
        std::fclose(status);
    }
    return 0644 & ~mask;
}

// An unnamed file in the directory that can still be reopened and named through /proc.
int CreateUnnamed(const std::string& directory) {
#ifdef O_TMPFILE
    // Mode 0600 keeps the content private until CommitReplacement sets the final permissions.
    int fd = OpenRetry(directory.c_str(), O_TMPFILE | O_RDWR, 0600);
    if (fd < 0) return -1;
    int again = OpenRetry(FdPath(fd).c_str(), O_RDONLY, 0);
    if (again < 0) {  // no /proc: the file could never be named
        ::close(fd);
        errno = EOPNOTSUPP;
        return -1;
    }
    ::close(again);
    return fd;
#else
    (void)directory;
    errno = EOPNOTSUPP;
    return -1;
#endif
}

// Errors by which kernels and filesystems refuse O_TMPFILE. ENOENT can also mean a missing
// directory; CreateNamed then fails with it too.
bool Unsupported(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOENT;
}

int CreateNamed(const std::string& target, std::string& name) {
    for (int i = 0; i < kNameTries; ++i) {
        name = AsideName(target);
        // O_EXCL makes sure the file is new, so nobody's existing file is opened or truncated.
        int fd = OpenRetry(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Copies through short reads and writes, keeps the first error in errno across the close, and
// rewinds the destination on success.
bool CopyContent(const std::string& from, int to) {
    int in = OpenRetry(from.c_str(), O_RDONLY, 0);
    if (in < 0) return false;
    char buffer[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(to, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok) break;
    }
    int saved = errno;
    ::close(in);
    errno = saved;
    return ok && ::lseek(to, 0, SEEK_SET) == 0;
}

}  // namespace

// Started means out holds an open new file. InPlace means the path is not a regular file that can
// be swapped, such as a device or a directory, and the caller should open it directly. Failed
// leaves the reason in errno.
ReplaceStart BeginReplacement(const char* path, bool keep_content, Replacement& out) {
    out = Replacement{};
    if (path == nullptr || *path == '\0') {
        errno = ENOENT;
        return ReplaceStart::Failed;
    }
    std::string target = path;
    struct stat st {};
    if (::lstat(path, &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            // Writing through a link replaces the file it points at and keeps the link.
            char* real = ::realpath(path, nullptr);
            if (real == nullptr) return ReplaceStart::InPlace;  // dangling: created as before
            target = real;
            std::free(real);
            if (::stat(target.c_str(), &st) != 0) return ReplaceStart::InPlace;
        }
        if (!S_ISREG(st.st_mode) || st.st_nlink == 0) return ReplaceStart::InPlace;
        out.target_existed = true;
        out.mode = st.st_mode & 07777;
        out.uid = st.st_uid;
        out.gid = st.st_gid;
    } else if (errno != ENOENT) {
        return ReplaceStart::Failed;
    } else {
        out.mode = NewFileMode();
    }
    out.target = target;

    // The new file must be in the target's directory, because link and rename don't cross
    // filesystems.
    int fd = CreateUnnamed(DirectoryOf(target));
    if (fd < 0 && Unsupported(errno)) fd = CreateNamed(target, out.temp_name);
    if (fd < 0) {
        out.temp_name.clear();
        return ReplaceStart::Failed;
    }
    out.fd = fd;
    if (keep_content && out.target_existed && !CopyContent(target, fd)) {
        int saved = errno;
        AbandonReplacement(out);
        errno = saved;
        return ReplaceStart::Failed;
    }
    return ReplaceStart::Started;
}

// Mode 1 reads, 2 empties the file first, 3 reads and writes, 4 starts at the end. Opening anew
// instead of duplicating r.fd gives each caller its own offset.
int32_t OpenReplacement(const Replacement& r, int mode) {
    if (r.fd < 0) return -1;
    int flags = mode == 1 ? O_RDONLY : O_RDWR;
    if (mode == 2) flags |= O_TRUNC;
    if (mode < 1 || mode > 4) return -1;
    int fd = r.temp_name.empty() ? OpenRetry(FdPath(r.fd).c_str(), flags, 0)
                                 : OpenRetry(r.temp_name.c_str(), flags | O_NOFOLLOW, 0);
    if (fd < 0) return -1;
    if (mode == 4 && ::lseek(fd, 0, SEEK_END) < 0) {
        ::close(fd);
        return -1;
    }
    return AdoptFd(fd);
}

int64_t ReplacementSize(const Replacement& r) {
    struct stat st {};
    if (r.fd < 0 || ::fstat(r.fd, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

int CommitReplacement(Replacement& r) {
    if (r.fd < 0) return EBADF;
    // The error is passed by value, read from errno before the cleanup can overwrite it.
    auto fail = [&r](int error) {
        AbandonReplacement(r);
        return error;
    };
    // The content must reach the disk before the rename, or a crash could leave the target name on
    // an incomplete file.
    if (::fsync(r.fd) != 0) return fail(errno);
    if (r.target_existed && ::geteuid() == 0) {
        (void)::fchown(r.fd, r.uid, r.gid);  // as the old file was; best effort
    }
    // Follows fchown, which may clear the set-user-ID and set-group-ID bits.
    if (::fchmod(r.fd, r.mode) != 0) return fail(errno);
    // linkat can't overwrite an existing file, so an unnamed file first gets a name aside and is
    // then renamed. AT_SYMLINK_FOLLOW is needed because the /proc entry is a symbolic link.
    if (r.temp_name.empty()) {
        std::string name;
        int result = -1;
        for (int i = 0; i < kNameTries; ++i) {
            name = AsideName(r.target);
            result =
                ::linkat(AT_FDCWD, FdPath(r.fd).c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
            if (result == 0 || errno != EEXIST) break;
        }
        if (result != 0) return fail(errno);
        // Recorded before the rename so that a failure there removes the name again.
        r.temp_name = name;
    }
    if (::rename(r.temp_name.c_str(), r.target.c_str()) != 0) return fail(errno);
    r.temp_name.clear();
    ::close(r.fd);
    r.fd = -1;
    return 0;
}

// An unnamed file vanishes with its last descriptor; a named one is unlinked. A second call does
// nothing.
void AbandonReplacement(Replacement& r) {
    if (r.fd >= 0) ::close(r.fd);
    r.fd = -1;
    if (!r.temp_name.empty()) ::unlink(r.temp_name.c_str());
    r.temp_name.clear();
}

}  // namespace plat
