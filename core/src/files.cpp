// Files of the core's callers, temporary files in a private directory, and attachments.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "bytes.h"
#include "environment.h"
#include "notes_store.h"
#include "object_table.h"
#include "platform/random.h"
#include "platform/temp_dir.h"
#include "text_util.h"
#include "vlcore/database.h"
#include "vlcore/items.h"
#include "vlcore/memory.h"
#include "vlcore/status.h"

namespace vlcore {
namespace {

// 64 MiB, or 67108864 bytes, of file content; CoreAttachFile holds all of it in memory.
constexpr size_t kMaxAttachment = 64u << 20;

// Owns one descriptor, with -1 for none, and closes it when the last shared pointer to it goes.
struct File {
    ~File() {
        if (fd >= 0) ::close(fd);
    }
    int fd = -1;
};

ObjectTable<File>& Files() {
    static ObjectTable<File> table(HandleKind::File);
    return table;
}

// Guards g_temp_dir, which is empty as long as no private directory exists.
std::mutex g_temp_mutex;
std::string g_temp_dir;

// The process's private directory for temporary files, made on first use.
std::string PrivateTempDirectory() {
    std::lock_guard<std::mutex> lock(g_temp_mutex);
    if (!g_temp_dir.empty()) return g_temp_dir;
    std::string pattern = plat::TempDirectory() + "vlcore-XXXXXX";
    // mkdtemp replaces the X's in the pattern itself and gives only the owner access. On failure
    // g_temp_dir stays empty, so the next call tries again.
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    g_temp_dir = pattern;
    return g_temp_dir;
}

// Turns four random bytes into eight hex digits, such as 0A FF 00 1C into "0AFF001C"; the ninth
// character of text is the closing zero.
std::string RandomPart() {
    uint8_t bytes[4];
    if (!plat::RandomBytes(bytes, sizeof bytes)) return {};
    char text[9];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X", bytes[0], bytes[1], bytes[2], bytes[3]);
    return text;
}

// A prefix or extension must not lead out of the chosen directory, so "/" and ".." are refused,
// and so is a zero byte, which would end the path early.
bool SafeNamePart(const std::string& s) {
    return s.find('/') == std::string::npos && s.find('\0') == std::string::npos &&
           s.find("..") == std::string::npos && s.size() <= 64;
}

std::shared_ptr<File> FileOf(CoreFile f) {
    return Files().Get(f);
}

}  // namespace

void TermTempFiles() {
    // The handles are gathered first, so that the table is not changed while ForEach walks it.
    std::vector<uint32_t> handles;
    Files().ForEach([&](uint32_t h, const auto&) { handles.push_back(h); });
    for (uint32_t h : handles)
        Files().Remove(h);
    std::lock_guard<std::mutex> lock(g_temp_mutex);
    if (g_temp_dir.empty()) return;
    // What callers left in the private directory goes with it.
    if (DIR* d = ::opendir(g_temp_dir.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            ::unlinkat(::dirfd(d), e->d_name, 0);
        }
        ::closedir(d);
    }
    ::rmdir(g_temp_dir.c_str());
    // Forgetting the name lets a later PrivateTempDirectory make a new directory.
    g_temp_dir.clear();
}

}  // namespace vlcore

using namespace vlcore;

VLCORE_API CoreStatus CoreFileOpen(const char* path, uint16_t mode, CoreFile* file) {
    if (path == nullptr || file == nullptr) return CORE_ERR_BAD_ARGUMENT;
    *file = 0;
    // Keeps the descriptor from passing to programs this process starts with exec.
    int flags = O_CLOEXEC;
    switch (mode) {
        case CORE_FILE_READ:
            flags |= O_RDONLY;
            break;
        case CORE_FILE_READ_WRITE:
            flags |= O_RDWR;
            break;
        case CORE_FILE_CREATE:
            // O_EXCL makes an existing name fail with EEXIST instead of opening it.
            // CoreTempFileCreate relies on that to notice a name already in use.
            flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
            break;
        default:
            return CORE_ERR_BAD_ARGUMENT;
    }
    auto f = std::make_shared<File>();
    // The mode 0600 matters only for a created file: its owner alone can read and write it.
    f->fd = ::open(path, flags, 0600);
    if (f->fd < 0) {
        if (errno == ENOENT) return CORE_ERR_NO_SUCH_FILE;
        if (errno == EEXIST) return CORE_ERR_ALREADY_EXISTS;
        return CORE_ERR_FILE;
    }
    *file = Files().Add(f);
    return CORE_NOERROR;
}

