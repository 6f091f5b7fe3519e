// One conversion: the "from" filter's run into the private intermediate file, then the "to"
// filter's run from it, in this process.
#pragma once

#include <string>
#include <vector>

#include "console.h"
#include "filter_catalog.h"

namespace vlconvert {

struct Plan {
    const Filter* from = nullptr;
    const Filter* to = nullptr;
    std::string source;
    std::string target;
    std::string format;                // the "to" run's variant; empty for its default
    std::vector<std::string> options;  // to both runs
};

// Runs both halves and says how they ended. Returns the exit status: the first failure's
// result, else the warning of the last half that warned, else 0.
int Convert(const Plan& plan, Console& console);

}  // namespace vlconvert
