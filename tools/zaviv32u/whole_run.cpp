#include "host_signals.h"
#include "pvx/exit_code.h"
#include "pvx/separate_block.h"
#include "runs.h"

namespace zaviv {
namespace {

namespace sb = pvx::separate;

Link* g_link = nullptr;

// The filter's run reports progress; the filter that started us relays it to its host and
// leaves the host's answer in the status. A filter that has gone stops the run.
int32_t RelayProgress(int32_t percent) {
    if (g_link == nullptr || g_link->gone() || host_signals::StopRequested()) return -1;
    sb::SetInt(g_link->block(), sb::kProgress, percent);
    g_link->Answer();
    if (!g_link->AwaitFilter()) return -1;
    return sb::GetInt(g_link->block(), sb::kStatus);
}

}  // namespace

void RunWhole(Link& link, FilterExports& filter, int32_t command, const RunArgs& args) {
    g_link = &link;
    link.Ready();
    int32_t result = pvx::kExitSeparate;
    const char* first = args.first.c_str();
    const char* second = args.second.c_str();
    const char* format = args.format.c_str();
    if (command == sb::kRunFrom && filter.plx_from != nullptr) {
        result = filter.plx_from(first, second, format, args.option_list(), RelayProgress);
    } else if (command == sb::kRunTo && filter.plx_to != nullptr) {
        result = filter.plx_to(first, second, format, args.option_list(), RelayProgress);
    }
    g_link = nullptr;
    if (link.gone()) return;
    sb::SetInt(link.block(), sb::kStatus, result);
    sb::SetInt(link.block(), sb::kDone, 1);
    link.Answer();
}

}  // namespace zaviv
