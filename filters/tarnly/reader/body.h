// Body text: the document after "[edoc]", and every text inside frames, notes and headers.
#pragma once

#include "reader/reader_state.h"

namespace pvx::tarnly {

// Reads text up to its ">" or the end of the input. count rises for every character written.
// count_lines: paragraph ends and soft line ends advance the page estimate. no_styles keeps
// the paragraph style from starting by itself. 0, or 9 when the input ended before ">" in a
// text that does not count lines.
int BodyLoop(TarnlyReader& r, int& count, bool count_lines, bool no_styles);

// The formatting state at the start of a text; the edges stay.
void StateReset(TarnlyReader& r);
// Saves the state for a nested text; beyond 20 levels the save is only counted.
void StateSave(TarnlyReader& r);
void StateRestore(TarnlyReader& r);
// Whether another nested text can save the state.
bool StateStackFull(const TarnlyReader& r);

void ParagraphEnd(TarnlyReader& r);
void CloseParagraph(TarnlyReader& r);

// Reads up to the ">" that closes the current tag; false at the end of the input.
bool SkipTag(TarnlyReader& r);

// One character of text, with the line estimate.
void PutChar(TarnlyReader& r, int c, bool count_lines);
void PutTab(TarnlyReader& r);
// A new line on the estimated page: a soft page break when the page is full.
void NextLine(TarnlyReader& r);

// Records a tag opens for the text that follows it, closed at the end of the text they were
// opened in if no tag closes them first.
bool OpenRecordFor(TarnlyReader& r, int code);
bool IsOpenHere(const TarnlyReader& r, int code);
void CloseRecord(TarnlyReader& r, int code);

}  // namespace pvx::tarnly
