// The document's tables, copied out of the stream once at the start of the run and looked up
// by position during the conversion: sections, paragraph and character property pages, the
// piece table of a fast-saved document, the style sheet, the fonts and the associated strings.
//
// Every count, length and offset comes from the document and is held to the stream and to
// the page or table it lies in; memory is never allocated beyond what the stream holds.
#pragma once

#include <cstdint>
#include <vector>

#include "properties.h"

namespace word6::reader {

// --- Sections ---------------------------------------------------------------------------------
void LoadSectionTable(uint32_t offset, uint32_t length);
void CloseSectionTable();
// The section properties at a text position: 0, or -1 when no section covers it (the record
// then holds the defaults with the piece's modifier).
int GetSepAt(int32_t position, SectionProperties& s);
// 1 when the position is fcMin or a section begins right behind it.
int SectionStartsAfter(int32_t position);

// --- Paragraph and character property pages ---------------------------------------------------
void LoadParagraphPropertyPages(uint32_t offset, uint32_t length);
void CloseParagraphPropertyPages();
int GetPapAt(int32_t position, ParagraphProperties& p);
// The first paragraph or cell mark at or after the position (the stream position kept).
int32_t FindParagraphEnd(int32_t position);

void LoadCharacterPropertyPages(uint32_t offset, uint32_t length);
void CloseCharacterPropertyPages();
int GetChpAt(int32_t position, CharacterProperties& c, const CharacterProperties& para_style);

// --- Pieces of a fast-saved document ------------------------------------------------------------
void LoadPieceTable();
void ClosePieceTable();
int64_t CpToFc(int32_t position);
// The character at a text position (two bytes in a document of wide text), or -1 past the
// stream's end. The stream position moves.
int TextCharAt(int32_t position);
int64_t ParagraphMarkFc(int32_t position);
int ApplyPiecePrmToChp(int32_t position, CharacterProperties& c, const CharacterProperties* style);
int ApplyPiecePrmToPap(int32_t position, ParagraphProperties& p);
int ApplyPiecePrmToSep(int32_t position, SectionProperties& s);
bool InChpPieceRange(int32_t position);
bool InPapPieceRange(int32_t position);
bool InSepPieceRange(int32_t position);
void CopyPieceChp(CharacterProperties& c);
void CopyPiecePap(ParagraphProperties& p);
void CopyPieceSep(SectionProperties& s);

// --- Style sheet --------------------------------------------------------------------------------
inline constexpr int kNoStyle = 4095;

struct StyleEntry {
    int32_t id = 0, kind = 0, base = kNoStyle, groups = 0, next = 0;
    std::vector<char> name;    // NUL-terminated
    std::vector<uint8_t> pap;  // paragraph modifiers (the style number replaced by 0)
    std::vector<uint8_t> chp;  // character modifiers
    const char* Name() const { return name.empty() ? "" : name.data(); }
};

void LoadStyleSheet(uint32_t offset, uint32_t length);
void CloseStyleCaches();
int StyleCount();
// False for an empty slot; an index out of range ends the run with 5.
bool GetStyleEntry(int index, StyleEntry& entry);
void GetStylePap(int index, ParagraphProperties& p);
void GetStyleChp(int index, CharacterProperties& c);
void GetCharStyleChp(int index, CharacterProperties& c, bool defaults);
// The heading level of a style named "heading N" (N 1-9), else 0.
int HeadingLevelOf(const char* name);

// --- Fonts and associated strings ---------------------------------------------------------------
void LoadFontTable(uint32_t offset, uint32_t length);
void CloseFontTable();
int FontCount();
// The face name of a font (font 0 for a number beyond the table); valid until the next call.
const char* GetFontEntry(int font);
int FontIsRomanOrSwiss(int font);
int FontIsRomanOrModern(int font);
bool FontExists(const char* name);
// The first font of that face name (case counts), 0 when none has it.
int FindFontByName(const char* name);
// The character-set byte of a font's record (font 0's for a number beyond the table).
int FontCharset(int font);

void LoadAssocStrings(uint32_t offset, uint32_t length);
void FreeAssocStrings();
// String n as a length byte and its characters (a static empty one when there is none).
const uint8_t* GetAssocString(int n);

// --- The shared tab table ---------------------------------------------------------------------
void BuildTabTable(const ParagraphProperties& p, const SectionProperties& s);
void InsertVStop(int32_t position);

}  // namespace word6::reader
