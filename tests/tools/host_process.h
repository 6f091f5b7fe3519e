// Runs the built programs (pvxhost, pvxdump, nm) the way a user would, and captures what
// they print.
#pragma once

#include <string>
#include <vector>

namespace hosttest {

struct Outcome {
    int status = -1;  // the exit status, or -1 when the program did not exit normally
    int signal = 0;   // the signal that ended it, 0 when it exited
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs program with args in directory (the current directory when empty).
Outcome RunProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& directory = "");

// A program started and not yet waited for, its output going to scratch files.
struct Started {
    int pid = -1;
    std::string out_name;
    std::string err_name;
};

// Starts program with args in directory; env holds "NAME=value" entries that are set or
// replaced in the program's environment.
Started StartProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& directory = "", const std::vector<std::string>& env = {});
// Waits for it to end and collects what it printed.
Outcome Finish(Started& started);

// Runs program with its standard output and error on a terminal (a pseudo-terminal), and
// returns everything it wrote there in out.
Outcome RunOnTerminal(const std::string& program, const std::vector<std::string>& args,
                      const std::string& directory = "", const std::vector<std::string>& env = {});

// The directory holding the built filters and programs.
std::string BinDir();
std::string Pvxhost();

// The lines of text, without their line ends.
std::vector<std::string> Lines(const std::string& text);

}  // namespace hosttest
