/*
 * Finds, starts and watches helper programs, which by default lie beside the running executable.
 * Started processes are kept in a set under one mutex and leave it when a wait finds them ended,
 * either in ReapPrograms or in CoreProcessAlive. Processes outside the set are judged by a signal
 * test and their state in /proc.
 */
#include "programs.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/modules.h"
#include "text_util.h"
#include "vlcore/status.h"
#include "vlcore/task.h"

extern char** environ;

namespace vlcore {
namespace {

std::mutex g_mutex;
std::set<pid_t> g_children;
// The latest process started, 0 before the first; it stays set after that process has ended.
pid_t g_last = 0;

std::string OwnDirectory() {
    char path[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    std::string p(path, static_cast<size_t>(n));
    size_t slash = p.rfind('/');
    // For "/opt/x/core" this gives "/opt/x". For "/core" it gives an empty string, to which
    // callers add "/" and a name.
    return slash == std::string::npos ? "." : p.substr(0, slash);
}

bool Executable(const std::string& path) {
    struct stat st {};
    // Directories can carry the execute bit too, hence the test for a regular file.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// Whether the process has ended and waits for its parent ("Z" in /proc/PID/stat).
bool Zombie(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    FILE* f = std::fopen(path.c_str(), "re");
    if (f == nullptr) return false;
    char text[512] = {};
    const size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    const std::string stat(text, n);
    // The program name in brackets may itself hold spaces and brackets, so the last ")" counts: in
    // "42 (a) b) Z 1" the state stands two characters after it.
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

}  // namespace

// Waits for each known process by its id, without blocking, so the exit status of other children
// is left to whoever started them. ECHILD means that it was already waited for, and it is dropped
// as well.
void ReapPrograms() {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (auto it = g_children.begin(); it != g_children.end();) {
        int status = 0;
        pid_t r = ::waitpid(*it, &status, WNOHANG);
        it = (r == *it || (r < 0 && errno == ECHILD)) ? g_children.erase(it) : std::next(it);
    }
}

}  // namespace vlcore

using namespace vlcore;

// Turns a base name into the full path of a program beside the executable, so "_abc" looks for
// "abc" there. A name with "/" is refused, which keeps the result in that directory. The buffer
// must hold 257 bytes.
VLCORE_API CoreStatus CoreProgramName(const char* base_name, uint16_t mode, char* buffer) {
    (void)mode;
    if (base_name == nullptr || buffer == nullptr) return CORE_ERR_BAD_ARGUMENT;
    std::string name(base_name, BoundedLength(base_name, 128));
    if (!name.empty() && name[0] == '_') name.erase(0, 1);
    if (name.empty() || name.find('/') != std::string::npos) return CORE_ERR_BAD_ARGUMENT;
    std::string path = OwnDirectory() + "/" + name;
    if (!Executable(path)) return CORE_ERR_NO_SUCH_PROGRAM;
    if (path.size() > 256) return CORE_ERR_BAD_ARGUMENT;
    CopyCut(buffer, 257, path);
    return CORE_NOERROR;
}

VLCORE_API CoreStatus CoreStartProgram(const char* program, uint16_t reserved,
                                       const char* arguments, uint16_t mode) {
    (void)reserved;
    (void)mode;
    if (program == nullptr) return CORE_ERR_BAD_ARGUMENT;
    std::string path(program, BoundedLength(program, 4096));
    // A bare name is looked up beside the executable, not in PATH; a path with "/" is used as it
    // is.
    if (path.find('/') == std::string::npos) path = OwnDirectory() + "/" + path;
    if (!Executable(path)) return CORE_ERR_NO_SUCH_PROGRAM;
    std::vector<std::string> args{path};
    if (arguments != nullptr) {
        std::string text(arguments, BoundedLength(arguments, 4096));
        for (const std::string& a : SplitTrim(text, ' '))
            args.push_back(a);
    }
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    // argv points into the strings of args, so args must not change from here until the spawn.
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return CORE_ERR_START_PROGRAM;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_children.insert(pid);
    g_last = pid;
    return CORE_NOERROR;
}

VLCORE_API uint32_t CoreLastStartedProcess(void) {
    std::lock_guard<std::mutex> lock(g_mutex);
    return static_cast<uint32_t>(g_last);
}

// Returns 1 while the process runs. One of our own is waited for here, which also reaps it once it
// has ended.
VLCORE_API int CoreProcessAlive(uint32_t process) {
    if (process == 0) return 0;
    const auto pid = static_cast<pid_t>(process);
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_children.count(pid) != 0) {
            int status = 0;
            pid_t r = ::waitpid(pid, &status, WNOHANG);
            if (r == pid || (r < 0 && errno == ECHILD)) {
                g_children.erase(pid);
                return 0;
            }
            return 1;
        }
    }
    // Signal 0 tests without sending anything; EPERM means that the process exists but belongs to
    // someone else.
    if (::kill(pid, 0) != 0 && errno != EPERM) return 0;
    // A process that ended but whose parent has not reaped it yet runs no more.
    return Zombie(pid) ? 0 : 1;
}
