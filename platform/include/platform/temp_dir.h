// The directory for temporary files, as the platform reports it.
#pragma once

#include <string>

namespace plat {

// $TMPDIR when it names a directory, else "/tmp"; always ends with "/".
std::string TempDirectory();

}  // namespace plat

namespace plat {

// Creates a fresh directory only the user can enter, named prefix + six random characters,
// inside parent (which should end with "/"); its path without a final "/", or "" on failure.
std::string MakePrivateDirectory(const std::string& parent, const std::string& prefix);
// Removes an empty directory.
bool RemoveDirectory(const std::string& path);

}  // namespace plat
