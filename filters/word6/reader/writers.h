// The writers of intermediate records: character attributes, style definitions and styled
// ranges, paragraph and section codes, indents, characters and paragraph ends, and the
// document's prologue and epilogue.
#pragma once

#include <cstdint>

#include "properties.h"

namespace word6::reader {

// --- Character attributes ----------------------------------------------------------------------
struct CharacterState {
    int32_t language = 1033, font = 0, size = 20;
    uint8_t bold = 0, italic = 0, outline = 0, small_caps = 0, all_caps = 0, revised = 0,
            strike = 0, shadow = 0;
    bool deleted_open = false, hidden_open = false;
    int32_t superscript = -1, subscript = -1;
    int32_t colour = 0, underline = 0, spacing = 0;
};
CharacterState& CharState();

void ChpOnCodes(const CharacterProperties* para_style, const CharacterProperties* char_style,
                const CharacterProperties& run, bool write_offs);
void ChpOffCodes(const CharacterProperties* para_style, const CharacterProperties* char_style,
                 const CharacterProperties& run, bool restore);
void ParagraphChpOn(const CharacterProperties& para_style, const CharacterProperties& char_style,
                    const CharacterProperties& run);
void ParagraphChpOff(const CharacterProperties& para_style, const CharacterProperties& char_style,
                     const CharacterProperties& run);
void RunChpOn(const CharacterProperties& previous, const CharacterProperties& run,
              const CharacterProperties& char_style, const CharacterProperties& para_style);
void RunChpOff(const CharacterProperties& run, const CharacterProperties& next,
               const CharacterProperties& char_style, const CharacterProperties& para_style);
// The attributes a paragraph number switches around itself.
enum class NumberAttribute { kBold, kItalic, kSmallCaps, kAllCaps, kStrike, kUnderline, kColour };
// Its value in the output: 0 off, else on (the underline kind, the colour number).
int AttributeInForce(NumberAttribute a);
// Writes it on with the value, or off for 0.
void WriteAttribute(NumberAttribute a, int value);
void StyleChpOn(const CharacterProperties& c);
void StyleChpOff(const CharacterProperties& c);
void SetLanguage(int32_t id);
void SetFont(int32_t font);
void SetFontSize(int32_t half_points);
// The hidden-text wrapper's two one-shot flags, set by the paragraph-end logic.
struct HiddenParagraph {
    int ahead = 0;    // skip the next open
    int pending = 0;  // 1: hold the next close; 2: a close was held
};
HiddenParagraph& Hidden();
void HiddenOn();
void HiddenOff();

// --- Styles ------------------------------------------------------------------------------------
void WriteStyleDefinitions(const SectionProperties& s);
void BeginStyleRange(const SectionProperties& s, int index);
void EndStyleRange(const SectionProperties& s, int index);
// The level of the heading whose marked text is open, -1 when none.
int CurrentHeadingLevel();

// --- Paragraph codes ---------------------------------------------------------------------------
void OpenParagraphCodes(ParagraphProperties& p, const SectionProperties& s, bool no_frame,
                        const ParagraphProperties* style, int32_t position, bool table_check);
void CloseParagraphCodes(const ParagraphProperties& p, const SectionProperties& s,
                         const ParagraphProperties* style);
// Between the two calls the main text's last paragraph is being closed: its widow control is
// not taken back.
void BeginClosingMainText();
void EndClosingMainText();
void CloseParagraphDifferences(const ParagraphProperties& a, ParagraphProperties& b,
                               const ParagraphProperties& style);
void OpenParagraphDifferences(const ParagraphProperties& a, ParagraphProperties& b,
                              const SectionProperties& s, int32_t position,
                              const ParagraphProperties& style);
void WriteParagraphTabs(const ParagraphProperties& p, const SectionProperties& s);
void WriteJustifyCode(int jc);
void WriteLineSpacing(int32_t now, int32_t before);
void ResetLineSpacing(int32_t before);
void SpaceBeforeCode(int32_t twips);
void SpaceAfterCode(int32_t twips);

// --- Indents -----------------------------------------------------------------------------------
int WriteIndentCodes(const SectionProperties& s, const ParagraphProperties& p);
void RestoreMarginCodes(const SectionProperties& s, const ParagraphProperties& p);
int InsertIndentStops(int32_t a, int32_t b);

// --- Sections ----------------------------------------------------------------------------------
void WriteSectionSetup(const SectionProperties& s, int32_t position);
void WriteSectionCodes(const SectionProperties& ended, const SectionProperties& next,
                       int32_t position);
void EndSectionColumns(const SectionProperties& ended, const SectionProperties& next);

// --- Text --------------------------------------------------------------------------------------
void WriteDocumentPrologue(SectionProperties& s, ParagraphProperties& p, CharacterProperties& c,
                           const char* source);
void WriteTextPrologue(SectionProperties& s, ParagraphProperties& p, CharacterProperties& c,
                       int32_t position, int kind);
void WriteSubdocumentEpilogue(const SectionProperties& s, const ParagraphProperties& p,
                              const CharacterProperties& c, int kind);
// Text converted inside a paragraph (a text box, an annotation) ended its own styles and with
// them the paragraph's: its style and codes are begun again for the text after it.
void ResumeParagraph(const SectionProperties& s, const ParagraphProperties& p, int32_t position);
void WriteDocumentEpilogue(const CharacterProperties& c, const ParagraphProperties& p,
                           const SectionProperties& s);
void WriteCharacter(int kind, int c, const CharacterProperties& chp, const ParagraphProperties& pap,
                    const SectionProperties& sep, int32_t& position);
struct Records {
    SectionProperties sep[2];
    ParagraphProperties pap[2];
    CharacterProperties chp[2];
};
void HandleParagraphEnd(int kind, int c, int32_t& position, Records& r);
void WriteParagraphCodes(const SectionProperties& s, ParagraphProperties& p, bool after_line_break,
                         int32_t position);
void WriteFixedDateTime(const char* picture);
void WriteDateText(uint32_t packed);

// --- Line-position tracker ---------------------------------------------------------------------
void ResetLineTracker();
int TrackLineWidth(int c, const SectionProperties& s, const ParagraphProperties& p,
                   const CharacterProperties& chp, int32_t position);
int AdvanceToTabStop(const SectionProperties& s, const ParagraphProperties& p);

}  // namespace word6::reader
