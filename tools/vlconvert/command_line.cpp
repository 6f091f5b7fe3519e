/*
 * Reads argv in one left-to-right pass into a Command. Flags are stored as they are met, other
 * arguments are collected, and the two paths are assigned only after the loop. A repeated -f,
 * --from or --to keeps its last value, while -o accumulates.
 */
#include "command_line.h"

#include <cstring>

namespace vlconvert {

const char* UsageText() {
    return "usage: vorlin convert SOURCE TARGET [-f FORMAT] [-o OPTION]... [--from FILTER]\n"
           "                      [--to FILTER] [--quiet] [--verbose]\n"
           "       vorlin convert --help\n";
}

bool ParseCommandLine(int argc, char** argv, Command& cmd, std::string& error) {
    std::vector<std::string> positional;
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An empty argument counts as positional, so it ends in the empty-path error below and not
        // as an unknown flag.
        if (options_end || a.empty() || a[0] != '-' || a == "-") {
            positional.push_back(a);
            continue;
        }
        if (a == "--") {
            options_end = true;
            continue;
        }
        if (a == "--help" || a == "-h") {
            cmd.help = true;
            continue;
        }
        if (a == "--quiet" || a == "-q") {
            cmd.quiet = true;
            continue;
        }
        if (a == "--verbose" || a == "-v") {
            cmd.verbose = true;
            continue;
        }
        std::string* value = nullptr;
        if (a == "-f" || a == "--format")
            value = &cmd.format;
        else if (a == "--from")
            value = &cmd.from;
        else if (a == "--to")
            value = &cmd.to;
        if (value == nullptr && a != "-o" && a != "--option") {
            error = "unknown flag " + a;
            return false;
        }
        if (i + 1 >= argc) {
            error = a + " needs a value";
            return false;
        }
        // The value is taken whatever it looks like: "-f --quiet" makes "--quiet" the format.
        const char* next = argv[++i];
        if (value != nullptr)
            *value = next;
        else
            cmd.options.emplace_back(next);
    }
    // Help excuses a wrong number of paths, but an unknown flag or a lacking value has already
    // failed in the loop.
    if (cmd.help) return true;
    if (positional.size() != 2) {
        error = positional.size() < 2 ? "a source and a target are needed" : "too many arguments";
        return false;
    }
    cmd.source = positional[0];
    cmd.target = positional[1];
    if (cmd.source.empty() || cmd.target.empty()) {
        error = "a source and a target are needed";
        return false;
    }
    return true;
}

}  // namespace vlconvert
