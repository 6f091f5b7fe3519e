#pragma once

namespace pvx::detail {

// At the start of every run.
void ResetWarningNotes();
// Keeps a reason once per run.
void NoteWarning(const char* reason);
// At the end of a run that gave a warning nobody explained: the general reason for its code.
void NoteUnexplainedWarning(int code);

}  // namespace pvx::detail
