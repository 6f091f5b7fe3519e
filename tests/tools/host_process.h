// Runs the built programs (pvxhost, pvxdump, nm) the way a user would, and captures what
// they print.
#pragma once

#include <string>
#include <vector>

namespace hosttest {

struct Outcome {
    int status = -1;  // the exit status, or -1 when the program did not exit normally
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs program with args in directory (the current directory when empty).
Outcome RunProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& directory = "");

// The directory holding the built filters and programs.
std::string BinDir();
std::string Pvxhost();

// The lines of text, without their line ends.
std::vector<std::string> Lines(const std::string& text);

}  // namespace hosttest
