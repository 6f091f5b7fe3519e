// The reasons behind a run's warnings. They outlive the run, as its result does, so that a
// host can ask for them once the export has returned.
#include "pvx/warnings.h"

#include "pvx/run.h"
#include "pvx/stream.h"
#include "stream_internal.h"
#include "warnings_internal.h"

namespace pvx {
namespace {

// A run meets the same loss many times; the list keeps each reason once and stays small.
constexpr size_t kMaxNotes = 16;

std::vector<WarningNote>& Notes() {
    static std::vector<WarningNote> notes;
    return notes;
}

}  // namespace

namespace detail {

void ResetWarningNotes() {
    Notes().clear();
}

namespace {

void Note(const char* reason, int64_t input_position) {
    if (reason == nullptr || *reason == '\0') return;
    auto& notes = Notes();
    for (const WarningNote& note : notes) {
        if (note.reason == reason) return;
    }
    if (notes.size() >= kMaxNotes) return;
    notes.push_back(WarningNote{reason, input_position});
}

}  // namespace

void NoteWarning(const char* reason) {
    Note(reason, InputBytesTaken());
}

// Noted once the run is over: no place in the input goes with it.
void NoteUnexplainedWarning(int code) {
    if (!Notes().empty()) return;
    if (code == kExitWarningDamaged) Note(why::kSomethingDamaged, -1);
    if (code == kExitWarningPartial) Note(why::kSomethingLeftOut, -1);
}

}  // namespace detail

void Warn(int code, const char* reason) {
    detail::NoteWarning(reason);
    AbortConverter(code);
}

void Fail(int code, const char* reason) {
    detail::NoteWarning(reason);
    AbortConverter(IsWarning(code) ? kExitNoMemory : code);
    ExitConverter(code);  // not reached: AbortConverter ends every run but a warning's
}

void NoteWarningReason(const char* reason) {
    detail::NoteWarning(reason);
}

const std::vector<WarningNote>& WarningNotes() {
    return Notes();
}

}  // namespace pvx
