// The compound-file tools run the libraries inside a real run of the runtime, as the filters
// do: their temporaries go beside an intermediate file name in $TMPDIR (default /tmp), which
// is never created, and the run removes whatever it made, however it ends.
#pragma once

#include <functional>
#include <string>

#include "pvx/filter.h"

namespace cfbtool {

using Routine = std::function<int()>;

// Runs routine as the document routine of one run on document (a "from" run reads it, a "to"
// run writes it). The run's result; 3 when $TMPDIR is no directory it can write in.
int RunTool(const char* name, pvx::Direction direction, const std::string& document,
            Routine routine);

// Ends the run with code from inside the routine.
[[noreturn]] void EndRun(int code);

}  // namespace cfbtool
