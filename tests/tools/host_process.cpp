/*
 * Runs programs as child processes and turns their end and their output into an Outcome.
 * StartProgram sends the child's two output streams to scratch files, and Finish waits, reads the
 * files and deletes them; RunProgram is the two in a row. RunOnTerminal gives the child a
 * pseudo-terminal instead and drains it before waiting. Both ways build the argument and
 * environment arrays before forking, so the child has only to redirect, change directory and exec.
 * Each Started must go to Finish, or its child stays unreaped and its files remain.
 */
#include "host_process.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

extern char** environ;

namespace hosttest {
namespace {

// A file that cannot be opened reads as an empty string, not as an error.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Only the first '=' counts: "A=b=c" gives "A". An entry without one is all name.
std::string NameOf(const std::string& entry) {
    return entry.substr(0, entry.find('='));
}

// The environment of the child: ours, with env's entries set or replaced (the last entry of
// a name wins).
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& env) {
    std::vector<std::string> entries;
    for (char** e = environ; *e != nullptr; ++e)
        entries.emplace_back(*e);
    for (const std::string& o : env) {
        auto same = [&](const std::string& entry) { return NameOf(entry) == NameOf(o); };
        // Erasing before adding leaves one entry per name given in env: with "X=1" and then "X=2",
        // the second pass removes the first.
        entries.erase(std::remove_if(entries.begin(), entries.end(), same), entries.end());
        entries.push_back(o);
    }
    return entries;
}

// The pointers lead into the strings' own storage, so the vector passed in must outlive the result
// and stay unchanged until execve. The null at the end is how execve finds the end of the array.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// The part of a child after fork: everything it needs was prepared before.
[[noreturn]] void Exec(const std::string& program, const std::string& directory,
                       std::vector<char*>& argv, std::vector<char*>& envp) {
    // The child leaves with _exit, so buffers and exit handlers inherited from the test process do
    // not run twice. The caller sees status 126 for a directory that cannot be entered and 127 for
    // a program that cannot be executed. The directory changes first, so a relative program path
    // is resolved from there.
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) ::_exit(126);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
}

void Collect(int pid, Outcome& outcome) {
    int status = 0;
    // A pid of -1 would make waitpid take any child, so a failed fork stops here and the outcome
    // keeps its defaults, status -1 and signal 0.
    if (pid <= 0 || ::waitpid(pid, &status, 0) != pid) return;
    if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
}

}  // namespace

Started StartProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& directory, const std::vector<std::string>& env) {
    // Writable arrays, because mkstemp replaces the X's in place; the final names are copied into
    // Started further down.
    char out_name[] = "/tmp/vorlin-out-XXXXXX";
    char err_name[] = "/tmp/vorlin-err-XXXXXX";
    int out_fd = ::mkstemp(out_name);
    int err_fd = ::mkstemp(err_name);
    std::vector<std::string> arg_strings{program};
    arg_strings.insert(arg_strings.end(), args.begin(), args.end());
    std::vector<std::string> env_strings = ChildEnvironment(env);
    std::vector<char*> argv = Pointers(arg_strings);
    std::vector<char*> envp = Pointers(env_strings);
    Started started;
    started.out_name = out_name;
    started.err_name = err_name;
    started.pid = ::fork();
    if (started.pid == 0) {
        ::dup2(out_fd, 1);
        ::dup2(err_fd, 2);
        // Exec never returns, so only the parent goes on to close its descriptors.
        Exec(program, directory, argv, envp);
    }
    ::close(out_fd);
    ::close(err_fd);
    return started;
}

Outcome Finish(Started& started) {
    Outcome outcome;
    // Waiting comes first, so that the files hold all the program itself wrote. Being files, they
    // need no reader while it runs, where a full pipe would block it.
    Collect(started.pid, outcome);
    // Forgets the reaped pid, which the system may give to another process.
    started.pid = -1;
    outcome.out = Slurp(started.out_name);
    outcome.err = Slurp(started.err_name);
    ::unlink(started.out_name.c_str());
    ::unlink(started.err_name.c_str());
    return outcome;
}

Outcome RunProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& directory) {
    Started started = StartProgram(program, args, directory);
    return Finish(started);
}

Outcome RunOnTerminal(const std::string& program, const std::vector<std::string>& args,
                      const std::string& directory, const std::vector<std::string>& env) {
    std::vector<std::string> arg_strings{program};
    arg_strings.insert(arg_strings.end(), args.begin(), args.end());
    std::vector<std::string> env_strings = ChildEnvironment(env);
    std::vector<char*> argv = Pointers(arg_strings);
    std::vector<char*> envp = Pointers(env_strings);
    Outcome outcome;
    int master = -1;
    // The child's standard input is the terminal too. Both output streams arrive mixed in out, and
    // err stays empty.
    int pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) Exec(program, directory, argv, envp);
    if (pid < 0) return outcome;
    // Read until the terminal closes (EIO once the child and its descendants are gone).
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        outcome.out.append(buffer, static_cast<size_t>(n));
    }
    ::close(master);
    // Reaped only after the reading loop: a child blocked on a full terminal buffer would never
    // exit if it were waited for first.
    Collect(pid, outcome);
    return outcome;
}

std::string BinDir() {
    return VORLIN_BIN_DIR;
}

std::string Pvxhost() {
    return BinDir() + "/pvxhost";
}

// A last line without a line end still counts, and a final line end adds no empty line: "a\n\nb\n"
// gives "a", "" and "b". A carriage return stays in its line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

}  // namespace hosttest
