/*
 * Sorts command arguments into options and plain words, answers lookups on them, and prints a
 * failed call's status in one common form.
 */
#include <algorithm>
#include <cstdio>

#include "vldb.h"

namespace vldb {

Args::Args(int argc, char** argv, const std::vector<std::string>& flags) {
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i];
        // A bare "--" has only two characters and so counts as a plain word.
        if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            if (std::find(flags.begin(), flags.end(), a) != flags.end()) {
                values_.emplace(a, "1");
            } else if (i + 1 < argc) {
                // The next argument is taken as the value whatever it looks like: "--name --owner"
                // stores "--owner" under "--name".
                values_.emplace(a, argv[++i]);
            } else {
                ok_ = false;
            }
        } else {
            words_.push_back(a);
        }
    }
}

std::string Args::Get(const std::string& option, const std::string& fallback) const {
    auto it = values_.find(option);
    return it == values_.end() ? fallback : it->second;
}

std::vector<std::string> Args::All(const std::string& option) const {
    std::vector<std::string> all;
    auto [b, e] = values_.equal_range(option);
    for (auto it = b; it != e; ++it)
        all.push_back(it->second);
    return all;
}

// Returns 1 whatever the status, so a caller can print and leave in one statement.
int Fail(const std::string& what, CoreStatus status) {
    char text[256];
    CoreErrorText(status, text, sizeof text);
    std::fprintf(stderr, "vldb: %s: %s (status %u)\n", what.c_str(), text,
                 CORE_STATUS_CODE(status));
    return 1;
}

}  // namespace vldb
