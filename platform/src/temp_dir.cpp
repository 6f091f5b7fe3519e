/*
 * Finds the directory for temporary files and makes and removes directories with unique names.
 */
#include "platform/temp_dir.h"

#include <sys/stat.h>

#include <cstdlib>

namespace plat {

std::string TempDirectory() {
    std::string dir = "/tmp";
    const char* env = std::getenv("TMPDIR");
    struct stat st {};
    // An unset or empty TMPDIR, or one that is no directory, leaves /tmp.
    if (env != nullptr && *env != '\0' && ::stat(env, &st) == 0 && S_ISDIR(st.st_mode)) dir = env;
    if (dir.back() != '/') dir += '/';
    return dir;
}

}  // namespace plat

#include <unistd.h>

#include <vector>

namespace plat {

std::string MakePrivateDirectory(const std::string& parent, const std::string& prefix) {
    // No slash is put in, so parent must end with one.
    std::string pattern = parent + prefix + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) return {};
    return buffer.data();
}

bool RemoveDirectory(const std::string& path) {
    // rmdir fails on a directory that still holds entries.
    return !path.empty() && ::rmdir(path.c_str()) == 0;
}

}  // namespace plat
