// The files of the log directory: the log, the statistics, the billing records and the
// status lines of the processes.
#pragma once

#include <string>

namespace vlcore {

// Writes one line (or one per line of text) with the core clock's local date and time.
void LogLine(const std::string& text);
void SetStatusLine(const std::string& text);
void SetTaskTitle(const std::string& title);

}  // namespace vlcore
