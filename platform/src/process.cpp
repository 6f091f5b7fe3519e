/*
 * Starts a child process with posix_spawn and tracks it until its exit has been collected, with
 * small clock, sleep and name helpers beside it. Start hands back an object that owns the pid;
 * Alive, WaitExit and Terminate all end in Reaped, which records that the pid is spent. From then
 * on the pid is neither waited for nor signalled, since the system may give it to another process.
 */
#include "platform/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

extern char** environ;

namespace plat {
namespace {

constexpr int32_t kGraceMs = 2000;

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::Start(const std::string& program,
                                                  const std::vector<std::string>& args,
                                                  const std::vector<std::string>& environment) {
    // The program is a path, with no PATH search; args is the whole argv, so its first entry is
    // the child's argv[0].
    if (program.empty() || args.empty()) return nullptr;
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    // The pointers borrow from args, which outlives the spawn call.
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The child's environment: ours, with the given variables replaced or added.
    std::vector<char*> envp;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        std::string_view entry(*e);
        bool replaced = false;
        // Names are compared up to and including the '=', so A=1 replaces A=0 but leaves AB=2.
        for (const std::string& v : environment) {
            size_t eq = v.find('=');
            if (eq != std::string::npos &&
                entry.substr(0, eq + 1) == std::string_view(v).substr(0, eq + 1)) {
                replaced = true;
            }
        }
        if (!replaced) envp.push_back(*e);
    }
    for (const std::string& v : environment)
        envp.push_back(const_cast<char*>(v.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawnattr_t attr;
    if (::posix_spawn_file_actions_init(&files) != 0) return nullptr;
    if (::posix_spawnattr_init(&attr) != 0) {
        ::posix_spawn_file_actions_destroy(&files);
        return nullptr;
    }
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // No handle is inherited: every descriptor above the standard three is closed.
    ::posix_spawn_file_actions_addclosefrom_np(&files, 3);
#endif
    // Blocked and ignored signals would pass through exec, so the child gets an empty mask and
    // default actions. Process group 0 means a new group of its own, out of reach of a terminal's
    // Ctrl-C to the host.
    sigset_t none;
    sigset_t defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGCHLD, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2})
        sigaddset(&defaults, sig);
    ::posix_spawnattr_setflags(
        &attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    ::posix_spawnattr_setpgroup(&attr, 0);
    ::posix_spawnattr_setsigmask(&attr, &none);
    ::posix_spawnattr_setsigdefault(&attr, &defaults);

    pid_t pid = -1;
    int r = ::posix_spawn(&pid, program.c_str(), &files, &attr, argv.data(), envp.data());
    ::posix_spawnattr_destroy(&attr);
    ::posix_spawn_file_actions_destroy(&files);
    // posix_spawn returns its error and does not set errno.
    if (r != 0 || pid <= 0) return nullptr;
    return std::unique_ptr<ChildProcess>(new ChildProcess(pid));
}

// May block for the grace time before it kills the child.
ChildProcess::~ChildProcess() {
    if (!WaitExit(kGraceMs)) Terminate();
}

// Asking also collects the exit status of a child that has ended.
bool ChildProcess::Alive() {
    if (reaped_) return false;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return true;
    // Ended and reaped now, or reaped already by the host (which may ignore SIGCHLD).
    Reaped(r == pid_ ? status : -1);
    return false;
}

// A status of -1 means unknown; then, and after death by a signal, exit_status_ keeps its value.
void ChildProcess::Reaped(int status) {
    reaped_ = true;
    if (status != -1 && WIFEXITED(status)) exit_status_ = WEXITSTATUS(status);
}

// Polls every 5 ms; a zero or negative timeout checks once.
bool ChildProcess::WaitExit(int32_t timeout_ms) {
    const int64_t deadline = MonotonicMilliseconds() + (timeout_ms < 0 ? 0 : timeout_ms);
    while (Alive()) {
        if (MonotonicMilliseconds() >= deadline) return false;
        SleepMilliseconds(5);
    }
    return true;
}

void ChildProcess::Terminate() {
    if (!Alive()) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &status, 0);
    } while (r < 0 && errno == EINTR);
    Reaped(r == pid_ ? status : -1);
}

std::string ProgramFileName(std::string_view product_name) {
    std::string name(product_name);
    auto dot = name.rfind('.');
    auto slash = name.find_last_of("/\\");
    // A dot before the last slash belongs to a directory: tool.exe gives tool, a.exe/tool stays.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        std::string ext = name.substr(dot + 1);
        for (char& c : ext)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (ext == "EXE") name.erase(dot);
    }
    return name;
}

// An orphan gets a new parent, so the id changes.
bool ParentAlive(pid_t original_parent) {
    return ::getppid() == original_parent;
}

void SleepMilliseconds(int32_t ms) {
    if (ms < 0) ms = 0;
    timespec t{ms / 1000, static_cast<long>(ms % 1000) * 1000000};
    // nanosleep stores the time left in t, so an interrupted sleep resumes with the rest.
    while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

int64_t MonotonicMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

}  // namespace plat
