// pvxdump: lists an intermediate file one record a line, or checks that it is well formed.
//
//   pvxdump FILE          the listing on standard output
//   pvxdump --check FILE  nothing when the stream is well formed (exit 0); else each problem
//                         with its offset on standard error (exit 1)
// FILE "-" reads standard input. Exit 2: bad arguments or a file that cannot be read.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "dump.h"
#include "host_signals.h"

namespace {

constexpr size_t kProblemsShown = 100;

int Usage() {
    std::fputs("usage: pvxdump [--check] FILE\n", stderr);
    return 2;
}

bool ReadAll(const std::string& path, std::string& out) {
    if (path == "-") {
        out.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        return !std::cin.bad();
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    out = buffer.str();
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
    host_signals::IgnoreWriteSignals();  // a closed pipe or a size limit is a write error
    bool check = false;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--check") == 0) {
            check = true;
        } else if (path == nullptr && (argv[i][0] != '-' || std::strcmp(argv[i], "-") == 0)) {
            path = argv[i];
        } else {
            return Usage();
        }
    }
    if (path == nullptr) return Usage();
    std::string bytes;
    if (!ReadAll(path, bytes)) {
        std::fprintf(stderr, "pvxdump: cannot read %s\n", path);
        return 2;
    }
    if (!check) {
        std::string listing = pvxdump::Listing(bytes);
        std::fwrite(listing.data(), 1, listing.size(), stdout);
        if (std::fflush(stdout) != 0) {
            std::fprintf(stderr, "pvxdump: cannot write the listing: %s\n", std::strerror(errno));
            return 4;
        }
        return 0;
    }
    pvxdump::Parsed parsed = pvxdump::Examine(bytes);
    if (parsed.problems.empty()) return 0;
    std::string report = pvxdump::ProblemReport(parsed.problems, kProblemsShown);
    std::fprintf(stderr, "pvxdump: %s: %zu problem%s\n", path, parsed.problems.size(),
                 parsed.problems.size() == 1 ? "" : "s");
    std::fwrite(report.data(), 1, report.size(), stderr);
    return 1;
}
