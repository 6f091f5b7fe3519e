/*
 * Runs a caller's function as the body of an in-process run of the runtime. RunTool parks the
 * function, the tool's name and the direction in file-level state; ThisFilter hands out the
 * descriptor, whose entry is Trampoline, and Trampoline calls the parked function. Because that
 * state is shared, two runs must not overlap or nest.
 */
#include "tool_run.h"

#include <unistd.h>

#include <cstdlib>

#include "pvx/runtime.h"
#include "run_internal.h"

namespace cfbtool {
namespace {

Routine g_routine;

int Trampoline(int argc, char** argv) {
    pvx::ParseOptions(argc - 2, argv + 2);
    return g_routine ? g_routine() : 0;
}

constexpr plat::StringResource kStrings[] = {{20, "Compound file"}, {21, "0"}, {60, "CFB"}};

pvx::FilterDescriptor g_descriptor{"CFBTOOL", 0,       pvx::Direction::From, false, Trampoline,
                                   nullptr,   kStrings};

std::string TempDirectory() {
    const char* base = std::getenv("TMPDIR");
    return base != nullptr && *base != '\0' ? base : "/tmp";
}

}  // namespace

int RunTool(const char* name, pvx::Direction direction, const std::string& document,
            Routine routine) {
    g_routine = std::move(routine);
    g_descriptor.name = name;
    g_descriptor.direction = direction;
    // Without a directory to make them in, the tables of large streams could not be kept and
    // the reader would take the file for a damaged one.
    std::string dir = TempDirectory();
    if (::access(dir.c_str(), W_OK | X_OK) != 0) return pvx::kExitCannotCreate;
    // The process id keeps simultaneous processes apart: cfbwrite as process 4711 gets
    // /tmp/cfbwrite-4711.int when TMPDIR is unset.
    std::string intermediate = dir + "/" + name + "-" + std::to_string(::getpid()) + ".int";
    bool from = direction == pvx::Direction::From;
    const char* options[] = {"/DT", nullptr};
    pvx::detail::RunRequest request{from ? document.c_str() : intermediate.c_str(),
                                    from ? intermediate.c_str() : document.c_str(),
                                    "",
                                    options,
                                    nullptr,
                                    nullptr,
                                    nullptr,
                                    nullptr};
    int result = pvx::detail::RunInProcess(direction, request);
    // The function may hold references to the caller's locals, so it is dropped once the run is
    // over.
    g_routine = nullptr;
    return result;
}

void EndRun(int code) {
    pvx::ExitConverter(code);
}

}  // namespace cfbtool

const pvx::FilterDescriptor& pvx::ThisFilter() {
    return cfbtool::g_descriptor;
}
