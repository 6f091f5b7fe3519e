/*
 * Points the core at a private namespace and a temporary directory through environment variables,
 * starts it, and shuts it down when the object goes away. The variables and vorlin.ini must be in
 * place before CoreInit runs. They belong to the whole process, so a second environment alive at
 * the same time would redirect the first.
 */
#include "core_env.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <sstream>

#include "host_process.h"
#include "vlcore/vlcore.h"

namespace coretest {
namespace {
std::atomic<int> g_counter{0};
}

CoreEnv::CoreEnv(const std::string& clock, const std::string& ini) {
    // The process id separates test programs running side by side and the counter separates
    // environments within one, as in "t812x0" and "t812x1".
    ns_ = "t" + std::to_string(::getpid()) + "x" + std::to_string(g_counter++);
    ::setenv("VLCORE_NS", ns_.c_str(), 1);
    ::setenv("VLCORE_DATA", dir_.path().c_str(), 1);
    ::setenv("VLCORE_LOG", dir_.path().c_str(), 1);
    ::setenv("VLCORE_HOME", dir_.path().c_str(), 1);
    ::setenv("VORLIN_INI", File("vorlin.ini").c_str(), 1);
    if (clock.empty())
        ::unsetenv("VLCORE_CLOCK");
    else
        ::setenv("VLCORE_CLOCK", clock.c_str(), 1);
    ::unsetenv("VLCORE_CONSOLE");
    if (!ini.empty()) WriteIni(ini);
    CoreInit(0, nullptr);
}

CoreEnv::~CoreEnv() {
    CoreTerm();
    // The temporary directory still exists here, because members are destroyed after this body.
    CoreNamespaceClean(ns_.c_str(), nullptr);
}

std::vector<std::string> CoreEnv::Environment() const {
    std::vector<std::string> env = {"VLCORE_NS=" + ns_, "VLCORE_DATA=" + data(),
                                    "VLCORE_LOG=" + data(), "VLCORE_HOME=" + data(),
                                    "VORLIN_INI=" + File("vorlin.ini")};
    // Passed on only when set, so child programs otherwise use the system clock too.
    if (const char* clock = std::getenv("VLCORE_CLOCK"))
        env.push_back(std::string("VLCORE_CLOCK=") + clock);
    return env;
}

void CoreEnv::WriteIni(const std::string& text) const {
    testfiles::WriteFile(File("vorlin.ini"), text);
}

std::vector<std::string> CoreEnv::LogLines() const {
    return hosttest::Lines(testfiles::ReadFile(File("vorlin.log")));
}

std::string Bin(const std::string& program) {
    return hosttest::BinDir() + "/" + program;
}

std::string Helper() {
    return CORE_TEST_HELPER;
}

}  // namespace coretest
