// The filter that the runtime unit tests link against: its document routine runs whatever the
// test hands it, inside a real run of the wrapper.
#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "pvx/runtime.h"
#include "run_internal.h"
#include "test_files.h"

namespace testfilter {

using Body = std::function<int(int argc, char** argv)>;

struct RunSpec {
    pvx::Direction direction = pvx::Direction::To;
    std::string first;   // "from": source, "to": intermediate
    std::string second;  // "from": intermediate, "to": target
    std::string format;
    std::vector<std::string> options;
    const PvxCallback* callbacks = nullptr;
    PvxProgressFn progress = nullptr;
    void* instance = nullptr;
};

// Runs body as the document routine of one in-process run; returns the run's result.
int RunFilter(const RunSpec& spec, Body body);
// The same with a "to" run on dummy paths, for tests that only need to be inside a run.
int RunInside(Body body);

// Bodies that return nothing (they may use ASSERT_*) end their routine with 0.
template <typename F>
requires std::is_void_v<std::invoke_result_t<F&, int, char**>>
int RunFilter(const RunSpec& spec, F body) {
    return RunFilter(spec, Body([body](int argc, char** argv) mutable {
                         body(argc, argv);
                         return 0;
                     }));
}
template <typename F>
requires std::is_void_v<std::invoke_result_t<F&, int, char**>>
int RunInside(F body) {
    return RunInside(Body([body](int argc, char** argv) mutable {
        body(argc, argv);
        return 0;
    }));
}

// The Tarnly writer's later runtime (instance values, wider code pages) for the next runs.
void SetLaterRuntime(bool later);
void SetCleanupHook(pvx::CleanupHook hook);
// The filter's string table for the next runs and queries (the default has two variants).
void SetStrings(std::vector<plat::StringResource> strings);

// Scratch files for tests.
using testfiles::Exists;
using testfiles::ReadFile;
using testfiles::TempDir;
using testfiles::WriteFile;

}  // namespace testfilter
