/*
 * Keeps the one record that the writer's functions share, and ends the run. Formatting states are
 * saved and restored as a stack, open wrappers are held on a second stack with a fixed limit, and
 * the first warning is remembered as the result. ExitWp6Writer closes down in one of two ways,
 * depending on whether the result is a failure.
 */
#include "writer/writer_run.h"

#include "pvx/exception_list.h"
#include "pvx/exit_code.h"
#include "pvx/files.h"
#include "pvx/options.h"
#include "pvx/queue.h"
#include "pvx/run.h"
#include "pvx/stream.h"
#include "pvx/warnings.h"
#include "shared/output_blocks.h"

namespace pvx::wp6::writer {

namespace {

Run& Record() {
    static Run run;
    return run;
}

}  // namespace

Run& W() {
    return Record();
}

void ResetRun() {
    // Assigns a fresh record into the same object, so references from W() stay valid but see the
    // new contents.
    Record() = Run{};
}

int SaveWriterState() {
    Run& w = W();
    // The whole state is saved, but only four settings are cleared; the part inherits the rest,
    // such as font and margins.
    w.saved.push_back(w.state);
    w.state.all_caps = 0;
    w.state.widow_orphan = 0;
    w.state.space_after = 0;
    w.state.space_before = 0;
    return 0;
}

int RestoreWriterState() {
    Run& w = W();
    // A restore without a matching save changes nothing.
    if (!w.saved.empty()) {
        w.state = w.saved.back();
        w.saved.pop_back();
    }
    return 0;
}

const FormatState* SavedWriterState() {
    const Run& w = W();
    // The pointer leads into the stack and must not be kept past the next save or restore.
    return w.saved.empty() ? nullptr : &w.saved.back();
}

Run::Run() {
    static const struct {
        const char* before;
        int32_t style;
        const char* after;
    } kLevels[8] = {
        {"", 0, "."},  {"", 2, "."},  {"", 4, "."}, {"(", 0, ")"},
        {"(", 2, ")"}, {"(", 4, ")"}, {"", 0, ")"}, {"", 2, ")"},
    };
    for (int i = 0; i < 8; ++i) {
        levels[i].before = kLevels[i].before;
        levels[i].style = kLevels[i].style;
        levels[i].after = kLevels[i].after;
    }
}

void PushWrapper(int code) {
    Run& w = W();
    if (w.context.size() >= static_cast<size_t>(kContextDepth)) {
        NoteWarningReason("wrappers are nested more than five deep in the intermediate stream");
        ExitWp6Writer(kExitSeparate);
    }
    w.context.push_back(code);
}

void NoteWarning(int code, const char* reason) {
    Run& w = W();
    NoteWarningReason(reason);
    // Later warnings still pass on their reason but do not replace the first code.
    if (w.result == 0) w.result = code;
}

void ExitWp6Writer(int code) {
    Run& w = W();
    // An explicit code takes precedence over a remembered warning.
    const int result = code != 0 ? code : w.result;
    if (w.exception_list) ExceptionListClose();
    w.exception_list = false;
    if (!IsWarning(result) && result != kExitSuccess) {
        // The runtime frees the queues, closes the files and removes the target and the
        // intermediate.
        ResetOutputBlocks();
        AbortConverter(result);
    }
    if (w.streams_open) StreamClose();
    w.streams_open = false;
    ResetOutputBlocks();
    if (w.target != kNoFile) FileClose(w.target);
    if (w.input != kNoFile) FileClose(w.input);
    w.target = w.input = kNoFile;
    FileDelete(Options().intermediate_name.c_str());
    QueueFreeAll();
    ExitConverterTo(result);
}

}  // namespace pvx::wp6::writer
