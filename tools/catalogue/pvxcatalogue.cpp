// pvxcatalogue: prints the code catalogue's page (docs/catalogue.md), or checks that a page
// on disk is the one the tree makes.
//
//   pvxcatalogue               the page on standard output
//   pvxcatalogue --check FILE  nothing when FILE is the page (exit 0); else exit 1
//
// Exit 1 also when a parameter lacks its meaning; exit 2 for bad arguments or an unreadable
// file, 4 when the page cannot be written.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "catalogue_page.h"
#include "host_signals.h"

int main(int argc, char** argv) {
    host_signals::IgnoreWriteSignals();
    const char* check = nullptr;
    if (argc == 3 && std::strcmp(argv[1], "--check") == 0) {
        check = argv[2];
    } else if (argc != 1) {
        std::fputs("usage: pvxcatalogue [--check FILE]\n", stderr);
        return 2;
    }
    bool complete = true;
    for (const std::string& problem : catalogue_page::Problems()) {
        std::fprintf(stderr, "pvxcatalogue: %s\n", problem.c_str());
        complete = false;
    }
    if (!complete) return 1;
    const std::string page = catalogue_page::Page();
    if (check == nullptr) {
        std::fwrite(page.data(), 1, page.size(), stdout);
        if (std::fflush(stdout) != 0) {
            std::fprintf(stderr, "pvxcatalogue: cannot write the page: %s\n", std::strerror(errno));
            return 4;
        }
        return 0;
    }
    std::ifstream in(check, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "pvxcatalogue: cannot read %s\n", check);
        return 2;
    }
    std::ostringstream on_disk;
    on_disk << in.rdbuf();
    if (on_disk.str() == page) return 0;
    std::fprintf(stderr,
                 "pvxcatalogue: %s is not the page the catalogue makes; run ./vorlin catalogue "
                 "and commit the result\n",
                 check);
    return 1;
}
