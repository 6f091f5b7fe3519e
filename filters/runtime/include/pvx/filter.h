// What one filter library tells the runtime about itself.
//
// Every deliverable defines ThisFilter(); the runtime linked into it asks for the document
// routine, the string table and the few ways the Tarnly Pro writer's runtime differs.
#pragma once

#include <span>

#include "platform/string_resources.h"

namespace pvx {

enum class Direction { From = 1, To = 2 };

// The filter's document routine: (argc, argv) of ConverterArgs -> an ExitCode. It may also
// end the run from any depth through ExitConverter or AbortConverter.
using DocumentRoutine = int (*)(int argc, char** argv);
// Called at the end of a streamed run (and the Tarnly writer's "to" exit) before the byte
// queues are freed; returns 0.
using CleanupHook = int (*)();

struct FilterDescriptor {
    const char* name;   // "PVX19F"
    int filter_number;  // written into the leading SourceFilterId record
    Direction direction;
    // The later runtime build of the Tarnly Pro writer: instance exports, its "to" runs take
    // the in-process claim, EndRunCleanup at the "to" exit, info types 11 and 12, the host's
    // size callback, and the code pages 852 and 1250.
    bool later_runtime;
    DocumentRoutine document_routine;
    CleanupHook cleanup_hook;  // may be null: nothing to clean
    std::span<const plat::StringResource> strings;
};

const FilterDescriptor& ThisFilter();

// The document routine of a filter whose format side is not built yet: every conversion
// answers 16, and the private information query says so (pvx/abi.h).
int FormatSideNotBuilt(int argc, char** argv);

}  // namespace pvx
