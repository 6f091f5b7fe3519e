// The directory for temporary files, as the platform reports it.
#pragma once

#include <string>

namespace plat {

// $TMPDIR when it names a directory, else "/tmp"; always ends with "/".
std::string TempDirectory();

}  // namespace plat
