#include "intermediate_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace vlconvert {
namespace {

constexpr char kFileName[] = "intermediate.pvx";

// Removes the directory and what the runs left in it. A run's temporaries are plain files
// beside the intermediate; nothing is followed through a link.
void RemoveTree(const char* dir) {
    if (DIR* d = ::opendir(dir)) {
        while (dirent* e = ::readdir(d)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            ::unlinkat(::dirfd(d), e->d_name, 0);
        }
        ::closedir(d);
    }
    ::rmdir(dir);
}

// The janitor: out of the terminal's process group, deaf to the stop signals that end the
// conversion, it waits until the conversion's end of the pipe closes.
[[noreturn]] void RunJanitor(int pipe_end, const char* dir) {
    ::setsid();
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        ::signal(sig, SIG_IGN);
    // Nothing of the conversion's is held open here but the pipe.
    for (int fd = 0; fd < 3; ++fd) {
        int null = ::open("/dev/null", O_RDWR);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
    ::close_range(3, static_cast<unsigned>(pipe_end) - 1, 0);
    ::close_range(static_cast<unsigned>(pipe_end) + 1, ~0U, 0);
    char byte;
    while (::read(pipe_end, &byte, 1) != 0 && errno == EINTR) {
    }
    RemoveTree(dir);
    ::_exit(0);
}

}  // namespace

IntermediateFile::~IntermediateFile() {
    if (!private_dir_.empty()) RemoveTree(private_dir_.c_str());
    if (janitor_pipe_ >= 0) ::close(janitor_pipe_);
    if (janitor_ > 0) {
        while (::waitpid(janitor_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

bool IntermediateFile::Create(const std::string& directory) {
    std::string dir = directory;
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    std::string pattern = dir + "/vlconvert-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) return false;
    private_dir_ = buffer.data();
    path_ = private_dir_ + "/" + kFileName;

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;  // the destructor removes the directory
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[1]);
        RunJanitor(fds[0], private_dir_.c_str());
    }
    ::close(fds[0]);
    if (pid < 0) {
        int saved = errno;
        ::close(fds[1]);
        errno = saved;
        return false;
    }
    janitor_ = pid;
    janitor_pipe_ = fds[1];
    return true;
}

}  // namespace vlconvert
