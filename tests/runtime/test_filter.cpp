/*
 * Gives the runtime a single filter descriptor whose document routine is whatever body a test
 * supplies. RunFilter stores the body, sets the descriptor's direction and hands a request to
 * RunInProcess, and the body is then reached through Trampoline. Body, descriptor and strings are
 * globals, so runs must not overlap or nest, and settings made by the setters stay until they are
 * changed.
 */
#include "test_filter.h"

#include <algorithm>

namespace testfilter {
namespace {

Body g_body;
std::vector<plat::StringResource> g_strings = {
    {20, "Test format one"}, {21, "1"}, {22, "Test format two"}, {23, "2x"}, {60, "TST"}, {98, "7"},
    {99, "Test family"},
};

int Trampoline(int argc, char** argv) {
    return g_body ? g_body(argc, argv) : 0;
}

}  // namespace

// Set up before any test runs, so that what a test sets stays set.
pvx::FilterDescriptor g_descriptor{"PVXTEST",  97,      pvx::Direction::To, false,
                                   Trampoline, nullptr, g_strings};

namespace {}  // namespace

int RunFilter(const RunSpec& spec, Body body) {
    g_body = std::move(body);
    g_descriptor.direction = spec.direction;
    std::vector<const char*> options;
    for (const std::string& o : spec.options)
        options.push_back(o.c_str());
    // The request carries no count, so the null pointer marks the end of the options.
    options.push_back(nullptr);
    pvx::detail::RunRequest request{spec.first.c_str(),
                                    spec.second.c_str(),
                                    spec.format.c_str(),
                                    options.data(),
                                    reinterpret_cast<PvxCallback>(spec.progress),
                                    spec.callbacks,
                                    nullptr,
                                    spec.instance};
    int result = pvx::detail::RunInProcess(spec.direction, request);
    // Drops what the body captured once the run is over; Trampoline returns 0 from here on.
    g_body = nullptr;
    return result;
}

int RunInside(Body body) {
    RunSpec spec;
    spec.first = "/nonexistent/vorlin-test/inside.int";
    spec.second = "/nonexistent/vorlin-test/inside.out";
    spec.options = {"/DT"};
    return RunFilter(spec, std::move(body));
}

void SetLaterRuntime(bool later) {
    g_descriptor.later_runtime = later;
}

void SetCleanupHook(pvx::CleanupHook hook) {
    g_descriptor.cleanup_hook = hook;
}

void SetStrings(std::vector<plat::StringResource> strings) {
    g_strings = std::move(strings);
    // The table has new contents after the move, so the descriptor is given it again.
    g_descriptor.strings = g_strings;
}

}  // namespace testfilter

const pvx::FilterDescriptor& pvx::ThisFilter() {
    return testfilter::g_descriptor;
}
