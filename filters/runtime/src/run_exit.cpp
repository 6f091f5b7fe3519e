// The error exit of a run and its recorded result.
#include "pvx/files.h"
#include "pvx/options.h"
#include "pvx/queue.h"
#include "pvx/run.h"
#include "pvx/stream.h"
#include "run_state.h"
#include "stream_internal.h"

namespace pvx {

namespace detail {

void AbortCleanup() {
    QueueFreeAll();
    StreamCloseFiles();
    RunOptions& options = Options();
    // The intermediate is the output of a "from" run: delete it only when this run wrote it,
    // never a file the run failed before touching. A "to" run consumes its intermediate.
    if (g_run.direction == Direction::To || g_run.wrote_intermediate) {
        FileDelete(options.intermediate_name.c_str());
    }
    if (g_run.direction == Direction::To && g_run.wrote_target && !g_run.document_path.empty()) {
        FileDelete(g_run.document_path.c_str());
    }
}

}  // namespace detail

void ExitConverter(int code) {
    if (code == kExitSuccess) code = kExitInternalSuccess;
    throw detail::RunExit{code};
}

void AbortConverter(int code) {
    auto& run = detail::g_run;
    if (run.recorded_exit == 0 || IsWarning(run.recorded_exit)) run.recorded_exit = code;
    if (IsWarning(code)) {
        run.warning = true;
        return;
    }
    detail::AbortCleanup();
    ExitConverter(code);
}

void ExitConverterTo(int code) {
    if (ThisFilter().later_runtime) EndRunCleanup();
    ExitConverter(code);
}

void AbortConverterTo(int code) {
    AbortConverter(code);
}

int RecordedExitCode() {
    return detail::g_run.recorded_exit;
}

bool WarningFlag() {
    return detail::g_run.warning;
}

uint32_t SubDisplayValue() {
    return detail::g_run.subdisplay;
}

}  // namespace pvx
