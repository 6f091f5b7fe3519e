#include <algorithm>

#include "pvx/exit_code.h"
#include "pvx/separate_block.h"
#include "runs.h"

namespace zaviv {
namespace {

namespace sb = pvx::separate;

constexpr auto kDataSize = static_cast<int32_t>(sb::kData.size);

}  // namespace

void ServeStream(Link& link, FilterExports& filter, int32_t command, const RunArgs& args) {
    const bool from = command == sb::kStartFrom;
    const bool usable = filter.start != nullptr && filter.stop != nullptr &&
                        (from ? filter.get_block != nullptr : filter.put_block != nullptr);
    intptr_t run = 0;
    if (usable) {
        run = filter.start(args.first.c_str(), args.second.c_str(), args.format.c_str(),
                           args.option_list(), nullptr);
    }
    // A run that could not start answers every block with its failure.
    const int32_t unavailable = usable ? -pvx::kExitNoMemory : -pvx::kExitSeparate;
    link.Ready();
    uint8_t* block = link.block();
    uint8_t* data = block + sb::kData.at;
    while (link.AwaitFilter()) {
        const int32_t c = sb::GetInt(block, sb::kCommand);
        if (c == (from ? sb::kStopFrom : sb::kStopTo)) {
            if (run != 0) filter.stop(run);
            link.Answer();
            return;
        }
        int32_t answer = -pvx::kExitSeparate;  // a command that does not belong to this run
        if (from && c == sb::kNextBlock) {
            answer = run != 0 ? std::min(filter.get_block(data, kDataSize, run), kDataSize)
                              : unavailable;
        } else if (!from && c == sb::kPutBlock) {
            const int32_t length = sb::GetInt(block, sb::kCount);
            if (length >= 0 && length <= kDataSize) {
                answer = run != 0 ? filter.put_block(data, length, run) : unavailable;
            }
        }
        sb::SetInt(block, sb::kCount, answer);
        link.Answer();
    }
    // The filter has gone: the run is ended here, and so is the program.
    if (run != 0) filter.stop(run);
}

}  // namespace zaviv
