// What the paragraph and character code needs of the page, section, table and frame
// handlers, the style sheet and the fields.
//
// Those handlers are not written yet: their records are skipped whole, and the hooks below
// keep the paragraph code's calls in place, doing what the state they would keep allows
// (no table, frame or marked text is ever open until they are).
#pragma once

#include <cstdint>

namespace pvx {

// Page, sections, columns, tables and frames.
int MarkSectionPending(int ignored, int break_kind);
int FlushSectionProps(int mode);
int WriteFrameProps(int mode);
void PutBackHeldFrameInput();
void EndOpenTableAtDocumentEnd();
void ReplayHeldFrameAtDocumentEnd();

// Styles, headers, footers and notes.
// The position in the style table of a style number, or -1.
int FindStyleIndex(int32_t number);
// The indent value of an RTF style number (position + 2); INT32_MAX when it has none.
int32_t StyleIndentValue(int32_t style);

// Fields: closes open marked text when the record that follows may not stand inside it.
void CloseMarkedTextIfNeeded();

// Queues the later handlers hold until the end of the document.
void FreeLaterHandlerQueues();

// The whole record is skipped, nested records included; returns 0.
int SkipLaterRecord(int parameter, int code);

}  // namespace pvx
