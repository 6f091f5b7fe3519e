/*
 * Runs a byte stream through ParseStream and then CheckRecords, and gives the result as data, as a
 * listing or as a report of its problems.
 */
#include "dump.h"

#include <cstdio>

#include "listing.h"
#include "stream_check.h"

namespace pvxdump {

Parsed Examine(std::string_view bytes) {
    Parsed parsed = ParseStream(bytes);
    CheckRecords(parsed);
    return parsed;
}

std::string Listing(std::string_view bytes) {
    return FormatListing(Examine(bytes));
}

// Five problems with a limit of 3 give three lines and "... and 2 more"; a limit of 0 gives only
// the count.
std::string ProblemReport(const std::vector<Problem>& problems, size_t limit) {
    std::string out;
    for (size_t i = 0; i < problems.size() && i < limit; ++i) {
        char where[64];
        std::snprintf(where, sizeof where, "offset %zu (0x%zX): ", problems[i].offset,
                      problems[i].offset);
        out += where + problems[i].message + "\n";
    }
    if (problems.size() > limit) {
        out += "... and " + std::to_string(problems.size() - limit) + " more\n";
    }
    return out;
}

}  // namespace pvxdump
