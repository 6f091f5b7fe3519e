// What the paragraph, attribute and main-loop code asks of the readers of tables and frames,
// styles, sections and columns, headers, footers, footnotes and index entries.
//
// Those readers are placeholders for now: their keywords skip their groups or drop their
// numbers, so none of their states is ever entered, and each hook below answers as for a
// document without tables, frames, styles, columns or sub-documents. Each hook is the single
// point where its reader plugs in.
#pragma once

#include <cstdint>

#include "reader/reader_state.h"

namespace pvx::rtf {

// Tables and frames.
void StartTableRow(RtfReader& r);  // clears the table row change
void LeaveTable(RtfReader& r);     // clears the leave and row changes
void SaveTableState(RtfReader& r);
void RestoreTableState(RtfReader& r);
void CloseFrame(RtfReader& r);       // clears the frame changes
void WriteFrameBegin(RtfReader& r);  // clears the frame start change
void ResetFrameValues(RtfReader& r);
// \pard inside a table or frame.
void ResetParagraphTableAndFrame(RtfReader& r);
// The width of the current table cell, or -1 outside a table.
int32_t TableCellWidth(const RtfReader& r);

// Styles.
bool StyleInForce(const RtfReader& r);
int32_t StyleParagraphFlags(const RtfReader& r);  // 0 when no style is in force
void EndStyle(RtfReader& r);
// A style that \pard left waiting is ended once no style is in force.
void EndWaitingStyle(RtfReader& r);
// NamedFormatBegin with the style's own records; clears the style start change.
void WriteStyleStart(RtfReader& r);
void WriteStyleTabs(RtfReader& r);
// The style in force already carries the paragraph's indents.
bool StyleIndentsMatch(const RtfReader& r);
// \pard: the style in force is left waiting to be ended.
void ResetParagraphStyle(RtfReader& r);
int AllocStyleTable(RtfReader& r);  // 0, or 8 when memory is short
void FreeStyleTable(RtfReader& r);

// Sections, columns and page set-up.
void FlushSection(RtfReader& r);  // clears the section change
// The width of the current text column, or -1 when no column table is laid out.
int32_t CurrentColumnWidth(const RtfReader& r);
void ResetPageSize(RtfReader& r);

// Headers, footers and footnotes.
void CountHeaderFooterLine(RtfReader& r);
// At a closing brace while a header or footer (or a footnote) is read: 1 when the brace ends
// it, which restores the written size too.
int EndHeaderFooter(RtfReader& r);
int EndFootnote(RtfReader& r);
// At the end of the input: closes an open footnote and then an open header or footer.
void CloseSubDocuments(RtfReader& r);
// Output held back for the next page break (headers met on a title page).
void FlushDeferredOutput(RtfReader& r);
// Handles a destination the reader passes on unconverted; for now the group is skipped.
void SkipDestination(RtfReader& r, int id);

// Index and contents entries.
void MarkIndexEntryHidden(RtfReader& r, bool hidden);

}  // namespace pvx::rtf
