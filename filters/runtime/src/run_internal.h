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
// Tests put the claim back (0) or take it (1) so that one process can try both roads.
void SetClaimForTesting(int value);

int RunConverter(const RunRequest& request);
int RunConverterTo(const RunRequest& request);
int RunConverterToEx(const RunRequest& request);
// The in-process run itself, without the claim.
int RunInProcess(Direction direction, const RunRequest& request);

// The in-process run in its steps, shared by whole runs and block streaming. One run of the
// library at a time holds the run slot; it may be given back from another thread than the one
// that took it (a streamed run is stopped where the host pleases).
bool RunIsNested();      // this thread is inside a run of the library already
bool OnRoutineThread();  // this thread runs the document routine (a host callback's)
void AcquireRunSlot();   // waits while another thread's run holds it
void ReleaseRunSlot();
// Fresh run state and ConverterArgs; 0, or the code that ends the run before it starts.
int OpenRun(Direction direction, const RunRequest& request);
// Calls the document routine and turns every way it can end into one result code; a good
// run's buffered output is written, a failed run's output removed.
int CallDocumentRoutine();
// Frees what the run held.
void CloseRun();

// Runs handed to the separate converter program.
int SeparateRun(const RunRequest& request);
int SeparateRunTo(const RunRequest& request);

// ConverterArgs of the last run, as the document routine saw them.
int ConverterArgc();
char** ConverterArgv();

}  // namespace pvx::detail
