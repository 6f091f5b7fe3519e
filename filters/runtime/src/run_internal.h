// The run wrapper: from an export's arguments to the document routine and back.
#pragma once

#include "pvx/abi.h"
#include "pvx/filter.h"

namespace pvx::detail {

struct RunRequest {
    const char* first;   // "from": the source; "to": the intermediate
    const char* second;  // "from": the intermediate; "to": the target document
    const char* format;
    const char* const* options;
    PvxCallback progress;
    const PvxCallback* callbacks;
    PvxAllocFn alloc;
    void* instance;
};

// Atomically takes the in-process claim; true when this call took it. Never given back.
bool ConverterLockTaken();

int RunConverter(const RunRequest& request);
int RunConverterTo(const RunRequest& request);
int RunConverterToEx(const RunRequest& request);
// The in-process run itself, without the claim.
int RunInProcess(Direction direction, const RunRequest& request);

// Runs handed to the separate converter program.
int SeparateRun(const RunRequest& request);
int SeparateRunTo(const RunRequest& request);

// ConverterArgs of the last run, as the document routine saw them.
int ConverterArgc();
char** ConverterArgv();

}  // namespace pvx::detail