// Repeats short reads until the count is reached or the file ends. Reaching the end is no error,
// so the caller has to compare *read with what it asked for. After an error *read is 0, even if
// some bytes have reached the buffer.
VLCORE_API CoreStatus CoreFileRead(CoreFile file, void* buffer, uint16_t count, uint16_t* read) {
    if (read != nullptr) *read = 0;
    auto f = FileOf(file);
    if (f == nullptr) return CORE_ERR_BAD_HANDLE;
    if (buffer == nullptr) return CORE_ERR_BAD_ARGUMENT;
    // A larger request is cut without an error: asking for 40000 bytes gives at most 32767.
    if (count > 0x7FFF) count = 0x7FFF;
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::read(f->fd, static_cast<char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return CORE_ERR_FILE;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    if (read != nullptr) *read = static_cast<uint16_t>(done);
    return CORE_NOERROR;
}

// The result has 32 bits, so a file of 4 GiB or more is reported as 0xFFFFFFFF.
VLCORE_API CoreStatus CoreFileSize(CoreFile file, uint32_t* size) {
    if (size != nullptr) *size = 0;
    auto f = FileOf(file);
    if (f == nullptr) return CORE_ERR_BAD_HANDLE;
    if (size == nullptr) return CORE_ERR_BAD_ARGUMENT;
    struct stat st {};
    if (::fstat(f->fd, &st) != 0) return CORE_ERR_FILE;
    *size = st.st_size > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
    return CORE_NOERROR;
}

// Returns a new block with the file size in its first 4 bytes and the modification time, in
// nanoseconds since 1970, at CORE_FILE_INFO_TIME. A time of 2 seconds and 5 nanoseconds is stored
// as 2000000005. The caller gets the handle unlocked.
VLCORE_API CoreStatus CoreFileInfo(const char* path, CoreHandle* info) {
    if (info == nullptr) return CORE_ERR_BAD_ARGUMENT;
    *info = 0;
    if (path == nullptr) return CORE_ERR_BAD_ARGUMENT;
    struct stat st {};
    if (::stat(path, &st) != 0) return errno == ENOENT ? CORE_ERR_NO_SUCH_FILE : CORE_ERR_FILE;
    uint8_t block[CORE_FILE_INFO_SIZE] = {};
    const uint32_t size =
        st.st_size > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
    std::memcpy(block, &size, 4);
    const int64_t stamp =
        static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    std::memcpy(block + CORE_FILE_INFO_TIME, &stamp, 8);
    const CoreStatus s = CoreHandleAlloc(0, CORE_FILE_INFO_SIZE, info);
    if (s != CORE_NOERROR) return s;
    std::memcpy(CoreHandleLock(*info), block, sizeof block);
    CoreHandleUnlock(*info);
    return CORE_NOERROR;
}

// Goes on after short writes until everything is written. When it fails, part of the data may
// already be in the file and the position has moved with it.
VLCORE_API CoreStatus CoreFileWrite(CoreFile file, const void* buffer, uint32_t size) {
    auto f = FileOf(file);
    if (f == nullptr) return CORE_ERR_BAD_HANDLE;
    if (buffer == nullptr && size != 0) return CORE_ERR_BAD_ARGUMENT;
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(f->fd, static_cast<const char*>(buffer) + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return CORE_ERR_FILE;
        done += static_cast<size_t>(n);
    }
    return CORE_NOERROR;
}

VLCORE_API CoreStatus CoreFileSeek(CoreFile file, int32_t offset, uint16_t origin) {
    auto f = FileOf(file);
    if (f == nullptr) return CORE_ERR_BAD_HANDLE;
    // Origin 0 counts from the start, 1 from the current position and 2 from the end; -1 marks
    // other values as bad arguments.
    int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : -1;
    if (whence < 0) return CORE_ERR_BAD_ARGUMENT;
    return ::lseek(f->fd, offset, whence) < 0 ? CORE_ERR_FILE : CORE_NOERROR;
}

VLCORE_API CoreStatus CoreFileClose(CoreFile file) {
    auto f = Files().Remove(file);
    if (f == nullptr) return CORE_ERR_BAD_HANDLE;
    int fd = f->fd;
    // The descriptor is taken out before it is closed, or the destructor would close the same
    // number again, which by then could belong to another file.
    f->fd = -1;
    return ::close(fd) == 0 ? CORE_NOERROR : CORE_ERR_FILE;
}

VLCORE_API CoreStatus CoreFileDelete(const char* path) {
    if (path == nullptr) return CORE_ERR_BAD_ARGUMENT;
    if (::unlink(path) == 0) return CORE_NOERROR;
    return errno == ENOENT ? CORE_ERR_NO_SUCH_FILE : CORE_ERR_FILE;
}

// Creates a file under a random name and returns it open, together with its path. Without a
// directory it goes into the private one, which TermTempFiles empties; a file in a directory the
// caller names is left for the caller to delete.
VLCORE_API CoreStatus CoreTempFileCreate(const char* directory, const char* prefix,
                                         const char* extension, char* path, uint16_t size,
                                         CoreFile* file) {
    if (path == nullptr || file == nullptr || size == 0) return CORE_ERR_BAD_ARGUMENT;
    *file = 0;
    path[0] = '\0';
    std::string dir = directory != nullptr && directory[0] != '\0'
                          ? std::string(directory, BoundedLength(directory, 4096))
                          : PrivateTempDirectory();
    if (dir.empty()) return CORE_ERR_FILE;
    // Up to 65 bytes are read so that an overlong part shows as 65 and is refused by SafeNamePart,
    // not quietly shortened to 64.
    std::string pre = prefix == nullptr ? "" : std::string(prefix, BoundedLength(prefix, 65));
    std::string ext =
        extension == nullptr ? "" : std::string(extension, BoundedLength(extension, 65));
    if (!SafeNamePart(pre) || !SafeNamePart(ext)) return CORE_ERR_BAD_ARGUMENT;
    // "tmp" and ".tmp" give the same name, and an empty extension adds no dot.
    if (!ext.empty() && ext[0] != '.') ext = "." + ext;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = dir;
        name += '/';
        name += pre;
        name += RandomPart();
        name += ext;
        // Checked before the file is created, so no file is left behind whose path does not fit
        // the caller's buffer.
        if (name.size() + 1 > size) return CORE_ERR_BAD_ARGUMENT;
        CoreStatus status = CoreFileOpen(name.c_str(), CORE_FILE_CREATE, file);
        // Only a name already in use is worth another try with new random digits; other errors end
        // the call.
        if (status == CORE_ERR_ALREADY_EXISTS) continue;
        if (status != CORE_NOERROR) return status;
        CopyCut(path, size, name);
        return CORE_NOERROR;
    }
    return CORE_ERR_FILE;
}

