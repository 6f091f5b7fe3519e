// The command line of vlconvert.
#pragma once

#include <string>
#include <vector>

namespace vlconvert {

struct Command {
    std::string source;
    std::string target;
    std::string format;  // -f: the target's variant by display name; empty for the default
    std::vector<std::string> options;  // -o, to both runs
    std::string from;                  // --from: the "from" filter by name
    std::string to;                    // --to: the "to" filter by name
    bool quiet = false;                // no progress bar, no line on success
    bool verbose = false;              // "converted A -> B" on standard output
    bool help = false;
};

// Fills cmd from argv. On a command line that cannot be used, returns false with the reason
// in error.
bool ParseCommandLine(int argc, char** argv, Command& cmd, std::string& error);

// The usage lines, each ending with a line feed.
const char* UsageText();

}  // namespace vlconvert
