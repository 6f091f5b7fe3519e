// Database names: paths relative to the data directory, which they never leave.
#pragma once

#include <string>

namespace vlcore {

// The relative name of a database, checked: empty when the name is absolute, holds "..", is
// empty or too long. Backslashes count as "/".
std::string CheckedDbName(const std::string& name);
// The file of a checked name; empty when it (or the directory it lies in) resolves outside
// the data directory through a link.
std::string DbFilePath(const std::string& checked);
// A path as the log shows it: relative to the data directory when it lies inside it.
std::string DisplayPath(const std::string& path);
// An absolute path inside the data directory made relative to it; empty when outside.
std::string RelativeToData(const std::string& path);

}  // namespace vlcore
