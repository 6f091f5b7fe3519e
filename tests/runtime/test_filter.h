// The filter that the runtime unit tests link against: its document routine runs whatever the
// test hands it, inside a real run of the wrapper.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "pvx/runtime.h"
#include "run_internal.h"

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

// The Tarnly writer's later runtime (instance values, wider code pages) for the next runs.
void SetLaterRuntime(bool later);
void SetCleanupHook(pvx::CleanupHook hook);
// The filter's string table for the next runs and queries (the default has two variants).
void SetStrings(std::vector<plat::StringResource> strings);

// A fresh directory for one test, removed with everything in it when the object dies.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    // The names of the files in the directory, sorted.
    std::vector<std::string> List() const;

private:
    std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);

}  // namespace testfilter
