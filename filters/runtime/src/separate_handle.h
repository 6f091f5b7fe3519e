// One hand-over of a run to the separate converter program ZAVIV32U: the shared block in a
// file mapping, the two events and the program itself, and the turns the filter takes with
// the program.
//
// The program is another process that may fail at any moment, and what it writes is read as
// untrusted: every wait for it has a time-out and checks that it still runs, and every count
// and code it leaves in the block is checked before it is used.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/named_event.h"
#include "platform/process.h"
#include "platform/shared_block.h"
#include "pvx/filter.h"
#include "separate_args.h"

namespace pvx::detail {

struct SeparateHandle {
    SeparateHandle() = default;
    // However a hand-over ends, nothing of it is left behind: the program is ended and
    // reaped, the names and the shared file removed.
    ~SeparateHandle();
    SeparateHandle(const SeparateHandle&) = delete;
    SeparateHandle& operator=(const SeparateHandle&) = delete;

    std::string run_name;
    std::string file_path;  // the shared file, while it exists
    std::unique_ptr<plat::SharedBlock> block;
    std::unique_ptr<plat::NamedEvent> primary;      // the program wakes the filter
    std::unique_ptr<plat::NamedEvent> subordinate;  // the filter wakes the program
    std::unique_ptr<plat::ChildProcess> program;
    Direction direction = Direction::From;
    bool ready = false;
    // The program failed (died, stopped answering, wrote nonsense): it has been ended and
    // every later call reports 16.
    bool failed = false;
    // A streamed run has come to its end; later calls give final without a turn.
    bool over = false;
    int32_t final = 0;
    // "From" blocks: the bytes of the data area not yet given to the host, whose buffer may
    // be smaller than the 4096 bytes the program delivers.
    int32_t pending_at = 0;
    int32_t pending_end = 0;
    // The host must not call the block exports of one run from two threads at once; this
    // keeps it harmless when it does.
    std::mutex calls;

    uint8_t* bytes() const { return block->data(); }
};

// Sets the hand-over up and starts the program: 0 with the handle, or the ExitCode of the
// failure (8 no memory or an argument that does not fit the block, 16 anything else). What
// was made before a failure is removed again.
int SeparateOpen(const SeparateArgs& args, std::unique_ptr<SeparateHandle>& out);
// Waits until the program reports it is ready (at most 40 waits of 250 ms); false when it
// does not, or has ended. Once it is ready nobody needs the names any more, and they are
// taken away together with the shared file.
bool SeparateWaitReady(SeparateHandle& h);
// The program's next signal, reset once it came; false when it does not come in time.
bool SeparateAwaitProgram(SeparateHandle& h);
// One turn: the command, the program woken, its answer awaited.
bool SeparateTurn(SeparateHandle& h, int32_t command);
// The program did not keep to the exchange: it is ended now.
void SeparateFail(SeparateHandle& h);
// Ends the hand-over: the program reaped (ended when it does not leave by itself), the
// mapping, the events, their names and the shared file removed.
void SeparateClose(SeparateHandle& h);

}  // namespace pvx::detail
