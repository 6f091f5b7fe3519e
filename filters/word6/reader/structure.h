// The structure of a document beyond its running text: the walk over any stretch of text
// (notes, headers, text boxes, field results), tables and positioned frames, notes, drawn
// objects, headers and footers, fields, pictures, bookmarks, master-document sub-documents and
// paragraph numbering.
//
// Every table these parts read comes from the document and is held to the stream; indexes
// and positions taken from it are checked before use.
#pragma once

#include <cstdint>

#include "properties.h"

namespace word6::reader {

// --- Stretches of text -------------------------------------------------------------------------
//
// The kinds of text a walk converts: the main text, a note or text box, a header or footer,
// a field result; 4 is what a result's last paragraph mark is handled as when the walk
// closes the result's generated-text bracket itself (kind 5).
inline constexpr int kMainText = 0, kNoteText = 1, kHeaderText = 2, kFieldResult = 3,
                     kLastResultMark = 4, kBracketedResult = 5;
// Walks nest (a field in a note in a table cell ...) at most this deep; a field deeper down
// is read as its result text.
inline constexpr int kMaxRangeDepth = 16;

// Converts the positions start up to limit as text of the kind; the caller's records are
// not changed and the stream position comes back. 0.
int ConvertWord6Range(int32_t start, int32_t limit, int kind, const SectionProperties& s,
                      const ParagraphProperties& p, const CharacterProperties& c);
// The number of walks inside the main one right now.
int RangeDepth();
// What a document may make the reader repeat: the text of notes, headers and text boxes
// converted over the run stays within four times the document's text (and 1 Mi positions
// more), picture bytes within four times the file (and 64 MiB more). A document that names
// the same text or picture again and again beyond that loses the rest with warning 12. True
// when the amount fits (and is then counted).
bool TakeTextBudget(int64_t positions);
bool TakePictureBudget(int64_t bytes);
// The position up to which the walk in progress converts (fields end there at the latest).
int32_t WalkLimit();
void SetWalkLimit(int32_t limit);
// The character before p whose properties the text at p follows: p - 1, except at the first
// character of a note or header, which follows nothing of the text before its story (its own
// properties open it).
int32_t PreviousCharacter(int32_t p);

// --- Tables and frames -------------------------------------------------------------------------
void StartTable(const ParagraphProperties& a, const ParagraphProperties& b,
                const SectionProperties& s, int32_t position);
void FinishTable(const ParagraphProperties& a, const ParagraphProperties& b);
void HandleCellMark(const ParagraphProperties& p, int kind, int32_t position,
                    const SectionProperties& s);
// The row-end record of the row at the position, merged cells collapsed: 0 found, 1 not.
int FindRowEndAhead(int32_t position, ParagraphProperties& row);
int FindRowEndBehind(int32_t position, ParagraphProperties& row);
void CollapseMergedCells(ParagraphProperties& row);
// The cell being converted (from 1), for the line-position tracker.
int CurrentCellNumber();
// A table row laid out: its cells' left and right edges in twips.
struct LaidRow {
    int cells = 0;
    int32_t left[kMaxCells] = {}, right[kMaxCells] = {};
};
// Writes the rows laid out on one grid of columns over the queue's records: 1, or 0 when the
// rows do not fit one grid (the caller then copies the queue as it is).
int LayoutTableRows(int count, LaidRow* rows, int queue);
void WriteShadingRecord(int kind, const Shading& s);

void StartFrame(const ParagraphProperties& p);
void FinishFrame();
void SetFrameInTable();

// --- Notes and drawn objects -------------------------------------------------------------------
void LoadNoteTables();
void FreeNoteTables();
bool HasNoteTables();
// 1 when a note was written for the reference character at the position.
int ConvertNoteAt(int32_t position, const SectionProperties& s, const ParagraphProperties& p);

void LoadDrawnObjectTables();
void FreeDrawnObjectTables();
bool HasDrawnObjects();
// 1 when a drawn object anchored at the position was written (kinds 0 and 2 only).
int ConvertDrawnObjectAt(int kind, int32_t position, const SectionProperties& s,
                         const ParagraphProperties& p, const CharacterProperties& c);

// --- Headers and footers -----------------------------------------------------------------------
void LoadHeaderTable();
void FreeHeaderTable();
// The headers and footers of a section that begins, by its header flags.
void WriteSectionHeadersFooters(int flags, const SectionProperties& s);
// The number of set bits among bits 0 to n of value.
int CountBits(int value, int n);

// --- Fields ------------------------------------------------------------------------------------
// The field whose character 19 stands at position; position moves to its last character.
void ConvertField(int32_t& position, int kind, const SectionProperties& s,
                  const ParagraphProperties& p, const CharacterProperties& c);
// A field passed over: its code left out, position at its separator (its result then follows
// as text), or kept when it has no end.
void SkipFieldCode(int32_t& position);
// A date picture ("dd MMMM yyyy") as DateTime records.
void ParseDatePicture(const char* picture);

// --- Pictures ----------------------------------------------------------------------------------
// The picture of a special character 1: -1 when it carries none, else 0.
int ConvertWord6Picture(const CharacterProperties& c);

// --- Bookmarks and sub-documents ---------------------------------------------------------------
void LoadBookmarks(uint32_t names_at, uint32_t names_length, uint32_t starts_at,
                   uint32_t starts_length, uint32_t ends_at, uint32_t ends_length);
void CloseBookmarkTable();
// The bookmark targets due before the character at position - 1. 1 when any was written.
int WriteBookmarksAt(int32_t position);
void CloseBookmarksBeforeFrame();
void CloseBookmarksAfterFrame();
void CloseOpenBookmarks();

void LoadSubdocuments();
void FreeSubdocuments();
int WriteSubdocIncludeAt(int32_t position);
void WriteRemainingSubdocIncludes();

// --- Numbering ---------------------------------------------------------------------------------
void ResetListNumbering(bool in_table);
// kind 10 numbered, 11 bulleted, 12 none. queue: the paragraph's own codes, or -1.
void WriteListNumber(const NumberingDescription& d, int kind, int queue, int32_t position);
void WriteOutlineNumber(const SectionProperties& s, int level, int queue);
void WriteHeadingNumber(int level, int queue);
// A number as document text in a Word number format.
void WriteNumberText(int32_t n, int format);
void WriteRoman(int32_t n, bool lower);
// The style value of NumberingDefinition for a Word number format.
int NumberStyleOf(int format);

}  // namespace word6::reader
