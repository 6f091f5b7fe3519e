// Marked text: contents, index and authorities entries, which stay open as a group over the
// text that follows until a record comes that such text may not hold.
#pragma once

namespace pvx {

// Called after an ESC was read: 1 when the record that follows may stand inside marked
// text, else 0. Nothing is consumed.
int IsMarkedTextRecord();
// Called by the dispatcher after an ESC was read: closes open marked text unless the record
// that follows may stand inside it.
void CloseMarkedTextIfNeeded();
// Closes open marked text: "}" and the character attributes again.
void CloseMarkedText();

}  // namespace pvx
