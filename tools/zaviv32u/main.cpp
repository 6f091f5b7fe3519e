// ZAVIV32U: the separate converter program.
//
//   ZAVIV32U LIBRARY RUNNAME
//
// A filter library converts in its host's process only once; it hands every further run
// here. The run name names the shared block (RUNNAME ":PLXFileMap") in which the filter left
// the run's arguments and the names of the two events of the exchange. The program loads the
// library, runs the conversion in its own process with it, and reports back through the
// block: progress and the result of a whole run, or one block of intermediate data per
// command of a streamed one. It leaves when the run is over or the filter has gone.
#include <unistd.h>

#include <memory>
#include <string>

#include "filter_exports.h"
#include "host_signals.h"
#include "link.h"
#include "platform/named_event.h"
#include "platform/shared_block.h"
#include "pvx/exit_code.h"
#include "pvx/separate_block.h"
#include "run_args.h"
#include "runs.h"

namespace {

namespace sb = pvx::separate;

constexpr int kExitUsage = 2;
constexpr int kExitNoBlock = 3;

}  // namespace

int main(int argc, char** argv) {
    // A stop signal sent to us ends the run through its clean-up, as the host's stop does.
    host_signals::InstallStopSignals();
    const pid_t parent = ::getppid();
    if (argc != 3 || !sb::IsRunName(argv[2])) return kExitUsage;
    auto shared = plat::SharedBlock::Open(sb::MappingName(argv[2]), sb::kBlockSize);
    if (shared == nullptr) return kExitNoBlock;
    uint8_t* block = shared->data();
    if (sb::GetInt(block, sb::kVersion) != sb::kVersionWord) return kExitNoBlock;
    auto primary = plat::NamedEvent::Open(sb::GetText(block, sb::kPrimaryName));
    auto subordinate = plat::NamedEvent::Open(sb::GetText(block, sb::kSubordinateName));
    if (primary == nullptr || subordinate == nullptr) return kExitNoBlock;

    zaviv::Link link(block, *primary, *subordinate, parent);
    const zaviv::RunArgs args = zaviv::ReadRunArgs(block);
    zaviv::FilterExports filter(argv[1]);
    const int32_t command = sb::GetInt(block, sb::kCommand);
    switch (command) {
        case sb::kRunFrom:
        case sb::kRunTo:
            zaviv::RunWhole(link, filter, command, args);
            break;
        case sb::kStartFrom:
        case sb::kStartTo:
            zaviv::ServeStream(link, filter, command, args);
            break;
        default:
            // Not a run this program knows: the filter hears of a failure at once.
            link.Ready();
            sb::SetInt(block, sb::kStatus, pvx::kExitSeparate);
            sb::SetInt(block, sb::kDone, 1);
            link.Answer();
            break;
    }
    return 0;
}