// Reads the whole file into memory and adds it to the open note as a new item. The note is touched
// only in the last step, so a failed read leaves it as it was. An item of the same name is not
// replaced.
VLCORE_API CoreStatus CoreAttachFile(CoreNote note, const char* item_name, uint16_t name_length,
                                     const char* path, const char* attachment_name,
                                     uint16_t flags) {
    (void)flags;
    auto n = NoteOf(note);
    if (n == nullptr) return CORE_ERR_BAD_HANDLE;
    if (path == nullptr || item_name == nullptr) return CORE_ERR_BAD_ARGUMENT;
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? CORE_ERR_NO_SUCH_FILE : CORE_ERR_FILE;
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ::close(fd);
            return CORE_ERR_FILE;
        }
        if (got == 0) break;
        // Tested before the bytes are added: a file of exactly 64 MiB is accepted, and one byte
        // more is refused.
        if (bytes.size() + static_cast<size_t>(got) > kMaxAttachment) {
            ::close(fd);
            return CORE_ERR_TOO_LARGE;
        }
        bytes.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    std::string name = attachment_name != nullptr && attachment_name[0] != '\0'
                           ? std::string(attachment_name, BoundedLength(attachment_name, 255))
                           : std::string(CorePathFileName(path, nullptr));
    Item item;
    item.name.assign(item_name, BoundedLength(item_name, name_length));
    item.type = CORE_TYPE_ATTACHMENT;
    item.flags = 0;
    // The name's length comes first, so a reader can tell where the name ends and the content
    // begins. "a.txt" with 10 bytes of content makes a value of 2 + 5 + 10 = 17 bytes.
    Append16(item.value, static_cast<uint16_t>(name.size()));
    item.value += name;
    item.value += bytes;
    n->items.push_back(std::move(item));
    return CORE_NOERROR;
}

VLCORE_API CoreStatus CoreAttachNameFix(const char* path, const char* new_name, uint16_t flags) {
    (void)path;
    (void)flags;
    if (new_name == nullptr) return CORE_ERR_BAD_ARGUMENT;
    // The bound is one more than the 255 bytes allowed, so a longer name counts as 256 and is
    // refused.
    size_t n = BoundedLength(new_name, 256);
    if (n == 0 || n > 255) return CORE_ERR_BAD_ARGUMENT;
    return CORE_NOERROR;
}
