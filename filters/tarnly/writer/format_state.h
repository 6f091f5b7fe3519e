// The formatting state in force and the copies saved around notes, headers and footers.
#pragma once

#include "writer/writer_state.h"

namespace pvx::tarnly::writer {

// Every field back to its start value but the text's edges (TarnlyResetFormat).
void ResetFormat(TarnlyWriter& w);
// Saves a copy; past 20 copies the save is only counted, and the matching restore then only
// lowers the count.
void PushFormat(TarnlyWriter& w);
void PopFormat(TarnlyWriter& w);
// Whether a copy is saved.
bool FormatSaved(const TarnlyWriter& w);
// The n-th newest copy (0 the newest), or null.
const FormatState* PeekSaved(const TarnlyWriter& w, int n);

}  // namespace pvx::tarnly::writer
