// State of the run in progress; one set per loaded filter library.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "pvx/abi.h"
#include "pvx/filter.h"

namespace pvx::detail {

// The one way a run ends early: thrown by ExitConverter and AbortConverter, caught only by
// the run wrapper. It never crosses an export or a host callback.
struct RunExit {
    int code;
};

inline constexpr int kIfsSlots = 8;
enum IfsSlot {
    kIfsOpen,
    kIfsRead,
    kIfsWrite,
    kIfsClose,
    kIfsSeek,
    kIfsDelete,
    kIfsSize,
    kIfsExists
};

struct RunState {
    bool active = false;
    Direction direction = Direction::From;
    PvxCallback progress = nullptr;  // PvxProgressFn, or PvxProgressInstFn with an instance
    PvxAllocFn alloc = nullptr;
    void* instance = nullptr;
    bool ifs_mode = false;
    std::array<PvxCallback, kIfsSlots> ifs{};
    uint32_t subdisplay = 0;
    int exit_code = 0;
    int recorded_exit = 0;
    bool warning = false;
    bool temp_block_mode = false;
    // The document path of this run (source or target), for the end of a failed run.
    std::string document_path;
    // Output files this run created or truncated; only those are deleted when it fails.
    bool wrote_intermediate = false;
    bool wrote_target = false;
};

extern RunState g_run;

// Everything a run starts from: state, options, files, streams, progress.
void BeginRun(Direction direction);
// Frees what the run held: buffers, queues, handles, temporaries, run memory, callbacks.
void EndRun();
// The cleanup of a failed run without the unwind (steps of AbortConverter before the exit).
void AbortCleanup();

}  // namespace pvx::detail
