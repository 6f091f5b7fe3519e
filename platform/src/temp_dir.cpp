#include "platform/temp_dir.h"

#include <sys/stat.h>

#include <cstdlib>

namespace plat {

std::string TempDirectory() {
    std::string dir = "/tmp";
    const char* env = std::getenv("TMPDIR");
    struct stat st {};
    if (env != nullptr && *env != '\0' && ::stat(env, &st) == 0 && S_ISDIR(st.st_mode)) dir = env;
    if (dir.back() != '/') dir += '/';
    return dir;
}

}  // namespace plat
