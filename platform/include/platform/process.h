// Programs started by a component, and their end.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class ChildProcess {
  public:
    // Starts program with the argument vector args (args[0] included) in a process group of
    // its own, with this process's environment and working directory and no open files but
    // the standard three. Each "NAME=value" of environment replaces or adds that variable in
    // the child's copy. Null when the platform reports that it could not be started.
    static std::unique_ptr<ChildProcess> Start(const std::string& program,
                                               const std::vector<std::string>& args,
                                               const std::vector<std::string>& environment = {});
    // A child still running after a short grace is ended; either way it is reaped.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // False once the program has ended (it is then reaped).
    bool Alive();
    // Waits at most timeout_ms for the program to end; true when it has ended.
    bool WaitExit(int32_t timeout_ms);
    // Ends the program when it still runs, and reaps it.
    void Terminate();
    pid_t pid() const { return pid_; }
    // The program's exit status once it has ended by itself; -1 while it runs, or when it was
    // ended by a signal or reaped by someone else.
    int exit_status() const { return exit_status_; }

  private:
    explicit ChildProcess(pid_t pid) : pid_(pid) {}
    void Reaped(int status);
    pid_t pid_;
    bool reaped_ = false;
    int exit_status_ = -1;
};

// Program names are given as the product knows them ("ZAVIV32U.EXE"); the file on this
// platform has no extension ("ZAVIV32U").
std::string ProgramFileName(std::string_view product_name);

// Whether the process that started this one still runs (original_parent: getppid() at start).
bool ParentAlive(pid_t original_parent);

void SleepMilliseconds(int32_t ms);
// A monotonic clock in milliseconds, for time-outs.
int64_t MonotonicMilliseconds();

}  // namespace plat
