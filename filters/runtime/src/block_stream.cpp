// Block streaming: a host collects a "from" filter's intermediate output block by block, or
// feeds a "to" filter's intermediate input, without an intermediate file. In process the
// document routine runs unchanged on a converter thread; its opens of the intermediate name
// give it the streamed pseudo-file, whose reads and writes take turns with the host here.
#include "block_stream_internal.h"

#include <new>

#include "block_stream_state.h"
#include "pvx/exit_code.h"
#include "pvx/files.h"
#include "pvx/stream.h"
#include "run_state.h"

namespace pvx::detail {
namespace {

// Every hand-over happens within this many bytes of output.
constexpr int32_t kStreamBufferLimit = 3000;

// What the host learns once the run has come to its end: 0 for success (or a warning), minus
// the code for a failure.
int32_t FinalResult(const TempBlockStream& s) {
    if (s.result == kExitSuccess || IsWarning(s.result)) return 0;
    return -s.result;
}

// The first block call that cannot set up the converter ends the run: nobody would ever
// answer the host's wait.
int32_t FailedSetUp(TempBlockStream& s) {
    s.finished = true;
    s.result = kExitNoMemory;
    return FinalResult(s);
}

// The converter's turn; false when it cannot be had (memory running out included: nothing
// may cross the export).
bool Turn() {
    try {
        return ConverterTurn();
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool ClaimsFor(Direction direction) {
    return direction == Direction::From || ThisFilter().later_runtime;
}

// A host callback, called by the document routine, that calls a block export of this run
// would wait for its own turn for ever: it finds no run.
bool CalledFromTheRun() {
    return OnRoutineThread();
}

int32_t InProcessGet(void* buffer, int32_t size) {
    TempBlockStream& s = BlockState();
    if (!s.started || s.direction != Direction::From || CalledFromTheRun()) return 0;
    if (s.finished) return FinalResult(s);
    // No room: the converter is not given a turn it could not use.
    if (buffer == nullptr || size <= 0) return 0;
    s.out_block = static_cast<uint8_t*>(buffer);
    s.out_size = size;
    s.count = 0;
    if (!Turn()) return FailedSetUp(s);
    s.out_block = nullptr;  // the host's buffer is its own again
    return s.finished ? FinalResult(s) : s.count;
}

int32_t InProcessPut(const void* block, int32_t length) {
    TempBlockStream& s = BlockState();
    if (!s.started || s.direction != Direction::To || CalledFromTheRun()) return 0;
    if (s.finished) return FinalResult(s);
    if (length < 0 || (block == nullptr && length > 0)) return 0;
    s.in_block = static_cast<const uint8_t*>(block);
    s.in_length = length;
    s.in_pos = 0;
    if (!Turn()) return FailedSetUp(s);
    s.in_block = nullptr;
    return s.finished ? FinalResult(s) : 0;
}

int32_t InProcessStop() {
    TempBlockStream& s = BlockState();
    if (!s.started || CalledFromTheRun()) return 0;
    // Whether the routine came to its end by itself: a stopped converter finishes too.
    const bool finished = s.finished;
    // The converter unwinds and its thread ends before anything it uses is freed.
    StopConverter();
    try {
        EndRunCleanup();
        if (!finished) DeleteRecordedTemps();
    } catch (const RunExit&) {  // a cleanup hook that ends the run has nothing left to end
    }
    CloseRun();
    // Later whole-file runs of this library have their full buffers again.
    StreamBufferLimit(-1);
    s = TempBlockStream{};
    ReleaseRunSlot();
    return 0;
}

}  // namespace

intptr_t BlockStartInProcess(Direction direction, const RunRequest& request) {
    // A run of this library on another thread is waited for, as a whole-file run waits; one
    // on this thread would never end while we wait.
    if (RunIsNested()) return 0;
    AcquireRunSlot();
    RunRequest r = request;
    r.progress = nullptr;
    r.alloc = nullptr;
    if (OpenRun(direction, r) != 0) {
        CloseRun();
        ReleaseRunSlot();
        return 0;
    }
    g_run.temp_block_mode = true;
    StreamBufferLimit(kStreamBufferLimit);
    TempBlockStream& s = BlockState();
    s = TempBlockStream{};
    s.started = true;
    s.direction = direction;
    return 1;
}

intptr_t BlockStart(const RunRequest& request) {
    const Direction direction = ThisFilter().direction;
    if (ClaimsFor(direction) && !ConverterLockTaken()) {
        return direction == Direction::From ? SeparateStart(request) : SeparateStartTo(request);
    }
    return BlockStartInProcess(direction, request);
}

int32_t BlockGet(void* buffer, int32_t size, intptr_t handle) {
    if (handle == 0) return 0;
    if (handle != 1) return SeparateGetBlock(buffer, size, handle);
    return InProcessGet(buffer, size);
}

int32_t BlockPut(const void* block, int32_t length, intptr_t handle) {
    // A "to" filter that never takes the claim has only the in-process run and does not look
    // at the handle.
    if (!ClaimsFor(Direction::To)) return InProcessPut(block, length);
    if (handle == 0) return 0;
    if (handle != 1) return SeparatePutBlock(block, length, handle);
    return InProcessPut(block, length);
}

int32_t BlockStop(intptr_t handle) {
    if (handle == 0) return 0;
    const Direction direction = ThisFilter().direction;
    if (handle != 1 && ClaimsFor(direction)) {
        return direction == Direction::From ? SeparateStop(handle) : SeparateStopTo(handle);
    }
    return InProcessStop();
}

void BlockSetInstance(void* instance, intptr_t handle) {
    if (handle == 1 && BlockState().started) g_run.instance = instance;
}

}  // namespace pvx::detail
