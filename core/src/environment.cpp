/*
 * Reads the process's settings from environment variables into one record that the rest of the
 * core shares. Env fills it on first use and ReloadEnvironment fills it again in place, so
 * references handed out earlier show the new values. Both hold the mutex while they call Read,
 * which does not lock by itself.
 */
#include "environment.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <mutex>

namespace vlcore {
namespace {

std::mutex g_env_mutex;
Environment g_env;
bool g_env_read = false;

std::string Variable(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? std::string(v) : std::string();
}

// An absolute form of a directory name without trailing "/" (the name itself when the
// directory does not exist).
std::string AbsoluteDirectory(const std::string& dir) {
    if (dir.empty()) return {};
    char resolved[PATH_MAX];
    std::string result = ::realpath(dir.c_str(), resolved) != nullptr ? resolved : dir;
    // The size test keeps the root directory "/" from becoming empty.
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    return result;
}

void Read() {
    Environment e;
    e.ns = Variable("VLCORE_NS");
    if (e.ns.empty()) e.ns = "default";
    std::string data = Variable("VLCORE_DATA");
    if (data.empty()) {
        char cwd[PATH_MAX];
        data = ::getcwd(cwd, sizeof cwd) != nullptr ? cwd : ".";
    }
    // Settled first, because the log directory, the ini path and the home directory fall back on
    // it.
    e.data_dir = AbsoluteDirectory(data);
    std::string log = Variable("VLCORE_LOG");
    e.log_dir = log.empty() ? e.data_dir : AbsoluteDirectory(log);
    e.ini_path = Variable("VORLIN_INI");
    if (e.ini_path.empty()) e.ini_path = e.data_dir + "/vorlin.ini";
    std::string home = Variable("VLCORE_HOME");
    e.home_dir = home.empty() ? e.data_dir : AbsoluteDirectory(home);
    e.clock = Variable("VLCORE_CLOCK");
    e.console = Variable("VLCORE_CONSOLE") == "1";
    g_env = e;
    g_env_read = true;
}

}  // namespace

const Environment& Env() {
    std::lock_guard<std::mutex> lock(g_env_mutex);
    if (!g_env_read) Read();
    return g_env;
}

void ReloadEnvironment() {
    std::lock_guard<std::mutex> lock(g_env_mutex);
    Read();
}

bool ValidNamespace(const std::string& ns) {
    // Allows 1 to 24 characters; the ranges below admit only ASCII letters and digits, whatever
    // the locale.
    if (ns.empty() || ns.size() > 24) return false;
    for (char c : ns) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

}  // namespace vlcore
