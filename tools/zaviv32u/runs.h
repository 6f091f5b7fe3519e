// The two kinds of run the program performs for a filter.
#pragma once

#include <cstdint>

#include "filter_exports.h"
#include "link.h"
#include "run_args.h"

namespace zaviv {

// A whole conversion (commands 0 and 100): progress relayed at every report, the result and
// "done" at the end.
void RunWhole(Link& link, FilterExports& filter, int32_t command, const RunArgs& args);
// A block-streaming run (commands 1 and 101): one block per command until the stop.
void ServeStream(Link& link, FilterExports& filter, int32_t command, const RunArgs& args);

}  // namespace zaviv
