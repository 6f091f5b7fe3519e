#include "intermediate_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host_signals.h"

namespace vlconvert {
namespace {

constexpr char kFileName[] = "intermediate.pvx";

// What the signal handler removes: fixed buffers, so that it needs no allocation.
std::array<char, PATH_MAX> g_last_file{};
std::array<char, PATH_MAX> g_last_dir{};

void RemoveOnSignal() {
    if (g_last_file[0] != '\0') ::unlink(g_last_file.data());
    if (g_last_dir[0] != '\0') ::rmdir(g_last_dir.data());
}

bool Remember(std::array<char, PATH_MAX>& slot, const std::string& path) {
    if (path.size() >= slot.size()) return false;
    std::memcpy(slot.data(), path.c_str(), path.size() + 1);
    return true;
}

std::string WithoutSlash(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

bool UnnamedFilesRefused(int error) {
    // EISDIR: a kernel without O_TMPFILE takes it for O_DIRECTORY.
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

}  // namespace

IntermediateFile::~IntermediateFile() {
    if (fd_ >= 0) ::close(fd_);
    RemovePrivateDirectory();
}

bool IntermediateFile::Create(const std::string& directory) {
    const std::string dir = WithoutSlash(directory);
    // Tests set this to reach the way taken on file systems without unnamed files.
    const char* no_unnamed = std::getenv("VORLIN_NO_O_TMPFILE");
    if (no_unnamed == nullptr || *no_unnamed == '\0') {
        if (CreateUnnamed(dir)) return true;
        if (!UnnamedFilesRefused(errno)) return false;
    }
    return CreateInPrivateDirectory(dir);
}

bool IntermediateFile::CreateUnnamed(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // The pid, not "self": a run handed to the separate converter program opens it from
    // another process.
    std::string path = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(fd);
    if (::access(path.c_str(), R_OK | W_OK) != 0) {
        // No /proc to reach it by: the same as a file system without unnamed files.
        ::close(fd);
        errno = EOPNOTSUPP;
        return false;
    }
    fd_ = fd;
    path_ = std::move(path);
    return true;
}

bool IntermediateFile::CreateInPrivateDirectory(const std::string& dir) {
    std::string pattern = dir + "/vlconvert-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) return false;
    private_dir_ = buffer.data();
    path_ = private_dir_ + "/" + kFileName;
    if (!Remember(g_last_dir, private_dir_) || !Remember(g_last_file, path_)) {
        RemovePrivateDirectory();
        errno = ENAMETOOLONG;
        return false;
    }
    host_signals::SetLastChanceCleanup(&RemoveOnSignal);
    return true;
}

void IntermediateFile::RemovePrivateDirectory() {
    if (private_dir_.empty()) return;
    // Whatever a run left in it (the file itself, a half-written copy) goes with it.
    if (DIR* d = ::opendir(private_dir_.c_str())) {
        while (dirent* e = ::readdir(d)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            ::unlinkat(::dirfd(d), e->d_name, 0);
        }
        ::closedir(d);
    }
    ::rmdir(private_dir_.c_str());
    host_signals::SetLastChanceCleanup(nullptr);
    g_last_file[0] = '\0';
    g_last_dir[0] = '\0';
    private_dir_.clear();
}

}  // namespace vlconvert
