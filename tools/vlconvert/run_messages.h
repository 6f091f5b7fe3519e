// The words for a run's result: one line per failure or warning reason, ending with the
// result code, naming the half that failed and the file it was reading or writing.
#pragma once

#include <string>

#include "filter_catalog.h"

namespace vlconvert {

struct RunEnd {
    Direction half = Direction::From;
    std::string filter;             // "PVX19F"
    std::string title;              // the filter's family or format name
    int code = 0;                   // the run's result
    std::string source;             // the document the "from" half reads
    std::string target;             // the document the "to" half writes
    std::string temp_dir;           // where the intermediate file is
    bool target_unchanged = false;  // the target existed before the run and still does, as it was
    std::string reason;             // what the filter said of its failure, if anything
};

// "cannot open the source missing.rtf (result 1)" ...
std::string FailureText(const RunEnd& end);

// "reading in.rtf: <reason>, first near byte N (result 12)"; at < 0 leaves the position out,
// as does a "to" half, whose input is our own intermediate file.
std::string WarningText(const RunEnd& end, const std::string& reason, long long at);

// "PVX49F cannot convert yet: its format side is not built (result 16)".
std::string NotBuiltText(const std::string& filter);

}  // namespace vlconvert
