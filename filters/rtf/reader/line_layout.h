// The reader's own line and page bookkeeping: it measures every text character, makes a soft
// line break where the measured line is full and a soft page break every so many lines, so
// that the intermediate stream carries the pagination of a typical page.
#pragma once

#include "reader/reader_state.h"

namespace pvx::rtf {

// Recomputes the width at which a line is full; called after every change of margins,
// indents, page width, columns or table cell.
void ComputeLineLimit(RtfReader& r);
// Ends the current output line behind its last word; the word moves to the new line.
void SoftLineBreak(RtfReader& r);

// Adds a character's width to the line; when the line is then full (at or beyond the limit)
// and the character is not a blank, breaks it first and counts the character on the new
// line. The character itself is written by the caller afterwards.
void MeasureBeforeWriting(RtfReader& r, int c);

// Counts one output line of the current page (or of the header, footer or footnote being
// read). The result: 1 when the page is full, 2 when the column is (the count then starts
// again and the page number grows), 0 otherwise.
int CountOutputLine(RtfReader& r);

void ResetLineWidth(RtfReader& r);
// Keeps the line width and starts a fresh count of 0 (hidden text, footnotes, annotations).
void SaveLineWidth(RtfReader& r);
void RestoreLineWidth(RtfReader& r);

}  // namespace pvx::rtf
