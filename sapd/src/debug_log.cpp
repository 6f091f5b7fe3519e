#include "debug_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/temp_dir.h"

namespace sapd {
namespace {

constexpr const char* kLogName = "vsapdmn.log";
// The room the temporary directory's path has, as it always had.
constexpr size_t kTempPathRoom = 256;

}  // namespace

DebugLog::~DebugLog() {
    Close();
}

void DebugLog::Close() {
    std::lock_guard<std::mutex> hold(lock_);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool DebugLog::OpenOnce() {
    if (tried_) return fd_ >= 0;
    tried_ = true;
    std::string dir = plat::TempDirectory();
    if (dir.empty() || dir.size() + 1 > kTempPathRoom) return false;
    const std::string path = dir + kLogName;
    // A link put in the log's place is not followed, and a name that is not a regular file of
    // ours alone (a pipe, a device, another user's file, a hard link to some other file of
    // ours) is left as it is: nothing is logged then.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        st.st_nlink != 1 || ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return false;
    }
    ::fchmod(fd, 0600);
    ::fcntl(fd, F_SETFL, 0);
    fd_ = fd;
    return true;
}

void DebugLog::Write(const char* prefix, const std::string& text) {
    std::string line = prefix;
    line += ">\t ";
    line += text;
    line += "\r\n";
    std::lock_guard<std::mutex> hold(lock_);
    if (!OpenOnce()) return;
    const char* p = line.data();
    size_t left = line.size();
    while (left > 0) {
        ssize_t n = ::write(fd_, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        left -= static_cast<size_t>(n);
    }
}

void DebugLog::Line(Need need, const char* prefix, const char* text) {
    if (Wants(need)) Write(prefix, text);
}

void DebugLog::Value(Need need, const char* prefix, const char* text, long value) {
    if (Wants(need)) Write(prefix, std::string(text) + " = " + std::to_string(value));
}

}  // namespace sapd
