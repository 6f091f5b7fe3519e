// The dump tool's work on a whole stream, apart from files and the command line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "stream_parser.h"

namespace pvxdump {

// The records checked against the catalogue, problems in offset order.
Parsed Examine(std::string_view bytes);

// The listing of a stream (see listing.h).
std::string Listing(std::string_view bytes);

// One line a problem, "offset N (0xN): message", at most `limit` of them and then a line
// telling how many more there are.
std::string ProblemReport(const std::vector<Problem>& problems, size_t limit);

}  // namespace pvxdump
